// The main window: its controls, its start-up, its settings and the output-folder browse.

#include "windowfixture.h"

#include "mainwindow/controltable.h"
#include "platform/constants.h"
#include "platform/qt/textprogressbar.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace delimora;
using delimora::test::WindowFixture;

// Slots cover the laid-out controls, reading and writing settings at start-up, the error reports
// raised while starting, the output-folder browse and closing.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void controlsAreCreatedAsLaidOut_data();
    void controlsAreCreatedAsLaidOut();
    void windowHasItsFixedFrameFontsAndColours();
    void tabOrderFollowsTheTable();
    void aWindowTallerThanTheScreenScrollsItsForm();
    void listHasOneColumnAndItsHint();

    void firstStartWithAnEmptyStore();
    void restartRestoresOutputFolderAndOptionsOnly();
    void everyKeystrokeInTheOutputFolderIsSaved();
    void optionClicksSaveBothAndSwitchTheOutputFolder();
    void storedOutputFolderThatIsNotUtf8KeepsItsBytes();
    void aSettingsWriteThatFailsIsToldOncePerStart();

    void unknownDesktopReportsStep132AndLeavesTheOutputFolderEmpty();
    void unreadableOptionKeepsItsState_data();
    void unreadableOptionKeepsItsState();
    void startWithoutSkinOrCursorReportsNothing();
    void skinRecoloursOnlyWindowFramesOptionsAndChecks();
    void recolouringLeavesTextBoxesListAndButtonsAlone();
    void unreadableCursorFileIsReportedAsStep106();
    void homePageOpensOnlyWhenTheDrawIsSeven_data();
    void homePageOpensOnlyWhenTheDrawIsSeven();
    void homePageCanBeTurnedOffInTheSettings_data();
    void homePageCanBeTurnedOffInTheSettings();
    void shellFailureIsStep108AndTheSampleCheckStillRuns();

    void browseStoresFolderAndAddsOneSeparator_data();
    void browseStoresFolderAndAddsOneSeparator();
    void cancelledBrowseChangesNothing();
    void nextBrowseStartsAtTheFolderLastChosen();

    void closingEndsTheProgram();
};

// Each row names a control, its class, the object name of its parent, its caption and its
// rectangle in twips relative to that parent.
void MainWindowTest::controlsAreCreatedAsLaidOut_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("twips");

    // The row name doubles as the object name looked up in the test.
    const auto row = [](const char* name, const char* className, const char* container, const char* caption,
                        QRect twips) {
        QTest::newRow(name) << name << className << container << caption << twips;
    };
    row("ListView1", "delimora::FileListView", "Form1", "", {120, 120, 7800, 2535});
    row("PushButton8", "QPushButton", "Form1", "Add Text File(s)", {120, 2750, 3840, 405});
    row("PushButton9", "QPushButton", "Form1", "Add All File(s) In Folder", {4080, 2750, 3840, 405});
    row("PushButton4", "QPushButton", "Form1", "Clear List", {120, 3260, 3840, 405});
    row("PushButton5", "QPushButton", "Form1", "Load Sample/Example Files", {4080, 3260, 3840, 405});
    row("Frame1", "QGroupBox", "Form1", "Input Options", {120, 3705, 7800, 1605});
    row("Check1", "QCheckBox", "Frame1", "There is a header row in text file(s)", {225, 300, 3375, 255});
    row("Check3", "QCheckBox", "Frame1", "Quoted fields (\"a,b\" is one value)", {3720, 300, 3855, 255});
    row("Frame3", "QGroupBox", "Frame1", "Separating character(s) in text file(s)", {240, 630, 7335, 795});
    row("Text3", "QLineEdit", "Frame3", ",", {240, 300, 3120, 345});
    row("Check4", "QCheckBox", "Frame3", "Detect separator and quotes", {3600, 345, 3615, 255});
    row("Frame2", "QGroupBox", "Form1", "XML Output Options", {120, 5340, 7800, 2475});
    row("Check2", "QCheckBox", "Frame2", "Include row tags in output", {240, 300, 3255, 255});
    row("Frame4", "QGroupBox", "Frame2", "Row tag:", {240, 630, 7335, 795});
    row("Text4", "QLineEdit", "Frame4", "row", {240, 300, 6840, 345});
    row("Frame5", "QGroupBox", "Frame2", "XML tag:", {240, 1500, 7335, 795});
    row("Text5", "QLineEdit", "Frame5", "XML", {240, 300, 6840, 345});
    row("Frame7", "QGroupBox", "Form1", "Save Option", {120, 7875, 7800, 1815});
    row("Option1", "QRadioButton", "Frame7", "Save results to this folder:", {240, 300, 3615, 255});
    row("Frame6", "QGroupBox", "Frame7", "", {480, 510, 6840, 795});
    row("Text1", "QLineEdit", "Frame6", "", {240, 300, 5670, 345});
    row("PushButton1", "QPushButton", "Frame6", "...", {6000, 300, 600, 345});
    row("Option2", "QRadioButton", "Frame7", "Save results in folder of original file",
        {240, 1410, 3615, 255});
    row("PushButton7", "QPushButton", "Form1", "Start Converting", {120, 9820, 7800, 405});
    row("ProgressBar1", "delimora::TextProgressBar", "Form1", "Progress Bar", {120, 10340, 7800, 405});
}

