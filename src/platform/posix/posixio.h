#pragma once

// Reading and writing an open descriptor, for the outputs of the file system and the
// converter's streams.

#include <cerrno>
#include <cstddef>
#include <cstdint>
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

// Reads up to `capacity` bytes from `offset` (fewer at the end), again after an interruption.
// Returns how many, or -1 with errno set.
inline ssize_t readAt(int descriptor, std::uint64_t offset, char* buffer, std::size_t capacity)
{
    for (;;) {
        const ssize_t count = ::pread(descriptor, buffer, capacity, static_cast<off_t>(offset));
        if (count >= 0 || errno != EINTR)
            return count;
    }
}

}  // namespace delimora::posix
