#pragma once
// The glass lighting's worker pool: a fixed set of threads that, together with the calling
// thread, run the items of one job at a time. Items are handed out through an atomic index, so
// fast threads take more of them. One pool serves the whole process (made on first use, joined at
// exit); tests and benchmarks may make pools of their own.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace glow {

class WorkerPool {
public:
    // threads is the total count, the calling thread included; below 1 counts as 1.
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Calls job(0) .. job(count - 1), each exactly once, on the workers and the calling thread;
    // returns when every call has returned. One job at a time: callers must not overlap.
    void run(int count, const std::function<void(int)>& job);

    // Total thread count, the calling thread included.
    int threadCount() const { return static_cast<int>(threads_.size()) + 1; }

    // The process-wide pool, sized from the hardware and TAMB_GLASS_THREADS on first use.
    static WorkerPool& process();

    // Total thread count from the hardware thread count and the variable's text (absent: half
    // the hardware threads; not a number: 0), clamped to 1..8.
    static int configuredThreads(unsigned hardwareThreads, const std::optional<std::string>& variable);

private:
    void workerLoop();
    // Claims items until none is left; returns how many this thread ran.
    int claim(const std::function<void(int)>* job, int itemCount);

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable workPublished_;
    std::condition_variable workFinished_;
    const std::function<void(int)>* job_ = nullptr;
    int itemCount_ = 0;
    int doneCount_ = 0;
    int busyWorkers_ = 0;
    std::atomic<int> next_{0};
    std::uint64_t generation_ = 0;
    bool stop_ = false;
};

} // namespace glow
