/*
 * Emulates a 68307 machine board and the driver that loads and runs it. The driver's state picks
 * what execute does; in the running states it calls step, which runs the processor once and then
 * charges the cycles used to the timers and devices. Memory accesses arrive with a chip-select
 * number that routes them to ROM, RAM, I/O registers, the serial chips or the display and reel
 * ports. The lamp strobe and both serial chips share one interrupt request on port B. The board
 * reaches the cycle count and run state through parent, which must be set before it is stepped.
 */
#include "drivers/tscorpion4.h"

#include "base/buswatch.h"
#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "drivers/firstgenrun.h"
#include "sound/core/cabineteffects.h"
#include "sound/core/sample.h"
#include "sound/core/soundmanager.h"
#include "sound/core/z20ymz280b.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

// Bits 1 and 2 of a reel's phase nibble cross on their way to a four-phase reel.
constexpr uint8_t kSc4ReelPhase[16] = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15};

// The SCORPION4 reel settle table: settle times per reel kind, the bounce threshold, the
// highest profile, then profile 1's steps, factors and delays.
constexpr std::array<int32_t, 16> kSc4SettleTable = {750000,
                                                     750000,
                                                     750000,
                                                     5,
                                                     1,
                                                     3,
                                                     Z20Reels::settleOffset(0.25f),
                                                     Z20Reels::settleOffset(-0.35f),
                                                     Z20Reels::settleOffset(0.0f),
                                                     0,
                                                     0,
                                                     15,
                                                     10,
                                                     0,
                                                     0,
                                                     0};

} // namespace

// ---- construction and reset ----------------------------------------------------------------------

SCORPION4::SCORPION4(const MachineGlobals& table) : MachineEnv(table)
{
    dotVfd.reset(100000);
    z20alpha.reset(10000);
    z20meters.hooks = statusHooks();
    z20sec.hooks = statusHooks();
    z20hopper.rng = &seed;
    dm01.matrix = switchMatrix();
    dm01.type = 16;
    for (Z20Duart68681* d : {&duart1, &duart2}) {
        // Main-processor cycles per tick of the 3.6864 MHz serial clock, kept in 64ths so that
        // integer arithmetic does not lose the fraction. The product is formed in 64 bits before
        // it is narrowed.
        const int32_t clk64 = static_cast<int32_t>(uint64_t{kClock} * 64 / 3686400);
        d->s.clk64 = clk64;
        d->updateCharTime();
    }
    // One seed for the random-number unit, the ccTalk line and the hoppers' delays.
    cc.bus.setRandomSource(&seed);
    rngZid.seed = &seed;
    cc.duart = &duart1;
    duart1.transmit[1] = [this](uint8_t byte) { cc.transmit(byte, parent ? parent->Total_cycles : 0); };
    // The first serial channel has two possible partners: the random-number unit when its type is
    // 1, otherwise the machine link. The lambdas hold this board's address, so the board must stay
    // where it was built.
    duart1.transmit[0] = [this](uint8_t byte) {
        if (z20RngType == 1)
            rngZid.request(byte);
        else
            linkSend(0, byte);
    };
    duart2.transmit[0] = [this](uint8_t byte) { linkSend(1, byte); };
    duart2.transmit[1] = [this](uint8_t byte) { linkSend(2, byte); };
    datapak.timeout = kDatapakGap;
    datapak.replyCallback = [this](uint8_t byte) { datapakReply(byte); };
    uartTxCtx = this;
    // A plain function pointer cannot capture the board, so the board travels as the context set
    // above.
    uartTx = [](void* ctx, uint8_t byte) {
        auto* b = static_cast<SCORPION4*>(ctx);
        if (!b->datapakOff)
            b->datapak.receiveByte(byte, static_cast<int32_t>(b->parent ? b->parent->Total_cycles : 0));
    };
}

void SCORPION4::resetDatapak()
{
    // Only the conversation state is cleared. The timeout and the reply callback from the
    // constructor stay in force.
    datapak.type = 0;
    datapak.buf.fill(0);
    datapak.replyPos = datapak.replyLeft = 0;
    datapak.acked = 0;
    datapak.sum = 0;
    datapak.lastByte = 0;
    datapak.count = 0;
    datapak.timer = 0;
    datapak.pace = 40;
    datapak.idle = 1;
}

void SCORPION4::datapakReply(uint8_t byte)
{
    if (protocol != 1)
        return;
    // A byte that fits raises the receive-ready bit. With the FIFO full it is dropped and the
    // overrun bit 0x10 is set instead, leaving the queued bytes intact.
    if (uart.rxCount < uart.rxFifo.size()) {
        uart.rxFifo[uart.rxCount++] = byte;
        uart.usr = static_cast<uint8_t>(uart.usr | 0x01);
    } else {
        uart.usr = static_cast<uint8_t>(uart.usr | 0x10);
    }
}

// ---- the machine link ----------------------------------------------------------------------------

void SCORPION4::linkSend(int port, uint8_t byte)
{
    if (linkId == 0)
        return;
    // Bytes are counted once the link has a position, even when no hook is there to carry them.
    ++linkSent;
    if (!linkHook)
        return;
    // Indexed by port: DUART 1 A, DUART 2 A, DUART 2 B. The codes match the channels linkReceive
    // accepts, so a byte sent from DUART 1 A as code 4 belongs to channel 4 there.
    static constexpr int kPortCodes[3] = {4, 2, 3};
    const Z20Duart68681& duart = port == 0 ? duart1 : duart2;
    const int baud = duart.s.baud[static_cast<size_t>(port == 2 ? 1 : 0)];
    // Position 1 names the port in its message. Another position sends its own number plus 10, for
    // example 12 for position 2, and code 0.
    if (linkId == 1)
        linkHook(11, byte, baud, kPortCodes[port]);
    else
        linkHook(linkId + 10, byte, baud, 0);
}

void SCORPION4::linkReceive(int channel, uint8_t byte)
{
    // The count includes bytes that are then refused. An unknown channel also counts as dropped,
    // while a disabled receiver discards its byte without that.
    ++linkTaken;
    Z20Duart68681* duart = nullptr;
    int ch = 0;
    switch (channel) {
    case 1:
    case 2: duart = &duart2; break;
    case 3:
        duart = &duart2;
        ch = 1;
        break;
    case 4: duart = &duart1; break;
    default: ++linkDropped; return;
    }
    if (!duart->s.rxEnabled[static_cast<size_t>(ch)])
        return;
    if (ch == 1)
        duart->s.queueEscB = 0;
    duart->queueByte(ch, byte);
}

