/*
 * Splits a component's property bytes into tagged values and joins them again. The bytes carry no
 * kind information: a tag's kind, and so its value's length, comes from a table chosen by
 * component type, or from one base table shared by all types. walkList is the single loop behind
 * both readers; parseTagList copies values into editable lists, while indexTagList records views
 * into the bytes. A record holds the base list, then the type list, and decode walks them in that
 * order with one shared position and lamp count. encodeRecord goes the other way and accepts a
 * result only if decode returns the same tags.
 */
#include "layout/rectags.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace tamb {

namespace {

// One-letter forms of the value kinds for the tables below. They are bytes because a KindTable
// stores one byte per tag.
constexpr std::uint8_t I = KindInt, B = KindByte, P = KindBitmap, T = KindText, W = KindWideText,
                       F = KindFont, B16 = KindBlock16, B24 = KindBlock24, B48 = KindBlock48,
                       B1536 = KindBlock1536;

// Both ends are inclusive: {4, 5, I} covers tags 4 and 5.
struct KindRange {
    int from, to;
    std::uint8_t kind;
};

using KindTable = std::array<std::uint8_t, 256>;

// Expands ranges into one kind per tag byte. The bounds index the array directly, so they must lie
// within 0 to 255, and where ranges overlap the later one wins.
KindTable makeTable(std::initializer_list<KindRange> ranges)
{
    // Zero is KindFlag, so an unlisted tag is not an error: the walk accepts it as a tag with no
    // value bytes. Tag 9 of type 6 is such a gap.
    KindTable t{};
    for (const auto& r : ranges)
        for (int tag = r.from; tag <= r.to; ++tag)
            t[static_cast<std::size_t>(tag)] = r.kind;
    return t;
}

// One table per walked component type; tags a table does not list have kind 0.
struct TypeTables {
    std::array<KindTable, 48> table{};
    // Tells a type without a table from one whose tags are all flags, since both would look like
    // zeros in table.
    std::array<bool, 48> has{};

    // Builds the table once and copies it to each listed type. Types index the arrays without a
    // check, so they must be 0 to 47.
    void set(std::initializer_list<int> types, std::initializer_list<KindRange> ranges)
    {
        KindTable t = makeTable(ranges);
        for (int type : types) {
            table[static_cast<std::size_t>(type)] = t;
            has[static_cast<std::size_t>(type)] = true;
        }
    }

