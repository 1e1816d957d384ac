#pragma once

#include "convert/filereport.h"
#include "platform/filesystem.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace delimora {

// Whether `name` is an encoding the input can be read in: UTF-8, or any name iconv knows.
bool knownEncoding(const std::string& name);
// Whether `name` names UTF-8 ("utf-8", "UTF8", ...).
bool namesUtf8(const std::string& name);

// An input read in an encoding its user named, handed on as UTF-8. For UTF-8 itself every
// well-formed sequence passes as it is and every other byte is read as its Windows-1252
// character (the five the code page leaves undefined as the control characters of the same
// number), so that a mostly-UTF-8 file with a few stray bytes loses nothing; any other encoding
// is converted by iconv, a sequence it cannot convert becoming U+FFFD. Either change is counted
// with the line and column (characters) where it first happened.
//
// A file that starts with a UTF-16 byte-order mark is left as it is (`passThrough` is asked
// after the first read of `input`: whether that read already decoded a mark), and one that
// starts with the UTF-8 mark is read as UTF-8 as above: a mark still decides.
class DeclaredEncodingInput final : public InputFile {
public:
    DeclaredEncodingInput(InputFile& input, std::string encoding, std::function<bool()> passThrough);
    ~DeclaredEncodingInput() override;
    DeclaredEncodingInput(const DeclaredEncodingInput&) = delete;
    DeclaredEncodingInput& operator=(const DeclaredEncodingInput&) = delete;

    std::size_t read(char* buffer, std::size_t capacity) override;
    std::uint64_t size() const override { return m_input.size(); }
    void rewind() override;

    // Known after the first read: false when a UTF-16 byte-order mark decided instead.
    bool converting() const { return m_mode != Mode::PassThrough; }
    // Whether the text was read as UTF-8 (named so, or marked so), stray bytes as Windows-1252.
    bool readAsUtf8() const { return m_mode == Mode::MixedUtf8; }
    // The name of what the text was read as: the encoding named, or "UTF-8" for a marked file.
    std::string readAs() const { return m_markedUtf8 ? std::string("UTF-8") : m_encoding; }
    // Bytes read as Windows-1252 (UTF-8), or sequences replaced by U+FFFD (other encodings).
    const ChangeTally& changes() const { return m_changes; }

private:
    enum class Mode { Unknown, PassThrough, MixedUtf8, Iconv };

    void convertMore();
    void convertMixedUtf8();
    void convertWithIconv();
    void put(const char* bytes, std::size_t count);
    void putCodePoint(long codePoint);
    void noteChange();
    void follow(const char* bytes, std::size_t count);

    static constexpr std::size_t kRawBlock = 1 << 16;
    // More than the longest character of any encoding that may be cut by a block's end.
    static constexpr std::size_t kCarry = 8;
    // Room for what one block may become: three bytes for each raw byte, and a replacement.
    static constexpr std::size_t kConvertedBlock = 3 * kRawBlock + 8;

    InputFile& m_input;
    std::string m_encoding;
    std::function<bool()> m_passThrough;
    Mode m_mode = Mode::Unknown;
    bool m_markedUtf8 = false;
    void* m_iconv = nullptr;  // iconv_t
    std::unique_ptr<char[]> m_raw;
    std::size_t m_rawBegin = 0;
    std::size_t m_rawEnd = 0;
    bool m_rawAtEnd = false;
    std::unique_ptr<char[]> m_converted;
    std::size_t m_convertedBegin = 0;
    std::size_t m_convertedEnd = 0;
    ChangeTally m_changes;
    // Where the text handed on stands, followed until the first change.
    std::uint64_t m_line = 1;
    std::uint64_t m_column = 1;
    bool m_afterCarriageReturn = false;
};

}  // namespace delimora
