// The Cabinet on the TESTRIG machine: construction, loading and its hooks, the layout lines, the
// renderers built, the lamp feed and bad layouts.
#include "base/testsupport/scopedenv.h"
#include "layout/readlayout.h"
#include "machine/host/machinehost.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/cabinetmarks.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using rigtest::rig;
using rigtest::RigGame;

TEST(Cabinet, Constructors)
{
    // The variable is cleared again further down, so the cabinets made after the loop do not see
    // its last value.
    testsupport::ScopedEnv env;
    {
        Cabinet open(nullptr, nullptr, true);
        EXPECT_FALSE(open.gameLoaded);
        EXPECT_EQ(open.kind(), Cabinet::Main);
        EXPECT_EQ(open.focusPolicy(), Qt::StrongFocus);
        EXPECT_TRUE(open.testAttribute(Qt::WA_AcceptTouchEvents));
        EXPECT_FALSE(open.hasLayout) << "no layout read, not even a manifest";
        EXPECT_EQ(open.layoutWidth, 0);
    }
    // The value is read as a number and anything but zero allows the reset: 2 does, while x is no
    // number and counts as 0.
    for (const auto& [value, allowed] :
         {std::pair{"0", false}, std::pair{"2", true}, std::pair{"x", false}}) {
        SCOPED_TRACE(value);
        env.set("TAMB_BOOT_RESET", value);
        Cabinet c(nullptr, nullptr, true);
        EXPECT_EQ(c.clock.bootResetAllowed, allowed);
    }
    env.unset("TAMB_BOOT_RESET");
    {
        Cabinet inert("", nullptr, false);
        EXPECT_FALSE(inert.gameLoaded);
        EXPECT_FALSE(inert.testAttribute(Qt::WA_AcceptTouchEvents)) << "an inert cabinet takes no touch";
        EXPECT_NE(inert.focusPolicy(), Qt::StrongFocus);
    }
    {
        // A cabinet made from a parent alone shows pictures: it takes no focus and lets the mouse
        // through to whatever lies beneath.
        Cabinet picture(nullptr);
        EXPECT_TRUE(picture.pictureMode);
        EXPECT_EQ(picture.focusPolicy(), Qt::NoFocus);
        EXPECT_TRUE(picture.testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    {
        // With a number as second argument the cabinet becomes a further view, which keeps its
        // screen index and does not ask for touch input.
        Cabinet screen(nullptr, 2);
        EXPECT_EQ(screen.screenIndex, 2);
        EXPECT_TRUE(screen.isSecondaryView());
        EXPECT_FALSE(screen.testAttribute(Qt::WA_AcceptTouchEvents));
    }
}

TEST(Cabinet, LoadsTheRigAndBuildsItsFront)
{
    RigGame g;
    // The load runs inside the constructor, so its [LAYOUT] lines can be caught only by capturing
    // around the construction.
    testing::internal::CaptureStderr();
    Cabinet cab(g.game.c_str(), nullptr, false);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(cab.gameLoaded) << defaultMachine().lastLoadError();
    EXPECT_NE(err.find("[LAYOUT] " + g.dir.file("rig.kpw") + " loaded=1  bmpLamps=0 shapeLamps=2 reels=1"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("[LAYOUT] hasAlpha=1 alpha=110x20 @80,40 reversed=0"), std::string::npos) << err;
    EXPECT_TRUE(cab.hasLayout);
    EXPECT_EQ(cab.layoutWidth, 200);
    EXPECT_EQ(cab.lampSlots.size(), 2u);
    EXPECT_EQ(cab.lampRenderers.size(), 2u);
    EXPECT_EQ(cab.lampSlots[0].lampRendererIndex, 0);
    ASSERT_EQ(cab.reelSlots.size(), 1u);
    // The reel without pictures: 16 blank symbols of 24 rows wrapped on a drum of 384 / pi rows,
    // the window the middle two fifths of it.
    const ReelSlot& reel = cab.reelSlots[0];
    EXPECT_EQ(reel.symbols, 16);
    EXPECT_EQ(reel.bandHeight, 384);
    EXPECT_EQ(reel.symbolHeight, 24);
    // 384 / pi is 122.2, cut to 122 whole rows.
    EXPECT_EQ(reel.drumRows, 122);
    // Row r of the drum shows band row acos((61 - r) / 61) / pi * 192 + 0.5, where 192 is the half
    // of the band that faces the front. Row 0 gives acos(1) = 0 and so 0.5, row 61 gives a quarter
    // turn and so 96.5, and the last row, 121, gives the expression below. Rows near the rim
    // therefore skip over more of the band than those in the middle.
    EXPECT_FLOAT_EQ(reel.drum[0], 0.5f);
    EXPECT_FLOAT_EQ(reel.drum[61], 96.5f);
    EXPECT_FLOAT_EQ(reel.drum[121], static_cast<float>(std::acos(-60.0 / 61) / std::acos(-1.0) * 192 + 0.5));
    // Three tenths of 122 is 36.6 and seven tenths is 85.4, which round to the 37 and 85 expected
    // here.
    EXPECT_EQ(reel.windowTop, 37);
    EXPECT_EQ(reel.windowBottom, 85);
    EXPECT_EQ(cab.alphaRect, QRect(80, 40, 110, 20));
    // The lamp map binds both drawings; only lamp 5 is in the change log's range.
    ASSERT_EQ(cab.lampMap.size(), 2u);
    EXPECT_EQ(cab.lampSources.count(5), 1u);
    // The item rectangles name their slots by kind and index.
    const auto items = cab.itemRects();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front().kind, 1);
    EXPECT_EQ(items.front().id, 0);
    EXPECT_EQ(items.back().kind, 8);
}

TEST(Cabinet, LoadHooksInOrder)
{
    RigGame g;
    // The machine is shared by all cabinets, so a game left open by an earlier test would add the
    // leaving call to the first load.
    defaultMachine().closeGame();
    Cabinet cab(nullptr, nullptr, true);
    std::vector<std::string> calls;
    cab.onGameLoading = [&](const std::string&) { calls.push_back("loading"); };
    cab.onLeavingGame = [&] { calls.push_back("leaving"); };
    cab.onBeforeGameSave = [&] { calls.push_back("save"); };
    cab.onLayoutLoaded = [&] { calls.push_back("layout"); };
    cab.onGameLoaded = [&] { calls.push_back("loaded"); };
    cab.onGameLoadFinished = [&] { calls.push_back("finished"); };
    // With no game open there is nothing to leave, so the first load goes straight from loading to
    // the layout.
    ASSERT_TRUE(cab.loadGame(g.game, false));
    EXPECT_EQ(calls, (std::vector<std::string>{"loading", "layout", "loaded", "finished"}));
    calls.clear();
    // Now a game is open, so the cabinet leaves it first. The second argument asks for the save,
    // which comes after leaving and before the new layout is read.
    ASSERT_TRUE(cab.loadGame(g.game, true));
    EXPECT_EQ(calls,
              (std::vector<std::string>{"loading", "leaving", "save", "layout", "loaded", "finished"}));
    calls.clear();
    // A load that fails has already left the old game, yet finished is still called, so work begun
    // in the loading hook can be ended there in either outcome.
    EXPECT_FALSE(cab.loadGame(g.dir.file("missing.gam"), false));
    EXPECT_EQ(calls, (std::vector<std::string>{"loading", "leaving", "finished"}));
    EXPECT_EQ(cab.lampSlots.size(), 2u) << "a failed load keeps what is on show";
}

TEST(Cabinet, DatRetryOnlyForAnExactKpwSuffix)
{
    struct Case {
        const char* name;
        const char* named; // the Layout line
        const char* written;
        bool loads;
    };
    const Case cases[] = {
        {"kpw falls back to dat", "rig.kpw", "rig.dat", true},
        {"capital KPW gets no retry", "rig.KPW", "rig.dat", false},
    };
    // The path rule on its own: the suffix must be .kpw in small letters, at the very end and with
    // a name before it, or the result is empty and there is no second try.
    for (const auto& [path, dat] : std::vector<std::pair<std::string, std::string>>{
             {".kpw", ""}, {"a.KPW", ""}, {"a.kpwx", ""}, {"/g/rig.kpw", "/g/rig.dat"}, {"x.kpw", "x.dat"}}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(datFallbackPath(path), dat);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RigGame g(c.named, false);
        // The layout goes to disk under the name in the written column, which differs from the one
        // on the game's Layout line, so the named file does not exist.
        rigtest::writeLayout(g.dir.file(c.written), rigtest::standardLayout());
        testing::internal::CaptureStderr();
        Cabinet cab(g.game.c_str(), nullptr, false);
        const std::string err = testing::internal::GetCapturedStderr();
        // A missing layout does not fail the game: the machine is loaded in both cases and only
        // hasLayout differs.
        ASSERT_TRUE(cab.gameLoaded);
        EXPECT_EQ(cab.hasLayout, c.loads);
        if (c.loads)
            EXPECT_NE(err.find("[LAYOUT] " + g.dir.file(c.written) + " loaded=1"), std::string::npos) << err;
        else
            EXPECT_NE(err.find("loaded=0"), std::string::npos) << err;
    }
}

TEST(Cabinet, LampFeedHandsOnlyChanges)
{
    RigGame g;
    Cabinet cab(g.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded);
    TTestRig& r = rig();
    // The first frame hands every input over once, a steady lamp with a change log included.
    cab.updateLampOutputs();
    // One call for each of the two lamp entries, 5 and 200, though neither lamp has changed.
    EXPECT_EQ(cab.lampFeedCalls, 2);
    cab.updateLampOutputs();
    EXPECT_EQ(cab.lampFeedCalls, 2) << "a steady frame calls no setter";
    // Logged lamp 5 flashes on, off, on between two frames: three calls, in the machine's order.
    r.setLamp(5, true);
    r.setLamp(5, false);
    r.setLamp(5, true, 128);
    cab.updateLampOutputs();
    // The three logged changes come on top of the two first calls. Comparing just the states at
    // the two frames would have given a single call and lost the flash.
    EXPECT_EQ(cab.lampFeedCalls, 5);
    // lampSources leads from a lamp number to the places in lampMap that it drives; the entry
    // keeps what was last handed to its renderer.
    const LampMapEntry& e5 = cab.lampMap[cab.lampSources.at(5).front()];
    EXPECT_EQ(e5.lastLit, 1);
    EXPECT_EQ(e5.lastLevel, 128);
    // Polled lamp 200: one call when it changes.
    r.setLamp(200, true);
    cab.updateLampOutputs();
    EXPECT_EQ(cab.lampFeedCalls, 6);
    cab.updateLampOutputs();
    EXPECT_EQ(cab.lampFeedCalls, 6);
    // A rebuild starts every entry afresh: a steady lit lamp reaches the new renderer.
    cab.clearComponentRenderers();
    cab.buildComponentRenderers(cab.layout);
    // The count runs on across a rebuild, so the calls are measured from here.
    const std::int64_t before = cab.lampFeedCalls;
    cab.updateLampOutputs();
    EXPECT_EQ(cab.lampFeedCalls - before, 2);
    // The entry is looked up anew, because the rebuild refilled the map and the reference taken
    // earlier is no longer good.
    EXPECT_EQ(cab.lampMap[cab.lampSources.at(5).front()].lastLit, 1);
}

TEST(Cabinet, ALoadReadsItsLayoutOnce)
{
    RigGame g;
    // The counter of file reads covers the whole process, so each load is judged by how far it
    // moves the counter.
    std::uint64_t before = tamb::layoutFileReads();
    testing::internal::CaptureStderr();
    Cabinet cab(g.game.c_str(), nullptr, false);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(cab.gameLoaded);
    EXPECT_EQ(tamb::layoutFileReads() - before, 1u) << "the machine's load and the front share one read";
    EXPECT_TRUE(cab.hasLayout);
    EXPECT_EQ(cab.layoutPath, g.dir.file("rig.kpw"));
    EXPECT_EQ(cab.lampSlots.size(), 2u);
    // The later load runs the same sequence: one read, and nothing held over from before.
    cab.coinsIn = 3;
    cab.heldSwitches[7] = 1;
    before = tamb::layoutFileReads();
    testing::internal::CaptureStderr();
    const bool loaded = cab.loadGame(g.game, false);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(tamb::layoutFileReads() - before, 1u);
    EXPECT_EQ(cab.lampSlots.size(), 2u);
    EXPECT_EQ(cab.coinsIn, 0);
    EXPECT_TRUE(cab.heldSwitches.empty());

    // A package: the load reads its components once and the front takes that document.
    RigGame pkg("rig.tzk", false);
    const tamb::Bytes stream = rigtest::standardLayout().encode();
    // The unnamed stream closes at the end of the statement, so the file is complete on disk
    // before the load reads it.
    std::ofstream(pkg.dir.file("parts.z20"), std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    std::ofstream(pkg.dir.file("rig.tzk"))
        << R"({"format": "tamb-zendry-layout", "version": 1, "size": [200, 150], "components": "parts.z20"})";
    // The manifest names its components in a second file, but reading both has to count as one
    // layout read.
    before = tamb::layoutFileReads();
    testing::internal::CaptureStderr();
    const bool packaged = cab.loadGame(pkg.game, false);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(packaged);
    EXPECT_EQ(tamb::layoutFileReads() - before, 1u) << "the package's document is read once";
    EXPECT_TRUE(cab.nativeLayoutActive);
    EXPECT_EQ(cab.layoutPath, pkg.dir.file("rig.tzk"));
    EXPECT_EQ(cab.layout.width, 200);
    EXPECT_EQ(cab.lampSlots.size(), 2u) << "the components came with the document";
}

// Shape and picture lamps and buttons drawn classically hold the lamp the tick fed them: a paint
// between two ticks shows the first tick's lamp, however the machine's lamp changed meanwhile.
TEST(Cabinet, DrawnLampsTakeTheirLampsOnTheTick)
{
    RigGame g;
    Cabinet cab(g.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded);
    // Out of turbo, a paint goes through the layers of the front instead of the boot screen.
    cab.setTurbo(false);
    cab.resize(200, 100);
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(g.dir.file("on.png"))));
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(QString::fromStdString(g.dir.file("off.png"))));
    // Both lines name lamp 5: the first as a picture lamp with an on and an off picture, the
    // second as the lamp of a button on switch 12. Together with the shape lamp from the layout,
    // three kinds of slot then follow the same lamp.
    std::ofstream(g.dir.file("manifest.txt"))
        << "LAMP 5 7 9 on.png off.png\nSHAPEBUTTON 12 66 30 30 20 20 5 0 |Go\n";
    cab.readManifest(g.dir.path());
    ASSERT_EQ(cab.pictureLampSlots.size(), 1u);
    // The slots are looked up after the manifest is read, since reading it can add to these lists
    // and would leave earlier references and iterators invalid.
    const auto button = std::find_if(cab.buttonSlots.begin(), cab.buttonSlots.end(),
                                     [](const ButtonSlot& b) { return b.switchNumber == 12; });
    ASSERT_NE(button, cab.buttonSlots.end());
    ASSERT_EQ(button->lamp, 5);
    const PictureLampSlot& pictureLamp = cab.pictureLampSlots[0];
    const auto shape = std::find_if(cab.lampSlots.begin(), cab.lampSlots.end(),
                                    [](const LampSlot& l) { return l.number == 5; });
    ASSERT_NE(shape, cab.lampSlots.end());

    TTestRig& r = rig();
    // A level of 128 tells the fed value apart from the 255 of a plain lit lamp.
    r.setLamp(5, true, 128);
    cab.feedLamps();
    EXPECT_EQ(pictureLamp.shownLit, 1);
    EXPECT_EQ(pictureLamp.shownLevel, 128);
    EXPECT_EQ(button->lampLit, 1);
    EXPECT_EQ(shape->shownLit, 1);

    // The machine's lamp goes out but no tick follows, so the slots must go on holding lit at 128
    // through both paints.
    r.setLamp(5, false);
    QImage frame(cab.size(), QImage::Format_ARGB32_Premultiplied);
    // Rendering into an image paints at once, without the event loop, so no tick can slip in
    // between.
    cab.render(&frame);
    cab.render(&frame);
    EXPECT_EQ(pictureLamp.shownLit, 1) << "a paint reads no lamp";
    EXPECT_EQ(pictureLamp.shownLevel, 128);
    EXPECT_EQ(button->lampLit, 1);
    EXPECT_EQ(shape->shownLit, 1);
    cab.feedLamps();
    EXPECT_EQ(pictureLamp.shownLit, 0);
    // An unlit lamp is kept with level 0, so the old brightness does not linger.
    EXPECT_EQ(pictureLamp.shownLevel, 0);
    EXPECT_EQ(button->lampLit, 0);
    EXPECT_EQ(shape->shownLit, 0);
}