std::string SCORPION4::linkStatus() const
{
    char text[160];
    std::snprintf(text, sizeof text, "position %d: sent %u, taken %u, DUART 1 A %d, DUART 2 A %d / B %d baud",
                  linkId, linkSent, linkTaken, duart1.s.baud[0], duart2.s.baud[0], duart2.s.baud[1]);
    return text;
}

SCORPION4::~SCORPION4() = default;

Z20Ymz280b& SCORPION4::ymz() const
{
    if (Sample* s = sampleEngine())
        return s->ymz;
    // Without an engine the program still drives and reads the chip: one of this board's own.
    if (!ownYmz)
        ownYmz = std::make_unique<Z20Ymz280b>();
    return *ownYmz;
}

void SCORPION4::reset()
{
    // RAM is left alone, so the program finds its stored data again after a reset.
    refresh = 0;
    mc68307::reset();
    clearMeterPulses(z20meters);
    z20MeterAcc = 0;
    z20ReelAcc = 0;
    dotVfd.reset(100000);
    dotVfdResetPending = 0;
    duart1.reset(1);
    duart2.reset(2);
    // The flag is true for an ordinary reset. A watchdog reset arrives with z20ResetType at 1 and
    // so passes false.
    cc.configure(!parent || parent->z20ResetType == 3, kClock / 6);
    z20hopper.reset();
    z20alpha.reset(100000);
    z20led.reset(true);
    z20HopperAcc = 0;
    z20cled.clear();
    resetDatapak();
    // An end reported by a sound from before the reset must not be taken for a note event
    // afterwards.
    for (auto& e : *noteSoundEnded)
        e.store(0);
    z20Watchdog = 0;
    z20MuxTimer = 0;
    z20lamps.reset(true);
    // The counters and texts live outside the unit and are attached before its reset.
    z20sec.counters = secCounters();
    z20sec.texts = reinterpret_cast<uint8_t*>(secStrings());
    z20sec.reset(0);
    ymz().reset();
    // Both bits are active low: bit 15 high means no interrupt request, bit 6 high means no meter
    // is drawing current.
    sim.setPortBInput(0x8040);
}

// ---- the step ------------------------------------------------------------------------------------

uint32_t SCORPION4::execute()
{
    TSCORPION4& d = *parent;
    switch (d.state) {
    case firstgen::kRun: {
        // The coin timer moves once per 5000 steps and is cut to 0 when it reaches 15. Started at
        // 20 it expires on the fifth tick, after about 25000 steps.
        if (++refresh >= 5000) {
            if (coinTimer() != 0 && --coinTimer() == 15)
                coinTimer() = 0;
            refresh = 0;
        }
        const uint32_t n = step();
        // The test follows the step, so the machine halts with the breakpoint instruction still to
        // run. A read-watch hit raised during the step keeps its own state.
        if (d.state != firstgen::kReadHit && m68k_cpu.pc == d.bp)
            d.state = firstgen::kHalt;
        return n;
    }
    case firstgen::kStepOne: {
        const uint32_t n = step();
        // This replaces whatever state step may have set, including a watchdog reset.
        d.state = 10;
        return n;
    }
    case firstgen::kReadHit:
    case firstgen::kWriteHit:
    case firstgen::kHalt: d.state = 10; return 0;
    case firstgen::kResetResume:
        // Type 1 marks the reset as coming from within, and 3 is put back for later ones. The case
        // then carries on into a normal resume.
        d.z20ResetType = 1;
        d.hard_reset();
        d.z20ResetType = 3;
        [[fallthrough]];
    case firstgen::kResume:
        if (currentDriver())
            currentDriver()->state = firstgen::kRun;
        d.state = firstgen::kRun;
        return 0;
    default: return 0;
    }
}

bool SCORPION4::interruptRequest() const
{
    return z20MuxPending || duart1.interruptPending() || duart2.interruptPending();
}

uint32_t SCORPION4::step()
{
    TSCORPION4& d = *parent;
    // One tick at most is served per step. Subtracting the period keeps the remainder, so the
    // average rate holds although instructions differ in length.
    if (z20MeterAcc > kMeterCycles - 1) {
        z20MeterAcc -= kMeterCycles;
        tickMeters();
    }
    if (z20HopperAcc > kHopperCycles - 1) {
        z20HopperAcc -= kHopperCycles;
        z20hopper.tick();
    }
    if (z20ReelAcc > kReelCycles - 1) {
        z20ReelAcc -= kReelCycles;
        if (z20reels.active)
            settleReels();
    }
    if (cc.note->r.inhibitChanged) {
        cc.note->r.inhibitChanged = 0;
        z20lamps.setBits(cc.note->r.effInhibit, kNoteLamps, 16);
    }
    // The address is recorded before execution, because the program counter has moved on
    // afterwards.
    d.nextTraceEntry().pc = m68k_cpu.pc;
    const uint32_t n = mc68307::execute();
    d.Total_cycles += n;
    d.runCycles += n;
    z20MeterAcc += static_cast<int32_t>(n);
    z20ReelAcc += static_cast<int32_t>(n);
    z20HopperAcc += static_cast<int32_t>(n);
    z20reels.now = d.Total_cycles;
    dotVfd.flashTick(static_cast<int32_t>(n));
    z20alpha.flashTick(static_cast<int32_t>(n));
    if (dm01.loaded)
        dm01Clock.run(dm01, static_cast<int32_t>(n), kClock, dm01.dbgGate);
    if (adder4) {
        // The balance is kept in main cycles times the Adder4 clock, which avoids rounding. If
        // that clock were 1.5 times the main one, 10 main cycles would buy 15 there. Overshoot
        // stays as a negative balance.
        adder4Acc += int64_t{n} * Adder4::kClock;
        while (adder4Acc > 0)
            adder4Acc -= int64_t{adder4->step()} * kClock;
    }
    // The exchange takes and clears the audio side's report in one atomic action, so a report is
    // handled once. The end of the stack sound shows the note flag for kNoteShow cycles.
    if ((*noteSoundEnded)[0].exchange(0)) {
        z20T49Flag = 1;
        z20T49Timer = kNoteShow;
    }
    if ((*noteSoundEnded)[1].exchange(0))
        z20T49Flag = 0;
    if (z20T49Timer > 0) {
        z20T49Timer -= static_cast<int32_t>(n);
        if (z20T49Timer <= 0) {
            // The timer has two meanings. Running out with the flag down ends the silent stacking
            // delay and raises the flag; running out with the flag up ends its display.
            if (!z20T49Flag) {
                z20T49Flag = 1;
                z20T49Timer = kNoteShow;
            } else {
                z20T49Flag = 0;
                z20T49Timer = 0;
            }
        }
    }
    if (duart1.s.flags)
        duart1.tick(static_cast<int32_t>(n));
    if (duart2.s.flags)
        duart2.tick(static_cast<int32_t>(n));
    if (cc.bus.pending || cc.bus.eventFlags)
        cc.bus.tick(static_cast<int32_t>(n));
    if (datapak.timer)
        datapak.tick(static_cast<int32_t>(n));
    // A new random byte is offered only when the channel's queue is empty, so the unit cannot
    // outrun the program.
    if (z20RngType != 0 && !duart1.queueBusy(0)) {
        uint8_t byte = 0;
        if (rngZid.next(z20RngType, byte))
            duart1.queueByte(0, byte);
    }
    cc.deliverReply();
    z20MuxTimer += static_cast<int32_t>(n);
    if (z20MuxTimer > kStrobeCycles) {
        // Two flags are set: z20MuxPending holds the request line until the program reads 0x10290,
        // and z20MuxDeliver makes sure the strobe's interrupt is raised. The row runs from 0 to 15
        // and wraps.
        z20MuxPending = z20MuxDeliver = 1;
        z20MuxRow = (z20MuxRow + 1) & 15;
        z20MuxTimer -= kStrobeCycles;
        ++mux_int;
    }
    const bool request = interruptRequest();
    // Bit 15 is low while a request stands, so a program can poll the pin as well as take the
    // interrupt.
    sim.setPortBInput(static_cast<uint16_t>(request ? sim.pbin & ~0x8000u : sim.pbin | 0x8000u));
    const uint32_t level = sim.reg(sim_module::kLicr2) & 7;
    // The interrupt also needs the module enabled, a level other than 0 and the pin switched to
    // its interrupt function in PBCNT.
    if (request && sim.intEnabled && level != 0 && (sim.reg(sim_module::kPbcnt) & 0x8000)) {
        // The program supplies the high nibble and the source the low one: PIVR 0x40 gives vector
        // 0x49.
        const uint32_t vector = (sim.reg(sim_module::kPivr) & 0xF0) | 9;
        // A strobe is offered again on later steps until raiseInterrupt returns false. The serial
        // chips are offered for as long as they have something pending.
        if (z20MuxDeliver) {
            if (!raiseInterrupt(level, vector))
                z20MuxDeliver = 0;
        } else if (duart1.interruptPending() || duart2.interruptPending()) {
            raiseInterrupt(level, vector);
        }
    }
    // Zero means the watchdog is not running. It starts with the first I/O register write, and on
    // expiry the reset is left to the next execute, outside this step.
    if (z20Watchdog != 0) {
        z20Watchdog -= static_cast<int32_t>(n);
        if (z20Watchdog <= 0) {
            z20Watchdog = 0;
            d.state = firstgen::kResetResume;
        }
    }
    return n;
}

