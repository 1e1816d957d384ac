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

// What one look at a FILE or FOLDER argument finds: a folder, a stream, or anything else (which
// is read, or reported, as a file); and whether it is a name of standard input.
enum class ArgumentKind { File, Folder, Stream };
struct ArgumentLook {
    ArgumentKind kind = ArgumentKind::File;
    bool namesStandardInput = false;
};

// Looks at each of `inputs` once ("-" is standard input).
std::vector<ArgumentLook> lookAtArguments(const std::vector<std::string>& inputs);

// The list of files to convert, in order, from the FILE and FOLDER arguments. A file argument
// names one file, as it is written. A folder argument gives every file of its tree, as a folder
// dropped onto the window's list does, or with --extension only the files *.EXT, as "Add All
// File(s) In Folder" does.
//
// A file argument that is a stream (standard input "-", a named pipe, process substitution's
// /dev/fd/N, a terminal) is added to `streams`, to be read as it comes; folder scans never give
// one. `foundByScan`, when given, tells for each file whether a folder argument gave it.
// `looks`: what lookAtArguments() found of the inputs, when it was asked already.
std::vector<std::string> inputFilesFor(const CommandLine& commandLine, const ScanServices& scan,
                                       std::set<std::string>* streams = nullptr,
                                       std::vector<bool>* foundByScan = nullptr,
                                       const std::vector<ArgumentLook>* looks = nullptr);

// Whether the inputs name standard input more than once: "-" together with "/dev/stdin" or any
// other name of the stream it is, which would split one stream over two documents.
bool readsStandardInputTwice(const std::vector<ArgumentLook>& looks);

}  // namespace delimora::cli
