// The layout document's typed entries reach the renderers field by field.
#include "render/buttondraw.h"
#include "render/layoutparts.h"
#include "render/staticparts.h"

#include <gtest/gtest.h>

namespace {

// Fills both captions with different text and gives the two lamps different numbers, so a test can
// see which source field was taken.
tamb::CommonProps common()
{
    tamb::CommonProps c;
    c.present = 1;
    c.hasFont = 1;
    c.fontName = "Arial";
    c.fontHeight = 12;
    c.fontCharset = 0;
    c.fontColour = static_cast<std::int32_t>(0xFF000012u);
    c.fontStyle = 3;
    c.captionWide = 1;
    c.caption = "narrow";
    c.captionW = u"wide";
    c.lamp1 = 17;
    c.lamp2 = 23;
    return c;
}

TEST(LayoutParts, CommonFontAndCaption)
{
    const PartCommon p = partCommonFrom(common());
    EXPECT_TRUE(p.present);
    EXPECT_TRUE(p.font.set);
    EXPECT_EQ(p.font.face, "Arial");
    EXPECT_EQ(p.font.size, 12);
    EXPECT_EQ(p.font.charset, 0);
    EXPECT_EQ(p.font.colour, static_cast<std::int32_t>(0xFF000012u));
    EXPECT_EQ(p.font.style, 3);
    EXPECT_EQ(layoutTextToWide(p.caption), u"wide");
    tamb::CommonProps n = common();
    // The wide text is still filled in here, so the flag decides which caption is used, not
    // whether one of them is empty.
    n.captionWide = 0;
    EXPECT_EQ(layoutTextToWide(partCommonFrom(n).caption), u"narrow");
    EXPECT_FALSE(partCommonFrom(tamb::CommonProps{}).present);
}

TEST(LayoutParts, StaticEntries)
{
    tamb::LayoutBitmap bm;
    bm.width = 4;
    bm.height = 5;
    bm.common = common();
    // These bytes are no real picture. The conversion just carries them over, and decoding is left
    // to the renderers.
    bm.picture = {1, 2};
    bm.transparent = true;
    bm.stretchFilter = 6;
    bm.extraPicture = {3};
    const BitmapPart b = partFrom(bm);
    EXPECT_EQ(b.width, 4);
    EXPECT_EQ(b.height, 5);
    EXPECT_EQ(b.picture, (PictureBytes{1, 2}));
    EXPECT_TRUE(b.transparent);
    EXPECT_EQ(b.filter, 6);
    EXPECT_EQ(b.overlay, (PictureBytes{3}));

    tamb::LayoutFrame fr;
    fr.shape = 3;
    fr.style = 1;
    EXPECT_TRUE(partFrom(fr).raised);
    EXPECT_EQ(partFrom(fr).shape, 3);
    tamb::LayoutCheckbox cb;
    cb.checked = true;
    EXPECT_TRUE(partFrom(cb).ticked);
    tamb::LayoutBorder bo;
    bo.picture = {9};
    EXPECT_EQ(partFrom(bo).picture, (PictureBytes{9}));

    tamb::LayoutLabel lb;
    lb.common = common();
    lb.colour = 0x11223344;
    lb.hasColour = true;
    lb.transparent = false;
    lb.hasLamps = true;
    const LabelPart l = partFrom(lb);
    EXPECT_EQ(l.colour, 0x11223344u);
    EXPECT_TRUE(l.hasColour);
    EXPECT_FALSE(l.transparent);
    EXPECT_TRUE(l.hasLamp);
    // The lamp number comes from lamp1 of the common part; the label entry itself adds the
    // hasLamps flag.
    EXPECT_EQ(l.lamp, 17);
}

TEST(LayoutParts, ButtonEntry)
{
    tamb::LayoutButton e;
    e.width = 40;
    e.height = 20;
    e.common = common();
    e.shape = 4;
    // The names on the two sides do not line up: colour2 becomes lamp1Colour, onColour2 becomes
    // lamp2Colour and offColourRaw becomes unlitColour. The values 1, 2 and 3 would expose a
    // mix-up, and each colour needs its own has flag.
    e.colour2 = 0x01, e.hasColour2 = true;
    e.onColour2 = 0x02, e.hasOnColour2 = true;
    e.offColourRaw = 0x03, e.hasOffColourRaw = true;
    e.graphic = true;
    // Every picture and mask holds a different single byte, so swapping two of them in the
    // conversion fails a check below.
    e.onPicture = {5};
    e.offPicture = {6};
    e.onPicture2 = {7};
    e.split = true;
    e.mask1 = {11};
    e.mask2 = {12};
    e.offsetX = 13;
    e.offsetY = 14;
    e.led = true;
    const ButtonPart p = partFrom(e);
    EXPECT_EQ(p.lamp1, 17);
    EXPECT_EQ(p.lamp2, 23);
    EXPECT_EQ(p.shape, 4);
    EXPECT_TRUE(p.hasLamp1Colour && p.hasLamp2Colour && p.hasUnlitColour);
    EXPECT_EQ(p.lamp1Colour, 1u);
    EXPECT_EQ(p.lamp2Colour, 2u);
    EXPECT_EQ(p.unlitColour, 3u);
    EXPECT_TRUE(p.pictures);
    EXPECT_EQ(p.lamp1Picture, (PictureBytes{5}));
    EXPECT_EQ(p.unlitPicture, (PictureBytes{6}));
    EXPECT_EQ(p.lamp2Picture, (PictureBytes{7}));
    EXPECT_TRUE(p.lampHalves);
    EXPECT_EQ(p.lamp1Mask, (PictureBytes{11}));
    EXPECT_EQ(p.lamp2Mask, (PictureBytes{12}));
    EXPECT_EQ(p.captionDx, 13);
    EXPECT_EQ(p.captionDy, 14);
    EXPECT_TRUE(p.option15);

    ButtonDraw d;
    // The one-byte pictures cannot be decoded, yet setup succeeds: an unreadable picture does not
    // make the button fail.
    EXPECT_TRUE(ButtonDraw::setup(d, e));
    EXPECT_EQ(d.lamp1, 17);
    // A button that a lamp record made has no common part of its own: not drawn here.
    tamb::LayoutButton fromLamp;
    fromLamp.fromLamp = true;
    // A valid size is given so that the expected failure cannot be put down to the dimensions.
    fromLamp.width = fromLamp.height = 10;
    EXPECT_FALSE(ButtonDraw::setup(d, fromLamp));
}

} // namespace
