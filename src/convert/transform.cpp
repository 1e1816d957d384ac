#include "convert/transform.h"

#include "convert/conversionrun.h"
#include "convert/declaredencoding.h"
#include "convert/decodinginput.h"
#include "convert/layoutdetection.h"
#include "convert/memoryfiles.h"
#include "platform/filesystem.h"
#include "platform/nametext.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace delimora {

namespace {

// The writer of the conversion under way on this thread, for inputWaits().
thread_local XmlWriter* t_writerOfThisThread = nullptr;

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
    bool readsOnce() const override { return m_input.readsOnce(); }

private:
    InputFile& m_input;
};

// Takes a document and keeps nothing of it.
class DiscardedOutput final : public OutputFile {
public:
    void write(std::string_view) override {}
    void commit() override {}
};

// Whether the whole input, as the conversion reads it (UTF-16 decoded), is valid UTF-8. A
// sequence cut by the end of a block is looked at with the next.
bool wholeInputIsUtf8(InputFile& input, ByteScan scan)
{
    DecodingInput decoding(input, scan);
    constexpr std::size_t kBlock = 1 << 18;
    const std::unique_ptr<char[]> block(new char[kBlock + 4]);
    std::size_t carried = 0;
    for (;;) {
        const std::size_t got = decoding.read(block.get() + carried, kBlock);
        if (got == 0)
            return isValidUtf8(std::string_view(block.get(), carried));
        const std::size_t size = carried + got;
        std::size_t end = size;
        for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
            const auto byte = static_cast<unsigned char>(block[size - back]);
            if ((byte & 0xC0) == 0x80)
                continue;
            if (byte >= 0xC0)
                end = size - back;
            break;
        }
        if (!isValidUtf8(std::string_view(block.get(), end)))
            return false;
        carried = size - end;
        std::memmove(block.get(), block.get() + end, carried);
    }
}

// Output that counts the bytes handed to it, and tells a check how far they reached the file.
class CountedOutput final : public OutputFile {
public:
    CountedOutput(OutputFile& output, OutputCheck* check)
        : m_output(output)
        , m_check(check)
    {
    }
    void write(std::string_view bytes) override
    {
        m_output.write(bytes);
        m_count += bytes.size();
        if (m_check) {
            m_output.flushForReading();
            m_check->written(m_count);
        }
    }
    void commit() override { m_output.commit(); }
    std::uint64_t count() const { return m_count; }

private:
    OutputFile& m_output;
    OutputCheck* m_check;
    std::uint64_t m_count = 0;
};

// Takes the records of the lines read before the report knows the columns (the header line).
class IgnoredRecords final : public FieldSink {
public:
    void beginRecord() override {}
    void beginField(std::size_t, const char*) override {}
    void text(std::string_view) override {}
    void endRecord(std::size_t) override {}
};

// A column name is given in the report as it stands in the file up to this many bytes (cut at
// the end of a character): enough for any name a person gave, bounded for a line of any length.
constexpr std::size_t kReportedNameLength = 1 << 16;

void appendReportedName(std::string& original, std::string_view text, bool utf8)
{
    if (original.size() >= kReportedNameLength)
        return;
    std::size_t take = std::min(text.size(), kReportedNameLength - original.size());
    while (utf8 && take > 0 && take < text.size() && (static_cast<unsigned char>(text[take]) & 0xC0) == 0x80)
        --take;
    original.append(text.substr(0, take));
}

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

std::string asUtf8(std::string_view text, TextEncoding encoding)
{
    return encoding == TextEncoding::Utf8 ? std::string(text)
                                          : windows1252ToUtf8(text, UndefinedBytes::LeftOut);
}

