// Two machines of one board side by side in one process, each a machine of an in-process set on a
// thread of its own, playing games that differ in their RAM files and inputs: each ends exactly
// where the same game run alone ends, so no state of one reaches the other through the process.
// One row per board family the loader builds.
#include "machine/loader/tests/loaderfixture.h"

#include "base/buswatch.h"
#include "base/testsupport/scopedenv.h"
#include "drivers/mpu3.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/machinesetup.h"
#include "machine/state/savestates.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace loadertest;

namespace {

#if defined(LOADER_6800_PROGRAMS) && defined(LOADER_SC2_PROGRAMS) && defined(LOADER_MPU4_ROM)

std::string sideProgram(const char* folder, const char* name)
{
    return readBytes(std::string(folder) + "/" + name);
}

struct SideBoard {
    const char* system;
    // The ROM files, in game file order: name and bytes.
    std::vector<std::pair<std::string, std::string>> roms;
    std::string extraLines;                // further game file lines ("Protocol 3\r\n")
    std::vector<std::pair<int, int>> tags; // layout tags; a layout only when the board wants one
    bool layout = false;
    int ramSize = 0;      // 0: no RAM file
    int markerAt = 0;     // the byte of the second game's RAM file its program leaves alone
    int switchNumber = 0; // the switch the second game's player holds for a while
};

// A game folder: the board's ROMs, a layout, and a RAM file all zero (other: with a marker).
std::string writeSideGame(const testsupport::TempDir& dir, const SideBoard& b, bool other)
{
    std::string gam = std::string("System ") + b.system + "\r\nGame Side\r\n";
    for (const auto& [name, bytes] : b.roms) {
        writeBytes(dir.file(name), bytes);
        gam += (name.ends_with(".v1") ? "VIDROM " : "ROM ") + name + "\r\n";
    }
    if (b.layout) {
        writeLayout(dir.path(), "side.kpw", b.tags, {}, 96);
        gam += "Layout side.kpw\r\n";
    }
    gam += b.extraLines;
    writeBytes(dir.file("side.gam"), gam);
    if (b.ramSize > 0) {
        std::string ram(static_cast<size_t>(b.ramSize), '\0');
        if (other)
            ram[static_cast<size_t>(b.markerAt)] = 0x5A;
        writeBytes(dir.file("side.ram"), ram);
    }
    return dir.file("side.gam");
}

// What a run leaves: the whole machine state, the battery-backed RAM and the program counter.
struct SideOutcome {
    std::vector<uint8_t> state;
    std::vector<uint8_t> nvram;
    uint32_t pc = 0;
    bool operator==(const SideOutcome&) const = default;
};

// Half a machine second in 10 ms slices; the second game's player holds its switch from 0.1 s on.
SideOutcome playSide(MachineHost& h, const SideBoard& b, bool other)
{
    for (int slice = 0; slice < 50; ++slice) {
        if (other && slice == 10)
            h.setSwitch(b.switchNumber, true);
        h.runSlice(h.cyclesPerSecond / 100);
    }
    SideOutcome o;
    std::string reason;
    EXPECT_TRUE(h.stateBytes(o.state, reason)) << reason;
    if (h.board.persistence.nvram)
        o.nvram.assign(h.board.persistence.nvram,
                       h.board.persistence.nvram + h.board.persistence.nvramLength);
    o.pc = h.driver() ? h.driver()->getPC() : 0;
    return o;
}

// A machine of an in-process set with a sampled-sound engine of its own, as the set builds them.
struct SideStation {
    testsupport::TempDir dir;
    Machine m{true, true};
    bool loaded = false;
    SideStation(const SideBoard& b, bool other)
    {
        const std::string gam = writeSideGame(dir, b, other);
        m.host->enableSnapshots(true);
        testing::internal::CaptureStderr();
        loaded = loadGame(*m.host, gam);
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(loaded) << m.host->lastLoadError();
    }
};

TEST(BoardsSideBySide, TwoMachinesOfEveryBoardOnTheirOwnThreadsEndAsEachDoesAlone)
{
    installSaveStates();
    // ELECTRO's log switch is read once per process; the loader's ELECTRO tests want it on.
    testsupport::ScopedEnv env;
    env.set("ELECTRO_LOG", "1");
    const char* six = LOADER_6800_PROGRAMS;
    const char* sc2 = LOADER_SC2_PROGRAMS;
    const SideBoard boards[] = {
        {"MPU1", {{"one.p1", sideProgram(six, "mpu1prog.bin")}}, "", {}, false, 0, 0, 3},
        {"MPU2",
         {{"fill.p1", std::string(0x800, '\x01')}, {"prog.p2", sideProgram(six, "mpu2prog.bin")}},
         "",
         {},
         false,
         0,
         0,
         3},
        {"MPU3",
         {{"three.p1", sideProgram(six, "mpu3prog.bin")}},
         "",
         {},
         false,
         TMPU3::kNvramSize,
         0x300,
         3},
        {"MPU4",
         {{"synth.p1", readBytes(LOADER_MPU4_ROM)}},
         "Protocol 2\r\n",
         {{6, 1}, {7, 2}, {31, 40}},
         true,
         2048,
         0x10,
         3},
        {"SYS83", {{"s83.p1", sideProgram(six, "sys83prog.bin")}}, "", {}, true, 0x800, 0x700, 3},
        {"BLACKBOX", {{"bb.p1", sideProgram(six, "bbprog.bin")}}, "", {{101, 1}, {104, 2}}, true, 64, 5, 3},
        {"SCORPION1",
         {{"sc1.p1", sideProgram(six, "sc1prog.bin")}},
         "Protocol 3\r\n",
         {{83, 1}},
         true,
         0x2000,
         0x1F00,
         3},
        {"SCORPION2", {{"sc2.p1", sideProgram(sc2, "sc2prog.bin")}}, "", {}, true, 0x2000, 0x1F80, 3},
        {"SCORPION2VIDEO",
         {{"sc2.p1", sideProgram(sc2, "sc2prog.bin")}, {"adder.v1", sideProgram(sc2, "adder2prog.bin")}},
         "",
         {},
         true,
         0x2000,
         0x1F80,
         3},
        {"SYS85", {{"s85.p1", sideProgram(six, "sys85prog.bin")}}, "", {{159, 1}}, true, 0x2000, 0x1F80, 3},
        {"M1AB",
         {{"m1a.p1", sideProgram(six, "m1aprog.bin")}},
         "Protocol 2\r\n",
         {},
         true,
         0x2000,
         0x1F80,
         3},
        {"ELECTRO", {{"circuit.txt", kKeyBarCircuit}}, "", {}, false, 0, 0, 0},
        {"ACEVIDEO", {{"ace.p1", sideProgram(six, "leastz80_acevideo.bin")}}, "", {}, false, 256, 0x80, 3},
        {"PHOENIX", {{"phx.p1", sideProgram(six, "phoenixprog.bin")}}, "", {}, true, 8192, 0x100, 3},
        {"PHOENIX2", {{"phx.p1", sideProgram(six, "phoenixprog.bin")}}, "", {}, true, 8192, 0x100, 3},
        {"OXO",
         {{"oxo.p1", sideProgram(six, "phoenixprog.bin")}},
         "Protocol 2\r\n",
         {},
         true,
         8192,
         0x100,
         3},
        {"IGTS+", {{"igt.p1", sideProgram(six, "igtsplusprog.bin")}}, "", {}, true, 8192, 0x100, 3},
    };
    for (const SideBoard& b : boards) {
        SCOPED_TRACE(b.system);
        EXPECT_TRUE(canRunInProcessSet(b.system));
        std::array<SideOutcome, 2> alone;
        for (int i = 0; i < 2; ++i) {
            SideStation s(b, i == 1);
            ASSERT_TRUE(s.loaded);
            alone[static_cast<size_t>(i)] = playSide(*s.m.host, b, i == 1);
        }
        ASSERT_FALSE(alone[0].state.empty());
        EXPECT_NE(alone[0].state, alone[1].state) << "the two games must differ";

        // Both at once, twice over, so that the threads interleave differently.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            SideStation a(b, false);
            SideStation other(b, true);
            ASSERT_TRUE(a.loaded && other.loaded);
            std::array<SideOutcome, 2> together;
            std::thread second([&] { together[1] = playSide(*other.m.host, b, true); });
            together[0] = playSide(*a.m.host, b, false);
            second.join();
            for (size_t i = 0; i < 2; ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(together[i].pc, alone[i].pc);
                EXPECT_TRUE(together[i].nvram == alone[i].nvram) << "every RAM byte";
                EXPECT_TRUE(together[i].state == alone[i].state) << "every state byte";
            }
        }
    }
}

