// delimora-convert: converts delimited text files into XML files, byte for byte as the
// desktop program does, for scripts and machines without a window.

#include "cli/commandline.h"
#include "cli/console.h"
#include "cli/filereportlines.h"
#include "cli/inputs.h"
#include "cli/jobs.h"
#include "cli/reportfile.h"
#include "convert/conversionrun.h"
#include "filelist/addfolder.h"
#include "platform/eventpump.h"
#include "platform/pathtext.h"
#include "platform/posix/posixfilesystem.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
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
    const int total = summary.converted + summary.failed + summary.refused + summary.passedOver;
    std::string line = std::to_string(summary.converted) + " of " + std::to_string(total) +
                       (total == 1 ? " file" : " files") + " converted";
    if (summary.failed > 0)
        line += ", " + std::to_string(summary.failed) + " failed";
    if (summary.refused > 0)
        line += ", " + std::to_string(summary.refused) + " left alone (the output would replace the input)";
    if (summary.passedOver > 0)
        line += ", " + std::to_string(summary.passedOver) + " passed over (results of this conversion)";
    return line + ".";
}

// Whether everything written to `stream` reached it; when not, says so on standard error (but
// for a reader of standard output that went away, which is how a pipeline ends).
bool written(std::FILE* stream)
{
    if (std::fflush(stream) == 0 && std::ferror(stream) == 0)
        return true;
    const int error = errno;
    if (error != EPIPE)
        std::fprintf(stderr, "%s: cannot write standard output: %s\n", cli::kProgramName,
                     cli::standardOutputWasClosed() ? "it is closed"
                                                    : std::strerror(error != 0 ? error : EIO));
    return false;
}

// The answer to a command line that asks for no conversion: a usage error, --help or --version.
std::optional<int> answerWithoutConverting(const std::optional<cli::CommandLine>& commandLine,
                                           const std::vector<cli::ArgumentLook>& looks,
                                           std::string usageError)
{
    // "/dev/stdin" (or any other name of standard input) beside "-" would split one stream.
    if (commandLine && cli::readsStandardInputTwice(looks))
        usageError = "standard input ('-') can be read only once";
    if (!commandLine || !usageError.empty()) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", cli::kProgramName,
                     cli::escapedForTerminal(usageError).c_str(), cli::kProgramName);
        return kUsageError;
    }
    if (commandLine->help) {
        std::fputs(cli::usageText().c_str(), stdout);
        return written(stdout) ? kAllConverted : kSomeNotConverted;
    }
    if (commandLine->version) {
        std::printf("%s %s\n", cli::kProgramName, DELIMORA_VERSION);
        return written(stdout) ? kAllConverted : kSomeNotConverted;
    }
    return std::nullopt;
}

// The report file the command line asks for, opened; or the exit status when it cannot be.
struct OpenedReport {
    std::FILE* stream = nullptr;
    bool onStandardOutput = false;
    std::optional<int> exitStatus;
};

OpenedReport openReportFor(const cli::CommandLine& commandLine, const std::vector<std::string>& files,
                           cli::Console& console)
{
    OpenedReport report;
    if (!commandLine.reportFile)
        return report;
    const cli::ReportFile opened = cli::openReport(commandLine, files);
    if (!opened.refusal.empty()) {
        console.error(opened.refusal + "; nothing was converted");
        report.exitStatus = kUsageError;
    } else if (opened.stream == nullptr) {
        console.error(opened.failure);
        report.exitStatus = kSomeNotConverted;
    }
    report.stream = opened.stream;
    report.onStandardOutput = opened.standardOutput;
    return report;
}

// How many jobs convert `files`: as asked or one per core, but no more than there are files or
// than the limits allow (jobs beyond them would fail files; the run goes on with fewer).
int jobsFor(const cli::CommandLine& commandLine, const std::vector<std::string>& files, cli::Console& console)
{
    int jobs = commandLine.jobs > 0 ? commandLine.jobs : cli::usableCores();
    jobs = std::min(jobs, std::max(static_cast<int>(files.size()), 1));
    const auto capJobs = [&](int allowed, const char* what) {
        if (jobs <= allowed)
            return;
        console.error("note: " + std::to_string(jobs) + " jobs would need more " + what + " allows; " +
                      std::to_string(allowed) + (allowed == 1 ? " job is" : " jobs are") + " run");
        jobs = allowed;
    };
    capJobs(cli::jobsTheDescriptorsAllow(), "open files than 'ulimit -n'");
    capJobs(cli::jobsTheMemoryAllows(), "memory than 'ulimit -v'");
    return jobs;
}

