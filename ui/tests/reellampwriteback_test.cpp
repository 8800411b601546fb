// A reel's lamp set written back into its record with the round light pictures, the edit routine
// the designer panel's reel grid and drops share, and the own layout's light sources on the glass,
// on a real main window and Cabinet.
#include "designer/panel.h"
#include "designer/placementeditor.h"
#include "machine/host/machinehost.h"
#include "render/recimages.h"
#include "render/reellamps.h"
#include "ui/cabinet/tests/glasspackage.h"
#include "ui/tests/layoutfixture.h"

#include <algorithm>
#include <cmath>

using layouttest::LayoutWindow;

namespace {

// The machine's reel position hook, which drum reels need to be drawn, for as long as a test runs.
struct ReelPositionHook {
    // Declared ahead of the saved hook, because members are initialised in declaration order and
    // the next one reads through this reference.
    MachineHost& host = defaultMachine();
    // The hook found at the start, an empty function included, so the destructor can put back
    // exactly what was there.
    std::function<int(int)> before = host.board.reels.position;
    ReelPositionHook()
    {
        host.board.reels.position = [](int) { return 0; };
    }
    // In ReelLampWindow this base comes before LayoutWindow, so it is built first and destroyed
    // last. The hook is therefore in place for the whole life of the window that draws with it.
    ~ReelPositionHook() { host.board.reels.position = before; }
};

// A shown main window with the designer panel open on an 800 x 600 layout holding one drawn reel.
struct ReelLampWindow : ReelPositionHook, LayoutWindow {
    // An index into layout.records, which the editor calls take. It is not the reel's number:
    // fancyReels and colourReelLights know the same reel as number 2.
    int reel = -1;
    // Counts calls of layoutChangedHook. Tests set it to 0 just before the step they measure.
    int rebuilds = 0;

    ReelLampWindow()
    {
        cab().newLayout(800, 600);
        w().show();
        w().openPlacement();
        cab().layout.records.push_back(rigtest::reelRecord(2, 200, 50, 80, 150));
        // The record went straight into the layout, past the editor, so the renderers have to be
        // rebuilt by hand. This runs before the counting hook goes in, so rebuilds still starts at
        // 0.
        rebuildAfterRecordChange(cab());
        reel = static_cast<int>(cab().layout.records.size()) - 1;
        // Counted after the window's own recording hook, which stays in place.
        cab().layoutChangedHook = [this, before = cab().layoutChangedHook](Cabinet* c) {
            // Counts first, then passes the call on. The lambda holds this, so a ReelLampWindow
            // must not be copied or moved once it is built.
            ++rebuilds;
            if (before)
                before(c);
        };
    }
    tamb::RecTags tags(int record)
    {
        // Decodes the record afresh on each call, so a test sees what is stored now. EXPECT is
        // used because ASSERT cannot return from a function that gives back a value.
        tamb::RecTags t;
        EXPECT_TRUE(cab().layout.records[static_cast<std::size_t>(record)].decode(t));
        return t;
    }
    reellamps::Lamps lamps(int record) { return reellamps::fromRecTags(tags(record)); }
    // Hands out a copy, so bytes taken before an edit stay as they were and can be compared with
    // the record afterwards.
    tamb::Bytes props(int record) { return cab().layout.records[static_cast<std::size_t>(record)].props; }
};

std::array<std::int32_t, 15> freeSlots()
{
    std::array<std::int32_t, 15> s{};
    // -2 marks a free slot. The 15 slots are three lights of five: 0 to 4 belong to light 0, 5 to
    // 9 to light 1 and 10 to 14 to light 2.
    s.fill(-2);
    return s;
}

tamb::Bytes typeTagBytes(const tamb::RecTags& t, int tag)
{
    // A missing tag and a tag with an empty value both come back as empty bytes, so an empty
    // result does not tell the two apart.
    const tamb::RecTagEntry* e = tamb::findTag(t.typeTags, tag);
    return e ? e->value : tamb::Bytes{};
}

} // namespace

