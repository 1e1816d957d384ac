/*
 * Sorts the FILE and FOLDER arguments into files, folders and streams with one stat each, then
 * builds the ordered list of files to convert. lookAtArguments compares each argument's device and
 * inode with those of standard input, so readsStandardInputTwice can catch two names for one
 * stream. inputFilesFor reuses those looks when it is given them and scans folder arguments under
 * a guard that reports failures. It also notes which entries are streams and which came from a
 * scan.
 */
#include "cli/inputs.h"

#include "convert/conversionrun.h"
#include "filelist/addall.h"
#include "filelist/addfolder.h"
#include "platform/filesystem.h"
#include "platform/guarded.h"
#include "platform/pathtext.h"

#include <algorithm>

#include <sys/stat.h>

namespace delimora::cli {

std::vector<ArgumentLook> lookAtArguments(const std::vector<std::string>& inputs)
{
    struct stat standardInput {};
    // When descriptor 0 is closed, fstat fails and no stat-found argument counts as standard
    // input.
    const bool inputOpen = ::fstat(0, &standardInput) == 0;
    std::vector<ArgumentLook> looks;
    looks.reserve(inputs.size());
    for (const std::string& input : inputs) {
        ArgumentLook& look = looks.emplace_back();
        if (input == kStandardStreamEntry) {
            look = {ArgumentKind::Stream, true};
            continue;
        }
        struct stat status {};
        // A failed stat keeps the default look: a File that does not name standard input.
        if (::stat(input.c_str(), &status) != 0)
            continue;  // a file: its reading reports what is wrong with it
        if (S_ISDIR(status.st_mode))
            look.kind = ArgumentKind::Folder;
        else if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || S_ISCHR(status.st_mode))
            look.kind = ArgumentKind::Stream;
        // Device plus inode identifies the stream, so another name for it, such as "/dev/stdin",
        // matches what "-" reads.
        look.namesStandardInput =
            inputOpen && status.st_dev == standardInput.st_dev && status.st_ino == standardInput.st_ino;
    }
    return looks;
}

bool readsStandardInputTwice(const std::vector<ArgumentLook>& looks)
{
    // For example, "-" and "/dev/stdin" both set the flag, which gives a count of 2.
    return std::count_if(looks.begin(), looks.end(),
                         [](const ArgumentLook& look) { return look.namesStandardInput; }) > 1;
}

std::vector<std::string> inputFilesFor(const CommandLine& commandLine, const ScanServices& scan,
                                       std::set<std::string>* streams, std::vector<bool>* foundByScan,
                                       const std::vector<ArgumentLook>* looks)
{
    std::vector<ArgumentLook> ownLooks;
    if (looks == nullptr) {
        ownLooks = lookAtArguments(commandLine.inputs);
        looks = &ownLooks;
    }
    GuardedProcedure guard(scan.reporter, kFolderArgumentsLocation);
    // One extension is the pattern of the folder search, as in "Add All File(s) In Folder";
    // several are each matched against the names of a search for all.
    std::vector<std::string> patterns;
    for (const std::string& extension : commandLine.extensions)
        patterns.push_back("*." + extension);
    // With "csv" alone the scan searches "*.csv" and matches accepts every result. With "csv" and
    // "txt" the scan searches "*.*" and matches checks both patterns. With no extension it
    // searches "*.*" and keeps everything.
    const std::string pattern = patterns.size() == 1 ? patterns.front() : "*.*";
    const auto matches = [&](const std::string& path) {
        return patterns.size() < 2 ||
               std::any_of(patterns.begin(), patterns.end(), [&](const std::string& wanted) {
                   return matchesWildcard(fileNameOf(path), wanted);
               });
    };
    std::vector<std::string> files;
    files.reserve(commandLine.inputs.size());
    for (std::size_t index = 0; index < commandLine.inputs.size(); ++index) {
        const std::string& argument = commandLine.inputs[index];
        // Looks are indexed by argument position, so there must be one look per input.
        const ArgumentKind kind = (*looks)[index].kind;
        if (kind == ArgumentKind::Folder) {
            addFilesOfFolderTree(scan, guard, argument, pattern, [&](const std::string& file) {
                if (matches(file)) {
                    files.push_back(file);
                    if (foundByScan)
                        foundByScan->resize(files.size(), true);
                }
            });
            continue;
        }
        files.push_back(argument);
        if (foundByScan)
            foundByScan->resize(files.size(), false);
        // Only file arguments are ever recorded as streams; files found by a scan are not.
        if (kind == ArgumentKind::Stream && streams != nullptr)
            streams->insert(files.back());
    }
    return files;
}

}  // namespace delimora::cli
