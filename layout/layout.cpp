#include "layout/layout.h"

#include "layout/components.h"
#include "layout/container.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tamb {

namespace {

constexpr std::uint32_t kHeaderEnd = 0xFFFFFFFFu;

bool dumpOn()
{
    return std::getenv("TAMB_Z20_DUMP") != nullptr;
}

bool isBlockTag(std::uint32_t tag)
{
    return tag == 67 || tag == 68 || tag == 69;
}

// Number of blocks that follow a block tag.
int blockCount(std::uint32_t tag)
{
    return tag == 69 ? 4 : 8;
}

// End of the blocks of a block tag whose first block starts at q (64-bit, may pass the end).
std::uint64_t blocksEnd(const std::uint8_t* data, std::uint64_t size, std::uint64_t q, int blocks)
{
    for (int i = 0; i < blocks && q + 4 <= size; ++i)
        q += 4 + static_cast<std::uint64_t>(readLe32(data + q));
    return q;
}

void indexHeaderValue(Layout& L, std::uint32_t tag, const std::uint8_t* v, std::uint32_t len)
{
    if (tag == 5 && len == 72) {
        L.switchBlock.assign(v, v + len);
        return;
    }
    const auto key = static_cast<std::int32_t>(tag);
    if (len == 4) {
        const std::int32_t value = readLeI32(v);
        L.headerIntMap[key] = value;
        switch (tag) {
        case 40: L.headerTag40 = value; break;
        case 76: L.headerTag76 = value; break;
        case 77: L.headerTag77 = value; break;
        case 102: L.headerTag102 = value; break;
        case 132: L.headerTag132 = value; break;
        case 141: L.headerTag141 = value; break;
        case 133: L.headerTag133 = value; break;
        case 142: L.headerTag142 = value; break;
        default: break;
        }
    } else if (len >= 8 && len <= 128 && len % 4 == 0) {
        auto& list = L.headerIntListMap[key];
        list.clear();
        for (std::uint32_t i = 0; i < len; i += 4)
            list.push_back(readLeI32(v + i));
    }
}

void dumpHeaderEntry(std::uint32_t tag, const std::uint8_t* v, std::uint32_t len, bool whole)
{
    if (!dumpOn())
        return;
    if (len == 4 && whole) {
        std::fprintf(stderr, "[Z20-HDR] tag=%u len=%u val=%d\n", tag, len, readLeI32(v));
    } else if (tag < 128 || (len <= 128 && len % 4 == 0)) {
        std::fprintf(stderr, "[Z20-HDR] tag=%u len=%u", tag, len);
        if (whole && len >= 8 && len <= 128 && len % 4 == 0)
            for (std::uint32_t i = 0; i < len; i += 4)
                std::fprintf(stderr, " %d", readLeI32(v + i));
        std::fprintf(stderr, "\n");
    }
}

int valueAsNumber(const TagValue& v)
{
    if (v.size >= 4)
        return readLeI32(v.data);
    if (v.size == 1)
        return v.data[0];
    return 0;
}

void dumpTagValues(const TagMap& m)
{
    for (int tag = 1; tag < 256; ++tag)
        if (const TagValue* v = m.find(tag))
            std::fprintf(stderr, " %02x(%zu)=%d", tag, static_cast<std::size_t>(v->size), valueAsNumber(*v));
}

void dumpComponent(std::uint32_t type, const TagMap& b, const TagMap& t)
{
    if (!dumpOn())
        return;
    auto intOrMinus = [&](int tag) { return tagIntOr(b, tag, -1); };
    std::fprintf(
        stderr, "[Z20] cid=%-2d x=%-4d y=%-4d w=%-4d h=%-4d num=%-3d  base17=%d base18=%d c5bmp=%d c4on=%d\n",
        static_cast<int>(type), intOrMinus(1), intOrMinus(2), intOrMinus(4), intOrMinus(3), intOrMinus(5),
        tagByteOr(b, 23, -1), tagIntOr(b, 24, -1), hasTag(t, 5) || hasTag(t, 6),
        hasTag(t, 1) || hasTag(t, 3));
    const bool detailed = type == 5 || type == 7 || type == 11 || type == 20;
    if (detailed || std::getenv("TAMB_DUMP_ALL")) {
        std::fprintf(stderr, "[c%d num=%d] base:", static_cast<int>(type), tagIntOr(b, 5, 0));
        dumpTagValues(b);
        std::fprintf(stderr, " | cls:");
        dumpTagValues(t);
        std::string caption = hasTag(b, 63) ? tagWideTextUtf8(b, 63) : tagLatin1Text(b, 40);
        std::fprintf(stderr, " | caption=\"%s\"\n", caption.c_str());
    }
}

void dumpNumbers(const TagMap& m)
{
    for (int tag = 1; tag < 256; ++tag)
        if (const TagValue* v = m.find(tag))
            std::fprintf(stderr, " %02x=%d", tag, valueAsNumber(*v));
}

void dumpIntList(const TagValue* v)
{
    if (!v)
        return;
    for (std::uint32_t i = 0; i + 4 <= v->size; i += 4)
        std::fprintf(stderr, "%d,", readLeI32(v->data + i));
}

// The reel lines, written after the record was decoded.
void dumpReels(const Layout& L, std::uint32_t type, const TagMap& b, const TagMap& t)
{
    if (!dumpOn())
        return;
    if (type == 3) {
        std::fprintf(stderr, "[reel num=%d] base:", tagIntOr(b, 5, 0));
        dumpNumbers(b);
        std::fprintf(stderr, " | cls:");
        dumpNumbers(t);
        const TagValue* lamps = b.find(57);
        std::fprintf(stderr, " | 39[%zu]={",
                     lamps ? static_cast<std::size_t>(lamps->size / 4) : std::size_t{0});
        dumpIntList(lamps);
        std::fprintf(stderr, "} 3a={");
        dumpIntList(b.find(58));
        std::fprintf(stderr, "}\n");
    } else if (type == 6 && !L.discReels.empty()) {
        const LayoutDiscReel& d = L.discReels.back();
        std::fprintf(stderr, "[disc num=%d] N=%d steps=%d r=%d/%d/%d/%d s=%d/%d lamps:", d.number,
                     d.lampStops, d.steps, d.outerHigh, d.outerLow, d.innerHigh, d.innerLow, d.outerLampSize,
                     d.innerLampSize);
        for (int i = 0; i < 64; ++i)
            if (d.lamps[static_cast<std::size_t>(i)] != -2)
                std::fprintf(stderr, " %d=%d", i, d.lamps[static_cast<std::size_t>(i)]);
        std::fprintf(stderr, "\n");
    } else if (type == 8 && !L.discReels.empty()) {
        const LayoutDiscReel& d = L.discReels.back();
        std::fprintf(stderr, "[band num=%d] %d,%d %dx%d cls0A=%s base4C=%s horiz=%d\n", d.number, d.x, d.y,
                     d.width, d.height, hasTag(t, 10) ? "set" : "absent", hasTag(b, 76) ? "set" : "absent",
                     d.horizontal ? 1 : 0);
    }
}

void dumpFailure(std::uint32_t type, std::size_t offset, std::uint32_t length, const std::uint8_t* props,
                 std::size_t n, std::size_t stop)
{
    if (!dumpOn())
        return;
    const int f = lastWalkFailure();
    const char* what = f == 0x2000 ? "size/format at" : (f & 0x1000) ? "base" : "class";
    std::fprintf(
        stderr,
        "[Z20] cid=%d record at %zu (%u bytes) not parsed (property walk stopped at %zu, %s tag 0x%x)\n",
        static_cast<int>(type), offset, length, stop, what,
        f == 0x2000 ? 0u : static_cast<unsigned>(f & 0xFF));
    if (std::getenv("TAMB_Z20_RECDUMP")) {
        const std::size_t from = stop <= 24 ? 0 : stop - 24;
        const std::size_t to = std::min(n, stop + 24);
        std::fprintf(stderr, "  @%zu:", from);
        for (std::size_t i = from; i < to; ++i)
            std::fprintf(stderr, i == stop ? " [%02x]" : " %02x", props[i]);
        std::fprintf(stderr, "\n");
    }
}

thread_local SaveProgressHooks tlsHooks;

} // namespace

