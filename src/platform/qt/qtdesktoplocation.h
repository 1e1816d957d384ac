#pragma once

#include <string>

namespace delimora {

// The user's desktop folder as the desktop environment names it (on Linux the XDG user folder
// DESKTOP, or ~/Desktop when none is set), whether or not it exists; in the file system's bytes.
// The desktop program hands it to PosixFileSystem.
std::string qtDesktopLocation();

}  // namespace delimora
