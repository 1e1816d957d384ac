#pragma once

#include "platform/constants.h"

#include <string>
#include <string_view>

namespace delimora {

// Path helpers shared by the conversion, the list-filling code and the file system. Paths are
// joined by plain concatenation; `separator` is the platform's unless a caller asks for the
// other style.

// The part after the last separator: "/in/data.txt" gives "data.txt", "/in/" gives "".
std::string fileNameOf(std::string_view path, char separator = kPathSeparator);

// The part up to and including the last separator, ready for a name to be appended:
// "/in/data.txt" gives "/in/", "/a" gives "/", "a/" gives "a/"; "" when there is none ("a", "").
std::string folderOf(std::string_view path, char separator = kPathSeparator);

// The folder that holds `path` as a path of its own, to open or examine: folderOf() without its
// trailing separator, "." for a bare name and the root for an entry of the root.
//   "/in/data.txt" gives "/in", "/a" gives "/", "a/" gives "a", "a" and "" give "."
std::string folderToOpen(std::string_view path, char separator = kPathSeparator);

// `path` without separators at its end, but for the root: "/in//" gives "/in", "/" stays "/".
std::string withoutTrailingSeparators(std::string path, char separator = kPathSeparator);

// Makes doubled separators single, left to right without overlap ("a//b" gives "a/b", three in
// a row give two). A leading run is kept as a network-path prefix: with "\" one stays one and
// two or more become two; with "/" the run becomes one.
std::string collapseDoubledSeparators(std::string_view path, char separator = kPathSeparator);

}  // namespace delimora
