#pragma once

#include <string_view>

namespace delimora {

class FileListControl;

// True when some item of the list has exactly this text (case-sensitive).
bool listHasItem(const FileListControl& list, std::string_view text);

}  // namespace delimora
