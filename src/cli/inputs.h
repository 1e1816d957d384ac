#pragma once

#include "cli/commandline.h"
#include "platform/guarded.h"

#include <set>
#include <string>
#include <vector>

namespace delimora {
struct ScanServices;
}

namespace delimora::cli {

// Where failures while gathering the files of a folder argument are reported from.
inline constexpr ProcedureLocation kFolderArgumentsLocation{"delimora-convert", "inputs", "inputFilesFor"};

// The list of files to convert, in order, from the FILE and FOLDER arguments. A file argument
// names one file; a bare name gets "./" in front so that its folder is the current one. A
// folder argument gives every file of its tree, as a folder dropped onto the window's list does,
// or with --extension only the files *.EXT, as "Add All File(s) In Folder" does.
//
// A file argument that is a stream (standard input "-", a named pipe, process substitution's
// /dev/fd/N, a terminal) is added to `streams`, to be read as it comes; folder scans never give
// one.
std::vector<std::string> inputFilesFor(const CommandLine& commandLine, const ScanServices& scan,
                                       std::set<std::string>* streams = nullptr);

}  // namespace delimora::cli
