#pragma once

#include "convert/conversionrun.h"
#include "filelist/listediting.h"
#include "mainwindow/form1handlers.h"
#include "mainwindow/form1view.h"
#include "mainwindow/listfilling.h"
#include "mainwindow/windowpointer.h"
#include "platform/controls.h"
#include "platform/guarded.h"
#include "platform/qt/textprogressbar.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace delimora {

class Dialogs;
class EventPump;
class FileListView;
class FileSystem;
class SettingsStore;
class Shell;

// Ends the program at once, also in the middle of a run: settings are on disk already, and the
// temporary file of an output still being written is removed, so no half-written output stays.
[[noreturn]] void endProgramAtOnce();

// Everything the window works with, given by main() or a test.
struct Form1Platform {
    FileSystem& fileSystem;
    SettingsStore& settings;
    Dialogs& dialogs;
    Shell& shell;
    EventPump& events;
    RandomFraction random;
    // Form_Unload: ends the program at once.
    std::function<void()> endProgram;
};

// The main window. It creates its controls, forwards their events to the handlers and lets the
// handlers and the conversion reach the controls through the platform interfaces.
//
//   Form1 window(platform);
//   window.Form_Load();
//   window.show();
class Form1 final : public QWidget, public Form1View, public ConversionOptions {
    Q_OBJECT
public:
    explicit Form1(Form1Platform platform, QWidget* parent = nullptr);
    ~Form1() override;

    void Form_Load() { m_handlers->Form_Load(); }

    FileListView& list() { return *m_list; }
    PointerControl& windowPointer() { return *m_pointer; }
    const FileListEditor& listEditor() const { return *m_listEditor; }
    FailureReporter& failures() { return m_failures; }
    Form1Handlers& handlers() { return *m_handlers; }
    const ConversionRun& conversion() const { return *m_conversion; }
    // The cursor the window shows now; none for each control's own.
    std::optional<QCursor> windowCursor() const { return m_pointer->windowCursor(); }

    // Form1View
    void setCaption(const std::string& caption) override;
    void setProgramIcon() override;
    void recolourForSkin() override;
    void applyStyleSheet(const std::string& sheet) override;
    void loadCustomPointer(const std::string& cursorPath) override;
    void addListColumn(const std::string& title) override;
    void setListColumnWidth(int twips) override;
    std::string text1() const override;
    void setText1(const std::string& text) override;
    bool option1() const override;
    bool option2() const override;
    void setOption1(bool selected) override;
    void setOption2(bool selected) override;
    void setFrame6Enabled(bool enabled) override;

    // ConversionOptions
    std::string separator() const override;
    std::string rowTag() const override;
    std::string xmlTag() const override;
    bool headerRow() const override;
    bool rowTags() const override;
    bool saveToFolder() const override { return option1(); }
    bool saveBesideOriginal() const override { return option2(); }
    std::string outputFolder() const override { return text1(); }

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
    void setOption(QRadioButton& option, bool selected);
    int pixels(int twips) const;

    Form1Platform m_platform;
    MessageBoxFailureReporter m_failures;

    FileListView* m_list = nullptr;
    QLineEdit* m_text1 = nullptr;
    QLineEdit* m_text3 = nullptr;
    QLineEdit* m_text4 = nullptr;
    QLineEdit* m_text5 = nullptr;
    QCheckBox* m_check1 = nullptr;
    QCheckBox* m_check2 = nullptr;
    QRadioButton* m_option1 = nullptr;
    QRadioButton* m_option2 = nullptr;
    QGroupBox* m_frame6 = nullptr;
    TextProgressBar* m_progressBar = nullptr;

    std::unique_ptr<WindowPointer> m_pointer;
    std::unique_ptr<QtProgressControl> m_progress;
    std::unique_ptr<Form1Handlers> m_handlers;
    std::unique_ptr<FileListEditor> m_listEditor;
    std::unique_ptr<ConversionRun> m_conversion;
    ListFillingHandlers m_listFilling;
    std::map<QObject*, PointerArea> m_pointerAreas;
    bool m_shownBefore = false;
};

}  // namespace delimora
