/*
 * Detects gzip, bzip2, xz and zstd data from the first bytes of an input and decodes it
 * transparently through DecompressingInput; any other input passes through unchanged. readFirst
 * reads the start and compressionOf names the format. decoderFor then builds a Decoder, whose
 * step() is driven by decompress() over an input buffer refilled from the wrapped InputFile. Every
 * decoder reports a single Status, so corruption, truncation, trailing bytes and memory refusals
 * all end in one kind of Failure naming the format and the path. rewind() clears this state so
 * that the next read detects the format again.
 */
#include "convert/compressedinput.h"

#include "platform/failure.h"

#include <algorithm>
#include <array>
#include <bzlib.h>
#include <cctype>
#include <cstring>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

namespace delimora {

namespace {

// A text shorter than the prefix yields a shorter substr and therefore no match, so callers need
// no length check of their own.
bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// An xz stream names the memory its decoder needs; more than this is refused rather than
// taken (the presets of xz need at most 65 MiB).
constexpr std::uint64_t kXzMemoryLimit = 256 << 20;

}  // namespace

// Every test is anchored at offset 0 and tolerates a short head, which simply gives None. The
// bzip2 test checks the length first because it indexes head[3] and takes substr(4, 6).
Compression compressionOf(std::string_view head)
{
    if (startsWith(head, "\x1f\x8b\x08"))
        return Compression::Gzip;
    // The xz signature contains a NUL byte, so its length is given explicitly; a view built from
    // the literal alone would stop at that NUL.
    if (startsWith(head, std::string_view("\xfd"
                                          "7zXZ\0",
                                          6)))
        return Compression::Xz;
    if (startsWith(head, "\x28\xb5\x2f\xfd"))
        return Compression::Zstd;
    // "BZh", the block size, then the magic of a first block or of the end of an empty stream:
    // ten bytes that text does not start with.
    if (head.size() >= 10 && startsWith(head, "BZh") && head[3] >= '1' && head[3] <= '9' &&
        (head.substr(4, 6) == "\x31\x41\x59\x26\x53\x59" || head.substr(4, 6) == "\x17\x72\x45\x38\x50\x90"))
        return Compression::Bzip2;
    return Compression::None;
}

// None gives an empty view. fail() runs only from decompress(), after a format was detected, so a
// message never begins with an empty name.
std::string_view compressionName(Compression compression)
{
    switch (compression) {
    case Compression::Gzip:
        return "gzip";
    case Compression::Bzip2:
        return "bzip2";
    case Compression::Xz:
        return "xz";
    case Compression::Zstd:
        return "zstd";
    case Compression::None:
        break;
    }
    return {};
}

// Strips at most one known suffix, matched case-insensitively: "Data.CSV.GZ" gives "Data.CSV", and
// "a.gz.xz" gives "a.gz". An unmatched name is returned whole.
std::string withoutCompressionSuffix(const std::string& fileName)
{
    static constexpr std::array<std::string_view, 5> kSuffixes = {".gz", ".bz2", ".xz", ".zst", ".zstd"};
    for (const std::string_view suffix : kSuffixes) {
        // The comparison is <= rather than <, so a name that is only a suffix, such as ".gz", is
        // kept as it is.
        if (fileName.size() <= suffix.size())
            continue;
        const std::size_t at = fileName.size() - suffix.size();
        bool same = true;
        for (std::size_t index = 0; index < suffix.size() && same; ++index)
            same = std::tolower(static_cast<unsigned char>(fileName[at + index])) == suffix[index];
        if (same)
            return fileName.substr(0, at);
    }
    return fileName;
}

// One format's decoder. step() takes what it can of `in` (advancing it) and fills `out`;
// `inputEnded` says that no bytes follow those of `in`.
class DecompressingInput::Decoder {
public:
    // Going and NeedInput keep decompress() looping, End stops it, and each remaining status
    // becomes a thrown Failure through fail().
    enum class Status {
        Going,      // progress was made, or the output is full
        NeedInput,  // nothing more can be done without further bytes
        End,        // every member is complete and no byte follows
        Corrupt,
        Truncated,
        Trailing,  // a complete member is followed by bytes that start none
        TooLarge,  // the data asks for more memory than is allowed
    };
    virtual ~Decoder() = default;
    // An implementation must advance `in` and shrink `inSize` by exactly what it consumed, and
    // must set `produced`. decompress() recomputes its buffer position from the remaining inSize.
    virtual Status step(const unsigned char*& in, std::size_t& inSize, char* out, std::size_t capacity,
                        bool inputEnded, std::size_t& produced) = 0;

protected:
    // After a complete member: what comes next must start another one (`magic`), or nothing.
    // Going when another starts (the caller then restarts), else the status to return.
    static Status nextMember(std::size_t inSize, const unsigned char* in, bool inputEnded,
                             std::string_view magic)
    {
        // Checked in order: no leftover bytes means End or a wait, and too few bytes for the magic
        // means a wait unless the input has ended. Otherwise the magic decides. With magic "BZh",
        // one leftover byte while input may still come gives NeedInput; the same byte at input end
        // gives Trailing.
        if (inSize == 0)
            return inputEnded ? Status::End : Status::NeedInput;
        if (inSize < magic.size() && !inputEnded)
            return Status::NeedInput;
        if (inSize < magic.size() || std::memcmp(in, magic.data(), magic.size()) != 0)
            return Status::Trailing;
        return Status::Going;
    }
    // A decoder that moved nothing is only waiting while more input may come. Once the input has
    // ended, the member can never complete, so it is truncated.
    static Status stalled(bool inputEnded) { return inputEnded ? Status::Truncated : Status::NeedInput; }
};

namespace {

class GzipDecoder final : public DecompressingInput::Decoder {
public:
    // Any failure of inflateInit2 is thrown as std::bad_alloc.
    GzipDecoder()
    {
        // 15 + 16: the largest window, gzip's wrapping only.
        if (inflateInit2(&m_stream, 15 + 16) != Z_OK)
            throw std::bad_alloc();
    }
    ~GzipDecoder() override { inflateEnd(&m_stream); }

