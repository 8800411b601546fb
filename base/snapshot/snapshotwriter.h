#pragma once
// SnapshotWriter: the process's one background writer of snapshot files. A machine hands it a
// captured image and runs on while the image is encoded and written through a temporary file
// on the worker thread. The queue holds at most one job per path: a newer image for a path still
// waiting takes the older one's place. The program (and every test that queues) ends with
// shutdown(), which writes what is queued and stops the worker; no static destructor does it.
// It also writes plain files (a RAM image) for a caller that must not wait on the disk.
#include "base/snapshot/snapshotfile.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class SnapshotWriter {
public:
    struct Job {
        std::string path;
        SnapshotImage image;
        // A plain file's bytes, written as they are instead of the image.
        std::optional<std::string> file;
    };

    SnapshotWriter() = default;
    virtual ~SnapshotWriter();
    SnapshotWriter(const SnapshotWriter&) = delete;
    SnapshotWriter& operator=(const SnapshotWriter&) = delete;

    // The process-wide writer; built on first use and never destroyed (see shutdown).
    static SnapshotWriter& instance();

    // Moves the image into a job for the path (the caller's image is left empty). Without a
    // worker (none could be started, or the writer was shut down) the job is written here, on
    // the calling thread, before this returns.
    void enqueue(const std::string& path, SnapshotImage& image);
    // The same for a plain file: the bytes replace the file at path whole (temporary file, then
    // rename). A failed write is an error-log line.
    void enqueueFile(const std::string& path, std::string bytes);
    // Returns when no job for the path is queued or being written.
    void waitIdle(const std::string& path);
    // Returns when nothing is queued and nothing is being written.
    void waitIdle();
    // Writes every queued job, then stops the worker. Later jobs are written synchronously.
    void shutdown();
    // Whether a worker thread runs (for the tests of a writer that could not start one).
    bool hasWorker();

    // Encodes and writes one job; false after printing "[STATE] snapshot not saved: ...".
    static bool writeJob(const Job& job);

protected:
    // Starts the worker thread; false when the system refuses a new thread.
    virtual bool startWorker();
    // Writes one job (writeJob); called without the mutex held.
    virtual bool write(const Job& job) { return writeJob(job); }
    void threadMain();

private:
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable idle_;
    std::thread worker_;
    bool started_ = false;
    bool stop_ = false;
    std::deque<Job> queue_;
    // Paths being written now: the worker's job, and jobs written by callers without a worker.
    std::vector<std::string> writing_;
    bool isWriting(const std::string& path) const;
    void enqueueJob(Job job);
    void doneWriting(const std::string& path);
};
