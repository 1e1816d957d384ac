#include "filelist/addall.h"

#include "filelist/addfolder.h"
#include "filelist/listservices.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/filesystem.h"
#include "platform/guarded.h"
#include "platform/pathtext.h"
#include "platform/settingkeys.h"

namespace delimora {

namespace {

// A dot-file its owner may write: the hidden files that "Add All" passes over. A read-only
// one (35) or one that is only hidden is still added.
constexpr int kHiddenArchive = attribute::kHidden | attribute::kArchive;

}  // namespace

void addFilesOfFolderTree(const ScanServices& services, GuardedProcedure& guard, const std::string& folder,
                          const std::string& pattern, const std::function<void(const std::string&)>& add)
{
    const FileSystem& fileSystem = services.fileSystem;
    FolderList folders;
    guard.step(116, [&] { folders.push_back(folder + kPathSeparator); });
    guard.step(118, [&] { collectSubFolders(folders, true, services); });
    for (const std::string& entry : folders) {
        const std::string folderPath = entry.substr(0, entry.size() - 1);
        std::vector<FoundFile> files;
        guard.step(124, [&] { files = foundFilesInFolder(fileSystem, folderPath, pattern); });
        for (const FoundFile& file : files) {
            if (file.name.starts_with('~'))
                continue;
            const std::string path = folderPath + kPathSeparator + file.name;
            guard.step(134, [&] {
                // What the search learned of a file is not asked again; a file it could tell
                // nothing of is looked at now, and one that vanished since the search is passed
                // over without a message.
                int value = 0;
                if (file.attributes) {
                    value = *file.attributes;
                } else {
                    if (!fileSystem.fileExists(path))
                        return;
                    try {
                        value = fileSystem.attributes(path);
                    } catch (const Failure&) {
                        return;
                    }
                }
                if (value != kHiddenArchive)
                    add(collapseDoubledSeparators(path));
            });
        }
    }
}

void addAllFilesInFolder(const ListServices& services)
{
    GuardedProcedure guard(services.reporter, windowProcedure("PushButton9_Click"));
    std::string extension;
    guard.step(100, [&] {
        extension = services.dialogs.inputBox(std::string(kExtensionPrompt),
                                              readSetting(services.settings, setting::kAddAllExtension));
    });
    if (extension.empty())
        return;
    guard.step(104, [&] { writeSetting(services.settings, setting::kAddAllExtension, extension); });

    std::string folder;
    guard.step(106, [&] {
        folder = services.dialogs.browseForFolder(std::string(kFolderPrompt),
                                                  readSetting(services.settings, setting::kAddAllFolder));
    });
    if (folder.empty())
        return;
    // Out of order: storing the folder came late to this procedure and kept the number it got then.
    guard.step(334, [&] { writeSetting(services.settings, setting::kAddAllFolder, folder); });

    guard.step(114, [&] { services.pointer.setPointer(Pointer::Hourglass); });
    // The pattern is taken as typed: "*" gives "*.*", and wildcards in the answer act as such.
    addFilesOfFolderTree(services.scan(), guard, folder, "*." + extension,
                         [&](const std::string& path) { services.list.addFoundItem(path); });
    guard.step(138, [&] { services.pointer.setPointer(Pointer::Default); });
}

}  // namespace delimora
