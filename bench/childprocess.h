#pragma once

// Running the converter from the benchmark programs.

#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace delimora::bench {

// Runs `command` with its standard output (and, with `hideErrors`, its standard error) going to
// /dev/null, and waits for it; its exit code (-1 when it did not end by itself) and what it used.
inline int runQuietly(const std::vector<std::string>& command, bool hideErrors, rusage& usage)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        if (hideErrors)
            ::dup2(null, STDERR_FILENO);
        std::vector<char*> argv;
        for (const auto& part : command)
            argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    usage = {};
    ::wait4(child, &status, 0, &usage);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace delimora::bench
