#include "platform/filesystem.h"
#include "platform/nametext.h"

#include "fakes/testnames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace delimora {
namespace {

struct WildcardCase {
    const char* name;
    const char* fileName;
    const char* pattern;
    bool matches;
};

void PrintTo(const WildcardCase& c, std::ostream* out)
{
    *out << c.name;
}

class Wildcards : public testing::TestWithParam<WildcardCase> {};

TEST_P(Wildcards, MatchLikeADirectorySearch)
{
    const auto& c = GetParam();
    EXPECT_EQ(matchesWildcard(c.fileName, c.pattern), c.matches);
}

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
    std::vector<std::string> names = {"b", "a_b",      "B",     "ab", "A", "\xC3\xA9",
                                      "Z", "\xC3\x89", "a\xFF", "10", "9"};
    std::sort(names.begin(), names.end(), [](const std::string& l, const std::string& r) {
        return compareNamesCaseInsensitive(l, r) < 0;
    });
    // "_" sorts after the letters, as upper case puts it; names differing only in case keep
    // their byte order; invalid bytes come after every character.
    const std::vector<std::string> expected = {"10", "9", "A", "ab",       "a_b",     "a\xFF",
                                               "B",  "b", "Z", "\xC3\x89", "\xC3\xA9"};
    EXPECT_EQ(names, expected);
}

TEST(Utf8, RejectsMalformedSequences)
{
    for (const std::string bad :
         {"\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC3"}) {
        std::size_t position = 0;
        EXPECT_EQ(decodeUtf8(bad, position), -1) << testing::PrintToString(bad);
        EXPECT_EQ(position, 1u);
    }
    const std::string good = "\xF0\x9F\x98\x80";
    std::size_t position = 0;
    EXPECT_EQ(decodeUtf8(good, position), 0x1F600);
    EXPECT_EQ(position, 4u);
}

}  // namespace
}  // namespace delimora
