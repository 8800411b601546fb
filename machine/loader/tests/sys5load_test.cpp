/*
 * Checks the loading of the SYS5 and SYS5VIDEO machines with games written to a temporary folder,
 * then runs them and looks at the driver and the host. Both tests use the same assembled 68000
 * program, and without it they end before a game is loaded. The SYS5 test repeats load and run for
 * three sound type values and reads the program's findings out of the NVRAM. The SYS5VIDEO test
 * sets the host's touch input between slices and looks at the driver after the next one.
 */
#include "machine/loader/tests/loaderfixture.h"

#include "base/testsupport/tools.h"
#include "drivers/tsys5.h"
#include "drivers/tsys5v.h"
#include "machine/loader/branches.h"

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

std::string sys5Program()
{
#ifdef LOADER_M68K_PROGRAMS
    return readBytes(std::string(LOADER_M68K_PROGRAMS) + "/sys5prog.bin");
#else
    return {};
#endif
}

// A uPD7759 ROM whose phrase 0 plays briefly and ends, cut in two files at 0x80.
std::string speechRom()
{
    std::string rom(0x100, '\0');
    // The entry at byte 6 holds half the phrase's address: 2 * 0x20 = 0x40, and the phrase bytes
    // start one further on, at 0x41.
    rom[6] = 0x20;
    const char phrase[] = {'\x84', '\x03', '\x77', '\x80', '\0', '\0'};
    rom.replace(0x41, sizeof phrase, phrase, sizeof phrase);
    return rom;
}

