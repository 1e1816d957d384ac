#include "filelist/addfolder.h"

#include "platform/constants.h"
#include "platform/eventpump.h"
#include "platform/failure.h"
#include "platform/filesystem.h"
#include "platform/guarded.h"
#include "platform/nametext.h"
#include "platform/pathtext.h"

#include <algorithm>

namespace delimora {

namespace {

constexpr ProcedureLocation kScanLocation{kScanPrefix, "AddFolder", "GetSubDirectories2016"};

// Folder + hidden + system: a dot-folder, or a link named like one. Only these exact values are
// passed over; a drive root always passes.
constexpr int kHiddenSystemFolder = attribute::kFolder | attribute::kHidden | attribute::kSystem;
constexpr int kHiddenSystemLink = kHiddenSystemFolder | attribute::kLink;

// The folders one scan has taken, so that a second way to one of them (a link loop, two links
// to one folder) does not list its files again.
using TakenFolders = std::set<FileIdentity>;

// Throws Failure when the folder cannot be examined.
bool passesScanTest(const FileSystem& fileSystem, const std::string& folder)
{
    if (fileSystem.isRootFolder(folder))
        return true;
    // A trailing separator would make the system follow a link where its own attributes count.
    const int value = fileSystem.attributes(withoutTrailingSeparators(folder));
    return value != kHiddenSystemFolder && value != kHiddenSystemLink;
}

// True unless `folder` is one this scan already takes by another way. Only folders that the
// scan will enter claim their identity: a skipped dot-folder must not hide a link to it that
// has a plain name.
bool claimFolder(const FileSystem& fileSystem, const std::string& folder, TakenFolders& taken)
{
    try {
        if (!passesScanTest(fileSystem, folder))
            return true;
        const std::optional<FileIdentity> identity = fileSystem.identity(folder);
        return !identity || taken.insert(*identity).second;
    } catch (const Failure&) {
        return true;  // the scan's own tests will meet the same trouble and deal with it
    }
}

// Claims every folder that encloses `folder`, so that a link up to one of them is never
// followed: it would walk the chosen tree again, and through "/" or the home folder the whole
// file system. Enclosing are the folders its path names on the way down ("/home/ann" for
// "/home/ann/link/in") and the folders above where it really lies ("/data" when "link" leads
// to "/data/in"). The root always counts.
void claimEnclosingFolders(const FileSystem& fileSystem, const std::string& folder, TakenFolders& taken)
{
    const auto claim = [&](const std::string& path) -> std::optional<FileIdentity> {
        try {
            const std::optional<FileIdentity> identity = fileSystem.identity(path);
            if (identity)
                taken.insert(*identity);
            return identity;
        } catch (const Failure&) {
            return std::nullopt;
        }
    };
    claim(std::string(1, kPathSeparator));

    std::string path = withoutTrailingSeparators(folder);
    std::optional<FileIdentity> current = path.empty() ? std::nullopt : claim(path);
    if (!current)
        return;
    // The folders the path names, from the innermost outwards; a relative path ends at ".".
    for (std::size_t end = path.find_last_of(kPathSeparator); end != std::string::npos && end > 0;
         end = path.find_last_of(kPathSeparator, end - 1))
        claim(path.substr(0, end));
    if (path.front() != kPathSeparator)
        claim(".");

    // The real parents: ".." is resolved where the folder lies, after any link on the way.
    while (current && path.size() + 3 < kMaxPathLength) {
        path += kPathSeparator;
        path += "..";
        const std::optional<FileIdentity> parent = claim(path);
        if (parent == current)
            break;  // the root is its own parent
        current = parent;
    }
}

bool isListingFailure(const Failure& failure)
{
    return failure.number() == error::kPermissionDenied || failure.number() == error::kPathNotFound;
}

void scanLevel(FolderList& folders, bool recurse, const ScanServices& services, TakenFolders& taken)
{
    const FileSystem& fileSystem = services.fileSystem;
    GuardedProcedure guard(services.reporter, kScanLocation);
    FolderList newList;

    std::size_t index = 0;
    while (index < folders.size()) {
        const std::string entry = folders[index];
        if (!fileSystem.folderExists(entry) || entry.size() >= kMaxPathLength) {
            ++index;
            continue;
        }
        bool passes = false;
        guard.step(112, [&] { passes = passesScanTest(fileSystem, entry); });
        services.events.yield();
        if (!passes) {
            ++index;
            continue;
        }

        std::vector<std::string> names;
        bool cannotBeListed = false;
        guard.step(118, [&] {
            try {
                names = fileSystem.subFolderNames(entry);
            } catch (const Failure& failure) {
                if (!isListingFailure(failure))
                    throw;
                cannotBeListed = true;
            }
        });
        if (cannotBeListed) {
            // The first entry with this text goes, silently. It lies at or before `index`, so the
            // next entry to visit is now at `index`.
            folders.erase(std::find(folders.begin(), folders.end(), entry));
            continue;
        }
        for (const std::string& name : names) {
            services.events.yield();
            if (name.size() >= kMaxPathLength || hasUnshowableCharacters(name))
                continue;
            std::string folder = entry + name + kPathSeparator;
            if (claimFolder(fileSystem, folder, taken))
                newList.push_back(std::move(folder));
        }
        ++index;
    }

    if (recurse && !newList.empty())
        scanLevel(newList, true, services, taken);

    for (const std::string& entry : newList) {
        if (!fileSystem.folderExists(entry))
            continue;
        services.events.yield();
        bool passes = false;
        guard.step(158, [&] { passes = passesScanTest(fileSystem, entry); });
        if (passes)
            folders.push_back(entry);
    }
}

}  // namespace

bool hasUnshowableCharacters(std::string_view name)
{
    std::size_t position = 0;
    while (position < name.size()) {
        const long codePoint = decodeUtf8(name, position);
        if (codePoint < 32 || (codePoint >= 127 && codePoint <= 159) || codePoint == '?')
            return true;
    }
    return false;
}

std::vector<std::string> filesInFolder(const FileSystem& fileSystem, std::string folder,
                                       const std::string& pattern)
{
    if (folder.empty() || folder.back() != kPathSeparator)
        folder += kPathSeparator;
    std::vector<std::string> names;
    try {
        names = fileSystem.findFiles(folder, pattern);
    } catch (const Failure& failure) {
        // A folder that is not there simply holds no files; other trouble is the caller's.
        if (failure.number() != error::kPathNotFound)
            throw;
    }
    // The search lists dangling links too; only names that lead to a file are kept.
    std::erase_if(names, [&](const std::string& name) { return !fileSystem.fileExists(folder + name); });
    return names;
}

std::vector<FoundFile> foundFilesInFolder(const FileSystem& fileSystem, std::string folder,
                                          const std::string& pattern)
{
    if (folder.empty() || folder.back() != kPathSeparator)
        folder += kPathSeparator;
    std::vector<FoundFile> files;
    try {
        files = fileSystem.findFilesWithAttributes(folder, pattern);
    } catch (const Failure& failure) {
        if (failure.number() != error::kPathNotFound)
            throw;
    }
    std::erase_if(files, [&](const FoundFile& file) {
        return !file.attributes && !fileSystem.fileExists(folder + file.name);
    });
    return files;
}

void collectSubFolders(FolderList& folders, bool recurse, const ScanServices& services)
{
    TakenFolders taken;
    for (const std::string& folder : folders) {
        claimFolder(services.fileSystem, folder, taken);
        claimEnclosingFolders(services.fileSystem, folder, taken);
    }
    scanLevel(folders, recurse, services, taken);
}

}  // namespace delimora
