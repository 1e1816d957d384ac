#pragma once

#include <string_view>

namespace delimora {

// Every key the program keeps in its settings store, with the default used when it is absent.
struct SettingKey {
    std::string_view key;
    std::string_view defaultValue;
};

namespace setting {
inline constexpr SettingKey kOption1{"Option1", "1"};
inline constexpr SettingKey kOption2{"Option2", "0"};
inline constexpr SettingKey kOutputFolder{"Output Folder", ""};  // default: the desktop folder
inline constexpr SettingKey kLastFolderDot{"LastFolderDot", ""};
inline constexpr SettingKey kLastFolder{"LastFolder", ""};
inline constexpr SettingKey kExtension{"Extension", "txt"};
inline constexpr SettingKey kSnapshot{"Snapshot", ""};
}  // namespace setting

}  // namespace delimora
