#include "convert/decodinginput.h"

#include <algorithm>
#include <cstring>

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

DecodingInput::DecodingInput(InputFile& input)
    : m_input(input)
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
    while (m_decodedBegin == m_decodedEnd) {
        if (m_rawAtEnd && m_rawSize == 0 && m_pendingHigh == 0)
            return 0;
        decodeMore();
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
}

void DecodingInput::put(char32_t codePoint)
{
    char* out = m_decoded.get() + m_decodedEnd;
    if (codePoint < 0x80) {
        *out++ = static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        *out++ = static_cast<char>(0xC0 | (codePoint >> 6));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (codePoint >> 12));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (codePoint >> 18));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    m_decodedEnd = static_cast<std::size_t>(out - m_decoded.get());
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

void DecodingInput::decodeMore()
{
    m_decodedBegin = 0;
    m_decodedEnd = 0;
    if (!m_rawAtEnd && m_rawSize < m_rawCapacity) {
        const std::size_t count =
            readRaw(reinterpret_cast<char*>(m_raw.get()) + m_rawSize, m_rawCapacity - m_rawSize);
        if (count == 0)
            m_rawAtEnd = true;
        m_rawSize += count;
    }
    const bool little = m_kind == Kind::Utf16LittleEndian;
    const auto replace = [&] {
        m_replaced.note(m_line, m_column);
        put(kReplacement);
    };
    std::size_t at = 0;
    for (; at + 2 <= m_rawSize; at += 2) {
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
