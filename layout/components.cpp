// Typed entries of one walked record: each field read from the record's base (B n) and type
// (T n) tags with its default.
#include "layout/components.h"

#include "layout/layout.h"

#include <algorithm>

namespace tamb {

namespace {

// What the decoders share for one record. It holds references to the caller's layout and tag maps,
// so it must not outlive the decodeComponent call. It is filled by position there, so a new or
// moved field needs the same change in that initialiser.
struct Ctx {
    Layout& L;
    int index;
    std::uint32_t type;
    const TagMap& b;
    const TagMap& t;
    std::int32_t number, x, y, width, height;
};

// Low three bytes of a colour tag as 0xRRGGBB.
std::uint32_t colour24(const TagMap& m, int tag, std::uint32_t absent)
{
    // A value shorter than four bytes counts as absent, because readLe32 takes four.
    const TagValue* v = m.find(tag);
    if (!v || v->size < 4)
        return absent;
    return readLe32(v->data) & 0xFFFFFF;
}

// As colour24, but a system colour (0xFF000000 to 0xFF0000FF) gives the system default.
std::uint32_t colour24Sys(const TagMap& m, int tag, std::uint32_t systemDefault, std::uint32_t absent)
{
    const TagValue* v = m.find(tag);
    if (!v || v->size < 4)
        return absent;
    std::uint32_t c = readLe32(v->data);
    // Tested before the mask, since the top byte is what tells the two apart: 0xFF000005 gives the
    // system default, while 0x00000005 stays the colour 0x000005.
    if (c >= 0xFF000000u && c <= 0xFF0000FFu)
        return systemDefault;
    return c & 0xFFFFFF;
}

// Keeps all four bytes, alpha included, unlike colour24. The casts through a signed integer leave
// the bits as they are.
std::uint32_t colour32(const TagMap& m, int tag, std::uint32_t fallback)
{
    return static_cast<std::uint32_t>(tagIntOr(m, tag, static_cast<std::int32_t>(fallback)));
}

bool flag(const TagMap& m, int tag, bool fallback = false)
{
    return tagFlagOr(m, tag, fallback);
}

// A type flag that a base tag stands in for when the type tag is absent.
bool flagOr(const TagMap& t, int typeTag, const TagMap& b, int baseTag, bool fallback)
{
    // Presence decides, not value: a type tag that says false still wins over a base tag that says
    // true. The fallback matters only when the type tag is absent.
    if (hasTag(t, typeTag))
        return flag(t, typeTag);
    return flag(b, baseTag, fallback);
}

std::string captionUtf8(const TagMap& b)
{
    // The wide caption wins over the Latin-1 one whenever B 63 is present, even if it has no text.
    if (hasTag(b, 63))
        return tagWideTextUtf8(b, 63);
    return tagLatin1Text(b, 40);
}

// A tag that is present with no bytes counts as no picture, just like a missing tag.
bool pictureEmpty(const TagMap& m, int tag)
{
    const TagValue* v = m.find(tag);
    return !v || v->size == 0;
}

// Coin, effect and inhibit of a button.
void readButtonProps(const TagMap& b, LayoutButton& out)
{
    // The tags are applied from weakest to strongest: B 25 sets coin, B 26 may set coin, effect
    // and coinType, then B 73 replaces coinType and B 72 replaces effect. Moving the later reads
    // up would let B 26 overwrite them.
    out.coin = tagByteOr(b, 25, 0) != 0;
    const bool has26 = hasTag(b, 26), has73 = hasTag(b, 73);
    if (has26) {
        std::int32_t v = tagIntOr(b, 26, 0);
        // Some codes stand for a combination. 68 gives coin, effect 5 and coinType 71, while 70 to
        // 72 become coinType 67 to 69 and leave coin as B 25 set it. Any other code is taken as
        // the coinType itself.
        switch (v) {
        case 67: out.coin = true, out.effect = 1, out.coinType = 71; break;
        case 68: out.coin = true, out.effect = 5, out.coinType = 71; break;
        case 69: out.coin = true, out.effect = 6, out.coinType = 71; break;
        case 70: out.coinType = 67; break;
        case 71: out.coinType = 68; break;
        case 72: out.coinType = 69; break;
        case 73: out.coin = true, out.effect = 3, out.coinType = 71; break;
        case 74: out.coin = true, out.effect = 4, out.coinType = 71; break;
        default: out.coinType = v; break;
        }
    }
    if (has73)
        out.coinType = tagIntOr(b, 73, 0);
    // Reached with coin set by B 25 alone; a coin button with neither B 26 nor B 73 gets type 71.
    if (out.coin && !has26 && !has73)
        out.coinType = 71;
    if (hasTag(b, 72))
        out.effect = tagIntOr(b, 72, 0);
    out.lock = tagByteOr(b, 41, 0) != 0;
    out.inhibit = tagIntOr(b, 74, -1);
    out.buttonNumber = tagIntOr(b, 24, 0);
}

// Makes a full LampDetail for each lamp record, then a simpler entry in either lamps or lampImages
// that points back to it by index, and also a button if the record asks for one.
void decodeLamp(Ctx& c)
{
    // Tag numbers of the twelve lamp slots, in parallel: slot 0 has its picture in T 1, its mask
    // in T 17 and its colour in T 4. The three tables must keep the same slot order.
    static constexpr int kPictures[12] = {1, 2, 15, 16, 54, 55, 56, 57, 70, 71, 72, 73};
    static constexpr int kMasks[12] = {17, 18, 19, 20, 58, 59, 60, 61, 74, 75, 76, 77};
    static constexpr int kColours[12] = {4, 5, 21, 22, 50, 51, 52, 53, 66, 67, 68, 69};
    static constexpr int kWide[8] = {38, 39, 40, 41, 82, 83, 84, 85};
    static constexpr int kNarrow[4] = {27, 28, 31, 32};
    static constexpr int kFonts[8] = {25, 26, 29, 30, 78, 79, 80, 81};
    const TagMap &b = c.b, &t = c.t;

    LampDetail d;
    d.number = c.number, d.x = c.x, d.y = c.y, d.width = c.width, d.height = c.height;
    d.recordIndex = c.index;
    readLampSlots(b, 12, d.lampNumbers.data(), -2);
    d.assignedCount = tagIntOr(b, 28, 0);
    for (int i = 0; i < 12; ++i) {
        // Assigned only when the tag is there, so an absent colour keeps the value LampDetail
        // starts with.
        if (hasTag(t, kColours[i]))
            d.colour[i] = tagIntOr(t, kColours[i], 0);
        d.onPicture[i] = tagBytes(t, kPictures[i]);
        d.maskPicture[i] = tagBytes(t, kMasks[i]);
        d.multiplyMask[i] = i < 4;
    }
    // Kept beside the colour because a stored 0 and a missing tag both read as 0 below.
    d.hasOffColour = hasTag(t, 6);
    d.offColour = tagIntOr(t, 6, 0);
    d.outlineColour = tagIntOr(t, 37, static_cast<std::int32_t>(0xFF000000u));
    d.offPicture = tagBytes(t, 3);
    d.overlayPicture = tagBytes(t, 90);
    d.pictureMode = flag(t, 7, false);
    d.outline = flag(t, 8, true);
    d.transparent = flag(t, 9, false);
    d.shape = tagIntOr(t, 10, 0);
    d.vertices = tagIntOr(t, 11, 6);
    d.roundness = tagIntOr(t, 12, 10);
    d.angle = tagIntOr(t, 13, 90);
    d.starDepth = tagIntOr(t, 14, 0);
    d.captionDx = tagIntOr(t, 33, 0);
    d.captionDy = tagIntOr(t, 34, 0);
    d.clickAll = flag(t, 35);
    d.ledInputs = flag(t, 36);
    d.pieSize = tagIntOr(t, 106, 120);
    d.pieStart = tagIntOr(t, 107, 0);
    d.mixMode = flag(t, 105);
    d.keepProportions = flag(t, 108);
    d.layered = flag(t, 23);
    for (int i = 0; i < 8; ++i) {
        // The wide text comes first. The narrow one is used only when the wide tag is absent, and
        // only for the first four texts, as kNarrow has four entries; the i < 4 test must
        // therefore stand before the kNarrow lookup.
        d.texts[i] = tagText(t, kWide[i], 0);
        if (i < 4 && !hasTag(t, kWide[i]) && hasTag(t, kNarrow[i]))
            d.texts[i] = tagText(t, kNarrow[i], 1);
        d.fonts[i] = tagFontBlock(t, kFonts[i]);
    }
    d.caption = hasTag(b, 63) ? tagText(b, 63, 0) : tagText(b, 40, 1);
    d.font = tagFontBlock(b, 39);
    c.L.lampDetails.push_back(std::move(d));
    // Taken after the push, so it is the position of the entry just added. An index stays good
    // when the vector grows, where a pointer would not.
    const std::int32_t detailIndex = static_cast<std::int32_t>(c.L.lampDetails.size() - 1);

    // Only T 1 and T 3 choose the list. Pictures in the other slots are held by the detail entry
    // alone and do not make this an image lamp.
    if (pictureEmpty(t, 1) && pictureEmpty(t, 3)) {
        LayoutLamp l;
        l.number = c.number, l.x = c.x, l.y = c.y, l.width = c.width, l.height = c.height;
        // The drawn lamp has defaults of its own: without T 10 the shape is 2 here but 0 in the
        // detail entry, and without T 12 the roundness is 25 here but 10 there.
        l.shape = tagIntOr(t, 10, 2);
        l.roundPercent = tagIntOr(t, 12, 25);
        l.onColour = colour24Sys(t, 4, 0xFFFF00, 0xFFFF00);
        l.offColour = colour24Sys(t, 6, 0xC0C0C0, 0xC0C0C0);
        // The lamp's own font T 25 is preferred; the component font B 39 stands in when it is
        // absent.
        if (hasTag(t, 25))
            readFontInto(t, 25, l.fontHeight, l.fontBold, l.fontColour, l.fontName);
        else
            readFontInto(b, 39, l.fontHeight, l.fontBold, l.fontColour, l.fontName);
        // Order of preference is the wide base caption, then the first wide lamp text, then the
        // Latin-1 caption.
        if (hasTag(b, 63))
            l.caption = tagWideTextUtf8(b, 63);
        else if (hasTag(t, 38))
            l.caption = tagWideTextUtf8(t, 38);
        else
            l.caption = tagLatin1Text(b, 40);
        // Copies the flag as it stands now. decodeBackground sets it, so a background record with
        // a picture has to be decoded before the lamps that lie on it.
        l.overBackground = c.L.hasBackgroundPicture;
        l.detailIndex = detailIndex;
        c.L.lamps.push_back(std::move(l));
    } else {
        LayoutLampImage li;
        li.number = c.number, li.x = c.x, li.y = c.y, li.width = c.width, li.height = c.height;
        li.onPicture = tagBytes(t, 1);
        li.offPicture = tagBytes(t, 3);
        li.detailIndex = detailIndex;
        c.L.lampImages.push_back(std::move(li));
    }

    // This lamp can also be pressed, so a button with the same rectangle is added to the buttons
    // list.
    if (tagByteOr(b, 23, 0) == 1) {
        LayoutButton btn;
        btn.fromLamp = true;
        btn.switchNumber = tagIntOr(b, 24, 0);
        btn.key = tagIntOr(b, 22, 0);
        // The single lamp field is set to -1 because the lamp numbers go into the lamps list
        // below.
        btn.lamp = -1;
        readButtonProps(b, btn);
        btn.x = c.x, btn.y = c.y, btn.width = c.width, btn.height = c.height;
        // Read back from the vector because d was moved into it. The reference stays valid, since
        // nothing is added to lampDetails before its last use.
        const LampDetail& det = c.L.lampDetails.back();
        btn.lamps.assign(det.lampNumbers.begin(), det.lampNumbers.end());
        // Needs a usable switch or a usable coin: switch -1 with coin and coinType 71 is kept,
        // while switch -1 without coin is dropped. A missing B 24 reads as 0 and so passes.
        if (btn.switchNumber >= 0 || (btn.coin && btn.coinType >= 0))
            c.L.buttons.push_back(std::move(btn));
    }
}

void decodeButton(Ctx& c)
{
    const TagMap &b = c.b, &t = c.t;
    LayoutButton btn;
    // Without B 24 the component number serves as the switch number, unlike the buttons made from
    // lamps and checkboxes, which use 0.
    btn.switchNumber = tagIntOr(b, 24, c.number);
    // B 22 counts only when B 21 is 1; otherwise the key is 0.
    btn.key = tagByteOr(b, 21, 0) == 1 ? tagIntOr(b, 22, 0) : 0;
    btn.x = c.x, btn.y = c.y, btn.width = c.width, btn.height = c.height;
    // The first entry of B 57. Every negative value is folded into -1, so later code has one value
    // to test for no lamp.
    std::int32_t first = tagIntAt(b, 57, 0, -1);
    btn.lamp = first < 0 ? -1 : first;
    btn.onColour = colour24(t, 2, 0xFFFF00);
    readButtonProps(b, btn);
    btn.offColour = colour24(t, 3, 0);
    btn.hasOffColour = hasTag(t, 3);
    btn.onPicture = tagBytes(t, 5);
    btn.offPicture = tagBytes(t, 6);
    btn.noPicture = btn.onPicture.empty() && btn.offPicture.empty();
    // Set before readFontInto, so 11 is the height that stands if that call leaves it alone.
    btn.fontHeight = 11;
    readFontInto(b, 39, btn.fontHeight, btn.fontBold, btn.fontColour, btn.fontName);
    btn.caption = captionUtf8(b);
    fillCommonProps(b, c.index, 2, btn.common);
    // Must follow fillCommonProps, which is handed the structure these two numbers are taken from.
    btn.lamps = {btn.common.lamp1, btn.common.lamp2};
    btn.shape = tagIntOr(t, 1, 0);
    // T 2 and T 3 are each stored twice: masked to 0xRRGGBB above, and here with all four bytes. A
    // T 3 of 0xFF102030 gives offColour 0x102030 and the full value in offColourRaw. The has flags
    // tell a stored 0 from a missing tag.
    btn.colour2 = tagIntOr(t, 2, 0);
    btn.onColour2 = tagIntOr(t, 8, 0);
    btn.offColourRaw = tagIntOr(t, 3, 0);
    btn.hasColour2 = hasTag(t, 2);
    btn.hasOnColour2 = hasTag(t, 8);
    btn.hasOffColourRaw = hasTag(t, 3);
    btn.graphic = flag(t, 4);
    btn.onPicture2 = tagBytes(t, 7);
    btn.split = flag(t, 9);
    btn.mask1 = tagBytes(t, 11);
    btn.mask2 = tagBytes(t, 12);
    btn.offsetX = tagIntOr(t, 13, 0);
    btn.offsetY = tagIntOr(t, 14, 0);
    btn.led = flag(t, 15);
    c.L.buttons.push_back(std::move(btn));
}

// Adds the checkbox itself, then a button if B 23 is 1, and separately a starting switch if the
// box is checked. The last two do not depend on each other.
void decodeCheckbox(Ctx& c)
{
    const TagMap &b = c.b, &t = c.t;
    LayoutCheckbox cb;
    cb.x = c.x, cb.y = c.y, cb.width = c.width, cb.height = c.height;
    fillCommonProps(b, c.index, 0, cb.common);
    cb.checked = flag(t, 1);
    c.L.checkboxes.push_back(std::move(cb));

    if (tagByteOr(b, 23, 0) == 1) {
        LayoutButton btn;
        btn.fromLamp = true;
        btn.switchNumber = tagIntOr(b, 24, 0);
        btn.key = tagByteOr(b, 21, 0) == 1 ? tagIntOr(b, 22, 0) : 0;
        btn.lamp = -1;
        btn.x = c.x, btn.y = c.y, btn.width = c.width, btn.height = c.height;
        btn.caption = tagLatin1Text(b, 40);
        btn.fontHeight = 11;
        readFontInto(b, 39, btn.fontHeight, btn.fontBold, btn.fontColour, btn.fontName);
        // Switch 0 is refused here, so a record without B 24 adds no button; the lamp version
        // accepts 0.
        if (btn.switchNumber > 0)
            c.L.buttons.push_back(std::move(btn));
    }
    if (tagByteOr(t, 1, 0) == 1) {
        // Falls back on the component number, where the button above falls back on 0. A checked
        // box numbered 12 without B 24 adds no button but does record switch 12. Numbers outside 0
        // to 127 are left out.
        std::int32_t sw = tagIntOr(b, 24, c.number);
        if (sw >= 0 && sw <= 127)
            c.L.checkedSwitches.push_back(sw);
    }
}

void decodeLabel(Ctx& c)
{
    const TagMap &b = c.b, &t = c.t;
    LayoutLabel l;
    l.x = c.x, l.y = c.y, l.width = c.width, l.height = c.height;
    l.alignment = tagByteOr(t, 2, 2);
    readFontInto(b, 39, l.fontHeight, l.fontBold, l.fontColour, l.fontName);
    l.caption = captionUtf8(b);
    fillCommonProps(b, c.index, 1, l.common);
    l.colour = tagIntOr(t, 1, 0);
    l.hasColour = hasTag(t, 1);
    // T 2 serves twice: as a number it is the alignment above, with default 2, and as a flag it is
    // the transparency here, with default true.
    l.transparent = flag(t, 2, true);
    // Only whether the lamp count is nonzero is kept, not the count.
    l.hasLamps = tagIntOr(b, 28, 0) != 0;
    c.L.labels.push_back(std::move(l));
}

// The entry is added even when there is no picture tag, so the list has one bitmap for each such
// record.
void decodeBitmap(Ctx& c)
{
    LayoutBitmap bm;
    bm.x = c.x, bm.y = c.y, bm.width = c.width, bm.height = c.height;
    bm.picture = tagBytes(c.t, 2);
    fillCommonProps(c.b, c.index, 0, bm.common);
    bm.transparent = flag(c.t, 1);
    bm.stretchFilter = tagIntOr(c.t, 3, 2);
    bm.extraPicture = tagBytes(c.b, 54);
    c.L.bitmaps.push_back(std::move(bm));
}

void decodeFrame(Ctx& c)
{
    LayoutFrame f;
    f.x = c.x, f.y = c.y, f.width = c.width, f.height = c.height;
    f.shape = tagIntOr(c.t, 1, 0);
    f.style = tagIntOr(c.t, 2, 0);
    fillCommonProps(c.b, c.index, 0, f.common);
    c.L.frames.push_back(std::move(f));
}

void decodeBorder(Ctx& c)
{
    LayoutBorder f;
    f.x = c.x, f.y = c.y, f.width = c.width, f.height = c.height;
    fillCommonProps(c.b, c.index, 0, f.common);
    f.picture = tagBytes(c.t, 3);
    c.L.borders.push_back(std::move(f));
}

void decodeLed(Ctx& c)
{
    const TagMap& t = c.t;
    LayoutLed l;
    l.number = c.number, l.x = c.x, l.y = c.y, l.width = c.width, l.height = c.height,
    l.recordIndex = c.index;
    // Full colours with alpha, so the defaults carry 0xFF in the top byte; a default without it
    // would be fully transparent.
    l.onColour = colour32(t, 1, 0xFFFF0000);
    l.offColour = colour32(t, 2, 0xFF800000);
    l.style = tagIntOr(t, 3, 0);
    l.segmentBit = tagIntOr(t, 4, -1);
    l.ledLook = flag(t, 5), l.plainOutline = flag(t, 6), l.noHighlights = flag(t, 7);
    // One slot is requested, so a pointer to the single lamp field is enough.
    readLampSlots(c.b, 1, &l.lamp, -2);
    l.assignedLamps = tagIntOr(c.b, 28, 0);
    c.L.leds.push_back(l);
}

void decodeRgbLed(Ctx& c)
{
    // Apart from entry 0, the index is a set of bits for the lit channels: 1 is red, 2 green and 4
    // blue. Entry 5 is 1 + 4, red and blue, hence 0xFFFF00FF.
    static constexpr std::uint32_t kDefaults[8] = {0xFFC0C0C0, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
                                                   0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};
    const TagMap& t = c.t;
    LayoutRgbLed l;
    l.number = c.number, l.x = c.x, l.y = c.y, l.width = c.width, l.height = c.height,
    l.recordIndex = c.index;
    l.style = tagIntOr(t, 3, 0);
    l.singleChannel = flag(t, 6, true);
    l.plainOutline = flag(t, 7);
    l.noHighlights = flag(t, 8);
    // Colour 0 is in T 2 and colours 1 to 7 are in T 9 to T 15, as 8 + i gives.
    for (int i = 0; i < 8; ++i)
        l.colours[i] = static_cast<std::int32_t>(colour32(t, i == 0 ? 2 : 8 + i, kDefaults[i]));
    // Starts all state colours at colour 7, so it has to come after the loop that reads it.
    l.stateColours.fill(l.colours[7]);
    readLampSlots(c.b, 4, l.lamps.data(), -2);
    c.L.rgbLeds.push_back(l);
}

void decodePrismLamp(Ctx& c)
{
    const TagMap &b = c.b, &t = c.t;
    LayoutPrismLamp p;
    p.number = c.number, p.x = c.x, p.y = c.y, p.width = c.width, p.height = c.height,
    p.recordIndex = c.index;
    // Presence is recorded apart from the bytes, so a picture tag that is present but empty can
    // still be told from a missing one.
    p.hasOffPicture = hasTag(t, 3), p.hasPicture1 = hasTag(t, 1), p.hasPicture2 = hasTag(t, 2);
    p.offPicture = tagBytes(t, 3), p.picture1 = tagBytes(t, 1), p.picture2 = tagBytes(t, 2);
    p.mask1 = tagBytes(t, 4), p.mask2 = tagBytes(t, 5);
    p.spacingH = tagIntOr(t, 6, 2);
    p.spacingV = tagIntOr(t, 11, 2);
    p.style = tagIntOr(t, 7, 0);
    // T 8 decides if present, then B 76; with neither the lamp is horizontal.
    p.horizontal = flagOr(t, 8, b, 76, true);
    p.angle = tagIntOr(t, 9, 40);
    p.line = flag(t, 10, true);
    readLampSlots(b, 2, p.lamps.data(), -2);
    p.assignedLamps = tagIntOr(b, 28, 0);
    c.L.prismLamps.push_back(std::move(p));
}

// Produces two entries from one record: a LayoutReelDetail, which is always added, and a
// LayoutReel, of which one is kept for each reel number.
void decodeReel(Ctx& c)
{
    const TagMap &b = c.b, &t = c.t;
    LayoutReelDetail d;
    d.number = c.number, d.x = c.x, d.y = c.y, d.width = c.width, d.height = c.height;
    d.recordIndex = c.index;
    d.offset = tagIntOr(t, 3, 0);
    d.stops = tagIntOr(t, 4, 16);
    d.steps = tagIntOr(t, 5, 96);
    d.lampsShown = flag(t, 6), d.customLamps = flag(t, 7), d.toggle = flag(t, 9);
    d.stepsPerStop = tagIntOr(t, 8, 1);
    d.borderWidth = tagIntOr(t, 10, 1);
    d.winLines = tagIntOr(t, 11, 1);
    d.winLineWidth = tagIntOr(t, 12, 1);
    d.borderColour = colour32(t, 13, 0xFF000000);
    d.reelHeight = tagIntOr(t, 17, 190);
    // Direction and orientation each have a type tag with an older-style base tag behind it,
    // resolved by flagOr; both default to false.
    d.horizontal = flagOr(t, 18, b, 76, false);
    d.reversed = flagOr(t, 19, b, 64, false);
    d.opaque = flag(t, 22);
    d.filter = tagIntOr(t, 23, 6);
    d.numberOffset = tagIntOr(t, 30, 0);
    d.winLineOffset = tagIntOr(t, 32, 0);
    d.mirrored = flag(t, 33);
    d.winLineColour = colour32(t, 36, 0xFF000000);
    d.reelWidth = tagIntOr(t, 37, 0);
    d.backgroundColour = colour32(t, 38, 0xFF000000);
    d.mirrorBrightness = tagIntOr(t, 39, 64);
    d.setting41 = tagByteOr(t, 41, 64);
    d.offColour2 = tagByteOr(t, 42, 0);
    d.bandPicture = tagBytes(t, 14);
    d.lampMask = tagBytes(t, 15);
    d.lampMask2 = tagBytes(t, 25);
    d.lampMask3 = tagBytes(t, 40);
    d.gradientPicture = tagBytes(t, 28);
    d.secondBand = tagBytes(t, 16);
    d.extraPicture = tagBytes(b, 54);
    // Entries 0 to 14 of B 57, with -2 where there is none. The LayoutReel below takes entries 1
    // to 3 of the same list.
    for (int i = 0; i < 15; ++i)
        d.lamps[i] = tagIntAt(b, 57, i, -2);
    c.L.reelDetails.push_back(std::move(d));

    LayoutReel r;
    r.number = c.number, r.x = c.x, r.y = c.y, r.width = c.width, r.height = c.height;
    const std::int32_t stops = tagIntOr(t, 4, 16);
    // Only 12, 16 and 24 stops are accepted here and anything else becomes 16. A record with 20
    // stops gives stops 16, while machineStops keeps the 20.
    r.stops = (stops == 12 || stops == 16 || stops == 24) ? stops : 16;
    r.bandPicture = tagBytes(t, 14);
    r.lampsShown = flag(t, 6);
    r.lamp1 = tagIntAt(b, 57, 1, -2);
    r.lamp2 = tagIntAt(b, 57, 2, -2);
    r.lamp3 = tagIntAt(b, 57, 3, -2);
    r.offset = tagIntOr(t, 10, 0);
    r.bandOffset = tagIntOr(t, 3, 0);
    // Here 0 marks a missing height, whereas the detail entry puts 190 in its place.
    r.reelHeight = tagIntOr(t, 17, 0);
    r.lampMask = tagBytes(t, 15);
    r.extraPicture = tagBytes(b, 54);
    r.winLines = tagIntOr(t, 11, 1);
    r.optoFlag = tagIntOr(t, 1, 0);
    r.machineInverted = flagOr(t, 2, b, 60, false);
    r.machineStops = stops;
    r.machineSteps = d.steps;
    // The drawing turns the band as the record says: its direction and its step count.
    r.steps = d.steps;
    r.reversed = d.reversed;
    r.stepsPerStop = tagIntOr(t, 8, 1);
    r.bounce = tagIntOr(t, 21, 1);

    // The first reel with a given number wins, except that one without a band picture gives way to
    // a later one that has it. The replacement goes into the same position, so the order of the
    // list does not change.
    auto same = std::find_if(c.L.reels.begin(), c.L.reels.end(),
                             [&](const LayoutReel& e) { return e.number == r.number; });
    if (same == c.L.reels.end())
        c.L.reels.push_back(std::move(r));
    else if (!r.bandPicture.empty() && same->bandPicture.empty())
        *same = std::move(r);
}

// Disc, band and flip reels share the discReels list, and kind (1, 2 or 3) tells them apart.
// Fields that a kind does not set keep the values LayoutDiscReel starts with.
void fillReelBase(Ctx& c, LayoutDiscReel& d, int kind)
{
    d.number = c.number, d.x = c.x, d.y = c.y, d.width = c.width, d.height = c.height;
    d.recordIndex = c.index;
    d.kind = kind;
}

void decodeDiscReel(Ctx& c)
{
    const TagMap &b = c.b, &t = c.t;
    LayoutDiscReel d;
    fillReelBase(c, d, 1);
    d.steps = tagIntOr(t, 1, 96);
    d.stops = tagIntOr(t, 2, 12);
    d.stepsPerStop = tagIntOr(t, 3, 1);
    d.inverted = flagOr(t, 4, b, 60, false);
    d.optoFlag = tagIntOr(t, 150, 0);
    d.bounce = tagIntOr(t, 153, 0);
    d.offset = tagIntOr(t, 5, 0);
    d.lampOffset = tagIntOr(t, 7, 0);
    d.outerLampSize = tagIntOr(t, 8, 53);
    d.innerLampSize = tagIntOr(t, 17, 53);
    d.outerHigh = tagIntOr(t, 10, 0);
    d.outerLow = tagIntOr(t, 11, 0);
    d.innerHigh = tagIntOr(t, 12, 0);
    d.innerLow = tagIntOr(t, 13, 0);
    d.reversed = flagOr(t, 18, b, 64, false);
    d.lampsShown = flag(t, 151, true);
    // Defaults to the stop count, so stops must have been read first.
    d.lampStops = tagIntOr(t, 152, d.stops);
    d.lampGap = flag(t, 154);
    d.transparentPicture = tagIntOr(t, 155, 0) != 0;
    d.discPicture = tagBytes(t, 14);
    d.overlayPicture = tagBytes(t, 15);
    d.lampMask = tagBytes(t, 16);
    d.lampMask2 = tagBytes(t, 51);
    d.lampMask1 = tagBytes(t, 84);
    d.lampMask3 = tagBytes(t, 85);
    d.extraPicture = tagBytes(b, 54);

    // Not initialised here; the next loop fills all 64 entries of both before they are read.
    std::array<std::int32_t, 64> numbers, positions;
    for (int i = 0; i < 64; ++i) {
        numbers[i] = tagIntAt(b, 57, i, -2);
        positions[i] = tagIntAt(b, 58, i, -1);
    }
    // A separate tag for an entry overrides the list value. Lamp numbers are in T 19 to T 50 and T
    // 86 to T 117, positions in T 52 to T 83 and T 118 to T 149, each range covering 32 entries.
    // The gaps hold other tags, such as the masks T 51, T 84 and T 85.
    for (int i = 0; i < 32; ++i) {
        if (hasTag(t, 19 + i))
            numbers[i] = tagIntOr(t, 19 + i, -2);
        if (hasTag(t, 86 + i))
            numbers[32 + i] = tagIntOr(t, 86 + i, -2);
        if (hasTag(t, 52 + i))
            positions[i] = tagIntOr(t, 52 + i, -1);
        if (hasTag(t, 118 + i))
            positions[32 + i] = tagIntOr(t, 118 + i, -1);
    }
    const std::int32_t count = tagIntOr(b, 56, 0);
    // Without a count, or with no first position, the lamp numbers stay in the order they were
    // stored.
    if (count > 0 && positions[0] != -1) {
        std::array<std::int32_t, 64> placed;
        placed.fill(-2);
        // Moves each number to its position: numbers 10, 11, 12 with positions 2, 0, 1 become 11,
        // 12, 10. Positions outside 0 to 63 are skipped, the later of two equal positions wins,
        // places nobody names stay -2, and entries from count onwards are dropped.
        for (int i = 0; i < count && i < 64; ++i)
            if (positions[i] >= 0 && positions[i] < 64)
                placed[positions[i]] = numbers[i];
        numbers = placed;
    }
    d.lamps = numbers;
    c.L.discReels.push_back(std::move(d));
}

void decodeBandReel(Ctx& c)
{
    const TagMap &b = c.b, &t = c.t;
    LayoutDiscReel d;
    fillReelBase(c, d, 2);
    d.stops = tagIntOr(t, 1, 16);
    d.steps = tagIntOr(t, 2, 320);
    // No tag is read for this on a band reel, so -1 is stored in place of a real step count.
    d.stepsPerStop = -1;
    d.inverted = flagOr(t, 15, b, 60, false);
    d.optoFlag = tagIntOr(t, 14, 0);
    d.bounce = 0;
    d.bandOffset = tagIntOr(t, 3, 0);
    d.borderWidth = tagIntOr(t, 4, 1);
    d.borderColour = colour32(t, 5, 0xFF000000);
    d.bandLampsShown = flag(t, 6);
    // A band reel is horizontal unless a tag says otherwise, the opposite of the default in
    // decodeReel.
    d.horizontal = flagOr(t, 10, b, 76, true);
    d.reversed = flagOr(t, 11, b, 64, false);
    d.opaque = flag(t, 12);
    d.bandCustomLamps = flag(t, 16);
    d.visibleStops = tagIntOr(t, 19, 5);
    d.offLevel = tagIntOr(t, 20, 128);
    d.offLevelUsed = flag(t, 21);
    d.bandPicture = tagBytes(t, 9);
    d.bandMask = tagBytes(t, 7);
    d.bandMask2 = tagBytes(t, 13);
    d.secondPicture = tagBytes(t, 8);
    d.extraPicture = tagBytes(b, 54);
    // A band reel reads 40 lamps; later entries of the array are left as they were initialised.
    for (int i = 0; i < 40; ++i)
        d.lamps[i] = tagIntAt(b, 57, i, -2);
    c.L.discReels.push_back(std::move(d));
}

// Takes only stops and steps from the type tags and gives the remaining motion fields fixed
// values.
void decodeFlipReel(Ctx& c)
{
    LayoutDiscReel d;
    fillReelBase(c, d, 3);
    d.stops = tagIntOr(c.t, 1, 72);
    d.steps = tagIntOr(c.t, 2, 432);
    d.stepsPerStop = -1;
    d.inverted = false;
    d.optoFlag = 0;
    d.bounce = 0;
    c.L.discReels.push_back(std::move(d));
}

// Handles types 7 and 25, whose tags differ. It fills both the layout's single set of alpha
// fields, where a later record overwrites an earlier one, and a new entry in alphas, where all are
// kept.
void decodeAlpha(Ctx& c)
{
    Layout& L = c.L;
    const TagMap &b = c.b, &t = c.t;
    L.hasAlpha = true;
    L.alphaX = c.x, L.alphaY = c.y, L.alphaWidth = c.width, L.alphaHeight = c.height;
    // T 5 decides when present, even if it is 0; B 64 is consulted only without it.
    L.alphaReversed = hasTag(t, 5) ? tagByteOr(t, 5, 0) != 0 : tagByteOr(b, 64, 0) != 0;
    LayoutAlpha a;
    a.number = c.number, a.x = c.x, a.y = c.y, a.width = c.width, a.height = c.height;
    const bool hasColour = hasTag(t, 1);
    if (c.type == 7) {
        L.alphaPicture = tagBytes(t, 4);
        L.alphaColumns = tagIntOr(t, 3, 16);
        // Leaves the layout's colour untouched when the record has none.
        if (hasColour)
            L.alphaColour = storedColourToRgb(tagIntOr(t, 1, 0));
        a.fontPicture = L.alphaPicture;
        a.style = 7;
        a.glyphColour = colour32(t, 1, 0xFF00FF00);
        a.glyphWidth = tagIntOr(t, 2, 17);
    } else {
        L.alphaColumns = tagIntOr(t, 4, 16);
        if (hasColour)
            L.alphaColour = colour24Sys(t, 1, 0x00FF00, 0x00FF00);
        a.style = 25;
        a.onColour = colour32(t, 1, 0xFF00FF00);
        a.dimColour = colour32(t, 2, 0xFF002000);
        a.background = colour32(t, 3, 0xFF000000);
        a.thickness = tagFloatOr(t, 6, 2.0f);
        a.gap = tagFloatOr(t, 7, 0.0f);
        a.marginX = tagFloatOr(t, 8, 5.0f);
        a.marginY = tagFloatOr(t, 9, 4.0f);
        a.slant = tagFloatOr(t, 10, 5.0f);
        a.centreRatio = tagFloatOr(t, 11, 48.0f);
        a.font = tagByteOr(t, 12, 1);
        // The default spreads 16 characters over the width in whole pixels: a width of 330 gives
        // 20.
        a.pitch = tagIntOr(t, 13, c.width / 16);
        a.offset = tagIntOr(t, 14, 0);
        a.sixteenSegment = flag(t, 15, true);
    }
    // Copied after the branches, because each type reads its column count from a different tag: T
    // 3 for type 7 and T 4 for type 25.
    a.count = L.alphaColumns;
    a.reversed = L.alphaReversed;
    // Uses 0 when the record has no colour, since alphaColour may still hold that of an earlier
    // alpha.
    a.colour = hasColour ? L.alphaColour : 0;
    L.alphas.push_back(std::move(a));
}

void decodeDotAlpha(Ctx& c)
{
    const TagMap& t = c.t;
    // Type 26 has no digit spacing tag, so what follows sits one number lower: its colours are T 4
    // to T 6 and its dot spacing T 7, against T 5 to T 7 and T 8 for type 19.
    const bool matrix = c.type == 26;
    LayoutDotAlpha d;
    d.componentType = static_cast<std::int32_t>(c.type);
    d.number = c.number, d.x = c.x, d.y = c.y, d.width = c.width, d.height = c.height;
    d.dotSizeX = tagIntOr(t, 1, 2);
    d.dotSizeY = tagIntOr(t, 2, 2);
    d.setting3 = tagIntOr(t, 3, 31);
    d.digitSpacing = matrix ? 0 : tagIntOr(t, 4, 2);
    d.dotSpacing = tagIntOr(t, matrix ? 7 : 8, 1);
    d.onColour = colour32(t, matrix ? 4 : 5, 0xFF00FFFF);
    d.offColour = colour32(t, matrix ? 5 : 6, 0xFF002C2C);
    d.backgroundColour = colour32(t, matrix ? 6 : 7, 0xFF000000);
    c.L.dotAlphas.push_back(d);
}

void decodeEpochAlpha(Ctx& c)
{
    // Uses the tag numbers of type 19 in decodeDotAlpha, plus T 9. T 3 defaults to 0 here instead
    // of 31, and the record's width and height are not stored.
    const TagMap& t = c.t;
    LayoutEpochAlpha d;
    d.number = c.number, d.x = c.x, d.y = c.y;
    d.dotSizeX = tagIntOr(t, 1, 2);
    d.dotSizeY = tagIntOr(t, 2, 2);
    d.setting3 = tagIntOr(t, 3, 0);
    d.digitSpacing = tagIntOr(t, 4, 2);
    d.dotSpacing = tagIntOr(t, 8, 1);
    d.setting9 = tagIntOr(t, 9, 0);
    d.onColour = colour32(t, 5, 0xFF00FFFF);
    d.offColour = colour32(t, 6, 0xFF002C2C);
    d.backgroundColour = colour32(t, 7, 0xFF000000);
    c.L.epochAlphas.push_back(d);
}

// Types 13, 44 and 46 have the same tags and differ only in the list they go to, which
// decodeComponent passes in.
void decodeDotMatrix(Ctx& c, std::vector<LayoutDotMatrix>& list)
{
    LayoutDotMatrix d;
    d.number = c.number, d.x = c.x, d.y = c.y;
    d.dotSize = tagIntOr(c.t, 1, 7);
    d.onColour = colour32(c.t, 2, 0xFFFF0000);
    d.offColour = colour32(c.t, 3, 0xFF000000);
    d.backgroundColour = colour32(c.t, 4, 0xFF000000);
    list.push_back(d);
}

void decodeAceMatrix(Ctx& c)
{
    const TagMap& t = c.t;
    Layout& L = c.L;
    // The layout's single ace fields describe the last such record decoded, while aceMatrices
    // keeps them all.
    L.hasAceMatrix = true;
    L.aceX = c.x, L.aceY = c.y, L.aceWidth = c.width, L.aceHeight = c.height;
    L.aceDotSize = tagIntOr(t, 1, 7);
    LayoutAceMatrix d;
    d.number = c.number, d.x = c.x, d.y = c.y, d.width = c.width, d.height = c.height;
    d.dotSize = L.aceDotSize;
    d.flip180 = flag(t, 2);
    d.vertical = flag(t, 5);
    d.onColour = colour32(t, 3, 0xFFFF0000);
    d.offColour = colour32(t, 4, 0xFF000000);
    d.backgroundColour = colour32(t, 6, 0xFF000000);
    L.aceMatrices.push_back(d);
}

// Starts an entry of any type that has these five fields under these names; the caller sets the
// rest and adds it to its list.
template <typename Entry> Entry withRect(const Ctx& c)
{
    Entry d;
    d.number = c.number, d.x = c.x, d.y = c.y, d.width = c.width, d.height = c.height;
    return d;
}

void decodeProconn(Ctx& c)
{
    auto d = withRect<LayoutProconnMatrix>(c);
    d.dotSize = tagIntOr(c.t, 1, 3);
    d.onColour = colour32(c.t, 2, 0xFF00FF00);
    d.offColour = colour32(c.t, 3, 0xFF000000);
    d.backgroundColour = colour32(c.t, 4, 0xFF000000);
    c.L.proconnMatrices.push_back(d);
}

void decodePlasma(Ctx& c)
{
    auto d = withRect<LayoutPlasma>(c);
    d.dotSize = tagIntOr(c.t, 1, 5);
    d.onColour = colour32(c.t, 2, 0xFFFF8D1C);
    d.offColour = colour32(c.t, 3, 0xFF000000);
    d.backgroundColour = colour32(c.t, 4, 0xFF000000);
    c.L.plasmaDisplays.push_back(d);
}

// Reads no lit colour, only the unlit and background ones; T 2 is left unread.
void decodeBfmColourLed(Ctx& c)
{
    auto d = withRect<LayoutBfmColourLed>(c);
    d.pitch = tagIntOr(c.t, 1, 7);
    d.gap = tagIntOr(c.t, 5, 2);
    d.offColour = colour32(c.t, 3, 0xFF000000);
    d.background = colour32(c.t, 4, 0xFF000000);
    c.L.bfmColourLeds.push_back(d);
}

void decodeIgtVfd(Ctx& c)
{
    auto d = withRect<LayoutIgtVfd>(c);
    d.dotSize = tagIntOr(c.t, 1, 1);
    d.dotSpacing = tagIntOr(c.t, 2, 2);
    d.onColour = colour32(c.t, 3, 0xFF00FF00);
    d.offColour = colour32(c.t, 4, 0xFF000000);
    d.backgroundColour = colour32(c.t, 5, 0xFF000000);
    c.L.igtVfds.push_back(d);
}

void decodeEpochMatrix(Ctx& c)
{
    auto d = withRect<LayoutEpochMatrix>(c);
    d.dotSize = tagIntOr(c.t, 1, 7);
    d.setting2 = tagByteOr(c.t, 2, 0);
    // The three lit levels fall from 0xFF through 0xAA to 0x77 in red by default. Their tags are
    // not in that order: bright is T 3, dim T 6 and middle T 7.
    d.brightColour = colour32(c.t, 3, 0xFFFF0000);
    d.offColour = colour32(c.t, 4, 0xFF000000);
    d.backgroundColour = colour32(c.t, 5, 0xFF000000);
    d.dimColour = colour32(c.t, 6, 0xFF770000);
    d.middleColour = colour32(c.t, 7, 0xFFAA0000);
    c.L.epochMatrices.push_back(d);
}

void decodeDotLcd(Ctx& c)
{
    LayoutDotLcd d;
    d.number = c.number, d.x = c.x, d.y = c.y;
    d.size1 = tagIntOr(c.t, 1, 2);
    d.size2 = tagIntOr(c.t, 2, 2);
    d.size3 = tagIntOr(c.t, 3, 2);
    d.spacing = tagIntOr(c.t, 7, 4);
    d.colour1 = colour32(c.t, 4, 0xFF000000);
    d.colour2 = colour32(c.t, 5, 0xFF95CA56);
    d.colour3 = colour32(c.t, 6, 0xFF95CA56);
    c.L.dotLcds.push_back(d);
}

void decodeSevenSeg(Ctx& c)
{
    const TagMap &b = c.b, &t = c.t;
    auto d = withRect<LayoutSevenSeg>(c);
    d.valid = true;
    d.thickness = tagIntOr(t, 1, 3);
    d.spacing = tagIntOr(t, 2, 1);
    d.horizontalSpacing = tagIntOr(t, 3, 10);
    d.verticalSpacing = tagIntOr(t, 4, 6);
    d.backgroundColour = colour32(t, 5, 0xFF000000);
    d.onColour = colour32(t, 6, 0xFFFF0000);
    d.offColour = colour32(t, 7, 0xFF303030);
    d.pointRight = flag(t, 8, true);
    d.pointOn = flag(t, 9), d.sixteenSegments = flag(t, 10), d.programmable = flag(t, 11);
    d.slope = tagIntOr(t, 28, 6);
    d.zeroOn = flag(t, 29);
    d.chop = tagIntOr(t, 30, 75);
    d.centre = tagIntOr(t, 31, 50);
    d.style = tagByteOr(t, 32, 0);
    d.autoPoint = flag(t, 33);
    d.rotation = tagIntOr(t, 34, 0);
    d.setting35 = tagIntOr(t, 35, 1);
    d.flag36 = flag(t, 36);
    d.shift = tagIntOr(t, 37, 0);
    d.digitAlpha = flag(t, 38), d.pointOff = flag(t, 39);
    // Segment lamps come from B 57, and T 12 to T 27 override them one by one. T 28 is already the
    // slope, so the loop cannot be lengthened.
    for (int i = 0; i < 16; ++i) {
        d.segmentLamps[i] = tagIntAt(b, 57, i, -2);
        if (hasTag(t, 12 + i))
            d.segmentLamps[i] = tagIntOr(t, 12 + i, -2);
    }
    c.L.sevenSegs.push_back(d);
}

void decodeSevenSegBlock(Ctx& c)
{
    // The tag for each digit table, in table order and not in tag order: table 4 is T 29 and table
    // 5 is T 19.
    static constexpr int kTables[6] = {9, 11, 13, 17, 29, 19};
    const TagMap &b = c.b, &t = c.t;
    LayoutSevenSegBlock d;
    d.x = c.x, d.y = c.y, d.width = c.width, d.height = c.height;
    d.recordIndex = c.index;
    d.visible = tagByteOr(b, 7, 1) != 0;
    d.thickness = tagIntOr(t, 1, 3);
    d.spacing = tagIntOr(t, 2, 1);
    d.horizontalSpacing = tagIntOr(t, 3, 64);
    d.verticalSpacing = tagIntOr(t, 4, 78);
    d.backgroundColour = colour32(t, 5, 0xFF000000);
    d.onColour = colour32(t, 6, 0xFFFF0000);
    d.offColour = colour32(t, 7, 0xFF303030);
    d.pointRight = flag(t, 8, true);
    d.fourteenSegments = flag(t, 10);
    d.slant = tagIntOr(t, 12, 6);
    d.chop = tagIntOr(t, 14, 75);
    d.centre = tagIntOr(t, 15, 50);
    d.blockStyle = tagByteOr(t, 16, 0);
    d.angle = tagIntOr(t, 18, 0);
    d.rows = tagIntOr(t, 20, 1);
    d.columns = tagIntOr(t, 21, 1);
    d.rowSpacing = tagIntOr(t, 22, 0);
    d.columnSpacing = tagIntOr(t, 23, 0);
    // A digit is as large as the whole component unless the record gives a size, which suits the
    // default of one row and one column.
    d.digitWidth = tagIntOr(t, 25, c.width);
    d.digitHeight = tagIntOr(t, 26, c.height);
    d.offset = tagIntOr(t, 28, 0);
    for (int k = 0; k < 6; ++k) {
        const TagValue* v = t.find(kTables[k]);
        // A table holds one byte for each of 48 digits. A shorter one is ignored as a whole, so no
        // table is half filled.
        if (v && v->size >= 48)
            std::copy(v->data, v->data + 48, d.digitTables[k].begin());
    }
    // 1536 bytes are 48 digits with 8 four-byte integers each. Entry 3 of digit 2 is read at 32 *
    // 2 + 4 * 3 = 76. A shorter value leaves digitEntries untouched.
    if (const TagValue* v = t.find(27); v && v->size >= 1536)
        for (int dg = 0; dg < 48; ++dg)
            for (int k = 0; k < 8; ++k)
                d.digitEntries[dg][k] = readLeI32(v->data + 32 * dg + 4 * k);
    readLampSlots(b, 48, d.digitLamps.data(), -1);
    d.faceColour = systemButtonFace();
    c.L.sevenSegBlocks.push_back(std::move(d));
}

// Reads the size again from B 4 and B 3, because the width and height in the context are 0 when
// those tags are missing, while each video type has a default size of its own.
template <typename Video> Video videoEntry(const Ctx& c, std::int32_t w, std::int32_t h)
{
    Video v;
    v.recordIndex = c.index;
    v.number = c.number, v.x = c.x, v.y = c.y;
    v.width = tagIntOr(c.b, 4, w);
    v.height = tagIntOr(c.b, 3, h);
    v.visible = tagByteOr(c.b, 7, 1) != 0;
    return v;
}

void decodeVideos(Ctx& c)
{
    switch (c.type) {
    case 15: c.L.videos.push_back(videoEntry<LayoutVideo>(c, 504, 296)); break;
    case 33: c.L.videos33.push_back(videoEntry<LayoutVideo>(c, 256, 512)); break;
    case 47: {
        auto v = videoEntry<LayoutVideo47>(c, 368, 256);
        v.setting1 = tagIntOr(c.t, 1, 0);
        v.setting2 = tagByteOr(c.t, 2, 0);
        c.L.videos47.push_back(v);
        break;
    }
    case 40: {
        auto v = videoEntry<LayoutMaygayVideo>(c, 640, 300);
        v.quality = tagIntOr(c.t, 1, 0);
        v.vertical = tagByteOr(c.t, 2, 0);
        v.picture = tagBytes(c.b, 54);
        c.L.maygayVideos.push_back(std::move(v));
        break;
    }
    // The switch in decodeComponent sends only type 31 here besides the cases above. Its size
    // falls back on the record's own, so it has no fixed default.
    default: { // 31
        auto v = videoEntry<LayoutScreenVideo>(c, c.width, c.height);
        v.mode = tagIntOr(c.t, 1, 0);
        // The mode picks the screen size, separate from the rectangle on the layout: mode 2 gives
        // 800 by 600. Unlisted modes, and a missing T 1, get 600 by 800.
        switch (v.mode) {
        case 1: v.screenWidth = 480, v.screenHeight = 640; break;
        case 2: v.screenWidth = 800, v.screenHeight = 600; break;
        case 3: v.screenWidth = 640, v.screenHeight = 480; break;
        default: v.screenWidth = 600, v.screenHeight = 800; break;
        }
        v.picture = tagBytes(c.b, 54);
        c.L.bfmVideos.push_back(std::move(v));
        break;
    }
    }
}

void decodeBackground(Ctx& c)
{
    Layout& L = c.L;
    const TagMap &b = c.b, &t = c.t;
    // Zero, negative or missing sizes leave the layout's present size alone.
    if (const std::int32_t w = tagIntOr(b, 4, 0); w > 0)
        L.width = w;
    if (const std::int32_t h = tagIntOr(b, 3, 0); h > 0)
        L.height = h;
    L.backgroundOffsetX = tagIntOr(t, 10, 0);
    L.backgroundOffsetY = tagIntOr(t, 11, 0);
    const std::uint32_t colour = colour24(t, 1, systemButtonFace());
    L.backgroundColour = colour;
    // With a picture, fillColour is not changed and the flag that decodeLamp copies is set;
    // without one, the colour becomes the fill. backgroundColour is set in both cases.
    if (!pictureEmpty(t, 3)) {
        L.backgroundPicture = tagBytes(t, 3);
        L.hasBackgroundPicture = true;
    } else {
        L.fillColour = colour;
    }
}

} // namespace

// Adds one record to the layout. The order of calls matters: lamps look at the background seen so
// far, reels with the same number compete, and the layout's single alpha and ace fields follow the
// last record.
void decodeComponent(Layout& layout, int recordIndex, std::uint32_t type, const TagMap& base,
                     const TagMap& typeTags)
{
    // The order follows the fields of Ctx, not the tag numbers: number is B 5, x B 1, y B 2, width
    // B 4 and height B 3. Missing tags read as 0.
    Ctx c{layout,
          recordIndex,
          type,
          base,
          typeTags,
          tagIntOr(base, 5, 0),
          tagIntOr(base, 1, 0),
          tagIntOr(base, 2, 0),
          tagIntOr(base, 4, 0),
          tagIntOr(base, 3, 0)};
    switch (type) {
    case 1: decodeBackground(c); break;
    case 3: decodeReel(c); break;
    case 4: decodeLamp(c); break;
    case 5: decodeButton(c); break;
    case 6: decodeDiscReel(c); break;
    case 7:
    case 25: decodeAlpha(c); break;
    case 8: decodeBandReel(c); break;
    case 9: decodeFrame(c); break;
    case 10: decodeLabel(c); break;
    case 11: decodeBitmap(c); break;
    case 13: decodeDotMatrix(c, layout.dotMatrices); break;
    case 44: decodeDotMatrix(c, layout.astraMatrices); break;
    case 46: decodeDotMatrix(c, layout.maygayMatrices); break;
    case 14: decodeSevenSeg(c); break;
    // The video types share one entry point, which switches on the type again; a new one needs a
    // case in both places, or it would be read as type 31.
    case 15:
    case 31:
    case 33:
    case 40:
    case 47: decodeVideos(c); break;
    case 16: decodeAceMatrix(c); break;
    case 17: decodeProconn(c); break;
    case 18: decodeLed(c); break;
    case 19:
    case 26: decodeDotAlpha(c); break;
    case 20: decodeCheckbox(c); break;
    case 22: decodeEpochAlpha(c); break;
    case 27: decodeBorder(c); break;
    case 28: decodeSevenSegBlock(c); break;
    case 32: decodeIgtVfd(c); break;
    case 34: decodeEpochMatrix(c); break;
    case 35: decodePlasma(c); break;
    case 36: decodeBfmColourLed(c); break;
    case 37: decodeDotLcd(c); break;
    case 38: decodeRgbLed(c); break;
    case 41: decodePrismLamp(c); break;
    case 45: decodeFlipReel(c); break;
    default: break; // counted only (BFMAlpha, BFMLED, ReelBonusReel, LightSource, type 0)
    }
}

} // namespace tamb
