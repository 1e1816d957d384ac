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

class Dialogs;
class Failure;

// A settings store whose failed writes are told once per start of the program: the first one
// shows a message that names the file and the reason, later ones pass quietly. A write that
// fails never fails its caller; the value stays in effect until the program ends.
//
//   ReportingSettingsStore settings(storeOnDisk, dialogs);
//   settings.setValue("Option1", "True");
class ReportingSettingsStore final : public SettingsStore {
public:
    ReportingSettingsStore(SettingsStore& store, Dialogs& dialogs)
        : m_store(store)
        , m_dialogs(dialogs)
    {
    }

    using SettingsStore::value;
    std::optional<std::string> value(const std::string& key) const override { return m_store.value(key); }
    void setValue(const std::string& key, const std::string& value) override;

private:
    SettingsStore& m_store;
    Dialogs& m_dialogs;
    bool m_failureShown = false;
};

// The message for a settings file that cannot be written, e.g. for
// Failure(error::kPermissionDenied, "/home/ann/.config/Quillfen/Quillfen.conf").
std::string settingsWriteFailureText(const Failure& failure);

// Yes/no settings are written "True" and "False".
inline const char* yesNoText(bool yes)
{
    return yes ? "True" : "False";
}

// Reads a yes/no setting: "True"/"False" in any letter case, or a number (non-zero is yes).
// Anything else throws Failure(error::kTypeMismatch).
bool parseYesNo(const std::string& text);

}  // namespace delimora
