// Runs the built delimora-convert on real files.

#include "cli/filereportlines.h"
#include "convert/transform.h"

#include "fakes/program.h"
#include "fakes/tempfolder.h"
#include "fakes/testnames.h"
#include "fakes/xmlcheck.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace delimora {
namespace {

using test::exists;
using test::readFile;

using test::execute;
using test::exitCodeOf;
using Result = test::ProgramResult;
using test::readScreen;
using test::runProgram;

// The path of the built converter, which each test runs as a separate program.
const std::string& kProgram = test::kConverter;

// Runs the converter with the temporary folder as its working directory, so relative arguments and
// outputs resolve inside it.
Result convert(const test::TempFolder& folder, const std::vector<std::string>& arguments)
{
    return runProgram(folder.path(), kProgram, arguments);
}

// Builds one standard-error line as the converter prints it: its name as prefix and a newline at
// the end.
std::string errorLine(const std::string& text)
{
    return "delimora-convert: " + text + "\n";
}

TEST(ConvertCommand, WritesWhatTheWindowWritesBesideEachInput)
{
    test::TempFolder folder;
    const std::string people = "name,age\r\nAnn,31\r\nBob & Co,47\r\n";
    // The literal is split because a hex escape takes every hex digit after it, so "\xDFe" would
    // be read as a single escape. This input holds bytes that are not valid UTF-8.
    const std::string latin = "Gr\xF6\xDF"
                              "e,Preis\n1,\x80 5\n";
    folder.write("people.csv", people);
    folder.write("sub/latin.txt", latin);

    // One relative and one absolute argument; each output lands beside its input with .xml
    // replacing the extension (sub/latin.txt gives sub/latin.xml).
    const Result result = convert(folder, {"people.csv", folder / "sub/latin.txt"});

    EXPECT_EQ(result.exitCode, 0);
    // The summary goes to standard output, and failures and progress go to standard error.
    EXPECT_EQ(result.out, "2 of 2 files converted.\n");
    EXPECT_EQ(result.err, "");  // no progress bar when standard error is no terminal
    EXPECT_EQ(readFile(folder / "people.xml"), convertText(people, XmlLayout{}));
    EXPECT_EQ(readFile(folder / "sub/latin.xml"), convertText(latin, XmlLayout{}));
    // xmllint with --noout only checks that both outputs are well-formed, and its standard error
    // is shown on failure.
    const Result lint =
        runProgram(folder.path(), "/usr/bin/xmllint", {"--noout", "people.xml", "sub/latin.xml"});
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
}

// arguments come before "-o out in.txt"; layout and rowTags are what convertText needs to produce
// the expected document.
struct OptionCase {
    const char* name;
    std::vector<std::string> arguments;
    XmlLayout layout;
    bool rowTags;
};

using delimora::PrintTo;

class ConvertOptions : public testing::TestWithParam<OptionCase> {};

TEST_P(ConvertOptions, ShapeTheDocument)
{
    const auto& c = GetParam();
    test::TempFolder folder;
    // Semicolons, commas and an empty line in one input, so each separator gives different
    // columns.
    const std::string input = "a;b,c\n1;2,3\n\n4;5\n";
    folder.write("in.txt", input);
    folder.makeFolder("out");
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"-o", "out", "in.txt"});

    const Result result = convert(folder, arguments);

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(folder / "out/in.xml"), convertText(input, c.layout, c.rowTags));
    // With -o the output goes only into out, and nothing is written beside the input.
    EXPECT_FALSE(exists(folder / "in.xml"));
    std::string error;
    EXPECT_TRUE(test::parseXmlFile(folder / "out/in.xml", &error)) << error;
}

// Maps the arguments onto XmlLayout's field order: separator, root tag, row tag, header flag.
XmlLayout layout(std::string separator, bool headerRow, std::string xmlTag = "XML",
                 std::string rowTag = "row")
{
    return XmlLayout{std::move(separator), std::move(xmlTag), std::move(rowTag), headerRow};
}

