#pragma once
// Fair, recursive lock of one machine of an in-process set: threads get in strictly in the order
// they drew their tickets, and the owner may enter again. Lives in the machine's worker; the
// worker holds it for a whole run slice, windows for each call they make.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class TicketMutex {
public:
    TicketMutex() = default;
    TicketMutex(const TicketMutex&) = delete;
    TicketMutex& operator=(const TicketMutex&) = delete;

    void lock();
    void unlock(); // only by the owner, once per lock

    // Non-zero id of the calling thread, unique among live threads.
    static uint32_t currentThreadId();

    // Views for checks and diagnostics.
    uint32_t owner() const { return owner_.load(std::memory_order_relaxed); }
    uint32_t depth() const { return depth_; } // meaningful to the owner
    uint64_t nowServing();
    uint64_t nextTicket();
    uint32_t waiters();

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    uint64_t nextTicket_ = 0;
    uint64_t nowServing_ = 0;
    // nowServing_ for the short spin a waiter makes before it sleeps; written under mutex_.
    std::atomic<uint64_t> serving_{0};
    std::atomic<uint32_t> owner_{0};
    uint32_t depth_ = 0;
    uint32_t waiters_ = 0;
};

// Holds a TicketMutex for a scope; releases it also when the scope ends by an exception.
class TicketLock {
public:
    explicit TicketLock(TicketMutex& m) : m_(m) { m_.lock(); }
    ~TicketLock() { m_.unlock(); }
    TicketLock(const TicketLock&) = delete;
    TicketLock& operator=(const TicketLock&) = delete;

private:
    TicketMutex& m_;
};
