#include "cli/filereportlines.h"

#include "convert/xmltext.h"
#include "platform/failure.h"
#include "platform/filesystem.h"
#include "platform/nametext.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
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
    case FileOutcome::Status::Skipped:
        return "skipped";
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
    if (!outcome.replacedResultOf.empty())
        line += ",\"replacedResultOf\":" + jsonString(outcome.replacedResultOf);
    if (const FileReport* report = outcome.report) {
        line += ",\"encoding\":" + jsonString(report->encoding);
        if (report->layoutDetected)
            line += ",\"separator\":" + jsonString(report->separator) +
                    ",\"quoted\":" + (report->quoted ? "true" : "false");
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
                ",\"unclosedQuote\":" + tally(report->unclosedQuote);
        if (report->declaredEncoding)
            line += ",\"bytesReadAsWindows1252\":" + tally(report->bytesReadAsWindows1252) +
                    ",\"sequencesReplaced\":" + tally(report->sequencesReplaced);
        line += "}";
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
    std::uint64_t textLength = 0;  // of the text node being read
    std::string unexpected;
    std::string firstError;
    ValueHash hash;

    void start(const xmlChar* name)
    {
        const std::string_view text(reinterpret_cast<const char*>(name));
        textLength = 0;
        if (depth == 0 || depth == valueDepth || (rowTags && depth == 1)) {
            hash.add(text);
            hash.add(ValueHash::kNameEnd);
            inValue = depth == valueDepth;
        } else if (unexpected.empty()) {
            unexpected = "an element <" + std::string(text) + "> where none was written";
        }
        ++depth;
    }
    void end()
    {
        --depth;
        textLength = 0;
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
        // Parsers that build a tree refuse a text node longer than this unless told to take
        // huge ones; a document they refuse does not pass.
        textLength += static_cast<std::uint64_t>(length);
        if (textLength > XML_MAX_TEXT_LENGTH && firstError.empty())
            firstError = "a text node longer than " + std::to_string(XML_MAX_TEXT_LENGTH) +
                         " bytes, more than XML parsers accept by default";
        if (inValue)
            hash.add(std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
    }
};

ReadBack& readBackOf(void* context)
{
    return *static_cast<ReadBack*>(static_cast<xmlParserCtxt*>(context)->_private);
}

}  // namespace

// One document parsed as its bytes come, with libxml2's default limits, through SAX: it is
// never held as a tree, so memory stays that of the parser's buffer.
class DocumentReadBack {
public:
    DocumentReadBack(bool rowTags, const std::string& name)
    {
        m_readBack.rowTags = rowTags;
        m_readBack.valueDepth = rowTags ? 2 : 1;
        xmlSAXHandler handler{};
        handler.initialized = XML_SAX2_MAGIC;
        handler.startElementNs = [](void* context, const xmlChar* localName, const xmlChar*, const xmlChar*,
                                    int, const xmlChar**, int, int,
                                    const xmlChar**) { readBackOf(context).start(localName); };
        handler.endElementNs = [](void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
            readBackOf(context).end();
        };
        handler.characters = [](void* context, const xmlChar* text, int length) {
            readBackOf(context).characters(text, length);
        };
        handler.ignorableWhitespace = handler.characters;
        handler.cdataBlock = handler.characters;
        handler.serror = [](void* context, auto* error) {
            ReadBack& found = readBackOf(context);
            if (found.firstError.empty() && error && error->message) {
                found.firstError = error->message;
                while (!found.firstError.empty() && found.firstError.back() == '\n')
                    found.firstError.pop_back();
                found.firstError += " (line " + std::to_string(error->line) + ")";
            }
        };
        m_parser.reset(xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, name.c_str()));
        if (m_parser) {
            m_parser->_private = &m_readBack;
            // The default limits: no XML_PARSE_HUGE.
            xmlCtxtUseOptions(m_parser.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        }
    }

    // False once the document is found wanting: what follows does not matter.
    bool feed(const char* bytes, std::size_t count)
    {
        while (good() && count > 0) {
            const std::size_t piece = std::min<std::size_t>(count, 1 << 20);
            m_status = xmlParseChunk(m_parser.get(), bytes, static_cast<int>(piece), 0);
            bytes += piece;
            count -= piece;
        }
        return good();
    }

