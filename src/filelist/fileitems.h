#pragma once

#include <string>

namespace delimora {

class FileListControl;

// Appends one item whose text is `path`. Callers make the tests their way of adding needs.
void AddFileItem(FileListControl& list, const std::string& path);

}  // namespace delimora
