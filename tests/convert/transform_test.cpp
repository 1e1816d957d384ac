/*
 * Tests the conversion of separated text into an XML document, byte for byte, and then with a
 * parser (test::parseXml) that must accept every document produced. The input is taken as UTF-8
 * unless any byte anywhere in it is not valid UTF-8. In that case the whole document is written in
 * Windows-1252 and starts with kDeclaration. Header cells, row tags and the root tag become XML
 * names through xmlName, which the tests also check against the parser one character at a time.
 * The streaming tests run TextToXml over many block sizes and over long inputs, and compare the
 * results with a reference conversion. They also check name cutting reported in notes(), reuse of
 * one transformation across files, and read failures reported as StepFailure without a commit.
 */
#include "convert/transform.h"

#include "convert/memoryfiles.h"
#include "platform/filesystem.h"

#include "fakes/testnames.h"
#include "fakes/xmlcheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace delimora {
namespace {

// The expected output starts with this only for inputs that are not valid UTF-8; UTF-8 documents
// have no declaration.
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n";

// One input with its separator and two options: headerRow takes column names from the first
// non-empty line, and rowTags wraps each record's elements in a row element, indented one more
// space.
struct TransformCase {
    const char* name;
    std::string input;
    std::string separator;
    bool headerRow;
    bool rowTags;
    std::string expected;
};

using delimora::PrintTo;

class Transform : public testing::TestWithParam<TransformCase> {};

// The exact bytes are compared first, and then the document must also parse, so an expected string
// that is itself malformed XML cannot pass.
TEST_P(Transform, WritesTheDocumentByteForByte)
{
    const auto& c = GetParam();
    XmlLayout layout;
    layout.separator = c.separator;
    layout.headerRow = c.headerRow;
    const std::string document = convertText(c.input, layout, c.rowTags);
    EXPECT_EQ(document, c.expected);
    std::string error;
    EXPECT_TRUE(test::parseXml(document, &error)) << error;
}

// Ends each line with CRLF; callers append the closing root tag without a line end, as every
// expected document ends that way.
std::string rows(std::initializer_list<std::string> lines)
{
    std::string document;
    for (const auto& line : lines)
        document += line + "\r\n";
    return document;
}

// Without a header row the columns are named header1, header2 and so on, and the first line
// becomes data. The first non-empty line fixes the column count: shorter records get empty
// elements and extra fields are dropped. Quotes have no meaning, and a multi-character separator
// matches only as a whole. Only &, < and > are escaped. Empty lines give no record. Names lose or
// replace characters per character, so "Preis " plus one three-byte character becomes "Preis__".
INSTANTIATE_TEST_SUITE_P(
    Layouts, Transform,
    testing::Values(
        TransformCase{"WorkedExampleWithHeaderAndRowTags", "name,age\r\nAnn,31\r\nBob,47\r\n", ",", true,
                      true,
                      rows({"<XML>", " <row>", "  <name>Ann</name>", "  <age>31</age>", " </row>", " <row>",
                            "  <name>Bob</name>", "  <age>47</age>", " </row>"}) +
                          "</XML>"},
        TransformCase{
            "WorkedExampleWithNeitherOption", "name,age\r\nAnn,31\r\nBob,47\r\n", ",", false, false,
            rows({"<XML>", " <header1>name</header1>", " <header2>age</header2>", " <header1>Ann</header1>",
                  " <header2>31</header2>", " <header1>Bob</header1>", " <header2>47</header2>"}) +
                "</XML>"},
        TransformCase{"ShortRowGetsEmptyValues", "a,b,c\n1,2", ",", true, true,
                      rows({"<XML>", " <row>", "  <a>1</a>", "  <b>2</b>", "  <c></c>", " </row>"}) +
                          "</XML>"},
        TransformCase{"FieldsBeyondTheColumnsAreNotWritten", "a,b\n1,2,3", ",", true, false,
                      rows({"<XML>", " <a>1</a>", " <b>2</b>"}) + "</XML>"},
        TransformCase{"TrailingSeparatorGivesAnEmptyValue", "a,b,c\n1,2,", ",", true, false,
                      rows({"<XML>", " <a>1</a>", " <b>2</b>", " <c></c>"}) + "</XML>"},
        TransformCase{"SeparatorOfSeveralCharactersMatchesAsAWhole", "h1||h2\nx||y|z", "||", true, false,
                      rows({"<XML>", " <h1>x</h1>", " <h2>y|z</h2>"}) + "</XML>"},
        TransformCase{
            "QuotesHaveNoMeaning", "\"a,b\",c", ",", false, false,
            rows({"<XML>", " <header1>\"a</header1>", " <header2>b\"</header2>", " <header3>c</header3>"}) +
                "</XML>"},
        TransformCase{"SpacesAroundValuesStay", "n,a\nAnn , 31", ",", true, false,
                      rows({"<XML>", " <n>Ann </n>", " <a> 31</a>"}) + "</XML>"},
        TransformCase{"MarkupCharactersAreEscaped", "v\nTom & Jerry <b> 1>0 \"q\" 'a'", ",", true, false,
                      rows({"<XML>", " <v>Tom &amp; Jerry &lt;b&gt; 1&gt;0 \"q\" 'a'</v>"}) + "</XML>"},
        TransformCase{"HeaderNamesBecomeXmlNames", "First Name,1st,a:b,,Preis \xE2\x82\xAC\n1,2,3,4,5", ",",
                      true, false,
                      rows({"<XML>", " <First_Name>1</First_Name>", " <_1st>2</_1st>", " <a_b>3</a_b>",
                            " <_>4</_>", " <Preis__>5</Preis__>"}) +
                          "</XML>"},
        TransformCase{"HeaderOnlyFileGivesTheRootAlone", "a,b\r\n", ",", true, true, "<XML>\r\n</XML>"},
        TransformCase{"EmptyFileWithHeaderRow", "", ",", true, true, "<XML>\r\n</XML>"},
        TransformCase{"EmptyFileWithoutHeaderRowGivesNoRow", "", ",", false, true, "<XML>\r\n</XML>"},
        TransformCase{
            "FirstLineCountsTheDefaultColumns", "a,b,c\n1\n4,5,6,7", ",", false, false,
            rows({"<XML>", " <header1>a</header1>", " <header2>b</header2>", " <header3>c</header3>",
                  " <header1>1</header1>", " <header2></header2>", " <header3></header3>",
                  " <header1>4</header1>", " <header2>5</header2>", " <header3>6</header3>"}) +
                "</XML>"},
        TransformCase{"EmptySeparatorMakesEveryLineOneField", "whole line\nx,y", "", true, false,
                      rows({"<XML>", " <whole_line>x,y</whole_line>"}) + "</XML>"},
        TransformCase{"LineWithoutTheSeparatorIsOneField", "a,b\nhello\n1,2", ",", true, false,
                      rows({"<XML>", " <a>hello</a>", " <b></b>", " <a>1</a>", " <b>2</b>"}) + "</XML>"},
        TransformCase{"SingleColumnFile", "name\nAnn\nBob", ",", true, true,
                      rows({"<XML>", " <row>", "  <name>Ann</name>", " </row>", " <row>",
                            "  <name>Bob</name>", " </row>"}) +
                          "</XML>"},
        TransformCase{"EmptyLinesGiveNoRow", "a\n\n1\r\n\r\n\n2\n\n", ",", true, true,
                      rows({"<XML>", " <row>", "  <a>1</a>", " </row>", " <row>", "  <a>2</a>", " </row>"}) +
                          "</XML>"},
        TransformCase{"LeadingEmptyLinesDoNotHideTheHeader", "\r\n\nname,age\nAnn,31", ",", true, false,
                      rows({"<XML>", " <name>Ann</name>", " <age>31</age>"}) + "</XML>"},
        TransformCase{"LeadingEmptyLinesDoNotHideTheColumns", "\n1,2\n3", ",", false, false,
                      rows({"<XML>", " <header1>1</header1>", " <header2>2</header2>",
                            " <header1>3</header1>", " <header2></header2>"}) +
                          "</XML>"},
        TransformCase{"OnlyEmptyLinesGiveNoRow", "\n\r\n\r", ",", false, true, "<XML>\r\n</XML>"},
        TransformCase{
            "EveryKindOfLineEnd", "a,b\r1,2\r\n3,4\n5,6\r", ",", true, false,
            rows({"<XML>", " <a>1</a>", " <b>2</b>", " <a>3</a>", " <b>4</b>", " <a>5</a>", " <b>6</b>"}) +
                "</XML>"},
        TransformCase{"ByteOrderMarkIsDropped", "\xEF\xBB\xBFname\nAnn", ",", true, false,
                      rows({"<XML>", " <name>Ann</name>"}) + "</XML>"},
        TransformCase{"ForbiddenControlCharactersAreDropped",
                      "v\nA\x01"
                      "B\x0B\x0C\x1F\tC\x7F",
                      ",", true, false, rows({"<XML>", " <v>AB\tC\x7F</v>"}) + "</XML>"},
        TransformCase{"UnicodeNamesAndValuesStayAsTheyAre",
                      "Gr\xC3\xB6\xC3\x9F"
                      "e,\xE5\x90\x8D\xE5\x89\x8D\n\xE2\x82\xAC 5,\xF0\x9F\x98\x80",
                      ",", true, false,
                      rows({"<XML>",
                            " <Gr\xC3\xB6\xC3\x9F"
                            "e>\xE2\x82\xAC 5</Gr\xC3\xB6\xC3\x9F"
                            "e>",
                            " <\xE5\x90\x8D\xE5\x89\x8D>\xF0\x9F\x98\x80</\xE5\x90\x8D\xE5\x89\x8D>"}) +
                          "</XML>"},
        TransformCase{"NoncharactersAreDropped",
                      "v\na\xEF\xBF\xBF"
                      "b\xEF\xBF\xBE"
                      "c\xEF\xBF\xBD",
                      ",", true, false, rows({"<XML>", " <v>abc\xEF\xBF\xBD</v>"}) + "</XML>"},
        TransformCase{"InvalidUtf8IsTakenAsWindows1252",
                      "Gr\xF6\xDF"
                      "e,Preis \x80\nM\xFCller,5 \x80",
                      ",", true, false,
                      std::string(kDeclaration) +
                          rows({"<XML>",
                                " <Gr\xF6\xDF"
                                "e>M\xFCller</Gr\xF6\xDF"
                                "e>",
                                " <Preis__>5 \x80</Preis__>"}) +
                          "</XML>"},
        TransformCase{"InvalidUtf8LateInTheFileDecidesForTheWholeFile", "v\nplain\nstill plain\ncaf\xE9", ",",
                      true, false,
                      std::string(kDeclaration) +
                          rows({"<XML>", " <v>plain</v>", " <v>still plain</v>", " <v>caf\xE9</v>"}) +
                          "</XML>"},
        TransformCase{"UndefinedWindows1252BytesAreDropped",
                      "a\x81"
                      "b\nx\x81y\x8D\x8F\x90\x9Dz\xE9",
                      ",", true, false,
                      std::string(kDeclaration) + rows({"<XML>", " <a_b>xyz\xE9</a_b>"}) + "</XML>"},
        TransformCase{"OverlongAndSurrogateSequencesAreNotUtf8", "v\n\xC0\xAF \xED\xA0\x80", ",", true, false,
                      std::string(kDeclaration) + rows({"<XML>", " <v>\xC0\xAF \xED\xA0\x80</v>"}) +
                          "</XML>"}),
    test::CaseName());

// An empty row tag becomes "_", and the space in "my root" becomes an underscore, as the rules for
// header names do.
TEST(TransformTags, TagsAreMadeXmlNamesAndFollowTheEncoding)
{
    XmlLayout layout;
    layout.xmlTag = "my root";
    layout.rowTag = "";
    EXPECT_EQ(convertText("a\n1", layout), rows({"<my_root>", " <_>", "  <a>1</a>", " </_>"}) + "</my_root>");

    // Tags are typed as UTF-8; in a Windows-1252 document they are written in that code page.
    layout.xmlTag = "Gr\xC3\xB6\xC3\x9F"
                    "e";
    // Neither character is a name character once it is written in Windows-1252, so the row tag
    // comes out as two underscores.
    layout.rowTag = "\xE2\x82\xAC\xE5\x90\x8D";  // the euro sign exists there, the ideograph does not
    const std::string document = convertText("a\n\xE9", layout);
    EXPECT_EQ(document, std::string(kDeclaration) +
                            rows({"<Gr\xF6\xDF"
                                  "e>",
                                  " <__>", "  <a>\xE9</a>", " </__>"}) +
                            "</Gr\xF6\xDF"
                            "e>");
    // The parser decodes the declared code page, so the root's name compares equal to the UTF-8
    // text that was typed.
    const auto root = test::parseXml(document);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name, "Gr\xC3\xB6\xC3\x9F"
                          "e");
}

