#include "cli/jobs.h"

#include "cli/console.h"
#include "cli/streams.h"
#include "convert/pathtext.h"
#include "platform/eventpump.h"
#include "platform/filesystem.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <sched.h>
#include <sys/stat.h>
#include <thread>

namespace delimora::cli {

namespace {

// ---------------------------------------------------------------------------------------------
// Which files must keep their order: those that write the same output, or where one reads what
// the other writes. A place is a folder (by its identity, so "a/x.xml" and "./a/x.xml" meet)
// and a name in it.

class Places {
public:
    explicit Places(const FileSystem& fileSystem)
        : m_fileSystem(fileSystem)
    {
    }

    int of(const std::string& path)
    {
        std::string folder = folderOf(path);
        if (folder.empty())
            folder = ".";
        auto known = m_folders.find(folder);
        if (known == m_folders.end()) {
            const auto identity = m_fileSystem.identity(folder);
            std::string key = identity
                                  ? std::to_string(identity->device) + ":" + std::to_string(identity->inode)
                                  : "?" + folder;  // a missing folder is only ever met by its name
            known = m_folders.emplace(folder, std::move(key)).first;
        }
        return m_places
            .emplace(known->second + kPathSeparator + fileNameOf(path), static_cast<int>(m_places.size()))
            .first->second;
    }

    int count() const { return static_cast<int>(m_places.size()); }

private:
    const FileSystem& m_fileSystem;
    std::map<std::string, std::string> m_folders;
    std::map<std::string, int> m_places;
};

// The output path the run gives `input`, as ConversionRun works it out.
std::string outputPathOf(const std::string& input, const CommandLine& commandLine)
{
    const std::string name = outputNameFor(fileNameOf(input));
    const std::string folder = commandLine.outputFolder ? *commandLine.outputFolder : folderOf(input);
    return collapseDoubledSeparators(folder + kPathSeparator + name);
}

std::string megabytes(std::uint64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1e6);
    return text;
}

// ---------------------------------------------------------------------------------------------

// Hands the entries to the jobs, holds back their failure lines until they can be printed in
// argument order, and draws the progress of all jobs. Everything is done under one lock: the
// console is shared.
class Scheduler {
public:
    Scheduler(const std::vector<std::string>& files, int jobs, const FilesRun& run, bool showProgress)
        : m_console(run.console)
        , m_entries(files.size() + 1)  // entries are numbered from 1, as in the list
        , m_inFlightBytes(static_cast<std::size_t>(jobs), 0)
        , m_showProgress(showProgress)
    {
        Places places(run.fileSystem);
        for (std::size_t index = 1; index <= files.size(); ++index) {
            const std::string& input = files[index - 1];
            Entry& entry = m_entries[index];
            if (input != kStandardStreamEntry) {
                entry.places = {places.of(outputPathOf(input, run.commandLine)), places.of(input)};
                if (entry.places[0] == entry.places[1])
                    entry.places.pop_back();
            }
            if (showProgress && run.streams.count(input) == 0) {
                struct stat status {};
                if (::stat(input.c_str(), &status) == 0 && S_ISREG(status.st_mode))
                    entry.size = static_cast<std::uint64_t>(status.st_size);
            }
            m_totalBytes += entry.size;
        }
        m_queues.resize(static_cast<std::size_t>(places.count()));
        for (std::size_t index = 1; index < m_entries.size(); ++index) {
            for (const int place : m_entries[index].places)
                m_queues[static_cast<std::size_t>(place)].push_back(static_cast<int>(index));
        }
    }

    // Ends `finished` (0: none) and gives the next entry to convert, waiting while every entry
    // left must wait for one in progress; 0 when none is left.
    int take(int finished, int job)
    {
        std::unique_lock lock(m_mutex);
        if (finished > 0) {
            Entry& entry = m_entries[static_cast<std::size_t>(finished)];
            entry.finished = true;
            for (const int place : entry.places)
                m_queues[static_cast<std::size_t>(place)].pop_front();
            m_inFlightBytes[static_cast<std::size_t>(job)] = 0;
            m_doneBytes += entry.size;
            ++m_doneFiles;
            printFinished();
            drawProgress(true);
            m_changed.notify_all();
        }
        for (;;) {
            while (m_firstUntaken < m_entries.size() && m_entries[m_firstUntaken].taken)
                ++m_firstUntaken;
            if (m_firstUntaken == m_entries.size())
                return 0;
            for (std::size_t index = m_firstUntaken; index < m_entries.size(); ++index) {
                Entry& entry = m_entries[index];
                if (!entry.taken && mayStart(static_cast<int>(index))) {
                    entry.taken = true;
                    return static_cast<int>(index);
                }
            }
            m_changed.wait(lock);
        }
    }

