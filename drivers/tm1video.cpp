/*
 * Emulates a 68000 video board together with the reel processor it drives over a serial line. The
 * 68000's bus calls decode into ROM, RAM and the devices, while step shares time between the two
 * processors. After each 68000 instruction its cycles are fed to the DUART, datapak, sound chip,
 * meters, line and frame counters and watchdog, and pending interrupts are offered last. Resets
 * come in several depths, from the RESET instruction, which spares the 68000, to hard_reset, which
 * covers both processors.
 */
#include "drivers/tm1video.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/buswatch.h"
#include "base/diagswitch.h"
#include "base/files.h"

namespace {

vorn::DiagSwitch m1vLog("TAMB_M1V_LOG", vorn::EnvMeaning::Set);
vorn::DiagSwitch reelLog("TAMB_M1V_REELLOG", vorn::EnvMeaning::Set);
vorn::DiagSwitch duartLog("TAMB_M1V_DUARTLOG", vorn::EnvMeaning::Set);

// ROM shows in two 512 KiB windows, and the array is indexed by the bus address itself, so nothing
// is subtracted for the upper one.
bool isRom(uint32_t a)
{
    return a < 0x80000 || (a >= 0x100000 && a < 0x180000);
}

bool isRam(uint32_t a)
{
    return a >= 0x80000 && a < 0xA0000;
}

// On success whole receives the file's full size even when cap cut the read, which lets the caller
// count the bytes left out.
bool readM1vFile(const std::string& path, uint64_t cap, std::vector<uint8_t>& out, uint64_t& whole)
{
    vorn::RegularFile file = vorn::openRegularFile(path);
    if (!file.ok())
        return false;
    whole = file.size;
    out.assign(static_cast<size_t>(std::min(file.size, cap)), 0);
    const size_t n = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), file.file);
    out.resize(n);
    std::fclose(file.file);
    return true;
}

} // namespace

// ---- the 68000's bus

uint8_t M1V68K::busReadProgram8(uint32_t address, uint32_t)
{
    return d->read8(address, true);
}

uint16_t M1V68K::busReadProgram16(uint32_t address, uint32_t)
{
    return d->read16(address, true);
}

uint32_t M1V68K::busReadProgram32(uint32_t address, uint32_t)
{
    const uint32_t a = address & 0xFFFFFF;
    if (isRom(a) || isRam(a)) {
        // The two word reads add their own waits, but a fetch at 0x7FFFE takes its second word
        // from RAM and would add just one. Restoring from the saved count charges two in either
        // case.
        const uint32_t w = wait;
        const uint32_t v = uint32_t{d->read16(a, true)} << 16 | d->read16(a + 2, true);
        // A long fetch from ROM waits twice, as a word does once.
        if (isRom(a))
            wait = w + 2;
        return v;
    }
    // A long fetch elsewhere never reaches a device; it is counted once and reads as zero.
    ++d->unmappedReads;
    if (m1vLog.on()) [[unlikely]]
        std::fprintf(stderr, "[M1V] Read (DWORD) 00000000 to %08x @ %08x\n", a, m68k_cpu.pc);
    return 0;
}

uint16_t M1V68K::busReadOpcode16(uint32_t address, uint32_t)
{
    return d->read16(address, true);
}

void M1V68K::busWrite8(uint32_t address, uint8_t value, uint32_t)
{
    vorn::busWatchWrite(0, 1, address & 0xFFFFFF, value, m68k_cpu.ppc);
    d->write8(address, value);
}

void M1V68K::busWrite16(uint32_t address, uint16_t value, uint32_t)
{
    vorn::busWatchWrite(0, 2, address & 0xFFFFFF, value, m68k_cpu.ppc);
    d->write16(address, value);
}

// Long writes land in RAM alone. One aimed at a device or at ROM is counted as unmapped and
// dropped, not split into two word writes.
void M1V68K::busWrite32(uint32_t address, uint32_t value, uint32_t)
{
    const uint32_t a = address & 0xFFFFFF;
    vorn::busWatchWrite(0, 4, a, value, m68k_cpu.ppc);
    if (isRam(a)) {
        // The high byte goes to the lowest address, as on the 68000. Each byte is tested by
        // itself, so a write across the end of RAM loses its tail and does not run past the array.
        for (uint32_t i = 0; i < 4; ++i)
            if (isRam(a + i))
                d->ram[a + i - 0x80000] = static_cast<uint8_t>(value >> (24 - 8 * i));
        return;
    }
    ++d->unmappedWrites;
    if (m1vLog.on()) [[unlikely]]
        std::fprintf(stderr, "[M1V] Write (DWORD) %08x to %08x @ %08x\n", value, a, m68k_cpu.pc);
}

