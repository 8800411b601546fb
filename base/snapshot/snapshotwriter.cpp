#include "base/snapshot/snapshotwriter.h"

#include "base/errorlog.h"
#include "base/files.h"

#include <cstdio>
#include <system_error>
#include <vector>

SnapshotWriter::~SnapshotWriter()
{
    shutdown();
}

SnapshotWriter& SnapshotWriter::instance()
{
    // Leaked on purpose: the worker is stopped by shutdown() while the program still runs,
    // never by a destructor racing other statics at exit.
    static SnapshotWriter* writer = new SnapshotWriter;
    return *writer;
}

bool SnapshotWriter::startWorker()
{
    try {
        worker_ = std::thread([this] { threadMain(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool SnapshotWriter::writeJob(const Job& job)
{
    if (job.file) {
        if (vorn::writeFileAtomic(job.path, *job.file))
            return true;
        vorn::logError("cannot write " + job.path);
        return false;
    }
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!writeSnapshot(job.image, bytes))
        error = "the snapshot could not be encoded";
    else if (!writeFileReplacing(job.path, bytes, error, false) && error.empty())
        error = "cannot replace " + job.path;
    if (error.empty())
        return true;
    std::fprintf(stderr, "[STATE] snapshot not saved: %s\n", error.c_str());
    std::fflush(stderr);
    return false;
}

void SnapshotWriter::enqueue(const std::string& path, SnapshotImage& image)
{
    enqueueJob(Job{path, std::move(image), std::nullopt});
    image = SnapshotImage{};
}

void SnapshotWriter::enqueueFile(const std::string& path, std::string bytes)
{
    enqueueJob(Job{path, SnapshotImage{}, std::move(bytes)});
}

void SnapshotWriter::enqueueJob(Job job)
{
    const std::string& path = job.path;
    std::unique_lock lock(mutex_);
    if (!started_ && !stop_) {
        started_ = true;
        if (!startWorker())
            stop_ = true; // no thread: every job is written by the caller from now on
    }
    // A job of the same path still queued takes the new image in its place (the worker drains
    // the whole queue before it stops, so this holds while it shuts down as well).
    for (Job& j : queue_) {
        if (j.path == path) {
            j = std::move(job);
            work_.notify_one();
            return;
        }
    }
    if (stop_) {
        // Written in the caller's turn, but after a job of the same path being written now.
        idle_.wait(lock, [&] { return !isWriting(path); });
        const std::string written = path;
        writing_.push_back(written);
        lock.unlock();
        write(job);
        lock.lock();
        doneWriting(written);
        return;
    }
    queue_.push_back(std::move(job));
    work_.notify_one();
}

void SnapshotWriter::threadMain()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        while (queue_.empty()) {
            if (stop_)
                return;
            work_.wait(lock);
        }
        Job job = std::move(queue_.front());
        queue_.pop_front();
        writing_.push_back(job.path);
        lock.unlock();
        write(job);
        lock.lock();
        doneWriting(job.path);
    }
}

bool SnapshotWriter::isWriting(const std::string& path) const
{
    for (const std::string& p : writing_)
        if (p == path)
            return true;
    return false;
}

void SnapshotWriter::doneWriting(const std::string& path)
{
    for (auto it = writing_.begin(); it != writing_.end(); ++it) {
        if (*it == path) {
            writing_.erase(it);
            break;
        }
    }
    idle_.notify_all();
}

void SnapshotWriter::waitIdle(const std::string& path)
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] {
        if (isWriting(path))
            return false;
        for (const Job& j : queue_)
            if (j.path == path)
                return false;
        return true;
    });
}

void SnapshotWriter::waitIdle()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return writing_.empty() && queue_.empty(); });
}

void SnapshotWriter::shutdown()
{
    std::thread worker;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        worker = std::move(worker_);
    }
    work_.notify_all();
    if (worker.joinable())
        worker.join();
}

bool SnapshotWriter::hasWorker()
{
    std::lock_guard lock(mutex_);
    return worker_.joinable();
}
