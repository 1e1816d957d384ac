#pragma once

#include <string>

namespace delimora {

class FailureReporter;
class FileListControl;
class ListPointerControl;
class PointerControl;

// Where the mouse is within the list while an entry is dragged, from the top of its item area.
struct ListPosition {
    int y = 0;       // pixels from the top of the item area
    int height = 0;  // height of the item area
};

// Removing, clearing and reordering the entries of the input list.
//
// Removal and clearing do nothing while the window is busy (its pointer is the hourglass), so a
// conversion or a scan never loses the entry it is working through. Reordering is a drag inside
// the list: the entry picked by the last item click travels with the mouse while a button is
// held, exchanging texts with each item that comes under the mouse.
//
//   FileListEditor editor(list, listPointer, windowPointer, failures, "/opt/delimora/drag.ico");
//   editor.onItemClicked(); editor.onMousePressed();
//   editor.onMouseMoved(3, {40, 170});  // the dragged entry is now the third
//   editor.onMouseReleased();
class FileListEditor {
public:
    FileListEditor(FileListControl& list, ListPointerControl& listPointer, PointerControl& windowPointer,
                   FailureReporter& failures, std::string dragIconPath);

    // Double-click anywhere in the list, or the Delete key: removes the selected entry.
    void removeSelectedItem();
    void onDoubleClick() { removeSelectedItem(); }
    // The Delete key, with or without Shift, Ctrl or Alt.
    void onDeletePressed() { removeSelectedItem(); }
    // "Clear List".
    void clearList();

    // An item was clicked: it becomes the dragged entry and the list shows the drag pointer.
    void onItemClicked();
    void onMousePressed();
    // `itemUnderCursor` is the 1-based index of the item at the mouse, 0 for none.
    void onMouseMoved(int itemUnderCursor, ListPosition position);
    void onMouseReleased();

    bool dragActive() const { return m_dragActive; }
    // 1-based index of the dragged entry; 0 for none (never clicked, or removed since).
    int draggedItem() const { return m_draggedItem; }
    int itemUnderCursor() const { return m_itemUnderCursor; }

private:
    void scrollAfterExchange(int index, ListPosition position);

    FileListControl& m_list;
    ListPointerControl& m_listPointer;
    PointerControl& m_windowPointer;
    FailureReporter& m_failures;
    std::string m_dragIconPath;

    bool m_dragActive = false;
    int m_draggedItem = 0;
    int m_itemUnderCursor = 0;
};

}  // namespace delimora
