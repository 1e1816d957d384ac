#include "convert/xmlwriter.h"

#include "convert/stepfailure.h"
#include "platform/filesystem.h"

#include <cstring>
#include <exception>
#include <utility>

namespace delimora {

namespace {

template <typename Operation> void asWriteStep(Operation&& operation)
{
    try {
        operation();
    } catch (const StepFailure&) {
        throw;
    } catch (const Failure& failure) {
        throw StepFailure(failure, kWriteStep);
    }
}

}  // namespace

XmlWriter::XmlWriter()
    : m_buffers{std::unique_ptr<char[]>(new char[kCapacity]), nullptr}
    , m_buffer(m_buffers[0].get())
{
}

XmlWriter::~XmlWriter()
{
    abandon();
}

void XmlWriter::start(OutputFile& output)
{
    abandon();
    m_output = &output;
    m_used = 0;
    m_flushes = 0;
}

void XmlWriter::append(std::string_view text)
{
    if (text.size() > kCapacity - m_used) {
        flush();
        if (text.size() > kCapacity) {
            waitForHelper();
            asWriteStep([&] { m_output->write(text); });
            return;
        }
    }
    std::memcpy(m_buffer + m_used, text.data(), text.size());
    m_used += text.size();
}

void XmlWriter::waitForHelper()
{
    if (!*m_helper)
        return;
    if (const std::exception_ptr failure = (*m_helper)->wait())
        asWriteStep([&] { std::rethrow_exception(failure); });
}

void XmlWriter::flush()
{
    if (m_used == 0)
        return;
    // The first buffer of a file is written at once: most files fit in it, and for them a
    // second thread would only cost. From the second on, the helper writes.
    if (++m_flushes == 1) {
        asWriteStep([&] { m_output->write(std::string_view(m_buffer, m_used)); });
        m_used = 0;
        return;
    }
    if (!*m_helper)
        *m_helper = std::make_unique<IoThread>();
    // The piece's failure is tagged here: whoever waits next may be the reader.
    (*m_helper)->start([output = m_output, piece = std::string_view(m_buffer, m_used)] {
        asWriteStep([&] { output->write(piece); });
    });
    m_used = 0;
    m_current = (m_current + 1) % kBuffers;
    if (!m_buffers[m_current])
        m_buffers[m_current].reset(new char[kCapacity]);
    m_buffer = m_buffers[m_current].get();
    // The next buffer was handed over kBuffers pieces ago: wait until that piece is written.
    if (const std::exception_ptr failure = (*m_helper)->wait(kBuffers - 1))
        asWriteStep([&] { std::rethrow_exception(failure); });
}

void XmlWriter::finish()
{
    flush();
    waitForHelper();
}

void XmlWriter::abandon() noexcept
{
    if (*m_helper)
        (*m_helper)->wait();
}

char* XmlWriter::reserve(std::size_t size)
{
    if (size > kCapacity - m_used)
        flush();
    return m_buffer + m_used;
}

}  // namespace delimora
