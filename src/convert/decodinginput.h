#pragma once

#include "convert/bytescan.h"
#include "convert/filereport.h"
#include "platform/filesystem.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace delimora {

// An input file as the transformation reads it: a file that starts with a UTF-16 byte-order
// mark (either byte order) is decoded to UTF-8 as it is read, the mark left out, an unpaired
// surrogate (or a last odd byte) becoming U+FFFD; any other file passes through as it is.
// Memory stays that of one block. Counts the bytes it reads from the file.
class DecodingInput final : public InputFile {
public:
    // With any scan but the portable one, runs of text without surrogates are decoded with
    // vector instructions; the results are the same.
    explicit DecodingInput(InputFile& input, ByteScan scan = defaultByteScan());

    std::size_t read(char* buffer, std::size_t capacity) override;
    std::uint64_t size() const override { return m_input.size(); }
    // Starts again at the file's start, the mark looked for anew.
    void rewind() override;

    enum class Kind { AsItIs, Utf16LittleEndian, Utf16BigEndian };
    // Known after the first read.
    Kind kind() const { return m_kind; }
    std::uint64_t bytesRead() const { return m_bytesRead; }
    // Replaced surrogates, with the line and column (characters) where the first stood.
    const ChangeTally& replacedSurrogates() const { return m_replaced; }

private:
    std::size_t readRaw(char* buffer, std::size_t capacity);
    std::size_t readFirst(char* buffer, std::size_t capacity);
    // Decides by the first two bytes whether the file is UTF-16; if so, makes room to decode,
    // for at least `alreadyRead` bytes read behind the mark.
    void startDecoding(const char* mark, std::size_t alreadyRead);
    // Decodes what m_raw holds, read up to `rawLimit` bytes first, into m_out.
    void decodeMore(std::size_t rawLimit);
    // Decodes straight into `buffer` while a raw block's worth fits; returns the bytes given.
    std::size_t decodeInto(char* buffer, std::size_t capacity);
    void put(char32_t codePoint);
    void countPosition(char32_t codePoint);
    // Decodes whole steps of code units from m_raw at `at` until one holds a surrogate or fewer
    // are left; returns where it stopped.
    std::size_t decodePlainRun(std::size_t at);

    static constexpr std::size_t kRawBlock = 1 << 16;
    // The most that decoding a raw block gives: 3 bytes a code unit (a pair gives 4 from 4).
    static constexpr std::size_t kMostDecoded = kRawBlock / 2 * 3 + 8;

    InputFile& m_input;
    bool m_vectorDecoding;
    bool m_started = false;
    Kind m_kind = Kind::AsItIs;
    std::uint64_t m_bytesRead = 0;
    // Bytes read while looking for the mark, handed out first when there is none.
    char m_prefix[2] = {};
    std::size_t m_prefixSize = 0;
    std::unique_ptr<unsigned char[]> m_raw;
    std::size_t m_rawCapacity = kRawBlock;
    std::size_t m_rawSize = 0;  // undecoded bytes left at the front of m_raw
    bool m_rawAtEnd = false;
    bool m_readFellShort = false;  // decodeMore() read less than it asked for, or nothing
    std::unique_ptr<char[]> m_decoded;
    char* m_out = nullptr;  // where decoding writes: m_decoded, or the caller's buffer
    std::size_t m_decodedBegin = 0;
    std::size_t m_decodedEnd = 0;
    char16_t m_pendingHigh = 0;  // a high surrogate waiting for its pair
    ChangeTally m_replaced;
    std::uint64_t m_line = 1;
    std::uint64_t m_column = 1;
    bool m_afterCarriageReturn = false;
};

// An input read as Windows-1252 because it is not UTF-8, looked through as it is read for the
// facts a user needs to read it otherwise: the first byte that is not part of valid UTF-8,
// where it stands, and whether the file also holds valid multi-byte UTF-8 sequences (a UTF-8
// byte-order mark at the start does not count). Once both are known, reading costs nothing more.
class Utf8Survey final : public InputFile {
public:
    explicit Utf8Survey(InputFile& input)
        : m_input(input)
    {
    }

    std::size_t read(char* buffer, std::size_t capacity) override;
    std::uint64_t size() const override { return m_input.size(); }
    void rewind() override;

    // What was read so far; call it once reading has stopped (the file read to its end).
    bool heldUtf8();
    // The first byte that is not part of valid UTF-8, with its line and column (characters, as
    // the report counts them); line 0 when there was none.
    unsigned char strayByte() const { return m_strayByte; }
    std::uint64_t strayLine() const { return m_strayLine; }
    std::uint64_t strayColumn() const { return m_strayColumn; }

private:
    void look(const unsigned char* bytes, std::size_t count, bool atEnd);
    // The sequence cut at the end of the last read, completed by the first of `bytes`; false
    // when it is still cut (it waits for the next read), otherwise `at` is where `bytes` go on.
    bool lookAtCarried(const unsigned char* bytes, std::size_t count, bool atEnd, std::size_t& at);
    // Looks at the character that starts at `at` (`available` bytes readable); returns the bytes
    // it covers, or 0 when more must be read to tell.
    std::size_t lookAt(const unsigned char* at, std::size_t available, bool atEnd);

    InputFile& m_input;
    bool m_heldUtf8 = false;
    unsigned char m_strayByte = 0;
    std::uint64_t m_strayLine = 0;
    std::uint64_t m_strayColumn = 0;
    std::uint64_t m_line = 1;
    std::uint64_t m_column = 1;
    bool m_afterCarriageReturn = false;
    bool m_atStart = true;
    // The start of a sequence that the end of a read cut.
    unsigned char m_carry[4] = {};
    std::size_t m_carrySize = 0;
};

}  // namespace delimora
