#pragma once

#include <string>
#include <string_view>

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

    // The multi-select file-open dialog. The result is the empty text on Cancel, the full path
    // when one file was picked, and otherwise the folder followed, for each file, by a NUL and
    // the file's name. May throw Failure(error::kDialogBufferTooSmall) when the selection does
    // not fit the dialog's name buffer.
    virtual std::string openFiles(const std::string& title, const std::string& filter) = 0;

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
