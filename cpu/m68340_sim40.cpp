// The 68340's system integration module: ports, periodic interrupt timer, watchdog, chip selects.
#include "cpu/mc68340.h"

#include <cstdio>

using m68340img::get8;
using m68340img::put16;
using m68340img::put32;
using m68340img::put8;

namespace {
constexpr uint32_t kMcr = 0x00, kSyncr = 0x04, kAvr = 0x06, kRsr = 0x07, kPortA = 0x11, kDdrA = 0x13,
                   kPparA1 = 0x15, kPortB = 0x19, kDdrB = 0x1D, kPparB = 0x1F, kSwiv = 0x20, kSypcr = 0x21,
                   kPicr = 0x22, kPitr = 0x24, kSwsr = 0x27, kCsBase = 0x40;
// The register image is stored back to front: offset 0 sits at index 95 and offset 0x40 at index
// 31. The same subtraction turns an index back into an offset.
constexpr uint32_t idx(uint32_t offset)
{
    return 95 - offset;
}
// Timeouts in ticks of a 32768 Hz clock. recomputeWatchdog turns them into CPU cycles, and the
// upper four entries apply when PITR bit 0x200 is set.
constexpr uint32_t kWatchdogEntries[8] = {512, 2048, 8192, 32768, 262144, 1048576, 4194304, 16777216};
constexpr uint32_t kSyncrMultiplier[4] = {131072, 262144, 524288, 1048576};
} // namespace

sim40_module::sim40_module()
{
    sim40[idx(kRsr)] = 0x40;
}

// RSR is saved around the fill, so its value survives a reset. The defaults go straight into the
// image without sideEffects, so cpu_hz keeps its value. prescale becomes 0, which makes clock()
// derive it again.
void sim40_module::reset()
{
    const uint8_t rsr = sim40[idx(kRsr)];
    sim40.fill(0);
    sim40[idx(kRsr)] = rsr;
    put16(sim40, idx(kMcr), 0x608F);
    put16(sim40, idx(kSyncr), 0x3F00);
    put8(sim40, idx(kSwiv), 0x0F);
    put16(sim40, idx(kPicr), 0x000F);
    put8(sim40, idx(kPparA1), 0x0F);
    put8(sim40, idx(kPparB), 0x0F);
    swCount = swTimeout = 0;
    swLast = 0;
    swFired = false;
    ticks = prescale = 0;
    modulus = 0;
    interrupt = false;
    cs0amaddr = cs0amfc = cs0baaddr = cs0fcmask = 0;
    cs1amaddr = cs1amfc = cs1baaddr = cs1fcmask = 0;
    cs2amaddr = cs2amfc = cs2baaddr = cs2fcmask = 0;
    cs3amaddr = cs3amfc = cs3baaddr = cs3fcmask = 0;
}

// A port read mixes two sources bit by bit: output bits (DDR 1) come from the latch, input bits
// from the board's callback. With DDR 0xF0, latch 0xA5 and pins 0x3C the result is 0xAC.
uint8_t sim40_module::readRegister(uint32_t index)
{
    const uint32_t offset = 95 - index;
    if (portARead && (offset & 0xFE) == 0x10) {
        const uint8_t ddr = reg8(kDdrA);
        return static_cast<uint8_t>((latchA & ddr) | (portARead(portCtx) & ~ddr));
    }
    if (portBRead && (offset & 0xFE) == 0x18) {
        const uint8_t ddr = reg8(kDdrB);
        return static_cast<uint8_t>((latchB & ddr) | (portBRead(portCtx) & ~ddr));
    }
    return get8(sim40, index);
}

uint16_t sim40_module::readWord(uint32_t index)
{
    const uint32_t offset = 95 - index;
    if (portARead && (offset & 0xFE) == 0x10) {
        // Unlike the byte read, a word read keeps the sampled pins in inA or inB, which
        // portAUpdate and portBOutput later merge into what they send.
        inA = portARead(portCtx);
        const uint8_t ddr = reg8(kDdrA);
        return static_cast<uint8_t>((latchA & ddr) | (inA & ~ddr));
    }
    if (portBRead && (offset & 0xFE) == 0x18) {
        inB = portBRead(portCtx);
        const uint8_t ddr = reg8(kDdrB);
        return static_cast<uint8_t>((latchB & ddr) | (inB & ~ddr));
    }
    return m68340img::get16(sim40, index);
}

uint32_t sim40_module::readLong(uint32_t index) const
{
    return m68340img::get32(sim40, index);
}

void sim40_module::writeByte(uint32_t index, uint8_t value)
{
    put8(sim40, index, value);
    sideEffects(95 - index, 1);
}

