/*
 * Checks the sample-file support. The sample list is built from every file in the program's
 * Samples folder, sorted, joined with bars, scrambled and stored under the "Snapshot" setting. A
 * check rebuilds it while it is empty or while none of its files exist. Pressing the samples
 * button loads each stored file that exists and is not yet listed, then asks whether to open the
 * Samples folder. Scrambling adds the key's bytes to the text's bytes, repeating the key. It also
 * checks that the shipped sample files convert to XML that keeps every field.
 */
#include "filelist/samples.h"

#include "platform/eventpump.h"
#include "platform/settingsstore.h"

#include <filesystem>

#include "convert/transform.h"

#include "fakes/tempfolder.h"
#include "fakes/testnames.h"
#include "fakes/xmlcheck.h"
#include "listfixture.h"

namespace delimora {
namespace {

using test::Items;

std::string scramble(std::string_view text, std::string_view key = kSampleListScrambleKey)
{
    // NoEventPump keeps these helpers from yielding, so only the text and key decide the result.
    NoEventPump events;
    return scrambleText(text, key, events);
}

std::string unscramble(std::string_view text, std::string_view key = kSampleListScrambleKey)
{
    NoEventPump events;
    return unscrambleText(text, key, events);
}

struct ScrambleCase {
    const char* name;
    std::string plain;
    std::string key;
    std::string scrambled;
};

using delimora::PrintTo;

class Scrambling : public testing::TestWithParam<ScrambleCase> {};

// Each scrambled byte is the text byte plus the key byte at the same position, with the key
// repeated. A sum above 255 has 255 taken off, so zero never appears.
TEST_P(Scrambling, ShiftsEachByteByTheKey)
{
    const auto& c = GetParam();
    EXPECT_EQ(scramble(c.plain, c.key), c.scrambled);
    EXPECT_EQ(unscramble(c.scrambled, c.key), c.plain);
}

INSTANTIATE_TEST_SUITE_P(Bytes, Scrambling,
                         testing::Values(ScrambleCase{"Empty", "", "keepsake", ""},
                                         ScrambleCase{"OneLetter", "a", "keepsake", "\xCC"},  // 97 + 107
                                         ScrambleCase{"SumOf255Stays255", std::string(1, '\x94'), "k",
                                                      "\xFF"},
                                         ScrambleCase{"SumOf256Wraps", std::string(1, '\x95'), "k", "\x01"},
                                         ScrambleCase{"NinthByteTakesTheFirstKeyByteAgain", "AAAAAAAAA",
                                                      "keepsake", "\xAC\xA6\xA6\xB1\xB4\xA2\xAC\xA6\xAC"},
                                         ScrambleCase{"SlashAndBar", "/|", "ab", "\x90\xDE"}),
                         test::CaseName());

TEST(Scrambling, EveryByteFrom1To255ComesBackWithAnyKey)
{
    std::string all;
    for (int code = 1; code <= 255; ++code)
        all += static_cast<char>(code);
    // Keys of one to eight bytes, including the lowest and highest byte values, must all
    // round-trip every nonzero byte.
    for (const std::string key : {"keepsake", "k", "\x01", "\xFF\x80", "xyz"}) {
        const std::string scrambled = scramble(all, key);
        EXPECT_EQ(scrambled.size(), all.size());
        // A scrambled text never holds a NUL byte, whatever the key.
        EXPECT_EQ(scrambled.find('\0'), std::string::npos);
        EXPECT_EQ(unscramble(scrambled, key), all) << testing::PrintToString(key);
    }
}

TEST(Scrambling, ANulComesBackAs255)
{
    // NUL is the one byte that does not survive: it comes back as 255.
    EXPECT_EQ(unscramble(scramble(std::string(1, '\0'))), "\xFF");
}

TEST(Scrambling, TextsOfAnyLength)
{
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += static_cast<char>('a' + i % 26);
    EXPECT_EQ(unscramble(scramble(text)), text);
}

TEST(Scrambling, YieldsAtEveryByteAndNeedsAKey)
{
    fake::FakeEventPump events;
    scrambleText("abc", "k", events);
    unscrambleText("ab", "k", events);
    // The pump yields once per byte handled: three while scrambling and two while unscrambling.
    EXPECT_EQ(events.yields, 5);
    // An empty key is a failure once there is text to scramble, but an empty text gives an empty
    // result without needing a key.
    EXPECT_THROW(scrambleText("abc", "", events), Failure);
    EXPECT_EQ(scrambleText("", "", events), "");
}

class SampleFiles : public test::ListFixture {
protected:
    SampleFiles()
        : program(real)
    {
        // The decorated file system reports this folder as the program folder, so the Samples
        // folder lies in the temporary tree.
        program.programFolderPath = tree.makeFolder("program");
    }

