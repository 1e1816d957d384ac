#include "mainwindow/mainwindow.h"

#include "convert/xmltext.h"
#include "mainwindow/controltable.h"
#include "platform/failure.h"
#include "platform/nametext.h"
#include "platform/qt/filelistview.h"
#include "platform/qt/pointerimage.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace delimora {

namespace {

constexpr const char* kListHint = "Drag and drop files here. Double-click item to remove it. Move | line "
                                  "to right and out of window to reveal full names.";

// The text a field shows for a path's bytes: UTF-8 as it is, and a byte that is not part of
// UTF-8 as its Windows-1252 character, the code page such names usually come from. "caf\xE9"
// reads "café", where decoding alone would show a replacement character.
QString readablePath(const std::string& path)
{
    std::u32string text;
    std::size_t position = 0;
    while (position < path.size()) {
        const std::size_t start = position;
        long codePoint = decodeUtf8(path, position);
        if (codePoint < 0)
            codePoint = windows1252CodePoint(static_cast<unsigned char>(path[start]));
        text += codePoint < 0 ? U'\uFFFD' : static_cast<char32_t>(codePoint);
    }
    return QString::fromStdU32String(text);
}

std::string encodePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Handlers without a guard of their own only write settings. A write that does not reach the
// disk must not end the program; the next change writes again.
template <typename Handler> void unguarded(Handler&& handler)
{
    try {
        handler();
    } catch (const Failure&) {
    }
}

// The colours of the window's own surfaces: the window, its frames and, inside them, the check
// boxes and options. The text colour is set with the background, so that a dark desktop scheme
// does not leave light text on a white window.
void setSurfaceColours(QWidget& window, const QColor& background, const QColor& text)
{
    const auto colour = [&](QWidget& widget) {
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, background);
        palette.setColor(QPalette::WindowText, text);
        widget.setPalette(palette);
    };
    // Labels on the surfaces: styles differ in the colour they paint a label with (some take
    // the text or button text colour of their own scheme), so every text colour is the surface's.
    const auto colourLabel = [&](QWidget& widget) {
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, background);
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(role, text);
        widget.setPalette(palette);
    };
    colour(window);
    window.setAutoFillBackground(true);
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (qobject_cast<QGroupBox*>(child)) {
            colour(*child);
            child->setAutoFillBackground(true);
        } else if (qobject_cast<QCheckBox*>(child) || qobject_cast<QRadioButton*>(child)) {
            // A button would fill with the button colour, a grey box on the frame: the frame
            // shows through instead.
            colourLabel(*child);
            child->setAutoFillBackground(false);
        } else if (qobject_cast<QAbstractItemView*>(child)) {
            // The list and its column title keep the scheme's colours, not the window's.
            QPalette palette = child->palette();
            const QPalette scheme = QGuiApplication::palette();
            palette.setColor(QPalette::Window, scheme.color(QPalette::Window));
            palette.setColor(QPalette::WindowText, scheme.color(QPalette::WindowText));
            child->setPalette(palette);
        }
    }
}

// Some styles (Adwaita among them) draw the list's column title and a progress text that stands
// beside its bar in a dimmed colour of their own, which is unreadable on the window's white or on
// a dark scheme's header. Those two labels are drawn in the full text colour instead; everything
// else is the style's.
class UndimmedLabelStyle final : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_HeaderLabel) {
            if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option)) {
                drawItemText(painter, header->rect, int(header->textAlignment) | Qt::AlignVCenter,
                             header->palette, header->state & State_Enabled, header->text,
                             QPalette::ButtonText);
                return;
            }
        }
        if (element == CE_ProgressBarLabel && besideTheBar(option, widget)) {
            drawItemText(painter, option->rect, Qt::AlignCenter, option->palette,
                         option->state & State_Enabled,
                         static_cast<const QStyleOptionProgressBar*>(option)->text, QPalette::WindowText);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    bool besideTheBar(const QStyleOption* option, const QWidget* widget) const
    {
        if (!qstyleoption_cast<const QStyleOptionProgressBar*>(option))
            return false;
        const QRect groove = subElementRect(SE_ProgressBarGroove, option, widget);
        return !groove.intersects(option->rect);
    }
};

}  // namespace

QIcon programIcon()
{
    QIcon builtIn;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        builtIn.addFile(QStringLiteral(":/delimora/delimora-%1.png").arg(size), QSize(size, size));
    return QIcon::fromTheme(QStringLiteral("com.quillfen.Delimora"), builtIn);
}

