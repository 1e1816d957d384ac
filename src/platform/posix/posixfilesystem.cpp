// The real file system on a POSIX system: attributes, reading and writing files, and the
// program's and the user's folders.

#include "platform/posix/posixfilesystem.h"

#include "platform/failure.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// Set by the build from the install folders; this is the layout of a default install.
#ifndef DELIMORA_DATA_FROM_PROGRAM
#define DELIMORA_DATA_FROM_PROGRAM "../share/delimora"
#endif

namespace delimora {

const std::string_view kDataFolderFromProgram = DELIMORA_DATA_FROM_PROGRAM;

namespace {

// The last component of a path, ignoring trailing separators: "/a/.b/" gives ".b".
std::string_view entryName(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto last = path.rfind('/');
    return last == std::string_view::npos ? path : path.substr(last + 1);
}

bool isHiddenName(std::string_view name)
{
    // "." and ".." name a folder by its relation, not by a name of its own.
    return name.size() > 1 && name.front() == '.' && name != "..";
}

// The folder part of a path, for creating files beside it and for telling a missing folder
// from a missing file: "/a/b.txt" gives "/a", "b.txt" gives ".", "/b.txt" gives "/".
std::string folderOf(const std::string& path)
{
    const auto last = path.rfind('/');
    if (last == std::string::npos)
        return ".";
    if (last == 0)
        return "/";
    return path.substr(0, last);
}

bool isFolder(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The failure for an operation on `path` that failed with `errnoValue`. A missing entry is
// reported as "Path not found" when the folder it should be in is missing too.
Failure pathFailure(int errnoValue, const std::string& path)
{
    const bool missingFolder = errnoValue == ENOENT && !path.empty() && !isFolder(folderOf(path));
    return failureFromErrno(errnoValue, path, missingFolder);
}

// The permission bits a newly created file gets: 0666 less the process's umask. The umask
// can only be read by setting it, so it is read once, before any other thread could create
// files, and put back at once.
mode_t newFileMode()
{
    static const mode_t mode = [] {
        const mode_t mask = ::umask(022);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

// ---------------------------------------------------------------------------------------------
// Temporary files of outputs still being written, so that a program ended in the middle of a
// run can remove them.

std::mutex& pendingMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<std::string>& pendingPaths()
{
    static std::vector<std::string> paths;
    return paths;
}

void addPending(const std::string& path)
{
    std::lock_guard lock(pendingMutex());
    pendingPaths().push_back(path);
}

void removePending(const std::string& path) noexcept
{
    std::lock_guard lock(pendingMutex());
    auto& paths = pendingPaths();
    const auto found = std::find(paths.begin(), paths.end(), path);
    if (found != paths.end())
        paths.erase(found);
}

// ---------------------------------------------------------------------------------------------

class PosixInputFile final : public InputFile {
public:
    PosixInputFile(int descriptor, std::string path, std::uint64_t size)
        : m_descriptor(descriptor)
        , m_path(std::move(path))
        , m_size(size)
    {
    }
    PosixInputFile(const PosixInputFile&) = delete;
    PosixInputFile& operator=(const PosixInputFile&) = delete;
    ~PosixInputFile() override { ::close(m_descriptor); }

    std::size_t read(char* buffer, std::size_t capacity) override
    {
        for (;;) {
            const ssize_t count = ::read(m_descriptor, buffer, capacity);
            if (count >= 0)
                return static_cast<std::size_t>(count);
            if (errno != EINTR)
                throw failureFromErrno(errno, m_path);
        }
    }

    std::uint64_t size() const override { return m_size; }

private:
    int m_descriptor;
    std::string m_path;
    std::uint64_t m_size;
};

// Writes into a hidden temporary file in the target's folder and renames it over the target
// on commit(). The rename is atomic, so the target is either the old file or the complete new
// one, whenever the program ends.
class PosixOutputFile final : public OutputFile {
public:
    PosixOutputFile(int descriptor, std::string temporaryPath, std::string targetPath, mode_t mode)
        : m_descriptor(descriptor)
        , m_temporaryPath(std::move(temporaryPath))
        , m_targetPath(std::move(targetPath))
        , m_mode(mode)
    {
    }
    PosixOutputFile(const PosixOutputFile&) = delete;
    PosixOutputFile& operator=(const PosixOutputFile&) = delete;

    ~PosixOutputFile() override { discard(); }

    void write(std::string_view bytes) override
    {
        if (m_descriptor < 0)
            throw Failure(error::kPathFileAccessError, m_targetPath);
        // Large pieces (the converter hands over its whole buffer) go to the file at once;
        // small ones are collected so that a file is not written a few bytes at a time.
        if (bytes.size() >= kDirectWriteSize) {
            flush();
            writeAll(bytes);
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
            if (::fchmod(m_descriptor, m_mode) != 0)
                throw failureFromErrno(errno, m_targetPath);
            const int descriptor = std::exchange(m_descriptor, -1);
            // close() is where some file systems report that the data could not be stored.
            if (::close(descriptor) != 0)
                throw failureFromErrno(errno, m_targetPath);
            if (::rename(m_temporaryPath.c_str(), m_targetPath.c_str()) != 0)
                throw pathFailure(errno, m_targetPath);
        } catch (...) {
            discard();
            throw;
        }
        removePending(m_temporaryPath);
        m_temporaryPath.clear();
    }

private:
    static constexpr std::size_t kBufferSize = 1 << 18;
    static constexpr std::size_t kDirectWriteSize = 1 << 16;

    void flush()
    {
        writeAll(m_buffer);
        m_buffer.clear();
    }

    void writeAll(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t count = ::write(m_descriptor, bytes.data(), bytes.size());
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                throw failureFromErrno(errno, m_targetPath);
            }
            bytes.remove_prefix(static_cast<std::size_t>(count));
        }
    }

    void discard() noexcept
    {
        if (m_descriptor >= 0)
            ::close(std::exchange(m_descriptor, -1));
        if (!m_temporaryPath.empty()) {
            ::unlink(m_temporaryPath.c_str());
            removePending(m_temporaryPath);
            m_temporaryPath.clear();
        }
    }

    int m_descriptor;
    std::string m_temporaryPath;
    std::string m_targetPath;
    mode_t m_mode;
    std::string m_buffer;
};

// The value of XDG_DESKTOP_DIR in a user-dirs.dirs file: `XDG_DESKTOP_DIR="$HOME/Desktop"`.
std::string desktopFromUserDirs(const std::string& file, const std::string& home)
{
    std::ifstream stream(file);
    std::string line;
    while (std::getline(stream, line)) {
        constexpr std::string_view key = "XDG_DESKTOP_DIR=";
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
            continue;
        std::string value = line.substr(start + key.size());
        if (value.size() >= 2 && value.front() == '"') {
            const auto close = value.find('"', 1);
            value = value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        }
        if (value.starts_with("$HOME"))
            value = home + value.substr(5);
        return value;
    }
    return {};
}

std::string withoutTrailingSeparators(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace

int PosixFileSystem::attributes(const std::string& path) const
{
    struct stat own {};
    if (path.empty() || ::lstat(path.c_str(), &own) != 0)
        throw pathFailure(path.empty() ? ENOENT : errno, path);

    // A link is a folder when what it points to is one; its own name decides hidden and system.
    const bool link = S_ISLNK(own.st_mode);
    struct stat target = own;
    const bool targetKnown = !link || ::stat(path.c_str(), &target) == 0;
    const bool folder = targetKnown && S_ISDIR(target.st_mode);
    const bool hidden = isHiddenName(entryName(path));

    int bits = 0;
    if (link)
        bits |= attribute::kLink;
    if (hidden)
        bits |= attribute::kHidden;
    if (folder) {
        bits |= attribute::kFolder;
        if (hidden)
            bits |= attribute::kSystem;
    } else {
        bits |= attribute::kArchive;
        // The owner's write bit, not access(): the answer must not depend on who asks.
        if (targetKnown && (target.st_mode & S_IWUSR) == 0)
            bits |= attribute::kReadOnly;
    }
    return bits;
}

bool PosixFileSystem::statSucceeds(const std::string& path) const
{
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

bool PosixFileSystem::isRootFolder(const std::string& path) const
{
    const auto entry = identity(path);
    return entry && entry == identity("/");
}

std::optional<FileIdentity> PosixFileSystem::identity(const std::string& path) const
{
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

std::unique_ptr<InputFile> PosixFileSystem::openForReading(const std::string& path)
{
    if (path.empty())
        throw Failure(error::kFileNotFound, path);
    // Opened without blocking: opening a pipe would otherwise wait for a writer forever.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        throw pathFailure(errno, path);
    struct stat status {};
    const bool examined = ::fstat(descriptor, &status) == 0;
    const int reason = errno;
    if (!examined || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        if (!examined)
            throw failureFromErrno(reason, path);
        if (S_ISDIR(status.st_mode))
            throw failureFromErrno(EISDIR, path);
        // Only a regular file is an input: a pipe or a device would wait or never end.
        throw Failure(error::kPathFileAccessError, path);
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    const auto size = static_cast<std::uint64_t>(status.st_size);
    return std::make_unique<PosixInputFile>(descriptor, path, size);
}

std::unique_ptr<OutputFile> PosixFileSystem::createReplacing(const std::string& path)
{
    if (path.empty() || path.back() == '/')
        throw pathFailure(path.empty() ? ENOENT : EISDIR, path);

    // Writing replaces what the path names: through a link, the file the link points to.
    std::string target = path;
    mode_t mode = newFileMode();
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) {
        // Only a regular file is replaced: a folder, a device or a pipe is no output file.
        if (!S_ISREG(existing.st_mode))
            throw Failure(error::kPathFileAccessError, path);
        // A file its owner made read-only is not replaced, as writing into it would fail too.
        if ((existing.st_mode & S_IWUSR) == 0)
            throw failureFromErrno(EACCES, path);
        mode = existing.st_mode & 07777;
        struct stat own {};
        if (::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) {
            if (char* resolved = ::realpath(path.c_str(), nullptr)) {
                target = resolved;
                std::free(resolved);
            }
        }
    }

    std::string temporary = folderOf(target);
    if (temporary.back() != '/')
        temporary += '/';
    temporary += ".delimora-XXXXXX";
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) {
        const int reason = errno;
        throw failureFromErrno(reason, path, reason == ENOENT);
    }
    try {
        addPending(temporary);
        return std::make_unique<PosixOutputFile>(descriptor, temporary, target, mode);
    } catch (...) {
        ::close(descriptor);
        ::unlink(temporary.c_str());
        removePending(temporary);
        throw;
    }
}

std::string PosixFileSystem::programFolder() const
{
    std::string executable(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", executable.data(), executable.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= executable.size())
        return {};
    executable.resize(static_cast<std::size_t>(length));
    return programDataFolder(folderOf(executable));
}

std::string programDataFolder(const std::string& executableFolder)
{
    // The link the kernel gives for the executable has no links or ".." left in it, so the
    // steps back out of its folder can be taken by name: "<prefix>/bin/../share/delimora"
    // becomes "<prefix>/share/delimora", the path shown for the samples.
    const std::filesystem::path installed =
        (std::filesystem::path(executableFolder) / kDataFolderFromProgram).lexically_normal();
    const std::string candidate = withoutTrailingSeparators(installed.string());
    return isFolder(candidate) ? candidate : executableFolder;
}

std::string PosixFileSystem::desktopFolder() const
{
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable != nullptr && *variable != '\0') {
        home = variable;
    } else if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        home = entry->pw_dir;
    }
    if (home.empty())
        return {};
    home = withoutTrailingSeparators(home);

    std::string configFolder;
    if (const char* variable = std::getenv("XDG_CONFIG_HOME"); variable != nullptr && *variable == '/')
        configFolder = variable;
    else
        configFolder = home + "/.config";
    const std::string configured = desktopFromUserDirs(configFolder + "/user-dirs.dirs", home);
    for (const std::string& candidate : {configured, home + "/Desktop"}) {
        if (!candidate.empty() && isFolder(candidate))
            return withoutTrailingSeparators(candidate);
    }
    return home;
}

void removePendingTemporaryFiles() noexcept
{
    std::lock_guard lock(pendingMutex());
    for (const std::string& path : pendingPaths())
        ::unlink(path.c_str());
    pendingPaths().clear();
}

}  // namespace delimora
