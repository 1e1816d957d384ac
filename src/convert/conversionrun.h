#pragma once

#include "convert/filenotes.h"
#include "convert/filereport.h"
#include "convert/outputcheck.h"
#include "convert/runevents.h"
#include "convert/textfile.h"
#include "convert/writtenresults.h"
#include "platform/guarded.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace delimora {

class ConversionOptions;
class EventPump;
class FailureReporter;
class FileListControl;
class FileSystem;
class PointerControl;
class TextToXml;
struct XmlLayout;

// Everything a conversion run reads and drives. The window binds these to its controls; the
// command-line converter and the tests bind them to their own. What the run has to tell goes to
// `listener`, which words it for its front end.
struct ConversionPlatform {
    FileSystem& fileSystem;
    RunListener& listener;
    FailureReporter& failures;
    EventPump& events;
    FileListControl& list;
    ConversionOptions& options;
    PointerControl& pointer;
};

// What one run did, for callers that report a summary.
struct ConversionSummary {
    int converted = 0;         // outputs written
    int failed = 0;            // entries that gave no output because of a failure
    int refused = 0;           // entries not converted because the output would replace the input
    int passedOver = 0;        // entries found by a folder scan that are results of this conversion
    bool ranOverList = false;  // false when the run stopped at "No files added." or a missing folder
};

// What became of one entry of the list, for callers that report on every file.
struct FileOutcome {
    // Skipped: found by scanning a folder, and a result of this conversion (its result would
    // replace it); passed over without a message.
    enum class Status { Converted, Failed, Refused, Skipped };
    std::string input;
    std::string output;  // empty when the entry had none
    Status status = Status::Failed;
    std::string reason;                  // why it failed or was refused
    std::string replacedResultOf;        // the earlier input of the run whose result this one replaced
    const FileReport* report = nullptr;  // what the conversion did, once the file was read through
};

// Told about every entry of a run, in list order.
class FileOutcomeObserver {
public:
    virtual ~FileOutcomeObserver() = default;
    // A check for the outputs of one run (none: outputs are not checked). Each output is read
    // back while it is written, and one that falls short of what the conversion meant it to
    // hold never gets its name: the entry counts as failed, and an old output stays.
    virtual std::unique_ptr<OutputCheck> makeOutputCheck() { return nullptr; }
    virtual void fileDone(const FileOutcome& outcome) = 0;
};

// The output name of an input file name: its last extension replaced by ".xml", or ".xml"
// appended when it has none ("data.txt" gives "data.xml", "README" gives "README.xml"); the
// suffix of a compressed file goes first ("orders.csv.gz" gives "orders.xml").
std::string outputNameFor(const std::string& fileName);

// The entry that stands for standard input, whose result goes to standard output, when a run
// takes standard streams (ConversionRun::setStandardStreams).
inline constexpr std::string_view kStandardStreamEntry = "-";

// Where the run's failures are reported from; the window's failure report prints it.
inline constexpr ProcedureLocation kConversionRunLocation = windowProcedure("PushButton7_Click");

// "Start Converting": converts every entry of the list, in list order, into an XML file.
//
//   ConversionRun run(platform);
//   run.convertAll();  // a call while a run goes on (from a yield of it) is ignored
class ConversionRun {
public:
    explicit ConversionRun(ConversionPlatform platform);

    void convertAll();
    // As convertAll(), but for the entries `nextEntry` hands out, one after another, until it
    // gives 0: for callers that share out one list among several runs, or that must know where
    // each entry starts.
    void convertEach(const std::function<int()>& nextEntry);

    bool converting() const { return m_converting; }
    const ConversionSummary& lastSummary() const { return m_summary; }

    // How much each read of an input asks for; the output never depends on it.
    void setReadBlockSize(std::size_t bytes) { m_readBlockSize = bytes; }
    // How many places inside a file pass between two calls of the event pump (at least 1).
    void setYieldInterval(int places) { m_yieldInterval = places; }
    // Whether the entry kStandardStreamEntry means standard input, converted onto standard
    // output: the file system is asked to read and to create kStandardStreamEntry itself. Off,
    // it is a file of that name like any other.
    void setStandardStreams(bool on) { m_standardStreams = on; }
    // Reports on each file to `observer` (nullptr: none), which then gets a FileReport.
    void setObserver(FileOutcomeObserver* observer) { m_observer = observer; }
    // The results written so far, to tell when a later entry's result replaces an earlier one's;
    // runs that share out one list share one (nullptr: the run's own, emptied at each start).
    void shareWrittenResults(WrittenResults* results) { m_sharedResults = results; }

private:
    class Pacing;
    struct Settings;
    struct Entry;
    void convert(const std::function<int()>* nextEntry);
    void convertEntry(GuardedProcedure& guard, int index, Settings& settings);
    // The steps of one entry, in the order they are taken.
    bool startEntry(GuardedProcedure& guard, Entry& entry);
    void workOutResultPath(GuardedProcedure& guard, Entry& entry);
    void openInputAndResult(Entry& entry);
    bool transformFile(GuardedProcedure& guard, Entry& entry, Settings& settings);
    TextToXml& transformFor(Settings& settings, const XmlLayout& layout);
    void tellReplacedResult(GuardedProcedure& guard, Entry& entry);
    void tellWhatTheFileHeld(GuardedProcedure& guard, const Entry& entry, const TextToXml& transform);
    void entryDone(Entry& entry, FileOutcome::Status status);
    void tell(RunEvent::Kind kind, std::string_view input = {});
    void tell(const FileNote& note);

    ConversionPlatform m_platform;
    bool m_converting = false;
    ConversionSummary m_summary;
    std::size_t m_readBlockSize = kDefaultReadBlockSize;
    int m_yieldInterval = 1024;
    bool m_standardStreams = false;
    FileOutcomeObserver* m_observer = nullptr;
    WrittenResults m_ownResults;
    WrittenResults* m_sharedResults = nullptr;
    FileReport m_fileReport;
};

}  // namespace delimora