TEST(Cabinet, PaintingLeavesTheLampFeedToTheTick)
{
    RigGame g;
    Cabinet cab(g.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded);
    cab.setTurbo(false);
    cab.resize(200, 100);
    cab.feedLamps();
    // The first feed hands over both entries once; counting from here leaves just the later
    // changes.
    const std::int64_t fed = cab.lampFeedCalls;
    TTestRig& r = rig();
    // On, off and on again, which a paint that read the machine's log would use up before the tick
    // could see it.
    r.setLamp(5, true);
    r.setLamp(5, false);
    r.setLamp(5, true, 128);
    QImage frame(cab.size(), QImage::Format_ARGB32_Premultiplied);
    cab.render(&frame);
    cab.render(&frame);
    EXPECT_EQ(cab.lampFeedCalls, fed) << "a paint feeds no renderer";
    // The changes still wait in the machine's log, all three, for the tick's feed.
    cab.feedLamps();
    EXPECT_EQ(cab.lampFeedCalls - fed, 3);
    const LampMapEntry& e5 = cab.lampMap[cab.lampSources.at(5).front()];
    EXPECT_EQ(e5.lastLit, 1);
    EXPECT_EQ(e5.lastLevel, 128);
    // Changes no frame took before the next load are the old board's: the new front never sees them.
    r.setLamp(5, false);
    r.setLamp(5, true);
    testing::internal::CaptureStderr();
    const bool loaded = cab.loadGame(g.game, false);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded);
    cab.setTurbo(false);
    // The load itself may feed lamps, so the count is taken again after it. The expected two calls
    // are one for each entry; the two changes left over would have raised the number.
    const std::int64_t reloaded = cab.lampFeedCalls;
    cab.feedLamps();
    EXPECT_EQ(cab.lampFeedCalls - reloaded, 2) << "each renderer input once, from the new board";
}

