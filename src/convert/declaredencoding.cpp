#include "convert/declaredencoding.h"

#include "convert/xmltext.h"
#include "platform/nametext.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <new>

namespace delimora {

namespace {

iconv_t iconvFor(const std::string& encoding)
{
    return ::iconv_open("UTF-8", encoding.c_str());
}

constexpr long kReplacement = 0xFFFD;

}  // namespace

bool namesUtf8(const std::string& name)
{
    std::string plain;
    for (const char character : name) {
        if (character != '-' && character != '_')
            plain += static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    }
    return plain == "utf8";
}

bool knownEncoding(const std::string& name)
{
    if (namesUtf8(name))
        return true;
    const iconv_t descriptor = iconvFor(name);
    if (descriptor == reinterpret_cast<iconv_t>(-1))
        return false;
    ::iconv_close(descriptor);
    return true;
}

DeclaredEncodingInput::DeclaredEncodingInput(InputFile& input, std::string encoding,
                                             std::function<bool()> passThrough)
    : m_input(input)
    , m_encoding(std::move(encoding))
    , m_passThrough(std::move(passThrough))
    , m_raw(new char[kRawBlock])
{
}

DeclaredEncodingInput::~DeclaredEncodingInput()
{
    if (m_iconv != nullptr)
        ::iconv_close(static_cast<iconv_t>(m_iconv));
}

void DeclaredEncodingInput::rewind()
{
    m_input.rewind();
    m_mode = Mode::Unknown;
    m_markedUtf8 = false;
    if (m_iconv != nullptr)
        ::iconv(static_cast<iconv_t>(m_iconv), nullptr, nullptr, nullptr, nullptr);
    m_rawBegin = 0;
    m_rawEnd = 0;
    m_rawAtEnd = false;
    m_convertedBegin = 0;
    m_convertedEnd = 0;
    m_changes = {};
    m_line = 1;
    m_column = 1;
    m_afterCarriageReturn = false;
}

std::size_t DeclaredEncodingInput::read(char* buffer, std::size_t capacity)
{
    if (capacity == 0)
        return 0;
    if (m_mode == Mode::Unknown) {
        // The first bytes tell whether a byte-order mark decides instead.
        while (m_rawEnd < 3) {
            const std::size_t count = m_input.read(m_raw.get() + m_rawEnd, kRawBlock - m_rawEnd);
            if (count == 0) {
                m_rawAtEnd = true;
                break;
            }
            m_rawEnd += count;
        }
        // A UTF-8 mark says UTF-8 whatever was named: the text is read as with --encoding utf-8,
        // so that it never has to be read again in another encoding.
        m_markedUtf8 = m_rawEnd >= 3 && std::memcmp(m_raw.get(), "\xEF\xBB\xBF", 3) == 0;
        if (m_passThrough()) {
            m_mode = Mode::PassThrough;
        } else if (m_markedUtf8 || namesUtf8(m_encoding)) {
            m_mode = Mode::MixedUtf8;
        } else {
            m_mode = Mode::Iconv;
            if (m_iconv == nullptr) {
                const iconv_t descriptor = iconvFor(m_encoding);
                if (descriptor == reinterpret_cast<iconv_t>(-1))
                    throw std::bad_alloc();  // the name was checked when it was given
                m_iconv = descriptor;
            }
        }
        if (m_mode != Mode::PassThrough && !m_converted)
            m_converted.reset(new char[kConvertedBlock]);
    }
    if (m_mode == Mode::PassThrough) {
        if (m_rawBegin < m_rawEnd) {
            const std::size_t count = std::min(capacity, m_rawEnd - m_rawBegin);
            std::memcpy(buffer, m_raw.get() + m_rawBegin, count);
            m_rawBegin += count;
            return count;
        }
        return m_rawAtEnd ? 0 : m_input.read(buffer, capacity);
    }
    while (m_convertedBegin == m_convertedEnd) {
        if (m_rawAtEnd && m_rawBegin == m_rawEnd)
            return 0;
        convertMore();
    }
    const std::size_t count = std::min(capacity, m_convertedEnd - m_convertedBegin);
    std::memcpy(buffer, m_converted.get() + m_convertedBegin, count);
    m_convertedBegin += count;
    return count;
}

void DeclaredEncodingInput::convertMore()
{
    m_convertedBegin = 0;
    m_convertedEnd = 0;
    // The few bytes of a character cut at the end of the last block go in front of the next.
    // Bytes already read are converted before more are asked for: a pipe may have no more yet.
    if (!m_rawAtEnd && m_rawEnd - m_rawBegin < kCarry) {
        std::memmove(m_raw.get(), m_raw.get() + m_rawBegin, m_rawEnd - m_rawBegin);
        m_rawEnd -= m_rawBegin;
        m_rawBegin = 0;
        // A full block (the first one read) is converted before more is read.
        if (m_rawEnd < kRawBlock) {
            const std::size_t count = m_input.read(m_raw.get() + m_rawEnd, kRawBlock - m_rawEnd);
            if (count == 0)
                m_rawAtEnd = true;
            m_rawEnd += count;
        }
    }
    if (m_mode == Mode::MixedUtf8)
        convertMixedUtf8();
    else
        convertWithIconv();
}

void DeclaredEncodingInput::follow(const char* bytes, std::size_t count)
{
    // Lines and columns as the line reader counts them: CR LF is one line end.
    for (std::size_t at = 0; at < count; ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == '\n') {
            if (!m_afterCarriageReturn) {
                ++m_line;
                m_column = 1;
            }
            m_afterCarriageReturn = false;
        } else if (byte == '\r') {
            ++m_line;
            m_column = 1;
            m_afterCarriageReturn = true;
        } else {
            m_afterCarriageReturn = false;
            if ((byte & 0xC0) != 0x80)
                ++m_column;
        }
    }
}

