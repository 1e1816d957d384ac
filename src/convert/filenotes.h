#pragma once

// What a run tells about a file beyond converting it: values the rules left out, a result that
// replaced the result of an earlier file. The run hands each note to its front end as it comes;
// the command line prints it as one line, the window gathers the notes of a run into one message
// before "Done.".

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace delimora {

struct FileNote {
    enum class Kind {
        ValuesLeftOut,      // rows with more fields than columns: the extra values are not written
        ResultReplaced,     // the result replaced the result of an earlier file of the same run
        LongValues,         // values too long for parsers with their default limits, written whole
        ReadAsWindows1252,  // not UTF-8, so read as Windows-1252, though it holds UTF-8 text too
    };
    Kind kind = Kind::ValuesLeftOut;
    std::string input;
    std::string output;
    // ValuesLeftOut: how many rows, the line of the first, and whether a field of such a row
    // begins with a quotation mark (read without quoted fields, so the quotes were split).
    std::uint64_t rows = 0;
    std::uint64_t firstLine = 0;
    bool quoteOpensField = false;
    // ResultReplaced: the input whose result was replaced.
    std::string replacedInput;
    // LongValues: how many values, and the line where the first ends.
    std::uint64_t values = 0;
    std::uint64_t firstValueLine = 0;
    // ReadAsWindows1252: the first byte that is not part of valid UTF-8, its line and column.
    unsigned char strayByte = 0;
    std::uint64_t strayLine = 0;
    std::uint64_t strayColumn = 0;
};

// Values longer than this many bytes are refused by XML parsers that keep their default limits.
inline constexpr std::uint64_t kParserTextLimit = 10'000'000;

// Told about the notes of a run, file by file, in the order the files are done.
class FileNoteListener {
public:
    virtual ~FileNoteListener() = default;
    virtual void fileNote(const FileNote& note) = 0;
};

// The note as the command line prints it, one line:
//   "in/a.csv: 2 rows have more fields than there are columns; their extra values were left
//    out (the first on line 4). Fields begin with a quotation mark: try --quoted."
//   "in/b.csv: read as Windows-1252 because of byte 0xE9 at line 3, column 7; --encoding utf-8
//    keeps its UTF-8 text"
std::string noteLine(const FileNote& note);

// Gathers the notes of a run for the window's message at its end. It keeps the first few files
// of each kind and counts the rest, so that memory stays small however many files a run has.
//
//   RunNotes notes;
//   notes.fileNote(note);  ...
//   if (!notes.empty()) inform(dialogs, notes.message());
class RunNotes final : public FileNoteListener {
public:
    static constexpr std::size_t kFilesListed = 10;

    void fileNote(const FileNote& note) override;
    // An input found by scanning a folder, passed over because it is a result of this conversion.
    void passedOver() { ++m_passedOver; }
    bool empty() const
    {
        return m_leftOutCount == 0 && m_replacedCount == 0 && m_longValuesCount == 0 &&
               m_windows1252Count == 0 && m_passedOver == 0;
    }
    void clear() { *this = RunNotes(); }
    std::string message() const;

private:
    std::vector<FileNote> m_leftOut;
    std::size_t m_leftOutCount = 0;
    bool m_quotesSeen = false;
    std::vector<FileNote> m_replaced;
    std::size_t m_replacedCount = 0;
    std::vector<FileNote> m_longValues;
    std::size_t m_longValuesCount = 0;
    std::vector<FileNote> m_windows1252;
    std::size_t m_windows1252Count = 0;
    std::size_t m_passedOver = 0;
};

}  // namespace delimora