// ---- reels, meters ---------------------------------------------------------------------------

void SCORPION4::stepReel(int reel, int nibble)
{
    // Kind 3 takes the nibble as written. Other kinds go through the crossed phase table, where 2
    // becomes 4 and 10 becomes 12.
    if (z20reels.r[static_cast<size_t>(reel)].kind == 3)
        z20reels.stepAlternating(reel, nibble);
    else
        z20reels.step(reel, kSc4ReelPhase[nibble & 15]);
}

bool SCORPION4::settleReels()
{
    const bool bounce = z20ReelBounce != 0;
    return fx ? z20reels.settleTickWithSounds(bounce, *fx) : z20reels.settleTick(bounce);
}

bool SCORPION4::tickMeters()
{
    return fx ? z20meters.tickWithSounds(*fx) : z20meters.tick();
}

void SCORPION4::writeMeters(uint16_t lines)
{
    if (fx)
        z20meters.writeWithSounds(lines, *fx);
    else
        z20meters.write(lines);
}

void SCORPION4::meterSense()
{
    // Bit 6 is pulled low while a meter line is on, which is how the program senses a meter. It
    // must follow writeMeters, since it looks at the lines last written.
    const uint16_t pins = sim.pbin;
    sim.setPortBInput(static_cast<uint16_t>(z20meters.last ? pins & ~0x40u : pins | 0x40u));
}

// ---- the note port -------------------------------------------------------------------------------

uint8_t SCORPION4::readNotePort(bool peek)
{
    // Switches 5, 6 and 7 of column 14 appear in reverse order as bits 3, 2 and 1: 0x20 reads as 8
    // and 0x80 as 2.
    const uint8_t m14 = switchMatrix()[14];
    const uint8_t bits =
        static_cast<uint8_t>(((m14 >> 5) & 1) << 3 | ((m14 >> 6) & 1) << 2 | ((m14 >> 7) & 1) << 1);
    if (!peek) {
        z20T49Bits = bits;
        // A note is taken only while no timer runs. Its bits are latched and shown for kNoteShow
        // cycles, so even a brief switch closure reaches the program. A peek skips this and starts
        // nothing.
        if (z20T49Timer == 0 && bits) {
            z20T49Latch = bits;
            z20T49Flag = 1;
            z20T49Timer = kNoteShow;
        }
    }
    // The top bit is the inverse of one written bit, bit 6 for type 2 and bit 7 otherwise. With
    // type 2 and no note shown, a last write of 0x40 reads back 0x01 and a last write of 0 reads
    // 0x81.
    const int topBit = z20Tag49 == 2 ? 6 : 7;
    const uint8_t top = ((z20T49Last >> topBit) & 1) ? 0 : 0x80;
    return static_cast<uint8_t>((z20T49Flag ? z20T49Latch : 0) | 1 | top);
}

void SCORPION4::writeNotePort(uint8_t v)
{
    if (v == z20T49Last)
        return;
    // A sound that plays reports its end from the audio side; without one the validator takes
    // the silent path: the stack raises the flag after 500 ms, a reject clears it at once.
    const bool sounds = fx && fx->sm && fx->groupActive(Z20CabinetEffects::kCoinsNotes);
    auto playWithEnd = [&](int sample, int which) {
        if (!sounds)
            return false;
        // The sound can outlast the board, so the callback holds a weak reference and does nothing
        // once the flags are gone.
        std::weak_ptr<std::array<std::atomic<uint8_t>, 2>> ended = noteSoundEnded;
        return fx->sm->playSample(sample, [ended, which]() -> Z20SoundManager::SampleData* {
            if (auto e = ended.lock())
                (*e)[static_cast<size_t>(which)].store(1);
            return nullptr;
        });
    };
    // Commands act on falling edges: bit 3 stacks, bit 4 rejects. The last value is therefore
    // stored only after both tests.
    if ((z20T49Last & 0x08) && !(v & 0x08) && !playWithEnd(kNoteStackSample, 0)) {
        z20T49Flag = 0;
        z20T49Timer = kNoteStack;
    }
    if ((z20T49Last & 0x10) && !(v & 0x10) && !playWithEnd(kNoteRejectSample, 1))
        z20T49Flag = 0;
    z20T49Last = v;
}

