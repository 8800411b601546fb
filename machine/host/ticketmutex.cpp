#include "machine/host/ticketmutex.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// About 100 microseconds of spinning on a current processor.
constexpr int kSpins = 4000;

void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

} // namespace

uint32_t TicketMutex::currentThreadId()
{
    static std::atomic<uint32_t> next{1};
    thread_local const uint32_t id = next.fetch_add(1, std::memory_order_relaxed);
    return id;
}

void TicketMutex::lock()
{
    const uint32_t self = currentThreadId();
    if (owner_.load(std::memory_order_relaxed) == self) {
        ++depth_;
        return;
    }
    std::unique_lock<std::mutex> g(mutex_);
    const uint64_t ticket = nextTicket_++;
    if (ticket != nowServing_) {
        // A machine's worker holds the lock for one short slice: a waiter that spins through it
        // keeps its processor and need not wait to be woken on a busy machine.
        g.unlock();
        for (int i = 0; i < kSpins && serving_.load(std::memory_order_acquire) != ticket; ++i)
            relax();
        g.lock();
        if (ticket != nowServing_) {
            ++waiters_;
            cv_.wait(g, [&] { return nowServing_ == ticket; });
            --waiters_;
        }
    }
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
}

void TicketMutex::unlock()
{
    if (depth_ > 1) {
        --depth_;
        return;
    }
    std::lock_guard<std::mutex> g(mutex_);
    depth_ = 0;
    owner_.store(0, std::memory_order_relaxed);
    ++nowServing_;
    serving_.store(nowServing_, std::memory_order_release);
    if (waiters_ != 0)
        cv_.notify_all();
}

uint64_t TicketMutex::nowServing()
{
    std::lock_guard<std::mutex> g(mutex_);
    return nowServing_;
}

uint64_t TicketMutex::nextTicket()
{
    std::lock_guard<std::mutex> g(mutex_);
    return nextTicket_;
}

uint32_t TicketMutex::waiters()
{
    std::lock_guard<std::mutex> g(mutex_);
    return waiters_;
}
