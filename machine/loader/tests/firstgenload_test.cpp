// The first-generation MPU4 and SCORPION2 drivers that TAMB_MPU4_2005 and TAMB_SC2_2005 pick,
// loaded as games made here around their drivers' own test programs.
#include "machine/loader/tests/loaderfixture.h"

#include "base/diagswitch.h"
#include "base/testsupport/scopedenv.h"
#include "drivers/tmpu4classic.h"
#include "drivers/tscorpion2classic.h"
#include "machine/loader/branches.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace loadertest;

namespace {

// No game is loaded: known values go straight into the board fields, so the two lines depend on
// the formatting alone.
TEST(FirstGenLoad, StatusLinesFromAFixedBoardState)
{
    TSCORPION2 sc2("game.", "", nullptr);
    std::array<uint8_t, 32> matrix{};
    // Switch 64 is bit 0 of byte 8, which the line reports as sw64=1.
    matrix[8] = 0x01;
    configureScorpion2Classic(sc2, {}, matrix.data());
    sc2.board.dm01.pushes = 12;
    sc2.board.dm01.irqs = 34;
    sc2.board.dm01.badAccess = 5;
    sc2.board.dm01.pc = 0x4567;
    sc2.board.pc = 0x89AB;
    EXPECT_EQ(scorpion2ClassicStatusLine(sc2), "dm push=12 irq=34 bad=5 pc=4567 sw64=1 | main pc=89AB");

    TMPU4 mpu4("game.", "", nullptr);
    configureMpu4Classic(mpu4, {}, nullptr);
    // One and a half times the clock rate is one and a half seconds, printed as t=1.50s.
    mpu4.Total_cycles = TMPU4::kClock * 3 / 2;
    mpu4.board.pc = 0xC123;
    mpu4.board.cc = 0x50;
    mpu4.board.page = 2;
    mpu4.board.strobe.column = 5;
    mpu4.board.lampDrive = 1;
    mpu4.board.reelRecord.pos = {10, 20, 30, 40};
    mpu4.board.reelOpto = 8;
    mpu4.board.meterLevel.level = 0x85;
    mpu4.board.triac.value = 0x1234;
    mpu4.board.alphaRecord.enabled = 1;
    // Registers, optos, meters and triac are printed in hexadecimal, so reelOpto 8 becomes 08,
    // while the reel positions stay decimal.
    EXPECT_EQ(mpu4ClassicStatusLine(mpu4),
              "t=1.50s PC=C123 CC=50 page=2 | strobe=5 drive=1 | reels 10 20 30 40 "
              "optos=08 | meters=85 triac=1234 | alpha en=1");
}

#ifdef LOADER_6800_PROGRAMS

// Reads a test program from the folder that the build names in LOADER_6800_PROGRAMS; the tests
// below exist only when that is defined.
std::string firstGenProgram(const char* name)
{
    return readBytes(std::string(LOADER_6800_PROGRAMS) + "/" + name);
}

// A game of one of the two Systems: the program's ROM, a RAM file with a mark at 0x300 and,
// when given, SLAVEROM files.
struct FirstGenGame {
    testsupport::TempDir dir;
    // Puts the whole game on disk before loadGame sees it. A test keeps this object until its last
    // load, as the folder belongs to it. ramSize must be above 0x300 (768) for the mark to fit.
    // Tags count only together with withLayout, since they are written into the layout.
    FirstGenGame(const char* system, const char* program, int ramSize,
                 const std::vector<std::string>& slaveRoms = {}, bool withLayout = false,
                 const std::vector<std::pair<int, int>>& tags = {})
    {
        writeBytes(dir.file("prog.p1"), firstGenProgram(program));
        std::string ram(static_cast<std::size_t>(ramSize), '\0');
        // Finding this byte in the machine after the load proves that the RAM file was read;
        // finding it again after a run shows that the program left it alone.
        ram[0x300] = 0x5A;
        writeBytes(dir.file("fg.ram"), ram);
        std::string gam = std::string("System ") + system + "\r\nGame First\r\nROM prog.p1\r\n";
        for (std::size_t i = 0; i < slaveRoms.size(); ++i) {
            const std::string name = "slave" + std::to_string(i) + ".bin";
            writeBytes(dir.file(name), slaveRoms[i]);
            gam += "SLAVEROM " + name + "\r\n";
        }
        if (withLayout) {
            writeLayout(dir.path(), "fg.kpw", tags, {}, 96);
            gam += "Layout fg.kpw\r\n";
        }
        writeBytes(dir.file("fg.gam"), gam);
    }
    std::string gam() const { return dir.file("fg.gam"); }
};

TEST(FirstGenLoad, Scorpion2GameLoadsAndRunsOneSecond)
{
    // Stays set to the end of the test, since the second load below has to pick this driver again.
    const testsupport::ScopedEnv sw("TAMB_SC2_2005", "1");
    FirstGenGame game("SCORPION2", "sc2classicprog.bin", TSCORPION2::kRamSize,
                      {firstGenProgram("dm01prog.bin")}, true);
    Machine m;
    MachineHost& h = *m.host;
    testing::internal::CaptureStderr();
    // The result is kept and asserted only after the capture has ended. An ASSERT in between would
    // leave the test with stderr still captured, and Google Test allows one stderr capture at a
    // time.
    const bool ok = loadGame(h, game.gam());
    const std::string console = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << h.lastLoadError();
    auto* d = dynamic_cast<TSCORPION2*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(h.clockRate(), TSCORPION2::kClock);
    // The two sides share memory: the machine's nvram is the driver's RAM array, and the driver's
    // matrix is the machine's. A copy on either side would fall out of step.
    EXPECT_EQ(h.board.persistence.nvram, d->board.ram.data());
    EXPECT_EQ(h.board.persistence.nvramLength, TSCORPION2::kRamSize);
    EXPECT_EQ(h.board.persistence.nvram[0x300], 0x5A);
    EXPECT_EQ(d->board.matrix, h.matrix());
    EXPECT_EQ(d->board.dm01.type, 7);
    EXPECT_TRUE(d->board.dm01.loaded);
    EXPECT_TRUE(h.hasDotFrameHook());
    EXPECT_NE(console.find("  display board: SLAVEROM 1 file(s), handshake switch 64\n"), std::string::npos)
        << console;

    // Ten slices of a tenth of the clock rate make one second.
    for (int i = 0; i < 10; ++i)
        h.runSlice(TSCORPION2::kClock / 10);
    EXPECT_EQ(h.board.persistence.nvram[0x40], 1) << "the program booted once";
    // The program keeps a 16-bit count at 0x10, high byte first. It reaches about 1000 in the
    // second, one a millisecond, and may be 3 off either way.
    EXPECT_NEAR(h.board.persistence.nvram[0x10] << 8 | h.board.persistence.nvram[0x11], 1000, 3);
    EXPECT_EQ(h.board.persistence.nvram[0x300], 0x5A);
    EXPECT_EQ(h.board.status.debug().rfind("dm push=3 ", 0), 0u) << h.board.status.debug();
    // The meter lines reach the machine: as its output byte, and as pulses through its hooks.
    EXPECT_EQ(h.outputByte(), 0x05);
    EXPECT_EQ(d->board.meterBank.hooks, h.globals.statusHooks);
    // The output byte 0x05 has bits 0 and 2 set, and these are the two meters that have counted a
    // pulse.
    EXPECT_EQ(d->board.meterBank.counted[0], 1u);
    EXPECT_EQ(d->board.meterBank.counted[2], 1u);
    EXPECT_EQ(h.statusLine(), formatM6809Registers(d->board));
    h.runSlice(1000);
    EXPECT_TRUE(h.lampOn(8));
    EXPECT_FALSE(h.lampOn(9));

    // Reels: the reel table takes the configured geometry; other reels are left alone.
    ASSERT_TRUE(h.board.reels.configure);
    h.board.reels.configure(2, 0, 3, true, 2);
    const auto& r = d->board.reelRecord.reels[2];
    EXPECT_EQ(r.steps, 96);
    EXPECT_EQ(r.adjust, 3);
    EXPECT_TRUE(r.inverted);
    EXPECT_EQ(r.startopto, 1);
    EXPECT_EQ(r.endopto, 4);
    h.board.reels.configure(6, 200, 0, false, 0);
    h.board.reels.configure(-1, 200, 0, false, 0);
    EXPECT_EQ(h.board.reels.position(0), d->board.reelRecord.reels[0].pos);
    EXPECT_EQ(h.board.reels.position(10), 0);
    EXPECT_EQ(h.board.reels.position(-1), 0);

    // Two coins inside one pulse: the deferred action lets go of both.
    ASSERT_TRUE(h.board.inputs.coinInsert);
    // The low byte of a coin table entry holds the coin's bits in the input byte.
    const int first = h.coinTable[15] & 0xFF, second = h.coinTable[16] & 0xFF;
    ASSERT_TRUE(h.board.inputs.coinInsert(15));
    ASSERT_TRUE(h.board.inputs.coinInsert(16));
    EXPECT_EQ(d->board.coinByte, first | second);
    // Both coins are in the same byte, so the release has to clear the bits of the two and not
    // just those of the last one. 130000 cycles outlast the pulse.
    h.runSlice(130000);
    EXPECT_EQ(d->board.coinByte, 0);

    // A second load replaces the board.
    h.setPersistent(true);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loadGame(h, game.gam())) << h.lastLoadError();
    testing::internal::GetCapturedStderr();
    // From here on d is only compared as an address; nothing reads through it once the second load
    // has replaced the driver.
    EXPECT_NE(h.driver(), d);
    EXPECT_NE(dynamic_cast<TSCORPION2*>(h.driver()), nullptr);
    EXPECT_TRUE(h.board.sound.mix || h.board.sound.fill);
}

