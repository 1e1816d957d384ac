/*
 * Checks the command-line wording of failures, terminal-escaped names, run events and folder
 * arguments that cannot be searched. Each test prints through a CapturedConsole and reads back the
 * whole temporary file, so every expected string carries the "delimora-convert: " prefix and the
 * newline the console adds. Run events go through cli::ConsoleRunWords: some become standard-error
 * lines, and the rest become text and values on a fake::FakeProgress bar, which are checked apart
 * from what was printed. The last two tests drive a real ConversionRun and cli::inputFilesFor over
 * a temporary tree.
 */
#include "cli/console.h"
#include "cli/inputs.h"
#include "convert/conversionrun.h"
#include "convert/filenotes.h"
#include "convert/stepfailure.h"
#include "filelist/addfolder.h"
#include "platform/eventpump.h"
#include "platform/posix/posixfilesystem.h"

#include "fakes/fakefilesystem.h"
#include "fakes/fakeplatform.h"
#include "fakes/tempfolder.h"
#include "fakes/testnames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace delimora {
namespace {

// A console that writes into a temporary file instead of standard error.
struct CapturedConsole {
    // Closing through the deleter removes the unnamed file tmpfile made. This member must stay
    // declared above console, because members are built in declaration order and console takes
    // file.get().
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{std::tmpfile(), &std::fclose};
    cli::Console console{false, file.get()};

    // Rewinds to the start, so the result is everything printed since construction, not just what
    // came since an earlier call. Each test calls it once, after the code under test has finished
    // printing.
    std::string printed()
    {
        std::rewind(file.get());
        std::string text;
        char block[4096];
        // fread returns 0 at end of file, which ends the loop; only got bytes are appended,
        // because the last block is partial (5000 bytes arrive as 4096, then 904).
        while (const std::size_t got = std::fread(block, 1, sizeof block, file.get()))
            text.append(block, got);
        return text;
    }
};

// where and step choose the wording, number is the error code, path is the failing path, and
// printed is the expected line without its prefix and newline.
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
    // The reporter gets the failure together with its location and step, which decide whether it
    // reads "cannot read", "cannot write", "cannot search" or keeps the step number.
    reporter.reportFailure(Failure(c.number, c.path), c.where, c.step);
    EXPECT_EQ(captured.printed(), std::string("delimora-convert: ") + c.printed + "\n");
}

// A scan location built from kScanPrefix, used to show that it is worded like a folder argument.
constexpr ProcedureLocation kFolderScan{kScanPrefix, "AddFolder", "GetSubDirectories2016"};

// The read and write steps of a run name their verb, any other step of the run keeps "(step N)"
// after the message, both folder locations drop the step for "cannot search", and an empty path
// becomes "a folder".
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

// text holds the raw bytes, and shown is what escapedForTerminal must return.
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

// Valid UTF-8 passes unchanged. Newline, CR and tab become \n, \r and \t; other control bytes
// become lowercase \xNN. A backslash is doubled, so a literal "\x1b" cannot pass for an escape.
// The UTF-8 form of a C1 control (C2 9B) is escaped byte by byte while C2 A0 is kept. Stray,
// truncated, overlong and surrogate sequences are escaped per byte. The NUL case passes a length
// of 4 because the literal would otherwise stop at the NUL.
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

// count and line are copied into the event; printed is the expected text, and "" means nothing may
// be printed.
struct EventCase {
    const char* name;
    RunEvent::Kind kind;
    std::string input;
    int count;
    std::uint64_t line;
    const char* printed;  // what standard error shows, "" for nothing
};

class ConsoleRunEvents : public testing::TestWithParam<EventCase> {};

// The command line words a run's events itself: the lines are those it has always printed, and
// no window text ("Done.", a paragraph break in a message) reaches them.
TEST_P(ConsoleRunEvents, AreWordedForTheCommandLine)
{
    const EventCase& c = GetParam();
    CapturedConsole captured;
    fake::FakeProgress bar;
    cli::ConsoleRunWords words(captured.console, bar);
    RunEvent event(c.kind, c.input);
    event.count = c.count;
    // Every case uses column 7, which is where "(column 7)" in the names-cut lines comes from.
    event.column = 7;
    event.line = c.line;
    words.happened(event);
    // *c.printed is false only for "", and then standard error must stay empty.
    EXPECT_EQ(captured.printed(), *c.printed ? "delimora-convert: " + std::string(c.printed) + "\n" : "");
    // None of these events may put text on the bar.
    EXPECT_TRUE(bar.texts.empty());
}

// A count of 1 gives the singular sentence and 3 gives the plural with "the first in". Carriage
// returns in a name are printed escaped. PassedOver and Finished print nothing.
INSTANTIATE_TEST_SUITE_P(
    Lines, ConsoleRunEvents,
    testing::Values(
        EventCase{"ResultWouldReplaceTheInput", RunEvent::Kind::WouldReplaceInput, "in/a.xml", 0, 0,
                  "in/a.xml: was not converted because its result would replace the original file."},
        EventCase{"ANameWithCarriageReturnsIsShownEscaped", RunEvent::Kind::WouldReplaceInput,
                  "in/a\r\rb.xml", 0, 0,
                  "in/a\\r\\rb.xml: was not converted because its result would replace the original file."},
        EventCase{"OneNameCut", RunEvent::Kind::NamesCut, "in/a.csv", 1, 0,
                  "in/a.csv: has a column name longer than XML parsers accept (column 7); it was cut to "
                  "50,000 bytes."},
        EventCase{"SeveralNamesCut", RunEvent::Kind::NamesCut, "in/a.csv", 3, 0,
                  "in/a.csv: has 3 column names longer than XML parsers accept (the first in column 7); they "
                  "were cut to 50,000 bytes."},
        EventCase{"UnclosedQuote", RunEvent::Kind::UnclosedQuote, "q.csv", 0, 4,
                  "q.csv: line 4: a quoted value opens here and is never closed; it runs to the end of the "
                  "file."},
        EventCase{"NoFilesAdded", RunEvent::Kind::NoFilesAdded, "", 0, 0, "No files added."},
        EventCase{"FolderMissing", RunEvent::Kind::FolderMissing, "", 0, 0,
                  "Folder does not exist. Please select another folder."},
        EventCase{"PassedOverIsLeftToTheSummary", RunEvent::Kind::PassedOver, "in/a.xml", 0, 0, ""},
        EventCase{"TheEndIsLeftToTheSummary", RunEvent::Kind::Finished, "", 0, 0, ""}),
    test::CaseName());

