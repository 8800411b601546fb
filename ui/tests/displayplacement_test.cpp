/*
 * Checks how a main window gets its place, size, screen mode, crop and surround picture from
 * stored settings and from the layout. The first tests call the helper functions directly with
 * plain numbers; the later ones build a window, write the settings, call applyDisplaySettings,
 * chooseSurroundPicture or setScreenMode, and read the window's fields back. Settings have to be
 * written before the call that reads them. Those written through vorn::writeSettingInt outlive a
 * window, so the tests set them back to 0 when done.
 */
#include "windowfixture.h"

#include "layout/rectags.h"
#include "machine/host/generalsettings.h"
#include "render/recimages.h"
#include "ui/cabinet/cabinet.h"
#include "ui/screenmodes.h"

#include <QDir>
#include <QTemporaryDir>

#include <string>

namespace {

// A Background record with a border picture, tiled or not, and the random-tile flag.
tamb::LayoutRecord placementBackground(const QImage& border, bool randomTiled)
{
    tamb::RecTags tags = tamb::RecTags::make(1, 0, 0, 100, 100, 0);
    tamb::setTag(tags.typeTags, 12, imageToBmpBytes(border));
    // The flag is written in the width the format gives tag 14: four bytes, one byte, or an empty
    // value where the tag's presence alone counts.
    if (randomTiled) {
        switch (tamb::scalarTagWidth(1, 14, false)) {
        case 4: tamb::setTagInt(tags.typeTags, 14, 1); break;
        case 1: tamb::setTagByte(tags.typeTags, 14, 1); break;
        default: tamb::setTag(tags.typeTags, 14, {}); break;
        }
    }
    tamb::LayoutRecord r;
    r.type = 1;
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE(r.fromRecTags(tags));
    return r;
}

QImage placementPicture(QColor colour)
{
    // One flat colour, so that reading pixel (0, 0) is enough to tell which picture was chosen.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

// The numbers are x, y, width, height and seed, with the position relative to the screen: x 10 on
// a screen starting at 1920 becomes 1930. A refused position gives a null rectangle. A position
// off the screen keeps its size and moves to the top-left corner.
TEST(DisplayPlacement, StoredPositionIsCheckedAgainstSeedAndScreen)
{
    const QRect screen(1920, 0, 1280, 1024);
    struct Case {
        const char* name;
        std::vector<int> d;
        bool ignore;
        QRect expected;
    };
    const Case cases[] = {
        {"on the screen", {10, 20, 300, 200, 77}, false, {1930, 20, 300, 200}},
        {"off the screen goes to its corner", {5000, 5000, 300, 200, 77}, false, {1920, 0, 300, 200}},
        {"another installation's seed", {10, 20, 300, 200, 78}, false, {}},
        {"no seed", {10, 20, 300, 200}, false, {}},
        {"no size", {10, 20, 0, 200, 77}, false, {}},
        {"ignored by setting", {10, 20, 300, 200, 77}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(displayPositionRect(c.d, 77, c.ignore, screen), c.expected);
    }
}

TEST(DisplayPlacement, NumbersAndSizesAndModeChoice)
{
    // Runs of spaces count as one separator, and a word that is no number reads as 0 and keeps its
    // place in the list.
    EXPECT_EQ(gameSettingIntsOf("  1 -2  x 40 "), (std::vector<int>{1, -2, 0, 40}));
    EXPECT_TRUE(gameSettingIntsOf("").empty());
    // A position without a size scales the natural size down to the screen, never up.
    EXPECT_EQ(scaledNaturalSize({1600, 1200}, {800, 1000}), QSize(800, 600));
    EXPECT_EQ(scaledNaturalSize({400, 300}, {1920, 1080}), QSize(400, 300));
    // The command line's mode wins, then LoadMode, then the setting.
    EXPECT_EQ(chosenScreenMode(0, 2, 4), 0);
    EXPECT_EQ(chosenScreenMode(-1, 2, 4), 2);
    EXPECT_EQ(chosenScreenMode(-1, -1, 4), 4);
}

TEST(DisplayPlacement, RandomFolderPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_TRUE(randomFolderImage(dir.path()).isNull()) << "an empty folder has none";
    EXPECT_TRUE(randomFolderImage(dir.path() + QStringLiteral("/missing")).isNull());
    // With a single picture in the folder the random choice has one outcome, which makes the
    // colour check below repeatable.
    ASSERT_TRUE(placementPicture(Qt::blue).save(dir.filePath(QStringLiteral("a.png"))));
    const QImage got = randomFolderImage(dir.path());
    ASSERT_FALSE(got.isNull());
    EXPECT_EQ(got.pixelColor(0, 0), QColor(Qt::blue));
}

TEST(DisplayPlacement, GamePositionAndModeAreApplied)
{
    windowtest::RigWindow rig;
    MainWindow& w = *rig.window;
    windowtest::settle();
    const std::string seed = std::to_string(layoutSeed());
    // 9000, 9000 lies off the screen, so the expected rectangle starts at the screen's corner with
    // the stored 320 by 240. The seed must be this installation's own or the position would be
    // refused.
    ASSERT_TRUE(w.setGameSetting("DisplayPosition", "9000 9000 320 240 " + seed));
    ASSERT_TRUE(w.setGameSetting("LoadMode", "2"));
    w.launchScreenMode = 0;
    w.applyDisplaySettings();
    const QRect screen = screenAreasOf(&w).geometry;
    EXPECT_EQ(w.normalGeometry, QRect(screen.topLeft(), QSize(320, 240)));
    EXPECT_EQ(w.loadMode, 2);
    EXPECT_EQ(w.screenMode, 0) << "-mode 0 keeps LoadMode from applying";
    EXPECT_FALSE(w.displaySettingsPending);
    EXPECT_TRUE(w.restoringGeometry);

    // Another installation's place is ignored; LoadMode applies without a command-line mode.
    ASSERT_TRUE(w.setGameSetting("DisplayPosition", "10 10 320 240 " + std::to_string(layoutSeed() + 1)));
    w.launchScreenMode = -1;
    // Taken before the call, since mode 2 then changes the window's geometry and normalGeometry
    // has to hold the earlier one.
    const QRect before = w.geometry();
    w.applyDisplaySettings();
    EXPECT_EQ(w.normalGeometry, before) << "the window stayed where it was before going borderless";
    EXPECT_EQ(w.screenMode, 2);
    w.setScreenMode(0);

    // A stored crop comes back, cropped at once with "LoadCropped".
    ASSERT_TRUE(w.setGameSetting("LoadMode", ""));
    // The crop is stored as left, top, right and bottom, so 10 20 110 220 is 100 wide and 200
    // high. The next four numbers are the cropped window's x, y, width and height, with x and y
    // relative to the screen, and the last is the seed.
    ASSERT_TRUE(w.setGameSetting("CroppedPosition", "10 20 110 220 5 6 300 400 " + seed));
    ASSERT_TRUE(vorn::writeSettingInt("LoadCropped", 1));
    w.applyDisplaySettings();
    // Put back before the checks, so that the setting does not stay on for later tests.
    vorn::writeSettingInt("LoadCropped", 0);
    EXPECT_EQ(w.mainCabinet->cropRect, QRect(10, 20, 100, 200));
    EXPECT_EQ(w.croppedGeometry, QRect(screen.x() + 5, screen.y() + 6, 300, 400));
    EXPECT_TRUE(w.mainCabinet->cropEnabled);
    w.setCropped(false);
    EXPECT_FALSE(w.mainCabinet->cropEnabled);
}

TEST(DisplayPlacement, SurroundPictureFollowsLayoutAndSettings)
{
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    w.mainCabinet->newLayout(200, 100);
    const QImage border = placementPicture(Qt::green);
    const QImage tile = placementPicture(Qt::red);
    struct Case {
        const char* name;
        bool randomTiledRecord;
        bool tileAvailable;
        int ignoreLayout, randomTiles;
        QColor expected; // invalid: none
        bool tiled;
    };
    // The border is green and the tile red, so the colour names the source. Ignoring layout
    // backgrounds drops the border, and the tile replaces it when RandomTiles is on.
    const Case cases[] = {
        {"the layout's border", false, true, 0, 0, Qt::green, false},
        {"random tiled layout takes the tile", true, true, 0, 0, Qt::red, true},
        {"random tiled with an empty tile folder takes the border", true, false, 0, 0, Qt::green, false},
        {"ignored layout backgrounds with random tiles", false, true, 1, 1, Qt::red, true},
        {"ignored layout backgrounds alone", false, true, 1, 0, QColor(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.mainCabinet->layout.records.clear();
        w.mainCabinet->layout.records.push_back(placementBackground(border, c.randomTiledRecord));
        // A null picture stands for a tile folder that had nothing to offer.
        w.tilePicture = c.tileAvailable ? tile : QImage();
        ASSERT_TRUE(vorn::writeSettingInt("IgnoreLayoutBackgrounds", c.ignoreLayout));
        ASSERT_TRUE(vorn::writeSettingInt("RandomTiles", c.randomTiles));
        w.chooseSurroundPicture();
        if (c.expected.isValid()) {
            ASSERT_FALSE(w.surroundPicture.isNull());
            EXPECT_EQ(w.surroundPicture.pixelColor(0, 0), c.expected);
        } else {
            EXPECT_TRUE(w.surroundPicture.isNull());
        }
        EXPECT_EQ(w.surroundTiled, c.tiled);
    }
    vorn::writeSettingInt("IgnoreLayoutBackgrounds", 0);
    vorn::writeSettingInt("RandomTiles", 0);
}

TEST(DisplayPlacement, GivenPositionWithoutSizeShrinksTheNaturalSizeOnly)
{
    // A position from the command line without a size: the window takes the layout's natural
    // size, scaled down to the screen's available area and never up.
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    const QSize available = screenAreasOf(&w).available.size();
    struct Case {
        const char* name;
        QSize layout;
        QSize expected;
    };
    const Case cases[] = {
        {"small layout keeps its size", {200, 100}, {200, 100}},
        {"twice the screen is halved",
         {available.width() * 2, available.width()},
         QSize(available.width(), available.width() / 2)},
    };
    // Guards the halving case: if half the width were more than the available height, the height
    // would set the scale and the expected size would not hold.
    ASSERT_LE(available.width() / 2, available.height());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.mainCabinet->newLayout(c.layout.width(), c.layout.height());
        w.positionGiven = true;
        w.sizeGiven = false;
        w.linkedPosition = QPoint(5, 7);
        w.applyDisplaySettings();
        EXPECT_EQ(w.normalGeometry, QRect(QPoint(5, 7), c.expected));
        EXPECT_EQ(w.geometry(), w.normalGeometry);
    }
}

TEST(DisplayPlacement, BorderlessModeKeysTheLayoutsTransparentColour)
{
    struct Case {
        const char* name;
        int t8, t15;
        bool keyed;
        std::uint32_t fill;
    };
    // Either tag turns the key on, but tag 15 alone also gives a fill: the colour 0x123456 from
    // tag 9 with full alpha in the top byte.
    const Case cases[] = {
        {"no transparency asked", 0, 0, false, 0},
        {"see-through without a key fill", 1, 0, true, 0},
        {"see-through with the key fill", 0, 1, true, 0xFF123456u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windowtest::Boxes boxes;
        MainWindow w(nullptr, nullptr, boxes.neighbours());
        w.mainCabinet->newLayout(200, 100);
        tamb::RecTags tags = tamb::RecTags::make(1, 0, 0, 200, 100, 0);
        rigtest::setScalar(tags, 8, c.t8);
        rigtest::setScalar(tags, 15, c.t15);
        rigtest::setScalar(tags, 9, 0x123456);
        tamb::LayoutRecord r;
        r.type = 1;
        ASSERT_TRUE(r.fromRecTags(tags));
        // Replaces the whole record list, so this Background is the one the window reads its tags
        // from.
        w.mainCabinet->layout.records.assign(1, r);
        w.show();
        windowtest::settle();
        testing::internal::CaptureStderr();
        // The second pass turns the key on again in the same window, which is what shows that the
        // notice is not repeated.
        for (int pass = 0; pass < 2; ++pass) {
            w.setScreenMode(2);
            EXPECT_EQ(w.colourKeyOn, c.keyed);
            EXPECT_EQ(w.mainCabinet->backgroundKeyColour, c.fill);
            // The full-screen modes and the window are never see-through.
            w.setScreenMode(4);
            EXPECT_FALSE(w.colourKeyOn);
            EXPECT_EQ(w.mainCabinet->backgroundKeyColour, 0u);
            w.setScreenMode(0);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        std::size_t notices = 0;
        // Searching again from one past the last hit counts the occurrences; find returns npos
        // when none is left.
        for (std::size_t at = err.find("no colour-keyed windows"); at != std::string::npos;
             at = err.find("no colour-keyed windows", at + 1))
            ++notices;
        EXPECT_EQ(notices, c.keyed ? 1u : 0u) << "said once per window: " << err;
    }
}
