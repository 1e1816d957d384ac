#include "cli/streams.h"

#include "convert/conversionrun.h"
#include "convert/transform.h"
#include "platform/failure.h"
#include "platform/posix/posixio.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace delimora::cli {

namespace {

std::atomic<bool> g_standardOutputClosed{false};

// The folder that spools are kept in.
std::string spoolFolder()
{
    const char* variable = std::getenv("TMPDIR");
    return variable != nullptr && *variable != '\0' ? variable : "/tmp";
}

// A failure of the spool itself: it names the folder, which is not the file being converted.
Failure spoolFailure(const Failure& failure)
{
    return Failure(failure.number(),
                   failure.description() + " (while keeping it in the temporary folder " + spoolFolder() +
                       ")",
                   failure.path());
}

int temporaryFile()
{
    const std::string folder = spoolFolder();
    const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return descriptor;
    // A file system without unnamed files: a named one, unlinked at once.
    std::string name = folder + "/.delimora-spool-XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0)
        ::unlink(name.c_str());
    return named;
}

void writeOrFail(int descriptor, const char* bytes, std::size_t count, const std::string& path)
{
    if (const int reason = posix::writeAll(descriptor, std::string_view(bytes, count)); reason != 0) {
        // Only a pipe gives EPIPE, and of those only standard output is written.
        if (reason == EPIPE)
            g_standardOutputClosed = true;
        throw failureFromErrno(reason, path);
    }
}

}  // namespace

Spool::Spool(std::string path, std::size_t memoryLimit)
    : m_path(std::move(path))
    , m_memoryLimit(memoryLimit)
{
}

Spool::~Spool()
{
    if (m_file >= 0)
        ::close(m_file);
}

void Spool::append(const char* bytes, std::size_t count)
{
    if (m_file < 0 && m_memory.size() + count <= m_memoryLimit) {
        m_memory.append(bytes, count);
        m_size += count;
        return;
    }
    if (m_file < 0) {
        m_file = temporaryFile();
        if (m_file < 0)
            throw spoolFailure(failureFromErrno(errno, m_path));
        keep(m_memory.data(), m_memory.size());
        std::string().swap(m_memory);
    }
    keep(bytes, count);
    m_size += count;
}

void Spool::keep(const char* bytes, std::size_t count)
{
    try {
        writeOrFail(m_file, bytes, count, m_path);
    } catch (const Failure& failure) {
        throw spoolFailure(failure);
    }
}

std::size_t Spool::readAt(std::uint64_t offset, char* buffer, std::size_t capacity)
{
    if (offset >= m_size)
        return 0;
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, m_size - offset));
    if (m_file < 0) {
        std::memcpy(buffer, m_memory.data() + offset, count);
        return count;
    }
    const ssize_t got = posix::readAt(m_file, offset, buffer, count);
    if (got < 0)
        throw failureFromErrno(errno, m_path);
    return static_cast<std::size_t>(got);
}

bool standardOutputClosed()
{
    return g_standardOutputClosed.load();
}

// One stream of one entry, read from the start by one reader after another. Unless its
// encoding is declared (--encoding, or a byte-order mark at its start), what is read is kept for
// the next reader; a declared one is read once, as it comes, and only its first bytes are kept,
// for a reader that looks at its start before the conversion.
class StreamSource {
public:
    StreamSource(std::string path, int descriptor, bool declaredEncoding)
        : m_path(std::move(path))
        , m_descriptor(descriptor)
        , m_kept(m_path)
    {
        // The first bytes tell whether a mark declares the encoding.
        char start[3] = {};
        std::size_t size = 0;
        try {
            while (size < sizeof start && !(size == 2 && utf16Mark(start))) {
                const std::size_t got = readStream(start + size, sizeof start - size);
                if (got == 0)
                    break;
                size += got;
            }
        } catch (...) {
            ::close(m_descriptor);
            throw;
        }
        const std::string_view head(start, size);
        m_keep = !declaredEncoding && !utf16Mark(start) && !head.starts_with("\xEF\xBB\xBF");
        if (m_keep)
            m_kept.append(start, size);
        else
            m_head.assign(start, size);
    }
    ~StreamSource() { ::close(m_descriptor); }
    StreamSource(const StreamSource&) = delete;
    StreamSource& operator=(const StreamSource&) = delete;

    const std::string& path() const { return m_path; }
    bool readOnce() const { return !m_keep; }

