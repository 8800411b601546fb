// The MPU6 platform's branch: builds TMPU6_20, the ColdFire 5372 board whose lamps, reels and
// displays hang on its Barbus. The layout's tags become the board's options, the layout's reels its
// reel bank; the battery RAM is the RAM file, with the clock offset (".msp"), the Mux units' flash
// images (".mux6") and, for a recycling note validator, the recycler's record (".rc") beside it.
#include "machine/loader/branches.h"

#include "base/diagswitch.h"
#include "base/files.h"
#include "drivers/mpu6units.h"
#include "drivers/tmpu6_20.h"
#include "layout/layout.h"
#include "machine/host/machinehost.h"
#include "machine/host/settingsstore.h"
#include "machine/loader/layouttags.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/machineclock.h"
#include "machine/loader/reelentry.h"
#include "machine/loader/romhelpers.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The ".msp" file: the clock device's offset as 8 bytes, little-endian; the value last read or
// written, so that an unchanged offset is not written again.
struct MspFile {
    int64_t remembered = 0;
};

// The program-counter histogram of MPU6_PCHIST: one sample every 64th step, printed and started
// afresh after 4,000,000 samples. Process-wide, as the switch is.
struct PcHistogram {
    std::map<uint32_t, uint64_t> counts;
    uint64_t samples = 0;
    uint64_t steps = 0;

    void step(uint32_t pc)
    {
        if (++steps % 64 != 0)
            return;
        ++counts[pc];
        if (++samples < 4000000)
            return;
        print();
        counts.clear();
        samples = 0;
    }
    void print() const
    {
        std::map<uint32_t, uint64_t> blocks;
        for (const auto& [pc, n] : counts)
            blocks[pc & ~0xFFu] += n;
        auto leading = [](const std::map<uint32_t, uint64_t>& m, size_t n) {
            std::vector<std::pair<uint32_t, uint64_t>> v(m.begin(), m.end());
            std::stable_sort(v.begin(), v.end(),
                             [](const auto& a, const auto& b) { return a.second > b.second; });
            v.resize(std::min(v.size(), n));
            return v;
        };
        const double total = samples ? static_cast<double>(samples) : 1.0;
        std::fprintf(stderr, "[pchist] %zu PCs; blocks:", counts.size());
        for (const auto& [a, n] : leading(blocks, 12))
            std::fprintf(stderr, " %06X %.1f%%", a, 100.0 * static_cast<double>(n) / total);
        std::fprintf(stderr, "\n[pchist] PCs:");
        for (const auto& [a, n] : leading(counts, 24))
            std::fprintf(stderr, " %06X %.1f%%", a, 100.0 * static_cast<double>(n) / total);
        std::fprintf(stderr, "\n");
    }
};

PcHistogram& pcHistogram()
{
    static PcHistogram h;
    return h;
}

bool reelBounceSetting()
{
    std::string v;
    if (!vorn::settingsGet("ReelBounce", v) || v.empty())
        return true;
    return !(v == "0" || v == "False" || v == "false");
}

void loadCompanions(TMPU6_20& d, MspFile& clock, const std::string& base)
{
    MPU6_20& b = d.board;
    std::string bytes;
    int64_t offset = 0;
    if (vorn::readWholeFile(base + ".msp", bytes, 64) && bytes.size() >= 8) {
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i)
            v = v << 8 | static_cast<uint8_t>(bytes[static_cast<size_t>(i)]);
        offset = static_cast<int64_t>(v);
    }
    b.mspClockOffset = offset;
    clock.remembered = offset;
    const Mux6FileResult mux = loadMux6File(base + ".mux6", b.nodeFlash);
    if (!mux.error.empty())
        std::fprintf(stderr, "[MPU6] %s.mux6: %s (%d images kept)\n", vorn::printable(base).c_str(),
                     mux.error.c_str(), mux.records);
    if (b.noteType >= 2) {
        std::string text;
        if (!vorn::readWholeFile(base + ".rc", text, 511) || !b.recycler.parse(text))
            std::fprintf(stderr, "[MPU6] %s.rc not read\n", vorn::printable(base).c_str());
    }
}

void saveCompanions(TMPU6_20& d, MspFile& clock, const std::string& base)
{
    MPU6_20& b = d.board;
    if (b.mspClockOffset != clock.remembered) {
        const auto u = static_cast<uint64_t>(b.mspClockOffset);
        uint8_t bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<uint8_t>(u >> (8 * i));
        if (writeCompanionFile(base, "msp", bytes, sizeof bytes))
            clock.remembered = b.mspClockOffset;
    }
    if (!saveMux6File(base + ".mux6", b.nodeFlash))
        std::fprintf(stderr, "[MPU6] cannot write %s.mux6\n", vorn::printable(base).c_str());
    if (b.noteType >= 2) {
        const std::string text = b.recycler.format();
        writeCompanionFile(base, "rc", text.data(), text.size());
    }
}

