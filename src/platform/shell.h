#pragma once

#include <string>

namespace delimora {

// Hands an address or a folder to the desktop. No command line is ever built from the text.
class Shell {
public:
    virtual ~Shell() = default;
    // Throws Failure when the desktop refuses.
    virtual void openUrl(const std::string& url) = 0;
    // Shows the folder's contents in the file manager; the outcome is not reported.
    virtual void openFolder(const std::string& path) = 0;
};

}  // namespace delimora
