// The seven early Z80 machines through the game loader, and the refusal of every System whose
// board this version cannot run.
#include "machine/loader/tests/loaderfixture.h"

#include "base/testsupport/scopedenv.h"
#include "drivers/leastz80.h"
#include "machine/loader/branches.h"

#include <gtest/gtest.h>

#include <cstring>
#include <typeinfo>

using namespace loadertest;

namespace {

#ifdef LOADER_6800_PROGRAMS

// SUMMITVIDEO and MARIANVIDEO have a program of their own and the other systems share "top". The
// choice must stay in step with counterOf, which gives the address where the same program keeps
// its counter.
std::string programPath(const std::string& system)
{
    const std::string set = system == "SUMMITVIDEO" ? "summit" : system == "MARIANVIDEO" ? "marian" : "top";
    return std::string(LOADER_6800_PROGRAMS) + "/leastz80_" + set + ".bin";
}

// Address of the byte that the test program raises by one at each boot. It reads 1 after a boot
// from blank memory and 2 after a boot from the NVRAM that an earlier run left.
uint16_t counterOf(const std::string& system)
{
    return system == "SUMMITVIDEO" ? 0x3000 : system == "MARIANVIDEO" ? 0xA000 : 0xFF00;
}

// A game folder with the board's test program and, for MMM, a layout with a reel.
struct LeastGame {
    // The folder lives as long as the struct, so a second load in the same test finds the same
    // files again.
    testsupport::TempDir dir;
    // The extra lines go in after the ROM line and must bring their own line ends. The layout flag
    // matters for MMM alone; passing false there gives a game without reels in a layout.
    explicit LeastGame(const std::string& system, const std::string& extra = {}, bool layout = true)
    {
        writeBytes(dir.file("prog.bin"), readBytes(programPath(system)));
        std::string gam = "System " + system + "\r\nGame Least\r\nROM prog.bin\r\n" + extra;
        if (layout && system == "MMM") {
            writeLayout(dir.path(), "least.kpw", {}, {}, 96);
            gam += "Layout least.kpw\r\n";
        }
        writeBytes(dir.file("least.gam"), gam);
    }
    std::string gam() { return dir.file("least.gam"); }
};

// Each board goes through a full life: load, one emulated second, the RAM file written, and a
// second load in the same machine. The boot counter in the board's memory tells whether the NVRAM
// came back.
TEST(LeastZ80Load, EachSystemLoadsRunsAndKeepsItsNvram)
{
    // nvram decides three results below: whether the board has an NVRAM pointer, whether
    // writeRamFile reports success, and whether the second boot counts to 2 or starts again at 1.
    struct Case {
        const char* system;
        const char* driver;
        int32_t clock;
        bool mech;
        uint32_t coinBitMask;
        bool nvram;
    };
    const Case cases[] = {
        {"MMM", "TMMM20", 2500000, true, 255, true},
        {"INDER", "TINDER20", 3680000, false, 255, true},
        {"WHITTAKER", "TWHITTAKER", 2000000, false, 255, false},
        {"TRIDENT", "TTRIDENT", 4000000, false, 255, true},
        {"CLEARTONE", "TCLEARTONE", 2000000, false, 255, true},
        {"SUMMITVIDEO", "TSUMMITVID", 4000000, true, 52, true},
        {"MARIANVIDEO", "TMARIANVID", 3000000, true, 11, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        LeastGame game(c.system);
        Machine m;
        MachineHost& h = *m.host;
        // This is set before the first load, as in the other test here that deals with RAM files.
        h.setPersistent(true);
        ASSERT_TRUE(quietLoad(h, game.gam())) << h.lastLoadError();
        auto* d = dynamic_cast<TLeastZ80*>(h.driver());
        ASSERT_NE(d, nullptr);
        // The loaded driver's dynamic class is compared with that of a fresh driver from
        // makeLeastZ80, so the loader and the factory must agree. The row's class name is checked
        // against the driver table on the next line.
        EXPECT_EQ(typeid(*d).name(), std::string(typeid(*makeLeastZ80(c.system, "", "", nullptr)).name()));
        EXPECT_STREQ(selectDriver(driverTable(), c.system, false)->driverClass, c.driver);
        EXPECT_EQ(h.clockRate(), c.clock);
        EXPECT_EQ(h.mechActive, c.mech);
        EXPECT_EQ(h.board.inputs.coinBitMask, c.coinBitMask);
        EXPECT_EQ(h.board.persistence.nvram != nullptr, c.nvram);
        EXPECT_EQ(h.board.inputs.coinSwitches != nullptr, std::string(c.system) == "WHITTAKER");
        const std::vector<std::string> warnings = h.loadWarnings();
        // An ASSERT, because warnings[0] is read next. A count of one also shows that the load
        // gave no warning beyond the one about the I/O.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0],
                  std::string("the ") + c.system +
                      " board runs its processor and memory only; its I/O is not emulated in this "
                      "version");
        // rfind with position 0 can match at the start alone, so this is a test for a prefix. No
        // slice has run yet, hence the time of zero.
        EXPECT_EQ(h.board.status.debug().rfind("t=0.00s", 0), 0u);

        // Ten slices of a tenth of the clock make one second, which the status line then shows as
        // t=1.00s. For MMM that is 10 times 250000 cycles at 2500000 Hz.
        for (int i = 0; i < 10; ++i)
            h.runSlice(c.clock / 10);
        const std::string line = h.board.status.debug();
        EXPECT_EQ(line.rfind("t=1.00s PC=0009 ", 0), 0u) << line;
        EXPECT_NE(line.find("unmapped r/w=1/1"), std::string::npos) << line;
        EXPECT_EQ(d->peekByte(counterOf(c.system)), 1);

        // The second load of the game boots from the NVRAM the first left in its RAM file.
        EXPECT_EQ(h.writeRamFile(), c.nvram);
        // The return value is part of the test: WHITTAKER has no NVRAM, so nothing is written and
        // the result must be false.
        ASSERT_TRUE(quietLoad(h, game.gam())) << h.lastLoadError();
        auto* second = dynamic_cast<TLeastZ80*>(h.driver());
        ASSERT_NE(second, nullptr);
        // The addresses are sure to differ because the old driver is still alive while the new one
        // is built. From here on d serves for this comparison only and must not be dereferenced.
        EXPECT_NE(second, d);
        for (int i = 0; i < 10; ++i)
            h.runSlice(1000);
        // The counter goes on from 1 to 2 where NVRAM was restored. WHITTAKER boots from blank
        // memory and gets 1 again.
        EXPECT_EQ(second->peekByte(counterOf(c.system)), c.nvram ? 2 : 1);
        // Still one warning after two loads, so the list starts afresh with each load.
        EXPECT_EQ(h.loadWarnings().size(), 1u);
    }
}

// Each block loads into a machine of its own and checks the links between host and driver by
// pointer or by effect, so a hook that is set but bound to the wrong object also fails.
TEST(LeastZ80Load, HooksReachTheMachine)
{
    // MMM: the layout's reels in the board's bank, the NVRAM window, the coin mech.
    {
        LeastGame game("MMM", "REEL 1 5\r\n");
        Machine m;
        MachineHost& h = *m.host;
        ASSERT_TRUE(quietLoad(h, game.gam())) << h.lastLoadError();
        auto* d = dynamic_cast<TMMM20*>(h.driver());
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(h.board.reels.device);
        // The hook must hand out the driver's own reels, not a copy, or the host would work on
        // reels that the board never sees.
        EXPECT_EQ(h.board.reels.device(), &d->reels);
        // The NVRAM is a window into the driver's memory rather than a separate buffer: 256 bytes
        // from 0xFF00 reach exactly to 0xFFFF, the top of the Z80's address space.
        EXPECT_EQ(h.board.persistence.nvram, d->mem.data() + 0xFF00);
        EXPECT_EQ(h.board.persistence.nvramLength, 256);
        EXPECT_TRUE(h.board.displays.lampRoute);
        // 2500 is a thousandth of the MMM clock of 2500000.
        EXPECT_EQ(h.hostMech.period, 2500);
    }
    // MMM without a layout: the reels keep their built set-up.
    {
        LeastGame game("MMM", {}, false);
        Machine m;
        ASSERT_TRUE(quietLoad(*m.host, game.gam())) << m.host->lastLoadError();
        auto* d = dynamic_cast<TMMM20*>(m.host->driver());
        ASSERT_NE(d, nullptr);
        // A default-constructed Z20Reels supplies the expected mask, so this keeps holding if the
        // default changes.
        EXPECT_EQ(d->reels.fittedMask, Z20Reels{}.fittedMask);
    }
    // The money hook reaches the machine's meters.
    for (const char* system : {"WHITTAKER", "TRIDENT", "CLEARTONE"}) {
        SCOPED_TRACE(system);
        // Reels are numbered from 1 in the game file and from 0 in the host, so "REEL 1 10" is
        // read back below as reelPosition(0) being 10.
        LeastGame game(system, "REEL 1 10\r\nREEL 2 20\r\nREEL 3 30\r\n");
        Machine m;
        MachineHost& h = *m.host;
        ASSERT_TRUE(quietLoad(h, game.gam())) << h.lastLoadError();
        auto* d = dynamic_cast<TLeastZ80Reels*>(h.driver());
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(d->money);
        // Calling the hook directly stands for the board taking in 50 and paying out 20; the
        // amounts differ so that swapped arguments would show.
        d->money(50, 20);
        EXPECT_EQ(h.meterTotalIn, 50);
        EXPECT_EQ(h.meterTotalOut, 20);
        EXPECT_EQ(h.reelPosition(0), 10);
        EXPECT_EQ(h.reelPosition(1), 20);
        EXPECT_EQ(d->sampleRate, h.sampleRate());
    }
    // CLEARTONE: the speech ROMs follow the program ROMs; only the program is in the ROM area.
    {
        // romList holds both files in the order program, speech, and programRoms marks where the
        // first group ends. With one of each, the list has 2 entries and programRoms is 1.
        LeastGame game("CLEARTONE", "Sound speech.bin\r\n");
        writeBytes(game.dir.file("speech.bin"), std::string(100, '\x42'));
        Machine m;
        MachineHost& h = *m.host;
        ASSERT_TRUE(quietLoad(h, game.gam())) << h.lastLoadError();
        auto* d = dynamic_cast<TCLEARTONE*>(h.driver());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->programRoms, 1);
        EXPECT_EQ(h.romList.size(), 2u);
        EXPECT_EQ(d->speech, std::vector<uint8_t>(100, 0x42));
        EXPECT_EQ(d->peekByte(0), 0xF3); // the program's first byte
    }
    // MARIANVIDEO "buster", SUMMITVIDEO and MARIANVIDEO frames.
    {
        LeastGame game("MARIANVIDEO", "Variant buster\r\n");
        Machine m;
        MachineHost& h = *m.host;
        ASSERT_TRUE(quietLoad(h, game.gam())) << h.lastLoadError();
        auto* d = dynamic_cast<TMARIANVID*>(h.driver());
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->buster);
        // Both start at 0, so the 256 by 256 found below can only have been filled in by the hook
        // through its reference parameters.
        int width = 0, height = 0;
        ASSERT_TRUE(h.board.displays.videoFrame);
        ASSERT_NE(h.board.displays.videoFrame(width, height), nullptr);
        EXPECT_EQ(width, 256);
        EXPECT_EQ(height, 256);
    }
}

