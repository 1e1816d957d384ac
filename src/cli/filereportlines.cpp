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
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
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
    bool wrapped = false;  // a piece of the document inside a root element of the check's own
    int depth = 0;
    bool inValue = false;
    std::uint64_t rows = 0;
    std::uint64_t textLength = 0;  // of the text node being read
    std::string unexpected;
    std::string firstError;
    DocumentHash hash;

    // A name as the hash takes it: its bytes and the zero behind them (ValueHash::kNameEnd).
    // The parser hands over names it keeps once each, so their lengths are kept by where they are.
    std::string_view nameOf(const xmlChar* name)
    {
        static_assert(ValueHash::kNameEnd == '\0');
        // Names lie close together: their place is spread over the slots.
        const std::uint64_t place = reinterpret_cast<std::uintptr_t>(name);
        KnownName& known = knownNames[(place * 0x9e3779b97f4a7c15ULL) >> (64 - kKnownNameBits)];
        if (known.name != name) {
            known.name = name;
            known.length = std::strlen(reinterpret_cast<const char*>(name)) + 1;
        }
        return {reinterpret_cast<const char*>(name), known.length};
    }

    void start(const xmlChar* name)
    {
        textLength = 0;
        if (depth == 0) {
            if (!wrapped) {
                hash.part().add(nameOf(name));
                hash.endPart();
            }
        } else if (depth == valueDepth || (rowTags && depth == 1)) {
            hash.part().add(nameOf(name));
            inValue = depth == valueDepth;
        } else if (unexpected.empty()) {
            unexpected = "an element <" + std::string(reinterpret_cast<const char*>(name)) +
                         "> where none was written";
        }
        ++depth;
    }
    void end()
    {
        --depth;
        textLength = 0;
        if (inValue && depth == valueDepth) {
            hash.part().add(ValueHash::kValueEnd);
            inValue = false;
            if (!rowTags)
                hash.endPart();
        } else if (rowTags && depth == 1) {
            hash.part().add(ValueHash::kRowEnd);
            hash.endPart();
            ++rows;
        }
    }
    // False once the document is found wanting: the parser need not go on.
    bool characters(const xmlChar* text, int length)
    {
        // Parsers that build a tree refuse a text node longer than this unless told to take
        // huge ones; a document they refuse does not pass.
        textLength += static_cast<std::uint64_t>(length);
        if (textLength > XML_MAX_TEXT_LENGTH && firstError.empty())
            firstError = "a text node longer than " + std::to_string(XML_MAX_TEXT_LENGTH) +
                         " bytes, more than XML parsers accept by default";
        if (inValue)
            hash.part().add(
                std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
        return firstError.empty();
    }

private:
    struct KnownName {
        const xmlChar* name = nullptr;
        std::size_t length = 0;
    };
    static constexpr int kKnownNameBits = 6;
    KnownName knownNames[std::size_t{1} << kKnownNameBits];
};

ReadBack& readBackOf(void* context)
{
    return *static_cast<ReadBack*>(static_cast<xmlParserCtxt*>(context)->_private);
}

}  // namespace

// One document, or one piece of it, parsed through SAX as its bytes are pulled in, with
// libxml2's default limits: it is never held as a tree, so memory stays that of the parser's
// buffer. libxml2's reading parser is used rather than its push parser: it takes a third less
// time.
class DocumentReadBack {
public:
    // Gives up to `capacity` bytes of the document into `buffer`: 0 at its end, -1 when it
    // cannot be read.
    using Source = std::function<int(char* buffer, int capacity)>;

    // `wrapped`: the bytes are a piece of a document that the source puts inside a root
    // element of its own, which is not read back as the document's.
    explicit DocumentReadBack(bool rowTags, bool wrapped = false)
    {
        m_readBack.rowTags = rowTags;
        m_readBack.valueDepth = rowTags ? 2 : 1;
        m_readBack.wrapped = wrapped;
    }