// Data reads pass false, which opens the device addresses to them and adds no ROM wait; program
// fetches do the opposite. The watch comes after the read because it reports the value.
uint8_t M1V68K::busReadData8(uint32_t address, uint32_t)
{
    const uint8_t v = d->read8(address, false);
    vorn::busWatchRead(0, 1, address & 0xFFFFFF, v, m68k_cpu.ppc);
    return v;
}

uint16_t M1V68K::busReadData16(uint32_t address, uint32_t)
{
    const uint16_t v = d->read16(address, false);
    vorn::busWatchRead(0, 2, address & 0xFFFFFF, v, m68k_cpu.ppc);
    return v;
}

uint32_t M1V68K::busReadData32(uint32_t address, uint32_t)
{
    const uint32_t a = address & 0xFFFFFF;
    uint32_t v = 0;
    if (isRom(a) || isRam(a)) {
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t b = a + i;
            // Built byte by byte, so a long that straddles the end of a window takes zeros for the
            // bytes outside.
            v = v << 8 | (isRom(b) ? d->rom[b] : isRam(b) ? d->ram[b - 0x80000] : 0);
        }
    } else {
        ++d->unmappedReads;
        if (m1vLog.on()) [[unlikely]]
            std::fprintf(stderr, "[M1V] Read (DWORD) 00000000 from ??? %08x @ %08x\n", a, m68k_cpu.pc);
    }
    vorn::busWatchRead(0, 4, a, v, m68k_cpu.ppc);
    return v;
}

void M1V68K::onResetInstruction()
{
    d->resetInstruction();
}

// The -1 that peek gives for an address it cannot show becomes zero here.
uint8_t M1V68K::peek8(uint32_t address)
{
    const int32_t v = d->peek(address);
    return static_cast<uint8_t>(v < 0 ? 0 : v);
}

uint8_t TM1VIDEO::read8(uint32_t address, bool program)
{
    const uint32_t a = address & 0xFFFFFF;
    if (isRom(a)) {
        if (program)
            ++cpu.wait;
        return rom[a];
    }
    if (isRam(a))
        return ram[a - 0x80000];
    // Program fetches skip the devices, so running off into their addresses cannot set off the
    // side effects of a read.
    if (!program) {
        switch (a >> 16) {
        case 0x82: return kbdRead(a);
        // The latches cannot be read back; they give zero without counting as unmapped.
        case 0x86: return 0;
        case 0x8A: return duartRead(a);
        case 0x8C: return piaRead(a);
        default: break;
        }
    }
    ++unmappedReads;
    if (m1vLog.on()) [[unlikely]]
        std::fprintf(stderr, "[M1V] Read (BYTE) 00 to %08x @ %08x\n", a, cpu.m68k_cpu.pc);
    return 0;
}

uint16_t TM1VIDEO::read16(uint32_t address, bool program)
{
    const uint32_t a = address & 0xFFFFFF;
    if (isRom(a)) {
        if (program)
            ++cpu.wait;
        // The second byte has its own test because an address at the very end of a window has no
        // byte after it there.
        return static_cast<uint16_t>(rom[a] << 8 | (isRom(a + 1) ? rom[a + 1] : 0));
    }
    if (isRam(a))
        return static_cast<uint16_t>(ram[a - 0x80000] << 8 | (isRam(a + 1) ? ram[a + 1 - 0x80000] : 0));
    // The object chip answers word accesses only, and the byte-wide devices answer byte accesses
    // only. Any other mix counts as unmapped.
    if (!program && a >= 0x880000 && a < 0x8A0000)
        return objectRead(a);
    ++unmappedReads;
    if (m1vLog.on()) [[unlikely]] {
        if (program)
            std::fprintf(stderr, "[M1V] Read (WORD) 0000 to %08x @ %08x\n", a, cpu.m68k_cpu.pc);
        else
            std::fprintf(stderr, "[M1V] Read (WORD) 0000 from ??? %08x @ %08x\n", a, cpu.m68k_cpu.pc);
    }
    return 0;
}

