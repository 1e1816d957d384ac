#pragma once

// Writes the rows of a document: the line's fields found, checked and escaped (from a 256-entry
// table, plain runs copied whole) between the markup prepared for the file.

#include "convert/xmltext.h"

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

// Writes the rows of one document. For each line: the row's opening, one element per column
// holding the line's next field (escaped; empty once the fields run out), the row's closing.
class RowWriter {
public:
    // `columnNames` are valid XML names; tags and separator in the document's encoding.
    void prepare(const std::vector<std::string>& columnNames, const std::string& rowTag,
                 std::string separator, TextEncoding encoding);

    // False when the line is not valid UTF-8 in a UTF-8 document; the document is then dropped.
    // The line must be followed by LineReader::kLineSlack readable bytes, as LineReader's are.
    bool write(XmlWriter& writer, std::string_view line, bool rowTags, YieldPlaces& places);

    // The same document written piece by piece, for fields that do not come one line at a time
    // (quoted values span lines): markup `index` opens column `index` (closing the one before),
    // markup columns() closes the row. Values may hold line ends: LF is kept, CR written as a
    // character reference, which parsers do not turn into LF. `value` must already be known to
    // be valid in the document's encoding; `slackBehind`: LineReader::kLineSlack readable bytes
    // follow it (as they follow a line of LineReader's), else its end is scanned from a copy.
    std::size_t columns() const { return m_pieces[0].size() - 1; }
    void appendMarkup(XmlWriter& writer, bool rowTags, std::size_t index);
    void appendValue(XmlWriter& writer, std::string_view value, bool slackBehind = false);

private:
    // A piece of markup, stored with room behind it so that short ones copy in one fixed move.
    struct Piece {
        std::size_t offset;
        std::size_t size;
    };
    static constexpr std::size_t kPadding = 32;

    std::size_t addPiece(const std::string& text);
    bool writeLong(XmlWriter& writer, std::string_view line, bool rowTags, YieldPlaces& places);

    TextEncoding m_encoding = TextEncoding::Utf8;
    std::string m_separator;
    std::array<unsigned char, 256> m_table{};           // escapes, and the separator when it is one byte
    std::array<unsigned char, 256> m_valueTable{};      // escapes only, for values split beforehand
    std::array<ByteReplacement, 256> m_replacements{};  // what each byte of a field becomes
    bool m_singleByteSeparator = false;
    unsigned char m_separatorByte = 0;
    std::vector<char> m_markup;
    std::vector<std::uint64_t> m_special;  // per byte of a line: needs a look
    // For each layout (0: no row tags, 1: row tags): the opening before the first field, the
    // closing of one element with the opening of the next between fields, the closing after.
    std::vector<Piece> m_pieces[2];
    std::size_t m_markupPerRow[2] = {0, 0};
};

}  // namespace delimora
