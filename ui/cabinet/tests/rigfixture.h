#pragma once
// A TESTRIG game in a folder of its own, with a small layout built in code: the machine whose
// outputs the cabinet tests set by hand.
#include "base/testsupport/tempdir.h"
#include "layout/container.h"
#include "layout/layout.h"
#include "layout/rectags.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/testrig.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace rigtest {

// A 32-bit BMP whose pixel at (x, y), y counted from the top, is colour(x, y) (0xAARRGGBB).
inline tamb::Bytes reelTestBmp(int w, int h, const std::function<std::uint32_t(int, int)>& colour)
{
    tamb::Bytes b;
    auto le32 = [&b](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    b.push_back('B'), b.push_back('M');
    le32(54 + w * h * 4), le32(0), le32(54), le32(40), le32(w), le32(h);
    b.push_back(1), b.push_back(0), b.push_back(32), b.push_back(0);
    for (int i = 0; i < 6; ++i)
        le32(0);
    for (int y = h - 1; y >= 0; --y) // stored bottom up
        for (int x = 0; x < w; ++x)
            le32(colour(x, y));
    return b;
}

// A 32-bit BMP of one colour.
inline tamb::Bytes reelTestBmp(int w, int h, std::uint32_t argb)
{
    return reelTestBmp(w, h, [argb](int, int) { return argb; });
}

inline void setScalar(tamb::RecTags& t, int tag, std::int32_t value, bool base = false)
{
    tamb::TagList& list = base ? t.base : t.typeTags;
    if (tamb::scalarTagWidth(t.type, tag, base) == 1)
        tamb::setTagByte(list, tag, static_cast<std::uint8_t>(value));
    else
        tamb::setTagInt(list, tag, value);
}

// A shape lamp of lamp number n with its drawing element bound to the same lamp.
inline tamb::LayoutRecord lampRecord(int n, int x, int y, int w, int h)
{
    tamb::RecTags t = tamb::RecTags::make(4, x, y, w, h, n);
    setScalar(t, 29, n, true);
    setScalar(t, 28, 1, true); // one input assigned
    setScalar(t, 4, 0x00FFFF); // lit: yellow (VCL colours are 0x00BBGGRR)
    setScalar(t, 6, 0x202020);
    return *tamb::encodeRecord(t);
}

inline tamb::LayoutRecord reelRecord(int n, int x, int y, int w, int h)
{
    tamb::RecTags t = tamb::RecTags::make(3, x, y, w, h, n);
    setScalar(t, 4, 16);
    setScalar(t, 5, 96);
    return *tamb::encodeRecord(t);
}

inline tamb::LayoutRecord alphaRecord(int x, int y, int w, int h)
{
    tamb::RecTags t = tamb::RecTags::make(7, x, y, w, h, 0);
    setScalar(t, 3, 16);
    return *tamb::encodeRecord(t);
}

// The older program's layout container around the layout's component stream.
inline bool writeLayout(const std::string& path, tamb::Layout layout)
{
    layout.rebuild();
    const std::string templatePath = path + ".template";
    std::string error;
    const bool ok = tamb::writeContainerTemplate(templatePath, false) &&
                    tamb::exportContainer(layout.encode(), templatePath, path, &error);
    std::remove(templatePath.c_str());
    return ok;
}

// The rig's standard front: two lamps, a reel and the alpha display on a 200 x 150 glass.
inline tamb::Layout standardLayout()
{
    tamb::Layout l;
    l.makeBlank(200, 150, 0x000000);
    l.records.push_back(lampRecord(5, 10, 10, 20, 20));
    l.records.push_back(lampRecord(200, 40, 10, 20, 20)); // polled: no change log above 127
    l.records.push_back(reelRecord(0, 10, 40, 60, 90));
    l.records.push_back(alphaRecord(80, 40, 110, 20));
    return l;
}

// The rig driver of the default machine once a RigGame is loaded; a run without it cannot go on.
inline TTestRig& rig()
{
    TTestRig* r = testRigOf(defaultMachine());
    if (!r) {
        std::fprintf(stderr, "the default machine runs no TESTRIG game\n");
        std::abort();
    }
    return *r;
}

struct RigGame {
    testsupport::TempDir dir;
    std::string game;

    explicit RigGame(const std::string& layoutName = "rig.kpw", bool writeIt = true,
                     const tamb::Layout& layout = standardLayout())
    {
        installGameLoader();
        installTestRig();
        game = dir.file("rig.gam");
        std::ofstream(game) << "System TESTRIG\nGame Test Rig\nLayout " << layoutName << "\n";
        if (writeIt)
            writeLayout(dir.file(layoutName), layout);
    }
};

} // namespace rigtest
