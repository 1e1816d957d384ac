#include "convert/transform.h"

#include "platform/filesystem.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace delimora {

namespace {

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
    void rewind() override
    {
        try {
            m_input.rewind();
        } catch (const StepFailure&) {
            throw;
        } catch (const Failure& failure) {
            throw StepFailure(failure, kReadStep);
        }
    }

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

// The number of fields of a line split at the separator: k occurrences give k + 1, an empty
// line none, an empty separator one.
std::size_t fieldCount(std::string_view line, std::string_view separator)
{
    if (line.empty())
        return 0;
    std::size_t count = 1;
    for (std::size_t position = 0; !separator.empty();) {
        const std::size_t found = line.find(separator, position);
        if (found == std::string_view::npos)
            break;
        ++count;
        position = found + separator.size();
    }
    return count;
}

// An element name for an XML tag or row tag typed as UTF-8, in a document of `encoding`.
std::string tagName(const std::string& tag, TextEncoding encoding)
{
    if (!isValidUtf8(tag))
        return xmlName(tag, encoding);
    const std::string name = xmlName(tag, TextEncoding::Utf8);
    return encoding == TextEncoding::Utf8 ? name : utf8ToWindows1252(name, '_');
}

}  // namespace

TextToXml::TextToXml(XmlLayout layout, TransformPacing& pacing, std::size_t readBlockSize)
    : m_layout(std::move(layout))
    , m_pacing(pacing)
    , m_reader(readBlockSize)
    , m_writer(std::make_unique<XmlWriter>())
    , m_rows(std::make_unique<RowWriter>())
{
    m_reader.shareHelper(m_helper);
    m_writer->shareHelper(m_helper);
}

TextToXml::~TextToXml() = default;

TextEncoding TextToXml::convert(const InputOpener& openInput, const OutputOpener& openOutput)
{
    // The encoding is known only once the whole file has been read, so the file is converted
    // as UTF-8 first; at the first byte that is not UTF-8 that output is dropped and the file
    // converted again as Windows-1252. UTF-8 sequences never hold CR or LF bytes, so testing
    // line by line decides exactly as testing the whole file would. Both passes read the same
    // open file: one replaced in between would otherwise give half of each.
    const std::unique_ptr<InputFile> input = reportedAs(kReadStep, openInput);
    m_fileSize = input->size();
    ReportedInput reported(*input);
    for (const TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Windows1252}) {
        if (encoding != TextEncoding::Utf8)
            reported.rewind();
        const std::unique_ptr<OutputFile> output = reportedAs(kWriteStep, openOutput);
        m_writer->start(*output);
        // Whichever way this pass ends, the files are no longer read or written once they are
        // given up (the helper thread may be at work on them).
        struct StopWork {
            XmlWriter& writer;
            LineReader& reader;
            ~StopWork()
            {
                reader.stop();
                writer.abandon();
            }
        } stopWork{*m_writer, m_reader};
        m_reader.start(reported);
        if (!convertAs(encoding, *m_writer))
            continue;
        m_writer->finish();
        reportedAs(kWriteStep, [&] { output->commit(); });
        return encoding;
    }
    return TextEncoding::Windows1252;  // not reached: the second pass always completes
}

void TextToXml::expired()
{
    m_countdown = std::max(m_pacing.interval, 1);
    m_pacing.pause(m_reader.bytesDone(), m_fileSize);
    m_rowTags = m_pacing.rowTags();
}

