// Glass artwork derived from a glass picture and its last black: the working size, openings and
// their index map, the blackout, the reel windows and their reading order, the region labelling
// (against scipy's), and the search for a glass picture's last black.
#include "artworkfixture.h"
#include "designer/glassartwork.h"

#include "base/testsupport/tools.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

using artworktest::filled;
using artworktest::save;
using artworktest::withRects;

namespace {

// QRgb literals are written alpha first, so the leading FF makes this grey fully opaque. Tests
// that use it over the whole glass therefore expect no reel windows.
constexpr QRgb kOpaqueGrey = 0xFF808080u;
constexpr QRgb kClear = 0x00000000u;

// Reads the four bytes of a pixel in memory order as red, green, blue, alpha. That suits a picture
// stored as RGBA bytes, such as the derived art, off, blackout and openings. A picture in Qt's
// 32-bit ARGB or RGB formats must be read with pixel() instead, because its byte order depends on
// the machine.
QRgb rgbaAt(const QImage& p, int x, int y)
{
    const std::uint8_t* s = p.constScanLine(y) + std::size_t(x) * 4;
    return qRgba(s[0], s[1], s[2], s[3]);
}

// Goes through real files because the derivation takes paths, not pictures. PNG is lossless and
// keeps alpha, so exact pixel values can be compared afterwards. Both names are fixed, so a second
// call in the same folder would overwrite the first pair.
GlassArtwork derive(const testsupport::TempDir& dir, const QImage& glass, const QImage& lastBlack)
{
    return glassArtworkFromPictures(save(glass, dir, "glass.png"), save(lastBlack, dir, "lastblack.png"));
}

} // namespace

