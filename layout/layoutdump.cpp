/*
 * Prints a trace of a layout parse to standard error: header entries, components, reel details,
 * records that failed to read and a closing count. The three switches are read by
 * refreshZ20DumpSwitches, which has to run before the other calls of a parse. The first one gates
 * the entry, component, reel and failure lines, and the other two only add detail to what it lets
 * through.
 */
#include "layout/layoutdump.h"

#include "base/diagswitch.h"
#include "layout/tagreaders.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace tamb {

namespace {

// Read at the start of each parse: the parser asks for every header entry and component.
const vorn::DiagSwitch z20Dump("TAMB_Z20_DUMP", vorn::EnvMeaning::Set);
const vorn::DiagSwitch dumpAll("TAMB_DUMP_ALL", vorn::EnvMeaning::Set);
const vorn::DiagSwitch recordDump("TAMB_Z20_RECDUMP", vorn::EnvMeaning::Set);

// Sizes of 4 and more give their first four bytes as a little-endian number, so a longer value
// shows only its start. Sizes 0, 2 and 3 give 0.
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
    // Testing i + 4 keeps each read inside the value: 10 bytes print two numbers and the last two
    // bytes are left out.
    for (std::uint32_t i = 0; i + 4 <= v->size; i += 4)
        std::fprintf(stderr, "%d,", readLeI32(v->data + i));
}

} // namespace

void refreshZ20DumpSwitches()
{
    z20Dump.refresh();
    dumpAll.refresh();
    recordDump.refresh();
}

bool z20DumpOn()
{
    return z20Dump.on();
}

void dumpHeaderEntry(std::uint32_t tag, const std::uint8_t* v, std::uint32_t len, bool whole)
{
    if (!z20DumpOn())
        return;
    // The bytes at v are read only when whole is true. A tag of 128 or more with a long or uneven
    // length prints nothing: tag 200 with 10 bytes is passed over, with 12 bytes it is listed.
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

void dumpComponent(std::uint32_t type, const TagMap& b, const TagMap& t)
{
    if (!z20DumpOn())
        return;
    auto intOrMinus = [&](int tag) { return tagIntOr(b, tag, -1); };
    std::fprintf(
        stderr, "[Z20] cid=%-2d x=%-4d y=%-4d w=%-4d h=%-4d num=%-3d  base17=%d base18=%d c5bmp=%d c4on=%d\n",
        static_cast<int>(type), intOrMinus(1), intOrMinus(2), intOrMinus(4), intOrMinus(3), intOrMinus(5),
        tagByteOr(b, 23, -1), tagIntOr(b, 24, -1), hasTag(t, 5) || hasTag(t, 6),
        hasTag(t, 1) || hasTag(t, 3));
    const bool detailed = type == 5 || type == 7 || type == 11 || type == 20;
    if (detailed || dumpAll.on()) {
        std::fprintf(stderr, "[c%d num=%d] base:", static_cast<int>(type), tagIntOr(b, 5, 0));
        dumpTagValues(b);
        std::fprintf(stderr, " | cls:");
        dumpTagValues(t);
        // The wide caption in tag 63 wins over the Latin-1 one in tag 40 when both are present.
        std::string caption = hasTag(b, 63) ? tagWideTextUtf8(b, 63) : tagLatin1Text(b, 40);
        std::fprintf(stderr, " | caption=\"%s\"\n", caption.c_str());
    }
}

// Types 6 and 8 print the last entry of discReels, so the record must already have been appended
// there; type 3 needs only the tag maps.
void dumpReels(const Layout& L, std::uint32_t type, const TagMap& b, const TagMap& t)
{
    if (!z20DumpOn())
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
    if (!z20DumpOn())
        return;
    // The code is either exactly 0x2000, with no tag to name, or holds the tag in its low byte,
    // bit 0x1000 marking the base block: 0x1027 prints as base tag 0x27.
    const int f = lastWalkFailure();
    const char* what = f == 0x2000 ? "size/format at" : (f & 0x1000) ? "base" : "class";
    std::fprintf(
        stderr,
        "[Z20] cid=%d record at %zu (%u bytes) not parsed (property walk stopped at %zu, %s tag 0x%x)\n",
        static_cast<int>(type), offset, length, stop, what,
        f == 0x2000 ? 0u : static_cast<unsigned>(f & 0xFF));
    if (recordDump.on()) {
        // Up to 24 bytes on each side of the stop, cut to the bytes there are: a stop at 10 of 100
        // prints bytes 0 to 33, byte 10 in brackets.
        const std::size_t from = stop <= 24 ? 0 : stop - 24;
        const std::size_t to = std::min(n, stop + 24);
        std::fprintf(stderr, "  @%zu:", from);
        for (std::size_t i = from; i < to; ++i)
            std::fprintf(stderr, i == stop ? " [%02x]" : " %02x", props[i]);
        std::fprintf(stderr, "\n");
    }
}

// Does not ask the switch itself, so a caller that wants silence tests z20DumpOn first.
void dumpSummary(int components, std::size_t stop, std::size_t size, bool unparsedFollows)
{
    std::fprintf(stderr, "[Z20] %d components, walk stopped at %zu of %zu%s\n", components, stop, size,
                 unparsedFollows ? " (unparsed record follows)" : "");
}

} // namespace tamb
