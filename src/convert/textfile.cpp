#include "convert/textfile.h"

#include "convert/iothread.h"
#include "platform/filesystem.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <immintrin.h>
#endif

namespace delimora {

namespace {

// The first CR or LF in [from, end) of `data`; `end` when there is none.
std::size_t findLineEndPortable(const char* data, std::size_t from, std::size_t end)
{
    for (; from < end; ++from) {
        if (data[from] == '\n' || data[from] == '\r')
            return from;
    }
    return end;
}

#ifdef __SSE2__
// The same, 32 bytes a step and without a byte-by-byte tail: the last step reads up to 31 bytes
// past `end` (bytes of no meaning), and what it finds there is masked off.
std::size_t findLineEndVector(const char* data, std::size_t from, std::size_t end)
{
    static_assert(LineReader::kLineSlack >= 32);
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const auto lineEnds = [&](std::size_t at) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        return static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(chunk, lineFeed), _mm_cmpeq_epi8(chunk, carriageReturn))));
    };
    for (; from < end; from += 32) {
        unsigned found = lineEnds(from) | lineEnds(from + 16) << 16;
        if (end - from < 32)
            found &= (1u << (end - from)) - 1;
        if (found != 0)
            return from + static_cast<std::size_t>(std::countr_zero(found));
    }
    return end;
}

[[gnu::target("avx2"), gnu::always_inline]] inline std::uint32_t lineEndsOf32(const char* at)
{
    const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(
        _mm256_cmpeq_epi8(chunk, _mm256_set1_epi8('\n')), _mm256_cmpeq_epi8(chunk, _mm256_set1_epi8('\r')))));
}

// The same, 64 bytes a step with AVX2: the last step reads up to 63 bytes past `end`.
[[gnu::target("avx2")]] std::size_t findLineEndAvx2(const char* data, std::size_t from, std::size_t end)
{
    static_assert(LineReader::kLineSlack >= 64);
    for (; from < end; from += 64) {
        std::uint64_t found = lineEndsOf32(data + from) | std::uint64_t{lineEndsOf32(data + from + 32)} << 32;
        if (end - from < 64)
            found &= (std::uint64_t{1} << (end - from)) - 1;
        if (found != 0)
            return from + static_cast<std::size_t>(std::countr_zero(found));
    }
    return end;
}
// One bit for each CR or LF of the 64 bytes at `data`.
std::uint64_t lineEndBitsSse2(const char* data)
{
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    std::uint64_t bits = 0;
    for (int block = 0; block < 4; ++block) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + block * 16));
        bits |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(
                    _mm_or_si128(_mm_cmpeq_epi8(chunk, lineFeed), _mm_cmpeq_epi8(chunk, carriageReturn))))}
                << (block * 16);
    }
    return bits;
}

[[gnu::target("avx2")]] std::uint64_t lineEndBitsAvx2(const char* data)
{
    return lineEndsOf32(data) | std::uint64_t{lineEndsOf32(data + 32)} << 32;
}
#endif

std::size_t firstLineEnd([[maybe_unused]] ByteScan scan, const char* data, std::size_t from, std::size_t end)
{
#ifdef __SSE2__
    if (scan == ByteScan::Avx2)
        return findLineEndAvx2(data, from, end);
    if (scan == ByteScan::Sse2)
        return findLineEndVector(data, from, end);
#endif
    return findLineEndPortable(data, from, end);
}

}  // namespace

std::uint64_t lineEndBits([[maybe_unused]] ByteScan scan, const char* data, std::size_t length)
{
    std::uint64_t bits = 0;
#ifdef __SSE2__
    if (scan == ByteScan::Avx2) {
        bits = lineEndBitsAvx2(data);
    } else if (scan == ByteScan::Sse2) {
        bits = lineEndBitsSse2(data);
    } else
#endif
    {
        for (std::size_t at = 0; at < length; ++at)
            bits |= std::uint64_t{data[at] == '\n' || data[at] == '\r'} << at;
    }
    return length < 64 ? bits & ((std::uint64_t{1} << length) - 1) : bits;
}