    Status step(const unsigned char*& in, std::size_t& inSize, char* out, std::size_t capacity,
                bool inputEnded, std::size_t& produced) override
    {
        // A finished zlib stream must be reset before it can decode another member. The reset
        // happens only once the leftover bytes begin with the gzip magic.
        if (m_memberEnded) {
            const Status next = nextMember(inSize, in, inputEnded, "\x1f\x8b");
            if (next != Status::Going)
                return next;
            inflateReset(&m_stream);
            m_memberEnded = false;
        }
        // avail_in and avail_out are zlib's uInt, so both sizes are capped at 2^30 to fit; later
        // calls handle the rest.
        const auto inCount = static_cast<uInt>(std::min<std::size_t>(inSize, 1u << 30));
        m_stream.next_in = const_cast<unsigned char*>(in);
        m_stream.avail_in = inCount;
        m_stream.next_out = reinterpret_cast<unsigned char*>(out);
        m_stream.avail_out = static_cast<uInt>(std::min<std::size_t>(capacity, 1u << 30));
        const uInt outCount = m_stream.avail_out;
        const int result = inflate(&m_stream, Z_NO_FLUSH);
        // Consumption and output are read back from what inflate left in avail_in and avail_out,
        // then applied to the caller's pointer and counters.
        const std::size_t consumed = inCount - m_stream.avail_in;
        produced = outCount - m_stream.avail_out;
        in += consumed;
        inSize -= consumed;
        // Going rather than End: whether another member follows is decided on the next call, where
        // nextMember may still give End, NeedInput or Trailing.
        if (result == Z_STREAM_END) {
            m_memberEnded = true;
            return Status::Going;
        }
        if (result == Z_OK || (result == Z_BUF_ERROR && (consumed > 0 || produced > 0)))
            return consumed > 0 || produced > 0 ? Status::Going : stalled(inputEnded);
        // Z_BUF_ERROR with nothing moved means a stall. For example, an empty input buffer at
        // input end in the middle of a member becomes Truncated.
        if (result == Z_BUF_ERROR)
            return stalled(inputEnded);
        // Every other inflate result counts as corrupt; only Z_MEM_ERROR becomes TooLarge.
        return result == Z_MEM_ERROR ? Status::TooLarge : Status::Corrupt;
    }

private:
    z_stream m_stream{};
    bool m_memberEnded = false;
};

class Bzip2Decoder final : public DecompressingInput::Decoder {
public:
    Bzip2Decoder() { start(); }
    ~Bzip2Decoder() override { BZ2_bzDecompressEnd(&m_stream); }

