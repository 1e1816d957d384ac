#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace delimora {

// How the bytes of an input file are read. A file that is valid UTF-8 is taken as UTF-8;
// any other is taken as Windows-1252, the 8-bit code page such files usually come from.
enum class TextEncoding { Utf8, Windows1252 };

// The first line of every Windows-1252 output, so that parsers read its bytes right.
inline constexpr std::string_view kWindows1252Declaration =
    "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n";

// The Unicode code point of a Windows-1252 byte; -1 for the five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
long windows1252CodePoint(unsigned char byte);

// Text typed as UTF-8 (an option), for use in a Windows-1252 document: every character the
// code page has becomes its byte, every other character `unrepresentable`. Text that is not
// valid UTF-8 is returned unchanged (it already is 8-bit text).
std::string utf8ToWindows1252(std::string_view text, char unrepresentable);

// What becomes of the five bytes Windows-1252 leaves undefined when its text is made UTF-8.
enum class UndefinedBytes {
    // The control characters of the same number (U+0081 and so on), so that every byte stands
    // for one character.
    AsControlCharacters,
    // Nothing, as a document written from the text leaves them out.
    LeftOut,
};

// Windows-1252 text as UTF-8.
std::string windows1252ToUtf8(std::string_view text,
                              UndefinedBytes undefined = UndefinedBytes::AsControlCharacters);

// True when `text` is valid UTF-8 and Windows-1252 has a byte for each of its characters.
bool representableInWindows1252(std::string_view text);

// Whether a code point may start an XML name, and may stand in one, in every XML 1.0 parser:
// the characters that both the Fifth Edition's rules and the Fourth Edition's character
// classes allow. ":" is left out (it would make a namespace prefix).
bool isXmlNameStartChar(char32_t codePoint);
bool isXmlNameChar(char32_t codePoint);

// The longest element name written, in bytes as UTF-8: parsers refuse longer names by default
// (one refuses names over 50,000 bytes as a guard against runaway input).
inline constexpr std::size_t kMaxXmlNameLength = 50000;

// Makes an element name that every parser accepts from any text in the given encoding: each
// character that may not stand in a name becomes "_", a name that is empty or does not begin
// with a name-start character gets a leading "_", and a name longer than kMaxXmlNameLength is
// cut at the end of its last character that fits.
//   xmlName("First Name", TextEncoding::Utf8) == "First_Name";  xmlName("1st", ...) == "_1st"
std::string xmlName(std::string_view text, TextEncoding encoding);

// Makes the same name from text that comes in pieces (of whole characters), holding no more
// than the name itself.
//   XmlNameBuilder builder(TextEncoding::Utf8);
//   builder.append("First "); builder.append("Name");
//   builder.finish(names);  // appends "First_Name"
class XmlNameBuilder {
public:
    explicit XmlNameBuilder(TextEncoding encoding)
        : m_encoding(encoding)
    {
    }
    void append(std::string_view text);
    // Appends the name to `target` and starts the next one.
    void finish(std::string& target);
    // Whether the last finished name was cut to kMaxXmlNameLength.
    bool wasCut() const { return m_wasCut; }

private:
    TextEncoding m_encoding;
    std::string m_name;
    std::size_t m_length = 0;      // as UTF-8
    std::size_t m_lastLength = 0;  // of the last character, in bytes as written and as UTF-8
    std::size_t m_lastUtf8Length = 0;
    bool m_started = false;
    bool m_startsWell = false;
    bool m_cut = false;
    bool m_wasCut = false;
};

}  // namespace delimora
