// Lines passed over (--skip-lines, --comment) and the layout found per file (--detect).

#include "convert/layoutdetection.h"
#include "convert/memoryfiles.h"
#include "convert/transform.h"

#include "fakes/quietpacing.h"
#include "fakes/testnames.h"

#include <gtest/gtest.h>

namespace delimora {
namespace {

using test::QuietPacing;

struct Converted {
    std::string document;
    TransformNotes notes;
    FileReport report;
};

Converted convertWith(const std::string& input, const XmlLayout& layout, std::size_t block)
{
    QuietPacing pacing;
    TextToXml transform(layout, pacing, block);
    Converted converted;
    transform.setReport(&converted.report);
    transform.convert([&] { return std::make_unique<MemoryInput>(input); },
                      [&] { return std::make_unique<StringOutput>(converted.document); });
    converted.notes = transform.notes();
    return converted;
}

struct PassOverCase {
    const char* name;
    std::string input;
    std::uint64_t skipLines;
    std::string comment;
    bool quoted;
    std::string withoutThoseLines;  // the same file without the lines passed over
    std::uint64_t longRowLine;      // the file's line of the first row with more fields; 0: none
};

void PrintTo(const PassOverCase& c, std::ostream* out)
{
    *out << c.name;
}

class PassedOverLines : public testing::TestWithParam<PassOverCase> {};

TEST_P(PassedOverLines, AreLeftOutAndTheRestConvertsAsAlone)
{
    const PassOverCase& c = GetParam();
    XmlLayout layout;
    layout.quoted = c.quoted;
    XmlLayout plain = layout;
    layout.skipLines = c.skipLines;
    layout.comment = c.comment;
    for (const std::size_t block : {std::size_t{2}, std::size_t{5}, kDefaultReadBlockSize}) {
        SCOPED_TRACE("block " + std::to_string(block));
        const Converted converted = convertWith(c.input, layout, block);
        EXPECT_EQ(converted.document, convertText(c.withoutThoseLines, plain));
        // Lines are counted as the file's lines, passed over or not.
        EXPECT_EQ(converted.notes.firstLongRowLine, c.longRowLine);
        EXPECT_EQ(converted.report.longRows.line, c.longRowLine);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, PassedOverLines,
    testing::Values(PassOverCase{"FirstLinesSkipped", "Sales report\nMade 2024\na,b\n1,2\n3,4,5\n", 2, "",
                                 false, "a,b\n1,2\n3,4,5\n", 5},
                    PassOverCase{"CommentsBeforeAndAfterTheHeader", "# made by x\na,b\n# inside\n1,2,3\n#\n",
                                 0, "#", false, "a,b\n1,2,3\n", 4},
                    PassOverCase{"CommentLongerThanAReadBlock", "####x\na,b\n####\n1,2\n###,not\n", 0, "####",
                                 false, "a,b\n1,2\n###,not\n", 0},
                    PassOverCase{"BothTogether", "Title\n; note\na;b\n", 1, ";", false, "a;b\n", 0},
                    PassOverCase{"MoreLinesSkippedThanTheFileHas", "a,b\n1,2\n", 5, "", false, "", 0},
                    PassOverCase{"QuotedCommentLines", "# c\na,b\n# d\n\"x\",\"1,2\"\n", 0, "#", true,
                                 "a,b\n\"x\",\"1,2\"\n", 0},
                    PassOverCase{"AValueSpanningLinesIsNotCut", "a,b\n\"x\n# kept\",2,3\n# gone\n", 0, "#",
                                 true, "a,b\n\"x\n# kept\",2,3\n", 3},
                    PassOverCase{"QuotedFirstLinesSkipped", "\"Title, long\nstill\"\na,b\n1,2\n", 2, "", true,
                                 "a,b\n1,2\n", 0}),
    test::CaseName());

struct DetectCase {
    const char* name;
    std::string input;
    std::string separator;  // found, or the typed "," when none fits
    bool quoted;
};

void PrintTo(const DetectCase& c, std::ostream* out)
{
    *out << c.name;
}

class DetectedLayouts : public testing::TestWithParam<DetectCase> {};

// Found per file, the layout converts the file as the options naming it would.
TEST_P(DetectedLayouts, ConvertAsTheNamedLayoutWould)
{
    const DetectCase& c = GetParam();
    XmlLayout detect;
    detect.detect = true;
    XmlLayout named;
    named.separator = c.separator;
    named.quoted = c.quoted;
    for (const std::size_t block : {std::size_t{3}, kDefaultReadBlockSize}) {
        const Converted converted = convertWith(c.input, detect, block);
        EXPECT_EQ(converted.document, convertText(c.input, named)) << "block " << block;
        EXPECT_TRUE(converted.report.layoutDetected);
        EXPECT_EQ(converted.report.separator, c.separator);
        EXPECT_EQ(converted.report.quoted, c.quoted);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, DetectedLayouts,
    testing::Values(
        DetectCase{"Comma", "name,age\nAnn,31\nBob,47\n", ",", false},
        DetectCase{"SemicolonWithDecimalCommas", "item;price;qty\nTea;1,50;2\nCake;2,25;10\nJam;3;1\n", ";",
                   false},
        DetectCase{"TabWithCommasInValues", "id\tname\n1\tSmith, John\n2\tDoe, Jane\n", "\t", false},
        DetectCase{"Pipe", "a|b|c\n1|2|3\n", "|", false},
        DetectCase{"QuotedCommas", "name,city\r\n\"Smith, John\",\"Springfield, IL\"\r\nAnn,Paris\r\n", ",",
                   true},
        DetectCase{"QuotedSemicolonsAndLineBreaks", "a;b\n\"x;y\";\"two\nlines\"\n\"p\";q\n", ";", true},
        DetectCase{"OneColumnKeepsTheTypedSeparator", "name\nAnn\nBob\n", ",", false},
        DetectCase{"TitleFirstLine",
                   "Monthly sales, all regions\nregion;month;sales\nNorth;Jan;10\nSouth;Jan;12\n", ";",
                   false},
        DetectCase{"TieGoesToTheEarlierCandidate", "a,b;c\n", ",", false},
        DetectCase{"QuoteInsideAValueIsNoQuotedField", "a,b\nx,5\"\n", ",", false},
        DetectCase{"Utf16IsDecodedFirst",
                   std::string("\xFF\xFE"
                               "a\0;\0b\0\n\0"
                               "1\0;\0"
                               "2\0\n\0",
                               18),
                   ";", false}),
    test::CaseName());

TEST(DetectLayout, LeavesOutACutLastLineAndTheLinesPassedOver)
{
    // Whole, the comma lines tie with the semicolon ones and win; cut, the last one does not count.
    const std::string text = "a;b\n1;2\n3,4\n5,6";
    EXPECT_EQ(detectLayout(text, true, 0, "", ",").separator, ",");
    EXPECT_EQ(detectLayout(text, false, 0, "", ",").separator, ";");
    // A preamble of commas outweighs a short table, unless it is passed over.
    const std::string preamble = "# a,b\n# c,d\n# e,f\nx|y\n1|2\n";
    EXPECT_EQ(detectLayout(preamble, true, 0, "", ",").separator, ",");
    EXPECT_EQ(detectLayout(preamble, true, 0, "#", ",").separator, "|");
    EXPECT_EQ(detectLayout(preamble, true, 3, "", ",").separator, "|");
    // Nothing fits: no separator, and quotes are looked for with the typed one.
    const DetectedLayout none = detectLayout("\"a b\"\nc\n", true, 0, "", ";");
    EXPECT_FALSE(none.separatorFound);
    EXPECT_TRUE(none.quotedFields);
}

}  // namespace
}  // namespace delimora
