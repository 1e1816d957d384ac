// The window without a mouse: Return on buttons, the tab stop of the save options, keyboard moves
// in the list, and what a screen reader is told about every control.

#include "windowfixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QtTest>

using namespace delimora;
using delimora::test::WindowFixture;

namespace {

// Started and active, so that keys reach the focused control.
MainWindow& startActive(WindowFixture& fixture)
{
    // QTest key clicks reach the focused control only while its window is active. A window that
    // never becomes active only logs a warning here, so the focus comparisons that follow are what
    // fail.
    MainWindow& window = fixture.start();
    QApplication::setActiveWindow(&window);
    if (!QTest::qWaitForWindowActive(&window))
        qWarning("window not active");
    return window;
}

// Returns an empty name when nothing has focus, so a QCOMPARE shows an empty string rather than
// dereferencing null.
QString focusedName()
{
    QWidget* focused = QApplication::focusWidget();
    return focused ? focused->objectName() : QString();
}

}  // namespace

// Each test builds its own WindowFixture, so no stored setting, queued dialog answer or focus
// carries over between tests. Each _data slot feeds rows to the test of the same name through
// QFETCH.
class AccessTest : public QObject {
    Q_OBJECT

private slots:
    void returnAndEnterPressTheFocusedButton_data();
    void returnAndEnterPressTheFocusedButton();
    void tabEntersTheSaveOptionsAtTheSelectedOne_data();
    void tabEntersTheSaveOptionsAtTheSelectedOne();
    void arrowsMoveTheSelectionAndTheTabStopTogether();
    void keyboardMovesKeepTheCurrentEntryInView_data();
    void keyboardMovesKeepTheCurrentEntryInView();
    void anAssistiveTechnologysToggleChoosesASaveOption();
    void everyControlHasANameAndADescription();
    void controlsWithoutAReadableCaptionAreNamed_data();
    void controlsWithoutAReadableCaptionAreNamed();
};

// Qt reports the main Return key and the keypad Enter as different key codes, so each gets its own
// row.
void AccessTest::returnAndEnterPressTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter);
}

