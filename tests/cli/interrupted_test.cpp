// Ends the built delimora-convert with signals in the middle of writing a large output, and
// checks that the old output stays as it was and nothing else is left in the output folder.

#include "fakes/tempfolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace delimora {
namespace {

using test::readFile;

const std::string kProgram = std::string(DELIMORA_PROGRAM_DIR) + "/delimora-convert";

enum class Temporary { Unnamed, Named };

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

// The status of a child that must end by itself; one that hangs is killed and fails the test.
int waitFor(pid_t child)
{
    int status = 0;
    for (int round = 0; round < 2000; ++round) {
        if (::waitpid(child, &status, WNOHANG) == child)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    ADD_FAILURE() << "the converter did not end";
    return status;
}

// Waits until `child` has a file in `folder` open and has written into it; false when the child
// ended before that.
bool waitUntilWriting(pid_t child, const std::string& folder, const std::string& oldOutput)
{
    const std::string descriptors = "/proc/" + std::to_string(child) + "/fd";
    for (int round = 0; round < 20000; ++round) {
        if (DIR* entries = ::opendir(descriptors.c_str())) {
            bool writing = false;
            while (const dirent* entry = ::readdir(entries)) {
                const std::string link = descriptors + "/" + entry->d_name;
                char target[4096];
                const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
                if (length <= 0)
                    continue;
                const std::string path(target, static_cast<std::size_t>(length));
                struct stat status {};
                if (path.starts_with(folder + "/") && path != oldOutput &&
                    ::stat(link.c_str(), &status) == 0 && status.st_size > 0)
                    writing = true;
            }
            ::closedir(entries);
            if (writing)
                return true;
        }
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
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
    ASSERT_TRUE(waitUntilWriting(child, output.path(), oldOutput)) << "the converter never wrote";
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
    ASSERT_TRUE(waitUntilWriting(writing, output.path(), {}));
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
