#include "convert/rowwriter.h"

#include "convert/xmlwriter.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace delimora {

namespace {

// What the writer does with each byte of a line.
enum ByteClass : unsigned char {
    kCopy = 0,
    kDrop,  // a character XML does not allow in a document
    kAmpersand,
    kLessThan,
    kGreaterThan,
    kNonAscii,        // in UTF-8: the start of a sequence, checked and copied whole
    kSeparator,       // a one-byte separator ends the field
    kLineFeed,        // only inside a quoted value: kept
    kCarriageReturn,  // only inside a quoted value: a reference, so that parsers keep it
};

// The longest text one input byte becomes ("&amp;").
constexpr std::size_t kMaxGrowth = 5;
// Lines up to this size are written in one pass; longer ones piece by piece, so that memory
// stays bounded whatever the line.
constexpr std::size_t kLongLine = 1 << 16;

// The length of the well-formed UTF-8 sequence at `position` (whose first byte is not ASCII),
// or 0 when there is none.
int utf8Length(const unsigned char* position, const unsigned char* end)
{
    const unsigned char lead = position[0];
    const auto left = end - position;
    const auto continuation = [&](int index) { return (position[index] & 0xC0) == 0x80; };
    if (lead >= 0xC2 && lead <= 0xDF)
        return left >= 2 && continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !continuation(1) || !continuation(2))
            return 0;
        if ((lead == 0xE0 && position[1] < 0xA0) || (lead == 0xED && position[1] >= 0xA0))
            return 0;  // a longer form than needed, or a surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !continuation(1) || !continuation(2) || !continuation(3))
            return 0;
        if ((lead == 0xF0 && position[1] < 0x90) || (lead == 0xF4 && position[1] >= 0x90))
            return 0;  // a longer form than needed, or beyond U+10FFFF
        return 4;
    }
    return 0;
}

#ifdef __SSE2__
// Marks, in 16 bytes at once, every byte that may need more than a copy: below 0x20 or not
// ASCII (both below 0x20 as signed bytes), "&", "<", ">" and the separator. Some marked bytes
// are plain after all (a tab, a Windows-1252 letter); the table has the last word on those.
inline unsigned specialBytes(__m128i chunk, __m128i separator)
{
    const __m128i low = _mm_cmplt_epi8(chunk, _mm_set1_epi8(0x20));
    const __m128i markup = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('&')), _mm_cmpeq_epi8(chunk, _mm_set1_epi8('<'))),
        _mm_cmpeq_epi8(chunk, _mm_set1_epi8('>')));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(low, markup), _mm_cmpeq_epi8(chunk, separator))));
}

// Copies a plain run: up to 32 bytes in two fixed moves (there is room behind both ends),
// longer ones in one call.
inline char* copyRun(char* to, const unsigned char* from, std::size_t size)
{
    if (size <= 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    } else if (size <= 32) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16)));
    } else {
        std::memcpy(to, from, size);
    }
    return to + size;
}
#endif

// Writes the escaped form of the marked byte at `mark` of `line` (with the rest of its UTF-8
// sequence) and moves `at` past it; false when the bytes there are not UTF-8. `out` needs 8 bytes
// of room. A marked byte is usually markup or a control character: those take one fixed move
// from the replacement table and no branch on which byte it was, which the processor could not
// predict in text where "&", "<" and letters beyond ASCII mix.
[[gnu::always_inline]] inline bool escapeAt(char*& out, const unsigned char* line, std::size_t mark,
                                            const unsigned char* end, const ByteReplacement* replacements,
                                            std::size_t& at)
{
    const unsigned char byte = line[mark];
    const ByteReplacement& replacement = replacements[byte];
    at = mark + 1;
    if (replacement.size != ByteReplacement::kSequence) {
        std::memcpy(out, &replacement, sizeof replacement);
        out += replacement.size;
        return true;
    }
    const int sequence = utf8Length(line + mark, end);
    if (sequence == 0)
        return false;
    // U+FFFE and U+FFFF are no characters XML allows.
    if (!(sequence == 3 && byte == 0xEF && line[mark + 1] == 0xBF && line[mark + 2] >= 0xBE)) {
        std::memcpy(out, line + mark, static_cast<std::size_t>(sequence));
        out += sequence;
    }
    at = mark + static_cast<std::size_t>(sequence);
    return true;
}