    // Reads the whole document from `source`, or up to where it is found wanting.
    void parse(const Source& source)
    {
        m_source = &source;
        xmlSAXHandler handler{};
        handler.initialized = XML_SAX2_MAGIC;
        handler.startElementNs = [](void* context, const xmlChar* localName, const xmlChar*, const xmlChar*,
                                    int, const xmlChar**, int, int,
                                    const xmlChar**) { readBackOf(context).start(localName); };
        handler.endElementNs = [](void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
            readBackOf(context).end();
        };
        handler.characters = [](void* context, const xmlChar* text, int length) {
            if (!readBackOf(context).characters(text, length))
                xmlStopParser(static_cast<xmlParserCtxt*>(context));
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
        const auto read = [](void* context, char* buffer, int capacity) {
            return (*static_cast<DocumentReadBack*>(context)->m_source)(buffer, capacity);
        };
        const std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> parser(
            xmlCreateIOParserCtxt(&handler, nullptr, read, nullptr, this, XML_CHAR_ENCODING_NONE),
            xmlFreeParserCtxt);
        if (!parser)
            return;
        parser->_private = &m_readBack;
        // The default limits: no XML_PARSE_HUGE.
        xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        m_parsed = xmlParseDocument(parser.get()) == 0 && parser->wellFormed;
        m_source = nullptr;
    }

    // Whether the bytes parsed are well-formed and hold only elements that were written.
    bool passed() const { return m_parsed && m_readBack.firstError.empty() && m_readBack.unexpected.empty(); }
    const ReadBack& found() const { return m_readBack; }

    // How the document parsed falls short of what `report` says was written; empty when it
    // does not.
    std::string verdict(const FileReport& report) const
    {
        if (!m_parsed || !m_readBack.firstError.empty())
            return "the output is not well-formed XML: " +
                   (m_readBack.firstError.empty() ? std::string("parse error") : m_readBack.firstError);
        if (!m_readBack.unexpected.empty())
            return "the output read back holds " + m_readBack.unexpected;
        return countsVerdict(m_readBack.rows, m_readBack.hash.value(), report);
    }

    // The verdict on a well-formed document with `rows` rows and values that hash to `hash`.
    std::string countsVerdict(std::uint64_t rows, std::uint64_t hash, const FileReport& report) const
    {
        if (m_readBack.rowTags && rows != report.rows)
            return "the output read back holds " + std::to_string(rows) + " rows where " +
                   std::to_string(report.rows) + " were written";
        if (hash != report.valueHash)
            return "the values read back from the output differ from those written";
        return {};
    }

private:
    ReadBack m_readBack;
    const Source* m_source = nullptr;
    bool m_parsed = false;
};

std::string checkOutputFile(const std::string& outputPath, const FileReport& report, bool rowTags)
{
    std::FILE* file = std::fopen(outputPath.c_str(), "rb");
    if (file == nullptr)
        return "the output cannot be read back";
    const std::unique_ptr<std::FILE, decltype(&std::fclose)> closer(file, std::fclose);
    DocumentReadBack document(rowTags);
    document.parse([&](char* buffer, int capacity) {
        const std::size_t count = std::fread(buffer, 1, static_cast<std::size_t>(capacity), file);
        return std::ferror(file) ? -1 : static_cast<int>(count);
    });
    if (std::ferror(file))
        return "the output cannot be read back";
    return document.verdict(report);
}

// A large document is read back in pieces by two lanes at once, each piece by a parser of its
// own, so that the check takes both cores. The pieces are cut where a child of the root begins
// on a line of its own ("\n <name"), the first such place from each multiple of kPiece bytes
// on; every piece but the first is put inside the root element's start and end tags, every
// piece but the last is closed with the end tag. Bytes that are well-formed piece by piece are
// well-formed as a whole: no piece may end inside a tag, a comment or a reference, and each
// begins with a line end. Any piece found wanting, or pieces that do not meet, and the whole
// document is read again in one piece, which gives the verdict and its words.

namespace {

// The start tag of the root when a document begins with one that has no attributes ("<XML>"),
// which pieces can be put in; empty otherwise.
std::string plainRootTag(std::string_view start)
{
    if (start.size() < 3 || start[0] != '<')
        return {};
    const std::size_t close = start.find('>');
    if (close == std::string_view::npos || close < 2)
        return {};
    for (std::size_t at = 1; at < close; ++at) {
        const char byte = start[at];
        if (byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n' || byte == '/' || byte == '<' ||
            byte == '?' || byte == '!' || byte == '&' || byte == '"' || byte == '\'' || byte == '=')
            return {};
    }
    return std::string(start.substr(0, close + 1));
}

}  // namespace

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
    m_document = std::make_unique<DocumentReadBack>(m_rowTags);
    m_read = 0;
    m_held = {};
    m_rootTag.clear();
    m_pieces.clear();
    m_piecesFailed = false;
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
    // A document of kOverlapFrom bytes or more is read back as it is written, so that the check
    // overlaps the conversion: in pieces on two lanes when it begins with a plain root tag,
    // else in one piece; a small one is read at its end.
    if (!m_worker.joinable() && size >= kOverlapFrom) {
        std::size_t count = 0;
        try {
            count = m_output->readBack(0, m_buffer.get(), std::min<std::size_t>(kBlock, 1 << 12));
        } catch (const Failure&) {
        }
        m_rootTag = plainRootTag(std::string_view(m_buffer.get(), count));
        if (m_rootTag.empty()) {
            m_worker = std::thread([this] { parseDocument(); });
        } else {
            m_worker = std::thread([this] { readPieces(0); });
            m_secondLane = std::thread([this] { readPieces(1); });
        }
    }
    m_changed.notify_all();
}

