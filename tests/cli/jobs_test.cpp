// The built delimora-convert with several jobs gives what one job gives: the same output bytes,
// the later of two inputs with one output winning, the same failures in the same order.

#include "fakes/program.h"
#include "fakes/tempfolder.h"
#include "fakes/testnames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace delimora {
namespace {

namespace fs = std::filesystem;
using test::readFile;

test::ProgramResult run(const std::string& folder, const std::vector<std::string>& arguments)
{
    return test::runProgram(folder, test::kConverter, arguments);
}

// Every file under `root` with its bytes; folders as "/".
std::map<std::string, std::string> contentsOf(const std::string& root)
{
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        contents[name] = entry.is_directory() ? "/" : readFile(entry.path().string());
    }
    return contents;
}

// A tree of small and large, UTF-8 and Windows-1252 files, with inputs that share an output
// (beside them: a.csv and a.txt, large.txt and the small large.csv, which would finish first; in
// one output folder: x/dup.csv and y/dup.csv), an output
// blocked by a folder, an input its output would replace, and missing files.
void writeTree(const test::TempFolder& folder, const std::string& root)
{
    for (int number = 0; number < 40; ++number) {
        std::string text = "id,value,note\n";
        for (int row = 0; row < number * 3; ++row)
            text +=
                std::to_string(row) + "," + std::to_string(number * row) + ",r" + std::to_string(row) + "\n";
        folder.write(root + "/data/many/f" + std::to_string(100 + number) + ".csv", text);
    }
    folder.write(root + "/data/a.csv", "from,a.csv\n1,2\n");
    folder.write(root + "/data/a.txt", "from,a.txt\n3,4\n");
    folder.write(root + "/data/latin.csv", "Stra\xDF"
                                           "e,Preis\nHaupt,\x80 5\n");
    folder.write(root + "/data/blocked.csv", "a\n1\n");
    folder.makeFolder(root + "/data/blocked.xml");
    folder.write(root + "/data/self.xml", "a\n1\n");
    std::string large = "k;v\n";
    while (large.size() < (3u << 20))
        large += "key " + std::to_string(large.size()) + ";\xC3\xA9t\xC3\xA9 & co\n";
    folder.write(root + "/data/large.txt", large);
    folder.write(root + "/data/large.csv", "small,after\nthe,large\n");
    folder.write(root + "/x/dup.csv", "from\nx\n");
    folder.write(root + "/y/dup.csv", "from\ny\n");
    folder.makeFolder(root + "/out");
}

struct JobsCase {
    const char* name;
    std::vector<std::string> arguments;
};

using delimora::PrintTo;

class SeveralJobs : public testing::TestWithParam<JobsCase> {};

TEST_P(SeveralJobs, GiveWhatOneJobGives)
{
    test::TempFolder folder;
    writeTree(folder, "one");
    std::vector<std::string> arguments = {"-j", "1"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const test::ProgramResult one = run(folder / "one", arguments);
    const auto expected = contentsOf(folder / "one");
    ASSERT_EQ(one.exitCode, 1);  // the tree holds failures
    ASSERT_NE(one.err, "");

    for (const char* jobs : {"2", "5"}) {
        const std::string root = std::string("jobs") + jobs;
        writeTree(folder, root);
        arguments[1] = jobs;
        const test::ProgramResult several = run(folder / root, arguments);
        EXPECT_EQ(several.exitCode, one.exitCode) << jobs;
        EXPECT_EQ(several.out, one.out) << jobs;
        EXPECT_EQ(several.err, one.err) << jobs;
        EXPECT_TRUE(contentsOf(folder / root) == expected) << jobs << " jobs wrote other files";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Trees, SeveralJobs,
    testing::Values(JobsCase{"BesideTheInputs",
                             {"data/a.txt", "missing.csv", "data", "data/large.txt", "data/self.xml",
                              "data/many/f105.csv", "data/nope.csv", "data/a.csv", "./data/a.txt",
                              "data/large.txt", "data/large.csv"}},
                    JobsCase{"IntoOneFolder",
                             {"-o", "out", "x/dup.csv", "data/many", "y", "gone.csv", "x", "data/a.csv"}},
                    // The report's lines come in argument order, and every output is read back.
                    JobsCase{"WithAReportAndEachOutputReadBack",
                             {"--report", "report.jsonl", "--verify", "data/a.txt", "missing.csv", "data",
                              "data/self.xml", "data/large.txt", "data/a.csv"}}),
    test::CaseName());

// An input that is another name of the result an earlier input writes is read once that
// result is written, as with one job: a link to it (also one made before the result exists),
// or a link to such a link.
struct OtherNameCase {
    const char* name;
    const char* link;    // made in q/
    const char* target;  // what it points to
    const char* input;   // the second input
    bool oldResult;      // p/a.xml exists before the run
};

class OtherNamesOfAResult : public testing::TestWithParam<OtherNameCase> {};

TEST_P(OtherNamesOfAResult, AreReadAfterItIsWritten)
{
    const OtherNameCase& c = GetParam();
    test::TempFolder folder;
    // Large enough that a second job would read the result long before the first is done.
    std::string large = "k;v\n";
    while (large.size() < (4u << 20))
        large += "key " + std::to_string(large.size()) + ";value\n";
    std::map<std::string, std::string> outputs;
    for (const char* jobs : {"1", "2"}) {
        const std::string root = folder / jobs;
        folder.write(std::string(jobs) + "/p/a.csv", large);
        if (c.oldResult)
            folder.write(std::string(jobs) + "/p/a.xml", "old\nresult\n");
        folder.makeFolder(std::string(jobs) + "/q");
        folder.makeLink(std::string(jobs) + "/q/middle", "../p/a.xml");
        folder.makeLink(std::string(jobs) + "/q/" + c.link, c.target);
        const test::ProgramResult result = run(root, {"-j", jobs, "-q", "-s", ";", "p/a.csv", c.input});
        EXPECT_EQ(result.exitCode, 0) << jobs << " jobs: " << result.err;
        outputs[jobs] = readFile(root + "/q/link.xml");
    }
    EXPECT_NE(outputs["1"].find("key 4"), std::string::npos) << "one job reads the new result";
    EXPECT_TRUE(outputs["2"] == outputs["1"]) << "two jobs read what one job reads";
}

INSTANTIATE_TEST_SUITE_P(
    Names, OtherNamesOfAResult,
    testing::Values(OtherNameCase{"ALinkToIt", "link.csv", "../p/a.xml", "q/link.csv", true},
                    OtherNameCase{"ALinkMadeBeforeItExists", "link.csv", "../p/a.xml", "q/link.csv", false},
                    OtherNameCase{"ALinkToALinkToIt", "link.csv", "middle", "q/link.csv", true}),
    test::CaseName());

}  // namespace
}  // namespace delimora
