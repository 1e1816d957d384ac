/*
 * Checks FileListEditor, which turns list and mouse events into edits of the list control.
 * Removing the selected entry and clearing the list are refused while the window pointer shows an
 * hourglass, but reordering by dragging is not. A drag starts when an item is clicked, which sets
 * a custom list pointer from the icon path, becomes active on mouse press, and ends on release,
 * which restores the arrow. While it is active, each move over another row exchanges the texts of
 * the dragged row and that row, and may scroll a neighbouring row into view. Rows are numbered
 * from 1, and 0 means no row or no selection.
 */
#include "filelist/listediting.h"

#include "platform/guarded.h"

#include "fakes/fakeplatform.h"
#include "fakes/testnames.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace delimora {
namespace {

using Items = std::vector<std::string>;

class ListEditing : public testing::Test {
protected:
    fake::FakeFileList list;
    fake::FakeListPointer listPointer;
    fake::FakePointer windowPointer;
    fake::FakeDialogs dialogs;
    // Failures are shown through the same fake dialogs the tests inspect.
    MessageBoxFailureReporter failures{dialogs};
    FileListEditor editor{list, listPointer, windowPointer, failures, "/prog/drag.ico"};

    void SetUp() override { list.items = {"/a", "/b", "/c", "/d"}; }

    // Presses on item `from`, moves over each row of `over`, releases.
    void drag(int from, std::vector<int> over, ListPosition position = {80, 170})
    {
        // Order matters: the click records the dragged row from the selection, and only then does
        // the press make the drag active.
        list.select(from);
        editor.onItemClicked();
        editor.onMousePressed();
        for (int row : over)
            editor.onMouseMoved(row, position);
        editor.onMouseReleased();
    }
};

TEST_F(ListEditing, DoubleClickAndDeleteRemoveTheSelectedItemOnly)
{
    // Selection is 1-based, so row 2 is "/b".
    list.select(2);
    editor.onDoubleClick();
    EXPECT_EQ(list.items, (Items{"/a", "/c", "/d"}));

    list.select(1);
    editor.onDeletePressed();
    EXPECT_EQ(list.items, (Items{"/c", "/d"}));
}

TEST_F(ListEditing, NothingIsRemovedWithoutSelectionOrFromAnEmptyList)
{
    // A selection of 0 means nothing is selected, so nothing is removed.
    list.selected = 0;
    editor.removeSelectedItem();
    EXPECT_EQ(list.items.size(), 4u);

    list.items.clear();
    editor.onDeletePressed();
    editor.onDoubleClick();
    EXPECT_TRUE(list.items.empty());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ListEditing, BusyWindowKeepsEveryEntry)
{
    // While busy, double click, delete and clear all leave the list alone; clear works again once
    // the pointer is back to default.
    windowPointer.current = Pointer::Hourglass;
    list.select(1);
    editor.onDoubleClick();
    editor.onDeletePressed();
    editor.clearList();
    EXPECT_EQ(list.items.size(), 4u);

    windowPointer.current = Pointer::Default;
    editor.clearList();
    EXPECT_TRUE(list.items.empty());
}

TEST_F(ListEditing, ClearListFailureIsReportedAsStep100)
{
    struct FailingList : fake::FakeFileList {
        // Clearing throws, so the editor's clear must catch and report it rather than let it
        // escape.
        void clear() override { throw Failure(error::kPermissionDenied); }
    } failing;
    FileListEditor failingEditor(failing, listPointer, windowPointer, failures, "/prog/drag.ico");
    failingEditor.clearList();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].text.find("in Delimora2021/08/31.Form1.PushButton4_Click at line 100"),
              std::string::npos);
}

struct DragCase {
    // Row the drag starts on, 1-based.
    const char* name;
    int from;
    // Rows passed over in order; 0 stands for a position off the items.
    std::vector<int> over;
    Items expected;
    // Row selected after release, which is where the dragged text ended up.
    int selectedAfter;
};

using delimora::PrintTo;

class Reordering : public ListEditing, public testing::WithParamInterface<DragCase> {};

