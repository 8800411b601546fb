/*
 * Builds a small IMPACT game in a temporary folder, loads it through loadGame and checks the board
 * behind the host. Both tests cast the host's driver to TIMPACT, so they can compare what the
 * host's callbacks do with the board's own state. The first follows the sound ROM, RAM, display
 * and samples while slices run; the second works the key switch, coins and note validator, where
 * later steps depend on the state left by earlier ones. Standard error is captured around each
 * load because the loader reports there. The tests are built only when LOADER_6800_PROGRAMS is
 * defined.
 */
#include "machine/loader/tests/loaderfixture.h"

#include "drivers/timpact.h"
#include "machine/loader/branches.h"

#include <gtest/gtest.h>

using namespace loadertest;

#ifdef LOADER_6800_PROGRAMS

namespace {

// A game folder holding the IMPACT test program split into its even and odd ROMs, two sound
// files (loaded in name order) and a layout with the SEC tag.
struct ImpactGame {
    testsupport::TempDir dir;
    ImpactGame()
    {
        std::string prog = readBytes(std::string(LOADER_6800_PROGRAMS) + "/impactprog.bin");
        // The loop below takes bytes in pairs, so an odd length gets one 0xFF more: 5 bytes become
        // 6, three for each ROM.
        if (prog.size() % 2)
            prog.push_back('\xFF');
        std::string even, odd;
        for (size_t i = 0; i < prog.size(); i += 2) {
            even.push_back(prog[i]);
            odd.push_back(prog[i + 1]);
        }
        writeBytes(dir.file("imp.p1"), even);
        writeBytes(dir.file("imp.p2"), odd);
        writeBytes(dir.file("b.snd"), std::string(16, '\x02'));
        writeBytes(dir.file("a.snd"), std::string(16, '\x01'));
        writeLayout(dir.path(), "imp.kpw", {{30, 0}}, {}, 96);
        // b.snd comes before a.snd here, so a sound ROM that starts with the 0x01 of a.snd shows
        // loading by name and not by line order.
        writeBytes(dir.file("imp.gam"),
                   "System IMPACT\r\nGame Imp\r\nROM imp.p1\r\nROM imp.p2\r\nSound b.snd\r\n"
                   "Sound a.snd\r\nLayout imp.kpw\r\n");
    }
    std::string gam() { return dir.file("imp.gam"); }
};

uint32_t ramLong(const TIMPACT& d, uint32_t offset)
{
    const auto& r = d.board.ram;
    // The long is stored big-endian, so the byte at offset is the highest: 00 00 00 33 gives 51.
    return static_cast<uint32_t>(r[offset] << 24 | r[offset + 1] << 16 | r[offset + 2] << 8 | r[offset + 3]);
}

} // namespace

TEST(ImpactLoad, SyntheticGameLoadsAndRuns)
{
    ImpactGame game;
    Machine m;
    MachineHost& h = *m.host;
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, game.gam());
    const std::string out = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << h.lastLoadError();
    auto* d = dynamic_cast<TIMPACT*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_NE(out.find("  sound: uPD7759 speech ROM 32 bytes from 2 file(s)\n"), std::string::npos) << out;
    EXPECT_EQ(d->board.updRom[0], 1) << "Sound files in name order";
    EXPECT_EQ(d->board.updRom[16], 2);
    EXPECT_EQ(h.clockRate(), 10000000);
    EXPECT_EQ(h.board.displays.lamps, &d->board.z20lamps);
    EXPECT_EQ(h.board.displays.lampCount, 272);
    EXPECT_EQ(h.board.persistence.nvram, d->board.ram.data());
    EXPECT_EQ(h.board.persistence.nvramLength, 65536);
    EXPECT_TRUE(h.board.sound.fill);

    // Five slices of 100,000 steps at 10,000,000 a second make the 0.05 s in the status line.
    for (int i = 0; i < 5; ++i)
        h.runSlice(100000);
    EXPECT_GT(ramLong(*d, 0), 50u) << "timer interrupts ran";
    EXPECT_EQ(d->board.z20alpha.chars[0] & 0xFF, 0x48 & d->board.z20alpha.charMask);
    const std::string line = h.board.status.debug();
    EXPECT_EQ(line.rfind("t=0.05s PC=", 0), 0u) << line;
    EXPECT_NE(line.find(" | ssp frames=0 replies=0 enabled=0 inh=0000 note=0 baudB=50 | "), std::string::npos)
        << line;
    EXPECT_EQ(h.statusLine(), formatM68kRegisters(d->board));

    // Filled with 7 beforehand, so a last sample that was never written would not read 0.
    std::vector<int16_t> samples(5000, 7);
    h.board.sound.fill(samples.data(), 5000);
    EXPECT_EQ(samples[4999], 0) << "every sample asked for is filled";
}

