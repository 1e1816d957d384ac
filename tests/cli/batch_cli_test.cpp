// The built delimora-convert on a batch of real files: it tells what a conversion left out or
// replaced, passes over its own results in the folders it scans, passes over preambles and
// comments, and finds each file's layout when asked to.

#include "convert/transform.h"

#include "fakes/program.h"
#include "fakes/tempfolder.h"
#include "fakes/testnames.h"

#include <gtest/gtest.h>

namespace delimora {
namespace {

using test::readFile;

// Runs the converter with the folder as its working directory, so the relative names in arguments
// and messages resolve inside it.
test::ProgramResult convert(const test::TempFolder& folder, const std::vector<std::string>& arguments)
{
    return test::runProgram(folder.path(), test::kConverter, arguments);
}

using test::linesOf;

TEST(ConvertNotes, ValuesLeftOutAreToldOnStandardErrorAlsoWhenQuiet)
{
    test::TempFolder folder;
    // Without --quoted, the comma inside each quoted name splits it, so rows 2 and 4 have three
    // fields for two columns.
    const std::string quoted = "name,age\n\"Smith, John\",42\nAnn,31\n\"Doe, Jane\",40\n";
    const std::string longRow = "a,b\n1,2\n3,4,5\n";
    folder.write("quoted.csv", quoted);
    folder.write("long.csv", longRow);
    // fine.csv fits its columns, so it adds no line to standard error.
    folder.write("fine.csv", "a,b\n1,2\n");

    // The same notes must reach standard error with or without -q. Only the summary on standard
    // output is silenced.
    for (const bool quiet : {false, true}) {
        std::vector<std::string> arguments = {"quoted.csv", "long.csv", "fine.csv"};
        if (quiet)
            arguments.insert(arguments.begin(), "-q");
        const test::ProgramResult result = convert(folder, arguments);

        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, quiet ? "" : "3 of 3 files converted.\n");
        EXPECT_EQ(result.err,
                  "delimora-convert: quoted.csv: 2 rows have more fields than there are columns; their extra "
                  "values were left out (the first on line 2). Fields begin with a quotation mark: try "
                  "--quoted.\n"
                  "delimora-convert: long.csv: 1 row has more fields than there are columns; its extra "
                  "values were left out (line 3).\n");
        // The bytes are what they always were.
        EXPECT_EQ(readFile(folder / "quoted.xml"), convertText(quoted, XmlLayout{}));
        EXPECT_EQ(readFile(folder / "long.xml"), convertText(longRow, XmlLayout{}));
    }

