#include "base/testsupport/scopedenv.h"
#include "machine/loader/tests/loaderfixture.h"

#include "base/diagswitch.h"
#include "drivers/space.h"
#include "machine/loader/branches.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

using namespace loadertest;

namespace {

TEST(SpaceLoad, TheSwitchPicksTheDriver)
{
    testsupport::ScopedEnv off("TAMB_SPACE_2005", nullptr);
    const DriverEntry* e = selectDriver(driverTable(), "spACE", false);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->driverClass, "TSPACE20");
    EXPECT_EQ(e->branch, kSpace20Branch);
    EXPECT_EQ(e->clock, 2000000);
    // The refusal no longer sends the user to the switch: without it spACE runs.
    EXPECT_EQ(notEmulatedMessage("spACE"), "the spACE board is not emulated in this version");

    testsupport::ScopedEnv on("TAMB_SPACE_2005", "");
    e = selectDriver(driverTable(), "spACE", false);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->driverClass, "TSPACE");
    EXPECT_EQ(e->branch, kSpaceBranch);
    EXPECT_EQ(e->clock, 2000000);
}

#ifdef LOADER_6800_PROGRAMS

// The board's test program as the two 32 KiB ROMs of a game: the first listed ends at 0xFFFF.
struct SpaceGame {
    testsupport::TempDir dir;
    SpaceGame()
    {
        const std::string bin = readBytes(std::string(LOADER_6800_PROGRAMS) + "/spaceprog.bin");
        std::string image(0x2000, '\0');
        image += bin;
        image.resize(0x10000, '\0');
        writeBytes(dir.file("hi.p1"), image.substr(0x8000));
        writeBytes(dir.file("lo.p2"), image.substr(0, 0x8000));
        std::string own(TSPACE::kRamFileSize, '\0');
        own[0x1000] = 0x33; // beyond what the host's RAM file keeps
        own[0x0100] = 0x11;
        writeBytes(dir.file("game.ram"), own);
        std::string host(2048, '\0');
        host[0x0100] = 0x5A;
        host[0x0052] = 0x01; // what the program strobes into lamp column 3: lamps 48 and 63
        host[0x0053] = static_cast<char>(0x80);
        writeBytes(dir.file("sp.ram"), host);
        writeBytes(
            dir.file("sp.gam"),
            "System spACE\r\nGame Sp\r\nROM hi.p1\r\nROM lo.p2\r\nDIP 1 00110000\r\nDIP 2 01000100\r\n");
    }
    std::string gam() { return dir.file("sp.gam"); }
};

bool spaceQuietLoad(MachineHost& h, const std::string& path)
{
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, path);
    testing::internal::GetCapturedStderr();
    return ok;
}

TEST(SpaceLoad, SyntheticGameLoadsAndRunsOneSecond)
{
    testsupport::ScopedEnv on("TAMB_SPACE_2005", "1");
    SpaceGame game;
    Machine m;
    MachineHost& h = *m.host;
    ASSERT_TRUE(spaceQuietLoad(h, game.gam())) << h.lastLoadError();
    auto* d = dynamic_cast<TSPACE*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(h.missingFiles().empty());
    EXPECT_EQ(h.clockRate(), 2000000);
    EXPECT_EQ(h.board.persistence.nvram, d->board.memory.data());
    EXPECT_EQ(h.board.persistence.nvramLength, 2048);
    EXPECT_NE(h.board.displays.classicLamps, nullptr);
    EXPECT_EQ(h.board.displays.lamps, nullptr);
    EXPECT_EQ(h.board.outputs.triacPort, &d->board.triacValue);
    EXPECT_EQ(h.board.displays.ledBlock, d->board.led.digits.data()); // the digits SPACE_OLDSEG drives
    EXPECT_EQ(h.board.displays.alphaChars, d->board.memory.data() + TSPACE::kDefaultVfdBuffer);
    EXPECT_TRUE(h.board.displays.dotMatrix);
    EXPECT_TRUE(h.board.sound.mix || h.board.sound.fill);
    EXPECT_TRUE(h.board.inputs.keySwitch);
    EXPECT_TRUE(h.board.outputs.meterLines);
    EXPECT_FALSE(h.board.run.minHold);
    EXPECT_FALSE(h.mechActive);
    EXPECT_FALSE(h.board.status.debug); // the board has no status line
    ASSERT_NE(h.board.inputs.coinSwitches, nullptr);
    EXPECT_EQ(h.board.inputs.coinSwitches[0], 35);
    EXPECT_EQ(h.board.inputs.coinSwitches[1], 39);
    EXPECT_EQ(h.board.inputs.coinSwitches[2], -1);
    // The board's own RAM file first, then the host's 2 KB over its start.
    EXPECT_EQ(d->peekByte(0x1000), 0x33);
    EXPECT_EQ(d->peekByte(0x0100), 0x5A);
    EXPECT_EQ(d->board.dips[0], 12);
    EXPECT_EQ(d->board.dips[1], 34);

    for (int i = 0; i < 10; ++i)
        h.runSlice(200000);
    EXPECT_EQ(d->peekByte(0x40), 0xA5);
    EXPECT_NEAR(d->peekByte(0x41) << 8 | d->peekByte(0x42), 100, 1); // frame ticks
    EXPECT_NEAR(d->peekByte(0x43) << 8 | d->peekByte(0x44), 666, 2); // NMIs
    EXPECT_EQ(h.board.persistence.nvram[0x100], 0x5A);
    EXPECT_EQ(h.statusLine(), formatM6800Registers(d->board));
    // The program lights lamp column 3 from RAM 0x52-0x53.
    EXPECT_TRUE(h.lampOn(48));
    EXPECT_TRUE(h.lampOn(63));
    EXPECT_FALSE(h.lampOn(49));
    EXPECT_FALSE(h.lampOn(56));

    // The host's RAM file keeps the first 2 KB for the next load.
    d->pokeByte(0x0200, 0x77);
    ASSERT_TRUE(h.writeRamFile());
    ASSERT_TRUE(spaceQuietLoad(h, game.gam())) << h.lastLoadError();
    auto* second = dynamic_cast<TSPACE*>(h.driver());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, d);
    EXPECT_EQ(second->peekByte(0x0200), 0x77);
    EXPECT_EQ(second->peekByte(0x0100), 0x5A);
    EXPECT_EQ(second->board.frameIrqs, 0u); // a fresh board
    EXPECT_EQ(second->Total_cycles, 0u);
}

