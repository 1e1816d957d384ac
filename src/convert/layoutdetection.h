#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace delimora {

// How much of a file's text the layout is found from.
inline constexpr std::size_t kLayoutSampleSize = 64 * 1024;

struct DetectedLayout {
    bool separatorFound = false;  // false: no candidate fits, the typed separator stays
    std::string separator;        // when found: ",", ";", "\t" or "|"
    bool quotedFields = false;    // a field of the sample begins with a quotation mark
};

// Finds the layout of a file from the start of its text, by a rule a person can follow:
//
// 1. The sample is `text` (at most kLayoutSampleSize bytes); when the file goes on past it
//    (`wholeFile` false), its last line, which may be cut, is left out. The lines that
//    `skipLines` and `comment` pass over are left out too.
// 2. The sample is read with each candidate, in this order: ",", ";", tab, "|", as quoted
//    fields (a value in quotes may hold the separator and line ends). A candidate's score is
//    the largest number of records that have one same number of fields, two or more.
// 3. The highest score wins, a tie going to the earlier candidate; when every score is 0 (no
//    record has two fields with any candidate) nothing is found.
// 4. Split at the separator found (or at `typedSeparator` when none is), a field that begins
//    with a quotation mark means quoted fields.
//
//   detectLayout("a;b\n1,5;2\n", true, 0, "", ",")  // ";" (2 records of 2 fields), not quoted
DetectedLayout detectLayout(std::string_view text, bool wholeFile, std::uint64_t skipLines,
                            std::string_view comment, const std::string& typedSeparator);

}  // namespace delimora
