#include "filelist/dropfiles.h"

#include "filelist/addall.h"
#include "filelist/fileitems.h"
#include "filelist/listservices.h"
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

// The drop has no numbered statements of its own; its failure reports use these:
// 100 each dropped path, 102 telling folders from files, 104 appending a dropped file, and for
// a dropped folder the numbers of "Add All" (116 to 136).
void ListView1_OLEDragDrop(const ListServices& services, const std::vector<std::string>& paths)
{
    GuardedProcedure guard(services.reporter, windowProcedure("ListView1_OLEDragDrop"));
    for (const std::string& path : paths) {  // line 100
        bool folder = false;
        guard.step(102, [&] { folder = isFolder(services.fileSystem, path); });
        if (folder) {
            AddFilesOfFolderTree(services.scan(), guard, path, "*.*",
                                 [&](const std::string& file) { AddFileItem(services.list, file); });
        } else {
            guard.step(104, [&] { AddFileItem(services.list, path); });
        }
    }
}

}  // namespace delimora
