/*
 * Works out where the report goes and opens it, or refuses a path that would clash with the run.
 * Standard output is recognised by name or by being the same file as descriptor 1. Otherwise the
 * path is refused when it is standard input being converted, a non-empty file not starting with
 * '{', or the same place or file as any input or result. Only then is it opened for writing.
 */
#include "cli/reportfile.h"

#include "cli/places.h"
#include "convert/conversionrun.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace delimora::cli {

namespace {

// Same device and inode: one file, whatever names lead to it.
bool sameFile(const struct stat& left, const struct stat& right)
{
    return left.st_dev == right.st_dev && left.st_ino == right.st_ino;
}

// True when any key of `left` also appears in `right`.
bool meet(const std::vector<std::string>& left, const std::vector<std::string>& right)
{
    return std::any_of(left.begin(), left.end(), [&](const std::string& key) {
        return std::find(right.begin(), right.end(), key) != right.end();
    });
}

}  // namespace

ReportFile openReport(const CommandLine& commandLine, const std::vector<std::string>& files)
{
    ReportFile report;
    const std::string& path = *commandLine.reportFile;
    const bool documentOnStandardOutput =
        std::find(files.begin(), files.end(), kStandardStreamEntry) != files.end();

    struct stat target {};
    const bool exists = ::stat(path.c_str(), &target) == 0;
    struct stat output {};
    // Besides the names "-" and "/dev/stdout", an existing path that is descriptor 1's file counts
    // too, such as the terminal's device name.
    report.standardOutput = path == "-" || path == "/dev/stdout" ||
                            (exists && ::fstat(1, &output) == 0 && sameFile(target, output));
    if (report.standardOutput) {
        if (documentOnStandardOutput) {
            report.refusal = "the report cannot go to standard output: standard input's document goes there";
            return report;
        }
        report.stream = stdout;
        return report;
    }

    const std::string refused = "the report " + path + " ";
    struct stat input {};
    // Descriptor 0 is compared only when standard input's document is among the files.
    if (documentOnStandardOutput && exists && ::fstat(0, &input) == 0 && sameFile(target, input)) {
        report.refusal = refused + "is standard input, which is converted";
        return report;
    }
    // A file that holds something else is no report of an earlier run: "--report *.csv" names
    // the first input as the report.
    if (exists && S_ISREG(target.st_mode) && target.st_size > 0) {
        // `first` stays 0 when the file cannot be opened, so that file is refused as well.
        char first = 0;
        std::FILE* old = std::fopen(path.c_str(), "rb");
        if (old != nullptr) {
            first = static_cast<char>(std::fgetc(old));
            std::fclose(old);
        }
        if (first != '{') {
            report.refusal = refused + "holds something else than a report";
            return report;
        }
    }
    // One `Places` serves the whole loop, so folder keys are cached across files.
    Places places;
    const std::vector<std::string> reportPlaces = places.of(path);
    for (const std::string& file : files) {
        if (file == kStandardStreamEntry)
            continue;
        struct stat status {};
        if (meet(reportPlaces, places.of(file)) ||
            (exists && ::stat(file.c_str(), &status) == 0 && sameFile(target, status))) {
            report.refusal = refused + "is an input of this run: " + file;
            return report;
        }
        const std::string result =
            resultPathOf(file, commandLine.outputFolder ? &*commandLine.outputFolder : nullptr);
        if (meet(reportPlaces, places.of(result)) ||
            (exists && ::stat(result.c_str(), &status) == 0 && sameFile(target, status))) {
            report.refusal = refused + "would be replaced by the result of " + file;
            return report;
        }
    }

    // Opened only after every check passes, so a refused run leaves the existing file untouched.
    report.stream = std::fopen(path.c_str(), "w");
    if (report.stream == nullptr)
        report.failure = "cannot write the report " + path + ": " + std::strerror(errno);
    return report;
}

}  // namespace delimora::cli
