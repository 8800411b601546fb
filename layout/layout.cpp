#include "layout/layout.h"

#include "layout/components.h"
#include "layout/container.h"
#include "layout/layoutdump.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace tamb {

namespace {

constexpr std::uint32_t kHeaderEnd = 0xFFFFFFFFu;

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

thread_local SaveProgressHooks tlsHooks;

// Reads the header entries up to the end marker and its optional 0 word; into L when given
// (indexed values and trace lines), else only checked. False when the bytes end first.
bool readHeader(const std::uint8_t* data, std::uint64_t size, Layout* L, std::uint64_t& headerEnd)
{
    std::uint64_t p = 0;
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
            if (L) {
                if (whole)
                    indexHeaderValue(*L, tag, data + p + 8, len);
                dumpHeaderEntry(tag, data + p + 8, len, whole);
            }
        }
        if (end > size)
            return false;
        p = end;
    }
    headerEnd = readLe32(data + p + 4) == 0 ? p + 8 : p + 4;
    return true;
}

// True when a record of this type and length (type and length words included), with remaining
// bytes from its start, ends the record section instead of being read.
bool endsRecords(std::uint32_t type, std::uint64_t length, std::uint64_t remaining, const std::uint8_t* props)
{
    if (type == kEndRecordType || length <= 8 || length > remaining || type > kMaxComponentType)
        return true;
    return isWalkedType(type) && props[0] != 61 && props[0] != 1;
}

// Walks a stored record's property bytes and decodes it when it belongs to the layout's group.
// offset is where the record starts in the stream (for the trace).
void decodeStored(Layout& L, int index, std::uint64_t offset, TagMap& base, TagMap& typeTags, int& components)
{
    const LayoutRecord& rec = L.records[static_cast<std::size_t>(index)];
    const std::uint32_t type = rec.type;
    if (!isWalkedType(type))
        return;
    const std::uint8_t* props = rec.props.data();
    const std::size_t n = rec.props.size();
    // Pictures come out as views into the record's bytes, sharing their buffer.
    base.clear();
    typeTags.clear();
    base.owner = typeTags.owner = rec.props.owner();
    std::size_t pos = 0;
    std::int32_t lamps = 0;
    lastWalkFailure() = 0x2000;
    const bool ok = indexTagList(props, n, pos, type, true, base, lamps) &&
                    indexTagList(props, n, pos, type, false, typeTags, lamps);
    if (!ok) {
        dumpFailure(type, static_cast<std::size_t>(offset), static_cast<std::uint32_t>(n + 8), props, n, pos);
    } else if (tagIntOr(base, 61, 0) == L.group) {
        dumpComponent(type, base, typeTags);
        decodeComponent(L, index, type, base, typeTags);
        dumpReels(L, type, base, typeTags);
        ++components;
    }
}

// Room for the typed lists of the records about to be decoded, so that the lists grow once
// instead of moving their entries (and touching new memory) on every doubling.
void reserveTyped(Layout& L, const std::array<std::uint32_t, kMaxComponentType + 1>& perType)
{
    auto count = [&](std::initializer_list<std::uint32_t> types) {
        std::size_t n = 0;
        for (std::uint32_t t : types)
            n += perType[t];
        return n;
    };
    L.lampDetails.reserve(count({4}));
    L.lamps.reserve(count({4}));
    L.lampImages.reserve(count({4}));
    L.buttons.reserve(count({4, 5, 20}));
    L.reels.reserve(count({3}));
    L.reelDetails.reserve(count({3}));
    L.discReels.reserve(count({6, 8, 45}));
    L.labels.reserve(count({10}));
    L.bitmaps.reserve(count({11}));
    L.leds.reserve(count({18}));
}

// Counts the records ahead by type (their type and length words only).
void countRecords(const std::uint8_t* data, std::uint64_t size, std::uint64_t p,
                  std::array<std::uint32_t, kMaxComponentType + 1>& perType, std::size_t& records)
{
    perType.fill(0);
    records = 0;
    while (size - p >= 8) {
        const std::uint32_t type = readLe32(data + p);
        const std::uint32_t length = readLe32(data + p + 4);
        if (endsRecords(type, length, size - p, data + p + 8))
            break;
        ++perType[type];
        ++records;
        p += length;
    }
}

