#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace delimora {

class FileSystem;
class InputFile;

// How much a read asks for at once, unless a caller chooses otherwise.
inline constexpr std::size_t kDefaultReadBlockSize = 1 << 18;

// Splits an input file into lines as it reads it, block by block. LF, CR LF and a lone CR each
// end a line; a line end at the very end of the file gives no further, empty line; an empty
// file gives one empty line. A UTF-8 byte-order mark at the start is dropped. Memory stays
// within one block plus the longest line. Behind every line it returns lie at least
// kLineSlack readable bytes (of no meaning), so that a scan may read ahead in whole blocks.
//
//   LineReader reader(input);
//   std::string_view line;
//   while (reader.next(line)) use(line);  // `line` is valid until the next call
class LineReader {
public:
    static constexpr std::size_t kLineSlack = 64;

    explicit LineReader(std::size_t blockSize = kDefaultReadBlockSize);
    explicit LineReader(InputFile& input, std::size_t blockSize = kDefaultReadBlockSize);

    // Starts over on another file, keeping the buffer.
    void start(InputFile& input);

    bool next(std::string_view& line);

    // Bytes of the file that the lines returned so far covered, their ends included.
    std::uint64_t bytesDone() const { return m_bytesDone; }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // The first CR or LF from m_begin on; kNone when the buffer holds none.
    std::size_t findLineEnd();
    bool readMore();
    void dropByteOrderMark();

    InputFile* m_input = nullptr;
    std::size_t m_blockSize;
    std::unique_ptr<char[]> m_buffer;  // not zero-filled: a small file touches only what it uses
    std::size_t m_capacity;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    bool m_atEnd = false;
    bool m_started = false;
    bool m_gaveLine = false;
    std::size_t m_searchedTo = 0;  // no line end lies in [m_begin, m_searchedTo)
    std::uint64_t m_bytesDone = 0;
};

// The lines of the text file at `path`, without their line ends. Throws Failure when the file
// cannot be read.
std::vector<std::string> ReadTextFileLines(FileSystem& fileSystem, const std::string& path);

// Writes `text` as the whole content of the file at `path`, replacing any file there only once
// the new content is complete. Throws Failure; a failed write leaves an existing file as it was.
void WriteTextFile(FileSystem& fileSystem, std::string_view text, const std::string& path);

}  // namespace delimora
