// The pointer that follows the mouse over the main window.

#include "windowfixture.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace delimora;
using delimora::test::WindowFixture;

// Registers Pointer with Qt's metatype system so the data rows can hold it in a column and QFETCH
// can read it back.
Q_DECLARE_METATYPE(delimora::Pointer)

namespace {

// A point of the control that no child of it covers: the centre of a simple control, the lower
// left corner inside a frame's border, the top left corner of the bare window.
QPoint pointOf(QWidget& window, QWidget& control)
{
    // The form is matched by object name before the frame test, so it gets the (2, 2) offset
    // whatever class it has.
    if (control.objectName() == QLatin1String("Form1"))  // the form the controls are laid out on
        return control.mapTo(&window, QPoint(2, 2));
    const bool frame = qobject_cast<QGroupBox*>(&control) != nullptr;
    // For a frame 100 pixels high the local point is (4, 96); the centre would fall on a child
    // laid out inside the frame.
    const QPoint local = frame ? QPoint(4, control.height() - 4) : control.rect().center();
    return control.mapTo(&window, local);
}

void moveOver(MainWindow& window, const char* name)
{
    // findChild searches the whole tree by object name; if nothing matches, QVERIFY2 fails with
    // the name as its message and returns from this helper.
    QWidget* control = window.findChild<QWidget*>(QLatin1String(name));
    QVERIFY2(control, name);
    // The list's viewport covers the list itself, so childAt over the list finds the viewport;
    // comparing against the viewport keeps the check below true.
    if (control == &window.list())
        control = window.list().viewport();
    const QPoint at = pointOf(window, *control);
    // childAt gives null where no child lies, which stands for the window itself; the check proves
    // the point really lands on the named control and not on a neighbour.
    QCOMPARE(window.childAt(at) ? window.childAt(at) : &window, control);
    QTest::mouseMove(&window, at);
}

}  // namespace

// Each slot builds its own fixture and window, so no pointer state carries over from one test to
// the next.
class PointerTest : public QObject {
    Q_OBJECT

private slots:
    void movingOverAControlSetsTheWindowPointer_data();
    void movingOverAControlSetsTheWindowPointer();
    void busyPointerStaysEverywhere();
    void handComesFromTheCursorFileWithItsHotSpot();
    void busyPointerShowsOverTextBoxesAndTheList();
};

// Each row names a control, the pointer set before the mouse moves over it and the pointer
// expected afterwards.
void PointerTest::movingOverAControlSetsTheWindowPointer_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<Pointer>("before");
    QTest::addColumn<Pointer>("after");

    for (const char* button :
         {"PushButton1", "PushButton4", "PushButton5", "PushButton7", "PushButton8", "PushButton9"})
        QTest::addRow("%s shows the hand", button) << button << Pointer::Default << Pointer::Custom;
    for (const char* plain : {"Form1", "Frame1", "Frame2", "Frame3", "Frame4", "Frame5", "Frame6", "Frame7",
                              "Check1", "Check2", "Text1", "Text3", "Text4", "Text5"})
        QTest::addRow("%s shows the default", plain) << plain << Pointer::Custom << Pointer::Default;
    // These rows start from the hand and expect it to stay, so the move over them must not reset
    // the pointer.
    for (const char* silent : {"Option1", "Option2", "ProgressBar1"})
        QTest::addRow("%s leaves the hand", silent) << silent << Pointer::Custom << Pointer::Custom;
    QTest::addRow("ListView1 shows the default") << "ListView1" << Pointer::Custom << Pointer::Default;
}

void PointerTest::movingOverAControlSetsTheWindowPointer()
{
    QFETCH(QString, control);
    QFETCH(Pointer, before);
    QFETCH(Pointer, after);

    WindowFixture fixture;
    MainWindow& window = fixture.start();
    window.list().addItem("/data/a.txt");
    // The pointer is set directly rather than by moving over another control, so each row starts
    // from exactly its "before" value.
    window.windowPointer().setPointer(before);
    // The temporary QByteArray lives until the end of the full expression, so the pointer from
    // constData stays valid for the whole call.
    moveOver(window, control.toLatin1().constData());
    QCOMPARE(window.windowPointer().pointer(), after);
}

void PointerTest::busyPointerStaysEverywhere()
{
    WindowFixture fixture;
    MainWindow& window = fixture.start();
    // The hourglass is set once; the loop then checks after each move that no control,
    // hand-showing buttons included, replaces it.
    window.windowPointer().setPointer(Pointer::Hourglass);
    for (const char* name :
         {"PushButton7", "Frame1", "Form1", "Text3", "Check2", "ListView1", "PushButton1"}) {
        moveOver(window, name);
        QCOMPARE(window.windowPointer().pointer(), Pointer::Hourglass);
    }
}

void PointerTest::handComesFromTheCursorFileWithItsHotSpot()
{
    WindowFixture fixture;
    QVERIFY(fixture.installShippedFile(QStringLiteral("HAND-M.CUR")));
    MainWindow& window = fixture.start();
    // An empty message list shows the fixture saw no dialog while the window started with the
    // installed cursor file.
    QVERIFY(fixture.dialogs.messages.empty());

    moveOver(window, "PushButton8");
    auto* button = fixture.control<QPushButton>("PushButton8");
    // BitmapCursor means the shape comes from the loaded file and not from a built-in cursor.
    QCOMPARE(button->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(button->cursor().hotSpot(), QPoint(6, 0));  // the fingertip
    QCOMPARE(button->cursor().pixmap().size(), QSize(32, 32));

    // Leaving the button for a plain frame puts the button back to the arrow, while the text box
    // keeps its own I-beam.
    moveOver(window, "Frame2");
    QCOMPARE(button->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(fixture.control<QLineEdit>("Text4")->cursor().shape(), Qt::IBeamCursor);
}

void PointerTest::busyPointerShowsOverTextBoxesAndTheList()
{
    WindowFixture fixture;
    MainWindow& window = fixture.start();
    window.windowPointer().setPointer(Pointer::Hourglass);
    // While the hourglass is set, it overrides the text box's I-beam, the list viewport's arrow
    // and the option's cursor alike.
    QCOMPARE(fixture.control<QLineEdit>("Text1")->cursor().shape(), Qt::WaitCursor);
    QCOMPARE(window.list().viewport()->cursor().shape(), Qt::WaitCursor);
    QCOMPARE(fixture.control<QWidget>("Option2")->cursor().shape(), Qt::WaitCursor);
    // Going back to Default gives each control its own shape again: the I-beam for the text box
    // and the arrow for the viewport.
    window.windowPointer().setPointer(Pointer::Default);
    QCOMPARE(fixture.control<QLineEdit>("Text1")->cursor().shape(), Qt::IBeamCursor);
    QCOMPARE(window.list().viewport()->cursor().shape(), Qt::ArrowCursor);
}

QTEST_MAIN(PointerTest)
#include "tst_pointer.moc"