void sim40_module::writeWord(uint32_t index, uint16_t value)
{
    put16(sim40, index, value);
    sideEffects(95 - index, 2);
}

void sim40_module::writeLong(uint32_t index, uint32_t value)
{
    // All four bytes must be stored before the first side effect runs, because a handler such as
    // decodeChipSelect reads the whole 32-bit register back from the image.
    put32(sim40, index, value);
    // A long write covers two registers, and each keeps its own side effects.
    sideEffects(95 - index, 2);
    sideEffects(95 - index + 2, 2);
}

// CPU cycles per PIT count. At 8388608 Hz this is 1024 cycles, or 524288 with PITR bit 0x100 set,
// which is 512 times slower.
uint32_t sim40_module::pitPrescale() const
{
    return (reg16(kPitr) & 0x100) ? cpu_hz >> 4 : cpu_hz >> 13;
}

void sim40_module::recomputePit()
{
    prescale = pitPrescale();
    if (m68340Switches().pitLog) {
        const uint16_t pitr = reg16(kPitr);
        std::printf("[PIT] PITR=%04x modulus=%u prescale=%u period=%u cyc\n", pitr, pitr & 0xFFu, prescale,
                    (pitr & 0xFFu) * prescale);
    }
}

// Depends on SYPCR, PITR and cpu_hz, so a write to any of their registers has to end up here. At
// 8388608 Hz a tick is 256 cycles, and entry 0 gives 256 * 512 = 131072 cycles.
void sim40_module::recomputeWatchdog()
{
    const uint32_t entry = ((reg8(kSypcr) >> 4) & 3) + ((reg16(kPitr) & 0x200) ? 4 : 0);
    swTimeout = (cpu_hz >> 15) * kWatchdogEntries[entry];
}

// Each chip select takes eight bytes, the mask long first and then the base long; n must be 0 to
// 3. Mask 0x0003FFF1 gives address mask 0xFFFC0000. The last word depends on both registers, so it
// is rebuilt on either write.
void sim40_module::decodeChipSelect(int n, bool maskWrite)
{
    const uint32_t mask = reg32(kCsBase + 8 * n);
    const uint32_t base = reg32(kCsBase + 8 * n + 4);
    uint32_t* words[4][4] = {{&cs0amaddr, &cs0amfc, &cs0baaddr, &cs0fcmask},
                             {&cs1amaddr, &cs1amfc, &cs1baaddr, &cs1fcmask},
                             {&cs2amaddr, &cs2amfc, &cs2baaddr, &cs2fcmask},
                             {&cs3amaddr, &cs3amfc, &cs3baaddr, &cs3fcmask}};
    auto& w = words[n];
    if (maskWrite) {
        *w[0] = ~(mask | 0xFF);
        *w[1] = ~(mask & 0xF0);
    } else {
        *w[2] = base & 0xFFFFFF00;
    }
    *w[3] = base & ~mask & 0xF0;
}

// Rebuilds the port A pin state from the last sampled inputs and the output register, then records
// in chgA which bits moved.
void sim40_module::portAUpdate(bool ddrWrite)
{
    const uint8_t ddr = reg8(kDdrA);
    if (ddrWrite) {
        ddraChg = ddr ^ ddraLast;
        ddraLast = ddr;
    }
    const uint8_t pins = static_cast<uint8_t>((inA & ~ddr) | (reg8(kPortA) & ddr));
    chgA = pins ^ latchA;
    latchA = pins;
    const uint8_t ppar = reg8(kPparA1);
    // The board hears only of changes on pins whose PPARA1 bit is set. With PPARA1 0x0F and all
    // pins outputs, going from 0x00 to 0x81 sends 0x01; going on to 0x01 changes only bit 7 and
    // sends nothing.
    if ((chgA & ppar) && portAWrite)
        portAWrite(portCtx, pins & ppar);
}

// Port B selects pins the other way round from port A: those with a clear PPARB bit are sent. It
// also calls the board without checking for a change.
void sim40_module::portBOutput(uint32_t word)
{
    if (word <= 0x1A)
        latchB = reg8(kPortB);
    if (word == 0x1C) {
        const uint8_t ddr = reg8(kDdrB);
        ddrbChg = ddr ^ ddrbLast;
        ddrbLast = ddr;
    }
    const uint8_t ppar = reg8(kPparB);
    if (ppar == 0xFF || !portBWrite)
        return;
    // MCR bit 0x1000 decides whether output bits 2 and 3 are passed on; bit 1 is dropped in both
    // cases. Input bits are not masked.
    const uint8_t mask = (reg16(kMcr) & 0x1000) ? 0xFD : 0xF1;
    const uint8_t ddr = reg8(kDdrB);
    portBWrite(portCtx, static_cast<uint8_t>(~ppar & ((mask & ddr & latchB) | (inB & ~ddr))));
}

