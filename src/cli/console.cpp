#include "cli/console.h"

#include "convert/conversionrun.h"
#include "convert/stepfailure.h"

#include <algorithm>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace delimora::cli {

namespace {

int terminalWidth(std::FILE* stream)
{
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col >= 20)
        return size.ws_col;
    return 80;
}

}  // namespace

Console::Console(bool showProgress, std::FILE* stream)
    : m_stream(stream)
    , m_showProgress(showProgress && ::isatty(::fileno(stream)) == 1)
{
}

void Console::write(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), m_stream);
    std::fflush(m_stream);
}

void Console::setValue(double percent)
{
    const int whole = std::clamp(static_cast<int>(percent), 0, 100);
    if (whole == m_percent && m_drawn)
        return;
    m_percent = whole;
    draw();
}

void Console::setText(const std::string& text)
{
    m_text = text;
    draw();
}

void Console::draw()
{
    if (!m_showProgress || m_text.empty() || m_text == "Progress Bar")
        return;
    constexpr int kBarWidth = 30;
    const int filled = m_percent * kBarWidth / 100;
    std::string line = "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') + "] ";
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%% ", m_percent);
    line += percent;
    line += m_text;
    // One line only: a longer one would wrap and leave copies of itself on the screen.
    const auto width = static_cast<std::size_t>(terminalWidth(m_stream) - 1);
    if (line.size() > width + 1)
        line.resize(width + 1);
    line += "\033[K";
    write(line);
    m_drawn = true;
}

void Console::clear()
{
    if (m_drawn)
        write("\r\033[K");
    m_drawn = false;
}

void Console::error(const std::string& text)
{
    clear();
    write(std::string(kProgramName) + ": " + text + "\n");
    draw();
}

void Console::finish()
{
    clear();
}

void ConsoleFailureReporter::reportFailure(const Failure& failure, const ProcedureLocation& where, int step)
{
    std::string text;
    if (where != kConversionRunLocation) {
        // Gathering the files of a folder argument: the steps of that search mean nothing here.
        text = "cannot search " + (failure.path().empty() ? std::string("a folder") : failure.path()) + ": " +
               failure.description();
    } else if (step == kReadStep) {
        text = "cannot read " + failure.path() + ": " + failure.description();
    } else if (step == kWriteStep) {
        text = "cannot write " + failure.path() + ": " + failure.description();
    } else {
        if (!failure.path().empty())
            text = failure.path() + ": ";
        text += failure.description() + " (step " + std::to_string(step) + ")";
    }
    m_console.error(text);
}

MessageAnswer ConsoleDialogs::message(const std::string& text, MessageButtons buttons, MessageIcon,
                                      const std::string&)
{
    if (text != "Done.") {
        // The window's line breaks become one line: "/in/a.xml\r\rwas not converted ..." reads
        // "/in/a.xml: was not converted ...".
        std::string line;
        for (std::size_t position = 0; position < text.size(); ++position) {
            if (text[position] == '\r' || text[position] == '\n') {
                while (position + 1 < text.size() &&
                       (text[position + 1] == '\r' || text[position + 1] == '\n'))
                    ++position;
                line += ": ";
            } else {
                line += text[position];
            }
        }
        m_console.error(line);
    }
    return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}

}  // namespace delimora::cli
