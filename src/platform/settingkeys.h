#pragma once

#include "platform/settingsstore.h"

#include <string>
#include <string_view>

namespace delimora {

// A key of the settings store with the value a read gives when the key is absent.
struct SettingKey {
    std::string_view key;
    std::string_view defaultValue;
};

// Every key the program keeps in its settings store. The key texts are what the store holds,
// also for users who update from an older version.
namespace setting {
inline constexpr SettingKey kSaveToFolder{"Option1", "1"};
inline constexpr SettingKey kSaveBesideOriginal{"Option2", "0"};
// Read with the desktop folder as its default instead.
inline constexpr SettingKey kOutputFolder{"Output Folder", ""};
// Where browsing for the output folder starts: the folder chosen last.
inline constexpr SettingKey kOutputBrowseFolder{"LastFolderDot", ""};
// What "Add All File(s) In Folder" offers: the extension and the folder given last.
inline constexpr SettingKey kAddAllExtension{"Extension", "txt"};
inline constexpr SettingKey kAddAllFolder{"LastFolder", ""};
// The scrambled list of the sample files; empty while none is stored.
inline constexpr SettingKey kSampleList{"Snapshot", ""};
// Whether a start may open the home page (about one start in a hundred does); "False" or 0 turns
// it off. Only ever read: the user writes it.
inline constexpr SettingKey kOpenHomePage{"OpenHomePage", "True"};
}  // namespace setting

//   const std::string extension = readSetting(settings, setting::kAddAllExtension);
inline std::string readSetting(const SettingsStore& settings, const SettingKey& key)
{
    return settings.value(std::string(key.key), std::string(key.defaultValue));
}

inline std::string readSetting(const SettingsStore& settings, const SettingKey& key,
                               const std::string& defaultValue)
{
    return settings.value(std::string(key.key), defaultValue);
}

inline void writeSetting(SettingsStore& settings, const SettingKey& key, const std::string& value)
{
    settings.setValue(std::string(key.key), value);
}

}  // namespace delimora
