// The plain-text front description read into a picture Cabinet's slot lists from a folder made
// in code, and its line reader on its own.
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/manifestlines.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

// Checks how lines of manifest text become a Cabinet's slots, key map and layout size. A
// ManifestFolder supplies small pictures and a manifest.txt; the table test rewrites that file for
// each case, has a new Cabinet read the folder, then passes the Cabinet to the case's check. Two
// later tests call the caption function and the line parser directly, without a folder. The last
// one goes through the full Cabinet constructor with a game, to see when the manifest is used at
// all. The folder is deleted with its object, so it has to outlive the read.
struct ManifestFolder {
    QTemporaryDir dir;
    ManifestFolder()
    {
        // The band is as wide as the 20 pixel reels below, so those take it unscaled; its red
        // value of 200 is the base of the darkness sum.
        QImage band(20, 60, QImage::Format_RGB32);
        band.fill(qRgb(200, 100, 50));
        band.save(dir.filePath(QStringLiteral("band.png")));
        QImage lamp(8, 6, QImage::Format_RGB32);
        lamp.fill(Qt::red);
        lamp.save(dir.filePath(QStringLiteral("on.png")));
        lamp.fill(Qt::blue);
        lamp.save(dir.filePath(QStringLiteral("off.png")));
        // This file exists but does not decode, unlike missing.png, which a case names without it
        // being here.
        QFile broken(dir.filePath(QStringLiteral("broken.png")));
        broken.open(QIODevice::WriteOnly);
        broken.write("not a picture");
    }
    std::string folder() const { return dir.path().toStdString(); }
    void write(const std::string& text) const
    {
        QFile f(dir.filePath(QStringLiteral("manifest.txt")));
        // One folder serves many cases, so truncating keeps the tail of a longer text out of a
        // shorter one. Without text mode, \r\n reaches the reader unchanged. The file is closed
        // when f goes out of scope, before a Cabinet reads it.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
};

// A failed ASSERT inside check returns from that lambda only, so the loop still goes on to the
// next case.
struct ManifestCase {
    const char* name;
    std::string text;
    std::function<void(const Cabinet&)> check;
};

} // namespace

