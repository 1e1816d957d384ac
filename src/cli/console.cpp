/*
 * Gives the command-line converter its terminal side: text made safe to print, standard
 * descriptors held open when the process starts without them, a one-line progress bar, and
 * failures and run events turned into lines on standard error. Console keeps the bar's state
 * (percent, file text, bytes of a sizeless input); each setter updates that state and calls draw,
 * which writes only when the stream is a terminal. error clears the bar, prints its line and draws
 * the bar again below it. ConsoleFailureReporter and ConsoleRunWords build their words and send
 * them through ErrorLines::error. holdClosedStandardStreams records in a file-level flag whether
 * standard output was closed, and the reporter reads that flag later.
 */
#include "cli/console.h"

#include "cli/streams.h"
#include "convert/conversionrun.h"
#include "convert/filenotes.h"
#include "convert/stepfailure.h"
#include "convert/xmltext.h"
#include "platform/nametext.h"
#include "platform/pathtext.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace delimora::cli {

namespace {

// Asks the terminal for its size; a failed query, or one under 20 columns, gives 80.
int terminalWidth(std::FILE* stream)
{
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col >= 20)
        return size.ws_col;
    return 80;
}

}  // namespace

std::string escapedForTerminal(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    const auto hex = [&](unsigned char byte) {
        constexpr char kDigits[] = "0123456789abcdef";
        escaped += "\\x";
        escaped += kDigits[byte >> 4];
        escaped += kDigits[byte & 15];
    };
    // A valid UTF-8 sequence is copied whole. A byte that starts no valid sequence, or the 0xC2
    // lead of a C1 control, is escaped alone, and the next byte is then looked at on its own.
    for (std::size_t position = 0; position < text.size();) {
        const auto byte = static_cast<unsigned char>(text[position]);
        if (byte >= 0x80) {
            // Overlong forms and surrogates are no sequence, as a terminal would not decode them.
            const auto length = static_cast<std::size_t>(utf8SequenceLength(text.substr(position)));
            // U+0080 to U+009F, the C1 controls, are "\xc2\x80" to "\xc2\x9f".
            const bool control =
                length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[position + 1]) < 0xA0;
            if (length == 0 || control) {
                hex(byte);
                ++position;
            } else {
                escaped.append(text.substr(position, length));
                position += length;
            }
            continue;
        }
        // ASCII: the backslash and three line controls get short escapes; other controls and DEL
        // become hex, so ESC (0x1b) prints as "\x1b".
        switch (byte) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\t':
            escaped += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F)
                hex(byte);
            else
                escaped += static_cast<char>(byte);
        }
        ++position;
    }
    return escaped;
}

namespace {
// Set only by holdClosedStandardStreams; read when a write to standard output fails.
bool g_standardOutputWasClosed = false;
}

void holdClosedStandardStreams()
{
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        // Only a descriptor that F_GETFD rejects with EBADF is closed. Going from 0 upward means
        // lower numbers are already taken, so open normally returns this very number and dup2 is
        // rarely needed.
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Opened the wrong way round, so that a read or write there still fails.
        const int held = ::open("/dev/null", descriptor == 0 ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != descriptor) {
            ::dup2(held, descriptor);
            ::close(held);
        }
        if (descriptor == 1)
            g_standardOutputWasClosed = true;
    }
}

bool standardOutputWasClosed()
{
    return g_standardOutputWasClosed;
}

// The bar is shown only on a terminal, so redirected output gets no carriage returns or escape
// codes.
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
    // Only a change in the whole percent redraws: 42.1 and then 42.9 both give 42, and the second
    // call draws nothing.
    const int whole = std::clamp(static_cast<int>(percent), 0, 100);
    if (whole == m_percent && m_drawn)
        return;
    m_percent = whole;
    draw();
}

void Console::setText(const std::string& text)
{
    m_text = text;
    m_streamBytes = 0;  // a new file: its size, if any, comes with its first bytes
    draw();
}

void Console::setBytesDone(std::uint64_t bytes, std::uint64_t fileSize)
{
    // Counts bytes only for an input without a size. Redraws when the mebibyte count changes:
    // 1,000,000 and 1,040,000 bytes are both 0, so the second does not redraw, while 1,048,576 is
    // 1 and does.
    const std::uint64_t streamBytes = fileSize == 0 ? bytes : 0;
    // Redrawn as each mebibyte goes by, not at every pause.
    if (streamBytes >> 20 == m_streamBytes >> 20) {
        m_streamBytes = streamBytes;
        return;
    }
    m_streamBytes = streamBytes;
    draw();
}

