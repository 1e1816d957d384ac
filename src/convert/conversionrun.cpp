#include "convert/conversionrun.h"

#include "convert/compressedinput.h"
#include "convert/runevents.h"
#include "convert/transform.h"
#include "platform/constants.h"
#include "platform/controls.h"
#include "platform/eventpump.h"
#include "platform/filesystem.h"
#include "platform/guarded.h"
#include "platform/pathtext.h"

#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace delimora {

namespace {

void tellProgress(RunListener& listener, double percent)
{
    RunEvent progress(RunEvent::Kind::Progress);
    progress.percent = percent;
    listener.happened(progress);
}

}  // namespace

std::string outputNameFor(const std::string& name)
{
    // "orders.csv.gz" is named for the "orders.csv" it holds.
    const std::string fileName = withoutCompressionSuffix(name);
    const auto dot = fileName.rfind('.');
    // A name without an extension keeps all of itself: "README" gives "README.xml".
    return (dot == std::string::npos ? fileName : fileName.substr(0, dot)) + ".xml";
}

// Yields and progress inside one file. The row-tags option can only change while events are
// handled, so it is read at the start of the file and again after a yield that handled some.
class ConversionRun::Pacing final : public TransformPacing {
public:
    explicit Pacing(ConversionPlatform& platform)
        : m_platform(platform)
    {
    }

    void startFile(int yieldInterval, double shownPercent)
    {
        interval = yieldInterval;
        m_rowTags = m_platform.options.rowTags();
        m_shownPercent = static_cast<int>(shownPercent);
    }

    void pause(std::uint64_t bytesDone, std::uint64_t fileSize) override
    {
        if (m_platform.events.yield())
            m_rowTags = m_platform.options.rowTags();
        RunEvent read(RunEvent::Kind::BytesRead);
        read.bytes = bytesDone;
        read.fileSize = fileSize;
        m_platform.listener.happened(read);
        if (fileSize > 0)
            show(static_cast<int>(std::min<std::uint64_t>(bytesDone, fileSize) * 100 / fileSize));
    }

    bool rowTags() override { return m_rowTags; }

    void finished(std::uint64_t) override { show(100); }

private:
    // The bar is only touched when the whole percentage changes.
    void show(int percent)
    {
        if (percent == m_shownPercent)
            return;
        m_shownPercent = percent;
        tellProgress(m_platform.listener, percent);
    }

    ConversionPlatform& m_platform;
    bool m_rowTags = true;
    int m_shownPercent = -1;
};

// The options read once, when the run starts, and the transformation whose buffers serve
// every file of the run.
struct ConversionRun::Settings {
    std::string separator;
    std::string xmlTag;
    std::string rowTag;
    std::unique_ptr<Pacing> pacing;
    std::unique_ptr<OutputCheck> check;
    std::unique_ptr<TextToXml> transform;
};

ConversionRun::ConversionRun(ConversionPlatform platform)
    : m_platform(platform)
{
}

void ConversionRun::convertAll()
{
    convert(nullptr);
}

void ConversionRun::convertEach(const std::function<int()>& nextEntry)
{
    convert(&nextEntry);
}

void ConversionRun::convert(const std::function<int()>* nextEntry)
{
    if (m_converting)
        return;
    m_converting = true;
    struct ClearWhenDone {
        bool& flag;
        FileSystem& fileSystem;
        ~ClearWhenDone()
        {
            flag = false;
            fileSystem.releaseFolders();
        }
    } clearWhenDone{m_converting, m_platform.fileSystem};
    m_summary = {};
    tell(RunEvent::Kind::Started);
    if (!m_sharedResults)
        m_ownResults.clear();

    GuardedProcedure guard(m_platform.failures, kConversionRunLocation);
    ConversionOptions& options = m_platform.options;
    Settings settings;
    guard.step(114, [&] { settings.separator = options.separator(); });
    guard.step(116, [&] { settings.xmlTag = options.xmlTag(); });
    guard.step(118, [&] { settings.rowTag = options.rowTag(); });

    bool listEmpty = false;
    guard.step(120, [&] { listEmpty = m_platform.list.count() == 0; });
    // The two messages that end a run early are numbered as the last steps of the run, where
    // they have always stood.
    if (listEmpty) {
        guard.step(286, [&] { tell(RunEvent::Kind::NoFilesAdded); });
        return;
    }
    bool folderUsable = false;
    guard.step(122, [&] {
        // The folder is tested even when results go beside the inputs; only then it does not matter.
        const bool exists = m_platform.fileSystem.folderExists(options.outputFolder());
        folderUsable = exists || options.saveBesideOriginal();
    });
    if (!folderUsable) {
        guard.step(284, [&] { tell(RunEvent::Kind::FolderMissing); });
        return;
    }

    int fileCount = 0;
    guard.step(126, [&] { fileCount = m_platform.list.count(); });
    m_summary.ranOverList = true;
    // The hourglass goes up before the first yield, so the busy condition holds from the start;
    // added to the count's statement, it reports under the count's number.
    guard.step(126, [&] { m_platform.pointer.setPointer(Pointer::Hourglass); });
    if (nextEntry) {
        for (int index = (*nextEntry)(); index > 0; index = (*nextEntry)())
            convertEntry(guard, index, settings);
    } else {
        for (int index = 1; index <= fileCount; ++index)
            convertEntry(guard, index, settings);
    }

    // The pointer is restored before the bar, though its number is the higher one.
    guard.step(278, [&] { m_platform.pointer.setPointer(Pointer::Default); });
    guard.step(276, [&] { tellProgress(m_platform.listener, 0); });
    guard.step(280, [&] { tell(RunEvent::Kind::ListDone); });
    guard.step(282, [&] { tell(RunEvent::Kind::Finished); });
}