TEST(FirstGenLoad, Mpu4GameLoadsAndRunsOneSecond)
{
    const testsupport::ScopedEnv sw("TAMB_MPU4_2005", "1");
    FirstGenGame game("MPU4", "mpu4classicprog.bin", 2048, {}, true, {{23, 2}, {26, 0x0F}, {72, 1}});
    Machine m;
    MachineHost& h = *m.host;
    // The machine's reel-lamp window.
    h.globals.intEntry(39) = 2;
    // Entries 39, 40 and 41 become r0, c0 and b of the board's configuration, so they have to be
    // set before the load.
    h.globals.intEntry(40) = 1;
    h.globals.intEntry(41) = 0;
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, game.gam());
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << h.lastLoadError();
    auto* d = dynamic_cast<TMPU4*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(h.clockRate(), TMPU4::kClock);
    EXPECT_EQ(h.board.persistence.nvram, d->board.memory.data());
    EXPECT_EQ(h.board.persistence.nvramLength, 2048);
    EXPECT_EQ(h.board.persistence.nvram[0x300], 0x5A);
    EXPECT_EQ(d->board.matrix, h.matrix());
    EXPECT_EQ(d->board.config.inversion, 2) << "tag 23";
    // The board's settings come from the machine's configuration.
    EXPECT_EQ(d->board.config.column2Mask, 0x0F) << "tag 26";
    EXPECT_TRUE(d->board.config.mainsSenseInhibit) << "tag 72";
    EXPECT_EQ(d->board.config.serialLink, 0);
    EXPECT_EQ(d->board.config.k3, 0);
    EXPECT_EQ(d->board.config.r0, 2);
    EXPECT_EQ(d->board.config.c0, 1);
    EXPECT_EQ(d->board.config.b, 0);
    // Both start at -1, so a call that returns true without filling them still fails. Lamp 2 * 8 +
    // 1 = 17 lies at the window's own corner (r0 = 2, c0 = 1), which is reel 0, row 0.
    int reel = -1, row = -1;
    ASSERT_TRUE(d->reelLampCell(2 * 8 + 1, reel, row));
    EXPECT_EQ(reel, 0);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(h.reelLamp(0, 0), 2 * 8 + 1) << "the host finds the same lamp";
    ASSERT_NE(h.globals.classicMpu4, nullptr);
    EXPECT_EQ(*h.globals.classicMpu4, d) << "the machine's classic MPU4";

    for (int i = 0; i < 10; ++i)
        h.runSlice(TMPU4::kClock / 10);
    const std::string line = h.board.status.debug();
    EXPECT_EQ(line.rfind("t=1.00s PC=", 0), 0u) << line;
    EXPECT_EQ(h.board.persistence.nvram[0x40], 1);
    // 1720000 / 1720 is 1000 counts in the second that ran, again within 3.
    EXPECT_NEAR(h.board.persistence.nvram[0x10] << 8 | h.board.persistence.nvram[0x11], TMPU4::kClock / 1720,
                3);
    EXPECT_EQ(h.board.persistence.nvram[0x300], 0x5A);
    EXPECT_EQ(h.statusLine(), formatM6809Registers(d->board));
    EXPECT_EQ(h.board.displays.alphaChar(0), 'M');
    // The meter lines reach the machine: as its output byte, and as pulses through its hooks.
    EXPECT_EQ(h.outputByte(), 0x85);
    EXPECT_EQ(d->board.meterBank.hooks, h.globals.statusHooks);
    EXPECT_EQ(d->board.meterBank.counted[0], 1u);
    EXPECT_EQ(d->board.meterBank.counted[7], 1u);
    // The program keeps lamps 8, 10, 13 and 15 strobed: the timed lamps show them.
    EXPECT_TRUE(h.lampOn(8));
    EXPECT_TRUE(h.lampOn(15));
    EXPECT_FALSE(h.lampOn(9));
    EXPECT_EQ(h.board.displays.lamps, &d->board.z20lamps);
    EXPECT_EQ(h.board.displays.lampCount, 128);
    // A port shows just the lines set as outputs: 0x5A masked with direction 0xF0 gives 0x50, and
    // with 0xFF on the other side 0x33 comes through whole.
    d->board.ic5.ddra = 0xF0;
    d->board.ic5.ora = 0x5A;
    d->board.ic5.ddrb = 0xFF;
    d->board.ic5.orb = 0x33;
    EXPECT_EQ(h.aux1Port(), 0x50);
    EXPECT_EQ(h.aux2Port(), 0x33);
    EXPECT_EQ(h.board.displays.alphaChar(16), -1);

    // A coin closes its bit in matrix byte 5 for 120,000 cycles.
    const int bits = h.coinTable[17] & 0xFF;
    ASSERT_TRUE(h.board.inputs.coinInsert(17));
    EXPECT_EQ(h.matrix()[5] & bits, bits);
    h.runSlice(130000);
    EXPECT_EQ(h.matrix()[5] & bits, 0);
    EXPECT_FALSE(h.board.inputs.coinInsert(40)) << "no such coin";

    // Sound: the chips' mix, and the engine's ended voices reach the phrase player.
    ASSERT_TRUE(h.board.sound.mix);
    std::vector<float> mix(64, 0.0f);
    h.board.sound.mix(mix.data(), 64, 64000);
    EXPECT_EQ(d->board.config.sampledFlag, h.globals.flags[0]);
    ASSERT_TRUE(h.audio.sampleEventHook);
    // Channel 0 is busy with 5 and the other is idle at -1. Reporting voice 0 as ended must free
    // its channel and raise nar, which starts at 0 so that the change shows.
    d->board.msm.playing = {5, -1};
    d->board.msm.nar = 0;
    h.audio.sampleEventHook(0);
    EXPECT_EQ(d->board.msm.playing[0], -1);
    EXPECT_EQ(d->board.msm.nar, 1);
}

