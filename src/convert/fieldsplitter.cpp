/*
 * Splits delimited text into records and fields for a FieldSink, holding no bytes of a line beyond
 * the call that gets it. start resets the state for a file. Each line then goes to feed, to
 * feedPart in pieces (plain lines only) or to skip, and finish ends a record that an unclosed
 * quote left open. The record in progress, the current field, the line number and where a quote
 * opened are members these calls share, so a quoted value can run on from one feed to the next.
 */
#include "convert/fieldsplitter.h"

#include <cstring>

namespace delimora {

void FieldSplitter::start(std::string separator, bool quoted, bool utf8)
{
    // Every member is reset, so one splitter can serve file after file; otherwise an earlier
    // file's unclosed quote would still be reported.
    m_utf8 = utf8;
    m_quoteColumn = 0;
    m_separator = std::move(separator);
    m_quoted = quoted;
    m_inQuotes = false;
    m_unclosed = false;
    m_field = 0;
    m_line = {};
    m_lineNumber = 0;
    m_quoteLine = 0;
    m_quoteOffset = 0;
    m_inLine = false;
    m_columnsBefore = 0;
}

std::uint64_t FieldSplitter::columnOf(const char* at) const
{
    // Counting starts after the characters of earlier pieces of the same line. With UTF-8,
    // continuation bytes (10xxxxxx) start no character: in "éx!" at the '!', C3 counts, A9 does
    // not and 'x' counts, giving column 3.
    std::uint64_t column = m_columnsBefore + 1;
    for (const char* p = m_line.data(); p < at; ++p) {
        if (!m_utf8 || (static_cast<unsigned char>(*p) & 0xC0) != 0x80)
            ++column;
    }
    return column;
}

void FieldSplitter::feedPart(std::string_view piece, bool lineEnds, FieldSink& sink)
{
    if (!m_inLine) {
        ++m_lineNumber;
        m_columnsBefore = 0;
    }
    m_line = piece;
    const char* position = piece.data();
    const char* const end = position + piece.size();
    if (!m_inLine) {
        if (piece.empty() && lineEnds)
            return;  // an empty line is no record
        sink.beginRecord();
        m_field = 0;
        sink.beginField(m_field, position);
    }
    for (;;) {
        const char* separator = findSeparator(position, end);
        if (separator > position)
            sink.text(std::string_view(position, static_cast<std::size_t>(separator - position)));
        if (separator == end)
            break;
        ++m_field;
        position = separator + m_separator.size();
        sink.beginField(m_field, position);
    }
    // When the line goes on, the record and its last field stay open for the next piece. For a
    // first ASCII piece "ab,c", columnOf(end) is 0 + 1 + 4 = 5, so the next piece starts at column
    // 5.
    m_inLine = !lineEnds;
    if (lineEnds) {
        sink.endRecord(m_field + 1);
    } else {
        // The piece's bytes are gone by the next call: its characters are counted now.
        m_columnsBefore = columnOf(end) - 1;
    }
}

const char* FieldSplitter::findSeparator(const char* from, const char* end) const
{
    if (m_separator.empty())
        return end;
    const auto length = static_cast<std::size_t>(end - from);
    if (m_separator.size() == 1) {
        const void* found = std::memchr(from, m_separator[0], length);
        return found ? static_cast<const char*>(found) : end;
    }
    const std::size_t found = std::string_view(from, length).find(m_separator);
    return found == std::string_view::npos ? end : from + found;
}

bool FieldSplitter::opensQuote(std::string_view line) const
{
    if (!line.empty() && line[0] == '"')
        return true;  // the first field: in files that quote every value, each line
    const std::size_t separatorSize = m_separator.size();
    // A quote counts only right behind the separator's bytes. Once `at` reaches the end, memchr
    // searches zero bytes and returns null.
    for (std::size_t at = 0;;) {
        const auto* quote = static_cast<const char*>(std::memchr(line.data() + at, '"', line.size() - at));
        if (quote == nullptr)
            return false;
        const auto position = static_cast<std::size_t>(quote - line.data());
        if (position == 0 || (separatorSize > 0 && position >= separatorSize &&
                              line.compare(position - separatorSize, separatorSize, m_separator) == 0))
            return true;
        at = position + 1;
    }
}

const char* FieldSplitter::beginField(const char* at, const char* end, FieldSink& sink)
{
    sink.beginField(m_field, at);
    // The sink is told the field starts at the quote, but the value starts past it. The quote's
    // byte offset is kept so that its column can be worked out while the line is still at hand.
    if (m_quoted && at < end && *at == '"') {
        m_inQuotes = true;
        m_quoteLine = m_lineNumber;
        m_quoteOffset = static_cast<std::size_t>(at - m_line.data());
        return at + 1;
    }
    return at;
}

void FieldSplitter::feed(std::string_view line, std::size_t lineEndLength, FieldSink& sink)
{
    ++m_lineNumber;
    m_line = line;
    m_columnsBefore = 0;
    const char* position = line.data();
    const char* const end = position + line.size();
    // Inside quotes this line continues the previous record, so no new record begins, and an empty
    // line still adds its line end below.
    if (!m_inQuotes) {
        if (line.empty())
            return;
        sink.beginRecord();
        m_field = 0;
        position = beginField(position, end, sink);
    }
    for (;;) {
        if (m_inQuotes) {
            const auto* quote = static_cast<const char*>(
                std::memchr(position, '"', static_cast<std::size_t>(end - position)));
            if (quote == nullptr) {
                if (m_quoteLine == m_lineNumber) {
                    // The value goes on past its line: where it opened may be asked for later,
                    // when the line is gone.
                    m_quoteColumn = 1;
                    for (std::size_t at = 0; at < m_quoteOffset; ++at) {
                        if (!m_utf8 || (static_cast<unsigned char>(line[at]) & 0xC0) != 0x80)
                            ++m_quoteColumn;
                    }
                }
                if (position < end)
                    sink.text(std::string_view(position, static_cast<std::size_t>(end - position)));
                // The line end is part of the quoted value. Returning without endRecord leaves the
                // record open for the next feed.
                if (lineEndLength > 0)
                    sink.text(std::string_view(end, lineEndLength));
                return;
            }
            if (quote > position)
                sink.text(std::string_view(position, static_cast<std::size_t>(quote - position)));
            // A doubled quote gives one quote. For the field `"b,""c"d` the value gets `b,`, then
            // `"`, then `c`; the next quote closes the value, and the `d` behind it is appended
            // below, giving b,"cd.
            if (quote + 1 < end && quote[1] == '"') {
                sink.text(std::string_view(quote, 1));
                position = quote + 2;
                continue;
            }
            m_inQuotes = false;
            position = quote + 1;
        }
        // Unquoted text, or what follows a closing quote: up to the separator.
        const char* separator = findSeparator(position, end);
        if (separator > position)
            sink.text(std::string_view(position, static_cast<std::size_t>(separator - position)));
        if (separator == end) {
            sink.endRecord(m_field + 1);
            return;
        }
        ++m_field;
        position = beginField(separator + m_separator.size(), end, sink);
    }
}

void FieldSplitter::finish(FieldSink& sink)
{
    if (!m_inQuotes)
        return;
    m_inQuotes = false;
    // This is kept so that unclosedQuoteLine reports m_quoteLine; m_quoteColumn was set when the
    // opening line ended without a closing quote.
    m_unclosed = true;
    sink.endRecord(m_field + 1);
}

}  // namespace delimora
