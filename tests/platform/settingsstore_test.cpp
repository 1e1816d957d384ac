#include "platform/settingsstore.h"

#include "platform/failure.h"

#include "fakes/fakeplatform.h"

#include <gtest/gtest.h>

#include <optional>

namespace delimora {
namespace {

// A store whose writes fail while `failure` is set; the value stays in memory all the same,
// as it does with the store on disk.
class FailingSettings final : public fake::FakeSettings {
public:
    void setValue(const std::string& key, const std::string& value) override
    {
        FakeSettings::setValue(key, value);
        if (failure)
            throw *failure;
    }
    std::optional<Failure> failure;
};

class ReportedSettings : public testing::Test {
protected:
    FailingSettings store;
    fake::FakeDialogs dialogs;
    ReportingSettingsStore settings{store, dialogs};
};

TEST_F(ReportedSettings, TheFirstFailedWriteOfAStartIsToldWithFileAndReason)
{
    store.failure = Failure(error::kPermissionDenied, "/home/ann/.config/Quillfen/Quillfen.conf");
    EXPECT_NO_THROW(settings.setValue("Option1", "True"));
    EXPECT_NO_THROW(settings.setValue("Option2", "False"));
    store.failure = Failure(error::kDiskFull, "/home/ann/.config/Quillfen/Quillfen.conf");
    EXPECT_NO_THROW(settings.setValue("Extension", "csv"));

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Settings could not be saved.\r\r"
                                        "Permission denied: /home/ann/.config/Quillfen/Quillfen.conf\r\r"
                                        "Changes made now last until the program ends.");
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(dialogs.messages[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(dialogs.messages[0].caption, dialogs.applicationTitle());  // none of its own
    // Every write was still tried, and the values hold for the rest of the run.
    EXPECT_EQ(store.writes.size(), 3u);
    EXPECT_EQ(settings.value("Option1"), std::optional<std::string>("True"));
    EXPECT_EQ(settings.value("Extension", "txt"), "csv");
}

TEST_F(ReportedSettings, WritesThatSucceedSayNothing)
{
    settings.setValue("Option1", "True");
    store.failure = Failure(error::kPathNotFound, "/nowhere/Quillfen.conf");
    settings.setValue("Option1", "False");
    store.failure.reset();
    settings.setValue("Option1", "True");
    EXPECT_EQ(dialogs.messageTexts(), std::vector<std::string>{settingsWriteFailureText(
                                          Failure(error::kPathNotFound, "/nowhere/Quillfen.conf"))});
    EXPECT_EQ(store.values["Option1"], "True");
}

}  // namespace
}  // namespace delimora
