#include "convert/decodinginput.h"

#include "platform/nametext.h"

#include <algorithm>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace delimora {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

DecodingInput::DecodingInput(InputFile& input, ByteScan scan)
    : m_input(input)
    , m_vectorDecoding(availableByteScan(scan) != ByteScan::Portable)
{
}

void DecodingInput::rewind()
{
    m_input.rewind();
    m_started = false;
    m_kind = Kind::AsItIs;
    m_bytesRead = 0;
    m_prefixSize = 0;
    m_rawSize = 0;
    m_rawAtEnd = false;
    m_decodedBegin = 0;
    m_decodedEnd = 0;
    m_pendingHigh = 0;
    m_replaced = {};
    m_line = 1;
    m_column = 1;
    m_afterCarriageReturn = false;
}

std::size_t DecodingInput::readRaw(char* buffer, std::size_t capacity)
{
    const std::size_t count = m_input.read(buffer, capacity);
    m_bytesRead += count;
    return count;
}

std::size_t DecodingInput::read(char* buffer, std::size_t capacity)
{
    if (!m_started && capacity >= 2)
        return readFirst(buffer, capacity);
    if (!m_started) {
        m_started = true;
        while (m_prefixSize < 2) {
            const std::size_t count = readRaw(m_prefix + m_prefixSize, 2 - m_prefixSize);
            if (count == 0)
                break;
            m_prefixSize += count;
        }
        if (m_prefixSize == 2)
            startDecoding(m_prefix, 0);
        if (m_kind != Kind::AsItIs)
            m_prefixSize = 0;
    }
    if (capacity == 0)
        return 0;
    if (m_kind == Kind::AsItIs) {
        if (m_prefixSize > 0) {
            const std::size_t count = std::min(capacity, m_prefixSize);
            std::memcpy(buffer, m_prefix, count);
            std::memmove(m_prefix, m_prefix + count, m_prefixSize - count);
            m_prefixSize -= count;
            return count;
        }
        return readRaw(buffer, capacity);
    }
    if (m_decodedBegin == m_decodedEnd && m_rawSize <= kRawBlock && capacity >= kMostDecoded)
        return decodeInto(buffer, capacity);
    while (m_decodedBegin == m_decodedEnd) {
        if (m_rawAtEnd && m_rawSize == 0 && m_pendingHigh == 0)
            return 0;
        decodeMore(m_rawCapacity);
    }
    const std::size_t count = std::min(capacity, m_decodedEnd - m_decodedBegin);
    std::memcpy(buffer, m_decoded.get() + m_decodedBegin, count);
    m_decodedBegin += count;
    return count;
}

std::size_t DecodingInput::readFirst(char* buffer, std::size_t capacity)
{
    // The mark is looked for in the first block read, so that a small file takes no read more
    // than its bytes need.
    m_started = true;
    std::size_t count = 0;
    while (count < 2) {
        const std::size_t more = readRaw(buffer + count, capacity - count);
        if (more == 0)
            break;
        count += more;
    }
    if (count < 2)
        return count;
    startDecoding(buffer, count - 2);
    if (m_kind == Kind::AsItIs)
        return count;
    // What followed the mark is the first of the text to decode.
    std::memcpy(m_raw.get(), buffer + 2, count - 2);
    m_rawSize = count - 2;
    return read(buffer, capacity);
}

void DecodingInput::startDecoding(const char* mark, std::size_t alreadyRead)
{
    const auto first = static_cast<unsigned char>(mark[0]);
    const auto second = static_cast<unsigned char>(mark[1]);
    if (first == 0xFF && second == 0xFE)
        m_kind = Kind::Utf16LittleEndian;
    else if (first == 0xFE && second == 0xFF)
        m_kind = Kind::Utf16BigEndian;
    if (m_kind == Kind::AsItIs)
        return;
    m_rawCapacity = std::max(kRawBlock, alreadyRead);
    m_raw.reset(new unsigned char[m_rawCapacity]);
    // Each code unit gives at most 3 bytes; a pair, 4 from 4.
    m_decoded.reset(new char[m_rawCapacity / 2 * 3 + 8]);
    m_out = m_decoded.get();
}

