/*
 * Creates a uniquely named folder under the system temporary directory when constructed and
 * deletes it with everything in it when destroyed. Before deleting, it gives the owner full access
 * to every entry again, so entries made read-only by makeReadOnly do not stop the removal. The
 * other members build paths below that folder, create any missing parent folders and return the
 * full path as text. readFile and exists work on any path.
 */
#include "fakes/tempfolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>

namespace delimora::test {

TempFolder::TempFolder()
{
    // mkdtemp replaces the trailing XXXXXX in the buffer it is given, so the pattern must be a
    // mutable string. m_path is set only after that succeeds, and a constructor that throws runs
    // no destructor.
    std::string pattern = (std::filesystem::temp_directory_path() / "delimora-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    // Cleanup failures land in this error code and are ignored.
    std::error_code ignored;
    // Tests make some entries read-only; give the owner write access back so removal works.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Links are skipped because permissions follows a link and would change its target, which
        // may lie outside the folder.
        if (!it->is_symlink())
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempFolder::write(const std::string& name, const std::string& content) const
{
    const std::filesystem::path path = std::filesystem::path(m_path) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(content.data(), static_cast<std::streamsize>(content.size()));
    // This one check catches both a file that could not be opened and a write that failed.
    if (!stream)
        throw std::runtime_error("cannot write " + path.string());
    return path.string();
}

std::string TempFolder::makeFolder(const std::string& name) const
{
    const std::filesystem::path path = std::filesystem::path(m_path) / name;
    std::filesystem::create_directories(path);
    return path.string();
}

std::string TempFolder::makeLink(const std::string& name, const std::string& target) const
{
    const std::filesystem::path path = std::filesystem::path(m_path) / name;
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::create_symlink(target, path);
    return path.string();
}

void TempFolder::makeReadOnly(const std::string& name) const
{
    // Write permission is removed for owner, group and others alike; the destructor adds the
    // owner's access back.
    std::filesystem::permissions(std::filesystem::path(m_path) / name,
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
}

std::vector<std::string> TempFolder::names(const std::string& subFolder) const
{
    std::vector<std::string> result;
    for (const auto& entry :
         std::filesystem::directory_iterator(subFolder.empty() ? m_path : *this / subFolder))
        result.push_back(entry.path().filename().string());
    // std::string comparison orders by byte value, so "B" sorts before "a".
    std::sort(result.begin(), result.end());
    return result;
}

std::string readFile(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

bool exists(const std::string& path)
{
    struct stat status {};
    // lstat looks at a link itself, so a dangling link counts as existing; any failure of the call
    // counts as absent.
    return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace delimora::test