    // Each range fixes how many bytes the walk skips after a tag, so one wrong kind shifts the
    // reading of everything behind it in the record. Types 0, 2, 23, 24, 29, 30 and 42 get no
    // table here, and typeTagKind answers KindNone for them.
    TypeTables()
    {
        set({1}, {{1, 2, I},
                  {3, 3, P},
                  {4, 5, I},
                  {6, 6, B},
                  {7, 7, I},
                  {8, 8, B},
                  {9, 11, I},
                  {12, 12, P},
                  {13, 15, B}});
        set({3}, {{1, 1, I},   {2, 2, B},   {3, 5, I},   {6, 7, B},   {8, 8, I},   {9, 9, B},
                  {10, 13, I}, {14, 16, P}, {17, 17, I}, {18, 19, B}, {20, 21, I}, {22, 22, B},
                  {23, 23, I}, {24, 24, B}, {25, 25, P}, {26, 26, B}, {27, 27, I}, {28, 28, P},
                  {29, 29, B}, {30, 32, I}, {33, 33, B}, {34, 39, I}, {40, 40, P}, {41, 42, B}});
        set({4}, {{1, 3, P},     {4, 6, I},     {7, 9, B},      {10, 14, I},   {15, 20, P},   {21, 22, I},
                  {23, 24, B},   {25, 26, F},   {27, 28, T},    {29, 30, F},   {31, 32, T},   {33, 34, I},
                  {35, 36, B},   {37, 37, I},   {38, 41, W},    {42, 49, B16}, {50, 53, I},   {54, 61, P},
                  {62, 65, B16}, {66, 69, I},   {70, 77, P},    {78, 81, F},   {82, 85, W},   {86, 89, B16},
                  {90, 90, P},   {91, 91, B16}, {92, 104, B24}, {105, 105, B}, {106, 107, I}, {108, 108, B}});
        set({5},
            {{1, 3, I}, {4, 4, B}, {5, 7, P}, {8, 8, I}, {9, 10, B}, {11, 12, P}, {13, 14, I}, {15, 15, B}});
        set({6}, {{1, 3, I},
                  {4, 4, B},
                  {5, 8, I},
                  {10, 13, I},
                  {14, 16, P},
                  {17, 17, I},
                  {18, 18, B},
                  {19, 50, I},
                  {51, 51, P},
                  {52, 83, I},
                  {84, 85, P},
                  {86, 149, I},
                  {150, 150, I},
                  {151, 151, B},
                  {152, 153, I},
                  {154, 154, B},
                  {155, 155, I}});
        set({7}, {{1, 3, I}, {4, 4, P}, {5, 5, B}});
        set({8}, {{1, 5, I},
                  {6, 6, B},
                  {7, 9, P},
                  {10, 12, B},
                  {13, 13, P},
                  {14, 14, I},
                  {15, 18, B},
                  {19, 20, I},
                  {21, 21, B},
                  {22, 22, P},
                  {23, 25, B}});
        set({9}, {{1, 2, I}});
        set({10}, {{1, 1, I}, {2, 2, B}});
        set({11}, {{1, 1, B}, {2, 2, P}, {3, 3, I}, {4, 4, B}, {5, 5, I}, {6, 6, B}, {7, 8, I}});
        set({12}, {{1, 4, I}, {5, 5, P}, {6, 6, B}});
        set({13, 44, 46}, {{1, 4, I}});
        set({14}, {{1, 7, I},
                   {8, 11, B},
                   {12, 28, I},
                   {29, 29, B},
                   {30, 31, I},
                   {32, 33, B},
                   {34, 35, I},
                   {36, 36, B},
                   {37, 37, I},
                   {38, 39, B}});
        set({15}, {{1, 1, B}, {2, 6, I}});
        set({16}, {{1, 1, I}, {2, 2, B}, {3, 4, I}, {5, 5, B}, {6, 6, I}});
        set({17}, {{1, 4, I}});
        set({18}, {{1, 4, I}, {5, 7, B}});
        set({19}, {{1, 8, I}});
        set({20}, {{1, 1, B}});
        set({21}, {{1, 7, I}});
        set({22}, {{1, 9, I}});
        set({25}, {{1, 4, I}, {5, 5, B}, {6, 11, I}, {12, 12, B}, {13, 14, I}, {15, 15, B}});
        set({26}, {{1, 7, I}});
        set({27}, {{1, 2, I}, {3, 3, P}, {4, 5, I}, {6, 7, B16}, {8, 8, I}});
        set({28}, {{1, 7, I},
                   {8, 8, B},
                   {9, 9, B48},
                   {10, 10, B},
                   {11, 11, B48},
                   {12, 12, I},
                   {13, 13, B48},
                   {14, 15, I},
                   {16, 16, B},
                   {17, 17, B48},
                   {18, 18, I},
                   {19, 19, B48},
                   {20, 26, I},
                   {27, 27, B1536},
                   {28, 28, I},
                   {29, 29, B48}});
        set({31}, {{1, 2, I}});
        set({32}, {{1, 5, I}});
        set({33}, {{1, 1, B}});
        set({34}, {{1, 1, I}, {2, 2, B}, {3, 7, I}});
        set({35}, {{1, 4, I}});
        set({36}, {{1, 5, I}});
        set({37}, {{1, 7, I}});
        set({38}, {{1, 4, I}, {5, 8, B}, {9, 15, I}});
        set({39}, {{1, 2, I}, {3, 8, P}});
        set({40}, {{1, 1, I}, {2, 2, B}});
        set({41}, {{1, 5, P}, {6, 7, I}, {8, 8, B}, {9, 9, I}, {10, 10, B}, {11, 11, I}});
        set({43}, {{1, 1, P}, {2, 2, I}});
        set({45},
            {{1, 5, I}, {6, 6, B}, {7, 8, P}, {9, 9, B}, {10, 10, P}, {11, 12, B}, {13, 13, I}, {14, 14, P}});
        set({47}, {{1, 1, I}, {2, 2, B}});
    }
};

// Built on the first call and only read afterwards. Initialisation of a local static is
// thread-safe, so walks on several threads can share it.
const TypeTables& typeTables()
{
    static const TypeTables tables;
    return tables;
}

const KindTable& baseTable()
{
    // Starts with every tag from 1 to 76 as an int and then overwrites the exceptions, so the fill
    // has to come first. Tags 77 to 255 stay KindFlag.
    static const KindTable table = [] {
        KindTable t = makeTable({{1, 76, I}});
        for (int tag : {7, 9, 10, 11, 12, 21, 23, 25, 41, 42, 60, 62, 64, 75, 76})
            t[static_cast<std::size_t>(tag)] = B;
        for (int tag : {13, 14, 15, 16, 17, 18, 19, 20, 27, 65, 66, 67, 68, 69, 70, 71})
            t[static_cast<std::size_t>(tag)] = KindFlag;
        t[39] = F;
        t[40] = T;
        t[54] = P;
        // The two int lists store no length of their own. Their size comes from tag 56, which
        // keeps the int kind of the initial fill.
        t[57] = KindIntList;
        t[58] = KindIntList;
        t[63] = W;
        return t;
    }();
    return table;
}

// The type plays no part in a base list. For a type list, a value too large for int turns negative
// in the cast (0xFFFFFFFF becomes -1) and typeTagKind then answers KindNone.
inline int kindOf(std::uint32_t type, bool baseList, int tag)
{
    return baseList ? baseTagKind(tag) : typeTagKind(static_cast<int>(type), tag);
}

// One word per thread, so walks running in parallel do not overwrite each other's result.
thread_local int tlsLastWalkFailure = 0x2000;

} // namespace

