#include "layout/readlayout.h"

#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tempdir.h"
#include "layout/formlayout.h"
#include "layout/layout.h"
#include "layout/tests/builders.h"
#include "layout/tests/formfixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

namespace {

using testsupport::TempDir;

// The button lines are switched once per process, before any layout is read.
const testsupport::ScopedEnv kButtonLinesOn("TAMB_LAYOUT_BUTTONS", "1");

void writeFile(const std::string& path, const tamb::Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A z20 stream with two buttons; the first one's picture holds the letters "TPF0".
tamb::Bytes twoButtonStream()
{
    tamb::Layout L;
    L.makeBlank(640, 480, 0x102030);
    tamb::Bytes picture = testz20::bmp(4, 4, 24);
    std::memcpy(picture.data() + 60, "TPF0", 4);
    for (int i = 0; i < 2; ++i) {
        tamb::RecTags t = tamb::RecTags::make(5, 10 + 100 * i, 20, 50, 30, 0);
        tamb::setTagInt(t.base, 24, 7 + i);
        if (i == 0)
            tamb::setTag(t.typeTags, 5, picture);
        L.records.push_back(*tamb::encodeRecord(t));
    }
    return L.encode();
}

tamb::Bytes withFormAfterJunk(const tamb::Bytes& form)
{
    tamb::Bytes b = {'j', 'u', 'n', 'k'};
    b.insert(b.end(), form.begin(), form.end());
    return b;
}

TEST(ReadLayout, FormComponents)
{
    LOAD_FORM_OR_SKIP(form, "layout.bin");
    TempDir dir;
    const std::string path = dir.file("game.dat");
    ASSERT_TRUE(formfixtures::writeContainer(dir.path(), path, form));
    tamb::Layout L;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(tamb::readLayout(path, L));
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("[button]"), std::string::npos);

    // Canvas: Width 0 gives 800, colour name clBtnFace; a form makes no records and no header.
    EXPECT_EQ(L.width, 800);
    EXPECT_EQ(L.height, 700);
    EXPECT_EQ(L.fillColour, 0xC0C0C0u);
    EXPECT_FALSE(L.hasBackgroundPicture);
    EXPECT_TRUE(L.records.empty());
    EXPECT_TRUE(L.headerRaw.empty());

    ASSERT_EQ(L.bitmaps.size(), 1u); // the one without "BM" is skipped
    EXPECT_EQ(L.bitmaps[0].picture, (tamb::Bytes{'B', 'M', 1, 2, 3, 4}));
    EXPECT_EQ(L.bitmaps[0].x, 5);
    EXPECT_EQ(L.bitmaps[0].height, 40);

    struct LabelCase {
        const char* caption;
        int alignment, fontHeight;
        bool bold;
        std::uint32_t colour;
    };
    const LabelCase labels[] = {
        {"Start", 1, 16, true, 0xFF0000}, // identifier alignment, -16, clRed
        {"Hold", 2, 16, false, 0},        // alignment as a string is centred
        {"Zero", 0, -13, false, 0},       // height 0 gives minus the default
    };
    ASSERT_EQ(L.labels.size(), 3u); // the empty caption is skipped
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(labels[i].caption);
        EXPECT_EQ(L.labels[i].caption, labels[i].caption);
        EXPECT_EQ(L.labels[i].alignment, labels[i].alignment);
        EXPECT_EQ(L.labels[i].fontHeight, labels[i].fontHeight);
        EXPECT_EQ(L.labels[i].fontBold, labels[i].bold);
        EXPECT_EQ(L.labels[i].fontColour, labels[i].colour);
    }
    EXPECT_EQ(L.labels[0].x, 10);
    EXPECT_EQ(L.labels[0].height, 13);

