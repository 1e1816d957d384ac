#pragma once

#include "convert/fieldsplitter.h"
#include "convert/xmltext.h"

#include <algorithm>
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
// one piece or one at a time. Names, values and marks come a few bytes at a time: they are
// gathered, and hashed a few hundred bytes at once.
class ValueHash {
public:
    void add(std::string_view bytes)
    {
        if (bytes.empty())
            return;  // an empty view may have no bytes to point at, which memcpy must not get
        if (bytes.size() <= kGathered - m_gathered) {
            std::memcpy(m_bytes + m_gathered, bytes.data(), bytes.size());
            m_gathered += bytes.size();
            return;
        }
        addMany(bytes);
    }
    void add(char mark)
    {
        if (m_gathered == kGathered)
            hashGathered();
        m_bytes[m_gathered++] = mark;
    }
    std::uint64_t value() const
    {
        std::uint64_t value = m_value;
        std::size_t at = 0;
        for (; at + 8 <= m_gathered; at += 8)
            value = mixed(value, wordAt(m_bytes + at));
        std::uint64_t last = 0;
        for (std::size_t shift = 0; at < m_gathered; ++at, shift += 8)
            last |= static_cast<std::uint64_t>(static_cast<unsigned char>(m_bytes[at])) << shift;
        // The length tells "a" from "a\0", which leave the same last word.
        value = mixed(mixed(value, last), m_hashedLength + m_gathered);
        return value ^ (value >> 31);
    }
    void clear()
    {
        m_value = kStart;
        m_hashedLength = 0;
        m_gathered = 0;
    }

    // Between a name and its value, after a value, after a row: bytes no name or value holds.
    static constexpr char kNameEnd = '\0';
    static constexpr char kValueEnd = '\x01';
    static constexpr char kRowEnd = '\x02';

private:
    static constexpr std::uint64_t kStart = 0xcbf29ce484222325ULL;
    static constexpr std::size_t kGathered = 256;

    static std::uint64_t mixed(std::uint64_t value, std::uint64_t word)
    {
        value = (value ^ word) * 0x9e3779b97f4a7c15ULL;
        return value ^ (value >> 32);
    }
    static std::uint64_t wordAt(const char* bytes)
    {
        std::uint64_t word;
        std::memcpy(&word, bytes, 8);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);
        return word;
    }
    void addMany(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const std::size_t taken = std::min(bytes.size(), kGathered - m_gathered);
            std::memcpy(m_bytes + m_gathered, bytes.data(), taken);
            m_gathered += taken;
            bytes.remove_prefix(taken);
            if (m_gathered == kGathered)
                hashGathered();
        }
    }
    // Hashes the whole words gathered; the bytes of a word not yet complete stay.
    void hashGathered()
    {
        std::size_t at = 0;
        for (; at + 8 <= m_gathered; at += 8)
            m_value = mixed(m_value, wordAt(m_bytes + at));
        m_hashedLength += at;
        std::memmove(m_bytes, m_bytes + at, m_gathered - at);
        m_gathered -= at;
    }

    std::uint64_t m_value = kStart;
    std::uint64_t m_hashedLength = 0;
    std::size_t m_gathered = 0;
    char m_bytes[kGathered];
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
        m_part.clear();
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
