// The building pass on layouts made in code (typed lists filled directly), and the paint layers
// of a picture Cabinet: renderer order, key maps, layer order and the keyed background.
#include "machine/host/machinehost.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QImage>
#include <gtest/gtest.h>

#include <vector>

namespace {

// A drawing bound to one lamp: the first place holds its number, the others hold -2, and
// assignedCount says that one place is in use.
tamb::LampDetail drawing(int lamp, int w, int h)
{
    tamb::LampDetail d;
    d.number = lamp, d.width = w, d.height = h;
    d.lampNumbers.fill(-2);
    d.lampNumbers[0] = lamp;
    d.assignedCount = 1;
    d.colour[0] = 0x00FF00;
    return d;
}

// A 32-bit BMP, bottom row first: the left half see-through, the right half opaque blue with a
// stray alpha.
tamb::Bytes halfClearBmp(int w, int h)
{
    // Values go in with the low byte first, as BMP stores them. The header comes to 54 bytes: 2
    // for the mark, 24 for the six values, 4 for planes and bit depth, and 24 for the six zeros.
    tamb::Bytes b;
    auto le32 = [&b](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    b.push_back('B'), b.push_back('M');
    // File size, reserved, offset of the pixels, size of the info header, width and height. At
    // four bytes a pixel no row needs padding, so the pixels take exactly w * h * 4 bytes.
    le32(54 + w * h * 4), le32(0), le32(54), le32(40), le32(w), le32(h);
    b.push_back(1), b.push_back(0), b.push_back(32), b.push_back(0);
    for (int i = 0; i < 6; ++i)
        le32(0);
    // The top byte of each value is the alpha. The left half has alpha 0 but keeps a colour, so a
    // reader that ignores alpha would show it; the right half has alpha 0x40 although it is to be
    // drawn opaque.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            le32(x < w / 2 ? 0x00123456u : 0x400000FFu);
    return b;
}

} // namespace

TEST(CabinetBuild, LampRenderersInDrawingOrder)
{
    Cabinet cab(nullptr);
    tamb::Layout l;
    l.width = 200, l.height = 100;
    for (int i = 0; i < 6; ++i)
        l.lampDetails.push_back(drawing(10 + i, 20, 20));
    // The lamps name the drawings out of order, and the last names none, which shows that
    // renderers follow the order of the drawings and not that of the lamps. The lamp without a
    // drawing still gets number 10, the number drawing 0 has, so a match by number instead of
    // index would be noticed.
    for (int detail : {5, 2, -1}) {
        tamb::LayoutLamp lamp;
        lamp.number = 10 + std::max(detail, 0);
        lamp.x = 10 + 30 * static_cast<int>(l.lamps.size()), lamp.y = 10, lamp.width = 20, lamp.height = 20;
        lamp.detailIndex = detail;
        l.lamps.push_back(lamp);
    }
    cab.buildComponentRenderers(l);
    // Six drawings exist but two are named by a lamp, and just those two get renderers.
    ASSERT_EQ(cab.lampRenderers.size(), 2u);
    EXPECT_EQ(cab.lampRenderers[0].elementIndex, 2);
    EXPECT_EQ(cab.lampRenderers[1].elementIndex, 5);
    ASSERT_EQ(cab.lampSlots.size(), 3u);
    EXPECT_EQ(cab.lampSlots[0].lampRendererIndex, 1) << "the lamp naming drawing 5";
    EXPECT_EQ(cab.lampSlots[1].lampRendererIndex, 0) << "the lamp naming drawing 2";
    EXPECT_EQ(cab.lampSlots[2].lampRendererIndex, -1) << "no drawing: drawn as a shape";
    EXPECT_EQ(cab.lampMap.size(), 2u);
}

TEST(CabinetBuild, KeyMaps)
{
    // The button map leads from a key to the button's index, the switch map from a key to a switch
    // number. A key needs the button map when the button does more than press its switch, as a
    // lockout or a coin button does. A coin type of -1 means no function, and a key of 0 means no
    // shortcut; neither leaves an entry in either map.
    struct Case {
        const char* name;
        int key, sw;
        bool coin, lock;
        int coinType;
        bool inButtonMap, inSwitchMap;
    };
    const Case cases[] = {
        {"plain button", 0x41, 3, false, false, -1, false, true},
        {"lockout button", 0x42, 4, false, true, -1, true, true},
        {"coin button with a function", 0x43, 5, true, false, 67, true, true},
        {"coin button without one", 0x44, 6, true, false, -1, false, false},
        {"no shortcut", 0, 7, false, true, 3, false, false},
    };
    Cabinet cab(nullptr);
    tamb::Layout l;
    l.width = 400, l.height = 100;
    for (const Case& c : cases) {
        tamb::LayoutButton b;
        b.key = c.key, b.switchNumber = c.sw, b.coin = c.coin, b.lock = c.lock, b.coinType = c.coinType;
        b.x = 10 * static_cast<int>(l.buttons.size()), b.y = 10, b.width = 8, b.height = 8;
        b.noPicture = true;
        l.buttons.push_back(b);
    }
    cab.buildComponentRenderers(l);
    ASSERT_EQ(cab.buttonSlots.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto bm = cab.keyButtonMap.find(c.key);
        // An entry counts only if it leads to this very button, so a key bound to the wrong one
        // fails as well.
        EXPECT_EQ(bm != cab.keyButtonMap.end() && bm->second == static_cast<int>(i), c.inButtonMap);
        const auto sm = cab.keySwitchMap.find(c.key);
        EXPECT_EQ(sm != cab.keySwitchMap.end() && sm->second == c.sw, c.inSwitchMap);
    }
}

TEST(CabinetPaint, LayerOrder)
{
    // A reel, a lamp renderer over it and the alpha display over the lamp.
    tamb::Layout l;
    l.makeBlank(120, 140, 0x000000);
    l.records.push_back(rigtest::reelRecord(0, 10, 10, 100, 120));
    l.records.push_back(rigtest::lampRecord(7, 40, 50, 40, 40));
    l.records.push_back(rigtest::alphaRecord(0, 80, 120, 30));
    rigtest::RigGame g("layers.kpw", true, l);
    Cabinet cab(g.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded);
    // While turbo is on, the boot screen covers the front, so it has to be off before any layer
    // can be seen.
    cab.clock.setTurbo(false);
    // The widget takes the size of the layout, so the pixels tested below are layout coordinates.
    cab.resize(120, 140);
    const QImage shot = cab.grab().toImage();
    // (20, 30) lies on the reel but clear of the lamp, which starts at (40, 50); (60, 60) lies on
    // both and shows which one is on top.
    const QColor band = shot.pixelColor(20, 30);
    EXPECT_EQ(band, QColor(Qt::white)) << "the reel's blank band";
    EXPECT_EQ(shot.pixelColor(60, 60), QColor(0x20, 0x20, 0x20)) << "the lamp over the reel";
    EXPECT_EQ(shot.pixelColor(2, 82), QColor(4, 8, 10)) << "the plain alpha display's glass over the lamp";
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(Qt::black)) << "the layout background";
}

