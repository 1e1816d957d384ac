#include "cli/filereportlines.h"

#include "convert/xmltext.h"

#include <libxml/xmlreader.h>

#include <memory>

namespace delimora::cli {

namespace {

std::string tally(const ChangeTally& change)
{
    if (change.count == 0)
        return "{\"count\":0}";
    return "{\"count\":" + std::to_string(change.count) + ",\"line\":" + std::to_string(change.line) +
           ",\"column\":" + std::to_string(change.column) + "}";
}

const char* statusName(FileOutcome::Status status)
{
    switch (status) {
    case FileOutcome::Status::Converted:
        return "converted";
    case FileOutcome::Status::Refused:
        return "refused";
    case FileOutcome::Status::Failed:
        break;
    }
    return "failed";
}

}  // namespace

std::string jsonString(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string json = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x80) {
            // The length of a valid sequence here, found by checking growing prefixes.
            std::size_t length = 0;
            for (std::size_t candidate = 2; candidate <= 4 && at + candidate <= text.size(); ++candidate) {
                if (isValidUtf8(text.substr(at, candidate))) {
                    length = candidate;
                    break;
                }
            }
            if (length == 0) {
                json += "\\udc";
                json += kHex[byte >> 4];
                json += kHex[byte & 0xF];
                ++at;
            } else {
                json.append(text.substr(at, length));
                at += length;
            }
            continue;
        }
        if (byte == '"' || byte == '\\') {
            json += '\\';
            json += static_cast<char>(byte);
        } else if (byte < 0x20) {
            json += "\\u00";
            json += kHex[byte >> 4];
            json += kHex[byte & 0xF];
        } else {
            json += static_cast<char>(byte);
        }
        ++at;
    }
    return json + "\"";
}

std::string reportLine(const FileOutcome& outcome)
{
    std::string line = "{\"input\":" + jsonString(outcome.input) +
                       ",\"output\":" + jsonString(outcome.output) + ",\"status\":\"" +
                       statusName(outcome.status) + "\"";
    if (outcome.status != FileOutcome::Status::Converted || !outcome.reason.empty())
        line += ",\"reason\":" + jsonString(outcome.reason);
    if (const FileReport* report = outcome.report) {
        line += ",\"encoding\":" + jsonString(report->encoding);
        line +=
            ",\"rows\":" + std::to_string(report->rows) + ",\"columns\":" + std::to_string(report->columns);
        line += ",\"bytesRead\":" + std::to_string(report->bytesRead) +
                ",\"bytesWritten\":" + std::to_string(report->bytesWritten);
        line += ",\"renamedColumns\":[";
        for (std::size_t index = 0; index < report->renamedColumns.size(); ++index) {
            const auto& [original, written] = report->renamedColumns[index];
            line += (index > 0 ? ",{\"from\":" : "{\"from\":") + jsonString(original) +
                    ",\"to\":" + jsonString(written) + "}";
        }
        line += "],\"changes\":{\"controlCharactersDropped\":" + tally(report->droppedCharacters) +
                ",\"unpairedSurrogatesReplaced\":" + tally(report->replacedSurrogates) +
                ",\"rowsWithMoreFields\":" + tally(report->longRows) +
                ",\"rowsWithFewerFields\":" + tally(report->shortRows) +
                ",\"unclosedQuote\":" + tally(report->unclosedQuote) + "}";
    }
    return line + "}\n";
}

void FileReportWriter::fileDone(const FileOutcome& outcome)
{
    if (m_report == nullptr)
        return;
    const std::string line = reportLine(outcome);
    if (std::fwrite(line.data(), 1, line.size(), m_report) != line.size() || std::fflush(m_report) != 0)
        m_writeFailed = true;
}

std::string checkOutputFile(const std::string& outputPath, const FileReport& report, bool rowTags)
{
    struct Errors {
        std::string first;
    } errors;
    const std::unique_ptr<xmlTextReader, decltype(&xmlFreeTextReader)> reader(
        xmlReaderForFile(outputPath.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_HUGE), xmlFreeTextReader);
    if (!reader)
        return "the output cannot be read back";
    xmlTextReaderSetStructuredErrorHandler(
        reader.get(),
        [](void* context, auto* error) {
            auto* found = static_cast<Errors*>(context);
            if (found->first.empty() && error && error->message) {
                found->first = error->message;
                while (!found->first.empty() && found->first.back() == '\n')
                    found->first.pop_back();
                found->first += " (line " + std::to_string(error->line) + ")";
            }
        },
        &errors);

    const int valueDepth = rowTags ? 2 : 1;
    ValueHash hash;
    std::uint64_t rows = 0;
    bool inValue = false;
    int status = 0;
    std::string structure;
    while ((status = xmlTextReaderRead(reader.get())) == 1) {
        const int type = xmlTextReaderNodeType(reader.get());
        const int depth = xmlTextReaderDepth(reader.get());
        const auto* name = reinterpret_cast<const char*>(xmlTextReaderConstName(reader.get()));
        if (type == XML_READER_TYPE_ELEMENT) {
            if (depth == 0 || depth == valueDepth) {
                hash.add(std::string_view(name));
                hash.add(ValueHash::kNameEnd);
                inValue = depth == valueDepth;
                if (inValue && xmlTextReaderIsEmptyElement(reader.get())) {
                    hash.add(ValueHash::kValueEnd);
                    inValue = false;
                }
            } else if (!(rowTags && depth == 1) && structure.empty()) {
                structure = std::string("an element <") + name + "> where none was written";
            }
        } else if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
                   type == XML_READER_TYPE_WHITESPACE || type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) {
            if (inValue) {
                const auto* value = reinterpret_cast<const char*>(xmlTextReaderConstValue(reader.get()));
                hash.add(std::string_view(value ? value : ""));
            }
        } else if (type == XML_READER_TYPE_END_ELEMENT) {
            if (inValue && depth == valueDepth) {
                hash.add(ValueHash::kValueEnd);
                inValue = false;
            } else if (rowTags && depth == 1) {
                hash.add(ValueHash::kRowEnd);
                ++rows;
            }
        }
    }
    if (status != 0)
        return "the output is not well-formed XML: " +
               (errors.first.empty() ? std::string("parse error") : errors.first);
    if (!structure.empty())
        return "the output read back holds " + structure;
    if (rowTags && rows != report.rows)
        return "the output read back holds " + std::to_string(rows) + " rows where " +
               std::to_string(report.rows) + " were written";
    if (hash.value() != report.valueHash)
        return "the values read back from the output differ from those written";
    return {};
}

}  // namespace delimora::cli
