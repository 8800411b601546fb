#pragma once
// A synthetic MPU4 video game in a temporary folder: the MPU4 video tests' own two programs (built
// at build time), the 6809 one as the ROM and the 68000 one as two VIDROM files (its even and odd
// bytes), and a layout with the video board's header tags and, when asked, an MPU4 video screen
// of 504 x 296 at (100, 50).
#include "machine/loader/tests/loaderfixture.h"

#include <string>
#include <utility>
#include <vector>

namespace mpu4vidgame {

using loadertest::readBytes;
using loadertest::writeBytes;

inline void writeMpu4VidLayout(const std::string& dir, const std::string& name,
                               const std::vector<std::pair<int, int>>& tags, bool withScreen)
{
    tamb::Layout l;
    l.makeBlank(800, 600, 0x101010);
    for (const auto& [tag, value] : tags)
        l.setHeaderInt(tag, value);
    if (withScreen) {
        tamb::RecTags screen = tamb::RecTags::make(15, 100, 50, 504, 296, 0);
        if (auto rec = tamb::encodeRecord(screen))
            l.records.push_back(*rec);
    }
    l.rebuild();
    const std::string tpl = dir + "/template.kpw";
    tamb::writeContainerTemplate(tpl, false);
    tamb::exportContainer(l.encode(), tpl, dir + "/" + name);
}

struct Mpu4VidGame {
    testsupport::TempDir dir;
    bool ready = false;

    // programs: the folder the build assembled the two programs into.
    explicit Mpu4VidGame(const std::string& programs, bool withScreen = false)
    {
        const std::string main = readBytes(programs + "/mpu4vidmain.bin");
        std::string video = readBytes(programs + "/mpu4vidvideo.bin");
        if (main.empty() || video.empty())
            return;
        if (video.size() % 2)
            video.push_back('\xFF');
        std::string even, odd;
        for (size_t i = 0; i < video.size(); ++i)
            (i % 2 ? odd : even) += video[i];
        writeBytes(dir.file("main.p1"), main);
        writeBytes(dir.file("vid.ev"), even);
        writeBytes(dir.file("vid.od"), odd);
        writeMpu4VidLayout(dir.path(), "vid.kpw", {{40, 2}, {77, 1}, {76, 0}, {158, 0x40808080}, {7, 3}},
                           withScreen);
        writeBytes(dir.file("vid.gam"), "System MPU4VIDEO\r\nGame Vid\r\nROM main.p1\r\nVIDROM vid.ev\r\n"
                                        "VIDROM vid.od\r\nLayout vid.kpw\r\nProtocol 2\r\n");
        ready = true;
    }
    std::string game(const std::string& name, const std::string& text)
    {
        writeBytes(dir.file(name), text);
        return dir.file(name);
    }
    std::string gam() const { return dir.file("vid.gam"); }
};

} // namespace mpu4vidgame
