// --verify reads each output back before it gets its name: a result another writer altered in
// its file, or one that parsers with their default limits refuse, never replaces the old one.

#include "cli/console.h"
#include "cli/filereportlines.h"
#include "cli/jobs.h"
#include "convert/transform.h"
#include "platform/posix/posixfilesystem.h"

#include "fakes/forwardingfilesystem.h"
#include "fakes/program.h"
#include "fakes/tempfolder.h"
#include "fakes/testnames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace delimora {
namespace {

using test::readFile;

// Opens for writing the output file being written into `folder` by this process, found as any
// process of the same user could find it: among the descriptors, a file of that folder without
// a name (or with the hidden name of an output in the making).
int openOutputBeingWritten(const std::string& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && (target.rfind(folder + "/#", 0) == 0 || target.rfind(folder + "/.delimora-", 0) == 0))
            return ::open(entry.path().c_str(), O_WRONLY | O_CLOEXEC);
    }
    return -1;
}

// Outputs whose file another writer changes (`from` becomes `to`, same length) once those bytes
// are written and before the converter reads them back.
class AlteredOutput final : public OutputFile {
public:
    AlteredOutput(std::unique_ptr<OutputFile> real, std::string folder, std::string from, std::string to)
        : m_real(std::move(real))
        , m_folder(std::move(folder))
        , m_from(std::move(from))
        , m_to(std::move(to))
    {
    }
    void write(std::string_view bytes) override
    {
        m_real->write(bytes);
        m_written.append(bytes);
    }
    void commit() override { m_real->commit(); }
    bool readableBack() const override { return m_real->readableBack(); }
    void flushForReading() override
    {
        m_real->flushForReading();
        const std::size_t at = m_written.find(m_from);
        if (m_altered || m_from.empty() || at == std::string::npos)
            return;
        const int other = openOutputBeingWritten(m_folder);
        ASSERT_GE(other, 0);
        ASSERT_EQ(::pwrite(other, m_to.data(), m_to.size(), static_cast<off_t>(at)),
                  static_cast<ssize_t>(m_to.size()));
        ::close(other);
        m_altered = true;
    }
    std::size_t readBack(std::uint64_t offset, char* buffer, std::size_t capacity) override
    {
        return m_real->readBack(offset, buffer, capacity);
    }

private:
    std::unique_ptr<OutputFile> m_real;
    std::string m_folder;
    std::string m_from;
    std::string m_to;
    std::string m_written;
    bool m_altered = false;
};

class AlteringFileSystem final : public fake::ForwardingFileSystem {
public:
    AlteringFileSystem(FileSystem& real, std::string folder, std::string from, std::string to)
        : ForwardingFileSystem(real)
        , m_folder(std::move(folder))
        , m_from(std::move(from))
        , m_to(std::move(to))
    {
    }
    using FileSystem::createReplacing;
    std::unique_ptr<OutputFile> createReplacing(const std::string& path,
                                                const std::optional<FileIdentity>& input) override
    {
        auto real = ForwardingFileSystem::createReplacing(path, input);
        if (!real)
            return real;
        return std::make_unique<AlteredOutput>(std::move(real), m_folder, m_from, m_to);
    }

private:
    std::string m_folder;
    std::string m_from;
    std::string m_to;
};

struct AlterationCase {
    const char* name;
    std::size_t rows;  // small documents are read back at their end, large ones behind the writer
    const char* from;
    const char* to;
    const char* reason = "";  // how the report begins to say why, for an altered result
};

using delimora::PrintTo;

class AlteredResults : public testing::TestWithParam<AlterationCase> {};

