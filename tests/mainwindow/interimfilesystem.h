/*
 * A FileSystem over POSIX stat and C stdio that supports only reading a file and asking whether a
 * path exists. openForReading wraps the opened FILE* in a local InputFile that closes it when
 * destroyed. createReplacing always throws a permission-denied Failure, so no output can be
 * written through it. Folder listings, searches, identities and attributes return empty, nullopt
 * or zero.
 */
#pragma once
// Stand-in until the POSIX file system is in: just what the window uses.
#include "platform/failure.h"
#include "platform/filesystem.h"
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
namespace delimora::test {
class TestFileSystem final : public FileSystem {
public:
    int attributes(const std::string&) const override { return 0; }
    // True for folders as well as files; fileExistsOnDisk adds the S_ISDIR test to reject a
    // folder.
    bool statSucceeds(const std::string& path) const override
    {
        struct stat s;
        return ::stat(path.c_str(), &s) == 0;
    }
    bool isRootFolder(const std::string& path) const override { return path == "/"; }
    std::vector<std::string> subFolderNames(const std::string&) const override { return {}; }
    std::vector<std::string> findFiles(const std::string&, const std::string&) const override { return {}; }
    bool fileExistsOnDisk(const std::string& path) const override
    {
        struct stat s;
        return ::stat(path.c_str(), &s) == 0 && !S_ISDIR(s.st_mode);
    }
    std::optional<FileIdentity> identity(const std::string&) const override { return std::nullopt; }
    std::unique_ptr<InputFile> openForReading(const std::string& path) override
    {
        // File owns f from the moment it is assigned. read returns fewer than n bytes at the end
        // of the file, and size always reports 0.
        struct File : InputFile {
            FILE* f;
            ~File() override { std::fclose(f); }
            std::size_t read(char* b, std::size_t n) override { return std::fread(b, 1, n, f); }
            std::uint64_t size() const override { return 0; }
        };
        FILE* f = std::fopen(path.c_str(), "rb");
        // errno is read right after fopen fails, so the Failure names the real cause. No File is
        // built for a missing or unreadable path.
        if (!f)
            throw failureFromErrno(errno, path);
        auto file = std::make_unique<File>();
        file->f = f;
        return file;
    }
    std::unique_ptr<OutputFile> createReplacing(const std::string& path) override
    {
        throw Failure(error::kPermissionDenied, path);
    }
    std::string programFolder() const override { return {}; }
    std::string desktopFolder() const override { return {}; }
};
} // namespace delimora::test
