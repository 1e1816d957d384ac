/*
 * Injected failures and attribute values are looked up by the path without trailing separators,
 * before anything is forwarded. With a root, forwardedPath prefixes it to every path the base
 * class passes on; for example, root "/tmp/r" turns "/a" into "/tmp/r/a".
 */
#include "fakes/fakefilesystem.h"

#include "platform/constants.h"
#include "platform/failure.h"
#include "platform/pathtext.h"

namespace delimora::fake {

std::string DecoratedFileSystem::forwardedPath(const std::string& path) const
{
    // An empty path stays empty rather than becoming the root itself.
    if (m_root.empty() || path.empty())
        return path;
    return m_root + path;
}

void DecoratedFileSystem::failListing(const std::string& folder) const
{
    const auto failure = listingFailures.find(withoutTrailingSeparators(folder));
    if (failure != listingFailures.end())
        throw Failure(failure->second, folder);
}

int DecoratedFileSystem::attributes(const std::string& path) const
{
    const auto value = attributeValues.find(withoutTrailingSeparators(path));
    if (value != attributeValues.end())
        return value->second;
    return ForwardingFileSystem::attributes(path);
}

bool DecoratedFileSystem::isRootFolder(const std::string& path) const
{
    if (m_root.empty())
        return ForwardingFileSystem::isRootFolder(path);
    // Under a root, "/" and "//" count as the root folder but an empty path does not.
    return !path.empty() && path.find_first_not_of(kPathSeparator) == std::string::npos;
}

std::vector<std::string> DecoratedFileSystem::subFolderNames(const std::string& folder) const
{
    // Recorded before the failure check, so a folder made to fail still shows up in listedFolders.
    listedFolders.push_back(folder);
    failListing(folder);
    return ForwardingFileSystem::subFolderNames(folder);
}

std::vector<std::string> DecoratedFileSystem::findFiles(const std::string& folder,
                                                        const std::string& pattern) const
{
    // Listing failures are checked first, so a folder in both maps throws the listing error.
    failListing(folder);
    const auto failure = searchFailures.find(withoutTrailingSeparators(folder));
    if (failure != searchFailures.end())
        throw Failure(failure->second, folder);
    return ForwardingFileSystem::findFiles(folder, pattern);
}

std::string DecoratedFileSystem::programFolder() const
{
    return programFolderPath.empty() ? ForwardingFileSystem::programFolder() : programFolderPath;
}

}  // namespace delimora::fake
