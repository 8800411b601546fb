// Whole-machine snapshots of a real board: a SYS85 machine running its own test program is saved
// at a random moment by the autosave or the save on request, resumed into a fresh machine, and
// then runs in step with its uninterrupted twin; a child process autosaving all the time is
// killed at random moments and its snapshot is always whole.
#include "base/diagswitch.h"
#include "base/snapshot/snapshotfile.h"
#include "base/snapshot/snapshotwriter.h"
#include "base/testsupport/childtest.h"
#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "machine/host/machinecontext.h"
#include "machine/host/machinehost.h"
#include "machine/state/savestates.h"
#include "machine/state/tests/hostmachine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class HostSnapshotWriterShutdown : public testing::Environment {
public:
    void TearDown() override { SnapshotWriter::instance().shutdown(); }
};
testing::Environment* const hostSnapshotWriterShutdown =
    testing::AddGlobalTestEnvironment(new HostSnapshotWriterShutdown);

bool hostSnapshotProgramMissing()
{
    if (!statetest::sys85Program().empty())
        return false;
    if (testsupport::underCi())
        ADD_FAILURE() << "the drivers' test programs were not assembled";
    return true;
}

uint32_t hostStateCrc(MachineHost& h)
{
    std::vector<uint8_t> bytes;
    std::string reason;
    EXPECT_TRUE(h.stateBytes(bytes, reason)) << reason;
    return crc32Large(bytes.data(), bytes.size());
}

} // namespace

TEST(HostSnapshot, AResumedMachineRunsInStepWithItsUninterruptedTwin)
{
    if (hostSnapshotProgramMissing())
        GTEST_SKIP() << "the drivers' test programs were not assembled";
    installSaveStates();
    struct Case {
        const char* name;
        bool autosave;
        uint32_t seed;
    };
    const Case cases[] = {{"autosave", true, 1}, {"save on request", false, 2}, {"autosave again", true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        statetest::Sys85Machine a(dir.path());
        std::mt19937 random(c.seed);
        const int saveTick = 50 + static_cast<int>(random() % 300); // 0.5 to 3.5 machine seconds
        for (int tick = 0; tick < saveTick; ++tick)
            a.tick(tick);
        // The RAM file goes with the snapshot, as the autosave and the end of a session write it.
        ASSERT_TRUE(a.h().writeRamFile());
        if (c.autosave) {
            ASSERT_TRUE(a.h().autosaveSnapshot());
        } else {
            ASSERT_TRUE(a.h().saveSnapshot());
        }
        const uint32_t savedCrc = hostStateCrc(a.h());

        // A fresh machine loads the game: its RAM file, then the resume.
        statetest::Sys85Machine b(dir.path());
        ASSERT_TRUE(b.h().readRamFile());
        testing::internal::CaptureStderr();
        ASSERT_TRUE(b.h().resumeFromSnapshot());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("[STATE] resumed from snapshot ("), std::string::npos) << err;
        EXPECT_EQ(hostStateCrc(b.h()), savedCrc);

        // 30 machine seconds on the same inputs: the same state every machine second.
        for (int second = 0; second < 30; ++second) {
            for (int t = 0; t < 100; ++t) {
                const int tick = saveTick + second * 100 + t;
                a.tick(tick);
                b.tick(tick);
            }
            ASSERT_EQ(hostStateCrc(a.h()), hostStateCrc(b.h())) << "machine second " << second;
        }
        EXPECT_EQ(a.driver().getPC(), b.driver().getPC());
        EXPECT_EQ(a.driver().Total_cycles, b.driver().Total_cycles);
        ASSERT_EQ(a.h().board.persistence.nvramLength, b.h().board.persistence.nvramLength);
        EXPECT_TRUE(std::equal(a.h().board.persistence.nvram,
                               a.h().board.persistence.nvram + a.h().board.persistence.nvramLength,
                               b.h().board.persistence.nvram));
    }
}

