/*
 * Builds the folder test on the platform's attributes(), turning any Failure it throws into false.
 */
#include "platform/filesystem.h"

#include "platform/failure.h"

namespace delimora {

bool FileSystem::folderExists(const std::string& path) const
{
    if (path.empty())
        return false;
    try {
        return (attributes(path) & attribute::kFolder) != 0;
    } catch (const Failure&) {
        return false;
    }
}

}  // namespace delimora
