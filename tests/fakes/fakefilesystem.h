#pragma once

// A file system that passes every call to a real one, and lets a test make chosen folders fail
// to list (as a refused permission or a vanished folder would, which tests running as root
// cannot produce) or present a temporary folder as the root of the file system.

#include "fakes/forwardingfilesystem.h"

#include <map>
#include <string>
#include <vector>

namespace delimora::fake {

class DecoratedFileSystem : public ForwardingFileSystem {
public:
    // With a `root`, every path the program uses is taken below it: "/" is `root`, "/a" is
    // `root`/a, and only paths made of separators are the root folder.
    explicit DecoratedFileSystem(FileSystem& real, std::string root = {})
        : ForwardingFileSystem(real)
        , m_root(std::move(root))
    {
    }

    // Listing the sub-folders or files of these folders fails with the given error number.
    // Keys are paths as the program names them, without a trailing separator.
    std::map<std::string, int> listingFailures;
    // Only the file search of these folders fails (same keys).
    std::map<std::string, int> searchFailures;
    // The attribute values reported for these paths (same keys).
    std::map<std::string, int> attributeValues;
    // What programFolder() reports; the real one when empty.
    std::string programFolderPath;
    // Every folder whose sub-folders were asked for, as the program named it.
    mutable std::vector<std::string> listedFolders;

    int attributes(const std::string& path) const override;
    bool isRootFolder(const std::string& path) const override;
    std::vector<std::string> subFolderNames(const std::string& folder) const override;
    std::vector<std::string> findFiles(const std::string& folder, const std::string& pattern) const override;
    std::string programFolder() const override;

protected:
    std::string forwardedPath(const std::string& path) const override;

private:
    void failListing(const std::string& folder) const;

    std::string m_root;
};

}  // namespace delimora::fake
