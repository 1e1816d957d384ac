/*
 * Converts text between Windows-1252 and UTF-8 and builds XML element names. One table serves both
 * ways: windows1252CodePoint reads it by byte and windows1252Byte searches it by code point.
 * XmlNameBuilder takes text in pieces, replaces characters that may not stand in a name, and
 * counts the name's length as UTF-8. It also keeps the last character's length, so finish can make
 * room for a leading underscore. xmlName is the single-piece use of it.
 */
#include "convert/xmltext.h"

#include "platform/nametext.h"

#include <algorithm>
#include <array>

namespace delimora {

namespace {

// 0x80 to 0x9F of Windows-1252; 0 marks the undefined bytes.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

long windows1252CodePoint(unsigned char byte)
{
    // Outside 0x80–0x9F, a byte's code point equals the byte.
    if (byte < 0x80 || byte >= 0xA0)
        return byte;
    const char16_t codePoint = kWindows1252High[byte - 0x80];
    return codePoint == 0 ? -1 : codePoint;
}

namespace {

// The Windows-1252 byte of a code point; -1 when the code page has none.
int windows1252Byte(long codePoint)
{
    // Code points 0x80–0x9F fall outside these ranges, so they get a byte only when the table
    // holds them.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<int>(codePoint);
    for (std::size_t index = 0; index < kWindows1252High.size(); ++index) {
        if (kWindows1252High[index] != 0 && kWindows1252High[index] == codePoint)
            return static_cast<int>(0x80 + index);
    }
    return -1;
}

}  // namespace

std::string utf8ToWindows1252(std::string_view text, char unrepresentable)
{
    // Invalid UTF-8 is taken to be 8-bit text already and is passed through.
    if (!isValidUtf8(text))
        return std::string(text);
    std::string result;
    result.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        // decodeUtf8 advances position past the character, which ends the loop.
        const int byte = windows1252Byte(decodeUtf8(text, position));
        result += byte < 0 ? unrepresentable : static_cast<char>(byte);
    }
    return result;
}

std::string windows1252ToUtf8(std::string_view text, UndefinedBytes undefined)
{
    std::string result;
    // Bytes above 0x7F become two or more UTF-8 bytes, so twice the size is reserved.
    result.reserve(text.size() * 2);
    for (const char byte : text) {
        const long defined = windows1252CodePoint(static_cast<unsigned char>(byte));
        if (defined >= 0)
            appendUtf8(result, static_cast<char32_t>(defined));
        else if (undefined == UndefinedBytes::AsControlCharacters)
            appendUtf8(result, static_cast<unsigned char>(byte));
    }
    return result;
}

bool representableInWindows1252(std::string_view text)
{
    if (!isValidUtf8(text))
        return false;
    std::size_t position = 0;
    while (position < text.size()) {
        if (windows1252Byte(decodeUtf8(text, position)) < 0)
            return false;
    }
    return true;
}

void XmlNameBuilder::append(std::string_view text)
{
    std::size_t position = 0;
    // Once the name is cut, the remaining pieces are ignored until finish.
    while (position < text.size() && !m_cut) {
        // Most names are mostly ASCII letters and digits: such a run is copied at once.
        if (m_started) {
            // Limits the ASCII run to the room left. At 49,998 bytes, only two ASCII characters
            // are copied, and the next pass finds it full and cuts.
            const std::size_t limit =
                position + std::min(text.size() - position, kMaxXmlNameLength - m_length);
            std::size_t run = position;
            while (run < limit && static_cast<unsigned char>(text[run]) < 0x80 && isXmlNameChar(text[run]))
                ++run;
            if (run > position) {
                m_name.append(text.substr(position, run - position));
                m_length += run - position;
                m_lastLength = 1;
                m_lastUtf8Length = 1;
                position = run;
                continue;
            }
        }
        const std::size_t begin = position;
        long codePoint;
        if (m_encoding == TextEncoding::Utf8) {
            codePoint = decodeUtf8(text, position);
        } else {
            // In Windows-1252 each byte is one character; the byte itself is stored, not its UTF-8
            // form.
            codePoint = windows1252CodePoint(static_cast<unsigned char>(text[position]));
            ++position;
        }
        // An undefined byte (-1) is not allowed and becomes "_".
        const bool allowed = codePoint >= 0 && isXmlNameChar(static_cast<char32_t>(codePoint));
        if (!m_started) {
            m_started = true;
            // A first character that is not allowed becomes "_", which starts a name, so it counts
            // as starting well. "1st" starts with a name character that cannot start a name, so
            // finish prepends "_".
            m_startsWell = !allowed || isXmlNameStartChar(static_cast<char32_t>(codePoint));
        }
        const std::size_t written = allowed ? position - begin : 1;
        // Counted as UTF-8 whatever the input encoding: a Windows-1252 byte above 0x7F is one
        // stored byte but two or more UTF-8 bytes.
        const std::size_t utf8Length = !allowed              ? 1
                                       : codePoint < 0x80    ? 1
                                       : codePoint < 0x800   ? 2
                                       : codePoint < 0x10000 ? 3
                                                             : 4;
        // Stops before a character that would not fit whole.
        if (m_length + utf8Length > kMaxXmlNameLength) {
            m_cut = true;
            break;
        }
        if (allowed)
            m_name.append(text.substr(begin, written));
        else
            m_name += '_';
        m_length += utf8Length;
        m_lastLength = written;
        m_lastUtf8Length = utf8Length;
    }
}

void XmlNameBuilder::finish(std::string& target)
{
    const bool needsUnderscore = m_name.empty() || !m_startsWell;
    // A 50,000-byte name starting with "1" drops its last character, so the added "_" keeps it
    // within the limit.
    if (needsUnderscore && m_length + 1 > kMaxXmlNameLength) {
        // The last character makes room for the underscore.
        m_name.resize(m_name.size() - m_lastLength);
        m_length -= m_lastUtf8Length;
        m_cut = true;
    }
    if (needsUnderscore)
        target += '_';
    target += m_name;
    // Kept after the reset below so that wasCut answers for the name just finished.
    m_wasCut = m_cut;
    m_name.clear();
    m_length = 0;
    m_lastLength = 0;
    m_lastUtf8Length = 0;
    m_started = false;
    m_startsWell = false;
    m_cut = false;
}

std::string xmlName(std::string_view text, TextEncoding encoding)
{
    XmlNameBuilder builder(encoding);
    builder.append(text);
    std::string name;
    // The extra byte leaves room for a leading underscore.
    name.reserve(text.size() + 1);
    builder.finish(name);
    return name;
}

}  // namespace delimora
