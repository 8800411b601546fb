// An IMPACT game in the Cabinet: the board's own test program lights its lamps by strobe and writes
// its VFD, and the front follows a reel the board drives.
#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "drivers/timpact.h"
#include "machine/host/machinehost.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QImage>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// The result is empty both when the build names no program and when the named file can't be
// opened, so the test has one condition to check before it builds a game.
std::string impactCabinetProgram()
{
#ifdef CABINET_IMPACT_PROGRAM
    std::ifstream in(CABINET_IMPACT_PROGRAM, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    return {};
#endif
}

// Lamp 0 (column 0, bit 0) and lamp 51 (column 3, bit 3) are lit by the program; lamp 2 never.
tamb::Layout impactFront()
{
    tamb::Layout l;
    // The test gives the Cabinet the same 200 x 150 size, so the rectangles below serve unchanged
    // as pixel rectangles in the grabbed pictures.
    l.makeBlank(200, 150, 0x000000);
    l.records.push_back(rigtest::lampRecord(0, 10, 10, 20, 20));
    l.records.push_back(rigtest::lampRecord(51, 40, 10, 20, 20));
    l.records.push_back(rigtest::lampRecord(2, 70, 10, 20, 20));
    l.records.push_back(rigtest::reelRecord(0, 10, 40, 60, 90));
    l.records.push_back(rigtest::alphaRecord(80, 40, 110, 20));
    return l;
}

// Compares the whole rectangle, edges included: QRect's right() and bottom() are the last column
// and row inside it, hence the <= in both loops. One differing pixel is enough.
bool regionDiffers(const QImage& a, const QImage& b, const QRect& r)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return true;
    return false;
}

} // namespace

TEST(ImpactCabinet, LampsReelAndVfdOnTheFront)
{
    const std::string prog = impactCabinetProgram();
    if (prog.empty()) {
        // Under CI a missing program is a failure, so that it can't pass unnoticed; elsewhere the
        // test is skipped.
        if (testsupport::underCi())
            FAIL() << "the IMPACT test program was not assembled";
        GTEST_SKIP() << "the IMPACT test program was not assembled";
    }
    testsupport::TempDir dir;
    std::string even, odd;
    // The image is split byte by byte over two ROM files: bytes 0, 2, 4 go to imp.p1 and bytes 1,
    // 3, 5 to imp.p2, and the game file names them in that order.
    for (size_t i = 0; i < prog.size(); ++i)
        (i % 2 ? odd : even).push_back(prog[i]);
    std::ofstream(dir.file("imp.p1"), std::ios::binary) << even;
    std::ofstream(dir.file("imp.p2"), std::ios::binary) << odd;
    rigtest::writeLayout(dir.file("imp.kpw"), impactFront());
    const std::string game = dir.file("imp.gam");
    std::ofstream(game) << "System IMPACT\nGame Impact Front\nROM imp.p1\nROM imp.p2\nLayout imp.kpw\n";
    installGameLoader();

    testing::internal::CaptureStderr();
    Cabinet cab(game.c_str(), nullptr, false);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(cab.gameLoaded) << defaultMachine().lastLoadError();
    auto* d = dynamic_cast<TIMPACT*>(defaultMachine().driver());
    ASSERT_NE(d, nullptr);
    cab.setTurbo(false);
    cab.resize(200, 150);
    ASSERT_EQ(cab.lampSlots.size(), 3u);
    ASSERT_EQ(cab.reelSlots.size(), 1u);
    const QImage before = cab.grab().toImage();
    // The position the front drew the reel at, by the renderer it has.
    auto reelShown = [&cab] {
        return cab.fancyReels.empty() ? cab.reelSlots[0].last : cab.fancyReels[0].shownPosition;
    };
    const int reelBefore = reelShown();

    for (int i = 0; i < 10; ++i)
        defaultMachine().runSlice(40000);
    // The reel: eight half steps forward through the board's reel port.
    const uint16_t forward[8] = {5, 4, 6, 2, 10, 8, 9, 1};
    // Sixteen writes go through the table twice (i % 8), one position for each write, which gives
    // the 16 expected of the board's reel below.
    for (int i = 0; i < 16; ++i)
        d->board.writeWord(0x4800A2, forward[i % 8]);
    cab.feedLamps();
    const QImage after = cab.grab().toImage();

    struct Lamp {
        int number;
        QRect rect;
        bool lit;
    };
    for (const Lamp& l : {Lamp{0, {10, 10, 20, 20}, true}, Lamp{51, {40, 10, 20, 20}, true},
                          Lamp{2, {70, 10, 20, 20}, false}}) {
        SCOPED_TRACE(l.number);
        // lampSources gives indexes into lampMap for a lamp number; lastLit of the first one is
        // compared as 1 or 0.
        EXPECT_EQ(cab.lampMap[cab.lampSources.at(l.number).front()].lastLit, l.lit ? 1 : 0);
        EXPECT_EQ(regionDiffers(before, after, l.rect), l.lit);
    }
    EXPECT_TRUE(regionDiffers(before, after, QRect(80, 40, 110, 20))) << "the VFD shows the program's text";
    EXPECT_EQ(d->board.z20reels.r[0].pos, 16);
    // The test stops here when no drawPosition is set, because calling an empty std::function
    // throws.
    ASSERT_TRUE(defaultMachine().board.reels.drawPosition);
    EXPECT_EQ(reelShown(), defaultMachine().board.reels.drawPosition(0)) << "the front took the reel";
    EXPECT_NE(reelShown(), reelBefore);
}