void TM1VIDEO::write8(uint32_t address, uint8_t value)
{
    const uint32_t a = address & 0xFFFFFF;
    if (isRam(a)) {
        ram[a - 0x80000] = value;
        return;
    }
    switch (a >> 16) {
    case 0x80:
        // The sound chip takes two writes: the register number with address bit 1 clear, then the
        // value with it set. The number is held, so further values go to the same register.
        if (a & 2)
            ym.writeReg(ymAddr, value);
        else
            ymAddr = value;
        return;
    case 0x82: kbdWrite(a, value); return;
    case 0x86: latchWrite(a, value); return;
    case 0x8A: duartWrite(a, value); return;
    case 0x8C: piaWrite(a, value); return;
    default: break;
    }
    ++unmappedWrites;
    if (m1vLog.on()) [[unlikely]]
        std::fprintf(stderr, "[M1V] Write (BYTE) %02x to %08x @ %08x\n", value, a, cpu.m68k_cpu.pc);
}

void TM1VIDEO::write16(uint32_t address, uint16_t value)
{
    const uint32_t a = address & 0xFFFFFF;
    if (isRam(a)) {
        ram[a - 0x80000] = static_cast<uint8_t>(value >> 8);
        if (isRam(a + 1))
            ram[a + 1 - 0x80000] = static_cast<uint8_t>(value);
        return;
    }
    if (a >= 0x880000 && a < 0x8A0000) {
        objectWrite(a, value);
        return;
    }
    ++unmappedWrites;
    if (m1vLog.on()) [[unlikely]]
        std::fprintf(stderr, "[M1V] Write (WORD) %04x to %08x @ %08x\n", value, a, cpu.m68k_cpu.pc);
}

// ---- construction and reset

TM1VIDEO::TM1VIDEO(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList,
                   std::vector<std::string> slaveRoms)
    : TSystem(fileStem, basePath, romList), slaveRomFiles(std::move(slaveRoms))
{
    board_type = 42;
    // These idle levels and the two object registers below match what resetPia and resetObjectChip
    // restore, so a new machine starts as a reset one does.
    pia.ca2in = 1;
    pia.cb2in = 1;
    resetDuart();
    objRegs[2] = 0x0200;
    objRegs[3] = 0x8000;
    reels.fittedMask = 0;
    for (int i = 0; i < Z20Reels::kReels; ++i) {
        reels.r[static_cast<size_t>(i)].index = i;
        reels.r[static_cast<size_t>(i)].bit = 1u << i;
    }
    // Any value that atoi reads as non-zero selects the other reel processor clock. This changes
    // how many of its cycles fall into each slice of the interleave.
    if (const auto zor = vorn::environmentText("TAMB_M1V_ZOR_TIMING"); zor && std::atoi(zor->c_str()) != 0) {
        zorTiming = 1;
        clk51 = kClk51Zor;
    }
    duart.transmit[0] = [this](uint8_t byte) { videoToReel(byte); };
    duart.transmit[1] = [this](uint8_t byte) { datapakReceive(byte); };
    datapak.replyCallback = [this](uint8_t byte) { datapakReply(byte); };
    datapak.timeout = kPakTimeout;
    // The reel processor reads its code through this pointer. The ROM loader fills the same
    // storage in place, so the pointer stays good after loading.
    reel.codeMemory = reelRom.data();
    Suspended = false;
}

TM1VIDEO::~TM1VIDEO()
{
    duart.transmit = {};
    datapak.replyCallback = nullptr;
}

// Besides the chip's own reset, which is given its present id again, this clears the mode, status,
// receive and transmit state of both channels and sets the timing values anew.
void TM1VIDEO::resetDuart()
{
    duart.reset(duart.s.id);
    duart.s.mr1 = duart.s.sr = duart.s.mr2 = duart.s.csr = duart.s.cr = {0, 0};
    duart.s.rxFifo.fill(0);
    duart.s.rxCount = {0, 0};
    duart.s.txEnabled = {0, 0};
    duart.s.clk64 = 138;
    duart.s.charTime = {0x4DA0000, 0x4DA0000};
}