void MainWindowTest::controlsAreCreatedAsLaidOut()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, container);
    QFETCH(QString, caption);
    QFETCH(QRect, twips);

    WindowFixture fixture;
    MainWindow& window = fixture.create();  // as created, before the start-up sequence
    auto* control = window.findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), className);
    QCOMPARE(control->parentWidget()->objectName(), container);

    // Twips are turned into pixels per axis: x and width with the horizontal DPI, y and height
    // with the vertical DPI, so the table holds for any screen scale.
    const double dpiX = window.logicalDpiX();
    const double dpiY = window.logicalDpiY();
    const QRect expected(twipsToPixels(twips.x(), dpiX), twipsToPixels(twips.y(), dpiY),
                         twipsToPixels(twips.width(), dpiX), twipsToPixels(twips.height(), dpiY));
    // geometry() is relative to the parent, which is why nested rows such as Text1 at 240,300 lie
    // inside Frame6 and not inside the form.
    QCOMPARE(control->geometry(), expected);

    // The caption comes from whichever of the four kinds the control is; QAbstractButton covers
    // push, check and radio buttons, and any other kind, such as the list, compares as an empty
    // caption.
    QString shown;
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        shown = button->text();
    else if (auto* frame = qobject_cast<QGroupBox*>(control))
        shown = frame->title();
    else if (auto* box = qobject_cast<QLineEdit*>(control))
        shown = box->text();
    else if (auto* bar = qobject_cast<QProgressBar*>(control))
        shown = bar->text();
    QCOMPARE(shown, caption);
}

void MainWindowTest::windowHasItsFixedFrameFontsAndColours()
{
    WindowFixture fixture;
    MainWindow& window = fixture.start();

    QCOMPARE(window.windowTitle(), QStringLiteral("Delimora"));
    QVERIFY(!window.windowIcon().isNull());
    // Equal minimum and maximum sizes keep the window from being resized.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QCOMPARE(window.size(),
             QSize(twipsToPixels(8040, window.logicalDpiX()), twipsToPixels(10860, window.logicalDpiY())));
    QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));

    QCOMPARE(window.font().family(), QStringLiteral("Arial"));
    QCOMPARE(window.font().pointSizeF(), 9.0);
    QVERIFY(window.font().bold());
    // Arial resolves to a metric-compatible face, never to a fallback of other widths.
    QCOMPARE(QFontInfo(window.font()).family(), QStringLiteral("Liberation Sans"));
    // Every push button uses a larger bold face than the window; the line edit checked after the
    // loop keeps the window's 9 points.
    for (auto* button : window.findChildren<QPushButton*>()) {
        QCOMPARE(button->font().family(), QStringLiteral("Arial"));
        QCOMPARE(button->font().pointSizeF(), 11.25);
        QVERIFY(button->font().bold());
    }
    QCOMPARE(fixture.control<QLineEdit>("Text3")->font().pointSizeF(), 9.0);

    // Without a skin the window, the frames and the check and option controls listed are white.
    QCOMPARE(window.palette().color(QPalette::Window), QColor(Qt::white));
    for (const char* name : {"Frame1", "Frame6", "Check1", "Check2", "Option1", "Option2"})
        QCOMPARE(fixture.control<QWidget>(name)->palette().color(QPalette::Window), QColor(Qt::white));

    // Start-up defaults: header and row tags on, results saved to the chosen folder, progress at 0
    // in a 0 to 100 range with its text shown.
    QVERIFY(fixture.control<QCheckBox>("Check1")->isChecked());
    QVERIFY(fixture.control<QCheckBox>("Check2")->isChecked());
    QVERIFY(fixture.control<QRadioButton>("Option1")->isChecked());
    QVERIFY(!fixture.control<QRadioButton>("Option2")->isChecked());
    auto* bar = fixture.control<QProgressBar>("ProgressBar1");
    QCOMPARE(bar->value(), 0);
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    QVERIFY(bar->isTextVisible());

    // Centred on the screen at the first show.
    const QRect screen = window.screen()->availableGeometry();
    // A tolerance of one pixel allows for rounding when an odd difference between screen and frame
    // size is halved.
    QVERIFY(qAbs(window.frameGeometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(window.frameGeometry().center().y() - screen.center().y()) <= 1);
}

