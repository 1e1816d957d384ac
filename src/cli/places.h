#pragma once

// Where the paths of a run lead, so that two names of one file meet: "a/x.xml" and
// "./a/x.xml", a link and what it points to, two hard links of one file.

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace delimora::cli {

// Safe to use from several threads.
class Places {
public:
    // The keys under which `path` is met. The first is its place: the identity of its folder
    // and its name, after following a link in its last part (a link that leads nowhere yet
    // included), so that it holds whether or not the file exists. A file that exists with more
    // than one name also gets its device and inode.
    //
    //   places.of("q/link.csv")  // where q/link.csv -> ../p/a.xml: {"<p's identity>/a.xml"}
    std::vector<std::string> of(const std::string& path);

private:
    std::string folderKey(const std::string& folder);

    std::mutex m_mutex;                            // for the cache
    std::map<std::string, std::string> m_folders;  // a cache, emptied when it grows large
};

// The result path the run gives `input` beside it or in `outputFolder` (none: beside it), as
// the conversion works it out.
std::string resultPathOf(const std::string& input, const std::string* outputFolder);

}  // namespace delimora::cli