// The check covers the set-up of the stream first and then a fill after a run, since filling is
// what brings the stream up to the driver's cycle count.
TEST(LeastZ80Load, MmmAndInderMixTheirBoardStream)
{
    for (const char* system : {"MMM", "INDER"}) {
        SCOPED_TRACE(system);
        LeastGame game(system);
        Machine m;
        MachineHost& h = *m.host;
        ASSERT_TRUE(quietLoad(h, game.gam())) << h.lastLoadError();
        auto* d = dynamic_cast<TLeastZ80*>(h.driver());
        ASSERT_NE(d, nullptr);
        // The sound part is reached through the base class, so the test needs neither board's own
        // type. The result is a pointer and is checked before use.
        Z80LeastSound* sound = leastZ80Sound(*d);
        ASSERT_NE(sound, nullptr);
        // The stream runs at the board's clock into the host's rate, under the host's volume.
        EXPECT_EQ(sound->stream.core.clock, d->map->clock);
        EXPECT_EQ(sound->stream.core.buf.sampleRate, h.sampleRate());
        EXPECT_EQ(sound->stream.core.smVol, h.soundManager());

        h.runSlice(d->map->clock / 10);
        ASSERT_TRUE(h.board.sound.fill);
        // The buffer starts at 77 so that a sample the fill left untouched cannot pass for
        // silence.
        std::vector<int16_t> samples(3000, 77);
        h.board.sound.fill(samples.data(), static_cast<int>(samples.size()));
        EXPECT_EQ(samples, std::vector<int16_t>(3000, 0)); // nothing drives it: silence, every sample
        EXPECT_EQ(sound->stream.pos, d->cycles64);         // the stream caught up with the board
    }
}

