// --encoding: files in the encodings people meet, read back with a real parser to the text that
// Python's codecs give for them; a mostly-UTF-8 file with stray bytes keeps both.

#include "convert/declaredencoding.h"
#include "convert/memoryfiles.h"

#include "fakes/program.h"
#include "fakes/tempfolder.h"
#include "fakes/testnames.h"
#include "fakes/xmlcheck.h"

#include <gtest/gtest.h>

namespace delimora {
namespace {

using test::readFile;
using test::runProgram;

struct EncodingCase {
    const char* name;
    const char* encoding;  // as Python and iconv both name it
};

void PrintTo(const EncodingCase& c, std::ostream* out)
{
    *out << c.name;
}

class DeclaredEncodings : public testing::TestWithParam<EncodingCase> {};

TEST_P(DeclaredEncodings, ReadBackToTheTextOfPythonsCodec)
{
    const EncodingCase& c = GetParam();
    test::TempFolder folder;
    // Python writes the file in the encoding and, apart, the text its codec reads from those
    // very bytes, as UTF-8.
    const std::string script =
        "import sys\n"
        "text = '\\u540d\\u524d,\\u90fd\\u5e02,note\\r\\n' + '\\u5c71\\u7530 \\u592a\\u90ce,\\u6771\\u4eac,"
        "\\uff21\\uff22 & <x>\\r\\n\\u30ab\\u30bf\\u30ab\\u30ca,\\u5927\\u962a,\\u2605100 \\u2015 ok\\n' * "
        "3000\n"
        "data = text.encode(sys.argv[1])\n"
        "open('in.csv', 'wb').write(data)\n"
        "open('expected.txt', 'wb').write(data.decode(sys.argv[1]).encode('utf-8'))\n";
    folder.write("make.py", script);
    ASSERT_EQ(runProgram(folder.path(), "/usr/bin/python3", {"make.py", c.encoding}).exitCode, 0);
    ASSERT_NE(readFile(folder / "in.csv"), readFile(folder / "expected.txt"));

    const auto result =
        runProgram(folder.path(), test::kConverter,
                   {"-q", "--verify", "--report", "r.jsonl", "--encoding", c.encoding, "in.csv"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::string error;
    const auto converted = test::parseXmlFile(folder / "in.xml", &error);
    ASSERT_TRUE(converted) << error;
    // The same text written as UTF-8 and converted as it is, parsed the same way.
    folder.write("expected.csv", readFile(folder / "expected.txt"));
    ASSERT_EQ(runProgram(folder.path(), test::kConverter, {"-q", "expected.csv"}).exitCode, 0);
    const auto expected = test::parseXmlFile(folder / "expected.xml");
    ASSERT_TRUE(expected);
    const auto rows = test::rowsOf(*converted);
    ASSERT_EQ(rows.size(), 6000u);
    EXPECT_EQ(rows, test::rowsOf(*expected));
    EXPECT_EQ(rows[0][0].first, "\xE5\x90\x8D\xE5\x89\x8D");  // 名前
    const std::string report = readFile(folder / "r.jsonl");
    EXPECT_NE(report.find("\"encoding\":\"" + std::string(c.encoding) + "\""), std::string::npos) << report;
    EXPECT_NE(report.find("\"sequencesReplaced\":{\"count\":0}"), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(Encodings, DeclaredEncodings,
                         testing::Values(EncodingCase{"ShiftJis", "shift_jis"},
                                         EncodingCase{"Gb18030", "gb18030"},
                                         EncodingCase{"Utf16LittleEndianWithoutMark", "utf-16le"}),
                         test::CaseName());

TEST(DeclaredEncoding, Utf8KeepsItsTextAndReadsStrayBytesAsWindows1252)
{
    test::TempFolder folder;
    // A UTF-8 city list with one Latin-1 line appended.
    std::string text = "name,country\n";
    for (int row = 0; row < 20000; ++row)
        text += "Moukoum\xC3\xA9,Cameroun\n";
    text += "Gen\xE8ve,Suisse \x80 \x81\n";
    folder.write("cities.csv", text);
    const auto result = runProgram(folder.path(), test::kConverter,
                                   {"-q", "--report", "r.jsonl", "--encoding", "UTF-8", "cities.csv"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto root = test::parseXmlFile(folder / "cities.xml");
    ASSERT_TRUE(root);
    const auto rows = test::rowsOf(*root);
    ASSERT_EQ(rows.size(), 20001u);
    EXPECT_EQ(rows[0][0].second, "Moukoum\xC3\xA9");
    EXPECT_EQ(rows[20000][0].second, "Gen\xC3\xA8ve");
    // 0x80 is the euro sign; 0x81, which the code page leaves undefined, the control character
    // of its number.
    EXPECT_EQ(rows[20000][1].second, "Suisse \xE2\x82\xAC \xC2\x81");
    EXPECT_NE(readFile(folder / "r.jsonl")
                  .find("\"bytesReadAsWindows1252\":{\"count\":3,\"line\":20002,\"column\":4}"),
              std::string::npos)
        << readFile(folder / "r.jsonl");

    // Without the option the file is read as Windows-1252, as it always was.
    ASSERT_EQ(runProgram(folder.path(), test::kConverter, {"-q", "cities.csv"}).exitCode, 0);
    EXPECT_EQ(test::rowsOf(*test::parseXmlFile(folder / "cities.xml"))[0][0].second,
              "Moukoum\xC3\x83\xC2\xA9");
}

TEST(DeclaredEncoding, AByteOrderMarkStillDecides)
{
    test::TempFolder folder;
    // A UTF-8 mark says UTF-8 whatever was named; a stray byte in it is read as Windows-1252.
    folder.write("marked.csv", "\xEF\xBB\xBF"
                               "a,b\n\xC3\xA9,\xE9\n");
    folder.write("utf16.csv", std::string("\xFF\xFE"
                                          "a\0,\0b\0\n\0\xE9\0,\0"
                                          "1\0\n\0",
                                          18));
    for (const char* name : {"marked", "utf16"}) {
        ASSERT_EQ(runProgram(folder.path(), test::kConverter,
                             {"-q", "--encoding", "shift_jis", std::string(name) + ".csv"})
                      .exitCode,
                  0);
        const auto rows = test::rowsOf(*test::parseXmlFile(folder / (std::string(name) + ".xml")));
        EXPECT_EQ(rows[0][0].second, "\xC3\xA9") << name;
        EXPECT_EQ(rows[0][1].second, name == std::string("marked") ? "\xC3\xA9" : "1") << name;
    }
}

TEST(DeclaredEncoding, ReadInBlocksOfAnySizeGivesTheSameText)
{
    // Characters cut at every place by the blocks, stray bytes and sequences cut by the end.
    const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z\xE9\xC3";
    const std::string sjis = "\x83\x4A\x83\x5E,\x93\x8C\x8B\x9E\x82";
    for (const std::size_t block : {1, 2, 3, 5, 64}) {
        for (const auto& [encoding, input, expected] :
             {std::tuple<std::string, std::string, std::string>{
                  "utf-8", utf8, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z\xC3\xA9\xC3\x83"},
              {"shift_jis", sjis, "\xE3\x82\xAB\xE3\x82\xBF,\xE6\x9D\xB1\xE4\xBA\xAC\xEF\xBF\xBD"}}) {
            SCOPED_TRACE(encoding + ", blocks of " + std::to_string(block));
            MemoryInput memory(input);
            DeclaredEncodingInput declared(memory, encoding, [] { return false; });
            std::string read;
            std::string buffer(block, '\0');
            while (const std::size_t count = declared.read(buffer.data(), block))
                read.append(buffer, 0, count);
            EXPECT_EQ(read, expected);
            EXPECT_EQ(declared.changes().count, encoding == "utf-8" ? 2u : 1u);
        }
    }
}

TEST(DeclaredEncoding, AnUnknownNameIsAUsageError)
{
    test::TempFolder folder;
    folder.write("a.csv", "a\n1\n");
    const auto result = runProgram(folder.path(), test::kConverter, {"--encoding", "no-such-code", "a.csv"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("unknown encoding 'no-such-code'"), std::string::npos) << result.err;
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"a.csv"}));
}

}  // namespace
}  // namespace delimora