// Runs after the value is in the image, so handlers read complete registers even when a single
// byte was written. The switch works on the even offset, so either byte of a word reaches the same
// case.
void sim40_module::sideEffects(uint32_t first, uint32_t size)
{
    const uint32_t word = first & 0xFE;
    const uint32_t last = first + size - 1;
    auto covers = [&](uint32_t offset) { return first <= offset && offset <= last; };
    if (word == 2 || (word >= 8 && word <= 14) || (word >= 40 && word <= 62))
        std::printf("Writing to %d\n", first);
    switch (word) {
    case kSyncr:
        // Bit 3 is forced on whatever was written, so a program that polls it after setting the
        // clock finds it set.
        put8(sim40, idx(kSyncr + 1), reg8(kSyncr + 1) | 0x08);
        if (syncrClock) {
            const uint16_t syncr = reg16(kSyncr);
            // SYNCR 0x3F00 gives (63 + 1) * 131072 = 8388608 Hz. The PIT and watchdog periods
            // derive from cpu_hz and must be recomputed after it.
            cpu_hz = (((syncr >> 8) & 0x3F) + 1) * kSyncrMultiplier[syncr >> 14];
            recomputePit();
        }
        recomputeWatchdog();
        break;
    case kAvr: std::printf("avr = %d\n", reg8(kAvr)); break;
    case 0x10:
    case 0x12:
        if (portAWrite || portBWrite)
            portAUpdate(word == 0x12);
        break;
    case 0x18:
    case 0x1A:
    case 0x1C:
    case 0x1E:
        if (portAWrite || portBWrite)
            portBOutput(word);
        break;
    case kSwiv:
        if (covers(kSwiv))
            std::printf("Write %d to swiv\n", reg8(kSwiv));
        else
            std::printf("Write %d to sypcr\n", reg8(kSypcr));
        recomputeWatchdog();
        break;
    case kPitr:
        recomputePit();
        recomputeWatchdog();
        break;
    case 0x26: {
        const uint8_t v = reg8(kSwsr);
        // Only 0x55 directly followed by 0xAA restarts the watchdog count; another value in
        // between breaks the pair.
        if (swLast == 0x55 && v == 0xAA)
            swCount = 0;
        swLast = v;
        put8(sim40, idx(kSwsr), 0);
        break;
    }
    default:
        if (word >= kCsBase && word < 0x60) {
            const uint32_t rel = word - kCsBase;
            // Offset 0x4C gives rel 12: chip select 1, base register.
            decodeChipSelect(static_cast<int>(rel / 8), (rel & 4) == 0);
        }
        break;
    }
}

void sim40_module::clock(uint32_t cycles)
{
    if (reg8(kSypcr) & 0x80) {
        swCount += cycles;
        if (swCount >= swTimeout)
            swFired = true;
    }
    const uint8_t mod = reg8(kPitr + 1);
    // Clearing modulus here makes a later start load the full count instead of resuming the old
    // one.
    if (mod == 0) {
        modulus = 0;
        return;
    }
    // A PIT started before its period was ever derived (a long write, or a clock of 0 Hz) takes
    // the period from the registers now; with no period it does not count.
    if (prescale == 0) {
        prescale = pitPrescale();
        if (prescale == 0)
            return;
    }
    if (modulus == 0)
        modulus = mod;
    ticks += cycles;
    // A zero prescale would never end this loop, hence the check above. With prescale 1024 and
    // PITR count 4 the timer expires every 4096 cycles. Several expiries within one call leave
    // just the one interrupt flag.
    while (ticks >= prescale) {
        ticks -= prescale;
        if (--modulus == 0) {
            // Level 0 in PICR means no interrupt, but the count still reloads and runs on.
            if (reg16(kPicr) & 0x0700)
                interrupt = true;
            modulus = mod;
        }
    }
}

bool sim40_module::raiseExternalInterrupt(uint32_t level, uint32_t vector)
{
    if (!parent)
        return true;
    // A level whose AVR bit is set ignores the caller's vector and uses the autovector, for
    // example 29 for level 5. The range test also keeps the shift within the byte.
    const uint32_t v = (level < 8 && ((reg8(kAvr) >> level) & 1)) ? 24 + level : vector;
    return parent->raiseInterrupt(level, v);
}
