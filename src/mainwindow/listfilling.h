#pragma once

#include "filelist/listservices.h"

#include <functional>

class QMimeData;

namespace delimora {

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
    std::function<void()> sampleListCheck;  // Form_Load steps 108 and 126
};

ListFillingHandlers connectListFilling(const ListServices& services);

}  // namespace delimora
