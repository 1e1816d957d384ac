// delimora-convert under the limits of the system: fewer threads, open files or memory than the
// jobs asked for leave the run with the jobs it can have, and every file is converted.

#include "fakes/program.h"
#include "fakes/tempfolder.h"
#include "fakes/testnames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace delimora {
namespace {

using test::exists;

struct LimitCase {
    const char* name;
    std::string shell;  // run by sh in the folder; "$C" is the converter, "$F" the files
    std::string note;   // how the line that tells what the run does instead starts
    bool addressSpace = false;
};

using delimora::PrintTo;

class Limits : public testing::TestWithParam<LimitCase> {};

TEST_P(Limits, LeaveTheRunWithTheJobsItCanHave)
{
    const LimitCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    if (c.addressSpace)
        GTEST_SKIP() << "a sanitizer's shadow memory does not fit under ulimit -v";
#endif
    test::TempFolder folder;
    std::string files;
    for (int number = 0; number < 120; ++number) {
        const std::string name = "f" + std::to_string(100 + number) + ".csv";
        folder.write(name, "a,b\n" + std::to_string(number) + ",x\n");
        files += " " + name;
    }

    const test::ProgramResult result = test::runProgram(
        folder.path(), "/bin/sh",
        {"-c",
         "C=\"$0\"; F=\"" + files + "\"; export ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\"; " +
             c.shell,
         test::kConverter});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    // One note, which starts with the text given.
    EXPECT_TRUE(result.err.starts_with("delimora-convert: note: " + c.note)) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.out, "120 of 120 files converted.\n");
    for (int number = 0; number < 120; ++number)
        EXPECT_TRUE(exists(folder / ("f" + std::to_string(100 + number) + ".xml"))) << number;
}

INSTANTIATE_TEST_SUITE_P(
    System, Limits,
    testing::Values(LimitCase{"ThreadsThatCannotBeCreated",
                              "DELIMORA_TEST_THREADS=3 LD_PRELOAD=" DELIMORA_THREAD_LIMIT_LIBRARY
                              " exec $C -j 8 $F",
                              "8 jobs were asked for, 3 could be started (Resource temporarily unavailable)"},
                    LimitCase{"NoThreadAtAll",
                              "DELIMORA_TEST_THREADS=0 LD_PRELOAD=" DELIMORA_THREAD_LIMIT_LIBRARY
                              " exec $C -j 4 $F",
                              "4 jobs were asked for, 1 could be started (Resource temporarily unavailable)"},
                    LimitCase{"OpenFiles", "ulimit -n 40 && exec $C -j 30 $F",
                              "30 jobs would need more open files than 'ulimit -n' allows; 4 jobs are run"},
                    LimitCase{"AddressSpace", "ulimit -s 8192 && ulimit -v 200000 && exec $C -j 100 $F",
                              "100 jobs would need more memory than 'ulimit -v' allows; ", true}),
    test::CaseName());

}  // namespace
}  // namespace delimora

namespace delimora {
namespace {

// A quote that opens the first line of a large file and runs on costs what it costs on the
// second line: the converter stays within a memory limit far below the file's size.
class QuoteOnTheFirstLine : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(QuoteOnTheFirstLine, CostsWhatItCostsLater)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit under ulimit -v";
#endif
    test::TempFolder folder;
    std::string lines;
    while (lines.size() < (1u << 20))
        lines += "abc,defghij,klmnop,qrstuv,wxyz0123456789\n";
    for (const char* name : {"first.csv", "second.csv"}) {
        const std::string path = folder / name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs(name == std::string("first.csv") ? "\"name,value\n" : "name,value\n\"", file);
        for (int mebibyte = 0; mebibyte < 96; ++mebibyte)
            std::fwrite(lines.data(), 1, lines.size(), file);
        std::fclose(file);
    }
    std::string arguments;
    for (const std::string& argument : GetParam())
        arguments += " " + argument;
    for (const char* name : {"second.csv", "first.csv"}) {
        const test::ProgramResult result = test::runProgram(
            folder.path(), "/bin/sh",
            {"-c", "ulimit -v 100000 && exec \"$0\" -q --quoted" + arguments + " " + name, test::kConverter});
        EXPECT_NE(result.exitCode, 134) << name << ": " << result.err;
        EXPECT_EQ(result.err.find("memory"), std::string::npos) << name << ": " << result.err;
        // The second file's one value of 96 MiB is more than parsers take by default: --verify
        // fails it, and no result is named.
        const bool refused =
            name == std::string("second.csv") && arguments.find("--verify") != std::string::npos;
        EXPECT_EQ(exists(folder / (std::string(name).substr(0, std::string(name).size() - 4) + ".xml")),
                  !refused)
            << name << ": " << result.err;
        if (refused)
            EXPECT_NE(result.err.find("a text node longer than 10000000 bytes"), std::string::npos)
                << result.err;
        else
            EXPECT_EQ(result.exitCode, 0) << name << ": " << result.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Options, QuoteOnTheFirstLine,
                         testing::Values(std::vector<std::string>{},
                                         std::vector<std::string>{"--report", "report.jsonl", "--verify"},
                                         std::vector<std::string>{"--no-header", "--report",
                                                                  "report.jsonl"}));

}  // namespace
}  // namespace delimora