    void error(int index, const std::string& text)
    {
        std::lock_guard lock(m_mutex);
        // The first unfinished entry's lines are in order already.
        if (index > 0 && static_cast<std::size_t>(index) > m_printedUpTo + 1)
            m_entries[static_cast<std::size_t>(index)].lines.push_back(text);
        else
            m_console.error(text);
    }

    void bytesDone(int job, std::uint64_t bytes, std::uint64_t fileSize)
    {
        if (!m_showProgress || fileSize == 0)
            return;
        std::lock_guard lock(m_mutex);
        m_inFlightBytes[static_cast<std::size_t>(job)] = std::min(bytes, fileSize);
        drawProgress(false);
    }

private:
    struct Entry {
        std::vector<int> places;  // the places it writes and reads
        std::uint64_t size = 0;   // 0 when unknown or not needed
        bool taken = false;
        bool finished = false;
        std::vector<std::string> lines;
    };

    // An entry may start when it is the first unfinished entry at each of its places.
    bool mayStart(int index) const
    {
        const Entry& entry = m_entries[static_cast<std::size_t>(index)];
        return std::all_of(entry.places.begin(), entry.places.end(), [&](int place) {
            return m_queues[static_cast<std::size_t>(place)].front() == index;
        });
    }

    void printFinished()
    {
        while (m_printedUpTo + 1 < m_entries.size() && m_entries[m_printedUpTo + 1].finished) {
            ++m_printedUpTo;
            for (const std::string& line : m_entries[m_printedUpTo].lines)
                m_console.error(line);
            m_entries[m_printedUpTo].lines = {};
        }
    }

