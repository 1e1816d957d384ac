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
// one piece or one at a time. Names, values and marks come a few bytes at a time: the bytes of
// a word not yet complete are held until the next ones complete it.
class ValueHash {
public:
    void add(std::string_view bytes)
    {
        const char* at = bytes.data();
        std::size_t left = bytes.size();
        // Whole words of the bytes given, each completing the word held.
        for (; left >= 8; at += 8, left -= 8) {
            const std::uint64_t word = wordAt(at);
            if (m_heldBits == 0) {
                m_value = mixed(m_value, word);
            } else {
                m_value = mixed(m_value, m_held | (word << m_heldBits));
                m_held = word >> (64 - m_heldBits);
            }
            m_hashedLength += 8;
        }
        if (left > 0)
            addWord(firstBytes(at, left), static_cast<unsigned>(left) * 8);
    }
    void add(char byte) { addWord(static_cast<unsigned char>(byte), 8); }
    std::uint64_t value() const
    {
        // The length tells "a" from "a\0", which leave the same last word.
        const std::uint64_t value = mixed(mixed(m_value, m_held), m_hashedLength + m_heldBits / 8);
        return value ^ (value >> 31);
    }
    void clear()
    {
        m_value = kStart;
        m_hashedLength = 0;
        m_held = 0;
        m_heldBits = 0;
    }

    // Between a name and its value, after a value, after a row: bytes no name or value holds.
    static constexpr char kNameEnd = '\0';
    static constexpr char kValueEnd = '\x01';
    static constexpr char kRowEnd = '\x02';

private:
    static constexpr std::uint64_t kStart = 0xcbf29ce484222325ULL;

    static std::uint64_t mixed(std::uint64_t value, std::uint64_t word)
    {
        value = (value ^ word) * 0x9e3779b97f4a7c15ULL;
        return value ^ (value >> 32);
    }
    // Eight bytes as a number, the first the lowest.
    static std::uint64_t wordAt(const char* bytes)
    {
        std::uint64_t word;
        std::memcpy(&word, bytes, 8);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);
        return word;
    }

    // 1 to 7 bytes as a number, the first the lowest, read without a loop: two reads that may
    // overlap, which give the same bytes where they do.
    static std::uint64_t firstBytes(const char* bytes, std::size_t count)
    {
        const auto* at = reinterpret_cast<const unsigned char*>(bytes);
        if (count >= 4) {
            const std::uint64_t low = fourAt(at);
            const std::uint64_t high = fourAt(at + count - 4);
            return low | (high << (8 * (count - 4)));
        }
        return std::uint64_t{at[0]} | (std::uint64_t{at[count / 2]} << (8 * (count / 2))) |
               (std::uint64_t{at[count - 1]} << (8 * (count - 1)));
    }
    static std::uint64_t fourAt(const unsigned char* bytes)
    {
        return std::uint64_t{bytes[0]} | (std::uint64_t{bytes[1]} << 8) | (std::uint64_t{bytes[2]} << 16) |
               (std::uint64_t{bytes[3]} << 24);
    }
    // Adds the lowest `bits` bits of `word` (8 to 56, whole bytes) behind the bytes held.
    void addWord(std::uint64_t word, unsigned bits)
    {
        m_held |= word << m_heldBits;
        const unsigned heldBits = m_heldBits + bits;
        if (heldBits < 64) {
            m_heldBits = heldBits;
            return;
        }
        m_value = mixed(m_value, m_held);
        m_hashedLength += 8;
        m_heldBits = heldBits - 64;
        m_held = m_heldBits == 0 ? 0 : word >> (bits - m_heldBits);
    }

    std::uint64_t m_value = kStart;
    std::uint64_t m_hashedLength = 0;  // of the words mixed in
    std::uint64_t m_held = 0;          // the bytes of the word not yet complete, the first lowest
    unsigned m_heldBits = 0;           // how many bits of it they take (0 to 56)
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
    void textWindows1252(std::string_view piece);
    void endValue();
    void endValueElement();
    // The name of a column as the hash takes it; `afterValue`: with the end of a value before it.
    std::string_view nameOf(std::size_t column, bool afterValue);
    void addName(std::size_t column);

    FileReport& m_report;
    const FieldSplitter& m_splitter;
    TextEncoding m_encoding;
    std::string m_rowName;             // each name with ValueHash::kNameEnd behind it
    std::vector<std::string> m_names;  // of the columns
    std::vector<std::string> m_namesAfterValue;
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