// Walks the focus chain from the list until it comes back round, keeping only widgets that take
// Tab focus, and compares the order with the table.
void MainWindowTest::tabOrderFollowsTheTable()
{
    WindowFixture fixture;
    MainWindow& window = fixture.start();
    // The save options are one stop, on the selected option ("Save results to this folder:").
    const QStringList expected = {"ListView1",   "PushButton8", "PushButton9", "PushButton4",
                                  "PushButton5", "Check1",      "Check3",      "Check2",
                                  "PushButton7", "Text3",       "Check4",      "Text4",
                                  "Text5",       "Option1",     "Text1",       "PushButton1"};
    QStringList order;
    QWidget* widget = fixture.control<QWidget>("ListView1");
    do {
        if (widget->focusPolicy() & Qt::TabFocus)
            order << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != fixture.control<QWidget>("ListView1") && order.size() < 40);
    // The focus chain also runs through the list's header and scroll bars, which have no name.
    order.removeAll(QString());
    QCOMPARE(order, expected);
    Q_UNUSED(window);
}

// The form sits in a scroll area: at full size no scroll bar shows; on a screen too short the
// window shrinks to fit, the bar appears at the top, and Tab scrolls the focused control into
// view.
void MainWindowTest::aWindowTallerThanTheScreenScrollsItsForm()
{
    WindowFixture fixture;
    MainWindow& window = fixture.start();
    const QSize whole = window.size();
    auto* scroller = window.findChild<QScrollArea*>();
    QVERIFY(scroller);
    QVERIFY(!scroller->verticalScrollBar()->isVisible());

    // As on a screen of 1440 lines at twice the scale with fonts at 150 %: two thirds of the form.
    const QRect available(0, 0, 1280, whole.height() * 2 / 3);
    window.fitOnScreen(available);
    QVERIFY(window.frameGeometry().height() <= available.height());
    // QTRY_VERIFY polls, since the scroll bar becomes visible only after the layout has handled
    // the resize.
    QTRY_VERIFY(scroller->verticalScrollBar()->isVisible());
    QCOMPARE(scroller->verticalScrollBar()->value(), 0);

    // Tab brings the control it moves to into sight.
    auto* start = fixture.control<QPushButton>("PushButton7");
    // True only when the control's whole rectangle, mapped into the viewport, lies inside it.
    const auto shown = [&](QWidget* control) {
        const QRect at(control->mapTo(scroller->viewport(), QPoint(0, 0)), control->size());
        return scroller->viewport()->rect().contains(at);
    };
    QVERIFY(!shown(start));
    // Check2 comes right before PushButton7 in the tab order checked above, so one Tab lands on
    // the start button.
    fixture.control<QCheckBox>("Check2")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), start);
    QVERIFY(shown(start));

    // Room again: the whole form, no scroll bar.
    window.fitOnScreen(QRect(0, 0, 1920, 1080));
    // With room again the window returns to exactly its original size.
    QCOMPARE(window.size(), whole);
    QTRY_VERIFY(!scroller->verticalScrollBar()->isVisible());
}

void MainWindowTest::listHasOneColumnAndItsHint()
{
    WindowFixture fixture;
    MainWindow& window = fixture.start();
    FileListView& list = window.list();
    QCOMPARE(list.model()->columnCount(), 1);
    QVERIFY(!list.header()->isHidden());
    QCOMPARE(list.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Text File(s)"));
    QCOMPARE(list.header()->sectionSize(0), twipsToPixels(7000, window.logicalDpiX()));
    QCOMPARE(list.header()->sectionResizeMode(0), QHeaderView::Interactive);
    QVERIFY(!list.header()->stretchLastSection());  // wider than the list, scrolled to sideways

    // An entry longer than the column keeps its file name in sight and shows its whole path as
    // its tooltip; the hint shows over the header and below the entries.
    const std::string longPath = "/data/" + std::string(300, 'f') + "/orders-2026.csv";
    list.addItem(longPath);
    QCOMPARE(list.textElideMode(), Qt::ElideMiddle);
    const QString hint =
        QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | line to "
                       "right and out of window to reveal full names.");
    // Sends a tooltip help event to the viewport, reads the text it shows and hides it, so each
    // call starts with no tooltip left over.
    const auto tooltipAt = [&](QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
        QApplication::sendEvent(list.viewport(), &help);
        const QString shown = QToolTip::text();
        QToolTip::hideText();
        return shown;
    };
    QCOMPARE(tooltipAt(list.visualRect(list.model()->index(0, 0)).center()),
             QString::fromStdString(longPath));
    // A point 5 pixels above the bottom of the viewport lies below the only entry, where the hint
    // is shown instead of a path.
    QCOMPARE(tooltipAt(QPoint(10, list.viewport()->height() - 5)), hint);
    QCOMPARE(list.model()->headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(), hint);
}

