#pragma once

// Path helpers shared by the parts of the POSIX file system.

#include "platform/failure.h"

#include <string>

namespace delimora::posix {

// True when `path` is a folder or a link to one, asked of the system directly: the test that
// FileSystem::folderExists() makes, for the file system's own parts.
bool folderExists(const std::string& path);

// The failure for an operation on `path` that failed with `errnoValue`. A missing entry is
// reported as "Path not found" when the folder it should be in is missing too.
Failure pathFailure(int errnoValue, const std::string& path);

}  // namespace delimora::posix