void ConversionRun::tell(RunEvent::Kind kind, std::string_view input)
{
    m_platform.listener.happened(RunEvent(kind, input));
}

void ConversionRun::tell(const FileNote& note)
{
    RunEvent event(RunEvent::Kind::Note, note.input);
    event.note = &note;
    m_platform.listener.happened(event);
}

// One entry of the list on its way through the run: what it is, where its result goes, and
// the input and result opened for it.
struct ConversionRun::Entry {
    int index = 0;
    std::string input;
    bool foundByScan = false;
    // Standard input has no folder or name to give its result, and cannot be its own output.
    bool standardStreams = false;
    double shownPercent = 0;
    std::string outputPath;
    FileOutcome outcome;

    // Opened once, before the transformation; a failure of either waits for the step that
    // reports it, as if they were opened there.
    std::unique_ptr<InputFile> openedInput;
    std::unique_ptr<OutputFile> startedOutput;
    std::exception_ptr inputFailure;
    std::exception_ptr outputFailure;
    std::optional<FileIdentity> openedIdentity;
    bool sameFile = false;  // the result would replace the input itself

    // The input as the transformation reads it, compressed files as the text they hold.
    std::unique_ptr<InputFile> takeInput(FileSystem& fileSystem)
    {
        if (inputFailure)
            std::rethrow_exception(std::exchange(inputFailure, nullptr));
        return std::make_unique<DecompressingInput>(
            openedInput ? std::move(openedInput) : fileSystem.openForReading(input), input);
    }

    std::unique_ptr<OutputFile> takeOutput(FileSystem& fileSystem)
    {
        if (outputFailure)
            std::rethrow_exception(std::exchange(outputFailure, nullptr));
        return startedOutput ? std::move(startedOutput) : fileSystem.createReplacing(outputPath);
    }

    FileNote note(FileNote::Kind kind) const
    {
        FileNote note;
        note.kind = kind;
        note.input = input;
        note.output = outputPath;
        return note;
    }
};

void ConversionRun::convertEntry(GuardedProcedure& guard, int index, Settings& settings)
{
    Entry entry;
    entry.index = index;
    if (!startEntry(guard, entry)) {
        entry.outcome.reason = "no such entry in the list";
        entryDone(entry, FileOutcome::Status::Failed);
        return;
    }
    workOutResultPath(guard, entry);
    guard.step(186, [&] { openInputAndResult(entry); });
    entry.outcome.output = entry.outputPath;
    if (entry.sameFile && entry.foundByScan) {
        entry.outcome.reason = "a result of this conversion, found in a folder";
        tell(RunEvent::Kind::PassedOver, entry.input);
        entryDone(entry, FileOutcome::Status::Skipped);
        return;
    }
    if (entry.sameFile) {
        entry.outcome.reason = "the output would replace the input";
        entryDone(entry, FileOutcome::Status::Refused);
        return;
    }
    const bool converted = transformFile(guard, entry, settings);
    if (converted) {
        if (m_observer)
            entry.outcome.report = &m_fileReport;
        tellReplacedResult(guard, entry);
        tellWhatTheFileHeld(guard, entry, *settings.transform);
    }
    entryDone(entry, converted ? FileOutcome::Status::Converted : FileOutcome::Status::Failed);
}