TEST(CabinetManifest, LinesBecomeSlots)
{
    const ManifestCase cases[] = {
        {"shape lamp with defaults", "SHAPELAMP 5 10 10 40 40 |Win\n",
         [](const Cabinet& c) {
             ASSERT_EQ(c.lampSlots.size(), 1u);
             const LampSlot& s = c.lampSlots[0];
             EXPECT_EQ(s.number, 5);
             EXPECT_EQ(QRect(s.x, s.y, s.w, s.h), QRect(10, 10, 40, 40));
             // The line ends after its rectangle, so the shape, colours, border and roundness from
             // here on are the reader's defaults.
             EXPECT_EQ(s.shape, 2);
             EXPECT_EQ(s.litColour, QColor(255, 255, 0));
             EXPECT_EQ(s.unlitColour, QColor(0xC0, 0xC0, 0xC0));
             EXPECT_EQ(s.borderColour, QColor(0, 0, 0));
             EXPECT_EQ(s.borderWidth, 1);
             EXPECT_EQ(s.roundness, 25);
             EXPECT_EQ(s.caption, QStringLiteral("Win"));
             EXPECT_EQ(s.font.pixelSize(), 13);
         }},
        {"picture lamp short form", "LAMP 3 7 9 on.png off.png\n",
         [](const Cabinet& c) {
             ASSERT_EQ(c.pictureLampSlots.size(), 1u);
             const PictureLampSlot& s = c.pictureLampSlots[0];
             // With the pictures straight after x and y there is no size to read, and the slot
             // keeps 0 by 0.
             EXPECT_EQ(QRect(s.x, s.y, s.w, s.h), QRect(7, 9, 0, 0));
             EXPECT_EQ(s.litPicture.pixel(0, 0), qRgb(255, 0, 0));
             EXPECT_EQ(s.unlitPicture.pixel(0, 0), qRgb(0, 0, 255));
         }},
        {"button maps its key", "BUTTON 12 65 1 2 30 20\n",
         [](const Cabinet& c) {
             ASSERT_EQ(c.buttonSlots.size(), 1u);
             const ButtonSlot& b = c.buttonSlots[0];
             EXPECT_EQ(b.switchNumber, 12);
             EXPECT_EQ(b.lamp, -1);
             EXPECT_EQ(b.colour, QColor(255, 255, 0));
             EXPECT_TRUE(b.onPicture.isNull());
             EXPECT_TRUE(b.offPicture.isNull());
             EXPECT_EQ(c.keySwitchMap.at(65), 12);
             EXPECT_TRUE(c.keyButtonMap.empty());
         }},
        {"coin shape button stays out of the key map", "SHAPEBUTTON 4 66 0 0 20 20 -1 1 |Coin\n",
         [](const Cabinet& c) {
             ASSERT_EQ(c.buttonSlots.size(), 1u);
             // The trailing 1 marks a coin button; key 66 is then left out of keySwitchMap, which
             // a plain button's key enters.
             EXPECT_EQ(c.buttonSlots[0].coin, 1);
             EXPECT_EQ(c.buttonSlots[0].shaped, 1);
             EXPECT_EQ(c.buttonSlots[0].colour, QColor(255, 0, 0));
             EXPECT_EQ(c.buttonSlots[0].darkColour, QColor(255, 0, 0).darker(165));
             EXPECT_EQ(c.buttonSlots[0].caption, QStringLiteral("Coin"));
             EXPECT_TRUE(c.keySwitchMap.empty());
         }},
        {"later key line replaces", "BUTTON 12 65 1 2 30 20\nSHAPEBUTTON 13 65 0 0 9 9\n",
         [](const Cabinet& c) {
             // Both buttons keep their slots; only the map entry for key 65 moves from switch 12
             // to 13.
             EXPECT_EQ(c.buttonSlots.size(), 2u);
             EXPECT_EQ(c.keySwitchMap.at(65), 13);
         }},
        {"caption with a line break", "LABEL 0 0 50 20 |Hold\\nReel\r\n",
         [](const Cabinet& c) {
             ASSERT_EQ(c.labelSlots.size(), 1u);
             // The text holds a backslash and an n as two characters, which become one line break,
             // while the real \r\n at the end is dropped.
             EXPECT_EQ(c.labelSlots[0].caption, QStringLiteral("Hold\nReel"));
             EXPECT_EQ(c.labelSlots[0].alignment, 2);
         }},
        {"background colour without a value is black", "BGCOLOR 123456\nBGCOLOR\n",
         [](const Cabinet& c) { EXPECT_EQ(c.layoutBackgroundColour, QColor(0, 0, 0)); }},
        {"background colour with prefix and high bits", "BGCOLOR 0xFF123456\n",
         [](const Cabinet& c) { EXPECT_EQ(c.layoutBackgroundColour, QColor(0x12, 0x34, 0x56)); }},
        {"reel darkness above 255 keeps the band", "REEL 0 0 0 20 40 band.png 3 1 300 4 5 6\n",
         [](const Cabinet& c) {
             ASSERT_EQ(c.reelSlots.size(), 1u);
             const ReelSlot& r = c.reelSlots[0];
             EXPECT_EQ(r.symbols, 3);
             // 300 is clamped to 255, full brightness, so the dark picture equals the band and
             // darkFlag stays 0.
             EXPECT_EQ(r.darkPicture, r.band);
             EXPECT_EQ(r.canvas.size(), QSize(20, 40));
             EXPECT_EQ(r.darkFlag, 0);
             EXPECT_EQ(r.darkness, 255);
         }},
        {"reel darkness below 0 is black", "REEL 0 0 0 20 40 band.png 0 1 -5 4 5 6\n",
         [](const Cabinet& c) {
             ASSERT_EQ(c.reelSlots.size(), 1u);
             // A symbol count of 0 is raised to 1.
             EXPECT_EQ(c.reelSlots[0].symbols, 1);
             EXPECT_EQ(c.reelSlots[0].darkPicture.pixel(3, 3), qRgb(0, 0, 0));
             EXPECT_EQ(c.reelSlots[0].darkFlag, 1);
         }},
        {"lit reel at darkness 255 is not dark", "REEL 1 0 0 20 40 band.png 1 1 255 4 5 6\n",
         [](const Cabinet& c) {
             ASSERT_EQ(c.reelSlots.size(), 1u);
             EXPECT_EQ(c.reelSlots[0].darkFlag, 0);
         }},
        {"reel band scaled to its width", "REEL 2 0 0 10 30 band.png 2 0 128 1 1 1\n",
         [](const Cabinet& c) {
             ASSERT_EQ(c.reelSlots.size(), 1u);
             // The 20 by 60 band is halved to fit a width of 10, and its height follows to 30.
             EXPECT_EQ(c.reelSlots[0].band.size(), QSize(10, 30));
             // Each channel is scaled by darkness / 255 in whole numbers: 200 * 128 / 255 gives
             // 100.
             EXPECT_EQ(qRed(c.reelSlots[0].darkPicture.pixel(1, 1)), 200 * 128 / 255);
         }},
        {"a line past 511 characters reads as two",
         "LABEL 0 0 1 1 |" + std::string(496, 'a') + "SEG 7 1 2 3 4\n",
         [](const Cabinet& c) {
             ASSERT_EQ(c.labelSlots.size(), 1u);
             // The 15 characters up to the bar plus 496 letters make exactly 511, so SEG starts
             // the next piece and is read as a line of its own.
             EXPECT_EQ(c.labelSlots[0].caption.size(), 496);
             ASSERT_EQ(c.segmentSlots.size(), 1u);
             EXPECT_EQ(c.segmentSlots[0].number, 7);
         }},
        {"fields after a mismatch keep their defaults", "SHAPELAMP 5 1 2 3 4 7 red 00ff00\n",
         [](const Cabinet& c) {
             ASSERT_EQ(c.lampSlots.size(), 1u);
             EXPECT_EQ(c.lampSlots[0].shape, 7);
             // "red" is not a hex number, so reading stops there and the valid 00ff00 after it is
             // not used either.
             EXPECT_EQ(c.lampSlots[0].litColour, QColor(255, 255, 0));
             EXPECT_EQ(c.lampSlots[0].unlitColour, QColor(0xC0, 0xC0, 0xC0));
         }},
        {"missing required fields, other words and blanks add nothing",
         "SEG 1 2 3\nIMAGE 0 0 10 10\nLAMP 1 2\nFROG 1 2 3\n\n   \nseg 1 2 3 4 5\n",
         [](const Cabinet& c) {
             // The lower-case seg line has all five numbers and still adds nothing, so keywords
             // are case-sensitive.
             EXPECT_TRUE(c.segmentSlots.empty());
             EXPECT_TRUE(c.bitmapSlots.empty());
             EXPECT_TRUE(c.pictureLampSlots.empty());
         }},
        {"unreadable pictures",
         "IMAGE 0 0 10 10 broken.png\nBG missing.png 300 200\nLAMP 1 0 0 5 5 - broken.png\n",
         [](const Cabinet& c) {
             EXPECT_TRUE(c.bitmapSlots.empty());
             EXPECT_TRUE(c.layoutBackground.isNull());
             // BG applies its size even though its picture does not load; likewise a lamp keeps
             // its slot, but an image is dropped.
             EXPECT_EQ(c.layoutWidth, 300);
             EXPECT_EQ(c.layoutHeight, 200);
             ASSERT_EQ(c.pictureLampSlots.size(), 1u);
             EXPECT_TRUE(c.pictureLampSlots[0].unlitPicture.isNull());
         }},
        {"size and alpha", "SIZE 640\nALPHA 1 2 3 4\nIMAGE 5 6 7 8 on.png\n",
         [](const Cabinet& c) {
             EXPECT_EQ(c.layoutWidth, 640);
             EXPECT_EQ(c.layoutHeight, 480);
             EXPECT_EQ(c.textDisplay.rect, QRect(1, 2, 3, 4));
             ASSERT_EQ(c.bitmapSlots.size(), 1u);
             EXPECT_EQ(c.bitmapSlots[0].listIndex, -1);
         }},
        {"sizes past the cap are skipped", "SIZE 100000 100000\nREEL 0 0 0 16000 16000 band.png\n",
         [](const Cabinet& c) {
             EXPECT_EQ(c.layoutWidth, 640);
             EXPECT_TRUE(c.reelSlots.empty());
         }},
    };
    ManifestFolder folder;
    for (const ManifestCase& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write(c.text);
        // A new Cabinet per case keeps slots and keys from one text out of the next check.
        Cabinet cab(nullptr);
        // The size cases rely on these values: a skipped SIZE must leave 640 in place.
        cab.layoutWidth = 640, cab.layoutHeight = 480;
        cab.readManifest(folder.folder());
        c.check(cab);
    }
}