// Escapes the field that starts at `position`, up to a separator byte (one the table marks)
// or `end`, into `out`. Moves `position` past the field and its separator and tells in `more`
// whether a separator ended it. Returns the end of what it wrote, or nullptr when the bytes are
// not UTF-8. Plain runs are copied 16 bytes at a time: 16 bytes behind `end` must be readable
// (lines come with slack behind them) and `out` needs 16 bytes of room beyond the field's text.
char* scanField(char* out, const unsigned char*& position, const unsigned char* end,
                const std::array<unsigned char, 256>& table, const ByteReplacement* replacements,
                unsigned char separator, bool& more)
{
    const unsigned char* p = position;
    more = false;
#ifdef __SSE2__
    const __m128i separators = _mm_set1_epi8(static_cast<char>(separator));
#else
    (void)separator;
#endif
    while (true) {
#ifdef __SSE2__
        // Reads up to 15 bytes past `end`: a stop bit at `end` keeps them out.
        while (true) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), chunk);
            unsigned mask = specialBytes(chunk, separators);
            const auto remaining = end - p;
            if (remaining < 16)
                mask |= 1u << remaining;
            if (mask != 0) {
                const auto plain = static_cast<unsigned>(__builtin_ctz(mask));
                p += plain;
                out += plain;
                break;
            }
            p += 16;
            out += 16;
        }
#else
        while (p < end && table[*p] == kCopy)
            *out++ = static_cast<char>(*p++);
#endif
        if (p == end)
            break;
        if (table[*p] == kSeparator) {
            position = p + 1;
            more = true;
            return out;
        }
        std::size_t after = 0;
        if (!escapeAt(out, p, 0, end, replacements, after))
            return nullptr;
        p += after;
    }
    position = p;
    return out;
}

}  // namespace

std::size_t RowWriter::addPiece(const std::string& text)
{
    const std::size_t offset = m_markup.size();
    m_markup.insert(m_markup.end(), text.begin(), text.end());
    m_markup.insert(m_markup.end(), kPadding, '\0');
    return offset;
}