void DecodingInput::put(char32_t codePoint)
{
    char* out = encodeUtf8(codePoint, m_out + m_decodedEnd);
    m_decodedEnd = static_cast<std::size_t>(out - m_out);
    countPosition(codePoint);
}

void DecodingInput::countPosition(char32_t codePoint)
{
    // Lines and columns as the line reader will see them: CR LF is one line end.
    if (codePoint == '\n' && m_afterCarriageReturn) {
        m_afterCarriageReturn = false;
        return;
    }
    m_afterCarriageReturn = codePoint == '\r';
    if (codePoint == '\n' || codePoint == '\r') {
        ++m_line;
        m_column = 1;
    } else {
        ++m_column;
    }
}

void DecodingInput::decodeMore(std::size_t rawLimit)
{
    m_decodedBegin = 0;
    m_decodedEnd = 0;
    // Bytes left from the first read are decoded before anything more is read: on a stream,
    // more may be long in coming.
    m_readFellShort = true;
    if (!m_rawAtEnd && m_rawSize < 2) {
        const std::size_t count =
            readRaw(reinterpret_cast<char*>(m_raw.get()) + m_rawSize, rawLimit - m_rawSize);
        if (count == 0)
            m_rawAtEnd = true;
        m_readFellShort = count < rawLimit - m_rawSize;
        m_rawSize += count;
    }
    const bool little = m_kind == Kind::Utf16LittleEndian;
    const auto replace = [&] {
        m_replaced.note(m_line, m_column);
        put(kReplacement);
    };
    std::size_t at = 0;
    for (; at + 2 <= m_rawSize; at += 2) {
        if (m_vectorDecoding && m_pendingHigh == 0) {
            at = decodePlainRun(at);
            if (at + 2 > m_rawSize)
                break;
        }
        const auto unit =
            static_cast<char16_t>(little ? m_raw[at] | m_raw[at + 1] << 8 : m_raw[at] << 8 | m_raw[at + 1]);
        if (m_pendingHigh != 0) {
            const char16_t high = m_pendingHigh;
            m_pendingHigh = 0;
            if (isLowSurrogate(unit)) {
                put(0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (unit - 0xDC00));
                continue;
            }
            replace();
        }
        if (isHighSurrogate(unit))
            m_pendingHigh = unit;
        else if (isLowSurrogate(unit))
            replace();
        else
            put(unit);
    }
    std::memmove(m_raw.get(), m_raw.get() + at, m_rawSize - at);
    m_rawSize -= at;
    if (m_rawAtEnd) {
        if (m_pendingHigh != 0) {
            m_pendingHigh = 0;
            replace();
        }
        if (m_rawSize > 0) {  // a last, odd byte
            m_rawSize = 0;
            replace();
        }
    }
}

}  // namespace delimora

