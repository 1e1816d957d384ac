#pragma once

// Fakes of the platform interfaces. They record what happened so tests can check it, and let a
// test script the answers of dialogs and act in the middle of a long operation (on yield).

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/eventpump.h"
#include "platform/failure.h"
#include "platform/settingsstore.h"
#include "platform/shell.h"

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace delimora::fake {

struct ShownMessage {
    std::string text;
    MessageButtons buttons;
    MessageIcon icon;
    std::string caption;  // as it appears: the application title when none was named
};

class FakeDialogs : public Dialogs {
public:
    MessageAnswer message(const std::string& text, MessageButtons buttons, MessageIcon icon,
                          const std::string& caption) override;
    std::string inputBox(const std::string& prompt, const std::string& offeredText) override;
    std::vector<std::string> openFiles(const std::string& title, const std::string& filter) override;
    std::string browseForFolder(const std::string& title, const std::string& startFolder) override;
    void setApplicationTitle(const std::string& title) override { m_title = title; }
    std::string applicationTitle() const override { return m_title; }

    // What was shown, in order.
    std::vector<ShownMessage> messages;
    std::vector<std::string> messageTexts() const;
    // Answers to Yes/No questions, taken in order (Yes when none is left).
    std::deque<MessageAnswer> questionAnswers;
    // Answers of the input box, file dialog and folder picker, taken in order (empty = Cancel).
    std::deque<std::string> inputAnswers;
    std::deque<std::vector<std::string>> openFilesAnswers;
    std::deque<std::string> folderAnswers;
    // What the dialogs were opened with.
    std::vector<std::pair<std::string, std::string>> inputPrompts;       // prompt, offered text
    std::vector<std::pair<std::string, std::string>> openFilesRequests;  // title, filter
    std::vector<std::pair<std::string, std::string>> folderRequests;     // title, start folder
    // Called while a message is shown (e.g. to press a button meanwhile).
    std::function<void(const ShownMessage&)> onMessage;

private:
    std::string m_title = "Delimora";
};

class FakeEventPump : public EventPump {
public:
    bool yield() override
    {
        ++yields;
        if (onYield)
            return onYield(yields);
        return false;
    }
    int yields = 0;
    // Called at every yield with the count so far; its result is the yield's result.
    std::function<bool(int)> onYield;
};

class FakeSettings : public SettingsStore {
public:
    using SettingsStore::value;
    std::optional<std::string> value(const std::string& key) const override
    {
        auto it = values.find(key);
        if (it == values.end())
            return std::nullopt;
        return it->second;
    }
    void setValue(const std::string& key, const std::string& value) override
    {
        values[key] = value;
        writes.emplace_back(key, value);
    }
    std::map<std::string, std::string> values;
    std::vector<std::pair<std::string, std::string>> writes;
};

class FakeShell : public Shell {
public:
    void openUrl(const std::string& url) override
    {
        if (failOpenUrl)
            throw Failure(error::kFileNotFound, url);
        openedUrls.push_back(url);
    }
    void openFolder(const std::string& path) override { openedFolders.push_back(path); }
    bool failOpenUrl = false;
    std::vector<std::string> openedUrls;
    std::vector<std::string> openedFolders;
};

class FakeFileList : public FileListControl {
public:
    int count() const override { return static_cast<int>(items.size()); }
    std::string itemText(int index) const override { return items.at(static_cast<std::size_t>(index - 1)); }
    void setItemText(int index, const std::string& text) override
    {
        items.at(static_cast<std::size_t>(index - 1)) = text;
    }
    void addItem(const std::string& text) override
    {
        items.push_back(text);
        foundByScan.erase(text);
    }
    void addFoundItem(const std::string& text) override
    {
        items.push_back(text);
        foundByScan.insert(text);
    }
    bool itemFoundByScan(int index) const override { return foundByScan.count(itemText(index)) > 0; }
    void removeItem(int index) override;
    void clear() override
    {
        items.clear();
        foundByScan.clear();
        selected = 0;
    }
    int selectedIndex() const override { return selected; }
    void select(int index) override { selected = index; }
    void ensureVisible(int index) override { madeVisible.push_back(index); }

    std::vector<std::string> items;
    std::set<std::string> foundByScan;  // items added by a folder scan
    int selected = 0;
    std::vector<int> madeVisible;
};

class FakeOptions : public ConversionOptions {
public:
    std::string separator() const override { return separatorText; }
    std::string rowTag() const override { return rowTagText; }
    std::string xmlTag() const override { return xmlTagText; }
    bool headerRow() const override { return header; }
    bool rowTags() const override { return rows; }
    bool saveToFolder() const override { return toFolder; }
    bool saveBesideOriginal() const override { return besideOriginal; }
    std::string outputFolder() const override { return folder; }

    std::string separatorText = ",";
    std::string rowTagText = "row";
    std::string xmlTagText = "XML";
    bool header = true;
    bool rows = true;
    bool toFolder = true;
    bool besideOriginal = false;
    std::string folder;
};

class FakeProgress : public ProgressControl {
public:
    void setValue(double percent) override
    {
        values.push_back(percent);
        value = percent;
    }
    void setText(const std::string& newText) override
    {
        texts.push_back(newText);
        text = newText;
    }
    double value = 0;
    std::string text = "Progress Bar";
    std::vector<double> values;
    std::vector<std::string> texts;
};

class FakePointer : public PointerControl {
public:
    Pointer pointer() const override { return current; }
    void setPointer(Pointer pointer) override
    {
        current = pointer;
        history.push_back(pointer);
    }
    Pointer current = Pointer::Default;
    std::vector<Pointer> history;
};

class FakeListPointer : public ListPointerControl {
public:
    Pointer pointer() const override { return current; }
    void setPointer(Pointer pointer, const std::string& path) override
    {
        current = pointer;
        iconPath = path;
    }
    Pointer current = Pointer::Default;
    std::string iconPath;
};

}  // namespace delimora::fake
