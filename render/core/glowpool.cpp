#include "render/core/glowpool.h"

#include "base/diagswitch.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace glow {

WorkerPool::WorkerPool(int threads)
{
    const int workers = std::max(threads, 1) - 1;
    threads_.reserve(static_cast<std::size_t>(workers));
    for (int i = 0; i < workers; ++i)
        threads_.emplace_back([this] { workerLoop(); });
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        ++generation_;
    }
    workPublished_.notify_all();
    for (auto& t : threads_)
        t.join();
}

int WorkerPool::claim(const std::function<void(int)>* job, int itemCount)
{
    int ran = 0;
    for (int i = next_.fetch_add(1); i < itemCount; i = next_.fetch_add(1)) {
        (*job)(i);
        ++ran;
    }
    return ran;
}

void WorkerPool::run(int count, const std::function<void(int)>& job)
{
    if (count <= 0)
        return;
    if (threads_.empty() || count == 1) {
        for (int i = 0; i < count; ++i)
            job(i);
        return;
    }
    {
        std::unique_lock lock(mutex_);
        // Workers of the previous job may still be booking their last items.
        workFinished_.wait(lock, [this] { return busyWorkers_ == 0; });
        job_ = &job;
        itemCount_ = count;
        doneCount_ = 0;
        next_.store(0);
        ++generation_;
    }
    workPublished_.notify_all();
    const int ran = claim(&job, count);
    std::unique_lock lock(mutex_);
    doneCount_ += ran;
    workFinished_.wait(lock, [this, count] { return doneCount_ == count && busyWorkers_ == 0; });
    job_ = nullptr;
}

void WorkerPool::workerLoop()
{
    std::uint64_t served = 0;
    for (;;) {
        std::unique_lock lock(mutex_);
        workPublished_.wait(lock, [this, served] { return stop_ || generation_ != served; });
        if (stop_)
            return;
        served = generation_;
        const std::function<void(int)>* job = job_;
        const int itemCount = itemCount_;
        ++busyWorkers_;
        lock.unlock();
        // A worker that wakes after its job has been finished finds no item left and never
        // touches the (then stale) job.
        const int ran = job ? claim(job, itemCount) : 0;
        lock.lock();
        doneCount_ += ran;
        --busyWorkers_;
        lock.unlock();
        workFinished_.notify_all();
    }
}

int WorkerPool::configuredThreads(unsigned hardwareThreads, const std::optional<std::string>& variable)
{
    long long total = hardwareThreads / 2;
    if (variable) {
        const std::string& s = *variable;
        std::size_t i = 0;
        bool negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            negative = s[i++] == '-';
        long long v = 0;
        bool digits = i < s.size();
        for (; i < s.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(s[i]))) {
                digits = false;
                break;
            }
            v = std::min(v * 10 + (s[i] - '0'), static_cast<long long>(INT_MAX));
        }
        total = digits ? (negative ? -v : v) : 0;
    }
    return static_cast<int>(std::clamp(total, 1LL, 8LL));
}

WorkerPool& WorkerPool::process()
{
    // Destroyed at process exit, which stops and joins the workers.
    static WorkerPool pool(
        configuredThreads(std::thread::hardware_concurrency(), vorn::environmentText("TAMB_GLASS_THREADS")));
    return pool;
}

} // namespace glow
