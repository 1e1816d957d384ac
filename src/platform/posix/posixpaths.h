#pragma once

// Path helpers shared by the parts of the POSIX file system.

#include "platform/failure.h"

#include <string>

namespace delimora::posix {

// The one test of a folder's existence at this level, below FileSystem::folderExists().
bool folderExists(const std::string& path);

// The failure for an operation on `path` that failed with `errnoValue`. A missing entry is
// reported as "Path not found" when the folder it should be in is missing too.
Failure pathFailure(int errnoValue, const std::string& path);

}  // namespace delimora::posix
