/*
 * Runs programs in child processes and collects their output. runProgram forks; the child changes
 * into the folder, points standard output and standard error at two anonymous memory files, and
 * execs the program. The parent waits for the exit code before reading both files, so output of
 * any size is collected and the child never stalls on a full pipe. readScreen and linesOf split
 * text for tests.
 */
#include "fakes/program.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace delimora::test {

namespace {

// Everything written to the memory file `descriptor`, from its start.
std::string contentsOf(int descriptor)
{
    std::string contents;
    char buffer[65536];
    ::lseek(descriptor, 0, SEEK_SET);
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count <= 0)
            break;
        contents.append(buffer, static_cast<std::size_t>(count));
    }
    return contents;
}

}  // namespace

ProgramResult runProgram(const std::string& folder, const std::string& program,
                         const std::vector<std::string>& arguments)
{
    // Memory files: nothing appears in the folder or beside it while the program runs.
    const int out = ::memfd_create("stdout", MFD_CLOEXEC);
    // MFD_CLOEXEC closes these descriptors in the exec'd program, but the dup2 copies on 1 and 2
    // do not inherit the flag and survive exec.
    const int err = ::memfd_create("stderr", MFD_CLOEXEC);
    ProgramResult result;
    if (out < 0 || err < 0)
        return result;
    const pid_t child = ::fork();
    if (child == 0) {
        // Exit code 126 tells a failed folder change apart from the 127 of a failed exec.
        if (::chdir(folder.c_str()) != 0)
            ::_exit(126);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        execute(program, arguments);
    }
    result.exitCode = exitCodeOf(child);
    result.out = contentsOf(out);
    result.err = contentsOf(err);
    ::close(out);
    ::close(err);
    return result;
}

void execute(const std::string& program, const std::vector<std::string>& arguments)
{
    // execv takes a null-terminated array whose first entry is the program name; the strings
    // outlive the call.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

int exitCodeOf(pid_t child)
{
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return -1;
    // A child ended by a signal gives -1, the same as a failed wait.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readScreen(int terminal)
{
    std::string screen;
    char buffer[4096];
    for (;;) {
        pollfd wanted{terminal, POLLIN, 0};
        // The loop stops after ten seconds without output, or when read reports an end or an
        // error.
        if (::poll(&wanted, 1, 10000) <= 0)
            break;
        const ssize_t count = ::read(terminal, buffer, sizeof buffer);
        if (count <= 0)
            break;
        screen.append(buffer, static_cast<std::size_t>(count));
    }
    return screen;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Text after the last line feed is dropped: "a\nb" gives {"a"}, while "a\n\n" gives {"a", ""}.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

}  // namespace delimora::test