void TM1VIDEO::resetObjectChip()
{
    objRegs.fill(0);
    objRegs[2] = 0x0200;
    objRegs[3] = 0x8000;
    std::fill(dram.begin(), dram.end(), uint16_t{0});
}

// Assigning a fresh chip would lose its link to the shared interrupt word, so link and id are
// saved and put back. Its two request bits are cleared first, for id 1 the mask 0x0C; left set,
// they would have no owner to withdraw them.
void TM1VIDEO::resetPia()
{
    uint32_t* word = pia.irqWord;
    const uint8_t id = pia.id;
    if (word)
        *word &= ~(3u << (2 * id));
    pia = Z20Pia6821{};
    pia.irqWord = word;
    pia.id = id;
    pia.ca2in = 1;
    pia.cb2in = 1;
}

// Restarts the 68000 and its devices, on power-up and after a watchdog time-out. RAM and the reel
// processor are left alone, and the watchdog stays off until the program arms it again.
void TM1VIDEO::fullReset()
{
    cpu.resetCpuMode = mc68000::kModel68000;
    cpu.reset();
    cpu.setCpuType(mc68000::kModel68000);
    resetDuart();
    ym.reset();
    kbd.fifoInc = kbd.ramInc = 0;
    kbd.row = kbd.addr = 0;
    kbd.ram.fill(0);
    resetObjectChip();
    resetPia();
    frameAcc = 0;
    ymAcc = 0;
    blinkCount = 0;
    blinkOn = 1;
    latches.fill(0);
    watchdog = 0;
    vblankPending = 0;
}

// The 68000's RESET instruction resets the outside devices and not the processor, which goes on
// with the next instruction. Sound, keyboard, latches and watchdog keep their state here.
void TM1VIDEO::resetInstruction()
{
    if (m1vLog.on()) [[unlikely]]
        std::fprintf(stderr, "[M1V] CPU Reset @ %08x\n", cpu.m68k_cpu.ppc);
    resetPia();
    resetDuart();
    resetObjectChip();
    resetReel();
}

void TM1VIDEO::resetReel()
{
    reel.reset();
    reelTimer = 0;
    pair0 = pair2 = 0;
    p1Latch = p3Latch = 0;
}

void TM1VIDEO::hard_reset()
{
    fullReset();
    resetReel();
    // Drops a watchdog request still waiting, which would otherwise reset the 68000 a second time
    // on the next step.
    resetReq = 0;
    budget68 = budget51 = 0;
    time68 = time51 = 0;
}

// ---- the interleave

TwoProcessorInterleave TM1VIDEO::interleave() const
{
    // One slice gives the 68000 a meter period and the reel processor a hundredth of its clock.
    // The lower bound of 1 keeps a very small clock from giving an empty slice.
    return {kMeterPeriod, std::max(clk51 / 100, 1)};
}

int64_t TM1VIDEO::unit68() const
{
    return interleave().unitA();
}

int64_t TM1VIDEO::unit51() const
{
    return interleave().unitB();
}

int32_t TM1VIDEO::step()
{
    return interleave().step(
        dbgGate, budget68, budget51, time68, time51, [this] { return step68(); },
        [this] { return stepReel(); },
        [this] {
            ++Total_cycles;
            ++clock68;
        });
}