const char* encodingName(DecodingInput::Kind kind, TextEncoding encoding)
{
    switch (kind) {
    case DecodingInput::Kind::Utf16LittleEndian:
        return "UTF-16LE";
    case DecodingInput::Kind::Utf16BigEndian:
        return "UTF-16BE";
    case DecodingInput::Kind::AsItIs:
        break;
    }
    return encoding == TextEncoding::Utf8 ? "UTF-8" : "windows-1252";
}

// Notes the UTF-8 text a file read as Windows-1252 held, with the first byte that is not UTF-8.
void noteUtf8Held(TransformNotes& notes, Utf8Survey& survey)
{
    if (!survey.heldUtf8() || survey.strayLine() == 0)
        return;
    notes.utf8Held = true;
    notes.strayByte = survey.strayByte();
    notes.strayLine = survey.strayLine();
    notes.strayColumn = survey.strayColumn();
}

// What a completed conversion as `encoding` tells the report of how the file was read.
void fillReport(FileReport& report, const DecodingInput& decoding,
                const std::optional<DeclaredEncodingInput>& declared, TextEncoding encoding,
                const XmlLayout& layout)
{
    report.encoding = encodingName(decoding.kind(), encoding);
    report.bytesRead = decoding.bytesRead();
    report.replacedSurrogates = decoding.replacedSurrogates();
    if (declared) {
        report.declaredEncoding = true;
        if (declared->converting()) {
            report.encoding = declared->readAs();
            (declared->readAsUtf8() ? report.bytesReadAsWindows1252 : report.sequencesReplaced) =
                declared->changes();
        }
    }
    report.layoutDetected = layout.detect;
    report.separator = layout.separator;
    report.quoted = layout.quoted;
}

}  // namespace

TextToXml::TextToXml(XmlLayout layout, TransformPacing& pacing, std::size_t readBlockSize, ByteScan scan)
    : m_layout(std::move(layout))
    , m_pacing(pacing)
    , m_reader(readBlockSize, scan)
    , m_writer(std::make_unique<XmlWriter>())
    , m_rows(std::make_unique<RowWriter>(scan))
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
    // The layout found holds for this file only.
    const XmlLayout typedLayout = m_layout;
    struct RestoreLayout {
        XmlLayout& layout;
        const XmlLayout& typed;
        ~RestoreLayout() { layout = typed; }
    } restoreLayout{m_layout, typedLayout};
    if (m_layout.detect)
        detectLayout(reported);
    // An output that delivers its bytes as they are written (standard output) cannot have a
    // document dropped halfway: the encoding is found before the document starts. An input that
    // is valid UTF-8 throughout gives a UTF-8 document; of another, a trial of the UTF-8
    // conversion, its document discarded, tells (a byte that is not UTF-8 may lie in a line
    // passed over). A stream read once is read as it declares: an encoding given, or a mark.
    std::unique_ptr<OutputFile> firstOutput = reportedAs(kWriteStep, openOutput);
    const bool delivered = firstOutput->deliversAsWritten();
    bool trial = false;
    if (delivered && m_layout.encoding.empty() && !reported.readsOnce()) {
        trial = !wholeInputIsUtf8(reported, m_reader.scan());
        reported.rewind();
    }
    TextEncoding encoding = TextEncoding::Utf8;
    for (bool again = false;; again = true) {
        if (again)
            reported.rewind();
        const std::unique_ptr<OutputFile> output = trial         ? nullptr
                                                   : firstOutput ? std::move(firstOutput)
                                                                 : reportedAs(kWriteStep, openOutput);
        const bool converted = convertPass(reported, output.get(), encoding);
        if (trial) {
            trial = false;
            if (!converted)
                encoding = TextEncoding::Windows1252;
            continue;
        }
        // Only a stream read once gets here (by its UTF-8 byte-order mark), unless the look
        // ahead was wrong: either way the document cannot be taken back.
        if (!converted && delivered)
            throw StepFailure(Failure(error::kDeviceIoError,
                                      reported.readsOnce()
                                          ? "it begins with a UTF-8 byte-order mark but is not all UTF-8; "
                                            "--encoding utf-8 reads it, each byte that is not UTF-8 as "
                                            "Windows-1252"
                                          : "a byte that is not UTF-8 came after part of its document had "
                                            "gone out as UTF-8",
                                      std::string(kStandardStreamEntry)),
                              kReadStep);
        if (!converted) {
            if (encoding == TextEncoding::Windows1252)
                return encoding;  // not reached: the Windows-1252 conversion always completes
            encoding = TextEncoding::Windows1252;
            continue;
        }
        return encoding;
    }
}

