// The input list on the real widget: removal, clearing and reordering, and the busy window.

#include "useractions.h"
#include "windowfixture.h"

#include <QAbstractItemModelTester>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using namespace delimora;
using delimora::test::itemsOf;
using delimora::test::WindowFixture;

namespace {

// List indexes are 1-based and model rows are 0-based, so item 1 is row 0. The point returned is
// in viewport coordinates.
QPoint centreOfItem(FileListView& list, int index)
{
    return list.visualRect(list.model()->index(index - 1, 0)).center();
}

void fill(FileListView& list, std::initializer_list<const char*> paths)
{
    for (const char* path : paths)
        list.addItem(path);
}

using Items = std::vector<std::string>;

}  // namespace

class FileListTest : public QObject {
    Q_OBJECT

private slots:
    void doubleClickRemovesTheSelectedItem();
    void doubleClickBelowTheItemsRemovesTheSelectedItem();
    void deleteKeyRemovesWhateverTheShiftState();
    void clearListEmptiesTheList();
    void busyWindowKeepsTheList();
    void draggingAnEntryMovesIt();
    void dragPointerWithoutTheIconFileIsTheArrow();
    void draggingNearTheEdgesScrolls_data();
    void draggingNearTheEdgesScrolls();
    void pathBytesSurviveAMove();
    void listModelKeepsQtsRules();
};

void FileListTest::doubleClickRemovesTheSelectedItem()
{
    WindowFixture fixture;
    FileListView& list = fixture.start().list();
    fill(list, {"/a.txt", "/b.txt", "/c.txt"});
    // The double-click selects item 2 and removes it.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centreOfItem(list, 2));
    QCOMPARE(itemsOf(list), (Items{"/a.txt", "/c.txt"}));
}

void FileListTest::doubleClickBelowTheItemsRemovesTheSelectedItem()
{
    WindowFixture fixture;
    FileListView& list = fixture.start().list();
    fill(list, {"/a.txt", "/b.txt"});
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centreOfItem(list, 1));
    // A point 5 pixels above the viewport's bottom lies below both rows, and itemAt returns 0
    // there for "no item".
    const QPoint below(10, list.viewport()->height() - 5);
    QCOMPARE(list.itemAt(below), 0);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(list.selectedIndex(), 1);  // a press beside the items keeps the selection
    // A double-click where there is no item removes the selected item, here item 1.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(itemsOf(list), (Items{"/b.txt"}));
}

void FileListTest::deleteKeyRemovesWhateverTheShiftState()
{
    WindowFixture fixture;
    FileListView& list = fixture.start().list();
    fill(list, {"/a.txt", "/b.txt", "/c.txt"});
    list.setFocus();
    list.select(1);
    // Holding Shift and Control still lets Delete remove the selected item.
    QTest::keyClick(&list, Qt::Key_Delete, Qt::ShiftModifier | Qt::ControlModifier);
    QCOMPARE(itemsOf(list), (Items{"/b.txt", "/c.txt"}));
    list.select(1);
    // Neither Backspace nor Insert removes anything, so the count stays 2.
    QTest::keyClick(&list, Qt::Key_Backspace);
    QTest::keyClick(&list, Qt::Key_Insert);
    QCOMPARE(list.count(), 2);
    list.clearSelection();
    // Without a selection, Delete has nothing to remove.
    QTest::keyClick(&list, Qt::Key_Delete);
    QCOMPARE(list.count(), 2);
}

void FileListTest::clearListEmptiesTheList()
{
    WindowFixture fixture;
    MainWindow& window = fixture.start();
    fill(window.list(), {"/a.txt", "/b.txt"});
    QTest::mouseClick(fixture.control<QPushButton>("PushButton4"), Qt::LeftButton);
    QCOMPARE(window.list().count(), 0);
    // Clearing an empty list shows no message.
    QTest::mouseClick(fixture.control<QPushButton>("PushButton4"), Qt::LeftButton);  // empty: still fine
    QVERIFY(fixture.dialogs.messages.empty());
}

void FileListTest::busyWindowKeepsTheList()
{
    WindowFixture fixture;
    MainWindow& window = fixture.start();
    FileListView& list = window.list();
    fill(list, {"/a.txt", "/b.txt"});
    // The hourglass pointer alone is enough for the double-click, Delete and PushButton4 to be
    // ignored.
    window.windowPointer().setPointer(Pointer::Hourglass);
    list.select(1);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centreOfItem(list, 1));
    QTest::keyClick(&list, Qt::Key_Delete);
    QTest::mouseClick(fixture.control<QPushButton>("PushButton4"), Qt::LeftButton);
    QCOMPARE(list.count(), 2);

    window.windowPointer().setPointer(Pointer::Default);
    // Item 1, selected before, is still selected, so Delete removes it once the pointer is back to
    // Default.
    QTest::keyClick(&list, Qt::Key_Delete);
    QCOMPARE(list.count(), 1);
}

