#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace delimora {

// File names and file contents are bytes that are mostly, but not surely, UTF-8. These helpers
// read them code point by code point; a byte that does not start a valid sequence counts as one
// unit of its own, so every name, valid or not, has a well-defined order and match. Text the
// program makes is written with encodeUtf8() and appendUtf8().

// The length of the well-formed UTF-8 sequence at the start of `text`, 1 to 4; 0 when the bytes
// there are none: a byte that cannot start one, a longer form than needed, a surrogate, a value
// beyond U+10FFFF, or a sequence cut short. What the program takes as UTF-8 is decided here.
//   utf8SequenceLength("\xC3\xA9t\xC3\xA9") == 2;  utf8SequenceLength("\xC0\xAF") == 0
[[gnu::always_inline]] inline int utf8SequenceLength(std::string_view text)
{
    if (text.empty())
        return 0;
    const auto byte = [text](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    const auto continues = [&](std::size_t count) {
        if (text.size() < count)
            return false;
        for (std::size_t index = 1; index < count; ++index) {
            if ((byte(index) & 0xC0) != 0x80)
                return false;
        }
        return true;
    };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return continues(2) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // After E0 a second byte below A0 is a longer form than needed; after ED one from A0 on
        // is a surrogate.
        if (!continues(3) || (lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0))
            return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // After F0 a second byte below 90 is a longer form than needed; after F4 one from 90 on
        // lies beyond U+10FFFF.
        if (!continues(4) || (lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90))
            return 0;
        return 4;
    }
    return 0;
}

// Writes the UTF-8 form of `codePoint` (a Unicode scalar value) at `out`, 1 to 4 bytes, and
// returns the end of what it wrote. Inline, for the decoding loops that call it for each
// character they make.
[[gnu::always_inline]] inline char* encodeUtf8(char32_t codePoint, char* out)
{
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
    return out;
}

// Appends the UTF-8 form of `codePoint` to `text`.
inline void appendUtf8(std::string& text, char32_t codePoint)
{
    char bytes[4];
    text.append(bytes, static_cast<std::size_t>(encodeUtf8(codePoint, bytes) - bytes));
}

// True when all of `text` is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

// Decodes the code point at `position` and moves `position` past it. Returns -1 (and moves by
// one byte) for a byte that does not begin a valid, shortest-form UTF-8 sequence.
long decodeUtf8(std::string_view text, std::size_t& position);

// The upper-case form of a code point for comparisons: ASCII, Latin-1, Latin Extended-A,
// Greek and Cyrillic letters; everything else is its own.
char32_t upperCaseForComparison(char32_t codePoint);

// Orders names the way a case-insensitive file system lists them: by their upper-case code
// points ("a_b" after "ab", as "_" follows the upper-case letters), then by their bytes so
// that names differing only in case keep a fixed order.
int compareNamesCaseInsensitive(std::string_view left, std::string_view right);

}  // namespace delimora
