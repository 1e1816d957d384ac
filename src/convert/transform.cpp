#include "convert/transform.h"

#include "platform/filesystem.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace delimora {

namespace {

// What the writer does with each byte of a value.
enum Escape : unsigned char {
    kCopy = 0,
    kDrop,       // a character XML does not allow in a document
    kAmpersand,  // "&amp;"
    kLessThan,   // "&lt;"
    kGreaterThan,
    kUtf8Lead,  // 0xEF: may begin U+FFFE or U+FFFF, which XML does not allow
};

using EscapeTable = std::array<unsigned char, 256>;

constexpr EscapeTable makeEscapeTable(TextEncoding encoding)
{
    EscapeTable table{};
    for (int byte = 0; byte < 0x20; ++byte) {
        if (byte != '\t' && byte != '\n' && byte != '\r')
            table[byte] = kDrop;
    }
    table['&'] = kAmpersand;
    table['<'] = kLessThan;
    table['>'] = kGreaterThan;
    if (encoding == TextEncoding::Utf8) {
        table[0xEF] = kUtf8Lead;
    } else {
        // The bytes Windows-1252 leaves undefined stand for no character a parser would accept.
        for (int byte : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
            table[byte] = kDrop;
    }
    return table;
}

constexpr EscapeTable kUtf8Escapes = makeEscapeTable(TextEncoding::Utf8);
constexpr EscapeTable kWindows1252Escapes = makeEscapeTable(TextEncoding::Windows1252);

// The longest text one input byte becomes.
constexpr std::size_t kMaxEscapeGrowth = 5;

// Writes the escaped form of [begin, end) at `out` and returns the end of what it wrote.
char* escapeInto(char* out, const unsigned char* begin, const unsigned char* end, const EscapeTable& table)
{
    const unsigned char* position = begin;
    while (position < end) {
        const unsigned char* run = position;
        while (position < end && table[*position] == kCopy)
            ++position;
        const auto length = static_cast<std::size_t>(position - run);
        std::memcpy(out, run, length);
        out += length;
        if (position == end)
            break;
        switch (table[*position]) {
        case kAmpersand:
            std::memcpy(out, "&amp;", 5);
            out += 5;
            break;
        case kLessThan:
            std::memcpy(out, "&lt;", 4);
            out += 4;
            break;
        case kGreaterThan:
            std::memcpy(out, "&gt;", 4);
            out += 4;
            break;
        case kUtf8Lead:
            if (end - position >= 3 && position[1] == 0xBF && (position[2] == 0xBE || position[2] == 0xBF)) {
                position += 2;  // the whole sequence is dropped
                break;
            }
            *out++ = static_cast<char>(*position);
            break;
        default:
            break;  // kDrop
        }
        ++position;
    }
    return out;
}

// Input whose read failures are reported as failures of reading the input file.
class ReportedInput final : public InputFile {
public:
    explicit ReportedInput(InputFile& input)
        : m_input(input)
    {
    }
    std::size_t read(char* buffer, std::size_t capacity) override
    {
        try {
            return m_input.read(buffer, capacity);
        } catch (const StepFailure&) {
            throw;
        } catch (const Failure& failure) {
            throw StepFailure(failure, kReadStep);
        }
    }
    std::uint64_t size() const override { return m_input.size(); }

private:
    InputFile& m_input;
};

template <typename Operation> auto reportedAs(int step, Operation&& operation)
{
    try {
        return operation();
    } catch (const StepFailure&) {
        throw;
    } catch (const Failure& failure) {
        throw StepFailure(failure, step);
    }
}

// Splits a line at the separator, piece by piece, searching only as far as pieces are taken.
class FieldSplitter {
public:
    FieldSplitter(std::string_view line, std::string_view separator)
        : m_line(line)
        , m_separator(separator)
        , m_done(line.empty())
    {
    }

    // The next piece; the empty text once the line is used up.
    std::string_view next()
    {
        if (m_done)
            return {};
        std::size_t found = std::string_view::npos;
        if (m_separator.size() == 1) {
            const void* hit =
                std::memchr(m_line.data() + m_position, m_separator[0], m_line.size() - m_position);
            if (hit)
                found = static_cast<std::size_t>(static_cast<const char*>(hit) - m_line.data());
        } else if (!m_separator.empty()) {
            found = m_line.find(m_separator, m_position);
        }
        if (found == std::string_view::npos) {
            m_done = true;
            return m_line.substr(m_position);
        }
        const std::string_view piece = m_line.substr(m_position, found - m_position);
        m_position = found + m_separator.size();
        return piece;
    }

    bool done() const { return m_done; }

private:
    std::string_view m_line;
    std::string_view m_separator;
    std::size_t m_position = 0;
    bool m_done;
};

// An element name for an XML tag or row tag typed as UTF-8, in a document of `encoding`.
std::string tagName(const std::string& tag, TextEncoding encoding)
{
    if (!isValidUtf8(tag))
        return xmlName(tag, encoding);
    const std::string name = xmlName(tag, TextEncoding::Utf8);
    return encoding == TextEncoding::Utf8 ? name : utf8ToWindows1252(name, '_');
}

struct Column {
    std::string open[2];  // " <name>" without row tags, "  <name>" inside a row element
    std::string close;    // "</name>" CR LF
};

Column makeColumn(const std::string& name)
{
    return {{" <" + name + ">", "  <" + name + ">"}, "</" + name + ">\r\n"};
}

}  // namespace

// Collects the document in a large buffer and hands it to the output file in big pieces.
class TextToXml::Writer {
public:
    static constexpr std::size_t kCapacity = 1 << 19;