std::uint64_t ReadBackCheck::waitBeyond(std::uint64_t offset)
{
    std::unique_lock lock(m_mutex);
    // Behind the writer, what it has written so far; once it is done, the rest.
    m_changed.wait(lock, [&] { return m_stopping || m_complete || m_available > offset || m_piecesFailed; });
    if (m_stopping || m_piecesFailed)
        return kStopped;
    return m_available;
}

int ReadBackCheck::HeldBytes::give(char* buffer, int capacity)
{
    const std::size_t count = std::min(m_bytes.size() - m_given, static_cast<std::size_t>(capacity));
    if (count == 0)
        return 0;  // the bytes held may be an empty view that points nowhere
    std::memcpy(buffer, m_bytes.data() + m_given, count);
    m_given += count;
    return static_cast<int>(count);
}

std::size_t ReadBackCheck::readBlockBack(std::uint64_t offset, std::uint64_t end, char* block)
{
    try {
        return m_output->readBack(offset, block,
                                  static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, end - offset)));
    } catch (const Failure&) {
        return 0;
    }
}

int ReadBackCheck::pull(char* buffer, int capacity)
{
    if (m_held.empty()) {
        const std::uint64_t end = waitBeyond(m_read);
        if (end == kStopped)
            return -1;
        if (m_read >= end)
            return 0;
        const std::size_t count = readBlockBack(m_read, end, m_buffer.get());
        if (count == 0) {
            // Unreadable, or shorter than what was written to it.
            m_readFailed = true;
            return -1;
        }
        m_held.hold({m_buffer.get(), count});
        m_read += count;
    }
    return m_held.give(buffer, capacity);
}

void ReadBackCheck::parseDocument()
{
    m_document->parse([this](char* buffer, int capacity) { return pull(buffer, capacity); });
}

std::optional<std::uint64_t> ReadBackCheck::cutFrom(std::uint64_t from, char* block)
{
    // "\n <" and a byte other than '/', its line end at `from` or later. Such a place is
    // usually a few hundred bytes on: the bytes are read a little at first, more each time
    // none is found.
    constexpr std::size_t kLookAhead = 3;
    std::uint64_t offset = from;
    for (std::size_t window = kFirstWindow;; window = std::min(window * 2, kBlock)) {
        const std::uint64_t end = waitBeyond(offset + kLookAhead);
        if (end == kStopped || end < offset + kLookAhead + 1)
            return std::nullopt;
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(window, end - offset));
        std::size_t count = 0;
        try {
            count = m_output->readBack(offset, block, wanted);
        } catch (const Failure&) {
        }
        if (count <= kLookAhead)
            return std::nullopt;
        for (std::size_t at = 0; at + kLookAhead < count; ++at) {
            const char* found =
                static_cast<const char*>(std::memchr(block + at, '\n', count - kLookAhead - at));
            if (found == nullptr)
                break;
            at = static_cast<std::size_t>(found - block);
            if (found[1] == ' ' && found[2] == '<' && found[3] != '/')
                return offset + at;
        }
        offset += count - kLookAhead;
    }
}

