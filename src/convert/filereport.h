#pragma once

#include "convert/fieldsplitter.h"
#include "convert/xmltext.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace delimora {

// How often one kind of change happened in a file, and where first (line and column from 1;
// the column counts characters).
struct ChangeTally {
    std::uint64_t count = 0;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    void note(std::uint64_t atLine, std::uint64_t atColumn)
    {
        if (count++ == 0) {
            line = atLine;
            column = atColumn;
        }
    }
};

// What the conversion of one file read, wrote and changed. Texts are UTF-8 where the file's
// encoding allows; names taken from a Windows-1252 file are given in UTF-8.
struct FileReport {
    std::string encoding;  // "UTF-8", "windows-1252", "UTF-16LE", "UTF-16BE" or the one named
    std::uint64_t rows = 0;
    std::size_t columns = 0;
    std::uint64_t bytesRead = 0;
    std::uint64_t bytesWritten = 0;
    bool layoutDetected = false;  // the separator and quoting below were found for the file
    std::string separator;
    bool quoted = false;
    std::vector<std::pair<std::string, std::string>> renamedColumns;  // as in the file, as written
    ChangeTally droppedCharacters;   // characters XML does not allow, left out of values
    ChangeTally replacedSurrogates;  // unpaired UTF-16 surrogates, written as U+FFFD
    ChangeTally longRows;            // rows with more fields than columns (the extra ones not written)
    ChangeTally shortRows;           // rows with fewer fields (written empty)
    ChangeTally unclosedQuote;       // a quoted value that ran to the end of the file
    // With an encoding the user named (--encoding): bytes of a UTF-8 file that are no UTF-8,
    // read as Windows-1252, and sequences of another encoding replaced by U+FFFD.
    bool declaredEncoding = false;
    ChangeTally bytesReadAsWindows1252;
    ChangeTally sequencesReplaced;
    // A hash of what a parser reads back from the document: the root's name, then the name of
    // each row element, per value element its name and text, and the end of each row element.
    std::uint64_t valueHash = 0;
};

// The running hash that both sides of a check compute (64-bit FNV-1a).
class ValueHash {
public:
    void add(std::string_view bytes)
    {
        for (const char byte : bytes) {
            m_value ^= static_cast<unsigned char>(byte);
            m_value *= 0x100000001b3ULL;
        }
    }
    void add(char mark) { add(std::string_view(&mark, 1)); }
    std::uint64_t value() const { return m_value; }

    // Between a name and its value, after a value, after a row: bytes no name or value holds.
    static constexpr char kNameEnd = '\0';
    static constexpr char kValueEnd = '\x01';
    static constexpr char kRowEnd = '\x02';

private:
    std::uint64_t m_value = 0xcbf29ce484222325ULL;
};

// Watches the records of a file as the document gets them and fills a FileReport: rows, rows
// of the wrong length, dropped characters and the hash of the values, each value taken as a
// parser will read it back. The header record, when there is one, is skipped.
class ReportingSink final : public FieldSink {
public:
    // `columnNamesUtf8`: the names of the columns; empty for numbered ones ("header1", ...),
    // which are `numberedColumns` (kOpenEnded: as many as the first record has fields).
    ReportingSink(FileReport& report, const FieldSplitter& splitter, TextEncoding encoding,
                  std::string_view rootNameUtf8, std::string rowNameUtf8,
                  std::vector<std::string> columnNamesUtf8, std::size_t numberedColumns, bool skipFirstRecord,
                  const bool& rowTags);
    static constexpr std::size_t kOpenEnded = static_cast<std::size_t>(-1);

    void beginRecord() override;
    void beginField(std::size_t index, const char* at) override;
    void text(std::string_view piece) override;
    void endRecord(std::size_t fields) override;

private:
    void endValue();
    void addName(std::size_t column);

    FileReport& m_report;
    const FieldSplitter& m_splitter;
    TextEncoding m_encoding;
    std::string m_rowName;
    std::vector<std::string> m_columnNames;
    bool m_numbered;
    std::size_t m_columns;
    bool m_skipping;
    const bool& m_rowTags;
    bool m_recordRowTags = true;
    bool m_inValue = false;
    std::string m_utf8;
    ValueHash m_hash;
};

}  // namespace delimora