// The branch of each System, logging what the loader does with the driver it builds.
bool loggedLeastBranch(LoadContext& load)
{
    // An owned copy, because the two hooks below capture the name and run after this function has
    // returned.
    const std::string system(load.entry.system);
    // Read before loadLeastZ80 runs, since that call puts the new driver in the host. The
    // comparison further down needs the old one.
    const TSystem* running = load.host.driver();
    events().push_back("build " + system);
    if (!loadLeastZ80(load))
        return false;
    // The branch must leave the replaced driver in previousDriver instead of freeing it, which
    // lets it outlive the new board's set-up.
    if (running && load.previousDriver.get() == running)
        events().push_back("handed back the running driver");
    // The hook set by the real branch is kept and called first, so the board still gets its ROMs
    // and "loaded" is logged after that work. It may be empty, hence the test inside.
    auto roms = load.host.board.run.romsLoaded;
    load.host.board.run.romsLoaded = [roms, system] {
        if (roms)
            roms();
        events().push_back("loaded " + system);
    };
    // Unlike romsLoaded, this takes the place of any reset hook already set and does not call it.
    load.host.board.run.reset = [system] { events().push_back("reset " + system); };
    return true;
}

// The events log records the order of a change of game: the new board is built, gets its ROMs and
// is reset, and only then is the old driver freed. It is run once for each board map, with a new
// machine each time.
TEST(LeastZ80Load, TheFirstDriverIsFreedLast)
{
    // The fake row serves the first game. The rows added below are copies of the real ones with
    // just the branch exchanged, so the loader's own table stays as it is.
    std::vector<DriverEntry> table{kFakeTable[1]};
    for (const Z80BoardMap* map : kLeastZ80Maps) {
        DriverEntry e = *selectDriver(driverTable(), map->system, false);
        e.branch = &loggedLeastBranch;
        table.push_back(e);
    }
    for (const Z80BoardMap* map : kLeastZ80Maps) {
        const std::string system = map->system;
        SCOPED_TRACE(system);
        testsupport::TempDir dir;
        writeBytes(dir.file("prog.bin"), std::string(64, '\x01'));
        // This file uses bare line feeds, while LeastGame writes carriage returns too; the loader
        // must take both.
        writeBytes(dir.file("first.gam"), "System MPU4\nGame First\nROM prog.bin\n");
        LeastGame game(system);
        Machine m;
        MachineHost& h = *m.host;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(loadGameWith(h, dir.file("first.gam"), table)) << h.lastLoadError();
        // Drops what the first load logged, so that the comparison below sees the second load
        // alone.
        events().clear();
        // The result is kept so that the stderr capture can end before the ASSERT, which may leave
        // the test.
        const bool loaded = loadGameWith(h, game.gam(), table);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(loaded) << h.lastLoadError();
        // The first game's driver lives on until the new board has its ROMs and has been reset.
        EXPECT_EQ(events(), (std::vector<std::string>{"build " + system, "handed back the running driver",
                                                      "loaded " + system, "reset " + system, "free First"}));
        EXPECT_EQ(h.systemName(), system);
        EXPECT_NE(dynamic_cast<TLeastZ80*>(h.driver()), nullptr);
    }
}