// The separator is typed as UTF-8. It matches its two UTF-8 bytes in a UTF-8 file, and its one
// Windows-1252 byte in a file that a non-UTF-8 byte has made Windows-1252.
TEST(TransformTags, SeparatorIsTextInTheFilesEncoding)
{
    XmlLayout layout;
    layout.separator = "\xC2\xA7";  // a section sign, typed as UTF-8
    EXPECT_EQ(convertText("a\xC2\xA7"
                          "b\n1\xC2\xA7"
                          "2",
                          layout, false),
              rows({"<XML>", " <a>1</a>", " <b>2</b>"}) + "</XML>");
    EXPECT_EQ(convertText("a\xA7"
                          "b\n1\xA7\xE9",
                          layout, false),
              std::string(kDeclaration) + rows({"<XML>", " <a>1</a>", " <b>\xE9</b>"}) + "</XML>");
}

// A separator whose bytes are not UTF-8 is Windows-1252 text. In a UTF-8 file it is looked for
// as those characters, so it never cuts a character in two; in a Windows-1252 file as its bytes.
INSTANTIATE_TEST_SUITE_P(
    SeparatorsNotUtf8, Transform,
    testing::Values(
        TransformCase{"LeadByteIsNoPartOfACharacter", "\xC3\xA9\n\xC3\xA9\n", "\xC3", true, true,
                      rows({"<XML>", " <row>", "  <\xC3\xA9>\xC3\xA9</\xC3\xA9>", " </row>"}) + "</XML>"},
        TransformCase{"ContinuationByteIsTheCharacterItNames",
                      "a\xC2\xA9"
                      "b",
                      "\xA9", false, false,
                      rows({"<XML>", " <header1>a</header1>", " <header2>b</header2>"}) + "</XML>"},
        TransformCase{"UndefinedWindows1252ByteIsItsControlCharacter",
                      "x\xC2\x81"
                      "y\n1\xC2\x81"
                      "2",
                      "\x81", true, false, rows({"<XML>", " <x>1</x>", " <y>2</y>"}) + "</XML>"},
        TransformCase{"SeveralBytesAreSeveralCharacters", "a\xC3\xA9\xC3\xA8z\n1\xC3\xA9\xC3\xA8\xC3\xA9",
                      "\xE9\xE8", true, false, rows({"<XML>", " <a>1</a>", " <z>\xC3\xA9</z>"}) + "</XML>"},
        TransformCase{"InAWindows1252FileTheBytesThemselves",
                      "a\xA9"
                      "b\n1\xA9\xE9",
                      "\xA9", true, false,
                      std::string(kDeclaration) + rows({"<XML>", " <a>1</a>", " <b>\xE9</b>"}) + "</XML>"}),
    test::CaseName());

