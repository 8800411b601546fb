// The sprite and video viewers driven through their own controls over a memory and a video
// query hook of the test's own.
#include "ui/tools/viewers.h"

#include "demo/mpu4demo.h"
#include "demo/mpu4demohost.h"
#include "forms/form.h"
#include "forms/inputs.h"
#include "forms/panels.h"
#include "machine/host/machineapi.h"
#include "machine/host/machinehost.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// Runs a sprite viewer and a video viewer over hooks that the tests control: one fake serves
// single bytes, another whole frames, and a demo machine supplies real memory at the end. Each
// fake hands out a GraphicsSource whose functions point back to it, so it must outlive the viewer,
// and a change to its fields counts from the next read. The tests set those fields, work the edits
// and buttons by name, then compare the viewers' fields and pictures pixel by pixel. Picture cache
// keys show where a label must not have been touched at all.
struct Memory {
    bool loaded = true;
    std::map<uint32_t, int> bytes; // all others 0
    GraphicsSource source()
    {
        GraphicsSource s;
        s.gameLoaded = [this] { return loaded; };
        s.peekByte = [this](uint32_t a) {
            // Looks the address up with find, because indexing the map would add an entry for
            // every address the viewer reads.
            auto it = bytes.find(a);
            return it == bytes.end() ? 0 : it->second;
        };
        return s;
    }
};

// Gives null for an unknown name and for a widget of another type.
template <class T> T* get(dfm::Form* f, const char* name)
{
    return qobject_cast<T*>(f->find(QLatin1String(name)));
}

// The selection makes the first key replace the old text. The keys arrive one at a time, so the
// viewer also handles each partial text on the way. An empty text would send no key and leave the
// old one standing.
void typeInto(QLineEdit* e, const QString& text)
{
    e->selectAll();
    QTest::keyClicks(e, text);
}

// Counts pixels that are not opaque black, so a transparent one counts too. Passing (-1, -1) as
// the exception leaves no pixel out.
int nonBlack(const QImage& image, QPoint except)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QPoint(x, y) != except && image.pixel(x, y) != 0xFF000000u)
                ++n;
    return n;
}

