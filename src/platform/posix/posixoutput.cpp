// Outputs on a POSIX system. An output is written into a file without a name in the target's
// folder and is linked under the target's name only when it is complete, so that a program
// ended in any way, SIGKILL included, leaves no partial file. Where the file system has no
// unnamed files, the output is written under a hidden name that says which process writes it;
// signals and the program's exit remove such names, and a later run removes those whose
// process is gone.

#include "platform/posix/posixfilesystem.h"

#include "platform/failure.h"
#include "platform/pathtext.h"
#include "platform/posix/posixio.h"
#include "platform/posix/posixpaths.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace delimora {

struct PosixFileSystem::OutputFolder {
    OutputFolder(std::string folderPath, int folderDescriptor)
        : path(std::move(folderPath))
        , descriptor(folderDescriptor)
    {
    }
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    ~OutputFolder() { ::close(descriptor); }

    const std::string path;
    // Opened with O_PATH: enough to create, link, rename and remove entries relative to it,
    // and it needs no permission to list the folder.
    const int descriptor;
    // Set once the file system has refused an unnamed file here.
    std::atomic<bool> unnamedRefused{false};
};

namespace {

using posix::pathFailure;
using OutputFolder = PosixFileSystem::OutputFolder;

// ---------------------------------------------------------------------------------------------
// Names of temporary files

constexpr std::string_view kTemporaryPrefix = ".delimora-";
constexpr std::size_t kMachineTagLength = 8;
constexpr std::size_t kSuffixLength = 6;

// Eight hex digits of the host name. A folder shared between machines holds temporary files of
// processes this machine cannot see; only this machine's are judged here.
const std::string& machineTag()
{
    static const std::string tag = [] {
        char name[256] = {};
        ::gethostname(name, sizeof name - 1);
        std::uint32_t hash = 2166136261u;
        for (const char* c = name; *c != '\0'; ++c) {
            hash ^= static_cast<unsigned char>(*c);
            hash *= 16777619u;
        }
        char text[kMachineTagLength + 1];
        std::snprintf(text, sizeof text, "%08x", hash);
        return std::string(text);
    }();
    return tag;
}

// This process's number, for the names of its temporary files: asked once, as it does not
// change (the program never forks without starting another program).
long ourProcessId()
{
    static const long id = ::getpid();
    return id;
}

std::string uniqueSuffix()
{
    static std::atomic<std::uint64_t> counter{std::random_device{}()};
    std::uint64_t value = (counter.fetch_add(1) + 1) * 0x9E3779B97F4A7C15ull;
    constexpr std::string_view digits = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string suffix(kSuffixLength, '0');
    for (char& digit : suffix) {
        digit = digits[value % digits.size()];
        value /= digits.size();
    }
    return suffix;
}

// The process that wrote the temporary file `name` of this machine; none for any other name.
std::optional<long> writerOf(std::string_view name)
{
    if (!name.starts_with(kTemporaryPrefix))
        return std::nullopt;
    name.remove_prefix(kTemporaryPrefix.size());
    const auto dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9)
        return std::nullopt;
    long process = 0;
    for (const char digit : name.substr(0, dash)) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        process = process * 10 + (digit - '0');
    }
    const std::string_view rest = name.substr(dash + 1);
    if (rest.size() != kMachineTagLength + 1 + kSuffixLength ||
        rest.substr(0, kMachineTagLength) != machineTag() || rest[kMachineTagLength] != '-')
        return std::nullopt;
    // 0 and 1 are never writers of ours, and kill() must never be handed 0 (the process group).
    return process > 1 ? std::optional<long>(process) : std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Temporary names of outputs still being written, kept where a signal handler can read them
// without taking a lock or allocating.

constexpr int kFree = -1;
constexpr int kFilling = -2;

struct PendingName {
    std::atomic<int> folder{kFree};  // the folder's descriptor, or kFree / kFilling
    char name[64] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);

std::array<PendingName, 256> g_pendingNames;

// A temporary name registered for removal while it may exist. Without a free place the name
// is not registered; a later run still removes the file if it is left behind.
class PendingRegistration {
public:
    PendingRegistration() = default;
    PendingRegistration(PendingRegistration&& other) noexcept
        : m_place(std::exchange(other.m_place, nullptr))
    {
    }
    PendingRegistration& operator=(PendingRegistration&&) = delete;
    ~PendingRegistration() { clear(); }