// With an empty store the output folder becomes the desktop path plus '/', saved at once, while
// the option keys are stored only when an option is clicked.
void MainWindowTest::firstStartWithAnEmptyStore()
{
    WindowFixture fixture;
    fixture.start();
    const std::string desktop = fixture.fileSystem.desktopFolderPath + "/";
    QCOMPARE(fixture.control<QLineEdit>("Text1")->text().toStdString(), desktop);
    QVERIFY(fixture.control<QRadioButton>("Option1")->isChecked());
    QVERIFY(fixture.control<QGroupBox>("Frame6")->isEnabled());
    QCOMPARE(fixture.storedValue("Output Folder"), std::optional(desktop));
    QCOMPARE(fixture.storedValue("Option1"), std::nullopt);  // written only when clicked
    QVERIFY(fixture.dialogs.messages.empty());
    // The settings file lives under the fixed folder and file name the store uses.
    QVERIFY(fixture.settings->fileName().endsWith(QStringLiteral("Quillfen/Quillfen.conf")));
}

// Changes every option, then restarts: only the output folder and the save option come back;
// separator, tags and all check boxes return to their defaults.
void MainWindowTest::restartRestoresOutputFolderAndOptionsOnly()
{
    WindowFixture fixture;
    fixture.start();
    auto* outputFolderEdit = fixture.control<QLineEdit>("Text1");
    outputFolderEdit->clear();
    // Typed key by key, as a user would, so it is stored while being typed.
    QTest::keyClicks(outputFolderEdit, QStringLiteral("/out/typed"));
    QTest::mouseClick(fixture.control<QRadioButton>("Option2"), Qt::LeftButton);
    fixture.control<QLineEdit>("Text3")->setText(QStringLiteral(";"));
    fixture.control<QLineEdit>("Text4")->setText(QStringLiteral("line"));
    fixture.control<QLineEdit>("Text5")->setText(QStringLiteral("Doc"));
    fixture.control<QCheckBox>("Check1")->setChecked(false);
    fixture.control<QCheckBox>("Check2")->setChecked(false);
    // Check3 and Check4 start unchecked, so setting them checked is a real change that the restart
    // must undo.
    QVERIFY(!fixture.control<QCheckBox>("Check3")->isChecked());
    fixture.control<QCheckBox>("Check3")->setChecked(true);
    QVERIFY(!fixture.control<QCheckBox>("Check4")->isChecked());
    fixture.control<QCheckBox>("Check4")->setChecked(true);

    fixture.start();  // the next start of the program
    QCOMPARE(fixture.control<QLineEdit>("Text1")->text(),
             QStringLiteral("/out/typed"));  // no separator added
    QVERIFY(!fixture.control<QRadioButton>("Option1")->isChecked());
    QVERIFY(fixture.control<QRadioButton>("Option2")->isChecked());
    QVERIFY(!fixture.control<QGroupBox>("Frame6")->isEnabled());
    QVERIFY(!fixture.control<QLineEdit>("Text1")->isEnabled());
    QCOMPARE(fixture.control<QLineEdit>("Text3")->text(), QStringLiteral(","));
    QCOMPARE(fixture.control<QLineEdit>("Text4")->text(), QStringLiteral("row"));
    QCOMPARE(fixture.control<QLineEdit>("Text5")->text(), QStringLiteral("XML"));
    QVERIFY(fixture.control<QCheckBox>("Check1")->isChecked());
    QVERIFY(fixture.control<QCheckBox>("Check2")->isChecked());
    QVERIFY(!fixture.control<QCheckBox>("Check3")->isChecked());
    QVERIFY(!fixture.control<QCheckBox>("Check4")->isChecked());
    QVERIFY(fixture.control<QLineEdit>("Text3")->isEnabled());
    QVERIFY(fixture.dialogs.messages.empty());
}

// The store is updated on every edit, traced here: cleared to "", then "/", "/q", and back to "/"
// after Backspace.
void MainWindowTest::everyKeystrokeInTheOutputFolderIsSaved()
{
    WindowFixture fixture;
    fixture.start();
    auto* outputFolderEdit = fixture.control<QLineEdit>("Text1");
    outputFolderEdit->clear();
    QCOMPARE(fixture.storedValue("Output Folder"), std::optional<std::string>(""));
    QTest::keyClick(outputFolderEdit, Qt::Key_Slash);
    QCOMPARE(fixture.storedValue("Output Folder"), std::optional<std::string>("/"));
    QTest::keyClick(outputFolderEdit, Qt::Key_Q);
    QCOMPARE(fixture.storedValue("Output Folder"), std::optional<std::string>("/q"));
    QTest::keyClick(outputFolderEdit, Qt::Key_Backspace);
    QCOMPARE(fixture.storedValue("Output Folder"), std::optional<std::string>("/"));
}

