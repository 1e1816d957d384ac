#include "convert/writtenresults.h"

#include "platform/filesystem.h"
#include "platform/pathtext.h"

namespace delimora {

namespace {

// 64-bit FNV-1a, continued from `hash`.
std::uint64_t hashed(std::uint64_t hash, std::string_view bytes)
{
    for (const char byte : bytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::uint64_t hashed(std::uint64_t hash, std::uint64_t number)
{
    for (int byte = 0; byte < 8; ++byte, number >>= 8) {
        hash ^= number & 0xFF;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

constexpr std::uint64_t kHashStart = 0xcbf29ce484222325ULL;
const std::string kCurrentFolder = ".";

}  // namespace

int WrittenResults::record(const FileSystem& fileSystem, const std::string& outputPath, int entry)
{
    const std::string named = folderOf(outputPath);
    const std::string& folder = named.empty() ? kCurrentFolder : named;
    const std::lock_guard lock(m_mutex);
    if (!m_lastFolderKey || folder != m_lastFolder) {
        // "out/a.xml" and "./out/a.xml" meet in the folder's identity; a folder without one is
        // only ever met by its name.
        const auto identity = fileSystem.identity(folder);
        m_lastFolderKey = identity ? hashed(hashed(kHashStart, identity->device), identity->inode)
                                   : hashed(hashed(kHashStart, "?"), folder);
        m_lastFolder = folder;
    }
    const std::uint64_t key = hashed(hashed(*m_lastFolderKey, "/"), fileNameOf(outputPath));
    const auto [place, added] = m_writers.try_emplace(key, entry);
    if (added)
        return 0;
    const int earlier = place->second;
    place->second = entry;
    return earlier;
}

void WrittenResults::clear()
{
    const std::lock_guard lock(m_mutex);
    m_writers.clear();
    m_lastFolder.clear();
    m_lastFolderKey.reset();
}

}  // namespace delimora
