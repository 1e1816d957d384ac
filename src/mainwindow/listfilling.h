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
    std::function<void()> addTextFiles;
    std::function<void()> addAllFilesInFolder;
    std::function<void()> loadSampleFiles;
    std::function<bool(const QMimeData&)> acceptsDrop;
    std::function<void(const QMimeData&)> onListDropped;
    std::function<void()> sampleListCheck;  // run twice during start-up
};

ListFillingHandlers connectListFilling(const ListServices& services);

}  // namespace delimora
