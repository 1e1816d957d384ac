/*
 * Remembers which entry of a run wrote each output, keeping one 64-bit key per result in an
 * open-addressing table behind a mutex. record hashes the folder's identity, or its name when it
 * has none, and caches that key for the folder last seen. It adds "/" and the file name to the
 * key, grows the table when it fills, and linearly probes to the key's slot, returning and
 * replacing the entry stored there. clear empties the table and the cache.
 */
#include "convert/writtenresults.h"

#include "platform/filesystem.h"
#include "platform/pathtext.h"

#include <algorithm>
#include <utility>

namespace delimora {

namespace {

// 64-bit FNV-1a, continued from `hash`.
std::uint64_t hashed(std::uint64_t hash, std::string_view bytes)
{
    for (const char byte : bytes) {
        // Each byte is widened as unsigned, so bytes above 0x7F add the same value whatever the
        // sign of char.
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::uint64_t hashed(std::uint64_t hash, std::uint64_t number)
{
    // All eight bytes go in, lowest first, so device and inode each count in full.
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
    // A bare file name has an empty folder, so "." is used and "a.xml" meets "./a.xml".
    const std::string& folder = named.empty() ? kCurrentFolder : named;
    const std::lock_guard lock(m_mutex);
    // The cached key is reused only when the folder text is the same as last time; other spellings
    // of that folder look up its identity again.
    if (!m_lastFolderKey || folder != m_lastFolder) {
        // "out/a.xml" and "./out/a.xml" meet in the folder's identity; a folder without one is
        // only ever met by its name.
        const auto identity = fileSystem.identity(folder);
        m_lastFolderKey = identity ? hashed(hashed(kHashStart, identity->device), identity->inode)
                                   : hashed(hashed(kHashStart, "?"), folder);
        m_lastFolder = folder;
    }
    std::uint64_t key = hashed(hashed(*m_lastFolderKey, "/"), fileNameOf(outputPath));
    // Key 0 marks a free slot, so it is stored as 1.
    if (key == 0)
        key = 1;
    // The table grows before it would be more than three quarters full. On an empty table, 4 > 0
    // gives 1024 slots. At 1024 slots it doubles once 768 keys are held, so probing always finds a
    // free slot.
    if ((m_writerCount + 1) * 4 > m_writers.size() * 3) {
        std::vector<Writer> kept(std::max<std::size_t>(m_writers.size() * 2, 1024));
        std::swap(kept, m_writers);
        for (const Writer& writer : kept) {
            if (writer.key != 0)
                slotFor(writer.key) = writer;
        }
    }
    Writer& slot = slotFor(key);
    // A free slot has entry 0, so a new key returns 0.
    const int earlier = slot.entry;
    if (slot.key == 0) {
        slot.key = key;
        ++m_writerCount;
    }
    slot.entry = entry;
    return earlier;
}

WrittenResults::Writer& WrittenResults::slotFor(std::uint64_t key)
{
    // The size is a power of two: the key's bits, mixed, give the first slot to look at.
    const std::size_t mask = m_writers.size() - 1;
    // The mask works because the size starts at 1024 and only doubles.
    for (std::size_t slot = (key * 0x9E3779B97F4A7C15ULL) >> 32 & mask;; slot = (slot + 1) & mask) {
        if (m_writers[slot].key == key || m_writers[slot].key == 0)
            return m_writers[slot];
    }
}

void WrittenResults::clear()
{
    const std::lock_guard lock(m_mutex);
    // After clear, the next record finds an empty vector and grows it to 1024 slots.
    m_writers.clear();
    m_writerCount = 0;
    m_lastFolder.clear();
    m_lastFolderKey.reset();
}

}  // namespace delimora
