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

namespace {

enum class ArgumentKind { File, Folder, Stream };

// One look at the argument tells a folder from a stream from anything else (which is read, or
// reported, as a file).
ArgumentKind argumentKind(const std::string& argument)
{
    if (argument == kStandardStreamEntry)
        return ArgumentKind::Stream;
    struct stat status {};
    if (::stat(argument.c_str(), &status) != 0)
        return ArgumentKind::File;  // its reading reports what is wrong with it
    if (S_ISDIR(status.st_mode))
        return ArgumentKind::Folder;
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || S_ISCHR(status.st_mode))
        return ArgumentKind::Stream;
    return ArgumentKind::File;
}

}  // namespace

bool readsStandardInputTwice(const std::vector<std::string>& inputs)
{
    struct stat standardInput {};
    const bool open = ::fstat(0, &standardInput) == 0;
    int names = 0;
    for (const std::string& input : inputs) {
        struct stat status {};
        if (input == kStandardStreamEntry ||
            (open && ::stat(input.c_str(), &status) == 0 && status.st_dev == standardInput.st_dev &&
             status.st_ino == standardInput.st_ino))
            ++names;
    }
    return names > 1;
}

std::vector<std::string> inputFilesFor(const CommandLine& commandLine, const ScanServices& scan,
                                       std::set<std::string>* streams, std::vector<bool>* foundByScan)
{
    GuardedProcedure guard(scan.reporter, kFolderArgumentsLocation);
    // One extension is the pattern of the folder search, as in "Add All File(s) In Folder";
    // several are each matched against the names of a search for all.
    std::vector<std::string> patterns;
    for (const std::string& extension : commandLine.extensions)
        patterns.push_back("*." + extension);
    const std::string pattern = patterns.size() == 1 ? patterns.front() : "*.*";
    const auto matches = [&](const std::string& path) {
        return patterns.size() < 2 ||
               std::any_of(patterns.begin(), patterns.end(), [&](const std::string& wanted) {
                   return matchesWildcard(fileNameOf(path), wanted);
               });
    };
    std::vector<std::string> files;
    files.reserve(commandLine.inputs.size());
    for (const std::string& argument : commandLine.inputs) {
        const ArgumentKind kind = argumentKind(argument);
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
        if (kind == ArgumentKind::Stream && streams != nullptr)
            streams->insert(files.back());
    }
    return files;
}

}  // namespace delimora::cli
