// The ASTRASYSA1 branch: a game made here (a game file, the board's own cpu32 test program as its
// ROM, a layout with the board's tags and a Sound file) loads through loadGame and runs.
#include "loaderfixture.h"

#include "base/testsupport/tools.h"
#include "drivers/tsysa1.h"
#include "machine/loader/branches.h"
#include "sound/core/sample.h"

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

#ifdef LOADER_SYSA1_PROGRAM

struct Sysa1Game {
    testsupport::TempDir dir;
    bool ready = false;
    Sysa1Game(uint8_t selector, const std::vector<std::pair<int, int>>& tags)
    {
        std::string rom = readBytes(LOADER_SYSA1_PROGRAM);
        if (rom.empty())
            return;
        rom.resize(0x12000, '\0');
        rom[0x10000] = static_cast<char>(selector);
        for (int i = 0; i < 0x400; ++i)
            rom[static_cast<size_t>(0x11000 + i)] = static_cast<char>(0x17 + i * 13);
        writeBytes(dir.file("prog.bin"), rom);
        writeBytes(dir.file("voice.bin"), std::string(4096, '\x08'));
        writeLayout(dir.path(), "astra.kpw", tags, {});
        writeBytes(
            dir.file("astra.gam"),
            "System ASTRASYSA1\r\nGame Astra\r\nROM prog.bin\r\nLayout astra.kpw\r\nSound voice.bin\r\n");
        ready = true;
    }
    std::string gam() { return dir.file("astra.gam"); }
};

TSYSA1* loadKeepingLines(MachineHost& h, Sysa1Game& game, std::string& lines)
{
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, game.gam());
    lines = testing::internal::GetCapturedStderr();
    return ok ? dynamic_cast<TSYSA1*>(h.driver()) : nullptr;
}

// A fresh machine with the game loaded through loadGame; d is null when the load failed.
struct Sysa1Loaded {
    explicit Sysa1Loaded(Sysa1Game& game) { d = loadKeepingLines(h, game, lines); }
    Machine m;
    MachineHost& h = *m.host;
    std::string lines; // what the loader printed
    TSYSA1* d = nullptr;
};

#define NEED_GAME(game)                                                                                      \
    if (!(game).ready) {                                                                                     \
        if (testsupport::underCi())                                                                          \
            FAIL() << "the build did not assemble sysa1prog.bin";                                            \
        GTEST_SKIP() << "no m68k assembler";                                                                 \
    }

