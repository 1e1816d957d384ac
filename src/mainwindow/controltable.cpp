/*
 * Builds the main window's controls from one static table. Each row of the table is turned into a
 * Qt widget, parented to the row's container or to the window, and placed by converting twips to
 * pixels at the window's logical resolution. Focusable controls are then chained into a tab order
 * sorted by tab index. Last, screen-reader names and descriptions are applied by looking the
 * controls up again by object name. Rows must list a container before anything inside it, because
 * children find their parent by name among the controls already created.
 */
#include "mainwindow/controltable.h"

#include "platform/qt/filelistview.h"
#include "platform/qt/textprogressbar.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace delimora {

namespace {

using K = ControlKind;

// Left, top, width and height are twips relative to the container. A row naming a container that
// has no earlier row makes created.at() throw std::out_of_range. Equal tab indexes keep the order
// of these rows.
constexpr ControlLayout kControls[] = {
    {"ListView1", K::List, nullptr, "", false, 120, 120, 7800, 2535, 0},
    {"PushButton8", K::PushButton, nullptr, "Add Text File(s)", false, 120, 2750, 3840, 405, 1},
    {"PushButton9", K::PushButton, nullptr, "Add All File(s) In Folder", false, 4080, 2750, 3840, 405, 2},
    {"PushButton4", K::PushButton, nullptr, "Clear List", false, 120, 3260, 3840, 405, 3},
    {"PushButton5", K::PushButton, nullptr, "Load Sample/Example Files", false, 4080, 3260, 3840, 405, 4},
    {"Frame1", K::GroupBox, nullptr, "Input Options", false, 120, 3705, 7800, 1605, 9},
    {"Check1", K::CheckBox, "Frame1", "There is a header row in text file(s)", true, 225, 300, 3375, 255, 5},
    // Shares the header-row box's tab index: it comes right after it, in the order of this table.
    {"Check3", K::CheckBox, "Frame1", "Quoted fields (\"a,b\" is one value)", false, 3720, 300, 3855, 255, 5},
    {"Frame3", K::GroupBox, "Frame1", "Separating character(s) in text file(s)", false, 240, 630, 7335, 795,
     11},
    {"Text3", K::LineEdit, "Frame3", ",", false, 240, 300, 3120, 345, 12},
    // Right after the separator box in the tab order, which it stands for while ticked.
    {"Check4", K::CheckBox, "Frame3", "Detect separator and quotes", false, 3600, 345, 3615, 255, 12},
    {"Frame2", K::GroupBox, nullptr, "XML Output Options", false, 120, 5340, 7800, 2475, 8},
    {"Check2", K::CheckBox, "Frame2", "Include row tags in output", true, 240, 300, 3255, 255, 6},
    {"Frame4", K::GroupBox, "Frame2", "Row tag:", false, 240, 630, 7335, 795, 13},
    {"Text4", K::LineEdit, "Frame4", "row", false, 240, 300, 6840, 345, 14},
    {"Frame5", K::GroupBox, "Frame2", "XML tag:", false, 240, 1500, 7335, 795, 15},
    {"Text5", K::LineEdit, "Frame5", "XML", false, 240, 300, 6840, 345, 16},
    {"Frame7", K::GroupBox, nullptr, "Save Option", false, 120, 7875, 7800, 1815, 17},
    {"Option1", K::RadioButton, "Frame7", "Save results to this folder:", true, 240, 300, 3615, 255, 19},
    {"Frame6", K::GroupBox, "Frame7", "", false, 480, 510, 6840, 795, 20},
    {"Text1", K::LineEdit, "Frame6", "", false, 240, 300, 5670, 345, 21},
    {"PushButton1", K::PushButton, "Frame6", "...", false, 6000, 300, 600, 345, 22},
    {"Option2", K::RadioButton, "Frame7", "Save results in folder of original file", false, 240, 1410, 3615,
     255, 18},
    {"PushButton7", K::PushButton, nullptr, "Start Converting", false, 120, 9820, 7800, 405, 7},
    {"ProgressBar1", K::ProgressBar, nullptr, "Progress Bar", false, 120, 10340, 7800, 405, 10},
};

// What a screen reader says of a control: its name (none: the caption it shows, or for a text
// box the caption of its frame) and what it is for.
struct AccessibleText {
    // The object name the control was given in createControls.
    const char* control;
    // nullptr keeps the name the control already has.
    const char* name;
    const char* description;
};

// A row whose control cannot be found is skipped, so a row may name a control that the table
// lacks.
constexpr AccessibleText kAccessibleTexts[] = {
    {"ListView1", "Text files to convert",
     "The files Start Converting turns into XML, in this order. Drop files or folders here to add them; "
     "Delete removes the selected file."},
    {"PushButton8", nullptr, "Adds text files chosen in a file dialog to the list."},
    {"PushButton9", nullptr,
     "Adds every file of one extension in a chosen folder and its sub-folders to the list."},
    {"PushButton4", nullptr, "Removes every file from the list."},
    {"PushButton5", nullptr, "Adds the example files that come with the program to the list."},
    {"Check1", nullptr, "When checked, the first line of each file names the columns."},
    {"Check3", nullptr,
     "When checked, a value in quotation marks may hold the separator, line breaks and doubled quotes."},
    {"Text3", "Separating character(s) in text file(s)", "The character or characters between two fields."},
    {"Check4", nullptr,
     "When checked, the separator (comma, semicolon, tab or |) and quoted fields are found for each file "
     "from its first 64 KiB; the separator typed here is used only where none fits."},
    {"Check2", nullptr, "When checked, each line of a file is enclosed in a row tag."},
    {"Text4", "Row tag", "The name of the tag that encloses each line."},
    {"Text5", "XML tag", "The name of the tag that encloses each whole document."},
    {"Option1", nullptr, "Every result is saved in the output folder."},
    {"Frame6", "Output folder", "The folder every result is saved in, and a button to choose it."},
    {"Text1", "Output folder", "The folder every result is saved in."},
    {"PushButton1", "Choose output folder", "Opens a folder picker for the output folder."},
    {"Option2", nullptr, "Each result is saved beside its text file."},
    {"PushButton7", nullptr, "Converts every file in the list into an XML file."},
    {"ProgressBar1", "Conversion progress", "How far the conversion of the current file has come."},
};

// Must run after every control exists, since it finds controls by object name. Frames are named
// first, so a row here, such as Frame6's, overrides its frame's caption.
void setAccessibleTexts(QWidget& window)
{
    // A frame is named by its own caption; left unnamed, a frame inside another would take the
    // name of the outer one.
    for (QGroupBox* frame : window.findChildren<QGroupBox*>()) {
        QString caption = frame->title();
        // Drops a trailing colon, so the frame caption "Row tag:" is read out as "Row tag".
        if (caption.endsWith(QLatin1Char(':')))
            caption.chop(1);
        frame->setAccessibleName(caption);
    }
    for (const AccessibleText& text : kAccessibleTexts) {
        auto* control = window.findChild<QWidget*>(QLatin1String(text.control));
        if (!control)
            continue;
        if (text.name)
            control->setAccessibleName(QString::fromUtf8(text.name));
        control->setAccessibleDescription(QString::fromUtf8(text.description));
    }
}

// The caption of a List row is not used. A line edit takes the caption as its starting text, and a
// progress bar shows it as bar text from a value of 0.
QWidget* createControl(const ControlLayout& entry, QWidget* parent)
{
    const QString caption = QString::fromUtf8(entry.caption);
    switch (entry.kind) {
    case K::List:
        return new FileListView(parent);
    case K::PushButton: {
        auto* button = new QPushButton(caption, parent);
        // Every push button gets bold Arial at 11.25 points, whatever font the window sets.
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(11.25);
        font.setBold(true);
        button->setFont(font);
        return button;
    }
    case K::GroupBox:
        return new QGroupBox(caption, parent);
    case K::CheckBox: {
        auto* box = new QCheckBox(caption, parent);
        box->setChecked(entry.on);
        return box;
    }
    case K::LineEdit:
        return new QLineEdit(caption, parent);
    case K::RadioButton: {
        auto* option = new QRadioButton(caption, parent);
        option->setChecked(entry.on);
        return option;
    }
    case K::ProgressBar: {
        auto* bar = new TextProgressBar(parent);
        bar->setBarText(caption);
        bar->setValue(0);
        return bar;
    }
    }
    // Reached only by a ControlKind value outside the enumerators handled above.
    return nullptr;
}

}  // namespace