// One text to turn into a name, the encoding that text is in, and the exact name expected.
struct NameCase {
    const char* name;
    std::string text;
    TextEncoding encoding;
    std::string expected;
};

class XmlNames : public testing::TestWithParam<NameCase> {};

// Each name is also parsed as an empty element. The Windows-1252 names are given the declaration
// so that the parser decodes their bytes as that code page.
TEST_P(XmlNames, AreAcceptedByEveryParser)
{
    const auto& c = GetParam();
    const std::string name = xmlName(c.text, c.encoding);
    EXPECT_EQ(name, c.expected);
    const std::string declaration = c.encoding == TextEncoding::Utf8 ? "" : std::string(kDeclaration);
    std::string error;
    EXPECT_TRUE(test::parseXml(declaration + "<" + name + "/>", &error)) << error;
}

// Characters that may continue a name but not start it (a digit, dot, hyphen or combining mark)
// keep their place and get a leading underscore. Characters that may not appear at all are
// replaced, each by a single underscore: one invalid byte, one supplementary character or one
// control character each becomes one "_".
INSTANTIATE_TEST_SUITE_P(
    Sanitising, XmlNames,
    testing::Values(
        NameCase{"PlainNameStays", "name", TextEncoding::Utf8, "name"},
        NameCase{"SpaceBecomesUnderscore", "First Name", TextEncoding::Utf8, "First_Name"},
        NameCase{"DigitFirstGetsLeadingUnderscore", "1st", TextEncoding::Utf8, "_1st"},
        NameCase{"ColonIsReplaced", "a:b", TextEncoding::Utf8, "a_b"},
        NameCase{"EmptyNameIsUnderscore", "", TextEncoding::Utf8, "_"},
        NameCase{"EuroSignIsNoNameCharacter", "Preis \xE2\x82\xAC", TextEncoding::Utf8, "Preis__"},
        NameCase{"LettersOfOtherScriptsStay",
                 "Gr\xC3\xB6\xC3\x9F"
                 "e",
                 TextEncoding::Utf8,
                 "Gr\xC3\xB6\xC3\x9F"
                 "e"},
        NameCase{"IdeographsStay", "\xE5\x90\x8D\xE5\x89\x8D", TextEncoding::Utf8,
                 "\xE5\x90\x8D\xE5\x89\x8D"},
        NameCase{"DotAndHyphenFirstGetLeadingUnderscore", "-x.y", TextEncoding::Utf8, "_-x.y"},
        NameCase{"CombiningMarkFirstGetsLeadingUnderscore",
                 "\xCC\x81"
                 "a",
                 TextEncoding::Utf8,
                 "_\xCC\x81"
                 "a"},
        // Allowed by the Fifth Edition, unknown to the older classes.
        NameCase{"LaterLettersAreReplaced",
                 "a\xC8\xB7"
                 "b",
                 TextEncoding::Utf8, "a_b"},
        NameCase{"SupplementaryCharactersAreReplaced", "a\xF0\x9D\x90\x80", TextEncoding::Utf8, "a_"},
        NameCase{"ControlCharactersAreReplaced", "a\tb\x01", TextEncoding::Utf8, "a_b_"},
        NameCase{"InvalidBytesAreReplacedOneByOne",
                 "a\xFF\xFE"
                 "b",
                 TextEncoding::Utf8, "a__b"},
        NameCase{"Windows1252LettersStay",
                 "Gr\xF6\xDF"
                 "e \x8A",
                 TextEncoding::Windows1252,
                 "Gr\xF6\xDF"
                 "e_\x8A"},
        NameCase{"Windows1252SymbolsAreReplaced", "\x80x\x81\xB5\xB7", TextEncoding::Windows1252,
                 "_x__\xB7"}),
    test::CaseName());