void RowWriter::prepare(ColumnNames columnNames, const std::string& rowTag, std::string separator,
                        TextEncoding encoding)
{
    m_encoding = encoding;
    m_separator = std::move(separator);
    m_names = std::move(columnNames);

    m_table.fill(kCopy);
    for (int byte = 0; byte < 0x20; ++byte) {
        if (byte != '\t')
            m_table[static_cast<std::size_t>(byte)] = kDrop;
    }
    // Unquoted lines never hold a line end, so these two only meet quoted values.
    m_table['\n'] = kLineFeed;
    m_table['\r'] = kCarriageReturn;
    m_table['&'] = kAmpersand;
    m_table['<'] = kLessThan;
    m_table['>'] = kGreaterThan;
    if (encoding == TextEncoding::Utf8) {
        for (int byte = 0x80; byte <= 0xFF; ++byte)
            m_table[static_cast<std::size_t>(byte)] = kNonAscii;
    } else {
        // The bytes Windows-1252 leaves undefined stand for no character a parser would accept.
        for (int byte : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
            m_table[static_cast<std::size_t>(byte)] = kDrop;
    }
    m_valueTable = m_table;
    // A one-byte separator is found by the same scan that escapes (a byte of a UTF-8 sequence
    // is never one on its own, so in UTF-8 only ASCII separators take this way).
    const auto separatorByte = m_separator.empty() ? 0 : static_cast<unsigned char>(m_separator[0]);
    m_singleByteSeparator =
        m_separator.size() == 1 && (encoding == TextEncoding::Windows1252 || separatorByte < 0x80);
    if (m_singleByteSeparator)
        m_table[separatorByte] = kSeparator;
    // What the escaping writes for each byte; it only follows the table.
    for (std::size_t byte = 0; byte < 256; ++byte) {
        ByteReplacement& replacement = m_replacements[byte];
        replacement = ByteReplacement{{static_cast<char>(byte)}, 1};
        switch (m_table[byte]) {
        case kDrop:
            replacement.size = 0;
            break;
        case kAmpersand:
            replacement = ByteReplacement{{'&', 'a', 'm', 'p', ';'}, 5};
            break;
        case kLessThan:
            replacement = ByteReplacement{{'&', 'l', 't', ';'}, 4};
            break;
        case kGreaterThan:
            replacement = ByteReplacement{{'&', 'g', 't', ';'}, 4};
            break;
        case kCarriageReturn:
            replacement = ByteReplacement{{'&', '#', '1', '3', ';'}, 5};
            break;
        case kNonAscii:
            replacement.size = ByteReplacement::kSequence;
            break;
        default:  // kCopy, kLineFeed, and kSeparator: a separator byte that reaches the escaping is kept
            break;
        }
    }
    // Any byte will do when there is no one-byte separator: "&" is looked at anyway.
    m_separatorByte = m_singleByteSeparator ? separatorByte : static_cast<unsigned char>('&');

    m_special.resize(kLongLine / 64 + 2);
    for (int layout = 0; layout < 2; ++layout) {
        m_rowOpen[layout] = layout == 1 ? " <" + rowTag + ">\r\n" : "";
        m_rowClose[layout] = layout == 1 ? " </" + rowTag + ">\r\n" : "";
    }
    buildPieces(rowTag);
}

void RowWriter::buildPieces(const std::string& rowTag)
{
    m_markup.clear();
    for (int layout = 0; layout < 2; ++layout) {
        m_pieces[layout].clear();
        m_markupPerRow[layout] = 0;
    }
    if (m_names.count == ColumnNames::kOpenEnded)
        return;
    // A row's markup that does not fit the writer's buffer is written name by name instead.
    const std::size_t nameBytes = m_names.numbered
                                      ? m_names.count * 26
                                      : m_names.text.size() - std::min(m_names.text.size(), m_names.count);
    const std::size_t perColumn = 2 + 1 + 2 + 3 + kPadding;  // indent, "<" ">", "</" ">\r\n"
    if (2 * nameBytes + m_names.count * perColumn + 2 * rowTag.size() + 64 > XmlWriter::kCapacity)
        return;
    std::vector<std::string> names;
    std::size_t nameAt = 0;
    for (std::size_t column = 0; column < m_names.count; ++column) {
        if (m_names.numbered) {
            names.push_back("header" + std::to_string(column + 1));
        } else {
            const std::size_t end = m_names.text.find('\0', nameAt);
            names.push_back(m_names.text.substr(nameAt, end - nameAt));
            nameAt = end + 1;
        }
    }
    for (int layout = 0; layout < 2; ++layout) {
        const std::string& rowOpen = m_rowOpen[layout];
        const std::string& rowClose = m_rowClose[layout];
        const std::string indent = layout == 1 ? "  " : " ";
        std::vector<std::string> texts;
        if (names.empty()) {
            texts.push_back(rowOpen + rowClose);
        } else {
            texts.push_back(rowOpen + indent + "<" + names[0] + ">");
            for (std::size_t column = 1; column < names.size(); ++column)
                texts.push_back("</" + names[column - 1] + ">\r\n" + indent + "<" + names[column] + ">");
            texts.push_back("</" + names.back() + ">\r\n" + rowClose);
        }
        for (const std::string& text : texts) {
            m_pieces[layout].push_back({addPiece(text), text.size()});
            m_markupPerRow[layout] += text.size() + kPadding;
        }
    }
}

std::size_t RowWriter::columnCount() const
{
    return m_names.count == ColumnNames::kOpenEnded ? m_openColumns : m_names.count;
}

bool RowWriter::write(XmlWriter& writer, std::string_view line, bool rowTags, YieldPlaces& places)
{
    const int layout = rowTags ? 1 : 0;
    const std::size_t worst = line.size() * kMaxGrowth + m_markupPerRow[layout] + kPadding;
    if (!m_singleByteSeparator || line.size() > kLongLine || m_pieces[layout].empty() ||
        worst > XmlWriter::kCapacity) {
        startRow(writer, rowTags, places);
        return writePart(writer, line, true, places) != std::string_view::npos;
    }

    // Held in locals: the compiler must assume that every byte written to `out` may change a
    // member, and would otherwise load them again after each one.
    const Piece* pieces = m_pieces[layout].data();
    const ByteReplacement* replacements = m_replacements.data();
    const char* markup = m_markup.data();
    const auto copyPiece = [markup](char* out, const Piece& piece) {
        // Short pieces move as one fixed block; the padding behind each piece makes that safe.
        if (piece.size <= kPadding)
            std::memcpy(out, markup + piece.offset, kPadding);
        else
            std::memcpy(out, markup + piece.offset, piece.size);
        return out + piece.size;
    };

    char* out = writer.reserve(worst);
    const auto* position = reinterpret_cast<const unsigned char*>(line.data());
    const auto* end = position + line.size();
    bool more = true;
    const std::size_t columns = m_pieces[layout].size() - 1;
    // One place per element; when no pause falls inside the row they are passed in one step.
    const bool passEach = !places.passMany(static_cast<int>(columns));
#ifdef __SSE2__
    // First mark every byte of the line that needs a look (the marks of different blocks do
    // not depend on each other, so the processor works on several at once), then walk from
    // mark to mark, copying the plain runs between them.
    const std::size_t length = line.size();
    const std::size_t lastWord = length >> 6;
    std::uint64_t* special = m_special.data();
    const __m128i separatorBytes = _mm_set1_epi8(static_cast<char>(m_separatorByte));
    // Each word of marks is gathered in a register and stored once; the last one only from the
    // blocks that hold part of the line (and its end).
    const auto marksOfWord = [position, separatorBytes](std::size_t word, std::size_t blocks) {
        const unsigned char* const from = position + word * 64;
        std::uint64_t marks = 0;
        for (std::size_t block = 0; block < blocks; ++block) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + block * 16));
            marks |= static_cast<std::uint64_t>(specialBytes(chunk, separatorBytes)) << (block * 16);
        }
        return marks;
    };
    for (std::size_t word = 0; word < lastWord; ++word)
        special[word] = marksOfWord(word, 4);
    // Bytes behind the line are not part of it; a mark at its end stops every walk there.
    const std::uint64_t before = (std::uint64_t{1} << (length & 63)) - 1;
    const std::uint64_t lastMarks =
        (marksOfWord(lastWord, ((length & 63) >> 4) + 1) & before) | (std::uint64_t{1} << (length & 63));
    special[lastWord] = lastMarks;
    const unsigned char separator = m_separatorByte;

    std::size_t at = 0;  // where the next field starts
    const auto writeFields = [&](auto nextMark) {
        for (std::size_t column = 0; column < columns; ++column) {
            if (passEach)
                places.pass();
            out = copyPiece(out, pieces[column]);
            while (more) {
                const std::size_t mark = nextMark(at);
                out = copyRun(out, position + at, mark - at);
                if (mark == length) {
                    at = length;
                    more = false;
                    break;
                }
                if (position[mark] == separator) {
                    at = mark + 1;
                    break;
                }
                if (!escapeAt(out, position, mark, end, replacements, at))
                    return false;
            }
        }
        return true;
    };
    bool valid;
    if (lastWord == 0) {
        // The usual line fits one word of marks, which then stays in a register.
        const std::uint64_t specialWord = lastMarks;
        valid = writeFields([specialWord](std::size_t from) {
            return static_cast<std::size_t>(__builtin_ctzll(specialWord & (~std::uint64_t{0} << from)));
        });
    } else {
        valid = writeFields([special](std::size_t from) {
            std::size_t word = from >> 6;
            std::uint64_t bits = special[word] & (~std::uint64_t{0} << (from & 63));
            while (bits == 0)
                bits = special[++word];
            return (word << 6) + static_cast<std::size_t>(__builtin_ctzll(bits));
        });
    }
    if (!valid)
        return false;
    position += at;
