#include "cli/jobs.h"

#include "cli/console.h"
#include "cli/places.h"
#include "cli/streams.h"
#include "platform/eventpump.h"
#include "platform/filesystem.h"
#include "platform/pathtext.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <limits>
#include <malloc.h>
#include <map>
#include <mutex>
#include <optional>
#include <sched.h>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace delimora::cli {

namespace {

std::string megabytes(std::uint64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1e6);
    return text;
}

// What a kept report entry costs, roughly: its texts and the renamed columns.
std::size_t bytesOf(const FileOutcome& outcome, const std::optional<FileReport>& report)
{
    std::size_t bytes = 256 + outcome.input.size() + outcome.output.size() + outcome.reason.size();
    if (report) {
        for (const auto& [original, written] : report->renamedColumns)
            bytes += 64 + original.size() + written.size();
    }
    return bytes;
}

// ---------------------------------------------------------------------------------------------

// Hands the entries to the jobs, passes their failure lines and report entries on in argument
// order, and draws the progress of all jobs. Everything is done under one lock: the console and
// the report are shared.
//
// Only a window of the entries is held: from the first one not yet done, at most kLookAhead
// entries on. Each is known by the places it reads and writes (Places, kept as hashes: two
// places that share a hash only wait for each other), and each place has the queue of its
// entries in the window, in order; an entry may start when it is first in each of its queues,
// and is then ready. Entries come into the window, start and end once each, and each time only
// their own queues are looked at: the work is linear in the entries, and the memory that of the
// window, whatever the number of files. Finding an entry's places looks at the file system: the
// jobs do it for the entries ahead before they take the lock, so that the lock is held for the
// bookkeeping only.
class Scheduler {
public:
    // How far beyond the first unfinished entry others may start, in entries; and how much of
    // what finished entries have to say may wait for an earlier one, in bytes, before only that
    // earlier one may start.
    static constexpr std::size_t kLookAhead = 1024;
    static constexpr std::size_t kHeldBytes = 8 << 20;

    Scheduler(const std::vector<std::string>& files, int jobs, const FilesRun& run, bool showProgress)
        : m_files(files)
        , m_run(run)
        , m_untaken(files.size())
        , m_inFlightBytes(static_cast<std::size_t>(jobs), 0)
        , m_showProgress(showProgress)
    {
        if (showProgress) {
            for (const std::string& input : files)
                m_totalBytes += sizeOf(input);
        }
    }

    // Ends `finished` (0: none) and gives the next entry to convert, waiting while every entry
    // left must wait for one in progress; 0 when none is left.
    int take(int finished, int job)
    {
        std::optional<Prepared> prepared = prepareNext();
        std::unique_lock lock(m_mutex);
        if (prepared)
            keep(std::move(*prepared));
        if (finished > 0) {
            finish(finished);
            m_inFlightBytes[static_cast<std::size_t>(job)] = 0;
            drawProgress(true);
            ++m_changes;
            m_changed.notify_all();
        }
        for (;;) {
            admit();
            if (m_untaken == 0)
                return 0;
            if (!m_ready.empty()) {
                const int next = *m_ready.begin();
                if (m_heldBytes <= kHeldBytes || static_cast<std::size_t>(next) == m_windowStart) {
                    m_ready.erase(m_ready.begin());
                    entry(next).taken = true;
                    --m_untaken;
                    return next;
                }
            }
            // Nothing may start yet: meanwhile the entries further on are got ready, which
            // may give one that can. Whatever other jobs changed while the lock was let go is
            // looked at before waiting: their news may have come in that while.
            const std::uint64_t seen = m_changes;
            lock.unlock();
            prepared = prepareNext();
            lock.lock();
            if (prepared) {
                keep(std::move(*prepared));
                continue;
            }
            if (m_changes == seen)
                m_changed.wait(lock);
        }
    }

    void error(int index, const std::string& text)
    {
        std::lock_guard lock(m_mutex);
        // The first unfinished entry's lines are in order already.
        if (index > 0 && static_cast<std::size_t>(index) != m_windowStart)
            entry(index).lines.push_back(text);
        else
            m_run.console.error(text);
    }

    std::unique_ptr<OutputCheck> makeOutputCheck()
    {
        const std::lock_guard lock(m_checkMutex);
        return m_run.observer->makeOutputCheck();
    }

