#pragma once

#include "convert/bytescan.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace delimora {

class IoThread;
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

    explicit LineReader(std::size_t blockSize = kDefaultReadBlockSize, ByteScan scan = defaultByteScan());
    explicit LineReader(InputFile& input, std::size_t blockSize = kDefaultReadBlockSize,
                        ByteScan scan = defaultByteScan());
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The helper thread to read ahead with, created when first needed and shared with the
    // writer. The slot must outlive the reader.
    void shareHelper(std::unique_ptr<IoThread>& helper) { m_helper = &helper; }

    // Starts over on another file, keeping the buffers.
    void start(InputFile& input);
    // The form of the line-end scan this reader uses.
    ByteScan scan() const { return m_scan; }
    // Waits until no read is under way; call it before the input file is destroyed.
    void stop() noexcept;

    bool next(std::string_view& line);
    // The line end that followed the last line returned (LF, CR LF or CR; empty at the end of
    // the file). Its bytes lie right behind the line.
    std::size_t lineEndLength() const { return m_lineEndLength; }

    // Like next(), but a line longer than a read block comes in parts, so that memory stays
    // bounded whatever the line's length: `lineEnds` is false for a part that the line goes on
    // after. The caller may leave the last bytes of such a part unused (giveBack()); they come
    // again at the front of the next part, which is then longer than twice what was given back.
    bool nextPart(std::string_view& part, bool& lineEnds);
    void giveBack(std::size_t count);

    // Bytes of the file that the lines returned so far covered, their ends included.
    std::uint64_t bytesDone() const { return m_bytesDone; }

    // The lines that lie whole in what has been read already, for a caller at the start of a
    // line that takes many short ones: each(line) for each, as next() would give them, until
    // it returns false (then false) or the buffer holds no further whole line (then true;
    // next() and nextPart() go on from there). It reads nothing, and the line-end scan runs
    // over the buffer 64 bytes at a time rather than once a line.
    template <typename Each> bool forWholeLines(Each&& each);

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // The first CR or LF from m_begin on; kNone when the buffer holds none.
    std::size_t findLineEnd();
    bool readMore();
    bool readAhead();
    void startReadAhead();
    void dropByteOrderMark();
    bool nextLine(std::string_view& line, bool& lineEnds, bool inParts);

    // A large file is read one block ahead by a helper thread, into the spare buffer behind
    // room for the unfinished line that is carried over.
    static constexpr std::size_t kCarryRoom = 1 << 16;

    InputFile* m_input = nullptr;
    ByteScan m_scan;
    std::size_t m_blockSize;
    std::unique_ptr<char[]> m_buffer;  // not zero-filled: a small file touches only what it uses
    std::size_t m_capacity;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    bool m_atEnd = false;
    bool m_started = false;
    bool m_gaveLine = false;
    std::size_t m_lineEndLength = 0;
    std::size_t m_searchedTo = 0;  // no line end lies in [m_begin, m_searchedTo)
    bool m_inLine = false;         // parts of a line were given, its end was not
    std::size_t m_givenBack = 0;   // of the last part
    std::uint64_t m_bytesDone = 0;
    bool m_readingAhead = false;
    std::unique_ptr<char[]> m_spare;
    std::size_t m_spareCapacity = 0;
    std::size_t m_aheadCount = 0;
    std::uint64_t m_aheadRead = 0;  // the helper's number for the read under way; 0 for none
    std::unique_ptr<IoThread> m_ownHelper;
    std::unique_ptr<IoThread>* m_helper = &m_ownHelper;
};

// One bit for each CR or LF among the `length` (1 to 64) bytes at `data`, bit 0 for the
// first; up to 64 bytes are read, those past `length` being of no meaning.
std::uint64_t lineEndBits(ByteScan scan, const char* data, std::size_t length);

template <typename Each> bool LineReader::forWholeLines(Each&& each)
{
    if (!m_started || m_inLine)
        return true;
    const char* const data = m_buffer.get();
    std::size_t next = m_begin;  // where the next word of bits begins
    std::size_t base = 0;        // the position of bit 0
    std::uint64_t bits = 0;
    for (;;) {
        while (bits == 0) {
            // A CR LF may end across two words: the next one then begins behind its LF.
            base = std::max(next, m_begin);
            if (base >= m_end)
                return true;
            bits = lineEndBits(m_scan, data + base, std::min<std::size_t>(64, m_end - base));
            next = base + 64;
        }
        const std::size_t end = base + static_cast<std::size_t>(std::countr_zero(bits));
        bits &= bits - 1;
        std::size_t endLength = 1;
        if (data[end] == '\r') {
            // A CR at the end of what has been read may be the first half of a CR LF.
            if (end + 1 == m_end)
                return true;
            if (data[end + 1] == '\n') {
                endLength = 2;
                bits &= bits - 1;  // the LF's own bit, if it lies in this word
            }
        }
        const std::string_view line(data + m_begin, end - m_begin);
        m_bytesDone += end + endLength - m_begin;
        m_begin = end + endLength;
        m_lineEndLength = endLength;
        m_gaveLine = true;
        m_givenBack = 0;
        if (!each(line))
            return false;
    }
}

}  // namespace delimora
