#include "convert/filereport.h"

#include "platform/nametext.h"

#include <array>
#include <cstring>

namespace delimora {

ReportingSink::ReportingSink(FileReport& report, const FieldSplitter& splitter, TextEncoding encoding,
                             std::string_view rootNameUtf8, std::string rowNameUtf8,
                             std::vector<std::string> columnNamesUtf8, std::size_t numberedColumns,
                             bool skipFirstRecord, const bool& rowTags)
    : m_report(report)
    , m_splitter(splitter)
    , m_encoding(encoding)
    , m_rowName(std::move(rowNameUtf8) + ValueHash::kNameEnd)
    , m_names(std::move(columnNamesUtf8))
    , m_numbered(m_names.empty())
    , m_columns(m_numbered ? numberedColumns : m_names.size())
    , m_skipping(skipFirstRecord)
    , m_rowTags(rowTags)
{
    for (std::string& name : m_names) {
        name += ValueHash::kNameEnd;
        m_namesAfterValue.push_back(ValueHash::kValueEnd + name);
    }
    m_hash.part().add(rootNameUtf8);
    m_hash.part().add(ValueHash::kNameEnd);
    m_hash.endPart();
    m_report.valueHash = m_hash.value();
}

std::string_view ReportingSink::nameOf(std::size_t column, bool afterValue)
{
    // Numbered names are made as they are first needed: an open-ended first line may have any
    // number.
    if (m_numbered) {
        while (m_names.size() <= column) {
            m_names.push_back("header" + std::to_string(m_names.size() + 1) + ValueHash::kNameEnd);
            m_namesAfterValue.push_back(ValueHash::kValueEnd + m_names.back());
        }
    }
    return afterValue ? m_namesAfterValue[column] : m_names[column];
}

void ReportingSink::addName(std::size_t column)
{
    m_hash.part().add(nameOf(column, false));
}

void ReportingSink::beginRecord()
{
    m_recordRowTags = m_rowTags;
    if (m_skipping)
        return;
    ++m_report.rows;
    if (m_recordRowTags)
        m_hash.part().add(m_rowName);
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
    if (index == m_columns)
        m_report.longRows.note(m_splitter.lineNumber(), m_splitter.columnOf(at));
    if (m_inValue && m_recordRowTags && index < m_columns) {
        // The end of the value before and the name of this one, at once.
        m_hash.part().add(nameOf(index, true));
        return;
    }
    endValue();
    if (index < m_columns) {
        addName(index);
        m_inValue = true;
    }
}

namespace {

// The bytes of UTF-8 text that may be left out of a value: the control characters XML does not
// allow, and the first byte of U+FFFE and U+FFFF.
constexpr std::array<bool, 256> kMayBeDroppedInUtf8 = [] {
    std::array<bool, 256> may{};
    for (int byte = 0; byte < 0x20; ++byte)
        may[static_cast<std::size_t>(byte)] = byte != '\t' && byte != '\n' && byte != '\r';
    may[0xEF] = true;
    return may;
}();

}  // namespace

void ReportingSink::text(std::string_view piece)
{
    if (!m_inValue)
        return;
    if (m_encoding != TextEncoding::Utf8) {
        textWindows1252(piece);
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
    const std::size_t size = piece.size();
    std::size_t runStart = 0;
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
        while (at < size && !kMayBeDroppedInUtf8[bytes[at]])
            ++at;
        if (at == size)
            break;
        std::size_t dropped = 1;
        if (bytes[at] == 0xEF) {
            if (at + 2 >= size || bytes[at + 1] != 0xBF || bytes[at + 2] < 0xBE)
                continue;
            dropped = 3;  // U+FFFE and U+FFFF
        }
        m_hash.part().add(piece.substr(runStart, at - runStart));
        m_report.droppedCharacters.note(m_splitter.lineNumber(), m_splitter.columnOf(piece.data() + at));
        at += dropped - 1;
        runStart = at + 1;
    }
    m_hash.part().add(piece.substr(runStart));
}

void ReportingSink::textWindows1252(std::string_view piece)
{
    for (std::size_t at = 0; at < piece.size(); ++at) {
        const auto byte = static_cast<unsigned char>(piece[at]);
        if (byte >= 0x20 && byte < 0x80) {
            m_hash.part().add(piece[at]);
            continue;
        }
        const long codePoint = windows1252CodePoint(byte);
        if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || codePoint < 0) {
            m_report.droppedCharacters.note(m_splitter.lineNumber(), m_splitter.columnOf(piece.data() + at));
            continue;
        }
        m_utf8.clear();
        appendUtf8(m_utf8, static_cast<char32_t>(codePoint));
        m_hash.part().add(m_utf8);
    }
}

void ReportingSink::endRecord(std::size_t fields)
{
    if (m_skipping) {
        m_skipping = false;
        return;
    }
    if (m_columns == kOpenEnded) {
        // The first record of an open-ended file gives the number of columns.
        m_columns = fields;
        m_report.columns = fields;
    }
    if (fields < m_columns) {
        endValue();
        const std::string_view line = m_splitter.line();
        m_report.shortRows.note(m_splitter.lineNumber(), m_splitter.columnOf(line.data() + line.size()));
        for (std::size_t index = fields; index < m_columns; ++index) {
            addName(index);
            endValueElement();
        }
    }
    if (m_recordRowTags) {
        // The end of the last value and of the row, at once.
        static constexpr char kValueAndRowEnd[] = {ValueHash::kValueEnd, ValueHash::kRowEnd};
        m_hash.part().add(m_inValue ? std::string_view(kValueAndRowEnd, 2)
                                    : std::string_view(kValueAndRowEnd + 1, 1));
        m_inValue = false;
        m_hash.endPart();
    } else {
        endValue();
    }
    m_report.valueHash = m_hash.value();
}

}  // namespace delimora
