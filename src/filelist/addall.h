#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace delimora {

class GuardedProcedure;
struct ListServices;
struct ScanServices;

inline constexpr std::string_view kExtensionPrompt =
    "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc files, etc.)";
inline constexpr std::string_view kFolderPrompt = "Please select folder:";

// "Add All File(s) In Folder": asks for an extension and a folder (both remembered), then
// appends every file of that extension in the folder and all its sub-folders.
void addAllFilesInFolder(const ListServices& services);

// Gathers the tree below `folder` and hands `add` the path of every file whose name matches
// `pattern`, folder by folder, breadth first. Left out: names beginning with "~", files gone
// meanwhile, and writable dot-files (attribute value exactly hidden + archive). Failures are
// reported through `guard` under the steps of "Add All".
//   addFilesOfFolderTree(scan, guard, "/data", "*.csv", [&](const std::string& path) { ... });
void addFilesOfFolderTree(const ScanServices& services, GuardedProcedure& guard, const std::string& folder,
                          const std::string& pattern, const std::function<void(const std::string&)>& add);

}  // namespace delimora