    void set(int folder, const std::string& name) noexcept
    {
        clear();
        if (name.size() >= sizeof(PendingName::name))
            return;
        for (PendingName& place : g_pendingNames) {
            int expected = kFree;
            if (!place.folder.compare_exchange_strong(expected, kFilling))
                continue;
            std::memcpy(place.name, name.c_str(), name.size() + 1);
            place.folder.store(folder, std::memory_order_release);
            m_place = &place;
            return;
        }
    }

    void clear() noexcept
    {
        if (m_place != nullptr)
            std::exchange(m_place, nullptr)->folder.store(kFree, std::memory_order_release);
    }

private:
    PendingName* m_place = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Leftovers of processes that are gone

// When process `process` started, in seconds since the epoch; none when it cannot be told.
std::optional<long long> processStart(long process)
{
    static const long long bootTime = [] {
        std::ifstream status("/proc/stat");
        std::string key;
        while (status >> key) {
            if (key == "btime") {
                long long seconds = -1;
                status >> seconds;
                return seconds;
            }
            status.ignore(1 << 20, '\n');
        }
        return -1LL;
    }();
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (bootTime < 0 || ticksPerSecond <= 0)
        return std::nullopt;
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name in parentheses may hold spaces; the fields after it start with the 3rd,
    // and the start time in clock ticks after boot is the 22nd.
    const auto nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos)
        return std::nullopt;
    const char* field = line.c_str() + nameEnd + 1;
    for (int number = 3; number < 22; ++number) {
        field = std::strchr(field + 1, ' ');
        if (field == nullptr)
            return std::nullopt;
    }
    char* end = nullptr;
    const unsigned long long ticks = std::strtoull(field + 1, &end, 10);
    if (end == field + 1)
        return std::nullopt;
    return bootTime + static_cast<long long>(ticks / static_cast<unsigned long long>(ticksPerSecond));
}

// True when the process that wrote the temporary file `name` in `folder` is gone. Its id may
// belong to a newer process by now: a file last written before that process started is not
// that process's either.
bool writerIsGone(long process, int folder, const char* name)
{
    if (::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH)
        return true;
    struct stat status {};
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    const auto started = processStart(process);
    // The boot time is known to the second only, so the file must be clearly older.
    return started && static_cast<long long>(status.st_mtime) + 2 < *started;
}

void removeLeftovers(int folder)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const auto writer = writerOf(entry->d_name);
        if (writer && writerIsGone(*writer, folder, entry->d_name))
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}

// ---------------------------------------------------------------------------------------------

// An unnamed file is given its name through /proc/self/fd; without /proc outputs are named.
bool unnamedFilesCanBeLinked()
{
    static const bool linkable = ::access("/proc/self/fd", X_OK) == 0;
    return linkable;
}

// The file system has no unnamed files (or, for EISDIR, the system does not know them).
bool refusesUnnamedFiles(int reason)
{
    return reason == EOPNOTSUPP || reason == EISDIR || reason == EINVAL;
}

