#pragma once

// The output side of the transformation: a large buffer in front of the output file, value
// escaping from a 256-entry table, and the writer of one row that splits, checks and escapes a
// line in a single pass.

#include "convert/iothread.h"
#include "convert/xmltext.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace delimora {

class OutputFile;

// Places where the run may handle events. Passing one costs a decrement; every so many passes
// expired() runs.
class YieldPlaces {
public:
    virtual ~YieldPlaces() = default;
    void pass()
    {
        if (--m_countdown <= 0)
            expired();
    }
    // Passes `count` places at once when that reaches no pause; false (nothing passed) if not.
    bool passMany(int count)
    {
        if (m_countdown <= count)
            return false;
        m_countdown -= count;
        return true;
    }

protected:
    virtual void expired() = 0;
    int m_countdown = 1;
};

// Collects the document and hands it to the output file in large pieces. Write failures are
// reported as failures of the writing step.
//
// A document larger than one buffer is written by a helper thread while the next buffer fills,
// so that generating the text and the system's copying of it overlap. The thread only ever
// calls OutputFile::write, one piece at a time; everything else stays on the caller's thread.
class XmlWriter {
public:
    static constexpr std::size_t kCapacity = 1 << 19;

    XmlWriter();
    ~XmlWriter();
    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;

    // The helper thread to use, created when first needed and shared with the reader.
    void shareHelper(std::unique_ptr<IoThread>& helper) { m_helper = &helper; }

    void start(OutputFile& output);
    void append(std::string_view text);
    // Hands the buffer to the output file.
    void flush();
    // Flushes and waits until the output file has everything.
    void finish();
    // Waits until the output file is no longer being written, ignoring any failure; call it
    // before an output file that is given up is destroyed.
    void abandon() noexcept;

    // Room for `size` bytes written straight into the buffer, then handed back with the end.
    char* reserve(std::size_t size);
    void commit(char* end) { m_used = static_cast<std::size_t>(end - m_buffer); }

private:
    void waitForHelper();

    // While the helper writes some buffers, the next one fills.
    static constexpr int kBuffers = 3;
    std::unique_ptr<char[]> m_buffers[kBuffers];  // not zero-filled: a small file touches only what it uses
    int m_current = 0;
    char* m_buffer;
    std::size_t m_used = 0;
    OutputFile* m_output = nullptr;
    int m_flushes = 0;  // of the current file
    std::unique_ptr<IoThread> m_ownHelper;
    std::unique_ptr<IoThread>* m_helper = &m_ownHelper;
};

// Writes the rows of one document. For each line: the row's opening, one element per column
// holding the line's next field (escaped; empty once the fields run out), the row's closing.
class RowWriter {
public:
    // `columnNames` are valid XML names; tags and separator in the document's encoding.
    void prepare(const std::vector<std::string>& columnNames, const std::string& rowTag,
                 std::string separator, TextEncoding encoding);

    // False when the line is not valid UTF-8 in a UTF-8 document; the document is then dropped.
    // The line must be followed by LineReader::kLineSlack readable bytes, as LineReader's are.
    bool write(XmlWriter& writer, std::string_view line, bool rowTags, YieldPlaces& places);

private:
    // A piece of markup, stored with room behind it so that short ones copy in one fixed move.
    struct Piece {
        std::size_t offset;
        std::size_t size;
    };
    static constexpr std::size_t kPadding = 32;

    std::size_t addPiece(const std::string& text);
    bool writeLong(XmlWriter& writer, std::string_view line, bool rowTags, YieldPlaces& places);

    TextEncoding m_encoding = TextEncoding::Utf8;
    std::string m_separator;
    std::array<unsigned char, 256> m_table{};  // escapes, and the separator when it is one byte
    bool m_singleByteSeparator = false;
    unsigned char m_separatorByte = 0;
    std::vector<char> m_markup;
    std::vector<std::uint64_t> m_special;  // per byte of a line: needs a look
    // For each layout (0: no row tags, 1: row tags): the opening before the first field, the
    // closing of one element with the opening of the next between fields, the closing after.
    std::vector<Piece> m_pieces[2];
    std::size_t m_markupPerRow[2] = {0, 0};
};

}  // namespace delimora