TEST(SpriteViewer, DecodesThreePlanesAndTheCharacter)
{
    Memory mem;
    // Sets the top bit of the first byte in two planes; the top bit is the leftmost pixel. The
    // character data is laid out by column instead, with bit 0 at the top.
    mem.bytes[0x0] = 0x80;
    mem.bytes[0x800] = 0x80;
    mem.bytes[0x1800] = 0x01; // column 0 of character 0, top bit
    SpriteViewer v(nullptr, mem.source());
    ASSERT_TRUE(v.built());
    EXPECT_EQ(v.window()->windowTitle(), QStringLiteral("Sprite Viewer"));
    v.redraw();
    ASSERT_EQ(v.spriteDecoded.size(), QSize(32, 32));
    // Red and green planes: palette entry 3.
    EXPECT_EQ(v.spriteDecoded.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(nonBlack(v.spriteDecoded, QPoint(0, 0)), 0);
    // "Rotate 90" is on at first: the top-left pixel turns to the bottom-left.
    EXPECT_EQ(v.spritePicture.pixel(0, 31), 0xFFFFFFFFu);
    EXPECT_EQ(nonBlack(v.spritePicture, QPoint(0, 31)), 0);
    get<QCheckBox>(v.form(), "FlipX")->click();
    // The flips act on the rotated picture: (0, 0) has turned to (0, 31), and mirroring the
    // columns takes it to (31, 31). Flipping before the turn would put it at (0, 0).
    EXPECT_EQ(v.spritePicture.pixel(31, 31), 0xFFFFFFFFu);
    get<QCheckBox>(v.form(), "FlipY")->click();
    EXPECT_EQ(v.spritePicture.pixel(31, 0), 0xFFFFFFFFu);
    get<QCheckBox>(v.form(), "Rotate")->click();
    // With the turn off, both flips still apply to the decoded picture, so (0, 0) lands in the
    // opposite corner.
    EXPECT_EQ(v.spritePicture.pixel(31, 31), 0xFFFFFFFFu);
    // The character's first bit as a 4 x 4 block.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(v.charPicture.pixel(x, y), x < 4 && y < 4 ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
    // The shown picture is the decoded one scaled to its control.
    auto* label = get<QLabel>(v.form(), "SpriteImage");
    EXPECT_EQ(label->pixmap().size(), label->size());

    // Blue on the next sprite: number 1 starts 128 bytes on.
    mem.bytes[0x1000 + 128 + 5] = 0x01;
    typeInto(get<QLineEdit>(v.form(), "Number"), QStringLiteral("1"));
    EXPECT_EQ(v.spriteNumber, 1);
    EXPECT_EQ(v.spriteDecoded.pixel(15, 1), 0xFF0000FFu); // byte 5 = row 1, second byte, bit 0
    // The pixel of sprite 0 must be gone: its bytes lie before the start of sprite 1 in every
    // plane.
    EXPECT_EQ(nonBlack(v.spriteDecoded, QPoint(15, 1)), 0);
}

TEST(SpriteViewer, WithoutAGameThePicturesAreBlack)
{
    Memory mem;
    mem.loaded = false;
    // Gives the viewer a byte it could draw, so that the black pictures are not simply due to
    // empty memory.
    mem.bytes[0x0] = 0xFF;
    SpriteViewer v(nullptr, mem.source());
    v.redraw();
    EXPECT_EQ(nonBlack(v.spriteDecoded, QPoint(-1, -1)), 0);
    EXPECT_EQ(nonBlack(v.charPicture, QPoint(-1, -1)), 0);
}

TEST(SpriteViewer, EditsSetTheirFields)
{
    struct Case {
        const char* edit;
        QString text;
        std::function<uint32_t(const SpriteViewer&)> field;
        uint32_t expected;
    };
    // Addresses and colours are read as hex with other characters skipped, so "1 2x3" is 0x123 and
    // "12zz34" is 0x1234. Colours also get full opacity. The sizes and the character number are
    // decimal and strict: "10" is ten, and "7x" gives 0 rather than 7.
    const Case cases[] = {
        {"RedAddress", QStringLiteral("1 2x3"), [](const SpriteViewer& v) { return v.redPlane; }, 0x123},
        {"GreenAddress", QStringLiteral("ABc"), [](const SpriteViewer& v) { return v.greenPlane; }, 0xABC},
        {"BlueAddress", QStringLiteral("40"), [](const SpriteViewer& v) { return v.bluePlane; }, 0x40},
        {"GlyphAddress", QStringLiteral("2000"), [](const SpriteViewer& v) { return v.glyphAddress; },
         0x2000},
        {"ROMSize", QStringLiteral("10000"), [](const SpriteViewer& v) { return v.romSize; }, 0x10000},
        {"Edit1", QStringLiteral("10"), [](const SpriteViewer& v) { return uint32_t(v.widthBytes); }, 10},
        {"Edit2", QStringLiteral("12"), [](const SpriteViewer& v) { return uint32_t(v.height); }, 12},
        {"Edit11", QStringLiteral("7"), [](const SpriteViewer& v) { return uint32_t(v.glyphNumber); }, 7},
        {"Edit11", QStringLiteral("7x"), [](const SpriteViewer& v) { return uint32_t(v.glyphNumber); }, 0},
        {"Edit3", QStringLiteral("12zz34"), [](const SpriteViewer& v) { return v.palette[0]; }, 0xFF001234},
        {"Edit10", QStringLiteral("abcdef"), [](const SpriteViewer& v) { return v.palette[7]; }, 0xFFABCDEF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        Memory mem;
        // A new viewer for each case keeps an earlier edit from supplying the expected value.
        SpriteViewer v(nullptr, mem.source());
        typeInto(get<QLineEdit>(v.form(), c.edit), c.text);
        EXPECT_EQ(c.field(v), c.expected);
    }
    Memory mem;
    SpriteViewer v(nullptr, mem.source());
    v.setEditText(QStringLiteral("Edit3"), QStringLiteral("12zz34"));
    // One edit has to reach both the swatch and the palette entry.
    EXPECT_EQ(get<dfm::VclShape>(v.form(), "Palette1")->brushColour.rgba(), 0xFF001234u);
    v.redraw();
    // The memory is all zero, so every pixel takes palette entry 0 and any position would do for
    // the check.
    EXPECT_EQ(v.spriteDecoded.pixel(3, 3), 0xFF001234u);
}

TEST(SpriteViewer, SizesBoundTheSpriteNumberAndBadSizesKeepThePictures)
{
    Memory mem;
    mem.bytes[0x0] = 0x80;
    mem.bytes[0x800] = 0x80;
    SpriteViewer v(nullptr, mem.source());
    auto* up = get<dfm::VclUpDown>(v.form(), "UpDown1");
    v.redraw();
    EXPECT_EQ(up->max, 15); // 0x800 / (4 x 32) - 1
    // Written straight into the field and past the maximum, so that the next change of size has to
    // pull it back.
    up->position = 40;
    v.setEditText(QStringLiteral("Edit2"), QStringLiteral("16"));
    // Half the height halves the sprite to 64 bytes: 0x800 / 64 = 32 sprites, numbered 0 to 31.
    EXPECT_EQ(up->max, 31);
    EXPECT_EQ(up->position, 31);
    v.setEditText(QStringLiteral("Edit2"), QStringLiteral("32"));
    const QImage before = v.spritePicture;
    struct Case {
        const char* edit;
        const char* text;
    };
    // Values just outside the accepted ranges, 1 to 256 bytes in width and 1 to 1024 rows in
    // height, and a negative one.
    for (const Case& c : {Case{"Edit1", "0"}, Case{"Edit1", "257"}, Case{"Edit2", "0"}, Case{"Edit2", "1025"},
                          Case{"Edit1", "-3"}}) {
        SCOPED_TRACE(std::string(c.edit) + "=" + c.text);
        // The cache key changes when the label gets a new pixmap, even one with equal pixels, so
        // it tells a skipped redraw from a repeated one.
        const qint64 shown = get<QLabel>(v.form(), "SpriteImage")->pixmap().cacheKey();
        v.setEditText(QLatin1String(c.edit), QLatin1String(c.text));
        EXPECT_EQ(v.spritePicture, before);
        EXPECT_EQ(get<QLabel>(v.form(), "SpriteImage")->pixmap().cacheKey(), shown);
        // Puts the valid size back so that the next case has a single bad value. The conversion to
        // std::string makes this compare the characters and not the pointers.
        v.setEditText(QLatin1String(c.edit), QLatin1String(c.edit == std::string("Edit1") ? "4" : "32"));
    }
    v.setEditText(QStringLiteral("Edit1"), QStringLiteral("0"));
    // A width of 0 would make the sprite 0 bytes long, so the limit must become 0 without a
    // division.
    EXPECT_EQ(up->max, 0);
    // The largest sizes still draw.
    v.setEditText(QStringLiteral("Edit1"), QStringLiteral("256"));
    v.setEditText(QStringLiteral("Edit2"), QStringLiteral("1024"));
    // 256 bytes of 8 pixels each make 2048 columns.
    EXPECT_EQ(v.spriteDecoded.size(), QSize(2048, 1024));
}

TEST(SpriteViewer, PickingAPaletteColourWritesItsHexDigits)
{
    Memory mem;
    SpriteViewer v(nullptr, mem.source());
    v.window()->show();
    auto* swatch = get<dfm::VclShape>(v.form(), "Palette1");
    bool seen = false;
    // Queued before the click because the click does not return while the colour dialog is open.
    // The timer fires inside the dialog's own event loop and answers it there.
    QTimer::singleShot(0, [&seen] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        // Without an open dialog the flag stays false, and the test then fails at the check after
        // the click.
        if (!dialog)
            return;
        seen = true;
        dialog->setCurrentColor(Qt::red);
        dialog->accept();
    });
    QTest::mouseClick(swatch, Qt::LeftButton);
    ASSERT_TRUE(seen);
    // The edit gets six lower-case digits without the alpha part, while the palette entry and the
    // swatch hold the opaque colour.
    EXPECT_EQ(get<QLineEdit>(v.form(), "Edit3")->text(), QStringLiteral("ff0000"));
    EXPECT_EQ(v.palette[0], 0xFFFF0000u);
    EXPECT_EQ(swatch->brushColour.rgba(), 0xFFFF0000u);
    // Cancelling changes nothing.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    QTest::mouseClick(get<dfm::VclShape>(v.form(), "Palette2"), Qt::LeftButton);
    // Red here is the entry's starting colour, not the choice made in the first dialog.
    EXPECT_EQ(get<QLineEdit>(v.form(), "Edit4")->text(), QStringLiteral("ff0000"));
    EXPECT_EQ(v.palette[1], 0xFFFF0000u);
}

// ---------------------------------------------------------------------------------------------

struct FakeVideo {
    // What the two hooks report: whether a game is loaded, and whether the video query succeeds.
    bool loaded = true, answers = true;
    int width = 4, height = 2;
    // Kept apart from width and height so that a test can deliver fewer pixels than the size
    // promises.
    size_t pixelCount = 8;
    // Columns 0 and 1 red, 2 and 3 blue.
    std::vector<uint32_t> frame{0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF,
                                0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF};
    // Every address queried, in order, including the -1 of a size query and queries that are
    // refused.
    std::vector<int> asked;
    GraphicsSource source()
    {
        GraphicsSource s;
        s.gameLoaded = [this] { return loaded; };
        s.videoQuery = [this](int address, std::vector<uint32_t>& pixels, int& w, int& h) {
            // Noted before the refusal below, so failed queries are recorded too.
            asked.push_back(address);
            if (!answers)
                return false;
            // Address -1 asks for the screen size alone: 320 x 240 with no pixels. Any other
            // address gets the frame.
            w = address == -1 ? 320 : width;
            h = address == -1 ? 240 : height;
            pixels.assign(address == -1 ? 0 : pixelCount, 0);
            // Repeats the frame as often as needed, which lets a large pixel count work with the
            // eight colours given. The frame must not be empty, because its size is the divisor.
            for (size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = frame[i % frame.size()];
            return true;
        };
        return s;
    }
};

TEST(VideoViewer, AddressesAreLenientHex)
{
    struct Case {
        const char* edit;
        const char* button;
        QString text;
        int address;
    };
    // Characters that are not hex digits are skipped, which makes "0x10000" a harmless leading
    // zero followed by 10000. An empty edit means address 0.
    const Case cases[] = {
        {"Edit2", "SpeedButton2", QStringLiteral("1 3 c 0 0 0"), 0x13C000},
        {"Edit1", "SpeedButton1", QStringLiteral("0x10000"), 0x10000},
        {"Edit3", "SpeedButton3", QString(), 0},
        {"Edit4", "SpeedButton4", QStringLiteral("394000"), 0x394000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        FakeVideo video;
        QPointer<VideoViewer> v = new VideoViewer(nullptr, video.source());
        get<QLineEdit>(v->form(), c.edit)->setText(c.text);
        get<QToolButton>(v->form(), c.button)->click();
        // One query comes from building the viewer, which asks for the screen size, and one from
        // the click. A different count would mean extra or missed reads.
        ASSERT_EQ(video.asked.size(), 2u);
        EXPECT_EQ(video.asked[0], -1);
        EXPECT_EQ(video.asked[1], c.address);
        // The window is not closed here, so the viewer has to be deleted by hand before its source
        // goes out of scope.
        delete v.data();
    }
    FakeVideo video;
    VideoViewer v(nullptr, video.source());
    // Moving the scroll bar queries at once, without a button, and its value is the address
    // itself.
    get<QScrollBar>(v.form(), "ScrollBar1")->setValue(0x20000);
    EXPECT_EQ(video.asked.back(), 0x20000);
}

TEST(VideoViewer, TheFrameIsStretchedOverTheCheckerboard)
{
    FakeVideo video;
    VideoViewer v(nullptr, video.source());
    EXPECT_EQ(v.window()->windowTitle(), QStringLiteral("Video RAM Viewer"));
    // The screen of 320 x 240 gives pictures of half that.
    auto* label = get<QLabel>(v.form(), "Image322");
    EXPECT_EQ(label->size(), QSize(160, 120));
    get<QToolButton>(v.form(), "SpeedButton2")->click();
    // Converted to a known format so that the comparisons do not depend on how the platform stores
    // pixmaps.
    const QImage shown = label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shown.size(), QSize(160, 120));
    // Each frame pixel covers 40 x 60. Up to the centre of the second column it is red, from the
    // centre of the third blue, and the smooth stretch blends the two between.
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            const QRgb p = shown.pixel(x, y);
            ASSERT_EQ(qAlpha(p), 255);
            ASSERT_EQ(qGreen(p), 0) << x << "," << y;
            // The column centres lie at x = 20, 60, 100 and 140, so the blend runs from about 60
            // to 100. The limits 55 and 105 leave a few pixels for differences in the scaling.
            if (x < 55)
                ASSERT_EQ(p, 0xFFFF0000u) << x << "," << y;
            else if (x >= 105)
                ASSERT_EQ(p, 0xFF0000FFu) << x << "," << y;
            else
                ASSERT_NEAR(qRed(p) + qBlue(p), 255, 2) << x << "," << y;
        }
    // The sum checked above would also hold for a blend in the wrong direction, so this makes sure
    // that red fades towards the right.
    EXPECT_GT(qRed(shown.pixel(70, 30)), qRed(shown.pixel(90, 30)));

    // A half-transparent frame shows the checkerboard of 10-pixel squares through it, silver
    // where column plus row is even, white where it is odd.
    video.frame.assign(8, 0x800000FFu);
    get<QToolButton>(v.form(), "SpeedButton2")->click();
    const QImage veiled = label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            // For example, at (25, 10) the square is column 2, row 1; the sum 3 is odd, so white
            // (255) lies beneath.
            const int under = ((x / 10 + y / 10) % 2) ? 255 : 192;
            const QRgb p = veiled.pixel(x, y);
            // Alpha 0x80 lets about half of the background through: 192 leaves about 96 in red and
            // green, 255 about 127. Blue adds its own 128 to that, with 2 allowed for rounding.
            ASSERT_NEAR(qRed(p), under / 2, 2) << x << "," << y;
            ASSERT_NEAR(qGreen(p), under / 2, 2) << x << "," << y;
            ASSERT_NEAR(qBlue(p), 128 + under / 2, 2) << x << "," << y;
        }
}

