// The MPU2 platform's branch: builds TMPU2_20 from the layout's reel type, relay triac and reels,
// and wires its lamps, reels, coin mech, sound and status lines into the machine object. The
// board has no NVRAM file.
#include "machine/loader/branches.h"

#include "devices/reels.h"
#include "drivers/tmpu2.h"
#include "machine/host/machinehost.h"
#include "machine/loader/layouttags.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"

#include "base/diagswitch.h"
#include "layout/layout.h"
#include "layout/rectags.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The host's coin mech on the board: input byte 2, a 100 ms pulse, 50 ms released, no tail.
constexpr int kMpu2CoinByte = 2;
constexpr int kMpu2CoinPulseMs = 100;
constexpr int kMpu2CoinGapMs = 50;

} // namespace

// Copies one layout entry into the driver's form. The opto value becomes the reel's type, the
// bounce value goes to f88, and any nonzero present counts as fitted.
Z20LayoutReel layoutReelOf(const ReelEntry& e)
{
    Z20LayoutReel r;
    r.present = e.present != 0;
    r.type = e.opto;
    r.steps = e.steps;
    r.stops = e.stops;
    r.invert = e.inverted;
    r.kind = e.kind;
    r.f88 = e.bounce;
    return r;
}

// Returns exactly count reels in layout order, absent ones included, so an index is still the reel
// number. A negative count is taken as zero and gives an empty list.
std::vector<Z20LayoutReel> layoutReels(const tamb::Layout& layout, int count)
{
    std::vector<ReelEntry> table(static_cast<std::size_t>(count > 0 ? count : 0));
    reelsFromLayout(layout, table.data(), static_cast<int>(table.size()));
    std::vector<Z20LayoutReel> reels;
    reels.reserve(table.size());
    for (const ReelEntry& e : table)
        reels.push_back(layoutReelOf(e));
    return reels;
}

// The hooks keep a pointer to the bank rather than a copy, so they show live positions and the
// bank must outlive the wiring. Callers pass a bank that is a member of the driver or its board.
void installReelBankHooks(BoardWiring& board, Z20Reels& reels)
{
    Z20Reels* bank = &reels;
    auto inBank = [](int n) { return n >= 0 && n < Z20Reels::kReels; };
    // The range test runs first, so the mask is never shifted by a negative or too large amount.
    // With a mask of 5, reels 0 and 2 are fitted and reel 1 is not.
    auto fitted = [bank, inBank](int n) { return inBank(n) && (bank->fittedMask >> n & 1u) != 0; };
    // Position asks only for a number within the bank, while the two hooks below also need the
    // reel to be fitted. An unfitted reel therefore still reports its stored position here, but
    // has 0 steps and a draw position of -1.
    board.reels.position = [bank, inBank](int n) {
        return inBank(n) ? bank->r[static_cast<size_t>(n)].pos : 0;
    };
    board.reels.steps = [bank, fitted](int n) {
        return fitted(n) ? bank->r[static_cast<size_t>(n)].steps : 0;
    };
    board.reels.drawPosition = [bank, fitted](int n) {
        return fitted(n) ? bank->r[static_cast<size_t>(n)].dispPos : -1;
    };
    board.reels.device = [bank] { return bank; };
}

namespace {

const vorn::DiagSwitch kMpu2LoaderLog("MPU2_LOG", vorn::EnvMeaning::Set);

// Does no bounds check of its own: the caller must have made sure that four bytes remain at this
// offset.
std::uint32_t headerWord(const std::vector<std::uint8_t>& h, std::uint64_t at)
{
    return tamb::readLe32(h.data() + at);
}

} // namespace

// Walks the raw header and lists each plain entry as tag/length, adding the values for a few
// chosen tags. A damaged or short header just ends the list early.
std::string mpu2HeaderDump(const std::vector<std::uint8_t>& header)
{
    // Lengths come from the file: every step is checked against the header's end in 64 bits, so
    // a length near 4 GB cannot wrap the walk back into the header or past it.
    const std::uint64_t size = header.size();
    std::string out = "    header:";
    char text[32];
    std::uint64_t at = 0;
    bool walking = true;
    // An entry needs eight bytes for its tag and length. The offset never passes size, so this
    // unsigned subtraction cannot wrap.
    while (walking && size - at >= 8) {
        const std::uint32_t tag = headerWord(header, at);
        // These tags carry no single length: the tag is followed by eight items, or four for tag
        // 69, each with its own length word. They are stepped over without being printed. A tag 69
        // whose items are 4, 0, 8 and 0 bytes long takes 4 + 8 + 4 + 12 + 4 = 32 bytes.
        if (tag == 67 || tag == 68 || tag == 69) {
            at += 4;
            for (int item = 0; item < (tag == 69 ? 4 : 8); ++item) {
                if (size - at < 4) {
                    // The break leaves only the item loop, so the flag is what stops the outer
                    // walk.
                    walking = false;
                    break;
                }
                const std::uint64_t length = headerWord(header, at);
                at += 4;
                if (length > size - at) {
                    walking = false;
                    break;
                }
                at += length;
            }
            continue;
        }
        if (tag == 0xFFFFFFFFu)
            break;
        const std::uint64_t length = headerWord(header, at + 4);
        std::snprintf(text, sizeof text, " %u/%u", tag, static_cast<unsigned>(length));
        out += text;
        // The loop condition guarantees eight bytes here, so the subtraction stays at zero or
        // above.
        const bool inside = length <= size - at - 8;
        if (inside && (tag == 11 || tag == 34 || tag == 58 || tag == 105 || tag == 160)) {
            out += "[";
            // Only whole 32-bit values are shown, 64 at the most: a length of 10 gives two values,
            // and the step at the end of the loop still skips all 10 bytes.
            const std::uint64_t values = std::min<std::uint64_t>(length / 4, 64);
            for (std::uint64_t i = 0; i < values; ++i) {
                std::snprintf(text, sizeof text, "%s%d", i ? "," : "",
                              tamb::readLeI32(header.data() + at + 8 + 4 * i));
                out += text;
            }
            out += "]";
        }
        // An entry that claims more than the header holds has already been listed by tag and
        // length, which shows where the walk stopped.
        if (!inside)
            break;
        at += length + 8;
    }
    return out + "\n";
}

