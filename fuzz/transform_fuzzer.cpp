// Fuzz target for the transformation. The first bytes of an input choose the options (separator
// bytes of any value, header row, quoted fields, where row tags are switched on and off, read
// block size); the rest is the file. Every document must be well-formed for a real parser, and its
// values must be those that splitting the file by the plain or the quoted rules gives,
// independently worked out here (a file that starts with a UTF-16 byte-order mark is decoded to
// UTF-8 first).

#include "convert/memoryfiles.h"
#include "convert/textfile.h"
#include "convert/transform.h"
#include "fakes/quotedreading.h"
#include "fakes/reportdescription.h"
#include "fakes/xmlcheck.h"
#include "platform/filesystem.h"
#include "platform/nametext.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace delimora;

namespace {

// Row tags switched at each pause by the bits of a pattern: a file may change layout between
// any two rows, as when the option is changed in the window during a run.
class SwitchingPacing final : public TransformPacing {
public:
    SwitchingPacing(bool first, std::uint64_t pattern, int pauseInterval)
        : m_rowTags(first)
        , m_pattern(pattern)
    {
        interval = pauseInterval;
    }
    void pause(std::uint64_t, std::uint64_t) override
    {
        if ((m_pattern >> (m_pauses++ % 64)) & 1)
            m_rowTags = !m_rowTags;
    }
    bool rowTags() override { return m_rowTags; }
    void finished(std::uint64_t) override {}

private:
    bool m_rowTags;
    std::uint64_t m_pattern;
    unsigned m_pauses = 0;
};

// Takes option bytes from the front of the input; zeros once it runs out.
struct OptionBytes {
    std::string_view data;
    unsigned char take()
    {
        if (data.empty())
            return 0;
        const auto byte = static_cast<unsigned char>(data.front());
        data.remove_prefix(1);
        return byte;
    }
};

// A file that starts with a UTF-16 byte-order mark, as UTF-8, the mark left out: an unpaired
// surrogate or a last odd byte is U+FFFD.
std::string utf16AsUtf8(std::string_view file, bool littleEndian)
{
    const auto unitAt = [&](std::size_t at) {
        const long first = static_cast<unsigned char>(file[at]);
        const long second = static_cast<unsigned char>(file[at + 1]);
        return littleEndian ? first | second << 8 : first << 8 | second;
    };
    std::string out;
    std::size_t at = 2;
    while (at + 2 <= file.size()) {
        const long unit = unitAt(at);
        at += 2;
        if (unit >= 0xD800 && unit < 0xDC00 && at + 2 <= file.size()) {
            const long low = unitAt(at);
            if (low >= 0xDC00 && low < 0xE000) {
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                at += 2;
                continue;
            }
        }
        appendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
    }
    if (at < file.size())
        appendUtf8(out, 0xFFFD);
    return out;
}

// A value as a parser reads it back: characters XML does not allow are gone (line ends, which
// only a quoted value holds, are kept), and Windows-1252 text is decoded.
std::string expectedValue(std::string_view field, bool utf8)
{
    std::string out;
    for (std::size_t at = 0; at < field.size(); ++at) {
        const auto byte = static_cast<unsigned char>(field[at]);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            continue;
        if (utf8) {
            // U+FFFE and U+FFFF (EF BF BE, EF BF BF) are no characters either.
            if (byte == 0xEF && at + 2 < field.size() && static_cast<unsigned char>(field[at + 1]) == 0xBF &&
                static_cast<unsigned char>(field[at + 2]) >= 0xBE) {
                at += 2;
                continue;
            }
            out += static_cast<char>(byte);
        } else {
            const long codePoint = windows1252CodePoint(byte);
            if (codePoint >= 0)
                appendUtf8(out, codePoint);
        }
    }
    return out;
}

// The lines of a file: LF, CR LF and a lone CR end one; no empty line after a final line end.
std::vector<std::string_view> linesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '\n' || text[at] == '\r') {
            lines.push_back(text.substr(start, at - start));
            at += text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
            start = at;
        } else {
            ++at;
        }
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

std::vector<std::string_view> fieldsOf(std::string_view line, std::string_view separator)
{
    std::vector<std::string_view> fields;
    if (line.empty())
        return fields;
    if (separator.empty())
        return {line};
    std::size_t start = 0;
    for (;;) {
        const std::size_t found = line.find(separator, start);
        if (found == std::string_view::npos)
            break;
        fields.push_back(line.substr(start, found - start));
        start = found + separator.size();
    }
    fields.push_back(line.substr(start));
    return fields;
}