// Takes lamps through toRecTags, encodeRecord, decode and fromRecTags. The slots must come back
// unchanged, while the unlit value comes back limited to 0 to 255.
TEST(ReelLampWriteBack, RecordReadsBackTheSameLamps)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> slots; // slot, lamp
        std::array<bool, 3> picture;            // a colour given to the light
        bool mirrored;                          // type tag 19: the reel's groups are stored turned
        int unlit, storedUnlit;
    };
    // Slots 5 and 9 are the two ends of the middle light. In the second case light 0 earns its
    // picture through lamp 3 and light 2 through its colour alone, which leaves light 1 as the one
    // that keeps its old tag.
    const Case cases[] = {
        {"lamps in the middle light only", {{5, 12}, {9, 40}}, {false, false, false}, false, 70, 70},
        {"a colour without lamps", {{0, 3}}, {false, false, true}, false, 120, 120},
        {"a mirrored reel keeps its order", {{0, 1}, {4, 5}, {11, 7}}, {false, false, false}, true, 0, 0},
        {"unlit above a byte", {}, {false, false, false}, false, 300, 255},
        {"unlit below zero", {}, {false, true, false}, false, -5, 0},
    };
    // One colour per light, all different, so a picture written to the wrong light's tag would
    // fail the comparison.
    const std::uint32_t colours[3] = {0xFFFF0000u, 0xFF00C040u, 0xFF2040FFu};
    QImage kept(2, 2, QImage::Format_RGB32);
    // A tiny picture unlike a 128 x 128 light picture, so a tag left alone can be told from one
    // that was rewritten.
    kept.fill(qRgb(1, 2, 3));
    const tamb::Bytes keptPicture = imageToBmpBytes(kept);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tamb::RecTags t = tamb::RecTags::make(3, 10, 10, 60, 90, 1);
        if (c.mirrored)
            tamb::setTagByte(t.typeTags, 19, 1);
        // Tag 58 is planted here so that its absence after the round trip shows toRecTags took it
        // out.
        tamb::setTag(t.base, 58, {0, 1, 2, 3});
        for (int tag : {15, 25, 40})
            tamb::setTag(t.typeTags, tag, keptPicture);
        reellamps::Lamps in;
        in.lamps = freeSlots();
        for (const auto& [slot, lamp] : c.slots)
            in.lamps[static_cast<std::size_t>(slot)] = lamp;
        for (std::size_t k = 0; k < 3; ++k) {
            in.colours[k] = colours[k];
            // A found colour has a picture written for its light even when all five of its slots
            // are free.
            in.colourFound[k] = c.picture[k] ? 1 : 0;
        }
        // Goes in unlimited: 300 has to be stored as 255 and -5 as 0.
        in.tag41 = c.unlit;
        reellamps::toRecTags(t, in);

        std::string why;
        const std::optional<tamb::LayoutRecord> encoded = tamb::encodeRecord(t, &why);
        ASSERT_TRUE(encoded) << why;
        tamb::RecTags back;
        ASSERT_TRUE(encoded->decode(back));
        // Tags 56 and 28 both carry the slot count, 15, and tag 57 holds one 32-bit lamp number
        // for each slot: 15 * 4 = 60 bytes.
        EXPECT_EQ(tamb::tagInt(back.base, 56, -1), 15);
        EXPECT_EQ(tamb::tagInt(back.base, 28, -1), 15);
        ASSERT_NE(tamb::findTag(back.base, 57), nullptr);
        EXPECT_EQ(tamb::findTag(back.base, 57)->value.size(), 60u);
        EXPECT_EQ(tamb::findTag(back.base, 58), nullptr) << "slot positions would move the numbers";
        EXPECT_EQ(tamb::tagInt(back.typeTags, 6, -1), 1);
        EXPECT_EQ(tamb::tagInt(back.typeTags, 7, -1), 1);
        EXPECT_EQ(tamb::tagInt(back.typeTags, 42, -1), 3);
        EXPECT_EQ(tamb::tagInt(back.typeTags, 41, -1), c.storedUnlit);

        const reellamps::Lamps out = reellamps::fromRecTags(back);
        // For the mirrored reel this also shows that writing and reading agree on the turn: lamps
        // put in slots 0, 4 and 11 are read from 0, 4 and 11 again.
        EXPECT_EQ(out.lamps, in.lamps) << "free slots stay -2, lamps stay in their slots";
        EXPECT_EQ(out.tag41, c.storedUnlit);
        // The picture tags of lights 0, 1 and 2, in that order.
        static constexpr int kTags[3] = {15, 25, 40};
        for (std::size_t k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            // Light k owns slots 5k to 5k + 4, so k = 1 looks at 5 to 9. Lamp number 0 counts as a
            // lamp; only negative values are free.
            const bool lit = std::any_of(in.lamps.begin() + static_cast<std::ptrdiff_t>(5 * k),
                                         in.lamps.begin() + static_cast<std::ptrdiff_t>(5 * k + 5),
                                         [](std::int32_t n) { return n >= 0; });
            if (lit || c.picture[k]) {
                EXPECT_EQ(typeTagBytes(back, kTags[k]), MainWindow::pictureOfColour(colours[k]));
                EXPECT_EQ(out.colours[k], colours[k]);
                EXPECT_EQ(out.colourFound[k], 1);
            } else {
                EXPECT_EQ(typeTagBytes(back, kTags[k]), keptPicture) << "a dark light keeps its tag";
            }
        }
    }
}