namespace delimora {

std::size_t DecodingInput::decodeInto(char* buffer, std::size_t capacity)
{
    // Straight into the caller's buffer, without a copy, as long as what a raw block gives fits.
    std::size_t produced = 0;
    while (capacity - produced >= kMostDecoded && !(m_rawAtEnd && m_rawSize == 0 && m_pendingHigh == 0)) {
        m_out = buffer + produced;
        decodeMore(kRawBlock);
        produced += m_decodedEnd;
        // What a stream gave so far goes on now, rather than once more has come.
        if (m_readFellShort && produced > 0)
            break;
    }
    m_out = m_decoded.get();
    m_decodedBegin = 0;
    m_decodedEnd = 0;
    return produced;
}

std::size_t DecodingInput::decodePlainRun(std::size_t at)
{
#ifdef __SSE2__
    // Eight code units a step, as long as none of them is a surrogate: the ASCII units at the
    // front of a step are packed into their bytes at once, and the first unit beyond ASCII is
    // encoded on its own; the next step starts right behind it. Lines and columns are counted
    // from the line ends of a step, and only until the first replacement has its place.
    const bool little = m_kind == Kind::Utf16LittleEndian;
    const __m128i surrogateBits = _mm_set1_epi16(static_cast<short>(0xF800));
    const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
    const __m128i beyondAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i lineFeed = _mm_set1_epi16('\n');
    const __m128i carriageReturn = _mm_set1_epi16('\r');
    // One bit per unit, from a comparison of eight units.
    const auto bitsOf = [](__m128i comparison) {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(comparison, _mm_setzero_si128())));
    };
    char* out = m_out + m_decodedEnd;
    while (at + 16 <= m_rawSize) {
        __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_raw.get() + at));
        if (!little)
            units = _mm_or_si128(_mm_slli_epi16(units, 8), _mm_srli_epi16(units, 8));
        if (bitsOf(_mm_cmpeq_epi16(_mm_and_si128(units, surrogateBits), surrogate)) != 0)
            break;
        const unsigned nonAscii =
            bitsOf(_mm_cmpeq_epi16(_mm_and_si128(units, beyondAscii), _mm_setzero_si128())) ^ 0xFF;
        // The buffer has room for three bytes a unit: the eight written here are within it.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
        unsigned count = 8;
        if (nonAscii != 0) {
            count = static_cast<unsigned>(std::countr_zero(nonAscii));
            out += count;
            const auto unit = static_cast<std::uint16_t>(
                m_kind == Kind::Utf16LittleEndian ? m_raw[at + 2 * count] | m_raw[at + 2 * count + 1] << 8
                                                  : m_raw[at + 2 * count] << 8 | m_raw[at + 2 * count + 1]);
            out = encodeUtf8(unit, out);
            ++count;
        } else {
            out += 8;
        }
        at += 2 * count;
        if (m_replaced.count != 0)
            continue;
        const unsigned inStep = (1u << count) - 1;
        const unsigned carriageReturns = bitsOf(_mm_cmpeq_epi16(units, carriageReturn)) & inStep;
        const unsigned lineEnds = (bitsOf(_mm_cmpeq_epi16(units, lineFeed)) & inStep) | carriageReturns;
        if (lineEnds == 0) {
            m_column += count;
            m_afterCarriageReturn = false;
            continue;
        }
        // CR LF is one line end: a LF right behind a CR starts no line of its own.
        const unsigned afterCarriageReturn = carriageReturns << 1 | (m_afterCarriageReturn ? 1u : 0u);
        // Counted a bit at a time: a step seldom holds more than one, and the processors this
        // must run on need not have an instruction for it.
        for (unsigned starts = lineEnds & ~(afterCarriageReturn & ~carriageReturns); starts != 0;
             starts &= starts - 1)
            ++m_line;
        const int last = std::bit_width(lineEnds) - 1;
        m_column = 1 + (count - 1 - static_cast<unsigned>(last));
        m_afterCarriageReturn = (carriageReturns >> (count - 1) & 1) != 0;
    }
    m_decodedEnd = static_cast<std::size_t>(out - m_out);
#endif
    return at;
}

std::size_t Utf8Survey::read(char* buffer, std::size_t capacity)
{
    const std::size_t count = m_input.read(buffer, capacity);
    if (m_strayLine == 0 || !m_heldUtf8)
        look(reinterpret_cast<const unsigned char*>(buffer), count, count == 0 && capacity > 0);
    return count;
}

void Utf8Survey::rewind()
{
    m_input.rewind();
    m_heldUtf8 = false;
    m_strayByte = 0;
    m_strayLine = 0;
    m_strayColumn = 0;
    m_line = 1;
    m_column = 1;
    m_afterCarriageReturn = false;
    m_atStart = true;
    m_carrySize = 0;
}

bool Utf8Survey::heldUtf8()
{
    // A sequence cut by the end of the file is no sequence.
    if (m_carrySize > 0)
        look(nullptr, 0, true);
    return m_heldUtf8;
}

std::size_t Utf8Survey::lookAt(const unsigned char* at, std::size_t available, bool atEnd)
{
    const unsigned char byte = at[0];
    if (byte < 0x80) {
        m_atStart = false;
        // Lines and columns as the line reader counts them: CR LF is one line end.
        if (byte == '\n') {
            if (!m_afterCarriageReturn) {
                ++m_line;
                m_column = 1;
            }
        } else if (byte == '\r') {
            ++m_line;
            m_column = 1;
        } else {
            ++m_column;
        }
        m_afterCarriageReturn = byte == '\r';
        return 1;
    }
    m_afterCarriageReturn = false;
    const std::size_t wanted = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    if (available < wanted && !atEnd)
        return 0;
    const int length = utf8SequenceLength(
        std::string_view(reinterpret_cast<const char*>(at), std::min<std::size_t>(available, 4)));
    if (length > 1) {
        // The line reader drops a byte-order mark at the start: it is no character of the file.
        const bool mark = m_atStart && length == 3 && at[1] == 0xBB && at[2] == 0xBF && byte == 0xEF;
        if (!mark) {
            m_heldUtf8 = true;
            ++m_column;
        }
        m_atStart = false;
        return static_cast<std::size_t>(length);
    }
    if (m_strayLine == 0) {
        m_strayByte = byte;
        m_strayLine = m_line;
        m_strayColumn = m_column;
    }
    m_atStart = false;
    ++m_column;
    return 1;
}

