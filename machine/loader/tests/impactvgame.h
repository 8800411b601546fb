#pragma once
// A synthetic IMPACT video game in a temporary folder: the IMPACT video tests' own 68000 program
// (built at build time) as ROM files 1 and 2, the GSP program block it copies as ROM files 3 and 4
// (the second program ROM), two small graphics ROM files, and a layout without a video screen.
#include "drivers/tests/impactvgsp.h"
#include "machine/loader/tests/loaderfixture.h"

#include <string>

namespace impactvgame {

struct ImpactVideoGame {
    static constexpr uint32_t kGspOrigin = 0xFF800000u;
    testsupport::TempDir dir;
    bool ready = false;

    ImpactVideoGame(const std::string& programs, const std::string& variant = "")
    {
        std::string prog = loadertest::readBytes(programs + "/impactvprog.bin");
        if (prog.empty())
            return;
        if (prog.size() % 2)
            prog.push_back('\xFF');
        std::string even, odd;
        for (size_t i = 0; i < prog.size(); i += 2) {
            even.push_back(prog[i]);
            odd.push_back(prog[i + 1]);
        }
        // The block as the 68000 reads it, big-endian words split into even and odd bytes.
        std::string p2even, p2odd;
        for (uint16_t w : impactvgsp::prog2Block(kGspOrigin)) {
            p2even.push_back(static_cast<char>(w >> 8));
            p2odd.push_back(static_cast<char>(w));
        }
        loadertest::writeBytes(dir.file("iv.p1"), even);
        loadertest::writeBytes(dir.file("iv.p2"), odd);
        loadertest::writeBytes(dir.file("iv.p3"), p2even);
        loadertest::writeBytes(dir.file("iv.p4"), p2odd);
        loadertest::writeBytes(dir.file("gfx.lo"), std::string(64, '\x11'));
        loadertest::writeBytes(dir.file("gfx.hi"), std::string(64, '\x22'));
        loadertest::writeLayout(dir.path(), "iv.kpw", {}, {}, 0);
        std::string gam =
            "System IMPACTVIDEO\r\nGame ImpVid\r\nROM iv.p1\r\nROM iv.p2\r\nROM iv.p3\r\nROM iv.p4\r\n"
            "VIDROM gfx.lo\r\nVIDROM gfx.hi\r\nLayout iv.kpw\r\n";
        if (!variant.empty())
            gam += "Variant " + variant + "\r\n";
        loadertest::writeBytes(dir.file("iv.gam"), gam);
        ready = true;
    }
    std::string gam() const { return dir.file("iv.gam"); }
};

} // namespace impactvgame