TEST_P(Reordering, SwapsTextsOfExactlyTwoItemsPerMove)
{
    const auto& c = GetParam();
    drag(c.from, c.over);
    EXPECT_EQ(list.items, c.expected);
    EXPECT_EQ(list.selected, c.selectedAfter);
    // After release the drag is inactive and no row counts as under the cursor, whatever happened
    // during it.
    EXPECT_FALSE(editor.dragActive());
    EXPECT_EQ(editor.itemUnderCursor(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Drags, Reordering,
    testing::Values(DragCase{"DownOneRowAtATime", 1, {1, 2, 3}, {"/b", "/c", "/a", "/d"}, 3},
                    DragCase{"UpOneRow", 4, {4, 3}, {"/a", "/b", "/d", "/c"}, 3},
                    DragCase{"FastMoveSkipsRowsInBetween", 1, {4}, {"/d", "/b", "/c", "/a"}, 4},
                    DragCase{"OffTheItemsChangesNothing", 2, {0, 0}, {"/a", "/b", "/c", "/d"}, 2},
                    DragCase{"BackAndForthRestoresOrder", 2, {3, 2}, {"/a", "/b", "/c", "/d"}, 2}),
    test::CaseName());

TEST_F(ListEditing, MovingWithoutAButtonHeldExchangesNothing)
{
    list.select(1);
    editor.onItemClicked();
    // Without onMousePressed the drag never became active, so the move exchanges nothing.
    editor.onMouseMoved(3, {80, 170});
    EXPECT_EQ(list.items, (Items{"/a", "/b", "/c", "/d"}));
}

TEST_F(ListEditing, IdenticalTextsAreNotExchangedNorScrolled)
{
    list.items = {"/same", "/x", "/same"};
    // Row 1 and row 3 hold the same text, so the exchange is skipped. The position near the top
    // would otherwise scroll, but nothing is made visible either, and the selection stays on row
    // 1.
    drag(1, {3}, {0, 170});
    EXPECT_EQ(list.items, (Items{"/same", "/x", "/same"}));
    EXPECT_TRUE(list.madeVisible.empty());
    EXPECT_EQ(list.selected, 1);
}

TEST_F(ListEditing, DraggedEntryRemovedMeanwhileIsNotExchanged)
{
    list.select(2);
    editor.onItemClicked();
    editor.onMousePressed();
    // Removing the dragged row resets the dragged item to 0, so the next move has nothing to
    // exchange.
    editor.onDeletePressed();  // removes "/b", the dragged entry
    editor.onMouseMoved(1, {80, 170});
    EXPECT_EQ(list.items, (Items{"/a", "/c", "/d"}));
    EXPECT_EQ(editor.draggedItem(), 0);

    list.select(3);
    editor.onItemClicked();
    windowPointer.current = Pointer::Default;
    // After a clear and a refill, a move exchanges nothing in the new items.
    editor.clearList();
    list.items = {"/new1", "/new2"};
    editor.onMouseMoved(1, {80, 170});
    EXPECT_EQ(list.items, (Items{"/new1", "/new2"}));
}

TEST_F(ListEditing, DraggedEntryFollowsARemovalAboveIt)
{
    list.select(3);  // "/c"
    editor.onItemClicked();
    editor.onMousePressed();
    list.select(1);
    // The dragged index is shifted down by one when a row above it goes, so "/c" at row 2 is
    // swapped with row 3, "/d".
    editor.removeSelectedItem();  // "/a" goes, "/c" is now second
    editor.onMouseMoved(3, {80, 170});
    EXPECT_EQ(list.items, (Items{"/b", "/d", "/c"}));
}

struct ScrollCase {
    const char* name;
    int from;
    int over;
    int y;
    std::vector<int> madeVisible;
};

class AutoScroll : public ListEditing, public testing::WithParamInterface<ScrollCase> {};

TEST_P(AutoScroll, FollowsThePositionWithinTheList)
{
    const auto& c = GetParam();
    // The first value of the position is the vertical offset the cases vary; the second is held at
    // 150.
    drag(c.from, {c.over}, {c.y, 150});
    EXPECT_EQ(list.madeVisible, c.madeVisible);
}

INSTANTIATE_TEST_SUITE_P(Positions, AutoScroll,
                         testing::Values(ScrollCase{"NearTheTopShowsTheRowAbove", 3, 2, 10, {1}},
                                         ScrollCase{"NearTheBottomShowsTheRowBelow", 2, 3, 140, {4}},
                                         ScrollCase{"MiddleIsADeadBand", 2, 3, 75, {}},
                                         ScrollCase{"FirstRowHasNothingAbove", 2, 1, 10, {}},
                                         ScrollCase{"LastRowHasNothingBelow", 3, 4, 140, {}}),
                         test::CaseName());

TEST_F(ListEditing, DragPointerFromItemClickToButtonRelease)
{
    list.select(1);
    editor.onItemClicked();
    // The list's pointer, not the window's, takes the custom drag icon.
    EXPECT_EQ(listPointer.current, Pointer::Custom);
    EXPECT_EQ(listPointer.iconPath, "/prog/drag.ico");
    EXPECT_EQ(editor.draggedItem(), 1);
    editor.onMousePressed();
    EXPECT_TRUE(editor.dragActive());
    editor.onMouseReleased();
    EXPECT_EQ(listPointer.current, Pointer::Arrow);
}

TEST_F(ListEditing, MovingOverTheListResetsTheWindowPointerUnlessBusy)
{
    windowPointer.current = Pointer::Custom;
    // Row 0 shows the reset happens even when the cursor is over no item.
    editor.onMouseMoved(0, {80, 170});
    EXPECT_EQ(windowPointer.current, Pointer::Default);

    windowPointer.current = Pointer::Hourglass;
    editor.onMouseMoved(0, {80, 170});
    EXPECT_EQ(windowPointer.current, Pointer::Hourglass);
}

TEST_F(ListEditing, ReorderingWorksWhileBusy)
{
    windowPointer.current = Pointer::Hourglass;
    // Rows 1 and 2 are exchanged even though the window is busy.
    drag(1, {2});
    EXPECT_EQ(list.items, (Items{"/b", "/a", "/c", "/d"}));
}

}  // namespace
}  // namespace delimora