bool ConversionRun::startEntry(GuardedProcedure& guard, Entry& entry)
{
    guard.step(128, [&] { m_platform.events.yield(); });
    guard.step(130, [&] { m_platform.pointer.setPointer(Pointer::Hourglass); });
    guard.step(152, [&] {
        // Counted again: entries added during the run lower the share, though they are not converted.
        const int count = m_platform.list.count();
        if (count > 0) {
            entry.shownPercent = static_cast<double>(entry.index) / count * 100;
            tellProgress(m_platform.listener, entry.shownPercent);
        }
    });
    const bool haveEntry = guard.step(154, [&] {
        if (entry.index > m_platform.list.count())
            throw Failure(error::kSubscriptOutOfRange);
        entry.input = m_platform.list.itemText(entry.index);
        entry.foundByScan = m_platform.list.itemFoundByScan(entry.index);
    });
    if (!haveEntry)
        return false;
    guard.step(156, [&] { tell(RunEvent::Kind::FileStarted, entry.input); });
    guard.step(158, [&] { m_platform.events.yield(); });
    return true;
}

void ConversionRun::workOutResultPath(GuardedProcedure& guard, Entry& entry)
{
    ConversionOptions& options = m_platform.options;
    const std::string outputName = outputNameFor(fileNameOf(entry.input));
    entry.standardStreams = m_standardStreams && entry.input == kStandardStreamEntry;
    bool toFolder = false;
    guard.step(178, [&] { toFolder = !entry.standardStreams && options.saveToFolder(); });
    if (entry.standardStreams) {
        entry.outputPath = kStandardStreamEntry;
    } else if (toFolder) {
        guard.step(180, [&] { entry.outputPath = options.outputFolder() + kPathSeparator + outputName; });
    } else {
        bool besideOriginal = false;
        guard.step(182, [&] { besideOriginal = options.saveBesideOriginal(); });
        if (besideOriginal)
            guard.step(184, [&] {
                // A bare name (from a command line) lies in the current folder, as its result.
                const std::string folder = folderOf(entry.input);
                entry.outputPath = folder.empty() ? outputName : folder + kPathSeparator + outputName;
            });
    }
}

// The input is opened and the output started here, once: what opening them found out decides
// whether the output would replace the input itself.
void ConversionRun::openInputAndResult(Entry& entry)
{
    if (entry.standardStreams)
        return;
    FileSystem& fileSystem = m_platform.fileSystem;
    entry.outputPath = collapseDoubledSeparators(entry.outputPath);
    try {
        entry.openedInput = fileSystem.openForReading(entry.input);
    } catch (...) {
        entry.inputFailure = std::current_exception();
    }
    if (entry.openedInput) {
        auto inputIdentity = entry.openedInput->identity();
        if (!inputIdentity)
            inputIdentity = fileSystem.identity(entry.input);
        entry.openedIdentity = inputIdentity;
        try {
            entry.startedOutput = fileSystem.createReplacing(entry.outputPath, inputIdentity);
            entry.sameFile = !entry.startedOutput;
        } catch (...) {
            entry.outputFailure = std::current_exception();
        }
    } else {
        // An input that cannot be read is still never replaced by its own output.
        const auto inputIdentity = fileSystem.identity(entry.input);
        entry.sameFile = inputIdentity && inputIdentity == fileSystem.identity(entry.outputPath);
    }
    // A result found by scanning a folder is what an earlier run over that folder wrote: a
    // rerun passes over it. A file named one by one is refused, as the user asked for it.
    if (entry.sameFile && !entry.foundByScan)
        tell(RunEvent::Kind::WouldReplaceInput, entry.input);
}

// The whole transformation reports under its first number, the header-row option's read
// included, but for reading and writing, which report their own steps (kReadStep, kWriteStep).
// An existing output is replaced only by a complete new one, and an input that cannot be read
// gives no output at all.
bool ConversionRun::transformFile(GuardedProcedure& guard, Entry& entry, Settings& settings)
{
    ConversionOptions& options = m_platform.options;
    XmlLayout layout{settings.separator, settings.xmlTag, settings.rowTag, true};
    guard.step(190, [&] {
        layout.headerRow = options.headerRow();
        layout.quoted = options.quotedFields();
        layout.encoding = options.encoding();
        layout.detect = options.detectLayout();
        layout.skipLines = options.skipLines();
        layout.comment = options.commentText();
    });
    bool converted = false;
    guard.step(190, [&] {
        TextToXml& transform = transformFor(settings, layout);
        settings.pacing->startFile(m_yieldInterval, entry.shownPercent);
        transform.setLayout(layout);
        transform.setReport(m_observer ? &m_fileReport : nullptr);
        try {
            transform.convert([&] { return entry.takeInput(m_platform.fileSystem); },
                              [&] { return entry.takeOutput(m_platform.fileSystem); });
            converted = true;
            const TransformNotes& notes = transform.notes();
            if (notes.namesCut > 0) {
                RunEvent cut(RunEvent::Kind::NamesCut, entry.input);
                cut.count = notes.namesCut;
                cut.column = notes.firstCutColumn;
                m_platform.listener.happened(cut);
            }
        } catch (const StepFailure& failure) {
            entry.outcome.reason =
                failure.description() + (failure.path().empty() ? "" : ": " + failure.path());
            guard.report(failure, failure.step());
        } catch (const OutputCheckFailure& failure) {
            // The output was read back and found wanting; the old one stays.
            entry.outcome.reason = failure.what();
            entry.outcome.report = &m_fileReport;
            guard.report(Failure(error::kDeviceIoError, failure.what(), entry.outputPath), kWriteStep);
        }
    });
    return converted;
}

