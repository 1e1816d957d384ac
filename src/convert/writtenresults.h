#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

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
    std::mutex m_mutex;
    std::unordered_map<std::uint64_t, int> m_writers;
    // Most results of a run share a folder: its identity is looked up once.
    std::string m_lastFolder;
    std::optional<std::uint64_t> m_lastFolderKey;
};

}  // namespace delimora
