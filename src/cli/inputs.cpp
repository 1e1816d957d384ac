#include "cli/inputs.h"

#include "convert/pathtext.h"
#include "filelist/addall.h"
#include "filelist/addfolder.h"
#include "platform/guarded.h"

namespace delimora::cli {

std::vector<std::string> inputFilesFor(const CommandLine& commandLine, const ScanServices& scan)
{
    GuardedProcedure guard(scan.reporter, kFolderArgumentsLocation);
    const std::string pattern = commandLine.extension ? "*." + *commandLine.extension : "*.*";
    std::vector<std::string> files;
    files.reserve(commandLine.inputs.size());
    for (const std::string& argument : commandLine.inputs) {
        if (folderExists(scan.fileSystem, argument)) {
            addFilesOfFolderTree(scan, guard, argument, pattern,
                                 [&](const std::string& file) { files.push_back(file); });
            continue;
        }
        // The output beside an input goes into the input's folder; a bare name has none to give.
        files.push_back(argument.find('/') == std::string::npos ? "./" + argument : argument);
    }
    return files;
}

}  // namespace delimora::cli
