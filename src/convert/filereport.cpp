#include "convert/filereport.h"

#include "platform/nametext.h"

#include <cstring>

namespace delimora {

ReportingSink::ReportingSink(FileReport& report, const FieldSplitter& splitter, TextEncoding encoding,
                             std::string_view rootNameUtf8, std::string rowNameUtf8,
                             std::vector<std::string> columnNamesUtf8, std::size_t numberedColumns,
                             bool skipFirstRecord, const bool& rowTags)
    : m_report(report)
    , m_splitter(splitter)
    , m_encoding(encoding)
    , m_rowName(std::move(rowNameUtf8))
    , m_columnNames(std::move(columnNamesUtf8))
    , m_numbered(m_columnNames.empty())
    , m_columns(m_numbered ? numberedColumns : m_columnNames.size())
    , m_skipping(skipFirstRecord)
    , m_rowTags(rowTags)
{
    m_hash.part().add(rootNameUtf8);
    m_hash.part().add(ValueHash::kNameEnd);
    m_hash.endPart();
    m_report.valueHash = m_hash.value();
}

void ReportingSink::addName(std::size_t column)
{
    // Numbered names are made as they are needed: an open-ended first line may have any number.
    if (m_numbered)
        m_hash.part().add("header" + std::to_string(column + 1));
    else
        m_hash.part().add(m_columnNames[column]);
    m_hash.part().add(ValueHash::kNameEnd);
}

void ReportingSink::beginRecord()
{
    m_recordRowTags = m_rowTags;
    if (m_skipping)
        return;
    ++m_report.rows;
    if (m_recordRowTags) {
        m_hash.part().add(m_rowName);
        m_hash.part().add(ValueHash::kNameEnd);
    }
}

void ReportingSink::endValueElement()
{
    m_hash.part().add(ValueHash::kValueEnd);
    // Without row elements each value is a child of the root, and so a part of its own.
    if (!m_recordRowTags)
        m_hash.endPart();
}

void ReportingSink::endValue()
{
    if (m_inValue)
        endValueElement();
    m_inValue = false;
}

void ReportingSink::beginField(std::size_t index, const char* at)
{
    if (m_skipping)
        return;
    endValue();
    if (index == m_columns)
        m_report.longRows.note(m_splitter.lineNumber(), m_splitter.columnOf(at));
    if (index < m_columns) {
        addName(index);
        m_inValue = true;
    }
}

void ReportingSink::text(std::string_view piece)
{
    if (!m_inValue)
        return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
    const std::size_t size = piece.size();
    std::size_t runStart = 0;
    const auto flush = [&](std::size_t upTo) {
        const std::string_view run(piece.data() + runStart, upTo - runStart);
        if (m_encoding == TextEncoding::Utf8) {
            m_hash.part().add(run);
        } else {
            m_utf8.clear();
            for (const char byte : run)
                appendUtf8(m_utf8,
                           static_cast<char32_t>(windows1252CodePoint(static_cast<unsigned char>(byte))));
            m_hash.part().add(m_utf8);
        }
    };
    for (std::size_t at = 0; at < size; ++at) {
        // Eight bytes of printable ASCII at once: none of them is left out.
        while (at + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, bytes + at, 8);
            constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
            if (((word | ((word - 0x2020202020202020ULL) & ~word)) & kHighBits) != 0)
                break;
            at += 8;
        }
        if (at == size)
            break;
        const unsigned char byte = bytes[at];
        std::size_t dropped = 0;
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            dropped = 1;
        else if (m_encoding == TextEncoding::Utf8 && byte == 0xEF && at + 2 < size && bytes[at + 1] == 0xBF &&
                 bytes[at + 2] >= 0xBE)
            dropped = 3;  // U+FFFE and U+FFFF
        else if (m_encoding != TextEncoding::Utf8 && windows1252CodePoint(byte) < 0)
            dropped = 1;
        if (dropped == 0)
            continue;
        flush(at);
        m_report.droppedCharacters.note(m_splitter.lineNumber(), m_splitter.columnOf(piece.data() + at));
        at += dropped - 1;
        runStart = at + 1;
    }
    flush(size);
}

void ReportingSink::endRecord(std::size_t fields)
{
    if (m_skipping) {
        m_skipping = false;
        return;
    }
    endValue();
    if (m_columns == kOpenEnded) {
        // The first record of an open-ended file gives the number of columns.
        m_columns = fields;
        m_report.columns = fields;
    }
    if (fields < m_columns) {
        const std::string_view line = m_splitter.line();
        m_report.shortRows.note(m_splitter.lineNumber(), m_splitter.columnOf(line.data() + line.size()));
        for (std::size_t index = fields; index < m_columns; ++index) {
            addName(index);
            endValueElement();
        }
    }
    if (m_recordRowTags) {
        m_hash.part().add(ValueHash::kRowEnd);
        m_hash.endPart();
    }
    m_report.valueHash = m_hash.value();
}

}  // namespace delimora
