#include "convert/iothread.h"

#include <utility>

namespace delimora {

IoThread::IoThread()
    : m_thread([this] { run(); })
{
}

IoThread::~IoThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void IoThread::start(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        m_work = std::move(work);
        m_pending = true;
    }
    m_changed.notify_all();
}

std::exception_ptr IoThread::wait()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_pending; });
    return std::exchange(m_failure, nullptr);
}

void IoThread::run()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, [this] { return m_pending || m_stopping; });
        if (!m_pending)
            return;
        std::function<void()> work = std::move(m_work);
        lock.unlock();
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        m_failure = failure;
        m_pending = false;
        m_changed.notify_all();
    }
}

}  // namespace delimora
