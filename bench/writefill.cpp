// The writing half of the benchmark's I/O floor: for every file in SOURCE, writes a file of the
// same size into TARGET with plain open, write and close, as fast as the system allows.
//
//   writefill SOURCE TARGET

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: writefill SOURCE TARGET\n", stderr);
        return 2;
    }
    const std::string source = argv[1];
    const std::string target = argv[2];
    DIR* folder = ::opendir(source.c_str());
    if (!folder)
        return 1;
    std::vector<char> block(1 << 19, 'x');
    while (const dirent* entry = ::readdir(folder)) {
        struct stat status {};
        const std::string name = entry->d_name;
        if (::stat((source + "/" + name).c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        const int file = ::open((target + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file < 0)
            return 1;
        for (off_t left = status.st_size; left > 0;) {
            const auto size =
                static_cast<std::size_t>(std::min<off_t>(left, static_cast<off_t>(block.size())));
            const ssize_t count = ::write(file, block.data(), size);
            if (count <= 0)
                return 1;
            left -= count;
        }
        if (::close(file) != 0)
            return 1;
    }
    ::closedir(folder);
    return 0;
}