// The limit of 255 falls between the last two files, so the split between program and speech shows
// at a known byte.
TEST(LeastZ80Load, CleartoneCountsAtMost255ProgramRoms)
{
    // The program first, then 255 one-byte images: 256 ROM files, of which 255 are the program.
    LeastGame game("CLEARTONE");
    std::string extra;
    // Each image holds its own number as its single byte. The program is the first ROM file, so r0
    // is the second and r254 the 256th, one more than the limit.
    for (int i = 0; i < 255; ++i) {
        const std::string name = "r" + std::to_string(i) + ".bin";
        writeBytes(game.dir.file(name), std::string(1, static_cast<char>(i)));
        extra += "ROM " + name + "\r\n";
    }
    // The new ROM lines go after the ones LeastGame wrote, which keeps the board's program first
    // and so at address 0.
    std::string gam = readBytes(game.gam());
    writeBytes(game.gam(), gam + extra);
    Machine m;
    MachineHost& h = *m.host;
    ASSERT_TRUE(quietLoad(h, game.gam())) << h.lastLoadError();
    auto* d = dynamic_cast<TCLEARTONE*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->programRoms, 255);
    // The program takes 11 bytes and r0 to r253 one each, 265 in all. The last address is
    // therefore 264, which is 11 + 253, and it holds the value 253 from r253.
    EXPECT_EQ(d->romBytes, 11u + 254u); // the program and the first 254 images
    EXPECT_EQ(d->peekByte(11 + 253), 253);
    EXPECT_EQ(d->speech, std::vector<uint8_t>{254}); // the last file goes with the speech ROMs
}