// Empties the typed lists of from into to, keeping the memory they hold for the next decode.
void reuseTypedLists(Layout& from, Layout& to)
{
    auto keep = [](auto& a, auto& b) {
        a.clear();
        b.clear();
        a.swap(b);
    };
    keep(from.alphas, to.alphas);
    keep(from.lampImages, to.lampImages);
    keep(from.lamps, to.lamps);
    keep(from.lampDetails, to.lampDetails);
    keep(from.leds, to.leds);
    keep(from.prismLamps, to.prismLamps);
    keep(from.reels, to.reels);
    keep(from.discReels, to.discReels);
    keep(from.reelDetails, to.reelDetails);
    keep(from.dotAlphas, to.dotAlphas);
    keep(from.rgbLeds, to.rgbLeds);
    keep(from.sevenSegs, to.sevenSegs);
    keep(from.sevenSegBlocks, to.sevenSegBlocks);
    keep(from.buttons, to.buttons);
    keep(from.labels, to.labels);
    keep(from.bitmaps, to.bitmaps);
    keep(from.frames, to.frames);
    keep(from.checkboxes, to.checkboxes);
    keep(from.borders, to.borders);
    keep(from.checkedSwitches, to.checkedSwitches);
}

// Buffers for streams that parsing must copy: the last one freed is kept for the next parse,
// whose pages are then already backed instead of faulting in one by one. Under the address
// sanitizer every buffer is fresh and exact, so that a read past a stream is caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolBuffers = false;
#else
constexpr bool kPoolBuffers = true;
#endif
constexpr std::size_t kMaxPooledBuffer = std::size_t{256} << 20;

struct BufferPool {
    std::mutex lock;
    std::unique_ptr<Bytes> spare;
};

BufferPool& bufferPool()
{
    // Never destroyed: the last views may go after static destruction has begun.
    static auto* pool = new BufferPool;
    return *pool;
}

std::shared_ptr<const Bytes> sharedCopy(const std::uint8_t* data, std::size_t size)
{
    if (!kPoolBuffers)
        return std::make_shared<const Bytes>(data, data + size);
    std::unique_ptr<Bytes> buffer;
    {
        BufferPool& pool = bufferPool();
        std::lock_guard<std::mutex> hold(pool.lock);
        if (pool.spare && pool.spare->capacity() >= size)
            buffer = std::move(pool.spare);
    }
    if (!buffer)
        buffer = std::make_unique<Bytes>();
    buffer->assign(data, data + size);
    return std::shared_ptr<const Bytes>(buffer.release(), [](const Bytes* done) {
        std::unique_ptr<Bytes> owned(const_cast<Bytes*>(done));
        if (owned->capacity() > kMaxPooledBuffer)
            return;
        BufferPool& pool = bufferPool();
        std::lock_guard<std::mutex> hold(pool.lock);
        if (!pool.spare || pool.spare->capacity() <= owned->capacity())
            pool.spare = std::move(owned);
    });
}

// The parse proper: records and pictures become views into data, which owner keeps alive.
bool parseShared(const std::shared_ptr<const void>& owner, const std::uint8_t* data, std::uint64_t size,
                 Layout& L)
{
    refreshZ20DumpSwitches();
    std::uint64_t headerEnd = 0;
    if (!readHeader(data, size, &L, headerEnd))
        return false;
    L.headerRaw.assign(data, data + headerEnd);
    L.records.clear();
    L.tail.clear();

    std::array<std::uint32_t, kMaxComponentType + 1> perType;
    std::size_t count = 0;
    countRecords(data, size, headerEnd, perType, count);
    L.records.reserve(count);
    reserveTyped(L, perType);

    std::uint64_t p = headerEnd;
    int components = 0;
    TagMap base, typeTags;
    while (size - p >= 8) {
        const std::uint32_t type = readLe32(data + p);
        const std::uint32_t length = readLe32(data + p + 4);
        if (endsRecords(type, length, size - p, data + p + 8))
            break;
        LayoutRecord rec;
        rec.type = type;
        rec.props = SharedBytes(owner, data + p + 8, length - 8);
        L.records.push_back(std::move(rec));
        decodeStored(L, static_cast<int>(L.records.size() - 1), p, base, typeTags, components);
        p += length;
    }
    if (p < size)
        L.tail.assign(data + p, data + size);
    if (z20DumpOn())
        dumpSummary(components, static_cast<std::size_t>(p), static_cast<std::size_t>(size),
                    size - p >= 8 && readLe32(data + p) != kEndRecordType);
    return components > 0;
}

} // namespace

SaveProgressHooks& saveProgressHooks()
{
    return tlsHooks;
}