TEST(ReelLampWriteBack, PictureOfColourIsARoundLightBmp)
{
    // The top byte, 0x12, must not reach the picture: each pixel's alpha comes from the light's
    // shape, and only 0x345678 is the colour.
    const std::vector<std::uint8_t> bmp = MainWindow::pictureOfColour(0x12345678u);
    // 54 bytes of headers plus 128 * 128 pixels of 4 bytes: 54 + 65536 = 65590.
    ASSERT_EQ(bmp.size(), 65590u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(tamb::readLe32(bmp.data() + 2), 65590u);
    EXPECT_EQ(tamb::readLe32(bmp.data() + 10), 54u);
    EXPECT_EQ(tamb::readLeI32(bmp.data() + 18), 128);
    EXPECT_EQ(tamb::readLeI32(bmp.data() + 22), 128) << "a positive height: rows stored bottom-up";
    EXPECT_EQ(tamb::readLe16(bmp.data() + 28), 32);
    EXPECT_EQ(tamb::readLe32(bmp.data() + 30), 0u);
    // The first stored pixel is the bottom-left corner: the colour's blue, green, red and the
    // corner alpha.
    EXPECT_EQ((std::vector<std::uint8_t>(bmp.begin() + 54, bmp.begin() + 58)),
              (std::vector<std::uint8_t>{0x78, 0x56, 0x34, 140}));

    const QImage back = imageFromBmpBytes(bmp);
    ASSERT_EQ(back.size(), QSize(128, 128));
    ASSERT_TRUE(back.hasAlphaChannel()) << "a light without an opaque pixel keeps its alpha";
    const struct {
        const char* name;
        // With an even width the middle lies between pixels 63 and 64, so both must show the peak
        // alpha of 245. The four corners must agree at 140.
        int x, y, alpha;
    } points[] = {
        {"centre", 64, 64, 245},    {"centre, up left", 63, 63, 245}, {"top left", 0, 0, 140},
        {"top right", 127, 0, 140}, {"bottom left", 0, 127, 140},     {"bottom right", 127, 127, 140},
    };
    for (const auto& p : points) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(qAlpha(back.pixel(p.x, p.y)), p.alpha);
        // The mask drops the alpha: the colour is the same at the centre and in the corners, and
        // only the alpha fades.
        EXPECT_EQ(back.pixel(p.x, p.y) & 0xFFFFFFu, 0x345678u);
    }
    // Halfway out along a row the light is dimmer than at the centre and brighter than the corner.
    const int mid = qAlpha(back.pixel(96, 64));
    EXPECT_LT(mid, 245);
    EXPECT_GT(mid, 140);
}