    std::size_t read(std::uint64_t offset, char* buffer, std::size_t capacity)
    {
        if (m_keep) {
            if (offset < m_kept.size())
                return m_kept.readAt(offset, buffer, capacity);
            const std::size_t got = readStream(buffer, capacity);
            m_kept.append(buffer, got);
            return got;
        }
        if (offset < m_head.size()) {
            const std::size_t count = std::min<std::uint64_t>(capacity, m_head.size() - offset);
            std::memcpy(buffer, m_head.data() + offset, count);
            return count;
        }
        if (offset != m_consumed)
            throw Failure(error::kDeviceIoError, "a stream read as it comes cannot be read again", m_path);
        const std::size_t got = readStream(buffer, capacity);
        if (m_head.size() == offset && m_head.size() + got <= kHeadLimit)
            m_head.append(buffer, got);
        return got;
    }

private:
    // Of a stream read once, this much of its start is kept for a look before the conversion.
    static constexpr std::size_t kHeadLimit = 1 << 20;

    static bool utf16Mark(const char* start)
    {
        return (start[0] == '\xFF' && start[1] == '\xFE') || (start[0] == '\xFE' && start[1] == '\xFF');
    }

    std::size_t readStream(char* buffer, std::size_t capacity)
    {
        if (m_atEnd)
            return 0;
        // Before waiting for the writer, what the conversion has made so far goes on.
        pollfd ready{m_descriptor, POLLIN, 0};
        if (::poll(&ready, 1, 0) == 0)
            inputWaits();
        for (;;) {
            const ssize_t got = ::read(m_descriptor, buffer, capacity);
            if (got > 0) {
                m_consumed += static_cast<std::uint64_t>(got);
                return static_cast<std::size_t>(got);
            }
            if (got == 0) {
                m_atEnd = true;
                return 0;
            }
            if (errno != EINTR)
                throw failureFromErrno(errno, m_path);
        }
    }

    std::string m_path;
    int m_descriptor;
    Spool m_kept;
    std::string m_head;
    bool m_keep = true;
    std::uint64_t m_consumed = 0;
    bool m_atEnd = false;
};

namespace {

// One reading of a stream from its start.
class StreamInput final : public InputFile {
public:
    explicit StreamInput(std::shared_ptr<StreamSource> source)
        : m_source(std::move(source))
    {
    }
    std::size_t read(char* buffer, std::size_t capacity) override
    {
        const std::size_t got = m_source->read(m_offset, buffer, capacity);
        m_offset += got;
        return got;
    }
    std::uint64_t size() const override { return 0; }  // not known until the stream ends
    void rewind() override { m_offset = 0; }
    bool readsOnce() const override { return m_source->readOnce(); }

private:
    std::shared_ptr<StreamSource> m_source;
    std::uint64_t m_offset = 0;
};

// The document for standard output, as it is made: the conversion decides its encoding
// before it starts, so a document is never dropped halfway.
class StandardOutput final : public OutputFile {
public:
    void write(std::string_view bytes) override
    {
        writeOrFail(STDOUT_FILENO, bytes.data(), bytes.size(), std::string(kStandardStreamEntry));
    }
    void commit() override {}
    bool deliversAsWritten() const override { return true; }
};

}  // namespace

StreamingFileSystem::StreamingFileSystem(FileSystem& files, const std::set<std::string>& streams,
                                         bool declaredEncoding)
    : m_files(files)
    , m_streams(streams)
    , m_declaredEncoding(declaredEncoding)
{
}

StreamingFileSystem::~StreamingFileSystem() = default;

void StreamingFileSystem::beginEntry()
{
    m_current.reset();
}

std::unique_ptr<InputFile> StreamingFileSystem::openForReading(const std::string& path)
{
    const bool standardInput = path == kStandardStreamEntry;
    if (!standardInput && m_streams.count(path) == 0)
        return m_files.openForReading(path);
    if (!m_current || m_current->path() != path) {
        m_current.reset();
        // A named pipe is opened waiting for its writer, as any reader of it does.
        const int descriptor = standardInput ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3)
                                             : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (descriptor < 0)
            throw failureFromErrno(errno, path);
        struct stat status {};
        if (!standardInput && (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode) ||
                               (S_ISCHR(status.st_mode) && ::isatty(descriptor) == 0))) {
            ::close(descriptor);
            // Of the devices only a terminal is read: the others would never end or give nothing.
            throw Failure(error::kPathFileAccessError, path);
        }
        m_current = std::make_shared<StreamSource>(path, descriptor, m_declaredEncoding);
    }
    return std::make_unique<StreamInput>(m_current);
}

std::unique_ptr<OutputFile> StreamingFileSystem::createReplacing(const std::string& path,
                                                                 const std::optional<FileIdentity>& input)
{
    if (path == kStandardStreamEntry)
        return std::make_unique<StandardOutput>();
    return m_files.createReplacing(path, input);
}

}  // namespace delimora::cli