// ---- the memory map ------------------------------------------------------------------------------

uint32_t SCORPION4::offsetIn(uint32_t address, uint32_t cs) const
{
    if (cs <= 1)
        return address;
    // Chip select n uses base register n-1, whose bits 2 to 12 are address bits 13 to 23. A
    // register of 0x0400 means base 0x200000, so address 0x210040 becomes offset 0x10040.
    const uint32_t br = sim.reg(sim_module::kBr0 + 4 * (cs - 1));
    return (address - (br & 0x1FFC) * 2048) & 0xFFFFFF;
}

void SCORPION4::note(const char* fmt, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    std::snprintf(msg.data(), msg.size(), fmt, a, b, c, d);
}

void SCORPION4::unmapped()
{
    // Stray accesses stop the machine only when the driver's errors setting asks for it.
    if (parent->errors)
        parent->state = firstgen::kHalt;
}

void SCORPION4::checkWatch(bool write, uint32_t address, uint32_t value)
{
    if (write)
        firstgen::watchWrite(*parent, address, value);
    else
        firstgen::watchRead(*parent, address, value);
}

uint32_t SCORPION4::ramRead(uint32_t offset, int size) const
{
    // An access running past the RAM's end reads 0xFF for the bytes beyond it.
    uint32_t v = 0;
    for (int i = 0; i < size; ++i) {
        const uint32_t o = offset + static_cast<uint32_t>(i);
        v = (v << 8) | (o < kRamSize ? ram[o] : 0xFFu);
    }
    return v;
}

void SCORPION4::ramWrite(uint32_t offset, int size, uint32_t v)
{
    // The high byte goes first: writing 0x1234 as two bytes stores 0x12 and then 0x34. Bytes past
    // the end of RAM are dropped.
    for (int i = 0; i < size; ++i) {
        const uint32_t o = offset + static_cast<uint32_t>(i);
        if (o < kRamSize)
            ram[o] = static_cast<uint8_t>(v >> (8 * (size - 1 - i)));
    }
}

uint8_t SCORPION4::readDip(uint32_t offset) const
{
    switch (offset) {
    case 0x11000: return dips[1] & 0x1F;
    // Sixteen switches are spread over reads of five bits, so this one joins the top three of one
    // byte to the low two of the next: dips[1] of 0xE0 and dips[2] of 0x01 read 0x0F.
    case 0x11010: return static_cast<uint8_t>(((dips[2] & 3) << 3) | (dips[1] >> 5));
    case 0x11020: return (dips[2] >> 2) & 0x1F;
    case 0x11030: return dips[2] >> 7;
    default: return 0;
    }
}

uint8_t SCORPION4::payoutStatus() const
{
    const uint8_t* m = switchMatrix();
    // Bit 6 reports whether the second enable holds 0x4D. The mask 0xBF below keeps switch column
    // 13 from setting that bit.
    uint8_t v = z20HopEn2 == 0x4D ? 0x60 : 0x20;
    if (z20CabinetStyle == 1)
        v = static_cast<uint8_t>(v | 0x04);
    v = static_cast<uint8_t>(v | (m[13] & 0xBF));
    const Z20BfmHopper& h = z20hopper;
    // An opto reads true when it differs from its drive line, so the program can test it by
    // toggling the drive.
    const int a = (h.drive[0] ^ h.opto[0]) & 1, b = (h.drive[1] ^ h.opto[1]) & 1;
    if (hopperFit == 0x50)
        return static_cast<uint8_t>(v | 2 | ((z20HopOut >> 3) & 1));
    // With 0x50 already handled, the default is fitting 0x40, where the hoppers swap bits and the
    // second must also match its running state. For 0x10 the first opto returns output bits 0 and
    // 2 rather than a single bit.
    switch (hopperFit & 0x50) {
    case 0: return static_cast<uint8_t>(v | a | (b << 1));
    case 0x10: return static_cast<uint8_t>(v | (a * (h.outputs & 5)) | (b << 1));
    default: return static_cast<uint8_t>(v | ((h.running[1] ^ h.drive[1] ^ h.opto[1]) & 1) | (a << 1));
    }
}

uint8_t SCORPION4::readIo(uint32_t offset, bool peek)
{
    const uint8_t* m = switchMatrix();
    // Registers repeat over 16-byte blocks, so 0x10241 falls in block 0x10240 and its low bits
    // pick a part within it. With peek set, the reads that acknowledge, advance or halt something
    // leave the state as it was.
    const uint32_t reg = offset & 0xFFFF0;
    switch (reg) {
    case 0x10000:
    case 0x10010:
    case 0x10020: {
        const uint32_t n = (reg - 0x10000) >> 4;
        // The low five switches of one column share the byte with the low three of the column
        // eight further on: 0x03 and 0x01 read as 0x23.
        return static_cast<uint8_t>((m[n + 8] << 5) | (m[n] & 0x1F));
    }
    case 0x10030: {
        static constexpr uint8_t kKey[5] = {0, 8, 16, 24, 4};
        const uint8_t k = dips[5] < 5 ? kKey[dips[5]] : 0;
        return static_cast<uint8_t>((m[11] << 5) | (m[3] & 0x1F) | k);
    }
    // This block and the three after it return switches 3 and 4 of columns 8 to 11, which did not
    // fit in the first four reads.
    case 0x10040: return static_cast<uint8_t>(((m[8] & 0x18) << 2) | (m[4] & 0x1F));
    case 0x10050: return static_cast<uint8_t>(((m[9] & 0x18) << 2) | (m[5] & 0x1F) | dips[6]);
    case 0x10060: return static_cast<uint8_t>(((m[10] & 0x18) << 2) | (m[6] & 0x1F) | dips[4]);
    case 0x10070: return static_cast<uint8_t>(((m[11] & 0x18) << 2) | (m[7] & 0x1F));
    case 0x10240:
        if (offset & 1)
            return payoutStatus();
        else {
            // Column 12 reads inverted except for bits 6 and 7, which are flipped twice. An active
            // coin line forces bit 5 low.
            uint8_t v = static_cast<uint8_t>(~((m[12] ^ 0xC0) | z20CoinLine));
            if (secFitted())
                v = static_cast<uint8_t>(v | (z20sec.dataOut << 6));
            return v;
        }
    case 0x10290:
        // Reading here acknowledges the strobe and releases its share of the interrupt request.
        if (!peek)
            z20MuxPending = 0;
        return 0xFF;
    case 0x102E0:
        // Bit 7 is low while the lamps are enabled, bits 3 to 6 carry the strobe row and bit 0 the
        // pending strobe.
        return static_cast<uint8_t>((z20LampEn ? 0 : 0x80) | (z20MuxPending ? 1 : 0) | (z20MuxRow << 3));
    case 0x11000:
    case 0x11010:
    case 0x11020:
    case 0x11030: return readDip(reg);
    case 0x11040: return static_cast<uint8_t>(m[16] | doorByte);
    case 0x11050:
    case 0x11060:
    case 0x11070: return 0;
    case 0x110E0: return 0x80;
    case 0x11240: {
        // Reading sample data advances the chip's address, so a peek must not touch it.
        if (peek)
            return 0xFF;
        Z20Ymz280b& chip = ymz();
        if (offset & 2)
            return chip.readStatus();
        if (!chip.haveRom || chip.readAddr >= chip.rom.size())
            return 0;
        return chip.rom[chip.readAddr++];
    }
    default:
        if (!peek)
            unmapped();
        return 0xFF;
    }
}

