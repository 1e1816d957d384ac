#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace delimora::cli {

// What the command line asks for.
struct CommandLine {
    std::string separator = ",";
    bool headerRow = true;
    bool quoted = false;          // "a,b" is one value
    bool detect = false;          // the separator and quoted reading found per file
    std::uint64_t skipLines = 0;  // passed over at the start of each file
    std::string comment;          // lines that begin with it are passed over (empty: none)
    std::string rootTag = "XML";
    std::string rowTag = "row";
    bool rowTags = true;
    std::optional<std::string> outputFolder;  // none: beside each input file
    std::vector<std::string> extensions;      // none: every file of a folder argument
    bool quiet = false;                       // print nothing but failures
    int jobs = 0;                             // files converted at once; 0: one per usable core
    std::optional<std::string> reportFile;    // one JSON line per input
    bool verify = false;                      // read each output back with an XML parser
    std::string encoding;                     // the inputs' encoding; empty: told from their bytes
    bool help = false;
    bool version = false;
    std::vector<std::string> inputs;  // the FILE and FOLDER arguments, in order
};

// Reads the arguments (without the program name). A usage error gives no command line and
// its message in `error`.
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& arguments, std::string& error);

// The text of --help.
std::string usageText();

}  // namespace delimora::cli