    // Read as quoted fields, the rows fit.
    const test::ProgramResult result = convert(folder, {"--quoted", "quoted.csv"});
    EXPECT_EQ(result.err, "");
}

// Without --encoding and --verify, a file of UTF-8 text that one stray byte made Windows-1252,
// and a value too long for parsers with their default limits, are told; the bytes stay.
TEST(ConvertNotes, Utf8ReadAsWindows1252AndLongValuesAreToldOnStandardErrorAlsoWhenQuiet)
{
    test::TempFolder folder;
    const std::string mixed = "name,city\nMoukoum\xC3\xA9,Bo\nAnn,Z\xFCrich\n";
    // latin.csv holds no UTF-8 sequence at all, so reading it as Windows-1252 draws no note.
    const std::string latin = "name\nZ\xFCrich\n";
    // 10,000,001 bytes is one more than the 10000000 limit the note names.
    const std::string longValue = "a,b\n1," + std::string(10'000'001, 'x') + "\n";
    folder.write("mixed.csv", mixed);
    folder.write("latin.csv", latin);
    folder.write("long.csv", longValue);

    for (const bool quiet : {false, true}) {
        std::vector<std::string> arguments = {"mixed.csv", "latin.csv", "long.csv"};
        if (quiet)
            arguments.insert(arguments.begin(), "-q");
        const test::ProgramResult result = convert(folder, arguments);

        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(
            result.err,
            "delimora-convert: mixed.csv: read as Windows-1252 because of byte 0xFC at line 3, column 6; "
            "--encoding utf-8 keeps its UTF-8 text\n"
            "delimora-convert: long.csv: 1 value is longer than 10000000 bytes (line 2). It was written "
            "whole, as cutting would lose data; XML parsers with their default limits refuse text that "
            "long.\n");
        EXPECT_EQ(readFile(folder / "mixed.xml"), convertText(mixed, XmlLayout{}));
        // The stray byte reaches the result unchanged.
        EXPECT_NE(readFile(folder / "mixed.xml").find("Z\xFCrich"), std::string::npos);
        EXPECT_EQ(readFile(folder / "long.xml"), convertText(longValue, XmlLayout{}));
    }

    // Read as the note says, the file keeps its text, and nothing is left to tell.
    const test::ProgramResult result = convert(folder, {"--encoding", "utf-8", "mixed.csv", "latin.csv"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    // The two UTF-8 bytes of the accented letter are kept as they were.
    EXPECT_NE(readFile(folder / "mixed.xml").find("Moukoum\xC3\xA9"), std::string::npos);
}

// A nightly job over a folder: the second run finds the results of the first.
TEST(ConvertReruns, PassOverTheResultsFoundInAFolderButRefuseANamedOne)
{
    test::TempFolder folder;
    folder.write("data/a.csv", "a\n1\n");
    folder.write("data/sub/b.csv", "b\n2\n");

    // The first run writes data/a.xml and data/sub/b.xml beside their inputs.
    const test::ProgramResult first = convert(folder, {"data"});
    EXPECT_EQ(first.exitCode, 0) << first.err;
    const test::ProgramResult second = convert(folder, {"--report", "report.jsonl", "data"});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.err, "");
    // The second run finds four files in the scan and passes over the two results of the first
    // run.
    EXPECT_EQ(second.out, "2 of 4 files converted, 2 passed over (results of this conversion).\n");
    // The report has one JSON line per file found, the passed-over ones included.
    const std::vector<std::string> lines = linesOf(readFile(folder / "report.jsonl"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "{\"input\":\"data/a.xml\",\"output\":\"data/a.xml\",\"status\":\"skipped\","
                        "\"reason\":\"a result of this conversion, found in a folder\"}");

    // A result named on the command line is refused rather than passed over, and that refusal
    // makes the exit code 1.
    const test::ProgramResult named = convert(folder, {"-q", "data", "data/a.xml"});
    EXPECT_EQ(named.exitCode, 1);
    EXPECT_EQ(named.err, "delimora-convert: data/a.xml: was not converted because its result would replace "
                         "the original file.\n");
}

// Runs with each -j value given by INSTANTIATE_TEST_SUITE_P below.
class Collisions : public testing::TestWithParam<const char*> {};

// The later input wins, as it always did, whatever the number of jobs; the note and the
// report say whose result it replaced.
TEST_P(Collisions, AreToldWithTheInputWhoseResultWasReplaced)
{
    test::TempFolder folder;
    folder.write("d1/a.csv", "from\nd1\n");
    folder.write("d2/a.csv", "from\nd2\n");
    folder.write("d3/a.txt", "from\nd3\n");
    folder.write("d3/b.csv", "from\nb\n");
    folder.makeFolder("out");

    // d1/a.csv, d2/a.csv and d3/a.txt all map to out/a.xml. The argument order decides that
    // d3/a.txt writes last.
    const test::ProgramResult result =
        convert(folder, {"-j", GetParam(), "-o", "out", "--report", "report.jsonl", "d1/a.csv", "d3/b.csv",
                         "d2/a.csv", "d3/a.txt"});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "4 of 4 files converted.\n");
    // Each of the two replacements draws one note, naming the earlier input and the later one.
    EXPECT_EQ(result.err, "delimora-convert: out/a.xml: the result of d1/a.csv was replaced by the result of "
                          "d2/a.csv.\n"
                          "delimora-convert: out/a.xml: the result of d2/a.csv was replaced by the result of "
                          "d3/a.txt.\n");
    // Only d3's row survives. The expected bytes show CR LF line ends, one space of indent per
    // level and no final line break.
    EXPECT_EQ(readFile(folder / "out/a.xml"), "<XML>\r\n <row>\r\n  <from>d3</from>\r\n </row>\r\n</XML>");
    const std::vector<std::string> lines = linesOf(readFile(folder / "report.jsonl"));
    ASSERT_EQ(lines.size(), 4u);
    // The first two report lines are d1/a.csv, which replaced nothing, and d3/b.csv, which writes
    // its own b.xml.
    EXPECT_EQ(lines[0].find("replacedResultOf"), std::string::npos);
    EXPECT_EQ(lines[1].find("replacedResultOf"), std::string::npos);
    EXPECT_NE(lines[2].find(",\"status\":\"converted\",\"replacedResultOf\":\"d1/a.csv\","),
              std::string::npos)
        << lines[2];
    EXPECT_NE(lines[3].find(",\"replacedResultOf\":\"d2/a.csv\","), std::string::npos) << lines[3];
}

// With three jobs, conversions can finish out of order, yet the same input must win as with one
// job.
INSTANTIATE_TEST_SUITE_P(Jobs, Collisions, testing::Values("1", "3"));

TEST(ConvertLayouts, DetectFindsEachFilesLayoutAndTheReportSaysWhich)
{
    test::TempFolder folder;
    const std::string quoted = "name,city\n\"Smith, John\",\"Springfield, IL\"\n";
    const std::string prices = "# price list\nitem;price\nTea;1,50\n";
    const std::string single = "name\nAnn\n";
    folder.write("in/quoted.csv", quoted);
    folder.write("in/prices.txt", prices);
    folder.write("in/single.txt", single);

    const test::ProgramResult result =
        convert(folder, {"--detect", "--comment", "#", "-s", "|", "--report", "report.jsonl", "in"});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    XmlLayout quotedComma;
    quotedComma.quoted = true;
    EXPECT_EQ(readFile(folder / "in/quoted.xml"), convertText(quoted, quotedComma));
    XmlLayout semicolon;
    semicolon.separator = ";";
    // Detection skips the "#" line and picks ";", so "1,50" stays one field. The result equals
    // converting the two remaining lines with that layout.
    EXPECT_EQ(readFile(folder / "in/prices.xml"), convertText("item;price\nTea;1,50\n", semicolon));
    const std::vector<std::string> lines = linesOf(readFile(folder / "report.jsonl"));
    ASSERT_EQ(lines.size(), 3u);
    // The report line for prices.txt records the detected encoding, separator and quoting.
    EXPECT_NE(lines[0].find("\"encoding\":\"UTF-8\",\"separator\":\";\",\"quoted\":false,"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("\"separator\":\",\",\"quoted\":true,"), std::string::npos) << lines[1];
    // Nothing fits a one-column file: the typed separator is used.
    EXPECT_NE(lines[2].find("\"separator\":\"|\",\"quoted\":false,"), std::string::npos) << lines[2];
}

TEST(ConvertLayouts, SkipLinesAndCommentPassOverTheFilesLines)
{
    test::TempFolder folder;
    // The first two lines are a preamble for --skip-lines. Both "#" lines are comments, including
    // the one after the header row.
    folder.write("data.csv", "Exported 2024-05-01\nby the shop\n# columns:\nitem,price\n# none yet\nTea,2\n");

    const test::ProgramResult result = convert(folder, {"--skip-lines", "2", "--comment=#", "data.csv"});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(folder / "data.xml"), convertText("item,price\nTea,2\n", XmlLayout{}));

    // A non-numeric count, a negative count and an empty comment marker are each refused as bad
    // arguments.
    for (const std::vector<std::string>& wrong : {std::vector<std::string>{"--skip-lines", "two", "data.csv"},
                                                  {"--skip-lines=-1", "data.csv"},
                                                  {"--comment", "", "data.csv"}}) {
        const test::ProgramResult refused = convert(folder, wrong);
        // Exit code 2 marks a bad argument, apart from the 1 of a refused file above.
        EXPECT_EQ(refused.exitCode, 2) << wrong[0];
    }
}

}  // namespace
}  // namespace delimora