LineReader::LineReader(std::size_t blockSize, ByteScan scan)
    : m_scan(availableByteScan(scan))
    , m_blockSize(std::max<std::size_t>(blockSize, 1))
    , m_buffer(new char[m_blockSize + kLineSlack])
    , m_capacity(m_blockSize)
{
}

LineReader::LineReader(InputFile& input, std::size_t blockSize, ByteScan scan)
    : LineReader(blockSize, scan)
{
    start(input);
}

LineReader::~LineReader()
{
    stop();
}

void LineReader::stop() noexcept
{
    if (m_aheadRead != 0 && *m_helper)
        (*m_helper)->waitForAhead(m_aheadRead);
    m_aheadRead = 0;
}

void LineReader::start(InputFile& input)
{
    stop();
    m_input = &input;
    m_begin = 0;
    m_end = 0;
    m_atEnd = false;
    m_started = false;
    m_gaveLine = false;
    m_searchedTo = 0;
    m_inLine = false;
    m_givenBack = 0;
    m_bytesDone = 0;
    // Small files are read as they are needed: for them a second thread would only cost.
    m_readingAhead = m_blockSize >= kCarryRoom && input.size() >= 8 * m_blockSize;
    if (m_readingAhead) {
        const std::size_t needed = kCarryRoom + m_blockSize;
        if (m_capacity < needed) {
            m_buffer.reset(new char[needed + kLineSlack]);
            m_capacity = needed;
        }
        if (m_spareCapacity < needed) {
            m_spare.reset(new char[needed + kLineSlack]);
            m_spareCapacity = needed;
        }
        if (!*m_helper)
            *m_helper = std::make_unique<IoThread>();
        startReadAhead();
    }
}

void LineReader::startReadAhead()
{
    m_aheadCount = 0;
    // Ahead of the writes queued: the conversion waits for this block once it is through the
    // one before, while the writes may wait.
    m_aheadRead = (*m_helper)->startAhead([this, input = m_input, target = m_spare.get() + kCarryRoom,
                                           size = m_blockSize] { m_aheadCount = input->read(target, size); });
}

bool LineReader::readAhead()
{
    const std::exception_ptr failure = (*m_helper)->waitForAhead(m_aheadRead);
    m_aheadRead = 0;
    if (failure)
        std::rethrow_exception(failure);
    const std::size_t count = m_aheadCount;
    if (count == 0) {
        m_atEnd = true;
        return false;
    }
    const std::size_t carry = m_end - m_begin;
    if (carry <= kCarryRoom) {
        // The unfinished line moves in front of the block just read, and the buffers swap.
        const std::size_t begin = kCarryRoom - carry;
        std::memcpy(m_spare.get() + begin, m_buffer.get() + m_begin, carry);
        m_searchedTo = (m_searchedTo > m_begin ? m_searchedTo - m_begin : 0) + begin;
        std::swap(m_buffer, m_spare);
        std::swap(m_capacity, m_spareCapacity);
        m_begin = begin;
        m_end = kCarryRoom + count;
    } else {
        // A line longer than that room stays where it is and the block is copied behind it.
        std::memmove(m_buffer.get(), m_buffer.get() + m_begin, carry);
        m_searchedTo = m_searchedTo > m_begin ? m_searchedTo - m_begin : 0;
        if (carry + count > m_capacity) {
            const std::size_t capacity = std::max(m_capacity * 2, carry + count);
            std::unique_ptr<char[]> larger(new char[capacity + kLineSlack]);
            std::memcpy(larger.get(), m_buffer.get(), carry);
            m_buffer = std::move(larger);
            m_capacity = capacity;
        }
        std::memcpy(m_buffer.get() + carry, m_spare.get() + kCarryRoom, count);
        m_begin = 0;
        m_end = carry + count;
    }
    startReadAhead();
    return true;
}