int32_t TM1VIDEO::step68()
{
    // A watchdog time-out is noted at the end of a step and carried out here, between
    // instructions, never inside one.
    if (resetReq) {
        resetReq = 0;
        fullReset();
        ++Total_cycles;
        ++clock68;
        return 1;
    }
    int32_t c;
    if (cpu.m68k_cpu.stopped) {
        // A stopped 68000 still lets time pass, 20 cycles a step. Without that the timers would
        // stand still and no interrupt could come to wake it.
        c = 20;
    } else {
        // Bus reads add their waits to this counter during execute, so it has to be cleared before
        // and added after.
        cpu.wait = 0;
        c = static_cast<int32_t>(cpu.execute() + cpu.wait);
    }
    clock68 += static_cast<uint64_t>(c);
    Total_cycles += static_cast<uint32_t>(c);
    duart.tick(c);
    datapak.tick(c);
    ymTick(c);
    meterAcc += c;
    // The remainder stays in the accumulator, so the period holds on average although instructions
    // overrun it. The interrupt is level 1 with vector 25, the 68000's autovector 24 + level.
    while (meterAcc >= kMeterPeriod) {
        meterAcc -= kMeterPeriod;
        if (meters.tick())
            meter[1] = static_cast<uint8_t>(meters.last);
        if (!cpu.raiseInterrupt(1, 25))
            ++level1;
    }
    lineAcc += c;
    while (lineAcc >= kLinePeriod) {
        lineAcc -= kLinePeriod;
        // The object chip's register 11 counts lines and goes on by itself, whether or not the
        // program writes to it.
        ++objRegs[11];
    }
    frameAcc += c;
    if (frameAcc >= framePeriod) {
        frameAcc -= framePeriod;
        frameEnd();
    }
    watchdogTick(c);
    // Comes after the ticks, so a request the DUART raised during this instruction is offered
    // before the next one.
    frameInterrupts();
    return c;
}

// Relies on clock68 already including c. With 10 cycles left in the accumulator after a sample,
// that sample is stamped 10 cycles before the present. Unchanged samples are not sent on, as the
// stream holds its last level.
void TM1VIDEO::ymTick(int32_t c)
{
    ymAcc += c;
    while (ymAcc >= kYmPeriod) {
        ymAcc -= kYmPeriod;
        const int16_t s = static_cast<int16_t>(ym.calcSamples());
        if (s != ymLast) {
            ymLast = s;
            // The sample falls where the accumulator passed the period within this step.
            ymStream.setLevel(clock68 - static_cast<uint64_t>(ymAcc), s);
        }
    }
}

// Zero means the watchdog is not armed, so a program that never writes its latch is never reset.
// On time-out it leaves a request for the next step.
void TM1VIDEO::watchdogTick(int32_t c)
{
    if (watchdog <= 0)
        return;
    watchdog -= c;
    if (watchdog > 0)
        return;
    watchdog = 0;
    ++watchdogResets;
    if (m1vLog.on()) [[unlikely]]
        std::fprintf(stderr, "[M1V] Watchdog Reset at PC %06x\n", cpu.m68k_cpu.pc);
    resetReq = 1;
}

// Pending requests are offered again on every step until their source is cleared. Vectors 29 and
// 27 are the autovectors of levels 5 and 3.
void TM1VIDEO::frameInterrupts()
{
    if (duart.interruptPending() && !cpu.raiseInterrupt(5, 29))
        ++level5;
    if (vblankPending && !cpu.raiseInterrupt(3, 27))
        ++level3;
}

// ---- 8279, latches, PIA, DUART

uint8_t TM1VIDEO::keyRow(int row) const
{
    // Row 0 carries the first DIP bank and not matrix row 0. Closed contacts are stored as ones
    // and read as zeros, hence the inversion.
    if (row == 0)
        return static_cast<uint8_t>(~dips[0]);
    return static_cast<uint8_t>(~matrix[row & 7]);
}

uint8_t TM1VIDEO::kbdRead(uint32_t a)
{
    if (a & 2)
        return 0;
    // The row is sampled at the moment of the read, so the program sees the switches as they are
    // now.
    return kbd.readData(kbd.readFifo ? keyRow(kbd.row) : 0);
}

void TM1VIDEO::kbdWrite(uint32_t a, uint8_t v)
{
    bool clear = false;
    // Address bit 1 separates commands from data. Afterwards kbdLast names the display row to pass
    // on: the row just written, 0 after an ordinary command, or 16 for a clear.
    if (a & 2) {
        clear = kbd.command(v);
        kbdLast = clear ? 16 : 0;
        if (clear)
            kbd.changed = 1;
    } else {
        kbdLast = static_cast<uint8_t>(kbd.writeData(v));
    }
    if (!(a & 1)) {
        const int r = kbdLast;
        const uint8_t b = r == 16 ? 0 : kbd.ram[static_cast<size_t>(r)];
        // The display byte has its halves swapped on the way to the lamps, and each row covers
        // eight of them: 0x1F in row 3 is written as 0xF1 from lamp 24.
        lamps.writeFiltered(static_cast<uint8_t>(b << 4 | b >> 4), r * 8);
        ++displayWrites;
    } else if (clear) {
        for (int r = 0; r < 16; ++r)
            lamps.writeFiltered(0, r * 8);
    }
}

