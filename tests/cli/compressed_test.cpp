// Compressed inputs, made with the formats' own tools, through the built converter and through
// the decompressing input read in blocks of every size.

#include "convert/compressedinput.h"
#include "convert/memoryfiles.h"
#include "convert/transform.h"

#include "fakes/program.h"
#include "fakes/tempfolder.h"
#include "fakes/testnames.h"

#include <gtest/gtest.h>

namespace delimora {
namespace {

using test::readFile;
using test::runProgram;
using Result = test::ProgramResult;

// Text of several read blocks, with characters of several bytes and lines that cross blocks.
std::string plainText()
{
    std::string text = "id,city,note\r\n";
    for (int row = 0; text.size() < 700'000; ++row)
        text += std::to_string(row) + ",Moukoum\xC3\xA9 " + std::to_string(row * 31 % 977) + ",a & b < c\r\n";
    return text;
}

Result shell(const test::TempFolder& folder, const std::string& command)
{
    return runProgram(folder.path(), "/bin/sh", {"-c", command});
}

struct Format {
    const char* name;
    const char* compress;  // writes the compressed form of standard input to standard output
    const char* suffix;
};

using delimora::PrintTo;

class CompressedInputs : public testing::TestWithParam<Format> {};

TEST_P(CompressedInputs, GiveTheBytesOfTheirPlainFile)
{
    const Format& format = GetParam();
    test::TempFolder folder;
    const std::string plain = plainText();
    folder.write("orders.csv", plain);
    // Two members (or frames, or streams) one after the other, as `cat a.gz b.gz` makes them.
    const std::string compressed = std::string("orders.csv") + format.suffix;
    ASSERT_EQ(shell(folder, std::string("head -c 300000 orders.csv | ") + format.compress + " > " +
                                compressed + " && tail -c +300001 orders.csv | " + format.compress + " >> " +
                                compressed)
                  .exitCode,
              0);
    folder.write("orders.csv", "");  // the result must come from the compressed file
    const Result result = runProgram(folder.path(), test::kConverter, {"-q", "--verify", compressed});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(folder / "orders.xml"), convertText(plain, XmlLayout{}));

    // Standard input is decompressed too.
    const Result piped = shell(folder, test::kConverter + " -q - < " + compressed);
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.out, convertText(plain, XmlLayout{}));
}

TEST_P(CompressedInputs, CorruptOrTruncatedFailAtTheReadStepAndKeepTheOldResult)
{
    const Format& format = GetParam();
    test::TempFolder folder;
    folder.write("data.csv", plainText());
    const std::string compressed = std::string("data.csv") + format.suffix;
    ASSERT_EQ(shell(folder, std::string(format.compress) + " < data.csv > " + compressed).exitCode, 0);
    std::string bytes = readFile(folder / compressed);
    std::string corrupt = bytes;
    for (std::size_t at = corrupt.size() / 3; at < corrupt.size() / 3 + 64; ++at)
        corrupt[at] = static_cast<char>(corrupt[at] ^ 0x5A);
    const std::string truncated = bytes.substr(0, bytes.size() - bytes.size() / 4);
    for (const auto& [what, damaged] :
         {std::pair{"is corrupt", corrupt}, std::pair{"is truncated", truncated}}) {
        SCOPED_TRACE(what);
        folder.write(compressed, damaged);
        folder.write("data.xml", "old result");
        const Result result = runProgram(folder.path(), test::kConverter, {"-q", compressed});
        EXPECT_EQ(result.exitCode, 1);
        // A damaged stream may show as corrupt data or as data that stops early; either way the
        // failure is the read's and names the file.
        EXPECT_EQ(result.err.rfind(
                      "delimora-convert: cannot read " + compressed + ": " + format.name + " data ", 0),
                  0u)
            << result.err;
        EXPECT_EQ(readFile(folder / "data.xml"), "old result");
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"data.csv", compressed, "data.xml"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, CompressedInputs,
                         testing::Values(Format{"gzip", "gzip -c", ".gz"},
                                         Format{"bzip2", "bzip2 -c", ".bz2"}, Format{"xz", "xz -c", ".xz"},
                                         Format{"zstd", "zstd -q -c", ".zst"}),
                         test::CaseName());

TEST(CompressedInput, ReadInBlocksOfAnySizeGivesTheSameBytes)
{
    test::TempFolder folder;
    const std::string plain = "a,b\n" + std::string(5000, 'x') + ",\xC3\xA9\n1,2";
    folder.write("p", plain);
    for (const char* command : {"gzip -c p", "bzip2 -c p", "xz -c p", "zstd -q -c p"}) {
        ASSERT_EQ(shell(folder, std::string(command) + " > c").exitCode, 0);
        const std::string compressed = readFile(folder / "c");
        for (const std::size_t block : {1, 3, 9, 10, 4096, 1 << 20}) {
            SCOPED_TRACE(std::string(command) + ", blocks of " + std::to_string(block));
            DecompressingInput input(std::make_unique<MemoryInput>(compressed), "c");
            for (int pass = 0; pass < 2; ++pass) {  // and once more after a rewind
                std::string read;
                std::string buffer(block, '\0');
                while (const std::size_t count = input.read(buffer.data(), block))
                    read.append(buffer, 0, count);
                EXPECT_EQ(read, plain);
                EXPECT_NE(input.compression(), Compression::None);
                input.rewind();
            }
        }
    }
}

TEST(CompressedInput, PlainAndLookAlikeFilesPassAsTheyAre)
{
    // Text that starts like a compressed format's magic, but is none, and files too short to tell.
    for (const std::string& text :
         {std::string("BZh9 is no bzip2 without its block magic"), std::string("\x1f"), std::string("ab"),
          std::string(""), std::string("BZh9\x31\x41\x59")}) {
        for (const std::size_t block : {1, 4, 64}) {
            DecompressingInput input(std::make_unique<MemoryInput>(text), "t");
            std::string read;
            std::string buffer(block, '\0');
            while (const std::size_t count = input.read(buffer.data(), block))
                read.append(buffer, 0, count);
            EXPECT_EQ(read, text);
            EXPECT_EQ(input.compression(), Compression::None);
        }
    }
}

TEST(CompressedInput, OfAFolderAreConvertedWithTheirSuffixDropped)
{
    test::TempFolder folder;
    folder.write("in/a.csv", "x\n1\n");
    ASSERT_EQ(shell(folder, "gzip in/a.csv").exitCode, 0);
    const Result result = runProgram(folder.path(), test::kConverter, {"-q", "in"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(folder / "in/a.xml"), convertText("x\n1\n", XmlLayout{}));
}

}  // namespace
}  // namespace delimora