// Each click stores both option keys as the strings "True" and "False", and selecting Option2
// disables the browse button.
void MainWindowTest::optionClicksSaveBothAndSwitchTheOutputFolder()
{
    WindowFixture fixture;
    fixture.start();
    QTest::mouseClick(fixture.control<QRadioButton>("Option2"), Qt::LeftButton);
    QCOMPARE(fixture.storedValue("Option1"), std::optional<std::string>("False"));
    QCOMPARE(fixture.storedValue("Option2"), std::optional<std::string>("True"));
    QVERIFY(!fixture.control<QPushButton>("PushButton1")->isEnabled());

    QTest::mouseClick(fixture.control<QRadioButton>("Option1"), Qt::LeftButton);
    QCOMPARE(fixture.storedValue("Option1"), std::optional<std::string>("True"));
    QCOMPARE(fixture.storedValue("Option2"), std::optional<std::string>("False"));
    QVERIFY(fixture.control<QPushButton>("PushButton1")->isEnabled());
}

// A stored folder whose name is not valid UTF-8 is shown as text in the box, yet its original
// bytes stay in the store and are used to write the output.
void MainWindowTest::storedOutputFolderThatIsNotUtf8KeepsItsBytes()
{
    WindowFixture fixture;
    const std::string folder = test::bytes(fixture.path(QStringLiteral("caf"))) + "\xE9/";
    // Made with mkdir on the raw bytes so the folder exists under exactly the name the store
    // holds.
    QVERIFY(::mkdir(folder.c_str(), 0755) == 0);
    // As the settings file holds it after an earlier version stored the folder.
    {
        QFile stored(fixture.settings->fileName());
        QDir().mkpath(QFileInfo(stored).absolutePath());
        QVERIFY(stored.open(QIODevice::WriteOnly));
        // The doubled backslash writes the escape itself into the file; the settings reader turns
        // it back into a single byte of the stored value.
        stored.write("[Delimora]\nOutput Folder=@ByteArray(" + fixture.path(QStringLiteral("caf")).toUtf8() +
                     "\\xe9/)\n");
    }
    // A new store reads the hand-written file, rather than a store that may already hold values in
    // memory.
    fixture.settings = std::make_unique<QtSettingsStore>();
    MainWindow& window = fixture.start();

    QCOMPARE(fixture.control<QLineEdit>("Text1")->text(), fixture.path(QStringLiteral("caf\u00E9/")));
    QCOMPARE(QtSettingsStore(fixture.settings->fileName()).value("Output Folder"), std::optional(folder));

    QFile input(fixture.path(QStringLiteral("orders.csv")));
    QVERIFY(input.open(QIODevice::WriteOnly));
    input.write("k\n1\n");
    input.close();
    window.list().addItem(test::bytes(input.fileName()));
    QTest::mouseClick(fixture.control<QPushButton>("PushButton7"), Qt::LeftButton);
    // The conversion finishes with only the "Done." message.
    QCOMPARE(fixture.dialogs.messageTexts(), std::vector<std::string>{"Done."});
    QVERIFY(::access((folder + "orders.xml").c_str(), F_OK) == 0);
    // Running the conversion did not rewrite the stored folder with the box's text.
    QCOMPARE(QtSettingsStore(fixture.settings->fileName()).value("Output Folder"), std::optional(folder));
}

// A failed settings write is reported once per start: later writes in the same start stay silent,
// and the next start reports again.
void MainWindowTest::aSettingsWriteThatFailsIsToldOncePerStart()
{
    WindowFixture fixture;
    // The settings folder cannot be made: a file has its name.
    const QString file = fixture.settings->fileName();
    // A plain file takes the name of the settings folder, so the folder, and so the file, cannot
    // be created.
    QFile blocker(QFileInfo(file).absolutePath());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const std::string told = settingsWriteFailureText(Failure(error::kPathNotFound, test::bytes(file)));

    fixture.start();
    QCOMPARE(fixture.dialogs.messageTexts(), std::vector<std::string>{told});
    QTest::mouseClick(fixture.control<QRadioButton>("Option2"), Qt::LeftButton);
    QTest::keyClicks(fixture.control<QLineEdit>("Text1"), "x");
    QCOMPARE(fixture.dialogs.messageTexts(), std::vector<std::string>{told});

    fixture.start();
    QCOMPARE(fixture.dialogs.messageTexts(), (std::vector<std::string>{told, told}));
    // The store object still returns the value set in the first start although its file could not
    // be written.
    QCOMPARE(fixture.settings->value("Option2"), std::optional<std::string>("True"));
}

