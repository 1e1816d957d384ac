#pragma once

#include "cli/commandline.h"

#include <string>
#include <vector>

namespace delimora::cli {

// The list of files to convert, in order, from the FILE arguments. Every argument names one
// file; a bare name gets "./" in front so that its folder is the current one.
std::vector<std::string> inputFilesFor(const CommandLine& commandLine);

}  // namespace delimora::cli