TEST(ReelLampWriteBack, EditWritesOnlyWhatChanged)
{
    ReelLampWindow f;
    placement::Editor e = f.w().makePlacementEditor();
    e.setReelLamp(f.reel, 7, 12);
    ASSERT_EQ(f.lamps(f.reel).lamps[7], 12);

    // Setting up lamp 12 in slot 7 was an edit too, so the count starts again here.
    f.rebuilds = 0;
    bool called = false;
    EXPECT_TRUE(f.w().editReelLamps(f.reel, [&called](reellamps::Lamps& l) {
        called = true;
        // The lamp moves from slot 7, light 1, to slot 2, light 0. Both changes sit in one
        // callback and must cost a single rebuild.
        l.lamps[7] = -2;
        l.lamps[2] = 12;
        return true;
    }));
    EXPECT_TRUE(called);
    const reellamps::Lamps moved = f.lamps(f.reel);
    EXPECT_EQ(moved.lamps[2], 12);
    EXPECT_EQ(moved.lamps[7], -2);
    EXPECT_EQ(f.rebuilds, 1) << "one rebuild for one edit";
    EXPECT_EQ(typeTagBytes(f.tags(f.reel), 15), MainWindow::pictureOfColour(moved.colours[0]))
        << "light 0 now has a lamp and its picture";

    // A change that reports none writes nothing and rebuilds nothing, though it was asked.
    const tamb::Bytes before = f.props(f.reel);
    const auto renderers = f.cab().fancyReels.size() + f.cab().reelSlots.size();
    ASSERT_EQ(f.cab().fancyReels.size(), 1u);
    // A rebuild could leave the same number of renderers, so the address of the first one is kept
    // as well.
    const void* firstRenderer = f.cab().fancyReels[0].draw.get();
    ASSERT_NE(firstRenderer, nullptr);
    called = false;
    EXPECT_FALSE(f.w().editReelLamps(f.reel, [&called](reellamps::Lamps& l) {
        called = true;
        l.lamps[0] = 99; // an edit the routine then disowns
        return false;
    }));
    EXPECT_TRUE(called);
    EXPECT_EQ(f.props(f.reel), before);
    EXPECT_EQ(f.rebuilds, 1);
    EXPECT_EQ(f.cab().fancyReels.size() + f.cab().reelSlots.size(), renderers);
    EXPECT_EQ(f.cab().fancyReels[0].draw.get(), firstRenderer) << "the renderers were not rebuilt";

    // Records that name no reel: past either end, and a lamp.
    f.cab().layout.records.push_back(layouttest::boxRecord(4, 10, 10, 17, 17, 3));
    // The lamp is now the last record, so lamp is a valid index of the wrong kind and lamp + 1 is
    // the first index past the end.
    const int lamp = static_cast<int>(f.cab().layout.records.size()) - 1;
    auto allProps = [&f] {
        std::vector<tamb::Bytes> out;
        for (const tamb::LayoutRecord& r : f.cab().layout.records)
            out.push_back(r.props);
        return out;
    };
    const std::vector<tamb::Bytes> records = allProps();
    for (int index : {-1, lamp, lamp + 1}) {
        SCOPED_TRACE(index);
        called = false;
        // The callback would report a change, so an index wrongly let through would also show up
        // in the stored records and the rebuild count.
        EXPECT_FALSE(f.w().editReelLamps(index, [&called](reellamps::Lamps&) {
            called = true;
            return true;
        }));
        EXPECT_FALSE(called);
    }
    EXPECT_EQ(allProps(), records);
    EXPECT_EQ(f.rebuilds, 1);
}