bool TextToXml::convertPass(InputFile& input, OutputFile* output, TextEncoding encoding)
{
    const bool trial = output == nullptr;
    DiscardedOutput discarded;
    // A trial reports nothing and shows no progress.
    struct Trial {
        TextToXml& transform;
        FileReport* report;
        ~Trial()
        {
            transform.m_report = report;
            transform.m_trial = false;
        }
    } restoreAfterTrial{*this, m_report};
    if (trial) {
        m_report = nullptr;
        m_trial = true;
    }
    // A check reads the document back as it is written; it needs the report to compare with.
    OutputCheck* const check = m_report ? m_check : nullptr;
    if (check)
        check->begin(*output);
    CountedOutput counted(trial ? discarded : *output, check);
    m_writer->start(counted);
    DecodingInput decoding(input, m_reader.scan());
    // Whichever way this pass ends, the files are no longer read or written once they are
    // given up (the helper thread may be at work on them).
    struct StopWork {
        XmlWriter& writer;
        LineReader& reader;
        OutputCheck* check;
        ~StopWork()
        {
            reader.stop();
            writer.abandon();
            if (check)
                check->abandon();
        }
    } stopWork{*m_writer, m_reader, check};
    // An encoding the user named is converted to UTF-8 before the lines are read.
    std::optional<DeclaredEncodingInput> declared;
    if (!m_layout.encoding.empty())
        declared.emplace(decoding, m_layout.encoding,
                         [&decoding] { return decoding.kind() != DecodingInput::Kind::AsItIs; });
    // A file read as Windows-1252 is looked through for UTF-8 text it may hold as well.
    std::optional<Utf8Survey> survey;
    if (!declared && encoding != TextEncoding::Utf8)
        survey.emplace(decoding);
    m_reader.start(declared ? static_cast<InputFile&>(*declared)
                   : survey ? static_cast<InputFile&>(*survey)
                            : decoding);
    struct WriterOfThisThread {
        explicit WriterOfThisThread(XmlWriter& writer) { t_writerOfThisThread = &writer; }
        ~WriterOfThisThread() { t_writerOfThisThread = nullptr; }
    } writerOfThisThread(*m_writer);
    if (!convertAs(encoding, *m_writer))
        return false;
    if (trial)
        return true;
    m_writer->finish();
    if (survey) {
        m_reader.stop();
        noteUtf8Held(m_notes, *survey);
    }
    if (m_report) {
        m_reader.stop();
        fillReport(*m_report, decoding, declared, encoding, m_layout);
        m_report->bytesWritten = counted.count();
    }
    // The output gets its name only once it has passed its check: one that fails leaves
    // the old output where it was.
    if (check) {
        const std::string shortfall = check->finish(counted.count(), *m_report);
        if (!shortfall.empty())
            throw OutputCheckFailure(shortfall);
    }
    reportedAs(kWriteStep, [&] { output->commit(); });
    return true;
}

