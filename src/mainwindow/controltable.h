#pragma once

class QWidget;

namespace delimora {

// The Qt widget each control is.
enum class ControlKind { List, PushButton, GroupBox, CheckBox, LineEdit, RadioButton, ProgressBar };

// One control of the main window: where it sits (twips, relative to its container), what it
// shows first and its place in the tab order.
struct ControlLayout {
    const char* name;
    ControlKind kind;
    const char* container;  // nullptr: the window itself
    const char* caption;    // caption, or the initial text of a text box
    bool on;                // check box checked, option button selected
    int left;
    int top;
    int width;
    int height;
    int tabIndex;
};

// The window's client area in twips.
inline constexpr int kWindowWidthTwips = 8040;
inline constexpr int kWindowHeightTwips = 10860;

// Twips to pixels at the screen's logical resolution: 15 twips are one pixel at 96 dots per inch.
int twipsToPixels(int twips, double dotsPerInch);

// Creates every control of the table on `window`, each named after its entry, in tab order, with
// the name and description a screen reader gives it.
void createControls(QWidget& window);

}  // namespace delimora