#else
    for (std::size_t column = 0; column < columns; ++column) {
        if (passEach)
            places.pass();
        out = copyPiece(out, pieces[column]);
        if (more) {
            out = scanField(out, position, end, m_table, m_replacements.data(), m_separatorByte, more);
            if (out == nullptr)
                return false;
        }
    }
#endif
    out = copyPiece(out, pieces[columns]);
    writer.commit(out);
    // Fields beyond the columns are not written, but they too decide the encoding.
    if (more && m_encoding == TextEncoding::Utf8)
        return isValidUtf8(std::string_view(reinterpret_cast<const char*>(position),
                                            static_cast<std::size_t>(end - position)));
    return true;
}

void RowWriter::appendName(XmlWriter& writer, std::size_t column, std::size_t nameAt)
{
    if (m_names.numbered) {
        writer.append("header");
        writer.append(std::to_string(column + 1));
    } else {
        const std::size_t end = m_names.text.find('\0', nameAt);
        writer.append(std::string_view(m_names.text).substr(nameAt, end - nameAt));
    }
}

void RowWriter::writeMarkup(XmlWriter& writer, std::size_t column)
{
    const std::vector<Piece>& pieces = m_pieces[m_layout];
    if (!pieces.empty()) {
        writer.append(std::string_view(m_markup.data() + pieces[column].offset, pieces[column].size));
        return;
    }
    if (column == 0) {
        writer.append(m_rowOpen[m_layout]);
    } else {
        // Closes the element before, whose name starts at m_nameAt.
        writer.append("</");
        appendName(writer, column - 1, m_nameAt);
        writer.append(">\r\n");
        if (!m_names.numbered)
            m_nameAt = m_names.text.find('\0', m_nameAt) + 1;
    }
    if (column < columnCount()) {
        writer.append(m_layout == 1 ? "  <" : " <");
        appendName(writer, column, m_nameAt);
        writer.append(">");
    } else {
        writer.append(m_rowClose[m_layout]);
    }
}

