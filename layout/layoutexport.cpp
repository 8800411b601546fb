/*
 * Turns the typed lists of a layout into a fresh z20 stream and hands it to the container writer
 * with a template. buildExportStream writes the integer header entries and the end marker, then
 * one record per list entry, family by family. Each record is built in two buffers, base tags and
 * type tags, which appendZ20Record joins and measures. The records and raw header of the layout
 * are not read, so an edit made there counts only once the lists have been derived again. Many
 * tags are left out at their default value, which ties the fallbacks here to the reader's
 * defaults.
 */
#include "layout/layoutexport.h"

#include "layout/container.h"
#include "layout/layout.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace tamb {

namespace {

// A layout colour 0x00RRGGBB as the older program stores it: 0x00BBGGRR.
std::uint32_t colourWord(std::uint32_t rgb)
{
    // The exchange undoes itself when applied twice, and the top byte is dropped: 0xFF112233
    // becomes 0x00332211.
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

std::int32_t asInt(std::uint32_t v)
{
    // Keeps the bit pattern: 0xFF000000 becomes -16777216 and is written as the same four bytes.
    return static_cast<std::int32_t>(v);
}

// The float travels as its 32-bit pattern in an integer tag, so 2.0 is stored as 0x40000000. The
// comparison is exact: a value that differs from the fallback in its last bit is written.
void appendFloatTagUnlessDefault(Bytes& out, std::uint8_t tag, float value, float fallback)
{
    if (value == fallback)
        return;
    appendIntTag(out, tag, asInt(std::bit_cast<std::uint32_t>(value)));
}

// An absent tag stands for off, so this suits only flags that are off by default. A flag that is
// on by default, such as pointRight, is written as an explicit 0 instead.
void appendFlagIfSet(Bytes& out, std::uint8_t tag, bool on)
{
    if (on)
        appendByteTag(out, tag, 1);
}

// Captions are written as the bytes the entry holds: the z20 reader keeps base tag 40's bytes
// as they are, so whatever it read comes back the same.
void appendCaption(Bytes& base, const std::string& caption)
{
    appendTextTag(base, 40, caption);
}

void appendCaptionAndFont(Bytes& base, const std::string& caption, const std::string& face, std::int32_t size,
                          std::uint32_t colour, bool bold)
{
    // Without a caption neither the text nor the font is written, so the font settings of an entry
    // with an empty caption do not reach the stream.
    if (caption.empty())
        return;
    appendCaption(base, caption);
    appendFontTag(base, face, size, colour, bold ? 1 : 0);
}

// A lamp colour with its top byte set, as the older program stores it; except where that
// would read back as a system colour (0xFF000000 to 0xFF0000FF: black and the darkest blues),
// which the reader replaces by its default. The lamp renderer ignores the top byte.
std::int32_t lampColour(std::uint32_t rgb)
{
    // 0x00FF00 becomes 0xFF00FF00, while 0x000080 stays 0x00000080.
    const std::uint32_t c = rgb & 0xFFFFFF;
    return asInt(c <= 0xFF ? c : c | 0xFF000000u);
}

void writeBackground(Bytes& out, const Layout& L)
{
    Bytes base, type;
    appendBaseBlock(base, 0, 0, L.width, L.height, 0);
    if (L.hasBackgroundPicture && !L.backgroundPicture.empty())
        appendBmpTag(type, 3, L.backgroundPicture);
    else
        // Stored as 0x00RRGGBB: the z20 reader takes this tag without exchanging red and blue.
        appendIntTag(type, 1, asInt(L.backgroundColour & 0xFFFFFF));
    appendZ20Record(out, 1, base, type);
}

void writeSevenSeg(Bytes& out, const LayoutSevenSeg& s)
{
    Bytes base, t;
    appendBaseBlock(base, s.x, s.y, s.width, s.height, s.number);
    appendIntTagUnlessDefault(t, 1, s.thickness, 3);
    appendIntTagUnlessDefault(t, 2, s.spacing, 1);
    appendIntTagUnlessDefault(t, 3, s.horizontalSpacing, 10);
    appendIntTagUnlessDefault(t, 4, s.verticalSpacing, 6);
    // The colour defaults carry a top byte of 0xFF and all 32 bits are compared, so 0x00FF0000
    // counts as different from 0xFFFF0000 and is written.
    appendIntTagUnlessDefault(t, 5, asInt(s.backgroundColour), asInt(0xFF000000));
    appendIntTagUnlessDefault(t, 6, asInt(s.onColour), asInt(0xFFFF0000));
    appendIntTagUnlessDefault(t, 7, asInt(s.offColour), asInt(0xFF303030));
    if (!s.pointRight)
        appendByteTag(t, 8, 0);
    appendFlagIfSet(t, 9, s.pointOn);
    appendFlagIfSet(t, 10, s.sixteenSegments);
    appendFlagIfSet(t, 11, s.programmable);
    appendIntTagUnlessDefault(t, 28, s.slope, 6);
    appendFlagIfSet(t, 29, s.zeroOn);
    appendIntTagUnlessDefault(t, 30, s.chop, 75);
    appendIntTagUnlessDefault(t, 31, s.centre, 50);
    if (s.style != 0)
        appendByteTag(t, 32, static_cast<std::uint8_t>(s.style));
    appendIntTagUnlessDefault(t, 34, s.rotation, 0);
    appendIntTagUnlessDefault(t, 37, s.shift, 0);
    appendFlagIfSet(t, 38, s.digitAlpha);
    appendFlagIfSet(t, 39, s.pointOff);
    appendZ20Record(out, 14, base, t);
}

void writeSevenSegBlock(Bytes& out, const LayoutSevenSegBlock& s)
{
    Bytes base, t;
    appendBaseBlock(base, s.x, s.y, s.width, s.height, 0, s.visible);
    // The list is cut after the last digit that has a lamp, and gaps before it stay as -1 so that
    // positions hold: lamps on digits 0 and 3 give a count of 4 with -1 in the middle two places.
    int count = 0;
    for (int i = 0; i < 48; ++i)
        if (s.digitLamps[static_cast<std::size_t>(i)] != -1)
            count = i + 1;
    if (count > 0) {
        // Tag 57 has no length of its own here; the count in tag 56 tells how many numbers follow,
        // so it goes first.
        appendIntTag(base, 56, count);
        base.push_back(57);
        for (int i = 0; i < count; ++i)
            appendLe32(base, static_cast<std::uint32_t>(s.digitLamps[static_cast<std::size_t>(i)]));
    }
    // The tag numbers and defaults resemble those of writeSevenSeg but are not the same: the
    // horizontal spacing falls back to 64 here and to 10 there, and the slant is tag 12 instead of
    // 28.
    appendIntTagUnlessDefault(t, 1, s.thickness, 3);
    appendIntTagUnlessDefault(t, 2, s.spacing, 1);
    appendIntTagUnlessDefault(t, 3, s.horizontalSpacing, 64);
    appendIntTagUnlessDefault(t, 4, s.verticalSpacing, 78);
    appendIntTagUnlessDefault(t, 5, asInt(s.backgroundColour), asInt(0xFF000000));
    appendIntTagUnlessDefault(t, 6, asInt(s.onColour), asInt(0xFFFF0000));
    appendIntTagUnlessDefault(t, 7, asInt(s.offColour), asInt(0xFF303030));
    if (!s.pointRight)
        appendByteTag(t, 8, 0);
    appendFlagIfSet(t, 10, s.fourteenSegments);
    appendIntTagUnlessDefault(t, 12, s.slant, 6);
    appendIntTagUnlessDefault(t, 14, s.chop, 75);
    appendIntTagUnlessDefault(t, 15, s.centre, 50);
    if (s.blockStyle != 0)
        appendByteTag(t, 16, static_cast<std::uint8_t>(s.blockStyle));
    appendIntTagUnlessDefault(t, 18, s.angle, 0);
    appendIntTagUnlessDefault(t, 20, s.rows, 1);
    appendIntTagUnlessDefault(t, 21, s.columns, 1);
    appendIntTagUnlessDefault(t, 22, s.rowSpacing, 0);
    appendIntTagUnlessDefault(t, 23, s.columnSpacing, 0);
    appendIntTag(t, 25, s.digitWidth);
    appendIntTag(t, 26, s.digitHeight);
    appendIntTagUnlessDefault(t, 28, s.offset, 0);
    // Table order in the entry: point on, lamp driven, zero shown, automatic point, point off,
    // present; written by ascending tag, the present table (tag 19) being 1 by default.
    struct Table {
        std::uint8_t tag;
        std::size_t index;
        std::uint8_t fallback;
    };
    static constexpr Table kTables[] = {{9, 0, 0},  {11, 1, 0}, {13, 2, 0},
                                        {17, 3, 0}, {19, 5, 1}, {29, 4, 0}};
    for (const Table& k : kTables) {
        // The index picks the table in the entry, the tag names it in the stream. A table is left
        // out only when every byte equals its fallback; otherwise all its bytes follow the tag
        // without a length word.
        const auto& table = s.digitTables[k.index];
        if (std::all_of(table.begin(), table.end(), [&](std::uint8_t b) { return b == k.fallback; }))
            continue;
        t.push_back(k.tag);
        t.insert(t.end(), table.begin(), table.end());
    }
    // The entries are written all or none: a single value other than -1 brings out the whole set,
    // -1 values included, so each keeps its position.
    bool anyEntry = false;
    for (const auto& digit : s.digitEntries)
        anyEntry =
            anyEntry || std::any_of(digit.begin(), digit.end(), [](std::int32_t v) { return v != -1; });
    if (anyEntry) {
        t.push_back(27);
        for (const auto& digit : s.digitEntries)
            for (std::int32_t v : digit)
                appendLe32(t, static_cast<std::uint32_t>(v));
    }
    appendZ20Record(out, 28, base, t);
}

void writeButton(Bytes& out, const LayoutButton& b)
{
    Bytes base, t;
    appendBaseBlock(base, b.x, b.y, b.width, b.height, b.switchNumber);
    // Key, coin type and lamp have different limits for none: a key of 0 is left out, while coin
    // type 0 and lamp 0 are real values and are written.
    if (b.key > 0) {
        appendByteTag(base, 21, 1);
        appendIntTag(base, 22, b.key);
    }
    if (b.coin) {
        appendByteTag(base, 25, 1);
        if (b.coinType >= 0)
            appendIntTag(base, 73, b.coinType);
    }
    appendCaptionAndFont(base, b.caption, b.fontName, b.fontHeight, b.fontColour, b.fontBold);
    if (b.lamp >= 0)
        appendSingleLampTags(base, b.lamp);
    // Stored as 0x00RRGGBB: the z20 reader takes the face colour without exchanging.
    appendIntTag(t, 2, asInt(b.onColour & 0xFFFFFF));
    appendBmpTag(t, 5, b.onPicture);
    appendBmpTag(t, 6, b.offPicture);
    // Tag 4 is set when either picture holds bytes, whichever of the two it is.
    if (!b.onPicture.empty() || !b.offPicture.empty())
        appendByteTag(t, 4, 1);
    appendZ20Record(out, 5, base, t);
}

// The stops and steps as the z20 reader keeps them from their tags; an entry read from a stored
// form carries them only in the plain fields.
std::int32_t reelStopsTag(const LayoutReel& r)
{
    // The stored number is preferred as long as it accounts for the stops in use, where a number
    // other than 12, 16 or 24 counts as 16. With machineStops 20 and stops 16 the result is 20;
    // with machineStops 0 and stops 24 it is 24.
    const std::int32_t m = r.machineStops;
    const std::int32_t normal = (m == 12 || m == 16 || m == 24) ? m : 16;
    return normal == r.stops ? m : r.stops;
}

void writeReel(Bytes& out, const LayoutReel& r)
{
    Bytes base, t;
    appendBaseBlock(base, r.x, r.y, r.width, r.height, r.number);
    appendBmpTag(base, 54, r.extraPicture);
    // One lamp is enough to write the list of four. The -2 fills the first place so that the three
    // lamps land in places 1 to 3, and a missing one keeps its negative value.
    if (r.lamp1 >= 0 || r.lamp2 >= 0 || r.lamp3 >= 0) {
        appendIntTag(base, 56, 4);
        base.push_back(57);
        for (std::int32_t v : {-2, r.lamp1, r.lamp2, r.lamp3})
            appendLe32(base, static_cast<std::uint32_t>(v));
    }
    appendIntTag(t, 4, reelStopsTag(r));
    appendByteTag(t, 6, r.lampsShown ? 1 : 0);
    if (r.reelHeight > 0)
        appendIntTag(t, 17, r.reelHeight);
    appendIntTagUnlessDefault(t, 11, r.winLines, 1);
    appendIntTagUnlessDefault(t, 3, r.bandOffset, 0);
    // machineSteps wins unless it is at the default of 96, where steps is taken: 96 and 200 write
    // 200, 48 and 200 write 48, and 96 twice writes nothing.
    appendIntTagUnlessDefault(t, 5, r.machineSteps != 96 ? r.machineSteps : r.steps, 96);
    appendIntTagUnlessDefault(t, 1, r.optoFlag, 0);
    appendFlagIfSet(t, 2, r.machineInverted);
    appendFlagIfSet(t, 19, r.reversed);
    appendBmpTag(t, 14, r.bandPicture);
    appendBmpTag(t, 15, r.lampMask);
    appendZ20Record(out, 3, base, t);
}

void writeDotAlpha(Bytes& out, const LayoutDotAlpha& d)
{
    const bool dot = d.componentType == 19;
    Bytes base, t;
    appendBaseBlock(base, d.x, d.y, d.width, d.height, d.number);
    appendIntTagUnlessDefault(t, 1, d.dotSizeX, 2);
    appendIntTagUnlessDefault(t, 2, d.dotSizeY, 2);
    appendIntTagUnlessDefault(t, 3, d.setting3, 31);
    if (dot)
        appendIntTagUnlessDefault(t, 4, d.digitSpacing, 2);
    // Type 19 has the digit spacing in tag 4, which moves what follows up by one: colours in 5 to
    // 7 and dot spacing in 8, against 4 to 6 and 7 for type 26.
    const std::uint8_t colours = dot ? 5 : 4;
    appendIntTag(t, colours, asInt(d.onColour));
    appendIntTag(t, colours + 1, asInt(d.offColour));
    appendIntTag(t, colours + 2, asInt(d.backgroundColour));
    appendIntTagUnlessDefault(t, colours + 3, d.dotSpacing, 1);
    appendZ20Record(out, dot ? 19 : 26, base, t);
}

void writeSegmentAlpha(Bytes& out, const LayoutAlpha& a)
{
    Bytes base, t;
    appendBaseBlock(base, a.x, a.y, a.width, a.height, a.number);
    appendIntTag(t, 1, asInt(a.onColour));
    appendIntTag(t, 2, asInt(a.dimColour));
    appendIntTag(t, 3, asInt(a.background));
    appendIntTag(t, 4, a.count);
    appendFlagIfSet(t, 5, a.reversed);
    appendFloatTagUnlessDefault(t, 6, a.thickness, 2.0f);
    appendFloatTagUnlessDefault(t, 7, a.gap, 0.0f);
    appendFloatTagUnlessDefault(t, 8, a.marginX, 5.0f);
    appendFloatTagUnlessDefault(t, 9, a.marginY, 4.0f);
    appendFloatTagUnlessDefault(t, 10, a.slant, 5.0f);
    appendFloatTagUnlessDefault(t, 11, a.centreRatio, 48.0f);
    appendByteTag(t, 12, static_cast<std::uint8_t>(a.font));
    // A count below 1 is replaced by 16 for the division only; tag 4 above keeps the entry's own
    // number. Without a stored pitch the cells share the width and the rest is split evenly: width
    // 330 with 16 cells gives a pitch of 20 and an offset of 5.
    const std::int32_t count = a.count >= 1 ? a.count : 16;
    const bool stored = a.pitch >= 1;
    const std::int32_t cell = stored ? a.pitch : a.width / count;
    appendIntTag(t, 13, cell);
    appendIntTag(t, 14, stored ? a.offset : (a.width - cell * count) / 2);
    if (!a.sixteenSegment)
        appendByteTag(t, 15, 0);
    appendZ20Record(out, 25, base, t);
}

void writeSingleAlpha(Bytes& out, const Layout& L)
{
    Bytes base, t;
    appendBaseBlock(base, L.alphaX, L.alphaY, L.alphaWidth, L.alphaHeight, 0);
    appendIntTag(t, 3, L.alphaColumns);
    // This colour is exchanged to 0x00BBGGRR, unlike those of writeSegmentAlpha, which go out as
    // they are.
    appendIntTag(t, 1, asInt(colourWord(L.alphaColour)));
    appendFlagIfSet(t, 5, L.alphaReversed);
    appendBmpTag(t, 4, L.alphaPicture);
    appendZ20Record(out, 7, base, t);
}

} // namespace

void appendIntTag(Bytes& out, std::uint8_t tag, std::int32_t value)
{
    out.push_back(tag);
    appendLe32(out, static_cast<std::uint32_t>(value));
}

void appendIntTagUnlessDefault(Bytes& out, std::uint8_t tag, std::int32_t value, std::int32_t fallback)
{
    if (value != fallback)
        appendIntTag(out, tag, value);
}

void appendByteTag(Bytes& out, std::uint8_t tag, std::uint8_t value)
{
    out.push_back(tag);
    out.push_back(value);
}

// The length counts bytes, not characters, and no terminator follows: "Hi" gives the tag, 2 as
// four bytes, then the two letters.
void appendTextTag(Bytes& out, std::uint8_t tag, std::string_view text)
{
    out.push_back(tag);
    appendLe32(out, static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

void appendBmpTag(Bytes& out, std::uint8_t tag, const Bytes& bmp)
{
    // The picture follows its tag without a length word, since a BMP carries its file size in
    // bytes 2 to 5. That is why at least 6 bytes and the BM signature are required; an empty or
    // different picture leaves the tag out.
    if (bmp.size() < 6 || bmp[0] != 'B' || bmp[1] != 'M')
        return;
    out.push_back(tag);
    out.insert(out.end(), bmp.begin(), bmp.end());
}

void appendBaseBlock(Bytes& out, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     std::int32_t number, bool visible)
{
    // Height is tag 3 and width is tag 4, the reverse of the parameter order. The block takes 37
    // bytes: seven integer tags of 5 and one byte tag of 2.
    appendIntTag(out, 61, 0);
    appendIntTag(out, 1, x);
    appendIntTag(out, 2, y);
    appendIntTag(out, 3, height);
    appendIntTag(out, 4, width);
    appendIntTag(out, 5, number);
    appendByteTag(out, 7, visible ? 1 : 0);
    appendIntTag(out, 59, 0);
}

void appendSingleLampTags(Bytes& out, std::int32_t lamp)
{
    appendIntTag(out, 28, 1);
    appendIntTag(out, 56, 1);
    // An integer tag has the same bytes as a list of one number, so this matches the count of 1 in
    // tag 56.
    appendIntTag(out, 57, lamp);
}

void appendFontTag(Bytes& out, std::string_view face, std::int32_t size, std::uint32_t colour,
                   std::uint8_t style)
{
    // An empty face and a size of 0 or less are replaced, so the tag holds a usable font in either
    // case. The colour is exchanged to 0x00BBGGRR.
    if (face.empty())
        face = "Arial";
    out.push_back(39);
    appendLe32(out, static_cast<std::uint32_t>(face.size()));
    out.insert(out.end(), face.begin(), face.end());
    appendLe32(out, static_cast<std::uint32_t>(size > 0 ? size : 8));
    out.push_back(1);
    appendLe32(out, colourWord(colour & 0xFFFFFF));
    out.push_back(style);
}

void appendZ20Record(Bytes& out, std::uint32_t type, const Bytes& baseTags, const Bytes& typeTags)
{
    appendLe32(out, type);
    // The length covers the whole record: the 8 bytes of type and length, both blocks and the two
    // zero bytes that end them. A bare base block of 37 bytes with one integer tag gives 37 + 5 +
    // 2 + 8 = 52. An empty type block still gets its zero.
    appendLe32(out, static_cast<std::uint32_t>(baseTags.size() + typeTags.size() + 2 + 8));
    out.insert(out.end(), baseTags.begin(), baseTags.end());
    out.push_back(0);
    out.insert(out.end(), typeTags.begin(), typeTags.end());
    out.push_back(0);
}

Bytes buildExportStream(const Layout& L)
{
    Bytes out;
    // Only the integer entries of the header are carried over, each as tag, length 4 and value, in
    // ascending tag order because the map is sorted.
    for (const auto& [tag, value] : L.headerIntMap) {
        appendLe32(out, static_cast<std::uint32_t>(tag));
        appendLe32(out, 4);
        appendLe32(out, static_cast<std::uint32_t>(value));
    }
    appendLe32(out, 0xFFFFFFFFu);
    appendLe32(out, 0);

    writeBackground(out, L);
    for (const LayoutBitmap& b : L.bitmaps) {
        Bytes base, t;
        appendBaseBlock(base, b.x, b.y, b.width, b.height, 0);
        appendBmpTag(t, 2, b.picture);
        appendZ20Record(out, 11, base, t);
    }
    for (const LayoutVideo47& v : L.videos47) {
        Bytes base, t;
        appendBaseBlock(base, v.x, v.y, v.width, v.height, v.number);
        appendIntTag(t, 1, v.setting1);
        if (v.setting2 != 0)
            appendByteTag(t, 2, static_cast<std::uint8_t>(v.setting2));
        appendZ20Record(out, 47, base, t);
    }
    for (const LayoutVideo& v : L.videos) {
        Bytes base;
        appendBaseBlock(base, v.x, v.y, v.width, v.height, v.number);
        appendZ20Record(out, 15, base, {});
    }
    for (const LayoutLabel& l : L.labels) {
        Bytes base, t;
        appendBaseBlock(base, l.x, l.y, l.width, l.height, 0);
        // A label writes its caption tag even when the text is empty, unlike lamps and buttons;
        // only the font depends on there being text.
        appendCaption(base, l.caption);
        if (!l.caption.empty())
            appendFontTag(base, l.fontName, l.fontHeight, l.fontColour, l.fontBold ? 1 : 0);
        appendByteTag(t, 2, static_cast<std::uint8_t>(l.alignment));
        appendZ20Record(out, 10, base, t);
    }
    for (const LayoutLampImage& li : L.lampImages) {
        Bytes base, t;
        // A negative number means no lamp: the base block then gets 0, and the missing lamp tags
        // tell it from a real lamp 0.
        appendBaseBlock(base, li.x, li.y, li.width, li.height, li.number >= 0 ? li.number : 0);
        if (li.number >= 0)
            appendSingleLampTags(base, li.number);
        // setting1: the switch (-1 none), setting2: the key (0 none), setting3: the tag-8 flag.
        if (li.setting1 >= 0) {
            appendByteTag(base, 23, 1);
            appendIntTag(base, 24, li.setting1);
        }
        if (li.setting2 > 0) {
            appendByteTag(base, 21, 1);
            appendIntTag(base, 22, li.setting2);
        }
        appendBmpTag(t, 1, li.onPicture);
        appendBmpTag(t, 3, li.offPicture);
        appendByteTag(t, 7, 1);
        if (li.setting3 == 0)
            appendByteTag(t, 8, 0);
        appendZ20Record(out, 4, base, t);
    }
    // These share record type 4 with the lamp images above, but carry colours, shape and rounding
    // in place of pictures.
    for (const LayoutLamp& l : L.lamps) {
        Bytes base, t;
        appendBaseBlock(base, l.x, l.y, l.width, l.height, l.number);
        appendSingleLampTags(base, l.number);
        appendCaptionAndFont(base, l.caption, l.fontName, l.fontHeight, l.fontColour, l.fontBold);
        appendIntTag(t, 4, lampColour(l.onColour));
        appendIntTag(t, 6, lampColour(l.offColour));
        appendIntTag(t, 10, l.shape);
        appendIntTag(t, 12, l.roundPercent);
        appendZ20Record(out, 4, base, t);
    }
    for (const LayoutSevenSeg& s : L.sevenSegs)
        writeSevenSeg(out, s);
    for (const LayoutSevenSegBlock& s : L.sevenSegBlocks)
        writeSevenSegBlock(out, s);
    for (const LayoutButton& b : L.buttons)
        writeButton(out, b);
    for (const LayoutReel& r : L.reels)
        writeReel(out, r);
    for (const LayoutDotAlpha& d : L.dotAlphas)
        writeDotAlpha(out, d);
    // The single alpha of the layout is written only when no style 25 entry was, so the stream
    // does not get both. Entries of other styles are skipped and do not hold it back.
    bool segmentAlpha = false;
    for (const LayoutAlpha& a : L.alphas) {
        if (a.style != 25)
            continue;
        writeSegmentAlpha(out, a);
        segmentAlpha = true;
    }
    if (L.hasAlpha && !segmentAlpha)
        writeSingleAlpha(out, L);
    return out;
}

bool exportLayout(const Layout& layout, const std::string& templatePath, const std::string& outputPath)
{
    return exportContainer(buildExportStream(layout), templatePath, outputPath);
}

} // namespace tamb