    std::string sample(const std::string& name) { return (tree / "program/Samples/" + name); }
    // at() throws when nothing was stored, so tests that may leave "Snapshot" unset check with
    // contains() instead.
    std::string stored() { return settings.values.at("Snapshot"); }
    void press() { loadSampleFiles(servicesWith(program)); }

    fake::DecoratedFileSystem program;
};

TEST_F(SampleFiles, TheListHoldsEveryFileOfTheSamplesFolderScrambled)
{
    tree.write("program/Samples/b.csv", "");
    tree.write("program/Samples/a.txt", "");
    tree.write("program/Samples/.notes", "");
    tree.makeFolder("program/Samples/folder");
    storeSampleList(program, settings, events);
    // Folders are left out, dot files are kept, and paths are sorted by bytes, so ".notes" comes
    // first.
    EXPECT_EQ(stored(), scramble(sample(".notes") + "|" + sample("a.txt") + "|" + sample("b.csv")));
}

TEST_F(SampleFiles, TheCheckBuildsTheListOnlyWhileItIsEmpty)
{
    // No samples at all: the empty text is stored, and the next check builds it again.
    storeSampleListIfMissing(program, settings, events);
    // With no samples an empty text is stored, and because an empty list counts as missing, the
    // second check writes it again.
    storeSampleListIfMissing(program, settings, events);
    EXPECT_EQ(settings.writes,
              (std::vector<std::pair<std::string, std::string>>{{"Snapshot", ""}, {"Snapshot", ""}}));

    tree.write("program/Samples/a.txt", "");
    storeSampleListIfMissing(program, settings, events);
    tree.write("program/Samples/later.txt", "");
    // The stored list now names an existing file, so adding "later.txt" causes no write, and the
    // count stays at three.
    storeSampleListIfMissing(program, settings, events);
    EXPECT_EQ(settings.writes.size(), 3u);
    EXPECT_EQ(stored(), scramble(sample("a.txt")));
}

TEST_F(SampleFiles, AListWhoseFilesAreAllGoneIsBuiltAgainFromTheseSamples)
{
    // Stored by a copy of the program in another folder, or before it was installed.
    tree.write("program/Samples/a.txt", "");
    const std::string elsewhere = (tree / "gone/Samples/");
    // Every stored path points into a folder that does not exist, so the check treats the list as
    // missing.
    settings.values["Snapshot"] = scramble(elsewhere + "a.txt|" + elsewhere + "b.txt");
    storeSampleListIfMissing(program, settings, events);
    EXPECT_EQ(stored(), scramble(sample("a.txt")));

    // One stored file still there keeps the list as it is.
    tree.write("program/Samples/b.txt", "");
    storeSampleListIfMissing(program, settings, events);
    EXPECT_EQ(stored(), scramble(sample("a.txt")));

    // Found gone when the button is pressed: built again, and this program's samples are added.
    settings.values["Snapshot"] = scramble(elsewhere + "a.txt");
    dialogs.questionAnswers = {MessageAnswer::No};
    // The button runs the same check before loading, so the rebuilt list, with both samples, is
    // what gets loaded.
    press();
    EXPECT_EQ(list.items, (Items{sample("a.txt"), sample("b.txt")}));
    EXPECT_EQ(stored(), scramble(sample("a.txt") + "|" + sample("b.txt")));
}

TEST_F(SampleFiles, LoadsEachExistingSampleOncePerPressAndAsks)
{
    tree.write("program/Samples/a.txt", "");
    tree.write("program/Samples/b.txt", "");
    tree.write("program/Samples/c.txt", "");
    storeSampleList(program, settings, events);
    // A file in the stored list that no longer exists is skipped when loading.
    std::filesystem::remove(sample("b.txt"));
    const std::string other = tree.write("other.txt", "");
    list.items = {other};
    dialogs.questionAnswers = {MessageAnswer::No, MessageAnswer::No};

    press();
    // Samples are appended after entries already listed; the second press adds nothing because
    // each sample is already there.
    EXPECT_EQ(list.items, (Items{other, sample("a.txt"), sample("c.txt")}));
    press();
    EXPECT_EQ(list.items, (Items{other, sample("a.txt"), sample("c.txt")}));

    // Each press asks the question once, whatever was added.
    ASSERT_EQ(dialogs.messages.size(), 2u);
    const std::string question =
        "Would you like this software to open the folder where these sample files are "
        "stored (so that you can view them before working with them)?";
    EXPECT_EQ(dialogs.messages[1].text, question);
    EXPECT_EQ(dialogs.messages[1].buttons, MessageButtons::YesNo);
    EXPECT_EQ(dialogs.messages[1].icon, MessageIcon::None);
    EXPECT_EQ(dialogs.messages[1].caption, dialogs.applicationTitle());
    // Answering No leaves the folder unopened.
    EXPECT_TRUE(shell.openedFolders.empty());
}

TEST_F(SampleFiles, ARemovedSampleIsAddedAgainAtTheEnd)
{
    tree.write("program/Samples/a.txt", "");
    tree.write("program/Samples/b.txt", "");
    storeSampleList(program, settings, events);
    dialogs.questionAnswers = {MessageAnswer::No, MessageAnswer::No};
    press();
    // Rows are 1-based, so this removes the first row, "a.txt", which the next press appends after
    // "b.txt".
    list.removeItem(1);
    press();
    EXPECT_EQ(list.items, (Items{sample("b.txt"), sample("a.txt")}));
}

TEST_F(SampleFiles, YesOpensTheSamplesFolder)
{
    tree.write("program/Samples/a.txt", "");
    storeSampleList(program, settings, events);
    dialogs.questionAnswers = {MessageAnswer::Yes};
    press();
    // The folder path is passed with a trailing slash.
    EXPECT_EQ(shell.openedFolders, Items{(tree / "program/Samples/")});
}

TEST_F(SampleFiles, NeverStoredAddsNothingButStillAsks)
{
    dialogs.questionAnswers = {MessageAnswer::No};
    press();
    EXPECT_TRUE(list.items.empty());
    EXPECT_EQ(dialogs.messages.size(), 1u);
    // Pressing does not create the setting when it was never stored: it still asks, but it adds
    // and writes nothing.
    EXPECT_FALSE(settings.values.contains("Snapshot"));
}

// A list control that refuses new items, as one out of memory would.
class FullList : public fake::FakeFileList {
public:
    void addItem(const std::string&) override { throw Failure(error::kOutOfMemory); }
};

TEST_F(SampleFiles, AFailureEndsLoadingWithAnApplicationError)
{
    tree.write("program/Samples/a.txt", "");
    storeSampleList(program, settings, events);
    FullList full;
    // Building the services by hand swaps in the failing list while keeping the reporter on the
    // fixture's dialogs.
    loadSampleFiles({program, dialogs, settings, shell, events, reporter, pointer, full});
    EXPECT_EQ(dialogs.messageTexts(), Items{applicationErrorText(Failure(error::kOutOfMemory),
                                                                 windowProcedure("PushButton5_Click"), 100)});
}

// The example files shipped beside the program convert with the options they were written for.
struct ShippedSample {
    const char* name;
    const char* file;
    const char* separator;
    // Whether the first line holds headers and so is dropped from the expected rows.
    bool headerRow;
    // Number of data rows expected, not counting the header.
    std::size_t rows;
    // Set when the file is in the legacy single-byte encoding, so the expected fields are
    // converted before being compared.
    bool windows1252 = false;
};

// Windows-1252 as far as the legacy sample uses it: Latin-1 letters and the euro sign.
std::string fromWindows1252(const std::string& text)
{
    std::string utf8;
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        // Only 0x80 is mapped to a three-byte sequence. Every other byte from 0x81 up is taken as
        // the code point of the same value.
        if (byte == 0x80)
            utf8 += "\xE2\x82\xAC";
        else if (byte < 0x80)
            utf8 += character;
        else {
            // Two-byte UTF-8 for a code point below 0x800: 0xE9 gives 0xC3 then 0xA9.
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

std::vector<std::vector<std::string>> fieldsOf(const std::string& text, const std::string& separator)
{
    std::vector<std::vector<std::string>> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Lines ending in CRLF lose the carriage return, so both line endings give the same
        // fields.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        start = end + 1;
        // Blank lines, including the one after a final newline, produce no row.
        if (line.empty())
            continue;
        std::vector<std::string> fields;
        std::size_t from = 0;
        // Splits at every occurrence of the separator, whatever its length, with no quoting; a
        // trailing separator gives an empty last field, so "a,b," gives "a", "b", "".
        for (std::size_t at; (at = line.find(separator, from)) != std::string::npos;
             from = at + separator.size())
            fields.push_back(line.substr(from, at - from));
        fields.push_back(line.substr(from));
        lines.push_back(fields);
    }
    return lines;
}

class ShippedSamples : public testing::TestWithParam<ShippedSample> {};

TEST_P(ShippedSamples, ConvertToWellFormedXmlWithEveryValue)
{
    const auto& c = GetParam();
    const std::string input = test::readFile(std::string(DELIMORA_PROGRAM_DIR "/Samples/") + c.file);
    XmlLayout layout;
    layout.separator = c.separator;
    layout.headerRow = c.headerRow;
    std::string error;
    const auto root = test::parseXml(convertText(input, layout), &error);
    ASSERT_TRUE(root) << error;

    // Only the expected fields are decoded to UTF-8, so the values parsed from the XML must
    // already be in UTF-8 to match.
    auto lines = fieldsOf(c.windows1252 ? fromWindows1252(input) : input, c.separator);
    if (c.headerRow)
        lines.erase(lines.begin());
    const auto rows = test::rowsOf(*root);
    ASSERT_EQ(rows.size(), c.rows);
    ASSERT_EQ(lines.size(), c.rows);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        // Each XML row must hold exactly as many values as the line has fields, in the same order.
        ASSERT_EQ(rows[row].size(), lines[row].size()) << row;
        for (std::size_t column = 0; column < rows[row].size(); ++column)
            EXPECT_EQ(rows[row][column].second, lines[row][column]) << row << "/" << column;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, ShippedSamples,
    testing::Values(ShippedSample{"CommaWithHeader", "comma-with-header.csv", ",", true, 5},
                    ShippedSample{"CommaWithoutHeader", "comma-no-header.txt", ",", false, 5},
                    ShippedSample{"Semicolon", "semicolon-with-header.txt", ";", true, 4},
                    ShippedSample{"Tab", "tab-with-header.txt", "\t", true, 5},
                    ShippedSample{"AmpersandsQuotesAndNonAscii", "special-characters.txt", "|", true, 5},
                    ShippedSample{"Windows1252", "legacy-windows-1252.csv", ",", true, 3, true}),
    test::CaseName());

TEST(ShippedSamples, AreAllCoveredAndShowOffEveryKind)
{
    PosixFileSystem fileSystem;
    // The "*.*" pattern must still match every shipped sample, and there must be four to six of
    // them.
    const std::vector<std::string> names = filesInFolder(fileSystem, DELIMORA_PROGRAM_DIR "/Samples", "*.*");
    EXPECT_GE(names.size(), 4u);
    EXPECT_LE(names.size(), 6u);
    const std::string special = test::readFile(DELIMORA_PROGRAM_DIR "/Samples/special-characters.txt");
    // The special-characters sample must contain each XML-special character and a two-byte UTF-8
    // letter, so the conversion of all of these is exercised.
    for (const char* shown : {"&", "\"", "'", "<", ">", "\xC3\xA8"})
        EXPECT_NE(special.find(shown), std::string::npos) << shown;
}

}  // namespace
}  // namespace delimora