void RowWriter::startRow(XmlWriter& writer, bool rowTags, YieldPlaces& places)
{
    m_layout = rowTags ? 1 : 0;
    m_column = 0;
    m_nameAt = 0;
    if (m_names.count == ColumnNames::kOpenEnded)
        m_openColumns = 1;
    if (columnCount() > 0) {
        places.pass();
        writeMarkup(writer, 0);
    }
}

bool RowWriter::writeValue(XmlWriter& writer, std::string_view text)
{
    if (m_encoding == TextEncoding::Utf8 && !isValidUtf8(text))
        return false;
    // Fields beyond the columns are not written, but they too decide the encoding.
    if (m_column >= columnCount())
        return true;
    const auto* field = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = field + text.size();
    while (field < end) {
        const auto* chunkEnd =
            field + std::min<std::size_t>(kLongLine, static_cast<std::size_t>(end - field));
        // Never cut a UTF-8 sequence.
        while (m_encoding == TextEncoding::Utf8 && chunkEnd < end && (*chunkEnd & 0xC0) == 0x80)
            ++chunkEnd;
        char* out = writer.reserve(static_cast<std::size_t>(chunkEnd - field) * kMaxGrowth + kPadding);
        bool separatorMet = false;
        char* written = scanField(out, field, chunkEnd, m_valueTable, m_replacements.data(), m_separatorByte,
                                  separatorMet);
        if (written == nullptr)
            return false;
        writer.commit(written);
    }
    return true;
}

std::size_t RowWriter::writePart(XmlWriter& writer, std::string_view part, bool lineEnds, YieldPlaces& places)
{
    const std::size_t used = splitPart(
        part, lineEnds, m_separator, m_encoding == TextEncoding::Utf8,
        [&](std::string_view text) { return writeValue(writer, text); },
        [&] {
            if (m_names.count == ColumnNames::kOpenEnded)
                ++m_openColumns;
            if (m_column + 1 < columnCount()) {
                places.pass();
                writeMarkup(writer, m_column + 1);
            }
            ++m_column;
        });
    if (used == std::string_view::npos)
        return used;
    if (lineEnds)
        endRow(writer, places);
    return used;
}

void RowWriter::endRow(XmlWriter& writer, YieldPlaces& places)
{
    // Columns beyond the line's fields get empty values.
    const std::size_t columns = columnCount();
    for (std::size_t column = m_column + 1; column < columns; ++column) {
        places.pass();
        writeMarkup(writer, column);
    }
    writeMarkup(writer, columns);
}

void RowWriter::appendMarkup(XmlWriter& writer, bool rowTags, std::size_t index)
{
    m_layout = rowTags ? 1 : 0;
    if (index == 0)
        m_nameAt = 0;
    writeMarkup(writer, index);
}

void RowWriter::appendValue(XmlWriter& writer, std::string_view value, bool slackBehind)
{
    // The field scan reads up to 16 bytes past its end, which `value` need not have: the last
    // bytes are escaped from a copy with room behind it.
    const std::array<unsigned char, 256>& table = m_valueTable;
    const auto* field = reinterpret_cast<const unsigned char*>(value.data());
    const auto* end = field + value.size();
    const auto scan = [&](const unsigned char*& from, const unsigned char* to) {
        char* out = writer.reserve(static_cast<std::size_t>(to - from) * kMaxGrowth + kPadding);
        bool separatorMet = false;
        writer.commit(scanField(out, from, to, table, m_replacements.data(), m_separatorByte, separatorMet));
    };
    const auto* scanEnd = slackBehind ? end : end - std::min<std::size_t>(value.size(), kPadding);
    while (field < scanEnd) {
        auto* chunkEnd = std::min(field + kLongLine, scanEnd);
        while (m_encoding == TextEncoding::Utf8 && chunkEnd < end && (*chunkEnd & 0xC0) == 0x80)
            ++chunkEnd;
        scan(field, chunkEnd);
    }
    if (field < end) {
        std::array<unsigned char, 2 * kPadding> tail{};
        std::memcpy(tail.data(), field, static_cast<std::size_t>(end - field));
        const unsigned char* from = tail.data();
        scan(from, tail.data() + (end - field));
    }
}

}  // namespace delimora