    // Hint "12x" is 12, letters only are 0; a negative or empty Hint skips the lamp.
    ASSERT_EQ(L.lamps.size(), 3u);
    EXPECT_EQ(L.lamps[0].number, 12);
    EXPECT_EQ(L.lamps[0].shape, 5);
    EXPECT_EQ(L.lamps[0].onColour, 0xFF0000u); // int 255 is red in the form's byte order
    EXPECT_EQ(L.lamps[0].fontHeight, -13);
    EXPECT_EQ(L.lamps[0].width, 20);
    EXPECT_EQ(L.lamps[0].caption, "Win");
    EXPECT_EQ(L.lamps[0].detailIndex, -1);
    EXPECT_EQ(L.lamps[1].number, 0);
    EXPECT_EQ(L.lamps[1].shape, 0); // an extended name is not in the lamp table
    const tamb::LayoutLamp& lamp2 = L.lamps[2];
    EXPECT_EQ(lamp2.number, 7);
    EXPECT_EQ(lamp2.shape, 7);
    EXPECT_EQ(lamp2.offColour, 0x000080u);
    EXPECT_EQ(lamp2.outlineWidth, 3);
    EXPECT_EQ(lamp2.roundPercent, 25);
    EXPECT_EQ(lamp2.width, 40);

    ASSERT_EQ(L.lampImages.size(), 1u);
    EXPECT_EQ(L.lampImages[0].number, 8);
    EXPECT_EQ(L.lampImages[0].onPicture, (tamb::Bytes{'B', 'M', 0x0A}));
    EXPECT_EQ(L.lampImages[0].offPicture, (tamb::Bytes{'B', 'M', 0x0B}));
    EXPECT_EQ(L.lampImages[0].setting1, -1);

    // The TLamp2 button, then the two colour buttons; the TLamp2 without a Hint adds nothing.
    ASSERT_EQ(L.buttons.size(), 3u);
    const tamb::LayoutButton& fromLamp = L.buttons[0];
    EXPECT_EQ(fromLamp.switchNumber, 5);
    EXPECT_EQ(fromLamp.key, 3);
    EXPECT_EQ(fromLamp.lamp, -1);
    EXPECT_TRUE(fromLamp.fromLamp);
    EXPECT_EQ(fromLamp.width, 40);
    EXPECT_EQ(fromLamp.x, 30);
    const tamb::LayoutButton& coin = L.buttons[1];
    EXPECT_EQ(coin.switchNumber, 26);
    EXPECT_EQ(coin.key, 0);
    EXPECT_TRUE(coin.coin);
    EXPECT_EQ(coin.lamp, 261);
    EXPECT_EQ(coin.fontHeight, -11);
    EXPECT_EQ(coin.width, 50);
    EXPECT_EQ(coin.height, 25);
    EXPECT_TRUE(coin.noPicture);
    EXPECT_EQ(coin.onColour, 0xFFFF00u);
    EXPECT_EQ(coin.caption, "Coin");
    EXPECT_EQ(coin.coinType, -1);
    const tamb::LayoutButton& plain = L.buttons[2];
    EXPECT_EQ(plain.lamp, -1);
    EXPECT_FALSE(plain.coin);
    EXPECT_FALSE(plain.noPicture);
    EXPECT_EQ(plain.onColour, 0x00FF00u);

    ASSERT_EQ(L.reels.size(), 2u); // the fancy reel without a band is skipped
    const tamb::LayoutReel& reel = L.reels[0];
    EXPECT_EQ(reel.number, 2);
    EXPECT_EQ(reel.stops, 10); // Stops 20 reads 16 pictures, of which ten exist
    ASSERT_EQ(reel.stopPictures.size(), 10u);
    EXPECT_EQ(reel.stopPictures[9], (tamb::Bytes{'B', 'M', 10}));
    EXPECT_TRUE(reel.lampsShown);
    EXPECT_EQ(reel.steps, 48);
    EXPECT_EQ(reel.lamp1, -1);
    EXPECT_EQ(reel.width, 70);
    EXPECT_EQ(reel.height, 132);
    EXPECT_EQ(reel.machineStops, 16);
    const tamb::LayoutReel& band = L.reels[1];
    EXPECT_EQ(band.stops, 16);
    EXPECT_EQ(band.steps, 200);
    EXPECT_TRUE(band.lampsShown);
    EXPECT_EQ(band.lamp2, 7);
    EXPECT_EQ(band.darkness, 50);