// Rounds to the nearest pixel. At 96 dpi, 120 twips give 120 × 96 / 1440 = 8 pixels and 7800 give
// 520. At 144 dpi, 7800 give 780.
int twipsToPixels(int twips, double dotsPerInch)
{
    return static_cast<int>(std::lround(twips * dotsPerInch / 1440.0));
}

void createControls(QWidget& window)
{
    // X and Y are converted separately, so widths follow the horizontal dpi and heights the
    // vertical one.
    const double dpiX = window.logicalDpiX();
    const double dpiY = window.logicalDpiY();
    // Holds every control created so far, keyed by its table name, so later rows can find their
    // container.
    std::map<std::string, QWidget*> created;
    std::vector<std::pair<int, QWidget*>> tabOrder;
    for (const ControlLayout& entry : kControls) {
        QWidget* parent = entry.container ? created.at(entry.container) : &window;
        QWidget* control = createControl(entry, parent);
        control->setObjectName(QString::fromUtf8(entry.name));
        control->setGeometry(twipsToPixels(entry.left, dpiX), twipsToPixels(entry.top, dpiY),
                             twipsToPixels(entry.width, dpiX), twipsToPixels(entry.height, dpiY));
        // Added only after the control exists, so a row cannot name itself or a later row as its
        // container.
        created[entry.name] = control;
        // Frames and the progress bar never take the focus; chaining them would drag their
        // children along in Qt's focus chain.
        if (control->focusPolicy() & Qt::TabFocus)
            tabOrder.emplace_back(entry.tabIndex, control);
    }
    // A stable sort keeps table order among equal indexes. Check1 and Check3 both have index 5, so
    // Check1 stays first.
    std::stable_sort(tabOrder.begin(), tabOrder.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Chains each control to the next one. With fewer than two focusable controls, the loop does
    // nothing.
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
    setAccessibleTexts(window);
}

}  // namespace delimora
