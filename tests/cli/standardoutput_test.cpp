// What delimora-convert writes to standard output must arrive, or the exit status says it did
// not: a full disk, a closed standard output.

#include "fakes/program.h"
#include "fakes/tempfolder.h"
#include "fakes/testnames.h"

#include <gtest/gtest.h>

namespace delimora {
namespace {

// One case of an unwritable standard output: the line sh runs in the temporary folder, and the
// exact standard error it must give.
struct OutputCase {
    const char* name;
    std::string shell;  // run by sh in the folder; "$C" is the converter
    std::string error;  // all of standard error
};

using delimora::PrintTo;

class UnwritableStandardOutput : public testing::TestWithParam<OutputCase> {};

// Each case has a.csv to convert, must exit with 1, and is compared on all of standard error, so
// an extra or missing line fails it.
TEST_P(UnwritableStandardOutput, FailsWithItsReason)
{
    test::TempFolder folder;
    folder.write("a.csv", "a,b\n1,2\n");
    // The converter's path, passed after the -c script, becomes sh's $0, which the script copies
    // into C before running the case's line.
    const test::ProgramResult result =
        test::runProgram(folder.path(), "/bin/sh", {"-c", "C=\"$0\"; " + GetParam().shell, test::kConverter});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, GetParam().error);
}

// /dev/full makes each write fail with "No space left on device", and ">&-" runs the converter
// with standard output closed. Where the report or document is what fails, the summary still
// reaches standard error; where the summary itself is lost, only the error line remains.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnwritableStandardOutput,
    testing::Values(OutputCase{"HelpOnAFullDisk", "exec $C --help > /dev/full",
                               "delimora-convert: cannot write standard output: No space left on device\n"},
                    OutputCase{"VersionOnAFullDisk", "exec $C --version > /dev/full",
                               "delimora-convert: cannot write standard output: No space left on device\n"},
                    OutputCase{"TheSummaryOnAFullDisk", "exec $C a.csv > /dev/full",
                               "delimora-convert: cannot write standard output: No space left on device\n"},
                    OutputCase{"TheReportOnAFullDisk", "exec $C --report - a.csv > /dev/full",
                               "delimora-convert: cannot write the report to standard output\n"
                               "1 of 1 file converted.\n"},
                    OutputCase{"TheDocumentOnAClosedOne", "exec $C - < a.csv >&-",
                               "delimora-convert: cannot write standard output: it is closed\n"
                               "0 of 1 file converted, 1 failed.\n"},
                    OutputCase{"TheSummaryOnAClosedOne", "exec $C a.csv >&-",
                               "delimora-convert: cannot write standard output: it is closed\n"}),
    test::CaseName());

}  // namespace
}  // namespace delimora
