// One table over the least boards of the Z80, Z180 and 8051 platforms as the loader builds them
// (both generations of SYS1 and PROCONN among them):
// the driver class, clock, lamps, NVRAM, the state handed to the machine, the hooks and the coin
// mech of each System name.
#include "machine/loader/tests/loaderfixture.h"

#include "base/testsupport/scopedenv.h"
#include "machine/loader/branches.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace loadertest;

namespace {

#ifdef LOADER_6800_PROGRAMS

// Each row is checked in two stages: first the table row that selectDriver picks, then a real load
// of a one-ROM game from a temporary folder, after which the machine's BoardWiring is read field
// by field. The game file names no layout, reels or variant, so what is found there comes from the
// board's own set-up. A short run at the end shows that the wired driver executes its program.
TEST(LeastBoardsTable, WhatEachSystemHandsTheMachine)
{
    // A row is the whole expectation for one load. The flags are compared for equality, so false
    // demands that the hook or pointer is absent, and a hook newly given to a board fails its row
    // until the flag is changed.
    struct Case {
        const char* system;
        // ACE1 with TAMB_ACE1_2005 set gives TACE1, and without it TSYS1_20. The spellings Proconn
        // and ProConn give TProconn with no switch, whereas PROCONN needs TAMB_PROCONN_2005 for
        // that, so the match on names is case-sensitive.
        const char* env; // the switch the row needs, or none
        const char* program;
        const char* driver;
        int32_t clock;
        // With 0 here the lamps pointer must be null as well.
        int lamps;    // lamps of the lamp model
        bool classic; // the 640-lamp classic array instead
        bool reset;   // the first-generation drivers' initPods
        int32_t nvram;
        bool legacy, alpha;            // legacy display, alpha display
        bool steps, configure, device; // reel hooks beside the position hook
        bool fill, line, debug, companions, mech;
    };
    const Case cases[] = {
        {"ACEVIDEO", nullptr, "leastz80_acevideo", "TACEVIDEO20", 2500000, 40, false, false, 256, false,
         false, false, false, false, true, true, true, false, true},
        {"ACE1", "TAMB_ACE1_2005", "leastz80_ace1", "TACE1", 4000000, 0, true, true, 2048, true, false, false,
         true, false, false, false, false, false, false},
        {"SYS1", "TAMB_ACE1_2005", "leastz80_ace1", "TACE1", 4000000, 0, true, true, 2048, true, false, false,
         true, false, false, false, false, false, false},
        {"ACE1", nullptr, "leastz80_ace1", "TSYS1_20", 4000000, 104, false, false, 2048, true, true, true,
         false, true, true, true, true, false, true},
        {"SYS1", nullptr, "leastz80_ace1", "TSYS1_20", 4000000, 104, false, false, 2048, true, true, true,
         false, true, true, true, true, false, true},
        {"Proconn", nullptr, "leastz80_proconn", "TProconn", 3686400, 0, true, true, 2048, true, true, false,
         false, false, false, false, false, false, false},
        {"ProConn", nullptr, "leastz80_proconn", "TProconn", 3686400, 0, true, true, 2048, true, true, false,
         false, false, false, false, false, false, false},
        {"PROCONN", "TAMB_PROCONN_2005", "leastz80_proconn", "TProconn", 3686400, 0, true, true, 2048, true,
         true, false, false, false, false, false, false, false, false},
        {"PROCONN", nullptr, "leastz80_proconn", "TPROCONN20", 3686400, 152, false, false, 2048, true, true,
         true, false, true, true, true, true, false, true},
        {"COINMASTER", nullptr, "leastz80_coinmaster", "TCOINMASTER20", 3500000, 68, false, false, 16384,
         false, false, false, false, false, true, true, true, false, true},
        {"ELECTROCOIN", nullptr, "leastz80_ace1", "TECOIN20", 4000000, 0, true, false, 8192, true, false,
         true, false, true, true, false, true, false, false},
        {"PHOENIX", nullptr, "phoenixprog", "TPHOENIX20", 6144000, 280, false, false, 8192, false, false,
         true, false, true, true, true, true, false, true},
        {"PHOENIX2", nullptr, "phoenixprog", "TPHOENIX2_20", 6144000, 280, false, false, 8192, false, false,
         true, false, true, true, true, true, false, true},
        {"OXO", nullptr, "phoenixprog", "TOXO", 6144000, 280, false, false, 8192, false, false, true, false,
         true, true, true, true, false, true},
        {"IGTS+", nullptr, "igtsplusprog", "TIGTSPLUS_20", 833000, 17, false, false, 8192, false, false, true,
         false, true, true, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        // Both switches are cleared before the row's own is set, so that a value in the caller's
        // environment cannot choose another class.
        testsupport::ScopedEnv env;
        env.set("TAMB_ACE1_2005", nullptr);
        env.set("TAMB_PROCONN_2005", nullptr);
        if (c.env)
            env.set(c.env, "1");
        const DriverEntry* e = selectDriver(driverTable(), c.system, false);
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->driverClass, c.driver);
        EXPECT_EQ(e->clock, c.clock);

        testsupport::TempDir dir;
        writeBytes(dir.file("prog.bin"),
                   readBytes(std::string(LOADER_6800_PROGRAMS) + "/" + c.program + ".bin"));
        writeBytes(dir.file("game.gam"), std::string("System ") + c.system + "\r\nROM prog.bin\r\n");
        Machine m;
        MachineHost& h = *m.host;
        // gtest allows one stderr capture at a time, so it is ended before the ASSERT, which may
        // leave the test.
        testing::internal::CaptureStderr();
        const bool ok = loadGame(h, dir.file("game.gam"));
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << h.lastLoadError();
        // typeid gives the dynamic class when applied to a reference to a polymorphic object. The
        // form of the name depends on the compiler, so the class name is looked for inside it.
        const auto& built = *h.driver();
        const std::string name = typeid(built).name();
        EXPECT_NE(name.find(c.driver), std::string::npos) << name;
        EXPECT_EQ(h.clockRate(), c.clock);
        const BoardWiring& w = h.board;
        EXPECT_EQ(w.displays.lampCount, c.lamps);
        EXPECT_EQ(w.displays.lamps != nullptr, c.lamps > 0);
        EXPECT_EQ(w.displays.classicLamps != nullptr, c.classic);
        EXPECT_EQ(w.persistence.nvramLength, c.nvram);
        EXPECT_NE(w.persistence.nvram, nullptr);
        EXPECT_NE(w.outputs.bytes, nullptr); // the meter outputs
        EXPECT_TRUE(w.outputs.aux1);         // the aux port word
        EXPECT_EQ(w.displays.ledBlock != nullptr, c.legacy);
        EXPECT_EQ(w.displays.alphaChars != nullptr, c.alpha);
        // The next line calls the hook, so an empty one must end the test here. The game file
        // names no reels, and index 10 still answers 0.
        ASSERT_TRUE(w.reels.position);
        EXPECT_EQ(w.reels.position(10), 0);
        // steps and drawPosition share one flag because the boards in this table supply both or
        // neither.
        EXPECT_EQ(bool(w.reels.steps), c.steps);
        EXPECT_EQ(bool(w.reels.drawPosition), c.steps);
        EXPECT_EQ(bool(w.reels.configure), c.configure);
        EXPECT_EQ(bool(w.reels.device), c.device);
        EXPECT_TRUE(w.run.step);
        EXPECT_TRUE(w.run.batch);
        EXPECT_EQ(bool(w.run.reset), c.reset);
        EXPECT_EQ(bool(w.sound.fill), c.fill);
        EXPECT_EQ(bool(w.status.line), c.line);
        EXPECT_EQ(bool(w.status.debug), c.debug);
        EXPECT_EQ(bool(w.persistence.saveCompanions), c.companions);
        EXPECT_EQ(h.mechActive, c.mech);
        // A hundredth of a second of cycles, such as 25000 for ACEVIDEO at 2500000 Hz, is enough
        // for the program counter to have left address 0.
        h.runSlice(c.clock / 100);
        EXPECT_NE(h.driver()->getPC(), 0u);
    }
}

#endif

} // namespace