void TM1VIDEO::latchWrite(uint32_t a, uint8_t v)
{
    // The latches sit on every second address, so 0x860008 is latch 4.
    const int i = static_cast<int>((a >> 1) & 15);
    latches[static_cast<size_t>(i)] = v;
    // Writing zero to latch 4 restarts the full watchdog period; another value leaves the running
    // count as it is.
    if (i == 4 && v == 0)
        watchdog = kWatchdogCycles;
    // Clearing bit 0 of latch 7 acknowledges the vertical blank. Until then level 3 is requested
    // again after every instruction.
    if (i == 7 && !(v & 1))
        vblankPending = 0;
    if (i >= 8 && m1vLog.on()) [[unlikely]]
        std::fprintf(stderr, "[M1V] Latch %d (ZOR defect 1: past ZOR's 8 bytes) <- %02x @ %08x\n", i, v,
                     cpu.m68k_cpu.ppc);
}

uint8_t TM1VIDEO::piaRead(uint32_t a)
{
    // The input pins are set to fixed levels before every read: port A all low, port B with its
    // upper four lines high.
    pia.ina = 0x00;
    pia.inb = 0xF0;
    return pia.read(static_cast<int>((a >> 1) & 3));
}

void TM1VIDEO::piaWrite(uint32_t a, uint8_t v)
{
    pia.write(static_cast<int>((a >> 1) & 3), v);
    if (pia.chgA)
        applyLockouts(v);
    // The output register is passed to the meters only when port B changed, and the meter byte is
    // refreshed only when they report something new.
    if (pia.chgB && meters.write(pia.orb))
        meter[1] = static_cast<uint8_t>(meters.last);
}

void TM1VIDEO::applyLockouts(uint8_t v)
{
    lockout = v;
    for (int i = 0; i < 8; ++i) {
        const int n = kLockoutLamp + i;
        Z20Lamps::Lamp& l = lamps.lamp[static_cast<size_t>(n)];
        const bool on = (v >> i) & 1;
        // Only a change of state notifies the lamp's listener. Switching off also asks for full
        // level, so a lamp at any other level is left as it is.
        if (on && l.state == 0) {
            l.level = 255;
            l.state = 1;
            lamps.notifyLamp(n);
        } else if (!on && l.state != 0 && l.level == 255) {
            l.level = 0;
            l.state = 0;
            lamps.notifyLamp(n);
        }
    }
    if (m1vLog.on()) [[unlikely]]
        std::fprintf(stderr, "[M1V] Lockouts %02x\n", v);
}

uint8_t TM1VIDEO::duartRead(uint32_t a)
{
    const uint8_t ip = matrix[8];
    // Input changes are found at the time of a read, before the register is fetched, so that read
    // already shows them. If the lines go from 0x01 to 0x03, delta is 0x02 and bit 5 of ipcrDelta
    // is set; ISR bit 7 follows only when ACR enables that line.
    const uint8_t delta = static_cast<uint8_t>((ip ^ duart.s.ip) & 0x0F);
    if (duart.s.acr & delta)
        duart.s.isr |= 0x80;
    duart.s.ipcrDelta |= static_cast<uint8_t>(delta << 4);
    duart.s.ip = ip;
    const int reg = static_cast<int>((a >> 1) & 0x7F);
    const uint8_t v = duart.readRegister(reg & 15);
    // Registers 1 and 5, channel A status and interrupt status, are left out because programs poll
    // them and would flood the log.
    if (duartLog.on() && reg != 1 && reg != 5) [[unlikely]]
        std::fprintf(stderr, "[DUART] t=%.4f R%d -> %02X @ %06X\n", static_cast<double>(clock68) / kClock,
                     reg, v, cpu.m68k_cpu.ppc);
    return v;
}