// The award display as the AWDS unit's lamps show it: a lamp is lit when either copy of its bit
// is set.
std::string awdsText(const uint8_t* data)
{
    constexpr int kFirst = 1408, kCount = 600;
    std::vector<uint8_t> lit(kFirst + kCount, 0);
    for (int n = 0; data && n < kCount; ++n) {
        const size_t copy1 = static_cast<size_t>((n / 64) * 16 + (n % 64) / 8);
        const int bit = 7 - n % 8;
        lit[static_cast<size_t>(kFirst + n)] = ((data[copy1] | data[copy1 + 8]) >> bit) & 1;
    }
    return awardDisplayText(lit.data(), lit.size());
}

// The AWDS diagnostic's three lamp groups in AWDS lamps 0-599: the award display's digits, and
// the surround's lamps between them, split at the middle of the ladder (lamp 1694, where the
// lower eight rungs begin).
constexpr int kMpu6AwdsFirst = 1408, kMpu6AwdsCount = 600, kMpu6AwdsLower = 1694 - kMpu6AwdsFirst;

std::array<std::vector<DisplaySources::LampRange>, 3> mpu6AwdsGroups()
{
    constexpr int kDigitLamps = 32;
    std::array<std::vector<DisplaySources::LampRange>, 3> groups;
    std::vector<int> digitStarts;
    for (int lamp : kAwardDisplayGroupLamps)
        digitStarts.push_back(lamp - kMpu6AwdsFirst);
    std::sort(digitStarts.begin(), digitStarts.end());
    int n = 0;
    auto surround = [&groups](int from, int to) {
        for (int half = 0; half < 2; ++half) {
            const int a = std::max(from, half ? kMpu6AwdsLower : 0);
            const int b = std::min(to, half ? kMpu6AwdsCount : kMpu6AwdsLower);
            if (a < b)
                groups[static_cast<size_t>(half)].push_back({a, b - a});
        }
    };
    for (int start : digitStarts) {
        surround(n, start);
        groups[2].push_back({start, kDigitLamps});
        n = start + kDigitLamps;
    }
    surround(n, kMpu6AwdsCount);
    return groups;
}

} // namespace

// The unit codes (type x 8 + id) of the first eye, LED and RGB units the status line shows.
constexpr int kMpu6LedCode = 2 * 8, kMpu6RgbCode = 3 * 8, kMpu6EyeCode = 6 * 8;

std::string mpu6StatusLine(const TMPU6_20& d)
{
    const MPU6_20& b = d.board;
    auto unit = [](const void* p) { return p ? 1 : 0; };
    char text[1200];
    std::snprintf(
        text, sizeof text,
        "t=%.2fs PC=%08X | barbus msgs=%u replies=%u | busErr=%u (last %c cs%d %08X pc %08X) "
        "fpga?=%u (last %c "
        "%08X) stop=%d | snd base %08X plays=%u | mux %d%d%d reel %d%d%d%d%d | lcd chg=%u | softrst %u "
        "@%08X | exc %u (v%u @%08X) | node? %u (%02X) eye%d led%d rgb%d | cc tx %u/%u/%u rx %u/%u/%u | uart "
        "w "
        "%u/%u/%u/%u | core tx %u/%u/%u | pll %02X %02X %02X %02X | ubg %u %u %u",
        static_cast<double>(b.cycles64) / MPU6_20::kClock, b.m68k_cpu.pc, b.barbusMsgs, b.barbusReplies,
        b.busErrors, b.beKind ? b.beKind : '-', b.beCs, b.beAddr, b.bePc, b.fpgaUnknown,
        b.fuKind ? b.fuKind : '-', b.fuAddr, b.stopReason, b.soundBase, b.sndPlays, unit(b.muxUnit[0]),
        unit(b.muxUnit[1]), unit(b.muxUnit[2]), unit(b.reelUnit[0]), unit(b.reelUnit[1]), unit(b.reelUnit[2]),
        unit(b.reelUnit[3]), unit(b.reelUnit[4]), static_cast<unsigned>(b.lcd.changes), b.softResets,
        b.softResetPc, b.excCount, b.excVector, b.excPc, b.nodeUnknown, b.nodeUnknownAddr,
        unit(mpu6SlotUnit(b, kMpu6EyeCode)), unit(mpu6SlotUnit(b, kMpu6LedCode)),
        unit(mpu6SlotUnit(b, kMpu6RgbCode)), b.ccTx[1], b.ccTx[2], b.ccTx[3], b.ccRx[1], b.ccRx[2], b.ccRx[3],
        b.uartTxW[0], b.uartTxW[1], b.uartTxW[2], b.uartTxW[3], b.coreTx[0], b.coreTx[1], b.coreTx[2], b.podr,
        b.pcr, b.pmdr, b.pfdr, b.uart5372[0].divider, b.uart5372[1].divider, b.uart5372[2].divider);
    return std::string(text) + " | awds " + awdsText(b.awdsData());
}