TEST(Cabinet, BadLayoutsKeepTheOldOne)
{
    RigGame g;
    Cabinet cab(g.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.hasLayout);
    // 300 equal bytes, enough to be opened and read but no layout. The absent file tests the other
    // way to fail.
    std::ofstream(g.dir.file("junk.kpw"), std::ios::binary) << std::string(300, '\x7f');
    testing::internal::CaptureStderr();
    EXPECT_FALSE(cab.loadLayoutFile(g.dir.file("junk.kpw")));
    EXPECT_FALSE(cab.loadLayoutFile(g.dir.file("absent.kpw")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("did not load"), std::string::npos);
    EXPECT_EQ(cab.layoutWidth, 200) << "the layout on show is kept";
    EXPECT_EQ(cab.lampSlots.size(), 2u);

    // Components of zero, negative or huge sizes are skipped with a line; the rest is built.
    tamb::Layout odd;
    // Widths of 0, -5 and 100000 are each refused on their own, while lamp 3 among them is sound
    // and must come through.
    odd.makeBlank(200, 150, 0);
    odd.records.push_back(rigtest::lampRecord(1, 10, 10, 0, 20));
    odd.records.push_back(rigtest::lampRecord(2, 10, 10, -5, 20));
    odd.records.push_back(rigtest::reelRecord(0, 10, 10, 100000, 90));
    odd.records.push_back(rigtest::lampRecord(3, 10, 10, 20, 20));
    // A band of 8 bits a pixel, which no reel draws.
    tamb::RecTags badBand = tamb::RecTags::make(3, 10, 10, 60, 90, 1);
    tamb::Bytes bmp = {'B', 'M'};
    // The header of a small BMP: size 70, reserved, pixels at 54, info header of 40, width 2 and
    // height 2, each with the low byte first. The bytes added next give one plane and 8 bits a
    // pixel, and the resize fills the rest with zeros.
    for (std::uint32_t v : {54u + 16u, 0u, 54u, 40u, 2u, 2u})
        for (int i = 0; i < 4; ++i)
            bmp.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    bmp.insert(bmp.end(), {1, 0, 8, 0});
    bmp.resize(54 + 16, 0);
    tamb::setTag(badBand.typeTags, 14, bmp);
    if (auto rec = tamb::encodeRecord(badBand))
        odd.records.push_back(*rec);
    rigtest::writeLayout(g.dir.file("odd.kpw"), odd);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(cab.loadLayoutFile(g.dir.file("odd.kpw")));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[LAYOUT] lamp 1 skipped"), std::string::npos) << err;
    EXPECT_NE(err.find("[LAYOUT] lamp 2 skipped"), std::string::npos) << err;
    EXPECT_NE(err.find("[LAYOUT] reel 0 skipped"), std::string::npos) << err;
    EXPECT_NE(err.find("[LAYOUT] reel 1 skipped: its band does not decode"), std::string::npos) << err;
    // One lamp out of three and no reel: the bad records are gone without taking their neighbours
    // along.
    ASSERT_EQ(cab.lampSlots.size(), 1u);
    EXPECT_EQ(cab.lampSlots[0].number, 3);
    EXPECT_TRUE(cab.reelSlots.empty());

    // A huge glass is shown empty rather than allocated.
    tamb::Layout huge;
    huge.makeBlank(1000000, 150, 0);
    huge.records.push_back(rigtest::lampRecord(3, 10, 10, 20, 20));
    rigtest::writeLayout(g.dir.file("huge.kpw"), huge);
    testing::internal::CaptureStderr();
    cab.loadLayoutFile(g.dir.file("huge.kpw"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not drawable"), std::string::npos);
    // Nothing of the previous layout shows through either, since the width falls to 0 instead of
    // staying at 200.
    EXPECT_EQ(cab.layoutWidth, 0);
    cab.resize(300, 200);
    // The rig's machine is still in its turbo boot (no tick has run), so the boot screen covers
    // the widget; the empty layout shows once the boot is over.
    ASSERT_EQ(cab.clock.turbo, !cab.clock.deterministic);
    if (cab.clock.turbo)
        EXPECT_NE(cab.grab().toImage().pixelColor(150, 100), QColor(Qt::black)) << "the boot screen";
    cab.setTurbo(false);
    const QImage shot = cab.grab().toImage();
    EXPECT_EQ(shot.pixelColor(150, 100), QColor(Qt::black));
}

TEST(Cabinet, PaintsLayersAndWholeScreenVideo)
{
    RigGame g;
    Cabinet cab(g.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded);
    cab.clock.setTurbo(false);
    cab.resize(200, 150);
    TTestRig& r = rig();
    r.setAlphaText("HELLO");
    // A paint shows the lamps of the last feed, so the feed has to come before each picture that
    // is compared.
    cab.feedLamps();
    QImage before = cab.grab().toImage();
    r.setLamp(5, true);
    cab.feedLamps();
    QImage lit = cab.grab().toImage();
    // (20, 20) lies within lamp 5 and (100, 140) well away from it: the first must change with the
    // lamp and the second must not.
    EXPECT_NE(before.pixelColor(20, 20), lit.pixelColor(20, 20)) << "the lamp's renderer shows it lit";
    EXPECT_EQ(before.pixelColor(100, 140), lit.pixelColor(100, 140));
    // A video frame and no video components: the frame covers the whole layout.
    r.video.assign(4 * 4, 0xFF0000FFu);
    r.videoWidth = r.videoHeight = 4;
    const QImage video = cab.grab().toImage();
    EXPECT_EQ(video.pixelColor(100, 140), QColor(0, 0, 255));
    // Leaves no frame behind on the rig.
    r.video.clear();
}

// A video screen of a component record is drawn at its record's place among the components:
// a block after it in the layout lies over the picture, a block before it under it. The screen is
// a COINMASTER one on another machine, so it shows black.
TEST(Cabinet, VideoScreensTakeTheirPlaceInTheDrawOrder)
{
    for (const bool screenFirst : {true, false}) {
        SCOPED_TRACE(screenFirst ? "screen first" : "block first");
        tamb::Layout l;
        // The glass is green, so black at a point can come only from the screen and not from an
        // empty background.
        l.makeBlank(120, 60, 0x00FF00);
        // The screen fills the layout and the block covers 20 by 20 of it from (10, 10), so (20,
        // 20) lies on both and (100, 50) on the screen alone.
        const tamb::LayoutRecord screen = *tamb::encodeRecord(tamb::RecTags::make(47, 0, 0, 120, 60, 0));
        const tamb::LayoutRecord block = *tamb::encodeRecord(tamb::RecTags::make(29, 10, 10, 20, 20, 0));
        l.records.push_back(screenFirst ? screen : block);
        l.records.push_back(screenFirst ? block : screen);
        RigGame g("screen.kpw", true, l);
        Cabinet cab(g.game.c_str(), nullptr, false);
        ASSERT_TRUE(cab.gameLoaded);
        ASSERT_EQ(cab.videoFeeds.videoScreens.size(), 1u);
        cab.clock.setTurbo(false);
        cab.resize(120, 60);
        const QImage shot = cab.grab().toImage();
        EXPECT_EQ(shot.pixelColor(100, 50), QColor(Qt::black)) << "the screen is drawn";
        if (screenFirst)
            EXPECT_NE(shot.pixelColor(20, 20), QColor(Qt::black)) << "the block lies over the screen";
        else
            EXPECT_EQ(shot.pixelColor(20, 20), QColor(Qt::black)) << "the screen covers the block";
    }
}

TEST(Cabinet, BootScreenWhileTurboAndMagnifierOverTheFrame)
{
    RigGame g;
    Cabinet cab(g.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded);
    cab.resize(300, 200);
    cab.clock.setTurbo(true);
    // Without a running clock the animation is drawn at its beginning, the same moment that the 0
    // passed to bootBlockRect stands for, so the two positions agree.
    cab.bootAnimClock.invalidate();
    const QImage boot = cab.grab().toImage();
    // The boot block starts at the left end of the track, where the track is otherwise dark.
    const QRect block = bootBlockRect(cab.size(), 0);
    EXPECT_EQ(boot.pixelColor(block.center()), QColor(78, 158, 240));
    EXPECT_EQ(boot.pixelColor(block.right() + 20, block.center().y()), QColor(40, 44, 56));

    cab.clock.setTurbo(false);
    TTestRig& r = rig();
    r.setLamp(5, true);
    // The same scene without the magnifier, kept for comparing a point outside it now and the
    // whole picture after it is hidden.
    const QImage plain = cab.grab().toImage();
    cab.showMagnifier(QPointF(100, 100), 60, 25);
    const QImage magnified = cab.grab().toImage();
    EXPECT_EQ(magnified.pixelColor(5, 195), plain.pixelColor(5, 195)) << "outside the magnifier";
    // showMagnifier takes the diameter: the rim of the 30-pixel radius is white at alpha 160.
    const QColor rim = magnified.pixelColor(100 - 30, 100);
    // White at alpha 160 gives at least 160 in each channel even over black, 480 in all, so a sum
    // above 450 proves the rim on any ground.
    EXPECT_GT(rim.red() + rim.green() + rim.blue(), 3 * 150);
    cab.clock.setTurbo(true);
    EXPECT_NE(cab.grab().toImage().pixelColor(100 - 30, 100), rim) << "no magnifier over the boot screen";
    cab.clock.setTurbo(false);
    cab.hideMagnifier();
    // Hiding must bring back the earlier picture in every pixel, with no trace of the lens or its
    // rim.
    EXPECT_EQ(cab.grab().toImage(), plain);
    r.setLamp(5, false);
}

TEST(Cabinet, SegmentDigitsFollowTheLedDigits)
{
    tamb::Layout l;
    l.makeBlank(120, 60, 0);
    // The last argument is the digit's number, 3, which is why the test writes to ledDigits[3]
    // below.
    tamb::RecTags digit = tamb::RecTags::make(14, 10, 10, 30, 40, 3);
    l.records.push_back(*tamb::encodeRecord(digit));
    RigGame g("digits.kpw", true, l);
    Cabinet cab(g.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded);
    ASSERT_EQ(cab.segmentSlots.size(), 1u);
    ASSERT_TRUE(cab.segmentSlots[0].draw) << "the digit has its renderer";
    cab.clock.setTurbo(false);
    cab.resize(120, 60);
    TTestRig& r = rig();
    const QImage blank = cab.grab().toImage();
    EXPECT_EQ(cab.segmentSlots[0].lastWord, 0);
    // No feed is called before the next picture: unlike lamps, a digit takes its word while it is
    // painted. 0x3F lights the six outer segments and leaves the middle one dark.
    r.ledDigits[3] = 0x3F; // "0"
    const QImage zero = cab.grab().toImage();
    EXPECT_EQ(cab.segmentSlots[0].lastWord, 0x3F);
    EXPECT_NE(blank, zero);
    r.ledDigits[3] = 0x06; // "1"
    const QImage one = cab.grab().toImage();
    EXPECT_NE(zero, one);
    // Item rectangles name the digit as kind 5, index 0.
    const auto items = cab.itemRects();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, 5);
    EXPECT_EQ(items[0].id, 0);
}

TEST(Cabinet, PackageLayouts)
{
    RigGame g;
    Cabinet cab(g.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded);
    // The components as a bare stream beside the manifest, and another outside the folder.
    tamb::Layout parts = rigtest::standardLayout();
    parts.rebuild();
    const tamb::Bytes stream = parts.encode();
    // Writes the bytes unchanged; the stream closes with the statement, so the file can be read at
    // once.
    auto writeBytes = [](const std::string& path, const tamb::Bytes& b) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    };
    namespace fs = std::filesystem;
    fs::create_directory(g.dir.file("pkg"));
    writeBytes(g.dir.file("pkg/parts.z20"), stream);
    writeBytes(g.dir.file("outside.z20"), stream);
    // Builds a manifest of 320 by 240 and adds the components entry only when a name is given. The
    // standard layout is 200 wide, so a width of 320 shows that the size came from the manifest.
    auto manifest = [](const std::string& components) {
        return std::string(R"({"format": "tamb-zendry-layout", "version": 1, "size": [320, 240])") +
               (components.empty() ? "" : R"(, "components": ")" + components + "\"") + "}";
    };
    struct Case {
        const char* name;
        std::string components;
        bool loads, parts;
    };
    // The third case is the only one that fails as a whole: a name leading out of the package's
    // folder is refused, although that file exists and would decode. A name that is merely missing
    // still gives a blank layout and a line about it.
    const Case cases[] = {
        {"components beside the manifest", "parts.z20", true, true},
        {"no components: a blank layout of its size", "", true, false},
        {"components named outside the folder: refused", "../outside.z20", false, false},
        {"components missing: a blank layout", "gone.z20", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(g.dir.file("pkg/layout.tzk")) << manifest(c.components);
        // The slots carry over from case to case, so the number to keep is read before each load.
        // When the refusal is tested it is 0, left by the blank layout before it.
        const std::size_t before = cab.lampSlots.size();
        testing::internal::CaptureStderr();
        EXPECT_EQ(cab.loadLayoutFile(g.dir.file("pkg/layout.tzk")), c.loads);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("[native] " + g.dir.file("pkg/layout.tzk")), std::string::npos) << err;
        if (!c.loads) {
            EXPECT_EQ(cab.lampSlots.size(), before) << "the layout on show is kept";
            continue;
        }
        EXPECT_TRUE(cab.nativeLayoutActive);
        EXPECT_EQ(cab.lampSlots.size(), c.parts ? 2u : 0u);
        if (!c.parts)
            EXPECT_EQ(cab.layoutWidth, 320);
        if (!c.components.empty() && !c.parts)
            EXPECT_NE(err.find("components " + c.components + " did not load"), std::string::npos) << err;
    }
    // A manifest that does not read: a line, and the layout on show is kept.
    std::ofstream(g.dir.file("pkg/bad.tzk")) << "{ not json";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(cab.loadLayoutFile(g.dir.file("pkg/bad.tzk")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[native] "), std::string::npos);
    // The width is still that of the last blank package, so the manifest that failed replaced
    // nothing.
    EXPECT_EQ(cab.layoutWidth, 320);
}

TEST(Cabinet, StatusTexts)
{
    EXPECT_EQ(ledDigitChar(0x3F), QLatin1Char('0'));
    // 0xBF is 0x3F with bit 7 added for the point, which is masked off before the digit is
    // matched.
    EXPECT_EQ(ledDigitChar(0xBF), QLatin1Char('0')) << "the point is not part of the digit";
    EXPECT_EQ(ledDigitChar(0x49), QLatin1Char('.')) << "a pattern that is no decimal digit";
    RigGame g;
    Cabinet cab(g.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded);
    TTestRig& r = rig();
    // The words read 0, 1, 2, 3, 4, dark, no digit and 9. A dark place becomes a space and a
    // pattern that matches no digit becomes a point, which gives the text [01234 .9].
    const int words[8] = {63, 6, 91, 79, 102, 0, 0x49, 111};
    for (int d = 0; d < 8; ++d)
        r.ledDigits[static_cast<std::size_t>(d)] = static_cast<std::uint16_t>(words[d]);
    EXPECT_EQ(cab.ledStatusText(), QStringLiteral("  LED [01234 .9]   coins in: 0   samples: 0  "));
    r.reels[0] = 12;
    // The symbol is worked out from the slot instead of being written as a number, so the text is
    // checked for using the same rule and not for one strip.
    const int symbol = Cabinet::middleSymbol(cab.reelSlots[0], 12);
    EXPECT_GE(symbol, 0);
    EXPECT_EQ(cab.reelStatusText(), QStringLiteral("  reels R0:p12/s%1  ").arg(symbol));
    // A slot without symbols has nothing in its middle and answers -1 instead of dividing by zero
    // symbols.
    ReelSlot empty;
    EXPECT_EQ(Cabinet::middleSymbol(empty, 3), -1);
    cab.clock.setTurbo(true);
    // The measured rate is passed in Hz and shown in MHz with two decimals: 1720000 becomes 1.72.
    EXPECT_EQ(cab.speedStatusText(1720000.0), QStringLiteral("  12.00x BOOT (measured 1.72 MHz)  "));
}

TEST(Cabinet, KeysAndClicksPressLayoutSwitches)
{
    tamb::Layout l;
    l.makeBlank(100, 50, 0);
    tamb::RecTags start = tamb::RecTags::make(5, 10, 10, 30, 20, 24);
    // The button gets switch 24 here and its shortcut key below; both have to be present before
    // the key can land in keySwitchMap.
    rigtest::setScalar(start, 24, 24, true);
    rigtest::setScalar(start, 21, 1, true);
    rigtest::setScalar(start, 22, 0x20, true); // the space bar
    l.records.push_back(*tamb::encodeRecord(start));
    RigGame g("keys.kpw", true, l);
    Cabinet cab(g.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded);
    ASSERT_EQ(cab.keySwitchMap.count(0x20), 1u);
    cab.resize(100, 50);
    TTestRig& r = rig();
    // One slice is a thousandth of the clock rate, which is one millisecond of machine time, so
    // runFor(5) runs 5 ms.
    auto runFor = [&](int slices) {
        for (int i = 0; i < slices; ++i)
            cab.runSlice(cab.clockRate() / 1000);
    };
    auto logged = [&](const std::string& line) {
        return std::find(r.log.begin(), r.log.end(), line) != r.log.end();
    };
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    // sendEvent delivers the key before it returns, but the press reaches the machine only while
    // slices run, hence the run after each event.
    QApplication::sendEvent(&cab, &down);
    runFor(5);
    EXPECT_TRUE(logged("switch 24 on"));
    // Switch 24 is bit 0 of byte 3, since 24 / 8 is 3 with nothing over.
    EXPECT_EQ(cab.switchByte(3) & 1, 1) << "held while the key is down";
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(&cab, &up);
    // The release gets 300 ms, far more than the press, so a switch that is held for a minimum
    // time has opened by the check.
    runFor(300);
    EXPECT_TRUE(logged("switch 24 off"));
    EXPECT_EQ(cab.switchByte(3) & 1, 0);

    // A click on the button presses the same switch until the button is let go.
    r.log.clear();
    const ViewMapping m = cab.viewMapping();
    // (20, 15) in the layout lies inside the button, which spans 10 to 40 across and 10 to 30
    // down. It is mapped by the view's own offset and scale, so the click hits at any widget size.
    const QPointF inside(m.offsetX + 20 * m.scaleX, m.offsetY + 15 * m.sy());
    QMouseEvent press(QEvent::MouseButtonPress, inside, cab.mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&cab, &press);
    runFor(5);
    EXPECT_TRUE(logged("switch 24 on"));
    // A release names the button that went up and then the buttons still down, of which there are
    // none.
    QMouseEvent release(QEvent::MouseButtonRelease, inside, cab.mapToGlobal(inside), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&cab, &release);
    runFor(300);
    EXPECT_TRUE(logged("switch 24 off"));
}

TEST(Cabinet, ResetMachineBootsAgain)
{
    RigGame g;
    Cabinet cab(g.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded);
    TTestRig& r = rig();
    cab.clock.setTurbo(false);
    // A position the filter would not hold after a reset, so that the -1 below can come only from
    // the reset.
    cab.reelSlots[0].shown = 7;
    const int before = r.resets;
    cab.resetMachine();
    EXPECT_EQ(r.resets, before + 1);
    EXPECT_EQ(cab.reelSlots[0].shown, -1) << "the reel filter starts afresh";
    // With a deterministic clock the machine boots at normal speed, so the expected value depends
    // on that mode.
    EXPECT_EQ(cab.clock.turbo, !cab.clock.deterministic) << "a reset boots in turbo";
}

TEST(Cabinet, LampTestOverrides)
{
    testsupport::ScopedEnv env;
    struct Case {
        const char* value;
        int lit5, level5, lit200, level200;
    };
    // Both lamps are lit at 255 by the machine, and each value overrides the lamps it names.
    // all:128 sets both to 128, 5,7:0 puts lamp 5 out and leaves lamp 200 alone, and slot0 has no
    // level and changes nothing. Empty pieces between semicolons are passed over, so ;;5:77; still
    // sets lamp 5 to 77.
    const Case cases[] = {
        {"all:128", 1, 128, 1, 128}, {"5,7:0", 0, 0, 1, 255},    {"200:64", 1, 255, 1, 64},
        {"slot0", 1, 255, 1, 255},   {";;5:77;", 1, 77, 1, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        RigGame g;
        // The variable is set before the cabinet is made, so the override is there whether it is
        // read at construction or at the feed.
        env.set("TAMB_LAMPTEST", c.value);
        Cabinet cab(g.game.c_str(), nullptr, false);
        ASSERT_TRUE(cab.gameLoaded);
        TTestRig& r = rig();
        r.setLamp(5, true);
        r.setLamp(200, true);
        // The entries hold what was handed to the renderers, so the checks see the lamps after the
        // override and not the machine's own state.
        cab.updateLampOutputs();
        const LampMapEntry& e5 = cab.lampMap[cab.lampSources.at(5).front()];
        const LampMapEntry& e200 = cab.lampMap[cab.lampSources.at(200).front()];
        EXPECT_EQ(e5.lastLit, c.lit5);
        EXPECT_EQ(e5.lastLevel, c.level5);
        EXPECT_EQ(e200.lastLit, c.lit200);
        EXPECT_EQ(e200.lastLevel, c.level200);
    }
}
