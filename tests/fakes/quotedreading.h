#pragma once

// An independent reading of quoted fields, for tests and the fuzz target to check the converter
// against: simple rather than fast.

#include <string>
#include <string_view>
#include <vector>

namespace delimora::test {

// The records of a file by the quoted rules, read a byte at a time: a field that begins with a
// quote runs to the next quote that is not doubled ("" inside is one quote; separators and line
// ends inside are part of it), what follows the closing quote up to the separator is appended, a
// quote elsewhere is an ordinary character; an empty line outside quotes is no record; a quote
// that never closes runs to the end of the file. Lines end at LF, CR LF or a lone CR, so a
// separator that holds a line end never matches.
inline std::vector<std::vector<std::string>> quotedRecordsOf(std::string_view text,
                                                             std::string_view separator)
{
    const bool separatorMatches =
        !separator.empty() && separator.find_first_of("\r\n") == std::string_view::npos;
    const auto lineEndAt = [&](std::size_t at) -> std::size_t {
        if (text[at] == '\n')
            return 1;
        if (text[at] == '\r')
            return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
        return 0;
    };
    const auto separatorAt = [&](std::size_t at) {
        return separatorMatches && text.compare(at, separator.size(), separator) == 0;
    };
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (at < text.size()) {
        if (fields.empty() && lineEndAt(at) > 0) {
            at += lineEndAt(at);
            continue;
        }
        std::string field;
        if (text[at] == '"') {
            for (++at; at < text.size(); ++at) {
                if (text[at] == '"') {
                    if (at + 1 < text.size() && text[at + 1] == '"') {
                        field += '"';
                        ++at;
                        continue;
                    }
                    ++at;
                    break;
                }
                field += text[at];
            }
        }
        while (at < text.size() && !separatorAt(at) && lineEndAt(at) == 0)
            field += text[at++];
        fields.push_back(std::move(field));
        if (at < text.size() && separatorAt(at)) {
            at += separator.size();
            if (at == text.size())
                fields.emplace_back();
            continue;
        }
        records.push_back(std::move(fields));
        fields.clear();
        if (at < text.size())
            at += lineEndAt(at);
    }
    if (!fields.empty())
        records.push_back(std::move(fields));
    return records;
}

}  // namespace delimora::test