TEST_P(AlteredResults, AreDiscardedAndTheOldResultKept)
{
    const AlterationCase& c = GetParam();
    test::TempFolder folder;
    std::string text = "name,city\n";
    for (std::size_t row = 0; row < c.rows; ++row)
        text += "Ann " + std::to_string(row) + ",Moukoum\xC3\xA9\n";
    const std::string input = folder.write("people.csv", text);
    folder.write("people.xml", "old result");

    PosixFileSystem real;
    AlteringFileSystem files(real, folder.path(), c.from, c.to);
    cli::CommandLine commandLine;
    commandLine.verify = true;
    commandLine.quiet = true;
    std::FILE* report = std::tmpfile();
    cli::FileReportWriter reportWriter(report, true, true);
    cli::Console console(false, std::tmpfile());
    const std::set<std::string> streams;
    const ConversionSummary summary =
        cli::convertFiles({input}, 1, {files, console, commandLine, streams, &reportWriter});

    std::rewind(report);
    char line[4096] = {};
    ASSERT_NE(std::fgets(line, sizeof line, report), nullptr);
    if (std::string(c.from).empty()) {
        EXPECT_EQ(summary.converted, 1) << line;
        EXPECT_EQ(readFile(folder / "people.xml"), convertText(text, XmlLayout{}));
    } else {
        EXPECT_EQ(summary.failed, 1);
        EXPECT_EQ(readFile(folder / "people.xml"), "old result");
        EXPECT_NE(std::string(line).find("\"status\":\"failed\""), std::string::npos) << line;
        EXPECT_NE(std::string(line).find(std::string("\"reason\":\"") + c.reason), std::string::npos) << line;
    }
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"people.csv", "people.xml"}));
    std::fclose(report);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, AlteredResults,
    testing::Values(
        AlterationCase{"SmallUnaltered", 3, "", ""}, AlterationCase{"LargeUnaltered", 100'000, "", ""},
        AlterationCase{"SmallValueChanged", 3, "Ann 1", "Anx 1", "the values read back"},
        AlterationCase{"SmallRowTagRenamed", 3, "<row>", "<rox>", "the output is not well-formed"},
        AlterationCase{"LargeValueChanged", 100'000, "Ann 99999", "Anx 99999", "the values read back"},
        AlterationCase{"LargeMadeIllFormed", 100'000, "</name>", "</nam!>", "the output is not well-formed"},
        // Large documents are read back in pieces (the last of
        // these rows is in the last one): each piece's rows and
        // row names count.
        AlterationCase{"LargeRowTagRenamedLate", 100'000,
                       "<row>\r\n  <name>Ann 99998</name>\r\n  "
                       "<city>Moukoum\xC3\xA9</city>\r\n </row>",
                       "<rox>\r\n  <name>Ann 99998</name>\r\n  "
                       "<city>Moukoum\xC3\xA9</city>\r\n </rox>",
                       "the values read back"},
        AlterationCase{"LargeRowMadeACommentLate", 100'000,
                       "<row>\r\n  <name>Ann 99998</name>\r\n  "
                       "<city>Moukoum\xC3\xA9</city>\r\n </row>",
                       "<!--\r\n  <name>Ann 99998</name>\r\n  "
                       "<city>Moukoum\xC3\xA9</city>\r\n  -->",
                       "the output read back holds 99999 rows where 100000"}),
    test::CaseName());

TEST(Verify, RefusesAValueParsersRefuseByDefaultAndKeepsTheOldResult)
{
    test::TempFolder folder;
    const std::string text = "a,b\n" + std::string(10'000'001, 'x') + ",1\n";
    folder.write("big.csv", text);
    folder.write("big.xml", "old result");
    const auto verified = test::runProgram(folder.path(), test::kConverter,
                                           {"-q", "--verify", "--report", "r.jsonl", "big.csv"});
    EXPECT_EQ(verified.exitCode, 1);
    EXPECT_EQ(readFile(folder / "big.xml"), "old result");
    EXPECT_NE(readFile(folder / "r.jsonl").find("longer than 10000000 bytes"), std::string::npos);

    const auto plain = test::runProgram(folder.path(), test::kConverter, {"-q", "big.csv"});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_TRUE(readFile(folder / "big.xml") == convertText(text, XmlLayout{}));
}

}  // namespace
}  // namespace delimora