std::string mpu2StatusLine(const TMPU2_20& d)
{
    const auto& r = d.board.regs;
    char line[700];
    std::snprintf(
        line, sizeof line,
        "t=%.2fs PC=%04X S=%04X CC=%02X | nmi=%u irq=%u | pia cr %02X/%02X %02X/%02X %02X/%02X "
        "%02X/%02X | triac=%04X ticks=%u relay=%d sw=%u | reels %d %d %d optos=%02X sel=%d dir=%d | "
        "coin acc=%d on=%d | spk=%u | unmapped r/w=%u/%u",
        static_cast<double>(d.cycles64) / TMPU2_20::kClock, r.pc & 0xFFFF, r.s & 0xFFFF, r.cc, d.nmis, d.irqs,
        d.pia[0].cra, d.pia[0].crb, d.pia[1].cra, d.pia[1].crb, d.pia[2].cra, d.pia[2].crb, d.pia[3].cra,
        d.pia[3].crb, d.triac.value, d.triacTicks, d.relay, d.relaySwitches, d.reels.r[0].pos,
        d.reels.r[1].pos, d.reels.r[2].pos, d.reels.optos & 0xFF, d.reelSel, d.emDir, d.coinAcc, d.coinOn,
        d.speakerEdges, d.unmappedReads, d.unmappedWrites);
    return line;
}

// Without a layout the tag lookup, reels and saved positions keep the defaults of Mpu2Options. The
// order matters: options are filled before configureMpu2 reads them, and the hooks are added to
// the wiring it returns before the host takes it.
bool loadMpu2(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver = std::make_unique<TMPU2_20>(load.fileStem, load.basePath, &host.romList);
    TMPU2_20* d = driver.get();

    Mpu2Options options;
    if (load.layout) {
        const tamb::Layout* layout = load.layout;
        // Captures the layout by pointer, so the lookup may be called only while the layout is
        // alive.
        options.layoutTag = [layout](int tag, int fallback) {
            return tamb::tagValue(*layout, tag, fallback);
        };
        std::array<ReelEntry, 3> table{};
        reelsFromLayout(*layout, table.data(), static_cast<int>(table.size()));
        if (kMpu2LoaderLog.on()) {
            std::fputs(mpu2HeaderDump(layout->headerRaw).c_str(), stderr);
            for (std::size_t i = 0; i < table.size(); ++i) {
                const ReelEntry& e = table[i];
                std::fprintf(stderr,
                             "    reel %d present %d opto %d steps %d stops %d invert %d kind %d saved %d\n",
                             static_cast<int>(i), e.present, e.opto, e.steps, e.stops, e.inverted, e.kind,
                             i < load.game.reelOptions.size() ? load.game.reelOptions[i] : -1);
            }
        }
        // Absent reels are pushed too, which keeps each option's index equal to its reel number.
        for (const ReelEntry& e : table)
            options.reels.push_back(layoutReelOf(e));
        options.reelPositions.assign(load.game.reelOptions.begin(), load.game.reelOptions.end());
    }
    options.switchMatrix = host.matrix();
    options.effects = host.cabinetEffects();
    options.outputRate = host.sampleRate();
    BoardWiring w = configureMpu2(*d, options);
    w.run.batch = batchOf(host, [d] { d->step(); });
    d->sampleEngine = bindSampleEngine(host, load.entry.system, SampleEngineKind::Mpu2);
    bindMeterHooks(host, d->triacBank);
    installReelBankHooks(w, d->reels);
    // The shortest hold is the mech's 100 ms pulse less the coin bit's lead, the same for any
    // switch. A change to the pulse constant carries through to both this and the coin mech
    // set-up.
    w.run.minHold = [](int) { return kMpu2CoinPulseMs - kCoinBitLeadMs; };
    w.status.line = [d] { return formatM6800Registers(d->board); };
    w.status.debug = [d] { return mpu2StatusLine(*d); };
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    initCoinMech(host, kMpu2CoinByte, kMpu2CoinPulseMs, kMpu2CoinGapMs, 0);
    return true;
}