    Writer()
        : m_buffer(new char[kCapacity])
    {
    }

    void start(OutputFile& output)
    {
        m_output = &output;
        m_used = 0;
    }

    void append(std::string_view text)
    {
        if (text.size() > room()) {
            flush();
            if (text.size() > kCapacity) {
                reportedAs(kWriteStep, [&] { m_output->write(text); });
                return;
            }
        }
        std::memcpy(m_buffer.get() + m_used, text.data(), text.size());
        m_used += text.size();
    }

    void element(std::string_view open, std::string_view value, std::string_view close,
                 const EscapeTable& table, bool utf8)
    {
        const std::size_t worst = open.size() + value.size() * kMaxEscapeGrowth + close.size();
        if (worst > room()) {
            flush();
            if (worst > kCapacity) {
                append(open);
                escapeLong(value, table, utf8);
                append(close);
                return;
            }
        }
        char* out = m_buffer.get() + m_used;
        std::memcpy(out, open.data(), open.size());
        out += open.size();
        const auto* begin = reinterpret_cast<const unsigned char*>(value.data());
        out = escapeInto(out, begin, begin + value.size(), table);
        std::memcpy(out, close.data(), close.size());
        out += close.size();
        m_used = static_cast<std::size_t>(out - m_buffer.get());
    }

    void flush()
    {
        if (m_used == 0)
            return;
        reportedAs(kWriteStep, [&] { m_output->write(std::string_view(m_buffer.get(), m_used)); });
        m_used = 0;
    }

private:
    std::size_t room() const { return kCapacity - m_used; }

    // A value larger than the buffer, escaped piece by piece so that memory stays bounded.
    void escapeLong(std::string_view value, const EscapeTable& table, bool utf8)
    {
        constexpr std::size_t kPiece = kCapacity / (2 * kMaxEscapeGrowth);
        const auto* position = reinterpret_cast<const unsigned char*>(value.data());
        const auto* end = position + value.size();
        while (position < end) {
            const auto* pieceEnd =
                position + std::min<std::size_t>(kPiece, static_cast<std::size_t>(end - position));
            // Never cut a UTF-8 sequence: the check for U+FFFE needs it whole.
            while (utf8 && pieceEnd < end && (*pieceEnd & 0xC0) == 0x80)
                ++pieceEnd;
            if (static_cast<std::size_t>(pieceEnd - position) * kMaxEscapeGrowth > room())
                flush();
            char* out = escapeInto(m_buffer.get() + m_used, position, pieceEnd, table);
            m_used = static_cast<std::size_t>(out - m_buffer.get());
            position = pieceEnd;
        }
    }

    std::unique_ptr<char[]> m_buffer;  // not zero-filled: a small file touches only what it uses
    std::size_t m_used = 0;
    OutputFile* m_output = nullptr;
};

TextToXml::TextToXml(XmlLayout layout, TransformPacing& pacing, std::size_t readBlockSize)
    : m_layout(std::move(layout))
    , m_pacing(pacing)
    , m_reader(readBlockSize)
    , m_writer(std::make_unique<Writer>())
{
}

TextToXml::~TextToXml() = default;

TextEncoding TextToXml::convert(const InputOpener& openInput, const OutputOpener& openOutput)
{
    // The encoding is known only once the whole file has been read, so the file is converted
    // as UTF-8 first; at the first byte that is not UTF-8 that output is dropped and the file
    // converted again as Windows-1252. UTF-8 sequences never hold CR or LF bytes, so testing
    // line by line decides exactly as testing the whole file would.
    for (const TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Windows1252}) {
        const std::unique_ptr<InputFile> input = reportedAs(kReadStep, openInput);
        m_fileSize = input->size();
        const std::unique_ptr<OutputFile> output = reportedAs(kWriteStep, openOutput);
        m_writer->start(*output);
        ReportedInput reported(*input);
        m_reader.start(reported);
        if (!convertAs(encoding, *m_writer))
            continue;
        m_writer->flush();
        reportedAs(kWriteStep, [&] { output->commit(); });
        return encoding;
    }
    return TextEncoding::Windows1252;  // not reached: the second pass always completes
}