TEST(VideoViewer, NoGameAFalseAnswerOrAShortListLeaveThePicture)
{
    struct Case {
        const char* what;
        bool loaded, answers;
        int width, height;
        size_t pixels;
    };
    // Each case spoils one condition. Seven pixels are one short of 4 x 2, and the 16385-wide
    // frame comes with all its pixels, so only its width can be the reason for refusal.
    const Case cases[] = {
        {"no game", false, true, 4, 2, 8},         {"false answer", true, false, 4, 2, 8},
        {"short pixel list", true, true, 4, 2, 7}, {"zero width", true, true, 0, 2, 8},
        {"too wide", true, true, 16385, 1, 16385},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeVideo video;
        VideoViewer v(nullptr, video.source());
        auto* label = get<QLabel>(v.form(), "Image321");
        // The first click runs with good values, so there is a picture to keep. The viewer sees
        // the fields changed further down because the hooks read them at each call.
        get<QToolButton>(v.form(), "SpeedButton1")->click();
        const qint64 before = label->pixmap().cacheKey();
        ASSERT_FALSE(label->pixmap().isNull());
        video.loaded = c.loaded;
        video.answers = c.answers;
        video.width = c.width;
        video.height = c.height;
        video.pixelCount = c.pixels;
        get<QToolButton>(v.form(), "SpeedButton1")->click();
        // An equal key means the label still holds the same pixmap, not a redrawn copy.
        EXPECT_EQ(label->pixmap().cacheKey(), before);
    }
    // A machine without a video board says so.
    FakeVideo none;
    // Set before the viewer is built, because its size query at that point decides the title.
    none.answers = false;
    VideoViewer v(nullptr, none.source());
    EXPECT_EQ(v.window()->windowTitle(), QStringLiteral("Video RAM Viewer - no video board"));
    // With no screen size to go by, the picture takes 640 x 480.
    EXPECT_EQ(get<QLabel>(v.form(), "Image321")->size(), QSize(640, 480));
}

