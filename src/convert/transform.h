#pragma once

#include "convert/fieldsplitter.h"
#include "convert/filereport.h"
#include "convert/outputcheck.h"
#include "convert/rowwriter.h"
#include "convert/stepfailure.h"
#include "convert/textfile.h"
#include "convert/xmltext.h"
#include "convert/xmlwriter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace delimora {

class InputFile;
class OutputFile;

// The layout of the XML documents, as the options give it.
struct XmlLayout {
    std::string separator = ",";
    std::string xmlTag = "XML";
    std::string rowTag = "row";
    bool headerRow = true;  // the first line names the columns
    bool quoted = false;    // "a,b" is one value
    // The encoding the input is read in (DeclaredEncodingInput); empty: told from its bytes.
    std::string encoding = {};
    // Lines passed over before anything else reads them: the first `skipLines`, and each that
    // begins with `comment` (when not empty). They are the file's lines: a quoted value that
    // spans lines is not cut by them.
    std::uint64_t skipLines = 0;
    std::string comment{};
    // The separator and quoted reading found for each file from its start (detectLayout);
    // `separator` and `quoted` hold where nothing fits.
    bool detect = false;
};

// What the transformation asks of its caller while it works. Every line, default column name,
// appended empty value and element is a place where the window may handle events; only every
// `interval`-th place calls pause(), so a place costs one decrement.
class TransformPacing {
public:
    virtual ~TransformPacing() = default;
    // Lets events be handled and shows the progress within the file.
    virtual void pause(std::uint64_t bytesDone, std::uint64_t fileSize) = 0;
    // Whether rows get row tags. It may change only in pause(); it is read at the start of a
    // file and after every pause, and holds for whole rows, so a row always closes what it
    // opened.
    virtual bool rowTags() = 0;
    // Called once after the last line.
    virtual void finished(std::uint64_t fileSize) = 0;
    int interval = 1024;
};

// What the transformation did to the last file that its caller may want to report.
struct TransformNotes {
    int namesCut = 0;                // column names cut to kMaxXmlNameLength bytes
    std::size_t firstCutColumn = 0;  // the first of them, counted from 1
    // Rows with more fields than columns, whose extra values were left out, and the line of
    // the first (the file's lines, counted from 1).
    std::uint64_t longRows = 0;
    std::uint64_t firstLongRowLine = 0;
    // Read without quoted fields: a field of such a row begins with a quotation mark.
    bool quoteOpensField = false;
    // Values longer than RowWriter::kLongValueBytes, written whole, and the line where the first ended.
    std::uint64_t longValues = 0;
    std::uint64_t firstLongValueLine = 0;
    // Read as Windows-1252, the file also held valid multi-byte UTF-8 sequences: the first byte
    // that is not part of one, with its line and column (characters).
    bool utf8Held = false;
    unsigned char strayByte = 0;
    std::uint64_t strayLine = 0;
    std::uint64_t strayColumn = 0;
};

// Turns delimited text into an XML document, streaming: one root element named by the XML tag,
// optionally one row element per non-empty line, one element per column, indented with spaces
// and ended by CR LF but for the closing root tag.
//
// Policies: a line is split at every occurrence of the separator; with `quoted`, quoted fields
// are read as FieldSplitter describes (one row may then span lines). A line without the
// separator is one field; an empty line (outside quotes) gives no row; a row with fewer fields than columns
// gets empty values, fields beyond the columns are not written. Element names are made valid
// XML names (cut to a length parsers accept); in values "&", "<" and ">" are escaped and
// characters XML forbids are dropped. A file that is valid UTF-8 is written as it is; one that
// starts with a UTF-16 byte-order mark is decoded and written as UTF-8; any other is taken as
// Windows-1252 and the document declares that encoding. Memory stays bounded whatever the
// length of a line: long plain lines are read, written and reported in parts (quoted files are
// read a line at a time, as a record may span lines).
//
//   TextToXml transform(layout, pacing);
//   transform.convert([&] { return fs.openForReading(in); }, [&] { return fs.createReplacing(out); });
class TextToXml : private YieldPlaces {
public:
    using InputOpener = std::function<std::unique_ptr<InputFile>()>;
    using OutputOpener = std::function<std::unique_ptr<OutputFile>()>;

    TextToXml(XmlLayout layout, TransformPacing& pacing, std::size_t readBlockSize = kDefaultReadBlockSize,
              ByteScan scan = defaultByteScan());
    ~TextToXml() override;

    // For the next file; the buffers stay, so a run over many small files allocates once.
    void setLayout(XmlLayout layout) { m_layout = std::move(layout); }
    TextToXml(const TextToXml&) = delete;
    TextToXml& operator=(const TextToXml&) = delete;

    // Converts one file and commits the output. Throws StepFailure (reading: kReadStep,
    // writing: kWriteStep); on any failure the output is left uncommitted. An output that
    // delivers as written (OutputFile::deliversAsWritten) is opened once and gets one document:
    // the input is read through first to find its encoding, unless it is read once.
    TextEncoding convert(const InputOpener& openInput, const OutputOpener& openOutput);

    // Fills `report` for each file converted from now on (nullptr: no report, no extra work).
    void setReport(FileReport* report) { m_report = report; }
    // Checks each output with `check` before it is committed (it needs a report); one that
    // fails is not committed, and convert() throws OutputCheckFailure.
    void setCheck(OutputCheck* check) { m_check = check; }
    // After convert(): the line and column where a quote that never closed opened; line 0 for none.
    std::uint64_t unclosedQuoteLine() const { return m_splitter.unclosedQuoteLine(); }
    std::uint64_t unclosedQuoteColumn() const { return m_splitter.unclosedQuoteColumn(); }

