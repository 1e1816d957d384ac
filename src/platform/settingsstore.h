#pragma once

#include <optional>
#include <string>

namespace delimora {

// The per-user settings store: text values by key, in the program's one section.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::optional<std::string> value(const std::string& key) const = 0;
    // Written at once: the program may end at any moment and saves nothing when closing.
    virtual void setValue(const std::string& key, const std::string& value) = 0;

    std::string value(const std::string& key, const std::string& defaultValue) const
    {
        return value(key).value_or(defaultValue);
    }
};

// Yes/no settings are written "True" and "False".
inline const char* yesNoText(bool yes)
{
    return yes ? "True" : "False";
}

// Reads a yes/no setting: "True"/"False" in any letter case, or a number (non-zero is yes).
// Anything else throws Failure(error::kTypeMismatch).
bool parseYesNo(const std::string& text);

}  // namespace delimora
