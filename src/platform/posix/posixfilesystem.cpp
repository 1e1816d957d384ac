// The real file system on a POSIX system: attributes, reading files, and the program's and the
// user's folders. Outputs are written in posixoutput.cpp.

#include "platform/posix/posixfilesystem.h"

#include "platform/posix/posixpaths.h"

#include "platform/failure.h"
#include "platform/pathtext.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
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

namespace posix {

bool folderExists(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

Failure pathFailure(int errnoValue, const std::string& path)
{
    const bool missingFolder = errnoValue == ENOENT && !path.empty() && !folderExists(folderToOpen(path));
    return failureFromErrno(errnoValue, path, missingFolder);
}

}  // namespace posix

namespace {

using posix::pathFailure;

constexpr off_t kReadAheadSize = off_t{1} << 20;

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

class PosixInputFile final : public InputFile {
public:
    PosixInputFile(int descriptor, std::string path, const struct stat& status)
        : m_descriptor(descriptor)
        , m_path(std::move(path))
        , m_size(static_cast<std::uint64_t>(status.st_size))
        , m_identity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)}
    {
    }
    PosixInputFile(const PosixInputFile&) = delete;
    PosixInputFile& operator=(const PosixInputFile&) = delete;
    ~PosixInputFile() override { ::close(m_descriptor); }

    std::size_t read(char* buffer, std::size_t capacity) override
    {
        if (m_atEnd)
            return 0;
        for (;;) {
            const ssize_t count = ::read(m_descriptor, buffer, capacity);
            if (count >= 0) {
                m_read += static_cast<std::uint64_t>(count);
                // A file written to or cut short while it is converted would give a document
                // of neither its old nor its new content.
                if (m_read > m_size || (count == 0 && capacity > 0 && m_read < m_size))
                    throw Failure(error::kPathFileAccessError, std::string(kChangedWhileRead), m_path);
                // A read that stops short at the file's size has met its end: asking again would
                // cost a call that only says so (one in four of a small file's).
                m_atEnd = m_read == m_size && static_cast<std::size_t>(count) < capacity;
                return static_cast<std::size_t>(count);
            }
            if (errno != EINTR)
                throw failureFromErrno(errno, m_path);
        }
    }

    std::uint64_t size() const override { return m_size; }
    std::optional<FileIdentity> identity() const override { return m_identity; }

    void rewind() override
    {
        if (::lseek(m_descriptor, 0, SEEK_SET) != 0)
            throw failureFromErrno(errno, m_path);
        m_read = 0;
        m_atEnd = false;
    }

private:
    int m_descriptor;
    std::string m_path;
    std::uint64_t m_size;
    FileIdentity m_identity;
    std::uint64_t m_read = 0;
    bool m_atEnd = false;
};

}  // namespace

PosixFileSystem::PosixFileSystem()
    : PosixFileSystem(std::getenv("DELIMORA_TEST_NAMED_TEMPORARY_FILES") != nullptr
                          ? TemporaryFiles::AlwaysNamed
                          : TemporaryFiles::UnnamedWherePossible)
{
}

PosixFileSystem::PosixFileSystem(TemporaryFiles temporaryFiles)
    : m_alwaysNamed(temporaryFiles == TemporaryFiles::AlwaysNamed)
{
}

PosixFileSystem::~PosixFileSystem() = default;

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

bool PosixFileSystem::exists(const std::string& path) const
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
    // O_NONBLOCK stays: it changes nothing for a regular file, whose reads wait for the disk
    // whatever the flag says.
    // Reading ahead only pays for a file longer than what one read asks for.
    if (status.st_size >= kReadAheadSize)
        ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    return std::make_unique<PosixInputFile>(descriptor, path, status);
}

std::string PosixFileSystem::programFolder() const
{
    std::string executable(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", executable.data(), executable.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= executable.size())
        return {};
    executable.resize(static_cast<std::size_t>(length));
    return programDataFolder(folderToOpen(executable));
}

std::string programDataFolder(const std::string& executableFolder)
{
    // The link the kernel gives for the executable has no links or ".." left in it, so the
    // steps back out of its folder can be taken by name: "<prefix>/bin/../share/delimora"
    // becomes "<prefix>/share/delimora", the path shown for the samples.
    const std::filesystem::path installed =
        (std::filesystem::path(executableFolder) / kDataFolderFromProgram).lexically_normal();
    const std::string candidate = withoutTrailingSeparators(installed.string());
    return posix::folderExists(candidate) ? candidate : executableFolder;
}

std::string PosixFileSystem::desktopFolder() const
{
    if (m_desktopLocation) {
        const std::string desktop = withoutTrailingSeparators(m_desktopLocation());
        if (!desktop.empty() && posix::folderExists(desktop))
            return desktop;
    }
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable != nullptr && *variable != '\0') {
        home = variable;
    } else if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        home = entry->pw_dir;
    }
    return withoutTrailingSeparators(home);
}

}  // namespace delimora