// When the desktop path is unknown, start-up reports an error, leaves the box empty and leaves the
// stored folder as it was.
void MainWindowTest::unknownDesktopReportsStep132AndLeavesTheOutputFolderEmpty()
{
    WindowFixture fixture;
    fixture.settings->setValue("Output Folder", "/stored/folder/");
    fixture.fileSystem.desktopFolderPath.clear();
    fixture.start();
    QCOMPARE(fixture.control<QLineEdit>("Text1")->text(), QString());
    QCOMPARE(fixture.storedValue("Output Folder"), std::optional<std::string>("/stored/folder/"));
    QCOMPARE(fixture.dialogs.messages.size(), 1u);
    const auto& report = fixture.dialogs.messages[0];
    QCOMPARE(report.caption, std::string("Application Error"));
    // The report text is the error description, CR LF, where the error arose, then two CRs.
    QVERIFY(report.text.starts_with("Invalid procedure call or argument\r\n"
                                    "in Delimora2021/08/31.Form1.Form_Load at line 132\r\r"));
}

// Rows give the stored option values, the step whose Type mismatch is expected (0 meaning no
// report) and the states expected afterwards; an empty second value leaves Option2 unset.
void MainWindowTest::unreadableOptionKeepsItsState_data()
{
    QTest::addColumn<QString>("storedSaveToFolder");
    QTest::addColumn<QString>("storedSaveBesideOriginal");
    QTest::addColumn<int>("reportedStep");
    QTest::addColumn<bool>("saveToFolderAfter");
    QTest::addColumn<bool>("saveBesideOriginalAfter");

    QTest::newRow("Option1 unreadable keeps it selected") << "maybe"
                                                          << "" << 134 << true << false;
    QTest::newRow("Option2 unreadable keeps it clear, Option1 cleared from the store")
        << "False"
        << "yes" << 136 << false << false;
    // "0" reads as no and "-1" as yes, so Option2 ends selected and Option1 clear.
    QTest::newRow("numbers read as yes and no") << "0"
                                                << "-1" << 0 << false << true;
    // True and False are read in any letter case.
    QTest::newRow("any letter case") << "tRUE"
                                     << "FALSE" << 0 << true << false;
}

void MainWindowTest::unreadableOptionKeepsItsState()
{
    QFETCH(QString, storedSaveToFolder);
    QFETCH(QString, storedSaveBesideOriginal);
    QFETCH(int, reportedStep);
    QFETCH(bool, saveToFolderAfter);
    QFETCH(bool, saveBesideOriginalAfter);

    WindowFixture fixture;
    fixture.settings->setValue("Option1", storedSaveToFolder.toStdString());
    if (!storedSaveBesideOriginal.isEmpty())
        fixture.settings->setValue("Option2", storedSaveBesideOriginal.toStdString());
    fixture.start();
    QCOMPARE(fixture.control<QRadioButton>("Option1")->isChecked(), saveToFolderAfter);
    QCOMPARE(fixture.control<QRadioButton>("Option2")->isChecked(), saveBesideOriginalAfter);
    QCOMPARE(fixture.control<QGroupBox>("Frame6")->isEnabled(), saveToFolderAfter);
    // A row with step 0 expects no report at all; otherwise exactly one report naming that step.
    if (reportedStep == 0) {
        QVERIFY(fixture.dialogs.messages.empty());
    } else {
        QCOMPARE(fixture.dialogs.messages.size(), 1u);
        const std::string location = "Type mismatch\r\nin Delimora2021/08/31.Form1.Form_Load at line " +
                                     std::to_string(reportedStep) + "\r\r";
        QVERIFY(fixture.dialogs.messages[0].text.starts_with(location));
    }
}

void MainWindowTest::startWithoutSkinOrCursorReportsNothing()
{
    WindowFixture fixture;
    MainWindow& window = fixture.start();
    QVERIFY(fixture.dialogs.messages.empty());
    QVERIFY(window.styleSheet().isEmpty());
    QCOMPARE(window.palette().color(QPalette::Window), QColor(Qt::white));
    // With no cursor file loaded, asking for the custom pointer leaves the arrow.
    window.windowPointer().setPointer(Pointer::Custom);
    QCOMPARE(window.windowCursor()->shape(), Qt::ArrowCursor);  // no hand to show
}

