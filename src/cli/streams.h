#pragma once

// Inputs that can be read only once (standard input, named pipes, terminals) and standard
// output, for the command-line converter. The conversion may read an input more than once (it
// finds out whether a file is UTF-8 before it writes to standard output), so a stream's bytes
// are kept for another reading, unless an encoding is declared for it; standard output gets its
// document as it is made.

#include "platform/filesystem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace delimora::cli {

// Bytes kept for reading back: in memory up to a limit, beyond it in an unnamed temporary file
// (in $TMPDIR, or /tmp) that goes away with the process. Failures name `path`, and those of
// the temporary file its folder.
class Spool {
public:
    static constexpr std::size_t kMemoryLimit = 4 << 20;

    explicit Spool(std::string path, std::size_t memoryLimit = kMemoryLimit);
    ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    void append(const char* bytes, std::size_t count);
    // Up to `capacity` bytes from `offset`; 0 at the end.
    std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t capacity);
    std::uint64_t size() const { return m_size; }

private:
    void keep(const char* bytes, std::size_t count);

    std::string m_path;
    std::size_t m_memoryLimit;
    std::string m_memory;
    int m_file = -1;
    std::uint64_t m_size = 0;
};

class StreamSource;

// True once a write to standard output failed because nothing reads it any more (the other end
// of a pipe was closed, as `| head` does). That is how a pipeline ends, not a failure to report.
bool standardOutputClosed();

// The file system, but for the entries named on the command line that are streams: those are
// read from the stream, and "-" (kStandardStreamEntry) reads standard input and creates the
// output on standard output, which delivers the document as it is written. Within one entry
// (from one beginEntry() to the next), opening the same stream again reads the bytes from its
// start once more: they are kept, in a Spool, unless the stream's encoding is declared (by
// --encoding, or by a UTF-8 or UTF-16 byte-order mark at its start), in which case it is read
// once, as it comes, and only its first bytes can be read again (InputFile::readsOnce()).
// Outputs, the folders scanned and everything else are the wrapped file system's.
class StreamingFileSystem final : public FileSystem {
public:
    // With `declaredEncoding` (--encoding) every stream is read once, as it comes.
    StreamingFileSystem(FileSystem& files, const std::set<std::string>& streams,
                        bool declaredEncoding = false);
    ~StreamingFileSystem() override;

    // The conversion goes on to the next entry: a stream opened before is not read again.
    void beginEntry();

    int attributes(const std::string& path) const override { return m_files.attributes(path); }
    bool exists(const std::string& path) const override { return m_files.exists(path); }
    bool isRootFolder(const std::string& path) const override { return m_files.isRootFolder(path); }
    std::vector<std::string> subFolderNames(const std::string& folder) const override
    {
        return m_files.subFolderNames(folder);
    }
    std::vector<std::string> findFiles(const std::string& folder, const std::string& pattern) const override
    {
        return m_files.findFiles(folder, pattern);
    }
    bool fileExists(const std::string& path) const override { return m_files.fileExists(path); }
    std::optional<FileIdentity> identity(const std::string& path) const override
    {
        return m_files.identity(path);
    }
    std::unique_ptr<InputFile> openForReading(const std::string& path) override;
    using FileSystem::createReplacing;
    std::unique_ptr<OutputFile> createReplacing(const std::string& path,
                                                const std::optional<FileIdentity>& input) override;
    void releaseFolders() override { m_files.releaseFolders(); }
    std::string programFolder() const override { return m_files.programFolder(); }
    std::string desktopFolder() const override { return m_files.desktopFolder(); }

private:
    FileSystem& m_files;
    const std::set<std::string>& m_streams;
    bool m_declaredEncoding;
    std::shared_ptr<StreamSource> m_current;
};

}  // namespace delimora::cli