// Systems since Linux 6.10 let the opener of an unnamed file link it as it is; older ones only
// through its /proc path (a look-up of four more names), which is then used for good.
int linkUnnamed(int descriptor, int folder, const std::string& name)
{
    static std::atomic<bool> direct{true};
    if (direct.load(std::memory_order_relaxed)) {
        if (::linkat(descriptor, "", folder, name.c_str(), AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT && errno != EPERM && errno != EINVAL)
            return -1;
        direct.store(false, std::memory_order_relaxed);
    }
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", descriptor);
    return ::linkat(AT_FDCWD, path, folder, name.c_str(), AT_SYMLINK_FOLLOW);
}

// Closes descriptors on a thread of its own, started at the first and kept for the rest of the
// process; where no thread can be started, they are closed at once.
void closeElsewhere(int descriptor)
{
    struct Closer {
        std::mutex mutex;
        std::condition_variable wake;
        std::vector<int> descriptors;
    };
    static Closer* const closer = []() -> Closer* {
        // Never destroyed: the thread may still wait on it while the process ends.
        auto* made = new Closer;
        try {
            std::thread([made] {
                for (;;) {
                    std::unique_lock lock(made->mutex);
                    made->wake.wait(lock, [made] { return !made->descriptors.empty(); });
                    const std::vector<int> taken = std::exchange(made->descriptors, {});
                    lock.unlock();
                    for (const int closing : taken)
                        ::close(closing);
                }
            }).detach();
        } catch (const std::system_error&) {
            delete made;
            return nullptr;
        }
        return made;
    }();
    if (closer == nullptr) {
        ::close(descriptor);
        return;
    }
    {
        const std::lock_guard lock(closer->mutex);
        closer->descriptors.push_back(descriptor);
    }
    closer->wake.notify_one();
}

class PosixOutputFile final : public OutputFile {
public:
    // `temporaryName` is the file's hidden name, or empty when the file has no name yet.
    // `oldSize`: the size of the output it replaces, 0 when there is none.
    PosixOutputFile(std::shared_ptr<OutputFolder> folder, int descriptor, std::string name,
                    std::string temporaryName, PendingRegistration pending, bool replacing,
                    std::uint64_t oldSize, std::string targetPath)
        : m_folder(std::move(folder))
        , m_descriptor(descriptor)
        , m_name(std::move(name))
        , m_temporaryName(std::move(temporaryName))
        , m_pending(std::move(pending))
        , m_replacing(replacing)
        , m_freeOldElsewhere(oldSize >= kFreedElsewhere)
        , m_targetPath(std::move(targetPath))
    {
    }
    PosixOutputFile(const PosixOutputFile&) = delete;
    PosixOutputFile& operator=(const PosixOutputFile&) = delete;

    ~PosixOutputFile() override { discard(); }

    void write(std::string_view bytes) override
    {
        if (m_descriptor < 0)
            throw Failure(error::kPathFileAccessError, m_targetPath);
        // Large pieces (the converter hands over its whole buffer) go to the file at once, and
        // so does a piece of some size when none is waiting (a small document comes whole);
        // small ones are collected so that a file is not written a few bytes at a time.
        if (bytes.size() >= kDirectWriteSize || (m_buffer.empty() && bytes.size() >= kUncollectedSize)) {
            flush();
            writeToFile(bytes);
            return;
        }
        if (m_buffer.size() + bytes.size() > kBufferSize)
            flush();
        m_buffer.append(bytes);
    }

    void commit() override
    {
        if (m_descriptor < 0)
            throw Failure(error::kPathFileAccessError, m_targetPath);
        try {
            flush();
            if (m_temporaryName.empty())
                nameUnnamedFile();
            else
                renameNamedFile();
        } catch (...) {
            discard();
            throw;
        }
    }

    bool readableBack() const override { return m_descriptor >= 0; }
    void flushForReading() override { flush(); }
    std::size_t readBack(std::uint64_t offset, char* buffer, std::size_t capacity) override
    {
        const ssize_t count = posix::readAt(m_descriptor, offset, buffer, capacity);
        if (count < 0)
            throw failureFromErrno(errno, m_targetPath);
        return static_cast<std::size_t>(count);
    }

private:
    static constexpr std::size_t kBufferSize = 1 << 18;
    static constexpr std::size_t kDirectWriteSize = 1 << 16;
    static constexpr std::size_t kUncollectedSize = 1 << 12;
    // Old outputs from this size on are freed on the closing thread.
    static constexpr std::uint64_t kFreedElsewhere = 1 << 20;

    int folder() const { return m_folder->descriptor; }

    void renameNamedFile()
    {
        // close() is where some file systems report that the data could not be stored.
        if (::close(std::exchange(m_descriptor, -1)) != 0)
            throw failureFromErrno(errno, m_targetPath);
        renameOverName();
        m_temporaryName.clear();
        m_pending.clear();
    }

    // Renames the temporary name over the output's name. Freeing the pages of a large old
    // output takes a while (tens of milliseconds for hundreds of megabytes) and would be done by
    // the rename, on the thread that converts: a descriptor holds the old file over the rename,
    // and the thread that closes it frees them.
    void renameOverName()
    {
        const int old =
            m_freeOldElsewhere ? ::openat(folder(), m_name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
        if (::renameat(folder(), m_temporaryName.c_str(), folder(), m_name.c_str()) != 0) {
            const int reason = errno;
            if (old >= 0)
                ::close(old);
            throw pathFailure(reason, m_targetPath);
        }
        if (old >= 0)
            closeElsewhere(old);
    }

    // A link never replaces a name. A new output is linked under its name at once; an existing
    // one is replaced by linking under a temporary name and renaming that over it, the only way
    // in which the old output stays whole until the new one takes its place.
    void nameUnnamedFile()
    {
        if (!m_replacing) {
            if (linkUnnamed(m_descriptor, folder(), m_name) == 0)
                return closeNamedFile();
            // Someone else's file took the name meanwhile: it is replaced as an old output is.
            if (errno != EEXIST)
                throw pathFailure(errno, m_targetPath);
        }
        for (int attempt = 0;; ++attempt) {
            std::string temporary = temporaryFileName(ourProcessId(), uniqueSuffix());
            // Registered before it exists, so that no signal can come between.
            m_pending.set(folder(), temporary);
            if (linkUnnamed(m_descriptor, folder(), temporary) == 0) {
                m_temporaryName = std::move(temporary);
                break;
            }
            const int reason = errno;
            m_pending.clear();
            if (reason != EEXIST || attempt == 100)
                throw pathFailure(reason, m_targetPath);
        }
        renameOverName();
        m_temporaryName.clear();
        m_pending.clear();
        closeNamedFile();
    }

    void closeNamedFile()
    {
        // The output has its name already; a failing close() is still reported, as the data
        // may not be stored.
        if (::close(std::exchange(m_descriptor, -1)) != 0)
            throw failureFromErrno(errno, m_targetPath);
    }

    void flush()
    {
        writeToFile(m_buffer);
        m_buffer.clear();
    }

    void writeToFile(std::string_view bytes)
    {
        if (const int reason = posix::writeAll(m_descriptor, bytes); reason != 0)
            throw failureFromErrno(reason, m_targetPath);
    }

    void discard() noexcept
    {
        if (m_descriptor >= 0)
            ::close(std::exchange(m_descriptor, -1));
        if (!m_temporaryName.empty()) {
            ::unlinkat(folder(), m_temporaryName.c_str(), 0);
            m_temporaryName.clear();
        }
        m_pending.clear();
    }

    std::shared_ptr<OutputFolder> m_folder;
    int m_descriptor;
    std::string m_name;
    std::string m_temporaryName;
    PendingRegistration m_pending;
    bool m_replacing;
    bool m_freeOldElsewhere;
    std::string m_targetPath;
    std::string m_buffer;
};

// The permissions of the output that replaces the file `existing`, which must be a file its
// owner may write.
mode_t permissionsToReplace(const struct stat& existing, const std::string& path)
{
    // Only a regular file is replaced: a folder, a device or a pipe is no output file.
    if (!S_ISREG(existing.st_mode))
        throw Failure(error::kPathFileAccessError, path);
    // A file its owner made read-only is not replaced, as writing into it would fail too.
    if ((existing.st_mode & S_IWUSR) == 0)
        throw failureFromErrno(EACCES, path);
    // Only the permission bits carry over: set-user-ID, set-group-ID and sticky bits were
    // given to the old file and its owner, not to a new file of whoever runs the program.
    return existing.st_mode & 0777;
}

// A file without a name in `folder`, for the output `path`; -1 when the folder's file system
// refuses such files (the folder remembers it).
int openUnnamedFile(PosixFileSystem::OutputFolder& folder, mode_t permissions, const std::string& path)
{
    // Open for reading too: a check reads the output back before it gets its name.
    const int descriptor = ::openat(folder.descriptor, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, permissions);
    if (descriptor < 0) {
        const int reason = errno;
        if (!refusesUnnamedFiles(reason))
            throw failureFromErrno(reason, path, reason == ENOENT);
        folder.unnamedRefused.store(true, std::memory_order_relaxed);
    }
    return descriptor;
}

// A new file under a temporary name in `folder` (given in `temporary`), for the output `path`;
// `pending` removes it should the program be ended before it gets its name.
int openTemporaryFile(PosixFileSystem::OutputFolder& folder, mode_t permissions, const std::string& path,
                      std::string& temporary, PendingRegistration& pending)
{
    for (int attempt = 0;; ++attempt) {
        temporary = temporaryFileName(ourProcessId(), uniqueSuffix());
        // Registered before it exists, so that no signal can come between.
        pending.set(folder.descriptor, temporary);
        const int descriptor = ::openat(folder.descriptor, temporary.c_str(),
                                        O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
        if (descriptor >= 0)
            return descriptor;
        const int reason = errno;
        pending.clear();
        if (reason != EEXIST || attempt == 100)
            throw failureFromErrno(reason, path, reason == ENOENT);
    }
}

void removeThenEnd(int signalNumber)
{
    removePendingTemporaryFiles();
    // Ends the program as the signal would have without this handler.
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

}  // namespace

std::string temporaryFileName(long processId, std::string_view suffix)
{
    std::string name(kTemporaryPrefix);
    name += std::to_string(processId);
    name += '-';
    name += machineTag();
    name += '-';
    name += suffix;
    return name;
}

std::shared_ptr<PosixFileSystem::OutputFolder> PosixFileSystem::outputFolder(const std::string& folder,
                                                                             const std::string& outputPath)
{
    std::lock_guard lock(m_folderMutex);
    if (m_lastFolder && m_lastFolder->path == folder)
        return m_lastFolder;
    const int descriptor = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        const int reason = errno;
        throw failureFromErrno(reason, outputPath, reason == ENOENT);
    }
    std::shared_ptr<OutputFolder> opened;
    try {
        opened = std::make_shared<OutputFolder>(folder, descriptor);
    } catch (...) {
        ::close(descriptor);
        throw;
    }
    removeLeftovers(descriptor);
    m_lastFolder = opened;
    return opened;
}

void PosixFileSystem::releaseFolders()
{
    std::lock_guard lock(m_folderMutex);
    m_lastFolder.reset();
}

std::unique_ptr<OutputFile> PosixFileSystem::createReplacing(const std::string& path,
                                                             const std::optional<FileIdentity>& input)
{
    if (path.empty() || path.back() == '/')
        throw pathFailure(path.empty() ? ENOENT : EISDIR, path);

    // Everything after the folder is opened is done relative to it: the names used in it stay
    // short whatever the folder's path, and the folder is looked up once for many outputs.
    std::string target = path;
    std::string name = target.substr(target.rfind('/') + 1);
    std::shared_ptr<OutputFolder> folder = outputFolder(folderToOpen(target), path);
    struct stat existing {};
    bool found = ::fstatat(folder->descriptor, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (found && S_ISLNK(existing.st_mode)) {
        // Writing replaces what the path names: through a link, the file the link points to. A
        // link that leads nowhere is replaced itself, as a missing file would be created.
        found = ::stat(path.c_str(), &existing) == 0;
        if (found) {
            if (char* resolved = ::realpath(path.c_str(), nullptr)) {
                target = resolved;
                std::free(resolved);
                name = target.substr(target.rfind('/') + 1);
                folder = outputFolder(folderToOpen(target), path);
            }
        }
    }
    if (found && input &&
        *input == FileIdentity{static_cast<std::uint64_t>(existing.st_dev),
                               static_cast<std::uint64_t>(existing.st_ino)})
        return nullptr;
    // Readable and writable as far as the umask allows, as any new file.
    const mode_t permissions = found ? permissionsToReplace(existing, path) : 0666;

    int descriptor = -1;
    if (!m_alwaysNamed && !folder->unnamedRefused.load(std::memory_order_relaxed) &&
        unnamedFilesCanBeLinked())
        descriptor = openUnnamedFile(*folder, permissions, path);
    PendingRegistration pending;
    std::string temporary;
    if (descriptor < 0)
        descriptor = openTemporaryFile(*folder, permissions, path, temporary, pending);
    const auto giveUp = [&] {
        ::close(descriptor);
        if (!temporary.empty())
            ::unlinkat(folder->descriptor, temporary.c_str(), 0);
    };
    // The umask may have taken some of the old output's permissions: they are given back. A file
    // system that cannot change them (FUSE ones answer ENOSYS) stands in the way only when they
    // differ.
    if (found && ::fchmod(descriptor, permissions) != 0) {
        const int reason = errno;
        struct stat created {};
        if (::fstat(descriptor, &created) != 0 || (created.st_mode & 0777) != permissions) {
            giveUp();
            throw failureFromErrno(reason, path);
        }
    }
    try {
        return std::make_unique<PosixOutputFile>(
            folder, descriptor, std::move(name), temporary, std::move(pending), found,
            found ? static_cast<std::uint64_t>(existing.st_size) : 0, path);
    } catch (...) {
        giveUp();
        throw;
    }
}

void removePendingTemporaryFiles() noexcept
{
    for (PendingName& pending : g_pendingNames) {
        const int folder = pending.folder.load(std::memory_order_acquire);
        if (folder >= 0)
            ::unlinkat(folder, pending.name, 0);
    }
}

void removeTemporaryFilesWhenEnded()
{
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (::sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction removing {};
        removing.sa_handler = removeThenEnd;
        sigemptyset(&removing.sa_mask);
        ::sigaction(signalNumber, &removing, nullptr);
    }
    // Also when a library ends the program with exit(), as the window's toolkit does when its
    // display connection is lost.
    std::atexit([] { removePendingTemporaryFiles(); });
}

}  // namespace delimora
