#pragma once

#include <cstdint>
#include <string>

namespace delimora {

// The mouse pointers of the main window and the list: the control's own, the arrow, the busy
// pointer, and the program's own image (the hand over the buttons, the drag icon over the list).
enum class Pointer { Default, Arrow, Hourglass, Custom };

// The input list. Items are addressed from 1; an item's text is a full path.
class FileListControl {
public:
    virtual ~FileListControl() = default;
    virtual int count() const = 0;
    virtual std::string itemText(int index) const = 0;
    virtual void setItemText(int index, const std::string& text) = 0;
    virtual void addItem(const std::string& text) = 0;
    // An item found by scanning a folder ("Add All", a dropped folder), not named one by one: a
    // run passes it over, untouched, when its result would replace it.
    virtual void addFoundItem(const std::string& text) { addItem(text); }
    virtual bool itemFoundByScan(int /*index*/) const { return false; }
    virtual void removeItem(int index) = 0;
    virtual void clear() = 0;
    // 0 when no item is selected.
    virtual int selectedIndex() const = 0;
    virtual void select(int index) = 0;
    virtual void ensureVisible(int index) = 0;
};

// The option controls that a conversion reads, at the moments it reads them.
class ConversionOptions {
public:
    virtual ~ConversionOptions() = default;
    virtual std::string separator() const = 0;           // Text3
    virtual std::string rowTag() const = 0;              // Text4
    virtual std::string xmlTag() const = 0;              // Text5
    virtual bool headerRow() const = 0;                  // Check1
    virtual bool quotedFields() const { return false; }  // Check3: "a,b" is one value
    virtual bool detectLayout() const { return false; }  // Check4: separator and quotes per file
    virtual std::uint64_t skipLines() const { return 0; }
    virtual std::string commentText() const { return {}; }
    virtual bool rowTags() const = 0;              // Check2
    virtual bool saveToFolder() const = 0;         // Option1
    virtual bool saveBesideOriginal() const = 0;   // Option2
    virtual std::string outputFolder() const = 0;  // Text1
    // The encoding the inputs are read in; empty: told from each file's bytes.
    virtual std::string encoding() const { return {}; }
};

// The progress bar: a value from 0 to 100 and the text shown on the bar.
class ProgressControl {
public:
    virtual ~ProgressControl() = default;
    virtual void setValue(double percent) = 0;
    virtual void setText(const std::string& text) = 0;
    // How far the run is into the current file, whenever the bar could move: `fileSize` is 0
    // for an input that gives no size (a pipe), which no share can be shown of. The window's bar
    // shows only the share it gets from setValue().
    virtual void setBytesDone(std::uint64_t /*bytes*/, std::uint64_t /*fileSize*/) {}
};

// The main window's mouse pointer; Hourglass is the busy condition.
class PointerControl {
public:
    virtual ~PointerControl() = default;
    virtual Pointer pointer() const = 0;
    virtual void setPointer(Pointer pointer) = 0;
    bool busy() const { return pointer() == Pointer::Hourglass; }
};

// The list's own mouse pointer, shown over the list unless the window is busy.
class ListPointerControl {
public:
    virtual ~ListPointerControl() = default;
    virtual Pointer pointer() const = 0;
    // Custom shows the image of the icon file at `iconPath`, or the arrow when it cannot be loaded.
    virtual void setPointer(Pointer pointer, const std::string& iconPath = {}) = 0;
};

}  // namespace delimora
