#pragma once
// A synthetic Dealem game in a temporary folder: the Dealem tests' own 6809 program (built at build
// time) as the ROM, a tile ROM and a colour PROM made here as its two VIDROM files, and a layout
// with, when asked, a video screen of 320 x 248 at (100, 50).
#include "machine/loader/tests/loaderfixture.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace dealemgame {

inline std::string tileBytes(size_t size)
{
    std::string t(size, '\0');
    for (size_t i = 0; i < size; ++i)
        t[i] = static_cast<char>(i * 7 + (i >> 5) * 13 + 1);
    return t;
}

inline std::string promBytes()
{
    const uint8_t p[16] = {0x00, 0x07, 0x38, 0xC0, 0x3F, 0xFF, 0x01, 0x08,
                           0x40, 0x12, 0x24, 0x49, 0x92, 0xA5, 0x5A, 0x77};
    return std::string(reinterpret_cast<const char*>(p), sizeof p);
}

// Cell n of the program's screen: attribute n AND 0xFF, code NOT n; tile pixels are the nibbles
// of bytes 1, 0, 3 and 2 of each tile row, 0 taking the attribute's background colour.
inline uint32_t expectedPixel(const std::string& tiles, const std::array<uint32_t, 16>& pal, int x, int y)
{
    const int n = y / 8 * 40 + x / 8;
    const unsigned attr = static_cast<unsigned>(n) & 0xFF, code = ~static_cast<unsigned>(n) & 0xFF;
    const size_t tile = (attr & 7) << 8 | code;
    static constexpr int kByte[4] = {1, 0, 3, 2};
    const uint8_t b =
        static_cast<uint8_t>(tiles[tile * 32 + static_cast<size_t>(y % 8 * 4 + kByte[x % 8 / 2])]);
    const unsigned v = x % 2 ? b >> 4 : b & 15u;
    return v ? pal[v] : pal[attr >> 4];
}

// Tiles of one colour each: every pixel of tile t has the value t AND 15, so each cell of the
// program's screen is one flat 8 x 8 block (a picture that survives scaling).
inline std::string flatTileBytes()
{
    std::string t(65536, '\0');
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = static_cast<char>((i / 32 & 15) * 0x11);
    return t;
}

struct DealemGame {
    testsupport::TempDir dir;
    bool ready = false;

    // program: the path of the assembled 6809 program.
    DealemGame(const std::string& program, bool withScreen = false, const std::string& extraVidrom = "",
               bool flatTiles = false)
    {
        const std::string rom = loadertest::readBytes(program);
        if (rom.empty())
            return;
        loadertest::writeBytes(dir.file("dealem.p1"), rom);
        loadertest::writeBytes(dir.file("tiles.bin"), flatTiles ? flatTileBytes() : tileBytes(65536));
        loadertest::writeBytes(dir.file("prom.bin"), promBytes());
        tamb::Layout l;
        l.makeBlank(800, 600, 0x101010);
        if (withScreen) {
            tamb::RecTags screen = tamb::RecTags::make(15, 100, 50, 320, 248, 0);
            if (auto rec = tamb::encodeRecord(screen))
                l.records.push_back(*rec);
        }
        l.rebuild();
        const std::string tpl = dir.path() + "/template.kpw";
        tamb::writeContainerTemplate(tpl, false);
        tamb::exportContainer(l.encode(), tpl, dir.file("dealem.kpw"));
        std::string gam = "System MPU4DEALEM\r\nGame Dealem\r\nROM dealem.p1\r\nVIDROM tiles.bin\r\n"
                          "VIDROM prom.bin\r\nLayout dealem.kpw\r\n";
        if (!extraVidrom.empty())
            gam += "VIDROM " + extraVidrom + "\r\n";
        loadertest::writeBytes(dir.file("dealem.gam"), gam);
        ready = true;
    }
    std::string gam() const { return dir.file("dealem.gam"); }
};

} // namespace dealemgame