// The separator is accepted as its own argument, attached to -s, after "=", and even empty. "-qs;"
// groups -q with -s and its value. -t and --tab both mean a tab, and --tab after "-s ;" wins. Two
// job options are both accepted without changing the document. --no-row-tags expects the document
// without row tags.
INSTANTIATE_TEST_SUITE_P(
    Options, ConvertOptions,
    testing::Values(OptionCase{"Defaults", {}, layout(",", true), true},
                    OptionCase{"ShortSeparator", {"-s", ";"}, layout(";", true), true},
                    OptionCase{"AttachedShortSeparator", {"-s;"}, layout(";", true), true},
                    OptionCase{"LongSeparatorWithEquals", {"--separator=;"}, layout(";", true), true},
                    OptionCase{"EmptySeparator", {"--separator", ""}, layout("", true), true},
                    OptionCase{"NoHeader", {"--no-header"}, layout(",", false), true},
                    OptionCase{"Tags",
                               {"--root-tag", "Data Set", "--row-tag", "Item"},
                               layout(",", true, "Data Set", "Item"),
                               true},
                    OptionCase{"NoRowTags", {"--no-row-tags", "-q"}, layout(",", true), false},
                    OptionCase{"GroupedShortOptions", {"-qs;"}, layout(";", true), true},
                    OptionCase{"Tab", {"-t"}, layout("\t", true), true},
                    OptionCase{"LongTabAfterASeparator", {"-s", ";", "--tab"}, layout("\t", true), true},
                    OptionCase{"Jobs", {"-j", "3", "--jobs=1"}, layout(",", true), true}),
    test::CaseName());

TEST(ConvertCommand, ReportsEveryFailureWithItsFileAndGoesOn)
{
    test::TempFolder folder;
    folder.write("good.csv", "a\n1");
    folder.write("blocked.csv", "a\n2");
    // The output path blocked.xml is a folder, so writing there fails while its input reads fine.
    folder.makeFolder("blocked.xml");  // the output path is taken by a folder
    folder.write("old.xml", "previous result");

    // A missing file, a write failure and a missing old.txt surround the one good file; the run
    // goes on past each failure.
    const Result result = convert(folder, {"missing.csv", "blocked.csv", "good.csv", "old.txt"});

    EXPECT_EQ(result.exitCode, 1);
    // Failures are reported in argument order, each naming its read or write step and the path.
    EXPECT_EQ(result.err, errorLine("cannot read missing.csv: File not found") +
                              errorLine("cannot write blocked.xml: Path/File access error") +
                              errorLine("cannot read old.txt: File not found"));
    EXPECT_EQ(result.out, "1 of 4 files converted, 3 failed.\n");
    EXPECT_TRUE(exists(folder / "good.xml"));
    // old.txt was never read, so the old.xml beside it keeps its earlier contents.
    EXPECT_EQ(readFile(folder / "old.xml"), "previous result");
    // Only the good output is added; no partial or temporary file is left behind for the failed
    // ones.
    EXPECT_EQ(folder.names(),
              (std::vector<std::string>{"blocked.csv", "blocked.xml", "good.csv", "good.xml", "old.xml"}));
}

TEST(ConvertCommand, LeavesAnInputAloneThatItsOutputWouldReplace)
{
    test::TempFolder folder;
    folder.write("data.xml", "a\n1");
    // data.xml converts to data.xml, so the file is refused and left as it was, with exit code 1.
    const Result result = convert(folder, {"data.xml"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              errorLine("data.xml: was not converted because its result would replace the original file."));
    EXPECT_EQ(readFile(folder / "data.xml"), "a\n1");
}

TEST(ConvertCommand, AnOutputFolderThatIsNoneConvertsNothing)
{
    test::TempFolder folder;
    folder.write("a.csv", "a\n1");
    // A missing output folder and one that is a file are both refused before any conversion; the
    // final names check shows nothing was written.
    const Result missing = convert(folder, {"-o", "nowhere", "a.csv"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, errorLine("nowhere: output folder does not exist"));
    const Result file = convert(folder, {"-o", "a.csv", "a.csv"});
    EXPECT_EQ(file.exitCode, 1);
    EXPECT_EQ(file.err, errorLine("a.csv: output folder is not a folder"));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"a.csv"});
}

struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string message;
};

class ConvertUsage : public testing::TestWithParam<UsageCase> {};

// Every usage error exits with 2, prints its message plus a hint line, and creates no file.
TEST_P(ConvertUsage, IsRefusedWithExitCode2)
{
    test::TempFolder folder;
    folder.write("a.csv", "a\n1");
    const Result result = convert(folder, GetParam().arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err,
              errorLine(GetParam().message) + "Try 'delimora-convert --help' for more information.\n");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"a.csv"});
}

