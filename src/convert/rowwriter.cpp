#include "convert/rowwriter.h"

#include "convert/xmlwriter.h"
#include "platform/nametext.h"

#include <algorithm>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <immintrin.h>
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
    kQuote,           // looked at in quoted lines only: it may open, close or double
};

// The longest text one input byte becomes ("&amp;").
constexpr std::size_t kMaxGrowth = 5;
// Lines up to this size are written in one pass; longer ones piece by piece, so that memory
// stays bounded whatever the line.
constexpr std::size_t kLongLine = 1 << 16;
// Room behind each piece of markup, and behind what a row may take: short pieces and runs are
// copied in one fixed move of up to this size.
constexpr std::size_t kPadding = 32;

// Finding the special bytes of a line. Each byte that may need more than a copy gets a mark,
// one bit per byte in words of 64, and so does the end of the line, so that every walk over
// the marks stops there. Both forms below mark at least the bytes the table does not copy, and
// return the first word of marks, so that a short line's marks need not be read back.

// Marks the bytes whose class in `table` is not a plain copy.
std::uint64_t markSpecialBytesPortable(const unsigned char* line, std::size_t length,
                                       const std::array<unsigned char, 256>& table, std::uint64_t* marks)
{
    for (std::size_t word = 0; word <= length / 64; ++word) {
        const unsigned char* const from = line + word * 64;
        const std::size_t count = std::min<std::size_t>(64, length - word * 64);
        std::uint64_t bits = 0;
        for (std::size_t index = 0; index < count; ++index)
            bits |= std::uint64_t{table[from[index]] != kCopy} << index;
        if (count < 64)
            bits |= std::uint64_t{1} << count;
        marks[word] = bits;
    }
    return marks[0];
}

#ifdef __SSE2__
// Marks 16 bytes at once: below 0x20 or not ASCII (both below 0x20 as signed bytes), "&", "<",
// ">", the separator, and with `kQuotes` the quotation mark. Some of them are plain after all (a
// tab, a Windows-1252 letter); the escaping has the last word on those.
template <bool kQuotes> inline unsigned specialBytesOf16(const unsigned char* from, __m128i separator)
{
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i low = _mm_cmplt_epi8(chunk, _mm_set1_epi8(0x20));
    const __m128i markup = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('&')), _mm_cmpeq_epi8(chunk, _mm_set1_epi8('<'))),
        _mm_cmpeq_epi8(chunk, _mm_set1_epi8('>')));
    __m128i special = _mm_or_si128(_mm_or_si128(low, markup), _mm_cmpeq_epi8(chunk, separator));
    if constexpr (kQuotes)
        special = _mm_or_si128(special, _mm_cmpeq_epi8(chunk, _mm_set1_epi8('"')));
    return static_cast<unsigned>(_mm_movemask_epi8(special));
}

// Reads up to 16 bytes past the end of the line (lines come with slack behind them).
template <bool kQuotes>
[[gnu::always_inline]] inline std::uint64_t
markSpecialBytesVector(const unsigned char* line, std::size_t length, unsigned char separator,
                       std::uint64_t* marks)
{
    const __m128i separators = _mm_set1_epi8(static_cast<char>(separator));
    const auto marksOf = [&](std::size_t word, std::size_t blocks) {
        std::uint64_t bits = 0;
        for (std::size_t block = 0; block < blocks; ++block)
            bits |= std::uint64_t{specialBytesOf16<kQuotes>(line + word * 64 + block * 16, separators)}
                    << (block * 16);
        return bits;
    };
    // The words do not depend on each other, so the processor works on several at once.
    const std::size_t lastWord = length / 64;
    for (std::size_t word = 0; word < lastWord; ++word)
        marks[word] = marksOf(word, 4);
    // The last word only from the blocks that hold part of the line; what lies behind it is cut off.
    const std::size_t rest = length % 64;
    const std::uint64_t inLine = (std::uint64_t{1} << rest) - 1;
    const std::uint64_t last = (marksOf(lastWord, rest / 16 + 1) & inLine) | (std::uint64_t{1} << rest);
    marks[lastWord] = last;
    return lastWord == 0 ? last : marks[0];
}

