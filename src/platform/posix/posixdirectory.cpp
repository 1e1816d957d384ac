// Listing folders on a POSIX system: sub-folders, files by pattern, and the existence test.

#include "platform/failure.h"
#include "platform/nametext.h"
#include "platform/posix/posixfilesystem.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

namespace delimora {

namespace {

// An open directory stream, closed on every way out.
class DirectoryStream {
public:
    explicit DirectoryStream(const std::string& folder)
        : m_folder(folder)
        , m_stream(opendir(folder.c_str()))
    {
        if (m_stream == nullptr)
            throw failureFromErrno(errno, folder, true);
    }
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;
    ~DirectoryStream() { closedir(m_stream); }

    // The next entry but "." and ".."; nullptr at the end.
    const dirent* next()
    {
        for (;;) {
            errno = 0;
            const dirent* entry = readdir(m_stream);
            if (entry == nullptr) {
                if (errno != 0)
                    throw failureFromErrno(errno, m_folder, true);
                return nullptr;
            }
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..")
                return entry;
        }
    }

    // True when the entry is a folder or a link to one.
    bool isFolder(const dirent& entry) const
    {
        if (entry.d_type == DT_DIR)
            return true;
        if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
            return false;
        struct stat status {};
        return fstatat(dirfd(m_stream), entry.d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
    }

    // The attributes of an entry that the listing says is a regular file, from one look at
    // it (not through a link: it is none); none when it is not that file any more.
    std::optional<int> regularFileAttributes(const dirent& entry) const
    {
        struct stat status {};
        if (fstatat(dirfd(m_stream), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode))
            return std::nullopt;
        const std::string_view name = entry.d_name;
        int bits = attribute::kArchive;
        if (name.size() > 1 && name.front() == '.')
            bits |= attribute::kHidden;
        if ((status.st_mode & S_IWUSR) == 0)
            bits |= attribute::kReadOnly;
        return bits;
    }

    // True when the entry is a file that can be read from start to end, or a link to one: pipes,
    // sockets and devices found in a folder are left out.
    bool isPlainFile(const dirent& entry) const
    {
        if (entry.d_type == DT_REG)
            return true;
        if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
            return false;
        struct stat status {};
        return fstatat(dirfd(m_stream), entry.d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
    }

private:
    std::string m_folder;
    DIR* m_stream;
};

void sortCaseInsensitively(std::vector<std::string>& names)
{
    std::sort(names.begin(), names.end(), [](const std::string& left, const std::string& right) {
        return compareNamesCaseInsensitive(left, right) < 0;
    });
}

}  // namespace

std::vector<std::string> PosixFileSystem::subFolderNames(const std::string& folder) const
{
    DirectoryStream stream(folder);
    std::vector<std::string> names;
    while (const dirent* entry = stream.next()) {
        if (stream.isFolder(*entry))
            names.emplace_back(entry->d_name);
    }
    sortCaseInsensitively(names);
    return names;
}

std::vector<std::string> PosixFileSystem::findFiles(const std::string& folder,
                                                    const std::string& pattern) const
{
    DirectoryStream stream(folder);
    std::vector<std::string> names;
    while (const dirent* entry = stream.next()) {
        if (matchesWildcard(entry->d_name, pattern) && stream.isPlainFile(*entry))
            names.emplace_back(entry->d_name);
    }
    sortCaseInsensitively(names);
    return names;
}

std::vector<FoundFile> PosixFileSystem::findFilesWithAttributes(const std::string& folder,
                                                                const std::string& pattern) const
{
    // What the listing tells of each entry's type spares the looks that findFiles() and the
    // caller's attributes() would take: a regular file takes one, for its permission bits.
    DirectoryStream stream(folder);
    std::vector<FoundFile> files;
    while (const dirent* entry = stream.next()) {
        if (!matchesWildcard(entry->d_name, pattern))
            continue;
        if (entry->d_type == DT_REG) {
            if (std::optional<int> bits = stream.regularFileAttributes(*entry))
                files.push_back({entry->d_name, bits});
        } else if (stream.isPlainFile(*entry)) {
            files.push_back({entry->d_name, std::nullopt});
        }
    }
    std::sort(files.begin(), files.end(), [](const FoundFile& left, const FoundFile& right) {
        return compareNamesCaseInsensitive(left.name, right.name) < 0;
    });
    return files;
}

bool PosixFileSystem::fileExists(const std::string& path) const
{
    struct stat status {};
    return !path.empty() && stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

}  // namespace delimora
