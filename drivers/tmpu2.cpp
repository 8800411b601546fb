/*
 * Runs a 6800 board one instruction per step() call and feeds that instruction's cycle count to
 * the countdowns for triacs, coins, reels, interrupts and the speaker. Processor accesses go
 * through readMemory and writeMemory, which decode RAM, three 2 KiB ROM windows and four PIAs.
 * writePia turns port and control line changes into lamps, triac states, reel steps and speaker
 * levels. The triac word also sets the relay, and the relay decides which lamp sets drawGroups
 * lights. The ROM loaders fill the top 6 KiB of the same array that holds RAM, from where the read
 * decode repeats it lower down.
 */
#include "drivers/tmpu2.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstring>

#include "base/buswatch.h"
#include "base/diagswitch.h"
#include "drivers/romcrc.h"
#include "sound/core/cabineteffects.h"

namespace {

vorn::DiagSwitch mpu2Log("MPU2_LOG", vorn::EnvMeaning::Set);

// The settle table is all int32_t, so its float entries are stored as raw bit patterns and must be
// cast back bitwise, not converted.
constexpr int32_t floatBits(float f)
{
    return std::bit_cast<int32_t>(f);
}

// Settle times of the three reel kinds, minimum spin, highest profile, then one bounce profile.
constexpr std::array<int32_t, 16> kSettleTable = {
    70000, 70000, 70000, 3, 1, 3, floatBits(0.1f), floatBits(-0.15f), floatBits(0.0f), 0, 0, 8, 6, 0, 0, 0};

// The stepper coil order of the board's wiring is the reverse of the reel bank's.
constexpr uint8_t reverse4(uint8_t v)
{
    // Swaps bit 0 with 3 and bit 1 with 2, so 0x3 becomes 0xC. Bits above the low nibble are
    // dropped.
    return static_cast<uint8_t>(((v & 1) << 3) | ((v & 2) << 1) | ((v & 4) >> 1) | ((v & 8) >> 3));
}

constexpr uint16_t kRomSize = 0x800;
// The three homes lie back to back and end at 0xFFFF, so the 6800 vectors are the last bytes of
// the third one.
constexpr uint16_t kRom1 = 0xE800, kRom2 = 0xF000, kRom3 = 0xF800;
constexpr uint8_t kJmp = 0x7E;

// Only pins that the direction register makes outputs count; input pins read as 0. With ora 0xFF
// and ddra 0x0F the result is 0x0F.
uint8_t portA(const Z20Pia6821& p)
{
    return static_cast<uint8_t>(p.ora & p.ddra);
}
uint8_t portB(const Z20Pia6821& p)
{
    return static_cast<uint8_t>(p.orb & p.ddrb);
}

} // namespace

uint8_t MPU2_20::read(uint16_t address)
{
    const uint8_t v = sys->readMemory(address);
    vorn::busWatchRead(0, 1, address, v, regs.pc);
    return v;
}

void MPU2_20::write(uint16_t address, uint8_t value)
{
    sys->writeMemory(address, value);
    vorn::busWatchWrite(0, 1, address, value, regs.pc);
}

TMPU2_20::TMPU2_20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList)
    : TSystem(fileStem, basePath, romList)
{
    board.sys = this;
    board.regs.cc |= 0xC0;
    for (int n = 0; n < 4; ++n) {
        pia[n].id = static_cast<uint8_t>(n);
        // The C2 inputs idle high; resetBoard repeats this for the PIAs it rebuilds.
        pia[n].ca2in = pia[n].cb2in = 1;
    }
    // Only PIA 0 and PIA 1 reach the processor's IRQ line.
    pia[0].irqWord = &irqWord;
    pia[1].irqWord = &irqWord;
    reels.animTable = kSettleTable.data();
    reels.animTableLen = static_cast<int32_t>(kSettleTable.size());
    reels.hasAnimTable = 1;
    board_type = 24;
}

// The mask drops A15 and the low 11 bits, so the map is decoded in 2 KiB blocks and each ROM shows
// up in several of them. A vector fetch at 0xFFFC gives block 0x7800 and offset 0x7FC, which lands
// on mem[0xFFFC].
uint8_t TMPU2_20::readMemory(uint16_t a)
{
    switch (a & 0x7800) {
    case 0x0000: return mem[a];
    case 0x0800:
    case 0x2800:
    case 0x4800: return mem[kRom1 + (a & 0x7FF)];
    case 0x1000:
    case 0x3000:
    case 0x7000: return mem[kRom2 + (a & 0x7FF)];
    case 0x1800:
    case 0x3800:
    case 0x7800: return mem[kRom3 + (a & 0x7FF)];
    case 0x2000: return readPia((a & 4) ? 1 : 0, a);
    case 0x4000: return readPia((a & 8) ? 3 : 2, a);
    default: ++unmappedReads; return 0;
    }
}