void AccessTest::returnAndEnterPressTheFocusedButton()
{
    QFETCH(int, key);
    WindowFixture fixture;
    startActive(fixture);
    // The answer is queued before the press because the folder dialog takes it from the fake. The
    // field then shows "/chosen" with a slash appended, "/chosen/".
    fixture.dialogs.folderAnswers.push_back("/chosen");
    auto* browse = fixture.control<QPushButton>("PushButton1");
    browse->setFocus(Qt::TabFocusReason);
    QCOMPARE(focusedName(), QStringLiteral("PushButton1"));
    QTest::keyClick(browse, Qt::Key(key));
    QCOMPARE(fixture.dialogs.folderRequests.size(), 1u);
    QCOMPARE(fixture.control<QLineEdit>("Text1")->text(), QStringLiteral("/chosen/"));

    // A key held down presses once.
    QKeyEvent repeated(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
    // The last constructor argument marks the event as an auto-repeat. The request count staying
    // at 1 shows that a repeat does not press the button again.
    QCoreApplication::sendEvent(browse, &repeated);
    QCOMPARE(fixture.dialogs.folderRequests.size(), 1u);
}

// The stored values are the strings the settings hold for Option1 and Option2. tabStop is where
// one Tab from Text5 must land, and afterTheStop is where the next Tab goes.
void AccessTest::tabEntersTheSaveOptionsAtTheSelectedOne_data()
{
    QTest::addColumn<QString>("storedSaveToFolder");
    QTest::addColumn<QString>("storedSaveBesideOriginal");
    QTest::addColumn<QString>("tabStop");
    QTest::addColumn<QString>("afterTheStop");
    QTest::newRow("save to the folder: the folder's option, then its text box") << "True"
                                                                                << "False"
                                                                                << "Option1"
                                                                                << "Text1";
    QTest::newRow("save beside the originals: that option, then the list (the folder is off)") << "False"
                                                                                               << "True"
                                                                                               << "Option2"
                                                                                               << "ListView1";
    QTest::newRow("neither selected: the first option") << "False"
                                                        << "False"
                                                        << "Option1"
                                                        << "ListView1";
}

void AccessTest::tabEntersTheSaveOptionsAtTheSelectedOne()
{
    QFETCH(QString, storedSaveToFolder);
    QFETCH(QString, storedSaveBesideOriginal);
    QFETCH(QString, tabStop);
    QFETCH(QString, afterTheStop);
    WindowFixture fixture;
    // Written before startActive, so the window's start-up finds them when it loads its settings.
    fixture.settings->setValue("Option1", storedSaveToFolder.toStdString());
    fixture.settings->setValue("Option2", storedSaveBesideOriginal.toStdString());
    startActive(fixture);
    // The checks below use what the options show after start-up, not the stored strings.
    const bool saveToFolder = fixture.control<QRadioButton>("Option1")->isChecked();
    const bool saveBesideOriginal = fixture.control<QRadioButton>("Option2")->isChecked();

    auto* xmlTag = fixture.control<QLineEdit>("Text5");
    xmlTag->setFocus(Qt::TabFocusReason);
    // Text5 comes just before the option group in the tab order, so one Tab from it enters the
    // group.
    QTest::keyClick(xmlTag, Qt::Key_Tab);
    QCOMPARE(focusedName(), tabStop);
    // Space is tried only when an option is already checked. With none checked, Space would select
    // the focused option and change the state the later Tab steps expect.
    if (saveToFolder || saveBesideOriginal) {
        // Space on the selected option changes nothing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(fixture.control<QRadioButton>("Option1")->isChecked(), saveToFolder);
        QCOMPARE(fixture.control<QRadioButton>("Option2")->isChecked(), saveBesideOriginal);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(focusedName(), afterTheStop);
    // Backtab returns through the same stop and then out to Text5, so the group takes exactly one
    // stop in each direction.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(focusedName(), tabStop);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(focusedName(), QStringLiteral("Text5"));
}

void AccessTest::arrowsMoveTheSelectionAndTheTabStopTogether()
{
    WindowFixture fixture;
    startActive(fixture);
    auto* saveToFolder = fixture.control<QRadioButton>("Option1");
    auto* saveBesideOriginal = fixture.control<QRadioButton>("Option2");
    saveToFolder->setFocus(Qt::TabFocusReason);
    // Down moves focus and selection together to Option2. The choice is stored at once as "True",
    // and the folder field Text1 is switched off.
    QTest::keyClick(saveToFolder, Qt::Key_Down);
    QCOMPARE(focusedName(), QStringLiteral("Option2"));
    QVERIFY(saveBesideOriginal->isChecked());
    QCOMPARE(fixture.storedValue("Option2"), std::optional<std::string>("True"));
    QVERIFY(!fixture.control<QLineEdit>("Text1")->isEnabled());

    // Away and back by Tab: the stop moved with the selection.
    QTest::keyClick(saveBesideOriginal, Qt::Key_Backtab);
    // Leaving by Backtab from Option2 reaches Text5 directly; the unchecked Option1 is not a stop
    // of its own.
    QCOMPARE(focusedName(), QStringLiteral("Text5"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(focusedName(), QStringLiteral("Option2"));

    // A press on the other option that is let go elsewhere gives it the focus but not the stop.
    QTest::mousePress(saveToFolder, Qt::LeftButton);
    // Releasing at (-20,-20), outside the button, cancels the click. Option1 gains focus from the
    // press, but Option2 stays checked and remains the group's tab stop.
    QTest::mouseRelease(saveToFolder, Qt::LeftButton, {}, QPoint(-20, -20));
    QVERIFY(saveBesideOriginal->isChecked());
    fixture.control<QLineEdit>("Text5")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(focusedName(), QStringLiteral("Option2"));
}

// currentRow -1 stands for the last row, 199. -2 accepts any row strictly between the first and
// the last, for page moves whose length depends on how many rows fit. For End then thirty Up, 199
// - 30 = 169.
void AccessTest::keyboardMovesKeepTheCurrentEntryInView_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("currentRow");  // -1: the last
    QTest::newRow("End") << QList<int>{Qt::Key_End} << -1;
    QTest::newRow("End, then Home") << QList<int>{Qt::Key_End, Qt::Key_Home} << 0;
    QTest::newRow("Down past the bottom") << QList<int>(30, Qt::Key_Down) << 30;
    QTest::newRow("End, then Up past the top")
        << (QList<int>{Qt::Key_End} + QList<int>(30, Qt::Key_Up)) << 169;
    QTest::newRow("Page Down twice") << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown} << -2;
    QTest::newRow("End, then Page Up") << QList<int>{Qt::Key_End, Qt::Key_PageUp} << -2;
}

void AccessTest::keyboardMovesKeepTheCurrentEntryInView()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, currentRow);
    WindowFixture fixture;
    FileListView& list = startActive(fixture).list();
    // Two hundred entries, so End, page moves and runs of thirty arrow presses go past the rows
    // first in view.
    for (int i = 0; i < 200; ++i)
        list.addItem("/data/file-" + std::to_string(i) + ".csv");
    list.select(1);
    list.setFocus(Qt::TabFocusReason);
    list.header()->resizeSection(0, 3 * list.viewport()->width());  // names to scroll sideways to
    QCoreApplication::processEvents();                              // the scroll bars follow
    list.horizontalScrollBar()->setValue(list.horizontalScrollBar()->maximum());
    // The scrolled-right position is recorded here and must be unchanged after the keys, so
    // vertical moves may not reset the sideways scroll.
    const int sideways = list.horizontalScrollBar()->value();
    QVERIFY(sideways > 0);
    for (const int key : keys)
        QTest::keyClick(&list, Qt::Key(key));

    const QModelIndex current = list.currentIndex();
    QVERIFY(current.isValid());
    if (currentRow == -1)
        QCOMPARE(current.row(), 199);
    else if (currentRow >= 0)
        QCOMPARE(current.row(), currentRow);
    else
        QVERIFY(current.row() > 0 && current.row() < 199);  // a page or two from the start or the end
    // visualRect is in viewport coordinates, so the row is wholly in view when its top and bottom
    // lie inside the viewport's rect.
    const QRect shown = list.visualRect(current);
    QVERIFY2(list.viewport()->rect().top() <= shown.top() &&
                 shown.bottom() <= list.viewport()->rect().bottom(),
             qPrintable(QStringLiteral("row %1 drawn at %2..%3, the list shows 0..%4")
                            .arg(current.row())
                            .arg(shown.top())
                            .arg(shown.bottom())
                            .arg(list.viewport()->height())));
    QCOMPARE(list.horizontalScrollBar()->value(), sideways);  // long names stay scrolled to
}

