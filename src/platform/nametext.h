#pragma once

#include <cstddef>
#include <string_view>

namespace delimora {

// File names and file contents are bytes that are mostly, but not surely, UTF-8. These helpers
// read them code point by code point; a byte that does not start a valid sequence counts as one
// unit of its own, so every name, valid or not, has a well-defined order and match.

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