// The same as specialBytesOf16, for 32 bytes with AVX2.
template <bool kQuotes>
[[gnu::target("avx2"), gnu::always_inline]] inline std::uint64_t specialBytesOf32(const unsigned char* from,
                                                                                  __m256i separator)
{
    const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    const __m256i low = _mm256_cmpgt_epi8(_mm256_set1_epi8(0x20), chunk);
    const __m256i markup = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(chunk, _mm256_set1_epi8('&')),
                                                           _mm256_cmpeq_epi8(chunk, _mm256_set1_epi8('<'))),
                                           _mm256_cmpeq_epi8(chunk, _mm256_set1_epi8('>')));
    __m256i special = _mm256_or_si256(_mm256_or_si256(low, markup), _mm256_cmpeq_epi8(chunk, separator));
    if constexpr (kQuotes)
        special = _mm256_or_si256(special, _mm256_cmpeq_epi8(chunk, _mm256_set1_epi8('"')));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(special));
}

// The same as markSpecialBytesVector with AVX2; reads up to 32 bytes past the end of the line.
template <bool kQuotes>
[[gnu::target("avx2")]] inline std::uint64_t
markSpecialBytesAvx2Inline(const unsigned char* line, std::size_t length, unsigned char separator,
                           std::uint64_t* marks)
{
    const __m256i separators = _mm256_set1_epi8(static_cast<char>(separator));
    const std::size_t lastWord = length / 64;
    for (std::size_t word = 0; word < lastWord; ++word) {
        const unsigned char* const from = line + word * 64;
        marks[word] = specialBytesOf32<kQuotes>(from, separators) |
                      specialBytesOf32<kQuotes>(from + 32, separators) << 32;
    }
    const std::size_t rest = length % 64;
    const unsigned char* const from = line + lastWord * 64;
    std::uint64_t bits = specialBytesOf32<kQuotes>(from, separators);
    if (rest >= 32)
        bits |= specialBytesOf32<kQuotes>(from + 32, separators) << 32;
    const std::uint64_t last = (bits & ((std::uint64_t{1} << rest) - 1)) | (std::uint64_t{1} << rest);
    marks[lastWord] = last;
    return lastWord == 0 ? last : marks[0];
}

// The same, called from code built for any processor.
template <bool kQuotes>
[[gnu::target("avx2"), gnu::noinline]] std::uint64_t
markSpecialBytesAvx2(const unsigned char* line, std::size_t length, unsigned char separator,
                     std::uint64_t* marks)
{
    return markSpecialBytesAvx2Inline<kQuotes>(line, length, separator, marks);
}
#endif

// Walks over the marks of a line in order. The word being read is held by value, so that a
// short line's marks stay in a register while its fields are written.
class MarkWalk {
public:
    // `first` is marks[0].
    MarkWalk(const std::uint64_t* marks, std::uint64_t first)
        : m_marks(marks)
        , m_bits(first)
    {
    }

    // The position of the next mark.
    std::size_t next()
    {
        while (m_bits == 0)
            advance();
        return m_base + static_cast<std::size_t>(std::countr_zero(m_bits));
    }
    // Leaves the next mark behind.
    void pass() { m_bits &= m_bits - 1; }
    // Leaves every mark before `position` behind.
    void skipTo(std::size_t position)
    {
        while (position >= m_base + 64)
            advance();
        m_bits &= ~std::uint64_t{0} << (position - m_base);
    }

private:
    void advance()
    {
        m_base += 64;
        m_bits = *++m_marks;
    }

    const std::uint64_t* m_marks;
    std::uint64_t m_bits;
    std::size_t m_base = 0;  // the position of the word's first byte
};

// Escaping.

// Copies a plain run. Up to 32 bytes move as one fixed block, which is quicker than a call for
// the short runs between marks: `out` has room and `from` readable bytes behind the run.
inline char* copyRun(char* out, const unsigned char* from, std::size_t size)
{
    if (size <= 16)
        std::memcpy(out, from, 16);
    else if (size <= 32)
        std::memcpy(out, from, 32);
    else
        std::memcpy(out, from, size);
    return out + size;
}

// Writes the escaped form of the marked byte at `at` of `text` (with the rest of its UTF-8
// sequence) and moves `at` past it; false when the bytes there are not UTF-8. `out` needs 8 bytes
// of room. A marked byte is usually markup or a control character: those take one fixed move
// from the replacement table and no branch on which byte it was, which the processor could not
// predict in text where "&", "<" and letters beyond ASCII mix.
[[gnu::always_inline]] inline bool escapeMarkedByte(char*& out, const unsigned char* text, std::size_t& at,
                                                    std::size_t end, const ByteReplacement* replacements)
{
    const unsigned char byte = text[at];
    const ByteReplacement& replacement = replacements[byte];
    if (replacement.size != ByteReplacement::kSequence) {
        std::memcpy(out, &replacement, sizeof replacement);
        out += replacement.size;
        ++at;
        return true;
    }
    const int sequence =
        utf8SequenceLength(std::string_view(reinterpret_cast<const char*>(text + at), end - at));
    if (sequence == 0)
        return false;
    // U+FFFE and U+FFFF are no characters XML allows.
    if (!(sequence == 3 && byte == 0xEF && text[at + 1] == 0xBF && text[at + 2] >= 0xBE)) {
        std::memcpy(out, text + at, static_cast<std::size_t>(sequence));
        out += sequence;
    }
    at += static_cast<std::size_t>(sequence);
    return true;
}

