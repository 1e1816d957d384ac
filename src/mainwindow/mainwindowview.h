#pragma once

#include <string>

namespace delimora {

// What the window's own handlers need of its controls. Texts are bytes; paths stay paths.
class MainWindowView {
public:
    virtual ~MainWindowView() = default;

    virtual void setCaption(const std::string& caption) = 0;
    virtual void setProgramIcon() = 0;
    // Window, frames, option buttons and check boxes take the button-face colour, their text the
    // button-text colour.
    virtual void recolourForSkin() = 0;
    virtual void applyStyleSheet(const std::string& sheet) = 0;
    // The cursor file becomes the image of the window's custom pointer. Throws Failure when it
    // cannot be read.
    virtual void loadCustomPointer(const std::string& cursorPath) = 0;

    virtual void addListColumn(const std::string& title) = 0;
    // In points (1/72 inch, as font sizes), shown at the screen's resolution.
    virtual void setListColumnWidth(int points) = 0;

    // The output folder's text box. A change of its text runs onOutputFolderEdited.
    virtual std::string outputFolder() const = 0;
    virtual void setOutputFolder(const std::string& text) = 0;
    // The two save options. Selecting one clears the other; clearing leaves the other as it is.
    virtual bool saveToFolder() const = 0;
    virtual bool saveBesideOriginal() const = 0;
    virtual void setSaveToFolder(bool selected) = 0;
    virtual void setSaveBesideOriginal(bool selected) = 0;
    // The frame of the output folder's text box and its browse button.
    virtual void setOutputFolderEnabled(bool enabled) = 0;
};

}  // namespace delimora
