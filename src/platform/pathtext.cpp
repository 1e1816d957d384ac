/*
 * Splits and tidies paths by looking only at the separator character and never asking the file
 * system. folderToOpen() builds on folderOf(), and the other helpers stand alone.
 */
#include "platform/pathtext.h"

namespace delimora {

std::string fileNameOf(std::string_view path, char separator)
{
    const auto last = path.rfind(separator);
    return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

std::string folderOf(std::string_view path, char separator)
{
    const auto last = path.rfind(separator);
    return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last + 1));
}

std::string folderToOpen(std::string_view path, char separator)
{
    std::string folder = folderOf(path, separator);
    if (folder.empty())
        return ".";
    // A lone separator is the root and stays as it is: "/a" gives the folder "/".
    if (folder.size() > 1)
        folder.pop_back();
    return folder;
}

std::string withoutTrailingSeparators(std::string path, char separator)
{
    // The size() > 1 test stops the root "/" from becoming empty.
    while (path.size() > 1 && path.back() == separator)
        path.pop_back();
    return path;
}

std::string collapseDoubledSeparators(std::string_view path, char separator)
{
    std::string result;
    result.reserve(path.size());
    std::size_t position = 0;
    if (!path.empty() && path.front() == separator) {
        // A leading "\\" starts a network path and must stay double; a single leading "\" (a
        // path from the current drive's root) stays single. A leading "/" run is the root.
        position = path.find_first_not_of(separator);
        if (position == std::string_view::npos)
            position = path.size();
        // For "\\\server" the first non-separator is at position 3, so two separators are kept; a
        // single leading "\" or any "/" run keeps one.
        const std::size_t keep = (separator == '\\' && position >= 2) ? 2 : 1;
        result.append(keep, separator);
    }
    while (position < path.size()) {
        result += path[position];
        // Only the second of a pair is skipped, so "a///b" yields "a//b".
        if (path[position] == separator && position + 1 < path.size() && path[position + 1] == separator)
            ++position;
        ++position;
    }
    return result;
}

}  // namespace delimora