TEST(CabinetPaint, KeyedBackground)
{
    Cabinet cab(nullptr);
    tamb::Layout l;
    l.width = 40, l.height = 20;
    l.hasBackgroundPicture = true;
    l.backgroundPicture = halfClearBmp(40, 20);
    cab.buildComponentRenderers(l);
    // At the size of the picture, x = 5 falls in its see-through left half and x = 35 in its
    // opaque right half.
    cab.resize(40, 20);
    ASSERT_FALSE(cab.layoutBackground.isNull());
    cab.backgroundKeyColour = 0xFF00FF00u;
    QImage shot = cab.grab().toImage();
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(0, 255, 0)) << "see-through pixels take the key";
    EXPECT_EQ(shot.pixelColor(35, 5), QColor(0, 0, 255)) << "the others are drawn opaque";
    cab.editMode = true;
    shot = cab.grab().toImage();
    EXPECT_NE(shot.pixelColor(5, 5), QColor(0, 255, 0)) << "design mode shows the picture as it is";
}

TEST(CabinetPaint, WidgetBackgroundFromTheBackgroundComponent)
{
    tamb::Layout l;
    l.makeBlank(100, 100, 0x000080);
    rigtest::RigGame plain("plain.kpw", true, l);
    {
        // The inner scope ends this cabinet before the second one loads its game.
        Cabinet cab(plain.game.c_str(), nullptr, false);
        ASSERT_TRUE(cab.gameLoaded);
        cab.clock.setTurbo(false);
        // A layout of 100 by 100 in a widget twice as wide stands in the middle with 50 pixels
        // free on each side, so x = 10 is beside it and x = 100 is on it.
        cab.resize(200, 100);
        const QImage shot = cab.grab().toImage();
        EXPECT_EQ(shot.pixelColor(10, 50), QColor(Qt::black)) << "beside the layout, without a colour";
        EXPECT_EQ(shot.pixelColor(100, 50), QColor(0, 0, 0x80)) << "the layout";
    }
    // Type tag 7 of the Background component colours the widget around the layout.
    tamb::RecTags tags;
    // The colour is stored inside the encoded record, so the record is decoded, changed and
    // encoded again before the second game is written from the same layout.
    ASSERT_TRUE(l.records.front().decode(tags));
    tamb::setTagInt(tags.typeTags, 7, 0x336699);
    ASSERT_TRUE(l.records.front().fromRecTags(tags));
    rigtest::RigGame coloured("coloured.kpw", true, l);
    Cabinet cab(coloured.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded);
    cab.clock.setTurbo(false);
    cab.resize(200, 100);
    EXPECT_EQ(cab.grab().toImage().pixelColor(10, 50), QColor(0x33, 0x66, 0x99));
}

TEST(CabinetBuild, LampSwapValues)
{
    struct Case {
        const char* text;
        std::vector<int> a, b;
        int period;
    };
    // A value needs a bar between the two lists and a colon after them for the period. With the
    // bar missing, or the colon ahead of it, nothing is taken: both lists stay empty and the
    // period is 0. An empty second list is allowed and keeps the period.
    const Case cases[] = {
        {"1,2,3|4,5:500", {1, 2, 3}, {4, 5}, 500},
        {"1|2:1000", {1}, {2}, 1000},
        {"1,,x|:250", {1, 0}, {}, 250},
        {"1,2:500", {}, {}, 0},
        {"1:2|3", {}, {}, 0},
        {"", {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LampSwap s = parseLampSwap(c.text);
        EXPECT_EQ(s.listA, c.a);
        EXPECT_EQ(s.listB, c.b);
        EXPECT_EQ(s.periodMs, c.period);
    }
}