// The helper of the kill test, started afresh by it (so that no snapshot writer ever ran in it):
// on "g" it forks a machine that autosaves every few machine milliseconds until it is killed and
// answers its process id; on "r" and a process id it reaps that machine and answers one byte.
// Started only by that test.
TEST(HostSnapshot, DISABLED_ChildForksAutosavingMachines)
{
    const auto folder = vorn::environmentText("STATE_KILL_FOLDER");
    const auto fds = vorn::environmentText("STATE_KILL_FDS");
    ASSERT_TRUE(folder && fds)
        << "started only by AKilledAutosaverLeavesNoSnapshotTheOldOrANewOneAlwaysWhole";
    int in = -1, out = -1;
    if (std::sscanf(fds->c_str(), "%d,%d", &in, &out) != 2)
        std::_Exit(2);
    installSaveStates();
    for (;;) {
        char command = 0;
        if (::read(in, &command, 1) != 1)
            std::_Exit(0);
        if (command == 'g') {
            const pid_t machine = ::fork();
            if (machine == 0) {
                statetest::Sys85Machine m(*folder);
                const auto start = std::chrono::steady_clock::now();
                for (int tick = 0; std::chrono::steady_clock::now() - start < std::chrono::seconds(20);
                     ++tick) {
                    m.h().runSlice(m.h().cyclesPerSecond / 500); // 2 ms
                    m.h().autosaveSnapshot();
                    if (tick % 5 == 0)
                        m.h().waitSnapshotWriter();
                }
                std::_Exit(0);
            }
            if (::write(out, &machine, sizeof machine) != sizeof machine)
                std::_Exit(3);
        } else if (command == 'r') {
            pid_t machine = 0;
            if (::read(in, &machine, sizeof machine) != sizeof machine)
                std::_Exit(4);
            int status = 0;
            ::waitpid(machine, &status, 0);
            const char killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? 'k' : 'x';
            if (::write(out, &killed, 1) != 1)
                std::_Exit(5);
        } else {
            std::_Exit(0);
        }
    }
}

TEST(HostSnapshot, AKilledAutosaverLeavesNoSnapshotTheOldOrANewOneAlwaysWhole)
{
    if (hostSnapshotProgramMissing())
        GTEST_SKIP() << "the drivers' test programs were not assembled";
    installSaveStates();
    testsupport::TempDir dir;
    statetest::Sys85Machine reader(dir.path());
    const std::string snap = reader.h().snapshotPath();

    int toHelper[2], fromHelper[2];
    ASSERT_EQ(::pipe(toHelper), 0);
    ASSERT_EQ(::pipe(fromHelper), 0);
    const pid_t helper = ::fork();
    ASSERT_GE(helper, 0);
    if (helper == 0) {
        // The helper keeps only its own ends, so that closing ours ends it.
        ::close(toHelper[1]);
        ::close(fromHelper[0]);
        const std::string fds = std::to_string(toHelper[0]) + "," + std::to_string(fromHelper[1]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        testsupport::execChildTest("HostSnapshot.DISABLED_ChildForksAutosavingMachines",
                                   {{"STATE_KILL_FOLDER", dir.path()}, {"STATE_KILL_FDS", fds}});
    }
    ::close(toHelper[0]);
    ::close(fromHelper[1]);

    std::mt19937 random(62);
    int absent = 0, restored = 0;
    bool everWritten = false;
    for (int round = 0; round < 210; ++round) {
        SCOPED_TRACE(round);
        std::error_code noFile;
        const auto writtenBefore = std::filesystem::last_write_time(snap, noFile);
        const char go = 'g';
        pid_t machine = 0;
        ASSERT_EQ(::write(toHelper[1], &go, 1), 1);
        ASSERT_EQ(::read(fromHelper[0], &machine, sizeof machine), static_cast<ssize_t>(sizeof machine));
        // Every third round waits until this machine has written a snapshot, so that many kills
        // land while it autosaves; the others kill at any moment, its start included.
        if (round % 3 == 0) {
            const auto born = std::chrono::steady_clock::now();
            while (std::chrono::steady_clock::now() - born < std::chrono::seconds(5)) {
                std::error_code ec;
                const auto t = std::filesystem::last_write_time(snap, ec);
                if (!ec && t != writtenBefore)
                    break;
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 5000));
        ::kill(machine, SIGKILL);
        const char reap = 'r';
        char how = 0;
        ASSERT_EQ(::write(toHelper[1], &reap, 1), 1);
        ASSERT_EQ(::write(toHelper[1], &machine, sizeof machine), static_cast<ssize_t>(sizeof machine));
        ASSERT_EQ(::read(fromHelper[0], &how, 1), 1);
        EXPECT_EQ(how, 'k');

        std::vector<uint8_t> bytes;
        if (!readFileBytes(snap, bytes)) {
            EXPECT_FALSE(everWritten) << "a snapshot once written never disappears";
            ++absent;
            continue;
        }
        SnapshotImage image;
        std::string error;
        ASSERT_TRUE(readSnapshot(bytes, image, error)) << error;
        std::string message;
        // The killed machine's RAM is not the reader's: restored without the resume checks.
        ASSERT_EQ(reader.h().restoreSnapshot(snap, false, message), 0) << message;
        everWritten = true;
        ++restored;
    }
    ::close(toHelper[1]);
    int status = 0;
    ::waitpid(helper, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GT(restored, 100);
    std::printf("kill test: %d rounds without a snapshot yet, %d restored\n", absent, restored);
}
