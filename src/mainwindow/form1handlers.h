#pragma once

#include "mainwindow/startupservices.h"

#include <functional>
#include <string>

namespace delimora {

class Dialogs;
class FailureReporter;
class FileSystem;
class Form1View;
class PointerControl;
class SettingsStore;
class Shell;

// What the mouse is over, for the window's pointer feedback.
enum class PointerArea {
    PushButton,  // any push button: the hand
    Plain,       // the bare window, a frame, a check box, a text box: the default pointer
};

struct Form1Services {
    FileSystem& fileSystem;
    SettingsStore& settings;
    Dialogs& dialogs;
    Shell& shell;
    FailureReporter& failures;
    PointerControl& pointer;
    RandomFraction random;
};

// The window's own handlers: start-up, the save options, the output folder and the pointer
// feedback. They drive the controls through Form1View, so they read as the steps they take.
class Form1Handlers {
public:
    Form1Handlers(Form1View& view, Form1Services services);

    // Steps 108 and 126 of the start-up check the stored sample list; the list-filling code sets it.
    void setSampleListCheck(std::function<void()> check) { m_sampleListCheck = std::move(check); }

    void Form_Load();
    void ApplySkin();
    void Option1_Click();
    void Option2_Click();
    void Text1_Change();
    void PushButton1_Click();
    void MouseMovedOver(PointerArea area);

private:
    void saveOptionsAndEnableFrame6();

    Form1View& m_view;
    Form1Services m_services;
    std::function<void()> m_sampleListCheck;
};

}  // namespace delimora