    void fileDone(int index, const FileOutcome& outcome)
    {
        std::lock_guard lock(m_mutex);
        if (static_cast<std::size_t>(index) == m_windowStart) {
            m_run.observer->fileDone(outcome);
            return;
        }
        Entry& kept = entry(index);
        kept.outcome = outcome;
        if (outcome.report)
            kept.report = *outcome.report;
        kept.heldBytes = bytesOf(outcome, kept.report);
        m_heldBytes += kept.heldBytes;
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
    // An entry's places, found before it comes into the window.
    struct Prepared {
        std::size_t index = 0;
        std::vector<std::uint64_t> places;
        std::uint64_t size = 0;
        bool known = true;  // false: the places are still to be found
    };

    struct Entry {
        std::vector<std::uint64_t> places;  // the places it writes and reads
        std::uint64_t size = 0;             // 0 when unknown or not needed
        bool taken = false;
        bool finished = false;
        std::vector<std::string> lines;
        std::optional<FileOutcome> outcome;
        std::optional<FileReport> report;
        std::size_t heldBytes = 0;
    };

    std::uint64_t sizeOf(const std::string& input) const
    {
        struct stat status {};
        if (m_run.streams.count(input) == 0 && ::stat(input.c_str(), &status) == 0 && S_ISREG(status.st_mode))
            return static_cast<std::uint64_t>(status.st_size);
        return 0;
    }

    Entry& entry(int index) { return m_window[static_cast<std::size_t>(index) - m_windowStart]; }

    bool first(int index, std::uint64_t place) const { return m_queues.at(place).front() == index; }

    bool mayStart(int index)
    {
        const Entry& candidate = entry(index);
        return std::all_of(candidate.places.begin(), candidate.places.end(),
                           [&](std::uint64_t place) { return first(index, place); });
    }

    // The places of the next entry no job has looked at yet; none when every entry was, or the
    // next is beyond the look-ahead. Called without the lock. An entry whose places could not
    // be found (the memory ran out) is handed over all the same, to be looked at again under
    // the lock when it comes in: no job may wait for an entry that nobody brings.
    std::optional<Prepared> prepareNext()
    {
        std::size_t index = m_nextToPrepare.load(std::memory_order_relaxed);
        do {
            if (index > m_files.size() ||
                index >= m_windowStartSeen.load(std::memory_order_relaxed) + kLookAhead)
                return std::nullopt;
        } while (!m_nextToPrepare.compare_exchange_weak(index, index + 1, std::memory_order_relaxed));
        try {
            return preparedFor(index);
        } catch (...) {
            Prepared unknown;
            unknown.index = index;
            unknown.known = false;
            return unknown;
        }
    }

    Prepared preparedFor(std::size_t index)
    {
        Prepared prepared;
        prepared.index = index;
        const std::string& input = m_files[index - 1];
        if (input != kStandardStreamEntry) {
            const CommandLine& commandLine = m_run.commandLine;
            std::vector<std::string> places = m_places.of(
                resultPathOf(input, commandLine.outputFolder ? &*commandLine.outputFolder : nullptr));
            const std::vector<std::string> read = m_places.of(input);
            places.insert(places.end(), read.begin(), read.end());
            for (const std::string& place : places)
                prepared.places.push_back(std::hash<std::string>{}(place));
            std::sort(prepared.places.begin(), prepared.places.end());
            prepared.places.erase(std::unique(prepared.places.begin(), prepared.places.end()),
                                  prepared.places.end());
        }
        if (m_showProgress)
            prepared.size = sizeOf(input);
        return prepared;
    }

    // Keeps what a job found of an entry until the entry comes into the window.
    void keep(Prepared prepared)
    {
        m_prepared.emplace(prepared.index, std::move(prepared));
        // Another job may wait for this entry to come in.
        ++m_changes;
        m_changed.notify_all();
    }

    // Brings the entries found ready into the window, in order, up to the look-ahead.
    void admit()
    {
        while (m_windowStart + m_window.size() <= m_files.size() && m_window.size() < kLookAhead) {
            const int index = static_cast<int>(m_windowStart + m_window.size());
            const auto prepared = m_prepared.find(static_cast<std::size_t>(index));
            if (prepared == m_prepared.end())
                return;  // a job is still looking at it
            if (!prepared->second.known)
                prepared->second = preparedFor(static_cast<std::size_t>(index));
            Entry& added = m_window.emplace_back();
            added.places = std::move(prepared->second.places);
            added.size = prepared->second.size;
            m_prepared.erase(prepared);
            for (const std::uint64_t place : added.places)
                m_queues[place].push_back(index);
            if (mayStart(index))
                m_ready.insert(index);
        }
    }

    void finish(int index)
    {
        Entry& done = entry(index);
        done.finished = true;
        m_doneBytes += done.size;
        ++m_doneFiles;
        for (const std::uint64_t place : done.places) {
            auto queue = m_queues.find(place);
            queue->second.erase(queue->second.begin());
            if (queue->second.empty()) {
                m_queues.erase(queue);
            } else {
                const int next = queue->second.front();
                if (!entry(next).taken && mayStart(next))
                    m_ready.insert(next);
            }
        }
        // What the finished entries at the front of the window had to say goes out now.
        while (!m_window.empty() && m_window.front().finished) {
            Entry& front = m_window.front();
            for (const std::string& line : front.lines)
                m_run.console.error(line);
            if (front.outcome) {
                front.outcome->report = front.report ? &*front.report : nullptr;
                m_run.observer->fileDone(*front.outcome);
                m_heldBytes -= front.heldBytes;
            }
            m_window.pop_front();
            ++m_windowStart;
        }
        m_windowStartSeen.store(m_windowStart, std::memory_order_relaxed);
        // The new first entry's lines are in order now, and so are those it has still to say.
        if (!m_window.empty()) {
            for (const std::string& line : m_window.front().lines)
                m_run.console.error(line);
            m_window.front().lines = {};
        }
    }

    void drawProgress(bool fileDone)
    {
        if (!m_showProgress)
            return;
        const std::size_t files = m_files.size();
        std::uint64_t bytes = m_doneBytes;
        for (const std::uint64_t inFlight : m_inFlightBytes)
            bytes += inFlight;
        const double percent = m_totalBytes > 0
                                   ? static_cast<double>(bytes) * 100 / static_cast<double>(m_totalBytes)
                                   : static_cast<double>(m_doneFiles) * 100 / static_cast<double>(files);
        m_run.console.setValue(percent);
        if (fileDone) {
            std::string text = std::to_string(m_doneFiles) + " of " + std::to_string(files) + " files";
            if (m_totalBytes > 0)
                text += ", " + megabytes(m_doneBytes) + " of " + megabytes(m_totalBytes) + " MB";
            m_run.console.setText(text);
        }
    }

    std::mutex m_mutex;
    std::mutex m_checkMutex;  // checks are made one at a time
    std::condition_variable m_changed;
    std::uint64_t m_changes = 0;  // counts what m_changed tells
    const std::vector<std::string>& m_files;
    const FilesRun& m_run;
    Places m_places;                                // used by the jobs outside the lock
    std::atomic<std::size_t> m_nextToPrepare{1};    // the first entry no job has looked at
    std::atomic<std::size_t> m_windowStartSeen{1};  // m_windowStart, for the jobs outside the lock
    std::map<std::size_t, Prepared> m_prepared;     // entries looked at, not yet in the window
    std::deque<Entry> m_window;                     // the entries from m_windowStart on that were admitted
    std::size_t m_windowStart = 1;                  // entries are numbered from 1, as in the list
    std::size_t m_untaken;                          // entries not yet handed to a job
    // Per place, its unfinished entries in order: mostly one, so a vector.
    std::unordered_map<std::uint64_t, std::vector<int>> m_queues;
    std::set<int> m_ready;        // entries not taken that may start
    std::size_t m_heldBytes = 0;  // what finished entries wait to tell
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

// One job's observer: what it is told goes to the scheduler, filed under the entry the job
// works on.
class JobOutcomes final : public FileOutcomeObserver {
public:
    JobOutcomes(Scheduler& scheduler, const int& entry)
        : m_scheduler(scheduler)
        , m_entry(entry)
    {
    }
    // Each job checks its outputs with a check of its own.
    std::unique_ptr<OutputCheck> makeOutputCheck() override { return m_scheduler.makeOutputCheck(); }
    void fileDone(const FileOutcome& outcome) override { m_scheduler.fileDone(m_entry, outcome); }

private:
    Scheduler& m_scheduler;
    const int& m_entry;
};

ConversionSummary& operator+=(ConversionSummary& sum, const ConversionSummary& part)
{
    sum.converted += part.converted;
    sum.failed += part.failed;
    sum.refused += part.refused;
    sum.passedOver += part.passedOver;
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

int jobsTheDescriptorsAllow()
{
    // A job holds its input, its output, the output's folder and, for a moment, a listing of
    // that folder or a read-back of the output; a stream adds its spool. The rest is for what
    // the run holds besides (standard streams, the report, the folder a scan is in).
    constexpr rlim_t kPerJob = 5;
    constexpr rlim_t kBesideTheJobs = 16;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<int>::max();
    if (limit.rlim_cur <= kBesideTheJobs + kPerJob)
        return 1;
    return static_cast<int>(
        std::min<rlim_t>((limit.rlim_cur - kBesideTheJobs) / kPerJob, std::numeric_limits<int>::max()));
}

int jobsTheMemoryAllows()
{
    // A job's thread and the thread that reads and writes for it each reserve a stack of the
    // size `ulimit -s` gives, and its buffers take a few MiB; the run's own memory is what the
    // process has mapped so far, with some to spare.
    constexpr std::uint64_t kMebibyte = 1 << 20;
    constexpr std::uint64_t kBuffersPerJob = 8 * kMebibyte;
    constexpr std::uint64_t kBesideTheJobs = 32 * kMebibyte;
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<int>::max();
    // Each thread would get a heap of its own, which reserves 64 MiB of the address space at
    // once: under a limit they share one.
    ::mallopt(M_ARENA_MAX, 1);
    rlimit stack{};
    const std::uint64_t stackSize = ::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY
                                        ? stack.rlim_cur
                                        : 8 * kMebibyte;
    std::uint64_t mappedPages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%" SCNu64, &mappedPages) != 1)
            mappedPages = 0;
        std::fclose(statm);
    }
    const std::uint64_t used =
        mappedPages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) + kBesideTheJobs;
    if (limit.rlim_cur <= used)
        return 1;
    return static_cast<int>(std::clamp<std::uint64_t>(
        (limit.rlim_cur - used) / (2 * stackSize + kBuffersPerJob), 1, std::numeric_limits<int>::max()));
}

ConversionSummary convertFiles(const std::vector<std::string>& files, int jobs, const FilesRun& run)
{
    FileList list(files, run.foundByScan ? *run.foundByScan : std::vector<bool>());
    CommandLineOptions options(run.commandLine);
    NoEventPump events;
    NoPointer pointer;
    jobs = std::clamp(jobs, 1, std::max(static_cast<int>(files.size()), 1));

    if (jobs == 1) {
        // The window's run, file after file, with its bar.
        StreamingFileSystem fileSystem(run.fileSystem, run.streams, !run.commandLine.encoding.empty());
        ConsoleFailureReporter failures(run.console);
        ConsoleRunWords words(run.console, run.console);
        ConversionRun conversion(
            ConversionPlatform{fileSystem, words, failures, events, list, options, pointer});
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
    std::vector<ConversionSummary> summaries(static_cast<std::size_t>(jobs));
    WrittenResults writtenResults;
    const auto convertTaken = [&](int job) {
        // Everything a conversion changes is the job's own; the list, the options and the file
        // system underneath are only read, or safe to use from several threads.
        StreamingFileSystem fileSystem(run.fileSystem, run.streams, !run.commandLine.encoding.empty());
        EntryLines lines(scheduler);
        ConsoleFailureReporter failures(lines);
        JobProgress progress(scheduler, job);
        ConsoleRunWords words(lines, progress);
        NoEventPump jobEvents;
        NoPointer jobPointer;
        ConversionRun conversion(
            ConversionPlatform{fileSystem, words, failures, jobEvents, list, options, jobPointer});
        conversion.setStandardStreams(true);
        conversion.shareWrittenResults(&writtenResults);
        std::optional<JobOutcomes> jobOutcomes;
        if (run.observer != nullptr) {
            jobOutcomes.emplace(scheduler, lines.entry);
            conversion.setObserver(&*jobOutcomes);
        }
        conversion.convertEach([&] {
            lines.entry = scheduler.take(lines.entry, job);
            fileSystem.beginEntry();
            return lines.entry;
        });
        summaries[static_cast<std::size_t>(job)] = conversion.lastSummary();
    };
    std::vector<std::thread> threads;
    for (int job = 0; job < jobs; ++job) {
        try {
            threads.emplace_back(convertTaken, job);
        } catch (const std::system_error& failure) {
            // The system gives no more threads (ulimit -u, ulimit -v): the run goes on with the
            // jobs it has, or in this thread when it has none.
            // The jobs started share the console: the note goes through the scheduler's lock.
            scheduler.error(0, "note: " + std::to_string(jobs) + " jobs were asked for, " +
                                   std::to_string(threads.size() + (threads.empty() ? 1 : 0)) +
                                   " could be started (" + failure.code().message() + ")");
            break;
        }
    }
    if (threads.empty())
        convertTaken(0);
    for (std::thread& thread : threads)
        thread.join();

    ConversionSummary summary;
    summary.ranOverList = true;
    for (std::size_t job = 0; job < std::max<std::size_t>(threads.size(), 1); ++job)
        summary += summaries[job];
    return summary;
}

}  // namespace delimora::cli