int baseTagKind(int tag)
{
    if (tag < 1 || tag > 255)
        return KindFlag;
    return baseTable()[static_cast<std::size_t>(tag)];
}

int typeTagKind(int type, int tag)
{
    // The range test must stay ahead of the lookup, because has holds just 48 entries. KindNone
    // makes walkList fail, unlike the KindFlag given for an unlisted tag of a known type.
    if (type < 0 || type >= 48 || !typeTables().has[static_cast<std::size_t>(type)])
        return KindNone;
    if (tag < 0 || tag > 255)
        return KindFlag;
    return typeTables().table[static_cast<std::size_t>(type)][static_cast<std::size_t>(tag)];
}

// Type 0 counts as walked although it has no table. Its base list reads like any other, but its
// type list must be empty, since any tag there has kind KindNone.
bool isWalkedType(std::uint32_t type)
{
    if (type == 0)
        return true;
    return type < 48 && typeTables().has[type];
}

const char* componentListTypeName(std::uint32_t type)
{
    // Indexed by type number, so the empty strings hold places and must stay. Names repeat (Video
    // is 15, 33, 40 and 47), which means a name cannot be turned back into a type.
    static const char* const names[49] = {"",
                                          "Background",
                                          "RubberBand",
                                          "Reel",
                                          "Lamp",
                                          "Button",
                                          "DiscReel",
                                          "Alpha",
                                          "BandReel",
                                          "Frame",
                                          "Label",
                                          "Bitmap",
                                          "BFMAlpha",
                                          "DotMatrix",
                                          "SevenSeg",
                                          "Video",
                                          "AceMatrix",
                                          "ProconnMatrix",
                                          "Led",
                                          "DotAlpha",
                                          "Checkbox",
                                          "BFMLED",
                                          "DotAlpha",
                                          "",
                                          "",
                                          "Alpha",
                                          "MatrixAlpha",
                                          "Border",
                                          "SevenSegBlock",
                                          "Block",
                                          "Shape",
                                          "BFM Video",
                                          "IGTvfd",
                                          "Video",
                                          "Epoch Matrix",
                                          "PlasmaDisplay",
                                          "BFM Colour LED",
                                          "DotLCD",
                                          "RGB Led",
                                          "ReelBonusReel",
                                          "Video",
                                          "Prism Lamp",
                                          "",
                                          "LightSource",
                                          "AstraMatrix",
                                          "FlipReel",
                                          "MaygayMatrix",
                                          "Video",
                                          "Lasso"};
    return type <= 48 ? names[type] : "";
}

