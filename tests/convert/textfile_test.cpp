#include "convert/textfile.h"

#include "platform/posix/posixfilesystem.h"

#include "fakes/tempfolder.h"
#include "fakes/testnames.h"

#include <gtest/gtest.h>

namespace delimora {
namespace {

struct LinesCase {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
};

void PrintTo(const LinesCase& c, std::ostream* out)
{
    *out << c.name;
}

// Every line of the file at `path`.
std::vector<std::string> linesOf(FileSystem& fileSystem, const std::string& path)
{
    const auto input = fileSystem.openForReading(path);
    LineReader reader(*input);
    std::vector<std::string> lines;
    std::string_view line;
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

}  // namespace
}  // namespace delimora