    std::string finish(const FileReport& report)
    {
        if (!m_parser)
            return "the output cannot be read back";
        if (m_status == 0)
            m_status = xmlParseChunk(m_parser.get(), nullptr, 0, 1);
        if (m_status != 0 || !m_parser->wellFormed || !m_readBack.firstError.empty())
            return "the output is not well-formed XML: " +
                   (m_readBack.firstError.empty() ? std::string("parse error") : m_readBack.firstError);
        if (!m_readBack.unexpected.empty())
            return "the output read back holds " + m_readBack.unexpected;
        if (m_readBack.rowTags && m_readBack.rows != report.rows)
            return "the output read back holds " + std::to_string(m_readBack.rows) + " rows where " +
                   std::to_string(report.rows) + " were written";
        if (m_readBack.hash.value() != report.valueHash)
            return "the values read back from the output differ from those written";
        return {};
    }

private:
    bool good() const { return m_parser && m_status == 0 && m_readBack.firstError.empty(); }

    ReadBack m_readBack;
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> m_parser{nullptr, xmlFreeParserCtxt};
    int m_status = 0;
};

std::string checkOutputFile(const std::string& outputPath, const FileReport& report, bool rowTags)
{
    std::FILE* file = std::fopen(outputPath.c_str(), "rb");
    if (file == nullptr)
        return "the output cannot be read back";
    const std::unique_ptr<std::FILE, decltype(&std::fclose)> closer(file, std::fclose);
    DocumentReadBack document(rowTags, outputPath);
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), file);
        if (!document.feed(buffer.data(), count) || count < buffer.size())
            break;
    }
    if (std::ferror(file))
        return "the output cannot be read back";
    return document.finish(report);
}

ReadBackCheck::ReadBackCheck(bool rowTags)
    : m_rowTags(rowTags)
    , m_buffer(new char[kBlock])
{
}

ReadBackCheck::~ReadBackCheck()
{
    abandon();
}

void ReadBackCheck::begin(OutputFile& output)
{
    abandon();
    if (!output.readableBack())
        return;
    m_output = &output;
    m_document = std::make_unique<DocumentReadBack>(m_rowTags, "output");
    m_read = 0;
    m_available = 0;
    m_complete = false;
    m_stopping = false;
    m_readFailed = false;
}

void ReadBackCheck::written(std::uint64_t size)
{
    if (!m_document)
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_available = size;
    }
    // A document of more than a few blocks is read back on a thread of its own as it is
    // written, so that the check overlaps the conversion; a small one is read at its end.
    if (!m_worker.joinable() && size >= kOverlapFrom)
        m_worker = std::thread([this] { readBehindWriter(); });
    m_changed.notify_one();
}

bool ReadBackCheck::readUpTo(std::uint64_t end)
{
    while (m_read < end) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, end - m_read));
        std::size_t count = 0;
        try {
            count = m_output->readBack(m_read, m_buffer.get(), wanted);
        } catch (const Failure&) {
            m_readFailed = true;
            return false;
        }
        if (count == 0) {
            // The file is shorter than what was written to it.
            m_readFailed = true;
            return false;
        }
        m_read += count;
        if (!m_document->feed(m_buffer.get(), count))
            return false;
    }
    return true;
}

void ReadBackCheck::readBehindWriter()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_stopping || m_complete || m_available > m_read; });
        if (m_stopping)
            return;
        const std::uint64_t end = m_available;
        const bool last = m_complete;
        lock.unlock();
        const bool going = readUpTo(end);
        lock.lock();
        if (!going || (last && m_read >= m_available))
            return;
    }
}

std::string ReadBackCheck::finish(std::uint64_t size, const FileReport& report)
{
    if (!m_document)
        return {};
    {
        const std::lock_guard lock(m_mutex);
        m_available = size;
        m_complete = true;
    }
    m_changed.notify_one();
    if (m_worker.joinable())
        m_worker.join();
    else
        readUpTo(size);
    std::string shortfall;
    if (m_readFailed) {
        shortfall = "the output cannot be read back";
    } else if (m_read == size && m_output->readBack(size, m_buffer.get(), 1) != 0) {
        // Someone else wrote past the document's end.
        shortfall = "the output holds more than was written";
    } else {
        shortfall = m_document->finish(report);
    }
    m_document.reset();
    m_output = nullptr;
    return shortfall;
}

void ReadBackCheck::abandon() noexcept
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_one();
    if (m_worker.joinable())
        m_worker.join();
    m_document.reset();
    m_output = nullptr;
}

FileReportWriter::FileReportWriter(std::FILE* report, bool verify, bool rowTags)
    : m_report(report)
    , m_verify(verify)
    , m_rowTags(rowTags)
{
    // libxml2 sets up its global state on first use; with several jobs the checks would race to
    // do it, so it is done here, before any job starts.
    if (verify)
        xmlInitParser();
}

std::unique_ptr<OutputCheck> FileReportWriter::makeOutputCheck()
{
    if (!m_verify)
        return nullptr;
    return std::make_unique<ReadBackCheck>(m_rowTags);
}

}  // namespace delimora::cli