// With the skin file in the program folder, the window takes that file's text as its style sheet
// and the window, frames, options and checks take the system button colour.
void MainWindowTest::skinRecoloursOnlyWindowFramesOptionsAndChecks()
{
    WindowFixture fixture;
    QVERIFY(fixture.installShippedFile(QStringLiteral("x/o.cjs")));
    MainWindow& window = fixture.start();
    QVERIFY(fixture.dialogs.messages.empty());

    QFile sheet(fixture.programFile(QStringLiteral("x/o.cjs")));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    QCOMPARE(window.styleSheet(), QString::fromUtf8(sheet.readAll()));

    const QColor buttonFace = QGuiApplication::palette().color(QPalette::Button);
    QCOMPARE(window.palette().color(QPalette::Window), buttonFace);
    for (const char* name : {"Frame1", "Frame3", "Frame7", "Check1", "Check2", "Option1", "Option2"})
        QCOMPARE(fixture.control<QWidget>(name)->palette().color(QPalette::Window), buttonFace);
}

// Calls the recolouring directly on a window that has not started: line edits, the list and the
// push buttons keep the standard palette, and no button fills its own background.
void MainWindowTest::recolouringLeavesTextBoxesListAndButtonsAlone()
{
    WindowFixture fixture;
    MainWindow& window = fixture.create();
    const QPalette standard = QGuiApplication::palette();
    window.recolourForSkin();
    QCOMPARE(window.palette().color(QPalette::Window), standard.color(QPalette::Button));
    for (const char* name : {"Text1", "Text3", "Text4", "Text5"})
        QCOMPARE(fixture.control<QLineEdit>(name)->palette().color(QPalette::Base),
                 standard.color(QPalette::Base));
    QCOMPARE(window.list().palette().color(QPalette::Base), standard.color(QPalette::Base));
    for (auto* button : window.findChildren<QPushButton*>()) {
        QCOMPARE(button->palette().color(QPalette::Button), standard.color(QPalette::Button));
        QVERIFY(!button->autoFillBackground());
    }
}

// A cursor file holding plain text is reported as an invalid picture naming that file, at step
// 106.
void MainWindowTest::unreadableCursorFileIsReportedAsStep106()
{
    WindowFixture fixture;
    QFile broken(fixture.programFile(QStringLiteral("HAND-M.CUR")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a cursor");
    broken.close();
    fixture.start();
    QCOMPARE(fixture.dialogs.messages.size(), 1u);
    QVERIFY(fixture.dialogs.messages[0].text.starts_with(
        "Invalid picture: " + test::bytes(broken.fileName()) +
        "\r\nin Delimora2021/08/31.Form1.Form_Load at line 106\r\r"));
}

// Row names give the draw each fraction falls on, from 1 to 100: 0.06 and 0.0699 both fall on 7,
// while 0.0599 and 0.07 fall just outside, on 6 and 8.
void MainWindowTest::homePageOpensOnlyWhenTheDrawIsSeven_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<bool>("opened");
    QTest::newRow("draw 7") << 0.06 << true;
    QTest::newRow("draw 7, upper end") << 0.0699 << true;
    QTest::newRow("draw 6") << 0.0599 << false;
    QTest::newRow("draw 8") << 0.07 << false;
    QTest::newRow("draw 1") << 0.0 << false;
    QTest::newRow("draw 100") << 0.9999 << false;
}

// The fixture's fraction feeds the start-up draw; the home page opens, once, only on a 7.
void MainWindowTest::homePageOpensOnlyWhenTheDrawIsSeven()
{
    QFETCH(double, fraction);
    QFETCH(bool, opened);
    WindowFixture fixture;
    fixture.randomFraction = fraction;
    fixture.start();
    QCOMPARE(fixture.shell.openedUrls.size(), opened ? 1u : 0u);
    if (opened)
        QCOMPARE(fixture.shell.openedUrls[0], std::string(kHomePageAddress));
}

// "False" and "0" turn the home page off; "True" and an unreadable value leave it on, and, unlike
// the options, an unreadable value raises no report.
void MainWindowTest::homePageCanBeTurnedOffInTheSettings_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("opened");
    QTest::newRow("False") << "False" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("True") << "True" << true;
    QTest::newRow("neither yes nor no leaves it on") << "sometimes" << true;
}

void MainWindowTest::homePageCanBeTurnedOffInTheSettings()
{
    QFETCH(QString, stored);
    QFETCH(bool, opened);
    WindowFixture fixture;
    fixture.settings->setValue("OpenHomePage", stored.toStdString());
    fixture.randomFraction = 0.06;  // the draw that opens it
    fixture.start();
    QCOMPARE(fixture.shell.openedUrls.size(), opened ? 1u : 0u);
    QVERIFY(fixture.dialogs.messages.empty());
}

