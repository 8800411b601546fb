#include "machine/loader/tests/loaderfixture.h"

#include "drivers/mpu3.h"
#include "drivers/tblackbox20.h"
#include "drivers/tm1a.h"
#include "drivers/tmpu1.h"
#include "drivers/tmpu2.h"
#include "drivers/tsys83_20.h"
#include "drivers/tsys85.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadersupport.h"

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

#ifdef LOADER_6800_PROGRAMS

// One early board: its System, its ROM files (name, test program or filler) and where its driver
// keeps the bound engine.
struct EngineBoardCase {
    const char* system;
    std::vector<std::pair<const char*, const char*>> roms; // file name, program (null: filler)
    bool (*holdsEngine)(TSystem*, const Sample*);
};

// Whether d is the board's driver and keeps engine.
template <typename Driver> bool engineOfDriver(TSystem* d, const Sample* engine)
{
    auto* typed = dynamic_cast<Driver*>(d);
    return typed && typed->sampleEngine == engine;
}

const EngineBoardCase kEngineBoards[] = {
    {"MPU3", {{"a.p1", "mpu3prog.bin"}}, &engineOfDriver<TMPU3>},
    {"MPU2", {{"a.p1", nullptr}, {"a.p2", "mpu2prog.bin"}}, &engineOfDriver<TMPU2_20>},
    {"MPU1", {{"a.p1", "mpu1prog.bin"}}, &engineOfDriver<TMPU1>},
    {"SYS83", {{"a.p1", "sys83prog.bin"}}, &engineOfDriver<TSYS83_20>},
    {"BLACKBOX", {{"a.p1", "bbprog.bin"}}, &engineOfDriver<TBLACKBOX20>},
    {"SYS85", {{"a.p1", "sys85prog.bin"}}, &engineOfDriver<TSYS85_20>},
    {"M1AB", {{"a.p1", "m1aprog.bin"}}, &engineOfDriver<TM1A>},
};

// Every early board that plays through the machine's sampled-sound engine holds that machine's
// engine after a load, and the coin-bit mask is the M1AB's 0 only while an M1AB is loaded.
TEST(EarlyBoardLoad, DriversHoldTheMachinesSampleEngine)
{
    Machine m(false, true);
    MachineHost& h = *m.host;
    ASSERT_NE(h.sampleEngine(), nullptr);
    for (const EngineBoardCase& c : kEngineBoards) {
        SCOPED_TRACE(c.system);
        testsupport::TempDir dir;
        std::string gam = std::string("System ") + c.system + "\r\nGame Engine\r\n";
        for (const auto& [name, program] : c.roms) {
            writeBytes(dir.file(name), program ? readBytes(std::string(LOADER_6800_PROGRAMS) + "/" + program)
                                               : std::string(0x800, '\x01'));
            gam += std::string("ROM ") + name + "\r\n";
        }
        writeBytes(dir.file("e.gam"), gam);
        h.board.inputs.coinBitMask = 17; // a previous game's value must not survive the load
        testing::internal::CaptureStderr();
        const bool ok = loadGame(h, dir.file("e.gam"));
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << h.lastLoadError();
        EXPECT_TRUE(c.holdsEngine(h.driver(), h.sampleEngine()));
        EXPECT_EQ(h.board.inputs.coinBitMask, std::string_view(c.system) == "M1AB" ? 0u : 255u);
    }
}

#endif

} // namespace