    // Of the last file converted.
    const TransformNotes& notes() const { return m_notes; }

private:
    class QuotedRows;
    // One pass over `input` as `encoding` into `output` (nullptr: a trial, whose document is
    // discarded); false at the first byte that shows the input is not in `encoding`. A pass that
    // converts the whole input commits `output`.
    bool convertPass(InputFile& input, OutputFile* output, TextEncoding encoding);
    bool convertAs(TextEncoding encoding, XmlWriter& writer);
    // Quoted files, a line at a time (a record may span lines).
    bool convertQuoted(TextEncoding encoding, const std::string& separator, const std::string& xmlTag,
                       XmlWriter& writer, bool& anyDataLine);
    // Plain files, long lines in parts.
    bool convertParts(TextEncoding encoding, const std::string& separator, const std::string& xmlTag,
                      XmlWriter& writer, bool& anyDataLine);
    // Quoted files: the first record (it may span lines), then the rows of the rest. With
    // `columnsCounted`, the columns are open-ended: the first record is written as it is read,
    // and columnsCounted() is called once it has given their number.
    bool readFirstQuotedRecord(bool utf8, std::vector<std::string>& record, bool& haveRecord);
    bool writeQuotedRecords(XmlWriter& writer, bool utf8, bool& anyDataLine,
                            const std::function<void()>& columnsCounted = {});
    void startDocument(TextEncoding encoding, const std::string& xmlTag, XmlWriter& writer);
    bool nextLine(std::string_view& line);
    // Whether the line that starts with `start` is passed over (skipLines, comment); the line's
    // number is m_lineNumber.
    bool passesOver(std::string_view start) const
    {
        return m_lineNumber <= m_layout.skipLines ||
               (!m_comment.empty() && start.substr(0, m_comment.size()) == m_comment);
    }
    void detectLayout(InputFile& input);
    // The reader's nextPart(), counting the file's lines in m_lineNumber.
    bool nextPart(std::string_view& part, bool& lineEnds);
    // After a row: notes a row with more fields than columns (`line`: the line, or its last
    // part, that held it).
    void checkLongRows(std::uint64_t lineNumber, std::string_view line)
    {
        if (m_rows->longRows() != m_notes.longRows)
            noteLongRows(lineNumber, line);
        if (m_rows->longValues() != m_longValuesSeen)
            noteLongValues(lineNumber);
    }
    void noteLongValues(std::uint64_t lineNumber);
    void noteLongRows(std::uint64_t lineNumber, std::string_view line);
    // Whether a field of `line`, split at the separator, begins with a quotation mark.
    bool opensQuote(std::string_view line) const;
    void startReport(TextEncoding encoding, const std::string& xmlTag, const ColumnNames& names);
    // Hands the report a piece of a line read in parts, as far as it was used.
    void reportPart(std::string_view piece, bool lineEnds);
    // Writes the rows of the whole lines the reader holds, when nothing needs a look at each
    // line first; false as writeLine().
    bool writeWholeLines(XmlWriter& writer);
    // Writes the row of `line`; a line that comes in parts is read to its end, and `line` is
    // left on its last part (the earlier parts are gone from the reader's buffer by then).
    bool writeLine(XmlWriter& writer, std::string_view& line, bool lineEnds);
    bool readColumnNames(std::string_view line, bool lineEnds, const std::string& separator,
                         TextEncoding encoding, ColumnNames& names);
    void expired() override;

    // First, so that it is destroyed last: the reader and the writer wait for it on the way out.
    std::unique_ptr<IoThread> m_helper;
    XmlLayout m_layout;
    TransformPacing& m_pacing;
    LineReader m_reader;
    std::unique_ptr<XmlWriter> m_writer;
    std::unique_ptr<RowWriter> m_rows;
    std::uint64_t m_fileSize = 0;
    bool m_rowTags = true;
    FieldSplitter m_splitter;
    FileReport* m_report = nullptr;
    OutputCheck* m_check = nullptr;
    FieldSplitter m_reportSplitter;
    std::unique_ptr<ReportingSink> m_reportSink;
    // The lines read before the columns are known, each with its line end, for the report.
    // A line passed over is kept with the length npos.
    std::vector<std::pair<std::string, std::size_t>> m_linesBeforeColumns;
    TransformNotes m_notes;
    // The last header line made into names without a report, and the names it gave: a run's
    // files often share their header, and the next one like it takes them as they are.
    struct MadeNames {
        bool made = false;
        std::string line;
        std::string separator;
        TextEncoding encoding = TextEncoding::Utf8;
        ColumnNames names;
        int namesCut = 0;
        std::size_t firstCutColumn = 0;
    } m_madeNames;
    std::uint64_t m_longValuesSeen = 0;  // the row writer's count, as far as m_notes has it
    std::string m_separator;             // as looked for in the file being converted
    std::string m_comment;               // the same for the comment text
    std::uint64_t m_lineNumber = 0;      // of the line the last part belongs to
    bool m_partEndedLine = true;
    bool m_firstPartOpensQuote = false;  // of the line in parts being written
    bool m_trial = false;                // the document is discarded: no progress shown
};

// Called by an input about to wait for more bytes (a pipe), on the thread that reads it: the
// conversion under way on that thread hands what it has made so far to its output, so that a
// reader downstream gets it now rather than when a buffer fills.
void inputWaits();

// The document for `text`, for callers that hold the whole input in memory.
// `report`, when given, is filled as for a file.
std::string convertText(std::string_view text, const XmlLayout& layout, bool rowTags = true,
                        std::size_t readBlockSize = kDefaultReadBlockSize, FileReport* report = nullptr,
                        ByteScan scan = defaultByteScan());

}  // namespace delimora
