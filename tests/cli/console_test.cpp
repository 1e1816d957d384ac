#include "cli/console.h"
#include "cli/inputs.h"
#include "convert/conversionrun.h"
#include "convert/stepfailure.h"
#include "filelist/addfolder.h"
#include "platform/eventpump.h"
#include "platform/posix/posixfilesystem.h"

#include "fakes/fakefilesystem.h"
#include "fakes/tempfolder.h"
#include "fakes/testnames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace delimora {
namespace {

// A console that writes into a temporary file instead of standard error.
struct CapturedConsole {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{std::tmpfile(), &std::fclose};
    cli::Console console{false, file.get()};

    std::string printed()
    {
        std::rewind(file.get());
        std::string text;
        char block[4096];
        while (const std::size_t got = std::fread(block, 1, sizeof block, file.get()))
            text.append(block, got);
        return text;
    }
};

struct ReportCase {
    const char* name;
    ProcedureLocation where;
    int step;
    int number;
    const char* path;
    const char* printed;
};

using delimora::PrintTo;

class ConsoleFailures : public testing::TestWithParam<ReportCase> {};

TEST_P(ConsoleFailures, AreWordedForTheCommandLine)
{
    const ReportCase& c = GetParam();
    CapturedConsole captured;
    cli::ConsoleFailureReporter reporter(captured.console);
    reporter.reportFailure(Failure(c.number, c.path), c.where, c.step);
    EXPECT_EQ(captured.printed(), std::string("delimora-convert: ") + c.printed + "\n");
}

constexpr ProcedureLocation kFolderScan{kScanPrefix, "AddFolder", "GetSubDirectories2016"};

INSTANTIATE_TEST_SUITE_P(
    Reports, ConsoleFailures,
    testing::Values(ReportCase{"ReadingNamesTheInput", kConversionRunLocation, kReadStep,
                               error::kFileNotFound, "/in/a.csv", "cannot read /in/a.csv: File not found"},
                    ReportCase{"WritingNamesTheOutput", kConversionRunLocation, kWriteStep, error::kDiskFull,
                               "/out/a.xml", "cannot write /out/a.xml: Disk full"},
                    ReportCase{"OtherStepsOfTheRunKeepTheirNumber", kConversionRunLocation, 186,
                               error::kPathNotFound, "/in/a.csv", "/in/a.csv: Path not found (step 186)"},
                    ReportCase{"AFolderArgumentThatCannotBeSearched", cli::kFolderArgumentsLocation, 124,
                               error::kDeviceIoError, "/data/sub/",
                               "cannot search /data/sub/: Device I/O error"},
                    ReportCase{"TheFolderScanAlikeWithoutItsStep", kFolderScan, 118, error::kDeviceIoError,
                               "/data/sub/", "cannot search /data/sub/: Device I/O error"},
                    ReportCase{"AFolderFailureWithoutAPath", cli::kFolderArgumentsLocation, 116,
                               error::kOutOfMemory, "", "cannot search a folder: Out of memory"}),
    test::CaseName());

struct EscapeCase {
    const char* name;
    std::string text;
    std::string shown;
};

class TerminalText : public testing::TestWithParam<EscapeCase> {};

TEST_P(TerminalText, ShowsWhatATerminalWouldActOnEscaped)
{
    EXPECT_EQ(cli::escapedForTerminal(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, TerminalText,
    testing::Values(EscapeCase{"PlainAndUtf8", "/data/K\xC3\xB6ln \xE2\x82\xAC.csv",
                               "/data/K\xC3\xB6ln \xE2\x82\xAC.csv"},
                    EscapeCase{"TitleSequence", "a\x1b]0;owned\x07.csv", "a\\x1b]0;owned\\x07.csv"},
                    EscapeCase{"LineBreaksAndTab", "a\nb\rc\td", "a\\nb\\rc\\td"},
                    EscapeCase{"Backslash", "a\\x1b", "a\\\\x1b"},
                    EscapeCase{"DeleteAndNul", std::string("a\x7f\0b", 4), "a\\x7f\\x00b"},
                    EscapeCase{"C1ControlInUtf8",
                               "a\xC2\x9B"
                               "31mb\xC2\xA0",
                               "a\\xc2\\x9b31mb\xC2\xA0"},
                    EscapeCase{"BytesThatAreNotUtf8", "caf\xE9 \xC3", "caf\\xe9 \\xc3"},
                    EscapeCase{"OverlongAndSurrogate", "\xC0\xAF\xED\xA0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"}),
    test::CaseName());

TEST(FolderArguments, AFolderThatCannotBeSearchedIsReportedAndTheOthersStillTaken)
{
    test::TempFolder tree;
    tree.write("top/a.csv", "");
    tree.write("top/bad/b.csv", "");
    tree.write("top/good/c.csv", "");
    PosixFileSystem real;
    fake::DecoratedFileSystem fileSystem(real);
    fileSystem.searchFailures[tree / "top/bad"] = error::kDeviceIoError;
    CapturedConsole captured;
    cli::ConsoleFailureReporter reporter(captured.console);
    NoEventPump events;
    cli::CommandLine commandLine;
    commandLine.inputs = {tree / "top"};

    const std::vector<std::string> files = cli::inputFilesFor(commandLine, {fileSystem, events, reporter});
    EXPECT_EQ(files, (std::vector<std::string>{tree / "top/a.csv", tree / "top/good/c.csv"}));
    EXPECT_EQ(captured.printed(),
              "delimora-convert: cannot search " + (tree / "top/bad/") + ": Device I/O error\n");
}

}  // namespace
}  // namespace delimora