MainWindow::MainWindow(MainWindowPlatform platform, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_platform(std::move(platform))
    , m_failures(m_platform.dialogs)
    , m_settings(m_platform.settings, m_platform.dialogs)
{
    setUpWindow();
    createControls(*m_content);
    findControls();
    paintWhite();
    // Placed before it is shown, so that a message of the start-up sequence, centred over the
    // window, shows where the window will appear.
    if (const QScreen* shownOn = screen())
        fitOnScreen(shownOn->availableGeometry());
    centreOnScreen();

    m_pointer = std::make_unique<WindowPointer>(
        *this, *m_list, QList<QWidget*>{m_outputFolderEdit, m_separatorEdit, m_rowTagEdit, m_xmlTagEdit});
    m_progress = std::make_unique<QtProgressControl>(*m_progressBar);
    m_handlers = std::make_unique<MainWindowHandlers>(
        *this, MainWindowServices{m_platform.fileSystem, m_settings, m_platform.dialogs, m_platform.shell,
                                  m_failures, *m_pointer, m_platform.random});
    m_listEditor = std::make_unique<FileListEditor>(*m_list, *m_list, *m_pointer, m_failures,
                                                    besideProgram(m_platform.fileSystem, "drag.ico"));
    m_runWords = std::make_unique<WindowRunWords>(m_platform.dialogs, *m_progress);
    m_conversion = std::make_unique<ConversionRun>(ConversionPlatform{
        m_platform.fileSystem, *m_runWords, m_failures, m_platform.events, *m_list, *this, *m_pointer});
    connectHandlers();
    connectListFilling();
    watchPointerAreas();
    keepOneTabStopForTheSaveOptions();
}

MainWindow::~MainWindow() = default;

void MainWindow::setUpWindow()
{
    setObjectName(QStringLiteral("DelimoraWindow"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9);
    font.setBold(true);
    setFont(font);

    // The controls are laid out on a form of fixed size. The window shows it whole where the
    // screen has room, and scrolls it where it has not (large fonts, a small or scaled screen).
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("Form1"));
    m_content->setFixedSize(pixels(kWindowWidthTwips), twipsToPixels(kWindowHeightTwips, logicalDpiY()));
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("Form1Scroller"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setFocusPolicy(Qt::NoFocus);  // Tab goes through the controls only
    m_scrollArea->setWidget(m_content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollArea);
    setFixedSize(m_content->size());
}

void MainWindow::fitOnScreen(const QRect& available)
{
    // The frame is known once the window is shown; before, a title bar's height is allowed for.
    const QSize frame =
        m_shownBefore ? frameGeometry().size() - size() : QSize(0, 2 * fontMetrics().height());
    const QSize room = available.size() - frame;
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scrollArea);
    QSize fitted = m_content->size();
    if (fitted.height() > room.height())
        fitted = QSize(fitted.width() + scrollBar, room.height());
    if (fitted.width() > room.width())
        fitted = QSize(room.width(), std::min(fitted.height() + scrollBar, std::max(room.height(), 1)));
    setFixedSize(fitted.expandedTo(QSize(1, 1)));
}

int MainWindow::pixels(int twips) const
{
    return twipsToPixels(twips, logicalDpiX());
}

void MainWindow::findControls()
{
    m_list = findChild<FileListView*>(QStringLiteral("ListView1"));
    m_outputFolderEdit = findChild<QLineEdit*>(QStringLiteral("Text1"));
    m_separatorEdit = findChild<QLineEdit*>(QStringLiteral("Text3"));
    m_rowTagEdit = findChild<QLineEdit*>(QStringLiteral("Text4"));
    m_xmlTagEdit = findChild<QLineEdit*>(QStringLiteral("Text5"));
    m_headerRowCheck = findChild<QCheckBox*>(QStringLiteral("Check1"));
    m_quotedFieldsCheck = findChild<QCheckBox*>(QStringLiteral("Check3"));
    m_detectLayoutCheck = findChild<QCheckBox*>(QStringLiteral("Check4"));
    m_rowTagsCheck = findChild<QCheckBox*>(QStringLiteral("Check2"));
    m_saveToFolderOption = findChild<QRadioButton*>(QStringLiteral("Option1"));
    m_saveBesideOriginalOption = findChild<QRadioButton*>(QStringLiteral("Option2"));
    m_outputFolderFrame = findChild<QGroupBox*>(QStringLiteral("Frame6"));
    m_progressBar = findChild<TextProgressBar*>(QStringLiteral("ProgressBar1"));
    m_list->setHint(QString::fromUtf8(kListHint));
}

void MainWindow::paintWhite()
{
    setSurfaceColours(*this, Qt::white, Qt::black);
    auto* labelStyle = new UndimmedLabelStyle;
    labelStyle->setParent(this);
    m_list->header()->setStyle(labelStyle);
    m_progressBar->setStyle(labelStyle);
}

void MainWindow::recolourForSkin()
{
    const QPalette scheme = QGuiApplication::palette();
    setSurfaceColours(*this, scheme.color(QPalette::Button), scheme.color(QPalette::ButtonText));
}

void MainWindow::connectHandlers()
{
    // An option is chosen by a click, by the arrow keys or by an assistive technology's
    // "toggle", which selects it without a click: the selection itself is followed. The
    // start-up's own setting of the options stores nothing.
    for (QRadioButton* option : {m_saveToFolderOption, m_saveBesideOriginalOption})
        connect(option, &QRadioButton::toggled, this, [this](bool selected) {
            if (selected && !m_settingOptions)
                unguarded([this] { m_handlers->onSaveOptionChosen(); });
        });
    // Found per file, the separator is not the typed one: the box says so by being disabled.
    connect(m_detectLayoutCheck, &QCheckBox::toggled, m_separatorEdit, &QLineEdit::setDisabled);
    connect(m_outputFolderEdit, &QLineEdit::textChanged, this,
            [this] { unguarded([this] { m_handlers->onOutputFolderEdited(); }); });
    connect(findChild<QPushButton*>(QStringLiteral("PushButton1")), &QPushButton::clicked, this,
            [this] { m_handlers->browseForOutputFolder(); });
    connect(findChild<QPushButton*>(QStringLiteral("PushButton4")), &QPushButton::clicked, this,
            [this] { m_listEditor->clearList(); });
    // A press while a run goes on arrives through the run's own yields; the run ignores it.
    connect(findChild<QPushButton*>(QStringLiteral("PushButton7")), &QPushButton::clicked, this,
            [this] { m_conversion->convertAll(); });

    auto& list = m_list->handlers();
    list.itemClick = [this] { m_listEditor->onItemClicked(); };
    list.mouseDown = [this] { m_listEditor->onMousePressed(); };
    list.mouseMove = [this](int item, int y, int height) { m_listEditor->onMouseMoved(item, {y, height}); };
    list.mouseUp = [this] { m_listEditor->onMouseReleased(); };
    list.doubleClick = [this] { m_listEditor->onDoubleClick(); };
    list.deletePressed = [this] { m_listEditor->onDeletePressed(); };
}

void MainWindow::connectListFilling()
{
    m_listFilling =
        delimora::connectListFilling({m_platform.fileSystem, m_platform.dialogs, m_settings, m_platform.shell,
                                      m_platform.events, m_failures, *m_pointer, *m_list});
    const auto bind = [this](const char* button, const std::function<void()>& handler) {
        if (handler)
            connect(findChild<QPushButton*>(QLatin1String(button)), &QPushButton::clicked, this, handler);
    };
    bind("PushButton8", m_listFilling.addTextFiles);
    bind("PushButton9", m_listFilling.addAllFilesInFolder);
    bind("PushButton5", m_listFilling.loadSampleFiles);
    m_list->handlers().dragOver = m_listFilling.acceptsDrop;
    m_list->handlers().drop = m_listFilling.onListDropped;
    m_handlers->setSampleListCheck(m_listFilling.sampleListCheck);
}

void MainWindow::addFromCommandLine(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return;
    const std::string currentFolder = encodePath(QDir::currentPath());
    std::vector<std::string> paths;
    for (const std::string& argument : arguments)
        paths.push_back(absoluteArgumentPath(argument, currentFolder));
    m_listFilling.addPaths(paths);
}

void MainWindow::watchPointerAreas()
{
    setMouseTracking(true);
    // The form is the window's own surface.
    m_pointerAreas[m_content] = PointerArea::Plain;
    for (QWidget* child : findChildren<QWidget*>()) {
        // Each control has its own say; a move over it never reaches the frame beneath.
        child->setAttribute(Qt::WA_NoMousePropagation);
        if (qobject_cast<QPushButton*>(child))
            m_pointerAreas[child] = PointerArea::PushButton;
        else if (qobject_cast<QGroupBox*>(child) || qobject_cast<QCheckBox*>(child) ||
                 qobject_cast<QLineEdit*>(child))
            m_pointerAreas[child] = PointerArea::Plain;
        else if (child != m_content)
            continue;
        child->setMouseTracking(true);
        child->installEventFilter(this);
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto area = m_pointerAreas.find(watched);
        if (area != m_pointerAreas.end())
            m_handlers->onMouseOver(area->second);
        break;
    }
    case QEvent::KeyPress: {
        // Return presses the focused button, as in a dialog; a held key presses it once.
        auto* button = qobject_cast<QPushButton*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (button && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            if (!key->isAutoRepeat())
                button->click();
            return true;
        }
        break;
    }
    case QEvent::FocusOut:
        // A press that gave an option the focus without selecting it moved the tab stop there.
        if (watched == m_saveToFolderOption || watched == m_saveBesideOriginalOption)
            placeSaveOptionTabStop();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::keepOneTabStopForTheSaveOptions()
{
    for (QRadioButton* option : {m_saveToFolderOption, m_saveBesideOriginalOption}) {
        connect(option, &QRadioButton::toggled, this, &MainWindow::placeSaveOptionTabStop);
        option->installEventFilter(this);
    }
    placeSaveOptionTabStop();
}

void MainWindow::placeSaveOptionTabStop()
{
    // Tab lands on the selected option only, where Space changes nothing; the arrow keys move
    // between the options. With neither selected the first one takes the stop.
    QRadioButton* stop =
        m_saveBesideOriginalOption->isChecked() ? m_saveBesideOriginalOption : m_saveToFolderOption;
    for (QRadioButton* option : {m_saveToFolderOption, m_saveBesideOriginalOption})
        option->setFocusPolicy(option == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

void MainWindow::mouseMoveEvent(QMouseEvent* event)
{
    m_handlers->onMouseOver(PointerArea::Plain);
    QWidget::mouseMoveEvent(event);
}

void MainWindow::centreOnScreen()
{
    if (const QScreen* shownOn = screen()) {
        const QRect available = shownOn->availableGeometry();
        QRect frame = frameGeometry();
        frame.moveCenter(available.center());
        frame.moveTop(std::max(frame.top(), available.top()));  // the title bar stays reachable
        move(frame.topLeft());
    }
}

void MainWindow::showEvent(QShowEvent* event)
{
    if (!m_shownBefore) {
        m_shownBefore = true;
        // Once more, now that the frame is known.
        if (const QScreen* shownOn = screen())
            fitOnScreen(shownOn->availableGeometry());
        centreOnScreen();
    }
    QWidget::showEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (m_platform.endProgram)
        m_platform.endProgram();
}

void MainWindow::setCaption(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(caption));
}

void MainWindow::setProgramIcon()
{
    setWindowIcon(programIcon());
}

void MainWindow::applyStyleSheet(const std::string& sheet)
{
    setStyleSheet(QString::fromStdString(sheet));
}

void MainWindow::loadCustomPointer(const std::string& cursorPath)
{
    const auto cursor = loadPointerFile(cursorPath);
    if (!cursor)
        throw Failure(error::kInvalidPicture, cursorPath);
    m_pointer->setCustomImage(*cursor);
}

void MainWindow::addListColumn(const std::string& title)
{
    m_list->addColumn(QString::fromStdString(title));
}

void MainWindow::setListColumnWidth(int points)
{
    m_list->header()->resizeSection(0, static_cast<int>(std::lround(points * logicalDpiX() / 72.0)));
}

std::string MainWindow::outputFolder() const
{
    const QString shown = m_outputFolderEdit->text();
    return shown == m_outputFolderShown ? m_outputFolderBytes : encodePath(shown);
}

void MainWindow::setOutputFolder(const std::string& text)
{
    // Kept before the text changes: the change stores outputFolder() at once.
    m_outputFolderBytes = text;
    m_outputFolderShown = readablePath(text);
    m_outputFolderEdit->setText(m_outputFolderShown);
}

bool MainWindow::saveToFolder() const
{
    return m_saveToFolderOption->isChecked();
}

bool MainWindow::saveBesideOriginal() const
{
    return m_saveBesideOriginalOption->isChecked();
}

void MainWindow::setSaveToFolder(bool selected)
{
    setOption(*m_saveToFolderOption, selected);
}

void MainWindow::setSaveBesideOriginal(bool selected)
{
    setOption(*m_saveBesideOriginalOption, selected);
}

void MainWindow::setOption(QRadioButton& option, bool selected)
{
    const QScopedValueRollback settingOptions(m_settingOptions, true);
    if (selected || !option.isChecked()) {
        option.setChecked(selected);
        return;
    }
    // An exclusive option cannot be cleared directly; both may end up clear, as stored.
    option.setAutoExclusive(false);
    option.setChecked(false);
    option.setAutoExclusive(true);
}

void MainWindow::setOutputFolderEnabled(bool enabled)
{
    m_outputFolderFrame->setEnabled(enabled);
}

std::string MainWindow::separator() const
{
    return m_separatorEdit->text().toStdString();
}

std::string MainWindow::rowTag() const
{
    return m_rowTagEdit->text().toStdString();
}

std::string MainWindow::xmlTag() const
{
    return m_xmlTagEdit->text().toStdString();
}

bool MainWindow::headerRow() const
{
    return m_headerRowCheck->isChecked();
}

bool MainWindow::quotedFields() const
{
    return m_quotedFieldsCheck->isChecked();
}

bool MainWindow::detectLayout() const
{
    return m_detectLayoutCheck->isChecked();
}

bool MainWindow::rowTags() const
{
    return m_rowTagsCheck->isChecked();
}

}  // namespace delimora
