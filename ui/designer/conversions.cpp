/*
 * Builds records of one component type out of records of another, and copies chosen parts between
 * records. A converter checks the source's type, has makeRecordFrom lay out a fresh record of the
 * new type, then overwrites its starting values with what carries over. In a converter, in and out
 * must be different objects, because in is read again after out has been assigned. applyPartsFrom
 * works in two stages: captions, base tags and colour slots, which also work between different
 * types, go first; then, for records of the same type, a table of rows copies raw tags over the
 * result.
 */
#include "ui/designer/conversions.h"

#include "render/recimages.h"
#include "ui/designer/proptable.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <initializer_list>

namespace designer {

namespace {

constexpr int kConvLamp = 4, kConvButton = 5, kConvLed = 18, kConvCheckbox = 20, kConvRgbLed = 38,
              kConvPrism = 41;

// The base tags that make a component work as a button, in the order they are carried.
constexpr std::array<int, 12> kConvButtonInputTags = {23, 24, 41, 74, 25, 73, 72, 60, 21, 42, 22, 43};
// A lamp's colours of its lamp numbers 1 to 12.
constexpr std::array<int, 12> kConvLampColourTags = {4, 5, 21, 22, 50, 51, 52, 53, 66, 67, 68, 69};

std::uint32_t convFace()
{
    // The alpha is forced to opaque so that this value can be compared with stored colours, which
    // carry an alpha byte too. It is asked for anew on each call rather than kept as a constant.
    return tamb::buttonFaceColour() | 0xFF000000u;
}

std::uint32_t convColour(const tamb::TagList& list, int tag, std::uint32_t fallback)
{
    // Tags hold signed integers, so the colour passes through int and back with its bits
    // unchanged: 0xFFFFFF00 travels as -256.
    return static_cast<std::uint32_t>(tamb::tagInt(list, tag, static_cast<int>(fallback)));
}

// The colour, or no tag when it is the default.
void convSetColour(tamb::TagList& list, int tag, std::uint32_t colour, std::uint32_t fallback)
{
    // The fallback has to be the default of the type being written, not of the one being read. A
    // lamp without tag 4 reads as yellow, 0xFFFFFF00; an LED's default is red, so the yellow must
    // be written out there.
    if (colour == fallback)
        tamb::removeTag(list, tag);
    else
        tamb::setTagInt(list, tag, static_cast<std::int32_t>(colour));
}

// A flag carried as a flag: one byte when set, no tag when clear.
void convSetFlag(tamb::TagList& list, int tag, int value)
{
    if (value != 0)
        tamb::setTagByte(list, tag, static_cast<std::uint8_t>(value));
    else
        tamb::removeTag(list, tag);
}

std::uint32_t convOnColour(const tamb::RecTags& r)
{
    // The same colour sits under a different tag, with a different default, in each type. Reading
    // it here turns a missing tag into the colour it stands for, which the new type may have to
    // store.
    switch (r.type) {
    case kConvLamp: return convColour(r.typeTags, 4, 0xFFFFFF00u);
    case kConvButton: return convColour(r.typeTags, 2, 0xFFFFFF00u);
    case kConvLed: return convColour(r.typeTags, 1, 0xFFFF0000u);
    case kConvRgbLed: return convColour(r.typeTags, 9, 0xFFFF0000u);
    default: return 0;
    }
}

std::uint32_t convOffColour(const tamb::RecTags& r)
{
    // A lamp's missing off colour means the button face colour, an LED's dark red and an RGB LED's
    // light grey.
    switch (r.type) {
    case kConvLamp: return convColour(r.typeTags, 6, convFace());
    case kConvButton: return convColour(r.typeTags, 3, convFace());
    case kConvLed: return convColour(r.typeTags, 2, 0xFF800000u);
    case kConvRgbLed: return convColour(r.typeTags, 2, 0xFFC0C0C0u);
    default: return 0;
    }
}

// count slots, the first min(assigned, keep) taken from the source's own first slots.
std::vector<int> convLeadingSlots(const tamb::RecTags& source, int sourceSlots, int keep, int count)
{
    const std::vector<int> from = source.lampSlots(sourceSlots);
    std::vector<int> slots(static_cast<std::size_t>(count), -2);
    // Base tag 28 counts the assigned slots. A lamp with 5 assigned and keep 2 gives two slots; a
    // button with 1 assigned gives one, and the rest stay at -2, unassigned. The other limits keep
    // the index inside both vectors, and a negative count is taken as 0.
    const int k = std::min({std::max(0, tamb::tagInt(source.base, 28, 0)), keep, count, sourceSlots});
    for (int i = 0; i < k; ++i)
        slots[static_cast<std::size_t>(i)] = from[static_cast<std::size_t>(i)];
    return slots;
}

void convCopyButtonInputs(tamb::RecTags& out, const tamb::RecTags& in)
{
    // copyTag also removes, so an input tag the source lacks is cleared from the new record even
    // if it started with one.
    for (int tag : kConvButtonInputTags)
        copyTag(out.base, in.base, tag);
}

QImage convFilled(int width, int height, QRgb colour)
{
    // A QImage with a zero side is null and cannot be filled or painted on, so each side is at
    // least 1.
    QImage image(std::max(1, width), std::max(1, height), QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace

tamb::RecTags makeRecordFrom(int type, const tamb::RecTags& source)
{
    // Base tags 1 and 2 hold the place, 4 the width, 3 the height and 5 the number. A missing
    // width or height counts as 1, anything else missing as 0.
    const int width = tamb::tagInt(source.base, 4, 1), height = tamb::tagInt(source.base, 3, 1);
    tamb::RecTags out =
        tamb::RecTags::make(type, tamb::tagInt(source.base, 1, 0), tamb::tagInt(source.base, 2, 0), width,
                            height, tamb::tagInt(source.base, 5, 0));
    int slots = 0;
    switch (type) {
    case kConvLamp: slots = 12; break;
    case kConvButton:
    case kConvPrism: slots = 2; break;
    case kConvLed: slots = 1; break;
    case kConvRgbLed: slots = 4; break;
    default: break;
    }
    // Types without a case above, such as the check box, keep the lamp slots that make gave them.
    if (slots > 0)
        out.setLampSlots(std::vector<int>(static_cast<std::size_t>(slots), -2));
    if (type == kConvCheckbox) {
        // Tag 23 makes the check box work as a button and 24 is the number it works as, taken from
        // the source's own number. buttonCheckboxConverter relies on this when it starts from a
        // button.
        tamb::setTagByte(out.base, 23, 1);
        tamb::setTagInt(out.base, 24, tamb::tagInt(source.base, 5, 0));
        tamb::setTagByte(out.base, 7, 0);
    } else if (type == kConvRgbLed) {
        // A stored 0 means not multiplexed. The multiplexed form has no tag 6 at all, so
        // ledRgbConverter removes it for that case.
        tamb::setTagByte(out.typeTags, 6, 0);
    } else if (type == kConvPrism) {
        const int w = width < 2 ? 1 : width, h = height < 2 ? 1 : height;
        // Slot 1 is the off picture and 2 and 3 are on pictures. lampToPrismConverter replaces all
        // three.
        tamb::setImage(out, 2, convFilled(w, h, 0xFFFF0000u), true);
        tamb::setImage(out, 3, convFilled(w, h, 0xFF0000FFu), true);
        tamb::setImage(out, 1, convFilled(w, h, 0xFF000000u), true);
    }
    return out;
}

bool lampLedConverter(const tamb::RecTags& in, tamb::RecTags& out)
{
    if (in.type == kConvLamp) {
        out = makeRecordFrom(kConvLed, in);
        // An LED has one lamp slot, so the lamp's other eleven are dropped.
        out.setLampSlots({in.lampSlots(12)[0]});
        convSetColour(out.typeTags, 1, convOnColour(in), 0xFFFF0000u);
        convSetColour(out.typeTags, 2, convOffColour(in), 0xFF800000u);
        // The LED keeps just one distinction from the lamp's tag 10: 5 or not 5. The way back
        // below restores 5 when the LED's tag 3 is 0 or missing; other values are lost and the new
        // lamp keeps its starting one.
        if (tamb::tagInt(in.typeTags, 10, 0) != 5)
            tamb::setTagInt(out.typeTags, 3, 1);
        // The lamp's tag 36 and the LED's tag 5 carry the same flag in both directions.
        // ledRgbConverter refuses an LED in which it is clear.
        convSetFlag(out.typeTags, 5, tamb::tagInt(in.typeTags, 36, 0));
        return true;
    }
    if (in.type == kConvLed) {
        out = makeRecordFrom(kConvLamp, in);
        // The LED's single lamp becomes the first of twelve; the others must be -2 to count as
        // unassigned.
        std::vector<int> slots(12, -2);
        slots[0] = in.lampSlots(1)[0];
        out.setLampSlots(slots);
        convSetColour(out.typeTags, 4, convOnColour(in), 0xFFFFFF00u);
        convSetColour(out.typeTags, 6, convOffColour(in), convFace());
        tamb::setTagByte(out.typeTags, 8, 0);
        // These tags belong together: when the lamp's tag 10 becomes 5, its tags 14, 33 and 34 go
        // and base tag 62 is set. With any other LED style the lamp keeps the values it was made
        // with.
        if (tamb::tagInt(in.typeTags, 3, 0) == 0) {
            tamb::removeTag(out.typeTags, 33);
            tamb::removeTag(out.typeTags, 34);
            tamb::setTagInt(out.typeTags, 10, 5);
            tamb::setTagByte(out.base, 62, 1);
            tamb::removeTag(out.typeTags, 14);
        }
        convSetFlag(out.typeTags, 36, tamb::tagInt(in.typeTags, 5, 0));
        return true;
    }
    return false;
}

bool lampToPrismConverter(const tamb::RecTags& in, tamb::RecTags& out)
{
    if (in.type != kConvLamp)
        return false;
    out = makeRecordFrom(kConvPrism, in);
    // A slot the lamp has no picture in loses the starting picture too.
    for (int slot = 1; slot <= 3; ++slot)
        tamb::setImage(out, slot, tamb::image(in, slot), true);
    // Two lamps at most carry over, however many of the lamp's twelve slots are assigned.
    out.setLampSlots(convLeadingSlots(in, 12, 2, 2));
    return true;
}

bool buttonCheckboxConverter(const tamb::RecTags& in, tamb::RecTags& out)
{
    if (in.type == kConvButton) {
        // The button's own tags 23 and 24 are not read; the check box works as a button with the
        // number in the button's base tag 5.
        out = makeRecordFrom(kConvCheckbox, in);
        out.setCaption(in.caption());
        return true;
    }
    if (in.type == kConvCheckbox) {
        out = makeRecordFrom(kConvButton, in);
        // In this direction the check box's own inputs are carried, and a clear tag 23 must end up
        // as no tag. Tag 24 is written even when it is 0.
        convSetFlag(out.base, 23, tamb::tagInt(in.base, 23, 0));
        tamb::setTagInt(out.base, 24, tamb::tagInt(in.base, 24, 0));
        out.setCaption(in.caption());
        return true;
    }
    return false;
}

bool buttonToLamp(const tamb::RecTags& in, tamb::RecTags& out)
{
    if (in.type != kConvButton)
        return false;
    out = makeRecordFrom(kConvLamp, in);
    convCopyButtonInputs(out, in);
    out.setLampSlots(convLeadingSlots(in, 2, 2, 12));
    // The button's type tag 4 marks a graphic button, and the lamp's type tag 7 is its
    // counterpart. A graphic button passes on pictures and colours but no caption; a plain one
    // passes on font and caption but no colours.
    if (tamb::tagInt(in.typeTags, 4, 0) != 0) {
        tamb::setTagByte(out.typeTags, 7, 1);
        tamb::setTagByte(out.typeTags, 8, 0);
        for (int slot = 1; slot <= 3; ++slot)
            tamb::setImage(out, slot, tamb::image(in, slot), true);
        // The button's tags 3, 2 and 8 become the lamp's 6, 4 and 5: the off colour and the first
        // two on colours. convColourPlace pairs them the same way as slots 1, 2 and 3.
        convSetColour(out.typeTags, 6, convColour(in.typeTags, 3, convFace()), convFace());
        convSetColour(out.typeTags, 4, convColour(in.typeTags, 2, 0xFFFFFF00u), 0xFFFFFF00u);
        convSetColour(out.typeTags, 5, convColour(in.typeTags, 8, 0xFFFFFF00u), 0xFFFFFF00u);
    } else {
        // The font is copied only when the button has one. copyTag would strip the lamp's starting
        // font when it does not.
        if (const tamb::RecTagEntry* font = tamb::findTag(in.base, 39))
            tamb::setTag(out.base, 39, font->value);
        out.setCaption(in.caption());
    }
    return true;
}

bool ButtonLampConverter::operator()(int record, const tamb::RecTags& in, tamb::RecTags& out) const
{
    if (in.type == kConvButton)
        return buttonToLamp(in, out);
    if (in.type != kConvLamp)
        return false;
    out = makeRecordFrom(kConvButton, in);
    convCopyButtonInputs(out, in);
    // A button has two lamp slots, so at most the lamp's first two are kept.
    out.setLampSlots(convLeadingSlots(in, 12, 2, 2));
    // A lamp that is not graphic gives the button its caption, and its pictures are not looked at.
    if (tamb::tagInt(in.typeTags, 7, 0) == 0) {
        out.setCaption(in.caption());
        return true;
    }
    tamb::setTagByte(out.typeTags, 4, 1);
    for (int slot = 1; slot <= 2; ++slot) {
        const QImage picture = tamb::image(in, slot);
        if (picture.isNull())
            continue;
        // The canvas is made anew for each slot, so the off picture does not show through the on
        // picture. Without a usable rendering it starts fully transparent at the lamp's size. The
        // picture is drawn unscaled from the top left corner, and what reaches past the canvas is
        // cut off.
        const auto kept = renderings.find(record);
        QImage canvas = kept != renderings.end() && !kept->second.isNull()
                            ? kept->second.convertToFormat(QImage::Format_ARGB32)
                            : convFilled(tamb::tagInt(in.base, 4, 1), tamb::tagInt(in.base, 3, 1), 0);
        {
            // The inner block ends the painter before the canvas is handed on; an image should not
            // be passed along while a painter is still open on it.
            QPainter painter(&canvas);
            painter.drawImage(QPoint(0, 0), picture.convertToFormat(QImage::Format_ARGB32));
        }
        tamb::setImage(out, slot, canvas, true);
    }
    return true;
}

bool ledRgbConverter(const tamb::RecTags& in, tamb::RecTags& out, bool mux)
{
    if (in.type == kConvRgbLed) {
        out = makeRecordFrom(kConvLed, in);
        // Only the first of the four channel lamps survives. The lamps on the other channels are
        // dropped.
        out.setLampSlots({in.lampSlots(4)[0]});
        convSetColour(out.typeTags, 1, convOnColour(in), 0xFFFF0000u);
        convSetColour(out.typeTags, 2, convOffColour(in), 0xFF800000u);
        // The value is a style number, not a colour; the helper is used because it drops the tag
        // when the value is 0.
        convSetColour(out.typeTags, 3, static_cast<std::uint32_t>(tamb::tagInt(in.typeTags, 3, 0)), 0);
        convSetFlag(out.typeTags, 6, tamb::tagInt(in.typeTags, 7, 0));
        convSetFlag(out.typeTags, 7, tamb::tagInt(in.typeTags, 8, 0));
        // With this flag set, the LED can be converted back, since the test below turns away an
        // LED without it.
        tamb::setTagByte(out.typeTags, 5, 1);
        return true;
    }
    if (in.type != kConvLed || tamb::tagInt(in.typeTags, 5, 0) == 0)
        return false;
    const int segment = tamb::tagInt(in.typeTags, 4, -1);
    // With a segment in type tag 4, the lamp number is worked out from it and the LED's number,
    // eight lamps to a number: number 3 and segment 5 give 5 + 8 * 3 = 29. Without one, the LED's
    // lamp slot is used.
    const int lamp = segment < 0 ? in.lampSlots(1)[0] : segment + 8 * tamb::tagInt(in.base, 5, 0);
    // makeRecordFrom takes the new number from base tag 5, so the number is changed in a copy
    // first. A multiplexed RGB LED is numbered by its lamp; otherwise the number is 0 and the lamp
    // goes into a slot below.
    tamb::RecTags numbered = in;
    tamb::setTagInt(numbered.base, 5, mux ? lamp : 0);
    out = makeRecordFrom(kConvRgbLed, numbered);
    if (mux) {
        tamb::removeTag(out.typeTags, 6);
    } else {
        // An off colour with no red, green or blue goes on the red channel, like a red one.
        const std::uint32_t off = convOffColour(in);
        // Pure white selects channel 3. Otherwise the first of red, green and blue that is not
        // zero decides, so the LED's default 0xFF800000 gives channel 0, and a mixed 0xFF808000
        // does too.
        int channel = 0;
        if ((off & 0xFFFFFFu) == 0xFFFFFFu)
            channel = 3;
        else if ((off & 0xFF0000u) != 0)
            channel = 0;
        else if ((off & 0xFF00u) != 0)
            channel = 1;
        else if ((off & 0xFFu) != 0)
            channel = 2;
        std::vector<int> slots(4, -2);
        slots[static_cast<std::size_t>(channel)] = lamp;
        out.setLampSlots(slots);
    }
    const int style = tamb::tagInt(in.typeTags, 3, 0);
    // Styles 0 and 1 mean the same in both types, 0 being stored as no tag. A higher style is not
    // carried, and the new record keeps its starting value.
    if (style < 2)
        convSetColour(out.typeTags, 3, static_cast<std::uint32_t>(style), 0);
    convSetFlag(out.typeTags, 7, tamb::tagInt(in.typeTags, 6, 0));
    convSetFlag(out.typeTags, 8, tamb::tagInt(in.typeTags, 7, 0));
    return true;
}

// ---- colour slots

namespace {

// The tag and default of a colour slot: store 'b' or 'p', 0 tag for none.
struct ConvColourPlace {
    // Without a default, a missing tag reads as no colour and a written colour is never turned
    // into a removed tag.
    char store = 'p';
    int tag = 0;
    bool hasDefault = false;
    std::uint32_t fallback = 0;
};

ConvColourPlace convTablePlace(int type, int slot)
{
    ConvColourPlace place;
    std::int32_t fallback = 0;
    if (colourField(type, slot, place.store, place.tag, place.hasDefault, fallback))
        place.fallback = static_cast<std::uint32_t>(fallback);
    else
        place.tag = 0;
    // On failure the tag is reset to 0, so whatever the lookup left in it is not mistaken for a
    // place.
    return place;
}

ConvColourPlace convColourPlace(int type, int slot)
{
    switch (type) {
    case kConvLamp:
        if (slot == 1)
            return {'p', 6, true, convFace()};
        // Slots 2 to 13 are the on colours of lamps 1 to 12. Slot 4, for example, is index 2 and
        // so tag 21.
        if (slot >= 2 && slot <= 13)
            return {'p', kConvLampColourTags[static_cast<std::size_t>(slot - 2)], true, 0xFFFFFF00u};
        if (slot == 26)
            return {'p', 37, true, 0xFF000000u};
        return {};
    case kConvButton:
        if (slot == 1)
            return {'p', 3, true, convFace()};
        if (slot == 2)
            return {'p', 2, true, 0xFFFFFF00u};
        if (slot == 3)
            return {'p', 8, true, 0xFFFFFF00u};
        return {};
    // The slot is ignored here, so for this type any slot reads and writes the same tag. When
    // several are written in turn, the last one stays.
    case 7: return {'p', 1, false, 0};
    case 19:
        // The slots run against the tags: 0, 1 and 2 are tags 7, 6 and 5.
        if (slot >= 0 && slot <= 2)
            return {'p', 7 - slot, false, 0};
        return {};
    case kConvPrism: return {};
    default: return convTablePlace(type, slot);
    }
}

} // namespace

std::optional<std::uint32_t> colourSlot(const tamb::RecTags& record, int slot)
{
    // These two colours are fixed rather than stored, so they are answered before any tag is
    // looked up.
    if (record.type == kConvLed && slot == 0)
        return 0xFF000000u;
    if (record.type == 36 && slot == 2)
        return 0xFFFF0000u;
    const ConvColourPlace place = convColourPlace(record.type, slot);
    // For type 35 a slot without a place reads as yellow instead of nothing, so applyPartsFrom can
    // carry that yellow to another type.
    if (place.tag == 0)
        return record.type == 35 ? std::optional<std::uint32_t>(0xFFFFFF00u) : std::nullopt;
    const tamb::TagList& list = place.store == 'b' ? record.base : record.typeTags;
    std::int32_t value = 0;
    if (tagIntValue(list, place.tag, value))
        return static_cast<std::uint32_t>(value);
    if (place.hasDefault)
        return place.fallback;
    return std::nullopt;
}

void setColourSlot(tamb::RecTags& record, int slot, std::uint32_t colour)
{
    if (record.type == 12 && slot == 1)
        return;
    ConvColourPlace place = convColourPlace(record.type, slot);
    // For type 45 the slot makes no difference: the colour goes to tag 5 and overwrites what an
    // earlier slot put there.
    if (record.type == 45)
        place = {'p', 5, false, 0};
    if (place.tag == 0)
        return;
    tamb::TagList& list = place.store == 'b' ? record.base : record.typeTags;
    // Removing the tag gives the same colour on reading, because colourSlot falls back to the same
    // default.
    if (place.hasDefault && colour == place.fallback)
        tamb::removeTag(list, place.tag);
    else
        tamb::setTagInt(list, place.tag, static_cast<std::int32_t>(colour));
}

void copyTag(tamb::TagList& target, const tamb::TagList& source, int tag)
{
    if (const tamb::RecTagEntry* e = tamb::findTag(source, tag))
        tamb::setTag(target, tag, e->value);
    else
        tamb::removeTag(target, tag);
}

// ---- applying parts

namespace {

// The conditions under which a row of the table is used. They compare the requested parts with the
// row's bits, except that FontIfSourceHas also limits which tags are copied and BorderExactSize
// also compares the two records.
enum class ConvWhen { AnyBit, All, NotAllBit, Exactly, AllOrExactly, FontIfSourceHas, BorderExactSize };

struct ConvApplyRow {
    int type;
    ConvWhen when;
    int bits;
    std::vector<int> typeTags;
    std::vector<int> baseTags;
    bool dropButtonTag10 = false;
};

const std::vector<ConvApplyRow>& convApplyRows()
{
    using W = ConvWhen;
    // Several rows can apply to one request, and a tag may stand in more than one of them, since
    // copying it twice changes nothing. Rows marked All leave bits at 0 because their test does
    // not look at it.
    static const std::vector<ConvApplyRow> rows = {
        {3, W::AnyBit, kPartsSize, {17, 37, 31}, {}},
        {3,
         W::All,
         0,
         {4,  5,  8,  3,  11, 12, 27, 30, 10, 18, 9,  2,  13, 36, 38, 1,
          26, 21, 22, 23, 15, 25, 40, 28, 32, 31, 33, 34, 35, 42, 41},
         {60, 76}},
        {4, W::AnyBit, kPartsShape, {10, 11, 12, 106, 107, 13, 14, 33, 34}, {}},
        {4, W::AnyBit, kPartsColours, {4, 5, 21, 22, 50, 51, 52, 53, 66, 67, 68, 69, 6, 37}, {}},
        {4, W::All, 0, {7, 8, 9, 35, 36, 105}, {60}},
        {4, W::NotAllBit, kPartsOffColour, {6, 37}, {}},
        {4, W::NotAllBit, kPartsOnColour, {4, 5, 21, 22, 50, 51, 52, 53, 66, 67, 68, 69}, {}},
        {4, W::AnyBit, kPartsText, {33, 34, 38, 39, 40, 41, 82, 83, 84, 85}, {}},
        {4, W::FontIfSourceHas, kPartsFont, {25, 26, 29, 30, 78, 79, 80, 81}, {}},
        {5, W::AnyBit, kPartsShape, {1, 9}, {}},
        {5, W::All, 0, {4, 11, 12}, {60}, true},
        {5, W::NotAllBit, kPartsOnColour, {3, 2, 8}, {}},
        {5, W::AnyBit, kPartsText, {13, 14}, {}},
        {10, W::AnyBit, kPartsColours, {1}, {}},
        {10, W::All, 0, {2}, {}},
        {11, W::All, 0, {3, 1, 4, 5, 2}, {}},
        {14, W::AnyBit, kPartsSize, {1, 2, 3, 4, 28, 30, 31, 32, 36, 34, 37}, {}},
        {14, W::AnyBit, kPartsColours, {6, 7, 5}, {}},
        {14, W::All, 0, {9, 39, 8, 10, 29, 33}, {}},
        {14, W::NotAllBit, kPartsOffColour, {7}, {}},
        {14, W::NotAllBit, kPartsOnColour, {6}, {}},
        {14, W::NotAllBit, kPartsBackColour, {5}, {}},
        {18, W::AllOrExactly, kPartsShape, {3, 6, 7}, {}},
        {27, W::BorderExactSize, kPartsSize, {2, 8}, {}},
        {28, W::AnyBit, kPartsSize, {1, 2, 3, 4, 12, 14, 15, 16, 18, 28}, {}},
        {28, W::AnyBit, kPartsColours, {6, 7, 5}, {}},
        {28, W::All, 0, {10, 20, 21}, {}},
        {28, W::NotAllBit, kPartsOffColour, {7}, {}},
        {28, W::NotAllBit, kPartsOnColour, {6}, {}},
        {28, W::NotAllBit, kPartsBackColour, {5}, {}},
        {38, W::All, 0, {3, 6, 7, 8}, {}},
        {38, W::Exactly, kPartsShape, {3, 7, 8}, {}},
        {41, W::AnyBit, kPartsShape, {7, 6, 11, 8, 9, 10}, {76}},
        {41, W::All, 0, {3, 1, 2, 4, 5}, {}},
    };
    return rows;
}

bool convRowApplies(const ConvApplyRow& row, const tamb::RecTags& target, const tamb::RecTags& source,
                    int parts)
{
    switch (row.when) {
    case ConvWhen::AnyBit:
    case ConvWhen::FontIfSourceHas: return (parts & row.bits) != 0;
    // All means exactly 31: text, font, size, shape and angle. Colours are a separate bit, so 31 +
    // 32 = 63 does not match and the All rows are skipped.
    case ConvWhen::All: return parts == kPartsAll;
    case ConvWhen::NotAllBit: return parts != kPartsAll && (parts & row.bits) != 0;
    case ConvWhen::Exactly: return parts == row.bits;
    case ConvWhen::AllOrExactly: return parts == kPartsAll || parts == row.bits;
    case ConvWhen::BorderExactSize:
        // Parts must be size alone, and both records must agree on type tag 4, where a missing tag
        // counts as 1.
        return parts == row.bits &&
               tamb::tagInt(source.typeTags, 4, 1) == tamb::tagInt(target.typeTags, 4, 1);
    }
    return false;
}

bool convTextType(int type)
{
    return type == kConvLamp || type == kConvButton || type == 10 || type == kConvCheckbox;
}

void convApplyPicture(tamb::RecTags& target, const tamb::RecTags& source, int slot)
{
    // Lamps and buttons number their picture slots alike, so pictures may pass between those two
    // types. Any other pair must be of one type.
    const bool lampButton = (target.type == kConvLamp || target.type == kConvButton) &&
                            (source.type == kConvLamp || source.type == kConvButton);
    if (target.type != source.type && !lampButton)
        return;
    if (slot == 29) {
        // Masks the source does not have are skipped, so the target keeps its own there, unlike a
        // single slot, where an empty picture is passed on too.
        for (int s = 17; s <= 28; ++s)
            if (tamb::imageTagFor(source.type, s) != 0)
                if (const QImage picture = tamb::image(source, s); !picture.isNull())
                    tamb::setImage(target, s, picture, true);
        return;
    }
    // A mask goes only with the on picture it belongs to.
    if (slot >= 17 && tamb::image(source, slot - 15).isNull())
        return;
    tamb::setImage(target, slot, tamb::image(source, slot), true);
}

} // namespace

void applyPartsFrom(tamb::RecTags& target, const tamb::RecTags& source, int parts)
{
    // This must come before the other tests, because the low bits are now a slot number: 1024 + 18
    // names mask slot 18, and read as parts, 18 would mean font and angle.
    if ((parts & kPartsPicture) != 0) {
        convApplyPicture(target, source, parts & ~kPartsPicture);
        return;
    }
    const int t = target.type;
    if ((parts & kPartsText) != 0 && convTextType(t))
        target.setCaption(source.caption());
    // Both records need a main font already; a target without one is not given one.
    if ((parts & kPartsFont) != 0 && convTextType(t) && tamb::findTag(target.base, 39) &&
        tamb::findTag(source.base, 39)) {
        const tamb::Bytes font = tamb::findTag(source.base, 39)->value;
        tamb::setTag(target.base, 39, font);
        // A lamp's further fonts are overwritten where it has them, with the source's main font.
        // When the source is a lamp too, the table below then puts the source's own further fonts
        // over these.
        if (t == kConvLamp)
            for (int tag : {25, 26, 29, 30, 78, 79, 80, 81})
                if (tamb::findTag(target.typeTags, tag))
                    tamb::setTag(target.typeTags, tag, font);
    }
    if (t != 27) {
        // Size and position together move the whole rectangle and leave the angle alone, even if
        // its bit is set. kPartsAll holds no position bit, so it takes the other branch and
        // carries size and angle without moving the target.
        if ((parts & (kPartsSize | kPartsPosition)) == (kPartsSize | kPartsPosition)) {
            for (int tag : {1, 2, 4, 3})
                copyTag(target.base, source.base, tag);
        } else {
            if ((parts & kPartsSize) != 0)
                for (int tag : {4, 3})
                    copyTag(target.base, source.base, tag);
            if ((parts & kPartsPosition) != 0)
                for (int tag : {1, 2})
                    copyTag(target.base, source.base, tag);
            // The target's base tag 11 can rule the angle out: 0 blocks it, and a missing tag
            // counts as 1.
            if ((parts & kPartsAngle) != 0 && tamb::tagInt(target.base, 11, 1) != 0)
                copyTag(target.base, source.base, 8);
        }
    }
    // Slots are the common ground between types: a lamp's slot 2 is its tag 4 and a button's slot
    // 2 is its tag 2. Defaults travel as real colours, and a slot the source has no colour for
    // leaves the target as it is.
    auto carry = [&](int slot) {
        if (const std::optional<std::uint32_t> c = colourSlot(source, slot))
            setColourSlot(target, slot, *c);
    };
    if ((parts & kPartsColours) != 0) {
        for (int slot = 0; slot <= 27; ++slot)
            carry(slot);
    } else {
        if ((parts & kPartsOffColour) != 0)
            carry(1);
        if ((parts & kPartsOnColour) != 0)
            carry(2);
        if ((parts & kPartsBackColour) != 0)
            carry(0);
    }
    // Type tag numbers mean different things from type to type, so raw copying is limited to
    // records of one type.
    if (source.type != t)
        return;
    for (const ConvApplyRow& row : convApplyRows()) {
        if (row.type != t || !convRowApplies(row, target, source, parts))
            continue;
        // Except for the font rows, a tag the source lacks is removed from the target, which makes
        // the two records agree on the row's tags.
        for (int tag : row.typeTags)
            if (row.when != ConvWhen::FontIfSourceHas || tamb::findTag(source.typeTags, tag))
                copyTag(target.typeTags, source.typeTags, tag);
        for (int tag : row.baseTags)
            copyTag(target.base, source.base, tag);
        if (row.dropButtonTag10)
            tamb::removeTag(target.typeTags, 10);
    }
}

} // namespace designer
