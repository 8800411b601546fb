// Writing a snapshot file never leaves a torn target: a failed write keeps the old file, and a
// writer killed at any point leaves either the old or the new file.
#include "base/snapshot/snapshotfile.h"
#include "base/testsupport/tempdir.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using Bytes = std::vector<std::uint8_t>;
using testsupport::TempDir;

namespace {

Bytes snapshotOf(std::uint32_t seed, std::size_t size)
{
    SnapshotImage image;
    image.setMeta("seed", std::to_string(seed));
    image.schm = "ram u8 0 " + std::to_string(size) + "\n";
    image.data.resize(size);
    std::mt19937 rng(seed);
    for (auto& b : image.data)
        b = static_cast<std::uint8_t>(rng());
    Bytes file;
    EXPECT_TRUE(writeSnapshot(image, file));
    return file;
}

std::size_t entriesIn(const std::string& folder)
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

} // namespace

TEST(SnapshotReplace, WritesAndReplaces)
{
    TempDir dir;
    const std::string target = dir.file("a.gam.qsnap");
    std::string error;
    const Bytes first = snapshotOf(1, 1000), second = snapshotOf(2, 3000);
    ASSERT_TRUE(writeFileReplacing(target, first, error)) << error;
    ASSERT_TRUE(writeFileReplacing(target, second, error)) << error;
    Bytes back;
    ASSERT_TRUE(readFileBytes(target, back));
    EXPECT_EQ(back, second);
    EXPECT_EQ(entriesIn(dir.path()), 1u);
    EXPECT_FALSE(readFileBytes(dir.file("missing"), back));
    EXPECT_TRUE(back.empty());
}

TEST(SnapshotReplace, FailedReplaceKeepsTheOldTarget)
{
    TempDir dir;
    const Bytes old = snapshotOf(1, 100), fresh = snapshotOf(2, 200000);
    std::string error;

    // The target is a folder with something in it: the rename cannot replace it.
    const std::string folder = dir.file("taken.qsnap");
    std::filesystem::create_directory(folder);
    std::filesystem::create_directory(folder + "/inside");
    EXPECT_FALSE(writeFileReplacing(folder, fresh, error));
    EXPECT_EQ(error, "cannot replace " + folder);
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/inside"));

    // The folder does not exist.
    error.clear();
    EXPECT_FALSE(writeFileReplacing(dir.file("no/such/folder.qsnap"), fresh, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(entriesIn(dir.path()), 1u); // the folder above, no temporary file

    // The disk fills up halfway: a child process limited to 64 KiB files tries to replace the
    // old file with a bigger one.
    const std::string target = dir.file("game.gam.qsnap");
    ASSERT_TRUE(writeFileReplacing(target, old, error));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{65536, 65536};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string childError;
        const bool ok = writeFileReplacing(target, fresh, childError);
        ::_exit(!ok && childError == "cannot replace " + target ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    Bytes back;
    ASSERT_TRUE(readFileBytes(target, back));
    EXPECT_EQ(back, old);
    EXPECT_EQ(entriesIn(dir.path()), 2u); // the folder and the old target, no temporary file
}

TEST(SnapshotReplace, KilledWriterNeverLeavesATornTarget)
{
    TempDir dir;
    const std::string target = dir.file("game.gam.qsnap");
    const Bytes versions[2] = {snapshotOf(11, 300000), snapshotOf(12, 400000)};
    std::string error;
    ASSERT_TRUE(writeFileReplacing(target, versions[0], error)) << error;

    std::mt19937 rng(99);
    const auto start = std::chrono::steady_clock::now();
    int rounds = 0;
    // At least a few rounds however slow the machine (forking under the sanitizers on a loaded CI
    // host can take a second), then as many as fit in 1.5 s.
    while ((rounds < 3 || std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1500)) &&
           rounds < 100) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::string childError;
            for (unsigned i = 0;; ++i) {
                if (!writeFileReplacing(target, versions[i & 1], childError))
                    ::_exit(2);
            }
        }
        ::usleep(200 + rng() % 12000);
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own";
        ++rounds;

        Bytes file;
        ASSERT_TRUE(readFileBytes(target, file));
        SnapshotImage image;
        ASSERT_TRUE(readSnapshot(file, image, error)) << "round " << rounds << ": " << error;
        ASSERT_TRUE(file == versions[0] || file == versions[1]) << "round " << rounds;
    }
    EXPECT_GE(rounds, 3);
}
