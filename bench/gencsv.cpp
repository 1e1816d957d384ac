// Writes deterministic CSV test data for the benchmark: the same arguments always give the same
// bytes.
//
//   gencsv FILE BYTES                 one file of about BYTES bytes
//   gencsv --quoted FILE BYTES        the same rows with every field quoted ("" for a quote inside)
//   gencsv --utf16 FILE BYTES         the same rows as UTF-16LE with a byte-order mark
//   gencsv --files FOLDER COUNT BYTES COUNT files of about BYTES bytes each, FOLDER/data00001.csv ...
//   gencsv --long-field FILE BYTES    one column whose only value is a field of about BYTES bytes
//   gencsv --long-header FILE BYTES   a header line of about BYTES bytes (short names), one data row

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A small fixed generator (xorshift64*), so the data never depends on the standard library.
class Random {
public:
    explicit Random(std::uint64_t seed)
        : m_state(seed)
    {
    }
    std::uint64_t next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return m_state * 2685821657736338717ull;
    }
    std::size_t below(std::size_t limit) { return static_cast<std::size_t>(next() % limit); }

private:
    std::uint64_t m_state;
};

const char* const kNames[] = {"Ann",    "Bob",    "Cleo", "Dmitri", "Eva",
                              "Fatima", "Gustav", "Hana", "Ivan",   "Jože"};
const char* const kCities[] = {"Berlin", "Köln", "Lyon", "Porto", "Kraków", "Oslo", "Zürich", "Gent"};
const char* const kWords[] = {"alpha",   "beta",       "gamma", "delta", "R&D",
                              "<draft>", "\"quoted\"", "x > y", "naïve"};

std::string row(Random& random, std::uint64_t id)
{
    std::string line = std::to_string(id) + ",";
    line += kNames[random.below(10)];
    line += ",";
    line += kCities[random.below(8)];
    line += "," + std::to_string(random.below(100000)) + "." + std::to_string(random.below(100));
    line +=
        ",2021-" + std::to_string(1 + random.below(12)) + "-" + std::to_string(1 + random.below(28)) + ",";
    const std::size_t words = random.below(4);
    for (std::size_t index = 0; index < words; ++index) {
        if (index > 0)
            line += ' ';
        line += kWords[random.below(9)];
    }
    line += "\r\n";
    return line;
}

enum class Style { Plain, Quoted, Utf16 };

// A line of unquoted fields (none holds a comma) with every field quoted.
std::string quoted(const std::string& line)
{
    std::string result = "\"";
    for (const char c : line) {
        if (c == ',')
            result += "\",\"";
        else if (c == '"')
            result += "\"\"";
        else if (c == '\r')
            result += "\"\r";
        else
            result += c;
    }
    return result;
}

// UTF-8 text (no character beyond U+FFFF) as UTF-16LE.
std::string utf16(const std::string& text)
{
    std::string result;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        unsigned codePoint = lead;
        std::size_t length = 1;
        if (lead >= 0xE0) {
            codePoint = (lead & 0x0Fu) << 12 | (static_cast<unsigned char>(text[at + 1]) & 0x3Fu) << 6 |
                        (static_cast<unsigned char>(text[at + 2]) & 0x3Fu);
            length = 3;
        } else if (lead >= 0xC0) {
            codePoint = (lead & 0x1Fu) << 6 | (static_cast<unsigned char>(text[at + 1]) & 0x3Fu);
            length = 2;
        }
        result += static_cast<char>(codePoint & 0xFF);
        result += static_cast<char>(codePoint >> 8);
        at += length;
    }
    return result;
}

bool writeFile(const std::string& path, std::uint64_t bytes, std::uint64_t seed, Style style = Style::Plain)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "gencsv: %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    Random random(seed);
    std::string text = "id,name,city,amount,date,comment\r\n";
    if (style == Style::Quoted)
        text = quoted(text);
    std::uint64_t written = 0;
    std::uint64_t id = 1;
    // UTF-16 is written through a converted copy; sizes count the text before conversion.
    std::uint64_t written16 = 0;
    const auto put = [&](const std::string& chunk) {
        if (style != Style::Utf16)
            return std::fwrite(chunk.data(), 1, chunk.size(), file);
        const std::string converted =
            (written16 == 0 ? std::string("\xFF\xFE") : std::string()) + utf16(chunk);
        written16 += std::fwrite(converted.data(), 1, converted.size(), file);
        return chunk.size();
    };
    while (written + text.size() < bytes || id == 1) {
        std::string next = row(random, id++);
        if (style == Style::Quoted)
            next = quoted(next);
        if (written + text.size() + next.size() > bytes && id > 2)
            break;
        text += next;
        if (text.size() >= (1 << 20)) {
            written += put(text);
            text.clear();
        }
    }
    written += put(text);
    return std::fclose(file) == 0;
}

// Writes `bytes` bytes made by `piece` (called with a running number), in large blocks.
template <typename Piece> bool writeLong(std::FILE* file, std::uint64_t bytes, Piece&& piece)
{
    std::string text;
    std::uint64_t written = 0;
    for (std::uint64_t number = 0; written + text.size() < bytes; ++number) {
        text += piece(number);
        if (text.size() >= (1 << 20)) {
            written += std::fwrite(text.data(), 1, text.size(), file);
            text.clear();
        }
    }
    written += std::fwrite(text.data(), 1, text.size(), file);
    return written >= bytes;
}

bool writeLongLine(const std::string& path, std::uint64_t bytes, bool header)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "gencsv: %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    Random random(7);
    bool ok;
    if (header) {
        ok = writeLong(file, bytes, [](std::uint64_t number) {
            return (number == 0 ? "" : ",") + std::string("Spalte_\xC3\xA4_") +
                   std::to_string(1000000 + number);
        });
        ok = std::fputs("\r\n1,2,3\r\n", file) >= 0 && ok;
    } else {
        ok = std::fputs("text\r\n", file) >= 0;
        ok = writeLong(file, bytes,
                       [&](std::uint64_t) { return std::string(kWords[random.below(9)]) + " "; }) &&
             ok;
        ok = std::fputs("\r\n", file) >= 0 && ok;
    }
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3)
        return writeFile(argv[1], std::strtoull(argv[2], nullptr, 10), 1) ? 0 : 1;
    if (argc == 4 && (std::string(argv[1]) == "--quoted" || std::string(argv[1]) == "--utf16"))
        return writeFile(argv[2], std::strtoull(argv[3], nullptr, 10), 1,
                         std::string(argv[1]) == "--quoted" ? Style::Quoted : Style::Utf16)
                   ? 0
                   : 1;
    if (argc == 4 && (std::string(argv[1]) == "--long-field" || std::string(argv[1]) == "--long-header"))
        return writeLongLine(argv[2], std::strtoull(argv[3], nullptr, 10),
                             std::string(argv[1]) == "--long-header")
                   ? 0
                   : 1;
    if (argc == 5 && std::string(argv[1]) == "--files") {
        const long count = std::strtol(argv[3], nullptr, 10);
        for (long index = 1; index <= count; ++index) {
            char name[32];
            std::snprintf(name, sizeof name, "/data%05ld.csv", index);
            if (!writeFile(argv[2] + std::string(name), std::strtoull(argv[4], nullptr, 10),
                           static_cast<std::uint64_t>(index)))
                return 1;
        }
        return 0;
    }
    std::fputs("usage: gencsv [--quoted|--utf16] FILE BYTES | gencsv --files FOLDER COUNT BYTES | "
               "gencsv --long-field FILE BYTES | gencsv --long-header FILE BYTES\n",
               stderr);
    return 2;
}
