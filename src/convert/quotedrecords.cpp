#include "convert/transform.h"

#include "platform/nametext.h"

namespace delimora {

namespace {

// The fields of the first record, for the column names (or the first row).
class RecordCollector final : public FieldSink {
public:
    void beginRecord() override { fields.clear(); }
    void beginField(std::size_t, const char*) override { fields.emplace_back(); }
    void text(std::string_view piece) override { fields.back().append(piece); }
    void endRecord(std::size_t) override { complete = true; }
    std::vector<std::string> fields;
    bool complete = false;
};

}  // namespace

// Writes the rows of quoted records as the splitter finds them, piece by piece.
class TextToXml::QuotedRows final : public FieldSink {
public:
    QuotedRows(TextToXml& transform, XmlWriter& writer)
        : m_transform(transform)
        , m_writer(writer)
        , m_columns(transform.m_rows->columnCount())
    {
    }
    void beginRecord() override { m_rowTags = m_transform.m_rowTags; }
    void beginField(std::size_t index, const char*) override
    {
        m_field = index;
        if (index < m_columns) {
            m_transform.pass();
            m_transform.m_rows->appendMarkup(m_writer, m_rowTags, index);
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
    }

private:
    TextToXml& m_transform;
    XmlWriter& m_writer;
    std::size_t m_columns;
    std::size_t m_field = 0;
    bool m_rowTags = true;
};

bool TextToXml::readFirstQuotedRecord(bool utf8, std::vector<std::string>& record, bool& haveRecord)
{
    // The first record may span lines; it is kept whole (it names the columns, or is the first
    // row when there is no header).
    std::string_view line;
    RecordCollector collector;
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

bool TextToXml::writeQuotedRecords(XmlWriter& writer, const std::vector<std::string>& firstRecord,
                                   bool haveFirstRecord, bool utf8, bool& anyDataLine)
{
    QuotedRows rows(*this, writer);
    if (!m_layout.headerRow && haveFirstRecord) {
        anyDataLine = true;
        rows.beginRecord();
        for (std::size_t index = 0; index < firstRecord.size(); ++index) {
            rows.beginField(index, nullptr);
            rows.text(firstRecord[index]);
        }
        rows.endRecord(firstRecord.size());
    }
    rows.m_fromLines = true;
    std::string_view line;
    while (nextLine(line)) {
        anyDataLine = true;
        pass();
        // Most lines open no quote: outside quotes they are split as plain lines are. Most
        // of the others close each quote they open, and are written whole as well.
        if (!m_splitter.inQuotes()) {
            if (!m_splitter.opensQuote(line)) {
                m_splitter.skip(line);
                if (!line.empty() && !m_rows->write(writer, line, m_rowTags, *this))
                    return false;
                continue;
            }
            const RowWriter::QuotedLine written = m_rows->writeQuoted(writer, line, m_rowTags, *this);
            if (written == RowWriter::QuotedLine::NotUtf8)
                return false;
            if (written == RowWriter::QuotedLine::Written) {
                m_splitter.skip(line);
                continue;
            }
        }
        if (utf8 && !isValidUtf8(line))
            return false;
        m_splitter.feed(line, m_reader.lineEndLength(), rows);
    }
    m_splitter.finish(rows);
    return true;
}

}  // namespace delimora
