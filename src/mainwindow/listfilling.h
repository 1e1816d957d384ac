#pragma once

#include "filelist/listservices.h"

#include <functional>
#include <string>
#include <vector>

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
    // Local paths of files and folders, added as a drop of them would add them.
    std::function<void(const std::vector<std::string>&)> addPaths;
    std::function<void()> sampleListCheck;  // run twice during start-up
};

ListFillingHandlers connectListFilling(const ListServices& services);

// A path named on the command line as a drop names it: absolute, without "." or empty parts.
// ".." stays, as it may lead out of a linked folder.
//   absoluteArgumentPath("data/./a.csv", "/home/me") == "/home/me/data/a.csv"
std::string absoluteArgumentPath(const std::string& argument, const std::string& currentFolder);

}  // namespace delimora