void AccessTest::anAssistiveTechnologysToggleChoosesASaveOption()
{
    // A screen reader's "toggle" selects an option without a click; it is stored and the output
    // folder follows it all the same.
    WindowFixture fixture;
    fixture.start();
    // QVERIFY inside a lambda records a failure but only returns from the lambda, so the checks
    // after each call still run.
    const auto toggle = [](QWidget* option) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(option);
        QVERIFY(accessible && accessible->actionInterface());
        QVERIFY(accessible->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::toggleAction()));
        // The option is chosen through its accessibility action alone; no mouse or key event
        // reaches it.
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    };
    toggle(fixture.control<QRadioButton>("Option2"));
    QVERIFY(fixture.control<QRadioButton>("Option2")->isChecked());
    // Each change stores both options, the one not chosen as "False".
    QCOMPARE(fixture.storedValue("Option1"), std::optional<std::string>("False"));
    QCOMPARE(fixture.storedValue("Option2"), std::optional<std::string>("True"));
    QVERIFY(!fixture.control<QLineEdit>("Text1")->isEnabled());

    toggle(fixture.control<QRadioButton>("Option1"));
    QVERIFY(fixture.control<QRadioButton>("Option1")->isChecked());
    QCOMPARE(fixture.storedValue("Option1"), std::optional<std::string>("True"));
    QCOMPARE(fixture.storedValue("Option2"), std::optional<std::string>("False"));
    QVERIFY(fixture.control<QLineEdit>("Text1")->isEnabled());
}

