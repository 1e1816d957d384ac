#pragma once

// Writes the rows of a document: the line's fields found, checked and escaped (from a 256-entry
// table, plain runs copied whole) between the markup prepared for the file.

#include "convert/bytescan.h"
#include "convert/filenotes.h"
#include "convert/xmltext.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace delimora {

class XmlWriter;

// Places where the run may handle events. Passing one costs a decrement; every so many passes
// expired() runs.
class YieldPlaces {
public:
    virtual ~YieldPlaces() = default;
    void pass()
    {
        if (--m_countdown <= 0)
            expired();
    }
    // Passes `count` places at once when that reaches no pause; false (nothing passed) if not.
    bool passMany(int count)
    {
        if (m_countdown <= count)
            return false;
        m_countdown -= count;
        return true;
    }

protected:
    virtual void expired() = 0;
    int m_countdown = 1;
};

// What one input byte of a field becomes in the document: up to 7 bytes of text, stored so that
// the whole entry moves as one 8-byte block (the bytes past `size` are of no meaning).
struct ByteReplacement {
    static constexpr unsigned char kSequence = 0xFF;  // `size` of a UTF-8 lead: checked, copied whole
    char text[7];
    unsigned char size;
};
static_assert(sizeof(ByteReplacement) == 8);

// The names of a document's columns, each held once: read from a header line, each followed by
// a NUL (no name holds one), or numbered ("header1", "header2", ...) and made when written.
struct ColumnNames {
    std::string text;
    std::size_t count = 0;
    bool numbered = false;
    // The number is not known until the first line, which is then written, has been read.
    static constexpr std::size_t kOpenEnded = static_cast<std::size_t>(-1);
};

// Splits a piece of a line at the separator, for a caller that gets long lines in parts
// (LineReader::nextPart): value(text) for each stretch of a field's text, nextField() at each
// separator. Of a part the line goes on after, the last bytes that may begin a separator or
// hold an unfinished UTF-8 character are left for the next part. Returns how many bytes of
// `part` were used, or npos once value() returned false.
template <typename Value, typename NextField>
std::size_t splitPart(std::string_view part, bool lineEnds, std::string_view separator, bool utf8,
                      Value&& value, NextField&& nextField)
{
    std::size_t position = 0;
    while (!separator.empty()) {
        const std::size_t found = part.find(separator, position);
        if (found == std::string_view::npos)
            break;
        if (!value(part.substr(position, found - position)))
            return std::string_view::npos;
        nextField();
        position = found + separator.size();
    }
    std::size_t usable = part.size();
    if (!lineEnds) {
        // A separator found here would lie whole in the part; one that starts in its last bytes
        // may go on in the next.
        if (!separator.empty())
            usable -= std::min(usable, separator.size() - 1);
        usable = std::max(usable, position);
        if (utf8) {
            for (std::size_t back = 1; back <= 3 && back <= usable - position; ++back) {
                const auto byte = static_cast<unsigned char>(part[usable - back]);
                if ((byte & 0xC0) == 0x80)
                    continue;
                const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
                if (length > back)
                    usable -= back;
                break;
            }
        }
    }
    if (!value(part.substr(position, usable - position)))
        return std::string_view::npos;
    return usable;
}

// Writes the rows of one document. For each line: the row's opening, one element per column
// holding the line's next field (escaped; empty once the fields run out), the row's closing.
class RowWriter {
public:
    explicit RowWriter(ByteScan scan = defaultByteScan())
        : m_scan(availableByteScan(scan))
    {
    }
    // The pieces of markup point into the writer's own buffer.
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    // Valid XML names (see ColumnNames); tags and separator in the document's encoding. Kept
    // until the next call.
    void prepare(ColumnNames columnNames, const std::string& rowTag, std::string separator,
                 TextEncoding encoding);

    // False when the line is not valid UTF-8 in a UTF-8 document; the document is then dropped.
    // The line must be followed by LineReader::kLineSlack readable bytes, as LineReader's are.
    bool write(XmlWriter& writer, std::string_view line, bool rowTags, YieldPlaces& places);

    // A line of a quoted file that starts outside quotes, written whole when every quote it opens
    // closes in it (and the separator is one byte, other than the quote); GoesOn, with nothing
    // written, when a value goes on past the line or the line needs the field-by-field way
    // (the caller then splits it with FieldSplitter); NotUtf8 as write() returns false.
    enum class QuotedLine { Written, GoesOn, NotUtf8 };
    QuotedLine writeQuoted(XmlWriter& writer, std::string_view line, bool rowTags, YieldPlaces& places);

    // A line that comes in parts (never an empty one): startRow(), then writePart() for each
    // part, the last with `lineEnds`. writePart() returns how many bytes of the part it used
    // (the rest must come again in front of the next part), or npos when the text is not UTF-8
    // in a UTF-8 document. Parts need the slack behind them that write() needs.
    void startRow(XmlWriter& writer, bool rowTags, YieldPlaces& places);
    std::size_t writePart(XmlWriter& writer, std::string_view part, bool lineEnds, YieldPlaces& places);

    // The number of columns; for open-ended names, the fields of the first row so far.
    std::size_t columnCount() const;

    // Rows written since prepare() that had more fields than columns (the extra values are
    // left out); writers of rows field by field count theirs with countLongRow().
    std::uint64_t longRows() const { return m_longRows; }
    void countLongRow() { ++m_longRows; }

