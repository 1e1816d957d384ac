#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace delimora {

enum class MessageButtons { Ok, YesNo };
enum class MessageIcon { None, Warning };
enum class MessageAnswer { Ok, Yes, No };

inline constexpr std::string_view kApplicationErrorCaption = "Application Error";

// The program's modal dialogs. Texts are bytes (UTF-8 where they are shown).
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A message box. An empty caption means the application title.
    virtual MessageAnswer message(const std::string& text, MessageButtons buttons, MessageIcon icon,
                                  const std::string& caption) = 0;

    // A text input box titled with the application title; Cancel gives the empty text.
    virtual std::string inputBox(const std::string& prompt, const std::string& offeredText) = 0;

    // The multi-select file-open dialog: the full path of each file picked, in the dialog's
    // order; none on Cancel. May throw Failure(error::kDialogBufferTooSmall) when the selection
    // is more than the dialog can hold.
    virtual std::vector<std::string> openFiles(const std::string& title, const std::string& filter) = 0;

    // The modal folder picker, opened with `startFolder` selected when it exists. Returns the
    // chosen folder without a trailing separator (but for the root), or the empty text on Cancel.
    virtual std::string browseForFolder(const std::string& title, const std::string& startFolder) = 0;

    // The caption of every message box and input box that names none of its own.
    virtual void setApplicationTitle(const std::string& title) = 0;
    virtual std::string applicationTitle() const = 0;
};

// An informational message: OK, no icon, the application title.
inline void inform(Dialogs& dialogs, const std::string& text)
{
    dialogs.message(text, MessageButtons::Ok, MessageIcon::None, {});
}

}  // namespace delimora