// Walking the fields.

enum class FieldEnd { Separator, Text, NotUtf8, OpenQuote };

// For text that no byte ends early (a field split beforehand, a quoted value): no byte equals it.
constexpr int kNoSeparator = -1;

// Writes the field that starts at `at` of `text`, escaped, up to the separator that ends it or
// the end of the text (`end`, where the marks end too), and moves `at` past both.
[[gnu::always_inline]] inline FieldEnd writeField(char*& out, const unsigned char* text, std::size_t& at,
                                                  std::size_t end, MarkWalk& marks,
                                                  const ByteReplacement* replacements, int separator)
{
    for (;;) {
        const std::size_t mark = marks.next();
        out = copyRun(out, text + at, mark - at);
        if (mark == end) {
            at = end;
            return FieldEnd::Text;
        }
        marks.pass();
        if (text[mark] == separator) {
            at = mark + 1;
            return FieldEnd::Separator;
        }
        at = mark;
        if (!escapeMarkedByte(out, text, at, end, replacements))
            return FieldEnd::NotUtf8;
        if (at > mark + 1)
            marks.skipTo(at);  // the rest of a UTF-8 sequence is marked too
    }
}

// The same for a field of a quoted line, whose quotation marks are marked too: a field that
// begins with a quote runs to the next quote that is not doubled (separators inside are text,
// "" stands for one quote), and what follows the closing quote up to the separator is appended
// as it stands, a quote there being an ordinary character. OpenQuote when the line ends inside
// the quotes: the value goes on past the line.
[[gnu::always_inline]] inline FieldEnd writeQuotedField(char*& out, const unsigned char* text,
                                                        std::size_t& at, std::size_t end, MarkWalk& marks,
                                                        const ByteReplacement* replacements, int separator)
{
    if (at < end && text[at] == '"') {
        marks.skipTo(++at);
        for (;;) {
            const std::size_t mark = marks.next();
            out = copyRun(out, text + at, mark - at);
            if (mark == end)
                return FieldEnd::OpenQuote;
            marks.pass();
            if (text[mark] == '"') {
                at = mark + 1;
                if (at < end && text[at] == '"') {
                    *out++ = '"';
                    marks.skipTo(++at);
                    continue;
                }
                break;
            }
            at = mark;
            if (!escapeMarkedByte(out, text, at, end, replacements))
                return FieldEnd::NotUtf8;
            if (at > mark + 1)
                marks.skipTo(at);
        }
        // Most often the separator follows the closing quote at once.
        if (at < end && text[at] == separator) {
            marks.skipTo(++at);
            return FieldEnd::Separator;
        }
    }
    return writeField(out, text, at, end, marks, replacements, separator);
}

// Copies a piece of markup. Short ones move as one fixed block; the padding behind each piece
// makes that safe.
inline char* copyMarkup(char* out, const char* text, std::size_t size)
{
    if (size <= kPadding)
        std::memcpy(out, text, kPadding);
    else
        std::memcpy(out, text, size);
    return out + size;
}

}  // namespace

void RowWriter::prepare(ColumnNames columnNames, const std::string& rowTag, std::string separator,
                        TextEncoding encoding)
{
    // The files of a run mostly share their layout, and often their columns: the tables and the
    // markup are made again only when what they are made from differs from the last file's.
    const bool sameTables = m_tablesMade && encoding == m_encoding && separator == m_separator;
    const bool sameMarkup = m_markupMade && rowTag == m_markupRowTag && columnNames.count == m_names.count &&
                            columnNames.numbered == m_names.numbered && columnNames.text == m_names.text;
    m_tablesMade = sameTables;
    m_markupMade = sameMarkup;
    m_encoding = encoding;
    m_separator = std::move(separator);
    m_names = std::move(columnNames);
    m_longRows = 0;
    if (!sameTables) {
        makeTables();
        m_tablesMade = true;
    }
    if (!sameMarkup) {
        for (int layout = 0; layout < 2; ++layout) {
            m_rowOpen[layout] = layout == 1 ? " <" + rowTag + ">\r\n" : "";
            m_rowClose[layout] = layout == 1 ? " </" + rowTag + ">\r\n" : "";
        }
        buildPieces(rowTag);
        m_markupRowTag = rowTag;
        m_markupMade = true;
    }
}