void ReadBackCheck::readPieces(int lane)
{
    const std::unique_ptr<char[]> block(new char[kBlock]);
    const std::string endTag = "</" + m_rootTag.substr(1);
    for (std::uint64_t index = static_cast<std::uint64_t>(lane);; index += 2) {
        Piece piece;
        if (index > 0) {
            const std::optional<std::uint64_t> start = cutFrom(index * kPiece, block.get());
            if (!start)
                return;  // the document ended before: this piece and those after it are empty
            piece.start = *start;
        }
        piece.end = cutFrom((index + 1) * kPiece, block.get());
        if (stopping())
            return;
        const bool wrapped = index > 0;
        DocumentReadBack reader(m_rowTags, wrapped);
        // The root's start tag before the bytes of the piece, its end tag after them.
        HeldBytes held;
        if (wrapped)
            held.hold(m_rootTag);
        bool ended = false;
        std::uint64_t offset = piece.start;
        reader.parse([&](char* buffer, int capacity) -> int {
            if (held.empty() && !ended) {
                const std::uint64_t end = piece.end ? *piece.end : waitBeyond(offset);
                if (end == kStopped)
                    return -1;
                if (offset >= end) {
                    ended = true;
                    held.hold(piece.end ? std::string_view(endTag) : std::string_view());
                } else {
                    const std::size_t count = readBlockBack(offset, end, block.get());
                    if (count == 0)
                        return -1;
                    held.hold({block.get(), count});
                    offset += count;
                }
            }
            return held.give(buffer, capacity);
        });
        piece.passed = reader.passed();
        piece.rows = reader.found().rows;
        piece.hash = reader.found().hash;
        const bool last = !piece.end;
        const bool failed = !piece.passed;
        {
            const std::lock_guard lock(m_mutex);
            // Once one piece fails, the others need not be read: the whole is read again.
            if (failed)
                m_piecesFailed = true;
            m_pieces.emplace(index, std::move(piece));
        }
        m_changed.notify_all();
        if (last || failed)
            return;
    }
}

bool ReadBackCheck::stopping()
{
    const std::lock_guard lock(m_mutex);
    return m_stopping || m_piecesFailed;
}

std::optional<std::string> ReadBackCheck::piecesVerdict(const FileReport& report) const
{
    // The pieces must follow one another from the start to the end of the document.
    std::uint64_t rows = 0;
    DocumentHash hash;
    std::uint64_t next = 0;
    for (std::uint64_t index = 0;; ++index) {
        const auto piece = m_pieces.find(index);
        if (piece == m_pieces.end() || !piece->second.passed || piece->second.start != next)
            return std::nullopt;
        rows += piece->second.rows;
        hash.append(piece->second.hash);
        if (!piece->second.end)
            return m_document->countsVerdict(rows, hash.value(), report);
        next = *piece->second.end;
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
    m_changed.notify_all();
    std::optional<std::string> decided;
    if (m_secondLane.joinable()) {
        m_worker.join();
        m_secondLane.join();
        decided = piecesVerdict(report);
        if (!decided) {
            // Read again in one piece, for the verdict and its words.
            m_piecesFailed = false;
            m_document = std::make_unique<DocumentReadBack>(m_rowTags);
            parseDocument();
        }
    } else if (m_worker.joinable()) {
        m_worker.join();
    } else {
        parseDocument();
    }
    std::string shortfall;
    if (m_readFailed) {
        shortfall = "the output cannot be read back";
    } else if ((decided || m_read == size) && m_output->readBack(size, m_buffer.get(), 1) != 0) {
        // Someone else wrote past the document's end.
        shortfall = "the output holds more than was written";
    } else {
        shortfall = decided ? *decided : m_document->verdict(report);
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
    m_changed.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    if (m_secondLane.joinable())
        m_secondLane.join();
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
