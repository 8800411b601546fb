// The demo machine played in a shown Cabinet by mouse and keys alone: every coin of its coin slot
// buys its credits, and Start spins the reels.
#include "base/files.h"
#include "base/testsupport/tempdir.h"
#include "demo/mpu4demo.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadgame.h"
#include "tools/asm6809.h"
#include "ui/cabinet/cabinet.h"

#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

namespace {

// Assembles the demo source on the first call only and takes the address from its symbol table, so
// the test still peeks at the right byte when the program's RAM layout changes. A missing label
// fails the expectation and gives 0, which avoids reading through the end iterator.
std::uint16_t creditsAddress()
{
    static const asm6809::Result r = [] {
        std::string src;
        EXPECT_TRUE(vorn::readWholeFile(mpu4demo::sourcePath(), src));
        return asm6809::assemble(src, mpu4demo::sourcePath());
    }();
    const auto it = r.symbols.find("CREDITS");
    EXPECT_NE(it, r.symbols.end());
    return it == r.symbols.end() ? 0 : static_cast<std::uint16_t>(it->second);
}

} // namespace

TEST(DemoInput, PlayedByMouseAndKeys)
{
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    ASSERT_TRUE(fs::exists(mpu4demo::layoutPath())) << "build the target zendry_demo_rom";
    // The Cabinet is handed the .gam path alone, so the image and the layout are put beside it
    // before it is built.
    fs::copy_file(mpu4demo::gamePath(), dir.file("mpu4demo.gam"));
    fs::copy_file(mpu4demo::imagePath(), dir.file("mpu4demo.bin"));
    fs::copy_file(mpu4demo::layoutPath(), dir.file("mpu4demo.kpw"));
    installGameLoader();

    Cabinet cab(dir.file("mpu4demo.gam").c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded) << defaultMachine().lastLoadError();
    // Each tick is now 10 ms of machine time whatever the wall clock does: 15 ticks hold a switch
    // for 150 ms, and 50 ticks give the program half a second to count the coin.
    cab.clock.deterministic = true;
    cab.clock.setTurbo(false);
    cab.resize(cab.naturalSize());
    cab.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cab));
    auto ticks = [&](int n) {
        for (int i = 0; i < n; ++i)
            cab.tickOnce();
    };
    auto credits = [&] { return cab.peekByte(creditsAddress()); };
    // Turns the middle of a button from layout units into widget pixels. With offset 10 and scale
    // 2, a button at x 100 and 40 wide gives 10 + 120 * 2 = 250. An unknown switch fails the test
    // and gives (0, 0).
    auto centreOf = [&](int sw) {
        for (const ButtonSlot& b : cab.buttonSlots)
            if (b.switchNumber == sw) {
                const ViewMapping m = cab.viewMapping();
                return QPointF(m.offsetX + (b.x + b.width / 2.0) * m.scaleX,
                               m.offsetY + (b.y + b.height / 2.0) * m.sy())
                    .toPoint();
            }
        ADD_FAILURE() << "no button on switch " << sw;
        return QPoint();
    };
    ticks(100);
    ASSERT_EQ(credits(), 0);

    for (std::size_t i = 0; i < mpu4demo::kCoinSwitch.size(); ++i) {
        SCOPED_TRACE(i);
        const int before = credits();
        const QPoint p = centreOf(mpu4demo::kCoinSwitch[i]);
        QTest::mousePress(&cab, Qt::LeftButton, {}, p);
        ticks(15);
        QTest::mouseRelease(&cab, Qt::LeftButton, {}, p);
        ticks(50);
        EXPECT_EQ(credits() - before, mpu4demo::kCoinCredits[i]);
    }
    // Key i has to stand for coin i, because the same kCoinCredits entry is expected for it as in
    // the mouse loop.
    const std::array<Qt::Key, 4> coinKeys = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4};
    for (std::size_t i = 0; i < coinKeys.size(); ++i) {
        SCOPED_TRACE(i);
        const int before = credits();
        QTest::keyPress(&cab, coinKeys[i]);
        ticks(15);
        QTest::keyRelease(&cab, coinKeys[i]);
        ticks(50);
        EXPECT_EQ(credits() - before, mpu4demo::kCoinCredits[i]);
    }
    // Counted from the 0 checked before the first coin, over the mouse and the key loops together.
    ASSERT_EQ(credits(), 36);

    auto positions = [&] {
        std::array<int, mpu4demo::kReels> p{};
        for (int r = 0; r < mpu4demo::kReels; ++r)
            p[static_cast<std::size_t>(r)] = cab.reelPosition(r);
        return p;
    };
    // Start by the space bar, then by a click on its button: each spin costs a credit.
    for (bool byKey : {true, false}) {
        SCOPED_TRACE(byKey);
        const int before = credits();
        // Taken before Start goes down. The comparison comes 35 ticks later, in mid-spin, and the
        // 400 ticks after it let the reels stop before the second round takes its own rest
        // positions.
        const auto rest = positions();
        if (byKey)
            QTest::keyPress(&cab, Qt::Key_Space);
        else
            QTest::mousePress(&cab, Qt::LeftButton, {}, centreOf(mpu4demo::kStartSwitch));
        ticks(15);
        if (byKey)
            QTest::keyRelease(&cab, Qt::Key_Space);
        else
            QTest::mouseRelease(&cab, Qt::LeftButton, {}, centreOf(mpu4demo::kStartSwitch));
        ticks(20);
        EXPECT_NE(positions(), rest) << "the reels turn";
        EXPECT_EQ(credits(), before - 1) << "a spin costs a credit";
        ticks(400);
        EXPECT_TRUE(cab.heldButtons.empty());
    }
    // The machine is shared by the whole process and would otherwise keep this game open after the
    // Cabinet is gone.
    defaultMachine().closeGame();
}
