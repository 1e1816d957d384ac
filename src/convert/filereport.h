#pragma once

#include "convert/fieldsplitter.h"
#include "convert/xmltext.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
    // A hash (DocumentHash) of what a parser reads back from the document: the root's name,
    // then the name of each row element, per value element its name and text, and the end of
    // each row element.
    std::uint64_t valueHash = 0;
};

// The running hash that both sides of a check compute. It takes the bytes eight at a time,
// however they are cut into pieces: the same bytes give the same value whether they come in
// one piece or one at a time.
class ValueHash {
public:
    void add(std::string_view bytes)
    {
        const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
        std::size_t left = bytes.size();
        m_length += left;
        // Worked on in locals: the bytes read could alias the members, which would then go
        // through memory at each byte. The bytes of a word are put together by shifts.
        std::uint64_t value = m_value;
        std::uint64_t word = m_word;
        unsigned pending = m_pending;
        const auto addByte = [&](unsigned char byte) {
            word |= static_cast<std::uint64_t>(byte) << (8 * pending);
            if (++pending == 8) {
                value = mixed(value, word);
                pending = 0;
                word = 0;
            }
        };
        // The word begun before is completed first; whole words go at once.
        for (; pending != 0 && left > 0; --left)
            addByte(*at++);
        for (; left >= 8; at += 8, left -= 8) {
            std::uint64_t whole;
            std::memcpy(&whole, at, 8);
            if constexpr (std::endian::native == std::endian::big)
                whole = __builtin_bswap64(whole);
            value = mixed(value, whole);
        }
        for (; left > 0; --left)
            addByte(*at++);
        m_value = value;
        m_word = word;
        m_pending = pending;
    }
    void add(char mark)
    {
        ++m_length;
        m_word |= static_cast<std::uint64_t>(static_cast<unsigned char>(mark)) << (8 * m_pending);
        if (++m_pending == 8) {
            m_value = mixed(m_value, m_word);
            m_pending = 0;
            m_word = 0;
        }
    }
    std::uint64_t value() const
    {
        // The length tells "a" from "a\0", which leave the same last word.
        std::uint64_t value = mixed(mixed(m_value, m_word), m_length);
        value ^= value >> 31;
        return value;
    }

    // Between a name and its value, after a value, after a row: bytes no name or value holds.
    static constexpr char kNameEnd = '\0';
    static constexpr char kValueEnd = '\x01';
    static constexpr char kRowEnd = '\x02';

private:
    static std::uint64_t mixed(std::uint64_t value, std::uint64_t word)
    {
        value = (value ^ word) * 0x9e3779b97f4a7c15ULL;
        return value ^ (value >> 32);
    }

    std::uint64_t m_value = 0xcbf29ce484222325ULL;
    std::uint64_t m_word = 0;  // the bytes of a word not yet complete, the first lowest
    unsigned m_pending = 0;
    std::uint64_t m_length = 0;
};

// The hash of what a parser reads back from a document, as both sides of a check compute it:
// the root's name and each child of the root (a row, or a value where rows have no element of
// their own) are hashed apart, and their hashes are combined in order. So the hashes of the
// pieces of one document, read apart, can be put together.
class DocumentHash {
public:
    // The part being hashed.
    ValueHash& part() { return m_part; }
    // The part hashed since the last call is complete.
    void endPart()
    {
        m_value = m_value * kBase + m_part.value();
        m_scale *= kBase;
        m_part = ValueHash();
    }
    // The parts of `later` follow those of this document.
    void append(const DocumentHash& later)
    {
        m_value = m_value * later.m_scale + later.m_value;
        m_scale *= later.m_scale;
    }
    std::uint64_t value() const { return m_value; }

private:
    static constexpr std::uint64_t kBase = 0x100000001b3ULL;

    std::uint64_t m_value = 0;
    std::uint64_t m_scale = 1;  // kBase to the power of the number of parts
    ValueHash m_part;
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
    void endValueElement();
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
    DocumentHash m_hash;
};

}  // namespace delimora