std::size_t LineReader::findLineEnd()
{
    // A long line is searched once, not again each time more of it arrives.
    const std::size_t from = std::max(m_begin, m_searchedTo);
    const std::size_t found = firstLineEnd(m_scan, m_buffer.get(), from, m_end);
    if (found != m_end)
        return found;
    m_searchedTo = m_end;
    return kNone;
}

bool LineReader::readMore()
{
    if (m_atEnd || m_input == nullptr)
        return false;
    if (m_readingAhead)
        return readAhead();
    if (m_begin > 0) {
        // Keep the unfinished line at the front of the buffer.
        std::memmove(m_buffer.get(), m_buffer.get() + m_begin, m_end - m_begin);
        m_searchedTo = m_searchedTo > m_begin ? m_searchedTo - m_begin : 0;
        m_end -= m_begin;
        m_begin = 0;
    }
    if (m_end == m_capacity) {
        // A line longer than the buffer: the buffer grows to hold it.
        std::unique_ptr<char[]> larger(new char[m_capacity * 2 + kLineSlack]);
        std::memcpy(larger.get(), m_buffer.get(), m_end);
        m_buffer = std::move(larger);
        m_capacity *= 2;
    }
    const std::size_t wanted = std::min(m_blockSize, m_capacity - m_end);
    const std::size_t count = m_input->read(m_buffer.get() + m_end, wanted);
    if (count == 0) {
        m_atEnd = true;
        return false;
    }
    m_end += count;
    return true;
}

void LineReader::dropByteOrderMark()
{
    while (m_end - m_begin < 3 && readMore()) {
    }
    if (m_end - m_begin >= 3 && std::memcmp(m_buffer.get() + m_begin, "\xEF\xBB\xBF", 3) == 0) {
        m_begin += 3;
        m_bytesDone = 3;
    }
}

bool LineReader::next(std::string_view& line)
{
    bool lineEnds = true;
    return nextLine(line, lineEnds, false);
}

bool LineReader::nextPart(std::string_view& part, bool& lineEnds)
{
    return nextLine(part, lineEnds, true);
}

void LineReader::giveBack(std::size_t count)
{
    m_begin -= count;
    m_bytesDone -= count;
    m_givenBack = count;
}

bool LineReader::nextLine(std::string_view& line, bool& lineEnds, bool inParts)
{
    lineEnds = true;
    if (!m_started) {
        m_started = true;
        dropByteOrderMark();
    }
    for (;;) {
        const std::size_t end = findLineEnd();
        if (end != kNone) {
            std::size_t endLength = 1;
            if (m_buffer[end] == '\r') {
                // A CR at the end of the buffer may be the first half of a CR LF.
                if (end + 1 == m_end && !m_atEnd) {
                    readMore();
                    continue;
                }
                if (end + 1 < m_end && m_buffer[end + 1] == '\n')
                    endLength = 2;
            }
            line = std::string_view(m_buffer.get() + m_begin, end - m_begin);
            m_bytesDone += end + endLength - m_begin;
            m_begin = end + endLength;
            m_lineEndLength = endLength;
            m_gaveLine = true;
            m_inLine = false;
            m_givenBack = 0;
            return true;
        }
        // The part is at least a block long, and more than twice what the caller gave back of
        // the last one, so each part moves on.
        const std::size_t unfinished = m_end - m_begin;
        if (inParts && unfinished >= m_blockSize && unfinished > 2 * m_givenBack) {
            line = std::string_view(m_buffer.get() + m_begin, unfinished);
            m_bytesDone += unfinished;
            m_begin = m_end;
            m_gaveLine = true;
            m_inLine = true;
            m_givenBack = 0;
            lineEnds = false;
            return true;
        }
        if (readMore())
            continue;
        if (m_begin < m_end || !m_gaveLine || m_inLine) {
            // The last line without a line end, or the one empty line of an empty file.
            line = std::string_view(m_buffer.get() + m_begin, m_end - m_begin);
            m_bytesDone += m_end - m_begin;
            m_begin = m_end;
            m_lineEndLength = 0;
            m_gaveLine = true;
            m_inLine = false;
            m_givenBack = 0;
            return true;
        }
        return false;
    }
}

}  // namespace delimora
