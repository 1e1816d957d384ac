/*
 * Tests for the helpers that work on names and text held as bytes: wildcard matching of file
 * names, a case-insensitive name order, and UTF-8 checks. utf8SequenceLength measures the sequence
 * at the start of the bytes. isValidUtf8 holds only when well-formed sequences cover the whole
 * text. decodeUtf8 returns a code point and moves the position past its sequence, or returns -1
 * and moves the position one byte. Case folding and the single-character wildcard work on code
 * points, while bytes that are not UTF-8 are handled one at a time.
 */
#include "platform/filesystem.h"
#include "platform/nametext.h"

#include "fakes/testnames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace delimora {
namespace {

struct WildcardCase {
    const char* name;
    const char* fileName;
    const char* pattern;
    bool matches;
};

using delimora::PrintTo;

class Wildcards : public testing::TestWithParam<WildcardCase> {};

TEST_P(Wildcards, MatchLikeADirectorySearch)
{
    const auto& c = GetParam();
    EXPECT_EQ(matchesWildcard(c.fileName, c.pattern), c.matches);
}

// "*.*" matches a name without a dot, a dot file and a name with several dots, and "stem.*" also
// takes the bare stem. An extension pattern needs its dot, must end the name, and ignores case,
// non-ASCII letters included. "?" stands for exactly one code point, so a two-byte sequence counts
// as one. Invalid bytes match only themselves. Several stars backtrack to find a fit, but they
// never supply characters that are not there.
INSTANTIATE_TEST_SUITE_P(
    Patterns, Wildcards,
    testing::Values(WildcardCase{"StarDotStarTakesNameWithoutDot", "README", "*.*", true},
                    WildcardCase{"StarDotStarTakesDotFile", ".profile", "*.*", true},
                    WildcardCase{"StarDotStarTakesSeveralDots", "a.b.c", "*.*", true},
                    WildcardCase{"StemDotStarTakesBareStem", "data", "data.*", true},
                    WildcardCase{"StemDotStarRefusesOtherStem", "datum", "data.*", false},
                    WildcardCase{"ExtensionIgnoresCase", "Report.TXT", "*.txt", true},
                    WildcardCase{"ExtensionMustEndTheName", "notes.txt.bak", "*.txt", false},
                    WildcardCase{"ExtensionNeedsItsDot", "mytxt", "*.txt", false},
                    WildcardCase{"LongerExtensionRefused", "a.txtx", "*.txt", false},
                    WildcardCase{"QuestionMarkIsOneCharacter", "a1.csv", "a?.csv", true},
                    WildcardCase{"QuestionMarkIsNotNone", "a.csv", "a?.csv", false},
                    WildcardCase{"QuestionMarkIsOneCodePoint", "\xC3\xA9.csv", "?.csv", true},
                    WildcardCase{"NonAsciiLettersIgnoreCase", "\xC3\x89T\xC3\x89.txt", "\xC3\xA9t\xC3\xA9.*",
                                 true},
                    WildcardCase{"CyrillicIgnoresCase", "\xD0\x94.txt", "\xD0\xB4.txt", true},
                    WildcardCase{"InvalidBytesMatchThemselves", "a\xFF.txt", "a\xFF.*", true},
                    WildcardCase{"StarInTheMiddle", "2021-report-final.csv", "2021*final.csv", true},
                    WildcardCase{"SeveralStarsBacktrack", "aXbXbXc", "a*b*c", true},
                    WildcardCase{"StarsDoNotInventCharacters", "ab", "a*b*c", false},
                    WildcardCase{"EmptyNameOnlyForStar", "", "*", true}),
    test::CaseName());

TEST(NameOrder, FollowsUpperCaseCodePointsThenBytes)
{
    // The order compares the names' code points after upper-casing them. Digits compare as
    // characters, so "10" comes before "9".
    std::vector<std::string> names = {"b", "a_b",      "B",     "ab", "A", "\xC3\xA9",
                                      "Z", "\xC3\x89", "a\xFF", "10", "9"};
    // Names that begin alike, the same bytes of a character included.
    for (const std::string alike : {"xB", "x", "x\xC3\xA9", "xa", "X",
                                    "x\xC3\x89"
                                    "a"})
        names.push_back(alike);
    // std::sort needs a strict weak order, so only a result below zero counts as less.
    std::sort(names.begin(), names.end(), [](const std::string& l, const std::string& r) {
        return compareNamesCaseInsensitive(l, r) < 0;
    });
    // "_" sorts after the letters, as upper case puts it; names differing only in case keep
    // their byte order; invalid bytes come after every character.
    const std::vector<std::string> expected = {"10",
                                               "9",
                                               "A",
                                               "ab",
                                               "a_b",
                                               "a\xFF",
                                               "B",
                                               "b",
                                               "X",
                                               "x",
                                               "xa",
                                               "xB",
                                               "x\xC3\xA9",
                                               "x\xC3\x89"
                                               "a",
                                               "Z",
                                               "\xC3\x89",
                                               "\xC3\xA9"};
    EXPECT_EQ(names, expected);
}

TEST(Utf8, RejectsMalformedSequences)
{
    // Each bad input is one kind of malformed sequence: a lone continuation byte, overlong forms,
    // a surrogate, a code point past the top of the range, and a lead byte with nothing after it.
    for (const std::string bad :
         {"\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC3"}) {
        std::size_t position = 0;
        EXPECT_EQ(decodeUtf8(bad, position), -1) << testing::PrintToString(bad);
        // After a failure the position moves exactly one byte, so a scan can resume at the next
        // byte.
        EXPECT_EQ(position, 1u);
    }
    const std::string good = "\xF0\x9F\x98\x80";
    std::size_t position = 0;
    // A good four-byte sequence decodes to its code point and moves the position past all four
    // bytes.
    EXPECT_EQ(decodeUtf8(good, position), 0x1F600);
    EXPECT_EQ(position, 4u);
}

struct SequenceCase {
    const char* name;
    std::string bytes;
    int length;  // of the sequence at the start; 0 when there is none
};

class Utf8Sequences : public testing::TestWithParam<SequenceCase> {};

// The validator of the whole program, and the decoder and the text check built on it, agree.
TEST_P(Utf8Sequences, HaveTheirLengthAndDecodeAlike)
{
    const SequenceCase& c = GetParam();
    EXPECT_EQ(utf8SequenceLength(c.bytes), c.length);
    // The text is valid only when its first sequence spans every byte. So
    // "OnlyTheFirstSequenceCounts", 2 of 3 bytes, has length 2 but is not valid text.
    EXPECT_EQ(isValidUtf8(c.bytes), c.length == static_cast<int>(c.bytes.size()));
    std::size_t position = 0;
    const long codePoint = decodeUtf8(c.bytes, position);
    EXPECT_EQ(codePoint < 0, c.length == 0);
    // A failed decode still advances one byte, so a length of 0 expects position 1.
    EXPECT_EQ(position, c.length == 0 ? 1u : static_cast<std::size_t>(c.length));
}

// Rows bound each rule from both sides. The highest code point and the last one before the
// surrogates are accepted. Overlong forms, surrogates, code points past the highest, and lead
// bytes that start nothing give 0. A noncharacter still counts as UTF-8.
INSTANTIATE_TEST_SUITE_P(Bytes, Utf8Sequences,
                         testing::Values(SequenceCase{"AsciiIsOneByte", "a", 1},
                                         SequenceCase{"TwoByteLetter", "\xC3\xA9", 2},
                                         SequenceCase{"ThreeByteEuroSign", "\xE2\x82\xAC", 3},
                                         SequenceCase{"FourByteEmoji", "\xF0\x9F\x98\x80", 4},
                                         SequenceCase{"HighestCodePoint", "\xF4\x8F\xBF\xBF", 4},
                                         SequenceCase{"NoncharacterIsStillUtf8", "\xEF\xBF\xBE", 3},
                                         SequenceCase{"LastBeforeTheSurrogates", "\xED\x9F\xBF", 3},
                                         SequenceCase{"OnlyTheFirstSequenceCounts", "\xC3\xA9\xFF", 2},
                                         SequenceCase{"LoneContinuationByte", "\x80", 0},
                                         SequenceCase{"OverlongTwoByteForm", "\xC1\xBF", 0},
                                         SequenceCase{"OverlongThreeByteForm", "\xE0\x9F\xBF", 0},
                                         SequenceCase{"OverlongFourByteForm", "\xF0\x8F\xBF\xBF", 0},
                                         SequenceCase{"Surrogate", "\xED\xA0\x80", 0},
                                         SequenceCase{"BeyondU10FFFF", "\xF4\x90\x80\x80", 0},
                                         SequenceCase{"LeadThatStartsNothing", "\xF5\x80\x80\x80", 0},
                                         SequenceCase{"CutShort", "\xE2\x82", 0},
                                         SequenceCase{"ContinuationMissing",
                                                      "\xC3"
                                                      "A",
                                                      0},
                                         SequenceCase{"Windows1252Letter", "\xE9t", 0},
                                         SequenceCase{"ByteFF", "\xFF", 0}),
                         test::CaseName());

TEST(Utf8, TextIsValidOnlyWhenEverySequenceIs)
{
    EXPECT_TRUE(isValidUtf8(""));
    // The longer texts place a fault after the first eight bytes and a cut-short sequence at the
    // very end, so a fault must be found wherever it sits.
    EXPECT_TRUE(isValidUtf8("plain ASCII longer than eight bytes"));
    EXPECT_TRUE(isValidUtf8("abcdefgh\xC3\xA9ijklmnop\xF0\x9F\x98\x80"));
    EXPECT_FALSE(isValidUtf8("abcdefgh\xC3"));            // cut short at the very end
    EXPECT_FALSE(isValidUtf8("abcdefghijklmno\x80xyz"));  // past the first eight plain bytes
    // A lone byte that is not a UTF-8 lead, standing between ASCII letters, makes the whole text
    // invalid.
    EXPECT_FALSE(isValidUtf8("K\xF6ln"));
}

// One encoder serves every length: each code point at the edges of a length comes back from
// the decoder whole, in as many bytes as the decoder takes for it.
TEST(Utf8, EncodedCodePointsDecodeBackInTheirLength)
{
    // The list holds the code points on each side of every length boundary: 0x7F and 0x80, 0x7FF
    // and 0x800, 0xFFFF and 0x10000. It adds those next to the surrogate gap, 0xD7FF and 0xE000,
    // plus zero and the highest, 0x10FFFF.
    for (const char32_t codePoint :
         {0x00u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFDu, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
        // The trace prints the code point with any failure, since one test covers the whole list.
        SCOPED_TRACE(static_cast<unsigned>(codePoint));
        std::string text;
        appendUtf8(text, codePoint);
        // The expected length follows the bounds, so 0x7FF takes 2 bytes and 0x800 takes 3.
        const std::size_t expected = codePoint < 0x80      ? 1
                                     : codePoint < 0x800   ? 2
                                     : codePoint < 0x10000 ? 3
                                                           : 4;
        ASSERT_EQ(text.size(), expected);
        EXPECT_EQ(utf8SequenceLength(text), static_cast<int>(expected));
        std::size_t position = 0;
        EXPECT_EQ(decodeUtf8(text, position), static_cast<long>(codePoint));
        EXPECT_EQ(position, text.size());
    }
}

}  // namespace
}  // namespace delimora