// Whether the whole report reached its file or standard output; says so when not.
bool reportWritten(const OpenedReport& report, const cli::FileReportWriter& writer,
                   const cli::CommandLine& commandLine, cli::Console& console)
{
    if (report.stream == nullptr)
        return true;
    const bool complete = !writer.writeFailed() &&
                          (report.onStandardOutput ? std::fflush(stdout) == 0 && std::ferror(stdout) == 0
                                                   : std::fclose(report.stream) == 0);
    if (!complete)
        console.error("cannot write the report " + (report.onStandardOutput
                                                        ? std::string("to standard output")
                                                        : *commandLine.reportFile));
    return complete;
}

// Prints the summary line (not under --quiet); whether it reached its stream.
bool summaryWritten(const ConversionSummary& summary, const cli::CommandLine& commandLine,
                    const std::vector<std::string>& files, bool reportOnStandardOutput)
{
    if (commandLine.quiet)
        return true;
    // Standard output carries standard input's document, or the report, and nothing else,
    // when it takes one of them.
    const bool documentOnStandardOutput =
        std::find(files.begin(), files.end(), kStandardStreamEntry) != files.end();
    std::FILE* stream = documentOnStandardOutput || reportOnStandardOutput ? stderr : stdout;
    std::fprintf(stream, "%s\n", summaryLine(summary).c_str());
    return stream == stderr || written(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    cli::holdClosedStandardStreams();
    removeTemporaryFilesWhenEnded();
    std::string usageError;
    const auto commandLine =
        cli::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), usageError);
    // Each argument is looked at once, for both of what it tells.
    const std::vector<cli::ArgumentLook> looks =
        commandLine ? cli::lookAtArguments(commandLine->inputs) : std::vector<cli::ArgumentLook>();
    if (const std::optional<int> status = answerWithoutConverting(commandLine, looks, usageError))
        return *status;

    // A reader of standard output that goes away (`| head`) shows as a failed write, which
    // ends that file quietly, instead of as a signal that ends the process mid-file.
    std::signal(SIGPIPE, SIG_IGN);

    PosixFileSystem fileSystem;
    cli::Console console(!commandLine->quiet);
    cli::ConsoleFailureReporter failures(console);
    NoEventPump events;
    std::set<std::string> streams;
    std::vector<bool> foundByScan;
    const std::vector<std::string> files =
        cli::inputFilesFor(*commandLine, {fileSystem, events, failures}, &streams, &foundByScan, &looks);
    if (commandLine->outputFolder && !fileSystem.folderExists(*commandLine->outputFolder)) {
        const bool somethingElse = fileSystem.exists(*commandLine->outputFolder);
        console.error(*commandLine->outputFolder +
                      (somethingElse ? ": output folder is not a folder" : ": output folder does not exist"));
        return kSomeNotConverted;
    }

    const OpenedReport report = openReportFor(*commandLine, files, console);
    if (report.exitStatus)
        return *report.exitStatus;
    cli::FileReportWriter reportWriter(report.stream, commandLine->verify, commandLine->rowTags);
    FileOutcomeObserver* observer = report.stream != nullptr || commandLine->verify ? &reportWriter : nullptr;

    const ConversionSummary summary =
        cli::convertFiles(files, jobsFor(*commandLine, files, console),
                          {fileSystem, console, *commandLine, streams, observer, &foundByScan});
    console.finish();
    const bool reportComplete = reportWritten(report, reportWriter, *commandLine, console);
    const bool summaryComplete = summaryWritten(summary, *commandLine, files, report.onStandardOutput);
    const bool allConverted = summary.ranOverList && summary.failed == 0 && summary.refused == 0 &&
                              reportComplete && summaryComplete;
    return allConverted ? kAllConverted : kSomeNotConverted;
}