bool parseZ20(const Bytes& stream, Layout& out)
{
    return parseZ20(stream.data(), stream.size(), out);
}

bool parseZ20(Bytes&& stream, Layout& out)
{
    return parseZ20(std::make_shared<const Bytes>(std::move(stream)), out);
}

bool parseZ20(const std::shared_ptr<const Bytes>& stream, Layout& out)
{
    if (!stream)
        return false;
    return parseShared(stream, stream->data(), stream->size(), out);
}

bool parseZ20(const std::uint8_t* data, std::size_t size, Layout& L)
{
    // Cheap refusals first, so that a stream that is no layout costs no copy.
    std::uint64_t headerEnd = 0;
    if (!readHeader(data, size, nullptr, headerEnd)) {
        // Still read into L as far as it goes: a damaged header leaves its indexed values.
        refreshZ20DumpSwitches();
        readHeader(data, size, &L, headerEnd);
        return false;
    }
    const std::shared_ptr<const Bytes> copy = sharedCopy(data, size);
    return parseShared(copy, copy->data(), copy->size(), L);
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

int Layout::rebuildInPlace()
{
    // The stream that encode would write must read back to these same records: every record
    // is one the walk takes, the tail is not taken for a record, and the header reads alone to
    // exactly its own bytes (ending in the marker and its 0 word).
    if (records.empty())
        return -1;
    for (const LayoutRecord& r : records) {
        const std::uint64_t length = std::uint64_t{r.props.size()} + 8;
        if (length > 0xFFFFFFFFu || endsRecords(r.type, length, length, r.props.data()))
            return -1;
    }
    if (tail.size() >= 8 &&
        !endsRecords(readLe32(tail.data()), readLe32(tail.data() + 4), tail.size(), tail.data() + 8))
        return -1;
    std::uint64_t headerEnd = 0;
    if (!readHeader(headerRaw.data(), headerRaw.size(), nullptr, headerEnd) ||
        headerEnd != headerRaw.size() || headerRaw.size() < 8)
        return -1;

    Layout fresh;
    fresh.group = group;
    fresh.graphicLcd = graphicLcd;
    fresh.headerRaw = std::move(headerRaw);
    fresh.records = std::move(records);
    fresh.tail = std::move(tail);
    reuseTypedLists(*this, fresh);
    refreshZ20DumpSwitches();
    readHeader(fresh.headerRaw.data(), fresh.headerRaw.size(), &fresh, headerEnd);
    std::array<std::uint32_t, kMaxComponentType + 1> perType{};
    for (const LayoutRecord& r : fresh.records)
        ++perType[r.type];
    reserveTyped(fresh, perType);
    int components = 0;
    TagMap base, typeTags;
    std::uint64_t offset = headerEnd;
    for (std::size_t i = 0; i < fresh.records.size(); ++i) {
        decodeStored(fresh, static_cast<int>(i), offset, base, typeTags, components);
        offset += fresh.records[i].props.size() + 8;
    }
    if (z20DumpOn()) {
        const std::uint64_t size = offset + fresh.tail.size();
        dumpSummary(components, static_cast<std::size_t>(offset), static_cast<std::size_t>(size),
                    fresh.tail.size() >= 8 && readLe32(fresh.tail.data()) != kEndRecordType);
    }
    if (components == 0) {
        Layout kept;
        kept.group = group;
        kept.headerRaw = std::move(fresh.headerRaw);
        kept.records = std::move(fresh.records);
        kept.tail = std::move(fresh.tail);
        kept.graphicLcd = graphicLcd;
        *this = std::move(kept);
        return 0;
    }
    *this = std::move(fresh);
    return 1;
}

bool Layout::rebuild()
{
    // The typed lists are derived from the records in place when the stream would read back to
    // the same records (the usual case): no stream is written, no bytes are copied, and the
    // lists' memory is used again.
    if (rebuildInPlace() >= 0)
        return true;
    Layout fresh;
    fresh.group = group;
    if (!parseZ20(encode(), fresh)) {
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
    // The label tags carry no length of their own: a reader takes exactly their number of
    // entries, so any other number would run into the next tag.
    std::size_t count = values.size();
    if (isBlockTag(static_cast<std::uint32_t>(tag)))
        count = static_cast<std::size_t>(blockCount(static_cast<std::uint32_t>(tag)));
    Bytes b;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string empty;
        const std::string& s = i < values.size() ? values[i] : empty;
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
