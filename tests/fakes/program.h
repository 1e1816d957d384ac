#pragma once

// Running the built programs from tests: the converter, or any other program, in a folder.

#include <string>
#include <sys/types.h>
#include <vector>

namespace delimora::test {

// The command-line converter as built, in the program folder.
inline const std::string kConverter = std::string(DELIMORA_PROGRAM_DIR) + "/delimora-convert";

struct ProgramResult {
    int exitCode = -1;  // -1 when the program did not end by itself
    std::string out;
    std::string err;
};

// Runs `program` with `arguments` in `folder` and collects what it wrote to standard output and
// standard error.
ProgramResult runProgram(const std::string& folder, const std::string& program,
                         const std::vector<std::string>& arguments);

// Replaces the calling (child) process with `program`; ends it with 127 when that fails.
[[noreturn]] void execute(const std::string& program, const std::vector<std::string>& arguments);

// Waits for `child` to end; its exit code, or -1 when it did not end by itself.
int exitCodeOf(pid_t child);

// The lines of `text` that a line feed ends, without it.
std::vector<std::string> linesOf(const std::string& text);

// What a terminal shows until the program on it ends or stays silent for ten seconds.
std::string readScreen(int terminal);

}  // namespace delimora::test