// Two outcomes are covered: a missing or empty image loads with a warning, and one that is too
// large is refused while the old game keeps running. In both, the bad game's RAM file must keep
// its bytes.
TEST(LeastZ80Load, BadProgramRomsAreToldAndLoseNothing)
{
    // present separates a file that does not exist from one of zero length; rom is empty in both
    // cases.
    struct Case {
        const char* name;
        std::string rom; // empty: missing
        bool present;
        const char* error; // empty: the load goes ahead with a warning
    };
    // The oversized image is 0x8001 bytes, 32769, just one more than the 32768 that fit, so it
    // tests the limit itself.
    const Case cases[] = {
        {"missing", "", false, ""},
        {"empty", "", true, ""},
        {"oversized", std::string(0x8001, '\x00'), true,
         "the ROM images hold 32769 bytes, more than the 32768 bytes of the TRIDENT board's ROM area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A running game first.
        LeastGame running("INDER");
        Machine m;
        MachineHost& h = *m.host;
        h.setPersistent(true);
        ASSERT_TRUE(quietLoad(h, running.gam())) << h.lastLoadError();
        TSystem* before = h.driver();
        h.runSlice(1000);

        testsupport::TempDir dir;
        if (c.present)
            writeBytes(dir.file("bad.bin"), c.rom);
        // The RAM file is filled with 0x33 beforehand, so a later write of blank or changed memory
        // would show in the final comparison.
        writeBytes(dir.file("bad.ram"), std::string(2048, '\x33'));
        writeBytes(dir.file("bad.gam"), "System TRIDENT\r\nGame Bad\r\nROM bad.bin\r\n");
        const bool ok = quietLoad(h, dir.file("bad.gam"));
        // Tests the first character: an empty text means that the load is expected to succeed.
        if (*c.error) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(h.lastLoadError(), c.error);
            EXPECT_EQ(h.driver(), before); // the running game goes on
            EXPECT_EQ(h.systemName(), "INDER");
        } else {
            ASSERT_TRUE(ok) << h.lastLoadError();
            bool told = false;
            // The list is searched because the RAM file warning need not be the only one or the
            // first.
            for (const std::string& w : h.loadWarnings())
                told = told || w.find("the RAM file is not written") != std::string::npos;
            EXPECT_TRUE(told);
            h.runSlice(1000);
            // Going back to the first game makes the machine leave the bad one, in persistent mode
            // and after it has run. The RAM file is compared after this step, so a write on
            // leaving would be caught too.
            ASSERT_TRUE(quietLoad(h, running.gam())) << h.lastLoadError();
        }
        // The RAM file of the bad game is as it was.
        EXPECT_EQ(readBytes(dir.file("bad.ram")), std::string(2048, '\x33'));
    }
}