bool loadMpu6(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver = std::make_unique<TMPU6_20>(load.fileStem, load.basePath, &host.romList, host.globals);
    TMPU6_20* d = driver.get();
    MPU6_20& b = d->board;
    const tamb::Layout* layout = load.layout;

    Mpu6Options options;
    options.protocol = load.game.protocol;
    if (layout) {
        options.hasTag = [layout](int t) { return tamb::hasTag(*layout, t); };
        options.tag = [layout](int t, int fallback) { return tamb::tagValue(*layout, t, fallback); };
        options.hasArrayTag = [layout](int t) { return tamb::hasArrayTag(*layout, t); };
        options.arrayTag = [layout](int t, int i, int fallback) {
            return tamb::tagArrayValue(*layout, t, i, fallback);
        };
    }
    options.reelBounce = reelBounceSetting();
    options.effects = host.cabinetEffects();
    options.sound = bindSampleEngine(host, load.entry.system, SampleEngineKind::Mpu6);
    int64_t start = machineClockSeconds();
    if (const auto fixed = vorn::environmentText("MPU6_CLOCK"); fixed && !fixed->empty())
        start = std::strtoll(fixed->c_str(), nullptr, 10);
    options.clockStart = start;
    BoardWiring w = configureMpu6_20(*d, options);
    b.clockSource = [d, start, &host] {
        return start + static_cast<int64_t>(d->board.cycles64 / MPU6_20::kClock) + host.rtcOffset;
    };

    // The layout's ten reels on the board's reel bank; an empty table still sets the bank up.
    std::array<ReelEntry, 10> table{};
    if (layout)
        reelsFromLayout(*layout, table.data(), static_cast<int>(table.size()));
    setupReelBank(b.reels, table.data(), static_cast<int>(table.size()), 33, -1, &load.game.reelOptions);
    std::fprintf(stderr, "  z20 MPU6 tags: 51 %d, 72 %d, 95 %d\n", b.tag51, b.tag72, b.desBits);

    if (vorn::environmentSet("MPU6_PCHIST")) {
        w.run.batch = [d](uint32_t startTotal, int32_t cycles, int32_t& steps) {
            PcHistogram& h = pcHistogram();
            while (static_cast<int32_t>(d->Total_cycles - startTotal) < cycles && steps < 3999999) {
                h.step(d->board.m68k_cpu.pc);
                d->step();
                ++steps;
            }
        };
    }

    auto clock = std::make_shared<MspFile>();
    load.loadCompanionFiles = [d, clock](const std::string& base) { loadCompanions(*d, *clock, base); };
    load.saveCompanionFiles = [d, clock](const std::string& base) { saveCompanions(*d, *clock, base); };
    w.run.romsLoaded = [d] {
        for (const std::string& line : d->loadProblems)
            std::fprintf(stderr, "%s\n", line.c_str());
    };

    // The board's ccTalk line: the game's keys, the cabinet's coin sounds and the host's coins.
    host.ccTalkBus = &b.ccBus;
    // The Mux units' displays: 0-2 one each, the fourth shared by ids 3-7.
    host.displays.mpu6 = true;
    host.displays.mpu6AlphaChar = [d](int display, int position) -> int {
        if (display < 0 || display > 3 || position < 0 || position > 15)
            return 0;
        return d->board.bus.display[static_cast<size_t>(display)].chars[static_cast<size_t>(position)] & 63;
    };
    host.displays.mpu6AlphaBrightness = [d](int display) -> int {
        return display >= 0 && display <= 2 ? d->board.bus.display[static_cast<size_t>(display)].brightness
                                            : -1;
    };
    host.displays.reelLampMap = [](int lamp, int& unit, int& row) {
        return MPU6_20::inputToNodeButton(lamp, unit, row);
    };
    host.displays.reelUnitLampWord = [d](int unit, int row, uint32_t& word) {
        return d->board.reelUnitLampWord(unit, row, word);
    };
    host.displays.reelUnitLamp = [d](int unit, int row, int& value) {
        uint32_t word = 0;
        if (!d->board.reelUnitLampWord(unit, row, word))
            return false;
        value = static_cast<int>(word);
        return true;
    };
    // The AWDS unit comes with the game's first frame to it; the host reads its lamps from then on.
    // The LCD's first line is the machine's text display, its second line follows at 16-31.
    host.displays.textDisplayChar = [d](int position) { return d->board.lcdChar(position); };
    host.displays.awdsData = b.awdsData();
    b.awdsMade = [&host](const uint8_t* data) { host.displays.awdsData = data; };
    host.displays.awdsStatus = [d](uint8_t& c1, uint32_t& state) { return d->board.awdsStatus(c1, state); };
    host.displays.awdsGroups = mpu6AwdsGroups();
    w.status.line = [d] { return formatM68kRegisters(d->board); };
    w.status.debug = [d] { return mpu6StatusLine(*d); };
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    return true;
}