void RowWriter::makeTables()
{
    const TextEncoding encoding = m_encoding;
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
    // What the escaping writes for each byte; it only follows the table. A separator byte reaches
    // the escaping only inside a quoted value, where it is text like any other: its replacement is
    // made before it is marked as the separator below (a control character used as the separator
    // is dropped there, "&" escaped).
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
        default:  // kCopy and kLineFeed
            break;
        }
    }
    // A one-byte separator is found by the same scan that escapes (a byte of a UTF-8 sequence
    // is never one on its own, so in UTF-8 only ASCII separators take this way).
    const auto separatorByte = m_separator.empty() ? 0 : static_cast<unsigned char>(m_separator[0]);
    m_singleByteSeparator =
        m_separator.size() == 1 && (encoding == TextEncoding::Windows1252 || separatorByte < 0x80);
    if (m_singleByteSeparator)
        m_table[separatorByte] = kSeparator;
    m_quotedTable = m_table;
    if (m_quotedTable['"'] == kCopy)
        m_quotedTable['"'] = kQuote;
    // Any byte will do when there is no one-byte separator: "&" is looked at anyway.
    m_separatorByte = m_singleByteSeparator ? separatorByte : static_cast<unsigned char>('&');

    m_marks.resize(kLongLine / 64 + 2);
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
    std::vector<std::string> texts[2];
    for (int layout = 0; layout < 2; ++layout) {
        const std::string& rowOpen = m_rowOpen[layout];
        const std::string& rowClose = m_rowClose[layout];
        const std::string indent = layout == 1 ? "  " : " ";
        if (names.empty()) {
            texts[layout].push_back(rowOpen + rowClose);
        } else {
            texts[layout].push_back(rowOpen + indent + "<" + names[0] + ">");
            for (std::size_t column = 1; column < names.size(); ++column)
                texts[layout].push_back("</" + names[column - 1] + ">\r\n" + indent + "<" + names[column] +
                                        ">");
            texts[layout].push_back("</" + names.back() + ">\r\n" + rowClose);
        }
        for (const std::string& text : texts[layout])
            m_markupPerRow[layout] += text.size() + kPadding;
    }
    // Room for all of it at once, so that the pieces' addresses stay.
    m_markup.reserve(m_markupPerRow[0] + m_markupPerRow[1]);
    for (int layout = 0; layout < 2; ++layout) {
        for (const std::string& text : texts[layout]) {
            m_pieces[layout].push_back({m_markup.data() + m_markup.size(), text.size()});
            m_markup.insert(m_markup.end(), text.begin(), text.end());
            m_markup.insert(m_markup.end(), kPadding, '\0');
        }
    }
}

std::size_t RowWriter::columnCount() const
{
    return m_names.count == ColumnNames::kOpenEnded ? m_openColumns : m_names.count;
}

template <bool kQuotes, bool kAvx2>
[[gnu::always_inline]] inline std::uint64_t RowWriter::markSpecialBytes(const unsigned char* text,
                                                                        std::size_t length)
{
#ifdef __SSE2__
    if constexpr (kAvx2)
        return markSpecialBytesAvx2Inline<kQuotes>(text, length, m_separatorByte, m_marks.data());
    if (m_scan == ByteScan::Avx2)
        return markSpecialBytesAvx2<kQuotes>(text, length, m_separatorByte, m_marks.data());
    if (m_scan == ByteScan::Sse2)
        return markSpecialBytesVector<kQuotes>(text, length, m_separatorByte, m_marks.data());
#endif
    return markSpecialBytesPortable(text, length, kQuotes ? m_quotedTable : m_table, m_marks.data());
}

bool RowWriter::write(XmlWriter& writer, std::string_view line, bool rowTags, YieldPlaces& places)
{
#ifdef __SSE2__
    if (m_scan == ByteScan::Avx2)
        return writeAvx2(writer, line, rowTags, places);
#endif
    return writeRow<false>(writer, line, rowTags, places);
}

