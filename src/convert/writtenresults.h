#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace delimora {

class FileSystem;

// Which entry of a run wrote each result, so that the run can tell when a later entry's result
// replaces an earlier one's. A result is known by its folder's identity and its name, kept as
// one 64-bit key: a few bytes per result, whatever the length of its path. The jobs of one run
// may share one.
//
//   WrittenResults results;
//   if (const int earlier = results.record(fileSystem, "out/a.xml", 7)) tell(earlier);
class WrittenResults {
public:
    // Records that `entry` wrote `outputPath`; returns the entry that wrote the same result
    // earlier in the run, or 0.
    int record(const FileSystem& fileSystem, const std::string& outputPath, int entry);
    void clear();

private:
    // The entry that wrote each key, in a table probed from the key's own bits onwards: no
    // allocation per result. A free slot has key 0; a key that hashes to 0 is kept as 1.
    struct Writer {
        std::uint64_t key = 0;
        int entry = 0;
    };
    Writer& slotFor(std::uint64_t key);

    std::mutex m_mutex;
    std::vector<Writer> m_writers;
    std::size_t m_writerCount = 0;
    // Most results of a run share a folder: its identity is looked up once.
    std::string m_lastFolder;
    std::optional<std::uint64_t> m_lastFolderKey;
};

}  // namespace delimora