const char* componentTypeName(std::uint32_t type)
{
    // The rubber band and the lasso are drawn by the designer, never stored: only the components
    // list names them.
    if (type == 2 || type == 48)
        return "";
    return componentListTypeName(type);
}

// A result of 0 covers flags but also pictures, texts, fonts, blocks, int lists and tags of a type
// without a table.
int scalarTagWidth(int type, int tag, bool baseList)
{
    int kind = baseList ? baseTagKind(tag) : typeTagKind(type, tag);
    return kind == KindInt ? 4 : kind == KindByte ? 1 : 0;
}

// Needs four readable bytes at p. Each byte is widened before its shift because a byte of 0x80 or
// more shifted by 24 would not fit a signed int. The bytes 2C 01 00 00 give 300 on a host of
// either byte order.
std::uint32_t readLe32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::int32_t readLeI32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(readLe32(p));
}

std::uint16_t readLe16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

void appendLe32(Bytes& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 24));
}

void appendTagInt32(Bytes& out, std::uint8_t key, std::uint32_t value)
{
    out.push_back(key);
    appendLe32(out, value);
}

bool tagValueSize(int kind, const std::uint8_t* p, std::size_t avail, std::int32_t lampCount,
                  std::uint64_t& size)
{
    switch (kind) {
    case KindFlag: size = 0; return true;
    case KindInt: size = 4; return true;
    case KindByte: size = 1; return true;
    case KindBlock16: size = 16; return true;
    case KindBlock24: size = 24; return true;
    case KindBlock48: size = 48; return true;
    case KindBlock1536: size = 1536; return true;
    // Six bytes hold the letters and the 32-bit file size that follows them, which is the size
    // used unless the header test below succeeds.
    case KindBitmap: {
        if (avail < 6 || p[0] != 'B' || p[1] != 'M')
            return false;
        size = readLe32(p + 2);
        // The 54 bytes are the 14-byte file header and the 40-byte info header. The fields tested
        // are bits per pixel, planes and compression, so only uncompressed 32-bit pictures are
        // measured. Such rows need no padding: 10 by 4 pixels give 40 * 4 + 54 = 214 bytes.
        if (avail >= 54 && readLe16(p + 28) == 32 && readLe16(p + 26) == 1 && readLe32(p + 30) == 0) {
            // A 32-bit picture is measured from its dimensions; its size field is not trusted.
            std::int64_t w = readLeI32(p + 18), h = readLeI32(p + 22);
            // Height is negative for a picture stored top row first, so magnitudes are used. They
            // are taken in 64 bits because the magnitude of -2^31 does not fit 32.
            std::uint64_t aw = static_cast<std::uint64_t>(w < 0 ? -w : w);
            std::uint64_t ah = static_cast<std::uint64_t>(h < 0 ? -h : h);
            std::uint64_t pixels = aw * ah; // at most 2^62
            // 2^62 pixels times 4 would wrap to 0. The largest value stands in for such a size,
            // and the caller's comparison with the bytes left then rejects it.
            if (pixels > (UINT64_MAX - 54) / 4)
                size = UINT64_MAX;
            else
                size = pixels * 4 + 54;
        }
        return true;
    }
    case KindText:
        if (avail < 4)
            return false;
        // The size includes the length word: a text of 5 bytes takes 9. Widening before the
        // addition keeps a length near 2^32 from wrapping to a small size.
        size = 4 + static_cast<std::uint64_t>(readLe32(p));
        return true;
    case KindWideText:
        if (avail < 4)
            return false;
        // The length word counts 16-bit units, not bytes, so 5 units take 4 + 10 = 14 bytes.
        size = 4 + 2 * static_cast<std::uint64_t>(readLe32(p));
        return true;
    case KindFont:
        if (avail < 4)
            return false;
        // The length word counts only the variable part; 14 further bytes, that word included, are
        // present for every font. A length of 5 gives 19.
        size = 14 + static_cast<std::uint64_t>(readLe32(p));
        return true;
    // The length comes from the count seen earlier in the walk: 3 lamps mean 12 bytes. A zero or
    // negative count gives an empty list, which keeps a negative number from becoming a huge size.
    case KindIntList: size = lampCount > 0 ? 4 * static_cast<std::uint64_t>(lampCount) : 0; return true;
    default: return false;
    }
}

