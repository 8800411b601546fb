// The background snapshot writer: one job per waiting path, waits for one path or for all, every
// job written at shutdown, a failed write reported with the old file kept, and the synchronous
// writes of a writer that cannot start its thread.
#include "base/snapshot/snapshotfile.h"
#include "base/snapshot/snapshotwriter.h"
#include "base/testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

SnapshotImage writerImage(const std::string& tag, std::size_t dataBytes = 16)
{
    SnapshotImage image;
    image.setMeta("format", "1");
    image.setMeta("tag", tag);
    image.data.assign(dataBytes, static_cast<std::uint8_t>(tag.size()));
    return image;
}

std::string writerTagOf(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    if (!readFileBytes(path, bytes))
        return "(none)";
    SnapshotImage image;
    std::string error;
    if (!readSnapshot(bytes, image, error))
        return "(damaged: " + error + ")";
    return image.metaValue("tag");
}

// A writer whose jobs of one path wait at a gate before they are written, so that a test decides
// what is queued while the worker is busy; it counts the writes of each path.
class GatedWriter : public SnapshotWriter {
public:
    explicit GatedWriter(std::string gated) : gatedPath(std::move(gated)) {}
    ~GatedWriter() override
    {
        open();
        shutdown();
    }
    void open()
    {
        std::lock_guard lock(m);
        gateOpen = true;
        cv.notify_all();
    }
    // Returns once the worker has taken the gated job and waits at the gate.
    void waitAtGate()
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return atGate; });
    }
    int writesOf(const std::string& path)
    {
        std::lock_guard lock(m);
        return writes[path];
    }

protected:
    bool write(const Job& job) override
    {
        {
            std::unique_lock lock(m);
            if (job.path == gatedPath) {
                atGate = true;
                cv.notify_all();
                cv.wait(lock, [&] { return gateOpen; });
            }
            ++writes[job.path];
        }
        return SnapshotWriter::write(job);
    }

private:
    std::string gatedPath;
    std::mutex m;
    std::condition_variable cv;
    bool gateOpen = false, atGate = false;
    std::map<std::string, int> writes;
};

} // namespace

TEST(SnapshotWriter, ImagesForAWaitingPathAreWrittenOnceWithTheLast)
{
    testsupport::TempDir dir;
    const std::string busy = dir.file("busy.qsnap"), club = dir.file("club.qsnap"),
                      idle = dir.file("idle.qsnap");
    GatedWriter w(busy);
    SnapshotImage first = writerImage("busy");
    w.enqueue(busy, first);
    EXPECT_TRUE(first.data.empty()) << "the image moved into the writer";
    w.waitAtGate();
    for (const char* tag : {"a", "bb", "ccc"}) {
        SnapshotImage image = writerImage(tag);
        w.enqueue(club, image);
    }
    // A path with no job: the wait returns at once while the worker is held on another path.
    w.waitIdle(idle);
    EXPECT_FALSE(std::filesystem::exists(club)) << "still queued behind the busy job";
    w.open();
    w.waitIdle(club);
    EXPECT_EQ(writerTagOf(club), "ccc");
    EXPECT_EQ(w.writesOf(club), 1);
    w.waitIdle();
    EXPECT_EQ(writerTagOf(busy), "busy");
}

TEST(SnapshotWriter, AnImageForThePathBeingWrittenIsASecondWriteAfterIt)
{
    testsupport::TempDir dir;
    const std::string club = dir.file("club.qsnap");
    GatedWriter w(club);
    SnapshotImage first = writerImage("first");
    w.enqueue(club, first);
    w.waitAtGate();
    SnapshotImage second = writerImage("second");
    w.enqueue(club, second);
    w.open();
    w.waitIdle(club);
    EXPECT_EQ(w.writesOf(club), 2);
    EXPECT_EQ(writerTagOf(club), "second");
}

TEST(SnapshotWriter, ShutdownWritesEveryQueuedJobFirst)
{
    testsupport::TempDir dir;
    std::vector<std::string> paths;
    {
        SnapshotWriter w;
        for (int i = 0; i < 12; ++i) {
            paths.push_back(dir.file("m" + std::to_string(i) + ".qsnap"));
            SnapshotImage image = writerImage("job" + std::to_string(i), 1u << 20);
            w.enqueue(paths.back(), image);
        }
        w.shutdown();
        EXPECT_FALSE(w.hasWorker());
        // After shutdown a job is written in the caller's turn.
        SnapshotImage late = writerImage("late");
        w.enqueue(dir.file("late.qsnap"), late);
        EXPECT_EQ(writerTagOf(dir.file("late.qsnap")), "late");
    }
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(writerTagOf(paths[static_cast<std::size_t>(i)]), "job" + std::to_string(i));
}

TEST(SnapshotWriter, AFailedWritePrintsItsLineKeepsWhatWasThereAndTheNextJobIsWritten)
{
    testsupport::TempDir dir;
    const std::string good = dir.file("good.qsnap");
    // A path inside a folder that does not exist cannot be created; a path that is a folder with
    // a file in it cannot be replaced, not even by an administrator.
    const std::string missingFolder = dir.file("no such folder/x.qsnap");
    const std::string occupied = dir.file("occupied.qsnap");
    std::filesystem::create_directory(occupied);
    std::ofstream(occupied + "/inside") << "kept";

    testing::internal::CaptureStderr();
    SnapshotWriter w;
    SnapshotImage a = writerImage("lost"), b = writerImage("new"), c = writerImage("also lost");
    w.enqueue(missingFolder, a);
    w.enqueue(occupied, c);
    w.enqueue(good, b);
    w.waitIdle();
    w.shutdown();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[STATE] snapshot not saved: cannot replace " + missingFolder + "\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("[STATE] snapshot not saved: cannot replace " + occupied + "\n"), std::string::npos)
        << err;
    EXPECT_EQ(writerTagOf(good), "new");
    EXPECT_FALSE(std::filesystem::exists(missingFolder));
    EXPECT_TRUE(std::filesystem::is_directory(occupied));
    std::ifstream in(occupied + "/inside");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "kept");
    // No temporary is left beside the targets.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

namespace {

class ThreadlessWriter : public SnapshotWriter {
public:
    ~ThreadlessWriter() override { shutdown(); }

protected:
    bool startWorker() override { return false; }
};

} // namespace

TEST(SnapshotWriter, AWriterThatCannotStartItsThreadWritesInTheCallersTurn)
{
    testsupport::TempDir dir;
    ThreadlessWriter w;
    for (const char* tag : {"one", "two"}) {
        SCOPED_TRACE(tag);
        SnapshotImage image = writerImage(tag);
        w.enqueue(dir.file("m.qsnap"), image);
        EXPECT_TRUE(image.data.empty());
        // Written before enqueue returned: no wait needed.
        EXPECT_EQ(writerTagOf(dir.file("m.qsnap")), tag);
    }
    EXPECT_FALSE(w.hasWorker());
}

TEST(SnapshotWriter, WaitersForDifferentPathsWaitTogether)
{
    testsupport::TempDir dir;
    SnapshotWriter w;
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) {
        paths.push_back(dir.file("p" + std::to_string(i) + ".qsnap"));
        SnapshotImage image = writerImage("w" + std::to_string(i), 4u << 20);
        w.enqueue(paths.back(), image);
    }
    std::atomic<int> seen{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&, i] {
            w.waitIdle(paths[static_cast<std::size_t>(i)]);
            if (writerTagOf(paths[static_cast<std::size_t>(i)]) == "w" + std::to_string(i))
                ++seen;
        });
    }
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(seen.load(), 4);
    w.shutdown();
}
