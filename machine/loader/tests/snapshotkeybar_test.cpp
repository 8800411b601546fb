// The demo machine and an ELECTRO machine loaded through the game loader and played are saved at
// a random moment, loaded again in a fresh machine (and, for the demo, in a fresh process),
// resumed from the snapshot, and run 30 machine seconds on the same inputs as their uninterrupted
// twin: the same state every machine second, the same RAM and registers at the end.
#include "machine/loader/tests/loaderfixture.h"

#include "base/diagswitch.h"
#include "base/snapshot/snapshotfile.h"
#include "base/snapshot/snapshotwriter.h"
#include "base/testsupport/childtest.h"
#include "base/testsupport/scopedenv.h"
#include "machine/loader/loadgame.h"
#include "machine/state/savestates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace loadertest;

namespace {

class KeyBarWriterShutdown : public testing::Environment {
public:
    void TearDown() override { SnapshotWriter::instance().shutdown(); }
};
testing::Environment* const keyBarWriterShutdown =
    testing::AddGlobalTestEnvironment(new KeyBarWriterShutdown);

// The demo's coin 1 and start buttons (demo/mpu4demo.h).
constexpr int kDemoCoin = 40, kDemoStart = 24;

// A player: a coin every three seconds, the start button a second later, each held 100 ms.
void playDemo(MachineHost& h, int tick)
{
    const int t = tick % 300;
    if (t == 20)
        h.pressSwitch(kDemoCoin);
    if (t == 30)
        h.releaseSwitch(kDemoCoin);
    if (t == 120)
        h.pressSwitch(kDemoStart);
    if (t == 130)
        h.releaseSwitch(kDemoStart);
}

void playElectro(MachineHost& h, int tick)
{
    const int t = tick % 150;
    if (t == 10)
        h.setSwitch(0, true);
    if (t == 60)
        h.setSwitch(0, false);
    if (t == 90)
        h.setSwitch(1, true);
    if (t == 95)
        h.setSwitch(1, false);
}

uint32_t keyBarCrc(MachineHost& h)
{
    std::vector<uint8_t> bytes;
    std::string reason;
    EXPECT_TRUE(h.stateBytes(bytes, reason)) << reason;
    return crc32Large(bytes.data(), bytes.size());
}

// Ten machine milliseconds with the tick's inputs.
void keyBarTick(MachineHost& h, const std::function<void(MachineHost&, int)>& play, int tick)
{
    play(h, tick);
    h.runSlice(h.cyclesPerSecond / 100);
}

// The state CRC after each of 30 machine seconds from the tick, then the RAM and the PC.
std::vector<uint32_t> keyBarRun(MachineHost& h, const std::function<void(MachineHost&, int)>& play, int from)
{
    std::vector<uint32_t> out;
    for (int second = 0; second < 30; ++second) {
        for (int t = 0; t < 100; ++t)
            keyBarTick(h, play, from + second * 100 + t);
        out.push_back(keyBarCrc(h));
    }
    out.push_back(
        h.board.persistence.nvram
            ? crc32Large(h.board.persistence.nvram, static_cast<uint64_t>(h.board.persistence.nvramLength))
            : 0);
    out.push_back(h.driver()->getPC());
    return out;
}

bool keyBarLoad(Machine& m, const std::string& game)
{
    testing::internal::CaptureStderr();
    const bool ok = loadGame(*m.host, game);
    testing::internal::GetCapturedStderr();
    return ok;
}

std::string keyBarDemoCopy(const testsupport::TempDir& dir)
{
#ifdef LOADER_DEMO_FOLDER
    for (const char* name : {"mpu4demo.gam", "mpu4demo.bin", "mpu4demo.kpw"}) {
        std::error_code ec;
        std::filesystem::copy_file(std::string(LOADER_DEMO_FOLDER) + name, dir.file(name), ec);
    }
#endif
    return dir.file("mpu4demo.gam");
}

// Saves a played machine at a random tick and compares a resumed machine with it; returns the
// tick of the save and the twin's CRC list for a check in another process.
void keyBar(const std::string& game, const std::function<void(MachineHost&, int)>& play, bool autosave,
            uint32_t seed, int* savedAt = nullptr, std::vector<uint32_t>* twinRun = nullptr)
{
    installSaveStates();
    Machine a;
    ASSERT_TRUE(keyBarLoad(a, game)) << a.host->lastLoadError();
    std::mt19937 random(seed);
    const int save = 100 + static_cast<int>(random() % 400);
    for (int t = 0; t < save; ++t)
        keyBarTick(*a.host, play, t);
    a.host->writeRamFile();
    if (autosave) {
        ASSERT_TRUE(a.host->autosaveSnapshot());
    } else {
        ASSERT_TRUE(a.host->saveSnapshot());
    }
    const uint32_t savedCrc = keyBarCrc(*a.host);

    Machine b;
    ASSERT_TRUE(keyBarLoad(b, game));
    testing::internal::CaptureStderr();
    const bool resumed = b.host->resumeFromSnapshot();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(resumed) << err;
    EXPECT_EQ(keyBarCrc(*b.host), savedCrc);

    const std::vector<uint32_t> twin = keyBarRun(*a.host, play, save);
    const std::vector<uint32_t> again = keyBarRun(*b.host, play, save);
    for (size_t i = 0; i < 30; ++i)
        ASSERT_EQ(again[i], twin[i]) << "machine second " << i;
    EXPECT_EQ(again[30], twin[30]) << "RAM";
    EXPECT_EQ(again[31], twin[31]) << "PC";
    if (savedAt)
        *savedAt = save;
    if (twinRun)
        *twinRun = twin;
}

} // namespace

