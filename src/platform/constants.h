#pragma once

#include <string_view>

namespace delimora {

// The product and where it keeps its settings.
inline constexpr std::string_view kProductName = "Delimora";
inline constexpr std::string_view kSettingsApplication = "Quillfen";
inline constexpr std::string_view kSettingsSection = "Delimora";

// Addresses shown to the user; the failure report asks for a screenshot at the first.
inline constexpr std::string_view kSupportAddress = "support@quillfen.com";
inline constexpr std::string_view kHomePageAddress = "https://www.quillfen.com/delimora/";

// The separator of paths on this platform. The path helpers take it as a parameter so that
// they also work, and are tested, with the other style.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The longest path the platform accepts.
#ifdef _WIN32
inline constexpr std::size_t kMaxPathLength = 260;
#else
inline constexpr std::size_t kMaxPathLength = 4096;
#endif

}  // namespace delimora
