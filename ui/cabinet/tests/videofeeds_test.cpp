/*
 * Checks how VideoFeeds takes frames from a machine and puts them on the layout's screens. A fake
 * machine hands out small frames of known colours through the callbacks of a VideoFrameSource and
 * counts how often it is asked. Each test builds the feeds from layout elements, then draws or
 * pulls and compares pixels, stored pictures or counters. The cases cover which screens are fed,
 * the turning of a frame, who advances the video queue and which screen takes touches.
 */
#include "ui/cabinet/videofeeds.h"

#include "base/testsupport/tempdir.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

// A machine with one whole-screen frame, an M1 frame and two queued video outputs.
struct VideoMachine {
    std::string name = "COINMASTER";
    std::vector<std::uint32_t> frame = std::vector<std::uint32_t>(16, 0x00FF0000u); // 4 x 4 red, alpha 0
    std::vector<std::uint32_t> m1 = std::vector<std::uint32_t>(640 * 300, 0xFF000000u);
    std::int32_t m1Number = 1;
    std::vector<std::uint32_t> outputs[2] = {std::vector<std::uint32_t>(4, 0xFF00FF00u),
                                             std::vector<std::uint32_t>(4, 0xFF0000FFu)};
    // One serial per output; raising it marks the output's frame as new. Changing the pixels alone
    // does not.
    std::uint32_t serials[2] = {1, 1};
    int videoAsks = 0, pulls = 0;

    // The callbacks hold this and return pointers into the vectors, so the machine must outlive
    // the source, and the vectors must not be resized while a returned pointer is in use.
    VideoFrameSource source()
    {
        VideoFrameSource s;
        s.videoFrame = [this](int& w, int& h) {
            ++videoAsks;
            w = h = 4;
            return frame.data();
        };
        s.systemName = [this] { return name; };
        s.m1VideoFrame = [this](std::int32_t& number) {
            number = m1Number;
            return m1.data();
        };
        s.hasVideoQueue = [] { return true; };
        s.pullVideoFrames = [this] { ++pulls; };
        s.queuedVideoFrame = [this](int output, int& w, int& h, std::uint32_t& serial) {
            w = h = 2;
            serial = serials[output];
            return outputs[output].data();
        };
        return s;
    }
};

// Says yes to whatever draw asks, so no screen is left out on its account.
const auto kEverywhere = [](int, int, int, int) { return true; };

tamb::LayoutVideo47 screen47(int x, bool visible)
{
    tamb::LayoutVideo47 v;
    v.x = x;
    v.y = 0;
    v.width = 10;
    v.height = 10;
    v.visible = visible;
    return v;
}

QImage paintedFront(VideoFeeds& feeds, VideoMachine& m, bool readMachine)
{
    // The fill is a colour no frame uses, so a pixel nothing was drawn on can be told from one
    // painted black.
    QImage img(40, 20, QImage::Format_ARGB32);
    img.fill(QColor(1, 2, 3));
    QPainter p(&img);
    feeds.draw(p, m.source(), readMachine, kEverywhere);
    return img;
}

} // namespace

