#include "filelist/dropfiles.h"

#include "filelist/addall.h"
#include "filelist/listservices.h"
#include "platform/controls.h"
#include "platform/filesystem.h"
#include "platform/guarded.h"

namespace delimora {

// A dropped folder's failures are reported under the steps of "Add All", which gathers files
// the same way.
void addDroppedFiles(const ListServices& services, const std::vector<std::string>& paths)
{
    GuardedProcedure guard(services.reporter, windowProcedure("ListView1_OLEDragDrop"));
    for (const std::string& path : paths) {
        // What cannot be examined is no folder: it is listed as dropped, like any file.
        bool folder = false;
        guard.step(102, [&] { folder = services.fileSystem.folderExists(path); });
        if (folder) {
            addFilesOfFolderTree(services.scan(), guard, path, "*.*",
                                 [&](const std::string& file) { services.list.addFoundItem(file); });
        } else {
            guard.step(104, [&] { services.list.addItem(path); });
        }
    }
}

}  // namespace delimora