TEST(ReelLampWriteBack, EditIsAStepOnlyWhileThePanelShows)
{
    for (const bool visible : {true, false}) {
        SCOPED_TRACE(visible);
        ReelLampWindow f;
        // Empties the undo list, so the size checked below counts the steps of this edit alone.
        f.w().resetPlacementUndo();
        // Replaces the answer to whether the panel shows; the edit itself must go through either
        // way, and only the undo step depends on it.
        f.w().designer.panelVisible = [visible] { return visible; };
        f.w().editReelLamps(f.reel, [](reellamps::Lamps& l) {
            l.lamps[3] = 8;
            return true;
        });
        ASSERT_EQ(f.lamps(f.reel).lamps[3], 8);
        EXPECT_EQ(f.w().undoStates.size(), visible ? 1u : 0u);
        if (!visible)
            continue;
        f.w().makePlacementEditor().undo();
        EXPECT_EQ(f.lamps(f.reel).lamps[3], -2) << "the step brings the reel back";
    }
}

TEST(ReelLampWriteBack, ReelCallbacksEditThroughTheRecord)
{
    ReelLampWindow f;
    placement::Editor e = f.w().makePlacementEditor();
    const tamb::Bytes dark = f.props(f.reel);
    // Lights run from 0 to 2, so 3 is refused, and reel + 1 in the next call is past the last
    // record.
    e.setReelLightColour(f.reel, 3, 0x00FF00);
    e.setReelLightColour(f.reel + 1, 1, 0x00FF00);
    EXPECT_EQ(f.props(f.reel), dark) << "no fourth light, no such record";
    EXPECT_EQ(f.rebuilds, 0);

    e.setReelLightColour(f.reel, 1, 0x00FF00);
    EXPECT_EQ(typeTagBytes(f.tags(f.reel), 25), MainWindow::pictureOfColour(0x00FF00))
        << "a picture without any lamp in slots 5 to 9";
    EXPECT_EQ(e.reel(f.reel).colours[1], 0x00FF00);
    EXPECT_TRUE(typeTagBytes(f.tags(f.reel), 15).empty());
    EXPECT_TRUE(typeTagBytes(f.tags(f.reel), 40).empty());

    // The rows build on each other. 300 is stored as 255, so 255 in the second row changes nothing
    // and causes no rebuild; -5 and 90 each change the stored value once.
    const struct {
        int value, stored, rebuilds;
    } unlit[] = {{300, 255, 1}, {255, 255, 0}, {-5, 0, 1}, {90, 90, 1}};
    for (const auto& u : unlit) {
        SCOPED_TRACE(u.value);
        f.rebuilds = 0;
        e.setReelUnlit(f.reel, u.value, false);
        EXPECT_EQ(tamb::tagInt(f.tags(f.reel).typeTags, 41, -1), u.stored);
        EXPECT_EQ(e.reel(f.reel).unlit, u.stored);
        EXPECT_EQ(f.rebuilds, u.rebuilds) << "a value that stores as the present one is no edit";
    }
}

