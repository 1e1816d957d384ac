/*
 * Builds the main window and connects its controls to the objects that handle them. The
 * constructor creates the controls from the control table, then finds them again by object name.
 * Next it builds the pointer, the progress control, the handlers, the list editor and the
 * conversion run, in that order, because each later object is given references to earlier ones.
 * Signals are connected last, so no handler runs before everything it uses exists. Through
 * Form1View and ConversionOptions, the handlers and the conversion read and set the controls as
 * std::string values.
 */
#include "mainwindow/form1.h"

#include "mainwindow/controltable.h"
#include "platform/failure.h"
#include "platform/posix/posixfilesystem.h"
#include "platform/qt/filelistview.h"
#include "platform/qt/pointerimage.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <cstdlib>

namespace delimora {

namespace {

// The "|" here is the character as shown in the text.
constexpr const char* kListHint = "Drag and drop files here. Double-click item to remove it. Move | line "
                                  "to right and out of window to reveal full names.";
// The error number passed with the Failure that loadCustomPointer throws.
constexpr int kInvalidPicture = 481;

// Converts through Qt's local file-name encoding, so the bytes of a stored path map back to the
// same characters shown in Text1.
QString decodePath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string encodePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Handlers without a guard of their own only write settings. A write that does not reach the
// disk must not end the program; the next change writes again.
template <typename Handler> void unguarded(Handler&& handler)
{
    // Only Failure is caught; any other exception still leaves the handler.
    try {
        handler();
    } catch (const Failure&) {
    }
}

void setBackground(QWidget& widget, const QColor& colour)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    // Without auto-fill, the widget does not paint the palette's Window colour, so the colour
    // would not show.
    widget.setAutoFillBackground(true);
}

}  // namespace

// std::_Exit runs no destructors or atexit handlers, so temporary files are removed before it is
// called.
void endProgramAtOnce()
{
    removePendingTemporaryFiles();
    std::_Exit(0);
}

