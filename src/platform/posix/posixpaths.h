#pragma once

// Path helpers shared by the parts of the POSIX file system.

#include "platform/failure.h"

#include <string>

namespace delimora::posix {

// The folder part of a path, for creating files beside it and for telling a missing folder
// from a missing file: "/a/b.txt" gives "/a", "b.txt" gives ".", "/b.txt" gives "/".
std::string folderOf(const std::string& path);

bool isFolder(const std::string& path);

// The failure for an operation on `path` that failed with `errnoValue`. A missing entry is
// reported as "Path not found" when the folder it should be in is missing too.
Failure pathFailure(int errnoValue, const std::string& path);

}  // namespace delimora::posix