TEST(ReelLampWriteBack, BoardColourSwitchesTheOwnLayoutsList)
{
    ReelLampWindow f;
    placement::Editor e = f.w().makePlacementEditor();
    int edited = 0;
    f.cab().layoutEditedHook = [&edited] { ++edited; };
    e.setReelBoardColour(f.reel, 1, true);
    EXPECT_TRUE(f.cab().nativeLayout.colourReelLights.empty()) << "an older layout has no such list";
    // From here the layout counts as the window's own; the same call that did nothing above now
    // fills the list.
    f.cab().nativeLayoutActive = true;
    e.setReelBoardColour(f.reel, 3, true);
    e.setReelBoardColour(f.reel + 1, 1, true);
    EXPECT_TRUE(f.cab().nativeLayout.colourReelLights.empty());
    EXPECT_EQ(edited, 0);

    e.setReelBoardColour(f.reel, 1, true);
    // The repeated call neither adds a second pair nor reports an edit, so edited is 1 after both.
    e.setReelBoardColour(f.reel, 1, true);
    ASSERT_EQ(f.cab().nativeLayout.colourReelLights.size(), 1u) << "the pair once";
    // The list stores the reel's number, 2, and not its record index.
    EXPECT_EQ(f.cab().nativeLayout.colourReelLights[0].reel, 2);
    EXPECT_EQ(f.cab().nativeLayout.colourReelLights[0].light, 1);
    EXPECT_EQ(edited, 1);
    EXPECT_TRUE(e.reel(f.reel).boardColour[1]);

    // Off removes every equal pair and sends the drawn reel's lamps of that light back to white.
    f.cab().nativeLayout.colourReelLights.push_back({2, 1});
    ASSERT_EQ(f.cab().fancyReels.size(), 1u);
    // The checks at the end skip reels with another number; without this one they could pass
    // having looked at nothing.
    ASSERT_EQ(f.cab().fancyReels[0].number, 2);
    for (FancyReelEntry& r : f.cab().fancyReels) {
        // Values that the switch must visibly replace: lit states, and a green tint on every slot.
        r.lampStates.fill(1);
        r.lampTints.fill(0x00FF00);
    }
    e.setReelBoardColour(f.reel, 1, false);
    EXPECT_TRUE(f.cab().nativeLayout.colourReelLights.empty());
    EXPECT_EQ(edited, 2);
    EXPECT_FALSE(e.reel(f.reel).boardColour[1]);
    for (const FancyReelEntry& r : f.cab().fancyReels) {
        if (r.number != 2)
            continue;
        for (int k = 0; k < 15; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(r.lampStates[static_cast<std::size_t>(k)], -1) << "looked up again";
            // Light 1 covers slots 5 to 9, so only those five turn white. The other ten keep the
            // green, though the states of all 15 are reset.
            EXPECT_EQ(r.lampTints[static_cast<std::size_t>(k)], k >= 5 && k < 10 ? 0xFFFFFF : 0x00FF00);
        }
    }
}

namespace {

// The main window with an own layout whose glass rectangle starts at (100, 50) and is half as wide
// as its 40 x 20 art, so the glass takes two art pixels for each layout unit.
struct GlassWindow : LayoutWindow {
    glasstest::GlassPackage pkg;

    GlassWindow()
    {
        cab().newLayout(400, 300);
        // 20 x 10 layout units against 40 x 20 art pixels gives a scale of two: a layout point (x,
        // y) lands on the glass at ((x - 100) * 2, (y - 50) * 2).
        pkg.native.glassRect = QRect(100, 50, 20, 10);
        // Starts without light sources, so the tests can count and index just those they add.
        pkg.native.lamps.clear();
        cab().nativeLayoutActive = true;
        cab().nativeLayout = pkg.native;
        // Keeps what the build writes to stderr out of the test output; the text is dropped.
        testing::internal::CaptureStderr();
        cab().glass.build(cab().nativeLayout, QSize(400, 300));
        testing::internal::GetCapturedStderr();
        w().show();
        w().openPlacement();
    }
    NativeLampLight light(double x, double y, double spread) const
    {
        NativeLampLight l;
        l.output = 9;
        l.x = x;
        l.y = y;
        l.spread = spread;
        return l;
    }
};

} // namespace

