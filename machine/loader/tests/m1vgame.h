#pragma once
// A synthetic M1VIDEO game in a temporary folder: the M1 video tests' own two programs (built
// at build time) as two byte-interleaved ROM files and the second of two 32 KiB SLAVEROM files,
// two speech files with headed pages, and a layout of four reels and, when asked, a video screen
// of 640 x 300 at (100, 50).
#include "machine/loader/tests/loaderfixture.h"

#include <string>

namespace m1vgame {

using loadertest::readBytes;
using loadertest::setScalar;
using loadertest::writeBytes;

// A speech ROM page of size bytes: the signature and phrase 0 (a few samples, then the end).
std::string speechPage(size_t size)
{
    std::string p(size, '\0');
    p[1] = '\x5A';
    p[2] = '\xA5';
    p[3] = '\x69';
    p[4] = '\x55';
    p[6] = '\x20'; // phrase 0 at 0x41
    const std::string phrase = {'\x84', '\x03', '\x77', '\x80', '\0', '\0'};
    p.replace(0x41, phrase.size(), phrase);
    return p;
}

// Four reels of 96 steps with opto type 1, and one video screen of 640 x 300 at (100, 50).
void writeM1vLayout(const std::string& dir, const std::string& name, bool withScreen)
{
    tamb::Layout l;
    l.makeBlank(800, 600, 0x101010);
    for (int i = 0; i < 4; ++i) {
        tamb::RecTags reel = tamb::RecTags::make(3, 10 + 60 * i, 400, 50, 150, i);
        setScalar(reel, 5, 96, false);
        setScalar(reel, 4, 16, false);
        setScalar(reel, 1, 1, false);
        if (auto rec = tamb::encodeRecord(reel))
            l.records.push_back(*rec);
    }
    if (withScreen) {
        tamb::RecTags screen = tamb::RecTags::make(40, 100, 50, 640, 300, 0);
        if (auto rec = tamb::encodeRecord(screen))
            l.records.push_back(*rec);
    }
    l.rebuild();
    const std::string tpl = dir + "/template.kpw";
    tamb::writeContainerTemplate(tpl, false);
    tamb::exportContainer(l.encode(), tpl, dir + "/" + name);
}

// The game folder: program ROM in two byte-interleaved files, the reel program as the second of
// two 32 KiB SLAVEROM files (it must sit at 0), two speech files (a whole page and a short one).
struct M1vGame {
    testsupport::TempDir dir;
    bool ready = false;

    // programs: the folder the build assembled the two programs into.
    explicit M1vGame(const std::string& programs, bool withScreen = true)
    {
        const std::string video = readBytes(programs + "/m1vprog.bin");
        std::string reel = readBytes(programs + "/m1vreelprog.bin");
        if (video.empty() || reel.empty())
            return;
        std::string even, odd;
        for (size_t i = 0; i < video.size(); ++i)
            (i % 2 ? odd : even) += video[i];
        writeBytes(dir.file("m1v.p1"), even);
        writeBytes(dir.file("m1v.p2"), odd);
        reel.resize(0x8000, '\xFF');
        writeBytes(dir.file("reel.hi"), std::string(0x8000, '\xFF'));
        writeBytes(dir.file("reel.lo"), reel);
        writeBytes(dir.file("speech.1"), speechPage(0x20000));
        writeBytes(dir.file("speech.2"), speechPage(0x400));
        writeM1vLayout(dir.path(), "m1v.kpw", withScreen);
        writeBytes(dir.file("m1v.gam"), "System M1VIDEO\r\nGame M1v\r\nROM m1v.p1\r\nROM m1v.p2\r\nSLAVEROM "
                                        "reel.hi\r\nSLAVEROM reel.lo\r\nSound speech.1\r\nSound speech.2\r\n"
                                        "Layout m1v.kpw\r\nProtocol 1\r\n");
        ready = true;
    }
    std::string gam() const { return dir.file("m1v.gam"); }
};

} // namespace m1vgame
