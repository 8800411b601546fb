// The byte-level record accessors through which the designer and the editors change a
// component: captions, lamp lists, colour slots and the picture tag of each image slot.
#include "layout/rectags.h"

#include <QString>

#include <algorithm>
#include <array>

namespace tamb {

namespace {

// A tag's value as a number: a 32-bit value from 4 or more bytes, a single byte as itself.
std::optional<std::int32_t> tagNumber(const TagList& list, int tag)
{
    const RecTagEntry* e = findTag(list, tag);
    if (!e)
        return std::nullopt;
    if (e->value.size() >= 4)
        return readLeI32(e->value.data());
    if (e->value.size() == 1)
        return e->value[0];
    return std::nullopt;
}

// Drops every entry with the tag, not just the first, so a repeated tag leaves no second copy for
// a later lookup to find.
void removeAll(TagList& list, int tag)
{
    std::erase_if(list, [tag](const RecTagEntry& e) { return e.tag == tag; });
}

// Packs the numbers as 4 little-endian bytes each, with no count in front; the count travels
// separately in tag 56.
Bytes intList(const std::vector<int>& values)
{
    Bytes out;
    out.reserve(values.size() * 4);
    for (int v : values)
        appendLe32(out, static_cast<std::uint32_t>(v));
    return out;
}

// Stored form of a wide text: a 32-bit count of UTF-16 units, then each unit low byte first. "Ab"
// becomes 02 00 00 00 41 00 62 00. A character outside the basic plane counts as two units.
Bytes wideCaption(const QString& text)
{
    Bytes out;
    appendLe32(out, static_cast<std::uint32_t>(text.size()));
    for (QChar ch : text) {
        out.push_back(static_cast<std::uint8_t>(ch.unicode() & 0xFF));
        out.push_back(static_cast<std::uint8_t>(ch.unicode() >> 8));
    }
    return out;
}

// One row of the table below: the tag that holds the picture of an image slot, for one component
// type.
struct ImageSlot {
    int type;
    int slot;
    std::uint8_t tag;
};

// The type has to be part of the key because tag numbers are reused: tag 5 is slot 2 of type 5 but
// slot 18 of type 41. Slot numbers have gaps, such as 14 to 16 for type 4.
constexpr std::array<ImageSlot, 36> kImageSlots = {{
    {4, 1, 3},   {4, 2, 1},   {4, 3, 2},   {4, 4, 15},  {4, 5, 16},  {4, 6, 54},  {4, 7, 55},  {4, 8, 56},
    {4, 9, 57},  {4, 10, 70}, {4, 11, 71}, {4, 12, 72}, {4, 13, 73}, {4, 17, 17}, {4, 18, 18}, {4, 19, 19},
    {4, 20, 20}, {4, 21, 58}, {4, 22, 59}, {4, 23, 60}, {4, 24, 61}, {4, 25, 74}, {4, 26, 75}, {4, 27, 76},
    {4, 28, 77}, {4, 31, 90}, {5, 1, 6},   {5, 2, 5},   {5, 3, 7},   {5, 17, 11}, {5, 18, 12}, {41, 1, 3},
    {41, 2, 1},  {41, 3, 2},  {41, 17, 4}, {41, 18, 5},
}};

} // namespace

// Returns 0 for a pair that is not in the table; no row uses tag 0, so the result is unambiguous.
std::uint8_t imageTagFor(int type, int slot)
{
    for (const ImageSlot& s : kImageSlots)
        if (s.type == type && s.slot == slot)
            return s.tag;
    return 0;
}

// The wide caption in tag 63 wins over the Latin-1 one in tag 40, which is read only when 63 is
// missing or too short to hold its count.
QString RecTags::caption() const
{
    if (const RecTagEntry* e = findTag(base, 63); e && e->value.size() > 3) {
        // The length comes from the bytes present, not from the stored count: a 10-byte value
        // gives (10 - 4) / 2 = 3 units, and an odd last byte is dropped.
        const std::size_t units = (e->value.size() - 4) / 2;
        QString text;
        text.reserve(static_cast<qsizetype>(units));
        for (std::size_t i = 0; i < units; ++i)
            text.append(QChar(static_cast<char16_t>(e->value[4 + 2 * i] | e->value[5 + 2 * i] << 8)));
        return text;
    }
    if (const RecTagEntry* e = findTag(base, 40); e && e->value.size() > 3)
        return QString::fromLatin1(reinterpret_cast<const char*>(e->value.data() + 4),
                                   static_cast<qsizetype>(e->value.size() - 4));
    return {};
}

// Leaves any tag 40 in place; caption() looks at 63 first, so the new text is the one read back.
void RecTags::setCaption(const QString& text)
{
    setTag(base, 63, wideCaption(text));
}

namespace {

// Indexed by position - 1, since position 0 is the caption and has no tag here.
constexpr std::array<int, kTextPositions - 1> kLampTextTags = {38, 39, 40, 41, 82, 83, 84, 85};

// Takes the smaller of the stored count and what the bytes can hold, so a count of 10 in a 12-byte
// value reads 4 units and never runs past the end.
QString wideText(const Bytes& value)
{
    if (value.size() < 4)
        return {};
    const std::size_t units = std::min<std::size_t>(readLe32(value.data()), (value.size() - 4) / 2);
    QString out;
    out.reserve(static_cast<qsizetype>(units));
    for (std::size_t i = 0; i < units; ++i)
        out.append(QChar(static_cast<char16_t>(value[4 + 2 * i] | value[5 + 2 * i] << 8)));
    return out;
}

} // namespace

QString text(const RecTags& tags, int position)
{
    if (position == 0)
        return tags.caption();
    if (tags.type != 4 || position < 1 || position >= kTextPositions)
        return {};
    const RecTagEntry* e = findTag(tags.typeTags, kLampTextTags[static_cast<std::size_t>(position - 1)]);
    return e ? wideText(e->value) : QString();
}

// Types other than these four are left unchanged without a report, although text() still reads
// their caption at position 0.
void setText(RecTags& tags, int position, const QString& text)
{
    if (tags.type != 4 && tags.type != 5 && tags.type != 10 && tags.type != 20)
        return;
    if (position == 0) {
        tags.setCaption(text);
        return;
    }
    if (tags.type != 4 || position < 1 || position >= kTextPositions)
        return;
    const int tag = kLampTextTags[static_cast<std::size_t>(position - 1)];
    // An empty lamp text removes its tag, whereas an empty caption is stored as a tag 63 with a
    // count of zero.
    if (text.isEmpty())
        removeAll(tags.typeTags, tag);
    else
        setTag(tags.typeTags, tag, wideCaption(text));
}

// Keeps the caption in the form the component already has: wide if tag 63 exists, otherwise
// Latin-1 in tag 40.
void RecTags::updateCaption(const QString& text)
{
    if (findTag(base, 63)) {
        setCaption(text);
        return;
    }
    // Clearing a caption that was never there must not add an empty tag to the record.
    if (text.isEmpty() && !findTag(base, 40))
        return;
    const QByteArray latin1 = text.toLatin1(); // characters outside Latin-1 become '?'
    Bytes value;
    appendLe32(value, static_cast<std::uint32_t>(latin1.size()));
    value.insert(value.end(), latin1.begin(), latin1.end());
    setTag(base, 40, value);
}

// A missing tag and a tag with an empty value both come back as empty bytes.
Bytes RecTags::bytes(const TagList& list, int tag)
{
    const RecTagEntry* e = findTag(list, tag);
    return e ? e->value : Bytes{};
}

std::vector<int> RecTags::lampNumbers() const
{
    const int n = tagNumber(base, 56).value_or(0);
    const RecTagEntry* e = findTag(base, 57);
    std::vector<int> out;
    if (!e || n <= 0)
        return out;
    // Stops at the count or at the last whole number, whichever comes first: a count of 3 over 8
    // bytes yields two lamps.
    for (std::size_t i = 0; i < static_cast<std::size_t>(n) && 4 * i + 4 <= e->value.size(); ++i)
        out.push_back(readLeI32(e->value.data() + 4 * i));
    return out;
}

void RecTags::setLampSlots(const std::vector<int>& slots)
{
    removeAll(base, 58);
    for (int tag = 29; tag <= 38; ++tag)
        removeAll(base, tag);
    for (int tag = 44; tag <= 53; ++tag)
        removeAll(base, tag);
    // The list's length is the count of tag 56, so 57 must follow it.
    removeAll(base, 57);
    setTagInt(base, 56, static_cast<std::int32_t>(slots.size()));
    base.push_back(RecTagEntry{57, intList(slots)});
    // Tag 56 counts all slots, tag 28 only those of -1 or more: {5, -1, -2} stores 3 in tag 56 and
    // 2 in tag 28.
    const auto used = std::count_if(slots.begin(), slots.end(), [](int v) { return v >= -1; });
    if (used > 0)
        setTagInt(base, 28, static_cast<std::int32_t>(used));
    else
        removeAll(base, 28);
}

// As in setLampSlots, the old list is removed and the new one pushed at the end, so that 57 comes
// after its count in 56.
void RecTags::setSingleLamp(int number)
{
    removeAll(base, 57);
    setTagInt(base, 56, 1);
    setTagInt(base, 28, 1);
    base.push_back(RecTagEntry{57, intList({number})});
}

std::uint32_t RecTags::slotColour(int slot) const
{
    const std::uint32_t face = buttonFaceColour() | 0xFF000000u;
    // A stored colour is returned as it is, alpha included; the fallback serves when the tag is
    // missing or its value has no readable size.
    auto colour = [&](int tag, std::uint32_t fallback) {
        const auto v = tagNumber(typeTags, tag);
        return v ? static_cast<std::uint32_t>(*v) : fallback;
    };
    switch (type) {
    case 4: {
        static constexpr std::array<int, 12> kLampColours = {4, 5, 21, 22, 50, 51, 52, 53, 66, 67, 68, 69};
        if (slot == 1)
            return colour(6, face);
        // Slots 2 to 13 map to indexes 0 to 11, so slot 2 reads tag 4 and slot 13 reads tag 69.
        if (slot >= 2 && slot <= 13)
            return colour(kLampColours[static_cast<std::size_t>(slot - 2)], 0xFFFFFF00u);
        break;
    }
    case 5:
        if (slot == 1)
            return colour(3, face);
        if (slot == 2)
            return colour(2, 0xFFFFFF00u);
        if (slot == 3)
            return colour(8, 0xFFFFFF00u);
        break;
    case 18:
        if (slot == 0)
            return 0xFF000000u;
        if (slot == 1)
            return colour(2, 0xFF800000u);
        if (slot == 2)
            return colour(1, 0xFFFF0000u);
        break;
    case 38: {
        static constexpr std::array<std::uint32_t, 7> kRgbDefaults = {
            0xFFFF0000u, 0xFF00FF00u, 0xFFFFFF00u, 0xFF0000FFu, 0xFFFF00FFu, 0xFF00FFFFu, 0xFFFFFFFFu};
        if (slot == 1)
            return colour(2, 0xFFC0C0C0u);
        // Tags run on from 9 in step with the defaults: slot 4 reads tag 11 and falls back to
        // index 2, yellow.
        if (slot >= 2 && slot <= 8)
            return colour(9 + slot - 2, kRgbDefaults[static_cast<std::size_t>(slot - 2)]);
        break;
    }
    default: break;
    }
    // Reached by types without colours and by slot numbers outside a type's range, so callers can
    // tell "no such slot" from a default colour.
    return kNoColourSlot;
}

} // namespace tamb