TEST(PlacementLights, LightLandsOnTheGlassScaled)
{
    GlassWindow f;
    ASSERT_TRUE(f.cab().glass.glassBuilt);
    struct Case {
        const char* name;
        double lampBrightness, lampSpread;
        double brightness;
        double x, y, spread, glassBrightness;
    };
    // Position: (110 - 100) * 2 = 20 and (60 - 50) * 2 = 20. Spread: 22 * 2 = 44, and with the
    // layout's factor 22 * 1.5 * 2 = 66. Brightness is the product of both settings: 0.5 * 0.8 =
    // 0.4.
    const Case cases[] = {
        {"plain", 1.0, 1.0, 1.0, 20, 20, 44, 1.0},
        {"the layout's lamp settings", 0.5, 1.5, 0.8, 20, 20, 66, 0.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.cab().nativeLayout.lampBrightness = c.lampBrightness;
        f.cab().nativeLayout.lampSpread = c.lampSpread;
        NativeLampLight l = f.light(110, 60, 22);
        l.brightness = c.brightness;
        l.fill = 0.3;
        l.colour = 0xFF102030u;
        l.domain = 4;
        l.filter = 2;
        const glow::Lamp g = lampLightToGlass(f.cab(), l);
        EXPECT_EQ(g.number, 9);
        EXPECT_DOUBLE_EQ(g.x, c.x);
        EXPECT_DOUBLE_EQ(g.y, c.y);
        EXPECT_DOUBLE_EQ(g.spread, c.spread);
        EXPECT_DOUBLE_EQ(g.brightness, c.glassBrightness);
        // Fill, colour, domain and filter pass through as they are; position and spread are
        // scaled, and brightness takes the layout's factor.
        EXPECT_EQ(g.fill, 0.3);
        EXPECT_EQ(g.colour, 0xFF102030u);
        EXPECT_EQ(g.domain, 4);
        EXPECT_EQ(g.filter, 2);
    }
}

TEST(PlacementLights, EditedSourceLightsTheGlassWhereItSits)
{
    GlassWindow f;
    f.w().placeDrop(QStringLiteral("lamp:5"), QPoint(105, 52));
    f.w().placeDrop(QStringLiteral("lamp:6"), QPoint(110, 60));
    ASSERT_EQ(f.cab().nativeLayout.lamps.size(), 2u);
    // A reference, so the checks after setSource see the glass lights as edited and not as they
    // were after the drops.
    const std::vector<glow::LampLight>& glass = f.cab().glass.glassLighting.lamps;
    ASSERT_EQ(glass.size(), 2u) << "each drop adds one glass light";
    EXPECT_EQ(glass[1].number, 6);
    EXPECT_DOUBLE_EQ(glass[1].x, 20);
    EXPECT_DOUBLE_EQ(glass[1].y, 20);
    EXPECT_DOUBLE_EQ(glass[1].spread, 44);
    // The index of the light dropped last.
    EXPECT_EQ(f.cab().draggedLight, 1);

    placement::Editor e = f.w().makePlacementEditor();
    // The drops may have left steps of their own, so later counts are taken relative to this one.
    const std::size_t steps = f.w().undoStates.size();
    placement::Editor::Source s = e.source(0);
    ASSERT_TRUE(s.valid);
    s.output = 7;
    // On the glass this becomes (115 - 100) * 2 = 30 and (55 - 50) * 2 = 10, and the spread of 10
    // becomes 20.
    s.x = 115;
    s.y = 55;
    s.spread = 10;
    // Given without alpha; setSource stores it opaque, as 0xFF0000FF, in the layout and on the
    // glass.
    s.colour = 0x0000FF;
    e.setSource(0, s);
    ASSERT_EQ(glass.size(), 2u);
    EXPECT_EQ(glass[0].number, 7);
    EXPECT_DOUBLE_EQ(glass[0].x, 30);
    EXPECT_DOUBLE_EQ(glass[0].y, 10);
    EXPECT_DOUBLE_EQ(glass[0].spread, 20);
    EXPECT_EQ(glass[0].colour, 0xFF0000FFu);
    EXPECT_EQ(glass[1].number, 6) << "the other light stays";
    EXPECT_EQ(f.cab().nativeLayout.lamps[0].colour, 0xFF0000FFu);
    EXPECT_EQ(f.w().undoStates.size(), steps + 1);

    // Two lights exist, so 2 is the first index past the end.
    e.setSource(2, s);
    e.setSource(-1, s);
    EXPECT_EQ(f.cab().nativeLayout.lamps.size(), 2u);
    EXPECT_EQ(f.w().undoStates.size(), steps + 1) << "no such light, no step";
}
