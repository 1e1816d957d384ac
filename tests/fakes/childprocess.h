#pragma once

// Waiting on a child process that tests start and end: for its end, or for it to be writing.

#include <chrono>
#include <string>
#include <sys/types.h>

namespace delimora::test {

// The wait status of `child`, which must end by itself within `limit`; one that does not is
// killed and fails the test.
int waitForEnd(pid_t child, std::chrono::milliseconds limit);

// Waits until `child` has a file in `folder` other than `oldOutput` open and has written into it;
// false when the child ended first or `limit` passed.
bool waitUntilWriting(pid_t child, const std::string& folder, const std::string& oldOutput,
                      std::chrono::milliseconds limit);

}  // namespace delimora::test
