// What a conversion tells beyond the document: values left out, and the notes of a run.

#include "convert/filenotes.h"
#include "convert/memoryfiles.h"
#include "convert/transform.h"

#include "fakes/quietpacing.h"
#include "fakes/testnames.h"

#include <gtest/gtest.h>

namespace delimora {
namespace {

using test::QuietPacing;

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

struct StrayByteCase {
    const char* name;
    std::string input;
    bool utf8Held;  // a note is due
    unsigned char byte;
    std::uint64_t line;
    std::uint64_t column;
};

void PrintTo(const StrayByteCase& c, std::ostream* out)
{
    *out << c.name;
}

class StrayBytes : public testing::TestWithParam<StrayByteCase> {};

// A file read as Windows-1252 tells whether it also held UTF-8 text, and where the byte that
// decided stands, counted as the report of a file read with "--encoding utf-8" counts it,
// whatever the read block size (a sequence may be cut by a read).
TEST_P(StrayBytes, AreFoundWhereTheReportOfAMixedReadingFindsThem)
{
    const StrayByteCase& c = GetParam();
    for (const bool quoted : {false, true}) {
        for (const std::size_t block :
             {std::size_t{1}, std::size_t{2}, std::size_t{7}, kDefaultReadBlockSize}) {
            SCOPED_TRACE("block " + std::to_string(block) + (quoted ? ", quoted" : ""));
            XmlLayout layout;
            layout.quoted = quoted;
            QuietPacing pacing;
            TextToXml transform(layout, pacing, block);
            std::string document;
            transform.convert([&] { return std::make_unique<MemoryInput>(c.input); },
                              [&] { return std::make_unique<StringOutput>(document); });
            EXPECT_EQ(transform.notes().utf8Held, c.utf8Held);
            if (!c.utf8Held)
                continue;
            EXPECT_EQ(transform.notes().strayByte, c.byte);
            EXPECT_EQ(transform.notes().strayLine, c.line);
            EXPECT_EQ(transform.notes().strayColumn, c.column);

            layout.encoding = "utf-8";
            FileReport mixed;
            convertText(c.input, layout, true, block, &mixed);
            EXPECT_EQ(mixed.bytesReadAsWindows1252.line, c.line);
            EXPECT_EQ(mixed.bytesReadAsWindows1252.column, c.column);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, StrayBytes,
    testing::Values(
        StrayByteCase{"Utf8Only", "name\nMoukoum\xC3\xA9\n", false, 0, 0, 0},
        StrayByteCase{"Windows1252Only", "name\nMoukoum\xE9\n\x80 5\n", false, 0, 0, 0},
        StrayByteCase{"Utf8ThenAStrayLine", "name,city\r\nMoukoum\xC3\xA9,Bo\r\nAnn,Z\xFCrich\r\n", true,
                      0xFC, 3, 6},
        StrayByteCase{"AStrayByteBeforeTheUtf8Text", "name\n\xE9t\xE9\nMoukoum\xC3\xA9\n", true, 0xE9, 2, 1},
        StrayByteCase{"OnOneLineAfterTwoCharacters", "h\r\r\n\xE2\x82\xAC\xC3\xA9\x80x\n", true, 0x80, 3, 3},
        StrayByteCase{"AfterLongLinesOfEachEnd",
                      "h\r\nabcdefghijklmnop\r\n\r\nqrstuvwxyzabcdefgh\rABCDEFGHIJKLMNOPQRS\n\n"
                      "Moukoum\xC3\xA9 and then some \x80\n",
                      true, 0x80, 7, 24},
        StrayByteCase{"ASequenceCutByTheEnd", "h\n\xE2\x82\xAC \xE2\x82", true, 0xE2, 2, 3},
        StrayByteCase{"AnOverlongSequenceIsNoUtf8", "h\n\xC0\xAF\n", false, 0, 0, 0},
        StrayByteCase{"AByteOrderMarkIsNoText", "\xEF\xBB\xBFh\n\xE9\n", false, 0, 0, 0}),
    test::CaseName());

// A value over the length XML parsers accept by default is written whole, and told.
TEST(LongValues, AreCountedWithTheLineWhereTheFirstEnds)
{
    const std::string huge(kParserTextLimit + 1, 'x');
    const std::string limit(kParserTextLimit, 'y');
    struct Case {
        const char* name;
        std::string input;
        bool quoted;
        std::uint64_t values;
        std::uint64_t line;
    };
    const Case cases[] = {
        {"plain", "a,b\n1,2\n" + huge + ",3\n4," + huge + "\n", false, 2, 3},
        {"quoted over lines", "a,b\n1,\"x\n" + huge + "\"\n", true, 1, 3},
        {"no header", "1," + huge + "\n", false, 1, 1},
        {"at the limit", "a,b\n" + limit + ",2\n", false, 0, 0},
        {"beyond the columns", "a\n1," + huge + "\n", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmlLayout layout;
        layout.quoted = c.quoted;
        layout.headerRow = std::string_view(c.name) != "no header";
        QuietPacing pacing;
        TextToXml transform(layout, pacing);
        std::string document;
        transform.convert([&] { return std::make_unique<MemoryInput>(c.input); },
                          [&] { return std::make_unique<StringOutput>(document); });
        EXPECT_EQ(transform.notes().longValues, c.values);
        EXPECT_EQ(transform.notes().firstLongValueLine, c.line);
        if (c.values > 0) {
            EXPECT_NE(document.find(huge), std::string::npos);  // written whole
        }
    }
}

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

    FileNote mixed;
    mixed.kind = FileNote::Kind::ReadAsWindows1252;
    mixed.input = "in/b.csv";
    mixed.strayByte = 0x0E;
    mixed.strayLine = 3;
    mixed.strayColumn = 12;
    EXPECT_EQ(noteLine(mixed),
              "in/b.csv: read as Windows-1252 because of byte 0x0E at line 3, column 12; --encoding "
              "utf-8 keeps its UTF-8 text");
    mixed.strayByte = 0xFC;
    EXPECT_NE(noteLine(mixed).find("byte 0xFC at"), std::string::npos);

    FileNote longValues;
    longValues.kind = FileNote::Kind::LongValues;
    longValues.input = "in/c.csv";
    longValues.values = 2;
    longValues.firstValueLine = 7;
    EXPECT_EQ(noteLine(longValues),
              "in/c.csv: 2 values are longer than 10000000 bytes (the first ends on line 7). They were "
              "written whole, as cutting would lose data; XML parsers with their default limits refuse "
              "text that long.");
    longValues.values = 1;
    EXPECT_EQ(noteLine(longValues),
              "in/c.csv: 1 value is longer than 10000000 bytes (line 7). It was written whole, as "
              "cutting would lose data; XML parsers with their default limits refuse text that long.");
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
    FileNote mixed;
    mixed.kind = FileNote::Kind::ReadAsWindows1252;
    mixed.input = "/in/m.csv";
    mixed.strayByte = 0xE9;
    mixed.strayLine = 20002;
    mixed.strayColumn = 4;
    notes.fileNote(mixed);
    FileNote longValues;
    longValues.kind = FileNote::Kind::LongValues;
    longValues.input = "/in/l.csv";
    longValues.values = 1;
    longValues.firstValueLine = 2;
    notes.fileNote(longValues);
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
              "Values longer than 10000000 bytes were written whole in 1 file: cutting them would "
              "lose data, but XML parsers with their default limits refuse text that long.\r"
              "/in/l.csv (1 value, line 2)\r\r"
              "1 file was read as Windows-1252, though it holds UTF-8 text as well: a byte that is "
              "not UTF-8 decides the whole file.\r"
              "/in/m.csv (byte 0xE9 at line 20002, column 4)\r\r"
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
