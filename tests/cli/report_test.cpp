// Where the report of delimora-convert may go: never onto an input, a result or the document
// on standard output; "-" and "/dev/stdout" are standard output, and the summary then goes to
// standard error. The report is written as the files finish.

#include "fakes/program.h"
#include "fakes/tempfolder.h"
#include "fakes/testnames.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace delimora {
namespace {

using test::exists;
using test::readFile;

// Inputs that begin as a report does, so that only the checks of paths can refuse them.
const std::string kFirst = "{id},name\n1,Ann\n";
const std::string kSecond = "{id},name\n2,Bob\n";

enum class ReportGoes { Refused, ToTheFile, ToStandardOutput };

struct ReportPathCase {
    const char* name;
    std::string shell;  // run by sh in the folder; "$C" is the converter
    ReportGoes goes;
    const char* where = "report.jsonl";  // the file the report should be in (ToTheFile), or
                                         // standard output's file when the shell redirects it
};

using delimora::PrintTo;

class ReportPaths : public testing::TestWithParam<ReportPathCase> {};

TEST_P(ReportPaths, AreCheckedAsResultsAre)
{
    const ReportPathCase& c = GetParam();
    test::TempFolder folder;
    folder.write("a.csv", kFirst);
    folder.write("b.csv", kSecond);
    folder.write("old.xml", "{ an old result }");
    folder.write("notes.txt", "plain text\n");
    folder.makeFolder("out");
    folder.makeLink("link.csv", "a.csv");
    folder.makeLink("to-result.jsonl", "b.xml");
    ASSERT_EQ(::link((folder / "a.csv").c_str(), (folder / "hard.jsonl").c_str()), 0);

    const test::ProgramResult result =
        test::runProgram(folder.path(), "/bin/sh", {"-c", "C=\"$0\"; " + c.shell, test::kConverter});

    const std::string line = "{\"input\":\"b.csv\",\"output\":\"b.xml\",\"status\":\"converted\"";
    switch (c.goes) {
    case ReportGoes::Refused:
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_NE(result.err.find("nothing was converted"), std::string::npos) << result.err;
        EXPECT_FALSE(exists(folder / "b.xml")) << "nothing is converted";
        break;
    case ReportGoes::ToTheFile:
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(readFile(folder / c.where).starts_with(line)) << readFile(folder / c.where);
        EXPECT_EQ(result.out, "1 of 1 file converted.\n");
        break;
    case ReportGoes::ToStandardOutput: {
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const std::string out = c.where[0] == '\0' ? result.out : readFile(folder / c.where);
        EXPECT_TRUE(out.starts_with(line)) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_EQ(result.err, "1 of 1 file converted.\n");
        EXPECT_FALSE(exists(folder / "-"));
        break;
    }
    }
    EXPECT_EQ(readFile(folder / "a.csv"), kFirst);
    EXPECT_EQ(readFile(folder / "b.csv"), kSecond);
    EXPECT_EQ(readFile(folder / "old.xml"), "{ an old result }");
    EXPECT_EQ(readFile(folder / "notes.txt"), "plain text\n");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ReportPaths,
    testing::Values(
        ReportPathCase{"AFileOfItsOwn", "exec $C --report report.jsonl b.csv", ReportGoes::ToTheFile},
        ReportPathCase{"AnInput", "exec $C --report a.csv b.csv a.csv", ReportGoes::Refused},
        ReportPathCase{"AnInputNamedOtherwise", "exec $C --report ./a.csv b.csv a.csv", ReportGoes::Refused},
        ReportPathCase{"ALinkToAnInput", "exec $C --report link.csv b.csv a.csv", ReportGoes::Refused},
        ReportPathCase{"AHardLinkOfAnInput", "exec $C --report hard.jsonl b.csv a.csv", ReportGoes::Refused},
        ReportPathCase{"AFileThatHoldsNoReport", "exec $C --report notes.txt b.csv", ReportGoes::Refused},
        ReportPathCase{"AResult", "exec $C --report b.xml b.csv", ReportGoes::Refused},
        ReportPathCase{"AResultThatExists", "exec $C --report old.xml b.csv old.txt", ReportGoes::Refused},
        ReportPathCase{"AResultInTheOutputFolder", "exec $C -o out --report out/b.xml b.csv",
                       ReportGoes::Refused},
        ReportPathCase{"ALinkToAResultYetToBeWritten", "exec $C --report to-result.jsonl b.csv",
                       ReportGoes::Refused},
        ReportPathCase{"StandardInputThatIsConverted", "exec $C --report a.csv - < a.csv",
                       ReportGoes::Refused},
        ReportPathCase{"DashBesideTheDocument", "exec $C --report - - < a.csv", ReportGoes::Refused},
        ReportPathCase{"DevStdoutBesideTheDocument", "exec $C --report /dev/stdout - < a.csv > doc.xml",
                       ReportGoes::Refused},
        ReportPathCase{"TheDocumentsFile", "exec $C --report doc.xml - < a.csv > doc.xml",
                       ReportGoes::Refused},
        ReportPathCase{"Dash", "exec $C --report - b.csv", ReportGoes::ToStandardOutput, ""},
        ReportPathCase{"DevStdout", "exec $C --report /dev/stdout b.csv", ReportGoes::ToStandardOutput, ""},
        ReportPathCase{"DevStdoutIntoAFile", "exec $C --report /dev/stdout b.csv > report.out",
                       ReportGoes::ToStandardOutput, "report.out"},
        ReportPathCase{"TheFileStandardOutputGoesTo", "exec $C --report report.out b.csv > report.out",
                       ReportGoes::ToStandardOutput, "report.out"}),
    test::CaseName());

// With several jobs the report is written as the files finish, in argument order: a run that is
// stopped keeps the lines of the files before the one it stopped in.
TEST(Report, IsWrittenAsTheFilesFinish)
{
    test::TempFolder folder;
    std::vector<std::string> arguments = {"-j", "2", "--report", "report.jsonl", "-q"};
    for (int number = 0; number < 30; ++number) {
        const std::string name = "f" + std::to_string(100 + number) + ".csv";
        folder.write(name, "a,b\n1,2\n");
        arguments.push_back(name);
    }
    // A pipe that nothing writes into holds the run at its file; the files before it finish.
    ASSERT_EQ(::mkfifo((folder / "wait.csv").c_str(), 0600), 0);
    arguments.push_back("wait.csv");
    arguments.push_back("f100.csv");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::chdir(folder.path().c_str()) != 0)
            ::_exit(126);
        test::execute(test::kConverter, arguments);
    }
    std::string report;
    for (int wait = 0; wait < 1000 && std::count(report.begin(), report.end(), '\n') < 30; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        report = exists(folder / "report.jsonl") ? readFile(folder / "report.jsonl") : "";
    }
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    report = readFile(folder / "report.jsonl");
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 30) << report;
    EXPECT_TRUE(report.starts_with("{\"input\":\"f100.csv\"")) << report;
    EXPECT_NE(report.find("{\"input\":\"f129.csv\""), std::string::npos) << report;
}

}  // namespace
}  // namespace delimora