void Console::draw()
{
    if (!m_showProgress || m_text.empty())
        return;
    constexpr int kBarWidth = 30;
    std::string line = "\r[";
    // 5,000,000 bytes gives "5.0 MB read" right-aligned in a 22-column field, which makes 30
    // characters with the suffix and fills amount exactly.
    if (m_streamBytes > 0) {
        // No share of a stream can be shown: the bar gives the amount read so far.
        char amount[kBarWidth + 1];
        std::snprintf(amount, sizeof amount, "%*.1f MB read", kBarWidth - 8,
                      static_cast<double>(m_streamBytes) / 1e6);
        line += amount;
        line += "] ";
    } else {
        // At 50 percent, 50 * 30 / 100 = 15 '#' and then 15 spaces.
        const int filled = m_percent * kBarWidth / 100;
        line += std::string(static_cast<std::size_t>(filled), '#') +
                std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') + "] ";
        char percent[8];
        std::snprintf(percent, sizeof percent, "%3d%% ", m_percent);
        line += percent;
    }
    line += escapedForTerminal(m_text);
    // One line only: a longer one would wrap and leave copies of itself on the screen.
    const auto width = static_cast<std::size_t>(terminalWidth(m_stream) - 1);
    // The leading "\r" takes no column, so width + 1 bytes leave the last column free. On an
    // 80-column terminal 80 bytes are kept: "\r" plus 79 shown.
    if (line.size() > width + 1)
        line.resize(width + 1);
    // Erases the rest of the line, so a shorter text leaves nothing of a longer one drawn before
    // it.
    line += "\033[K";
    write(line);
    m_drawn = true;
}

void Console::clear()
{
    // Writes nothing unless a bar is on the screen, so a stream that is not a terminal gets no
    // escape codes.
    if (m_drawn)
        write("\r\033[K");
    m_drawn = false;
}

void Console::error(const std::string& text)
{
    clear();
    write(std::string(kProgramName) + ": " + escapedForTerminal(text) + "\n");
    draw();
}

void Console::finish()
{
    clear();
}

void ConsoleFailureReporter::reportFailure(const Failure& failure, const ProcedureLocation& where, int step)
{
    // "-" at the run's location is standard input or output. A write failure there is dropped when
    // standardOutputClosed() says so.
    const bool standardStream = failure.path() == kStandardStreamEntry && where == kConversionRunLocation;
    if (standardStream && step == kWriteStep && standardOutputClosed())
        return;
    std::string text;
    if (where != kConversionRunLocation) {
        // Gathering the files of a folder argument: the steps of that search mean nothing here.
        text = "cannot search " + (failure.path().empty() ? std::string("a folder") : failure.path()) + ": " +
               failure.description();
    } else if (step == kReadStep) {
        text = "cannot read " + (standardStream ? "standard input" : failure.path()) + ": " +
               failure.description();
    } else if (step == kWriteStep) {
        text = "cannot write " + (standardStream ? "standard output" : failure.path()) + ": " +
               (standardStream && standardOutputWasClosed() ? std::string("it is closed")
                                                            : failure.description());
    } else {
        if (!failure.path().empty())
            text = failure.path() + ": ";
        text += failure.description() + " (step " + std::to_string(step) + ")";
    }
    m_console.error(text);
}

namespace {

std::string namesCutLine(const std::string& input, int namesCut, std::size_t firstColumn)
{
    // Keeps the "50,000" in the text tied to the constant.
    static_assert(kMaxXmlNameLength == 50000, "the line gives the length");
    if (namesCut == 1)
        return input + ": has a column name longer than XML parsers accept (column " +
               std::to_string(firstColumn) + "); it was cut to 50,000 bytes.";
    return input + ": has " + std::to_string(namesCut) +
           " column names longer than XML parsers accept (the first in column " +
           std::to_string(firstColumn) + "); they were cut to 50,000 bytes.";
}

}  // namespace

void ConsoleRunWords::happened(const RunEvent& event)
{
    // When showFileProgress takes the event, nothing more is done with it.
    if (showFileProgress(m_progress, event))
        return;
    const std::string input(event.input);
    switch (event.kind) {
    case RunEvent::Kind::FileStarted:
    case RunEvent::Kind::Progress:
    case RunEvent::Kind::BytesRead:
        break;  // shown above
    case RunEvent::Kind::ListDone:
        // With empty text, draw returns at once, so no bar is shown until the next file sets its
        // name.
        m_progress.setText({});  // no bar without a file
        break;
    case RunEvent::Kind::WouldReplaceInput:
        m_lines.error(input + ": was not converted because its result would replace the original file.");
        break;
    case RunEvent::Kind::NamesCut:
        m_lines.error(namesCutLine(input, event.count, event.column));
        break;
    case RunEvent::Kind::UnclosedQuote:
        m_lines.error(input + ": line " + std::to_string(event.line) +
                      ": a quoted value opens here and is never closed; it runs to the end of the file.");
        break;
    case RunEvent::Kind::Note:
        m_lines.error(noteLine(*event.note));
        break;
    case RunEvent::Kind::NoFilesAdded:
        m_lines.error("No files added.");
        break;
    case RunEvent::Kind::FolderMissing:
        m_lines.error("Folder does not exist. Please select another folder.");
        break;
    case RunEvent::Kind::Started:
    case RunEvent::Kind::PassedOver:  // counted in the summary line
    case RunEvent::Kind::Finished:    // told by the summary line
        break;
    }
}

}  // namespace delimora::cli