void AccessTest::everyControlHasANameAndADescription()
{
    WindowFixture fixture;
    MainWindow& window = fixture.start();
    int controls = 0;
    for (QWidget* control : window.findChildren<QWidget*>()) {
        // Only buttons, edit fields, the progress bar and the list count as spoken controls.
        // Frames, labels and plain containers are skipped.
        const bool spoken = qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control) ||
                            qobject_cast<QProgressBar*>(control) || control == &window.list();
        if (!spoken)
            continue;
        ++controls;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        QVERIFY(accessible);
        const QString name = accessible->text(QAccessible::Name);
        const QString description = accessible->text(QAccessible::Description);
        // QFAIL stops at the first control whose name or description is empty and reports its
        // object name with both texts.
        if (name.isEmpty() || description.isEmpty())
            QFAIL(qPrintable(control->objectName() + QStringLiteral(": name \"") + name +
                             QStringLiteral("\", description \"") + description + QLatin1Char('"')));
    }
    // The floor of 16 keeps the test from passing with nothing checked, for instance when the
    // lookup finds no controls at all.
    QVERIFY(controls >= 16);
}

// Each row pairs an object name with the exact accessible name it must have. Frame3 to Frame5
// share their field's name, and Frame6, which has no caption, is named after the output folder.
void AccessTest::controlsWithoutAReadableCaptionAreNamed_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("the list") << "ListView1"
                              << "Text files to convert";
    QTest::newRow("the output folder field") << "Text1"
                                             << "Output folder";
    QTest::newRow("the \"...\" button") << "PushButton1"
                                        << "Choose output folder";
    QTest::newRow("the progress bar") << "ProgressBar1"
                                      << "Conversion progress";
    QTest::newRow("the separator field, after its frame") << "Text3"
                                                          << "Separating character(s) in text file(s)";
    QTest::newRow("the row tag field") << "Text4"
                                       << "Row tag";
    QTest::newRow("the XML tag field") << "Text5"
                                       << "XML tag";
    QTest::newRow("a button by its caption") << "PushButton7"
                                             << "Start Converting";
    // Frames inside frames by their own captions, not by the outer frame's.
    QTest::newRow("a frame") << "Frame1"
                             << "Input Options";
    QTest::newRow("the separator's frame") << "Frame3"
                                           << "Separating character(s) in text file(s)";
    QTest::newRow("the row tag's frame") << "Frame4"
                                         << "Row tag";
    QTest::newRow("the XML tag's frame") << "Frame5"
                                         << "XML tag";
    QTest::newRow("the output folder's frame, without a caption") << "Frame6"
                                                                  << "Output folder";
}

void AccessTest::controlsWithoutAReadableCaptionAreNamed()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    WindowFixture fixture;
    fixture.start();
    // qPrintable supplies the char pointer that control takes. The Name text is then compared
    // exactly, case included.
    QAccessibleInterface* accessible =
        QAccessible::queryAccessibleInterface(fixture.control<QWidget>(qPrintable(control)));
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
}

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot, calling a _data
// slot before its test once per row.
QTEST_MAIN(AccessTest)
#include "tst_access.moc"
