// delimora-convert: converts delimited text files into XML files, byte for byte as the
// desktop program does, for scripts and machines without a window.

#include "cli/commandline.h"
#include "cli/console.h"
#include "cli/filereportlines.h"
#include "cli/inputs.h"
#include "cli/jobs.h"
#include "convert/conversionrun.h"
#include "convert/pathtext.h"
#include "filelist/addfolder.h"
#include "platform/eventpump.h"
#include "platform/posix/posixfilesystem.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace delimora;

namespace {

constexpr int kAllConverted = 0;
constexpr int kSomeNotConverted = 1;
constexpr int kUsageError = 2;

std::string summaryLine(const ConversionSummary& summary)
{
    const int total = summary.converted + summary.failed + summary.refused;
    std::string line = std::to_string(summary.converted) + " of " + std::to_string(total) +
                       (total == 1 ? " file" : " files") + " converted";
    if (summary.failed > 0)
        line += ", " + std::to_string(summary.failed) + " failed";
    if (summary.refused > 0)
        line += ", " + std::to_string(summary.refused) + " left alone (the output would replace the input)";
    return line + ".";
}

}  // namespace

int main(int argc, char** argv)
{
    removeTemporaryFilesWhenEnded();
    std::string usageError;
    const auto commandLine =
        cli::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), usageError);
    if (!commandLine) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", cli::kProgramName,
                     cli::escapedForTerminal(usageError).c_str(), cli::kProgramName);
        return kUsageError;
    }
    if (commandLine->help) {
        std::fputs(cli::usageText().c_str(), stdout);
        return kAllConverted;
    }
    if (commandLine->version) {
        std::printf("%s %s\n", cli::kProgramName, DELIMORA_VERSION);
        return kAllConverted;
    }

    // A reader of standard output that goes away (`| head`) shows as a failed write, which
    // ends that file quietly, instead of as a signal that ends the process mid-file.
    std::signal(SIGPIPE, SIG_IGN);

    PosixFileSystem fileSystem;
    cli::Console console(!commandLine->quiet);
    cli::ConsoleFailureReporter failures(console);
    NoEventPump events;
    std::set<std::string> streams;
    const std::vector<std::string> files =
        cli::inputFilesFor(*commandLine, {fileSystem, events, failures}, &streams);
    if (commandLine->outputFolder && !folderExists(fileSystem, *commandLine->outputFolder)) {
        console.error(*commandLine->outputFolder + ": output folder does not exist");
        return kSomeNotConverted;
    }

    std::FILE* report = nullptr;
    if (commandLine->reportFile) {
        report = std::fopen(commandLine->reportFile->c_str(), "w");
        if (report == nullptr) {
            console.error("cannot write the report " + *commandLine->reportFile + ": " +
                          std::strerror(errno));
            return kSomeNotConverted;
        }
    }
    cli::FileReportWriter reportWriter(report, commandLine->verify, commandLine->rowTags);
    FileOutcomeObserver* observer = report != nullptr || commandLine->verify ? &reportWriter : nullptr;

    const int jobs = commandLine->jobs > 0 ? commandLine->jobs : cli::usableCores();
    const ConversionSummary summary =
        cli::convertFiles(files, jobs, {fileSystem, console, *commandLine, streams, observer});
    console.finish();
    bool reportWritten = true;
    if (report != nullptr) {
        reportWritten = !reportWriter.writeFailed() && std::fclose(report) == 0;
        if (!reportWritten)
            console.error("cannot write the report " + *commandLine->reportFile);
    }

    if (!commandLine->quiet) {
        // Standard output carries standard input's document, and nothing else, when there is one.
        const bool documentOnStandardOutput =
            std::find(files.begin(), files.end(), kStandardStreamEntry) != files.end();
        std::fprintf(documentOnStandardOutput ? stderr : stdout, "%s\n", summaryLine(summary).c_str());
    }
    const bool allConverted =
        summary.ranOverList && summary.failed == 0 && summary.refused == 0 && reportWritten;
    return allConverted ? kAllConverted : kSomeNotConverted;
}