// The values of a document in order, read with a real parser; rows with row tags and rows
// without may follow each other in any order.
std::vector<std::string> valuesOf(const test::XmlElement& root, bool noColumns)
{
    std::vector<std::string> values;
    if (noColumns)
        return values;
    for (const test::XmlElement& child : root.children) {
        if (child.children.empty()) {
            values.push_back(child.text);
        } else {
            for (const test::XmlElement& value : child.children)
                values.push_back(value.text);
        }
    }
    return values;
}

[[noreturn]] void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "transform_fuzzer: %s: %s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    OptionBytes options{std::string_view(reinterpret_cast<const char*>(data), size)};
    const unsigned char flags = options.take();
    XmlLayout layout;
    layout.headerRow = (flags & 1) != 0;
    const bool firstRowTags = (flags & 2) != 0;
    layout.quoted = (flags & 16) != 0;
    layout.separator.clear();
    const int separatorLength = (flags >> 2) & 3;
    for (int index = 0; index < separatorLength; ++index)
        layout.separator += static_cast<char>(options.take());
    std::uint64_t pattern = 0;
    for (int index = 0; index < 2; ++index)
        pattern = pattern << 8 | options.take();
    const int pauseInterval = 1 + options.take() % 16;
    static constexpr std::array<std::size_t, 8> kBlockSizes = {1, 2, 3, 7, 16, 64, 4096, 1 << 18};
    const std::size_t blockSize = kBlockSizes[options.take() % kBlockSizes.size()];
    const std::string_view file = options.data;

    SwitchingPacing pacing(firstRowTags, pattern, pauseInterval);
    TextToXml transform(layout, pacing, blockSize);
    std::string document;
    const TextEncoding encoding = transform.convert([&] { return std::make_unique<MemoryInput>(file); },
                                                    [&] { return std::make_unique<StringOutput>(document); });

    std::string parseError;
    const auto root = test::parseXml(document, &parseError);
    if (!root)
        fail("not well-formed", parseError + "\n" + document);

    // The file by the plain or the quoted rules.
    std::string_view text = file;
    std::string decoded;
    if (file.substr(0, 2) == "\xFF\xFE" || file.substr(0, 2) == "\xFE\xFF") {
        decoded = utf16AsUtf8(file, file[0] == '\xFF');
        text = decoded;
    }
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    const bool utf8 = isValidUtf8(text);
    if (utf8 != (encoding == TextEncoding::Utf8))
        fail("encoding", utf8 ? "valid UTF-8 read as Windows-1252" : "not UTF-8, read as UTF-8");
    std::string separator = layout.separator;
    if (utf8 && !isValidUtf8(separator))
        separator = windows1252ToUtf8(separator);
    else if (!utf8 && representableInWindows1252(separator))
        separator = utf8ToWindows1252(separator, '?');

    std::vector<std::vector<std::string>> records;
    if (layout.quoted) {
        records = test::quotedRecordsOf(text, separator);
    } else {
        for (const std::string_view line : linesOf(text)) {
            const std::vector<std::string_view> fields = fieldsOf(line, separator);
            if (!fields.empty())
                records.emplace_back(fields.begin(), fields.end());
        }
    }
    const std::size_t columns = records.empty() ? 0 : records.front().size();
    std::vector<std::string> expected;
    for (std::size_t index = layout.headerRow ? 1 : 0; index < records.size(); ++index) {
        for (std::size_t column = 0; column < columns; ++column)
            expected.push_back(column < records[index].size() ? expectedValue(records[index][column], utf8)
                                                              : std::string());
    }
    const std::vector<std::string> values = valuesOf(*root, columns == 0);
    if (values != expected) {
        std::string detail =
            std::to_string(values.size()) + " values, " + std::to_string(expected.size()) + " expected";
        for (std::size_t index = 0; index < std::min(values.size(), expected.size()); ++index) {
            if (values[index] != expected[index]) {
                detail += "; value " + std::to_string(index) + " is \"" + values[index] + "\", expected \"" +
                          expected[index] + "\"";
                break;
            }
        }
        fail("values", detail);
    }

    // Long lines come in parts, also to the report: what it says does not depend on where
    // they were cut.
    if (blockSize < file.size()) {
        FileReport inParts;
        FileReport whole;
        const std::string partsDocument = convertText(file, layout, firstRowTags, blockSize, &inParts);
        const std::string wholeDocument = convertText(file, layout, firstRowTags, 1 << 18, &whole);
        if (partsDocument != wholeDocument)
            fail("report", "the document depends on the read block size");
        if (test::describe(inParts) != test::describe(whole))
            fail("report", "in parts: " + test::describe(inParts) + "\nwhole: " + test::describe(whole));
    }
    return 0;
}
