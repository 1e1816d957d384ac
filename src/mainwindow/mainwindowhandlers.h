#pragma once

#include "mainwindow/startupservices.h"

#include <functional>
#include <string>

namespace delimora {

class Dialogs;
class FailureReporter;
class FileSystem;
class MainWindowView;
class PointerControl;
class SettingsStore;
class Shell;

// What the mouse is over, for the window's pointer feedback.
enum class PointerArea {
    PushButton,  // any push button: the hand
    Plain,       // the bare window, a frame, a check box, a text box: the default pointer
};

struct MainWindowServices {
    FileSystem& fileSystem;
    SettingsStore& settings;
    Dialogs& dialogs;
    Shell& shell;
    FailureReporter& failures;
    PointerControl& pointer;
    RandomFraction random;
};

// The window's own handlers: start-up, the save options, the output folder and the pointer
// feedback. They drive the controls through MainWindowView, so they read as the steps they take.
class MainWindowHandlers {
public:
    MainWindowHandlers(MainWindowView& view, MainWindowServices services);

    // The start-up checks the stored sample list, twice; the list-filling code sets the check.
    void setSampleListCheck(std::function<void()> check) { m_sampleListCheck = std::move(check); }

    void startUp();
    void applySkin();
    // A save option was selected: both are stored, and the output folder is usable with the first.
    void onSaveOptionChosen();
    void onOutputFolderEdited();
    void browseForOutputFolder();
    void onMouseOver(PointerArea area);

private:
    MainWindowView& m_view;
    MainWindowServices m_services;
    std::function<void()> m_sampleListCheck;
};

}  // namespace delimora