TEST(LeastZ80Load, NoneRunsInAnInProcessSet)
{
    for (const char* system :
         {"MMM", "INDER", "WHITTAKER", "TRIDENT", "CLEARTONE", "SUMMITVIDEO", "MARIANVIDEO"}) {
        SCOPED_TRACE(system);
        LeastGame game(system);
        // The argument makes this a machine of an in-process set. No game was loaded before, so
        // after the refusal the host must have no driver at all.
        Machine m(true);
        EXPECT_FALSE(quietLoad(*m.host, game.gam()));
        EXPECT_EQ(m.host->lastLoadError(), game.gam() + ": the " + system +
                                               " board cannot yet run as one machine among several (it uses "
                                               "the process globals)");
        EXPECT_EQ(m.host->driver(), nullptr);
    }
}

#endif

// This works on the driver table and the message text alone and loads no game, so it needs no test
// programs and stands outside the conditional block.
TEST(LeastZ80Load, EverySystemRunsOrIsRefusedNamingWhatIsMissing)
{
    // The rows whose board needs a processor this version has no core for.
    struct Missing {
        const char* system;
        const char* env; // the first-generation switch, or none
        const char* processor;
    };
    // SYS80 and SYSTEM80 appear with and without the switch, because the first-generation choice
    // must be refused for the same processor.
    const Missing missing[] = {
        {"SRU", nullptr, "TMS9995"},
        {"MARIAN", nullptr, "TMS9995"},
        {"MPS2", nullptr, "TMS9995"},
        {"SYS80", nullptr, "TMS9995"},
        {"SYSTEM80", nullptr, "TMS9995"},
        {"SYS80", "TAMB_SYS80_2005", "TMS9995"},
        {"SYSTEM80", "TAMB_SYS80_2005", "TMS9995"},
        {"PCLMAXI", nullptr, "INS8060"},
        {"SUMMIT", nullptr, "MCS-48"},
        {"ACE1000", nullptr, "MCS-48"},
        {"ACE100", nullptr, "4040"},
        {"EPOCH", nullptr, "H8/300"},
        {"IGTS2000", nullptr, "i960"},
    };
    for (const Missing& c : missing) {
        SCOPED_TRACE(std::string(c.system) + (c.env ? " with the switch" : ""));
        // Rows without a switch pass null, so a value from the caller's environment does not
        // affect them.
        testsupport::ScopedEnv env("TAMB_SYS80_2005", c.env ? "1" : nullptr);
        const DriverEntry* e = selectDriver(driverTable(), c.system, false);
        ASSERT_NE(e, nullptr);
        // A null branch is what marks a System as refused; the processor name only adds to the
        // message.
        EXPECT_EQ(e->branch, nullptr);
        EXPECT_EQ(notEmulatedMessage(*e), std::string("the ") + c.system +
                                              " board is not emulated in this version: it needs a " +
                                              c.processor + " processor, which this version does not have");
    }
    // Every other row either has its branch or is refused by name alone.
    for (const DriverEntry& e : driverTable()) {
        SCOPED_TRACE(std::string(e.system) + " " + e.driverClass);
        if (e.branch)
            continue;
        // A row that records a processor must name it in its message. For the rest, the message
        // from the row must equal the one made from the System name alone.
        if (e.missingProcessor)
            EXPECT_NE(notEmulatedMessage(e).find(e.missingProcessor), std::string::npos);
        else
            EXPECT_EQ(notEmulatedMessage(e), notEmulatedMessage(e.system));
    }
}