void FileListTest::draggingAnEntryMovesIt()
{
    WindowFixture fixture;
    // With drag.ico installed, the press gives a bitmap cursor with its hot spot at 16,16.
    QVERIFY(fixture.installShippedFile(QStringLiteral("drag.ico")));
    FileListView& list = fixture.start().list();
    fill(list, {"/a.txt", "/b.txt", "/c.txt", "/d.txt"});

    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, centreOfItem(list, 1));
    QCOMPARE(list.viewport()->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(list.viewport()->cursor().hotSpot(), QPoint(16, 16));
    // Each move swaps the dragged entry with the one under the pointer: the move to 2 gives
    // b,a,c,d, and the jump to 4 swaps a with d.
    QTest::mouseMove(list.viewport(), centreOfItem(list, 2));
    QTest::mouseMove(list.viewport(), centreOfItem(list, 4));  // a jump: row 3 stays where it is
    QCOMPARE(itemsOf(list), (Items{"/b.txt", "/d.txt", "/c.txt", "/a.txt"}));
    // The selection follows the dragged entry to its new place.
    QCOMPARE(list.selectedIndex(), 4);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, centreOfItem(list, 4));
    QCOMPARE(list.viewport()->cursor().shape(), Qt::ArrowCursor);

    // Moving without a button held changes nothing.
    QTest::mouseMove(list.viewport(), centreOfItem(list, 1));
    QCOMPARE(itemsOf(list), (Items{"/b.txt", "/d.txt", "/c.txt", "/a.txt"}));
}

void FileListTest::dragPointerWithoutTheIconFileIsTheArrow()
{
    WindowFixture fixture;
    FileListView& list = fixture.start().list();
    fill(list, {"/a.txt", "/b.txt"});
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, centreOfItem(list, 2));
    // Without drag.ico, the press keeps the arrow, shows no message, and the drag still moves the
    // entry.
    QCOMPARE(list.viewport()->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(list.viewport(), centreOfItem(list, 1));
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, centreOfItem(list, 1));
    QCOMPARE(itemsOf(list), (Items{"/b.txt", "/a.txt"}));
    QVERIFY(fixture.dialogs.messages.empty());
}

void FileListTest::draggingNearTheEdgesScrolls_data()
{
    QTest::addColumn<bool>("downwards");
    // Only the sign of scrollChange is used: it gives the direction the scroll bar must move.
    QTest::addColumn<int>("scrollChange");
    QTest::newRow("near the bottom scrolls down") << true << 1;
    QTest::newRow("near the top scrolls up") << false << -1;
}

void FileListTest::draggingNearTheEdgesScrolls()
{
    QFETCH(bool, downwards);
    QFETCH(int, scrollChange);

    WindowFixture fixture;
    FileListView& list = fixture.start().list();
    // 200 entries give room to scroll both ways from the middle.
    for (int i = 1; i <= 200; ++i)
        list.addItem("/data/" + std::to_string(i) + ".txt");
    // Model row 100 is item 101. processEvents lets the view apply the scroll before positions are
    // read.
    list.scrollTo(list.model()->index(100, 0), QAbstractItemView::PositionAtCenter);
    QApplication::processEvents();

    // Pick two neighbouring rows at the edge the drag goes to, in the band that scrolls.
    const int viewportHeight = list.viewport()->height();
    // The probe is 3 pixels from the edge the drag goes toward.
    const QPoint probe(20, downwards ? viewportHeight - 3 : 3);
    const int edgeRow = list.itemAt(probe);
    // A result above 1 shows that the probe hit an item and that the list is not at its top.
    QVERIFY(edgeRow > 1);
    // The entry is dragged from the neighbouring row on the inner side, so its one-row move lands
    // on edgeRow.
    const int fromRow = downwards ? edgeRow - 1 : edgeRow + 1;
    const int before = list.verticalScrollBar()->value();

    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, centreOfItem(list, fromRow));
    QTest::mouseMove(list.viewport(), probe);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, probe);
    const int after = list.verticalScrollBar()->value();
    // Item N was added as "/data/N.txt", so the text at edgeRow shows which entry moved there.
    QCOMPARE(list.itemText(edgeRow), "/data/" + std::to_string(fromRow) + ".txt");
    // The product is positive only when the scroll bar moved in the expected direction.
    QVERIFY2((after - before) * scrollChange > 0,
             qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));

    // In the dead band in the middle the list stays where it is.
    const int middle = list.itemAt(QPoint(20, viewportHeight / 2));
    const int still = list.verticalScrollBar()->value();
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, centreOfItem(list, middle));
    QTest::mouseMove(list.viewport(), centreOfItem(list, middle + 1));
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, centreOfItem(list, middle + 1));
    QCOMPARE(list.verticalScrollBar()->value(), still);
}

void FileListTest::pathBytesSurviveAMove()
{
    WindowFixture fixture;
    FileListView& list = fixture.start().list();
    const std::string latin1 = "/data/caf\xe9.txt";  // not UTF-8: kept as the bytes it is
    list.addItem(latin1);
    list.addItem("/data/plain.txt");
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, centreOfItem(list, 1));
    QTest::mouseMove(list.viewport(), centreOfItem(list, 2));
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, centreOfItem(list, 2));
    // The path, with its byte that is not UTF-8, comes through the move unchanged.
    QCOMPARE(itemsOf(list), (Items{"/data/plain.txt", latin1}));
}

void FileListTest::listModelKeepsQtsRules()
{
    // The list is used without a window. The tester checks the model's signals and data on every
    // change below.
    FileListView list;
    QAbstractItemModelTester tester(list.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (int i = 0; i < 50; ++i)
        list.addItem("/data/" + std::to_string(i) + ".txt");
    list.setItemText(3, "/data/moved.txt");
    list.removeItem(1);
    // removeItem(count()) removes the last item, so count() is a valid 1-based index.
    list.removeItem(list.count());
    list.addColumn(QStringLiteral("Text File(s)"));
    // 50 added, minus the two removed, gives 48. Adding a column leaves the count as it is.
    QCOMPARE(list.count(), 48);
    // The text set at item 3 is at item 2 after removing item 1 shifted it up by one.
    QCOMPARE(list.itemText(2), std::string("/data/moved.txt"));
    list.clear();
    QCOMPARE(list.count(), 0);
}

QTEST_MAIN(FileListTest)
#include "tst_filelist.moc"