TEST(SpaceLoad, KeyCoinsReelsAndDisplaysThroughTheMachine)
{
    testsupport::ScopedEnv on("TAMB_SPACE_2005", "1");
    SpaceGame game;
    Machine m;
    MachineHost& h = *m.host;
    ASSERT_TRUE(spaceQuietLoad(h, game.gam())) << h.lastLoadError();
    auto* d = dynamic_cast<TSPACE*>(h.driver());
    ASSERT_NE(d, nullptr);

    // The cabinet key flips bit 7 of DIP bank 2; two presses leave the bank as it was, and a
    // repeated state does not flip it again.
    struct KeyCase {
        bool down;
        int bank2;
    };
    const KeyCase keys[] = {
        {true, 34 ^ 0x80}, {true, 34 ^ 0x80}, {false, 34}, {true, 34 ^ 0x80}, {false, 34}};
    for (const KeyCase& k : keys) {
        h.setCabinetKey(0, k.down);
        EXPECT_EQ(d->board.dips[1], k.bank2);
    }
    EXPECT_EQ(d->board.dips[0], 12);

    // Coins 0 and 1 pulse switches 35 and 39; the other coins have none.
    h.insertCoin(0);
    EXPECT_TRUE(h.matrix()[35 / 8] & (1 << (35 % 8)));
    h.insertCoin(1);
    EXPECT_TRUE(h.matrix()[39 / 8] & (1 << (39 % 8)));
    const std::array<std::uint8_t, 32> before = [&] {
        std::array<std::uint8_t, 32> a{};
        std::copy_n(h.matrix(), a.size(), a.begin());
        return a;
    }();
    h.insertCoin(2);
    h.insertCoin(7);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), h.matrix()));

    // Reel positions are the board's position bytes; reels outside 0-9 answer 0.
    d->board.reels.reelpos[3] = 17;
    for (int reel : {10, -1, 100})
        EXPECT_EQ(h.reelPosition(reel), 0) << reel;
    EXPECT_EQ(h.reelPosition(3), 17);

    // The alphanumeric display and the dot view are read from RAM.
    const char text[] = "SPACE";
    for (int i = 0; i < 5; ++i)
        d->pokeByte(TSPACE::kDefaultVfdBuffer + static_cast<uint32_t>(i),
                    static_cast<uint8_t>(text[i] | 0x80));
    EXPECT_EQ(h.alphaChar(0), 'S' & 0x3F);
    EXPECT_EQ(h.alphaChar(4), 'E' & 0x3F);
    EXPECT_EQ(h.alphaChar(5), ' ');
    d->pokeByte(TSPACE::kDotBuffer, 0x01);              // dot 0 of row 0
    d->pokeByte(TSPACE::kDotBuffer + 8 * 20 + 7, 0x08); // dot 59 of row 20
    std::array<std::uint8_t, 189> frame{};
    ASSERT_TRUE(h.dotMatrixFrame(frame.data()));
    EXPECT_EQ(frame[0], 0x80);
    EXPECT_EQ(frame[9 * 20 + 7], 0x10);
    EXPECT_EQ(std::count_if(frame.begin(), frame.end(), [](std::uint8_t v) { return v != 0; }), 2);
    EXPECT_FALSE(h.dotMatrixFrame(frame.data())); // nothing new
    d->pokeByte(TSPACE::kDotBuffer + 1, 0x80);
    ASSERT_TRUE(h.board.displays.dotMatrix(frame.data()));
    EXPECT_EQ(frame[1], 0x01);
}

TEST(SpaceLoad, MissingRomAndInProcessSetsBuildNothing)
{
    testsupport::ScopedEnv on("TAMB_SPACE_2005", "1");
    testsupport::TempDir dir;
    writeBytes(dir.file("sp.gam"), "System spACE\r\nGame Sp\r\nROM absent.p1\r\n");
    {
        Machine m;
        testing::internal::CaptureStderr();
        loadGame(*m.host, dir.file("sp.gam"));
        const std::string out = testing::internal::GetCapturedStderr();
        EXPECT_NE(out.find("MISSING FILE: ROM absent.p1"), std::string::npos) << out;
        // Without its program the machine must not write over the player's RAM file.
        EXPECT_TRUE(m.host->ramPath.empty());
    }
    {
        SpaceGame game;
        Machine m(true);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(loadGame(*m.host, game.gam()));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(m.host->driver(), nullptr);
        EXPECT_NE(m.host->lastLoadError().find("cannot yet run as one machine among several"),
                  std::string::npos)
            << m.host->lastLoadError();
    }
}

#endif

} // namespace
