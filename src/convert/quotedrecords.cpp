#include "convert/transform.h"

#include "platform/nametext.h"

#include <functional>

namespace delimora {

namespace {

// Of a column name, what makes the XML name and the report's account of it: every input
// character gives at least one byte of the name, and at most 4 bytes make a character, so this
// much of a longer name gives what all of it gives (cut at kMaxXmlNameLength); the report shows
// less.
constexpr std::size_t kNameBytesKept = 4 * kMaxXmlNameLength + 4;
static_assert(kNameBytesKept > (1 << 16) + 4, "the report's part of a name is kept");

// The fields of the first record, for the column names (or the first row). A name is kept only
// as far as it counts: a quote that opens the first line and runs on costs what it costs later.
class RecordCollector final : public FieldSink {
public:
    explicit RecordCollector(std::size_t kept)
        : m_kept(kept)
    {
    }
    void beginRecord() override { fields.clear(); }
    void beginField(std::size_t, const char*) override { fields.emplace_back(); }
    void text(std::string_view piece) override
    {
        std::string& field = fields.back();
        if (field.size() < m_kept)
            field.append(piece.substr(0, m_kept - field.size()));
    }
    void endRecord(std::size_t) override { complete = true; }
    std::vector<std::string> fields;
    bool complete = false;

private:
    std::size_t m_kept;
};

}  // namespace

// Writes the rows of quoted records as the splitter finds them, piece by piece.
class TextToXml::QuotedRows final : public FieldSink {
public:
    // `columnsCounted`: the columns are open-ended, and the first record counts them.
    QuotedRows(TextToXml& transform, XmlWriter& writer, const std::function<void()>& columnsCounted)
        : m_transform(transform)
        , m_writer(writer)
        , m_columns(transform.m_rows->columnCount())
        , m_columnsCounted(columnsCounted)
        , m_openEnded(static_cast<bool>(columnsCounted))
    {
    }
    void beginRecord() override { m_rowTags = m_transform.m_rowTags; }
    void beginField(std::size_t index, const char*) override
    {
        m_field = index;
        if (m_openEnded) {
            m_transform.pass();
            m_transform.m_rows->appendOpenEndedMarkup(m_writer, m_rowTags, index);
            m_columns = index + 1;
        } else if (index < m_columns) {
            m_transform.pass();
            m_transform.m_rows->appendMarkup(m_writer, m_rowTags, index);
        } else if (index == m_columns) {
            m_transform.m_rows->countLongRow();
        }
    }
    void text(std::string_view piece) override
    {
        if (m_field < m_columns)
            m_transform.m_rows->appendValue(m_writer, piece, m_fromLines);
    }
    // Pieces come from the reader's lines, which have slack behind them.
    bool m_fromLines = false;
    void endRecord(std::size_t fields) override
    {
        for (std::size_t index = fields; index < m_columns; ++index) {
            m_transform.pass();
            m_transform.m_rows->appendMarkup(m_writer, m_rowTags, index);
        }
        m_transform.m_rows->appendMarkup(m_writer, m_rowTags, m_columns);
        if (m_openEnded) {
            m_openEnded = false;
            m_columnsCounted();
        }
    }
    bool openEnded() const { return m_openEnded; }

private:
    TextToXml& m_transform;
    XmlWriter& m_writer;
    std::size_t m_columns;
    const std::function<void()>& m_columnsCounted;
    bool m_openEnded;
    std::size_t m_field = 0;
    bool m_rowTags = true;
};

bool TextToXml::readFirstQuotedRecord(bool utf8, std::vector<std::string>& record, bool& haveRecord)
{
    // The first record may span lines. Its names are kept as far as they count.
    std::string_view line;
    RecordCollector collector(kNameBytesKept);
    while (!collector.complete && nextLine(line)) {
        if (utf8 && !isValidUtf8(line))
            return false;
        m_splitter.feed(line, m_reader.lineEndLength(), collector);
    }
    m_splitter.finish(collector);
    haveRecord = collector.complete;
    record = std::move(collector.fields);
    return true;
}

bool TextToXml::writeQuotedRecords(XmlWriter& writer, bool utf8, bool& anyDataLine,
                                   const std::function<void()>& columnsCounted)
{
    QuotedRows rows(*this, writer, columnsCounted);
    rows.m_fromLines = true;
    // A line that starts outside quotes; false when it is not UTF-8 in a UTF-8 document.
    const auto writeLine = [&](std::string_view line) {
        // Most lines open no quote: they are split as plain lines are. Most of the others close
        // each quote they open, and are written whole as well.
        if (!m_splitter.opensQuote(line)) {
            m_splitter.skip(line);
            if (!line.empty() && !m_rows->write(writer, line, m_rowTags, *this))
                return false;
            checkLongRows(m_splitter.lineNumber(), line);
            return true;
        }
        const RowWriter::QuotedLine written = m_rows->writeQuoted(writer, line, m_rowTags, *this);
        if (written == RowWriter::QuotedLine::NotUtf8)
            return false;
        if (written == RowWriter::QuotedLine::Written) {
            m_splitter.skip(line);
            checkLongRows(m_splitter.lineNumber(), line);
            return true;
        }
        if (utf8 && !isValidUtf8(line))
            return false;
        m_splitter.feed(line, m_reader.lineEndLength(), rows);
        checkLongRows(m_splitter.lineNumber(), line);
        return true;
    };
    // The lines already read, many at once while each starts outside quotes and nothing else
    // needs a look at it (see writeWholeLines()).
    const bool batched = !m_report && m_comment.empty();
    bool failed = false;
    const auto writeWholeLine = [&](std::string_view line) {
        ++m_lineNumber;
        pass();
        if (!writeLine(line)) {
            failed = true;
            return false;
        }
        return !m_splitter.inQuotes();
    };
    std::string_view line;
    while (nextLine(line)) {
        anyDataLine = true;
        pass();
        if (rows.openEnded()) {
            // The first record counts the columns as it is written: each of its lines is split.
            if (utf8 && !isValidUtf8(line))
                return false;
            m_splitter.feed(line, m_reader.lineEndLength(), rows);
            continue;
        }
        if (m_splitter.inQuotes()) {
            if (utf8 && !isValidUtf8(line))
                return false;
            m_splitter.feed(line, m_reader.lineEndLength(), rows);
            checkLongRows(m_splitter.lineNumber(), line);
        } else if (!writeLine(line)) {
            return false;
        }
        if (batched && !m_splitter.inQuotes() && m_lineNumber >= m_layout.skipLines) {
            m_reader.forWholeLines(writeWholeLine);
            if (failed)
                return false;
        }
    }
    m_splitter.finish(rows);
    checkLongRows(m_splitter.lineNumber(), {});
    return true;
}

}  // namespace delimora