void TextToXml::detectLayout(InputFile& input)
{
    std::string sample(kLayoutSampleSize, '\0');
    std::size_t size = 0;
    {
        DecodingInput decoding(input);
        while (size < sample.size()) {
            const std::size_t got = decoding.read(sample.data() + size, sample.size() - size);
            if (got == 0)
                break;
            size += got;
        }
        // One more byte tells whether the file goes on past the sample.
        char next = 0;
        const bool wholeFile = size < sample.size() || decoding.read(&next, 1) == 0;
        sample.resize(size);
        if (sample.starts_with("\xEF\xBB\xBF"))
            sample.erase(0, 3);
        const DetectedLayout found = delimora::detectLayout(sample, wholeFile, m_layout.skipLines,
                                                            m_layout.comment, m_layout.separator);
        if (found.separatorFound)
            m_layout.separator = found.separator;
        m_layout.quoted = m_layout.quoted || found.quotedFields;
    }
    input.rewind();
}

bool TextToXml::nextLine(std::string_view& line)
{
    for (;;) {
        if (!m_reader.next(line))
            return false;
        ++m_lineNumber;
        if (m_splitter.inQuotes() || !passesOver(line))
            break;
        m_splitter.skip(line);
        if (!m_report)
            continue;
        if (m_reportSink)
            m_reportSplitter.skip(line);
        else
            m_linesBeforeColumns.emplace_back(std::string(), std::string::npos);
    }
    if (m_report) {
        if (m_reportSink)
            m_reportSplitter.feed(line, m_reader.lineEndLength(), *m_reportSink);
        else
            m_linesBeforeColumns.emplace_back(
                std::string(line.data(), line.size() + m_reader.lineEndLength()), line.size());
    }
    return true;
}

bool TextToXml::nextPart(std::string_view& part, bool& lineEnds)
{
    for (;;) {
        const bool lineStarts = m_partEndedLine;
        if (lineStarts)
            ++m_lineNumber;
        bool got = m_reader.nextPart(part, lineEnds);
        // A part too short to tell whether the line begins with the comment comes again, longer.
        while (got && lineStarts && !lineEnds && part.size() < m_comment.size()) {
            m_reader.giveBack(part.size());
            got = m_reader.nextPart(part, lineEnds);
        }
        m_partEndedLine = lineEnds;
        if (!got || !lineStarts || !passesOver(part))
            return got;
        while (!lineEnds)
            m_reader.nextPart(part, lineEnds);
        m_partEndedLine = true;
        if (m_report)
            m_reportSplitter.skip({});
    }
}

void TextToXml::noteLongRows(std::uint64_t lineNumber, std::string_view line)
{
    if (m_notes.longRows == 0)
        m_notes.firstLongRowLine = lineNumber;
    m_notes.longRows = m_rows->longRows();
    // Quotes read as plain text split a value at each separator inside them: the likely cause.
    if (!m_layout.quoted && !m_notes.quoteOpensField)
        m_notes.quoteOpensField = m_firstPartOpensQuote || opensQuote(line);
}

void TextToXml::noteLongValues(std::uint64_t lineNumber)
{
    if (m_notes.longValues == 0)
        m_notes.firstLongValueLine = lineNumber;
    m_notes.longValues += m_rows->longValues() - m_longValuesSeen;
    m_longValuesSeen = m_rows->longValues();
}

bool TextToXml::opensQuote(std::string_view line) const
{
    return line.starts_with('"') ||
           (!m_separator.empty() && line.find(m_separator + '"') != std::string_view::npos);
}