void DeclaredEncodingInput::put(const char* bytes, std::size_t count)
{
    std::memcpy(m_converted.get() + m_convertedEnd, bytes, count);
    m_convertedEnd += count;
    if (m_changes.count == 0)
        follow(bytes, count);
}

void DeclaredEncodingInput::putCodePoint(long codePoint)
{
    char text[4];
    put(text, static_cast<std::size_t>(encodeUtf8(static_cast<char32_t>(codePoint), text) - text));
}

void DeclaredEncodingInput::noteChange()
{
    m_changes.note(m_line, m_column);
}

void DeclaredEncodingInput::convertMixedUtf8()
{
    const char* const data = m_raw.get();
    const std::size_t end = m_rawEnd;
    // Short of the end, a sequence cut by the block's end waits for the rest of it.
    std::size_t limit = end;
    for (std::size_t back = 1; !m_rawAtEnd && back <= 3 && back <= end - m_rawBegin; ++back) {
        const auto byte = static_cast<unsigned char>(data[end - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (length > back)
            limit = end - back;
        break;
    }
    if (!m_rawAtEnd && limit == end && end - m_rawBegin >= 3 &&
        (static_cast<unsigned char>(data[end - 1]) & 0xC0) == 0x80 &&
        (static_cast<unsigned char>(data[end - 2]) & 0xC0) == 0x80 &&
        (static_cast<unsigned char>(data[end - 3]) & 0xC0) == 0x80)
        limit = end - 3;  // three continuation bytes: the lead of a four-byte one may be before
    std::size_t at = m_rawBegin;
    std::size_t runStart = at;
    while (at < limit) {
        // Runs of ASCII eight bytes at a time.
        while (at + 8 <= limit) {
            std::uint64_t word;
            std::memcpy(&word, data + at, 8);
            if ((word & 0x8080808080808080ULL) != 0)
                break;
            at += 8;
        }
        if (at >= limit)
            break;
        const auto byte = static_cast<unsigned char>(data[at]);
        if (byte < 0x80) {
            ++at;
            continue;
        }
        const int length = utf8SequenceLength(std::string_view(data + at, end - at));
        if (length > 0) {
            at += static_cast<std::size_t>(length);
            continue;
        }
        put(data + runStart, at - runStart);
        noteChange();
        const long codePoint = windows1252CodePoint(byte);
        putCodePoint(codePoint < 0 ? byte : codePoint);
        runStart = ++at;
    }
    put(data + runStart, at - runStart);
    m_rawBegin = at;
}

void DeclaredEncodingInput::convertWithIconv()
{
    const auto descriptor = static_cast<iconv_t>(m_iconv);
    char* in = m_raw.get() + m_rawBegin;
    std::size_t inLeft = m_rawEnd - m_rawBegin;
    // Room is kept for one replacement behind what iconv writes.
    const std::size_t room = kConvertedBlock - 8;
    while (inLeft > 0) {
        char* out = m_converted.get() + m_convertedEnd;
        std::size_t outLeft = room - m_convertedEnd;
        const char* const outStart = out;
        const std::size_t result = ::iconv(descriptor, &in, &inLeft, &out, &outLeft);
        const auto produced = static_cast<std::size_t>(out - outStart);
        m_convertedEnd += produced;
        if (m_changes.count == 0)
            follow(outStart, produced);
        if (result != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG)
            break;
        if (errno == EINVAL && !m_rawAtEnd)
            break;  // a character cut at the end of the block: it comes whole with the next
        // A sequence that cannot be converted (or is cut short by the end of the file).
        noteChange();
        putCodePoint(kReplacement);
        const std::size_t skipped = errno == EINVAL ? inLeft : 1;
        in += skipped;
        inLeft -= skipped;
        if (m_convertedEnd >= room)
            break;
    }
    m_rawBegin = static_cast<std::size_t>(in - m_raw.get());
    if (m_rawAtEnd && m_rawBegin == m_rawEnd) {
        // The end of the text: an encoding with shift states returns to its initial one.
        char* out = m_converted.get() + m_convertedEnd;
        std::size_t outLeft = kConvertedBlock - m_convertedEnd;
        const char* const outStart = out;
        ::iconv(descriptor, nullptr, nullptr, &out, &outLeft);
        m_convertedEnd += static_cast<std::size_t>(out - outStart);
    }
}

}  // namespace delimora
