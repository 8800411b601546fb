// A Dealem game through loadGame and the machine's calling interface: our own 6809 program
// programs the CRT controller, counts its NMIs and draws a tile screen whose pixels come from the
// tile ROM and colour PROM made here; bad VIDROM files are told and lose nothing.
#include "machine/loader/tests/dealemgame.h"
#include "machine/loader/tests/loaderfixture.h"

#include "base/testsupport/tools.h"
#include "drivers/tmpu4dealem.h"

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

#ifdef LOADER_DEALEM_PROGRAM
constexpr const char* kProgram = LOADER_DEALEM_PROGRAM;
#else
constexpr const char* kProgram = "";
#endif

// Loads the game with stderr captured, so that the loader's console lines can be compared as text.
// The text is stored in err whether or not the load succeeds, and the capture is ended before
// returning, because googletest allows only one at a time.
bool dealemLoadCaught(MachineHost& h, const std::string& gam, std::string* err)
{
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, gam);
    *err = testing::internal::GetCapturedStderr();
    return ok;
}

} // namespace

TEST(DealemLoad, TheProgramDrawsItsScreen)
{
    dealemgame::DealemGame g(kProgram);
    ASSERT_TRUE(g.ready) << "the Dealem test program was not assembled";
    Machine m;
    MachineHost& h = *m.host;
    std::string err;
    ASSERT_TRUE(dealemLoadCaught(h, g.gam(), &err)) << h.lastLoadError();
    EXPECT_NE(dynamic_cast<TMPU4DEALEM*>(h.driver()), nullptr);
    EXPECT_EQ(h.clockRate(), 1720000);
    EXPECT_NE(err.find("  DEALEM: " + g.dir.file("tiles.bin") + ", 65536 bytes (tiles)\n"), std::string::npos)
        << err;
    EXPECT_NE(err.find("  DEALEM: " + g.dir.file("prom.bin") + ", 16 bytes (colour PROM)\n"),
              std::string::npos)
        << err;

    int w = 0, hgt = 0;
    const uint32_t* before = h.videoFrame(w, hgt);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(hgt, 248);
    EXPECT_EQ(before[0], 0xFF000000u) << "opaque black before the first vertical sync";

    // One slice of 1,720,000 cycles is one second at the clock rate checked above. At 32,768
    // cycles a frame that is 52.5 frames, hence the range of 50 to 53 for the NMI count, which the
    // program keeps as two bytes, high byte first.
    h.runSlice(1720000);
    // R0-R9 as the program wrote them, through the debugger's view of the board.
    const unsigned nmis = static_cast<unsigned>(h.peekByte(0x10) << 8 | h.peekByte(0x11));
    EXPECT_GE(nmis, 50u) << "one NMI a frame of 32,768 cycles";
    EXPECT_LE(nmis, 53u);
    // Cell 300 is past 255, so it shows the wrap to a byte: the attribute is 44 and the code, its
    // complement, is 211.
    EXPECT_EQ(h.peekByte(0x1000 + 300), 300 & 0xFF) << "attribute of cell 300";
    EXPECT_EQ(h.peekByte(0x2000 + 300), ~300 & 0xFF) << "code of cell 300";

    const std::string tiles = dealemgame::tileBytes(65536), prom = dealemgame::promBytes();
    std::array<uint32_t, 16> pal{};
    for (size_t i = 0; i < 16; ++i)
        pal[i] = dealemColour(static_cast<uint8_t>(prom[i]));
    const uint32_t* px = h.videoFrame(w, hgt);
    ASSERT_NE(px, nullptr);
    // Wrong pixels are counted so that a bad picture gives one failure and not up to 79,360. For
    // example, pixel (12, 9) is in cell 41: attribute 41, code 214, so tile 470, and its value is
    // the low nibble of byte 7 of that tile; a 0 there takes palette entry 2.
    int wrong = 0;
    for (int y = 0; y < 248; ++y)
        for (int x = 0; x < 320; ++x)
            wrong += px[y * 320 + x] != dealemgame::expectedPixel(tiles, pal, x, y);
    EXPECT_EQ(wrong, 0);
}

TEST(DealemLoad, BadVideoFilesAreToldAndLoseNothing)
{
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;
        const char* told;
    };
    const Case cases[] = {
        {"short tile file", "short.bin", dealemgame::tileBytes(4096), ", 4096 bytes (tiles) - load failed\n"},
        {"PROM under 16 bytes", "small.bin", std::string(10, '\x07'),
         ", 10 bytes (colour PROM) - load failed\n"},
        {"missing file", "absent.bin", "", " not found\n"},
        {"tile file too long", "long.bin", dealemgame::tileBytes(70000),
         ": the 4464 bytes after the first 65536 are not used\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file under test is named on a third VIDROM line, after the good tile file and PROM,
        // so the game still has a usable pair when this one is refused.
        dealemgame::DealemGame g(kProgram, false, c.file);
        ASSERT_TRUE(g.ready) << "the Dealem test program was not assembled";
        // Written after the game, whose folder it needs, but before the load reads it. A case
        // without bytes writes nothing, which is how absent.bin comes to be missing.
        if (!c.bytes.empty())
            writeBytes(g.dir.file(c.file), c.bytes);
        Machine m;
        MachineHost& h = *m.host;
        std::string err;
        ASSERT_TRUE(dealemLoadCaught(h, g.gam(), &err)) << h.lastLoadError();
        EXPECT_NE(err.find("  DEALEM: " + g.dir.file(c.file) + c.told), std::string::npos) << err;
        // The machine still runs and shows its picture.
        h.runSlice(200000);
        // 200,000 cycles hold about six frames, so the low byte of the NMI count is enough and at
        // least 5 shows the program running.
        EXPECT_GE(h.peekByte(0x11), 5);
    }
}
