#include "cli/inputs.h"

#include "convert/conversionrun.h"
#include "filelist/addall.h"
#include "filelist/addfolder.h"
#include "platform/guarded.h"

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

std::vector<std::string> inputFilesFor(const CommandLine& commandLine, const ScanServices& scan,
                                       std::set<std::string>* streams)
{
    GuardedProcedure guard(scan.reporter, kFolderArgumentsLocation);
    const std::string pattern = commandLine.extension ? "*." + *commandLine.extension : "*.*";
    std::vector<std::string> files;
    files.reserve(commandLine.inputs.size());
    for (const std::string& argument : commandLine.inputs) {
        const ArgumentKind kind = argumentKind(argument);
        if (kind == ArgumentKind::Folder) {
            addFilesOfFolderTree(scan, guard, argument, pattern,
                                 [&](const std::string& file) { files.push_back(file); });
            continue;
        }
        // The output beside an input goes into the input's folder; a bare name has none to give.
        const bool bareName = argument.find('/') == std::string::npos && argument != kStandardStreamEntry;
        files.push_back(bareName ? "./" + argument : argument);
        if (kind == ArgumentKind::Stream && streams != nullptr)
            streams->insert(files.back());
    }
    return files;
}

}  // namespace delimora::cli