// The check these tests rely on must itself refuse what an older parser refuses.
// Names made of Latin-1 letters, digits and punctuation are answered from a table: each of its
// answers must be the parser's, in first place and further on. ":" is left out on purpose
// (a prefix would need a namespace); whitespace is a parser's separator, not part of a name.
TEST(XmlNameCharacters, FirstTwoHundredFiftySixAreTheParsersAnswers)
{
    // Covers every code point from 0x21 to 0xFF; lower values are controls and the space, which
    // the comment above sets aside.
    for (char32_t codePoint = 0x21; codePoint < 0x100; ++codePoint) {
        if (codePoint == U':')
            continue;
        std::string character;
        if (codePoint < 0x80) {
            character = static_cast<char>(codePoint);
        } else {
            // Hand-made two-byte UTF-8, which is valid up to U+07FF. For example, 0xE9 gives
            // 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
            character += static_cast<char>(0xC0 | (codePoint >> 6));
            character += static_cast<char>(0x80 | (codePoint & 0x3F));
        }
        SCOPED_TRACE(static_cast<unsigned>(codePoint));
        // The character is placed after "a" to test it inside a name, and before "b" to test it as
        // a name's first character.
        EXPECT_EQ(isXmlNameChar(codePoint), test::parseXml("<a" + character + "b/>").has_value());
        EXPECT_EQ(isXmlNameStartChar(codePoint), test::parseXml("<" + character + "b/>").has_value());
    }
}

TEST(XmlCheck, RefusesNamesThatOlderParsersRefuse)
{
    EXPECT_TRUE(test::parseXml("<a\xC3\xA9/>"));
    // This character is a later letter, accepted by the Fifth Edition classes but not by the older
    // ones, so the checker must refuse it.
    EXPECT_FALSE(test::parseXml("<a\xC8\xB7"
                                "b/>"));
    // An unescaped ampersand must fail, so that escaping mistakes show up as parse errors.
    EXPECT_FALSE(test::parseXml("<a>&</a>"));
}