void SCORPION4::updateDuart1Inputs()
{
    uint8_t ip = static_cast<uint8_t>(z20reels.optos & 0x3F);
    if (z20Tag61 && !(switchMatrix()[15] & 1))
        ip |= 0x20;
    if (z20Tag49 == 3)
        ip |= 0x3F;
    Z20Duart68681::State& s = duart1.s;
    const uint8_t old = static_cast<uint8_t>(s.ip & 0x3F);
    if (old == ip)
        return;
    // Only inputs 0 to 3 have change detectors. Going from 0x01 to 0x03 records 0x20 in the change
    // nibble, and sets interrupt status bit 7 if the control register enables that input.
    const uint8_t delta = static_cast<uint8_t>((old ^ ip) & 0x0F);
    s.ip = static_cast<uint8_t>((s.ip & ~0x3F) | ip);
    if (delta & s.acr & 0x0F)
        s.isr = static_cast<uint8_t>(s.isr | 0x80);
    s.ipcrDelta = static_cast<uint8_t>(s.ipcrDelta | (delta << 4));
}

uint8_t SCORPION4::busReadData8(uint32_t a, uint32_t cs)
{
    uint8_t v = 0xFF;
    const uint32_t o = offsetIn(a, cs);
    switch (cs) {
    // Masking repeats the ROM image through the whole select and keeps the index in range.
    case 1: v = rom[a & (kRomSize - 1)]; break;
    case 2: v = o < kRamSize ? ram[o] : o < 0x11400 ? readIo(o, false) : (unmapped(), 0xFF); break;
    case 3:
        if (o < 0x20) {
            // The inputs are sampled just before a register read, so the program sees the present
            // reel positions and any change since its last read.
            updateDuart1Inputs();
            // Registers sit on every second address: offset 6 is register 3.
            v = duart1.readRegister(static_cast<int>(o / 2));
        } else if (o >= 0x4000 && o < 0x4020) {
            v = duart2.readRegister(static_cast<int>((o / 2) & 15));
        }
        break;
    case 4:
        if (o == 0x8000) {
            if (z20Tag49 != 0 && z20Tag49 != 3)
                v = readNotePort(false);
        } else if (adder4 && (o & 0xA000) == 0xA000) {
            v = adder4->linkStatus();
            ++adder4Seen;
        } else if (o == 0xC001) {
            if (!z20Tag61) {
                // The first six optos are read through DUART 1's inputs, and this port supplies
                // the rest.
                v = static_cast<uint8_t>(z20reels.optos >> 6);
            } else {
                static constexpr uint8_t kKeys[10] = {0, 1, 3, 2, 0xB0, 0xB0, 0xB0, 5, 1, 3};
                const uint8_t k = switchMatrix()[20];
                v = kKeys[k > 9 ? 0 : k];
            }
        }
        break;
    default: unmapped(); break;
    }
    // The watches run after the access, so they see the value the program gets.
    vorn::busWatchRead(0, 1, a, v, pc());
    checkWatch(false, a, v);
    return v;
}

uint8_t SCORPION4::peek8(uint32_t a)
{
    // Unlike busReadData8 this triggers no watches and changes no state. The serial chips give
    // 0xFF, because reading their registers could consume data.
    const uint32_t cs = chipSelect(a, 5);
    const uint32_t o = offsetIn(a, cs);
    switch (cs) {
    case 1: return rom[a & (kRomSize - 1)];
    case 2: return o < kRamSize ? ram[o] : o < 0x11400 ? readIo(o, true) : 0xFF;
    case 4:
        if (o == 0x8000 && z20Tag49 != 0 && z20Tag49 != 3)
            return readNotePort(true);
        return 0xFF;
    default: return 0xFF;
    }
}

uint16_t SCORPION4::busReadData16(uint32_t a, uint32_t cs)
{
    uint16_t v = 0;
    const uint32_t o = offsetIn(a, cs);
    // Word reads reach ROM and RAM only. I/O and device selects return 0 and leave a note, because
    // the registers are decoded as bytes.
    if (cs == 1)
        v = static_cast<uint16_t>(rom[a & (kRomSize - 1)] << 8 | rom[(a + 1) & (kRomSize - 1)]);
    else if (cs == 2 && o < kRamSize)
        v = static_cast<uint16_t>(ramRead(o, 2));
    else if (cs == 0)
        unmapped();
    else
        note("read16 from %08x(%d) @ %08x", o, cs, pc());
    vorn::busWatchRead(0, 2, a, v, pc());
    checkWatch(false, a, v);
    return v;
}

uint32_t SCORPION4::busReadData32(uint32_t a, uint32_t cs)
{
    uint32_t v = 0;
    const uint32_t o = offsetIn(a, cs);
    if (cs == 1) {
        for (uint32_t i = 0; i < 4; ++i)
            v = (v << 8) | rom[(a + i) & (kRomSize - 1)];
    } else if (cs == 2 && o < kRamSize) {
        v = ramRead(o, 4);
    } else if (cs == 0) {
        unmapped();
    } else {
        note("read32 from %08x(%d) @ %08x", o, cs, pc());
    }
    vorn::busWatchRead(0, 4, a, v, pc());
    checkWatch(false, a, v);
    return v;
}

uint8_t SCORPION4::busReadProgram8(uint32_t a, uint32_t cs)
{
    if (cs == 1)
        return rom[a & (kRomSize - 1)];
    const uint32_t o = offsetIn(a, cs);
    if (cs == 2)
        return o < kRamSize ? ram[o] : 0xFF;
    // Running code from anywhere but ROM or RAM halts the machine whatever the errors setting,
    // unlike a stray data read.
    parent->state = firstgen::kHalt;
    return 0xFF;
}

