#pragma once
// The audio pump of an in-process set: each machine pushes its rendered samples into a source
// ring of its own (from its worker thread); a pump thread wakes every 5 ms, works out from real
// time how many samples are due, mixes every source and writes the mix to the audio output or to a
// sink. Each source waits for 15 ms of samples before it joins the mix. Owned by the set.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class SetAudioPump {
public:
    using Sink = std::function<void(const std::int16_t*, int)>;

    struct Source {
        std::vector<std::int16_t> ring;
        // One side writes each index; the other reads it with acquire order.
        std::atomic<std::uint64_t> writeIndex{0};
        std::atomic<std::uint64_t> readIndex{0};
        std::atomic<bool> muted{false};
        std::atomic<bool> primed{false};
        std::atomic<std::uint64_t> pushed{0};
        std::atomic<std::uint64_t> mixed{0};
        std::atomic<std::uint64_t> dropped{0};
        std::atomic<std::uint64_t> starved{0};

        std::uint64_t queued() const;
    };

    struct Stats {
        std::uint64_t pushed = 0, mixed = 0, dropped = 0, starved = 0;
    };

    static constexpr int kMaxSources = 16;
    static constexpr int kMaxBlock = 4096;

    Sink sink;

    explicit SetAudioPump(int rate);
    ~SetAudioPump();
    SetAudioPump(const SetAudioPump&) = delete;
    SetAudioPump& operator=(const SetAudioPump&) = delete;

    // Adds a source before the machines push; -1 when 16 exist.
    int addSource();
    void push(int source, const std::int16_t* samples, int count);
    void setSourceMuted(int source, bool muted);
    // False for a source that does not exist.
    bool sourceMuted(int source) const;
    Stats sourceStats(int source) const;

    void start(bool toDevice);
    // Ends the pump thread. Refused (false) on the pump thread itself, which cannot join itself.
    bool stop();
    bool running() const { return thread_.joinable(); }

    // Mixes n samples (at most 4096) of every source into out. The pump thread calls it once a
    // period; tests call it directly.
    void mix(std::int16_t* out, int n);

    int rate() const { return rate_; }
    int sourceCount() const { return sourceCount_.load(std::memory_order_acquire); }
    std::uint64_t mixedTotal() const { return mixedTotal_.load(std::memory_order_relaxed); }
    bool usesDevice() const { return useDevice_; }

private:
    void audioPump();

    int rate_;
    std::array<std::unique_ptr<Source>, kMaxSources> sources_;
    std::atomic<int> sourceCount_{0};
    std::thread thread_;
    // Written by the pump thread itself, so that stop can tell it is called from there without
    // touching the thread handle the GUI thread owns.
    std::atomic<std::thread::id> pumpId_{};
    std::atomic<bool> stopFlag_{false};
    bool useDevice_ = false;
    std::atomic<std::uint64_t> mixedTotal_{0};
    std::array<std::int32_t, kMaxBlock> mixBuf_{};
    std::array<std::int16_t, kMaxBlock> outBuf_{};
};