TEST(TransformStreaming, OutputDoesNotDependOnTheReadBlockSize)
{
    // The inputs cover a leading byte order mark, mixed line ends, a separator of several
    // characters, a late non-UTF-8 byte, only the first two bytes of the byte order mark, and
    // lines several thousand bytes long that need escaping.
    const std::vector<std::string> inputs = {
        "\xEF\xBB\xBFname,city\r\nAnn,K\xC3\xB6ln\r\n\r\nBob,\xE5\x90\x8D\rCy,a&b\n",
        "a||b\r\n1||2||3\r\r\n4\n\xE2\x82\xAC||\xF0\x9F\x98\x80\r",
        "v\nplain\n\xC3\xA9t\xC3\xA9\nlate \xE9 byte\r\n",
        "\xEF\xBB",
        std::string(3000, 'x') + "\r\n" + std::string(5000, '&') + "\r" + std::string(10, '<'),
    };
    for (const std::string separator : {",", "||"}) {
        for (const std::string& input : inputs) {
            XmlLayout layout;
            layout.separator = separator;
            // The reference is the conversion at the default block size; every small size must
            // give the same bytes.
            const std::string expected = convertText(input, layout);
            for (std::size_t blockSize : {1, 2, 3, 5, 7, 64, 4096})
                EXPECT_EQ(convertText(input, layout, true, blockSize), expected)
                    << "block size " << blockSize;
        }
    }
}

// A run converts all its files with one transformation, which keeps what it made for the last
// file while the next one's columns, separator, encoding and row tag are the same.
TEST(TransformStreaming, EachFileOfARunGetsTheDocumentAFreshTransformationWrites)
{
    // One file of the run. By default it has a comma separator, a header row and the row tag
    // "row", so that each entry changes only what it names.
    struct File {
        std::string text;
        std::string separator = ",";
        bool headerRow = true;
        std::string rowTag = "row";
    };
    // In order, the files keep the same header, change a column name, change the separator, return
    // to the comma, turn Windows-1252 and back to UTF-8, drop the header row, change the row tag,
    // and repeat an over-long name, so that the carried-over state is both kept and dropped.
    const std::vector<File> files = {
        {"name,age\r\nAnn,31\r\n"},
        {"name,age\r\nBob,47\r\n"},
        {"name,city\r\nCy,a&b<c>\r\n"},
        {"name;city\r\nDee;Oslo,Lyon\r\n", ";"},
        {"name;city\r\nDee;Oslo,Lyon\r\n"},
        {"name,city\r\nEd,Z\xFCrich\x01\x81\r\n"},
        {"name,city\r\nEd,Z\xC3\xBCrich\x01\r\n"},
        {"name,city\r\nFay,Rome\r\n", ",", false},
        {"a,b,c\r\n1,2,3\r\n", ",", false},
        {"a,b,c\r\n1,2,3\r\n", ",", false, "line"},
        {"name,age\r\nGus,5,extra\r\n", ",", true, "line"},
        {"name,age\r\nAnn,31\r\n"},
        {"\xE2\x82\xAC,x\r\n1,\xE9\r\n"},
        {"\xE2\x82\xAC,x\r\n1,\xC3\xA9\r\n"},
        {"a," + std::string(kMaxXmlNameLength + 1, 'n') + "\r\n1,2\r\n"},
        {"a," + std::string(kMaxXmlNameLength + 1, 'n') + "\r\n3,4\r\n"},
    };
    // Never pauses, asks for row tags, and ignores the finish.
    struct Pacing final : TransformPacing {
        void pause(std::uint64_t, std::uint64_t) override {}
        bool rowTags() override { return true; }
        void finished(std::uint64_t) override {}
    } pacing;
    constexpr std::size_t kBlockSize = 1 << 17;  // each header line is read whole
    TextToXml transform(XmlLayout{}, pacing, kBlockSize);
    for (const File& file : files) {
        XmlLayout layout;
        layout.separator = file.separator;
        layout.headerRow = file.headerRow;
        layout.rowTag = file.rowTag;
        // The same transformation takes each file's layout before it converts that file. The fresh
        // one built below with that layout is the reference.
        transform.setLayout(layout);
        std::string document;
        // convert takes factories, not open files, for the input and the output.
        transform.convert([&] { return std::make_unique<MemoryInput>(file.text); },
                          [&] { return std::make_unique<StringOutput>(document); });
        TextToXml fresh(layout, pacing, kBlockSize);
        std::string expected;
        fresh.convert([&] { return std::make_unique<MemoryInput>(file.text); },
                      [&] { return std::make_unique<StringOutput>(expected); });
        EXPECT_EQ(document, expected) << file.text.substr(0, 40);
        // Name cuts must be reported again even when an earlier file of the run already had the
        // same over-long name.
        EXPECT_EQ(transform.notes().namesCut, fresh.notes().namesCut) << file.text.substr(0, 40);
        EXPECT_EQ(transform.notes().firstCutColumn, fresh.notes().firstCutColumn);
    }
}

// Large documents pass through several output buffers, written while the next one fills.
TEST(TransformStreaming, DocumentsLargerThanTheBuffersArriveWholeAndInOrder)
{
    std::string input = "n,v\r\n";
    std::string expected = "<XML>\r\n";
    // Each value holds &, < and >, so every row escapes three characters.
    for (int row = 0; row < 100000; ++row) {
        const std::string number = std::to_string(row);
        input += number + ",a&b <" + number + ">\r\n";
        expected +=
            " <row>\r\n  <n>" + number + "</n>\r\n  <v>a&amp;b &lt;" + number + "&gt;</v>\r\n </row>\r\n";
    }
    expected += "</XML>";
    // Makes sure the document spans at least four output buffers.
    ASSERT_GT(expected.size(), 4u * XmlWriter::kCapacity);
    EXPECT_EQ(convertText(input, XmlLayout{}), expected);
    // The same once the file turns out not to be UTF-8 near its end.
    const std::string document = convertText(input + "\xE9,x", XmlLayout{});
    EXPECT_EQ(document, std::string(kDeclaration) + expected.substr(0, expected.size() - 6) +
                            " <row>\r\n  <n>\xE9</n>\r\n  <v>x</v>\r\n </row>\r\n</XML>");
}