// The transformation of the run, made for its first file: its buffers serve every file after.
TextToXml& ConversionRun::transformFor(Settings& settings, const XmlLayout& layout)
{
    if (!settings.transform) {
        settings.pacing = std::make_unique<Pacing>(m_platform);
        settings.transform = std::make_unique<TextToXml>(layout, *settings.pacing, m_readBlockSize);
        if (m_observer)
            settings.check = m_observer->makeOutputCheck();
        settings.transform->setCheck(settings.check.get());
    }
    return *settings.transform;
}

// A later entry with the same result wins, as it always did; now it is told.
void ConversionRun::tellReplacedResult(GuardedProcedure& guard, Entry& entry)
{
    if (entry.standardStreams)
        return;
    FileSystem& fileSystem = m_platform.fileSystem;
    WrittenResults& results = m_sharedResults ? *m_sharedResults : m_ownResults;
    const int earlier = results.record(fileSystem, entry.outputPath, entry.index);
    std::string earlierInput;
    if (earlier > 0)
        guard.step(190, [&] { earlierInput = m_platform.list.itemText(earlier); });
    // The same file listed twice writes the same result twice: nothing is lost.
    const bool sameInput =
        earlierInput == entry.input || (!earlierInput.empty() && entry.openedIdentity &&
                                        entry.openedIdentity == fileSystem.identity(earlierInput));
    if (earlierInput.empty() || sameInput)
        return;
    entry.outcome.replacedResultOf = earlierInput;
    FileNote note = entry.note(FileNote::Kind::ResultReplaced);
    note.replacedInput = earlierInput;
    tell(note);
}

// What the transformation found in a converted file that the user should know of.
void ConversionRun::tellWhatTheFileHeld(GuardedProcedure& guard, const Entry& entry,
                                        const TextToXml& transform)
{
    if (transform.unclosedQuoteLine() != 0) {
        // The output is complete, but its last value took in the rest of the file.
        RunEvent unclosed(RunEvent::Kind::UnclosedQuote, entry.input);
        unclosed.line = transform.unclosedQuoteLine();
        guard.step(190, [&] { m_platform.listener.happened(unclosed); });
    }
    const TransformNotes& notes = transform.notes();
    if (notes.longRows > 0) {
        FileNote note = entry.note(FileNote::Kind::ValuesLeftOut);
        note.rows = notes.longRows;
        note.firstLine = notes.firstLongRowLine;
        note.quoteOpensField = notes.quoteOpensField;
        tell(note);
    }
    if (notes.longValues > 0) {
        FileNote note = entry.note(FileNote::Kind::LongValues);
        note.values = notes.longValues;
        note.firstValueLine = notes.firstLongValueLine;
        tell(note);
    }
    if (notes.utf8Held) {
        FileNote note = entry.note(FileNote::Kind::ReadAsWindows1252);
        note.strayByte = notes.strayByte;
        note.strayLine = notes.strayLine;
        note.strayColumn = notes.strayColumn;
        tell(note);
    }
}

void ConversionRun::entryDone(Entry& entry, FileOutcome::Status status)
{
    if (status == FileOutcome::Status::Converted)
        ++m_summary.converted;
    else if (status == FileOutcome::Status::Refused)
        ++m_summary.refused;
    else if (status == FileOutcome::Status::Skipped)
        ++m_summary.passedOver;
    else
        ++m_summary.failed;
    if (m_observer) {
        entry.outcome.input = entry.input;
        entry.outcome.status = status;
        m_observer->fileDone(entry.outcome);
    }
}

}  // namespace delimora