SaveProgressHooks& saveProgressHooks()
{
    return tlsHooks;
}

bool parseZ20(const Bytes& stream, Layout& out)
{
    return parseZ20(stream.data(), stream.size(), out);
}

bool parseZ20(const std::uint8_t* data, std::size_t size64, Layout& L)
{
    const std::uint64_t size = size64;
    std::uint64_t p = 0;

    // Header entries up to the end marker.
    for (;;) {
        if (size - p < 8)
            return false;
        const std::uint32_t tag = readLe32(data + p);
        if (tag == kHeaderEnd)
            break;
        std::uint64_t end;
        if (isBlockTag(tag)) {
            end = blocksEnd(data, size, p + 4, blockCount(tag));
        } else {
            const std::uint32_t len = readLe32(data + p + 4);
            end = p + 8 + len;
            const bool whole = end <= size;
            if (whole)
                indexHeaderValue(L, tag, data + p + 8, len);
            dumpHeaderEntry(tag, data + p + 8, len, whole);
        }
        if (end > size)
            return false;
        p = end;
    }
    const std::uint64_t headerEnd = readLe32(data + p + 4) == 0 ? p + 8 : p + 4;
    L.headerRaw.assign(data, data + headerEnd);
    L.records.clear();
    L.tail.clear();
    p = headerEnd;

    int components = 0;
    TagMap base, typeTags;
    for (;;) {
        if (size - p < 8)
            break;
        const std::uint32_t type = readLe32(data + p);
        const std::uint32_t length = readLe32(data + p + 4);
        if (type == kEndRecordType || length <= 8 || length > size - p || type > kMaxComponentType)
            break;
        const std::uint8_t* props = data + p + 8;
        const std::size_t n = length - 8;
        const bool walked = isWalkedType(type);
        if (walked && props[0] != 61 && props[0] != 1)
            break;
        LayoutRecord rec;
        rec.type = type;
        rec.props.assign(props, props + n);
        L.records.push_back(std::move(rec));
        const int index = static_cast<int>(L.records.size() - 1);
        if (walked) {
            // The maps view the stored copy, which no later push_back moves (vectors move their
            // buffers, not the bytes inside them).
            const Bytes& stored = L.records.back().props;
            base.clear();
            typeTags.clear();
            std::size_t pos = 0;
            std::int32_t lamps = 0;
            lastWalkFailure() = 0x2000;
            const bool ok = indexTagList(stored.data(), n, pos, type, true, base, lamps) &&
                            indexTagList(stored.data(), n, pos, type, false, typeTags, lamps);
            if (!ok) {
                dumpFailure(type, static_cast<std::size_t>(p), length, stored.data(), n, pos);
            } else if (tagIntOr(base, 61, 0) == L.group) {
                dumpComponent(type, base, typeTags);
                decodeComponent(L, index, type, base, typeTags);
                dumpReels(L, type, base, typeTags);
                ++components;
            }
        }
        p += length;
    }
    if (p < size)
        L.tail.assign(data + p, data + size);
    if (dumpOn()) {
        const bool unparsed = size - p >= 8 && readLe32(data + p) != kEndRecordType;
        std::fprintf(stderr, "[Z20] %d components, walk stopped at %zu of %zu%s\n", components,
                     static_cast<std::size_t>(p), static_cast<std::size_t>(size),
                     unparsed ? " (unparsed record follows)" : "");
    }
    return components > 0;
}