void TM1VIDEO::duartWrite(uint32_t a, uint8_t v)
{
    const int reg = static_cast<int>((a >> 1) & 0x7F);
    if (duartLog.on()) [[unlikely]]
        std::fprintf(stderr, "[DUART] t=%.4f W%d <- %02X @ %06X\n", static_cast<double>(clock68) / kClock,
                     reg, v, cpu.m68k_cpu.ppc);
    duart.writeRegister(reg & 15, v);
    afterDuartWrite();
}

void TM1VIDEO::afterDuartWrite()
{
    const uint8_t changed = duart.s.op_changed;
    // The change mark is used up even when latch 2 is zero. The triacs then keep their old state
    // until an output changes with the latch set.
    duart.s.op_changed = 0;
    if (!changed || latches[2] == 0)
        return;
    // The DUART's output pins are the complement of its output register, so 0x0F in the register
    // gives 0xF0 on the pins.
    const uint8_t pins = static_cast<uint8_t>(~duart.s.opr);
    triacs.set(pins);
    triac = pins;
}

// ---- datapak

void TM1VIDEO::datapakReceive(uint8_t byte)
{
    // The shared collector frames the message; its gap time-out abandons a stale one.
    datapak.receiveByte(byte, static_cast<int32_t>(clock68));
    // Under protocol 2 the sender gets each byte back on the same channel. The collector above has
    // taken it in any case.
    if (protocol == 2)
        duart.queueByte(1, byte);
}

void TM1VIDEO::datapakReply(uint8_t byte)
{
    // Answers reach the 68000 under protocol 1 alone; the collector still builds them otherwise,
    // and they are dropped here.
    if (protocol == 1)
        duart.queueByte(1, byte);
}

// ---- the debugger's view and the host's operations

int32_t TM1VIDEO::peek(uint32_t address) const
{
    const uint32_t a = address & 0xFFFFFF;
    if (isRom(a))
        return rom[a];
    if (isRam(a))
        return ram[a - 0x80000];
    if (a >= 0x880000 && a < 0x8A0000) {
        uint32_t index = 0;
        // Object memory shows only where dramWindow finds an index for the word address; elsewhere
        // the answer is -1. An even address gives the high byte of the word.
        if (!dramWindow((a >> 1) & 0xFFFF, index))
            return -1;
        const uint16_t word = dram[index & 0x3FFFF];
        return (a & 1) ? (word & 0xFF) : (word >> 8);
    }
    return -1;
}

uint32_t TM1VIDEO::getPC()
{
    return cpu.m68k_cpu.pc;
}

uint8_t TM1VIDEO::peekByte(uint32_t address)
{
    const int32_t v = peek(address);
    return static_cast<uint8_t>(v < 0 ? 0 : v);
}

void TM1VIDEO::pokeByte(uint32_t address, uint8_t value)
{
    // Goes over the 68000's own bus, so a poke into a device address acts on that device, and one
    // into ROM changes nothing and counts as unmapped.
    cpu.busWrite8(address, value, 0);
}