void TextToXml::startReport(TextEncoding encoding, const std::string& xmlTag, const ColumnNames& names)
{
    if (!m_report)
        return;
    std::vector<std::string> namesUtf8;
    std::size_t nameAt = 0;
    for (std::size_t column = 0; !names.numbered && column < names.count; ++column) {
        const std::size_t end = names.text.find('\0', nameAt);
        namesUtf8.push_back(asUtf8(std::string_view(names.text).substr(nameAt, end - nameAt), encoding));
        nameAt = end + 1;
    }
    const bool openEnded = names.count == ColumnNames::kOpenEnded;
    m_report->columns = openEnded ? 0 : names.count;
    const std::size_t numbered = !names.numbered ? 0 : openEnded ? ReportingSink::kOpenEnded : names.count;
    // Read a line at a time, the header is among the lines kept until now, and the report skips
    // it, unless a sink skipped it as it was read; read in parts, the report has been given it
    // already.
    // A header whose quote never closed is still being read: it ends only with the file.
    const bool skipHeader =
        m_layout.headerRow && m_layout.quoted && (!m_reportSink || m_reportSplitter.inQuotes());
    m_reportSink =
        std::make_unique<ReportingSink>(*m_report, m_reportSplitter, encoding, asUtf8(xmlTag, encoding),
                                        asUtf8(tagName(m_layout.rowTag, encoding), encoding),
                                        std::move(namesUtf8), numbered, skipHeader, m_rowTags);
    for (const auto& [text, length] : m_linesBeforeColumns) {
        if (length == std::string::npos)
            m_reportSplitter.skip({});
        else
            m_reportSplitter.feed(std::string_view(text.data(), length), text.size() - length, *m_reportSink);
    }
    m_linesBeforeColumns.clear();
}

void TextToXml::reportPart(std::string_view piece, bool lineEnds)
{
    if (!m_report)
        return;
    if (m_reportSink) {
        m_reportSplitter.feedPart(piece, lineEnds, *m_reportSink);
    } else {
        IgnoredRecords header;
        m_reportSplitter.feedPart(piece, lineEnds, header);
    }
}

void TextToXml::expired()
{
    m_countdown = std::max(m_pacing.interval, 1);
    if (!m_trial)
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
    m_splitter.start(separator, m_layout.quoted, utf8);
    if (m_report) {
        *m_report = FileReport{};
        m_reportSink.reset();
        m_linesBeforeColumns.clear();
        m_reportSplitter.start(separator, m_layout.quoted, utf8);
    }
    m_notes = {};
    m_longValuesSeen = m_rows->longValues();
    m_separator = separator;
    m_comment = m_layout.comment;
    if (!utf8 && representableInWindows1252(m_comment))
        m_comment = utf8ToWindows1252(m_comment, '?');
    else if (utf8 && !isValidUtf8(m_comment))
        m_comment = windows1252ToUtf8(m_comment);
    m_lineNumber = 0;
    m_partEndedLine = true;
    m_firstPartOpensQuote = false;

    // A quoted record may span lines: quoted files are read a line at a time. Otherwise lines
    // come in parts, so that a long one never sits in memory.
    bool anyDataLine = false;
    if (!(m_layout.quoted ? convertQuoted(encoding, separator, xmlTag, writer, anyDataLine)
                          : convertParts(encoding, separator, xmlTag, writer, anyDataLine)))
        return false;

    writer.append("</" + xmlTag + ">");
    if (m_report) {
        m_reportSplitter.finish(*m_reportSink);
        if (m_reportSplitter.unclosedQuoteLine() != 0)
            m_report->unclosedQuote.note(m_reportSplitter.unclosedQuoteLine(),
                                         m_reportSplitter.unclosedQuoteColumn());
    }
    if (anyDataLine && !m_trial)
        m_pacing.finished(m_fileSize);
    return true;
}

void TextToXml::startDocument(TextEncoding encoding, const std::string& xmlTag, XmlWriter& writer)
{
    if (encoding != TextEncoding::Utf8)
        writer.append(kWindows1252Declaration);
    writer.append("<" + xmlTag + ">\r\n");
}

