/*
 * Turns FileNotes into text: noteLine gives one note as a single line, and RunNotes gathers a
 * run's notes into one closing message. RunNotes counts every note of each kind but keeps only the
 * first kFilesListed of each. message then writes one section per kind in a fixed order (values
 * left out, results replaced, long values, Windows-1252, files passed over). Each section lists
 * the kept files and says how many more there were. Singular or plural wording is picked from each
 * count.
 */
#include "convert/filenotes.h"

namespace delimora {

namespace {

// The result is the number, a space and the word for it: counted(1, "file", "files") gives "1
// file", counted(3, ...) gives "3 files", and 0 takes the plural.
std::string counted(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string leftOutDetail(const FileNote& note)
{
    return note.rows == 1
               ? "1 row, line " + std::to_string(note.firstLine)
               : std::to_string(note.rows) + " rows, the first on line " + std::to_string(note.firstLine);
}

std::string longValuesDetail(const FileNote& note)
{
    // This uses the same wording as leftOutDetail, for values and the line where the first one
    // ends.
    return note.values == 1 ? "1 value, line " + std::to_string(note.firstValueLine)
                            : std::to_string(note.values) + " values, the first ends on line " +
                                  std::to_string(note.firstValueLine);
}

std::string strayByteText(const FileNote& note)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // The high nibble comes first, then the low one, always as two digits: 0x0A gives "0x0A", not
    // "0xA".
    return std::string("byte 0x") + kDigits[note.strayByte >> 4] + kDigits[note.strayByte & 0x0F] +
           " at line " + std::to_string(note.strayLine) + ", column " + std::to_string(note.strayColumn);
}

}  // namespace

std::string noteLine(const FileNote& note)
{
    switch (note.kind) {
    case FileNote::Kind::ValuesLeftOut: {
        std::string line =
            note.input + ": " +
            (note.rows == 1
                 ? "1 row has more fields than there are columns; its extra values were"
                 : std::to_string(note.rows) + " rows have more fields than there are columns; their extra "
                                               "values were") +
            " left out (" + (note.rows == 1 ? "line " : "the first on line ") +
            std::to_string(note.firstLine) + ").";
        // The hint to read with quoted fields is added only when a field of such a row began with
        // a quotation mark.
        if (note.quoteOpensField)
            line += " Fields begin with a quotation mark: try --quoted.";
        return line;
    }
    case FileNote::Kind::ResultReplaced:
        return note.output + ": the result of " + note.replacedInput + " was replaced by the result of " +
               note.input + ".";
    case FileNote::Kind::LongValues:
        return note.input + ": " +
               (note.values == 1 ? "1 value is" : std::to_string(note.values) + " values are") +
               " longer than " + std::to_string(kParserTextLimit) + " bytes (" +
               (note.values == 1 ? "line " : "the first ends on line ") +
               std::to_string(note.firstValueLine) + "). " + (note.values == 1 ? "It was" : "They were") +
               " written whole, as cutting would lose data; XML parsers with their default limits "
               "refuse text that long.";
    case FileNote::Kind::ReadAsWindows1252:
        return note.input + ": read as Windows-1252 because of " + strayByteText(note) +
               "; --encoding utf-8 keeps its UTF-8 text";
    }
    // This is reached only by a kind outside the enum's four values; the input name alone is then
    // the line.
    return note.input;
}

void RunNotes::fileNote(const FileNote& note)
{
    switch (note.kind) {
    case FileNote::Kind::ValuesLeftOut:
        // The count goes up for every note, but only the first kFilesListed notes are kept. With
        // 13 such files, 10 are kept and message ends that section with "and 3 more". m_quotesSeen
        // looks only at kept notes, so the hint speaks of the listed files.
        if (++m_leftOutCount <= kFilesListed) {
            m_leftOut.push_back(note);
            m_quotesSeen = m_quotesSeen || note.quoteOpensField;
        }
        break;
    case FileNote::Kind::ResultReplaced:
        if (++m_replacedCount <= kFilesListed)
            m_replaced.push_back(note);
        break;
    case FileNote::Kind::LongValues:
        if (++m_longValuesCount <= kFilesListed)
            m_longValues.push_back(note);
        break;
    case FileNote::Kind::ReadAsWindows1252:
        if (++m_windows1252Count <= kFilesListed)
            m_windows1252.push_back(note);
        break;
    }
}

std::string RunNotes::message() const
{
    std::string text;
    // Sections after the first are set apart by an empty line, unless nothing has been written
    // before them.
    const auto paragraph = [&] {
        if (!text.empty())
            text += "\r\r";
    };
    // Notes beyond the kept ones appear only as a count, on a line of their own.
    const auto more = [&](std::size_t count) {
        if (count > kFilesListed)
            text += "\rand " + std::to_string(count - kFilesListed) + " more";
    };
    if (m_leftOutCount > 0) {
        text += "Values were left out of " + counted(m_leftOutCount, "file", "files") +
                ": rows with more fields than there are columns.";
        for (const FileNote& note : m_leftOut)
            text += "\r" + note.input + " (" + leftOutDetail(note) + ")";
        more(m_leftOutCount);
        // The hint's wording follows the number of kept notes: "this file" appears only when
        // exactly one file was noted.
        if (m_quotesSeen)
            text += "\r\rFields of " +
                    std::string(m_leftOut.size() == 1 ? "this file" : "some of these files") +
                    " begin with a quotation mark: tick \"Quoted fields\" and convert " +
                    (m_leftOut.size() == 1 ? "it" : "them") + " again.";
    }
    if (m_replacedCount > 0) {
        paragraph();
        text += counted(m_replacedCount, "result was", "results were") +
                " replaced by the result of a later file of the same name:";
        for (const FileNote& note : m_replaced)
            text += "\r" + note.output + ": the result of " + note.replacedInput +
                    " was replaced by the result of " + note.input;
        more(m_replacedCount);
    }
    if (m_longValuesCount > 0) {
        paragraph();
        text += "Values longer than " + std::to_string(kParserTextLimit) + " bytes were written whole in " +
                counted(m_longValuesCount, "file", "files") +
                ": cutting them would lose data, but XML parsers with their default limits refuse "
                "text that long.";
        for (const FileNote& note : m_longValues)
            text += "\r" + note.input + " (" + longValuesDetail(note) + ")";
        more(m_longValuesCount);
    }
    if (m_windows1252Count > 0) {
        paragraph();
        text += counted(m_windows1252Count, "file was", "files were") + " read as Windows-1252, though " +
                (m_windows1252Count == 1 ? "it holds" : "they hold") +
                " UTF-8 text as well: a byte that is not UTF-8 decides the whole file.";
        for (const FileNote& note : m_windows1252)
            text += "\r" + note.input + " (" + strayByteText(note) + ")";
        more(m_windows1252Count);
    }
    if (m_passedOver > 0) {
        paragraph();
        text += counted(m_passedOver, "file found in a folder was", "files found in folders were") +
                " passed over: " + (m_passedOver == 1 ? "it is a result" : "they are results") +
                " of this conversion.";
    }
    // Lines are broken with a single \r, and the text is empty when nothing was noted.
    return text;
}

}  // namespace delimora