bool TextToXml::convertAs(TextEncoding encoding, XmlWriter& writer)
{
    const bool utf8 = encoding == TextEncoding::Utf8;
    // The separator is text, like the file: in a Windows-1252 file it is looked for as such.
    // A separator whose bytes are not UTF-8 (typed in an 8-bit code page, or given as bytes on
    // the command line) is Windows-1252 text: in a UTF-8 file it is looked for as those
    // characters. Looked for as raw bytes, it could cut a character in two.
    std::string separator = m_layout.separator;
    if (!utf8 && representableInWindows1252(separator))
        separator = utf8ToWindows1252(separator, '?');
    else if (utf8 && !isValidUtf8(separator))
        separator = windows1252ToUtf8(separator);
    const std::string xmlTag = tagName(m_layout.xmlTag, encoding);
    m_countdown = std::max(m_pacing.interval, 1);
    m_rowTags = m_pacing.rowTags();

    m_notes = {};

    // Empty lines give no rows, so the columns come from the first line that holds something:
    // a file that starts with a blank line would otherwise have no columns and lose every value.
    std::string_view line;
    bool lineEnds = true;
    bool haveFirstLine = m_reader.nextPart(line, lineEnds);  // an empty file reads as one empty line
    while (haveFirstLine && lineEnds && line.empty())
        haveFirstLine = m_reader.nextPart(line, lineEnds);
    if (!haveFirstLine)
        line = {};
    const std::string rowTag = tagName(m_layout.rowTag, encoding);
    ColumnNames names;
    if (m_layout.headerRow) {
        if (!readColumnNames(line, lineEnds, separator, encoding, names))
            return false;
    } else {
        names.numbered = true;
        if (!lineEnds) {
            // A first line that comes in parts is counted as it is written.
            names.count = ColumnNames::kOpenEnded;
        } else {
            if (utf8 && !isValidUtf8(line))
                return false;
            names.count = fieldCount(line, separator);
            for (std::size_t number = 1; number <= names.count; ++number)
                pass();
        }
    }
    bool openEnded = names.count == ColumnNames::kOpenEnded;
    m_rows->prepare(std::move(names), rowTag, separator, encoding);

    if (!utf8)
        writer.append(kWindows1252Declaration);
    writer.append("<" + xmlTag + ">\r\n");

    bool haveLine = m_layout.headerRow ? m_reader.nextPart(line, lineEnds) : haveFirstLine;
    const bool anyDataLine = haveLine;
    while (haveLine) {
        pass();
        if (!writeLine(writer, line, lineEnds))
            return false;
        if (openEnded) {
            openEnded = false;
            ColumnNames counted;
            counted.numbered = true;
            counted.count = m_rows->columnCount();
            m_rows->prepare(std::move(counted), rowTag, separator, encoding);
        }
        haveLine = m_reader.nextPart(line, lineEnds);
    }

    writer.append("</" + xmlTag + ">");
    if (anyDataLine)
        m_pacing.finished(m_fileSize);
    return true;
}

bool TextToXml::writeLine(XmlWriter& writer, std::string_view line, bool lineEnds)
{
    if (lineEnds)
        return line.empty() || m_rows->write(writer, line, m_rowTags, *this);
    m_rows->startRow(writer, m_rowTags, *this);
    for (;;) {
        const std::size_t used = m_rows->writePart(writer, line, lineEnds, *this);
        if (used == std::string_view::npos)
            return false;
        if (lineEnds)
            return true;
        m_reader.giveBack(line.size() - used);
        m_reader.nextPart(line, lineEnds);
    }
}

bool TextToXml::readColumnNames(std::string_view line, bool lineEnds, const std::string& separator,
                                TextEncoding encoding, ColumnNames& names)
{
    if (lineEnds && line.empty())
        return true;  // no line holds anything: no columns
    const bool utf8 = encoding == TextEncoding::Utf8;
    XmlNameBuilder builder(encoding);
    const auto finishName = [&] {
        builder.finish(names.text);
        names.text += '\0';
        ++names.count;
        if (builder.wasCut() && m_notes.namesCut++ == 0)
            m_notes.firstCutColumn = names.count;
    };
    for (;;) {
        const std::size_t used = splitPart(
            line, lineEnds, separator, utf8,
            [&](std::string_view text) {
                if (utf8 && !isValidUtf8(text))
                    return false;
                builder.append(text);
                return true;
            },
            finishName);
        if (used == std::string_view::npos)
            return false;
        if (lineEnds)
            break;
        m_reader.giveBack(line.size() - used);
        m_reader.nextPart(line, lineEnds);
    }
    finishName();
    return true;
}

namespace {

class MemoryInput final : public InputFile {
public:
    explicit MemoryInput(std::string_view text)
        : m_whole(text)
        , m_text(text)
    {
    }
    std::size_t read(char* buffer, std::size_t capacity) override
    {
        const std::size_t count = std::min(capacity, m_text.size());
        std::memcpy(buffer, m_text.data(), count);
        m_text.remove_prefix(count);
        return count;
    }
    std::uint64_t size() const override { return m_whole.size(); }
    void rewind() override { m_text = m_whole; }

private:
    std::string_view m_whole;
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