uint16_t SCORPION4::busReadProgram16(uint32_t a, uint32_t cs)
{
    if (cs == 1)
        return static_cast<uint16_t>(rom[a & (kRomSize - 1)] << 8 | rom[(a + 1) & (kRomSize - 1)]);
    const uint32_t o = offsetIn(a, cs);
    // A word straddling the end of RAM reads as 0xFFFF altogether, whereas a data read would keep
    // its valid first byte.
    if (cs == 2)
        return o + 1 < kRamSize ? static_cast<uint16_t>(ramRead(o, 2)) : 0xFFFF;
    parent->state = firstgen::kHalt;
    return 0xFFFF;
}

uint32_t SCORPION4::busReadProgram32(uint32_t a, uint32_t cs)
{
    if (cs == 1) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < 4; ++i)
            v = (v << 8) | rom[(a + i) & (kRomSize - 1)];
        return v;
    }
    const uint32_t o = offsetIn(a, cs);
    if (cs == 2)
        return o + 3 < kRamSize ? ramRead(o, 4) : 0xFFFFFFFF;
    parent->state = firstgen::kHalt;
    return 0xFFFFFFFF;
}

uint16_t SCORPION4::busReadOpcode16(uint32_t a, uint32_t cs)
{
    if (cs == 2) {
        // Opcode fetches use the low 16 address bits directly and skip the base register. That
        // agrees with offsetIn only while the RAM select starts on a 64 KiB boundary.
        const uint32_t o = a & 0xFFFF;
        return static_cast<uint16_t>(ram[o] << 8 | (o + 1 < kRamSize ? ram[o + 1] : 0xFF));
    }
    return busReadProgram16(a, cs);
}

void SCORPION4::volumeWrite(uint8_t v)
{
    if ((v ^ vcn) & 4)
        z20CoinLine = (v & 4) && coinLineEnable ? 0x20 : 0;
    // A rising bit 0 is one step of the volume, with bit 1 choosing down. The range 0 to 100 is
    // scaled to the chip's 255: a step from 50 to 51 sets 130.
    if ((v & 1) && !(vcn & 1)) {
        volume = (v & 2) ? std::max(0, volume - 1) : std::min(100, volume + 1);
        ymz().setVolume(volume * 255 / 100);
    }
    // Stored last, since both tests above compare with the previous value.
    vcn = v;
}

void SCORPION4::writeIo(uint32_t offset, uint8_t v)
{
    // Any write in the I/O range restarts the watchdog, including one to an unused register.
    z20Watchdog = kWatchdogCycles;
    // This gap mirrors the upper block: 0x10640 is handled as 0x11240.
    if (offset >= 0x10400 && offset < 0x11000)
        offset = 0x11000 + (offset & 0x3FF);
    const uint32_t reg = offset & 0xFFFF0;
    const int e = z20MuxRow & 0xE;
    const bool odd = (z20MuxRow & 1) != 0;
    if (reg < 0x10200) {
        const int n = static_cast<int>((reg >> 4) & 15);
        // Thirty-two registers cover 16 rows, those from 0x10100 on holding the columns from 16
        // up.
        z20lamps.writeRowColumn(n, reg >= 0x10100 ? 16 : 0, v);
        return;
    }
    if (reg >= 0x11000 && reg < 0x11180) {
        // Registers 0 to 15 are digits of the first bank and 16 to 23 are digits 0 to 7 of the
        // second. The next range continues with digits 8 to 15.
        const int n = static_cast<int>((reg - 0x11000) >> 4);
        if (z20LedMode == 1)
            z20led.writeWordLatched(v, n & 15, n > 15 ? 1 : 0);
        else
            z20led.writeSegments(n & 15, n > 15 ? 1 : 0, v, z20LedMode);
        return;
    }
    if (reg >= 0x11180 && reg < 0x11200) {
        const int digit = static_cast<int>((reg - 0x11180) >> 4) + 8;
        z20led.writeSegments(digit, 1, v, z20LedMode);
        if (z20LedMode == 1)
            z20led.writeWordLatched(v, digit, 1);
        return;
    }
    switch (reg) {
    case 0x10200:
    case 0x10210:
        // Four mask registers hang on the even row: in row 6 they fill masks 6, 7, 8 and 9. The
        // first two are taken only on even rows, the other two on either.
        if (!odd)
            z20lamps.mask[static_cast<size_t>(e + (reg == 0x10210))] = v;
        return;
    case 0x10220:
    case 0x10230: z20lamps.mask[static_cast<size_t>(e + 2 + (reg == 0x10230))] = v; return;
    case 0x10280:
    case 0x10290:
    case 0x10320:
    case 0x10380:
    case 0x11280:
    case 0x112F0:
    case 0x11370:
    // These registers are accepted without effect, so that they do not reach the unmapped case and
    // halt the machine.
    case 0x11380: return;
    case 0x102F0:
        if (v != z20Inhibits) {
            z20Inhibits = v;
            z20lamps.setBits(v & 0x3F, 256, 8);
        }
        return;
    case 0x10300:
        if ((v ^ z20HopOut) & 0x0F)
            z20HopOut = v & 0x0F;
        // Fitting 0x50 bypasses the hopper unit. The outputs are kept in z20HopOut, from which
        // payoutStatus answers.
        if (hopperFit != 0x50) {
            z20hopper.outputs = v;
            z20hopper.update();
        }
        if (logUnmapped)
            note("*** P0-P3 %02x to %08x(%d) @ %08x", v, offset, 2, pc());
        return;
    case 0x10310:
        z20HopEn1 = v;
        if (hopperFit != 0x50) {
            // Only the value 0x4D enables the first hopper, so another value written here turns it
            // off.
            z20hopper.enable1 = v == 0x4D;
            z20hopper.update();
        }
        if (logUnmapped)
            note("PAYEN1 %02x to %08x(%d) @ %08x", v, offset, 2, pc());
        return;
    case 0x11310:
        z20HopEn2 = v;
        if (hopperFit != 0x50) {
            z20hopper.enable2 = v == 0x4D;
            z20hopper.update();
        }
        if (logUnmapped)
            note("PAYEN2 %02x to %08x(%d) @ %08x", v, offset, 2, pc());
        return;
    case 0x10330:
        if (secFitted()) {
            // With the electronic counter fitted, this register carries its inverted clock on bit
            // 5 instead of meter lines.
            z20sec.clockIn((v & 0x20) ? 0 : 1, static_cast<int32_t>(parent->Total_cycles));
            z20sec.changed = 0;
        } else {
            // The eight meter lines come from two registers: this one replaces the low six and
            // keeps the top two.
            Meter = static_cast<uint8_t>((Meter & 0xC0) | (v & 0x3F));
            writeMeters(Meter);
            meterSense();
        }
        return;
    case 0x11330:
        if (secFitted()) {
            // Bit 5 high deselects the counter and resets it, and low selects it again. Data out
            // goes high on release and low on selection.
            if (v & 0x20) {
                if (z20sec.enabled) {
                    if (vorn::environmentSet("SEC_LOG"))
                        std::fprintf(stderr, "[SEC reset]\n");
                    z20sec.dataOut = 1;
                }
                z20sec.enabled = 0;
                z20sec.reset(z20sec.clk);
            } else if (!z20sec.enabled) {
                z20sec.enabled = 1;
                z20sec.dataOut = 0;
                if (vorn::environmentSet("SEC_LOG"))
                    std::fprintf(stderr, "[SEC enabled]\n");
            }
            z20sec.dataIn = (v & 0x10) ? 0 : 1;
        } else {
            Meter = static_cast<uint8_t>((Meter & 0x3F) | ((v & 0x30) << 2));
            writeMeters(Meter);
            meterSense();
        }
        // The low nibble drives reel 3 whichever counter type is fitted, so this stays outside the
        // branches.
        stepReel(3, v & 15);
        return;
    case 0x10360: z20lamps.writeColumn(z20MuxRow, v); return;
    case 0x10370: z20LampEn = v; return;
    case 0x11200:
    case 0x11210:
        if (!odd)
            z20led.writeDimMask(e + (reg == 0x11210), v);
        return;
    case 0x11220:
    case 0x11230: z20led.writeDimMask(e + 2 + (reg == 0x11230), v); return;
    case 0x11240:
        // Offset bit 1 separates the chip's data port from its address port. The address must be
        // written first, as it names the register the data goes to.
        if (offset & 2)
            ymz().writeData(v);
        else
            ymz().writeAddress(v);
        return;
    case 0x11300: volumeWrite(v); return;
    case 0x11360: z20led.writeBrightness(z20MuxRow, v); return;
    default:
        if (logUnmapped)
            note("write8 %02x to %08x(%d) @ %08x", v, offset, 2, pc());
        unmapped();
        return;
    }
}