Bytes Layout::encode() const
{
    std::size_t total = headerRaw.size() + tail.size();
    for (const auto& r : records)
        total += 8 + r.props.size();
    Bytes out;
    out.reserve(total);
    out.insert(out.end(), headerRaw.begin(), headerRaw.end());
    const auto& progress = saveProgressHooks().encode;
    const int count = static_cast<int>(records.size());
    int done = 0;
    for (const auto& r : records) {
        appendLe32(out, r.type);
        appendLe32(out, static_cast<std::uint32_t>(r.props.size() + 8));
        out.insert(out.end(), r.props.begin(), r.props.end());
        if (progress)
            progress(++done, count, out.size());
    }
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

bool Layout::rebuild()
{
    const Bytes stream = encode();
    Layout fresh;
    fresh.group = group;
    if (!parseZ20(stream, fresh)) {
        if (records.empty())
            return false;
        Layout kept;
        kept.group = group;
        kept.headerRaw = std::move(headerRaw);
        kept.records = std::move(records);
        kept.tail = std::move(tail);
        kept.graphicLcd = graphicLcd;
        *this = std::move(kept);
        return true;
    }
    if (fresh.records.size() == records.size() && !records.empty()) {
        for (std::size_t i = 0; i < records.size(); ++i) {
            fresh.records[i].id = records[i].id;
            fresh.records[i].inBorder = records[i].inBorder;
            fresh.records[i].inBlock = records[i].inBlock;
        }
    }
    // The graphic LCD comes from a package manifest, not from the stream.
    fresh.graphicLcd = graphicLcd;
    *this = std::move(fresh);
    return true;
}

void Layout::makeBlank(int w, int h, std::uint32_t colour)
{
    *this = Layout{};
    headerRaw = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    RecTags t;
    t.type = 1;
    setTagInt(t.base, 61, 0);
    setTagInt(t.base, 1, 0);
    setTagInt(t.base, 2, 0);
    setTagInt(t.base, 3, h);
    setTagInt(t.base, 4, w);
    setTagInt(t.base, 5, 0);
    setTagByte(t.base, 7, 1);
    // Stored as 0xRRGGBB in the low three bytes, the order the Background reader uses.
    setTagInt(t.typeTags, 1, static_cast<std::int32_t>(colour & 0xFFFFFF));
    LayoutRecord rec;
    rec.type = 1;
    rec.props = encodePropsUnchecked(t);
    records.push_back(std::move(rec));
    tail = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    rebuild();
}

bool Layout::saveContainer(const std::string& templatePath, const std::string& outputPath) const
{
    if (records.empty() && headerRaw.empty())
        return false;
    return exportContainer(encode(), templatePath, outputPath);
}

void Layout::orderRecords()
{
    const std::size_t n = records.size();
    std::vector<int> key(n);
    for (std::size_t i = 0; i < n; ++i)
        key[i] = records[i].group();
    std::vector<bool> placed(n, false);
    std::vector<LayoutRecord> out;
    out.reserve(n);
    auto take = [&](std::size_t i) {
        out.push_back(std::move(records[i]));
        placed[i] = true;
    };
    for (std::size_t i = 0; i < n; ++i)
        if (key[i] == 0)
            take(i);
    struct Screen {
        std::int32_t number;
        std::size_t index;
    };
    std::vector<Screen> screens;
    for (std::size_t i = 0; i < n; ++i) {
        ScreenHeader h;
        if (records[i].type == kScreenHeaderType && records[i].toScreenHeader(h))
            screens.push_back({h.number, i});
    }
    std::stable_sort(screens.begin(), screens.end(),
                     [](const Screen& a, const Screen& b) { return a.number < b.number; });
    std::vector<std::int32_t> done;
    for (const Screen& s : screens) {
        take(s.index);
        // A second header of the same screen is kept; its records follow the first one only.
        if (std::find(done.begin(), done.end(), s.number) != done.end())
            continue;
        done.push_back(s.number);
        for (std::size_t i = 0; i < n; ++i)
            if (!placed[i] && key[i] == s.number && key[i] != -1)
                take(i);
    }
    for (std::size_t i = 0; i < n; ++i)
        if (!placed[i] && key[i] > 0)
            take(i);
    // Records of a negative group and screen headers that do not decode: never dropped.
    for (std::size_t i = 0; i < n; ++i)
        if (!placed[i])
            take(i);
    records = std::move(out);
}

bool splitHeader(const Bytes& header, std::vector<std::pair<std::uint32_t, Bytes>>& entries)
{
    entries.clear();
    const std::uint64_t size = header.size();
    const std::uint8_t* data = header.data();
    std::uint64_t p = 0;
    for (;;) {
        if (size - p < 4)
            return false;
        const std::uint32_t tag = readLe32(data + p);
        if (tag == kHeaderEnd)
            return true;
        std::uint64_t valueStart, end;
        if (isBlockTag(tag)) {
            valueStart = p + 4;
            end = blocksEnd(data, size, valueStart, blockCount(tag));
        } else {
            if (size - p < 8)
                return false;
            valueStart = p + 8;
            end = valueStart + readLe32(data + p + 4);
        }
        if (end > size)
            return false;
        entries.emplace_back(tag, Bytes(data + valueStart, data + end));
        p = end;
    }
}

bool isZendryLayoutName(std::string_view name)
{
    // Any mixture of case: a ".Tzk" package read as a container would load without its tags.
    if (name.size() < 5)
        return false;
    const std::string_view ext = name.substr(name.size() - 4);
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return ext[0] == '.' && lower(ext[1]) == 't' && lower(ext[2]) == 'z' && lower(ext[3]) == 'k';
}

Bytes Layout::headerBytes(int tag) const
{
    Bytes out;
    findHeaderTag(tag, out);
    return out;
}

bool Layout::findHeaderTag(int tag, Bytes& out) const
{
    std::vector<std::pair<std::uint32_t, Bytes>> entries;
    splitHeader(headerRaw, entries);
    for (auto& e : entries)
        if (e.first == static_cast<std::uint32_t>(tag)) {
            out = std::move(e.second);
            return true;
        }
    return false;
}

std::int32_t Layout::headerInt(int tag, std::int32_t fallback) const
{
    Bytes v;
    if (!findHeaderTag(tag, v) || v.size() != 4)
        return fallback;
    return readLeI32(v.data());
}

std::vector<std::int32_t> Layout::headerInts(int tag, int n) const
{
    Bytes v;
    if (n <= 0 || !findHeaderTag(tag, v) || v.size() < 4 * static_cast<std::size_t>(n))
        return {};
    std::vector<std::int32_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(readLeI32(v.data() + 4 * i));
    return out;
}

std::string Layout::headerString(int tag) const
{
    Bytes v;
    if (!findHeaderTag(tag, v))
        return {};
    auto nul = std::find(v.begin(), v.end(), 0);
    return std::string(v.begin(), nul);
}

std::vector<std::string> Layout::headerStrings(int tag) const
{
    std::vector<std::string> out;
    Bytes v;
    if (!findHeaderTag(tag, v))
        return out;
    std::uint64_t p = 0;
    while (v.size() - p >= 4) {
        const std::uint64_t n = readLe32(v.data() + p);
        const std::uint64_t start = p + 4;
        const std::uint64_t stop = std::min<std::uint64_t>(start + n, v.size());
        auto b = v.begin() + static_cast<std::ptrdiff_t>(start),
             e = v.begin() + static_cast<std::ptrdiff_t>(stop);
        out.emplace_back(b, std::find(b, e, 0));
        p = start + n;
        if (p > v.size())
            break;
    }
    return out;
}

void Layout::rewriteHeader(const std::vector<std::pair<std::uint32_t, Bytes>>& entries)
{
    Bytes out;
    for (const auto& [tag, value] : entries) {
        appendLe32(out, tag);
        if (!isBlockTag(tag))
            appendLe32(out, static_cast<std::uint32_t>(value.size()));
        out.insert(out.end(), value.begin(), value.end());
    }
    appendLe32(out, kHeaderEnd);
    appendLe32(out, 0);
    headerRaw = std::move(out);
}

void Layout::setHeaderBytes(int tag, const Bytes& value)
{
    std::vector<std::pair<std::uint32_t, Bytes>> entries;
    splitHeader(headerRaw, entries);
    const auto t = static_cast<std::uint32_t>(tag);
    auto it = std::find_if(entries.begin(), entries.end(), [t](const auto& e) { return e.first == t; });
    if (it != entries.end())
        it->second = value;
    else
        entries.emplace_back(t, value);
    rewriteHeader(entries);
    if (isBlockTag(t))
        return;
    if (value.size() == 4)
        headerIntMap[tag] = readLeI32(value.data());
    else if (value.size() >= 8 && value.size() <= 128 && value.size() % 4 == 0) {
        auto& list = headerIntListMap[tag];
        list.clear();
        for (std::size_t i = 0; i < value.size(); i += 4)
            list.push_back(readLeI32(value.data() + i));
    }
}

void Layout::setHeaderInt(int tag, std::int32_t value)
{
    Bytes b;
    appendLe32(b, static_cast<std::uint32_t>(value));
    setHeaderBytes(tag, b);
}

void Layout::setHeaderInts(int tag, const std::vector<std::int32_t>& values)
{
    Bytes b;
    for (std::int32_t v : values)
        appendLe32(b, static_cast<std::uint32_t>(v));
    setHeaderBytes(tag, b);
}

void Layout::setHeaderStrings(int tag, const std::vector<std::string>& values)
{
    Bytes b;
    for (const auto& s : values) {
        appendLe32(b, static_cast<std::uint32_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
    }
    setHeaderBytes(tag, b);
}

void Layout::removeHeaderTag(int tag)
{
    std::vector<std::pair<std::uint32_t, Bytes>> entries;
    splitHeader(headerRaw, entries);
    const auto t = static_cast<std::uint32_t>(tag);
    const auto before = entries.size();
    std::erase_if(entries, [t](const auto& e) { return e.first == t; });
    if (entries.size() == before)
        return;
    rewriteHeader(entries);
    headerIntMap.erase(tag);
    headerIntListMap.erase(tag);
}

} // namespace tamb