    ASSERT_EQ(L.sevenSegs.size(), 1u);
    EXPECT_EQ(L.sevenSegs[0].number, 4);
    EXPECT_FALSE(L.sevenSegs[0].valid);
    EXPECT_EQ(L.sevenSegs[0].thickness, 3);
    EXPECT_EQ(L.sevenSegs[0].segmentLamps[15], -2);
    EXPECT_TRUE(L.hasAlpha);
    EXPECT_EQ(L.alphaWidth, 3);
    EXPECT_TRUE(L.alphaReversed);
    EXPECT_TRUE(L.alphas.empty());
}

TEST(ReadLayout, FormCanvasColours)
{
    struct Case {
        const char* fixture;
        int width, height;
        std::uint32_t fill;
        bool picture;
    };
    const Case cases[] = {
        {"redcanvas.bin", 800, 600, 0xFF0000, false},
        {"picturecanvas.bin", 640, 480, 0xC0C0C0, true}, // a picture keeps the default colours
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        LOAD_FORM_OR_SKIP(form, c.fixture);
        const std::string path = dir.file("canvas.dat");
        ASSERT_TRUE(formfixtures::writeContainer(dir.path(), path, form));
        tamb::Layout L;
        ASSERT_TRUE(tamb::readLayout(path, L));
        EXPECT_EQ(L.width, c.width);
        EXPECT_EQ(L.height, c.height);
        EXPECT_EQ(L.fillColour, c.fill);
        EXPECT_EQ(L.hasBackgroundPicture, c.picture);
        EXPECT_EQ(L.backgroundColour, 0xF0F0F0u);
    }
}

