#pragma once

// Where --report writes: checked as a result of the run is, so that the report never takes
// the place of an input, of a result, or of the document on standard output.

#include "cli/commandline.h"

#include <cstdio>
#include <string>
#include <vector>

namespace delimora::cli {

struct ReportFile {
    std::FILE* stream = nullptr;  // open for writing; nullptr when refused or not opened
    bool standardOutput = false;  // "-", "/dev/stdout" or any other name of standard output
    std::string refusal;          // why the path may not take the report: nothing is converted
    std::string failure;          // why it could not be opened
};

// Checks `commandLine.reportFile` against the `files` of the run and their results, then
// opens it (emptied). Refused: an input, a result, standard input, or standard output when
// standard input's document goes there.
//
//   ReportFile report = openReport(commandLine, files);
//   if (!report.refusal.empty()) ...  // exit status 2
ReportFile openReport(const CommandLine& commandLine, const std::vector<std::string>& files);

}  // namespace delimora::cli
