// The demo machine in a main Cabinet, clocked by deterministic ticks: a coin and a spin, with
// pictures written to the build folder, and the reel, lamp and alpha display areas of its
// generated layout changing as it plays.
#include "base/files.h"
#include "base/testsupport/tempdir.h"
#include "demo/mpu4demo.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadgame.h"
#include "tools/asm6809.h"
#include "ui/cabinet/cabinet.h"

#include <QImage>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Pixels that differ between two pictures inside a layout rectangle.
int changedPixels(const QImage& a, const QImage& b, const Cabinet& cab, const QRect& layoutRect)
{
    const ViewMapping m = cab.viewMapping();
    const QRect r = QRectF(m.offsetX + layoutRect.x() * m.scaleX, m.offsetY + layoutRect.y() * m.sy(),
                           layoutRect.width() * m.scaleX, layoutRect.height() * m.sy())
                        .toAlignedRect()
                        .intersected(a.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

// An address of the demo program's RAM, from its source.
std::uint16_t demoSymbol(const char* name)
{
    static const asm6809::Result r = [] {
        std::string src;
        EXPECT_TRUE(vorn::readWholeFile(mpu4demo::sourcePath(), src));
        return asm6809::assemble(src, mpu4demo::sourcePath());
    }();
    const auto it = r.symbols.find(name);
    EXPECT_NE(it, r.symbols.end()) << name;
    return it == r.symbols.end() ? 0 : static_cast<std::uint16_t>(it->second);
}

// The band symbol a drum reel shows on its centre line (the win line) at its current step: the
// middle of band cell step * stops / steps.
int symbolOnWinLine(const FancyReelDraw& d)
{
    return d.current * d.stops / d.steps % d.stops;
}

} // namespace

TEST(DemoCabinet, PlaysAndPaints)
{
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    ASSERT_TRUE(fs::exists(mpu4demo::layoutPath())) << "build the target zendry_demo_rom";
    fs::copy_file(mpu4demo::gamePath(), dir.file("mpu4demo.gam"));
    fs::copy_file(mpu4demo::imagePath(), dir.file("mpu4demo.bin"));
    fs::copy_file(mpu4demo::layoutPath(), dir.file("mpu4demo.kpw"));
    installGameLoader();

    Cabinet cab(dir.file("mpu4demo.gam").c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded) << defaultMachine().lastLoadError();
    ASSERT_TRUE(cab.hasLayout);
    ASSERT_EQ(cab.reelSlots.size(), 3u);
    ASSERT_GE(cab.lampSlots.size(), 10u);
    ASSERT_GT(cab.alphaRect.width(), 0);
    // Deterministic ticks: 10 ms of machine time each, whatever the wall clock does.
    cab.clock.deterministic = true;
    cab.clock.setTurbo(false);
    cab.resize(cab.naturalSize());

    const std::string out = std::string(ZENDRY_BINARY_DIR) + "/ui/cabinet/";
    auto shot = [&](const char* name) {
        const QImage img = cab.grab().toImage().convertToFormat(QImage::Format_RGB32);
        img.save(QString::fromStdString(out + name));
        return img;
    };
    auto ticks = [&](int n) {
        for (int i = 0; i < n; ++i)
            cab.tickOnce();
    };
    auto press = [&](int sw) {
        cab.pressSwitch(sw);
        ticks(15);
        cab.releaseSwitch(sw);
        ticks(5);
    };

    ticks(100);
    const QImage idle = shot("demo_idle.png");
    QRect reels;
    for (const ReelSlot& r : cab.reelSlots)
        reels |= QRect(r.x, r.y, r.w, r.h);
    QRect chase;
    for (const LampSlot& l : cab.lampSlots)
        if (l.number >= mpu4demo::kChaseLamp && l.number < mpu4demo::kChaseLamp + 8)
            chase |= QRect(l.x, l.y, l.w, l.h);
    ASSERT_FALSE(chase.isEmpty());

    ticks(30);
    const QImage chasing = shot("demo_chase.png");
    EXPECT_GT(changedPixels(idle, chasing, cab, chase), 0) << "the attract lamps chase";

    press(mpu4demo::kCoinSwitch[0]);
    ticks(50);
    const QImage credited = shot("demo_coin.png");
    EXPECT_GT(changedPixels(idle, credited, cab, cab.alphaRect), 0) << "the display shows the credit";

    press(mpu4demo::kStartSwitch);
    ticks(30);
    const QImage spinning = shot("demo_spin.png");
    EXPECT_GT(changedPixels(credited, spinning, cab, reels), 100) << "the reels turn";
    ticks(300);
    const QImage landed = shot("demo_landed.png");
    EXPECT_GT(changedPixels(credited, landed, cab, reels) + changedPixels(spinning, landed, cab, reels), 100);
    // The win line shows what the program scored: the stop it picked for each reel (the band
    // holds stop k at symbol (16 - k) mod 16, see demo/mpu4demo_layout.txt's generator).
    for (int r = 0; r < mpu4demo::kReels; ++r) {
        SCOPED_TRACE(r);
        const int stop = cab.peekByte(demoSymbol("RSTOP") + r);
        ASSERT_EQ(cab.fancyReels.size(), static_cast<std::size_t>(mpu4demo::kReels));
        const FancyReelEntry& reel = cab.fancyReels[static_cast<std::size_t>(r)];
        ASSERT_TRUE(reel.draw && reel.draw->ready);
        EXPECT_EQ(reel.shownPosition, cab.reelPosition(reel.number)) << "the drum shows the machine's step";
        const int symbol = symbolOnWinLine(*reel.draw);
        EXPECT_EQ((mpu4demo::kReelStops - symbol) % mpu4demo::kReelStops, stop)
            << "position " << cab.reelPosition(reel.number);
    }
    for (const char* name :
         {"demo_idle.png", "demo_chase.png", "demo_coin.png", "demo_spin.png", "demo_landed.png"})
        EXPECT_TRUE(fs::exists(out + name)) << name;
    defaultMachine().closeGame();
}

TEST(DemoCabinet, BootSettlesInTurbo)
{
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    fs::copy_file(mpu4demo::gamePath(), dir.file("mpu4demo.gam"));
    fs::copy_file(mpu4demo::imagePath(), dir.file("mpu4demo.bin"));
    fs::copy_file(mpu4demo::layoutPath(), dir.file("mpu4demo.kpw"));
    installGameLoader();
    Cabinet cab(dir.file("mpu4demo.gam").c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded);
    ASSERT_TRUE(cab.clock.turbo) << "a load boots in turbo";
    std::vector<std::string> reasons;
    cab.clock.bootSettledHook = [&](const std::string& why) { reasons.push_back(why); };
    std::int64_t now = cab.clock.lastTickNs;
    for (int i = 0; i < 20000 && cab.clock.turbo; ++i) {
        now += 16000000;
        cab.clock.tick(now);
    }
    EXPECT_EQ(reasons, (std::vector<std::string>{"settled"}));
    EXPECT_TRUE(cab.clock.booted);
    EXPECT_TRUE(cab.clock.boot.lampsSeen) << "the power-on lamp test lights them all";
    EXPECT_LT(cab.clock.turboMachineMs, 20000.0);
    defaultMachine().closeGame();
}