TEST(VideoViewer, ClosingTheWindowDeletesTheViewer)
{
    FakeVideo video;
    // Lives on the heap because closing the window makes the viewer delete itself, which an object
    // on the stack could not survive.
    QPointer<VideoViewer> v = new VideoViewer(nullptr, video.source());
    v->window()->show();
    v->window()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The second pass catches a deletion that was queued while the first was running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(v.isNull());
}

// The demo machine as the default machine, through the main window's face to it.
struct DemoMachine {
    struct Calls final : MachineCalls {
    } calls;
    // Must stay declared before the next member, whose initialiser writes to it.
    std::string error;
    bool attached = mpu4demo::attachToHost(defaultMachine(), error) != nullptr;
    // The default machine is shared by the whole process, so the game is closed for the tests that
    // follow.
    ~DemoMachine() { defaultMachine().closeGame(); }
};

TEST(SpriteViewer, ReadsTheDemoMachinesProgram)
{
    DemoMachine demo;
    ASSERT_TRUE(demo.attached) << demo.error;
    ASSERT_TRUE(demo.calls.isGameLoaded());
    SpriteViewer v(nullptr, GraphicsSource::of(demo.calls));
    // All three planes on the program: a set bit gives palette entry 7, a clear one entry 0.
    for (const char* edit : {"RedAddress", "GreenAddress", "BlueAddress"})
        v.setEditText(QLatin1String(edit), QStringLiteral("8000"));
    ASSERT_EQ(v.spriteDecoded.size(), QSize(32, 32));
    int set = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Works out the sprite layout independently: 4 bytes per row, leftmost pixel in the
            // top bit. Pixel (10, 2) is byte 1 + 8 = 9 with mask 0x20.
            const int byte = demo.calls.peekByte(uint32_t(mpu4demo::kImageBase + x / 8 + y * 4));
            const bool on = byte & (0x80 >> (x % 8));
            set += on ? 1 : 0;
            // All three planes read the same bytes, so their bits agree and no entry between 0 and
            // 7 can occur.
            ASSERT_EQ(v.spriteDecoded.pixel(x, y), on ? SpriteViewer::kDefaultPalette[7] : 0xFF000000u)
                << x << "," << y;
        }
    // Without a set bit the loop would also accept a viewer that draws plain black.
    EXPECT_GT(set, 0) << "the program's first bytes are not all zero";
    // Addresses are the user's: ones past the machine's memory read as the machine answers them.
    const QImage before = v.spriteDecoded;
    v.setEditText(QStringLiteral("RedAddress"), QStringLiteral("fffffff0"));
    v.setEditText(QStringLiteral("GreenAddress"), QStringLiteral("fffffff0"));
    v.setEditText(QStringLiteral("BlueAddress"), QStringLiteral("fffffff0"));
    EXPECT_EQ(v.redPlane, 0xFFFFFFF0u);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The 32-bit sum wraps: from row 4 on, 0xFFFFFFF0 + 16 is address 0 again. The
            // viewer's own address arithmetic has to wrap in the same way to match.
            const int byte = demo.calls.peekByte(0xFFFFFFF0u + uint32_t(x / 8 + y * 4));
            ASSERT_EQ(v.spriteDecoded.pixel(x, y),
                      (byte & (0x80 >> (x % 8))) ? SpriteViewer::kDefaultPalette[7] : 0xFF000000u);
        }
    // Shows that the new addresses led to a redraw, so the loop did not just look at the old
    // picture.
    EXPECT_NE(v.spriteDecoded, before);
    // The MPU4 board answers no video query.
    VideoViewer video(nullptr, GraphicsSource::of(demo.calls));
    EXPECT_FALSE(video.hasVideoBoard);
    EXPECT_TRUE(video.window()->windowTitle().endsWith(QLatin1String("- no video board")));
}

} // namespace
