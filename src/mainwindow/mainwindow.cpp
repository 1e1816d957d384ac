#include "mainwindow/mainwindow.h"

#include "convert/xmltext.h"
#include "mainwindow/controltable.h"
#include "platform/failure.h"
#include "platform/nametext.h"
#include "platform/qt/filelistview.h"
#include "platform/qt/pointerimage.h"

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
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace delimora {

namespace {

constexpr const char* kListHint = "Drag and drop files here. Double-click item to remove it. Move | line "
                                  "to right and out of window to reveal full names.";
constexpr int kInvalidPicture = 481;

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
    colour(window);
    window.setAutoFillBackground(true);
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (qobject_cast<QGroupBox*>(child)) {
            colour(*child);
            child->setAutoFillBackground(true);
        } else if (qobject_cast<QCheckBox*>(child) || qobject_cast<QRadioButton*>(child)) {
            // A button would fill with the button colour, a grey box on the frame: the frame
            // shows through instead.
            colour(*child);
            child->setAutoFillBackground(false);
        }
    }
}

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
    // Placed before it is shown, so that a message of the start-up sequence, centred over the
    // window, shows where the window will appear.
    centreOnScreen();
    createControls(*this);
    findControls();
    paintWhite();

    m_pointer = std::make_unique<WindowPointer>(
        *this, *m_list, QList<QWidget*>{m_outputFolderEdit, m_separatorEdit, m_rowTagEdit, m_xmlTagEdit});
    m_progress = std::make_unique<QtProgressControl>(*m_progressBar);
    m_handlers = std::make_unique<MainWindowHandlers>(
        *this, MainWindowServices{m_platform.fileSystem, m_settings, m_platform.dialogs, m_platform.shell,
                                  m_failures, *m_pointer, m_platform.random});
    m_listEditor = std::make_unique<FileListEditor>(*m_list, *m_list, *m_pointer, m_failures,
                                                    besideProgram(m_platform.fileSystem, "drag.ico"));
    m_conversion = std::make_unique<ConversionRun>(
        ConversionPlatform{m_platform.fileSystem, m_platform.dialogs, m_failures, m_platform.events, *m_list,
                           *this, *m_progress, *m_pointer});
    connectHandlers();
    connectListFilling();
    watchPointerAreas();
    keepOneTabStopForTheSaveOptions();
}

MainWindow::~MainWindow() = default;

void MainWindow::setUpWindow()
{
    setObjectName(QStringLiteral("Form1"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9);
    font.setBold(true);
    setFont(font);
    setFixedSize(pixels(kWindowWidthTwips), twipsToPixels(kWindowHeightTwips, logicalDpiY()));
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
}

void MainWindow::recolourForSkin()
{
    const QPalette scheme = QGuiApplication::palette();
    setSurfaceColours(*this, scheme.color(QPalette::Button), scheme.color(QPalette::ButtonText));
}

void MainWindow::connectHandlers()
{
    connect(m_saveToFolderOption, &QRadioButton::clicked, this,
            [this] { unguarded([this] { m_handlers->onSaveToFolderClicked(); }); });
    connect(m_saveBesideOriginalOption, &QRadioButton::clicked, this,
            [this] { unguarded([this] { m_handlers->onSaveBesideOriginalClicked(); }); });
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
    list.keyDown = [this](int keyCode, int shift) { m_listEditor->onKeyDown(keyCode, shift); };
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
    for (QWidget* child : findChildren<QWidget*>()) {
        // Each control has its own say; a move over it never reaches the frame beneath.
        child->setAttribute(Qt::WA_NoMousePropagation);
        if (qobject_cast<QPushButton*>(child))
            m_pointerAreas[child] = PointerArea::PushButton;
        else if (qobject_cast<QGroupBox*>(child) || qobject_cast<QCheckBox*>(child) ||
                 qobject_cast<QLineEdit*>(child))
            m_pointerAreas[child] = PointerArea::Plain;
        else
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
        QRect frame = frameGeometry();
        frame.moveCenter(shownOn->availableGeometry().center());
        move(frame.topLeft());
    }
}

void MainWindow::showEvent(QShowEvent* event)
{
    if (!m_shownBefore) {
        m_shownBefore = true;
        centreOnScreen();  // once more, now that the frame is known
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
        throw Failure(kInvalidPicture, "Invalid picture", cursorPath);
    m_pointer->setCustomImage(*cursor);
}

void MainWindow::addListColumn(const std::string& title)
{
    m_list->addColumn(QString::fromStdString(title));
}

void MainWindow::setListColumnWidth(int twips)
{
    m_list->header()->resizeSection(0, pixels(twips));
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

bool MainWindow::rowTags() const
{
    return m_rowTagsCheck->isChecked();
}

}  // namespace delimora
