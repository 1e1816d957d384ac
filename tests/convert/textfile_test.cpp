/*
 * Tests that LineReader splits a file's bytes into lines. Each of CR, LF and CRLF ends a line, a
 * byte order mark is dropped only at the very start, and NUL bytes stay inside a line. Files are
 * written to a TempFolder and opened through PosixFileSystem. Some tests read whole lines with
 * next(), and they repeat the reading over several block sizes to check that the result does not
 * depend on where blocks end. The last test reads with nextPart() and giveBack(): it rebuilds the
 * lines from bounded parts and checks the byte count that bytesDone() reports.
 */
#include "convert/textfile.h"

#include "platform/posix/posixfilesystem.h"

#include "fakes/tempfolder.h"
#include "fakes/testnames.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace delimora {
namespace {

// One file's exact bytes, and the lines the reader must return for it, in order.
struct LinesCase {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
};

using delimora::PrintTo;

// Every line of the file at `path`.
std::vector<std::string> linesOf(FileSystem& fileSystem, const std::string& path)
{
    const auto input = fileSystem.openForReading(path);
    // Reads with the reader's default block size.
    LineReader reader(*input);
    std::vector<std::string> lines;
    std::string_view line;
    // Each view is copied into a string before the next call asks for another line.
    while (reader.next(line))
        lines.emplace_back(line);
    return lines;
}

class ReadLines : public testing::TestWithParam<LinesCase> {};

TEST_P(ReadLines, SplitsAtEveryLineEnd)
{
    test::TempFolder folder;
    PosixFileSystem fileSystem;
    const std::string path = folder.write("in.txt", GetParam().content);
    EXPECT_EQ(linesOf(fileSystem, path), GetParam().lines);
}

// An empty file still gives one empty line, and a final line end adds no line after it. So
// "a\r\n\nb\r\rc\n\r" gives six lines: "\n\r" at the end closes "c" and then one empty line, and
// nothing follows.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadLines,
    testing::Values(LinesCase{"EmptyFileIsOneEmptyLine", "", {""}},
                    LinesCase{"FinalLineEndGivesNoExtraLine", "a\r\nb\r\nc\r\n", {"a", "b", "c"}},
                    LinesCase{"LastLineWithoutLineEnd", "a\nb", {"a", "b"}},
                    LinesCase{"LoneCarriageReturnEndsALine", "a\rb\r", {"a", "b"}},
                    LinesCase{"MixedLineEnds", "a\r\n\nb\r\rc\n\r", {"a", "", "b", "", "c", ""}},
                    LinesCase{"OnlyALineEnd", "\r\n", {""}},
                    LinesCase{"ByteOrderMarkIsDropped", "\xEF\xBB\xBFx\ny", {"x", "y"}},
                    LinesCase{"ByteOrderMarkAloneIsAnEmptyFile", "\xEF\xBB\xBF", {""}},
                    LinesCase{"ByteOrderMarkOnlyAtTheStart", "x\n\xEF\xBB\xBFy", {"x", "\xEF\xBB\xBFy"}},
                    LinesCase{
                        "NulBytesStayInTheLine", std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}}),
    test::CaseName());

TEST(ReadLines, LinesLongerThanTheBlockAndCrLfAcrossBlocks)
{
    test::TempFolder folder;
    PosixFileSystem fileSystem;
    const std::string longLine(10000, 'x');
    const std::string path = folder.write("in.txt", "ab\r\n" + longLine + "\r\ncd\r");
    // Block sizes of 1 to 5 split the CRLF pairs across block boundaries, and every size listed
    // here, 4096 included, is smaller than the 10000-byte line.
    for (std::size_t blockSize : {1, 2, 3, 4, 5, 4096}) {
        const auto input = fileSystem.openForReading(path);
        LineReader reader(*input, blockSize);
        std::vector<std::string> lines;
        std::string_view line;
        while (reader.next(line))
            lines.emplace_back(line);
        EXPECT_EQ(lines, (std::vector<std::string>{"ab", longLine, "cd"})) << "block size " << blockSize;
        EXPECT_EQ(reader.bytesDone(), 4 + longLine.size() + 2 + 3);
    }
}

// Asked for parts, a line longer than a block comes in pieces that stay near the block's size
// however long the line, and what the caller gives back comes again first.
TEST(ReadLines, LongLinesComeInBoundedPartsAndGivenBackBytesComeAgain)
{
    test::TempFolder folder;
    PosixFileSystem fileSystem;
    std::string longLine;
    // Builds "0;1;2;…" until it is at least 1,200,000 bytes, far longer than any block size used.
    for (int index = 0; longLine.size() < 1200000; ++index)
        longLine += std::to_string(index) + ";";
    const std::string path = folder.write("in.txt", "ab\r\n" + longLine + "\r\ncd\r\n" + longLine);
    for (std::size_t blockSize : {7, 4096, 65536, 262144}) {
        for (std::size_t keep : {0, 1, 5}) {
            const auto input = fileSystem.openForReading(path);
            LineReader reader(*input, blockSize);
            // Starts with one empty line for the first parts to append to.
            std::vector<std::string> lines(1);
            std::size_t longestPart = 0;
            std::string_view part;
            bool lineEnds = true;
            while (reader.nextPart(part, lineEnds)) {
                longestPart = std::max(longestPart, part.size());
                // The caller keeps back up to `keep` bytes of each unfinished part.
                const std::size_t givenBack = lineEnds ? 0 : std::min(keep, part.size() / 2);
                // Giving back at most half of a part means each call consumes at least half of
                // what it returned, so a one-byte part is never given back.
                lines.back().append(part.substr(0, part.size() - givenBack));
                reader.giveBack(givenBack);
                if (lineEnds)
                    lines.emplace_back();
            }
            // Removes the empty line that was opened after the final line end; the expected lines
            // show that the last part reports a line end.
            lines.pop_back();
            EXPECT_EQ(lines, (std::vector<std::string>{"ab", longLine, "cd", longLine}))
                << "block size " << blockSize << ", " << keep << " kept";
            // For block size 7 the bound is 2*64+65536 = 65664 bytes, and for 262144 it is 589824,
            // whatever the length of the 1.2 MB lines.
            EXPECT_LE(longestPart, 2 * std::max<std::size_t>(blockSize, 64) + 65536)
                << "block size " << blockSize;
            // Given-back bytes count only once: 4 for "ab\r\n", 2 for each "\r\n", 4 for "cd\r\n"
            // plus two long lines.
            EXPECT_EQ(reader.bytesDone(), 4 + 2 * longLine.size() + 2 + 4);
        }
    }
}

}  // namespace
}  // namespace delimora
