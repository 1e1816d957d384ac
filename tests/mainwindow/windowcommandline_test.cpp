// The window's own options: --help and --version answer instead of the window, and every other
// argument is a file or folder for the list, as its bytes.

#include "mainwindow/windowcommandline.h"

#include "fakes/program.h"
#include "fakes/tempfolder.h"
#include "fakes/testnames.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace delimora {
namespace {

using Items = std::vector<std::string>;

struct CommandLineCase {
    const char* name;
    Items arguments;
    Items paths;
    int exitStatus;  // -1: the window opens
    std::string output;
};

using delimora::PrintTo;

class WindowCommandLineTest : public testing::TestWithParam<CommandLineCase> {
protected:
    // The help text names the program as its application object was started.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "delimora";
        static char* argv[] = {name, nullptr};
        static QCoreApplication application(argc, argv);
    }
};

TEST_P(WindowCommandLineTest, OptionsAreReadAndEveryOtherArgumentIsAPath)
{
    const CommandLineCase& c = GetParam();
    Items arguments = c.arguments;
    arguments.insert(arguments.begin(), "delimora");
    const WindowCommandLine commandLine = parseWindowCommandLine(arguments);
    EXPECT_EQ(commandLine.paths, c.paths);
    EXPECT_EQ(commandLine.endsAtOnce, c.exitStatus >= 0);
    if (c.exitStatus >= 0) {
        EXPECT_EQ(commandLine.exitStatus, c.exitStatus);
        EXPECT_TRUE(commandLine.output.toStdString().starts_with(c.output))
            << commandLine.output.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, WindowCommandLineTest,
    testing::Values(
        CommandLineCase{"FilesAndFolders", {"a.csv", "/data/in", "-"}, {"a.csv", "/data/in", "-"}, -1, ""},
        CommandLineCase{"ANameThatIsNotUtf8KeepsItsBytes", {"caf\xE9.csv"}, {"caf\xE9.csv"}, -1, ""},
        CommandLineCase{"AfterTwoDashesNamesThatLookLikeOptions",
                        {"a.csv", "--", "--help", "--"},
                        {"a.csv", "--help", "--"},
                        -1,
                        ""},
        CommandLineCase{"Help", {"a.csv", "--help"}, {}, 0, "Usage: delimora"},
        CommandLineCase{"ShortHelp", {"-h"}, {}, 0, "Usage: delimora"},
        CommandLineCase{"Version", {"--version"}, {}, 0, "delimora 1.0.0\n"},
        CommandLineCase{
            "AnUnknownOption", {"--frobnicate", "a.csv"}, {}, 2, "delimora: Unknown option 'frobnicate'."}),
    test::CaseName());

// The program itself, where there is no display at all: it answers, and opens no window.
TEST(WindowProgram, HelpAndVersionAnswerWithoutADisplay)
{
    test::TempFolder folder;
    for (const auto& [option, says] : {std::pair<std::string, std::string>{"--help", "--version"},
                                       std::pair<std::string, std::string>{"--version", "delimora 1.0.0"}}) {
        const test::ProgramResult result =
            test::runProgram(folder.path(), "/usr/bin/env",
                             {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM",
                              DELIMORA_PROGRAM_DIR "/delimora", option});
        EXPECT_EQ(result.exitCode, 0) << option;
        EXPECT_NE(result.out.find(says), std::string::npos) << option << ": " << result.out;
        EXPECT_EQ(result.err, "") << option;
    }
}

}  // namespace
}  // namespace delimora