void SCORPION4::busWrite8(uint32_t a, uint8_t v, uint32_t cs)
{
    // Watches run before the write, while the old contents are still in place.
    checkWatch(true, a, v);
    vorn::busWatchWrite(0, 1, a, v, pc());
    const uint32_t o = offsetIn(a, cs);
    switch (cs) {
    case 1: return;
    case 2:
        if (o < kRamSize)
            ram[o] = v;
        else if (o < 0x11400)
            writeIo(o, v);
        return;
    case 3:
        if (o < 0x20) {
            duart1.writeRegister(static_cast<int>(o / 2), v);
            // The serial chip's spare outputs drive a pair of reels. They are stepped only when an
            // output changed, not on every register write.
            if (duart1.s.op_changed) {
                duart1.s.op_changed = 0;
                z20reels.writePair(duart1.s.op, 4);
            }
        } else if (o >= 0x4000 && o < 0x4020) {
            duart2.writeRegister(static_cast<int>((o / 2) & 15), v);
        }
        return;
    case 4:
        if (adder4 && (o & 0xA000) == 0xA000) {
            adder4->linkWrite(v);
            ++adder4Seen;
        } else if (o == 0xC000) {
            z20reels.writePair(v, 6);
        } else if (o == 0x8000) {
            // One address serves two devices: the note validator for types other than 0 and 3,
            // otherwise the serial colour LEDs.
            if (z20Tag49 != 0 && z20Tag49 != 3) {
                writeNotePort(v);
            } else {
                z20cled.clockIn(v);
                if (z20cled.overrun) {
                    note("Display Bytes %d !", static_cast<uint32_t>(z20cled.overrun), 0, 0);
                    // Clearing the count means an overrun is noted once and not again on later
                    // writes.
                    z20cled.overrun = 0;
                }
            }
        }
        return;
    default: unmapped(); return;
    }
}

void SCORPION4::busWrite16(uint32_t a, uint16_t v, uint32_t cs)
{
    checkWatch(true, a, v);
    vorn::busWatchWrite(0, 2, a, v, pc());
    const uint32_t o = offsetIn(a, cs);
    // Word writes take effect in RAM only. A word aimed at the I/O registers leaves a note but
    // does not reach writeIo, so it does not restart the watchdog.
    if (cs == 2 && o < kRamSize)
        ramWrite(o, 2, v);
    else if (cs == 0)
        unmapped();
    else if (cs == 2 || (cs > 2 && logUnmapped))
        note("write16 %04x to %08x(%d)", v, o, cs);
}

void SCORPION4::busWrite32(uint32_t a, uint32_t v, uint32_t cs)
{
    checkWatch(true, a, v);
    vorn::busWatchWrite(0, 4, a, v, pc());
    const uint32_t o = offsetIn(a, cs);
    if (cs == 2 && o < kRamSize)
        ramWrite(o, 4, v);
    else if (cs == 0)
        unmapped();
    else if (cs == 2 || (cs > 2 && logUnmapped))
        note("write32 %08x to %08x(%d)", v, o, cs);
}

// ---- ports and MBUS ------------------------------------------------------------------------------

void SCORPION4::writePortA(uint16_t changed, uint16_t value)
{
    if (changed)
        z20reels.writePair(value & 0xFF, 0);
}

