#include "machine/host/ticketmutex.h"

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
        ++waiters_;
        cv_.wait(g, [&] { return nowServing_ == ticket; });
        --waiters_;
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
