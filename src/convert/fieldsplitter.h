#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace delimora {

// Receives the records of a file as a FieldSplitter finds them.
class FieldSink {
public:
    virtual ~FieldSink() = default;
    virtual void beginRecord() = 0;
    // Field `index` (from 0) of the current record starts at `at`, in the line being split.
    virtual void beginField(std::size_t index, const char* at) = 0;
    // A piece of the current field's value, as it stands in the line being split (or that
    // line's end, inside quotes).
    virtual void text(std::string_view piece) = 0;
    virtual void endRecord(std::size_t fields) = 0;
};

// Splits lines into records and fields, line by line, so that memory stays that of one line.
//
// Plain: a line is one record, split at every occurrence of the separator; an empty line is no
// record. Quoted: a field that begins with `"` runs to the next `"` that is not doubled, and
// separators and line ends inside it are part of the value (a record may span lines); `""`
// inside stands for one `"`; text after the closing quote is appended as it stands; a `"`
// anywhere else is an ordinary character. A quote that never closes runs to the end of the
// file.
//
//   FieldSplitter splitter(",", true);
//   while (reader.next(line)) splitter.feed(line, reader.lineEndLength(), sink);
//   splitter.finish(sink);
class FieldSplitter {
public:
    // `utf8`: columns count characters of UTF-8, else bytes.
    void start(std::string separator, bool quoted, bool utf8 = true);

    // One line, with its line end (`lineEndLength` bytes) right behind it.
    void feed(std::string_view line, std::size_t lineEndLength, FieldSink& sink);
    // A piece of a plain (unquoted) line that comes in parts: `lineEnds` is false for a piece
    // the line goes on after. The caller cuts pieces where no separator and no UTF-8 character
    // is cut (as RowWriter::writePart uses them); an empty piece is allowed.
    void feedPart(std::string_view piece, bool lineEnds, FieldSink& sink);
    // A line the caller split itself (one that holds no quote, outside quotes): only counted.
    void skip(std::string_view line)
    {
        ++m_lineNumber;
        m_line = line;
    }
    // After the last line: ends a record that an unclosed quote left open.
    void finish(FieldSink& sink);

    bool inQuotes() const { return m_inQuotes; }
    // False when no field of `line`, split outside quotes, begins with a quote: the line then
    // splits as a plain line does. (A quote right behind any occurrence of the separator counts,
    // so the answer errs only towards true.)
    bool opensQuote(std::string_view line) const;
    bool quoted() const { return m_quoted; }
    // The line being split (of a line in parts, the piece being split) and its number (from 1).
    std::string_view line() const { return m_line; }
    // The column (in characters, from 1) of `at`, a position in line().
    std::uint64_t columnOf(const char* at) const;
    std::uint64_t lineNumber() const { return m_lineNumber; }
    // Where the quote that never closed opened: its line and column; line 0 for none.
    std::uint64_t unclosedQuoteLine() const { return m_unclosed ? m_quoteLine : 0; }
    std::uint64_t unclosedQuoteColumn() const { return m_quoteColumn; }

private:
    const char* beginField(const char* at, const char* end, FieldSink& sink);
    const char* findSeparator(const char* from, const char* end) const;

    std::string m_separator;
    bool m_quoted = false;
    bool m_inQuotes = false;
    bool m_unclosed = false;
    std::size_t m_field = 0;
    std::string_view m_line;
    std::uint64_t m_lineNumber = 0;
    std::uint64_t m_quoteLine = 0;
    std::size_t m_quoteOffset = 0;
    std::uint64_t m_quoteColumn = 0;
    bool m_utf8 = true;
    // A line in parts: the characters of its pieces before the current one.
    bool m_inLine = false;
    std::uint64_t m_columnsBefore = 0;
};

}  // namespace delimora