// The debugger watches the process's machine: a machine of an in-process set, run beside it on its
// own thread, never reaches the bus watch.
TEST(BoardsSideBySide, OnlyTheProcessMachineReachesTheBusWatch)
{
    // Reports counted by the thread they come from.
    static std::atomic<int> fromSet{0}, fromProcess{0};
    static thread_local bool onSetThread = false;
    struct Restore {
        ~Restore()
        {
            vorn::busWatch.readWatch[0] = 0;
            vorn::busWatch.callback = nullptr;
        }
    } restore;
    const SideBoard sys85{
        "SYS85", {{"s85.p1", sideProgram(LOADER_6800_PROGRAMS, "sys85prog.bin")}}, "", {{159, 1}}, true, 0, 0,
        3};
    testsupport::TempDir processDir, setDir;
    Machine process(false), inSet(true, true);
    testing::internal::CaptureStderr();
    const bool loaded = loadGame(*process.host, writeSideGame(processDir, sys85, false)) &&
                        loadGame(*inSet.host, writeSideGame(setDir, sys85, false));
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded);
    vorn::busWatch.callback = [](int, bool, int, uint32_t, uint32_t, uint32_t, bool) {
        ++(onSetThread ? fromSet : fromProcess);
    };
    vorn::busWatch.readWatch[0] = 1;

    // Both at once: the set's machine on a thread of its own, the process's here.
    std::thread other([&] {
        onSetThread = true;
        inSet.host->runSlice(inSet.host->cyclesPerSecond / 100);
        EXPECT_TRUE(vorn::busWatchReports) << "the thread's reporting is put back after the slice";
    });
    process.host->runSlice(process.host->cyclesPerSecond / 100);
    other.join();
    EXPECT_EQ(fromSet.load(), 0) << "the set's machine reports nothing";
    EXPECT_GT(fromProcess.load(), 0) << "the debugged machine reports its reads";
}

#endif

} // namespace
