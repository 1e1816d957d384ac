#pragma once

// A file system that passes every call to another one. A test's file system derives from it and
// overrides only what it changes; one that presents the real files under other names overrides
// forwardedPath(), which every call that takes a path goes through.

#include "platform/filesystem.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace delimora::fake {

class ForwardingFileSystem : public FileSystem {
public:
    explicit ForwardingFileSystem(FileSystem& real)
        : m_real(real)
    {
    }

    int attributes(const std::string& path) const override { return m_real.attributes(forwardedPath(path)); }
    bool exists(const std::string& path) const override { return m_real.exists(forwardedPath(path)); }
    bool isRootFolder(const std::string& path) const override
    {
        return m_real.isRootFolder(forwardedPath(path));
    }
    std::vector<std::string> subFolderNames(const std::string& folder) const override
    {
        return m_real.subFolderNames(forwardedPath(folder));
    }
    std::vector<std::string> findFiles(const std::string& folder, const std::string& pattern) const override
    {
        return m_real.findFiles(forwardedPath(folder), pattern);
    }
    bool fileExists(const std::string& path) const override { return m_real.fileExists(forwardedPath(path)); }
    std::optional<FileIdentity> identity(const std::string& path) const override
    {
        return m_real.identity(forwardedPath(path));
    }
    std::unique_ptr<InputFile> openForReading(const std::string& path) override
    {
        return m_real.openForReading(forwardedPath(path));
    }
    using FileSystem::createReplacing;
    std::unique_ptr<OutputFile> createReplacing(const std::string& path,
                                                const std::optional<FileIdentity>& input) override
    {
        return m_real.createReplacing(forwardedPath(path), input);
    }
    void releaseFolders() override { m_real.releaseFolders(); }
    std::string programFolder() const override { return m_real.programFolder(); }
    std::string desktopFolder() const override { return m_real.desktopFolder(); }

protected:
    // The path the other file system is asked about for a path the program names.
    virtual std::string forwardedPath(const std::string& path) const { return path; }

private:
    FileSystem& m_real;
};

}  // namespace delimora::fake
