#pragma once

// The output side of the transformation: a large buffer in front of the output file.

#include "convert/iothread.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace delimora {

class OutputFile;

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

}  // namespace delimora
