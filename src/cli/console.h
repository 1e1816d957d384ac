#pragma once

// The command-line converter's side of the platform: where the window shows a progress bar,
// message boxes and failure reports, it writes to the terminal.

#include "cli/commandline.h"
#include "convert/runevents.h"
#include "platform/controls.h"
#include "platform/guarded.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace delimora::cli {

inline constexpr const char* kProgramName = "delimora-convert";

// `text` with what a terminal would act on instead of showing it escaped: control characters
// (ESC, line breaks, the C1 controls), bytes that are not UTF-8, and the backslash that
// introduces an escape. "a\x1b]0;x\x07" reads "a\x1b]0;x\x07" on the screen, not a new window title.
std::string escapedForTerminal(std::string_view text);

// Standard input, output and error that the process was started without are held open on
// /dev/null the wrong way round: no file the run opens takes their numbers, and reading or
// writing them still fails. Called first thing.
void holdClosedStandardStreams();
// Whether standard output was closed when the process started.
bool standardOutputWasClosed();

// Where the lines about failures go.
class ErrorLines {
public:
    virtual ~ErrorLines() = default;
    // One line about a failure; `text` is printed escaped.
    virtual void error(const std::string& text) = 0;
};

// Standard error (or another stream), with a one-line progress bar at its bottom when it is a
// terminal.
class Console final : public ProgressControl, public ErrorLines {
public:
    explicit Console(bool showProgress, std::FILE* stream = stderr);

    void setValue(double percent) override;
    void setText(const std::string& text) override;
    // An input without a size shows how much of it has been read instead of a share.
    void setBytesDone(std::uint64_t bytes, std::uint64_t fileSize) override;

    // Prints "delimora-convert: <text>" on a line of its own, above the progress bar.
    void error(const std::string& text) override;
    // Removes the progress bar.
    void finish();

private:
    void write(const std::string& text);
    void draw();
    void clear();

    std::FILE* m_stream;
    bool m_showProgress;
    bool m_drawn = false;
    int m_percent = 0;
    std::string m_text;
    std::uint64_t m_streamBytes = 0;  // of an input without a size; 0 otherwise
};

// Failures go to standard error with the file they concern: reading and writing in the words of
// a command-line tool, other steps of the run with their number, and failures while gathering
// the files of a folder argument as a folder that cannot be searched.
// Standard input and output ("-") are called by those names; a standard output whose reader has
// gone is not reported at all.
class ConsoleFailureReporter final : public FailureReporter {
public:
    explicit ConsoleFailureReporter(ErrorLines& console)
        : m_console(console)
    {
    }
    void reportFailure(const Failure& failure, const ProcedureLocation& where, int step) override;

private:
    ErrorLines& m_console;
};

// A run's events in the command line's words: the file being converted on the progress bar, and
// a line on standard error for each file not converted as it was and for each note, also under
// --quiet (what the conversion left out or replaced is not a failure, but must not pass in
// silence). The end of the run is left to the summary line.
class ConsoleRunWords final : public RunListener {
public:
    ConsoleRunWords(ErrorLines& lines, ProgressControl& progress)
        : m_lines(lines)
        , m_progress(progress)
    {
    }
    void happened(const RunEvent& event) override;

private:
    ErrorLines& m_lines;
    ProgressControl& m_progress;
};

// The options as the command line gives them; they do not change during the run, so the jobs
// of a parallel run share one.
class CommandLineOptions final : public ConversionOptions {
public:
    explicit CommandLineOptions(const CommandLine& commandLine)
        : m_commandLine(commandLine)
    {
    }
    std::string separator() const override { return m_commandLine.separator; }
    std::string rowTag() const override { return m_commandLine.rowTag; }
    std::string xmlTag() const override { return m_commandLine.rootTag; }
    bool headerRow() const override { return m_commandLine.headerRow; }
    bool quotedFields() const override { return m_commandLine.quoted; }
    bool detectLayout() const override { return m_commandLine.detect; }
    std::uint64_t skipLines() const override { return m_commandLine.skipLines; }
    std::string commentText() const override { return m_commandLine.comment; }
    bool rowTags() const override { return m_commandLine.rowTags; }
    bool saveToFolder() const override { return m_commandLine.outputFolder.has_value(); }
    bool saveBesideOriginal() const override { return !m_commandLine.outputFolder.has_value(); }
    std::string outputFolder() const override { return m_commandLine.outputFolder.value_or(std::string()); }
    std::string encoding() const override { return m_commandLine.encoding; }

private:
    const CommandLine& m_commandLine;
};

// The files to convert, in order. Only read during a run, so the jobs of a parallel run
// share one.
class FileList final : public FileListControl {
public:
    explicit FileList(std::vector<std::string> files, std::vector<bool> foundByScan = {})
        : m_files(std::move(files))
        , m_foundByScan(std::move(foundByScan))
    {
    }
    int count() const override { return static_cast<int>(m_files.size()); }
    std::string itemText(int index) const override { return m_files.at(static_cast<std::size_t>(index - 1)); }
    void setItemText(int index, const std::string& text) override
    {
        m_files.at(static_cast<std::size_t>(index - 1)) = text;
    }
    void addItem(const std::string& text) override { m_files.push_back(text); }
    bool itemFoundByScan(int index) const override
    {
        return static_cast<std::size_t>(index - 1) < m_foundByScan.size() &&
               m_foundByScan[static_cast<std::size_t>(index - 1)];
    }
    void removeItem(int index) override { m_files.erase(m_files.begin() + (index - 1)); }
    void clear() override { m_files.clear(); }
    int selectedIndex() const override { return 0; }
    void select(int) override {}
    void ensureVisible(int) override {}

private:
    std::vector<std::string> m_files;
    std::vector<bool> m_foundByScan;  // only read: added items are never found by a scan here
};

class NoPointer final : public PointerControl {
public:
    Pointer pointer() const override { return m_pointer; }
    void setPointer(Pointer pointer) override { m_pointer = pointer; }

private:
    Pointer m_pointer = Pointer::Default;
};

}  // namespace delimora::cli
