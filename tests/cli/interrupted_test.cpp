// Ends the built delimora-convert with signals in the middle of writing a large output, and
// checks that the old output stays as it was and nothing else is left in the output folder.

#include "fakes/childprocess.h"
#include "fakes/tempfolder.h"
#include "fakes/testnames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace delimora {
namespace {

using test::readFile;

// The converter starts writing the large output within seconds, and ends within seconds once told to.
constexpr std::chrono::seconds kWriteLimit{20};
constexpr std::chrono::seconds kEndLimit{10};

int waitFor(pid_t child)
{
    return test::waitForEnd(child, kEndLimit);
}

const std::string kProgram = std::string(DELIMORA_PROGRAM_DIR) + "/delimora-convert";

enum class Temporary { Unnamed, Named };
using delimora::PrintTo;

// Starts the converter; `named` forces the hidden temporary files of a file system without
// unnamed ones.
pid_t start(const std::vector<std::string>& arguments, Temporary temporary)
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    // A test run from a background job inherits ignored SIGINT; the converter must see it.
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        ::signal(signalNumber, SIG_DFL);
    if (temporary == Temporary::Named)
        ::setenv("DELIMORA_TEST_NAMED_TEMPORARY_FILES", "1", 1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    std::vector<char*> argv{const_cast<char*>(kProgram.c_str())};
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execve(kProgram.c_str(), argv.data(), environ);
    ::_exit(127);
}

std::vector<std::string> hiddenNames(const test::TempFolder& folder, const std::string& subFolder)
{
    std::vector<std::string> hidden;
    for (const auto& name : folder.names(subFolder)) {
        if (name.starts_with("."))
            hidden.push_back(name);
    }
    return hidden;
}

// One large input and one small one, made once for all the tests here.
const test::TempFolder& inputs()
{
    static const test::TempFolder folder;
    static const bool written = [] {
        // Large enough that writing its output takes a good part of a second.
        std::string text = "id,name,amount\n";
        text.reserve(48 << 20);
        for (int row = 0; text.size() < (48u << 20); ++row)
            text += std::to_string(row) + ",some name of a customer," + std::to_string(row * 7) + "\n";
        folder.write("data.csv", text);
        folder.write("small.csv", "a,b\n1,2\n");
        return true;
    }();
    static_cast<void>(written);
    return folder;
}

class Interrupted : public testing::TestWithParam<std::tuple<int, Temporary>> {
protected:
    test::TempFolder output;
};

TEST_P(Interrupted, TheOldOutputStaysAndNothingElseIsLeft)
{
    const auto [signalNumber, temporary] = GetParam();
    const std::string oldOutput = output.write("data.xml", "old");
    const pid_t child = start({"-q", "-o", output.path(), inputs() / "data.csv"}, temporary);
    ASSERT_TRUE(test::waitUntilWriting(child, output.path(), oldOutput, kWriteLimit))
        << "the converter never wrote";
    ::kill(child, signalNumber);
    const int status = waitFor(child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), signalNumber);
    EXPECT_EQ(readFile(oldOutput), "old");

    if (signalNumber == SIGKILL && temporary == Temporary::Named) {
        // Nothing can remove a named file when the process is killed outright; the next run
        // into the folder removes it, as its process is gone.
        const auto left = hiddenNames(output, "");
        ASSERT_EQ(left.size(), 1u);
        EXPECT_TRUE(left.front().starts_with(".delimora-" + std::to_string(child) + "-"));
        EXPECT_EQ(WEXITSTATUS(waitFor(start({"-q", "-o", output.path(), inputs() / "small.csv"}, temporary))),
                  0);
        EXPECT_EQ(output.names(), (std::vector<std::string>{"data.xml", "small.xml"}));
    } else {
        EXPECT_EQ(output.names(), std::vector<std::string>{"data.xml"});
    }
    EXPECT_EQ(readFile(oldOutput), "old");
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted,
                         testing::Combine(testing::Values(SIGINT, SIGTERM, SIGHUP, SIGKILL),
                                          testing::Values(Temporary::Unnamed, Temporary::Named)),
                         [](const testing::TestParamInfo<std::tuple<int, Temporary>>& param) {
                             return std::string(sigabbrev_np(std::get<0>(param.param))) +
                                    (std::get<1>(param.param) == Temporary::Named ? "Named" : "Unnamed");
                         });

// A run never removes the temporary file of another run that is still writing it.
TEST(InterruptedRuns, ARunLeavesTheFilesOfLiveRunsAlone)
{
    test::TempFolder output;
    const pid_t writing = start({"-q", "-o", output.path(), inputs() / "data.csv"}, Temporary::Named);
    ASSERT_TRUE(test::waitUntilWriting(writing, output.path(), {}, kWriteLimit));
    ASSERT_EQ(hiddenNames(output, "").size(), 1u);
    EXPECT_EQ(
        WEXITSTATUS(waitFor(start({"-q", "-o", output.path(), inputs() / "small.csv"}, Temporary::Named))),
        0);
    const int status = waitFor(writing);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(output.names(), (std::vector<std::string>{"data.xml", "small.xml"}));
    EXPECT_GT(readFile(output / "data.xml").size(), 48u << 20);
}

}  // namespace
}  // namespace delimora