// m_platform is declared before m_failures, so it is already moved in when m_failures takes its
// dialogs.
Form1::Form1(Form1Platform platform, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_platform(std::move(platform))
    , m_failures(m_platform.dialogs)
{
    setUpWindow();
    // Must come before findControls, which looks the controls up by name.
    createForm1Controls(*this);
    findControls();
    paintWhite();

    // Needs m_list and the text boxes, so it comes after findControls. Every object built after it
    // holds a reference to it.
    m_pointer =
        std::make_unique<WindowPointer>(*this, *m_list, QList<QWidget*>{m_text1, m_text3, m_text4, m_text5});
    m_progress = std::make_unique<QtProgressControl>(*m_progressBar);
    m_handlers = std::make_unique<Form1Handlers>(
        *this, Form1Services{m_platform.fileSystem, m_platform.settings, m_platform.dialogs, m_platform.shell,
                             m_failures, *m_pointer, m_platform.random});
    m_listEditor = std::make_unique<FileListEditor>(*m_list, *m_list, *m_pointer, m_failures,
                                                    besideProgram(m_platform.fileSystem, "drag.ico"));
    m_conversion = std::make_unique<ConversionRun>(
        ConversionPlatform{m_platform.fileSystem, m_platform.dialogs, m_failures, m_platform.events, *m_list,
                           *this, *m_progress, *m_pointer});
    // Runs after m_handlers exists, because connectListFilling passes the sample-list check to it.
    connectHandlers();
    connectListFilling();
    watchPointerAreas();
}

Form1::~Form1() = default;

void Form1::setUpWindow()
{
    setObjectName(QStringLiteral("Form1"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9);
    font.setBold(true);
    setFont(font);
    // Width uses the horizontal dpi through pixels(), and height uses the vertical dpi.
    setFixedSize(pixels(kForm1WidthTwips), twipsToPixels(kForm1HeightTwips, logicalDpiY()));
}

int Form1::pixels(int twips) const
{
    return twipsToPixels(twips, logicalDpiX());
}

void Form1::findControls()
{
    // Each lookup yields nullptr when no control has that name. m_list is used at once, so
    // ListView1 must exist.
    m_list = findChild<FileListView*>(QStringLiteral("ListView1"));
    m_text1 = findChild<QLineEdit*>(QStringLiteral("Text1"));
    m_text3 = findChild<QLineEdit*>(QStringLiteral("Text3"));
    m_text4 = findChild<QLineEdit*>(QStringLiteral("Text4"));
    m_text5 = findChild<QLineEdit*>(QStringLiteral("Text5"));
    m_check1 = findChild<QCheckBox*>(QStringLiteral("Check1"));
    m_check2 = findChild<QCheckBox*>(QStringLiteral("Check2"));
    m_option1 = findChild<QRadioButton*>(QStringLiteral("Option1"));
    m_option2 = findChild<QRadioButton*>(QStringLiteral("Option2"));
    m_frame6 = findChild<QGroupBox*>(QStringLiteral("Frame6"));
    m_progressBar = findChild<TextProgressBar*>(QStringLiteral("ProgressBar1"));
    m_list->setHint(QString::fromUtf8(kListHint));
}

void Form1::paintWhite()
{
    setBackground(*this, Qt::white);
    for (QWidget* child : findChildren<QWidget*>()) {
        if (qobject_cast<QGroupBox*>(child) || qobject_cast<QCheckBox*>(child) ||
            qobject_cast<QRadioButton*>(child))
            setBackground(*child, Qt::white);
    }
}

// Covers the same kinds of widget as paintWhite, so a skin recolours everything that paintWhite
// set white.
void Form1::recolourForSkin()
{
    const QColor buttonFace = QGuiApplication::palette().color(QPalette::Button);
    setBackground(*this, buttonFace);
    for (QWidget* child : findChildren<QWidget*>()) {
        if (qobject_cast<QGroupBox*>(child) || qobject_cast<QCheckBox*>(child) ||
            qobject_cast<QRadioButton*>(child))
            setBackground(*child, buttonFace);
    }
}

void Form1::connectHandlers()
{
    // Qt also emits textChanged when setText1 changes the text, so loading Text1 from settings
    // writes the output folder again.
    connect(m_option1, &QRadioButton::clicked, this,
            [this] { unguarded([this] { m_handlers->Option1_Click(); }); });
    connect(m_option2, &QRadioButton::clicked, this,
            [this] { unguarded([this] { m_handlers->Option2_Click(); }); });
    connect(m_text1, &QLineEdit::textChanged, this,
            [this] { unguarded([this] { m_handlers->Text1_Change(); }); });
    // No unguarded wrapper here, because PushButton1_Click has its own guarded procedure.
    connect(findChild<QPushButton*>(QStringLiteral("PushButton1")), &QPushButton::clicked, this,
            [this] { m_handlers->PushButton1_Click(); });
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

void Form1::connectListFilling()
{
    m_listFilling =
        delimora::connectListFilling({m_platform.fileSystem, m_platform.dialogs, m_platform.settings,
                                      m_platform.shell, m_platform.events, m_failures, *m_pointer, *m_list});
    // An empty handler leaves its button unconnected, so pressing that button does nothing.
    const auto bind = [this](const char* button, const std::function<void()>& handler) {
        if (handler)
            connect(findChild<QPushButton*>(QLatin1String(button)), &QPushButton::clicked, this, handler);
    };
    bind("PushButton8", m_listFilling.addTextFiles);
    bind("PushButton9", m_listFilling.addAllFilesInFolder);
    bind("PushButton5", m_listFilling.loadSampleFiles);
    // These may be empty functions, depending on what connectListFilling returned.
    m_list->handlers().dragOver = m_listFilling.acceptsDrop;
    m_list->handlers().drop = m_listFilling.onListDropped;
    m_handlers->setSampleListCheck(m_listFilling.sampleListCheck);
}

void Form1::watchPointerAreas()
{
    setMouseTracking(true);
    // The list, the radio buttons and the progress bar also stop propagation, but they are not
    // watched. Moves over them therefore change no pointer at all.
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

// Returns the base result, so the child still gets every move after the pointer has been set.
bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        const auto area = m_pointerAreas.find(watched);
        if (area != m_pointerAreas.end())
            m_handlers->MouseMovedOver(area->second);
    }
    return QWidget::eventFilter(watched, event);
}

// Reached only by moves over the window's bare area, because every child stops propagation.
void Form1::mouseMoveEvent(QMouseEvent* event)
{
    m_handlers->MouseMovedOver(PointerArea::Plain);
    QWidget::mouseMoveEvent(event);
}

void Form1::showEvent(QShowEvent* event)
{
    // Centres the window only on its first show, so a window the user has moved stays where it is.
    if (!m_shownBefore) {
        m_shownBefore = true;
        if (const QScreen* shownOn = screen()) {
            QRect frame = frameGeometry();
            // The available geometry leaves out areas such as panels, and centring the frame
            // geometry includes the title bar.
            frame.moveCenter(shownOn->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QWidget::showEvent(event);
}

void Form1::closeEvent(QCloseEvent* event)
{
    // If endProgram is empty, the window simply closes.
    event->accept();
    if (m_platform.endProgram)
        m_platform.endProgram();
}

void Form1::setCaption(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(caption));
}

void Form1::setProgramIcon()
{
    setWindowIcon(QIcon(QStringLiteral(":/delimora/delimora.png")));
}

void Form1::applyStyleSheet(const std::string& sheet)
{
    setStyleSheet(QString::fromStdString(sheet));
}

void Form1::loadCustomPointer(const std::string& cursorPath)
{
    // An unreadable cursor file throws Failure and leaves the current pointer as it is.
    const auto cursor = loadPointerFile(cursorPath);
    if (!cursor)
        throw Failure(kInvalidPicture, "Invalid picture", cursorPath);
    m_pointer->setCustomImage(*cursor);
}

void Form1::addListColumn(const std::string& title)
{
    m_list->addColumn(QString::fromStdString(title));
}

void Form1::setListColumnWidth(int twips)
{
    // Converted with the horizontal dpi. 7000 twips give about 467 pixels at 96 dpi.
    m_list->header()->resizeSection(0, pixels(twips));
}

std::string Form1::text1() const
{
    return encodePath(m_text1->text());
}

void Form1::setText1(const std::string& text)
{
    m_text1->setText(decodePath(text));
}

bool Form1::option1() const
{
    return m_option1->isChecked();
}

bool Form1::option2() const
{
    return m_option2->isChecked();
}

void Form1::setOption1(bool selected)
{
    setOption(*m_option1, selected);
}

void Form1::setOption2(bool selected)
{
    setOption(*m_option2, selected);
}

// Setting true on one option clears the other through Qt's auto-exclusivity. Clearing the checked
// one is the only case that needs exclusivity turned off.
void Form1::setOption(QRadioButton& option, bool selected)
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

void Form1::setFrame6Enabled(bool enabled)
{
    m_frame6->setEnabled(enabled);
}

std::string Form1::separator() const
{
    // The tag and separator getters use UTF-8, while text1 uses the file-name encoding.
    return m_text3->text().toStdString();
}

std::string Form1::rowTag() const
{
    return m_text4->text().toStdString();
}

std::string Form1::xmlTag() const
{
    return m_text5->text().toStdString();
}

bool Form1::headerRow() const
{
    return m_check1->isChecked();
}

bool Form1::rowTags() const
{
    return m_check2->isChecked();
}

}  // namespace delimora