    void drawProgress(bool fileDone)
    {
        if (!m_showProgress)
            return;
        const std::size_t files = m_entries.size() - 1;
        std::uint64_t bytes = m_doneBytes;
        for (const std::uint64_t inFlight : m_inFlightBytes)
            bytes += inFlight;
        const double percent = m_totalBytes > 0
                                   ? static_cast<double>(bytes) * 100 / static_cast<double>(m_totalBytes)
                                   : static_cast<double>(m_doneFiles) * 100 / static_cast<double>(files);
        m_console.setValue(percent);
        if (fileDone) {
            std::string text = std::to_string(m_doneFiles) + " of " + std::to_string(files) + " files";
            if (m_totalBytes > 0)
                text += ", " + megabytes(m_doneBytes) + " of " + megabytes(m_totalBytes) + " MB";
            m_console.setText(text);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    Console& m_console;
    std::vector<Entry> m_entries;
    std::vector<std::deque<int>> m_queues;  // per place, its unfinished entries in order
    std::size_t m_firstUntaken = 1;
    std::size_t m_printedUpTo = 0;  // the entries up to this one have had their lines printed
    std::vector<std::uint64_t> m_inFlightBytes;
    std::uint64_t m_totalBytes = 0;
    std::uint64_t m_doneBytes = 0;
    std::size_t m_doneFiles = 0;
    bool m_showProgress;
};

// A job's lines go to the scheduler, filed under the entry the job works on.
class EntryLines final : public ErrorLines {
public:
    explicit EntryLines(Scheduler& scheduler)
        : m_scheduler(scheduler)
    {
    }
    void error(const std::string& text) override { m_scheduler.error(entry, text); }
    int entry = 0;

private:
    Scheduler& m_scheduler;
};

// A job's progress counts towards the bar of all jobs; its own per-file bar is not shown.
class JobProgress final : public ProgressControl {
public:
    JobProgress(Scheduler& scheduler, int job)
        : m_scheduler(scheduler)
        , m_job(job)
    {
    }
    void setValue(double) override {}
    void setText(const std::string&) override {}
    void setBytesDone(std::uint64_t bytes, std::uint64_t fileSize) override
    {
        m_scheduler.bytesDone(m_job, bytes, fileSize);
    }

private:
    Scheduler& m_scheduler;
    int m_job;
};

// What the jobs tell about their files, handed on to the command line's observer in argument
// order once every job is done. Checks of outputs go on one at a time.
class OrderedOutcomes {
public:
    explicit OrderedOutcomes(FileOutcomeObserver& target)
        : m_target(target)
    {
    }
    std::string checkOutput(const std::string& outputPath, const FileReport& report)
    {
        const std::lock_guard lock(m_mutex);
        return m_target.checkOutput(outputPath, report);
    }
    void fileDone(int entry, const FileOutcome& outcome)
    {
        Kept kept{outcome, outcome.report ? std::optional<FileReport>(*outcome.report) : std::nullopt};
        const std::lock_guard lock(m_mutex);
        m_outcomes.emplace(entry, std::move(kept));
    }
    void handOn()
    {
        for (auto& [entry, kept] : m_outcomes) {
            kept.outcome.report = kept.report ? &*kept.report : nullptr;
            m_target.fileDone(kept.outcome);
        }
    }

private:
    struct Kept {
        FileOutcome outcome;
        std::optional<FileReport> report;
    };
    FileOutcomeObserver& m_target;
    std::mutex m_mutex;
    std::map<int, Kept> m_outcomes;
};

// One job's observer: files what it is told under the entry the job works on.
class JobOutcomes final : public FileOutcomeObserver {
public:
    JobOutcomes(OrderedOutcomes& outcomes, const int& entry)
        : m_outcomes(outcomes)
        , m_entry(entry)
    {
    }
    std::string checkOutput(const std::string& outputPath, const FileReport& report) override
    {
        return m_outcomes.checkOutput(outputPath, report);
    }
    void fileDone(const FileOutcome& outcome) override { m_outcomes.fileDone(m_entry, outcome); }

private:
    OrderedOutcomes& m_outcomes;
    const int& m_entry;
};

ConversionSummary& operator+=(ConversionSummary& sum, const ConversionSummary& part)
{
    sum.converted += part.converted;
    sum.failed += part.failed;
    sum.refused += part.refused;
    sum.ranOverList = sum.ranOverList && part.ranOverList;
    return sum;
}

}  // namespace

int usableCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (::sched_getaffinity(0, sizeof cores, &cores) != 0)
        return 1;
    return std::max(CPU_COUNT(&cores), 1);
}

ConversionSummary convertFiles(const std::vector<std::string>& files, int jobs, const FilesRun& run)
{
    FileList list(files);
    CommandLineOptions options(run.commandLine);
    NoEventPump events;
    NoPointer pointer;
    jobs = std::clamp(jobs, 1, std::max(static_cast<int>(files.size()), 1));

    if (jobs == 1) {
        // The window's run, file after file, with its bar.
        StreamingFileSystem fileSystem(run.fileSystem, run.streams);
        ConsoleFailureReporter failures(run.console);
        ConsoleDialogs dialogs(run.console);
        ConversionRun conversion(
            ConversionPlatform{fileSystem, dialogs, failures, events, list, options, run.console, pointer});
        conversion.setStandardStreams(true);
        conversion.setObserver(run.observer);
        int index = 0;
        conversion.convertEach([&] {
            fileSystem.beginEntry();
            return ++index <= list.count() ? index : 0;
        });
        return conversion.lastSummary();
    }

    Scheduler scheduler(files, jobs, run, !run.commandLine.quiet);
    std::optional<OrderedOutcomes> outcomes;
    if (run.observer != nullptr)
        outcomes.emplace(*run.observer);
    std::vector<ConversionSummary> summaries(static_cast<std::size_t>(jobs));
    std::vector<std::thread> threads;
    for (int job = 0; job < jobs; ++job) {
        threads.emplace_back([&, job] {
            // Everything a conversion changes is the job's own; the list, the options and the
            // file system underneath are only read, or safe to use from several threads.
            StreamingFileSystem fileSystem(run.fileSystem, run.streams);
            EntryLines lines(scheduler);
            ConsoleFailureReporter failures(lines);
            ConsoleDialogs dialogs(lines);
            JobProgress progress(scheduler, job);
            NoEventPump jobEvents;
            NoPointer jobPointer;
            ConversionRun conversion(ConversionPlatform{fileSystem, dialogs, failures, jobEvents, list,
                                                        options, progress, jobPointer});
            conversion.setStandardStreams(true);
            std::optional<JobOutcomes> jobOutcomes;
            if (outcomes) {
                jobOutcomes.emplace(*outcomes, lines.entry);
                conversion.setObserver(&*jobOutcomes);
            }
            conversion.convertEach([&] {
                lines.entry = scheduler.take(lines.entry, job);
                fileSystem.beginEntry();
                return lines.entry;
            });
            summaries[static_cast<std::size_t>(job)] = conversion.lastSummary();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    if (outcomes)
        outcomes->handOn();

    ConversionSummary summary;
    summary.ranOverList = true;
    for (const ConversionSummary& part : summaries)
        summary += part;
    return summary;
}

}  // namespace delimora::cli