#ifdef __SSE2__
// The whole row built for AVX2: the scan is inlined, and markup and runs move 32 bytes at once.
[[gnu::target("avx2"), gnu::flatten]] bool RowWriter::writeAvx2(XmlWriter& writer, std::string_view line,
                                                                bool rowTags, YieldPlaces& places)
{
    return writeRow<true>(writer, line, rowTags, places);
}
#endif

template <bool kAvx2>
inline bool RowWriter::writeRow(XmlWriter& writer, std::string_view line, bool rowTags, YieldPlaces& places)
{
    const int layout = rowTags ? 1 : 0;
    const std::size_t worst = line.size() * kMaxGrowth + m_markupPerRow[layout] + kPadding;
    if (!m_singleByteSeparator || line.size() > kLongLine || m_pieces[layout].empty() ||
        worst > XmlWriter::kCapacity) {
        startRow(writer, rowTags, places);
        return writePart(writer, line, true, places) != std::string_view::npos;
    }

    const auto* text = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t end = line.size();
    char* out = writer.reserve(worst);
    MarkWalk marks(m_marks.data(), markSpecialBytes<false, kAvx2>(text, end));
    // Held in locals: the compiler must assume that every byte written to `out` may change a
    // member, and would otherwise load them again after each one.
    const Piece* piece = m_pieces[layout].data();
    const Piece* const rowClosing = piece + m_pieces[layout].size() - 1;
    const ByteReplacement* replacements = m_replacements.data();
    const int separator = m_separatorByte;
    // One place per element; when no pause falls inside the row they are passed in one step.
    const bool passEach = !places.passMany(static_cast<int>(rowClosing - piece));

    std::size_t at = 0;
    FieldEnd fieldEnd = FieldEnd::Separator;
    // An element for each field, while there are both.
    for (; piece != rowClosing && fieldEnd == FieldEnd::Separator; ++piece) {
        if (passEach)
            places.pass();
        out = copyMarkup(out, piece->text, piece->size);
        fieldEnd = writeField(out, text, at, end, marks, replacements, separator);
        if (fieldEnd == FieldEnd::NotUtf8)
            return false;
    }
    // Empty elements for the columns that the line has no fields for.
    for (; piece != rowClosing; ++piece) {
        if (passEach)
            places.pass();
        out = copyMarkup(out, piece->text, piece->size);
    }
    out = copyMarkup(out, rowClosing->text, rowClosing->size);
    writer.commit(out);
    if (fieldEnd == FieldEnd::Separator) {
        ++m_longRows;
        // Fields beyond the columns are not written, but they too decide the encoding.
        if (m_encoding == TextEncoding::Utf8)
            return isValidUtf8(line.substr(at));
    }
    return true;
}

RowWriter::QuotedLine RowWriter::writeQuoted(XmlWriter& writer, std::string_view line, bool rowTags,
                                             YieldPlaces& places)
{
#ifdef __SSE2__
    if (m_scan == ByteScan::Avx2)
        return writeQuotedAvx2(writer, line, rowTags, places);
#endif
    return writeQuotedRow<false>(writer, line, rowTags, places);
}

#ifdef __SSE2__
[[gnu::target("avx2"), gnu::flatten]] RowWriter::QuotedLine
RowWriter::writeQuotedAvx2(XmlWriter& writer, std::string_view line, bool rowTags, YieldPlaces& places)
{
    return writeQuotedRow<true>(writer, line, rowTags, places);
}
#endif