void SCORPION4::writePortB(uint16_t changed, uint16_t value)
{
    // Port B is shared, so each user looks at its own changed bits. Without that test a display
    // clock edge would also step the reel.
    if (changed & 0x0F00)
        stepReel(2, (value >> 8) & 15);
    if (changed & 0x0003)
        note("pbdat now %04x", value, 0, 0);
    if (changed & 0x0080) {
        z20led.segLev[256] = (value & 0x80) ? 255 : 0;
        ++z20led.changes;
    }
    Z20Sc4VfdShift& sh = vfdShift;
    if (changed & 0x5000) {
        const int clk = (value >> 12) & 1;
        if (value & 0x4000) {
            sh.active = 1;
            // A bit is taken on the falling clock edge while bit 14 is high, inverted and high bit
            // first. The eighth one completes a byte.
            if (clk != sh.clk && clk == 0) {
                sh.shift = static_cast<uint8_t>((sh.shift << 1) | (((value >> 13) & 1) ^ 1));
                if (++sh.count == 8) {
                    sh.byte = sh.shift;
                    sh.ready = 1;
                    sh.count = 0;
                    sh.shift = 0;
                }
            }
        } else {
            if (sh.active) {
                // Dropping bit 14 discards a partly shifted byte, so the next transfer starts on a
                // byte boundary.
                sh.count = 0;
                sh.shift = 0;
                sh.ready = 0;
                sh.end = 1;
            }
            sh.active = 0;
        }
        // The clock level is followed even while the line is inactive, so the first edge after
        // activation is judged against the true level.
        sh.clk = clk;
    }
    if (changed & 0x4000) {
        if (value & 0x4000) {
            dotVfdResetPending = 1;
            z20alpha.enabled = 1;
            z20alpha.line = 0;
        } else {
            if (dm01.loaded) {
                // The display reset happens when bit 14 falls. The dot display needs a preceding
                // rise to arm it, so repeated low writes do not reset it again.
                dm01.requestReset();
            } else if (dotVfdResetPending) {
                dotVfd.reset(dotVfd.clock);
                dotVfdResetPending = 0;
            }
            if (!dm01.loaded && z20alpha.enabled) {
                z20alpha.reset(z20alpha.clock);
                z20alpha.enabled = 0;
            }
            z20alpha.line = 0;
        }
    }
    // A finished byte is handed over after the reset line has been handled. With the DM01 loaded
    // it goes there alone; otherwise the dot display gets it, and the alpha display too when
    // enabled.
    if (sh.ready) {
        sh.ready = 0;
        if (dm01.loaded) {
            dm01.push(sh.byte);
        } else {
            dotVfd.write(sh.byte);
            if (z20alpha.enabled)
                z20alpha.writeData(sh.byte);
        }
    }
}

void SCORPION4::mbusWrite(uint8_t device, uint8_t index, uint8_t data)
{
    i2c.write(device, index, data);
}

uint8_t SCORPION4::mbusRead(uint8_t device, uint8_t index)
{
    return i2c.read(device, index);
}

// ---- the driver ----------------------------------------------------------------------------------

TSCORPION4::TSCORPION4(std::string_view fileStem, std::string_view basePath,
                       std::vector<std::string>* romList, const MachineGlobals& table)
    : TSystem(fileStem, basePath, romList), MachineEnv(table), board(table)
{
    board_type = 5;
    Suspended = false;
    currentDriver() = this;
    // execute and step use parent without testing it, so it is set here before anything can run
    // the board.
    board.parent = this;
    TSystem::statusHooks = MachineEnv::statusHooks();
    board.z20reels.useSettleTable(kSc4SettleTable);
}

void TSCORPION4::run()
{
    int64_t sum = 0;
    while (!Terminated) {
        sum += step();
        // Once the cycles run exceed the budget the thread sleeps for a millisecond, which holds
        // the machine near its real speed. The overshoot is not carried over.
        if (sum > cycleBudget()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sum = 0;
        }
    }
}

void TSCORPION4::traceDump()
{
    std::string line;
    forEachTraceEntry([&](const TraceEntry& e) { board.disassemble(e.pc, line); });
}

void TSCORPION4::loadRomFiles(const std::vector<std::string>& files)
{
    // Files hold alternate bytes of a big-endian image: the first the odd addresses, the second
    // the even ones, and the third and fourth the same for the second megabyte. The third byte of
    // the first file lands at address 5.
    static constexpr size_t kStart[4] = {1, 0, 0x100001, 0x100000};
    for (size_t i = 0; i < files.size(); ++i) {
        if (i >= 4) {
            loadProblems.push_back("ROM file " + files[i] + " is past the fourth and is not placed");
            continue;
        }
        std::ifstream in(files[i], std::ios::binary);
        // A file that cannot be opened is skipped without a problem entry, and its bytes keep what
        // the image held before.
        if (!in)
            continue;
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        size_t p = kStart[i];
        for (uint8_t b : bytes) {
            if (p >= SCORPION4::kRomSize) {
                loadProblems.push_back("ROM file " + files[i] + " runs past the 2 MB image");
                break;
            }
            board.rom[p] = b;
            p += 2;
        }
    }
}

std::string TSCORPION4::ramFilePath() const
{
    const std::string& path = gameFile.empty() ? fileStem() : gameFile;
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return "ram";
    // The extension after the last dot is replaced: games/club.dat gives games/club.ram.
    return path.substr(0, dot + 1) + "ram";
}

bool TSCORPION4::loadRamFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // A shorter file fills only the start of RAM and a longer one is cut. The result tells whether
    // the file opened, not how much was read.
    in.read(reinterpret_cast<char*>(board.ram.data()), static_cast<std::streamsize>(board.ram.size()));
    return true;
}

void TSCORPION4::load_intelhex()
{
    // Problems are gathered afresh on every load and logged at the end, so one bad file does not
    // stop the others from being placed.
    loadProblems.clear();
    loadRomFiles(ROMList ? *ROMList : std::vector<std::string>{});
    loadRamFile(ramFilePath());
    for (const std::string& problem : loadProblems)
        vorn::logError(problem);
}

void TSCORPION4::hard_reset()
{
    board.reset();
    bfm6809Reset(board.dm01);
    // Credit left over from before the reset would otherwise run the display board ahead of the
    // main one.
    board.dm01Clock.credit = 0;
    if (board.adder4) {
        board.adder4->reset();
        board.adder4Acc = 0;
    }
}

uint8_t TSCORPION4::peekByte(uint32_t address)
{
    const uint32_t cs = board.chipSelect(address, 5);
    if (cs == 0)
        return 0;
    // This is the program's own read path, so looking at an I/O address has its effects, such as
    // acknowledging the strobe at 0x10290. board.peek8 reads without them.
    return board.busReadData8(address, cs);
}

void TSCORPION4::pokeByte(uint32_t address, uint8_t value)
{
    const uint32_t cs = board.chipSelect(address, 5);
    // Writes likewise take the program's path: poking an I/O register acts on the device and
    // restarts the watchdog.
    if (cs != 0)
        board.busWrite8(address, value, cs);
}

int TSCORPION4::disassemble(uint32_t address, char* text, int size)
{
    std::string line;
    const uint32_t n = board.disassemble(address, line);
    // The text is cut to the given size with its terminator. The length is returned even when no
    // buffer is supplied, so a caller can just walk the code.
    if (text && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", line.c_str());
    return static_cast<int>(n);
}

void TSCORPION4::clearNvram()
{
    board.ram.fill(0);
    board.i2c.rtc.fill(0);
    // Erased EEPROM cells read as 0xFF, unlike the RAM and clock, which are cleared to 0.
    board.i2c.eep.fill(0xFF);
    board.cc.defaultKeys();
    board.dm01.ram.fill(0);
}
