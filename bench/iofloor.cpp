// The benchmark's I/O floor: what a converter that did no work at all would take. One process
// reads each input and writes a file of its result's size, both with plain read and write in
// blocks of 1 MiB, taking the files from a list: no stat, no directory scan, no second process.
//
//   iofloor LIST
//
// LIST has one line per file: the input's path, a tab, the result's path, a tab, the result's
// size in bytes.

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kBlock = 1 << 20;

struct Entry {
    std::string input;
    std::string output;
    unsigned long long size = 0;
};

bool readList(const char* path, std::vector<Entry>& entries)
{
    FILE* list = std::fopen(path, "r");
    if (list == nullptr)
        return false;
    char* line = nullptr;
    std::size_t capacity = 0;
    ssize_t length = 0;
    while ((length = ::getline(&line, &capacity, list)) > 0) {
        std::string text(line, static_cast<std::size_t>(length));
        if (text.back() == '\n')
            text.pop_back();
        const std::size_t first = text.find('\t');
        const std::size_t second = text.find('\t', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        entries.push_back({text.substr(0, first), text.substr(first + 1, second - first - 1),
                           std::strtoull(text.c_str() + second + 1, nullptr, 10)});
    }
    std::free(line);
    std::fclose(list);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: iofloor LIST\n", stderr);
        return 2;
    }
    std::vector<Entry> entries;
    if (!readList(argv[1], entries)) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<char> block(kBlock, 'x');
    for (const Entry& entry : entries) {
        const int input = ::open(entry.input.c_str(), O_RDONLY | O_CLOEXEC);
        if (input < 0) {
            std::perror(entry.input.c_str());
            return 1;
        }
        ssize_t count = 0;
        while ((count = ::read(input, block.data(), kBlock)) > 0) {
        }
        ::close(input);
        if (count < 0)
            return 1;
        const int output = ::open(entry.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (output < 0) {
            std::perror(entry.output.c_str());
            return 1;
        }
        for (unsigned long long left = entry.size; left > 0;) {
            const std::size_t size = left < kBlock ? static_cast<std::size_t>(left) : kBlock;
            const ssize_t written = ::write(output, block.data(), size);
            if (written <= 0)
                return 1;
            left -= static_cast<unsigned long long>(written);
        }
        if (::close(output) != 0)
            return 1;
    }
    return 0;
}