// The reference lets a caller store 0x2000 before a walk. That matters because walkList writes the
// word only for an unknown kind and leaves it as it was on a size or format failure, as well as on
// success.
int& lastWalkFailure()
{
    return tlsLastWalkFailure;
}

namespace {

// The common walk: calls emit(tag, value, size) for each entry.
template <typename Emit>
bool walkList(const std::uint8_t* bytes, std::size_t n, std::size_t& pos, std::uint32_t type, bool baseList,
              std::int32_t& lampCount, bool recordFailure, Emit&& emit)
{
    while (pos < n) {
        int tag = bytes[pos++];
        if (tag == 0)
            return true;
        int kind = kindOf(type, baseList, tag);
        // KindNone is the one kind above KindBlock1536. A new kind has to be numbered below
        // KindNone, with this bound moved to match, or its tags would end the walk.
        if (kind < 0 || kind > KindBlock1536) {
            if (recordFailure)
                tlsLastWalkFailure = baseList ? 0x1000 + tag : tag;
            return false;
        }
        std::uint64_t size = 0;
        const std::size_t avail = n - pos;
        // size is compared as 64 bits before the casts below narrow it, so an oversized value
        // cannot slip through on a 32-bit build. emit therefore receives only ranges that lie
        // wholly inside the bytes.
        if (!tagValueSize(kind, bytes + pos, avail, lampCount, size) || size > avail)
            return false;
        // The count takes effect from the next tag on, so tag 56 has to precede 57 and 58. Were it
        // to follow them, they would be sized by the count passed in, which is 0 in decode.
        if (baseList && tag == 56 && size >= 4)
            lampCount = readLeI32(bytes + pos);
        emit(tag, bytes + pos, static_cast<std::size_t>(size));
        pos += static_cast<std::size_t>(size);
    }
    // Running out of bytes ends a list just as a 0 tag does, so a record that lacks its closing
    // zeros still decodes.
    return true;
}

} // namespace

// Copies each value and keeps order and duplicates, which the round trip in encodeRecord relies
// on. It adds to whatever out already holds and does not touch the failure word.
bool parseTagList(const std::uint8_t* bytes, std::size_t n, std::size_t& pos, std::uint32_t type,
                  bool baseList, TagList& out, std::int32_t& lampCount)
{
    return walkList(bytes, n, pos, type, baseList, lampCount, false,
                    [&](int tag, const std::uint8_t* v, std::size_t size) {
                        out.push_back(RecTagEntry{static_cast<std::uint8_t>(tag), Bytes(v, v + size)});
                    });
}

// Stores views without copying. out is not emptied first, so a map reused for another record needs
// clear() or old tags stay present. Base and type lists use the same tag numbers and need a map
// each.
bool indexTagList(const std::uint8_t* bytes, std::size_t n, std::size_t& pos, std::uint32_t type,
                  bool baseList, TagMap& out, std::int32_t& lampCount)
{
    return walkList(
        bytes, n, pos, type, baseList, lampCount, true,
        [&](int tag, const std::uint8_t* v, std::size_t size) {
            out.values[static_cast<std::size_t>(tag)] = TagValue{v, static_cast<std::uint32_t>(size), true};
        });
}

const RecTagEntry* findTag(const TagList& list, int tag)
{
    for (const auto& e : list)
        if (e.tag == tag)
            return &e;
    return nullptr;
}

// The pointer leads into the vector, so adding or removing an entry may invalidate it.
RecTagEntry* findTag(TagList& list, int tag)
{
    for (auto& e : list)
        if (e.tag == tag)
            return &e;
    return nullptr;
}

// Goes by the stored size, not by the tag's kind: four or more bytes read as a signed int, one
// byte as 0 to 255. Any other size gives the fallback, so a flag that is present looks the same as
// an absent tag here.
int tagInt(const TagList& list, int tag, int fallback)
{
    const RecTagEntry* e = findTag(list, tag);
    if (!e)
        return fallback;
    if (e->value.size() >= 4)
        return readLeI32(e->value.data());
    if (e->value.size() == 1)
        return e->value[0];
    return fallback;
}