    Status step(const unsigned char*& in, std::size_t& inSize, char* out, std::size_t capacity,
                bool inputEnded, std::size_t& produced) override
    {
        // The next member gets a fresh decompressor: the finished one is ended and start()
        // initialises it again.
        if (m_memberEnded) {
            const Status next = nextMember(inSize, in, inputEnded, "BZh");
            if (next != Status::Going)
                return next;
            BZ2_bzDecompressEnd(&m_stream);
            start();
            m_memberEnded = false;
        }
        const auto inCount = static_cast<unsigned>(std::min<std::size_t>(inSize, 1u << 30));
        m_stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(in));
        m_stream.avail_in = inCount;
        m_stream.next_out = out;
        m_stream.avail_out = static_cast<unsigned>(std::min<std::size_t>(capacity, 1u << 30));
        const unsigned outCount = m_stream.avail_out;
        const int result = BZ2_bzDecompress(&m_stream);
        const std::size_t consumed = inCount - m_stream.avail_in;
        produced = outCount - m_stream.avail_out;
        in += consumed;
        inSize -= consumed;
        if (result == BZ_STREAM_END) {
            m_memberEnded = true;
            return Status::Going;
        }
        // libbz2 shows running out of input only as BZ_OK with nothing consumed or produced.
        // stalled() turns that into Truncated once the input has ended.
        if (result == BZ_OK)
            return consumed > 0 || produced > 0 ? Status::Going : stalled(inputEnded);
        // All other results, data and parameter errors included, count as corrupt.
        return result == BZ_MEM_ERROR ? Status::TooLarge : Status::Corrupt;
    }

private:
    void start()
    {
        // The stream is zeroed first, so the null allocator fields select libbz2's defaults and a
        // reused stream carries nothing over from the previous member.
        m_stream = {};
        if (BZ2_bzDecompressInit(&m_stream, 0, 0) != BZ_OK)
            throw std::bad_alloc();
    }

    bz_stream m_stream{};
    bool m_memberEnded = false;
};

class XzDecoder final : public DecompressingInput::Decoder {
public:
    XzDecoder()
    {
        // LZMA_CONCATENATED lets one decoder read consecutive xz streams, so no nextMember
        // handling is needed. A stream that asks for more memory than kXzMemoryLimit fails with
        // LZMA_MEMLIMIT_ERROR.
        if (lzma_stream_decoder(&m_stream, kXzMemoryLimit, LZMA_CONCATENATED) != LZMA_OK)
            throw std::bad_alloc();
    }
    ~XzDecoder() override { lzma_end(&m_stream); }

    Status step(const unsigned char*& in, std::size_t& inSize, char* out, std::size_t capacity,
                bool inputEnded, std::size_t& produced) override
    {
        m_stream.next_in = in;
        m_stream.avail_in = inSize;
        m_stream.next_out = reinterpret_cast<std::uint8_t*>(out);
        m_stream.avail_out = capacity;
        // LZMA_FINISH is passed only once the input has ended, so the concatenated decoder can
        // conclude the data. Until then LZMA_RUN keeps it waiting for more.
        const lzma_ret result = lzma_code(&m_stream, inputEnded ? LZMA_FINISH : LZMA_RUN);
        const std::size_t consumed = inSize - m_stream.avail_in;
        produced = capacity - m_stream.avail_out;
        in += consumed;
        inSize -= consumed;
        switch (result) {
        // End is returned only when nothing was produced on this call, so the final bytes are
        // handed out first as Going. Bytes left over after the end mean the data is not xz.
        case LZMA_STREAM_END:
            // The concatenated decoder ends only with the input; anything left is not xz.
            return inSize == 0 ? (produced > 0 ? Status::Going : Status::End) : Status::Trailing;
        case LZMA_OK:
        // LZMA_BUF_ERROR is liblzma's report of no progress; like LZMA_OK, it is judged by whether
        // anything moved.
        case LZMA_BUF_ERROR:
            return consumed > 0 || produced > 0 ? Status::Going : stalled(inputEnded);
        case LZMA_MEM_ERROR:
        case LZMA_MEMLIMIT_ERROR:
            return Status::TooLarge;
        default:
            return Status::Corrupt;
        }
    }

private:
    lzma_stream m_stream = LZMA_STREAM_INIT;
};

class ZstdDecoder final : public DecompressingInput::Decoder {
public:
    // Any failure to create the stream is thrown as std::bad_alloc.
    ZstdDecoder()
        : m_stream(ZSTD_createDStream())
    {
        if (m_stream == nullptr)
            throw std::bad_alloc();
        ZSTD_initDStream(m_stream);
    }
    ~ZstdDecoder() override { ZSTD_freeDStream(m_stream); }