bool Utf8Survey::lookAtCarried(const unsigned char* bytes, std::size_t count, bool atEnd, std::size_t& at)
{
    unsigned char joined[8];
    const std::size_t carried = m_carrySize;
    const std::size_t taken = std::min<std::size_t>(count, 4);
    std::memcpy(joined, m_carry, carried);
    if (taken > 0)
        std::memcpy(joined + carried, bytes, taken);
    const std::size_t joinedSize = carried + taken;
    std::size_t position = 0;
    m_carrySize = 0;
    while (position < carried) {
        const std::size_t covered = lookAt(joined + position, joinedSize - position, atEnd);
        if (covered == 0) {
            // Still cut: what there is waits for the next read.
            m_carrySize = joinedSize - position;
            std::memcpy(m_carry, joined + position, m_carrySize);
            return false;
        }
        position += covered;
    }
    at = position - carried;
    return true;
}

void Utf8Survey::look(const unsigned char* bytes, std::size_t count, bool atEnd)
{
    std::size_t at = 0;
    if (m_carrySize > 0 && !lookAtCarried(bytes, count, atEnd, at))
        return;
    while (at < count) {
        if (m_strayLine != 0) {
            if (m_heldUtf8)
                return;
            // Only a multi-byte sequence is looked for now: plain ASCII goes eight bytes at a time.
            while (at + 8 <= count) {
                std::uint64_t word;
                std::memcpy(&word, bytes + at, sizeof word);
                const std::uint64_t high = word & 0x8080808080808080ull;
                if (high != 0) {
                    at += static_cast<std::size_t>(std::countr_zero(high) / 8);
                    break;
                }
                at += 8;
            }
            while (at < count && bytes[at] < 0x80)
                ++at;
            if (at >= count)
                return;
        } else {
            // Plain ASCII, eight bytes at a time, its line ends counted at once.
            while (at + 8 <= count) {
                std::uint64_t word;
                std::memcpy(&word, bytes + at, sizeof word);
                if ((word & 0x8080808080808080ull) != 0)
                    break;
                // 0x80 in each byte that equals the pattern's.
                const auto bytesEqual = [word](std::uint64_t pattern) {
                    const std::uint64_t x = word ^ pattern;
                    constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7Full;
                    return ~(((x & kLow) + kLow) | x | kLow);
                };
                const std::uint64_t lineFeeds = bytesEqual(0x0A0A0A0A0A0A0A0Aull);
                const std::uint64_t returns = bytesEqual(0x0D0D0D0D0D0D0D0Dull);
                m_atStart = false;
                at += 8;
                if ((lineFeeds | returns) == 0) {
                    m_column += 8;
                    m_afterCarriageReturn = false;
                    continue;
                }
                // A LF right after a CR ends no further line.
                const std::uint64_t afterReturn = (returns << 8) | (m_afterCarriageReturn ? 0x80u : 0u);
                m_line += static_cast<std::uint64_t>(std::popcount(returns) +
                                                     std::popcount(lineFeeds & ~afterReturn));
                const int lastEnd = (63 - std::countl_zero(lineFeeds | returns)) / 8;
                m_column = 1 + static_cast<std::uint64_t>(7 - lastEnd);
                m_afterCarriageReturn = (returns >> 56) != 0;
            }
            if (at >= count)
                return;
        }
        const std::size_t covered = lookAt(bytes + at, count - at, atEnd);
        if (covered == 0) {
            m_carrySize = count - at;
            std::memcpy(m_carry, bytes + at, m_carrySize);
            return;
        }
        at += covered;
    }
}

}  // namespace delimora