void setTag(TagList& list, int tag, const Bytes& value)
{
    if (RecTagEntry* e = findTag(list, tag)) {
        // Replacing in place keeps the entry's position. Order carries meaning: encodeRecord
        // checks which tag comes first, and tag 56 must stay ahead of the lists it sizes.
        e->value = value;
        return;
    }
    list.push_back(RecTagEntry{static_cast<std::uint8_t>(tag), value});
}

void setTagInt(TagList& list, int tag, std::int32_t value)
{
    Bytes b;
    appendLe32(b, static_cast<std::uint32_t>(value));
    setTag(list, tag, b);
}

void setTagByte(TagList& list, int tag, std::uint8_t value)
{
    setTag(list, tag, Bytes{value});
}

// Removes the first match only. If the tag occurs twice, the second entry becomes the one findTag
// returns.
void removeTag(TagList& list, int tag)
{
    auto it = std::find_if(list.begin(), list.end(), [tag](const RecTagEntry& e) { return e.tag == tag; });
    if (it != list.end())
        list.erase(it);
}

void setScalarTag(TagList& list, int type, int tag, bool baseList, int value)
{
    switch (scalarTagWidth(type, tag, baseList)) {
    // Only the low 8 bits are kept: 300 is stored as 44.
    case 1: setTagByte(list, tag, static_cast<std::uint8_t>(value)); break;
    // Meant for flags, where presence is the value. Width 0 is also reported for pictures, texts
    // and other non-scalar kinds, and giving those an empty value makes a record that encodeRecord
    // refuses.
    case 0:
        if (value != 0)
            setTag(list, tag, {});
        else
            removeTag(list, tag);
        break;
    default: setTagInt(list, tag, value); break;
    }
}

bool LayoutRecord::decode(RecTags& out) const
{
    out = RecTags{};
    out.type = static_cast<int>(type);
    std::size_t pos = 0;
    // Starts at 0, so int lists that appear without a preceding tag 56 are read as empty.
    std::int32_t lamps = 0;
    if (!parseTagList(props.data(), props.size(), pos, type, true, out.base, lamps))
        return false;
    if (!parseTagList(props.data(), props.size(), pos, type, false, out.typeTags, lamps))
        return false;
    // Bytes left over mean the lists ended too early, for example because a value contained a 0
    // that was taken for a terminator.
    return pos == props.size();
}

Bytes encodePropsUnchecked(const RecTags& tags)
{
    // The two closing zeros. Each entry adds its tag byte and value, so one int tag in the base
    // list and no type tags make 2 + 5 = 7 bytes.
    std::size_t total = 2;
    for (const auto& e : tags.base)
        total += 1 + e.value.size();
    for (const auto& e : tags.typeTags)
        total += 1 + e.value.size();
    Bytes out;
    out.reserve(total);
    for (const auto& e : tags.base) {
        out.push_back(e.tag);
        out.insert(out.end(), e.value.begin(), e.value.end());
    }
    out.push_back(0);
    for (const auto& e : tags.typeTags) {
        out.push_back(e.tag);
        out.insert(out.end(), e.value.begin(), e.value.end());
    }
    out.push_back(0);
    return out;
}