bool TextToXml::convertQuoted(TextEncoding encoding, const std::string& separator, const std::string& xmlTag,
                              XmlWriter& writer, bool& anyDataLine)
{
    const bool utf8 = encoding == TextEncoding::Utf8;
    bool haveFirstRecord = false;
    std::vector<std::string> firstRecord;
    const std::string rowTag = tagName(m_layout.rowTag, encoding);
    if (!m_layout.headerRow) {
        // The first record is the first row, and its fields number the columns: it is written
        // as it is read, and the report takes it as it comes.
        ColumnNames openEnded;
        openEnded.numbered = true;
        openEnded.count = ColumnNames::kOpenEnded;
        startReport(encoding, xmlTag, openEnded);
        m_rows->prepare(std::move(openEnded), rowTag, separator, encoding);
        startDocument(encoding, xmlTag, writer);
        return writeQuotedRecords(writer, utf8, anyDataLine, [&] {
            ColumnNames counted;
            counted.numbered = true;
            counted.count = m_rows->columnCount();
            m_rows->prepare(std::move(counted), rowTag, separator, encoding);
        });
    }
    // The report watches the header as it is read and skips it, so that its lines are not kept.
    if (m_report)
        m_reportSink =
            std::make_unique<ReportingSink>(*m_report, m_reportSplitter, encoding, std::string_view(),
                                            std::string(), std::vector<std::string>(), 0, true, m_rowTags);
    if (!readFirstQuotedRecord(utf8, firstRecord, haveFirstRecord))
        return false;
    ColumnNames names;
    XmlNameBuilder builder(encoding);
    for (const std::string& original : firstRecord) {
        builder.append(original);
        const std::size_t nameAt = names.text.size();
        builder.finish(names.text);
        ++names.count;
        if (builder.wasCut() && m_notes.namesCut++ == 0)
            m_notes.firstCutColumn = names.count;
        const std::string_view name = std::string_view(names.text).substr(nameAt);
        if (m_report && name != original) {
            std::string reported;
            appendReportedName(reported, original, utf8);
            m_report->renamedColumns.emplace_back(asUtf8(reported, encoding), asUtf8(name, encoding));
        }
        names.text += '\0';
    }
    startReport(encoding, xmlTag, names);
    m_rows->prepare(std::move(names), rowTag, separator, encoding);
    startDocument(encoding, xmlTag, writer);
    return writeQuotedRecords(writer, utf8, anyDataLine);
}

bool TextToXml::convertParts(TextEncoding encoding, const std::string& separator, const std::string& xmlTag,
                             XmlWriter& writer, bool& anyDataLine)
{
    const bool utf8 = encoding == TextEncoding::Utf8;
    // Empty lines give no rows, so the columns come from the first line that holds something:
    // a file that starts with a blank line would otherwise have no columns and lose every value.
    std::string_view line;
    bool lineEnds = true;
    bool haveFirstLine = nextPart(line, lineEnds);  // an empty file reads as one empty line
    while (haveFirstLine && lineEnds && line.empty()) {
        reportPart(line, true);
        haveFirstLine = nextPart(line, lineEnds);
    }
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
    startReport(encoding, xmlTag, names);
    m_rows->prepare(std::move(names), rowTag, separator, encoding);
    startDocument(encoding, xmlTag, writer);

    bool haveLine = m_layout.headerRow ? nextPart(line, lineEnds) : haveFirstLine;
    anyDataLine = haveLine;
    while (haveLine) {
        pass();
        if (!writeLine(writer, line, lineEnds))
            return false;
        checkLongRows(m_lineNumber, line);
        if (openEnded) {
            openEnded = false;
            ColumnNames counted;
            counted.numbered = true;
            counted.count = m_rows->columnCount();
            m_rows->prepare(std::move(counted), rowTag, separator, encoding);
        }
        if (lineEnds && !writeWholeLines(writer))
            return false;
        haveLine = nextPart(line, lineEnds);
    }
    return true;
}

bool TextToXml::writeWholeLines(XmlWriter& writer)
{
    // What nextPart() and writeLine() would do for each line, without their questions: no
    // line is skipped or a comment, nothing is reported, and every line is whole.
    if (m_report || !m_comment.empty() || m_lineNumber < m_layout.skipLines)
        return true;
    m_firstPartOpensQuote = false;
    return m_reader.forWholeLines([&](std::string_view line) {
        ++m_lineNumber;
        pass();
        if (!line.empty() && !m_rows->write(writer, line, m_rowTags, *this))
            return false;
        checkLongRows(m_lineNumber, line);
        return true;
    });
}

