// The power-down hook the loader gives each board: every board with a mains-derived input (AC
// sense, zero crossing, VMM) gets one, and running it stops that input while the program runs on
// for the power supply's hold-up time; boards without such an input get none.
#include "base/testsupport/scopedenv.h"
#include "machine/loader/tests/loaderfixture.h"

#include "drivers/mpu3.h"
#include "drivers/powerfail.h"
#include "drivers/tm1a.h"
#include "drivers/tmpu4.h"
#include "drivers/tmpu4classic.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace loadertest;

namespace {

#if defined(LOADER_6800_PROGRAMS) && defined(LOADER_MPU4_ROM)

std::string program(const std::string& name)
{
    return readBytes(std::string(LOADER_6800_PROGRAMS) + "/" + name);
}

// A game folder of one ROM, a layout with 96-step reels and the game file.
std::string writeGame(const testsupport::TempDir& dir, const char* system, const std::string& rom)
{
    writeBytes(dir.file("prog.p1"), rom);
    writeLayout(dir.path(), "game.kpw", {}, {}, 96);
    writeBytes(dir.file("game.gam"),
               std::string("System ") + system + "\r\nGame Mains\r\nROM prog.p1\r\nLayout game.kpw\r\n");
    return dir.file("game.gam");
}

template <class Driver> Driver& as(TSystem& d)
{
    return dynamic_cast<Driver&>(d);
}

struct PowerFailCase {
    const char* name;
    const char* system;
    const char* firstGenSwitch; // the switch that picks the first-generation driver, or none
    std::function<std::string()> rom;
    // Whether the mains-derived input has moved since forget; empty: the board has none.
    std::function<bool(TSystem&)> moved;
    std::function<void(TSystem&)> forget;
};

const PowerFailCase kCases[] = {
    {"MPU4 AC sense on IC4 CA1", "MPU4", nullptr, [] { return readBytes(LOADER_MPU4_ROM); },
     [](TSystem& d) { return (as<TMPU4_20>(d).board.ic4.cra & 0x80) != 0; },
     [](TSystem& d) { as<TMPU4_20>(d).board.ic4.cra &= 0x7F; }},
    {"classic MPU4 AC sense on IC4 CA1", "MPU4", "TAMB_MPU4_2005",
     [] { return program("mpu4classicprog.bin"); },
     [](TSystem& d) { return (as<TMPU4>(d).board.ic4.cra & 0x80) != 0; },
     [](TSystem& d) { as<TMPU4>(d).board.ic4.cra &= 0x7F; }},
    {"MPU3 zero crossing on IC3 CB1", "MPU3", nullptr, [] { return program("mpu3prog.bin"); },
     [](TSystem& d) { return (as<TMPU3>(d).board.ic3.crb & 0x80) != 0; },
     [](TSystem& d) { as<TMPU3>(d).board.ic3.crb &= 0x7F; }},
    {"M1A VMM NMI", "M1AB", nullptr, [] { return program("m1aprog.bin"); },
     [](TSystem& d) { return as<TM1A>(d).board.nmiTaken != 0; },
     [](TSystem& d) { as<TM1A>(d).board.nmiTaken = 0; }},
    {"MPU2: no mains input", "MPU2", nullptr, [] { return program("mpu2prog.bin"); }, nullptr, nullptr},
    {"BLACKBOX: no mains input", "BLACKBOX", nullptr, [] { return program("bbprog.bin"); }, nullptr, nullptr},
};

TEST(PowerFailHook, BoardsWithAMainsInputGetAHookThatStopsIt)
{
    for (const PowerFailCase& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedEnv firstGen;
        if (c.firstGenSwitch)
            firstGen.set(c.firstGenSwitch, "1");
        testsupport::TempDir dir;
        const std::string gam = writeGame(dir, c.system, c.rom());
        Machine m;
        MachineHost& h = *m.host;
        testing::internal::CaptureStderr();
        const bool loaded = loadGame(h, gam);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(loaded) << h.lastLoadError();
        if (!c.moved) {
            EXPECT_FALSE(h.board.persistence.powerDown);
            continue;
        }
        ASSERT_TRUE(h.board.persistence.powerDown);
        TSystem& d = *h.driver();
        const int32_t clock = h.clockRate();

        // Powered, the input moves within a tenth of a second.
        for (int i = 0; i < 5; ++i)
            h.runSlice(clock / 10);
        c.forget(d);
        h.runSlice(clock / 10);
        EXPECT_TRUE(c.moved(d)) << "the mains input is alive while powered";

        // Through the hook it never moves, while the machine runs on for the hold-up time.
        c.forget(d);
        const uint32_t before = d.Total_cycles;
        EXPECT_TRUE(h.board.persistence.powerDown());
        EXPECT_FALSE(c.moved(d)) << "the mains input stopped";
        EXPECT_GE(d.Total_cycles - before, static_cast<uint32_t>(clock / 1000 * kPowerFailHoldUpMs));
    }
}

#endif

} // namespace
