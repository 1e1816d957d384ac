#pragma once

#include "platform/settingsstore.h"

#include <QString>

#include <memory>

class QSettings;

namespace delimora {

// The settings store on QSettings: user scope, organisation and application "Quillfen", group
// "Delimora" (on Linux ~/.config/Quillfen/Quillfen.conf). Every write is synced at once.
//
//   QtSettingsStore settings;
//   settings.setValue("Option1", "True");
class QtSettingsStore final : public SettingsStore {
public:
    QtSettingsStore();
    // A store kept in one INI file of the caller's choice.
    explicit QtSettingsStore(const QString& fileName);
    ~QtSettingsStore() override;

    using SettingsStore::value;
    std::optional<std::string> value(const std::string& key) const override;
    // Throws a Failure that names the file and the reason ("Permission denied") when the value
    // could not be written to disk. It stays in effect, and the next write tries it again.
    void setValue(const std::string& key, const std::string& value) override;

    QString fileName() const;

private:
    std::unique_ptr<QSettings> m_settings;
};

}  // namespace delimora
