/*
 * Carries out the list edits that the header describes. Removal and clearing first check the
 * window pointer and do nothing while it is busy. A drag is bracketed by the mouse press and
 * release. An item click picks the dragged entry, and each move while the button is held swaps
 * texts with the item under the mouse. m_draggedItem is a 1-based position and is kept in step
 * with removals and clears.
 */
#include "filelist/listediting.h"

#include "platform/controls.h"
#include "platform/guarded.h"

#include <utility>

namespace delimora {

FileListEditor::FileListEditor(FileListControl& list, ListPointerControl& listPointer,
                               PointerControl& windowPointer, FailureReporter& failures,
                               std::string dragIconPath)
    : m_list(list)
    , m_listPointer(listPointer)
    , m_windowPointer(windowPointer)
    , m_failures(failures)
    , m_dragIconPath(std::move(dragIconPath))
{
}

void FileListEditor::removeSelectedItem()
{
    if (m_windowPointer.busy() || m_list.count() < 1)
        return;
    const int selected = m_list.selectedIndex();
    // An index below 1 means nothing is selected; item 1 is the first entry.
    if (selected < 1)
        return;
    m_list.removeItem(selected);
    // The dragged entry is remembered by position: follow it, or forget it when it is gone.
    if (m_draggedItem == selected)
        m_draggedItem = 0;
    else if (m_draggedItem > selected)
        --m_draggedItem;
}

void FileListEditor::clearList()
{
    GuardedProcedure guard(m_failures, windowProcedure("PushButton4_Click"));
    guard.step(100, [&] {
        // The busy test sits inside the step, so a failure in it is reported under this step too.
        if (m_windowPointer.busy())
            return;
        m_list.clear();
        m_draggedItem = 0;
    });
}

void FileListEditor::onItemClicked()
{
    m_listPointer.setPointer(Pointer::Custom, m_dragIconPath);
    m_draggedItem = m_list.selectedIndex();
}

void FileListEditor::onMousePressed()
{
    m_dragActive = true;
}

void FileListEditor::onMouseMoved(int itemUnderCursor, ListPosition position)
{
    if (!m_windowPointer.busy())
        m_windowPointer.setPointer(Pointer::Default);
    if (!m_dragActive)
        return;

    const int count = m_list.count();
    // An index outside 1..count counts as no item, so nothing is exchanged.
    m_itemUnderCursor = itemUnderCursor >= 1 && itemUnderCursor <= count ? itemUnderCursor : 0;
    const bool draggedIsListed = m_draggedItem >= 1 && m_draggedItem <= count;
    if (m_itemUnderCursor != 0 && draggedIsListed) {
        const std::string draggedText = m_list.itemText(m_draggedItem);
        const std::string targetText = m_list.itemText(m_itemUnderCursor);
        // Equal texts are not exchanged, and the dragged index then stays where it was.
        if (draggedText != targetText) {
            const int target = m_itemUnderCursor;
            // Only the texts move, not the items, so the dragged index follows to the target.
            m_list.setItemText(m_draggedItem, targetText);
            m_list.setItemText(target, draggedText);
            m_list.select(target);
            m_draggedItem = target;
            scrollAfterExchange(target, position);
        }
    }
    // Cleared once the move is handled, so outside this call it reads 0.
    m_itemUnderCursor = 0;
}

void FileListEditor::scrollAfterExchange(int index, ListPosition position)
{
    // The top third of the list pulls the view up, the bottom third pushes it down, and the middle
    // is a dead band, so an entry can be carried past the visible rows without scrolling wildly.
    const int band = position.height / 3;
    // With height 170 the band is 56: y 40 shows the row above the target, y 120 (above 114) shows
    // the row below, and y 80 scrolls nothing.
    if (position.y < band) {
        // The tests against 2 and count keep the neighbour a real 1-based item.
        if (index >= 2)
            m_list.ensureVisible(index - 1);
    } else if (position.y > position.height - band) {
        if (m_list.count() >= index + 1)
            m_list.ensureVisible(index + 1);
    }
}

void FileListEditor::onMouseReleased()
{
    // The dragged entry is kept, so pressing again without a click drags the same entry.
    m_dragActive = false;
    m_listPointer.setPointer(Pointer::Arrow);
}

}  // namespace delimora