#ifdef LOADER_6800_PROGRAMS

// One machine takes all the refusals in turn, so a small change left behind by any of them would
// carry over to the next row.
TEST(LeastZ80Load, RefusalsLeaveTheRunningGameUntouched)
{
    struct Case {
        const char* system;
        const char* error;
    };
    // The messages are written out in full to pin their wording. "mmm" is refused although MMM
    // runs, because System names are matched by case.
    const Case cases[] = {
        {"SRU",
         "the SRU board is not emulated in this version: it needs a TMS9995 processor, which this version "
         "does not have"},
        {"MARIAN",
         "the MARIAN board is not emulated in this version: it needs a TMS9995 processor, which this "
         "version does not have"},
        {"MPS2",
         "the MPS2 board is not emulated in this version: it needs a TMS9995 processor, which this version "
         "does not have"},
        {"SYS80", "the SYS80 board is not emulated in this version: it needs a TMS9995 processor, which this "
                  "version does not have"},
        {"SYSTEM80",
         "the SYSTEM80 board is not emulated in this version: it needs a TMS9995 processor, which "
         "this version does not have"},
        {"PCLMAXI",
         "the PCLMAXI board is not emulated in this version: it needs a INS8060 processor, which this "
         "version does not have"},
        {"SUMMIT",
         "the SUMMIT board is not emulated in this version: it needs a MCS-48 processor, which this "
         "version does not have"},
        {"ACE1000",
         "the ACE1000 board is not emulated in this version: it needs a MCS-48 processor, which this "
         "version does not have"},
        {"ACE100", "the ACE100 board is not emulated in this version: it needs a 4040 processor, which this "
                   "version does not have"},
        {"EPOCH", "the EPOCH board is not emulated in this version: it needs a H8/300 processor, which this "
                  "version does not have"},
        {"IGTS2000",
         "the IGTS2000 board is not emulated in this version: it needs a i960 processor, which this "
         "version does not have"},
        {"mmm", "its system \"mmm\" is not supported by this version of VORN"},
        {"DOTMATRIX", "its system \"DOTMATRIX\" is not supported by this version of VORN"},
        {"MACH2000S", "its system \"MACH2000S\" is not supported by this version of VORN"},
        {"IGTVFD", "its system \"IGTVFD\" is not supported by this version of VORN"},
        {"ECOINSOUND", "its system \"ECOINSOUND\" is not supported by this version of VORN"},
        {"M1REEL", "its system \"M1REEL\" is not supported by this version of VORN"},
        {"MAYGAYDOTMATRIX", "its system \"MAYGAYDOTMATRIX\" is not supported by this version of VORN"},
    };
    LeastGame running("TRIDENT");
    Machine m;
    MachineHost& h = *m.host;
    ASSERT_TRUE(quietLoad(h, running.gam())) << h.lastLoadError();
    TSystem* driver = h.driver();
    // The same object as driver, seen through its base class so that its cycle count can be read.
    // It stays valid across the rows because no refused load may replace it.
    auto* d = dynamic_cast<TLeastZ80*>(driver);
    ASSERT_NE(d, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        testsupport::TempDir dir;
        writeBytes(dir.file("x.bin"), std::string(16, '\x00'));
        writeBytes(dir.file("x.gam"), std::string("System ") + c.system + "\r\nGame X\r\nROM x.bin\r\n");
        // Taken before the refused load and compared after a slice of 4000 cycles, a thousandth of
        // a second at 4000000 Hz, to show that the old game still advances.
        const uint64_t cycles = d->cycles64;
        EXPECT_FALSE(quietLoad(h, dir.file("x.gam")));
        EXPECT_EQ(h.lastLoadError(), c.error);
        EXPECT_EQ(h.driver(), driver);
        EXPECT_EQ(h.systemName(), "TRIDENT");
        EXPECT_EQ(h.clockRate(), 4000000);
        h.runSlice(4000);
        EXPECT_GT(d->cycles64, cycles); // still running
    }
}

#endif

} // namespace