TEST(Sysa1Load, SyntheticGameLoadsAndRuns)
{
    Sysa1Game game(1, {{124, 0}, {125, 0}, {126, 2}, {127, 0}, {153, 1}, {117, 0}, {30, 0}, {162, 1}});
    NEED_GAME(game);
    Sysa1Loaded loaded(game);
    MachineHost& h = loaded.h;
    TSYSA1* d = loaded.d;
    ASSERT_NE(d, nullptr) << h.lastLoadError();
    EXPECT_NE(loaded.lines.find("  sound: YMZ280B sample memory from 1 Sound file(s), pan mode 1\n"),
              std::string::npos)
        << loaded.lines;
    EXPECT_EQ(h.clockRate(), TSYSA1::kClock);
    EXPECT_EQ(h.board.displays.lamps, &d->lamps);
    EXPECT_EQ(h.board.displays.lampCount, 216);
    EXPECT_EQ(h.board.persistence.nvram, d->board.ram.data());
    EXPECT_EQ(h.board.persistence.nvramLength, 65536);
    EXPECT_EQ(h.keypadMask, 31u);
    EXPECT_TRUE(h.mechActive);
    EXPECT_EQ(d->hopperSense, 2);
    EXPECT_EQ(d->reelOptoMode, 1);
    EXPECT_EQ(d->reels.fitted, 1);
    EXPECT_EQ(d->reels.r[0].steps, 200);
    EXPECT_EQ(h.sampledSound(), h.sampleEngine() != nullptr);

    for (int i = 0; i < 8; ++i)
        h.runSlice(100000);
    EXPECT_EQ(d->board.ram[19], 1) << "the panel part finished";
    EXPECT_EQ(h.alphaCharOf(0, 0), '1' & 63);
    EXPECT_EQ(d->lamps.lamp[2].level, 255);
    // The dot-matrix ring: the two characters, then empty.
    DotRowEntry e;
    int records = 0;
    while (h.board.displays.astraMatrix && records < 10 && h.displays.dotRowHook[0](e))
        ++records;
    EXPECT_EQ(records, 2);
    EXPECT_FALSE(h.displays.dotRowHook[0](e));
    uint8_t frame[48];
    EXPECT_FALSE(h.board.displays.astraMatrix(frame)) << "no lamp frame written";

    EXPECT_EQ(h.statusLine(), formatM68kRegisters(d->board));
    const std::string line = h.board.status.debug();
    EXPECT_EQ(line.rfind("t=0.", 0), 0u) << line;
    EXPECT_NE(line.find(" | variant=0 mux=0 id=0 link=0 sec=0 | "), std::string::npos) << line;
    EXPECT_NE(line.find(" | snd play=0 rate=3 | "), std::string::npos) << line;
    // The sound fill repeats the last sample when dry.
    std::vector<int16_t> out(100000, 7);
    h.board.sound.fill(out.data(), static_cast<int>(out.size()));
    EXPECT_EQ(out.back(), out[out.size() - 2]);

    // The board's keypad mask is this game's: the next game loaded on the host has the plain one.
    h.forgetBoard();
    EXPECT_EQ(h.keypadMask, 255u);
}

// The board's diagnostic line straight after loading, every field accounted for: the layout's
// tags, the latches and FPGA registers at their reset values, the one reel, no traffic yet; the
// reset's own lamp report counts once and the SEC unit has seen no identity (0xFF).
TEST(Sysa1Load, DiagnosticLineAtPowerOn)
{
    Sysa1Game game(0, {{124, 1}, {125, 1}, {127, 2}, {117, 4}, {30, 1}});
    NEED_GAME(game);
    Sysa1Loaded loaded(game);
    MachineHost& h = loaded.h;
    TSYSA1* d = loaded.d;
    ASSERT_NE(d, nullptr) << h.lastLoadError();
    char pc[8];
    std::snprintf(pc, sizeof pc, "%06X", d->getPC() & 0xFFFFFF);
    char optos[4];
    std::snprintf(optos, sizeof optos, "%X", d->reels.optos);
    char rsr[4];
    std::snprintf(rsr, sizeof rsr, "%02X", d->board.sim40.reg8(0x07));
    const std::string expected =
        std::string("t=0.00s PC=") + pc +
        " | variant=1 mux=1 id=2 link=4 sec=1 | xdr=FF xcrb=0 strobe=00"
        " | out 00 00 00 00 00 00 | snd play=0 rate=3 | reels 0 0 0 0 optos=" +
        optos +
        " fitted=1 | ymz r/w=0/0 unmapped r/w=0/0 | alpha chg=0 dot chg=0"
        " | lamp/led chg=1/0 secchg=0 secEn=0 secId=FF wdog=0 reset=0 matrix=0/0 rsr=" +
        rsr;
    EXPECT_EQ(h.board.status.debug(), expected);
}

