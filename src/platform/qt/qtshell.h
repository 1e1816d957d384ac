#pragma once

#include "platform/shell.h"

namespace delimora {

// Opens addresses and folders through the desktop's own handlers (QDesktopServices).
class QtShell final : public Shell {
public:
    void openUrl(const std::string& url) override;
    void openFolder(const std::string& path) override;
};

}  // namespace delimora