// Megabytes of lines of every length and line end, some longer than a read block.
TEST(TransformStreaming, LargeFilesDoNotDependOnTheBlockSizeEither)
{
    std::string input = "\xEF\xBB\xBFkey,text\r\n";
    // Grows the file to 3 MiB, that is 3145728 bytes.
    for (int row = 0; input.size() < (3u << 20); ++row) {
        input += std::to_string(row) + ",";
        // Rows 7, 507, 1007 and so on hold 70000+row copies of "L" and an ampersand; all other
        // rows hold short text that needs escaping.
        if (row % 500 == 7)
            input += std::string(70000 + row, 'L') + "&";  // longer than the room carried over
        else
            input += "K\xC3\xB6ln <" + std::string(static_cast<std::size_t>(row % 97), 'x') + ">";
        // Line ends rotate with the row: a row whose number leaves remainder 0 ends with CR, 1
        // with LF and 2 with CRLF.
        input += row % 3 == 0 ? "\r" : row % 3 == 1 ? "\n" : "\r\n";
    }
    // The file is converted once as it is, and once with a final non-UTF-8 line that makes the
    // whole file Windows-1252.
    for (const std::string& tail : {std::string(), std::string("last,caf\xE9")}) {
        const std::string file = input + tail;
        // The sizes 65535, 65536 and 100003 put block ends at different offsets within the long
        // lines.
        const std::string expected = convertText(file, XmlLayout{}, true, 65535);
        EXPECT_EQ(convertText(file, XmlLayout{}, true, 65536), expected);
        EXPECT_EQ(convertText(file, XmlLayout{}, true, 100003), expected);
        EXPECT_TRUE(test::parseXml(expected));
    }
}

// An input that fails part way (a disk error): reported as a failure of reading, whether the
// read happened on the helper thread or not, and the output is never committed.
TEST(TransformStreaming, ReadFailureInTheMiddleIsAFailureOfReading)
{
    // Hands out at most 1000 bytes per read, each read ending in a line feed. Once 1 MiB (1048576
    // bytes) has been given, it throws the way a device error would.
    class FailingInput final : public InputFile {
    public:
        std::size_t read(char* buffer, std::size_t capacity) override
        {
            if (m_given >= (1u << 20))
                throw Failure(error::kDeviceIoError, "/in/disk.csv");
            const std::size_t count = std::min<std::size_t>(capacity, 1000);
            std::memset(buffer, 'x', count);
            buffer[count - 1] = '\n';
            m_given += count;
            return count;
        }
        // Reports 8 MiB, so the transformation expects far more data than it gets before the
        // failure.
        std::uint64_t size() const override { return 8u << 20; }
        void rewind() override { m_given = 0; }

    private:
        std::size_t m_given = 0;
    };
    // Discards all writes and records only whether commit was called.
    class Output final : public OutputFile {
    public:
        explicit Output(bool& committed)
            : m_committed(committed)
        {
        }
        void write(std::string_view) override {}
        void commit() override { m_committed = true; }

    private:
        bool& m_committed;
    };
    struct Pacing final : TransformPacing {
        void pause(std::uint64_t, std::uint64_t) override {}
        bool rowTags() override { return true; }
        void finished(std::uint64_t) override {}
    } pacing;
    // Runs with block sizes just below and at 64 KiB.
    for (std::size_t blockSize : {65535, 65536}) {
        bool committed = false;
        TextToXml transform(XmlLayout{}, pacing, blockSize);
        try {
            transform.convert([] { return std::make_unique<FailingInput>(); },
                              [&] { return std::make_unique<Output>(committed); });
            ADD_FAILURE() << "the read failure was not reported";
        } catch (const StepFailure& failure) {
            EXPECT_EQ(failure.step(), kReadStep);
            EXPECT_EQ(failure.number(), error::kDeviceIoError);
            EXPECT_EQ(failure.path(), "/in/disk.csv");
        }
        EXPECT_FALSE(committed);
    }
}

TEST(TransformStreaming, ValuesLargerThanEveryBufferAreEscapedWhole)
{
    std::string value;
    // Of 300000 pieces, those at indexes 0, 7, 14 and so on are ampersands; the rest are two-byte
    // sequences.
    for (int index = 0; index < 300000; ++index)
        value += index % 7 == 0 ? "&" : "\xC3\xA9";
    std::string escaped;
    // Escapes byte by byte; only the ampersand changes, as each other byte belongs to a multi-byte
    // character.
    for (char byte : value)
        escaped += byte == '&' ? std::string("&amp;") : std::string(1, byte);
    // Row tags are off, so the one value sits directly under the root.
    const std::string document = convertText("v\n" + value, XmlLayout{}, false, 4096);
    EXPECT_EQ(document, "<XML>\r\n <v>" + escaped + "</v>\r\n</XML>");
}

