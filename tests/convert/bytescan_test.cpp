// The portable byte scans against the vector ones: a build for a processor without SSE2 or
// AVX2 must write the same documents, byte for byte.

#include "convert/bytescan.h"
#include "convert/memoryfiles.h"
#include "convert/textfile.h"
#include "convert/transform.h"
#include "platform/filesystem.h"

#include "fakes/testnames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

namespace delimora {
namespace {

struct ScanCase {
    const char* name;
    std::string input;
    std::string separator = ",";
};

using delimora::PrintTo;

// Each line with the length of the line end behind it.
std::vector<std::string> linesOf(const std::string& text, std::size_t blockSize, ByteScan scan)
{
    MemoryInput input(text);
    LineReader reader(input, blockSize, scan);
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.next(line))
        lines.push_back(std::string(line) + "|" + std::to_string(reader.lineEndLength()));
    return lines;
}

// The same, taken as the conversion takes them: the lines whole in what has been read at once,
// one by one where that stops.
std::vector<std::string> wholeLinesOf(const std::string& text, std::size_t blockSize, ByteScan scan)
{
    MemoryInput input(text);
    LineReader reader(input, blockSize, scan);
    std::vector<std::string> lines;
    const auto take = [&](std::string_view line) {
        lines.push_back(std::string(line) + "|" + std::to_string(reader.lineEndLength()));
        return true;
    };
    std::string_view line;
    while (reader.next(line)) {
        take(line);
        reader.forWholeLines(take);
    }
    return lines;
}

// Block sizes that put line ends at the end of a buffer, where the vector scan reads into the
// slack behind it, and the size the program uses.
constexpr std::size_t kBlockSizes[] = {1, 7, 16, 31, 64, 4096, kDefaultReadBlockSize};

// The vector forms this processor runs, each compared with the portable one.
std::vector<ByteScan> vectorScans()
{
    std::vector<ByteScan> scans;
    for (const ByteScan scan : {ByteScan::Sse2, ByteScan::Avx2}) {
        if (availableByteScan(scan) == scan)
            scans.push_back(scan);
    }
    return scans;
}

class ByteScans : public testing::TestWithParam<ScanCase> {
protected:
    void SetUp() override
    {
        if (!kHaveVectorScan)
            GTEST_SKIP() << "this build has only the portable scans";
    }
};

TEST_P(ByteScans, SplitLinesAlike)
{
    const ScanCase& c = GetParam();
    for (std::size_t blockSize : kBlockSizes) {
        const std::vector<std::string> portable = linesOf(c.input, blockSize, ByteScan::Portable);
        EXPECT_EQ(wholeLinesOf(c.input, blockSize, ByteScan::Portable), portable)
            << "block size " << blockSize;
        for (const ByteScan scan : vectorScans()) {
            EXPECT_EQ(linesOf(c.input, blockSize, scan), portable)
                << byteScanName(scan) << ", block size " << blockSize;
            EXPECT_EQ(wholeLinesOf(c.input, blockSize, scan), portable)
                << byteScanName(scan) << ", many at once, block size " << blockSize;
        }
    }
}

TEST_P(ByteScans, WriteTheSameDocuments)
{
    const ScanCase& c = GetParam();
    for (const bool quoted : {false, true}) {
        for (const bool headerRow : {true, false}) {
            for (const bool rowTags : {true, false}) {
                XmlLayout layout;
                layout.separator = c.separator;
                layout.headerRow = headerRow;
                layout.quoted = quoted;
                for (std::size_t blockSize : {std::size_t{64}, kDefaultReadBlockSize}) {
                    const std::string portable =
                        convertText(c.input, layout, rowTags, blockSize, nullptr, ByteScan::Portable);
                    for (const ByteScan scan : vectorScans())
                        EXPECT_EQ(convertText(c.input, layout, rowTags, blockSize, nullptr, scan), portable)
                            << byteScanName(scan) << ", quoted " << quoted << ", header row " << headerRow
                            << ", row tags " << rowTags << ", block size " << blockSize;
                }
            }
        }
    }
}

// The form forced through the environment is the one the conversion uses (CI runs the
// conversion tests once with each).
TEST(ByteScanChoice, FollowsTheEnvironment)
{
    const char* forced = std::getenv("DELIMORA_BYTE_SCAN");
    if (forced == nullptr)
        GTEST_SKIP() << "no form forced";
    const std::string wanted = forced;
    for (const ByteScan scan : {ByteScan::Portable, ByteScan::Sse2, ByteScan::Avx2}) {
        if (wanted == byteScanName(scan)) {
            EXPECT_EQ(defaultByteScan(), availableByteScan(scan));
        }
    }
}

// Lines of every length from 1 to 130 bytes, each ending in `tail`, so that the special bytes
// and the line ends fall on and around every 16, 32 and 64 byte boundary.
std::string linesOfEveryLength(std::string_view tail, std::string_view lineEnd)
{
    std::string text = "a,b,c" + std::string(lineEnd);
    for (std::size_t length = 1; length <= 130; ++length) {
        std::string line;
        while (line.size() + tail.size() < length)
            line += static_cast<char>('a' + line.size() % 26);
        text += line + std::string(tail) + std::string(lineEnd);
    }
    return text;
}

// Fields made of awkward pieces, from a fixed seed.
std::string randomMixture(bool utf8Only)
{
    std::mt19937 random(20240514);
    std::vector<std::string> pieces = {"a",
                                       "Z",
                                       " ",
                                       ",",
                                       ";",
                                       "||",
                                       "&",
                                       "<",
                                       ">",
                                       "\t",
                                       "\x01",
                                       "\x1F",
                                       "\xC3\xA9",
                                       "\xE2\x82\xAC",
                                       "\xF0\x9F\x98\x80",
                                       "\xEF\xBF\xBE",
                                       "\"",
                                       std::string(15, 'x'),
                                       std::string(33, 'y'),
                                       "\r\n",
                                       "\n",
                                       "\r"};
    if (!utf8Only) {
        for (const char* invalid : {"\xE9", "\x81", "\xC3", "\xED\xA0\x80"})
            pieces.emplace_back(invalid);
    }
    std::string text;
    for (int index = 0; index < 4000; ++index)
        text += pieces[random() % pieces.size()];
    return text;
}

// Quoted values of every length from 0 to 70 bytes, with markup, a separator and line ends in
// them, some ending in a letter beyond ASCII.
std::string quotedValuesOfEveryLength()
{
    static constexpr char kPattern[] = "a&b,<\r\n\"\"x";
    std::string text = "id,value\r\n";
    for (std::size_t length = 0; length <= 70; ++length) {
        std::string value;
        while (value.size() < length)
            value += kPattern[value.size() % (sizeof kPattern - 1)];
        text += std::to_string(length) + ",\"" + value + (length % 2 == 0 ? "\xC3\xA9" : "") + "\"\n";
    }
    return text;
}

// "a,b" and a line with a letter beyond ASCII, as UTF-16 with its byte-order mark.
std::string utf16LittleEndian()
{
    std::string text = "\xFF\xFE";
    for (const char16_t unit : std::u16string(u"name,city\r\nAnn,K\u00F6ln & <Bonn>\r\n"))
        text += std::string{static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    return text;
}

std::string longLines()
{
    std::string text = "name,value\r\n";
    // Around the size above which a line is written piece by piece, with sequences and
    // markup where a piece ends.
    for (std::size_t length : {65535, 65536, 65537, 70000}) {
        std::string value;
        while (value.size() < length)
            value += "ab\xC3\xA9&<\xE2\x82\xAC";
        text += "v" + std::to_string(length) + "," + value + "\r\n";
    }
    text += std::string(200000, 'z') + "\n";
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    MixedInputs, ByteScans,
    testing::Values(
        ScanCase{"MarkupAndOneByteSeparators", "id,text\r\n1,a&b\r\n2,<tag>\r\n3,x > y,extra\r\n4\r\n"},
        ScanCase{"SemicolonSeparator", "a;b\n1;R&D;more\n;;\n", ";"},
        ScanCase{"TabSeparator", "a\tb\n1\t2\n\t\n", "\t"},
        ScanCase{"SeparatorOfSeveralBytes", "h1||h2\nx||y|z||w\n|||\n", "||"},
        ScanCase{"SeparatorThatIsALetterBeyondAscii",
                 "a\xC3\xA9"
                 "b\nx\xC3\xA9y\xC3\xA9z\n",
                 "\xC3\xA9"},
        ScanCase{"ControlCharactersAreDropped", "a,b\n\x01\x02x\x1F,\x7F\t\x0B\n"},
        ScanCase{"Utf8OfTwoThreeAndFourBytes", "name,city\nJo\xC5\xBE"
                                               "e,K\xC3\xB6ln\n\xE5\x90\x8D,\xF0\x9F\x98\x80 \xE2\x82\xAC\n"},
        ScanCase{"NoncharactersAreDropped", "a\n\xEF\xBF\xBE\xEF\xBF\xBFx\xEF\xBF\xBD\n"},
        ScanCase{"InvalidUtf8IsReadAsWindows1252",
                 "name,price\nM\xFCller,\x80 5\n\x93q\x94,\x81\x8D\x8F\x90\x9D\n"},
        ScanCase{"OverlongFormsAndSurrogatesAreNotUtf8", "a,b\n\xC0\xAF,\xED\xA0\x80\n\xF4\x90\x80\x80,x\n"},
        ScanCase{"SequenceCutShortByTheLineEnd", "a,b\ncaf\xC3\r\nx,\xE2\x82\n"},
        ScanCase{"LineEndsOfEveryKind", "a,b\r\n1,2\r3,4\n\r\n\r5,6\r"},
        ScanCase{"AmpersandsAtEveryBoundary", linesOfEveryLength("&", "\n")},
        ScanCase{"SeparatorsAtEveryBoundary", linesOfEveryLength(",", "\r\n")},
        ScanCase{"SequencesAtEveryBoundary", linesOfEveryLength("\xE2\x82\xAC", "\r")},
        ScanCase{"Windows1252AtEveryBoundary", linesOfEveryLength("\xE9", "\n")},
        ScanCase{"QuotedValuesAcrossLines", "a,b\n\"x,\ny\"\"z\",2\r\n\"\r\n\",\"&<>\"\n\"open"},
        ScanCase{"QuotedValuesOfEveryLength", quotedValuesOfEveryLength()},
        ScanCase{"Utf16Input", utf16LittleEndian()}, ScanCase{"LongLines", longLines()},
        ScanCase{"RandomUtf8Mixture", randomMixture(true)},
        ScanCase{"RandomMixtureWithInvalidBytes", randomMixture(false)},
        ScanCase{"RandomMixtureWithASeparatorOfSeveralBytes", randomMixture(true), "||"}),
    test::CaseName());

}  // namespace
}  // namespace delimora
