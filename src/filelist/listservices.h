#pragma once

#include "filelist/addfolder.h"

namespace delimora {

class Dialogs;
class FileListControl;
class PointerControl;
class SettingsStore;
class Shell;

// Everything the handlers that fill the input list work with. The window builds one from its
// real platform; tests build one from fakes.
struct ListServices {
    FileSystem& fileSystem;
    Dialogs& dialogs;
    SettingsStore& settings;
    Shell& shell;
    EventPump& events;
    FailureReporter& reporter;
    PointerControl& pointer;  // the main window's; the hourglass is the busy condition
    FileListControl& list;    // `ListView1`

    ScanServices scan() const { return {fileSystem, events, reporter}; }
};

}  // namespace delimora
