#pragma once

// A real temporary folder for tests, removed with everything in it at the end of the test.

#include <string>
#include <vector>

namespace delimora::test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, without a trailing separator.
    const std::string& path() const { return m_path; }
    // `name` inside the folder.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

    // Writes `content` to `name` (relative to the folder), creating sub-folders as needed.
    std::string write(const std::string& name, const std::string& content) const;
    std::string makeFolder(const std::string& name) const;
    // A symbolic link `name` to `target` (taken as given, so it may be relative to the link).
    std::string makeLink(const std::string& name, const std::string& target) const;
    // Takes the owner's write permission away from `name`.
    void makeReadOnly(const std::string& name) const;
    // The names in the folder (or in `subFolder` of it), sorted; hidden ones included.
    std::vector<std::string> names(const std::string& subFolder = {}) const;

private:
    std::string m_path;
};

// The whole content of a file; throws std::runtime_error when it cannot be read.
std::string readFile(const std::string& path);
bool exists(const std::string& path);

}  // namespace delimora::test