int TM1VIDEO::disassemble(uint32_t address, char* text, int size)
{
    std::string out;
    const uint32_t n = cpu.disassemble(address, out);
    if (size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", out.c_str());
    return static_cast<int>(n);
}

void TM1VIDEO::clearNvram()
{
    // All 128 KiB of the 68000's RAM goes, not a part set aside for saved data.
    std::fill(ram.begin(), ram.end(), uint8_t{0});
}

// ---- ROMs

uint32_t TM1VIDEO::loadRomImages(const std::vector<std::vector<uint8_t>>& images)
{
    std::fill(rom.begin(), rom.end(), uint8_t{0});
    romDropped = 0;
    uint32_t placed = 0;
    auto put = [&](uint64_t at, uint8_t b) {
        if (at < kRomSize) {
            rom[static_cast<size_t>(at)] = b;
            ++placed;
        } else {
            ++romDropped;
        }
    };
    // A single file is taken as already interleaved and copied straight in from address 0.
    if (images.size() == 1) {
        for (size_t i = 0; i < images[0].size(); ++i)
            put(i, images[0][i]);
        return placed;
    }
    // The first file of a pair fills the even addresses, the high half of the 68000's bus, and the
    // second the odd ones: byte 3 of the second file lands at base + 7.
    auto pair = [&](size_t first, uint64_t base) {
        for (size_t k = 0; k < 2 && first + k < images.size(); ++k)
            for (size_t i = 0; i < images[first + k].size(); ++i)
                put(base + 2 * i + k, images[first + k][i]);
    };
    const uint64_t firstSize = images.empty() ? 0 : images[0].size();
    pair(0, 0);
    // The second pair follows directly on the first: with files of 0x20000 bytes it starts at
    // 0x40000.
    if (images.size() > 2)
        pair(2, 2 * firstSize);
    // Only a set of exactly eight files reaches the upper ROM window. With any other number, the
    // files from the fifth on are counted as dropped.
    if (images.size() == 8) {
        pair(4, 0x100000);
        pair(6, 0x100000 + 2 * images[4].size());
    } else {
        for (size_t i = 4; i < images.size(); ++i)
            romDropped += static_cast<uint32_t>(images[i].size());
    }
    return placed;
}

uint32_t TM1VIDEO::loadReelRomImages(const std::vector<std::vector<uint8_t>>& images)
{
    std::fill(reelRom.begin(), reelRom.end(), uint8_t{0});
    reelRomDropped = 0;
    uint64_t sum = 0;
    for (const auto& im : images)
        sum += im.size();
    // A set smaller than the ROM is moved up to end at its top, and the last file in the list goes
    // lowest. Once the space is full, the rest of the bytes are only counted.
    uint64_t a = sum < kReelRomSize ? kReelRomSize - sum : 0;
    uint32_t placed = 0;
    for (auto it = images.rbegin(); it != images.rend(); ++it) {
        const uint64_t n = a < kReelRomSize ? std::min<uint64_t>(it->size(), kReelRomSize - a) : 0;
        std::copy_n(it->begin(), n, reelRom.begin() + static_cast<std::ptrdiff_t>(a));
        reelRomDropped += static_cast<uint32_t>(it->size() - n);
        placed += static_cast<uint32_t>(n);
        a += n;
    }
    reelRomBytes = placed;
    return placed;
}

uint32_t TM1VIDEO::loadRoms()
{
    std::vector<std::vector<uint8_t>> program;
    if (ROMList)
        for (const std::string& path : *ROMList) {
            std::vector<uint8_t> data;
            uint64_t whole = 0;
            // Each file is read up to what the ROM can hold of it.
            if (readM1vFile(path, kRomSize, data, whole)) {
                romDropped += static_cast<uint32_t>(whole - data.size());
                program.push_back(std::move(data));
            }
        }
    // Placing the images sets the counter back to zero, so the bytes cut off while reading are
    // kept aside and added afterwards. The reel ROM count below is handled the same way.
    const uint32_t dropped = romDropped;
    romBytes = loadRomImages(program);
    romDropped += dropped;
    std::vector<std::vector<uint8_t>> slave;
    uint32_t slaveCut = 0;
    for (const std::string& path : slaveRomFiles) {
        std::vector<uint8_t> data;
        uint64_t whole = 0;
        if (readM1vFile(path, kReelRomSize, data, whole)) {
            slaveCut += static_cast<uint32_t>(whole - data.size());
            slave.push_back(std::move(data));
        }
    }
    loadReelRomImages(slave);
    reelRomDropped += slaveCut;
    if (m1vLog.on()) [[unlikely]]
        std::fprintf(stderr, "[M1V] ROM %d bytes from %zu file(s); reel ROM %d bytes\n",
                     static_cast<int>(romBytes), program.size(), static_cast<int>(reelRomBytes));
    return romBytes;
}

void TM1VIDEO::load_intelhex()
{
    loadRoms();
}

void TM1VIDEO::configureReels(const std::vector<Z20LayoutReel>& table, const std::vector<int32_t>& saved)
{
    // Opto windows by type 1-10 (anything else the default), drawn offset 1 except two-phase reels.
    static constexpr Z20ReelFit kFit{kReels, 1, false};
    // -1 stands for no saved position. Filling the list to the full number of reels lets a short
    // saved list pass, and surplus entries are ignored.
    std::vector<int32_t> positions(kReels, -1);
    for (size_t i = 0; i < saved.size() && i < positions.size(); ++i)
        positions[i] = saved[i];
    reels.applyLayoutReels(kFit, table.data(), static_cast<int>(std::min<size_t>(table.size(), kReels)),
                           positions.data());
}