void TextToXml::paceNow(std::uint64_t bytesDone)
{
    m_countdown = std::max(m_pacing.interval, 1);
    m_pacing.pause(bytesDone, m_fileSize);
}

bool TextToXml::convertAs(TextEncoding encoding, Writer& writer)
{
    const bool utf8 = encoding == TextEncoding::Utf8;
    const EscapeTable& escapes = utf8 ? kUtf8Escapes : kWindows1252Escapes;
    // The separator is text, like the file: in a Windows-1252 file it is looked for as such.
    std::string separator = m_layout.separator;
    if (!utf8 && representableInWindows1252(separator))
        separator = utf8ToWindows1252(separator, '?');
    const std::string xmlTag = tagName(m_layout.xmlTag, encoding);
    const std::string rowTag = tagName(m_layout.rowTag, encoding);
    const std::string rowOpen = " <" + rowTag + ">\r\n";
    const std::string rowClose = " </" + rowTag + ">\r\n";

    m_countdown = std::max(m_pacing.interval, 1);
    const auto place = [&](const LineReader& reader) {
        if (--m_countdown <= 0)
            paceNow(reader.bytesDone());
    };

    LineReader& reader = m_reader;
    std::string_view line;
    reader.next(line);  // every file has a first line, an empty file an empty one
    if (utf8 && !isValidUtf8(line))
        return false;

    std::vector<Column> columns;
    FieldSplitter firstLine(line, separator);
    if (m_layout.headerRow) {
        while (!firstLine.done())
            columns.push_back(makeColumn(xmlName(firstLine.next(), encoding)));
    } else {
        int pieces = 0;
        while (!firstLine.done()) {
            firstLine.next();
            ++pieces;
        }
        for (int number = 1; number <= pieces; ++number) {
            place(reader);
            columns.push_back(makeColumn("header" + std::to_string(number)));
        }
    }

    if (!utf8)
        writer.append(kWindows1252Declaration);
    writer.append("<" + xmlTag + ">\r\n");

    bool haveLine = m_layout.headerRow ? reader.next(line) : true;
    const bool anyDataLine = haveLine;
    while (haveLine) {
        place(reader);
        if (utf8 && !isValidUtf8(line))
            return false;
        if (!line.empty()) {
            const bool rowTags = m_pacing.rowTags();
            if (rowTags)
                writer.append(rowOpen);
            const int indent = rowTags ? 1 : 0;
            FieldSplitter fields(line, separator);
            for (const Column& column : columns) {
                place(reader);
                writer.element(column.open[indent], fields.next(), column.close, escapes, utf8);
            }
            if (rowTags)
                writer.append(rowClose);
        }
        haveLine = reader.next(line);
    }

    writer.append("</" + xmlTag + ">");
    if (anyDataLine)
        m_pacing.finished(m_fileSize);
    return true;
}

namespace {

class MemoryInput final : public InputFile {
public:
    explicit MemoryInput(std::string_view text)
        : m_text(text)
    {
    }
    std::size_t read(char* buffer, std::size_t capacity) override
    {
        const std::size_t count = std::min(capacity, m_text.size());
        std::memcpy(buffer, m_text.data(), count);
        m_text.remove_prefix(count);
        return count;
    }
    std::uint64_t size() const override { return m_text.size(); }

private:
    std::string_view m_text;
};

class StringOutput final : public OutputFile {
public:
    explicit StringOutput(std::string& target)
        : m_target(target)
    {
        m_target.clear();
    }
    void write(std::string_view bytes) override { m_target.append(bytes); }
    void commit() override {}

private:
    std::string& m_target;
};

class FixedPacing final : public TransformPacing {
public:
    explicit FixedPacing(bool rowTags)
        : m_rowTags(rowTags)
    {
        interval = 1 << 30;
    }
    void pause(std::uint64_t, std::uint64_t) override {}
    bool rowTags() override { return m_rowTags; }
    void finished(std::uint64_t) override {}

private:
    bool m_rowTags;
};

}  // namespace

std::string convertText(std::string_view text, const XmlLayout& layout, bool rowTags,
                        std::size_t readBlockSize)
{
    FixedPacing pacing(rowTags);
    TextToXml transform(layout, pacing, readBlockSize);
    std::string document;
    transform.convert([&] { return std::make_unique<MemoryInput>(text); },
                      [&] { return std::make_unique<StringOutput>(document); });
    return document;
}

}  // namespace delimora
