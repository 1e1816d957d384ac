#pragma once

#include "convert/conversionrun.h"
#include "convert/windowwords.h"
#include "filelist/listediting.h"
#include "mainwindow/listfilling.h"
#include "mainwindow/mainwindowhandlers.h"
#include "mainwindow/mainwindowview.h"
#include "mainwindow/windowpointer.h"
#include "platform/controls.h"
#include "platform/guarded.h"
#include "platform/qt/textprogressbar.h"
#include "platform/settingsstore.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QIcon;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;

namespace delimora {

class Dialogs;
class EventPump;
class FileListView;
class FileSystem;
class SettingsStore;
class Shell;

// The program's icon: the one the desktop's icon theme holds under the program's name, or else
// the one built into the program.
QIcon programIcon();

// Everything the window works with, given by main() or a test.
struct MainWindowPlatform {
    FileSystem& fileSystem;
    SettingsStore& settings;
    Dialogs& dialogs;
    Shell& shell;
    EventPump& events;
    RandomFraction random;
    // Called when the window is closed; the program's main() ends the program at once.
    std::function<void()> endProgram;
};

// The main window. It creates its controls, forwards their events to the handlers and lets the
// handlers and the conversion reach the controls through the platform interfaces.
//
//   MainWindow window(platform);
//   window.startUp();
//   window.show();
class MainWindow final : public QWidget, public MainWindowView, public ConversionOptions {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowPlatform platform, QWidget* parent = nullptr);
    ~MainWindow() override;

    void startUp() { m_handlers->startUp(); }
    // Files and folders named on the program's command line ("Open with" from a file manager),
    // added to the list as a drop of them would be; a relative path starts at the current folder.
    void addFromCommandLine(const std::vector<std::string>& arguments);

    // Sizes the window to show its whole form where `available` (a screen's free area) has room
    // for it and its frame, and to scroll the form where it has not.
    void fitOnScreen(const QRect& available);

    FileListView& list() { return *m_list; }
    PointerControl& windowPointer() { return *m_pointer; }
    const FileListEditor& listEditor() const { return *m_listEditor; }
    FailureReporter& failures() { return m_failures; }
    MainWindowHandlers& handlers() { return *m_handlers; }
    const ConversionRun& conversion() const { return *m_conversion; }
    // The cursor the window shows now; none for each control's own.
    std::optional<QCursor> windowCursor() const { return m_pointer->windowCursor(); }

    // MainWindowView
    void setCaption(const std::string& caption) override;
    void setProgramIcon() override;
    void recolourForSkin() override;
    void applyStyleSheet(const std::string& sheet) override;
    void loadCustomPointer(const std::string& cursorPath) override;
    void addListColumn(const std::string& title) override;
    void setListColumnWidth(int points) override;
    void setOutputFolder(const std::string& text) override;
    void setSaveToFolder(bool selected) override;
    void setSaveBesideOriginal(bool selected) override;
    void setOutputFolderEnabled(bool enabled) override;

    // MainWindowView and ConversionOptions
    std::string outputFolder() const override;
    bool saveToFolder() const override;
    bool saveBesideOriginal() const override;

    // ConversionOptions
    std::string separator() const override;
    std::string rowTag() const override;
    std::string xmlTag() const override;
    bool headerRow() const override;
    bool quotedFields() const override;
    bool detectLayout() const override;
    bool rowTags() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setUpWindow();
    void findControls();
    void paintWhite();
    void connectHandlers();
    void connectListFilling();
    void watchPointerAreas();
    void keepOneTabStopForTheSaveOptions();
    void placeSaveOptionTabStop();
    void centreOnScreen();
    void setOption(QRadioButton& option, bool selected);
    int pixels(int twips) const;

    MainWindowPlatform m_platform;
    MessageBoxFailureReporter m_failures;
    ReportingSettingsStore m_settings;  // the platform's, telling a failed write once
    // The output folder as bytes, and the text the field shows for them: a name that is not
    // UTF-8 keeps its bytes for as long as the field shows it unchanged.
    std::string m_outputFolderBytes;
    QString m_outputFolderShown;

    QWidget* m_content = nullptr;  // the form the controls are laid out on
    QScrollArea* m_scrollArea = nullptr;
    FileListView* m_list = nullptr;                      // ListView1
    QLineEdit* m_outputFolderEdit = nullptr;             // Text1
    QLineEdit* m_separatorEdit = nullptr;                // Text3
    QLineEdit* m_rowTagEdit = nullptr;                   // Text4
    QLineEdit* m_xmlTagEdit = nullptr;                   // Text5
    QCheckBox* m_headerRowCheck = nullptr;               // Check1
    QCheckBox* m_quotedFieldsCheck = nullptr;            // Check3
    QCheckBox* m_detectLayoutCheck = nullptr;            // Check4
    QCheckBox* m_rowTagsCheck = nullptr;                 // Check2
    QRadioButton* m_saveToFolderOption = nullptr;        // Option1
    QRadioButton* m_saveBesideOriginalOption = nullptr;  // Option2
    QGroupBox* m_outputFolderFrame = nullptr;            // Frame6
    TextProgressBar* m_progressBar = nullptr;            // ProgressBar1

    std::unique_ptr<WindowPointer> m_pointer;
    std::unique_ptr<QtProgressControl> m_progress;
    std::unique_ptr<MainWindowHandlers> m_handlers;
    std::unique_ptr<FileListEditor> m_listEditor;
    std::unique_ptr<WindowRunWords> m_runWords;
    std::unique_ptr<ConversionRun> m_conversion;
    ListFillingHandlers m_listFilling;
    std::map<QObject*, PointerArea> m_pointerAreas;
    bool m_shownBefore = false;
    bool m_settingOptions = false;  // while the program itself sets the save options
};

}  // namespace delimora
