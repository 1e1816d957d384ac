#include "cli/filereportlines.h"

#include "convert/xmltext.h"
#include "platform/nametext.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstdio>
#include <memory>
#include <vector>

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
            const auto length = static_cast<std::size_t>(utf8SequenceLength(text.substr(at)));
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

namespace {

// What a parser reports of the document, hashed as the conversion hashed what it meant to write.
struct ReadBack {
    int valueDepth = 1;
    bool rowTags = true;
    int depth = 0;
    bool inValue = false;
    std::uint64_t rows = 0;
    std::string unexpected;
    std::string firstError;
    ValueHash hash;

    void start(const xmlChar* name)
    {
        const std::string_view text(reinterpret_cast<const char*>(name));
        if (depth == 0 || depth == valueDepth) {
            hash.add(text);
            hash.add(ValueHash::kNameEnd);
            inValue = depth == valueDepth;
        } else if (!(rowTags && depth == 1) && unexpected.empty()) {
            unexpected = "an element <" + std::string(text) + "> where none was written";
        }
        ++depth;
    }
    void end()
    {
        --depth;
        if (inValue && depth == valueDepth) {
            hash.add(ValueHash::kValueEnd);
            inValue = false;
        } else if (rowTags && depth == 1) {
            hash.add(ValueHash::kRowEnd);
            ++rows;
        }
    }
    void characters(const xmlChar* text, int length)
    {
        if (inValue)
            hash.add(std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
    }
};

}  // namespace

std::string checkOutputFile(const std::string& outputPath, const FileReport& report, bool rowTags)
{
    std::FILE* file = std::fopen(outputPath.c_str(), "rb");
    if (file == nullptr)
        return "the output cannot be read back";
    const std::unique_ptr<std::FILE, decltype(&std::fclose)> closer(file, std::fclose);

    ReadBack readBack;
    readBack.rowTags = rowTags;
    readBack.valueDepth = rowTags ? 2 : 1;
    // SAX: the document is never held as a tree, so memory stays that of the read buffer.
    xmlSAXHandler handler{};
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = [](void* context, const xmlChar* name, const xmlChar*, const xmlChar*, int,
                                const xmlChar**, int, int, const xmlChar**) {
        static_cast<ReadBack*>(static_cast<xmlParserCtxt*>(context)->_private)->start(name);
    };
    handler.endElementNs = [](void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
        static_cast<ReadBack*>(static_cast<xmlParserCtxt*>(context)->_private)->end();
    };
    handler.characters = [](void* context, const xmlChar* text, int length) {
        static_cast<ReadBack*>(static_cast<xmlParserCtxt*>(context)->_private)->characters(text, length);
    };
    handler.ignorableWhitespace = handler.characters;
    handler.cdataBlock = handler.characters;
    handler.serror = [](void* context, auto* error) {
        auto* found = static_cast<ReadBack*>(static_cast<xmlParserCtxt*>(context)->_private);
        if (found->firstError.empty() && error && error->message) {
            found->firstError = error->message;
            while (!found->firstError.empty() && found->firstError.back() == '\n')
                found->firstError.pop_back();
            found->firstError += " (line " + std::to_string(error->line) + ")";
        }
    };

    const std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> parser(
        xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, outputPath.c_str()), xmlFreeParserCtxt);
    if (!parser)
        return "the output cannot be read back";
    parser->_private = &readBack;
    xmlCtxtUseOptions(parser.get(),
                      XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);

    std::vector<char> buffer(1 << 16);
    int status = 0;
    for (;;) {
        const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), file);
        const bool last = count < buffer.size();
        status = xmlParseChunk(parser.get(), buffer.data(), static_cast<int>(count), last ? 1 : 0);
        if (status != 0 || last)
            break;
    }
    if (std::ferror(file))
        return "the output cannot be read back";
    if (status != 0 || !parser->wellFormed)
        return "the output is not well-formed XML: " +
               (readBack.firstError.empty() ? std::string("parse error") : readBack.firstError);
    if (!readBack.unexpected.empty())
        return "the output read back holds " + readBack.unexpected;
    if (rowTags && readBack.rows != report.rows)
        return "the output read back holds " + std::to_string(readBack.rows) + " rows where " +
               std::to_string(report.rows) + " were written";
    if (readBack.hash.value() != report.valueHash)
        return "the values read back from the output differ from those written";
    return {};
}

}  // namespace delimora::cli
