#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace delimora {

// A thread that runs one piece of file input or output at a time, so that the system's copying
// overlaps the conversion. Whoever hands it work waits for it before touching what the work
// uses; a failure of the work is handed back by wait().
class IoThread {
public:
    IoThread();
    ~IoThread();
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    // Starts `work`; the previous work must have been waited for.
    void start(std::function<void()> work);
    // Waits until the work in hand is done; its failure, if any.
    std::exception_ptr wait();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_work;
    bool m_pending = false;
    bool m_stopping = false;
    std::exception_ptr m_failure;
    std::thread m_thread;  // last: it starts once everything above exists
};

}  // namespace delimora
