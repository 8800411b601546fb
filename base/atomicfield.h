#pragma once
// A field of a record that two threads share, each access atomic on its own. The record stays
// copyable (a copy reads and writes field by field), so it can still be reset by assignment.
#include <atomic>

namespace vorn {

template <typename T> class AtomicField {
public:
    constexpr AtomicField(T value = T()) noexcept : value_(value) {}
    AtomicField(const AtomicField& other) noexcept : value_(other.load()) {}
    AtomicField& operator=(const AtomicField& other) noexcept
    {
        store(other.load());
        return *this;
    }
    AtomicField& operator=(T value) noexcept
    {
        store(value);
        return *this;
    }
    operator T() const noexcept { return load(); }
    T load() const noexcept { return value_.load(std::memory_order_acquire); }
    void store(T value) noexcept { value_.store(value, std::memory_order_release); }
    // Takes the value and leaves next in its place in one step, so nothing added between a read
    // and a reset is lost.
    T exchange(T next) noexcept { return value_.exchange(next, std::memory_order_acq_rel); }
    AtomicField& operator+=(T d) noexcept
    {
        value_.fetch_add(d, std::memory_order_acq_rel);
        return *this;
    }
    AtomicField& operator-=(T d) noexcept
    {
        value_.fetch_sub(d, std::memory_order_acq_rel);
        return *this;
    }

private:
    std::atomic<T> value_;
};

} // namespace vorn
