#include "cli/inputs.h"

namespace delimora::cli {

std::vector<std::string> inputFilesFor(const CommandLine& commandLine)
{
    std::vector<std::string> files;
    files.reserve(commandLine.inputs.size());
    for (const std::string& argument : commandLine.inputs) {
        // The output beside an input goes into the input's folder; a bare name has none to give.
        files.push_back(argument.find('/') == std::string::npos ? "./" + argument : argument);
    }
    return files;
}

}  // namespace delimora::cli
