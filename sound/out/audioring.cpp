/*
 * Passes samples between two threads through a circular buffer with a write index and a read
 * index. Equal indices mean empty, so one slot stays unused to tell a full ring from an empty one.
 * Reading starts in a refill state and falls back to it whenever the ring runs dry, which trades
 * one longer silence for repeated short gaps.
 */
#include "sound/out/audioring.h"

#include <algorithm>
#include <cstring>

std::atomic<std::uint32_t> AudioRing::underruns_{0};

void AudioRing::reset(std::size_t size, int rate)
{
    ring_.assign(size, 0);
    rate_ = rate;
    writeIndex_.store(0, std::memory_order_relaxed);
    readIndex_.store(0, std::memory_order_relaxed);
    refilling_.store(true, std::memory_order_release);
}

void AudioRing::release()
{
    ring_.clear();
    ring_.shrink_to_fit();
    writeIndex_.store(0, std::memory_order_relaxed);
    readIndex_.store(0, std::memory_order_relaxed);
}

std::uint64_t AudioRing::queued() const
{
    const std::uint64_t size = ring_.size();
    if (size == 0)
        return 0;
    const std::uint64_t w = writeIndex_.load(std::memory_order_acquire);
    const std::uint64_t r = readIndex_.load(std::memory_order_acquire);
    // Adding size before subtracting keeps the unsigned result right after a wrap: size 12000,
    // write 100, read 11900 gives 200.
    return (w + size - r) % size;
}

int AudioRing::write(const std::int16_t* samples, int count, std::uint64_t cap)
{
    const std::uint64_t size = ring_.size();
    if (!samples || count <= 0 || size == 0)
        return 0;
    std::uint64_t w = writeIndex_.load(std::memory_order_relaxed);
    const std::uint64_t r = readIndex_.load(std::memory_order_acquire);
    const std::uint64_t queuedNow = (w + size - r) % size;
    if (queuedNow >= cap)
        return 0;
    const std::uint64_t room = std::min<std::uint64_t>(static_cast<std::uint64_t>(count), cap - queuedNow);
    int written = 0;
    for (std::uint64_t i = 0; i < room; ++i) {
        const std::uint64_t next = (w + 1) % size;
        // Filling the last slot would make the indices equal and the full ring would look empty.
        if (next == r)
            break;
        ring_[w] = samples[i];
        w = next;
        ++written;
    }
    // Published after the samples are stored, so a reader that acquires this index also sees the
    // data below it.
    writeIndex_.store(w, std::memory_order_release);
    return written;
}

void AudioRing::read(std::int16_t* out, int frames)
{
    if (frames <= 0)
        return;
    const std::uint64_t size = ring_.size();
    if (size == 0) {
        std::memset(out, 0, static_cast<std::size_t>(frames) * sizeof(std::int16_t));
        return;
    }
    const std::uint64_t w = writeIndex_.load(std::memory_order_acquire);
    std::uint64_t r = readIndex_.load(std::memory_order_relaxed);
    if (refilling_.load(std::memory_order_relaxed)) {
        // 40 ms of samples, 1920 at 48000 Hz; a producer cap below this would keep the ring silent
        // for good.
        const std::uint64_t threshold = static_cast<std::uint64_t>(rate_) * 40 / 1000;
        if ((w + size - r) % size < threshold) {
            std::memset(out, 0, static_cast<std::size_t>(frames) * sizeof(std::int16_t));
            return;
        }
        refilling_.store(false, std::memory_order_relaxed);
    }
    for (int i = 0; i < frames; ++i) {
        if (r == w) {
            std::memset(out + i, 0, static_cast<std::size_t>(frames - i) * sizeof(std::int16_t));
            // Later silent calls return in the refill branch above, so one dry spell counts as one
            // underrun however long it lasts.
            refilling_.store(true, std::memory_order_relaxed);
            underruns_.fetch_add(1, std::memory_order_relaxed);
            break;
        }
        out[i] = ring_[r];
        r = (r + 1) % size;
    }
    readIndex_.store(r, std::memory_order_release);
}