TEST(ImpactLoad, CoinsAndNotes)
{
    ImpactGame game;
    Machine m;
    MachineHost& h = *m.host;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loadGame(h, game.gam())) << h.lastLoadError();
    testing::internal::GetCapturedStderr();
    auto* d = dynamic_cast<TIMPACT*>(h.driver());
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(h.board.inputs.coinInsert);
    ASSERT_TRUE(h.board.inputs.keySwitch);
    // The input reads low when closed: turning the key clears bit 5 (0x20), and turning it back
    // sets it.
    h.board.inputs.keySwitch(true);
    EXPECT_EQ(d->board.duart.s.ip & 0x20, 0) << "the cabinet key closes DUART 1 input 5";
    h.board.inputs.keySwitch(false);
    EXPECT_EQ(d->board.duart.s.ip & 0x20, 0x20);
    uint8_t* matrix = h.matrix();
    EXPECT_FALSE(h.board.inputs.coinInsert(23)) << "no such coin";
    EXPECT_EQ(matrix[9], 0);
    EXPECT_TRUE(h.board.inputs.coinInsert(9));
    EXPECT_EQ(matrix[9], 208);
    EXPECT_FALSE(h.board.inputs.coinInsert(10)) << "a quick second coin is ignored";
    EXPECT_EQ(matrix[9], 208);
    // The board lets the pattern go when its timer passes 15: 65 housekeeping periods of 1,000
    // steps.
    for (int i = 0; i < 20; ++i)
        h.runSlice(100000);
    EXPECT_EQ(matrix[9], 0);
    EXPECT_TRUE(h.board.inputs.coinInsert(10)) << "the next coin once the timer is idle";

    struct Case {
        int code;
        int channel;
    };
    for (const Case& c : {Case{47, 1}, Case{48, 2}, Case{49, 3}}) {
        SCOPED_TRACE(c.code);
        IMPACT& b = d->board;
        // A pending note is not replaced, so each round clears the last one. Despite the field's
        // name, a set bit in inhibits lets a channel through: 0x07 opens all three, and 0 further
        // down blocks every one.
        b.ssp.notePending = 0;
        b.ssp.noteState = 0;
        b.ssp.enabled = 1;
        b.ssp.inhibits = 0x07;
        EXPECT_TRUE(h.buttonAction(c.code, 0, 1, [] { return false; }));
        EXPECT_EQ(b.ssp.notePending, 1);
        EXPECT_EQ(b.ssp.channel, c.channel);
    }
    IMPACT& b = d->board;
    ASSERT_TRUE(h.board.inputs.buttonEnabled);
    EXPECT_EQ(h.board.inputs.buttonEnabled(), 3);
    b.ssp.inhibits = 0;
    EXPECT_EQ(h.board.inputs.buttonEnabled(), 0) << "every channel inhibited";
    // One bit is set again, so the 0 expected below comes from the validator being disabled and
    // not from the inhibits.
    b.ssp.inhibits = 1;
    b.ssp.enabled = 0;
    EXPECT_EQ(h.board.inputs.buttonEnabled(), 0) << "validator disabled";
    b.ssp.enabled = 1;
    b.ssp.notePending = 1;
    b.ssp.channel = 2;
    h.board.inputs.noteCode(0x80);
    EXPECT_EQ(b.ssp.channel, 2) << "a pending note is not replaced";
}

#endif
