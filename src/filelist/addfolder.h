#pragma once

// Gathering files from folder trees: the folder scan, the per-folder file search and the name
// and existence tests that go with them.

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace delimora {

class EventPump;
class FailureReporter;
class FileSystem;
struct FoundFile;

// What a scan needs: the file system, a pump to keep the window alive, and where failures go.
struct ScanServices {
    const FileSystem& fileSystem;
    EventPump& events;
    FailureReporter& reporter;
};

// Folder paths, each ending with the separator, in the order the scan found them.
using FolderList = std::vector<std::string>;

// True when a name holds something a list of names cannot show faithfully: a control code
// point (below 32, or 127 to 159), a "?", or bytes that are not valid UTF-8. "" gives false.
bool hasUnshowableCharacters(std::string_view name);

// The names of the files of `folder` that match `pattern` ("*.*", "*.txt"), in the order the
// search lists them, each of which exists. A missing folder gives no names; a folder that
// cannot be searched otherwise throws Failure.
//   for (const std::string& name : filesInFolder(fileSystem, "/in", "*.txt")) use(name);
std::vector<std::string> filesInFolder(const FileSystem& fileSystem, std::string folder,
                                       const std::string& pattern);

// The same files, each with its attributes where the search learned them (those are not
// checked for existence again: the search has just seen them).
std::vector<FoundFile> foundFilesInFolder(const FileSystem& fileSystem, std::string folder,
                                          const std::string& pattern);

// Appends to `folders` all sub-folders of its entries, level by level (breadth first), leaving
// out hidden system folders and names that cannot be shown. An entry that cannot be listed
// (permission, vanished) is removed without a message; other failures are reported under the
// scan's own name and the scan goes on. A folder reached twice through links is taken once, and
// a link to a starting folder or to a folder above one ("/", the home folder) is not followed.
// With `recurse` false only the immediate sub-folders are appended.
void collectSubFolders(FolderList& folders, bool recurse, const ScanServices& services);

}  // namespace delimora
