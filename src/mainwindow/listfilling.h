#pragma once

#include <functional>
#include <string>

class QMimeData;

namespace delimora {

class Dialogs;
class EventPump;
class FailureReporter;
class FileListControl;
class FileSystem;
class PointerControl;
class SettingsStore;
class Shell;

// What the window offers to the code that fills its list.
struct ListFillingServices {
    FileSystem& fileSystem;
    SettingsStore& settings;
    Dialogs& dialogs;
    Shell& shell;
    FailureReporter& failures;
    EventPump& events;
    FileListControl& list;
    PointerControl& pointer;
};

// The ways of filling the input list from outside the window: "Add Text File(s)", "Add All File(s)
// In Folder", "Load Sample/Example Files", files dropped from the file manager, and the check of
// the stored sample list at start-up. The window calls what is set here; a handler left empty
// does nothing, and a drop without a handler is refused.
struct ListFillingHandlers {
    std::function<void()> PushButton8_Click;
    std::function<void()> PushButton9_Click;
    std::function<void()> PushButton5_Click;
    std::function<bool(const QMimeData&)> ListView1_OLEDragOver;
    std::function<void(const QMimeData&)> ListView1_OLEDragDrop;
    std::function<void()> sampleListCheck; // Form_Load steps 108 and 126
};

ListFillingHandlers connectListFilling(const ListFillingServices& services);

} // namespace delimora
