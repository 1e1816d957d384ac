#include "filelist/addall.h"

#include "convert/pathtext.h"
#include "filelist/addfolder.h"
#include "filelist/fileitems.h"
#include "filelist/listservices.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/filesystem.h"
#include "platform/guarded.h"
#include "platform/settingsstore.h"

namespace delimora {

namespace {

// A dot-file its owner may write: the hidden files that "Add All" passes over. A read-only
// one (35) or one that is only hidden is still added.
constexpr int kHiddenArchive = attribute::kHidden | attribute::kArchive;

}  // namespace

void AddFilesOfFolderTree(const ScanServices& services, GuardedProcedure& guard, const std::string& folder,
                          const std::string& pattern, const std::function<void(const std::string&)>& add)
{
    const FileSystem& fileSystem = services.fileSystem;
    FolderList folders;
    guard.step(116, [&] { folders.push_back(folder + kPathSeparator); });
    guard.step(118, [&] { GetSubDirectories2016(folders, true, services); });
    for (const std::string& entry : folders) {                             // line 120
        const std::string folderPath = entry.substr(0, entry.size() - 1);  // line 122
        FileNameArray names;
        guard.step(124, [&] { names = GetFilesInFolder(fileSystem, folderPath, pattern); });
        for (int index = 1; index <= names.upperBound(); ++index) {  // line 126
            const std::string& name = names[index];
            if (name.starts_with('~'))  // line 128
                continue;
            const std::string path = folderPath + kPathSeparator + name;  // line 130
            guard.step(134, [&] {
                // A file that vanished since the search is passed over without a message.
                if (!FileExistsOnDisk(fileSystem, path))
                    return;
                int value = 0;
                try {
                    value = fileSystem.attributes(path);
                } catch (const Failure&) {
                    return;
                }
                if (value != kHiddenArchive)
                    add(collapseDoubledSeparators(path));
            });
        }
    }
}

void PushButton9_Click(const ListServices& services)
{
    GuardedProcedure guard(services.reporter, windowProcedure("PushButton9_Click"));
    std::string extension;
    guard.step(100, [&] {
        extension = services.dialogs.inputBox(
            std::string(kExtensionPrompt),
            services.settings.value(std::string(kExtensionKey), std::string(kExtensionDefault)));
    });
    if (extension.empty())  // line 102
        return;
    guard.step(104, [&] { services.settings.setValue(std::string(kExtensionKey), extension); });

    std::string folder;
    guard.step(106, [&] {
        folder = services.dialogs.browseForFolder(std::string(kFolderPrompt),
                                                  services.settings.value(std::string(kLastFolderKey), ""));
    });
    if (folder.empty())  // line 108
        return;
    guard.step(334, [&] { services.settings.setValue(std::string(kLastFolderKey), folder); });

    guard.step(114, [&] { services.pointer.setPointer(Pointer::Hourglass); });
    // The pattern is taken as typed: "*" gives "*.*", and wildcards in the answer act as such.
    AddFilesOfFolderTree(services.scan(), guard, folder, "*." + extension,
                         [&](const std::string& path) { AddFileItem(services.list, path); });
    guard.step(138, [&] { services.pointer.setPointer(Pointer::Default); });
}

}  // namespace delimora
