// delimora-convert: converts delimited text files into XML files, byte for byte as the
// desktop program does, for scripts and machines without a window.

#include "cli/commandline.h"
#include "cli/console.h"
#include "cli/filereportlines.h"
#include "cli/inputs.h"
#include "convert/conversionrun.h"
#include "convert/pathtext.h"
#include "filelist/addfolder.h"
#include "platform/eventpump.h"
#include "platform/posix/posixfilesystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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
    std::string usageError;
    const auto commandLine =
        cli::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), usageError);
    if (!commandLine) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", cli::kProgramName,
                     usageError.c_str(), cli::kProgramName);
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

    PosixFileSystem fileSystem;
    cli::Console console(!commandLine->quiet);
    cli::ConsoleDialogs dialogs(console);
    cli::ConsoleFailureReporter failures(console);
    NoEventPump events;
    cli::FileList list(cli::inputFilesFor(*commandLine, {fileSystem, events, failures}));
    cli::CommandLineOptions options(*commandLine);
    cli::NoPointer pointer;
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

    ConversionRun run(
        ConversionPlatform{fileSystem, dialogs, failures, events, list, options, console, pointer});
    if (report != nullptr || commandLine->verify)
        run.setObserver(&reportWriter);
    run.convertAll();
    console.finish();
    bool reportWritten = true;
    if (report != nullptr) {
        reportWritten = !reportWriter.writeFailed() && std::fclose(report) == 0;
        if (!reportWritten)
            console.error("cannot write the report " + *commandLine->reportFile);
    }

    const ConversionSummary& summary = run.lastSummary();
    std::printf("%s\n", summaryLine(summary).c_str());
    const bool allConverted =
        summary.ranOverList && summary.failed == 0 && summary.refused == 0 && reportWritten;
    return allConverted ? kAllConverted : kSomeNotConverted;
}
