// The built delimora-convert in pipelines: standard input and output, named pipes, and a reader
// that goes away.

#include "convert/transform.h"

#include "fakes/program.h"
#include "fakes/tempfolder.h"
#include "fakes/testnames.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace delimora {
namespace {

using test::exists;
using test::readFile;

const std::string kProgram = std::string(DELIMORA_PROGRAM_DIR) + "/delimora-convert";

struct Piped {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// How the child's standard input is fed.
struct Feed {
    std::string bytes;
    std::size_t piece = 0;          // > 0: written in pieces of this size with a pause between them
    bool closeOutputAfter = false;  // read only 10 bytes of standard output, then close it
};

void writeAll(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::string readAll(int descriptor)
{
    std::string text;
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(descriptor, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return text;
        text.append(block, static_cast<std::size_t>(got));
    }
}

// Runs the converter in `folder` with pipes on standard input, output and error.
Piped runPiped(const std::string& folder, const std::vector<std::string>& arguments, const Feed& feed)
{
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        if (::chdir(folder.c_str()) != 0)
            ::_exit(126);
        std::vector<char*> argv{const_cast<char*>(kProgram.c_str())};
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(kProgram.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    std::thread writer([&] {
        std::string_view rest = feed.bytes;
        while (!rest.empty()) {
            const std::size_t count = feed.piece > 0 ? std::min(feed.piece, rest.size()) : rest.size();
            writeAll(in[1], rest.substr(0, count));
            rest.remove_prefix(count);
            if (feed.piece > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::close(in[1]);
    });
    Piped result;
    std::thread errors([&] { result.err = readAll(err[0]); });
    if (feed.closeOutputAfter) {
        char first[10];
        std::size_t got = 0;
        while (got < sizeof first) {
            const ssize_t count = ::read(out[0], first + got, sizeof first - got);
            if (count <= 0)
                break;
            got += static_cast<std::size_t>(count);
        }
        result.out.assign(first, got);
        ::close(out[0]);
    } else {
        result.out = readAll(out[0]);
        ::close(out[0]);
    }
    writer.join();
    errors.join();
    ::close(err[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// Standard input's document on standard output is the one the same bytes give as a file: for
// each sample (the Windows-1252 one too, which is read a second time) and for an input that
// turns out not to be UTF-8 only after more than the converter keeps in memory.
struct StreamCase {
    const char* name;
    std::string input;
    std::vector<std::string> options;
};

using delimora::PrintTo;

std::string sample(const std::string& name)
{
    return readFile(std::string(DELIMORA_SAMPLES_DIR) + "/" + name);
}

std::string largeLateLatin()
{
    std::string text = "id,name,note\n";
    for (int row = 0; text.size() < (6u << 20); ++row)
        text += std::to_string(row) + ",caf\xC3\xA9 " + std::to_string(row * 7) + ",a & b < c\r\n";
    return text + "last,na\xEFve,\x80\n";
}

// `text` with a UTF-16 byte-order mark, each byte a code unit (Latin-1 text).
std::string utf16(std::string_view latin1, bool littleEndian)
{
    std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : latin1)
        bytes += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    return bytes;
}

std::string gzipped(const std::string& text)
{
    test::TempFolder folder;
    folder.write("text", text);
    return test::runProgram(folder.path(), "/bin/sh", {"-c", "gzip -n -c text"}).out;
}

class StandardStreams : public testing::TestWithParam<StreamCase> {};

TEST_P(StandardStreams, GiveTheBytesOfTheFilePath)
{
    const StreamCase& c = GetParam();
    test::TempFolder folder;
    folder.write("in.txt", c.input);
    std::vector<std::string> fileArguments = c.options;
    fileArguments.insert(fileArguments.end(), {"-q", "in.txt"});
    const Piped fromFile = runPiped(folder.path(), fileArguments, {});
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;

    std::vector<std::string> pipeArguments = c.options;
    pipeArguments.insert(pipeArguments.end(), {"-q", "-"});
    const Piped piped = runPiped(folder.path(), pipeArguments, {c.input});

    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    // The notes are the file's (UTF-8 text read as Windows-1252, say), told for "-".
    std::string notes = fromFile.err;
    for (std::size_t at; (at = notes.find(" in.txt: ")) != std::string::npos;)
        notes.replace(at + 1, 6, "-");
    EXPECT_EQ(piped.err, notes);
    EXPECT_EQ(piped.out, readFile(folder / "in.xml"));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"in.txt", "in.xml"}));  // nothing named "-"
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, StandardStreams,
    testing::Values(StreamCase{"CommaNoHeader", sample("comma-no-header.txt"), {"--no-header"}},
                    StreamCase{"CommaWithHeader", sample("comma-with-header.csv"), {}},
                    StreamCase{"LegacyWindows1252", sample("legacy-windows-1252.csv"), {}},
                    StreamCase{"SemicolonWithHeader", sample("semicolon-with-header.txt"), {"-s", ";"}},
                    StreamCase{"SpecialCharacters", sample("special-characters.txt"), {}},
                    StreamCase{"TabWithHeader", sample("tab-with-header.txt"), {"-t"}},
                    StreamCase{"Empty", "", {}},
                    StreamCase{"NotUtf8AfterManyMegabytes", largeLateLatin(), {}},
                    StreamCase{"NotUtf8OnlyInALinePassedOver",
                               "caf\xE9 export\nname,city\nZo\xC3\xAB,K\xC3\xB6ln\n",
                               {"--skip-lines", "1"}},
                    StreamCase{"NotUtf8DetectedLayout", "name;city\nZo\xEB;K\xF6ln\n", {"--detect"}},
                    StreamCase{"DeclaredDetectedLayout",
                               "name;city\nZo\xEB;K\xF6ln\n",
                               {"--encoding", "latin1", "--detect"}},
                    StreamCase{"Utf16Marked", utf16("name,city\nZo\xEB,K\xF6ln\n", true), {}},
                    StreamCase{"Utf16NotMarked", utf16("name,city\nZo\xEB,K\xF6ln\n", true).substr(2), {}},
                    StreamCase{"Windows1252Gzipped", gzipped(sample("legacy-windows-1252.csv")), {}}),
    test::CaseName());

TEST(StandardInput, FromASlowWriterIsReadAsItComes)
{
    test::TempFolder folder;
    // Pieces that end inside lines, inside a CR LF and inside a UTF-8 character.
    const std::string input = "name,city\r\nZo\xC3\xAB,K\xC3\xB6ln\r\nAnn,Ume\xC3\xA5\r\nBob,Oslo";
    const Piped piped = runPiped(folder.path(), {"-"}, {input, 3});
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.out, convertText(input, XmlLayout{}));
    // The summary goes where it cannot mix with the document.
    EXPECT_EQ(piped.err, "1 of 1 file converted.\n");
}

TEST(StandardInput, GoesToStandardOutputBesideFilesForAnOutputFolder)
{
    test::TempFolder folder;
    folder.makeFolder("out");
    folder.write("a.csv", "x\n1\n");
    const std::string input = "y\n2\n";
    for (const char* jobs : {"1", "2"}) {
        const Piped piped = runPiped(folder.path(), {"-j", jobs, "-o", "out", "-", "a.csv"}, {input});
        EXPECT_EQ(piped.exitCode, 0) << piped.err;
        EXPECT_EQ(piped.out, convertText(input, XmlLayout{}));
        EXPECT_EQ(piped.err, "2 of 2 files converted.\n");
        EXPECT_EQ(folder.names("out"), std::vector<std::string>{"a.xml"});
    }
}

TEST(StandardOutput, ClosedEarlyEndsQuietlyWithAFailure)
{
    test::TempFolder folder;
    std::string input = "a,b\n";
    while (input.size() < (8u << 20))
        input += "1234567890,abcdefghij\n";
    const Piped piped = runPiped(folder.path(), {"-q", "-"}, {input, 0, true});
    EXPECT_EQ(piped.exitCode, 1);
    EXPECT_EQ(piped.out, convertText(input, XmlLayout{}).substr(0, 10));
    EXPECT_EQ(piped.err, "");
}

// Named pipes, /dev/stdin and process substitution's /dev/fd/N are streams too: read as they
// come, the result beside them or in the output folder.
TEST(NamedPipes, AreReadAsStreams)
{
    test::TempFolder folder;
    folder.makeFolder("out");
    const std::string input = "a;b\n1;2\n\xE9;3\n";
    ASSERT_EQ(::mkfifo((folder / "feed.csv").c_str(), 0600), 0);
    std::thread writer([&] {
        const int pipe = ::open((folder / "feed.csv").c_str(), O_WRONLY | O_CLOEXEC);
        writeAll(pipe, input.substr(0, 5));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        writeAll(pipe, input.substr(5));
        ::close(pipe);
    });
    const Piped fromFifo = runPiped(folder.path(), {"-q", "-s", ";", "feed.csv"}, {});
    writer.join();
    EXPECT_EQ(fromFifo.exitCode, 0) << fromFifo.err;
    EXPECT_EQ(readFile(folder / "feed.xml"), convertText(input, XmlLayout{";", "XML", "row", true}));

    const Piped fromDevice =
        runPiped(folder.path(), {"-q", "-s", ";", "-o", "out", "/dev/stdin"}, {input, 2});
    EXPECT_EQ(fromDevice.exitCode, 0) << fromDevice.err;
    EXPECT_EQ(readFile(folder / "out/stdin.xml"), convertText(input, XmlLayout{";", "XML", "row", true}));
}

TEST(NamedPipes, AreNoOutputs)
{
    test::TempFolder folder;
    folder.write("a.csv", "h\n1\n");
    ASSERT_EQ(::mkfifo((folder / "a.xml").c_str(), 0600), 0);
    const Piped piped = runPiped(folder.path(), {"a.csv"}, {});
    EXPECT_EQ(piped.exitCode, 1);
    EXPECT_EQ(piped.err, "delimora-convert: cannot write a.xml: Path/File access error\n");
    struct stat status {};
    ASSERT_EQ(::lstat((folder / "a.xml").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

// A file name with ESC sequences or line breaks is printed escaped: it must not act on the
// terminal or forge a line of its own.
TEST(ConvertCommand, PrintsControlCharactersOfPathsEscaped)
{
    test::TempFolder folder;
    const Piped piped = runPiped(folder.path(), {"-q", "a\x1b]0;owned\x07\nb.csv", "tab\there\\.csv"}, {});
    EXPECT_EQ(piped.exitCode, 1);
    EXPECT_EQ(piped.err, "delimora-convert: cannot read a\\x1b]0;owned\\x07\\nb.csv: File not found\n"
                         "delimora-convert: cannot read tab\\there\\\\.csv: File not found\n");
}

TEST(ConvertCommand, QuietPrintsOnlyFailures)
{
    test::TempFolder folder;
    folder.write("good.csv", "a\n1\n");
    const Piped piped = runPiped(folder.path(), {"-q", "good.csv", "missing.csv"}, {});
    EXPECT_EQ(piped.exitCode, 1);
    EXPECT_EQ(piped.out, "");
    EXPECT_EQ(piped.err, "delimora-convert: cannot read missing.csv: File not found\n");
    EXPECT_TRUE(exists(folder / "good.xml"));
}

}  // namespace
}  // namespace delimora

namespace delimora {
namespace {

// A stream whose encoding is declared, by --encoding or by a byte-order mark, is converted as it
// is read.
struct DeclaredCase {
    const char* name;
    std::vector<std::string> options;
    std::string half;  // written first; its document holds <city>Oslo</city>
    std::string rest;
    std::string expected;
};

std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int time = 0; time < times; ++time)
        all += text;
    return all;
}

class DeclaredStreams : public testing::TestWithParam<DeclaredCase> {};

TEST_P(DeclaredStreams, GoOutAsTheyAreRead)
{
    // The writer writes half, waits until the document has begun on standard output, then the
    // rest: a converter that waited for the end would never answer.
    const DeclaredCase& c = GetParam();
    int in[2], out[2];
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"-q", "-"});
        test::execute(kProgram, arguments);
    }
    ::close(in[0]);
    ::close(out[1]);
    writeAll(in[1], c.half);
    pollfd ready{out[0], POLLIN, 0};
    const bool early = ::poll(&ready, 1, 20000) == 1;
    EXPECT_TRUE(early) << "no output before the input ended";
    std::string document;
    char block[4096];
    const ssize_t first = early ? ::read(out[0], block, sizeof block) : 0;
    if (first > 0)
        document.append(block, static_cast<std::size_t>(first));
    EXPECT_NE(document.find("<city>Oslo</city>"), std::string::npos) << document;
    writeAll(in[1], c.rest);
    ::close(in[1]);
    document += readAll(out[0]);
    ::close(out[0]);
    EXPECT_EQ(test::exitCodeOf(child), 0);
    EXPECT_EQ(document, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Declarations, DeclaredStreams,
    testing::Values(DeclaredCase{"EncodingOption",
                                 {"--encoding", "latin1"},
                                 "name,city\nAnn,Oslo\n",
                                 "Bob,Ume\xE5\n",
                                 convertText("name,city\nAnn,Oslo\nBob,Ume\xC3\xA5\n", XmlLayout{})},
                    DeclaredCase{"Utf8Mark",
                                 {},
                                 "\xEF\xBB\xBFname,city\nAnn,Oslo\n",
                                 "Bob,Ume\xC3\xA5\n",
                                 convertText("name,city\nAnn,Oslo\nBob,Ume\xC3\xA5\n", XmlLayout{})},
                    // The layout is found in the first 64 KiB.
                    DeclaredCase{
                        "Utf8MarkAndDetectedLayout",
                        {"--detect"},
                        "\xEF\xBB\xBFname;city\n" + repeated("Ann;Oslo\n", 8000),
                        "Bob;Ume\xC3\xA5\n",
                        convertText("name,city\n" + repeated("Ann,Oslo\n", 8000) + "Bob,Ume\xC3\xA5\n",
                                    XmlLayout{})},
                    DeclaredCase{"Utf16LittleEndianMark",
                                 {},
                                 utf16("name,city\nAnn,Oslo\n", true),
                                 utf16("Bob,Umea\n", true).substr(2),
                                 convertText("name,city\nAnn,Oslo\nBob,Umea\n", XmlLayout{})},
                    DeclaredCase{"Utf16BigEndianMark",
                                 {},
                                 utf16("name,city\nAnn,Oslo\n", false),
                                 utf16("Bob,Umea\n", false).substr(2),
                                 convertText("name,city\nAnn,Oslo\nBob,Umea\n", XmlLayout{})}),
    test::CaseName());

// Not all UTF-8 after a UTF-8 mark: a document begun as UTF-8 cannot be taken back, so the run
// fails and says how to read such a stream; with --encoding utf-8 it converts.
TEST(StandardInput, MarkedUtf8ThatIsNotFailsAndTellsTheOption)
{
    test::TempFolder folder;
    const std::string input = "\xEF\xBB\xBFname,city\nAnn,Ume\xE5\n";
    const Piped failed = runPiped(folder.path(), {"-q", "-"}, {input});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.err,
              "delimora-convert: cannot read standard input: it begins with a UTF-8 byte-order mark "
              "but is not all UTF-8; --encoding utf-8 reads it, each byte that is not UTF-8 as "
              "Windows-1252\n");
    const Piped declared = runPiped(folder.path(), {"-q", "--encoding", "utf-8", "-"}, {input});
    EXPECT_EQ(declared.exitCode, 0) << declared.err;
    EXPECT_NE(declared.out.find("<city>Ume\xC3\xA5</city>"), std::string::npos) << declared.out;
}

// Without a declared encoding only the input is kept, in one temporary file about its size: a
// limit on the size of the files the converter writes that the input fits under, and its
// document does not, lets it through (standard output is a pipe, which the limit does not touch).
TEST(StandardInput, KeepsOnlyTheInputWhileItIsRead)
{
    test::TempFolder folder;
    std::string input = "a,b\n";
    while (input.size() < (5u << 20))
        input += "1,2\n";
    folder.write("in.csv", input);
    const std::string limitBlocks = std::to_string((input.size() + (64u << 10)) / 512);
    const test::ProgramResult result = test::runProgram(
        folder.path(), "/bin/sh",
        {"-c",
         "trap '' XFSZ; cat in.csv | (ulimit -f " + limitBlocks + "; TMPDIR=\"$PWD\" exec \"$0\" -q -) | cat",
         test::kConverter});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, convertText(input, XmlLayout{}));
}

TEST(StandardInput, ASpoolThatCannotBeWrittenNamesItsFolder)
{
    test::TempFolder folder;
    // More than is kept in memory, so that the spool needs its temporary file.
    const test::ProgramResult result =
        test::runProgram(folder.path(), "/bin/sh",
                         {"-c", "yes a,b | head -c 6000000 | TMPDIR=\"$PWD/missing\" \"$0\" -q - > /dev/null",
                          test::kConverter});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("(while keeping it in the temporary folder " + folder.path() + "/missing)"),
              std::string::npos)
        << result.err;
}

}  // namespace
}  // namespace delimora
