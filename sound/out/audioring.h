#pragma once
// The sample ring between one producer thread and the audio device's callback thread. Each side
// writes only its own index and publishes it with a release store; the callback never allocates,
// locks or waits. Owned by the audio output (one per open device).
#include <atomic>
#include <cstdint>
#include <vector>

class AudioRing {
public:
    // Allocates size zero samples and starts in the refill state. Not safe while either side runs.
    void reset(std::size_t size, int rate);
    void release();

    // Producer: writes at most cap - queued samples (nothing when queued >= cap), stopping early
    // when the ring is full. Returns the samples queued.
    int write(const std::int16_t* samples, int count, std::uint64_t cap);

    // Consumer (the device callback): fills out with frames samples, silence while refilling.
    void read(std::int16_t* out, int frames);

    std::uint64_t queued() const;
    std::size_t size() const { return ring_.size(); }
    int rate() const { return rate_; }
    bool refilling() const { return refilling_.load(std::memory_order_acquire); }
    std::uint32_t underruns() const { return underruns_.load(std::memory_order_relaxed); }

private:
    std::vector<std::int16_t> ring_;
    int rate_ = 0;
    std::atomic<std::uint64_t> writeIndex_{0};
    std::atomic<std::uint64_t> readIndex_{0};
    std::atomic<bool> refilling_{true};
    // Counted over the process, across reopenings.
    static std::atomic<std::uint32_t> underruns_;
};