TEST(VideoFeedScreens, CoinmasterFramesOnlyOnThatMachine)
{
    struct Case {
        const char* name;
        std::string system;
        bool readMachine;
        QRgb shown;
    };
    const Case cases[] = {
        {"COINMASTER", "COINMASTER", true, qRgb(255, 0, 0)},
        {"another machine", "MPU4", true, qRgb(0, 0, 0)},
        {"a picture Cabinet", "COINMASTER", false, qRgb(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoFeeds feeds;
        // The screens are ten wide and start at 0, 12 and 24, so the pixels read at x = 5, 17 and
        // 29 lie inside the first, second and third.
        feeds.build({}, {screen47(0, true), screen47(12, true), screen47(24, false)}, {}, {});
        VideoMachine m;
        m.name = c.system;
        const QImage img = paintedFront(feeds, m, c.readMachine);
        EXPECT_EQ(img.pixel(5, 5), c.shown);
        EXPECT_EQ(img.pixel(17, 5), c.shown);
        EXPECT_EQ(img.pixel(29, 5), qRgb(1, 2, 3)) << "an invisible screen is not drawn";
        // "At most" because the cases that show black need not ask for a frame at all.
        EXPECT_LE(m.videoAsks, 1) << "one frame read serves every screen";
    }
}

TEST(VideoFeedScreens, OnlyTheFirstMpu4VideoIsFed)
{
    tamb::LayoutVideo first, second;
    first.width = second.width = 8;
    first.height = second.height = 8;
    second.x = 10;
    second.number = 1;
    VideoFeeds feeds;
    feeds.build({first, second}, {}, {}, {});
    ASSERT_EQ(feeds.mpu4Videos.size(), 2u);
    // A copy taken before the painting; comparing with it afterwards shows that the second
    // screen's image did not change.
    const Img32 untouched = feeds.mpu4Videos[1].draw->image;
    VideoMachine m;
    paintedFront(feeds, m, true);
    EXPECT_EQ(feeds.mpu4Frames, 1);
    // The machine's red is 0x00FF0000, fully transparent as ARGB; the stored pixel must be
    // 0xFFFF0000.
    EXPECT_EQ(feeds.mpu4Videos[0].draw->image.pixel(4, 4), 0xFFFF0000u) << "the frame's alpha is made opaque";
    EXPECT_EQ(feeds.mpu4Videos[1].draw->image, untouched);
}

// A 640x300 frame becomes 300x640: the pixel at (x, y) goes to column 299 - y, row x. Three marked
// corners are enough to tell this from a turn the other way or a mirror image.
TEST(VideoFeedScreens, RotatedM1FrameTurnsClockwise)
{
    tamb::LayoutVideoScreen e;
    e.width = 30;
    e.height = 64;
    e.vertical = 1;
    VideoFeeds feeds;
    feeds.build({}, {}, {e}, {});
    ASSERT_EQ(feeds.m1Videos.size(), 1u);
    VideoMachine m;
    m.m1[0] = 0xFF123456u;         // (0, 0) goes to column 299, row 0
    m.m1[639] = 0xFF654321u;       // (639, 0) to column 299, row 639
    // Pixels lie row by row, 640 to a row, so this is the first pixel of the last row.
    m.m1[299 * 640] = 0xFFABCDEFu; // (0, 299) to column 0, row 0
    paintedFront(feeds, m, true);
    const Img32& f = feeds.m1Videos[0].draw->frame;
    ASSERT_EQ(f.width, 300);
    ASSERT_EQ(f.height, 640);
    EXPECT_EQ(f.pixel(299, 0), 0xFF123456u);
    EXPECT_EQ(f.pixel(299, 639), 0xFF654321u);
    EXPECT_EQ(f.pixel(0, 0), 0xFFABCDEFu);
}

// Both feeds read the same queued frames, but only the call with true pulls. If each cabinet
// pulled, the queue would move on twice for one step of the machine.
TEST(VideoFeedBfm, OnlyTheMainCabinetAdvancesTheQueue)
{
    tamb::LayoutScreenVideo a, b;
    a.width = b.width = 4;
    a.height = b.height = 4;
    b.number = 1;
    VideoFeeds mainFeeds, extraFeeds;
    mainFeeds.build({}, {}, {}, {a, b});
    extraFeeds.build({}, {}, {}, {a, b});
    VideoMachine m;
    testsupport::TempDir dir;
    const std::string prefix = (std::filesystem::path(dir.path()) / "bfm").string();
    // A prefix that is not empty also has each output written as a PNG, with the output's number
    // in its name; the later calls pass an empty one.
    mainFeeds.pullBfmVideo(m.source(), true, prefix);
    extraFeeds.pullBfmVideo(m.source(), false, "");
    EXPECT_EQ(m.pulls, 1);
    for (VideoFeeds* f : {&mainFeeds, &extraFeeds}) {
        EXPECT_EQ(f->bfmVideos[0].picture.pixel(1, 1), 0xFF00FF00u);
        EXPECT_EQ(f->bfmVideos[1].picture.pixel(1, 1), 0xFF0000FFu);
    }
    EXPECT_TRUE(std::filesystem::exists(prefix + "_0.png"));
    EXPECT_TRUE(std::filesystem::exists(prefix + "_1.png"));

    // The same serial is not taken again; a new one is.
    m.outputs[0].assign(4, 0xFFFFFFFFu);
    // The buffer is white by now but its serial is still 1, so the green picture stays until the
    // serial becomes 2.
    mainFeeds.pullBfmVideo(m.source(), true, "");
    EXPECT_EQ(mainFeeds.bfmVideos[0].picture.pixel(1, 1), 0xFF00FF00u);
    m.serials[0] = 2;
    mainFeeds.pullBfmVideo(m.source(), true, "");
    EXPECT_EQ(mainFeeds.bfmVideos[0].picture.pixel(1, 1), 0xFFFFFFFFu);
}

// A visible BFM screen of output 0 with a size comes first, whatever its place in the list; then
// the first visible MPU4 video; with neither, the area is an empty rectangle.
TEST(VideoFeedTouch, TheTouchScreenIsTheFirstShownScreenOfTheMachine)
{
    const auto bfm = [](int number, int x, int w, bool visible) {
        tamb::LayoutScreenVideo v;
        v.number = number, v.x = x, v.y = 5, v.width = w, v.height = 40, v.visible = visible;
        return v;
    };
    const auto mpu4 = [](int x, bool visible) {
        tamb::LayoutVideo v;
        v.x = x, v.y = 7, v.width = 50, v.height = 30, v.visible = visible;
        return v;
    };
    struct Case {
        const char* what;
        std::vector<tamb::LayoutScreenVideo> bfm;
        std::vector<tamb::LayoutVideo> mpu4;
        QRect want;
    };
    // In the second case one BFM screen is hidden and the other has width 0, and the first MPU4
    // video is hidden too, so the choice falls to the one at x = 100.
    const Case cases[] = {
        {"the first BFM screen of output 0",
         {bfm(1, 10, 60, true), bfm(0, 20, 60, true)},
         {mpu4(90, true)},
         QRect(20, 5, 60, 40)},
        {"a hidden or empty BFM screen is passed over",
         {bfm(0, 10, 60, false), bfm(0, 30, 0, true)},
         {mpu4(90, false), mpu4(100, true)},
         QRect(100, 7, 50, 30)},
        {"no screen", {bfm(1, 10, 60, true)}, {}, QRect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VideoFeeds feeds;
        feeds.build(c.mpu4, {}, {}, c.bfm);
        EXPECT_EQ(feeds.touchScreenArea(), c.want);
    }
}
