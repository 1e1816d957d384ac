#include "platform/nametext.h"

#include "platform/filesystem.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace delimora {

bool isValidUtf8(std::string_view text)
{
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t position = 0;
    while (position < size) {
        // Plain ASCII, the common case, eight bytes at a time.
        while (position + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, data + position, sizeof word);
            if ((word & 0x8080808080808080ull) != 0)
                break;
            position += 8;
        }
        if (position >= size)
            break;
        const int length = utf8SequenceLength(text.substr(position));
        if (length == 0)
            return false;
        position += static_cast<std::size_t>(length);
    }
    return true;
}

long decodeUtf8(std::string_view text, std::size_t& position)
{
    const int length = utf8SequenceLength(text.substr(position));
    if (length == 0) {
        ++position;
        return -1;
    }
    const auto byte = [&](std::size_t index) { return static_cast<unsigned char>(text[position + index]); };
    // The lead byte's own bits: 7 of an ASCII byte, then 5, 4 or 3.
    long codePoint = length == 1 ? byte(0) : byte(0) & (0x7F >> length);
    for (int index = 1; index < length; ++index)
        codePoint = (codePoint << 6) | (byte(static_cast<std::size_t>(index)) & 0x3F);
    position += static_cast<std::size_t>(length);
    return codePoint;
}

char32_t upperCaseForComparison(char32_t c)
{
    if (c >= U'a' && c <= U'z')
        return c - 0x20;
    if (c < 0xE0)
        return c;
    if (c <= 0xFE)
        return c == 0xF7 ? c : c - 0x20;  // Latin-1 but the division sign
    if (c == 0xFF)
        return 0x178;
    // Latin Extended-A pairs its letters as upper/lower neighbours, the parity changing twice.
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return (c & 1u) ? c - 1 : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1u) ? c : c - 1;
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)
        return c - 0x20;
    if (c == 0x3C2)
        return 0x3A3;  // final sigma
    if (c == 0x3AC)
        return 0x386;
    if (c >= 0x3AD && c <= 0x3AF)
        return c - 0x25;
    if (c == 0x3CC)
        return 0x38C;
    if (c == 0x3CD || c == 0x3CE)
        return c - 0x3F;
    if (c >= 0x430 && c <= 0x44F)
        return c - 0x20;
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    return c;
}

namespace {

// A unit of comparison: a folded code point, or an invalid byte placed after every code point.
long comparisonUnit(std::string_view text, std::size_t& position)
{
    const unsigned char byte = static_cast<unsigned char>(text[position]);
    const long codePoint = decodeUtf8(text, position);
    if (codePoint < 0)
        return 0x110000L + byte;
    return static_cast<long>(upperCaseForComparison(static_cast<char32_t>(codePoint)));
}

// Folded units of a name, for matching.
std::vector<long> comparisonUnits(std::string_view text)
{
    std::vector<long> units;
    units.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size())
        units.push_back(comparisonUnit(text, position));
    return units;
}

// `*` any run, `?` exactly one unit; the classic backtracking over the last star, which is
// linear for the patterns people type.
bool matchUnits(const std::vector<long>& name, const std::vector<long>& pattern)
{
    constexpr long star = '*';
    constexpr long question = '?';
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starAt = std::string_view::npos;
    std::size_t resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == star) {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && (pattern[p] == question || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == star)
        ++p;
    return p == pattern.size();
}

}  // namespace

int compareNamesCaseInsensitive(std::string_view left, std::string_view right)
{
    // Equal ASCII bytes are equal units, each one unit: the beginning that names of one folder
    // often share is passed over without decoding it.
    const std::size_t shared = std::min(left.size(), right.size());
    std::size_t l = 0;
    while (l < shared && left[l] == right[l] && static_cast<unsigned char>(left[l]) < 0x80)
        ++l;
    std::size_t r = l;
    while (l < left.size() && r < right.size()) {
        const long leftUnit = comparisonUnit(left, l);
        const long rightUnit = comparisonUnit(right, r);
        if (leftUnit != rightUnit)
            return leftUnit < rightUnit ? -1 : 1;
    }
    if (l < left.size())
        return 1;
    if (r < right.size())
        return -1;
    return left.compare(right) < 0 ? -1 : (left == right ? 0 : 1);
}

bool matchesWildcard(std::string_view name, std::string_view pattern)
{
    const std::vector<long> nameUnits = comparisonUnits(name);
    const std::vector<long> patternUnits = comparisonUnits(pattern);
    if (matchUnits(nameUnits, patternUnits))
        return true;
    // A pattern that ends in "." and stars also takes a name without that dot: "*.*" lists
    // every file, "data.*" also finds "data".
    std::size_t end = patternUnits.size();
    while (end > 0 && patternUnits[end - 1] == '*')
        --end;
    if (end == patternUnits.size() || end == 0 || patternUnits[end - 1] != '.')
        return false;
    const std::vector<long> stem(patternUnits.begin(), patternUnits.begin() + static_cast<long>(end - 1));
    return matchUnits(nameUnits, stem);
}

}  // namespace delimora
