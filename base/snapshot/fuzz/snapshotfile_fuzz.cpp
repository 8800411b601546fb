// Feeds damaged snapshot files to the reader and, when one passes, walks its data through a
// machine-like visitor in a check and a load pass. Half of the inputs are taken as they come;
// the other half are edits of a valid snapshot (with the checksum put right afterwards), so
// that the fuzzer reaches the sections' decoders and the archive without first having to find
// a whole valid file.
#include "base/snapshot/snapshotfile.h"

#include <cstring>
#include <deque>
#include <memory>

namespace {

struct Step {
    std::uint64_t cyc = 0;
    std::int16_t level = 0;
};

struct Unit {
    std::uint16_t reg = 0;
};

void snapshotVisit(SnapshotArchive& ar, Step& s)
{
    ar.field("cyc", s.cyc);
    ar.field("level", s.level);
}

void snapshotVisit(SnapshotArchive& ar, Unit& u)
{
    ar.field("reg", u.reg);
}

struct Machine {
    bool flags[4] = {true, false, true, true};
    std::uint8_t ram[64] = {};
    std::int32_t wide = -5;
    std::uint32_t uwide = 7;
    double level = 0.5;
    std::vector<std::int16_t> samples = {1, -2, 3};
    std::uint8_t rx[16] = {};
    std::uint8_t* rxPtr = nullptr;
    Unit units[2];
    Unit* selected = nullptr;
    std::unique_ptr<Unit> optional = std::make_unique<Unit>();
    std::vector<Step> steps = {{10, 1}, {20, -1}};
    std::deque<std::uint8_t> queue = {1, 2, 3};
    std::uint32_t fb[8] = {1, 2, 3};
    std::uint32_t fbUsed = 3;
    std::uint8_t rom[32] = {};
    const std::uint8_t* src = nullptr;
    std::uint8_t kind = 1;
    std::uint32_t items[4] = {};
};

void snapshotVisit(SnapshotArchive& ar, Machine& m)
{
    ar.pushName("board");
    ar.field("flags", m.flags);
    ar.field("ram", m.ram);
    ar.rangeChecked("wide", m.wide);
    ar.rangeChecked("uwide", m.uwide);
    ar.field("level", m.level);
    ar.vector("samples", m.samples, 1024);
    ar.pointerIntoArray("rxPtr", m.rxPtr, m.rx, 17);
    const SnapshotArchive::ArrayRef arrays[] = {{m.units, 2, sizeof(Unit)}};
    ar.pointerIntoArrays("selected", m.selected, arrays);
    ar.objectPresence("optional", m.optional);
    ar.recordVector("steps", m.steps, 0x1000000);
    ar.byteQueue("queue", m.queue);
    ar.span("fb", m.fb, m.fbUsed, 8);
    const qlm::rules::RomSpan rom{m.rom, sizeof m.rom};
    ar.romOffset("src", m.src, &rom);
    const std::uint8_t kind = ar.controlValue("kind", m.kind);
    const std::uint32_t n = ar.count("items", kind, 4);
    for (std::uint32_t i = 0; i < n; ++i) {
        ar.pushIndex(i);
        ar.field("item", m.items[i]);
        ar.popName();
    }
    ar.popName();
}

const std::vector<std::uint8_t>& validFile()
{
    static const std::vector<std::uint8_t> file = [] {
        Machine m;
        m.rxPtr = m.rx + 16;
        m.selected = &m.units[1];
        m.src = m.rom + 3;
        SnapshotArchive ar(SnapshotArchive::Save);
        SnapshotImage image;
        ar.attachOutput(image.data);
        ar.visit(m);
        image.data.resize(image.data.size() + 9000); // a zero page for the sparse encoding
        image.setMeta("format", "1");
        image.schm = snapshotSchemaText(ar.schema);
        std::vector<std::uint8_t> out;
        (void)writeSnapshot(image, out);
        return out;
    }();
    return file;
}

void walk(const SnapshotImage& image)
{
    std::vector<SchemaEntry> list;
    if (!parseSnapshotSchema(image.schm, list))
        return;
    for (std::uint32_t mode : {SnapshotArchive::Check, SnapshotArchive::Load}) {
        Machine m;
        SnapshotArchive ar(mode);
        ar.attachInput(image.data.data(), image.data.size(), &list);
        ar.visit(m);
        ar.finish();
        // A load runs only after its check passed, and must then pass too: a load that fails
        // halfway would leave the machine half changed.
        if (ar.failed && mode == SnapshotArchive::Load)
            __builtin_trap();
        if (ar.failed)
            return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::uint64_t kFuzzLimit = 16u << 20;
    std::vector<std::uint8_t> file;
    if (size > 0 && (data[0] & 1)) {
        // Edits of the valid file: a cut, then (offset, xor) pairs.
        file = validFile();
        std::size_t i = 1;
        if (i + 2 <= size) {
            const std::size_t cut = static_cast<std::size_t>(data[i] | (data[i + 1] << 8));
            if (cut && cut < file.size())
                file.resize(file.size() - cut % 64);
            i += 2;
        }
        for (; i + 3 <= size; i += 3) {
            const std::size_t at = static_cast<std::size_t>(data[i] | (data[i + 1] << 8));
            if (!file.empty())
                file[at % file.size()] ^= data[i + 2];
        }
        if ((data[0] & 2) && file.size() >= 40) {
            const std::uint32_t crc = crc32Large(file.data(), file.size() - 28);
            std::memcpy(file.data() + file.size() - 4, &crc, 4);
        }
    } else if (size > 0) {
        file.assign(data + 1, data + size);
    }
    SnapshotImage image;
    std::string error;
    if (readSnapshot(file.data(), file.size(), image, error, kFuzzLimit))
        walk(image);
    else if (error.empty())
        __builtin_trap(); // every refusal says why
    return 0;
}