// Two machines of an in-process set, each with its own globals, load the same game; each routes
// its own coin.
TEST(Sysa1Load, TwoMachinesOfAnInProcessSetRouteTheirOwnCoins)
{
    Sysa1Game game(1, {});
    NEED_GAME(game);
    Machine a(true), b(true);
    std::string lines;
    TSYSA1* da = loadKeepingLines(*a.host, game, lines);
    ASSERT_NE(da, nullptr) << a.host->lastLoadError();
    TSYSA1* db = loadKeepingLines(*b.host, game, lines);
    ASSERT_NE(db, nullptr) << b.host->lastLoadError();
    a.host->globals.matrix[2] = 0x08;        // a coin on route 2
    b.host->globals.matrix[2] = 0x01 | 0x40; // a coin on route 0
    for (int i = 0; i < 8; ++i) {
        a.host->runSlice(100000);
        b.host->runSlice(100000);
    }
    ASSERT_EQ(da->board.ram[19], 1) << "the panel part finished";
    ASSERT_EQ(db->board.ram[19], 1);
    EXPECT_EQ(da->board.ram[8], 0x44);
    EXPECT_EQ(db->board.ram[8], 0x81);
    EXPECT_EQ(da->board.ram[9], static_cast<uint8_t>(~0x08));
    EXPECT_EQ(db->board.ram[9], static_cast<uint8_t>(~0x41));
}

TEST(Sysa1Load, RingsWrapAndLinkBytesGoBothWays)
{
    Sysa1Game game(0, {{117, 3}});
    NEED_GAME(game);
    Sysa1Loaded loaded(game);
    MachineHost& h = loaded.h;
    TSYSA1* d = loaded.d;
    ASSERT_NE(d, nullptr) << h.lastLoadError();
    // The 1,000th record of the dot-matrix ring, then entry 0 again.
    d->dotAlpha.ringR = 999;
    d->dotAlpha.ringW = 1;
    d->dotAlpha.ring[999].bright = 9;
    d->dotAlpha.ring[0].bright = 4;
    DotRowEntry e;
    ASSERT_TRUE(h.displays.dotRowHook[0](e));
    EXPECT_EQ(e.value, 9);
    EXPECT_EQ(d->dotAlpha.ringR, 0);
    ASSERT_TRUE(h.displays.dotRowHook[0](e));
    EXPECT_EQ(e.value, 4);
    EXPECT_FALSE(h.displays.dotRowHook[0](e));
    // Lamp frames: 48 bytes, false when empty.
    d->mxRing[0].fill(0x5A);
    d->mxW = 1;
    uint8_t frame[48] = {};
    ASSERT_TRUE(h.board.displays.astraMatrix(frame));
    EXPECT_EQ(frame[47], 0x5A);
    EXPECT_FALSE(h.board.displays.astraMatrix(frame));

    // Out: link identity + 10, the byte, channel A's baud, and 0 for the target.
    EXPECT_EQ(h.linkHookValue(), 3);
    std::vector<std::array<int, 4>> sent;
    h.linkSendHook = [&](int kind, int data, int param, int target) {
        sent.push_back({kind, data, param, target});
    };
    d->linkByteOut(0x5A);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 13);
    EXPECT_EQ(sent[0][1], 0x5A);
    EXPECT_EQ(sent[0][2], d->board.serial.baudRateA(0));
    EXPECT_EQ(sent[0][3], 0);
    // In: taken at channel A's receive baud, refused and counted at another.
    d->board.serial.RxA = true;
    const int baud = d->board.serial.baudRateA(1);
    h.board.link.receive(3, 0x21, baud);
    EXPECT_EQ(d->linkTaken, 1u);
    h.board.link.receive(3, 0x22, baud + 1);
    EXPECT_EQ(d->linkRefused, 1u);
    EXPECT_EQ(d->linkTaken, 1u);
}

TEST(Sysa1Load, MissingRomIsToldAndTheMachineStillBuilds)
{
    Sysa1Game game(0, {});
    NEED_GAME(game);
    std::remove(game.dir.file("prog.bin").c_str());
    Sysa1Loaded loaded(game);
    MachineHost& h = loaded.h;
    TSYSA1* d = loaded.d;
    if (d) {
        ASSERT_EQ(d->loadProblems.size(), 1u);
        EXPECT_EQ(d->board.rom[4], 0) << "nothing placed";
        d->load_intelhex();
        EXPECT_EQ(d->loadProblems.size(), 1u) << "a second load tells only its own problems";
    } else {
        EXPECT_FALSE(h.lastLoadError().empty());
    }
}

#endif

} // namespace