    Status step(const unsigned char*& in, std::size_t& inSize, char* out, std::size_t capacity,
                bool inputEnded, std::size_t& produced) override
    {
        // End requires the input to be exhausted, the last frame to be complete, and the previous
        // call not to have filled the output. A full output may mean the decoder still holds bytes
        // to flush.
        if (inSize == 0 && inputEnded && m_frameDone && !m_outputFull)
            return Status::End;
        ZSTD_inBuffer input{in, inSize, 0};
        ZSTD_outBuffer output{out, capacity, 0};
        // A result of 0 means a frame was fully decoded and flushed. A following frame in the
        // remaining input is decoded by later calls on the same stream.
        const std::size_t result = ZSTD_decompressStream(m_stream, &output, &input);
        if (ZSTD_isError(result)) {
            // A window too large for the decoder is the memory refusal; every other error counts
            // as corrupt.
            return ZSTD_getErrorCode(result) == ZSTD_error_frameParameter_windowTooLarge ? Status::TooLarge
                                                                                         : Status::Corrupt;
        }
        in += input.pos;
        inSize -= input.pos;
        produced = output.pos;
        // When nothing moved, the frame state from earlier calls stands. After a frame ended with
        // result 0 and all input was used at input end, this gives End; in the middle of a frame
        // at input end, it gives Truncated.
        if (input.pos == 0 && produced == 0) {
            // Nothing was left to flush: whether a frame was complete is what was known before.
            m_outputFull = false;
            return inputEnded && inSize == 0 && m_frameDone ? Status::End : stalled(inputEnded);
        }
        // A filled output buffer makes the next call try to flush before End can be reported.
        m_outputFull = output.pos == capacity;
        // The flag follows the latest call, so bytes of a new frame clear it until that frame is
        // complete.
        m_frameDone = result == 0;
        return Status::Going;
    }

private:
    ZSTD_DStream* m_stream;
    bool m_frameDone = false;
    bool m_outputFull = false;
};

// None has no decoder. readFirst asks for one only after a format has been detected.
std::unique_ptr<DecompressingInput::Decoder> decoderFor(Compression compression)
{
    switch (compression) {
    case Compression::Gzip:
        return std::make_unique<GzipDecoder>();
    case Compression::Bzip2:
        return std::make_unique<Bzip2Decoder>();
    case Compression::Xz:
        return std::make_unique<XzDecoder>();
    case Compression::Zstd:
        return std::make_unique<ZstdDecoder>();
    case Compression::None:
        break;
    }
    return nullptr;
}

}  // namespace

// The wrapped input is owned, and `path` serves only to name the file in failures.
DecompressingInput::DecompressingInput(std::unique_ptr<InputFile> input, std::string path)
    : m_input(std::move(input))
    , m_path(std::move(path))
{
}

DecompressingInput::~DecompressingInput() = default;

// All detection and decoding state is cleared, so the next read goes through readFirst on the
// rewound input. The m_in buffer and its capacity are kept for reuse.
void DecompressingInput::rewind()
{
    m_input->rewind();
    m_started = false;
    m_compression = Compression::None;
    m_headBegin = 0;
    m_headEnd = 0;
    m_decoder.reset();
    m_inBegin = 0;
    m_inEnd = 0;
    m_inAtEnd = false;
    m_finished = false;
}

// Always throws. The failure cases in decompress() have no break and rely on this.
void DecompressingInput::fail(std::string_view what) const
{
    throw Failure(error::kDeviceIoError,
                  std::string(compressionName(m_compression)) + " data " + std::string(what), m_path);
}

std::size_t DecompressingInput::read(char* buffer, std::size_t capacity)
{
    // A zero capacity returns before detection starts, so the first read is never spent on an
    // empty buffer.
    if (capacity == 0)
        return 0;
    if (!m_started)
        return readFirst(buffer, capacity);
    if (m_compression != Compression::None)
        return decompress(buffer, capacity);
    // Plain input first hands out the bytes that readFirst put into m_head, then reads straight
    // through from the wrapped input.
    if (m_headBegin < m_headEnd) {
        const std::size_t count = std::min(capacity, m_headEnd - m_headBegin);
        std::memcpy(buffer, m_head + m_headBegin, count);
        m_headBegin += count;
        return count;
    }
    return m_input->read(buffer, capacity);
}