TEST(SnapshotKeyBar, TheDemoMachinePlayedResumesInStepWithItsTwin)
{
    testsupport::TempDir dir;
    const std::string game = keyBarDemoCopy(dir);
    ASSERT_TRUE(std::filesystem::exists(dir.file("mpu4demo.bin"))) << "build the target zendry_demo_rom";
    for (const bool autosave : {true, false}) {
        SCOPED_TRACE(autosave ? "autosave" : "save on request");
        int savedAt = 0;
        std::vector<uint32_t> twin;
        keyBar(game, playDemo, autosave, autosave ? 7u : 8u, &savedAt, &twin);
        if (HasFatalFailure())
            return;

        // A fresh process loads the game, resumes it and runs the same 30 seconds.
        const std::string out = dir.file("child.txt");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            testsupport::execChildTest(
                "SnapshotKeyBar.DISABLED_ChildResumesAndRuns",
                {{"KEYBAR_GAME", game}, {"KEYBAR_FROM", std::to_string(savedAt)}, {"KEYBAR_OUT", out}});
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::ifstream in(out);
        std::vector<uint32_t> fresh;
        for (uint32_t v; in >> v;)
            fresh.push_back(v);
        EXPECT_EQ(fresh, twin);
    }
}

// The other process of the demo's test, started only by it.
TEST(SnapshotKeyBar, DISABLED_ChildResumesAndRuns)
{
    const auto game = vorn::environmentText("KEYBAR_GAME");
    const auto from = vorn::environmentText("KEYBAR_FROM");
    const auto out = vorn::environmentText("KEYBAR_OUT");
    ASSERT_TRUE(game && from && out) << "started only by TheDemoMachinePlayedResumesInStepWithItsTwin";
    installSaveStates();
    Machine m;
    if (!keyBarLoad(m, *game) || !m.host->resumeFromSnapshot())
        std::_Exit(3);
    std::ofstream file(*out);
    for (const uint32_t v : keyBarRun(*m.host, playDemo, std::atoi(from->c_str())))
        file << v << "\n";
    file.close();
    SnapshotWriter::instance().shutdown();
    std::_Exit(0);
}

TEST(SnapshotKeyBar, AnElectroMachineResumesInStepWithItsTwin)
{
    testsupport::ScopedEnv env;
    // The ELECTRO log switch is read once per process, and the loader's ELECTRO tests in this
    // binary want it on whichever test loads the first ELECTRO game.
    env.set("ELECTRO_LOG", "1");
    testsupport::TempDir dir;
    writeBytes(dir.file("circuit.txt"), kKeyBarCircuit);
    writeBytes(dir.file("electro.gam"), "System ELECTRO\r\nGame Electro\r\nROM circuit.txt\r\n");
    for (const bool autosave : {true, false}) {
        SCOPED_TRACE(autosave ? "autosave" : "save on request");
        keyBar(dir.file("electro.gam"), playElectro, autosave, autosave ? 11u : 12u);
    }
}