// Lines longer than a read block come in parts; the document is the one the whole lines give,
// wherever the parts end: inside a separator of several characters, inside a UTF-8 character,
// before a late byte that makes the file Windows-1252.
TEST(TransformStreaming, LinesLongerThanABlockGiveTheSameDocumentWhereverTheyAreCut)
{
    std::string header;
    std::string longRow;
    for (int column = 0; column < 3000; ++column) {
        // 3000 column names joined by "||", so the header line alone is longer than the smaller
        // block sizes.
        header += (column == 0 ? "" : "||") + std::string("Spalte \xC3\xA9") + std::to_string(column);
        // Each value starts with column%7 pipe characters, which make runs of two to eight pipes
        // where the separator match can straddle a part boundary.
        longRow += (column == 0 ? "" : "||") + std::string(static_cast<std::size_t>(column % 7), '|') +
                   "v\xE2\x82\xAC<&" + std::to_string(column);
    }
    std::string longValue;
    // Every fifth piece is an ampersand; of the others, those at indexes divisible by three are
    // four-byte sequences and the rest are two-byte sequences, so block ends fall inside
    // characters.
    for (int index = 0; index < 100000; ++index)
        longValue += index % 5 == 0 ? "&" : index % 3 == 0 ? "\xF0\x9F\x98\x80" : "\xC3\xA9";
    const std::string body = longRow + "\r\nshort||row\r\n" + longValue + "||" + longValue + "\n";
    // With a header, with a late line that makes the file Windows-1252, and the body alone, which
    // makes its first line the column line.
    const std::vector<std::string> inputs = {
        header + "\r\n" + body,
        header + "\r\n" + body + longValue + "\xE9 late\r\n",  // Windows-1252 after all
        body,
    };
    for (const std::string& input : inputs) {
        for (const bool headerRow : {true, false}) {
            XmlLayout layout;
            layout.separator = "||";
            layout.headerRow = headerRow;
            // An 8 MiB block, 8388608 bytes, reads every line whole, and that conversion is the
            // reference.
            const std::string whole = convertText(input, layout, true, std::size_t{1} << 23);
            std::string error;
            const auto root = test::parseXml(whole, &error);
            ASSERT_TRUE(root) << error;
            for (const std::size_t blockSize : {3, 64, 4096, 65536})
                EXPECT_TRUE(convertText(input, layout, true, blockSize) == whole)
                    << "block size " << blockSize;
        }
    }
    // The values are the fields, read back.
    XmlLayout layout;
    layout.separator = "||";
    // The second field starts with "x", so the two long values differ and each must come back in
    // its own column.
    const auto root =
        test::parseXml(convertText("a||b\n" + longValue + "||x" + longValue, layout, true, 4096));
    ASSERT_TRUE(root);
    const auto parsedRows = test::rowsOf(*root);
    ASSERT_EQ(parsedRows.size(), 1u);
    EXPECT_TRUE(parsedRows[0][0].second == longValue);
    EXPECT_TRUE(parsedRows[0][1].second == "x" + longValue);
}

// A converted document, together with the notes its transformation reported.
struct Converted {
    std::string document;
    TransformNotes notes;
};

// Runs a fresh TextToXml over the text in memory, without row tags, and keeps its output and
// notes.
Converted convertWithNotes(const std::string& text, const XmlLayout& layout, std::size_t blockSize)
{
    struct Pacing final : TransformPacing {
        void pause(std::uint64_t, std::uint64_t) override {}
        // Answers false, and NameCuts relies on the first child of the root being the first
        // column's element.
        bool rowTags() override { return false; }
        void finished(std::uint64_t) override {}
    } pacing;
    Converted converted;
    TextToXml transform(layout, pacing, blockSize);
    transform.convert([&] { return std::make_unique<MemoryInput>(text); },
                      [&] { return std::make_unique<StringOutput>(converted.document); });
    converted.notes = transform.notes();
    return converted;
}

// namesCut counts the columns whose names were cut. firstCutColumn is 1-based and is 0 when no
// name was cut.
struct NameCutCase {
    const char* name;
    std::string header;
    std::string expectedName;  // of the first column, as a parser reads it
    int namesCut;
    std::size_t firstCutColumn;
};

class NameCuts : public testing::TestWithParam<NameCutCase> {};

// Parsers refuse names over 50,000 bytes by default; longer column names are cut, and the
// transformation tells which.
TEST_P(NameCuts, LeaveNamesEveryParserAccepts)
{
    const auto& c = GetParam();
    // With 4096-byte blocks a long header line arrives in many parts; with 1 MiB blocks it arrives
    // whole.
    for (const std::size_t blockSize : {4096, 1 << 20}) {
        const Converted converted = convertWithNotes(c.header + "\nv", XmlLayout{}, blockSize);
        std::string error;
        const auto root = test::parseXml(converted.document, &error);
        ASSERT_TRUE(root) << error;
        ASSERT_FALSE(root->children.empty());
        // Without row tags the first element is the first column's.
        EXPECT_TRUE(root->children[0].name == c.expectedName) << root->children[0].name.size() << " bytes";
        EXPECT_EQ(converted.notes.namesCut, c.namesCut);
        EXPECT_EQ(converted.notes.firstCutColumn, c.firstCutColumn);
    }
}

std::string repeated(std::string_view text, std::size_t count)
{
    std::string result;
    for (std::size_t index = 0; index < count; ++index)
        result += text;
    return result;
}

