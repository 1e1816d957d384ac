#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace delimora {

// A thread that runs pieces of file input and output one at a time, so that the system's
// copying overlaps the conversion. Whoever hands it work waits for it before touching what the
// work uses; a failure of the work is handed back by wait().
class IoThread {
public:
    IoThread();
    ~IoThread();
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    // Queues `work` and returns its number; pieces of work run one after another, in the order
    // given. Once one fails, the rest are dropped.
    std::uint64_t start(std::function<void()> work);
    // Waits until at most `pending` pieces of work are left, or until piece `number` is done;
    // the failure of the work, if any (each failure is handed out once).
    std::exception_ptr wait(std::size_t pending = 0);
    std::exception_ptr waitFor(std::uint64_t number);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_work;
    std::uint64_t m_started = 0;
    std::uint64_t m_done = 0;
    bool m_stopping = false;
    std::exception_ptr m_failure;
    std::thread m_thread;  // last: it starts once everything above exists
};

}  // namespace delimora
