#include "cli/places.h"

#include "convert/conversionrun.h"
#include "platform/pathtext.h"

#include <climits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace delimora::cli {

namespace {

constexpr std::size_t kFoldersKept = 4096;
constexpr int kLinksFollowed = 40;  // as the kernel's own limit (ELOOP)

std::string identityText(const struct stat& status)
{
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

// `path` after following links in its last part, as far as they lead, and what the last look
// found of it (nothing when it does not exist or cannot be looked at).
std::string followLinks(std::string path, std::optional<struct stat>& found)
{
    for (int hop = 0; hop < kLinksFollowed; ++hop) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) {
            found.reset();
            return path;
        }
        found = status;
        if (!S_ISLNK(status.st_mode))
            return path;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target)
            return path;
        std::string text(target, static_cast<std::size_t>(length));
        if (text.front() != '/') {
            const std::string folder = folderOf(path);
            text = (folder.empty() ? std::string() : folder) + text;
        }
        path = std::move(text);
    }
    return path;
}

}  // namespace

std::string Places::folderKey(const std::string& folder)
{
    const std::lock_guard lock(m_mutex);
    auto known = m_folders.find(folder);
    if (known != m_folders.end())
        return known->second;
    if (m_folders.size() >= kFoldersKept)
        m_folders.clear();
    struct stat status {};
    // A missing folder is only ever met by its name.
    std::string key = ::stat(folder.c_str(), &status) == 0 ? identityText(status) : "?" + folder;
    return m_folders.emplace(folder, std::move(key)).first->second;
}

std::vector<std::string> Places::of(const std::string& path)
{
    std::optional<struct stat> found;
    const std::string followed = followLinks(path, found);
    std::string folder = folderOf(followed);
    if (folder.empty())
        folder = ".";
    std::vector<std::string> keys{folderKey(folder) + "/" + fileNameOf(followed)};
    // What the links end at was looked at already; a link still met is one that leads nowhere
    // or too far, which a look that follows it would not get past either.
    if (found && !S_ISLNK(found->st_mode) && !S_ISDIR(found->st_mode) && found->st_nlink > 1)
        keys.push_back("#" + identityText(*found));
    return keys;
}

std::string resultPathOf(const std::string& input, const std::string* outputFolder)
{
    const std::string name = outputNameFor(fileNameOf(input));
    if (outputFolder != nullptr)
        return collapseDoubledSeparators(*outputFolder + kPathSeparator + name);
    const std::string folder = folderOf(input);
    return folder.empty() ? name : collapseDoubledSeparators(folder + kPathSeparator + name);
}

}  // namespace delimora::cli
