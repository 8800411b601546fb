/*
 * Copies typed layout entries into the part records that the renderers take. Each partFrom
 * overload fills one record and gets the shared font and caption block from partCommonFrom. The
 * setup overloads that take a layout entry are thin: they convert it and pass the record to the
 * overload of the same name that takes a record. That record is a temporary which ends with the
 * call, so nothing may hold on to a reference into it.
 */
#include "render/layoutparts.h"

#include "render/buttondraw.h"
#include "render/staticparts.h"

PartCommon partCommonFrom(const tamb::CommonProps& c)
{
    PartCommon out;
    out.present = c.present != 0;
    out.font.set = c.hasFont != 0;
    out.font.face = c.fontName;
    out.font.size = c.fontHeight;
    out.font.charset = c.fontCharset;
    out.font.colour = c.fontColour;
    out.font.style = c.fontStyle;
    // Both caption forms are copied; the flag alone tells which one counts.
    out.caption.wide = c.captionWide != 0;
    out.caption.bytes = c.caption;
    out.caption.text = c.captionW;
    return out;
}

BitmapPart partFrom(const tamb::LayoutBitmap& e)
{
    // Filled by position, so the order must follow the members of BitmapPart: stretchFilter lands
    // in filter and extraPicture in overlay.
    return {e.width,         e.height,      partCommonFrom(e.common), e.picture, e.transparent,
            e.stretchFilter, e.extraPicture};
}

BorderPart partFrom(const tamb::LayoutBorder& e)
{
    return {e.width, e.height, partCommonFrom(e.common), e.picture};
}

FramePart partFrom(const tamb::LayoutFrame& e)
{
    return {e.width, e.height, partCommonFrom(e.common), e.shape, e.style != 0};
}

CheckboxPart partFrom(const tamb::LayoutCheckbox& e)
{
    return {e.width, e.height, partCommonFrom(e.common), e.checked};
}

LabelPart partFrom(const tamb::LayoutLabel& e)
{
    LabelPart p;
    p.width = e.width;
    p.height = e.height;
    p.common = partCommonFrom(e.common);
    p.hasColour = e.hasColour;
    // The cast keeps the bit pattern: -65536 becomes 0xFFFF0000, opaque red.
    p.colour = static_cast<std::uint32_t>(e.colour);
    p.transparent = e.transparent;
    p.hasLamp = e.hasLamps;
    p.lamp = e.common.lamp1;
    return p;
}

ButtonPart partFrom(const tamb::LayoutButton& e)
{
    ButtonPart p;
    p.width = e.width;
    p.height = e.height;
    p.common = partCommonFrom(e.common);
    p.lamp1 = e.common.lamp1;
    p.lamp2 = e.common.lamp2;
    p.shape = e.shape;
    // The source names do not pair up by number: colour2 is lamp 1's, onColour2 lamp 2's.
    p.hasLamp1Colour = e.hasColour2;
    p.lamp1Colour = static_cast<std::uint32_t>(e.colour2);
    p.hasLamp2Colour = e.hasOnColour2;
    p.lamp2Colour = static_cast<std::uint32_t>(e.onColour2);
    p.hasUnlitColour = e.hasOffColourRaw;
    p.unlitColour = static_cast<std::uint32_t>(e.offColourRaw);
    p.pictures = e.graphic;
    p.lamp1Picture = e.onPicture;
    p.unlitPicture = e.offPicture;
    p.lamp2Picture = e.onPicture2;
    p.lampHalves = e.split;
    p.lamp1Mask = e.mask1;
    p.lamp2Mask = e.mask2;
    p.captionDx = e.offsetX;
    p.captionDy = e.offsetY;
    p.option15 = e.led;
    return p;
}

bool BitmapDraw::setup(BitmapDraw& d, const tamb::LayoutBitmap& e)
{
    // partFrom yields a BitmapPart, so this picks the record overload and does not call itself.
    return setup(d, partFrom(e));
}
bool BorderDraw::setup(BorderDraw& d, const tamb::LayoutBorder& e)
{
    return setup(d, partFrom(e));
}
bool FrameDraw::setup(FrameDraw& d, const tamb::LayoutFrame& e)
{
    return setup(d, partFrom(e));
}
bool CheckboxDraw::setup(CheckboxDraw& d, const tamb::LayoutCheckbox& e, const Img32* background)
{
    return setup(d, partFrom(e), background);
}
bool LabelDraw::setup(LabelDraw& d, const tamb::LayoutLabel& e, const Img32* background)
{
    return setup(d, partFrom(e), background);
}
bool ButtonDraw::setup(ButtonDraw& d, const tamb::LayoutButton& e)
{
    return setup(d, partFrom(e));
}
