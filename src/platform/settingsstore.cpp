/*
 * Adds three things around the settings stores: a wrapper that reports the first failed write in a
 * warning box and swallows the rest, the text of that warning, and the parser for yes/no values.
 * parseYesNo trims the text, then accepts "true" or "false" in any case or a finite number, and
 * throws otherwise.
 */
#include "platform/settingsstore.h"

#include "platform/dialogs.h"
#include "platform/failure.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace delimora {

namespace {

// Only the text is lowered, so word must be written in lower case. Returns true only when the
// lengths match as well.
bool equalsIgnoringCase(const std::string& text, const char* word)
{
    std::size_t i = 0;
    for (; word[i] != '\0'; ++i) {
        if (i >= text.size())
            return false;
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i])
            return false;
    }
    return i == text.size();
}

std::string trimmed(const std::string& text)
{
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    auto first = std::find_if_not(text.begin(), text.end(), isSpace);
    auto last = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
    // For text that is all white space, first ends up past last, so this check gives the empty
    // string.
    return first < last ? std::string(first, last) : std::string();
}

}  // namespace

void ReportingSettingsStore::setValue(const std::string& key, const std::string& value)
{
    try {
        m_store.setValue(key, value);
    } catch (const Failure& failure) {
        // Every change of an option writes; a full disk or a read-only home would otherwise
        // show the same message at every click.
        if (m_failureShown)
            return;
        // The flag is set before the message is shown, so any later failure, even one raised while
        // the box is open, stays silent.
        m_failureShown = true;
        m_dialogs.message(settingsWriteFailureText(failure), MessageButtons::Ok, MessageIcon::Warning, {});
    }
}

std::string settingsWriteFailureText(const Failure& failure)
{
    // The "\r" breaks become line breaks through displayText when the message is shown.
    std::string text = "Settings could not be saved.\r\r" + failure.description();
    if (!failure.path().empty())
        text += ": " + failure.path();
    text += "\r\rChanges made now last until the program ends.";
    return text;
}

bool parseYesNo(const std::string& text)
{
    const std::string word = trimmed(text);
    if (equalsIgnoringCase(word, "true"))
        return true;
    if (equalsIgnoringCase(word, "false"))
        return false;
    if (!word.empty()) {
        // strtod sets errno only on failure, so it is cleared first to make the test below mean
        // this call.
        errno = 0;
        char* end = nullptr;
        const double number = std::strtod(word.c_str(), &end);
        // The whole word must be consumed and finite: "2" gives yes and "0.0" gives no, while
        // "1x", "inf" and an out-of-range value fall through to the throw.
        if (end == word.c_str() + word.size() && errno == 0 && std::isfinite(number))
            return number != 0.0;
    }
    throw Failure(error::kTypeMismatch);
}

}  // namespace delimora
