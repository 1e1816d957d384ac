// Runs the window under its own X server and ends the server while the window writes a large
// output: the old output stays and nothing else is left in the output folder.

#include "fakes/childprocess.h"
#include "fakes/tempfolder.h"
#include "fakes/testnames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace delimora {
namespace {

using test::readFile;

enum class Temporary { Unnamed, Named };
using delimora::PrintTo;

[[noreturn]] void execute(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const auto& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// An X server of the test's own, on a display number it picks itself.
class XServer {
public:
    XServer()
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_process = ::fork();
        if (m_process == 0) {
            ::close(ready[0]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            execute({DELIMORA_XVFB, "-displayfd", std::to_string(ready[1]), "-nolisten", "tcp", "-screen",
                     "0", "800x600x24"});
        }
        ::close(ready[1]);
        // The server writes its display number once it accepts connections.
        char number[16] = {};
        std::size_t length = 0;
        while (length < sizeof number - 1) {
            const ssize_t count = ::read(ready[0], number + length, sizeof number - 1 - length);
            if (count <= 0)
                break;
            length += static_cast<std::size_t>(count);
            if (number[length - 1] == '\n')
                break;
        }
        ::close(ready[0]);
        if (length > 1)
            m_display = ":" + std::string(number, length - 1);
    }
    ~XServer() { end(); }

    const std::string& display() const { return m_display; }

    void end()
    {
        if (m_process > 0) {
            ::kill(m_process, SIGKILL);
            ::waitpid(m_process, nullptr, 0);
            m_process = -1;
        }
    }

private:
    pid_t m_process = -1;
    std::string m_display;
};

class DisplayLoss : public testing::TestWithParam<Temporary> {};

TEST_P(DisplayLoss, LeavesTheOldOutputAndNothingElse)
{
    test::TempFolder folder;
    std::string text = "id,name,amount\n";
    text.reserve(32 << 20);
    for (int row = 0; text.size() < (32u << 20); ++row)
        text += std::to_string(row) + ",some name of a customer," + std::to_string(row * 7) + "\n";
    const std::string input = folder.write("in/data.csv", text);
    const std::string oldOutput = folder.write("out/data.xml", "old");
    folder.makeFolder("config");

    XServer server;
    ASSERT_FALSE(server.display().empty()) << "the X server did not start";
    const pid_t window = ::fork();
    if (window == 0) {
        ::setenv("DISPLAY", server.display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        // The toolkit ends the program with exit() when its display goes, with its objects still
        // alive: a leak check at that exit would turn the program's status into an abort.
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);  // the user's settings stay untouched
        if (GetParam() == Temporary::Named)
            ::setenv("DELIMORA_TEST_NAMED_TEMPORARY_FILES", "1", 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        execute({DELIMORA_DISPLAYLOSS_PROGRAM, input, folder / "out"});
    }
    ASSERT_TRUE(test::waitUntilWriting(window, folder / "out", oldOutput, std::chrono::seconds(60)))
        << "the window never wrote";
    server.end();
    const int status = test::waitForEnd(window, std::chrono::seconds(20));
    // The toolkit ends the program itself when its display is gone.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "status " << status;
    EXPECT_EQ(folder.names("out"), std::vector<std::string>{"data.xml"});
    // Only the start of a replaced result is shown: the new document is 100 MB.
    const std::string kept = readFile(oldOutput);
    EXPECT_TRUE(kept == "old") << kept.size() << " bytes, beginning " << kept.substr(0, 80);
}

INSTANTIATE_TEST_SUITE_P(Written, DisplayLoss, testing::Values(Temporary::Unnamed, Temporary::Named),
                         [](const testing::TestParamInfo<Temporary>& param) {
                             return param.param == Temporary::Named ? "Named" : "Unnamed";
                         });

}  // namespace
}  // namespace delimora
