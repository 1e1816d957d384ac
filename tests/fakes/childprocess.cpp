/*
 * Polls a child process from a test without blocking on it. waitForEnd reaps the child before a
 * steady-clock deadline, or kills and reaps it once the deadline passes. waitUntilWriting scans
 * the child's descriptors under /proc until one points at a non-empty file in the given folder.
 * Both loop with short sleeps, and waitUntilWriting gives up early once waitpid reports the child
 * gone.
 */
#include "fakes/childprocess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace delimora::test {

namespace {

bool hasEnded(pid_t child)
{
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs; getting the pid back means the
    // child ended and was reaped here, so its status is used up.
    return ::waitpid(child, &status, WNOHANG) == child;
}

// Whether one of the child's open files is in `folder`, is not `oldOutput` and is not empty.
bool isWritingInto(pid_t child, const std::string& folder, const std::string& oldOutput)
{
    // Each entry is a symbolic link to an open file; "." and ".." fail readlink and are skipped
    // below.
    const std::string descriptors = "/proc/" + std::to_string(child) + "/fd";
    DIR* entries = ::opendir(descriptors.c_str());
    if (!entries)
        return false;
    bool writing = false;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string link = descriptors + "/" + entry->d_name;
        char target[4096];
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        if (length <= 0)
            continue;
        const std::string path(target, static_cast<std::size_t>(length));
        struct stat status {};
        // stat follows the link to the open file itself, so st_size is its current size; the
        // trailing "/" keeps a folder "/tmp/out" from matching "/tmp/out2/x".
        if (path.starts_with(folder + "/") && path != oldOutput && ::stat(link.c_str(), &status) == 0 &&
            status.st_size > 0)
            writing = true;
    }
    ::closedir(entries);
    return writing;
}

}  // namespace

int waitForEnd(pid_t child, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(child, &status, WNOHANG) == child)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    // The killed child was reaped just above, so nothing is left running; ADD_FAILURE fails the
    // test but lets it continue.
    ADD_FAILURE() << "process " << child << " did not end";
    return status;
}

bool waitUntilWriting(pid_t child, const std::string& folder, const std::string& oldOutput,
                      std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (isWritingInto(child, folder, oldOutput))
            return true;
        // Checked after the writing test, so output the child wrote just before ending still
        // counts.
        if (hasEnded(child))
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

}  // namespace delimora::test