// The divisor doubles until the width is at most 3000. 6002 / 2 = 3001 is still too wide, so 4 is
// used and 6002 / 4 is rounded down to 1500. 3000 itself stays whole, while 3001 / 2 gives 1500.
// In these cases the width is the longer side, so they say nothing about a tall glass.
TEST(GlassArtwork, LargeGlassIsHalvedToTheWorkingSize)
{
    struct Case {
        const char* name;
        int w, h, workW, workH;
    };
    const Case cases[] = {
        {"6000 x 4000: d 2", 6000, 4000, 3000, 2000},
        {"6002 x 100: d 4", 6002, 100, 1500, 25},
        {"3000 keeps d 1", 3000, 20, 3000, 20},
        {"3001 gets d 2", 3001, 20, 1500, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        // Uncompressed files keep the large pictures quick to write.
        const QImage glass = filled(c.w, c.h, 0xFFFFFFFFu, QImage::Format_RGB32);
        const QString g = artworktest::pathIn(dir, "glass.bmp"),
                      l = artworktest::pathIn(dir, "lastblack.bmp");
        ASSERT_TRUE(glass.save(g));
        ASSERT_TRUE(filled(c.w, c.h, 0xFF000000u, QImage::Format_RGB32).save(l));
        const GlassArtwork art = glassArtworkFromPictures(g, l);
        ASSERT_TRUE(art.ok) << art.error.toStdString();
        EXPECT_EQ(art.width, c.workW);
        EXPECT_EQ(art.height, c.workH);
        // Every picture of the result shares the working size, so one pair of coordinates means
        // the same spot in all of them.
        for (const QImage* p : {&art.art, &art.off, &art.transmission, &art.blackout, &art.openings,
                                &art.workGlass, &art.workLastBlack})
            EXPECT_EQ(p->size(), QSize(c.workW, c.workH));
        // A last black that is black all over has no openings, and that is still a successful
        // derivation.
        EXPECT_TRUE(art.openingMap.empty());
        EXPECT_TRUE(art.derived);
        // The paths name the full-size source files, although the pictures held in the result may
        // be smaller.
        EXPECT_EQ(art.artPath, g);
        EXPECT_EQ(art.transmissionPath, l);
        EXPECT_EQ(art.folder, QFileInfo(g).absolutePath());
    }
}

// An opening can be drawn in two ways, as white or as a transparent hole in opaque black. Both
// must give the same index map, blackout and normalised last black.
TEST(GlassArtwork, ALastBlackRectangleIsOneOpeningWithBlackoutClearOnlyThere)
{
    // Covers x 20 to 49 and y 10 to 29, away from the picture's edges. QRect::contains counts the
    // edge pixels as inside, so the loops below check the boundary exactly.
    const QRect window(20, 10, 30, 20);
    struct Case {
        const char* name;
        QImage lastBlack;
    };
    const Case cases[] = {
        {"white on black",
         withRects(filled(100, 80, 0xFF000000u, QImage::Format_RGB32), {window}, 0xFFFFFFFFu)},
        {"transparent in opaque black", withRects(filled(100, 80, 0xFF000000u), {window}, kClear)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const GlassArtwork art = derive(dir, filled(100, 80, kOpaqueGrey), c.lastBlack);
        ASSERT_TRUE(art.ok) << art.error.toStdString();
        // An ASSERT, since at(1) below would throw if the opening were absent.
        ASSERT_EQ(art.openingMap.size(), 1u);
        // Openings are keyed from 1, because 0 in the index map means that a pixel belongs to
        // none.
        const GlassOpening& o = art.openingMap.at(1);
        EXPECT_EQ(o.index, 1);
        EXPECT_EQ(o.bounds, window);
        EXPECT_EQ(o.id, QStringLiteral("opening 1"));
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x) {
                const bool inside = window.contains(x, y);
                // Only alpha differs between the two areas. The colour stays the same where the
                // blackout is clear, so a comparison that ignored alpha would not tell them apart.
                ASSERT_EQ(rgbaAt(art.blackout, x, y),
                          inside ? qRgba(255, 0, 170, 0) : qRgba(255, 0, 170, 255))
                    << x << ", " << y;
                // The index is spread over two channels, low byte in red and high byte in green,
                // with blue and alpha at 255. Opening 1 is thus (1, 0, 255, 255), and pixels
                // outside are zero in all four channels.
                ASSERT_EQ(rgbaAt(art.openings, x, y), inside ? qRgba(1, 0, 255, 255) : 0u) << x << ", " << y;
                // The working last black is reduced to opaque white and opaque black, so the
                // transparent hole of the second case must come out white.
                ASSERT_EQ(art.workLastBlack.pixel(x, y), inside ? 0xFFFFFFFFu : 0xFF000000u);
            }
        // Opaque glass: no reel window, whatever the last black holds.
        EXPECT_TRUE(art.reels.empty());
    }
}

// Reel windows come from the transparency of the glass. A hole must lie clear of the border, be
// large enough and fill enough of its bounding box to count as one.
TEST(GlassArtwork, TransparentWindowsOfTheGlassAreReels)
{
    struct Case {
        const char* name;
        std::vector<QRect> holes;
        std::vector<QRect> reels;
    };
    const QRect a(30, 20, 50, 60), b(120, 20, 50, 60), c(210, 20, 50, 60);
    const Case cases[] = {
        {"three side by side", {c, a, b}, {a, b, c}},
        {"touching the border", {QRect(0, 20, 50, 60)}, {}},
        // Two arms of 50 x 10 and 10 x 50 fill 19 % of their 50 x 50 box.
        {"L-shaped", {QRect(100, 20, 50, 10), QRect(100, 20, 10, 50)}, {}},
        {"too small", {QRect(100, 40, 5, 5)}, {}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        testsupport::TempDir dir;
        QImage glass = filled(300, 100, kOpaqueGrey);
        for (const QRect& r : t.holes)
            glass = withRects(glass, {r}, kClear);
        // The last black is solid here, so the reels found can only come from the holes in the
        // glass.
        const GlassArtwork art = derive(dir, glass, filled(300, 100, 0xFF000000u, QImage::Format_RGB32));
        ASSERT_TRUE(art.ok) << art.error.toStdString();
        // Stops the test before the loop below could index past the end of a shorter list.
        ASSERT_EQ(art.reels.size(), t.reels.size());
        for (std::size_t i = 0; i < t.reels.size(); ++i) {
            EXPECT_EQ(art.reels[i].bounds, t.reels[i]);
            // Ids count from 0 and titles from 1, so the third window is "reel2" with the title
            // "Reel 3".
            EXPECT_EQ(art.reels[i].id, QStringLiteral("reel%1").arg(i));
            EXPECT_EQ(art.reels[i].title, QStringLiteral("Reel %1").arg(i + 1));
            // A picture cannot tell how many stops a reel has or which band it carries, so the
            // derivation leaves both unset.
            EXPECT_EQ(art.reels[i].stops, 0);
            EXPECT_TRUE(art.reels[i].bandAsset.isEmpty());
        }
    }
}

// Reading order is row by row, then left to right. Windows count as one row when their vertical
// offset is small against their height, so a slightly lower window on the left still comes first.
TEST(GlassArtwork, WindowsOfOneRowAreOrderedByTheirLeftEdges)
{
    struct Case {
        const char* name;
        QRect a, b;
        bool aFirst;
    };
    // All windows are 40 high. Offsets of 10 and 20 still make one row, where the left edge
    // decides; an offset of 60 makes two rows, where the upper window wins even though it lies
    // further right.
    const Case cases[] = {
        {"same row, a left", QRect(0, 10, 20, 40), QRect(50, 0, 20, 40), true},
        {"same row, b left", QRect(50, 0, 20, 40), QRect(0, 20, 20, 40), false},
        {"b a row lower", QRect(50, 0, 20, 40), QRect(0, 60, 20, 40), true},
        {"a a row lower", QRect(0, 60, 20, 40), QRect(50, 0, 20, 40), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reelReadingOrder(c.a, c.b), c.aFirst);
        // Swapping the arguments must flip the answer. If both calls returned true, the function
        // could not serve as an ordering.
        EXPECT_EQ(reelReadingOrder(c.b, c.a), !c.aFirst);
    }
    // Two rows given out of order, the upper row's windows staggered by less than half a height.
    std::vector<QRect> windows{QRect(200, 100, 40, 60), QRect(100, 12, 40, 60), QRect(0, 100, 40, 60),
                               QRect(200, 0, 40, 60), QRect(0, 20, 40, 60)};
    // The upper tops are 20, 12 and 0 from left to right, so sorting by top alone would reverse
    // that row. With a height of 60 the spread of 20 keeps them together, while the tops at 100
    // form the second row.
    sortReelWindows(windows);
    const std::vector<QRect> expected{QRect(0, 20, 40, 60), QRect(100, 12, 40, 60), QRect(200, 0, 40, 60),
                                      QRect(0, 100, 40, 60), QRect(200, 100, 40, 60)};
    EXPECT_EQ(windows, expected);
}

// White makes the factor easy to read off: 255 x 0.6 = 153 in each colour channel, with alpha left
// at 255.
TEST(GlassArtwork, OffIsSixTenthsOfTheGlassAndOpeningsAreNumberedInTheIndexMap)
{
    testsupport::TempDir dir;
    // 600 single-pixel openings, 30 a row.
    const GlassArtwork art = derive(dir, filled(60, 40, 0xFFFFFFFFu), artworktest::dottedLastBlack(60, 40));
    ASSERT_TRUE(art.ok) << art.error.toStdString();
    EXPECT_EQ(rgbaAt(art.off, 5, 5), qRgba(153, 153, 153, 255));
    EXPECT_EQ(rgbaAt(art.art, 5, 5), qRgba(255, 255, 255, 255));
    ASSERT_EQ(art.openingMap.size(), 600u);
    // Opening 300 is the last pixel of the tenth row of openings: (58, 18).
    const GlassOpening& o = art.openingMap.at(300);
    EXPECT_EQ(o.bounds, QRect(58, 18, 1, 1));
    EXPECT_EQ(o.id, QStringLiteral("opening 300"));
    // 300 = 1 x 256 + 44, so red holds 44 and green holds 1. An index above 255 is needed to show
    // that the high byte is written.
    EXPECT_EQ(rgbaAt(art.openings, 58, 18), qRgba(44, 1, 255, 255));
}

// Each failure has to leave ok false, give an exact message and hold no openings. The folder is
// still filled in from the glass path, even when the glass itself cannot be read.
TEST(GlassArtwork, PicturesThatCannotBeUsedStopTheDerivation)
{
    testsupport::TempDir dir;
    const QString glass = save(filled(10, 10, kOpaqueGrey), dir, "glass.png");
    const QString wide = save(filled(11, 10, 0xFF000000u), dir, "wide.png");
    const QString missing = artworktest::pathIn(dir, "none.png");
    struct Case {
        const char* name;
        QString glass, lastBlack, error;
    };
    // In the first case the last black is readable, and in the second the glass is, so each
    // message can be tied to the one picture that is absent. The third pair differs by a single
    // column, which is enough to be refused: the pictures are not scaled to fit.
    const Case cases[] = {
        {"no glass", missing, wide, QStringLiteral("cannot read the glass picture ") + missing},
        {"no last black", glass, missing, QStringLiteral("cannot read the last black ") + missing},
        {"sizes differ", glass, wide,
         QStringLiteral("the glass (10 x 10) and the last black (11 x 10) differ in size")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GlassArtwork art = glassArtworkFromPictures(c.glass, c.lastBlack);
        EXPECT_FALSE(art.ok);
        EXPECT_EQ(art.error, c.error);
        EXPECT_TRUE(art.openingMap.empty());
        EXPECT_EQ(art.folder, QFileInfo(c.glass).absolutePath());
    }
}

// One opening on every second pixel of every second row gives 256 x 256 = 65,536. Two bytes hold 0
// to 65,535 and 0 is taken for "no opening", so this is one more than can be numbered.
TEST(GlassArtwork, TooManyOpeningsStopTheDerivation)
{
    testsupport::TempDir dir;
    // 65,536 single-pixel openings: the index map holds 65,535.
    const GlassArtwork art =
        derive(dir, filled(512, 512, kOpaqueGrey), artworktest::dottedLastBlack(512, 512));
    EXPECT_FALSE(art.ok);
    EXPECT_EQ(art.error, QStringLiteral("the glass has too many openings"));
}

// One region of 6,000,000 pixels. A fill that called itself for each neighbour could run out of
// stack here.
TEST(GlassArtwork, LabelRegionsFillsLargeRegionsWithoutRecursion)
{
    const int w = 3000, h = 2000;
    // The cast comes before the multiplication, so the product is formed in std::size_t and not in
    // int.
    std::vector<std::uint8_t> mask(std::size_t(w) * h, 1);
    std::vector<std::int32_t> labels;
    const std::vector<RegionInfo> regions = labelRegions(mask.data(), w, h, labels);
    // Entry 0 is a null placeholder for the background. It lets a label index the list directly,
    // so the region count is always one less than the list's size.
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].pixelCount, 0);
    EXPECT_TRUE(regions[0].bounds.isNull());
    EXPECT_EQ(regions[1].pixelCount, w * h);
    EXPECT_EQ(regions[1].bounds, QRect(0, 0, w, h));
    EXPECT_TRUE(regions[1].touchesBorder);
    // The labels vector was passed in empty, so the function itself must size it to one label per
    // pixel, row by row.
    EXPECT_EQ(labels.front(), 1);
    EXPECT_EQ(labels.back(), 1);
}

// Compares the labelling with scipy.ndimage.label, whose default in two dimensions joins pixels
// along edges but not diagonally. The two may number their regions in a different order, so the
// partitions are compared, not the label values.
TEST(GlassArtwork, LabelRegionsAgreesWithScipy)
{
    std::string python;
    // Takes the first interpreter that can actually import scipy.ndimage; a python3 without it is
    // passed over for the next one.
    for (const char* candidate : {"python3", "/usr/bin/python3"})
        if (python.empty() &&
            std::system((std::string(candidate) + " -c 'import scipy.ndimage' >/dev/null 2>&1").c_str()) == 0)
            python = candidate;
    if (python.empty()) {
        // A missing oracle is only a skip on a developer's machine, but under CI it fails, so the
        // comparison cannot drop out unnoticed.
        if (testsupport::underCi())
            FAIL() << "scipy (python3-scipy) is not installed, and CI runs every oracle test";
        GTEST_SKIP() << "scipy (python3-scipy) is not installed";
    }
    testsupport::TempDir dir;
    const std::string script = dir.file("label.py");
    // The stream is a temporary, closed at the end of this statement, so the script is completely
    // written before Python reads it. It prints the region count first, then the labels in row
    // order, which is the order they are read back in below.
    std::ofstream(script)
        << "import sys\nimport numpy as np\nfrom scipy import ndimage\n"
           "w, h = int(sys.argv[2]), int(sys.argv[3])\n"
           "m = np.frombuffer(open(sys.argv[1], 'rb').read(), dtype=np.uint8).reshape(h, w)\n"
           "labels, n = ndimage.label(m)\n"
           "print(n)\nprint(' '.join(str(v) for v in labels.flatten()))\n";
    struct Case {
        const char* name;
        int w, h;
        double density;
        unsigned seed;
    };
    // One row and one column leave pixels without neighbours in one direction, where a mistake in
    // the edge checks would show.
    const Case cases[] = {
        {"sparse", 64, 48, 0.3, 1},  {"half", 64, 48, 0.5, 2},      {"dense", 50, 70, 0.7, 3},
        {"one row", 200, 1, 0.5, 4}, {"one column", 1, 90, 0.6, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fixed seed per case gives the same mask on each run with the same standard library, so
        // a mismatch can be reproduced.
        std::mt19937 random(c.seed);
        std::bernoulli_distribution set(c.density);
        std::vector<std::uint8_t> mask(std::size_t(c.w) * c.h);
        // Set pixels get values from 1 to 255, so labelRegions must treat every non-zero value
        // alike and not split regions by value. Scipy receives the same mask reduced to 0 and 1.
        for (std::uint8_t& m : mask)
            m = set(random) ? std::uint8_t(1 + random() % 255) : 0;
        const std::string maskPath = dir.file("mask.bin");
        std::vector<std::uint8_t> binary(mask.size());
        for (std::size_t i = 0; i < mask.size(); ++i)
            binary[i] = mask[i] ? 1 : 0;
        // Again a temporary stream: the mask must be flushed and closed before the command starts.
        // Each case overwrites the file of the one before.
        std::ofstream(maskPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(binary.data()), std::streamsize(binary.size()));
        const std::string cmd = python + " '" + script + "' '" + maskPath + "' " + std::to_string(c.w) + " " +
                                std::to_string(c.h);
        int status = 0;
        const std::string text = artworktest::commandOutput(cmd, status);
        ASSERT_EQ(status, 0) << text;
        std::istringstream in(text);
        std::size_t theirCount = 0;
        in >> theirCount;
        std::vector<std::int32_t> theirs(mask.size());
        for (std::int32_t& v : theirs)
            in >> v;
        // Reading past the end sets the fail state, which then stays, so one check after the loop
        // covers the count and all labels.
        ASSERT_TRUE(in) << "the oracle gave too few labels";

        std::vector<std::int32_t> labels;
        const std::vector<RegionInfo> regions = labelRegions(mask.data(), c.w, c.h, labels);
        ASSERT_EQ(regions.size() - 1, theirCount);
        // The same partition: each of our regions is exactly one of theirs.
        std::map<std::int32_t, std::int32_t> ourToTheirs;
        // The map shows that each of our regions lies within one of theirs; this set shows that no
        // two of ours share one of theirs. Together with equal counts that makes the match one to
        // one.
        std::set<std::int32_t> taken;
        std::vector<std::int32_t> counts(regions.size(), 0);
        std::vector<QRect> bounds(regions.size());
        for (std::size_t i = 0; i < mask.size(); ++i) {
            // Both must agree on the background before any label is looked at, because background
            // pixels are skipped below.
            ASSERT_EQ(labels[i] == 0, theirs[i] == 0) << i;
            if (!labels[i])
                continue;
            ++counts[std::size_t(labels[i])];
            // Turns the row-order index back into coordinates: with a width of 64, index 130 is x
            // 2, y 2.
            const QRect pixel(int(i) % c.w, int(i) / c.w, 1, 1);
            QRect& b = bounds[std::size_t(labels[i])];
            b = b.isNull() ? pixel : b.united(pixel);
            // emplace inserts only when the label is new. For a known label it returns the earlier
            // pairing, which the last check of the loop compares with this pixel.
            const auto [it, fresh] = ourToTheirs.emplace(labels[i], theirs[i]);
            if (fresh)
                ASSERT_TRUE(taken.insert(theirs[i]).second) << "two of our regions are one of scipy's";
            ASSERT_EQ(it->second, theirs[i]) << i;
        }
        for (std::size_t n = 1; n < regions.size(); ++n) {
            EXPECT_EQ(regions[n].pixelCount, counts[n]);
            EXPECT_EQ(regions[n].bounds, bounds[n]);
            const QRect& b = bounds[n];
            // QRect::right() and bottom() are the last pixel inside, not one past it, hence w - 1
            // and h - 1. A region touches the border exactly when its bounds do.
            EXPECT_EQ(regions[n].touchesBorder,
                      b.left() == 0 || b.top() == 0 || b.right() == c.w - 1 || b.bottom() == c.h - 1);
        }
    }
}

// A candidate needs both a fitting name and the size of the glass, and it must be the only one.
// Two candidates give an empty result, not a guess.
TEST(GlassArtwork, FindLastBlackPictureTakesTheOneSameSizedMask)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, QSize>> beside;
        const char* expected;
    };
    const QSize same(40, 30);
    // The files beside the glass are all solid black, so name and size alone decide. Upper and
    // lower case, a hyphen or a blank in the name make no difference, while 41 x 30 against 40 x
    // 30 is refused.
    const Case cases[] = {
        {"Last-Black.PNG", {{"Last-Black.PNG", same}}, "Last-Black.PNG"},
        {"and glass_mask.bmp", {{"Last-Black.PNG", same}, {"glass_mask.bmp", same}}, nullptr},
        {"notes.png is no mask", {{"Last-Black.PNG", same}, {"notes.png", same}}, "Last-Black.PNG"},
        {"only notes.png", {{"notes.png", same}}, nullptr},
        {"another size", {{"lastblack.png", QSize(41, 30)}}, nullptr},
        {"Last black.bmp", {{"Last black.bmp", same}}, "Last black.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const QString glass = save(filled(40, 30, kOpaqueGrey), dir, "glass_art.png");
        for (const auto& [name, size] : c.beside)
            save(filled(size.width(), size.height(), 0xFF000000u, QImage::Format_RGB32), dir, name);
        const QString found = findLastBlackPicture(glass);
        // A null expected name stands for "nothing found", which the search reports as an empty
        // path.
        EXPECT_EQ(found, c.expected ? QFileInfo(artworktest::pathIn(dir, c.expected)).absoluteFilePath()
                                    : QString());
    }
}
