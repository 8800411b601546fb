#include "layout/tagreaders.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace tamb {

bool hasTag(const TagMap& map, int tag)
{
    return map.find(tag) != nullptr;
}

const TagValue* findTagEntry(const TagMap& map, int tag)
{
    return map.find(tag);
}

std::int32_t tagIntOr(const TagMap& map, int tag, std::int32_t fallback)
{
    const TagValue* v = map.find(tag);
    return v && v->size >= 4 ? readLeI32(v->data) : fallback;
}

int tagByteOr(const TagMap& map, int tag, int fallback)
{
    const TagValue* v = map.find(tag);
    return v && v->size > 0 ? v->data[0] : fallback;
}

std::int32_t tagIntAt(const TagMap& map, int tag, int index, std::int32_t fallback)
{
    const TagValue* v = map.find(tag);
    if (!v || index < 0 || static_cast<std::uint64_t>(index) * 4 + 4 > v->size)
        return fallback;
    return readLeI32(v->data + 4 * static_cast<std::size_t>(index));
}

float tagFloatOr(const TagMap& map, int tag, float fallback)
{
    const TagValue* v = map.find(tag);
    if (!v || v->size < 4)
        return fallback;
    std::uint32_t bits = readLe32(v->data);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

SharedBytes tagBytes(const TagMap& map, int tag)
{
    const TagValue* v = map.find(tag);
    if (!v)
        return {};
    if (map.owner)
        return SharedBytes(map.owner, v->data, v->size);
    return SharedBytes(std::make_shared<const Bytes>(v->data, v->data + v->size));
}

std::string tagLatin1Text(const TagMap& map, int tag)
{
    const TagValue* v = map.find(tag);
    if (!v || v->size <= 3)
        return {};
    std::uint64_t n = std::min<std::uint64_t>(readLe32(v->data), v->size - 4);
    return std::string(reinterpret_cast<const char*>(v->data + 4), static_cast<std::size_t>(n));
}

std::string utf16UnitsToUtf8(const std::uint8_t* units, std::size_t count)
{
    std::string out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        unsigned u = readLe16(units + 2 * i);
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

std::string tagWideTextUtf8(const TagMap& map, int tag)
{
    const TagValue* v = map.find(tag);
    if (!v || v->size < 4)
        return {};
    std::uint64_t n = std::min<std::uint64_t>(readLe32(v->data), (v->size - 4) / 2);
    return utf16UnitsToUtf8(v->data + 4, static_cast<std::size_t>(n));
}

namespace {

std::u16string wideUnits(const std::uint8_t* p, std::size_t count)
{
    std::u16string s;
    s.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        s[i] = static_cast<char16_t>(readLe16(p + 2 * i));
    return s;
}

} // namespace

TagText tagText(const TagMap& map, int tag, int kind)
{
    TagText t;
    t.kind = static_cast<std::uint8_t>(kind);
    const TagValue* v = map.find(tag);
    if (!v || v->size <= 3)
        return t;
    std::uint64_t n = readLe32(v->data);
    if (kind == 1) {
        n = std::min<std::uint64_t>(n, v->size - 4);
        t.narrow.assign(reinterpret_cast<const char*>(v->data + 4), static_cast<std::size_t>(n));
    } else {
        n = std::min<std::uint64_t>(n, (v->size - 4) / 2);
        t.wide = wideUnits(v->data + 4, static_cast<std::size_t>(n));
    }
    return t;
}

namespace {

// True when the value holds a whole font block: u32 n, n name bytes and 10 more bytes.
bool wholeFont(const TagValue* v)
{
    return v && v->size >= 4 && static_cast<std::uint64_t>(readLe32(v->data)) + 14 <= v->size;
}

} // namespace

FontBlock tagFontBlock(const TagMap& map, int tag)
{
    FontBlock f;
    const TagValue* v = map.find(tag);
    if (!wholeFont(v))
        return f;
    std::size_t n = readLe32(v->data);
    const std::uint8_t* p = v->data + 4;
    f.present = 1;
    f.name.assign(reinterpret_cast<const char*>(p), n);
    p += n;
    f.height = readLeI32(p);
    f.charset = p[4];
    f.colour = readLeI32(p + 5);
    f.style = p[9];
    return f;
}

void readFontInto(const TagMap& map, int tag, std::int32_t& height, bool& bold, std::uint32_t& colour,
                  std::string& name)
{
    const TagValue* v = map.find(tag);
    if (!v || v->size < 4)
        return;
    std::uint64_t n = readLe32(v->data);
    if (n + 4 > v->size)
        return;
    const std::uint8_t* p = v->data + 4;
    name.assign(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
    if (n + 14 > v->size)
        return;
    p += n;
    std::int32_t h = readLeI32(p);
    if (h < 0)
        height = h == INT32_MIN ? INT32_MAX : -h;
    else if (h > 0)
        height = h;
    bold = (p[9] & 1) != 0;
    colour = storedColourToRgb(readLeI32(p + 5));
}

void fillCommonProps(const TagMap& base, int recordIndex, int lampSlots, CommonProps& out)
{
    out.present = 1;
    out.recordIndex = recordIndex;
    out.visible = static_cast<std::uint8_t>(tagByteOr(base, 7, 1) != 0);
    if (const TagValue* f = base.find(39); wholeFont(f)) {
        FontBlock fb = tagFontBlock(base, 39);
        out.hasFont = 1;
        out.fontName = fb.name;
        out.fontHeight = fb.height;
        out.fontCharset = fb.charset;
        out.fontColour = fb.colour;
        out.fontStyle = fb.style;
    }
    if (const TagValue* w = base.find(63); w && w->size >= 4) {
        out.captionWide = 1;
        std::uint64_t n = std::min<std::uint64_t>(readLe32(w->data), (w->size - 4) / 2);
        out.captionW = wideUnits(w->data + 4, static_cast<std::size_t>(n));
    } else if (hasTag(base, 40)) {
        out.captionWide = 0;
        out.caption = tagLatin1Text(base, 40);
    }

    std::int32_t n = lampSlots;
    if (const TagValue* c = base.find(56); c && c->size >= 4)
        n = readLeI32(c->data);
    std::int32_t slot[2] = {-2, -2};
    for (int i = 0; i < lampSlots && i < 2; ++i)
        slot[i] = tagIntAt(base, 57, i, -2);
    const TagValue* t58 = base.find(58);
    if (n > 0 && t58 && t58->size >= 4 && readLeI32(t58->data) != -1) {
        slot[0] = slot[1] = -2;
        const std::int64_t entries = std::min<std::int64_t>(n, t58->size / 4);
        for (int i = 0; i < entries; ++i) {
            std::int32_t p = tagIntAt(base, 58, i, -1);
            if (p < 0 || p >= lampSlots || p >= 2)
                continue;
            slot[p] = tagIntAt(base, 57, i, -2);
        }
    }
    out.lamp1 = slot[0];
    out.lamp2 = slot[1];
}

void readLampSlots(const TagMap& base, int count, std::int32_t* out, std::int32_t fallback)
{
    if (count <= 0)
        return;
    std::vector<std::int32_t> numbers(static_cast<std::size_t>(count), fallback);
    std::vector<std::int32_t> positions(static_cast<std::size_t>(count), -1);
    auto older = [&](int tag, std::int32_t missing) -> std::int32_t {
        const TagValue* v = base.find(tag);
        return v->size >= 4 ? readLeI32(v->data) : missing;
    };
    for (int s = 0; s < 10 && s < count; ++s) {
        int numberTag = s < 5 ? 29 + s : 44 + (s - 5);
        int positionTag = s < 5 ? 34 + s : 49 + (s - 5);
        if (hasTag(base, numberTag))
            numbers[static_cast<std::size_t>(s)] = older(numberTag, -2);
        if (hasTag(base, positionTag))
            positions[static_cast<std::size_t>(s)] = older(positionTag, -1);
    }
    std::int32_t n = count;
    if (const TagValue* c = base.find(56); c && c->size >= 4)
        n = readLeI32(c->data);
    if (hasTag(base, 57) && n > 0)
        for (int i = 0; i < count && i < n; ++i)
            numbers[static_cast<std::size_t>(i)] =
                tagIntAt(base, 57, i, numbers[static_cast<std::size_t>(i)]);
    if (hasTag(base, 58))
        for (int i = 0; i < n && i < count; ++i)
            positions[static_cast<std::size_t>(i)] =
                tagIntAt(base, 58, i, positions[static_cast<std::size_t>(i)]);
    if (n != 0 && positions[0] != -1) {
        std::vector<std::int32_t> placed(static_cast<std::size_t>(count), -2);
        for (int i = 0; i < count && i < n; ++i) {
            std::int32_t p = positions[static_cast<std::size_t>(i)];
            if (p >= 0 && p < count)
                placed[static_cast<std::size_t>(p)] = numbers[static_cast<std::size_t>(i)];
        }
        numbers = std::move(placed);
    }
    std::copy(numbers.begin(), numbers.end(), out);
}

} // namespace tamb
