#include "filelist/dropfiles.h"

#include "filelist/addall.h"
#include "filelist/listservices.h"
#include "platform/controls.h"
#include "platform/filesystem.h"
#include "platform/guarded.h"

namespace delimora {

namespace {

bool isFolder(const FileSystem& fileSystem, const std::string& path)
{
    try {
        return fileSystem.statSucceeds(path) && (fileSystem.attributes(path) & attribute::kFolder) != 0;
    } catch (const Failure&) {
        return false;  // what cannot be examined is listed as dropped, like any file
    }
}

}  // namespace

// A dropped folder's failures are reported under the steps of "Add All", which gathers files
// the same way.
void addDroppedFiles(const ListServices& services, const std::vector<std::string>& paths)
{
    GuardedProcedure guard(services.reporter, windowProcedure("ListView1_OLEDragDrop"));
    for (const std::string& path : paths) {
        bool folder = false;
        guard.step(102, [&] { folder = isFolder(services.fileSystem, path); });
        if (folder) {
            addFilesOfFolderTree(services.scan(), guard, path, "*.*",
                                 [&](const std::string& file) { services.list.addFoundItem(file); });
        } else {
            guard.step(104, [&] { services.list.addItem(path); });
        }
    }
}

}  // namespace delimora
