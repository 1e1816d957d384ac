#pragma once

#include "platform/filesystem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace delimora {

// The compressed formats an input may come in, told by the first bytes of the file.
enum class Compression { None, Gzip, Bzip2, Xz, Zstd };

// The format that `head` (the first bytes of a file, at least kCompressionMagicLength of them
// unless the file is shorter) starts with.
inline constexpr std::size_t kCompressionMagicLength = 10;
Compression compressionOf(std::string_view head);

// The name of a format as its tools call it ("gzip", "bzip2", "xz", "zstd"); empty for None.
std::string_view compressionName(Compression compression);

// `fileName` without the suffix of a compressed file (".gz", ".bz2", ".xz", ".zst", ".zstd",
// any case), so that "orders.csv.gz" is named for "orders.csv"; other names as they are.
std::string withoutCompressionSuffix(const std::string& fileName);

// An input that is decompressed as it is read when it starts with the bytes of gzip, bzip2,
// xz or zstd data (concatenated members or frames as their tools read them), and passed on as
// it is otherwise. Memory stays that of one block and the decoder's window. Data that is
// corrupt, truncated or followed by other bytes is a read failure naming `path`.
class DecompressingInput final : public InputFile {
public:
    DecompressingInput(std::unique_ptr<InputFile> input, std::string path);
    ~DecompressingInput() override;
    DecompressingInput(const DecompressingInput&) = delete;
    DecompressingInput& operator=(const DecompressingInput&) = delete;

    std::size_t read(char* buffer, std::size_t capacity) override;
    // The size of the file as stored (compressed or not).
    std::uint64_t size() const override { return m_input->size(); }
    std::optional<FileIdentity> identity() const override { return m_input->identity(); }
    void rewind() override;
    bool readsOnce() const override { return m_input->readsOnce(); }

    // Known after the first read.
    Compression compression() const { return m_compression; }

    class Decoder;

private:
    std::size_t readFirst(char* buffer, std::size_t capacity);
    std::size_t decompress(char* buffer, std::size_t capacity);
    [[noreturn]] void fail(std::string_view what) const;

    static constexpr std::size_t kInputBlock = 1 << 16;

    std::unique_ptr<InputFile> m_input;
    std::string m_path;
    bool m_started = false;
    Compression m_compression = Compression::None;
    // The first bytes, when they were read into a buffer too small to tell the format from.
    char m_head[kCompressionMagicLength] = {};
    std::size_t m_headBegin = 0;
    std::size_t m_headEnd = 0;
    std::unique_ptr<Decoder> m_decoder;
    std::unique_ptr<unsigned char[]> m_in;
    std::size_t m_inCapacity = 0;
    std::size_t m_inBegin = 0;
    std::size_t m_inEnd = 0;
    bool m_inAtEnd = false;
    bool m_finished = false;
};

}  // namespace delimora
