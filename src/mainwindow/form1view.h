#pragma once

#include <string>

namespace delimora {

// What the window's own handlers need of its controls. Texts are bytes; paths stay paths.
class Form1View {
public:
    virtual ~Form1View() = default;

    virtual void setCaption(const std::string& caption) = 0;
    virtual void setProgramIcon() = 0;
    // Window, frames, option buttons and check boxes take the button-face colour.
    virtual void recolourForSkin() = 0;
    virtual void applyStyleSheet(const std::string& sheet) = 0;
    // The cursor file becomes the image of the window's custom pointer. Throws Failure when it
    // cannot be read.
    virtual void loadCustomPointer(const std::string& cursorPath) = 0;

    virtual void addListColumn(const std::string& title) = 0;
    virtual void setListColumnWidth(int twips) = 0;

    virtual std::string text1() const = 0;
    // A change of the text runs Text1_Change.
    virtual void setText1(const std::string& text) = 0;
    virtual bool option1() const = 0;
    virtual bool option2() const = 0;
    // Selecting one option clears the other; clearing leaves the other as it is.
    virtual void setOption1(bool selected) = 0;
    virtual void setOption2(bool selected) = 0;
    virtual void setFrame6Enabled(bool enabled) = 0;
};

}  // namespace delimora