// The shell fails to open the home page; the failure is reported at step 108, yet the sample-list
// check, replaced by a counter before loading, still runs.
void MainWindowTest::shellFailureIsStep108AndTheSampleCheckStillRuns()
{
    WindowFixture fixture;
    fixture.randomFraction = 0.06;
    fixture.shell.failOpenUrl = true;
    int sampleChecks = 0;
    fixture.beforeLoad = [&](MainWindow& window) {
        window.handlers().setSampleListCheck([&] { ++sampleChecks; });
    };
    fixture.start();
    QCOMPARE(sampleChecks, 2);  // steps 108 and 126
    QCOMPARE(fixture.dialogs.messages.size(), 1u);
    QVERIFY(fixture.dialogs.messages[0].text.starts_with(
        "File not found: " + std::string(kHomePageAddress) +
        "\r\nin Delimora2021/08/31.Form1.Form_Load at line 108\r\r"));
}

// A chosen folder gains one trailing '/', and the root, already ending in '/', is not given a
// second one.
void MainWindowTest::browseStoresFolderAndAddsOneSeparator_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("outputFolder");
    QTest::newRow("a folder gets a separator") << "/data/in"
                                               << "/data/in/";
    QTest::newRow("the root keeps its single separator") << "/"
                                                         << "/";
}

// One browse: the dialog is asked once with its prompt and no start folder, the chosen folder is
// remembered as chosen, and the output box and store get it with its separator.
void MainWindowTest::browseStoresFolderAndAddsOneSeparator()
{
    QFETCH(QString, chosen);
    QFETCH(QString, outputFolder);
    WindowFixture fixture;
    fixture.start();
    fixture.dialogs.folderAnswers.push_back(chosen.toStdString());
    QTest::mouseClick(fixture.control<QPushButton>("PushButton1"), Qt::LeftButton);

    QCOMPARE(fixture.dialogs.folderRequests.size(), 1u);
    QCOMPARE(fixture.dialogs.folderRequests[0].first, std::string("Please select folder:"));
    QCOMPARE(fixture.dialogs.folderRequests[0].second, std::string());  // never browsed before
    QCOMPARE(fixture.storedValue("LastFolderDot"), std::optional(chosen.toStdString()));
    QCOMPARE(fixture.control<QLineEdit>("Text1")->text(), outputFolder);
    QCOMPARE(fixture.storedValue("Output Folder"), std::optional(outputFolder.toStdString()));
}

// An empty dialog answer is a cancel: the dialog is still asked once, but the box, the stored
// output folder and the remembered folder all stay as they were.
void MainWindowTest::cancelledBrowseChangesNothing()
{
    WindowFixture fixture;
    fixture.settings->setValue("LastFolderDot", "/before");
    fixture.start();
    const QString folderBefore = fixture.control<QLineEdit>("Text1")->text();
    fixture.dialogs.folderAnswers.push_back("");
    QTest::mouseClick(fixture.control<QPushButton>("PushButton1"), Qt::LeftButton);
    QCOMPARE(fixture.dialogs.folderRequests.size(), 1u);
    QCOMPARE(fixture.control<QLineEdit>("Text1")->text(), folderBefore);
    QCOMPARE(fixture.storedValue("Output Folder"), std::optional(folderBefore.toStdString()));
    QCOMPARE(fixture.storedValue("LastFolderDot"), std::optional<std::string>("/before"));
    QVERIFY(fixture.dialogs.messages.empty());
}

// The next browse starts at the folder last chosen in the dialog, not at text typed into the box,
// even after a restart; the second answer cancels that browse.
void MainWindowTest::nextBrowseStartsAtTheFolderLastChosen()
{
    WindowFixture fixture;
    fixture.start();
    fixture.dialogs.folderAnswers = {"/chosen/here", ""};
    auto* browse = fixture.control<QPushButton>("PushButton1");
    QTest::mouseClick(browse, Qt::LeftButton);
    fixture.control<QLineEdit>("Text1")->setText(QStringLiteral("/typed/elsewhere/"));
    fixture.start();  // also across a restart
    QTest::mouseClick(fixture.control<QPushButton>("PushButton1"), Qt::LeftButton);
    QCOMPARE(fixture.dialogs.folderRequests.size(), 2u);
    QCOMPARE(fixture.dialogs.folderRequests[1].second, std::string("/chosen/here"));
}

// Closing the window ends the program exactly once, as counted by the fixture.
void MainWindowTest::closingEndsTheProgram()
{
    WindowFixture fixture;
    MainWindow& window = fixture.start();
    QCOMPARE(fixture.programEnds, 0);
    window.close();
    QCOMPARE(fixture.programEnds, 1);
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