bool TextToXml::writeLine(XmlWriter& writer, std::string_view& line, bool lineEnds)
{
    if (lineEnds) {
        if (!line.empty() && !m_rows->write(writer, line, m_rowTags, *this))
            return false;
        reportPart(line, true);
        m_firstPartOpensQuote = false;
        return true;
    }
    m_rows->startRow(writer, m_rowTags, *this);
    // Of a line in parts only the last is at hand after the row: a quote that opens a field
    // in the first is looked for now.
    m_firstPartOpensQuote = !m_layout.quoted && !m_notes.quoteOpensField && opensQuote(line);
    for (;;) {
        const std::size_t used = m_rows->writePart(writer, line, lineEnds, *this);
        if (used == std::string_view::npos)
            return false;
        reportPart(line.substr(0, used), lineEnds);
        if (lineEnds)
            return true;
        m_reader.giveBack(line.size() - used);
        nextPart(line, lineEnds);
    }
}

bool TextToXml::readColumnNames(std::string_view line, bool lineEnds, const std::string& separator,
                                TextEncoding encoding, ColumnNames& names)
{
    if (lineEnds && line.empty())
        return true;  // no line holds anything: no columns
    const bool reusable = lineEnds && !m_report;
    if (reusable && m_madeNames.made && m_madeNames.encoding == encoding &&
        m_madeNames.separator == separator && m_madeNames.line == line) {
        names = m_madeNames.names;
        if (m_madeNames.namesCut > 0) {
            if (m_notes.namesCut == 0)
                m_notes.firstCutColumn = m_madeNames.firstCutColumn;
            m_notes.namesCut += m_madeNames.namesCut;
        }
        return true;
    }
    m_madeNames.made = false;
    int namesCut = 0;
    std::size_t firstCutColumn = 0;
    const bool utf8 = encoding == TextEncoding::Utf8;
    XmlNameBuilder builder(encoding);
    std::string original;  // for the report
    const auto finishName = [&] {
        const std::size_t nameAt = names.text.size();
        builder.finish(names.text);
        const std::string_view name = std::string_view(names.text).substr(nameAt);
        if (m_report && name != original)
            m_report->renamedColumns.emplace_back(asUtf8(original, encoding), asUtf8(name, encoding));
        original.clear();
        names.text += '\0';
        ++names.count;
        if (builder.wasCut() && namesCut++ == 0)
            firstCutColumn = names.count;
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
                if (m_report)
                    appendReportedName(original, text, utf8);
                return true;
            },
            finishName);
        if (used == std::string_view::npos)
            return false;
        reportPart(line.substr(0, used), lineEnds);
        if (lineEnds)
            break;
        m_reader.giveBack(line.size() - used);
        nextPart(line, lineEnds);
    }
    finishName();
    if (reusable) {
        m_madeNames.line = line;
        m_madeNames.separator = separator;
        m_madeNames.encoding = encoding;
        m_madeNames.names = names;
        m_madeNames.namesCut = namesCut;
        m_madeNames.firstCutColumn = firstCutColumn;
        m_madeNames.made = true;
    }
    return true;
}

void inputWaits()
{
    // The reader of a stream reads on the converting thread, between the pieces it writes.
    if (t_writerOfThisThread != nullptr)
        t_writerOfThisThread->flush();
}

namespace {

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
                        std::size_t readBlockSize, FileReport* report, ByteScan scan)
{
    FixedPacing pacing(rowTags);
    TextToXml transform(layout, pacing, readBlockSize, scan);
    transform.setReport(report);
    std::string document;
    transform.convert([&] { return std::make_unique<MemoryInput>(text); },
                      [&] { return std::make_unique<StringOutput>(document); });
    return document;
}

}  // namespace delimora