// A value missing at the end of the arguments and a value given to a flag are both refused. The
// unknown option is shown escaped. Standard input named as "-", "/dev/stdin" or "/dev/fd/0" counts
// as the same input, so any two of them are refused. The jobs value is quoted whole ('0', '2x').
INSTANTIATE_TEST_SUITE_P(
    Errors, ConvertUsage,
    testing::Values(
        UsageCase{"NoFiles", {}, "no input files"},
        UsageCase{"UnknownLongOption", {"--bogus", "a.csv"}, "unknown option '--bogus'"},
        UsageCase{"UnknownShortOption", {"-x", "a.csv"}, "unknown option '-x'"},
        UsageCase{"MissingValue", {"a.csv", "--row-tag"}, "option '--row-tag' needs a value"},
        UsageCase{"ValueForAFlag", {"--quiet=yes", "a.csv"}, "option '--quiet' takes no value"},
        UsageCase{"EmptyExtension", {"-e", "", "."}, "option '--extension' needs a non-empty value"},
        UsageCase{"UnknownOptionShownEscaped", {"--\x1b[2J", "a.csv"}, "unknown option '--\\x1b[2J'"},
        UsageCase{"StandardInputTwice", {"-", "a.csv", "-"}, "standard input ('-') can be read only once"},
        UsageCase{
            "StandardInputByTwoNames", {"-", "/dev/stdin"}, "standard input ('-') can be read only once"},
        UsageCase{"StandardInputByANameOfItsDescriptor",
                  {"/dev/fd/0", "a.csv", "-"},
                  "standard input ('-') can be read only once"},
        UsageCase{"OutputFolderStandardOutput",
                  {"-o", "-", "a.csv"},
                  "'-o -' is refused: several documents on one stream are not XML (a FILE '-' "
                  "converts standard input onto standard output)"},
        UsageCase{
            "NoJobs", {"-j", "0", "a.csv"}, "option '--jobs' needs a whole number of at least 1, not '0'"},
        UsageCase{"JobsNotANumber",
                  {"--jobs=2x", "a.csv"},
                  "option '--jobs' needs a whole number of at least 1, not '2x'"}),
    test::CaseName());

TEST(ConvertCommand, HelpVersionAndFilesAfterDoubleDash)
{
    test::TempFolder folder;
    const Result help = convert(folder, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: delimora-convert [options] FILE|FOLDER...\n"));
    const Result version = convert(folder, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.starts_with("delimora-convert "));

    folder.write("-dash.csv", "a\n1");
    // "--" ends the options, so "-dash.csv" is read as a file and converts to "-dash.xml".
    const Result dashed = convert(folder, {"--", "-dash.csv"});
    EXPECT_EQ(dashed.exitCode, 0) << dashed.err;
    EXPECT_TRUE(exists(folder / "-dash.xml"));
}

// A folder argument stands for the files of its tree, taken as a folder dropped on the window's
// list takes them; --extension narrows folders (not files) to one extension, as "Add All" does.
struct FolderCase {
    // outputs lists every output that must exist afterwards; every other candidate checked in the
    // test must not exist.
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> outputs;  // every output that exists afterwards
    std::string summary;
};

class ConvertFolders : public testing::TestWithParam<FolderCase> {};

TEST_P(ConvertFolders, TakeTheFilesOfTheirTree)
{
    const auto& c = GetParam();
    test::TempFolder folder;
    // The tree holds a name starting with "~", hidden files, a hidden folder, a file with no
    // extension, and one file outside data.
    for (const char* input : {"data/a.csv", "data/b.txt", "data/README", "data/sub/c.csv", "data/~lock.csv",
                              "data/.writable.csv", "data/.git/d.csv", "data/.readonly.csv", "loose.txt"})
        folder.write(input, "h\n1\n");
    folder.makeReadOnly("data/.readonly.csv");
    // A link from data/sub back up to data makes a cycle the scan must not loop on.
    folder.makeLink("data/sub/loop", "..");

    const Result result = convert(folder, c.arguments);

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, c.summary);
    // Each candidate output is checked both ways, so an extra output fails the test as surely as a
    // missing one.
    for (const char* output :
         {"data/a.xml", "data/b.xml", "data/README.xml", "data/sub/c.xml", "data/~lock.xml",
          "data/.writable.xml", "data/.git/d.xml", "data/.readonly.xml", "loose.xml"}) {
        const bool expected = std::find(c.outputs.begin(), c.outputs.end(), output) != c.outputs.end();
        EXPECT_EQ(exists(folder / output), expected) << output;
    }
}

