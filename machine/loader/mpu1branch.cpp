// The MPU1 platform's branch: builds TMPU1 from the game's Variant and REEL values and wires its
// lamps, reels, sound and status lines into the machine object. The board reads no layout and
// has no NVRAM file.
#include "machine/loader/branches.h"

#include "drivers/tmpu1.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// A coin held on its switch for less than the board's coin pulse is not counted.
constexpr int kMpu1MinHoldMs = 50;

// Any state other than running or coasting, including a value outside the two named ones, reads as
// 's'.
char reelMotionMark(std::uint8_t state)
{
    switch (state) {
    case Mpu1EmReel::kRunning: return '+';
    case Mpu1EmReel::kCoasting: return '-';
    default: return 's';
    }
}

} // namespace

// Gives A, B, X, S and the condition codes as hex, in that order and without the program counter.
// X and S are masked to 16 bits so each stays four digits wide. The MPU2 branch uses the same
// formatter for its own board.
std::string formatM6800Registers(const mc6800& cpu)
{
    char line[64];
    std::snprintf(line, sizeof line, "%02X %02X %04X %04X %02X", cpu.a(), cpu.b(), cpu.regs.x & 0xFFFF,
                  cpu.regs.s & 0xFFFF, cpu.regs.cc);
    return line;
}

// Builds the one-line debug view from the driver's live fields without changing them. Time in
// seconds is the cycle count divided by the board clock, and each reel position is followed by its
// motion mark, so a running reel at 12 shows as "12+". snprintf cuts the text at 699 characters
// rather than overrunning the buffer.
std::string mpu1StatusLine(const TMPU1& d)
{
    const auto& r = d.board.regs;
    char line[700];
    std::snprintf(line, sizeof line,
                  "t=%.2fs PC=%04X S=%04X CC=%02X | nmi=%u irq=%u | pia cr %02X/%02X %02X/%02X ddr %02X/%02X "
                  "%02X/%02X | reels %d%c %d%c %d%c %d%c sel=%d/%d bit7=%02X | triac=%04X lamps11/12=%d%d "
                  "meters=%02X pay=%u/%u lock=%d | coins=%u spk=%u | %s %s | unmapped r/w=%u/%u",
                  static_cast<double>(d.cycles64) / TMPU1::kClock, r.pc & 0xFFFF, r.s & 0xFFFF, r.cc, d.nmis,
                  d.irqs, d.pia[0].cra, d.pia[0].crb, d.pia[1].cra, d.pia[1].crb, d.pia[0].ddra,
                  d.pia[0].ddrb, d.pia[1].ddra, d.pia[1].ddrb, d.reels[0].pos,
                  reelMotionMark(d.reels[0].state), d.reels[1].pos, reelMotionMark(d.reels[1].state),
                  d.reels[2].pos, reelMotionMark(d.reels[2].state), d.reels[3].pos,
                  reelMotionMark(d.reels[3].state), d.pia2aSelect, d.reelSelect, d.pia2aBit7, d.triac.value,
                  d.lamp11, d.lamp12, d.meterBits, d.payouts[0], d.payouts[1], d.lockout, d.coins,
                  d.speakerEdges, d.setName.empty() ? "unmatched" : d.setName.c_str(),
                  d.variant == 1 ? "mpu1_lg" : "mpu1", d.unmappedReads, d.unmappedWrites);
    return line;
}

bool loadMpu1(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver = std::make_unique<TMPU1>(load.fileStem, load.basePath, &host.romList);
    // The raw pointer is taken before ownership moves to the host, because the hooks below capture
    // it. They may be called only while the host keeps this driver.
    TMPU1* d = driver.get();

    Mpu1Options options;
    options.variant = load.game.variant;
    options.reelPositions.assign(load.game.reelOptions.begin(), load.game.reelOptions.end());
    options.switchMatrix = host.matrix();
    options.effects = host.cabinetEffects();
    options.outputRate = host.sampleRate();
    BoardWiring w = configureMpu1(*d, options);
    w.run.batch = batchOf(host, [d] { d->step(); });
    d->sampleEngine = bindSampleEngine(host, load.entry.system, SampleEngineKind::Mpu2);
    bindMeterHooks(host, d->meterBank, d->triacBank);
    // The range check comes before the index is used, so any number outside 0-3 gives -1 instead
    // of reading past the four reels.
    w.reels.drawPosition = [d](int n) { return n >= 0 && n < 4 ? d->reels[static_cast<size_t>(n)].pos : -1; };
    w.run.minHold = [](int) { return kMpu1MinHoldMs; };
    w.inputs.coinSwitches = MachineHost::kCoinSwitchesMpu1.data();
    w.status.line = [d] { return formatM6800Registers(d->board); };
    w.status.debug = [d] { return mpu1StatusLine(*d); };
    // Both the driver and the wiring are moved away here, so every hook must be on w before this
    // line.
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    return true;
}