std::optional<LayoutRecord> encodeRecord(const RecTags& tags, std::string* why)
{
    // The stream reader ends its walk at such a record, so it and every record after it would
    // fall out of the editable list.
    const auto type = static_cast<std::uint32_t>(tags.type);
    // The sign is tested separately so that a negative type is refused by its own rule; as
    // unsigned, -1 would equal kEndRecordType.
    if (tags.type < 0 || type > kMaxComponentType) {
        if (why)
            *why = "the component type is out of range";
        return std::nullopt;
    }
    if (type < 48 && isWalkedType(type) &&
        (tags.base.empty() || (tags.base.front().tag != 61 && tags.base.front().tag != 1))) {
        if (why)
            *why = "the component's properties must begin with its group or its position";
        return std::nullopt;
    }
    LayoutRecord rec;
    rec.type = static_cast<std::uint32_t>(tags.type);
    rec.props = encodePropsUnchecked(tags);
    RecTags back;
    // Comparing the lists catches values that shift the reading. Base tag 7 takes one byte; given
    // 01 00 00 00, the walk reads 01, takes the next two zeros as both terminators and has a byte
    // left over. Types without a table pass only with an empty type list, as any tag there is of
    // unknown kind.
    if (!rec.decode(back) || back.base != tags.base || back.typeTags != tags.typeTags) {
        if (why) {
            *why = "the component's properties would not read back";
            for (int list = 0; list < 2; ++list) {
                const TagList& l = list == 0 ? tags.base : tags.typeTags;
                for (const auto& e : l) {
                    int kind = list == 0 ? baseTagKind(e.tag) : typeTagKind(tags.type, e.tag);
                    std::uint64_t size = 0;
                    std::int32_t lamps = 0x7FFFFFFF;
                    // Measures each value on its own to name a misfit. The proper length of an int
                    // list depends on tag 56, so here it need only be a multiple of 4. With tag 56
                    // at 3 and 8 bytes in tag 57, the general message therefore remains.
                    bool sized = e.tag != 0 &&
                                 tagValueSize(kind, e.value.data(), e.value.size(), lamps, size) &&
                                 (kind == KindIntList ? e.value.size() % 4 == 0 : size == e.value.size());
                    if (!sized) {
                        *why = std::string("the value of ") + (list == 0 ? "base" : "type") + " tag " +
                               std::to_string(e.tag) + " does not fit its kind";
                        break;
                    }
                }
            }
        }
        return std::nullopt;
    }
    return rec;
}

bool LayoutRecord::fromRecTags(const RecTags& tags)
{
    auto rec = encodeRecord(tags);
    if (!rec)
        return false;
    type = rec->type;
    props = std::move(rec->props);
    return true;
}

// Fails without touching the outputs when the bytes do not decode or tag 1 is absent. The other
// three tags may be missing and then count as 0.
bool LayoutRecord::bounds(int& x, int& y, int& width, int& height) const
{
    RecTags t;
    if (!decode(t) || !findTag(t.base, 1))
        return false;
    x = tagInt(t.base, 1, 0);
    y = tagInt(t.base, 2, 0);
    // Height is tag 3 and width is tag 4, the reverse of the argument order; RecTags::make writes
    // them the same way.
    width = tagInt(t.base, 4, 0);
    height = tagInt(t.base, 3, 0);
    return true;
}

// -1 marks a screen header, whose bytes are not tag lists. Both an undecodable record and one
// without tag 61 report 0.
int LayoutRecord::group() const
{
    if (type == kScreenHeaderType)
        return -1;
    RecTags t;
    if (!decode(t))
        return 0;
    return tagInt(t.base, 61, 0);
}

// Reads keyed fields in any order. Fields whose key is absent keep the value out had on entry, and
// a failure part way leaves the fields already read in place, so pass a fresh header and use it
// only on true. A key outside A to G is skipped as a single byte without a value.
bool LayoutRecord::toScreenHeader(ScreenHeader& out) const
{
    if (type != kScreenHeaderType)
        return false;
    const std::size_t n = props.size();
    std::size_t p = 0;
    while (p < n) {
        std::uint8_t key = props[p++];
        if (key == 0)
            return true;
        if (key >= 'A' && key <= 'E') {
            if (n - p < 4)
                return false;
            std::int32_t v = readLeI32(props.data() + p);
            p += 4;
            switch (key) {
            case 'A': out.number = v; break;
            case 'B': out.width = v; break;
            case 'C': out.height = v; break;
            case 'D': out.left = v; break;
            default: out.top = v; break;
            }
        } else if (key == 'F') {
            if (n - p < 4)
                return false;
            std::uint64_t count = readLe32(props.data() + p);
            p += 4;
            // count is 64-bit, so doubling the largest 32-bit count cannot wrap past this test.
            if (count * 2 > n - p)
                return false;
            // A repeated title key replaces the earlier title instead of extending it.
            out.title.clear();
            for (std::uint64_t i = 0; i < count; ++i, p += 2)
                out.title.push_back(static_cast<char16_t>(readLe16(props.data() + p)));
        } else if (key == 'G') {
            if (n - p < 1)
                return false;
            out.hidden = props[p++] != 0;
        }
    }
    return true;
}