// Across these cases, ~lock.csv, .writable.csv and .git/d.csv are never converted and
// .readonly.csv always is. A trailing separator works. -e narrows only folders, so the named
// loose.txt is still converted. Two -e options add up, even when one follows the folder. "*" takes
// every file.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ConvertFolders,
    testing::Values(
        FolderCase{"EveryFileOfTheTree",
                   {"data"},
                   {"data/a.xml", "data/b.xml", "data/README.xml", "data/sub/c.xml", "data/.readonly.xml"},
                   "5 of 5 files converted.\n"},
        FolderCase{"TrailingSeparatorAndAFile",
                   {"loose.txt", "data/"},
                   {"loose.xml", "data/a.xml", "data/b.xml", "data/README.xml", "data/sub/c.xml",
                    "data/.readonly.xml"},
                   "6 of 6 files converted.\n"},
        FolderCase{"OneExtensionForFoldersOnly",
                   {"-e", "csv", "data", "loose.txt"},
                   {"data/a.xml", "data/sub/c.xml", "data/.readonly.xml", "loose.xml"},
                   "4 of 4 files converted.\n"},
        FolderCase{"EveryExtensionGiven",
                   {"-e", "csv", "data", "-e", "txt"},
                   {"data/a.xml", "data/b.xml", "data/sub/c.xml", "data/.readonly.xml"},
                   "4 of 4 files converted.\n"},
        FolderCase{"StarIsEveryFile",
                   {"--extension=*", "data"},
                   {"data/a.xml", "data/b.xml", "data/README.xml", "data/sub/c.xml", "data/.readonly.xml"},
                   "5 of 5 files converted.\n"}),
    test::CaseName());

// Links back up the tree lead to the folder itself, its parent, and the root of the file
// system; none is followed. The extension is one no other file has, so that even a scan that
// follows them converts nothing outside the test's folder.
TEST(ConvertCommand, AFolderArgumentDoesNotFollowLinksUpItsTree)
{
    test::TempFolder folder;
    folder.write("data/a.dlmk", "h\n1\n");
    folder.write("data/sub/b.dlmk", "h\n2\n");
    folder.write("loose.dlmk", "h\n3\n");
    // self, up, top (an absolute link to the test folder) and rootlink to "/" all lead back up the
    // tree.
    folder.makeLink("data/self", ".");
    folder.makeLink("data/up", "..");
    folder.makeLink("data/sub/top", folder.path());
    folder.makeLink("data/rootlink", "/");

    const Result result = convert(folder, {"-e", "dlmk", "data"});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // Only the two files under data are converted; loose.dlmk, reachable only through up or top,
    // is not.
    EXPECT_EQ(result.out, "2 of 2 files converted.\n");
    EXPECT_TRUE(exists(folder / "data/a.xml"));
    EXPECT_TRUE(exists(folder / "data/sub/b.xml"));
    EXPECT_FALSE(exists(folder / "loose.xml"));
}

// On a terminal the converter draws a progress bar on standard error; -q leaves it out, and the
// summary too.
TEST(ConvertCommand, ShowsProgressOnlyOnATerminal)
{
    test::TempFolder folder;
    folder.write("a.csv", "a\n1\n2");
    for (const bool quiet : {false, true}) {
        int terminal = -1;
        // forkpty gives the child a pseudo-terminal as its standard streams, so the converter sees
        // a terminal on standard error.
        const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
        ASSERT_GE(child, 0);
        if (child == 0) {
            // If chdir fails, the child exits with 126 before running the converter.
            if (::chdir(folder.path().c_str()) != 0)
                ::_exit(126);
            execute(kProgram,
                    quiet ? std::vector<std::string>{"-q", "a.csv"} : std::vector<std::string>{"a.csv"});
        }
        // Standard output shares the same terminal, so the screen also shows the summary.
        const std::string screen = readScreen(terminal);
        ::close(terminal);
        EXPECT_EQ(exitCodeOf(child), 0);
        EXPECT_EQ(screen.find("Processing: a.csv") != std::string::npos, !quiet) << screen;
        EXPECT_EQ(screen.find("100%") != std::string::npos, !quiet) << screen;
        // Without -q the file name, "100%" and the summary all appear; with -q none of them do.
        EXPECT_EQ(screen.find("1 of 1 file converted.") != std::string::npos, !quiet) << screen;
    }
}