// 60000 bytes cut to 50000. The underscore counts, so "_1" plus 49998 letters makes 50000. For
// three-byte characters, "a" plus 16666 of them makes 49999 bytes, while one more would make
// 50002. 30000 single bytes that decode to two bytes each keep 25000, which is 50000 bytes.
INSTANTIATE_TEST_SUITE_P(
    Lengths, NameCuts,
    testing::Values(NameCutCase{"NameOfTheLongestLengthStays", std::string(50000, 'a'),
                                std::string(50000, 'a'), 0, 0},
                    NameCutCase{"LongerNameIsCut", std::string(60000, 'a') + ",b," + std::string(70000, 'c'),
                                std::string(50000, 'a'), 2, 1},
                    NameCutCase{"LaterColumnIsNamed", "b," + std::string(50001, 'c'), "b", 1, 2},
                    NameCutCase{"LeadingUnderscoreCountsToo", "1" + std::string(60000, 'a'),
                                "_1" + std::string(49998, 'a'), 1, 1},
                    NameCutCase{"CharactersAreNeverCut", "a" + repeated("\xE5\x90\x8D", 20000),
                                "a" + repeated("\xE5\x90\x8D", 16666), 1, 1},
                    // Parsers count the name once decoded: each of these letters is two bytes there.
                    NameCutCase{"Windows1252CountsAsItIsRead", std::string(30000, '\xE9') + ",\x80",
                                repeated("\xC3\xA9", 25000), 1, 1}),
    test::CaseName());

// Random fields of every awkward kind, written as a file, converted and read back by a parser.
TEST(TransformRoundTrip, ParserReadsBackEveryField)
{
    // A fixed seed makes every run produce the same fields.
    std::mt19937 random(20210831);
    const std::vector<std::string> pieces = {"a",
                                             "Z",
                                             "0",
                                             " ",
                                             "&",
                                             "<",
                                             ">",
                                             "\"",
                                             "'",
                                             ";",
                                             "\t",
                                             "]]>",
                                             "\xC3\xA9",
                                             "\xE2\x82\xAC",
                                             "\xE5\x90\x8D",
                                             "\xF0\x9F\x98\x80"};
    // Joins between zero and maxPieces pieces, so a field can be empty.
    const auto randomText = [&](int maxPieces) {
        std::string text;
        const int count = static_cast<int>(random() % static_cast<unsigned>(maxPieces + 1));
        for (int index = 0; index < count; ++index)
            text += pieces[random() % pieces.size()];
        return text;
    };
    // The third column's name contains a symbol, which is expected back as "Stadt__".
    std::vector<std::string> header = {"id", "Name", "Stadt \xE2\x82\xAC", "\xE5\x90\x8D"};
    std::vector<std::vector<std::string>> records;
    std::string file = "id,Name,Stadt \xE2\x82\xAC,\xE5\x90\x8D\r\n";
    for (int row = 0; row < 200; ++row) {
        std::vector<std::string> record = {std::to_string(row)};
        for (int column = 1; column < 4; ++column) {
            std::string text;
            do
                text = randomText(6);
            while (text.find(',') != std::string::npos);
            record.push_back(text);
        }
        records.push_back(record);
        file +=
            record[0] + "," + record[1] + "," + record[2] + "," + record[3] + (row % 3 == 0 ? "\n" : "\r\n");
    }
    std::string error;
    const auto root = test::parseXml(convertText(file, XmlLayout{}), &error);
    ASSERT_TRUE(root) << error;
    const auto parsedRows = test::rowsOf(*root);
    ASSERT_EQ(parsedRows.size(), records.size());
    for (std::size_t row = 0; row < records.size(); ++row) {
        ASSERT_EQ(parsedRows[row].size(), 4u);
        EXPECT_EQ(parsedRows[row][2].first, "Stadt__");
        // Each field, including pieces with markup characters and "]]>", must read back exactly as
        // it was written.
        for (std::size_t column = 0; column < 4; ++column)
            EXPECT_EQ(parsedRows[row][column].second, records[row][column]) << "row " << row;
    }
}

TEST(TransformRoundTrip, Windows1252IsReadBackAsTheSameCharacters)
{
    // Its bytes are not valid UTF-8, so the document is written in Windows-1252 and the parser
    // returns the values as UTF-8.
    const std::string file = "Name,Preis\r\nM\xFCller,\x80 5\r\n\x8A\x9Ek,\x93q\x94";
    const auto root = test::parseXml(convertText(file, XmlLayout{}));
    ASSERT_TRUE(root);
    const auto parsedRows = test::rowsOf(*root);
    ASSERT_EQ(parsedRows.size(), 2u);
    EXPECT_EQ(parsedRows[0][0].second, "M\xC3\xBCller");
    EXPECT_EQ(parsedRows[0][1].second, "\xE2\x82\xAC 5");
    EXPECT_EQ(parsedRows[1][0].second, "\xC5\xA0\xC5\xBEk");
    EXPECT_EQ(parsedRows[1][1].second, "\xE2\x80\x9Cq\xE2\x80\x9D");
}

// The one decoder of Windows-1252 text keeps the five undefined bytes as control characters
// where every byte must stand for a character (a separator), and leaves them out where the
// text is what a document holds (a name in a report).
TEST(Windows1252Text, UndefinedBytesAreKeptOrLeftOutAsAsked)
{
    const std::string_view text = "\x80"
                                  "a\x81\x9D\xE9\x9F";
    // By default each of the two undefined bytes comes out as a two-byte control character,
    // "\xC2\x81" and "\xC2\x9D".
    EXPECT_EQ(windows1252ToUtf8(text), "\xE2\x82\xAC"
                                       "a\xC2\x81\xC2\x9D\xC3\xA9\xC5\xB8");
    EXPECT_EQ(windows1252ToUtf8(text, UndefinedBytes::LeftOut), "\xE2\x82\xAC"
                                                                "a\xC3\xA9\xC5\xB8");
}

}  // namespace
}  // namespace delimora