TEST(CabinetManifest, NoFileChangesNothing)
{
    QTemporaryDir empty;
    Cabinet cab(nullptr);
    cab.layoutWidth = 5;
    // First a folder without a manifest.txt, then a folder that does not exist.
    cab.readManifest(empty.path().toStdString());
    cab.readManifest(empty.path().toStdString() + "/missing");
    EXPECT_EQ(cab.layoutWidth, 5);
    EXPECT_TRUE(cab.lampSlots.empty() && cab.buttonSlots.empty() && cab.keySwitchMap.empty());
}

// The caption starts after the first bar, and later bars belong to it. A backslash with no n after
// it stays, line ends are cut, and the bytes are read as UTF-8, so C3 A9 becomes one character.
TEST(CabinetManifest, CaptionRule)
{
    const struct {
        const char* line;
        QString caption;
    } cases[] = {
        {"LABEL 1 2 3 4", QString()},
        {"LABEL |a|b\r\n", QStringLiteral("a|b")},
        {"X |\\n\\n", QStringLiteral("\n\n")},
        {"X |trailing backslash\\", QStringLiteral("trailing backslash\\")},
        {"X |caf\xC3\xA9", QStringLiteral("caf\u00E9")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(manifestCaption(c.line), c.caption);
    }
    EXPECT_TRUE(manifestCaption(nullptr).isEmpty());
}

TEST(CabinetManifest, LineLengthsAndNumbers)
{
    using cabinetmanifest::nextLineLength;
    // The newline counts towards the length: two letters and the break make 3.
    EXPECT_EQ(nextLineLength("ab\ncd"), 3u);
    EXPECT_EQ(nextLineLength(std::string(600, 'x')), 511u);
    // The 511 letters fill the piece, so the newline is left over for the next one.
    EXPECT_EQ(nextLineLength(std::string(511, 'x') + "\n"), 511u);
    const auto items = cabinetmanifest::parseText("SEG 99999999999 -2147483649 +3 4 5\n");
    ASSERT_EQ(items.size(), 1u);
    // Values outside the int range stop at its nearest end instead of wrapping.
    EXPECT_EQ(items[0].number(0), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_EQ(items[0].number(1), -2147483647 - 1);
    EXPECT_EQ(items[0].number(2), 3);
}

TEST(CabinetManifest, OnlyWhenTheGameLayoutDoesNotRead)
{
    const struct {
        const char* name;
        bool layoutWritten;
        // Also the expected number of entries for key 70, since the lamp and the button come from
        // the same manifest.
        std::size_t manifestLamps;
    } cases[] = {{"layout missing", false, 1}, {"layout reads", true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rigtest::RigGame g("rig.kpw", c.layoutWritten);
        ManifestFolder folder;
        folder.write("SHAPELAMP 77 1 1 5 5\nBUTTON 3 70 0 0 5 5\n");
        Cabinet cab(g.game.c_str(), folder.folder().c_str(), false);
        ASSERT_TRUE(cab.gameLoaded);
        EXPECT_EQ(cab.hasLayout, c.layoutWritten);
        // Counts only number 77, because a layout that reads brings lamps of its own.
        const auto fromManifest = std::count_if(cab.lampSlots.begin(), cab.lampSlots.end(),
                                                [](const LampSlot& s) { return s.number == 77; });
        EXPECT_EQ(static_cast<std::size_t>(fromManifest), c.manifestLamps);
        EXPECT_EQ(cab.keySwitchMap.count(70), c.manifestLamps);
    }
}
