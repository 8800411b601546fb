#pragma once
// A synthetic MPU4 plasma game in a temporary folder: the plasma tests' own two programs (built at
// build time), the 6809 one as the ROM and the 68000 one as two SLAVEROM files (its even and odd
// bytes), and a layout with, when asked, a plasma display of 128 x 32 dots of 5 pixels at (100, 50).
#include "machine/loader/tests/loaderfixture.h"

#include <string>

namespace plasmagame {

struct PlasmaGame {
    testsupport::TempDir dir;
    bool ready = false;

    // programs: the folder the build assembled the two programs into; oddBytes, when not
    // empty, replaces the odd SLAVEROM file's content.
    explicit PlasmaGame(const std::string& programs, bool withDisplay = false,
                        const std::string& oddBytes = "")
    {
        const std::string main = loadertest::readBytes(programs + "/plasmamain.bin");
        const std::string plasma = loadertest::readBytes(programs + "/plasmaprog.bin");
        if (main.empty() || plasma.empty())
            return;
        std::string even, odd;
        for (size_t i = 0; i < plasma.size(); ++i)
            (i % 2 ? odd : even) += plasma[i];
        if (odd.size() < even.size())
            odd.push_back('\xFF');
        loadertest::writeBytes(dir.file("plasma.p1"), main);
        loadertest::writeBytes(dir.file("plasma.ev"), even);
        loadertest::writeBytes(dir.file("plasma.od"), oddBytes.empty() ? odd : oddBytes);
        tamb::Layout l;
        l.makeBlank(800, 600, 0x101010);
        if (withDisplay) {
            tamb::RecTags panel = tamb::RecTags::make(35, 100, 50, 128 * 5 + 1, 32 * 5 + 1, 0);
            if (auto rec = tamb::encodeRecord(panel))
                l.records.push_back(*rec);
        }
        l.rebuild();
        const std::string tpl = dir.path() + "/template.kpw";
        tamb::writeContainerTemplate(tpl, false);
        tamb::exportContainer(l.encode(), tpl, dir.file("plasma.kpw"));
        loadertest::writeBytes(dir.file("plasma.gam"),
                               "System MPU4PLASMA\r\nGame Plasma\r\nROM plasma.p1\r\nSLAVEROM plasma.ev\r\n"
                               "SLAVEROM plasma.od\r\nLayout plasma.kpw\r\nProtocol 2\r\n");
        ready = true;
    }
    std::string gam() const { return dir.file("plasma.gam"); }
};

} // namespace plasmagame