// A stream gives no size: its bar shows how much has been read instead of a share.
TEST(ConvertCommand, ShowsTheMegabytesReadOfAStream)
{
    test::TempFolder folder;
    // A FIFO has no size, so the converter cannot show a share of the file.
    ASSERT_EQ(::mkfifo((folder / "feed.csv").c_str(), 0600), 0);
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::chdir(folder.path().c_str()) != 0)
            ::_exit(126);
        execute(kProgram, {"-j", "1", "feed.csv"});
    }
    // Opening a FIFO for writing blocks until the converter opens it for reading, so the writing
    // runs on its own thread while this one reads the screen.
    std::thread writer([&] {
        const int pipe = ::open((folder / "feed.csv").c_str(), O_WRONLY | O_CLOEXEC);
        std::string block = "a,b\n";
        // The block grows to just over 1 MiB and is written three times, so over 3 MB pass
        // through.
        while (block.size() < (1u << 20))
            block += "12345,abcdef\n";
        for (int round = 0; round < 3; ++round) {
            for (std::string_view rest = block; !rest.empty();) {
                // write may take only part of the rest; the loop goes on from where it stopped and
                // gives up on an error.
                const ssize_t written = ::write(pipe, rest.data(), rest.size());
                if (written <= 0)
                    break;
                rest.remove_prefix(static_cast<std::size_t>(written));
            }
        }
        ::close(pipe);
    });
    // The screen is read before the join, because the converter's output must be drained while the
    // writer is still feeding it.
    const std::string screen = readScreen(terminal);
    writer.join();
    ::close(terminal);
    EXPECT_EQ(exitCodeOf(child), 0) << screen;
    // A stream's bar shows the megabytes read in front of the file name.
    EXPECT_NE(screen.find("MB read] Processing: feed.csv"), std::string::npos) << screen;
    EXPECT_NE(screen.find("1 of 1 file converted."), std::string::npos) << screen;
}

}  // namespace
}  // namespace delimora