    // Values written that are longer than kLongValueBytes, counted since the writer was made.
    // Only a line too long for write()'s own pass can hold one: the count is kept where values
    // come in pieces (writePart(), appendValue()).
    static constexpr std::size_t kLongValueBytes = kParserTextLimit;
    std::uint64_t longValues() const { return m_longValues; }

    // The same document written piece by piece, for fields that do not come one line at a time
    // (quoted values span lines): markup `index` opens column `index` (closing the one before),
    // markup columnCount() closes the row; a row's markups come in that order. Values may hold
    // line ends: LF is kept, CR written as a character reference, which parsers do not turn
    // into LF. `value` must already be known to be valid in the document's encoding;
    // `slackBehind`: LineReader::kLineSlack readable bytes follow it (as they follow a line of
    // LineReader's), else its end is scanned from a copy.
    void appendMarkup(XmlWriter& writer, bool rowTags, std::size_t index);
    // As appendMarkup(), for open-ended names: markup `index` opens one more column, and
    // appendMarkup(columnCount()) then closes the row.
    void appendOpenEndedMarkup(XmlWriter& writer, bool rowTags, std::size_t index);
    void appendValue(XmlWriter& writer, std::string_view value, bool slackBehind = false);

private:
    // A piece of markup in m_markup, stored with room behind it so that short ones copy in one
    // fixed move.
    struct Piece {
        const char* text;
        std::size_t size;
    };

    // The escaping tables, from the encoding and the separator.
    void makeTables();
    void buildPieces(const std::string& rowTag);
    // write() with the scan form chosen when built: AVX2, or the one m_scan names.
    template <bool kAvx2>
    bool writeRow(XmlWriter& writer, std::string_view line, bool rowTags, YieldPlaces& places);
    bool writeAvx2(XmlWriter& writer, std::string_view line, bool rowTags, YieldPlaces& places);
    // The same for writeQuoted().
    template <bool kAvx2>
    QuotedLine writeQuotedRow(XmlWriter& writer, std::string_view line, bool rowTags, YieldPlaces& places);
    QuotedLine writeQuotedAvx2(XmlWriter& writer, std::string_view line, bool rowTags, YieldPlaces& places);
    // Puts a mark in m_marks on each byte of `text` that may need escaping, and on its end;
    // returns the first word of marks. With `kQuotes`, quotation marks are marked too; with
    // `kAvx2`, the AVX2 form is taken, inlined into code built for it, whatever m_scan says.
    template <bool kQuotes, bool kAvx2 = false>
    std::uint64_t markSpecialBytes(const unsigned char* text, std::size_t length);
    // Writes `text` escaped, a separator byte in it as any other (a field split beforehand, or a
    // quoted value). It must be valid in the document's encoding and have 32 readable bytes
    // behind it.
    void writeEscaped(XmlWriter& writer, std::string_view text);
    // The same for a piece short enough for one pass (64 KiB and the rest of a sequence).
    void writeEscapedPiece(XmlWriter& writer, std::string_view text);
    // Writes the markup before column `column`'s value (or, at columnCount(), after the last).
    void writeMarkup(XmlWriter& writer, std::size_t column);
    void appendName(XmlWriter& writer, std::size_t column, std::size_t nameAt);
    bool writeValue(XmlWriter& writer, std::string_view text);
    void endRow(XmlWriter& writer, YieldPlaces& places);

    ByteScan m_scan;
    TextEncoding m_encoding = TextEncoding::Utf8;
    std::string m_separator;
    ColumnNames m_names;
    std::string m_rowOpen[2];
    std::string m_rowClose[2];
    std::array<unsigned char, 256> m_table{};           // escapes, and the separator when it is one byte
    std::array<unsigned char, 256> m_quotedTable{};     // the same with the quotation mark
    std::array<ByteReplacement, 256> m_replacements{};  // what each byte of a field becomes
    bool m_singleByteSeparator = false;
    unsigned char m_separatorByte = 0;
    std::vector<char> m_markup;
    std::vector<std::uint64_t> m_marks;  // one bit per byte of a line: needs a look
    // For each layout (0: no row tags, 1: row tags): the opening before the first field, the
    // closing of one element with the opening of the next between fields, the closing after.
    // Left empty when the names are too long for a row's markup to fit the writer's buffer.
    std::vector<Piece> m_pieces[2];
    std::size_t m_markupPerRow[2] = {0, 0};
    // What the tables and the markup were made for: m_encoding and m_separator, m_names and
    // m_markupRowTag.
    bool m_tablesMade = false;
    bool m_markupMade = false;
    std::string m_markupRowTag;

    // The row being written in parts.
    int m_layout = 0;
    std::size_t m_column = 0;       // whose value comes next
    std::size_t m_nameAt = 0;       // where its name starts in m_names.text
    std::size_t m_openColumns = 0;  // open-ended names: the fields met so far
    std::uint64_t m_longRows = 0;
    std::size_t m_valueBytes = 0;  // of the value being written in pieces
    std::uint64_t m_longValues = 0;
    void countValueBytes(std::size_t bytes)
    {
        if (m_valueBytes <= kLongValueBytes && (m_valueBytes += bytes) > kLongValueBytes)
            ++m_longValues;
    }
};

}  // namespace delimora