TEST(ConsoleRunEvents, AFileNoteIsOneLine)
{
    CapturedConsole captured;
    fake::FakeProgress bar;
    cli::ConsoleRunWords words(captured.console, bar);
    FileNote note;
    note.kind = FileNote::Kind::ResultReplaced;
    note.input = "d2/a.csv";
    note.output = "out/a.xml";
    note.replacedInput = "d1/a.csv";
    RunEvent event(RunEvent::Kind::Note, note.input);
    // The event only points at the note, so note must live until happened returns; here both are
    // on the stack of this test.
    event.note = &note;
    words.happened(event);
    EXPECT_EQ(
        captured.printed(),
        "delimora-convert: out/a.xml: the result of d1/a.csv was replaced by the result of d2/a.csv.\n");
}

// The bar shows the file by its name and the share the run gives; when the list is done it
// shows nothing more, so a line printed after it draws no stale bar.
TEST(ConsoleRunEvents, ProgressGoesToTheBarInItsOwnWords)
{
    CapturedConsole captured;
    fake::FakeProgress bar;
    cli::ConsoleRunWords words(captured.console, bar);
    // The bar names the file by its last path part: "/data/in/a b.csv" shows as "a b.csv".
    words.happened(RunEvent(RunEvent::Kind::FileStarted, "/data/in/a b.csv"));
    RunEvent progress(RunEvent::Kind::Progress);
    progress.percent = 40;
    words.happened(progress);
    // ListDone empties the bar text, which is the trailing "" in the expected texts.
    words.happened(RunEvent(RunEvent::Kind::ListDone));
    EXPECT_EQ(bar.texts, (std::vector<std::string>{"Processing: a b.csv", ""}));
    EXPECT_EQ(bar.values, std::vector<double>{40});
    EXPECT_EQ(captured.printed(), "");
}

// A whole run told to the console: a refused file, a converted one with an unclosed quote, and
// the end of the run, which the summary line tells instead of "Done.".
TEST(ConsoleRunEvents, ARunPrintsTheLinesTheCommandLineHasAlwaysPrinted)
{
    test::TempFolder tree;
    // Converting in/a.xml would write in/a.xml itself, so this file is refused.
    const std::string refused = tree.write("in/a.xml", "x\n1\n");
    const std::string quoted = tree.write("in/q.csv", "v\n1\n\"open\n2\n");
    PosixFileSystem fileSystem;
    CapturedConsole captured;
    fake::FakeProgress bar;
    cli::ConsoleRunWords words(captured.console, bar);
    cli::ConsoleFailureReporter failures(captured.console);
    NoEventPump events;
    cli::FileList list({refused, quoted});
    cli::CommandLine commandLine;
    // Quoted reading is switched on, the mode in which the unclosed quote is reported.
    commandLine.quoted = true;
    cli::CommandLineOptions options(commandLine);
    cli::NoPointer pointer;
    ConversionRun run(ConversionPlatform{fileSystem, words, failures, events, list, options, pointer});
    run.convertAll();
    EXPECT_EQ(
        captured.printed(),
        "delimora-convert: " + refused +
            ": was not converted because its result would replace the original file.\n"
            "delimora-convert: " +
            quoted +
            ": line 3: a quoted value opens here and is never closed; it runs to the end of the file.\n");
    // The bar shows one text per file, in list order, and is emptied at the end.
    EXPECT_EQ(bar.texts, (std::vector<std::string>{"Processing: a.xml", "Processing: q.csv", ""}));
    EXPECT_EQ(run.lastSummary().converted, 1);
    EXPECT_EQ(run.lastSummary().refused, 1);
}

TEST(FolderArguments, AFolderThatCannotBeSearchedIsReportedAndTheOthersStillTaken)
{
    test::TempFolder tree;
    tree.write("top/a.csv", "");
    tree.write("top/bad/b.csv", "");
    tree.write("top/good/c.csv", "");
    PosixFileSystem real;
    fake::DecoratedFileSystem fileSystem(real);
    // Searching top/bad fails with a device I/O error, while every other call goes to the real
    // file system.
    fileSystem.searchFailures[tree / "top/bad"] = error::kDeviceIoError;
    CapturedConsole captured;
    cli::ConsoleFailureReporter reporter(captured.console);
    NoEventPump events;
    cli::CommandLine commandLine;
    commandLine.inputs = {tree / "top"};

    // The failing folder is reported and skipped, so b.csv is missing from the result while a.csv
    // and good/c.csv keep their order.
    const std::vector<std::string> files = cli::inputFilesFor(commandLine, {fileSystem, events, reporter});
    EXPECT_EQ(files, (std::vector<std::string>{tree / "top/a.csv", tree / "top/good/c.csv"}));
    // The reported path of the folder ends with a separator.
    EXPECT_EQ(captured.printed(),
              "delimora-convert: cannot search " + (tree / "top/bad/") + ": Device I/O error\n");
}

}  // namespace
}  // namespace delimora