namespace delimora {
namespace {

using test::linesOf;

TEST(ConvertQuoted, QuotedOptionReadsQuotedFieldsAndReportsAnUnclosedQuote)
{
    test::TempFolder folder;
    const std::string input = "name,note\n\"Smith, John\",\"two\nlines\"\nAnn,\"open\n";
    folder.write("q.csv", input);

    const Result result = convert(folder, {"--quoted", "q.csv"});

    // An unclosed quote is reported but still leaves exit code 0, and the file is converted.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    XmlLayout layout;
    layout.quoted = true;
    EXPECT_EQ(readFile(folder / "q.xml"), convertText(input, layout));
    EXPECT_EQ(result.err,
              errorLine("q.csv: line 4: a quoted value opens here and is never closed; it runs to the "
                        "end of the file."));
    const auto root = test::parseXmlFile(folder / "q.xml");
    ASSERT_TRUE(root);
    // Parsing the output shows the comma and the line break kept inside their values.
    EXPECT_EQ(test::rowsOf(*root)[0], (test::XmlRow{{"name", "Smith, John"}, {"note", "two\nlines"}}));
}

TEST(ConvertReport, OneJsonLinePerInputInArgumentOrder)
{
    test::TempFolder folder;
    folder.write("good.csv", "First Name,b\n1,2,3\n4\n");
    folder.write("caf\xE9.csv", "a\n\x01x\n");
    folder.write("same.xml", "a\n1\n");

    const Result result = convert(folder, {"--verify", "--report", "report.jsonl", "good.csv", "missing.csv",
                                           "caf\xE9.csv", "same.xml"});

    // Exit code 1 comes from the missing and refused inputs.
    EXPECT_EQ(result.exitCode, 1);
    const std::vector<std::string> lines = linesOf(readFile(folder / "report.jsonl"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(
        lines[0],
        "{\"input\":\"good.csv\",\"output\":\"good.xml\",\"status\":\"converted\",\"encoding\":\"UTF-8\","
        "\"rows\":2,\"columns\":2,\"bytesRead\":21,\"bytesWritten\":" +
            std::to_string(readFile(folder / "good.xml").size()) +
            ",\"renamedColumns\":[{\"from\":\"First Name\",\"to\":\"First_Name\"}],\"changes\":{"
            "\"controlCharactersDropped\":{\"count\":0},\"unpairedSurrogatesReplaced\":{\"count\":0},"
            "\"rowsWithMoreFields\":{\"count\":1,\"line\":2,\"column\":5},"
            "\"rowsWithFewerFields\":{\"count\":1,\"line\":3,\"column\":2},\"unclosedQuote\":{\"count\":0}}"
            "}");
    EXPECT_EQ(lines[1], "{\"input\":\"missing.csv\",\"output\":\"missing.xml\",\"status\":\"failed\","
                        "\"reason\":\"File not found: missing.csv\"}");
    // A file name that is not UTF-8 stays valid JSON.
    EXPECT_NE(
        lines[2].find("{\"input\":\"caf\\udce9.csv\",\"output\":\"caf\\udce9.xml\",\"status\":\"converted\","
                      "\"encoding\":\"UTF-8\""),
        std::string::npos)
        << lines[2];
    EXPECT_NE(lines[2].find("\"controlCharactersDropped\":{\"count\":1,\"line\":2,\"column\":1}"),
              std::string::npos);
    EXPECT_EQ(lines[3], "{\"input\":\"same.xml\",\"output\":\"same.xml\",\"status\":\"refused\","
                        "\"reason\":\"the output would replace the input\"}");
}

TEST(ConvertReport, JsonStringsEscapeWhatJsonCannotHold)
{
    EXPECT_EQ(cli::jsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\u000a\\u0001\"");
    EXPECT_EQ(cli::jsonString("\xC3\xA9\xE9\xF0\x9F\x98\x80\xF0\x9F"),
              "\"\xC3\xA9\\udce9\xF0\x9F\x98\x80\\udcf0\\udc9f\"");
}

// Outputs as the conversion wrote them pass; any change a parser can see fails.
class OutputCheck : public testing::TestWithParam<bool> {};

// checkOutputFile returns "" when the file matches what was written, and a message naming the
// difference otherwise.
TEST_P(OutputCheck, FindsEveryDifferenceFromWhatWasWritten)
{
    const bool rowTags = GetParam();
    test::TempFolder folder;
    XmlLayout layout;
    layout.quoted = true;
    FileReport report;
    // The input covers a quoted CR LF, an ampersand, bytes that are not UTF-8, an empty quoted
    // value and a short row.
    const std::string input = "a,b\n\"1\r\n2\",x & y\n\xE9t\xE9,\"\"\n3\n";
    // convertText fills report with what it wrote, which checkOutputFile compares against.
    const std::string document = convertText(input, layout, rowTags, kDefaultReadBlockSize, &report);
    const std::string path = folder.write("out.xml", document);
    EXPECT_EQ(cli::checkOutputFile(path, report, rowTags), "");

    // Replaces the first occurrence of from, rewrites the file and checks it again; the EXPECT_NE
    // makes sure the edit really happened.
    const auto changed = [&](const std::string& from, const std::string& to) {
        std::string altered = document;
        const auto at = altered.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        altered.replace(at, from.size(), to);
        folder.write("out.xml", altered);
        return cli::checkOutputFile(path, report, rowTags);
    };
    // A parser turns a raw CR into a line feed, so the value read back no longer matches the
    // escaped &#13;.
    EXPECT_EQ(changed("&#13;", "\r"), "the values read back from the output differ from those written");
    EXPECT_EQ(changed("x &amp; y", "x &amp;y"),
              "the values read back from the output differ from those written");
    // A renamed opening tag no longer matches its closing tag, so the check reports a parse
    // failure along with the parser's message.
    EXPECT_EQ(changed("<b>", "<c>")
                  .rfind("the output is not well-formed XML: Opening and ending tag mismatch: c", 0),
              0u);
    EXPECT_NE(changed("</XML>", ""), "");
    EXPECT_NE(changed("<a>3</a>", "<a>3</a><a></a>"), "");
    if (rowTags) {
        // Row elements are compared by name too.
        std::string renamed = document;
        // Renames both opening and closing row tags, so the document stays well-formed and only
        // the element names differ.
        for (std::size_t at = 0; (at = renamed.find("row>", at)) != std::string::npos;)
            renamed.replace(at, 4, "rox>");
        folder.write("out.xml", renamed);
        EXPECT_EQ(cli::checkOutputFile(path, report, rowTags),
                  "the values read back from the output differ from those written");
    }
}

// Runs each check once without row tags and once with them.
INSTANTIATE_TEST_SUITE_P(RowTags, OutputCheck, testing::Bool());

}  // namespace
}  // namespace delimora
