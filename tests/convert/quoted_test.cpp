// Quoted fields, UTF-16 input and the per-file report, each read back with a real parser.

#include "convert/filereport.h"
#include "convert/transform.h"

#include "fakes/quotedreading.h"
#include "fakes/reportdescription.h"
#include "fakes/testnames.h"
#include "fakes/xmlcheck.h"

#include <gtest/gtest.h>

#include <random>

namespace delimora {
namespace {

using test::XmlRow;

struct QuotedCase {
    const char* name;
    std::string input;
    std::string separator;
    bool headerRow;
    std::vector<XmlRow> rows;  // as a parser reads them back
};

using delimora::PrintTo;

// Each case also runs with read blocks of a few bytes, so that records span block boundaries.
class QuotedFields : public testing::TestWithParam<std::tuple<QuotedCase, std::size_t>> {};

TEST_P(QuotedFields, ReadBackAsTheyWereMeant)
{
    const auto& [c, blockSize] = GetParam();
    XmlLayout layout;
    layout.separator = c.separator;
    layout.headerRow = c.headerRow;
    layout.quoted = true;
    const std::string document = convertText(c.input, layout, true, blockSize);
    std::string error;
    const auto root = test::parseXml(document, &error);
    ASSERT_TRUE(root) << error << "\n" << document;
    EXPECT_EQ(test::rowsOf(*root), c.rows) << document;
    EXPECT_EQ(root->children.size(), c.rows.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuotedFields,
    testing::Combine(
        testing::Values(
            QuotedCase{
                "CrLfInsideQuotes", "a,b\r\n\"1\r\n2\",x\r\n", ",", true, {{{"a", "1\r\n2"}, {"b", "x"}}}},
            QuotedCase{"LoneCrAndLfInsideQuotes",
                       "a,b\n\"1\r2\",\"3\n4\"\n",
                       ",",
                       true,
                       {{{"a", "1\r2"}, {"b", "3\n4"}}}},
            QuotedCase{"DoubledQuotes", "a\n\"say \"\"hi\"\"\"\n", ",", true, {{{"a", "say \"hi\""}}}},
            QuotedCase{"SeparatorInsideQuotes",
                       "a,b\n\"Smith, John\",31\n",
                       ",",
                       true,
                       {{{"a", "Smith, John"}, {"b", "31"}}}},
            QuotedCase{"QuoteMidFieldIsOrdinary",
                       "a,b\n5\" pipe,x\"y\n",
                       ",",
                       true,
                       {{{"a", "5\" pipe"}, {"b", "x\"y"}}}},
            QuotedCase{"TextAfterClosingQuoteIsAppended",
                       "a,b\n\"ab\"cd,\"x\"\"\"y\"z\n",
                       ",",
                       true,
                       {{{"a", "abcd"}, {"b", "x\"y\"z"}}}},
            QuotedCase{"UnclosedQuoteRunsToTheEnd",
                       "a,b\n1,\"open\nnext,line\n",
                       ",",
                       true,
                       {{{"a", "1"}, {"b", "open\nnext,line\n"}}}},
            QuotedCase{
                "QuotedEmptyValue", "a,b,c\n\"\",,\"\"\n", ",", true, {{{"a", ""}, {"b", ""}, {"c", ""}}}},
            QuotedCase{"QuotedHeaderNames",
                       "\"First Name\",\"a,b\"\nAnn,1\n",
                       ",",
                       true,
                       {{{"First_Name", "Ann"}, {"a_b", "1"}}}},
            QuotedCase{
                "HeaderNameSpanningLines", "\"x\ny\",z\n1,2\n", ",", true, {{{"x_y", "1"}, {"z", "2"}}}},
            QuotedCase{"MultiCharacterSeparator",
                       "a||b\n\"x||y\"||\"p|q\"\n",
                       "||",
                       true,
                       {{{"a", "x||y"}, {"b", "p|q"}}}},
            QuotedCase{"EmptySeparator", "a\n\"x\ny\"\n", "", true, {{{"a", "x\ny"}}}},
            QuotedCase{"EmptyLineOutsideQuotesGivesNoRow",
                       "a\n\n1\n\n\"\n\n\"\n",
                       ",",
                       true,
                       {{{"a", "1"}}, {{"a", "\n\n"}}}},
            QuotedCase{"NoHeaderFirstRecordSpansLines",
                       "\"1\n2\",3\n4,5\n",
                       ",",
                       false,
                       {{{"header1", "1\n2"}, {"header2", "3"}}, {{"header1", "4"}, {"header2", "5"}}}},
            // Written as it is read, the first record counts the columns of the rows after it.
            QuotedCase{"NoHeaderFirstRecordCountsTheColumns",
                       "1,\"2\n\",3\n4,5,6,7\n8\n",
                       ",",
                       false,
                       {{{"header1", "1"}, {"header2", "2\n"}, {"header3", "3"}},
                        {{"header1", "4"}, {"header2", "5"}, {"header3", "6"}},
                        {{"header1", "8"}, {"header2", ""}, {"header3", ""}}}},
            QuotedCase{
                "NoHeaderWindows1252AfterTheFirstLine",
                "\"a\n\xE9\",b\n\xE0\n",
                ",",
                false,
                {{{"header1", "a\n\xC3\xA9"}, {"header2", "b"}}, {{"header1", "\xC3\xA0"}, {"header2", ""}}}},
            // A name of characters no XML name takes, each made one "_", is cut as a whole one
            // would be, however little of it is kept.
            QuotedCase{"HeaderOfCharactersNoNameTakesIsCut",
                       "\"" +
                           [] {
                               std::string name;
                               for (int count = 0; count < 100000; ++count)
                                   name += "\xE2\x80\x80";  // U+2000
                               return name;
                           }() +
                           "\"\n1\n",
                       ",",
                       true,
                       {{{std::string(50000, '_'), "1"}}}},
            // Inside quotes the separator is text: escaped when it is markup, dropped when it is a
            // character XML does not allow.
            QuotedCase{"AmpersandSeparatorInsideQuotes",
                       "a&b\n\"1&2\"&3\n",
                       "&",
                       true,
                       {{{"a", "1&2"}, {"b", "3"}}}},
            QuotedCase{"ControlCharacterSeparatorInsideQuotes",
                       "a\x01"
                       "b\n\"1\x01"
                       "2\"\x01"
                       "3\n",
                       "\x01",
                       true,
                       {{{"a", "12"}, {"b", "3"}}}},
            QuotedCase{"MarkupInsideQuotesIsEscaped",
                       "a\n\"<b> & \"\"c\"\"\"\n",
                       ",",
                       true,
                       {{{"a", "<b> & \"c\""}}}},
            QuotedCase{"ShortAndLongRows",
                       "a,b\n\"1\"\n\"1\",\"2\",\"3\"\n",
                       ",",
                       true,
                       {{{"a", "1"}, {"b", ""}}, {{"a", "1"}, {"b", "2"}}}},
            QuotedCase{"Windows1252FileWithQuotes",
                       "a,b\n\"\xE9t\xE9, \xE0\",\"\x80\"\n",
                       ",",
                       true,
                       {{{"a", "\xC3\xA9t\xC3\xA9, \xC3\xA0"}, {"b", "\xE2\x82\xAC"}}}},
            QuotedCase{"LongQuotedValueSpanningManyBlocks",
                       "a\n\"" + std::string(100000, 'x') + "\r\n\"\"\"\n",
                       ",",
                       true,
                       {{{"a", std::string(100000, 'x') + "\r\n\""}}}}),
        testing::Values(kDefaultReadBlockSize, std::size_t{3}, std::size_t{17})),
    [](const auto& param) {
        return std::string(std::get<0>(param.param).name) + "_" + std::to_string(std::get<1>(param.param));
    });

TEST(QuotedFieldsOutput, CarriageReturnIsWrittenAsAReference)
{
    XmlLayout layout;
    layout.quoted = true;
    EXPECT_EQ(convertText("a\n\"1\r\n2\"\n", layout, false), "<XML>\r\n <a>1&#13;\n2</a>\r\n</XML>");
}

// Without a quote in the file, quoted mode writes what the plain mode writes, byte for byte.
TEST(QuotedFieldsOutput, FilesWithoutQuotesConvertAsInPlainMode)
{
    const std::string inputs[] = {"name,age\r\nAnn,31\r\n\r\nBob & Co,47,x\r\n", "a;b\n1\n\n2;3;4",
                                  "\xEF\xBB\xBFh\tv\nx\x01y\tz\r",
                                  "Gr\xF6\xDF"
                                  "e\n\x80 5\n",
                                  ""};
    for (const std::string& input : inputs) {
        for (const bool headerRow : {true, false}) {
            XmlLayout plain;
            plain.separator = input.find('\t') != std::string::npos  ? "\t"
                              : input.find(';') != std::string::npos ? ";"
                                                                     : ",";
            plain.headerRow = headerRow;
            XmlLayout quoted = plain;
            quoted.quoted = true;
            EXPECT_EQ(convertText(input, quoted), convertText(input, plain)) << input;
        }
    }
}

// Random files of quoted and plain fields (markup, quotes mid-field and doubled, separators and
// line ends inside quotes, text after a closing quote, short and long records, characters of
// two and three bytes), read back as an independent simple reading reads them: whole lines written
// at once and records that span lines must agree.
TEST(QuotedFieldsOutput, RandomFilesReadBackAsTheSimpleReadingReadsThem)
{
    std::mt19937 random(20261213);
    const auto pick = [&](std::initializer_list<const char*> choices) {
        return std::string(*(choices.begin() + random() % choices.size()));
    };
    for (int file = 0; file < 60; ++file) {
        const bool unclosedAtEnd = file % 10 == 9;
        std::string text = "a,b,c\n";
        for (int record = 0; record < 25; ++record) {
            const int fields = 1 + static_cast<int>(random() % 5);
            for (int field = 0; field < fields; ++field) {
                if (field > 0)
                    text += ',';
                const bool quoted = random() % 3 != 0;
                if (quoted) {
                    text += '"';
                    for (int piece = static_cast<int>(random() % 6); piece > 0; --piece)
                        text += pick({"x", "yz", ",", "\"\"", "\r\n", "\n", "\r", "&", "<>", "\xC3\xA9",
                                      "\xE2\x82\xAC", " ", "\t"});
                    text += '"';
                }
                for (int piece = static_cast<int>(random() % 3); piece > 0; --piece)
                    text += pick({"p", "q r", "&", "<", "\"", "\xC3\xA9", "\t"});
            }
            text += random() % 4 == 0 ? "\r\n" : "\n";
            if (random() % 8 == 0)
                text += "\n";  // an empty line
        }
        if (unclosedAtEnd)
            text += "1,\"open\n,x";

        std::vector<XmlRow> expected;
        const auto records = test::quotedRecordsOf(text, ",");
        for (std::size_t record = 1; record < records.size(); ++record) {
            XmlRow row;
            for (std::size_t column = 0; column < 3; ++column)
                row.emplace_back(std::string(1, static_cast<char>('a' + column)),
                                 column < records[record].size() ? records[record][column] : "");
            expected.push_back(row);
        }
        XmlLayout layout;
        layout.quoted = true;
        for (const std::size_t blockSize : {kDefaultReadBlockSize, std::size_t{5}}) {
            const std::string document = convertText(text, layout, true, blockSize);
            std::string error;
            const auto root = test::parseXml(document, &error);
            ASSERT_TRUE(root) << error << "\n" << document;
            ASSERT_EQ(test::rowsOf(*root), expected) << text;
        }
    }
}

// Names cut to the longest a parser accepts, and together too long for a row's markup to be
// held whole: quoted records and the plain lines between them are written name by name.
TEST(QuotedFieldsOutput, ColumnNamesTooLongForOneRowsMarkupAreCutAndWrittenOneByOne)
{
    std::string input;
    std::vector<std::string> names;
    for (char column = '0'; column < '6'; ++column) {
        input += std::string(input.empty() ? "" : ",") + "c" + column + std::string(100000, 'x');
        names.push_back("c" + std::string(1, column) + std::string(kMaxXmlNameLength - 2, 'x'));
    }
    input += "\n\"1,\n2\",plain\nx,y,z\n";
    XmlLayout layout;
    layout.quoted = true;
    FileReport report;
    const std::string document = convertText(input, layout, true, kDefaultReadBlockSize, &report);
    std::string error;
    const auto root = test::parseXml(document, &error);
    ASSERT_TRUE(root) << error;
    const std::vector<std::string> firstValues = {"1,\n2", "plain", "", "", "", ""};
    const std::vector<std::string> secondValues = {"x", "y", "z", "", "", ""};
    std::vector<XmlRow> expected(2);
    for (std::size_t column = 0; column < names.size(); ++column) {
        expected[0].emplace_back(names[column], firstValues[column]);
        expected[1].emplace_back(names[column], secondValues[column]);
    }
    EXPECT_EQ(test::rowsOf(*root), expected);
    EXPECT_EQ(report.rows, 2u);
    ASSERT_EQ(report.renamedColumns.size(), names.size());
    EXPECT_EQ(report.renamedColumns.back().second, names.back());
}

TEST(QuotedFieldsReport, UnclosedQuoteIsReportedWhereItOpened)
{
    XmlLayout layout;
    layout.quoted = true;
    FileReport report;
    const std::string document = convertText("a,b\n1,2\nx,y \"z\n\xC3\xA9,\"open\nmore\n", layout, true,
                                             kDefaultReadBlockSize, &report);
    std::string error;
    const auto root = test::parseXml(document, &error);
    ASSERT_TRUE(root) << error;
    EXPECT_EQ(test::rowsOf(*root).back(), (XmlRow{{"a", "\xC3\xA9"}, {"b", "open\nmore\n"}}));
    EXPECT_EQ(report.unclosedQuote.count, 1u);
    EXPECT_EQ(report.unclosedQuote.line, 4u);
    EXPECT_EQ(report.unclosedQuote.column, 3u);  // characters, not bytes
    EXPECT_EQ(report.rows, 3u);
}

TEST(QuotedFieldsReport, CountsAndFirstPositionsOfEachChange)
{
    XmlLayout layout;
    layout.separator = ";";
    FileReport report;
    convertText("First Name;Age;ok\n"
                "Ann;3\x01\x02;x\n"
                "Bob;4;y;extra;more\n"
                "\xC3\xA9v\x0B;5\n"
                "Cy\n",
                layout, true, kDefaultReadBlockSize, &report);
    EXPECT_EQ(report.encoding, "UTF-8");
    EXPECT_EQ(report.rows, 4u);
    EXPECT_EQ(report.columns, 3u);
    EXPECT_EQ(report.renamedColumns,
              (std::vector<std::pair<std::string, std::string>>{{"First Name", "First_Name"}}));
    EXPECT_EQ(report.droppedCharacters.count, 3u);
    EXPECT_EQ(report.droppedCharacters.line, 2u);
    EXPECT_EQ(report.droppedCharacters.column, 6u);
    EXPECT_EQ(report.longRows.count, 1u);
    EXPECT_EQ(report.longRows.line, 3u);
    EXPECT_EQ(report.longRows.column, 9u);
    EXPECT_EQ(report.shortRows.count, 2u);
    EXPECT_EQ(report.shortRows.line, 4u);
    EXPECT_EQ(report.unclosedQuote.count, 0u);
    EXPECT_EQ(report.replacedSurrogates.count, 0u);
}

std::string repeated(std::string_view text, std::size_t times)
{
    std::string result;
    for (std::size_t time = 0; time < times; ++time)
        result += text;
    return result;
}

// Lines longer than a read block come in parts, so that memory stays bounded also when a report
// is asked for: what the report says must not depend on where the lines were cut.
TEST(FileReports, SayTheSameWhereverLongLinesAreCut)
{
    struct Case {
        std::string text;
        std::string separator;
        bool headerRow;
    };
    const std::vector<Case> cases = {
        {"First Name;" + std::string(900, 'n') + " \xC3\xA9;ok\nAnn;" + std::string(700, 'v') +
             repeated("\xC3\xA9", 300) + "\x01;x\nBob;4;y;extra;" + std::string(2000, 'e') +
             "\n\xC3\xA9v\x0B;5\n\n\nCy\n",
         ";", true},
        {std::string(3000, 'a') + ",b\x02\n1,2,3\nx\n", ",", false},
        {"a||b\n" + std::string(500, '\xE9') + "||\x81z||extra\n", "||", true},
        {"\n\r\nh1,h2\r\n" + std::string(1500, 'q') + "\x0C,r\n" + std::string(70000, 'n'), ",", true},
    };
    for (const Case& c : cases) {
        XmlLayout layout;
        layout.separator = c.separator;
        layout.headerRow = c.headerRow;
        FileReport whole;
        const std::string document = convertText(c.text, layout, true, kDefaultReadBlockSize, &whole);
        for (const std::size_t blockSize : {1u, 3u, 16u, 100u, 1000u}) {
            FileReport inParts;
            EXPECT_EQ(convertText(c.text, layout, true, blockSize, &inParts), document);
            EXPECT_EQ(test::describe(inParts), test::describe(whole)) << "blocks of " << blockSize;
        }
    }
    // Positions count the characters of every part before the one they are in.
    XmlLayout layout;
    layout.separator = ";";
    FileReport report;
    convertText(cases[0].text, layout, true, 16, &report);
    EXPECT_EQ(test::describe(report.droppedCharacters), "2@2:1005");  // characters, not bytes
    EXPECT_EQ(test::describe(report.longRows), "1@3:9");
    EXPECT_EQ(report.renamedColumns.size(), 2u);
}

// The parser hands values over in pieces of its own choosing, the conversion in others, and a
// large document is read back in pieces whose hashes are put together: the hash of the same
// bytes must not depend on any of those cuts, and must tell parts in another order apart.
TEST(FileReports, HashTheSameBytesAlikeHoweverTheyAreCut)
{
    const std::string text = "name\0Ann \xC3\xA9\x01" + std::string(37, 'x') + "\x02row\0";
    ValueHash whole;
    whole.add(text);
    for (std::size_t first = 0; first <= text.size(); ++first) {
        for (std::size_t second = first; second <= text.size(); second += 5) {
            ValueHash cut;
            cut.add(std::string_view(text).substr(0, first));
            cut.add(std::string_view(text).substr(first, second - first));
            for (const char byte : text.substr(second))
                cut.add(byte);
            ASSERT_EQ(cut.value(), whole.value()) << "cut at " << first << " and " << second;
        }
    }
    ValueHash shorter;
    shorter.add(text.substr(0, text.size() - 1));
    EXPECT_NE(shorter.value(), whole.value());  // the last byte is a zero

    const std::vector<std::string> parts = {"XML", "row a", "row b", "row c"};
    const auto hashOf = [](const std::vector<std::string>& each) {
        DocumentHash hash;
        for (const std::string& part : each) {
            hash.part().add(part);
            hash.endPart();
        }
        return hash;
    };
    for (std::size_t at = 0; at <= parts.size(); ++at) {
        DocumentHash joined = hashOf({parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(at)});
        joined.append(hashOf({parts.begin() + static_cast<std::ptrdiff_t>(at), parts.end()}));
        EXPECT_EQ(joined.value(), hashOf(parts).value()) << "joined at " << at;
    }
    EXPECT_NE(hashOf({"XML", "row b", "row a", "row c"}).value(), hashOf(parts).value());
    EXPECT_NE(hashOf({"XML", "row a", "row b"}).value(), hashOf(parts).value());
}

// A name longer than any a person gives is reported by its beginning, so that the report of a
// header line of any length stays bounded; it still says the name was changed.
TEST(FileReports, GiveTheBeginningOfAnOverlongName)
{
    FileReport report;
    convertText(std::string(100000, 'n') + ",b\n1,2\n", XmlLayout{}, true, kDefaultReadBlockSize, &report);
    ASSERT_EQ(report.renamedColumns.size(), 1u);
    EXPECT_EQ(report.renamedColumns[0].first, std::string(65536, 'n'));
    EXPECT_EQ(report.renamedColumns[0].second, std::string(kMaxXmlNameLength, 'n'));
}

TEST(QuotedFieldsReport, NothingIsCountedInAFileWithoutChanges)
{
    FileReport report;
    const std::string input = "a,b\n1,2\n3,4\n";
    const std::string document = convertText(input, XmlLayout{}, true, kDefaultReadBlockSize, &report);
    EXPECT_EQ(document, convertText(input, XmlLayout{}));  // a report changes no byte
    EXPECT_EQ(report.rows, 2u);
    EXPECT_EQ(report.bytesRead, input.size());
    EXPECT_EQ(report.bytesWritten, document.size());
    EXPECT_EQ(report.droppedCharacters.count + report.longRows.count + report.shortRows.count, 0u);
}

std::string utf16(std::u16string_view text, bool littleEndian)
{
    std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += littleEndian ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
}

class Utf16Input : public testing::TestWithParam<bool> {};

TEST_P(Utf16Input, TabSeparatedNonLatinTextWithCrLfReadsBack)
{
    XmlLayout layout;
    layout.separator = "\t";
    FileReport report;
    const std::u16string text =
        u"\u540d\u524d\tCity\tNote\r\n\u5c71\u7530\t\u041c\u043e\u0441\u043a\u0432\u0430\t"
        u"\U0001F600 & <\r\n";
    for (const std::size_t blockSize : {kDefaultReadBlockSize, std::size_t{5}}) {
        const std::string document = convertText(utf16(text, GetParam()), layout, true, blockSize, &report);
        EXPECT_EQ(document.find("<?xml"), std::string::npos);  // UTF-8 needs no declaration
        std::string error;
        const auto root = test::parseXml(document, &error);
        ASSERT_TRUE(root) << error;
        EXPECT_EQ(test::rowsOf(*root),
                  (std::vector<XmlRow>{{{"\xE5\x90\x8D\xE5\x89\x8D", "\xE5\xB1\xB1\xE7\x94\xB0"},
                                        {"City", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"},
                                        {"Note", "\xF0\x9F\x98\x80 & <"}}}));
        EXPECT_EQ(report.encoding, GetParam() ? "UTF-16LE" : "UTF-16BE");
        EXPECT_EQ(report.bytesRead, utf16(text, GetParam()).size());
    }
}

TEST_P(Utf16Input, UnpairedSurrogatesBecomeReplacementCharactersAndAreReported)
{
    FileReport report;
    const std::u16string text = u"a,b\nx\xD800y,\xDC00\n\xD83D";
    const std::string document = convertText(utf16(text, GetParam()), XmlLayout{}, true, 4, &report);
    const auto root = test::parseXml(document);
    ASSERT_TRUE(root);
    EXPECT_EQ(test::rowsOf(*root), (std::vector<XmlRow>{{{"a", "x\xEF\xBF\xBDy"}, {"b", "\xEF\xBF\xBD"}},
                                                        {{"a", "\xEF\xBF\xBD"}, {"b", ""}}}));
    EXPECT_EQ(report.replacedSurrogates.count, 3u);
    EXPECT_EQ(report.replacedSurrogates.line, 2u);
    EXPECT_EQ(report.replacedSurrogates.column, 2u);
}

TEST_P(Utf16Input, SeparatorAndQuotesAreMatchedAsText)
{
    XmlLayout layout;
    layout.separator = "\xC2\xA7";  // the section sign, typed as UTF-8
    layout.quoted = true;
    const std::string document = convertText(utf16(u"a\u00a7b\n\"1\u00a72\"\u00a73\n", GetParam()), layout);
    const auto root = test::parseXml(document);
    ASSERT_TRUE(root);
    EXPECT_EQ(test::rowsOf(*root), (std::vector<XmlRow>{{{"a", "1\xC2\xA7"
                                                               "2"},
                                                         {"b", "3"}}}));
}

// A file larger than what one read takes in, with pairs of surrogates all over it: the same
// document as the file in UTF-8, whatever the read block.
TEST_P(Utf16Input, LargeFileGivesTheDocumentOfItsUtf8Text)
{
    std::u16string text = u"name,note\n";
    std::string utf8 = "name,note\n";
    for (int row = 0; text.size() < 400000; ++row) {
        text += u"\u00e9t\u00e9 " + std::u16string(row % 7, u'x') + u",\U0001F600\u4e2d\n";
        utf8 += "\xC3\xA9t\xC3\xA9 " + std::string(row % 7, 'x') + ",\xF0\x9F\x98\x80\xE4\xB8\xAD\n";
    }
    const std::string expected = convertText(utf8, XmlLayout{});
    for (const std::size_t blockSize : {kDefaultReadBlockSize, std::size_t{1000}, std::size_t{3}})
        EXPECT_EQ(convertText(utf16(text, GetParam()), XmlLayout{}, true, blockSize), expected) << blockSize;
}

// Runs of text are decoded eight code units at a time: the document and the place of the first
// replaced surrogate must be those of decoding one unit at a time, wherever the line ends, the
// letters beyond ASCII and the surrogates fall among the steps.
TEST_P(Utf16Input, VectorDecodingGivesTheDocumentAndReportOfThePortableOne)
{
    if (availableByteScan(ByteScan::Sse2) == ByteScan::Portable)
        GTEST_SKIP() << "this build decodes one unit at a time only";
    const std::u16string pieces[] = {
        u"a",    u"name",   u"0123456789abcdef", u",",   u"\r\n",       u"\n",     u"\r",
        u"\t",   u"\u00e9", u"\u4e2d\u6587",     u"&<>", u"\U0001F600", u"\xD800", u"\xDC00",
        u"\x01", u"\uFFFE"};
    std::mt19937 random(20250611);
    for (int round = 0; round < 40; ++round) {
        std::u16string text = u"h1,h2,h3\n";
        // The first rounds put the first unpaired surrogate after ever more plain text.
        for (int piece = 0; piece < round * 3; ++piece)
            text += pieces[random() % 8];
        for (int piece = 0; piece < 300; ++piece)
            text += pieces[random() % std::size(pieces)];
        std::string bytes = utf16(text, GetParam());
        if (round % 5 == 4)
            bytes += 'z';  // a last, odd byte
        for (const std::size_t blockSize : {kDefaultReadBlockSize, std::size_t{37}}) {
            FileReport portable, vector;
            const std::string expected =
                convertText(bytes, XmlLayout{}, true, blockSize, &portable, ByteScan::Portable);
            EXPECT_EQ(convertText(bytes, XmlLayout{}, true, blockSize, &vector, ByteScan::Sse2), expected)
                << "round " << round << ", block size " << blockSize;
            EXPECT_EQ(vector.replacedSurrogates.count, portable.replacedSurrogates.count)
                << "round " << round;
            EXPECT_EQ(vector.replacedSurrogates.line, portable.replacedSurrogates.line) << "round " << round;
            EXPECT_EQ(vector.replacedSurrogates.column, portable.replacedSurrogates.column)
                << "round " << round;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, Utf16Input, testing::Bool(), [](const auto& param) {
    return std::string(param.param ? "LittleEndian" : "BigEndian");
});

}  // namespace
}  // namespace delimora