template <bool kAvx2>
inline RowWriter::QuotedLine RowWriter::writeQuotedRow(XmlWriter& writer, std::string_view line, bool rowTags,
                                                       YieldPlaces& places)
{
    const int layout = rowTags ? 1 : 0;
    const std::size_t worst = line.size() * kMaxGrowth + m_markupPerRow[layout] + kPadding;
    if (!m_singleByteSeparator || m_separatorByte == '"' || line.size() > kLongLine ||
        m_pieces[layout].empty() || worst > XmlWriter::kCapacity)
        return QuotedLine::GoesOn;

    const auto* text = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t end = line.size();
    char* out = writer.reserve(worst);
    MarkWalk marks(m_marks.data(), markSpecialBytes<true, kAvx2>(text, end));
    const Piece* piece = m_pieces[layout].data();
    const Piece* const rowClosing = piece + m_pieces[layout].size() - 1;
    const ByteReplacement* replacements = m_replacements.data();
    const int separator = m_separatorByte;

    std::size_t at = 0;
    FieldEnd fieldEnd = FieldEnd::Separator;
    for (; piece != rowClosing && fieldEnd == FieldEnd::Separator; ++piece) {
        out = copyMarkup(out, piece->text, piece->size);
        fieldEnd = writeQuotedField(out, text, at, end, marks, replacements, separator);
    }
    // Fields beyond the columns are not written, but they too decide the encoding, and whether
    // the record ends with the line: they are escaped into the room behind and dropped.
    const bool longRow = fieldEnd == FieldEnd::Separator;
    for (char* dropped = out; fieldEnd == FieldEnd::Separator;)
        fieldEnd = writeQuotedField(dropped, text, at, end, marks, replacements, separator);
    if (fieldEnd == FieldEnd::NotUtf8)
        return QuotedLine::NotUtf8;
    if (fieldEnd == FieldEnd::OpenQuote)
        return QuotedLine::GoesOn;  // nothing committed, nothing passed
    for (; piece != rowClosing; ++piece)
        out = copyMarkup(out, piece->text, piece->size);
    out = copyMarkup(out, rowClosing->text, rowClosing->size);
    writer.commit(out);
    if (longRow)
        ++m_longRows;
    // One place per element, as a row written field by field passes them.
    const int elements = static_cast<int>(m_pieces[layout].size() - 1);
    if (!places.passMany(elements)) {
        for (int element = 0; element < elements; ++element)
            places.pass();
    }
    return QuotedLine::Written;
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
        writer.append(std::string_view(pieces[column].text, pieces[column].size));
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
    m_valueBytes = 0;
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
    countValueBytes(text.size());
    writeEscaped(writer, text);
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
            m_valueBytes = 0;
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
    if (m_column >= columns && m_names.count != ColumnNames::kOpenEnded)
        ++m_longRows;
    for (std::size_t column = m_column + 1; column < columns; ++column) {
        places.pass();
        writeMarkup(writer, column);
    }
    writeMarkup(writer, columns);
}

void RowWriter::writeEscaped(XmlWriter& writer, std::string_view text)
{
    // A piece at a time, so that the marks and the room a piece needs stay bounded; a piece
    // never cuts a UTF-8 sequence.
    while (text.size() > kLongLine) {
        std::size_t end = kLongLine;
        while (m_encoding == TextEncoding::Utf8 && end < text.size() &&
               (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
        writeEscapedPiece(writer, text.substr(0, end));
        text.remove_prefix(end);
    }
    if (!text.empty())
        writeEscapedPiece(writer, text);
}

void RowWriter::writeEscapedPiece(XmlWriter& writer, std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    MarkWalk marks(m_marks.data(), markSpecialBytes<false>(bytes, text.size()));
    char* out = writer.reserve(text.size() * kMaxGrowth + kPadding);
    std::size_t at = 0;
    // The text is valid and no separator ends it: this reaches its end.
    writeField(out, bytes, at, text.size(), marks, m_replacements.data(), kNoSeparator);
    writer.commit(out);
}

void RowWriter::appendMarkup(XmlWriter& writer, bool rowTags, std::size_t index)
{
    m_layout = rowTags ? 1 : 0;
    if (index == 0)
        m_nameAt = 0;
    m_valueBytes = 0;
    writeMarkup(writer, index);
}

void RowWriter::appendOpenEndedMarkup(XmlWriter& writer, bool rowTags, std::size_t index)
{
    m_openColumns = index + 1;
    appendMarkup(writer, rowTags, index);
}

void RowWriter::appendValue(XmlWriter& writer, std::string_view value, bool slackBehind)
{
    countValueBytes(value.size());
    if (slackBehind) {
        writeEscaped(writer, value);
        return;
    }
    // The scans read up to 32 bytes past the end of what they escape, which `value` need not
    // have: its last bytes (at most 32 and the rest of a sequence cut there) are escaped from a
    // copy with room behind it.
    constexpr std::size_t kScanReach = 32;
    std::size_t inPlace = value.size() - std::min(value.size(), kScanReach + 3);
    while (m_encoding == TextEncoding::Utf8 && inPlace < value.size() &&
           (static_cast<unsigned char>(value[inPlace]) & 0xC0) == 0x80)
        ++inPlace;
    writeEscaped(writer, value.substr(0, inPlace));
    const std::string_view last = value.substr(inPlace);
    std::array<char, 3 * kScanReach> tail{};
    std::memcpy(tail.data(), last.data(), last.size());
    writeEscaped(writer, std::string_view(tail.data(), last.size()));
}

}  // namespace delimora