TEST(FirstGenLoad, RefusedInsideAnInProcessSetAndListedWithoutTheirRom)
{
    for (const char* system : {"MPU4", "SCORPION2"}) {
        SCOPED_TRACE(system);
        // Both switches are set in both passes; the System in the game file decides which one
        // matters.
        const testsupport::ScopedEnv mpu4("TAMB_MPU4_2005", "1");
        const testsupport::ScopedEnv sc2("TAMB_SC2_2005", "1");
        FirstGenGame game(system,
                          std::string(system) == "MPU4" ? "mpu4classicprog.bin" : "sc2classicprog.bin", 2048);
        {
            // The inner block ends this machine before the game file is rewritten. A refusal has
            // to come with a reason and without a driver.
            Machine inSet(true);
            testing::internal::CaptureStderr();
            const bool ok = loadGame(*inSet.host, game.gam());
            testing::internal::GetCapturedStderr();
            EXPECT_FALSE(ok);
            EXPECT_FALSE(inSet.host->lastLoadError().empty());
            EXPECT_EQ(inSet.host->driver(), nullptr) << "nothing is half loaded";
        }
        // The same System, but with a ROM that is not in the folder. This load still succeeds and
        // reports the file as missing.
        writeBytes(game.dir.file("fg.gam"),
                   std::string("System ") + system + "\r\nGame First\r\nROM gone.p1\r\n");
        // A missing ROM is listed and leaves the program space empty.
        Machine m;
        testing::internal::CaptureStderr();
        const bool ok = loadGame(*m.host, game.gam());
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << m.host->lastLoadError();
        EXPECT_EQ(m.host->missingFiles(), std::vector<std::string>{"ROM gone.p1"});
        // The 6809 takes its start address from 0xFFFE and 0xFFFF, so these two bytes would be
        // filled if a program had been loaded.
        EXPECT_EQ(m.host->driver()->peekByte(0xFFFE), 0);
        EXPECT_EQ(m.host->driver()->peekByte(0xFFFF), 0);
    }
}

TEST(FirstGenLoad, WithoutTheSwitchesTheSecondGenerationLoads)
{
    FirstGenGame game("SCORPION2", "sc2classicprog.bin", TSCORPION2::kRamSize);
    Machine m;
    testing::internal::CaptureStderr();
    const bool ok = loadGame(*m.host, game.gam());
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << m.host->lastLoadError();
    // The cast gives null for a driver of another class, so after a successful load it means that
    // the switch's driver was not picked.
    EXPECT_EQ(dynamic_cast<TSCORPION2*>(m.host->driver()), nullptr);
}

#endif

} // namespace
