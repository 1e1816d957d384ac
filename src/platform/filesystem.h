#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace delimora {

// Attribute bits, as the scanning rules speak of them.
namespace attribute {
inline constexpr int kReadOnly = 1;  // a non-folder that its owner may not write
inline constexpr int kHidden = 2;    // the name begins with "."
inline constexpr int kSystem = 4;    // only hidden folders carry it
inline constexpr int kFolder = 16;   // also a link to a folder
inline constexpr int kArchive = 32;  // every entry that is not a folder
inline constexpr int kLink = 1024;   // the entry itself is a symbolic link
}  // namespace attribute

// Which file a path names, after following links.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

// The description of the failure of reading a file whose length changed while it was read.
inline constexpr std::string_view kChangedWhileRead = "File changed during reading";

// An input file opened for reading, read in blocks.
class InputFile {
public:
    virtual ~InputFile() = default;
    // Fills up to `capacity` bytes; 0 at the end. Throws Failure, also when a file of known size
    // turns out to be longer or shorter than size() (it changed while it was read).
    virtual std::size_t read(char* buffer, std::size_t capacity) = 0;
    // The size when the file was opened (0 when unknown, as for a stream).
    virtual std::uint64_t size() const = 0;
    // The file that was opened; none when the file system cannot tell.
    virtual std::optional<FileIdentity> identity() const { return std::nullopt; }
    // Reads the same open file from its start again, whatever has become of its name meanwhile.
    virtual void rewind() = 0;
    // True for a stream read once, as it comes: rewind() goes back only over its first bytes.
    virtual bool readsOnce() const { return false; }
};

// An output file being written. Its bytes go to a file in the target's folder that has no name
// (or a hidden temporary one where the file system cannot do without), and commit() gives it
// the target's name at once. Destroyed without commit(), it leaves nothing behind and any
// existing target untouched.
class OutputFile {
public:
    virtual ~OutputFile() = default;
    virtual void write(std::string_view bytes) = 0;  // throws Failure
    virtual void commit() = 0;                       // throws Failure
    // True when written bytes reach their reader at once (standard output): a document dropped
    // before commit() cannot be taken back.
    virtual bool deliversAsWritten() const { return false; }

    // For a check of the output before commit(): whether its bytes can be read back from where
    // they are stored; flushForReading() puts what write() still holds there (call it as
    // write() is called); readBack() reads them back as stored, and may be called from another
    // thread while write() runs (0 past the end). They throw Failure.
    virtual bool readableBack() const { return false; }
    virtual void flushForReading() {}
    virtual std::size_t readBack(std::uint64_t /*offset*/, char* /*buffer*/, std::size_t /*capacity*/)
    {
        return 0;
    }
};

// A file a folder listing found, with its attribute bits when the listing learned them.
struct FoundFile {
    std::string name;
    std::optional<int> attributes;
    bool operator==(const FoundFile&) const = default;
};

// Every file-system operation the program uses. Paths are bytes.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The attribute bits of the entry at `path`; throws Failure when it cannot be read.
    virtual int attributes(const std::string& path) const = 0;
    // Three tests of what is at `path`. None of them fails: each gives false for "", for a link
    // that leads nowhere and for a path the system cannot use.
    // Any entry whose status can be read, after following links:
    virtual bool exists(const std::string& path) const = 0;
    // An existing entry that is not a folder:
    virtual bool fileExists(const std::string& path) const = 0;
    // A folder or a link to one, with or without a trailing separator:
    bool folderExists(const std::string& path) const;
    // True for the root of the file system.
    virtual bool isRootFolder(const std::string& path) const = 0;
    // The names of the immediate sub-folders (links to folders included, "." and ".." never),
    // sorted case-insensitively. Throws Failure 70 (permission) or 76 (not found) when listing fails.
    virtual std::vector<std::string> subFolderNames(const std::string& folder) const = 0;
    // The names of the files of `folder` (or links to files; never folders, pipes, sockets or
    // devices) that match the wildcard
    // `pattern` (`*`, `?`, case-insensitive; "*.*" matches every name), sorted
    // case-insensitively. Throws Failure when the folder cannot be listed.
    virtual std::vector<std::string> findFiles(const std::string& folder,
                                               const std::string& pattern) const = 0;
    // The files of findFiles(), each with the attributes that attributes() gives for it where
    // the listing learns them on the way, so that they need not be asked for again (by default
    // none are known).
    virtual std::vector<FoundFile> findFilesWithAttributes(const std::string& folder,
                                                           const std::string& pattern) const
    {
        std::vector<FoundFile> files;
        for (std::string& name : findFiles(folder, pattern))
            files.push_back({std::move(name), std::nullopt});
        return files;
    }
    // The identity of the file or folder at `path` after following links; none when absent.
    virtual std::optional<FileIdentity> identity(const std::string& path) const = 0;

    virtual std::unique_ptr<InputFile> openForReading(const std::string& path) = 0;
    // Starts an output that replaces `path` when committed. Gives none, and changes nothing, when
    // `path` names the file `input`: an output must never replace the file it is made from.
    virtual std::unique_ptr<OutputFile> createReplacing(const std::string& path,
                                                        const std::optional<FileIdentity>& input) = 0;
    std::unique_ptr<OutputFile> createReplacing(const std::string& path)
    {
        return createReplacing(path, std::nullopt);
    }
    // Lets go of the folders kept open for the outputs written into them. A run calls it when it
    // ends, so that the next run finds its folders anew by their paths.
    virtual void releaseFolders() {}

    // The folder of the program's read-only files (samples, skin, pointers), without a trailing
    // separator (but for the root): the executable's folder in the build tree, the installed
    // data folder after an install.
    virtual std::string programFolder() const = 0;
    // The user's desktop folder without a trailing separator; empty when it cannot be determined.
    virtual std::string desktopFolder() const = 0;
};

// Wildcard matching as a directory search does it: `*` any run, `?` one character,
// case-insensitive, and "*.*" also matches a name without a dot.
bool matchesWildcard(std::string_view name, std::string_view pattern);

}  // namespace delimora