LayoutRecord LayoutRecord::fromScreenHeader(const ScreenHeader& h)
{
    LayoutRecord rec;
    rec.type = kScreenHeaderType;
    Bytes b;
    appendKeyedInt(b, 'A', h.number);
    appendKeyedInt(b, 'B', h.width);
    appendKeyedInt(b, 'C', h.height);
    appendKeyedInt(b, 'D', h.left);
    appendKeyedInt(b, 'E', h.top);
    // The length is in UTF-16 units, as toScreenHeader expects, not in bytes.
    appendTagInt32(b, 'F', static_cast<std::uint32_t>(h.title.size()));
    for (char16_t u : h.title) {
        b.push_back(static_cast<std::uint8_t>(u));
        b.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    b.push_back('G');
    b.push_back(h.hidden ? 1 : 0);
    // Two zeros close the record, as in encodePropsUnchecked; toScreenHeader stops at the first.
    // With an empty title the record is 25 + 5 + 2 + 2 = 34 bytes.
    b.push_back(0);
    b.push_back(0);
    rec.props = std::move(b);
    return rec;
}

RecTags RecTags::make(int type, int x, int y, int width, int height, int number)
{
    RecTags t;
    t.type = type;
    // The group goes first because encodeRecord demands tag 61 or 1 at the front of a walked
    // type's base list.
    setTagInt(t.base, 61, 0);
    setTagInt(t.base, 1, x);
    setTagInt(t.base, 2, y);
    setTagInt(t.base, 3, height);
    setTagInt(t.base, 4, width);
    setTagInt(t.base, 5, number);
    setTagByte(t.base, 7, 1);
    return t;
}

std::vector<int> RecTags::lampSlots(int n) const
{
    if (n <= 0)
        return {};
    std::vector<int> numbers(static_cast<std::size_t>(n), -2);
    const RecTagEntry* t56 = findTag(base, 56);
    const RecTagEntry* t57 = findTag(base, 57);
    const RecTagEntry* t58 = findTag(base, 58);
    // Without a usable tag 56 the count defaults to n. It comes from stored bytes and may be
    // negative or far above n, so the loops below are bounded by n or by the entries present as
    // well.
    int count = (t56 && t56->value.size() >= 4) ? readLeI32(t56->value.data()) : n;
    auto at = [](const RecTagEntry* e, int i, int fallback) {
        if (!e || e->value.size() < 4 * static_cast<std::size_t>(i) + 4)
            return fallback;
        return static_cast<int>(readLeI32(e->value.data() + 4 * i));
    };
    for (int i = 0; i < n && i < count; ++i)
        numbers[static_cast<std::size_t>(i)] = at(t57, i, -2);
    // Tag 58 gives the slot of each number. If it is missing or starts with -1, the numbers stay
    // in stored order. With n = 4, tag 56 = 2, tag 57 = 10, 11 and tag 58 = 2, 0, the result is
    // 11, -2, 10, -2.
    if (count > 0 && at(t58, 0, -1) != -1) {
        // A new vector is needed so that slots no position names end up as -2 rather than keeping
        // the number from the direct order.
        std::vector<int> placed(static_cast<std::size_t>(n), -2);
        const int entries = t58 ? static_cast<int>(t58->value.size() / 4) : 0;
        for (int i = 0; i < count && i < entries; ++i) {
            int pos = at(t58, i, -1);
            // Positions outside the n slots are dropped, and when two entries name the same slot
            // the later one wins.
            if (pos >= 0 && pos < n)
                placed[static_cast<std::size_t>(pos)] = at(t57, i, -2);
        }
        numbers = std::move(placed);
    }
    return numbers;
}

// Swaps the outer two bytes and drops the top one: 0x00FF8000 becomes 0x0080FF. Every negative
// value gives the same light grey, whichever system colour it refers to.
std::uint32_t storedColourToRgb(std::int32_t value)
{
    if (value < 0)
        return 0xC0C0C0;
    std::uint32_t v = static_cast<std::uint32_t>(value);
    return (v & 0xFF) << 16 | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// A fixed value, not read from the desktop's settings, and different from the grey
// storedColourToRgb gives for system colours.
std::uint32_t systemButtonFace()
{
    return 0xF0F0F0;
}

} // namespace tamb
