#pragma once

// Writing to an open descriptor, for the outputs of the file system and the converter's streams.

#include <cerrno>
#include <cstddef>
#include <string_view>
#include <unistd.h>

namespace delimora::posix {

// Writes all of `bytes` to `descriptor`, again after an interruption or a short write. Returns 0,
// or the errno value of the write that failed.
inline int writeAll(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return 0;
}

}  // namespace delimora::posix