std::size_t DecompressingInput::readFirst(char* buffer, std::size_t capacity)
{
    m_started = true;
    // The format is told from the first block read, so that a plain file costs no read more;
    // only a caller's buffer too small to tell it from is filled from a head read apart.
    const bool intoHead = capacity < kCompressionMagicLength;
    // When the caller's buffer is large enough, the start is read directly into it, so a plain
    // file's bytes are already in place and are returned unchanged.
    char* const target = intoHead ? m_head : buffer;
    const std::size_t room = intoHead ? kCompressionMagicLength : capacity;
    std::size_t count = 0;
    // Reads repeat until there are enough bytes for a signature or the input ends, since a single
    // read may return fewer. With a large buffer, more than the magic length may arrive, because
    // `room` is the whole buffer.
    while (count < kCompressionMagicLength) {
        const std::size_t more = m_input->read(target + count, room - count);
        if (more == 0)
            break;
        count += more;
    }
    m_compression = compressionOf(std::string_view(target, count));
    if (m_compression == Compression::None) {
        if (!intoHead)
            return count;
        // A small buffer's bytes are waiting in m_head. With m_started already set, the recursive
        // read hands them out through the plain-input path.
        m_headEnd = count;
        return read(buffer, capacity);
    }
    m_decoder = decoderFor(m_compression);
    // The input buffer must hold everything already read, which can exceed kInputBlock when the
    // caller's buffer was larger.
    m_inCapacity = std::max(kInputBlock, count);
    // A buffer kept from before a rewind is reused unless there is none yet or this first read
    // needs more than the standard block.
    if (!m_in || m_inCapacity > kInputBlock)
        m_in.reset(new unsigned char[m_inCapacity]);
    std::memcpy(m_in.get(), target, count);
    m_inBegin = 0;
    m_inEnd = count;
    // The bytes read so far become decoder input, and the caller's buffer receives decoded bytes
    // in their place.
    return decompress(buffer, capacity);
}

std::size_t DecompressingInput::decompress(char* buffer, std::size_t capacity)
{
    while (!m_finished) {
        const unsigned char* in = m_in.get() + m_inBegin;
        std::size_t inSize = m_inEnd - m_inBegin;
        std::size_t produced = 0;
        const Decoder::Status status = m_decoder->step(in, inSize, buffer, capacity, m_inAtEnd, produced);
        // The decoder advanced `in`, so the begin of the unread input is recomputed from how much
        // is left.
        m_inBegin = m_inEnd - inSize;
        switch (status) {
        case Decoder::Status::Corrupt:
            fail("is corrupt");
        case Decoder::Status::Truncated:
            fail("is truncated");
        case Decoder::Status::Trailing:
            fail("is followed by bytes that are not " + std::string(compressionName(m_compression)));
        case Decoder::Status::TooLarge:
            fail("needs more memory than allowed to decompress");
        case Decoder::Status::End:
            m_finished = true;
            break;
        case Decoder::Status::Going:
        case Decoder::Status::NeedInput:
            break;
        }
        // Produced bytes are returned at once, even with End, so the last output is delivered. The
        // next call sees m_finished and returns 0.
        if (produced > 0)
            return produced;
        // The buffer is refilled when the decoder waits for bytes or has used all it had. A Going
        // decoder that still has input simply runs again.
        if (status == Decoder::Status::NeedInput || (status == Decoder::Status::Going && inSize == 0)) {
            // What is left moves to the front, and the next bytes of the file go behind it.
            std::memmove(m_in.get(), m_in.get() + m_inBegin, m_inEnd - m_inBegin);
            m_inEnd -= m_inBegin;
            m_inBegin = 0;
            // No read is made once the input has ended. A read returning 0 marks that end, which
            // later steps receive as inputEnded.
            if (!m_inAtEnd) {
                const std::size_t count =
                    m_input->read(reinterpret_cast<char*>(m_in.get()) + m_inEnd, m_inCapacity - m_inEnd);
                m_inAtEnd = count == 0;
                m_inEnd += count;
            }
        }
    }
    // Reached only after End, once every decoded byte has been returned.
    return 0;
}

}  // namespace delimora