// Follows the map of readMemory without its side effects: PIA blocks give 0 because reading a 6821
// data register clears interrupt flags, and unmapped blocks are not counted.
int32_t TMPU2_20::peek(uint32_t address)
{
    if (address > 0xFFFF)
        return -1;
    const uint16_t a = static_cast<uint16_t>(address);
    switch (a & 0x7800) {
    case 0x0000: return mem[a];
    case 0x0800:
    case 0x2800:
    case 0x4800: return mem[kRom1 + (a & 0x7FF)];
    case 0x1000:
    case 0x3000:
    case 0x7000: return mem[kRom2 + (a & 0x7FF)];
    case 0x1800:
    case 0x3800:
    case 0x7800: return mem[kRom3 + (a & 0x7FF)];
    default: return 0;
    }
}

uint8_t TMPU2_20::peekByte(uint32_t address)
{
    // The -1 that peek returns beyond the bus becomes 0xFF here.
    return static_cast<uint8_t>(peek(address));
}

void TMPU2_20::pokeByte(uint32_t address, uint8_t value)
{
    // Takes the processor's write path, so a poke to a PIA has its full effect and shows on the
    // bus watch, while ROM cannot be changed this way.
    board.write(static_cast<uint16_t>(address), value);
}

int TMPU2_20::disassemble(uint32_t address, char* text, int size)
{
    std::string line;
    const int length = disassemble6800(
        static_cast<uint16_t>(address), line, false,
        [](void* user, uint16_t a) { return static_cast<TMPU2_20*>(user)->peekByte(a); }, this);
    if (text && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", line.c_str());
    return length;
}

void TMPU2_20::clearNvram()
{
    // RAM and ROM share mem, so the fill must stop at kRamSize.
    std::fill(mem.begin(), mem.begin() + kRamSize, 0);
}

// Port A inputs are refreshed right before the register read, so the program sees the present
// switches, coin state and reel position.
uint8_t TMPU2_20::readPia(int n, uint16_t address)
{
    Z20Pia6821& p = pia[n];
    const int reg = address & 3;
    switch (n) {
    case 0: p.ina = matrix[1]; break;
    case 1:
        if (bbReelType == 0 && reg == 0) {
            // The electromechanical reels report the selected reel's stop number instead of optos.
            uint32_t stop = 0;
            if (reelSel >= 1 && reelSel <= 3) {
                const Z20Reels::Reel& r = reels.r[reelSel - 1];
                // The last test also rejects more stops than steps, where the quotient would be 0
                // and the division below would fail.
                if (r.steps > 0 && r.stops > 0 && r.steps / r.stops > 0) {
                    // Counts back from the top and numbers stops from 1. With 200 steps, 20 stops
                    // and pos 30, fromTop is 170 and the stop is 170 / 10 + 1 = 18; pos 0 gives
                    // stop 1.
                    const int32_t fromTop = ((r.steps - r.pos) % r.steps + r.steps) % r.steps;
                    stop = static_cast<uint32_t>(fromTop / (r.steps / r.stops) + 1);
                }
            }
            reels.optos = stop;
        }
        // Bit 7 is active low: it reads 0 while a coin is registered.
        p.ina = static_cast<uint8_t>((coinOn ? 0x00 : 0x80) | (reels.optos & 0x1F));
        break;
    case 2: p.ina = static_cast<uint8_t>((matrix[3] & 3) << 6); break;
    default: p.ina = matrix[0]; break;
    }
    return p.read(reg);
}

void TMPU2_20::writeMemory(uint16_t a, uint8_t value)
{
    if (a < kRamSize) {
        mem[a] = value;
        return;
    }
    // Writes decode 8 KiB blocks, coarser than reads: 0x2800 reads as ROM, yet a write there
    // reaches a PIA.
    switch (a & 0xE000) {
    case 0x2000: writePia((a & 4) ? 1 : 0, a, value); break;
    case 0x4000: writePia((a & 8) ? 3 : 2, a, value); break;
    default: ++unmappedWrites; break;
    }
}

void TMPU2_20::writePia(int n, uint16_t address, uint8_t value)
{
    Z20Pia6821& p = pia[n];
    p.write(address & 3, value);
    const bool c2 = p.ca2Chg || p.cb2Chg;
    switch (n) {
    case 0:
        if (p.chgB)
            updateTriacs();
        if (p.ca2Chg) {
            ++speakerEdges;
            speaker.setLevel(p.ca2 != 0);
        }
        if (c2)
            drawGroups();
        break;
    case 1:
        // Bits 5 and 6 form the reel number that readPia uses: 0x40 selects reel 2, and 0 selects
        // none.
        if (p.chgA & 0x60)
            reelSel = static_cast<uint8_t>((portA(p) >> 5) & 3);
        if (p.chgB || c2)
            drawGroups();
        break;
    case 2:
        if (p.chgA)
            lamps.setBits(portA(p), 88, 8);
        if (p.chgB)
            drawGroups();
        break;
    default:
        if (p.chgB) {
            const uint8_t b = portB(p);
            if (bbReelType == 1) {
                // One port steps two reels, the low nibble reel 1 and the high nibble reel 2. Reel
                // 0 is stepped from the control lines in applyLineNibble.
                reels.step(1, reverse4(b & 0x0F));
                reels.step(2, reverse4(static_cast<uint8_t>(b >> 4)));
            } else {
                lamps.setBits(b, 96, 8);
            }
        }
        break;
    }
    if ((n == 2 || n == 3) && c2) {
        // The four C2 lines are spread over two PIAs and cannot all change in one write. Each
        // change reloads the delay, so applyLineNibble acts only on a combination that has stayed
        // put for kLineDelay cycles.
        lineNibble = static_cast<uint8_t>(pia[3].cb2 << 3 | pia[3].ca2 << 2 | pia[2].cb2 << 1 | pia[2].ca2);
        lineDelay = kLineDelay;
    }
}

// Writes each value to a fixed lamp range and to one of two relay ranges, clearing the other. If
// only PIA 1 CB2 and PIA 0 CA2 are high, the second group is 9: it goes to 8 and, with the relay
// off, to 32, while 56 gets 0.
void TMPU2_20::drawGroups()
{
    struct Group {
        uint32_t value;
        int fixed, off, on, count;
    };
    const Group groups[] = {
        {portB(pia[1]), 0, 24, 48, 8},
        {static_cast<uint32_t>(pia[1].cb2 << 3 | pia[1].ca2 << 2 | pia[0].cb2 << 1 | pia[0].ca2), 8, 32, 56,
         4},
        {portB(pia[2]), 16, 40, 64, 8},
    };
    for (const Group& g : groups) {
        lamps.setBits(g.value, g.fixed, g.count);
        lamps.setBits(relay ? 0 : g.value, g.off, g.count);
        lamps.setBits(relay ? g.value : 0, g.on, g.count);
    }
}

void TMPU2_20::updateTriacs()
{
    const uint8_t b = portB(pia[0]);
    const bool select = (b & 0x80) != 0;
    // Bit 7 chooses which half of the 14-bit word the other seven bits fill, and the other half
    // becomes 0. So 0x01 gives 0x0001 and 0x81 gives 0x0080.
    triacWord = select ? static_cast<uint16_t>((b & 0x7F) << 7) : static_cast<uint16_t>(b & 0x7F);
    if (mpu2Log.on() && select != triacSelect)
        std::fprintf(stderr, "[mpu2] Triac Select %s\n", select ? "On" : "Off");
    triacSelect = select;
    if (triacWord == triacLast)
        return;
    // Direction changes only when one of its triacs turns on, and bit 0 wins if both do. It then
    // holds until the next such edge, for stepEmReels to pick up.
    const uint16_t turnedOn = static_cast<uint16_t>(triacWord & ~triacLast);
    if (turnedOn & 0x01)
        emDir = -1;
    else if (turnedOn & 0x20)
        emDir = 1;
    triacBank.set(triacWord);
    triac.write(triacWord);
    // The relay's triac number is a bit position: numbers outside 1-16 wire no relay at all.
    if (mpu2Triac >= 1 && mpu2Triac <= 16) {
        const uint16_t bit = static_cast<uint16_t>(1u << (mpu2Triac - 1));
        if ((triacWord ^ triacLast) & bit) {
            relay = (triacWord & bit) ? 1 : 0;
            ++relaySwitches;
            if (mpu2Log.on())
                std::fprintf(stderr, "[mpu2] Relay %s\n", relay ? "On" : "Off");
            // The lamp values have not changed, but the range that shows them has, so the groups
            // must be redrawn.
            drawGroups();
        }
    }
    // Updated last, because the edge tests above compare against the previous word.
    triacLast = triacWord;
}

void TMPU2_20::applyLineNibble()
{
    if (bbReelType == 1)
        reels.step(0, reverse4(lineNibble & 0x0F));
    else
        lamps.setBits(lineNibble, 104, 4);
}

// `closed` is a mask: lines whose bit is clear keep their level. step() passes 0x0F on release, so
// all four drop whichever switch raised them.
void TMPU2_20::setCoinLines(uint8_t closed, bool high)
{
    const int level = high ? 1 : 0;
    if (closed & 1)
        pia[0].setCa1(level);
    if (closed & 2)
        pia[0].setCb1(level);
    if (closed & 4)
        pia[1].setCa1(level);
    if (closed & 8)
        pia[1].setCb1(level);
}

void TMPU2_20::stepEmReels()
{
    // The reel motors are triac bits 1 to 3; the shift lines them up with reel indexes 0 to 2.
    const uint16_t m = static_cast<uint16_t>(triacWord >> 1);
    for (int n = 0; n < 3; ++n) {
        Z20Reels::Reel& r = reels.r[n];
        if (m & (1u << n)) {
            // A reel takes its direction only when starting from rest, so a later change of emDir
            // does not turn a moving reel around.
            if (r.emStop)
                r.emDir = emDir;
            r.emStop = 0;
        }
        if (r.emStop || r.steps <= 0 || r.stops <= 0 || r.steps / r.stops <= 0)
            continue;
        // Adding steps before the remainder keeps it from going negative: from pos 0 with
        // direction -1 and 200 steps the reel moves to 199.
        r.pos = ((r.emDir + r.steps + r.pos) % r.steps + r.steps) % r.steps;
        r.dispPos = ((r.offset + 2 * r.steps - r.pos) % r.steps + r.steps) % r.steps;
        // A reel halts only on a stop boundary, so it runs on after its triac goes off. If the
        // triac is still on, the next tick starts it again.
        if (r.pos % (r.steps / r.stops) == 0)
            r.emStop = 1;
    }
}

void TMPU2_20::logPc()
{
    const uint16_t pc = static_cast<uint16_t>(board.regs.pc);
    pcRing[pcHead++ % pcRing.size()] = pc;
    static std::atomic<bool> reported{false}; // once per process
    // The flag is set only when the PC is in the lowest block, because the first test
    // short-circuits; otherwise the single report would be used up at once.
    if ((pc & 0x7800) != 0 || reported.exchange(true))
        return;
    std::fprintf(stderr, "[mpu2] PC %04X in the RAM region at %llu cycles, S %04X; last PCs:", pc,
                 static_cast<unsigned long long>(cycles64), board.regs.s & 0xFFFF);
    // After the increment pcHead points at the oldest entry, so the list runs from oldest to
    // newest.
    for (size_t i = 0; i < pcRing.size(); ++i)
        std::fprintf(stderr, " %04X", pcRing[(pcHead + i) % pcRing.size()]);
    std::fprintf(stderr, "\n");
}

int32_t TMPU2_20::step()
{
    if (mpu2Log.on())
        logPc();
    // Read before execute() so that cycles already pending are charged to this step.
    const int32_t extra = board.regs.extra_cycles;
    const int32_t cycles = extra + board.execute();
    Total_cycles += static_cast<uint32_t>(cycles);
    reelAcc -= cycles;
    cycles64 += static_cast<uint64_t>(cycles);

    triacAcc += cycles;
    if (triacAcc >= kTriacSettleTick) {
        ++triacTicks;
        triacAcc -= kTriacSettleTick;
        bool settled = false;
        // Counters at 0 are idle and are skipped, so each one reports settling once, on the tick
        // that takes it from 1 to 0.
        for (int32_t& s : triacBank.state)
            if (s > 0 && --s == 0)
                settled = true;
        if (triacBank.hold > 0 && --triacBank.hold == 0)
            settled = true;
        if (settled)
            lamps.setBits(triacBank.value, 72, 16);
    }

    // coinAcc works like a charge that a closed switch drains. In phase 0, the kCoinWindow cycles
    // after an NMI, a 4-cycle instruction removes 12; in phase 1 it adds 4 back. The coin lines
    // rise when it reaches 0, once per closure thanks to coinOn. With the switches open it climbs
    // to kCoinRelease, where the lines drop.
    const uint8_t closed = matrix[2] & 0x0F;
    if (closed) {
        if (phase == 1) {
            coinAcc = std::min(coinAcc + cycles, kCoinRelease);
        } else {
            coinAcc -= 3 * cycles;
            if (coinAcc <= 0) {
                coinAcc = 0;
                if (!coinOn) {
                    coinOn = 1;
                    setCoinLines(closed, true);
                }
            }
        }
    } else if (coinAcc < kCoinRelease) {
        coinAcc += cycles;
        if (coinAcc >= kCoinRelease) {
            coinAcc = kCoinRelease;
            coinOn = 0;
            setCoinLines(0x0F, false);
        }
    }

    if (lineDelay != 0) {
        lineDelay -= cycles;
        if (lineDelay <= 0) {
            lineDelay = 0;
            applyLineNibble();
        }
    }

    if (bbReelType == 0) {
        emAcc += cycles;
        if (emAcc > kEmReelStep) {
            emAcc -= kEmReelStep;
            stepEmReels();
        }
    }

    if (phaseCount > 0) {
        phaseCount -= cycles;
        if (phaseCount <= 0) {
            phase = 1;
            phaseCount = 0;
        }
    }

    if (reelAcc <= 0) {
        // Adding the period instead of assigning it carries the overshoot into the next tick, so
        // long instructions cause no drift.
        reelAcc += kReelTick;
        reels.now = static_cast<uint32_t>(cycles64);
        if (reels.active != 0) {
            if (fx)
                reels.settleTickWithSounds(fx->reelBounce, *fx);
            else
                reels.settleTick(false);
        }
    }

    nmiCount -= cycles;
    if (nmiCount <= 0) {
        board.takeInterrupt(0xFFFC);
        ++nmis;
        nmiCount += kNmiPeriod;
        phase = 0;
        phaseCount = kCoinWindow;
    }

    if (!(board.regs.cc & mc6800::CC_I) && (irqWord & 0x0F)) {
        board.takeInterrupt(0xFFF8);
        ++irqs;
    }

    speaker.clock(cycles);
    return cycles;
}

void TMPU2_20::resetBoard()
{
    triacAcc = 0;
    board.reset();
    irqWord = 0;
    for (int n = 0; n < 4; ++n) {
        Z20Pia6821 fresh{};
        fresh.id = static_cast<uint8_t>(n);
        // The link to the shared IRQ word must survive the rebuild, or PIA 0 and PIA 1 could no
        // longer interrupt the processor.
        fresh.irqWord = pia[n].irqWord;
        fresh.ca2in = fresh.cb2in = 1;
        pia[n] = fresh;
    }
    pia[2].setCa1(1);
    // The hooks and the counted flag are setup, not machine state, so they are carried across the
    // replacement.
    StatusHooks* hooks = triacBank.hooks;
    const bool counted = triacBank.counted;
    triacBank = Z20Triacs{};
    triacBank.hooks = hooks;
    triacBank.counted = counted;
    triac.value = 0;
    triac.changed = 0;
    relay = 0;
    triacLast = 0;
    phase = 0;
    phaseCount = 0;
    coinAcc = 0;
    coinOn = 0;
    reelSel = 0;
    reelAcc = 0;
    lineDelay = 0;
    // Must follow the PIA rebuild and the relay reset, since it draws from both.
    drawGroups();
    lamps.setBits(0, 72, 16);
}

// Identifies the ROMs by content, so file order does not matter. mem is written only after every
// check has passed, so on false the caller can fall back to placing by file order.
bool TMPU2_20::placeByRole(const std::vector<std::vector<uint8_t>>& images)
{
    const size_t count = images.size();
    if (count != 2 && count != 3)
        return false;
    for (const auto& im : images)
        if (im.size() != kRomSize)
            return false;
    int mask = -1;
    for (size_t f = 0; f < count; ++f) {
        if (romCrc32(images[f]) == kMpuMaskRomCrc) {
            if (mask >= 0)
                return false;
            mask = static_cast<int>(f);
        }
    }
    if (mask < 0)
        return false;
    const std::vector<uint8_t>& m = images[static_cast<size_t>(mask)];
    // Vectors are stored high byte first: bytes 08 03 give 0x0803, which becomes offset 3 in the
    // entry ROM.
    const uint16_t irq = static_cast<uint16_t>(m[0x7F8] << 8 | m[0x7F9]);
    const uint16_t nmi = static_cast<uint16_t>(m[0x7FC] << 8 | m[0x7FD]);
    // Both handlers must lie in the first window, where the entry ROM goes; this also keeps the
    // offsets below inside a 2 KiB image.
    if (irq < 0x0800 || irq > 0x0FFF || nmi < 0x0800 || nmi > 0x0FFF)
        return false;
    const size_t i = irq - 0x800u, n = nmi - 0x800u;
    int entry = -1, vectors = -1;
    for (size_t f = 0; f < count; ++f) {
        if (static_cast<int>(f) == mask)
            continue;
        const std::vector<uint8_t>& im = images[f];
        // The entry ROM has a JMP at both handler addresses and a tail unlike the mask ROM's. The
        // vector ROM is the reverse and is accepted only in a set of three. A file that fits
        // neither role, or a role already filled, rejects the set.
        const bool jumps = im[i] == kJmp && im[n] == kJmp;
        const bool sameTail = std::equal(im.begin() + 0x7F8, im.end(), m.begin() + 0x7F8);
        if (jumps && !sameTail && entry < 0)
            entry = static_cast<int>(f);
        else if (!jumps && sameTail && vectors < 0 && count == 3)
            vectors = static_cast<int>(f);
        else
            return false;
    }
    if (entry < 0 || (count == 3 && vectors < 0))
        return false;
    // With two files the mask ROM also fills the third window and so supplies the vectors.
    const int third = count == 3 ? vectors : mask;
    std::copy(images[static_cast<size_t>(entry)].begin(), images[static_cast<size_t>(entry)].end(),
              mem.begin() + kRom1);
    std::copy(m.begin(), m.end(), mem.begin() + kRom2);
    std::copy(images[static_cast<size_t>(third)].begin(), images[static_cast<size_t>(third)].end(),
              mem.begin() + kRom3);
    romSize = 3 * kRomSize;
    if (mpu2Log.on())
        std::fprintf(stderr, "[mpu2] ROM by role: file %d at 0800, mask file %d at 1000, file %d at 1800\n",
                     entry, mask, third);
    return true;
}

void TMPU2_20::loadRomImages(const std::vector<std::vector<uint8_t>>& images)
{
    romSize = 0;
    const int fileCount = static_cast<int>(images.size());
    if (!placeByRole(images)) {
        if (fileCount == 3) {
            uint64_t sum = 0;
            for (const auto& im : images)
                sum += im.size();
            // Three files are packed to end at 0xFFFF with the last one lowest. Three 2 KiB files
            // total 0x1800, so the third goes to 0xE800, the second to 0xF000 and the first to
            // 0xF800.
            uint32_t at = sum >= 0x10000 ? 0 : static_cast<uint32_t>(0x10000 - sum);
            for (auto it = images.rbegin(); it != images.rend() && at <= 0xFFFF; ++it) {
                const size_t n = std::min<size_t>(it->size(), 0x10000 - at);
                std::copy_n(it->begin(), n, mem.begin() + at);
                at += static_cast<uint32_t>(n);
                romSize += static_cast<int32_t>(n);
            }
        } else if (fileCount == 2) {
            auto place = [&](const std::vector<uint8_t>& im, uint32_t at, size_t cap) {
                const size_t n = std::min(im.size(), cap);
                std::copy_n(im.begin(), n, mem.begin() + at);
                romSize += static_cast<int32_t>(n);
            };
            // The order matters, as a later copy overwrites the tail of a longer earlier one. The
            // second file is placed and counted twice, so two 2 KiB files give a romSize of
            // 0x1800.
            place(images[0], kRom1, 0x1800);
            place(images[1], kRom2, 0x1000);
            place(images[1], kRom3, 0x800);
        }
    }
    if (mpu2Log.on())
        std::fprintf(stderr, "[mpu2] ROM: %d file(s), %d bytes, reset vector %02X%02X\n", fileCount, romSize,
                     mem[0xFFFE], mem[0xFFFF]);
}

void TMPU2_20::load_intelhex()
{
    // Without a ROM list no image is placed and romSize ends up 0.
    loadRoms(ROMList ? *ROMList : std::vector<std::string>{});
}

void TMPU2_20::loadRoms(const std::vector<std::string>& files)
{
    std::vector<std::vector<uint8_t>> images;
    for (const std::string& path : files) {
        std::vector<uint8_t> data;
        // One byte past the bus tells an oversized file from one that fills it.
        readRomFile(path, 0x10001, data);
        // Added whatever the read yields, so the images keep the count and order of the file list,
        // on which placement depends.
        images.push_back(std::move(data));
    }
    loadRomImages(images);
}
