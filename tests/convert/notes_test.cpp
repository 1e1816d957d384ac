// What a conversion tells beyond the document: values left out, and the notes of a run.

#include "convert/filenotes.h"
#include "convert/memoryfiles.h"
#include "convert/transform.h"

#include "fakes/testnames.h"

#include <gtest/gtest.h>

namespace delimora {
namespace {

class QuietPacing final : public TransformPacing {
public:
    void pause(std::uint64_t, std::uint64_t) override {}
    bool rowTags() override { return true; }
    void finished(std::uint64_t) override {}
};

struct LongRowCase {
    const char* name;
    std::string input;
    bool quoted;
    bool headerRow;
    std::uint64_t rows;  // rows with more fields than columns
    std::uint64_t line;  // the first of them
    bool quoteOpensField;
};

void PrintTo(const LongRowCase& c, std::ostream* out)
{
    *out << c.name;
}

class LongRows : public testing::TestWithParam<LongRowCase> {};

// The count comes from the writer at no cost to files without such rows; the report counts the
// same rows its own way, so the two must agree, whatever the read block size.
TEST_P(LongRows, AreCountedWithTheirFirstLineAsTheReportCountsThem)
{
    const LongRowCase& c = GetParam();
    for (const std::size_t block : {std::size_t{3}, std::size_t{7}, kDefaultReadBlockSize}) {
        XmlLayout layout;
        layout.quoted = c.quoted;
        layout.headerRow = c.headerRow;
        QuietPacing pacing;
        TextToXml transform(layout, pacing, block);
        FileReport report;
        transform.setReport(&report);
        std::string document;
        transform.convert([&] { return std::make_unique<MemoryInput>(c.input); },
                          [&] { return std::make_unique<StringOutput>(document); });
        SCOPED_TRACE("block " + std::to_string(block));
        EXPECT_EQ(document, convertText(c.input, layout));  // the bytes do not change
        EXPECT_EQ(transform.notes().longRows, c.rows);
        EXPECT_EQ(transform.notes().longRows, report.longRows.count);
        EXPECT_EQ(transform.notes().firstLongRowLine, c.line);
        EXPECT_EQ(transform.notes().firstLongRowLine, report.longRows.line);
        EXPECT_EQ(transform.notes().quoteOpensField, c.quoteOpensField);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, LongRows,
    testing::Values(
        LongRowCase{"NoneWhenEveryRowFits", "a,b\n1,2\n3\n", false, true, 0, 0, false},
        LongRowCase{"PlainRowsAfterBlankLines", "\n\na,b\n1,2,3\n4,5\n6,7,8,9\n", false, true, 2, 4, false},
        LongRowCase{"QuotesSplitAsPlainText", "name,age\r\n\"Smith, John\",42\r\nAnn,31\r\n", false, true, 1,
                    2, true},
        LongRowCase{"QuoteAfterASeparator", "a,b\nx,\"y,z\"\n", false, true, 1, 2, true},
        LongRowCase{"QuoteInsideAFieldIsNoHint", "a,b\nx,y\"z,w\n", false, true, 1, 2, false},
        LongRowCase{"WithoutHeaderTheFirstLineGivesTheColumns", "1,2\n3,4,5\n", false, false, 1, 2, false},
        LongRowCase{"QuotedLineWrittenWhole", "a,b\n\"x,y\",2,3\n", true, true, 1, 2, false},
        LongRowCase{"QuotedRecordSpanningLines", "a,b\n\"x\ny\",2,3\n\"p\nq\",4\n5,6,7\n", true, true, 2, 3,
                    false},
        LongRowCase{"QuotedFileWithPlainLongRow", "a,b\n\"x\",2\n1,2,3\n", true, true, 1, 3, false}),
    test::CaseName());

TEST(FileNotes, NoteLinesSayWhatWasLeftOutAndWhatWasReplaced)
{
    FileNote leftOut;
    leftOut.input = "in/a.csv";
    leftOut.rows = 3;
    leftOut.firstLine = 4;
    EXPECT_EQ(noteLine(leftOut),
              "in/a.csv: 3 rows have more fields than there are columns; their extra values "
              "were left out (the first on line 4).");
    leftOut.rows = 1;
    leftOut.quoteOpensField = true;
    EXPECT_EQ(noteLine(leftOut),
              "in/a.csv: 1 row has more fields than there are columns; its extra values were "
              "left out (line 4). Fields begin with a quotation mark: try --quoted.");

    FileNote replaced;
    replaced.kind = FileNote::Kind::ResultReplaced;
    replaced.input = "d2/a.csv";
    replaced.output = "out/a.xml";
    replaced.replacedInput = "d1/a.csv";
    EXPECT_EQ(noteLine(replaced),
              "out/a.xml: the result of d1/a.csv was replaced by the result of d2/a.csv.");
}

TEST(FileNotes, TheRunsMessageListsTenFilesOfEachKindAndCountsTheRest)
{
    RunNotes notes;
    EXPECT_TRUE(notes.empty());
    for (int file = 1; file <= 12; ++file) {
        FileNote note;
        note.input = "/in/" + std::to_string(file) + ".csv";
        note.rows = file == 1 ? 1 : 5;
        note.firstLine = 2;
        note.quoteOpensField = file == 12;  // beyond the ten listed: no hint for it
        notes.fileNote(note);
    }
    FileNote replaced;
    replaced.kind = FileNote::Kind::ResultReplaced;
    replaced.input = "/d2/a.csv";
    replaced.output = "/out/a.xml";
    replaced.replacedInput = "/d1/a.csv";
    notes.fileNote(replaced);
    notes.passedOver();
    notes.passedOver();

    EXPECT_EQ(notes.message(),
              "Values were left out of 12 files: rows with more fields than there are columns.\r"
              "/in/1.csv (1 row, line 2)\r/in/2.csv (5 rows, the first on line 2)\r"
              "/in/3.csv (5 rows, the first on line 2)\r/in/4.csv (5 rows, the first on line 2)\r"
              "/in/5.csv (5 rows, the first on line 2)\r/in/6.csv (5 rows, the first on line 2)\r"
              "/in/7.csv (5 rows, the first on line 2)\r/in/8.csv (5 rows, the first on line 2)\r"
              "/in/9.csv (5 rows, the first on line 2)\r/in/10.csv (5 rows, the first on line 2)\r"
              "and 2 more\r\r"
              "1 result was replaced by the result of a later file of the same name:\r"
              "/out/a.xml: the result of /d1/a.csv was replaced by the result of /d2/a.csv\r\r"
              "2 files found in folders were passed over: they are results of this conversion.");

    RunNotes quoted;
    FileNote note;
    note.input = "/in/q.csv";
    note.rows = 2;
    note.firstLine = 3;
    note.quoteOpensField = true;
    quoted.fileNote(note);
    EXPECT_EQ(quoted.message(),
              "Values were left out of 1 file: rows with more fields than there are columns.\r"
              "/in/q.csv (2 rows, the first on line 3)\r\r"
              "Fields of this file begin with a quotation mark: tick \"Quoted fields\" and "
              "convert it again.");
    quoted.clear();
    EXPECT_TRUE(quoted.empty());
}

}  // namespace
}  // namespace delimora