TEST(ReadLayout, FormValueReaders)
{
    FormProps p;
    auto set = [&p](const char* name, FormValue::Kind kind, std::int32_t i, const char* text = "") {
        FormValue v;
        v.kind = kind;
        v.integer = i;
        v.text = text;
        p[name] = v;
    };
    set("Int", FormValue::Integer, 0x0000FF);
    set("Name", FormValue::Identifier, 0, "clMoneyGreen");
    set("Unknown", FormValue::Identifier, 0, "clHotLight");
    set("Str", FormValue::String, 0, "clRed");
    set("None", FormValue::None, 5);
    EXPECT_EQ(tamb::formColour(p, "Int", 1), 0xFF0000u);
    EXPECT_EQ(tamb::formColour(p, "Name", 1), 0xC0DCC0u);
    EXPECT_EQ(tamb::formColour(p, "Unknown", 1), 1u);
    EXPECT_EQ(tamb::formColour(p, "Str", 1), 1u);
    EXPECT_EQ(tamb::formColour(p, "Absent", 1), 1u);
    EXPECT_EQ(tamb::formInt(p, "None", 9), 9); // a value of no kind is absent
    EXPECT_EQ(tamb::formProperty(p, "None"), nullptr);
    EXPECT_EQ(tamb::formText(p, "Name"), "clMoneyGreen");
    EXPECT_EQ(tamb::formText(p, "Int"), "");
    set("Font.Height", FormValue::Integer, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(tamb::formFontHeight(p, 13), std::numeric_limits<std::int32_t>::max());
}

TEST(ReadLayout, PathChoice)
{
    LOAD_FORM_OR_SKIP(form, "layout.bin");
    TempDir dir;
    const tamb::Bytes z20 = twoButtonStream();
    writeFile(dir.file("components.z20"), z20);
    const std::string manifest = R"({"format": "tamb-zendry-layout", "version": 1, "size": [640, 480],
        "components": "components.z20", "graphicLcd": {"rect": [1, 2, 30, 40], "driven": "#102030"}})";
    enum Kind { Z20, Form, Fails };
    struct Case {
        const char* name;
        std::string content; // "manifest", "z20", "form", "junkform", "neither", "raw"
        Kind kind;
    };
    const Case cases[] = {
        {"lower.tzk", "manifest", Z20},    {"UPPER.TZK", "manifest", Z20}, {"mixed.Tzk", "manifest", Z20},
        {"z20.kpw", "z20", Z20},           {"form.dat", "form", Form},     {"junkform.kpw", "junkform", Form},
        {"neither.kpw", "neither", Fails}, {"raw.kpw", "raw", Fails},      {"missing.kpw", "none", Fails},
        {"bare.tzk", "z20", Fails},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        if (c.content == "manifest")
            writeText(path, manifest);
        else if (c.content == "z20")
            formfixtures::writeContainer(dir.path(), path, z20);
        else if (c.content == "form")
            formfixtures::writeContainer(dir.path(), path, form);
        else if (c.content == "junkform")
            formfixtures::writeContainer(dir.path(), path, withFormAfterJunk(form));
        else if (c.content == "neither")
            formfixtures::writeContainer(dir.path(), path, tamb::Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9});
        else if (c.content == "raw")
            writeFile(path, z20); // a bare stream is not a container
        tamb::Layout L;
        testing::internal::CaptureStderr();
        const bool ok = tamb::readLayout(path, L);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ok, c.kind != Fails);
        const bool fallback = err.find("decoded ok but z20 parse failed") != std::string::npos;
        EXPECT_EQ(fallback, c.content == "neither");
        if (fallback)
            EXPECT_NE(err.find(path), std::string::npos);
        if (c.kind == Z20) {
            EXPECT_EQ(L.records.size(), 3u);
            EXPECT_EQ(L.buttons.size(), 2u);
            // Button lines come only from the older program's containers.
            const bool package = c.content == "manifest";
            std::size_t lines = 0;
            for (std::size_t at = err.find("[button] "); at != std::string::npos;
                 at = err.find("[button] ", at + 1))
                ++lines;
            EXPECT_EQ(lines, package ? 0u : 2u);
            if (!package)
                EXPECT_NE(err.find("[button] sw=7 key=0 lamp=-1 coin=0 at 10,20 \"\""), std::string::npos);
            EXPECT_EQ(L.graphicLcd.present, package);
            if (package) {
                EXPECT_EQ(L.graphicLcd.width, 30);
                EXPECT_EQ(L.graphicLcd.drivenColour, 0xFF102030u);
            }
        } else if (c.kind == Form) {
            EXPECT_TRUE(L.records.empty());
            EXPECT_EQ(L.lamps.size(), 3u);
            EXPECT_EQ(err.find("[button]"), std::string::npos);
        }
    }
}

TEST(ReadLayout, EmptyFormAndEmptyContainer)
{
    TempDir dir;
    // A name with a NUL byte never reaches the file behind its first part.
    formfixtures::writeContainer(dir.path(), dir.file("real.kpw"), twoButtonStream());
    tamb::Layout cut;
    EXPECT_FALSE(tamb::readLayout(dir.file("real.kpw") + std::string("\0.tzk", 5), cut));
    EXPECT_FALSE(tamb::readLayout("", cut));
    EXPECT_TRUE(cut.records.empty());
    struct Case {
        const char* name;
        tamb::Bytes bytes;
    };
    const Case cases[] = {
        {"signature only", {'T', 'P', 'F', '0'}},
        {"empty container", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("x.dat");
        ASSERT_TRUE(formfixtures::writeContainer(dir.path(), path, c.bytes));
        tamb::Layout L;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(tamb::readLayout(path, L));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(L.width, 800);
        EXPECT_TRUE(L.lamps.empty());
    }
}

} // namespace