TEST(Sys5Load, SyntheticGameLoadsAndRunsOneSecond)
{
    const std::string program = sys5Program();
    if (program.empty()) {
        // Under CI a missing program is a failure, elsewhere only a skip. FAIL returns from the
        // test, so the skip below is not reached in that case.
        if (testsupport::underCi())
            FAIL() << "sys5prog.bin was not assembled (m68k-linux-gnu-as missing)";
        GTEST_SKIP() << "m68k-linux-gnu-as not installed";
    }
    testsupport::TempDir dir;
    writeBytes(dir.file("s5.p1"), program);
    const std::string speech = speechRom();
    // Listed tail first: the branch loads them in the order of their paths.
    writeBytes(dir.file("b.snd"), speech.substr(0x80));
    writeBytes(dir.file("a.snd"), speech.substr(0, 0x80));
    struct Case {
        const char* name;
        int soundType;
        const char* tagLine;
    };
    // Zero selects the SAA1099; 1 and 7 both give the YM2413, though the line prints the value as
    // stored.
    const Case cases[] = {
        {"YM2413", 1, "Sound Type(38) 1 (YM2413) Coin Interface(161) 0 Rotary(36) 5 Protocol 1\n"},
        {"any other non-zero value", 7, "Sound Type(38) 7 (YM2413)"},
        {"SAA1099", 0, "Sound Type(38) 0 (SAA1099)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeLayout(dir.path(), "s5.kpw", {{38, c.soundType}, {36, 5}}, {}, 96);
        writeBytes(dir.file("s5.gam"),
                   "System SYS5\r\nGame S5\r\nROM s5.p1\r\nLayout s5.kpw\r\nSound b.snd\r\nSound a.snd\r\n");
        Machine m;
        MachineHost& h = *m.host;
        testing::internal::CaptureStderr();
        const bool ok = loadGame(h, dir.file("s5.gam"));
        const std::string out = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << h.lastLoadError();
        auto* d = dynamic_cast<TSYS5*>(h.driver());
        ASSERT_NE(d, nullptr);
        EXPECT_NE(out.find(std::string("  z20 SYS5 tags: ") + c.tagLine), std::string::npos) << out;
        EXPECT_NE(out.find("  sound: uPD7759 speech ROM 256 bytes from 2 file(s)\n"), std::string::npos)
            << out;
        // Joined the wrong way round, the start of the ROM would land at 0x80 and this comparison
        // would fail.
        EXPECT_EQ(std::string(d->updRom.begin(), d->updRom.end()), speech);
        EXPECT_EQ(h.clockRate(), 8000000);
        EXPECT_EQ(h.board.displays.lampCount, 296);
        // The NVRAM is the board's own RAM and not a copy, so the reads below see what the program
        // last wrote.
        EXPECT_EQ(h.board.persistence.nvram, d->board.ram.data());
        EXPECT_EQ(h.board.persistence.nvramLength, 16384);
        EXPECT_EQ(h.board.reels.device(), &d->reels);
        EXPECT_EQ(d->reels.fitted, 1);
        EXPECT_EQ(d->rotary, 5);
        EXPECT_TRUE(h.mechActive);

        // 10 x 800000 = 8000000 cycles, one second at the clock rate checked above.
        for (int i = 0; i < 10; ++i)
            h.runSlice(800000);
        const std::string line = h.board.status.debug();
        EXPECT_EQ(line.rfind("t=1.00s PC=", 0), 0u) << line;
        EXPECT_EQ(h.statusLine(), formatM68kRegisters(d->board, 0));
        EXPECT_EQ(h.board.persistence.nvram[0x3FFF], 0xA5);
        EXPECT_EQ(h.board.persistence.nvram[9], 0x15) << "the phrase ended";
        const uint8_t* polls = h.board.persistence.nvram + 4;
        // The count is a 32-bit number with the high byte first, as the 68000 stores it. More than
        // 10 polls shows that the phrase did not end at once.
        EXPECT_GT(polls[0] << 24 | polls[1] << 16 | polls[2] << 8 | polls[3], 10) << "after playing a while";
        const int ticks = h.board.persistence.nvram[0x10] * 256 + h.board.persistence.nvram[0x11];
        // The count is 16 bits, high byte first. About one tick a millisecond is expected, and up
        // to ten of the 1000 may be missing.
        EXPECT_GE(ticks, 990);
        EXPECT_LE(ticks, 1000);
        EXPECT_TRUE(h.lampOn(16));
        EXPECT_TRUE(h.lampOn(31));
        EXPECT_FALSE(h.lampOn(25));
        EXPECT_EQ(h.alphaCharOf(0, 0) & 0x3F, 'H' & 0x3F);
        std::vector<int16_t> pcm(8192);
        h.board.sound.fill(pcm.data(), static_cast<int>(pcm.size()));
    }
}

// SYS5VIDEO: the same program as its video ROM, no tag line, the picture and the touch screen
// forwarded from the host's touch word once per change.
TEST(Sys5Load, VideoGameForwardsTouchesOncePerChange)
{
    const std::string program = sys5Program();
    if (program.empty()) {
        if (testsupport::underCi())
            FAIL() << "sys5prog.bin was not assembled (m68k-linux-gnu-as missing)";
        GTEST_SKIP() << "m68k-linux-gnu-as not installed";
    }
    testsupport::TempDir dir;
    writeBytes(dir.file("s5v.p1"), program);
    writeBytes(dir.file("s5v.gam"), "System SYS5VIDEO\r\nGame S5V\r\nROM s5v.p1\r\n");
    Machine m;
    MachineHost& h = *m.host;
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, dir.file("s5v.gam"));
    const std::string out = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << h.lastLoadError();
    auto* d = dynamic_cast<TSYS5V*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(out.find("z20 SYS5 tags"), std::string::npos) << out;
    EXPECT_NE(
        out.find("  SYS5VIDEO: " + dir.file("s5v.p1") + ", " + std::to_string(program.size()) + " bytes\n"),
        std::string::npos)
        << out;
    EXPECT_EQ(d->yamaha, 1);
    EXPECT_TRUE(h.acceptsAnalogInput());
    int w = 0, hgt = 0;
    ASSERT_NE(h.videoFrame(w, hgt), nullptr);
    EXPECT_EQ(w, 508);
    EXPECT_EQ(hgt, 254);

    h.runSlice(80000);
    h.setAnalogInput(1, 1.0, 0.0);
    h.runSlice(80000);
    EXPECT_EQ(d->touches, 1u);
    // x = 1.0 and y = 0.0 both give '7', while (0.0, 1.0) further down gives '0' twice: the digit
    // for x rises with x, and the digit for y falls as y rises.
    EXPECT_EQ(d->touchData, (std::array<uint8_t, 3>{0x2A, '7', '7'}));
    h.setAnalogInput(1, 1.0, 0.0); // the same place again: nothing new
    h.runSlice(80000);
    EXPECT_EQ(d->touches, 1u);
    EXPECT_TRUE(d->touchDown);
    h.setAnalogInput(0, 1.0, 0.0); // the release is forwarded
    h.runSlice(80000);
    EXPECT_FALSE(d->touchDown);
    h.setAnalogInput(1, 0.0, 1.0);
    h.runSlice(80000);
    // The release in between was not counted: only the second press takes the count from 1 to 2.
    EXPECT_EQ(d->touches, 2u);
    EXPECT_EQ(d->touchData, (std::array<uint8_t, 3>{0x2A, '0', '0'}));
    const std::string line = h.board.status.debug();
    // Five slices of 80000 make 400000 cycles, 0.05 s at 8 MHz.
    EXPECT_EQ(line.rfind("t=0.05s PC=", 0), 0u) << line;
    EXPECT_NE(line.find(" page=0 | frames="), std::string::npos) << line;
    EXPECT_NE(line.find("touches=2 |"), std::string::npos) << line;
}

} // namespace
