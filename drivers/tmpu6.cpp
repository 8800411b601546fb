/*
 * Emulates a ColdFire gaming-machine board and the driver that loads its flash and connects it to
 * a host. The host steps the driver; each board step advances the reel tick and the timers, then
 * either delivers one interrupt or lets the CPU core run one instruction. CPU accesses pass
 * through the bus methods to plain memory, the FPGA window or the on-chip registers, where writes
 * to UART, I2C and LCD ports set off the device models. Replies return through receive queues that
 * the interrupt logic polls. Peek reads follow the same path without consuming queued data.
 */
#include "drivers/tmpu6.h"

#include "base/buswatch.h"
#include "base/diagswitch.h"
#include "base/files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <new>

namespace {

// Gives nullopt only when the variable is unset. Text that does not parse as a number yields 0,
// because strtoul reports it so. Base 0 accepts 0x for hex and a leading 0 for octal.
std::optional<uint32_t> envNumber(const char* name, int base)
{
    const auto text = vorn::environmentText(name);
    if (!text)
        return std::nullopt;
    return static_cast<uint32_t>(std::strtoul(text->c_str(), nullptr, base));
}

// Negative settings survive the unsigned parse: "-1" becomes the largest unsigned long, is cut to
// 0xFFFFFFFF and converts back to -1. The fallback applies to an unset variable, not to unparsable
// text, which gives 0.
int32_t envInt(const char* name, int32_t fallback, int base = 0)
{
    const auto v = envNumber(name, base);
    return v ? static_cast<int32_t>(*v) : fallback;
}

// Level of an interrupt source: the low three bits of its control byte, else bits 6-4.
uint32_t levelOf(uint8_t control)
{
    // For example 0x30 has clear low bits and gives level 3, while 0x35 gives 5 and its upper
    // field is ignored.
    return (control & 7) ? (control & 7u) : ((control >> 4) & 7u);
}

// Four timers sit at 0x80000, 0x84000, 0x88000 and 0x8C000 of the on-chip window. In each, bytes
// 0-1 are control, 2-3 the reload value and 4-5 the running counter, high byte first. In the low
// control byte, bit 0 enables counting, bit 2 flags an expiry and bit 3 lets the flag request an
// interrupt.
constexpr uint32_t kPitBase = 0x80000;
constexpr uint32_t kPitStride = 0x4000;

} // namespace

// Owns one heap block for its lifetime. The calloc result is already zero, so the fill runs only
// for another value, and a zero-filled memory keeps its pages untouched until use.
Mpu6Memory::Mpu6Memory(size_t size, uint8_t fill) : size_(size)
{
    bytes_ = static_cast<uint8_t*>(std::calloc(size, 1));
    if (!bytes_)
        throw std::bad_alloc();
    if (fill != 0)
        std::fill(bytes_, bytes_ + size_, fill);
}

Mpu6Memory::~Mpu6Memory()
{
    std::free(bytes_);
}

// The block may move, so a pointer taken earlier into this memory is stale afterwards; clearNvram
// fills the battery RAM in place for that reason. The new block is allocated before the old one is
// freed, so a failed allocation still leaves a buffer to clear by hand.
void Mpu6Memory::zero()
{
    // A fresh block: untouched pages cost nothing, where a fill would touch every one.
    if (auto* fresh = static_cast<uint8_t*>(std::calloc(size_, 1))) {
        std::free(bytes_);
        bytes_ = fresh;
    } else {
        std::fill(bytes_, bytes_ + size_, uint8_t{0});
    }
}

// Reads the environment once, while the board is being constructed; later changes to the variables
// have no effect on that board.
Mpu6Switches Mpu6Switches::fromEnvironment()
{
    Mpu6Switches s;
    s.reelHz = envInt("MPU6_REELHZ", 1000, 10);
    // Zero, negative or unparsable rates fall back to 1000, which also keeps the constructor's
    // division by reelHz valid.
    if (s.reelHz < 1)
        s.reelHz = 1000;
    // The lower limit of 1 matters because countPits divides by this value.
    s.pitDiv = std::max(1, envInt("MPU6_PITDIV", 1, 10));
    s.pitRate = std::max(1, envInt("MPU6_PITRATE", 1, 10));
    s.barbusReply = envInt("MPU6_BARBUSREPLY", 0, 10);
    s.reel5 = envInt("MPU6_REEL5", 1, 10);
    s.fdVal = envInt("MPU6_FDVAL", 8);
    s.ccTalkDev = envInt("MPU6_CCTALKDEV", 0, 10);
    s.ccTalkNoNote = vorn::environmentSet("MPU6_CCTALKNONOTE");
    s.fpgaVer = envInt("MPU6_FPGAVER", 0);
    // Kept optional so that column 0 can be told apart from no column at all.
    s.doorCol = envNumber("MPU6_DOORCOL", 0);
    s.doorRows = static_cast<uint32_t>(envInt("MPU6_DOORROWS", 0xF));
    s.battRaw = envInt("MPU6_BATTRAW", 614);
    s.battInt = envNumber("MPU6_BATTINT", 0);
    s.forcePresent = vorn::environmentSet("MPU6_FORCEPRESENT");
    s.forceMuxReady = vorn::environmentSet("MPU6_FORCEMUXREADY");
    s.trace = envInt("MPU6_TRACE", 0, 10);
    // Three cases: unset leaves the version alone, set but empty selects 0x357, and other text is
    // read as hex.
    if (const auto v = vorn::environmentText("MPU6_FORCEVER"))
        s.forceVer = v->empty() ? 0x357u : static_cast<uint32_t>(std::strtoul(v->c_str(), nullptr, 16));
    s.fpgaUartSkip = vorn::environmentSet("MPU6_FPGAUART_SKIP");
    // Takes effect only when MPU6_PARKWATCH is set as well.
    s.forceNprm = vorn::environmentSet("MPU6_FORCENPRM") && vorn::environmentSet("MPU6_PARKWATCH");
    s.bp = envNumber("MPU6_BP", 16);
    s.bpCount = envInt("MPU6_BPN", 8, 10);
    s.watchW = envNumber("MPU6_WATCHW", 16);
    s.watchV = envNumber("MPU6_WATCHV", 16);
    // The step number counts only together with a file path, so a set dumpAt implies that ramDump
    // was given.
    if (const auto at = envNumber("MPU6_DUMPAT", 10); at && vorn::environmentText("MPU6_RAMDUMP")) {
        s.dumpAt = *at;
        s.ramDump = *vorn::environmentText("MPU6_RAMDUMP");
    }
    s.catchRunaway = vorn::environmentSet("MPU6_CATCH");
    s.lcdLog = vorn::environmentSet("MPU6_LCDLOG");
    s.vfdLog = vorn::environmentSet("MPU6_VFDLOG");
    s.i2cLog = vorn::environmentSet("MPU6_I2CLOG");
    s.irqLog = vorn::environmentSet("MPU6_IRQLOG");
    s.uartLog = vorn::environmentSet("MPU6_UARTLOG");
    s.fpgaLog = vorn::environmentSet("MPU6_FPGALOG");
    s.ccTalkLog = vorn::environmentSet("MPU6_CCTALK");
    s.swLog = vorn::environmentSet("MPU6_SWLOG");
    s.ioLog = vorn::environmentSet("MPU6_IOLOG");
    s.pitDbg = vorn::environmentSet("MPU6_PITDBG");
    // Once the variable is set the level is at least 1, so even "0" turns the meter log on.
    if (vorn::environmentSet("MPU6_METER"))
        s.meterLog = std::max(1, envInt("MPU6_METER", 1, 10));
    s.findStr = vorn::environmentText("MPU6_FINDSTR").value_or("");
    s.taskLog = vorn::environmentSet("MPU6_TASKLOG");
    s.taskBp = envNumber("MPU6_TASKBP", 16).value_or(0x101C02);
    s.priv = vorn::environmentSet("MPU6_PRIV");
    s.fpgaUartLog = vorn::environmentSet("MPU6_FPGAUART");
    s.montage = vorn::environmentSet("MPU6_MONTAGE");
    s.uartDbg = vorn::environmentSet("MPU6_UARTDBG");
    s.spin = vorn::environmentSet("MPU6_SPIN");
    s.traceAfter = envNumber("MPU6_TRACEAFTER", 16);
    s.traceN = envInt("MPU6_TRACEN", 400, 10);
    s.pcHist = envInt("MPU6_PCHIST", 0, 10);
    s.sample = envInt("MPU6_SAMPLE", 0, 10);
    s.parkWatch = vorn::environmentSet("MPU6_PARKWATCH");
    s.tmrLog = vorn::environmentSet("MPU6_TMRLOG");
    s.muxLog = vorn::environmentSet("MPU6_MUXLOG");
    s.sleepLog = vorn::environmentSet("MPU6_SLEEPLOG");
    s.vecDump = envNumber("MPU6_VECDUMP", 16);
    s.stack = envNumber("MPU6_STACK", 16);
    s.rawStk = envNumber("MPU6_RAWSTK", 16);
    s.rawStkN = envInt("MPU6_RAWSTKN", 1, 10);
    s.rawStkAfter = envInt("MPU6_RAWSTKAFTER", 0, 10);
    s.schedLog = envInt("MPU6_SCHEDLOG", 0, 10);
    // Gathers the diagnostics that must look at the machine before each instruction, among them
    // every switch runProbes tests. Optionals count as on when they hold a value, so a breakpoint
    // at address 0 still counts. Switches such as irqLog, pitDbg and the write watches are left
    // out because they are tested at the place where they act.
    s.stepProbes = s.trace > 0 || s.forceVer || s.fpgaUartSkip || s.forceNprm || s.bp || s.dumpAt ||
                   s.catchRunaway || !s.findStr.empty() || s.ccTalkLog || s.taskLog || s.priv ||
                   s.fpgaUartLog || s.montage || s.uartDbg || s.spin || s.meterLog > 0 || s.traceAfter ||
                   s.pcHist > 0 || s.parkWatch || s.tmrLog || s.muxLog || s.sleepLog || s.sample > 0 ||
                   s.vecDump || s.stack || s.rawStk || s.schedLog > 0;
    // One test for the register-access paths, which would otherwise check each of these log
    // switches on every FPGA or on-chip access.
    s.accessTraces = s.fpgaLog || s.ccTalkLog || s.swLog || s.ioLog || s.meterLog > 0 || s.uartLog;
    return s;
}

// ---- the board -------------------------------------------------------------------------------

MPU6::MPU6(const MachineGlobals& table) : MachineEnv(table), sw(Mpu6Switches::fromEnvironment())
{
    // Compared with reelTick, which rises by one per machine step. A rate above the clock would
    // divide to 0, so the period is raised to 1.
    reelPeriod_ = TMPU6::kClock / sw.reelHz;
    if (reelPeriod_ < 1)
        reelPeriod_ = 1;
    // Chooses between two timer schemes: eager counting changes the registers at every step, lazy
    // counting computes the expiry step ahead and writes the counter back only when something
    // needs it.
    pitEager_ = !lazyPitsAllowed();
    traceLeft_ = sw.trace;
    bpLeft_ = sw.bpCount;
    trace_.pitFires.fill(6);
    trace_.traceAfterLeft = sw.traceAfter ? sw.traceN : 0;
    trace_.schedEnter = trace_.schedSwitch = sw.schedLog;
    trace_.rawStkLeft = sw.rawStkN;
    // Each channel answers at its base up to base + 5, so the two claim FPGA offsets 0x40-0x45 and
    // 0x30-0x35. The base is also what takeInterrupt matches against the program's device record.
    cc[0].base = 0x40;
    cc[1].base = 0x30;
    lcdMem.fill(0x20);
    meter.reset();
}

// Feeds two totals: the 64-bit one drives the emulated clock chip, and the driver's Total_cycles
// ends the host's batch loop.
void MPU6::addCycles(uint32_t c)
{
    cycles64_ += c;
    if (parent)
        parent->Total_cycles += c;
}

// Returns registers, queues and device state to power-up values but leaves flash, battery RAM,
// SRAM and SDRAM as they are. The step and cycle totals also run on, so the emulated clock does
// not go back.
void MPU6::resetBoard()
{
    txEnabled.fill(0);
    uart0Rx.clear();
    uart2Rx.clear();
    barbusLength = 0;
    loopback = 0;
    onchip.zero();
    // A cached copy of two bytes of the on-chip block, so it has to be cleared along with that
    // block.
    uartIrqMasks_ = 0;
    fpga.zero();
    i2cIrq = i2cW1 = i2cW2 = 0;
    i2cIndex = 0;
    lcdMem.fill(0x20);
    lcdAddr = 0;
    lcdRs = lcdEHigh = lcd4Bit = lcdPending = lcdNibble = 0;
    lcdWrites = 0;
    meter.reset();
    for (alpha& a : display)
        a.clear();
    reel.reset();
    // The timers' derived state must match the zeroed registers: no flag raised and no timer
    // enabled, which UINT64_MAX expresses as an expiry that does not come.
    pitFlagged_ = 0;
    nextPit_ = UINT64_MAX;
    pitFire_.fill(UINT64_MAX);
}

// Forgets which Barbus addresses have announced themselves, so they report as absent again until
// they are set up anew. The host runs this ahead of hard_reset.
void MPU6::resetReels()
{
    reelNode.reset();
    reelTick = 0;
    present.fill(0);
    reel.step_size.fill(8);
    reel.flag.fill(0);
    reel.offset.fill(0);
    reel.old.fill(0);
}

// ---- memory map ------------------------------------------------------------------------------

uint8_t MPU6::mapRead8(uint32_t a, bool peek)
{
    // The flash image appears twice: its first megabyte at address 0, and the whole 6 MB from
    // 0x100000. Address 0x1143E6 therefore reads image byte 0x143E6, and 0x100000 reads the same
    // byte as 0.
    if (a < 0x700000)
        return flash[a < 0x100000 ? a : a - 0x100000];
    if (a >= 0x10000000 && a < 0x10080000)
        return batteryRam[a - 0x10000000];
    if (a >= 0x20000000 && a < 0x20020000)
        return sram[a - 0x20000000];
    if (a >= 0x80000000 && a < 0x81000000)
        return sdram[a & (kSdramSize - 1)];
    if (a >= 0xC0000000 && a < 0xC0010000)
        return static_cast<uint8_t>(fpgaRead(a & 0xFFFF, 1, peek));
    // Only the low 20 bits are used, so the 1 MB register block repeats through the 16 MB window:
    // 0xFC0A0010 becomes 0xA0010.
    if (a >= 0xFC000000 && a < 0xFD000000)
        return static_cast<uint8_t>(peripheralRead(a & 0xFFFFF, 1, peek));
    // Unmapped addresses read as 0 and raise no bus error.
    return 0;
}

uint32_t MPU6::readWide(uint32_t a, int width, bool peek)
{
    // SDRAM and the first megabyte of flash first: the program's data and code live there. An
    // access inside either never wraps (the SDRAM window is 16 MB of the 64 MB array), so its
    // bytes are consecutive.
    const uint8_t* direct = nullptr;
    // One unsigned comparison checks both ends of the window: an address below 0x80000000 wraps to
    // a huge number and fails too.
    if (a - 0x80000000u < 0x1000000u)
        direct = &sdram[a - 0x80000000u];
    else if (a < 0x100000u - static_cast<uint32_t>(width))
        direct = &flash[a];
    // The CPU is big-endian, so the byte at the lowest address becomes the most significant one,
    // whatever the host's own order is.
    if (direct) [[likely]]
        return width == 2 ? static_cast<uint32_t>(direct[0] << 8 | direct[1])
                          : static_cast<uint32_t>(direct[0]) << 24 | static_cast<uint32_t>(direct[1]) << 16 |
                                static_cast<uint32_t>(direct[2]) << 8 | direct[3];
    // The register windows take the whole access at once, because some registers react to width
    // and a byte-by-byte read could pop a queue more than once.
    if (a >= 0xC0000000 && a < 0xC0010000)
        return fpgaRead(a & 0xFFFF, width, peek);
    if (a >= 0xFC000000 && a < 0xFD000000)
        return peripheralRead(a & 0xFFFFF, width, peek);
    const uint8_t* base = nullptr;
    if (a >= 0x10000000 && a < 0x10080000)
        base = &batteryRam[a - 0x10000000];
    else if (a >= 0x20000000 && a < 0x20020000)
        base = &sram[a - 0x20000000];
    if (base) {
        uint32_t v = 0;
        for (int k = 0; k < width; ++k)
            v = v << 8 | base[k];
        return v;
    }
    if (a >= 0x80000000 && a < 0x81000000) {
        uint32_t v = 0;
        for (int k = 0; k < width; ++k)
            v = v << 8 | sdram[(a + static_cast<uint32_t>(k)) & (kSdramSize - 1)];
        return v;
    }
    if (a < 0x700000) {
        // Flash byte by byte: a read past the first megabyte's end continues at image byte 0 and
        // bytes from 0x700000 up read 0.
        uint32_t v = 0;
        for (int k = 0; k < width; ++k) {
            const uint32_t b = a + static_cast<uint32_t>(k);
            uint8_t byte = 0;
            if (a < 0x100000 && b >= 0x100000)
                byte = flash[b - 0x100000];
            else if (b < 0x700000)
                byte = flash[b < 0x100000 ? b : b - 0x100000];
            v = v << 8 | byte;
        }
        return v;
    }
    return 0;
}

// Stores high byte first. Flash has no branch here, so writes below 0x700000 are dropped, as are
// writes to unmapped addresses.
void MPU6::write(uint32_t a, int width, uint32_t value)
{
    if (a - 0x80000000u < 0x1000000u) [[likely]] {
        uint8_t* p = &sdram[a - 0x80000000u];
        // For a 16-bit value the shifts are 8 and then 0, so 0x1234 is stored as 12 34.
        for (int k = 0; k < width; ++k)
            p[k] = static_cast<uint8_t>(value >> (8 * (width - 1 - k)));
        return;
    }
    if (a >= 0xC0000000 && a < 0xC0010000) {
        fpgaWrite(a & 0xFFFF, width, value);
        return;
    }
    if (a >= 0xFC000000 && a < 0xFD000000) {
        peripheralWrite(a & 0xFFFFF, width, value);
        return;
    }
    uint8_t* base = nullptr;
    if (a >= 0x10000000 && a < 0x10080000)
        base = &batteryRam[a - 0x10000000];
    else if (a >= 0x20000000 && a < 0x20020000)
        base = &sram[a - 0x20000000];
    if (base) {
        for (int k = 0; k < width; ++k)
            base[k] = static_cast<uint8_t>(value >> (8 * (width - 1 - k)));
        return;
    }
    if (a >= 0x80000000 && a < 0x81000000)
        for (int k = 0; k < width; ++k)
            sdram[(a + static_cast<uint32_t>(k)) & (kSdramSize - 1)] =
                static_cast<uint8_t>(value >> (8 * (width - 1 - k)));
}

// The two overrides affect byte reads only and skip the real access, so a register's read side
// effects do not happen then. The first depends on where the program is, the second on the address
// it reads. The bus watch sees the value actually handed to the CPU.
uint8_t MPU6::busReadData8(uint32_t a, uint32_t)
{
    uint8_t v = 0;
    if (sw.forcePresent && m68k_cpu.pc == 0x1143E6)
        v = 0xFF;
    else if (sw.forceMuxReady && a == 0x80005382)
        v = 0;
    else
        v = mapRead8(a, false);
    vorn::busWatchRead(0, 1, a, v, m68k_cpu.pc);
    return v;
}

uint16_t MPU6::busReadData16(uint32_t a, uint32_t)
{
    const auto v = static_cast<uint16_t>(readWide(a, 2, false));
    vorn::busWatchRead(0, 2, a, v, m68k_cpu.pc);
    return v;
}

uint32_t MPU6::busReadData32(uint32_t a, uint32_t)
{
    const uint32_t v = readWide(a, 4, false);
    vorn::busWatchRead(0, 4, a, v, m68k_cpu.pc);
    return v;
}

uint16_t MPU6::busReadOpcode16(uint32_t a, uint32_t)
{
    // The program runs from flash almost always: the common case skips the general map.
    if (a < 0xFFFFF) [[likely]] {
        // The bound in the test above leaves room for the second byte, so an opcode that starts
        // here cannot run past the first megabyte.
        const auto v = static_cast<uint16_t>(flash[a] << 8 | flash[a + 1]);
        vorn::busWatchRead(0, 2, a, v, m68k_cpu.pc);
        return v;
    }
    // Code running from 0xFFFFF up, including the second flash mapping, takes the general path,
    // which reports to the bus watch itself.
    return busReadData16(a, 0);
}

// The program counter moves on before the read, so the bus watch sees the address after the
// opcode: a fetch at 0x1000 is reported with pc 0x1002.
uint16_t MPU6::fetchOpcode()
{
    const uint32_t a = m68k_cpu.pc;
    m68k_cpu.pc += 2;
    return busReadOpcode16(a, 0);
}

// The read for traces and probes: it leaves UART and ccTalk bytes in their queues, does not
// advance the I2C transfer, and is not reported to the bus watch or the access traces.
uint8_t MPU6::peek8(uint32_t address)
{
    return mapRead8(address, true);
}

// The watches run before the store, so their lines come ahead of whatever the write sets off in a
// device.
void MPU6::busWrite8(uint32_t a, uint8_t v, uint32_t)
{
    vorn::busWatchWrite(0, 1, a, v, m68k_cpu.pc);
    if (sw.watchW || sw.watchV) [[unlikely]]
        watchWrite(a, v, 1);
    write(a, 1, v);
}

void MPU6::busWrite16(uint32_t a, uint16_t v, uint32_t)
{
    vorn::busWatchWrite(0, 2, a, v, m68k_cpu.pc);
    if (sw.watchW || sw.watchV) [[unlikely]]
        watchWrite(a, v, 2);
    write(a, 2, v);
}

void MPU6::busWrite32(uint32_t a, uint32_t v, uint32_t)
{
    vorn::busWatchWrite(0, 4, a, v, m68k_cpu.pc);
    if (sw.watchW || sw.watchV) [[unlikely]]
        watchWrite(a, v, 4);
    write(a, 4, v);
}

// The address watch covers 64 bytes from its start and tests where an access begins, so a long
// that starts 2 bytes below is not reported. The value watch compares the whole value written, not
// single bytes inside it. Each has its own budget of lines.
void MPU6::watchWrite(uint32_t address, uint32_t value, int width)
{
    if (sw.watchW && address - *sw.watchW < 64 && watchWLeft_ > 0) {
        --watchWLeft_;
        std::fprintf(stderr, "[W%d] [%08x]=%0*x (w%d) pc=%08x\n", width, address, 2 * width, value, width,
                     m68k_cpu.pc);
    }
    if (sw.watchV && value == *sw.watchV && watchVLeft_ > 0) {
        --watchVLeft_;
        std::fprintf(stderr, "[WV%d] [%08x]=%08x pc=%08x\n", width, address, value, m68k_cpu.pc);
    }
}

// ---- FPGA ------------------------------------------------------------------------------------

bool MPU6::ccTalkAccess(uint32_t o, bool write, uint8_t value, uint8_t& result, bool peek)
{
    // Returns true when a channel has handled the register. False sends the caller on to the plain
    // FPGA bytes, which is what happens for other offsets and for registers of a channel that have
    // no special meaning in that direction.
    for (Mpu6FpgaUartChannel& ch : cc) {
        if (o < ch.base || o > ch.base + 5)
            continue;
        const uint32_t r = o - ch.base;
        if (!write) {
            // Status: bit 7 says received bytes are waiting, bit 6 repeats the transmit bit last
            // written to the control register.
            if (r == 2) {
                result = static_cast<uint8_t>((ch.rx.empty() ? 0 : 0x80) | (ch.control & 0x40));
                return true;
            }
            // Taking a byte removes it from the queue, except for a peek. With nothing queued, the
            // byte stored in the FPGA array is returned.
            if (r == 4) {
                result = ch.rx.empty() ? fpga[o] : (peek ? ch.rx.front() : ch.rx.pop());
                return true;
            }
            return false;
        }
        if (r == 0) {
            // The old control value is needed for the edge: bit 6 going from 1 to 0 marks the end
            // of the program's frame and triggers the reply. Writing 0 twice transmits once.
            const uint8_t old = ch.control;
            ch.control = value;
            fpga[o] = value;
            if ((old & 0x40) && !(value & 0x40))
                ccTalkTransmit(ch);
            return true;
        }
        if (r == 3) {
            // ccTalk runs on a single shared wire, so the sender hears its own bytes: each one is
            // echoed into the receive queue ahead of any reply. Bytes beyond the frame buffer are
            // still echoed but not captured.
            ch.rx.push(value);
            if (ch.txLength < static_cast<int32_t>(ch.tx.size()))
                ch.tx[static_cast<size_t>(ch.txLength++)] = value;
            fpga[o] = value;
            return true;
        }
        return false;
    }
    return false;
}

uint8_t MPU6::fpgaReadByte(uint32_t o, bool peek)
{
    uint8_t v = 0;
    if (sw.ccTalkDev != 0 && ccTalkAccess(o, false, 0, v, peek))
        return v;
    switch (o) {
    // Bit 1 mirrors bit 5 of register 8: when that register holds 0x20, the shift by 4 yields 2.
    case 0x04: return static_cast<uint8_t>((fpga[4] & ~2u) | ((fpga[8] >> 4) & 2u));
    case 0x09: return static_cast<uint8_t>(sw.fpgaVer & 0xFF);
    // The program writes a column number in the upper four bits and reads the rows in the lower
    // four. Rows read 0xF unless the column matches the door switch: with doorCol 3 and doorRows
    // 0xE, 0x30 reads back as 0x3E and 0x40 as 0x4F.
    case 0x0A: {
        const uint8_t column = fpga[0x0A] & 0xF0;
        uint8_t rows = 0xF;
        if (sw.doorCol && *sw.doorCol == (column >> 4))
            rows = static_cast<uint8_t>(sw.doorRows & 0xF);
        return static_cast<uint8_t>(column | rows);
    }
    default: return fpga[o];
    }
}

// The special registers and ccTalk channels answer byte reads only; wider reads return the stored
// bytes unchanged.
uint32_t MPU6::fpgaRead(uint32_t offset, int width, bool peek)
{
    offset &= 0xFFFF;
    if (width == 1) {
        const uint8_t v = fpgaReadByte(offset, peek);
        if (sw.accessTraces && !peek) [[unlikely]]
            traceFpgaRead(offset, 1, v, true);
        return v;
    }
    uint32_t v = 0;
    for (int k = 0; k < width; ++k)
        v = v << 8 | fpga[offset + static_cast<uint32_t>(k)];
    if (sw.accessTraces && !peek) [[unlikely]]
        traceFpgaRead(offset, width, v, true);
    return v;
}

void MPU6::fpgaWrite(uint32_t offset, int width, uint32_t value)
{
    offset &= 0xFFFF;
    uint8_t ignored = 0;
    // Only byte writes can reach a ccTalk channel. When one takes the write it has already stored
    // what it needs, so the plain store below is skipped.
    const bool channel = width == 1 && sw.ccTalkDev != 0 &&
                         ccTalkAccess(offset, true, static_cast<uint8_t>(value), ignored, false);
    if (sw.accessTraces) [[unlikely]]
        traceFpgaWrite(offset, width, value, channel);
    if (channel)
        return;
    for (int k = 0; k < width; ++k)
        fpga[offset + static_cast<uint32_t>(k)] = static_cast<uint8_t>(value >> (8 * (width - 1 - k)));
}

// ---- on-chip registers -----------------------------------------------------------------------

uint32_t MPU6::onchipLong(uint32_t o) const
{
    uint32_t v = 0;
    for (uint32_t k = 0; k < 4; ++k)
        v = v << 8 | onchip[(o + k) & 0xFFFFF];
    return v;
}

uint32_t MPU6::peripheralRead(uint32_t o, int width, bool peek)
{
    o &= 0xFFFFF;
    // Registers that read the same at any width.
    switch (o) {
    // The transmitter always reports ready and empty (0x0C), since sending takes no emulated time.
    // Bit 0 says a received byte is waiting.
    case 0x60004: return 0x0Cu | (uart0Rx.empty() ? 0u : 1u);
    case 0x6000C: return uart0Rx.empty() ? 0u : (peek ? uart0Rx.front() : uart0Rx.pop());
    // Interrupt status: bit 1 for received data, bit 0 for an enabled transmitter. takeInterrupt
    // builds the same bits and masks them with the value the program wrote to this address.
    case 0x60014: return (uart0Rx.empty() ? 0u : 2u) | (txEnabled[0] ? 1u : 0u);
    case 0x64004: return 0x0C;
    case 0x64014: return txEnabled[1] ? 1u : 0u;
    case 0x68004: return 0x0Cu | (uart2Rx.empty() ? 0u : 1u);
    case 0x6800C: return uart2Rx.empty() ? 0u : (peek ? uart2Rx.front() : uart2Rx.pop());
    case 0x68014: return (uart2Rx.empty() ? 0u : 2u) | (txEnabled[2] ? 1u : 0u);
    // Bit 5 reads as set whatever was stored, so a program waiting for it goes on at once.
    case 0xA0010:
        if (width == 1)
            return onchip[o] | 0x20u;
        return ((onchip[o] | 0x20u) << 8) | onchip[0xA0011];
    // Long reads of the next two registers force a status bit, bit 1 to 0 here and bit 12 to 1 in
    // the other; narrower reads return the stored bytes.
    case 0xB4140:
        if (width == 4)
            return onchipLong(o) & ~2u;
        break;
    case 0xB4144:
        if (width == 4)
            return onchipLong(o) | 0x1000u;
        break;
    default: break;
    }
    if (width == 1) {
        // I2C status: bit 7 always set, bit 5 copied from the control register at 0x58008, and bit
        // 1 for a pending interrupt.
        if (o == 0x5800C)
            return (onchip[0x58008] & 0x20u) | 0x80u | (i2cIrq ? 2u : 0u);
        if (o == 0x58010)
            return i2cDataRead(peek);
    }
    if (o >= kPitBase && o < kPitBase + 4 * kPitStride && ((o - kPitBase) & (kPitStride - 1)) < 6) {
        const int n = static_cast<int>((o - kPitBase) / kPitStride);
        // Under lazy counting the stored counter bytes are out of date until this brings them up
        // to the current step.
        if (!pitEager_)
            syncPit(n);
    }
    uint32_t v = 0;
    for (int k = 0; k < width; ++k)
        v = v << 8 | onchip[(o + static_cast<uint32_t>(k)) & 0xFFFFF];
    return v;
}

// The order matters. Transmit, mode and I2C writes act first, a lazy timer is brought up to date
// next, then the bytes are stored, and last come the actions that look at stored registers: UART
// commands, LCD strobes, timer control and the interrupt mask cache.
void MPU6::peripheralWrite(uint32_t o, int width, uint32_t value)
{
    o &= 0xFFFFF;
    const auto byte = static_cast<uint8_t>(value);
    if (sw.accessTraces) [[unlikely]]
        traceOnchipWrite(o, width, value);
    if (width == 1) {
        if (o == 0x6000C)
            uartTransmit(0, byte);
        else if (o == 0x6400C)
            uartTransmit(1, byte);
        else if (o == 0x6800C)
            uartTransmit(2, byte);
        else if (o == 0x60000) {
            // The top two bits choose the mode. Entering mode 2, loopback, drops queued bytes and
            // the captured Barbus frame, so a self-test starts from an empty queue; modes 0 and 1
            // leave loopback, and mode 3 does not change it.
            const uint32_t mode = byte >> 6;
            if (mode == 2 && !loopback) {
                uart0Rx.clear();
                barbusLength = 0;
                if (sw.ioLog)
                    traceLoopback();
                loopback = 1;
            } else if (mode < 2) {
                loopback = 0;
            }
        } else if (o == 0x58010) {
            // Remembers the last two bytes sent, because i2cDataRead picks its answer by the older
            // one: a write of 0x20 followed by one more byte selects the battery reading. Each
            // write also restarts the read position.
            i2cW2 = i2cW1;
            i2cW1 = byte;
            i2cIrq = 1;
            i2cIndex = 0;
            if (sw.i2cLog && i2cLogLeft_ > 0) {
                --i2cLogLeft_;
                std::fprintf(stderr, "[I2Cwr] %02x  pc=%08x\n", byte, m68k_cpu.pc);
            }
        } else if (o == 0x5800C) {
            i2cIrq = 0;
        }
    }
    // A PIT's counter catches up before the program changes the register.
    const bool pit = o + static_cast<uint32_t>(width) > kPitBase && o < kPitBase + 4 * kPitStride;
    int pitN = -1;
    if (pit) {
        // A write may begin just below the first timer and still reach it. A long at 0x7FFFE is
        // treated as starting at 0x80000; offsets from 6 up within a timer's block belong to no
        // timer register.
        const uint32_t first = o < kPitBase ? kPitBase : o;
        pitN = static_cast<int>((first - kPitBase) / kPitStride);
        if (((first - kPitBase) & (kPitStride - 1)) >= 6)
            pitN = -1;
        if (pitN >= 0 && !pitEager_)
            syncPit(pitN);
    }
    // Saved before the store because the expiry flag in this byte must survive a control write
    // that does not clear it.
    const uint8_t oldPitLow = pitN >= 0 ? onchip[kPitBase + kPitStride * static_cast<uint32_t>(pitN) + 1] : 0;
    for (int k = 0; k < width; ++k)
        onchip[(o + static_cast<uint32_t>(k)) & 0xFFFFF] =
            static_cast<uint8_t>(value >> (8 * (width - 1 - k)));
    if (width == 1) {
        if (o == 0x60008)
            uartCommand(0, byte);
        else if (o == 0x64008)
            uartCommand(1, byte);
        else if (o == 0x68008)
            uartCommand(2, byte);
        else if (o == 0xA4031 || o == 0xA4032 || o == 0xA4045 || o == 0xA4046)
            lcdPortWrite(o, byte);
    }
    if (pitN >= 0) {
        const uint32_t reg = kPitBase + kPitStride * static_cast<uint32_t>(pitN);
        const bool control =
            (width == 1 && o == reg + 1) || (width == 2 && o == reg) || (width == 4 && o == reg);
        if (control) {
            // The expiry flag is cleared by writing 1 to it and kept by writing 0. With 0x0D
            // stored, writing 0x0F leaves 0x0B, while writing 0x0B leaves 0x0F.
            uint8_t& low = onchip[reg + 1];
            if (low & 4)
                low = static_cast<uint8_t>(low & ~4u);
            else
                low = static_cast<uint8_t>((low & ~4u) | (oldPitLow & 4u));
        }
        // A write that touches the control word goes through pitControlWrite, which also plans the
        // expiry. A change to the reload or counter bytes only needs a new plan, without which the
        // timer would still fire at the old step.
        if (o <= reg + 1 && o + static_cast<uint32_t>(width) > reg) {
            if (sw.pitDbg && pitN == 1)
                tracePitControl(pitN, width, value);
            pitControlWrite(pitN, o, width);
        } else if (!pitEager_)
            planPit(pitN);
    }
    // Writing bit 4 sets bit 5 in the stored byte at once, so the operation the program starts
    // here is finished by its next read.
    if (o <= 0xA0010 && o + static_cast<uint32_t>(width) > 0xA0010 && (onchip[0xA0010] & 0x10))
        onchip[0xA0010] |= 0x20;
    // Refreshes the cache stepMachine uses to skip interrupt checks. The range covers both mask
    // registers and everything between; an extra refresh does no harm, a missed one would lose
    // UART interrupts.
    if (o <= 0x68014 && o + static_cast<uint32_t>(width) > 0x60014)
        uartIrqMasks_ = onchip[0x60014] | onchip[0x68014];
}

// ---- UARTs, Barbus and ccTalk ----------------------------------------------------------------

void MPU6::uartTransmit(int uart, uint8_t v)
{
    // Bytes sent on UART 0 and UART 2 come back into their own receive queues. UART 0 also records
    // them for barbusFrame, ignoring what exceeds the buffer, and bytes sent on UART 1 are
    // dropped.
    if (uart == 0) {
        uart0Rx.push(v);
        if (barbusLength < static_cast<int32_t>(barbusTx.size()))
            barbusTx[static_cast<size_t>(barbusLength++)] = v;
    } else if (uart == 2) {
        uart2Rx.push(v);
    }
}

// Two fields of the command byte matter: bits 6-4 equal to 3 reset the transmitter, and bits 3-2
// enable it with 1 or disable it with 2. So 0x04 turns it on, while 0x08 and 0x30 turn it off.
// Enabling UART 0 begins a new Barbus capture.
void MPU6::uartCommand(int uart, uint8_t v)
{
    bool off = false;
    if (((v >> 4) & 7) == 3) {
        txEnabled[static_cast<size_t>(uart)] = 0;
        off = true;
    }
    if (((v >> 2) & 3) == 1) {
        txEnabled[static_cast<size_t>(uart)] = 1;
        if (uart == 0)
            barbusLength = 0;
    } else if (((v >> 2) & 3) == 2) {
        txEnabled[static_cast<size_t>(uart)] = 0;
        off = true;
    }
    if (off && sw.ccTalkLog)
        traceCaptureDump(uart);
    // Switching the transmitter off marks the end of the program's frame. An answer needs the
    // reply switch, no loopback, the start byte 0x7F and at least four captured bytes.
    if (off && uart == 0 && sw.barbusReply != 0 && !loopback && barbusLength >= 4 && barbusTx[0] == 0x7F)
        barbusFrame();
}

// A CRC-16 computed low bit first with polynomial 0xA001 and start value 0xAAAA, which is also the
// result for an empty input.
uint16_t MPU6::barbusCrc(const uint8_t* bytes, int n)
{
    uint16_t crc = 0xAAAA;
    for (int i = 0; i < n; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k)
            crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}

// The CRC is taken over the plain payload, before doubling. The start byte 0x7F goes out once, and
// a 0x7F inside payload or CRC is sent twice so that it cannot be mistaken for a start: payload 10
// 7F becomes 7F 10 7F 7F, then the CRC, low byte first.
void MPU6::barbusSend(const uint8_t* payload, int n)
{
    const uint16_t crc = barbusCrc(payload, n);
    uart0Rx.push(0x7F);
    auto put = [this](uint8_t b) {
        uart0Rx.push(b);
        if (b == 0x7F)
            uart0Rx.push(b);
    };
    for (int i = 0; i < std::min(n, 46); ++i)
        put(payload[i]);
    put(static_cast<uint8_t>(crc));
    put(static_cast<uint8_t>(crc >> 8));
}

// Answers one captured frame. It undoes the doubling of 0x7F, splits the header into address,
// command and byte count, and either passes the request to the reel node or builds the reply here.
// The reply is queued on UART 0 behind the echo of the request.
void MPU6::barbusFrame()
{
    std::array<uint8_t, 48> f{};
    int n = 0;
    for (int i = 1; i < barbusLength && n < static_cast<int>(f.size()); ++i) {
        const uint8_t b = barbusTx[static_cast<size_t>(i)];
        if (b == 0x7F && i + 1 < barbusLength && barbusTx[static_cast<size_t>(i + 1)] == 0x7F)
            ++i;
        f[static_cast<size_t>(n++)] = b;
    }
    // The shortest frame is address, command byte and two CRC bytes.
    if (n < 4)
        return;
    const uint8_t a = f[0];
    // Addresses from 0xF0 up get no reply; they are traced at most.
    if (a >= 0xF0) {
        if (sw.barbusReply >= 2)
            traceBarbusQuery(f.data(), n, 0, -1, 2);
        return;
    }
    uint32_t c = f[1] >> 4;
    int count = f[1] & 0xF;
    int data = 2;
    // Command 15 is an escape: the real code follows in the next byte, which the count includes.
    // F3 12 therefore means command 18 with two data bytes starting at index 3.
    if (c == 15) {
        c = f[2];
        data = 3;
        if (count)
            --count;
    }
    if (sw.barbusReply >= 2)
        traceBarbusQuery(f.data(), n, c, count, data);
    std::array<uint8_t, 64> reply{};
    int r = 0;
    if ((a >> 4) == 1 && sw.reel5 != 0) {
        std::array<uint8_t, 64> req{};
        req[0] = 0x7F;
        // The two CRC bytes are left off, and the request is rebuilt behind a start byte in the
        // buffer the node also uses for its reply.
        const int body = std::min(n - 2, 62);
        std::copy_n(f.begin(), body, req.begin() + 1);
        const int got = reelNode.message(req.data(), body + 1);
        if (got >= 5 && got <= 64) {
            // Drops the start byte and the last two bytes of the node's answer, because barbusSend
            // adds a start byte and CRC of its own. An answer of 7 bytes leaves a payload of 4.
            r = got - 3;
            std::copy_n(req.begin() + 1, r, reply.begin());
            if (sw.barbusReply >= 2)
                traceBarbusReply("[BARBUS] REL6 reply :", reply.data(), r);
        } else {
            // Without a usable answer from the node, the program still gets an acknowledgement
            // with no data.
            reply[0] = a;
            reply[1] = a & 0xF0;
            r = 2;
        }
        barbusSend(reply.data(), r);
        return;
    }
    // Replies begin with the device address. In most cases the second byte carries the address's
    // upper four bits and, below them, the number of data bytes that follow, as in the three bytes
    // of command 18.
    reply[0] = a;
    switch (c) {
    case 0:
        reply[1] = 0xF1;
        // The status is 0xF0 until command 21 or 254 has been received for this address, and 0
        // after that.
        reply[2] = present[a] ? 0x00 : 0xF0;
        r = 3;
        break;
    case 10:
        if (count > 0) {
            // Odd addresses write display 0, the one the host shows, and even ones display 1.
            alpha& d = display[(a & 1) ? 0 : 1];
            d.enabled = 1;
            // The count comes from the frame itself, so it is limited to the bytes that really
            // arrived.
            const int take = std::min(count, n - data);
            d.writeBytes(&f[static_cast<size_t>(data)], std::max(take, 0));
            ++displayMessages;
            if (sw.vfdLog)
                traceDisplay((a & 1) ? 0 : 1, &f[static_cast<size_t>(data)], std::max(take, 0));
        }
        reply[1] = a & 0xF0;
        r = 2;
        break;
    case 18:
        reply[1] = static_cast<uint8_t>((a & 0xF0) | 3);
        reply[2] = reply[3] = reply[4] = 0x63;
        r = 5;
        break;
    case 21:
    case 254:
        present[a] = 1;
        reply[1] = a & 0xF0;
        r = 2;
        break;
    case 253:
        reply[1] = static_cast<uint8_t>((a & 0xF0) | 1);
        reply[2] = static_cast<uint8_t>(sw.fdVal & 0xFF);
        r = 3;
        break;
    default:
        reply[1] = a & 0xF0;
        r = 2;
        break;
    }
    if (sw.barbusReply >= 2)
        traceBarbusReply("[BARBUS] reply :", reply.data(), r);
    barbusSend(reply.data(), r);
}

// Called when the program releases the line. A ccTalk frame has at least five bytes, so shorter
// captures get no reply. The length is reset in either case, so the next frame starts clean.
void MPU6::ccTalkTransmit(Mpu6FpgaUartChannel& ch)
{
    if (ch.txLength > 4) {
        std::array<uint8_t, 64> reply{};
        const int n = ccTalkRespond(ch.tx.data(), reply.data());
        if (sw.ccTalkLog)
            traceCcTalk(ch, reply.data(), n);
        for (int i = 0; i < n; ++i)
            ch.rx.push(reply[static_cast<size_t>(i)]);
    }
    ch.txLength = 0;
}

// Builds the reply in the caller's buffer and returns its length, or 0 for silence. The longest
// answer is 17 data bytes plus 5, well within the 64 bytes ccTalkTransmit provides.
int MPU6::ccTalkRespond(const uint8_t* frame, uint8_t* reply) const
{
    // At 2 or above the channels work and echo, but no device answers, as on an empty bus.
    if (sw.ccTalkDev >= 2)
        return 0;
    const uint8_t d = frame[0], s = frame[2], h = frame[3];
    // Silences the bill validator alone while the other addresses keep answering.
    if (sw.ccTalkNoNote && d == 40)
        return 0;
    if (d != 2 && d != 3 && d != 4 && d != 40)
        return 0;
    std::string data;
    // A header not listed is answered with an empty acknowledgement, not with silence.
    switch (h) {
    case 4: data.assign(3, '\0'); break;
    case 111: data.assign(17, '\0'); break;
    case 192: data = "A1"; break;
    case 197: data.assign(4, '\0'); break;
    case 241: data = "1.0"; break;
    // The explicit length keeps the zero bytes; without it the string would end after the first
    // character.
    case 242: data = std::string("\x01\x00\x00", 3); break;
    case 244: data = d == 2 ? "CM01" : d == 40 ? "NV01" : "HP01"; break;
    case 245: data = d == 2 ? "Coin Acceptor" : d == 40 ? "Bill Validator" : "Payout"; break;
    case 246: data = "TAMB"; break;
    default: break;
    }
    const int n = static_cast<int>(data.size());
    // The reply goes back to the sender: source and destination trade places, and header 0 marks a
    // reply.
    reply[0] = s;
    reply[1] = static_cast<uint8_t>(n);
    reply[2] = d;
    reply[3] = 0;
    std::copy(data.begin(), data.end(), reply + 4);
    uint32_t sum = 0;
    for (int i = 0; i < n + 4; ++i)
        sum += reply[i];
    // Makes all bytes of the frame add up to 0 modulo 256. The acknowledgement 01 00 02 00 sums to
    // 3, so its checksum is 0xFD.
    reply[n + 4] = static_cast<uint8_t>(-static_cast<int32_t>(sum));
    return n + 5;
}

// ---- I2C clock and LCD -----------------------------------------------------------------------

uint8_t MPU6::i2cDataRead(bool peek)
{
    // In master mode a data read also starts the next byte's transfer, so it raises the I2C
    // interrupt that tells the program to read again.
    if (!peek && (onchip[0x58008] & 0x20))
        i2cIrq = 1;
    std::array<uint8_t, 4> answer{};
    int length = 0;
    if (i2cW2 == 0x20) {
        if (sw.battRaw > 0) {
            // The low byte goes first: the default 614 is 0x0266 and is returned as 66 02.
            answer[0] = static_cast<uint8_t>(sw.battRaw);
            answer[1] = static_cast<uint8_t>(sw.battRaw >> 8);
            length = 2;
        }
    } else if (i2cW2 == 0x10) {
        // The time is fixed when a transfer starts, so its four bytes belong to one value even if
        // a second passes in between. A peek shows the last value given out.
        uint32_t t = clockLast;
        if (i2cIndex == 0 && !peek) {
            // The base is chosen at the first clock read: the configured value, or the host's time
            // moved from the 1970 epoch to 1900 by 2208988800 seconds. From then on the clock
            // advances with emulated cycles, one second per 64 million.
            if (!clockBase)
                clockBase =
                    sw.battInt
                        ? *sw.battInt
                        : static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr)) + 2208988800ull);
            t = *clockBase + static_cast<uint32_t>(cycles64_ / 64000000u);
            // Each new reading is at least one second later than the last, so a program that polls
            // quickly never sees the clock stand still.
            if (t <= clockLast)
                t = clockLast + 1;
            clockLast = t;
        }
        for (int k = 0; k < 4; ++k)
            answer[static_cast<size_t>(k)] = static_cast<uint8_t>(t >> (8 * k));
        length = 4;
    }
    // The first read after a write returns 0, the dummy byte of an I2C read; answer bytes follow
    // from index 1, and reads past the end give 0 again.
    const uint8_t v =
        i2cIndex >= 1 && i2cIndex <= length ? answer[static_cast<size_t>(i2cIndex - 1)] : uint8_t{0};
    if (!peek) {
        if (sw.i2cLog && i2cLogLeft_ > 0) {
            --i2cLogLeft_;
            std::fprintf(stderr, "[I2Crd] w2=%02x w1=%02x i=%d ->%02x pc=%08x\n", i2cW2, i2cW1, i2cIndex, v,
                         m68k_cpu.pc);
        }
        if (length > 0)
            ++i2cIndex;
    }
    return v;
}

// Follows the display's select and strobe lines through separate set and clear registers: bit 5 is
// the data/command select and bit 4 the strobe. A falling strobe counts only after a rising one,
// so clearing it repeatedly does not latch twice.
void MPU6::lcdPortWrite(uint32_t o, uint8_t v)
{
    if (o == 0xA4032 && (v & 0x20))
        lcdRs = 1;
    else if (o == 0xA4046 && !(v & 0x20))
        lcdRs = 0;
    else if (o == 0xA4031 && (v & 0x10))
        lcdEHigh = 1;
    else if (o == 0xA4045 && !(v & 0x10) && lcdEHigh) {
        lcdEHigh = 0;
        // The four data lines are bits 5-2 of the port's output byte, which an earlier write has
        // left in the register block.
        const auto nibble = static_cast<uint8_t>((onchip[0xA4006] >> 2) & 0xF);
        // After reset the display is in 8-bit mode. The value 2 switches it to 4-bit mode; from
        // then on strobes come in pairs, upper half first, so 4 and then 1 make 0x41.
        if (!lcd4Bit) {
            if (nibble == 2)
                lcd4Bit = 1;
            lcdPending = 0;
        } else if (lcdPending) {
            lcdPending = 0;
            lcdWrite(lcdRs, static_cast<uint8_t>(lcdNibble << 4 | nibble));
        } else {
            lcdNibble = nibble;
            lcdPending = 1;
        }
    }
}

// Data goes into display memory and advances the address even when it lies past the 128 cells,
// where the byte is dropped. Commands 0x01, 0x02-0x03 and 0x80 up clear, go home and set the
// address; others are ignored.
void MPU6::lcdWrite(int rs, uint8_t byte)
{
    if (rs) {
        if (lcdAddr >= 0 && lcdAddr < 128)
            lcdMem[static_cast<size_t>(lcdAddr)] = byte;
        ++lcdAddr;
        ++lcdWrites;
    } else if (byte == 0x01) {
        lcdMem.fill(0x20);
        lcdAddr = 0;
    } else if (byte == 0x02 || byte == 0x03) {
        lcdAddr = 0;
    } else if (byte & 0x80) {
        lcdAddr = byte & 0x7F;
    }
    if (sw.lcdLog) {
        char text[17];
        textDisplay(text);
        std::fprintf(stderr, "[LCD] %s %02x %c   addr=%02x  |%s|\n", rs ? "DATA" : "CMD ", byte,
                     rs && byte >= 0x20 && byte <= 0x7E ? byte : ' ', lcdAddr & 0xFF, text);
    }
    // Prints the text only when it has changed, since the program may rewrite the same screen
    // again and again.
    if (sw.vfdLog && rs) {
        std::string t(94, ' ');
        for (size_t i = 0; i < t.size(); ++i)
            if (lcdMem[i] >= 0x20 && lcdMem[i] <= 0x7E)
                t[i] = static_cast<char>(lcdMem[i]);
        if (t != lastLcdText_) {
            lastLcdText_ = t;
            std::fprintf(stderr, "[LCD-TXT] |%s|\n", t.c_str());
            std::fflush(stderr);
        }
    }
}

// The visible 16 characters are two runs of eight, from memory addresses 0 and 0x40. The caller's
// buffer needs 17 bytes for the closing zero.
void MPU6::textDisplay(char* out) const
{
    for (int i = 0; i < 16; ++i) {
        const uint8_t c = lcdMem[static_cast<size_t>(i < 8 ? i : 0x40 + i - 8)];
        out[i] = c >= 0x20 && c <= 0x7E ? static_cast<char>(c) : ' ';
    }
    out[16] = 0;
}

// ---- PITs ------------------------------------------------------------------------------------

void MPU6::pitControlWrite(int n, uint32_t, int)
{
    const uint32_t reg = kPitBase + kPitStride * static_cast<uint32_t>(n);
    // Enabling a timer whose counter is 0 loads the reload value first; otherwise it would expire
    // on the very next step. A counter that is not 0 carries on from where it stands.
    if ((onchip[reg + 1] & 1) && onchip[reg + 4] == 0 && onchip[reg + 5] == 0) {
        onchip[reg + 4] = onchip[reg + 2];
        onchip[reg + 5] = onchip[reg + 3];
    }
    // Each bit of pitFlagged_ repeats one timer's expiry flag, so stepMachine can tell without
    // reading the registers whether a timer may need service.
    if (onchip[reg + 1] & 4)
        pitFlagged_ |= static_cast<uint8_t>(1u << n);
    else
        pitFlagged_ &= static_cast<uint8_t>(~(1u << n));
    // The plan comes last because it reads the enable bit and the counter set above.
    if (!pitEager_)
        planPit(n);
}

// Records counter and step as a base and works out the expiry. The counter reaches 0 first and
// expires one step later: with 5 at step 100 it is 0 at step 105 and fires at 106. A disabled
// timer gets UINT64_MAX.
void MPU6::planPit(int n)
{
    const uint32_t reg = kPitBase + kPitStride * static_cast<uint32_t>(n);
    pitBase_[static_cast<size_t>(n)] = stepNo_;
    pitValue_[static_cast<size_t>(n)] = static_cast<uint16_t>(onchip[reg + 4] << 8 | onchip[reg + 5]);
    pitFire_[static_cast<size_t>(n)] =
        (onchip[reg + 1] & 1) ? stepNo_ + pitValue_[static_cast<size_t>(n)] + 1 : UINT64_MAX;
    nextPit_ = *std::min_element(pitFire_.begin(), pitFire_.end());
}

// Writes the current count into the registers and moves the base to now. With 5 at step 100, step
// 103 gives 2. The planned expiry stays correct, since 103 + 2 + 1 is still 106. A stopped timer's
// bytes are already right.
void MPU6::syncPit(int n)
{
    const auto i = static_cast<size_t>(n);
    const uint32_t reg = kPitBase + kPitStride * static_cast<uint32_t>(n);
    if (pitFire_[i] == UINT64_MAX)
        return;
    // No expiry lies between the base and now: the counter went down one a step.
    const auto value = static_cast<uint16_t>(pitValue_[i] - (stepNo_ - pitBase_[i]));
    onchip[reg + 4] = static_cast<uint8_t>(value >> 8);
    onchip[reg + 5] = static_cast<uint8_t>(value);
    pitValue_[i] = value;
    pitBase_[i] = stepNo_;
}

uint16_t MPU6::pitCounter(int n)
{
    if (!pitEager_)
        syncPit(n);
    const uint32_t reg = kPitBase + kPitStride * static_cast<uint32_t>(n);
    return static_cast<uint16_t>(onchip[reg + 4] << 8 | onchip[reg + 5]);
}

// Raises the expiry flag and reloads the counter, with a reload of 0 standing for 0xFFFF. Under
// lazy counting the caller has to plan the timer again afterwards.
void MPU6::firePit(int n)
{
    const uint32_t reg = kPitBase + kPitStride * static_cast<uint32_t>(n);
    onchip[reg + 1] |= 4;
    pitFlagged_ |= static_cast<uint8_t>(1u << n);
    if (sw.pitDbg) [[unlikely]]
        tracePitFire(n);
    uint16_t reload = static_cast<uint16_t>(onchip[reg + 2] << 8 | onchip[reg + 3]);
    if (reload == 0)
        reload = 0xFFFF;
    onchip[reg + 4] = static_cast<uint8_t>(reload >> 8);
    onchip[reg + 5] = static_cast<uint8_t>(reload);
}

void MPU6::countPits()
{
    if (!pitEager_) {
        if (stepNo_ < nextPit_) [[likely]]
            return;
        // More than one timer may be due at the same step. The exact comparison is enough because
        // this runs on the step that equals the earliest planned expiry.
        for (int n = 0; n < 4; ++n)
            if (pitFire_[static_cast<size_t>(n)] == stepNo_) {
                firePit(n);
                planPit(n);
            }
        return;
    }
    for (int n = 0; n < 4; ++n) {
        const uint32_t reg = kPitBase + kPitStride * static_cast<uint32_t>(n);
        const uint8_t low = onchip[reg + 1];
        if (!(low & 1))
            continue;
        // Timers without the interrupt bit count pitRate ticks per step. Those with it go through
        // the divider while the CPU's interrupt mask is below 2, so pitDiv 4 gives one tick every
        // fourth step; at a higher mask they count one tick per step.
        int ticks = sw.pitRate;
        if (low & 8) {
            int32_t& count = pitDivider[static_cast<size_t>(n)];
            ++count;
            const int32_t div = m68k_cpu.int_mask < 2 ? sw.pitDiv : 1;
            ticks = count / div;
            count %= div;
        }
        for (int t = 0; t < ticks; ++t) {
            const auto counter = static_cast<uint16_t>(onchip[reg + 4] << 8 | onchip[reg + 5]);
            if (counter != 0) {
                onchip[reg + 4] = static_cast<uint8_t>((counter - 1) >> 8);
                onchip[reg + 5] = static_cast<uint8_t>(counter - 1);
            } else {
                firePit(n);
            }
        }
    }
}

// ---- interrupts ------------------------------------------------------------------------------

void MPU6::deliver(uint32_t level, uint32_t vector, uint32_t handler)
{
    // Taken before the status register changes, because the frame must hold the interrupted
    // program's status. The new status sets supervisor mode and raises the mask to this
    // interrupt's level, which holds off others of the same or a lower level.
    const uint16_t s = srImage();
    setSr((s & 0x58FFu) | 0x2000u | (level << 8));
    // Read after setSr, since entering supervisor mode can switch the stack pointer.
    const uint32_t sp = m68k_cpu.ar[7];
    // A ColdFire frame is two longs: format and vector in the upper half with the old status
    // below, then the return address. Vector 90 gives 0x41680000 plus the status.
    write32(sp - 8, ((0x1000u | vector) << 18) | s);
    write32(sp - 4, m68k_cpu.pc);
    m68k_cpu.ar[7] = sp - 8;
    m68k_cpu.pc = handler;
    // An interrupt ends the CPU's stopped state.
    m68k_cpu.stopped = 0;
}

// Delivers at most one interrupt and tries the sources in a fixed order: UART 0, UART 2, I2C, the
// ccTalk channels, then the timers. A source must be unmasked and above the CPU's current level.
bool MPU6::takeInterrupt()
{
    const uint32_t mask = m68k_cpu.int_mask;
    const uint8_t imr = onchip[0x4800C];
    // source: 0 UART0, 1 UART2, 2 I2C; extra: the UART0 request bits for its trace line.
    auto tryUart = [&](int source, bool requests, uint8_t maskBit, uint32_t control, uint32_t vector,
                       uint32_t extra) {
        if (!requests || (imr & maskBit))
            return false;
        const uint32_t level = levelOf(onchip[control]);
        if (level <= mask)
            return false;
        // A zero vector, or a handler whose first word is 0, is taken as not installed yet, and
        // the request stays pending.
        const uint32_t handler = read32(m68k_cpu.vbr + 4 * vector);
        if (handler == 0 || read16(handler) == 0)
            return false;
        if (sw.irqLog)
            traceInterrupt(source, vector, level, handler, extra);
        deliver(level, vector, handler);
        return true;
    };
    const auto u0bits = static_cast<uint8_t>((uart0Rx.empty() ? 0 : 2) | (txEnabled[0] ? 1 : 0));
    const uint8_t u0 = onchip[0x60014] & u0bits;
    if (tryUart(0, u0 != 0, 0x04, 0x4805A, 90, u0bits))
        return true;
    const uint8_t u2 =
        onchip[0x68014] & static_cast<uint8_t>((uart2Rx.empty() ? 0 : 2) | (txEnabled[2] ? 1 : 0));
    if (tryUart(1, u2 != 0, 0x10, 0x4805C, 92, 0))
        return true;
    if (tryUart(2, i2cIrq && (onchip[0x58008] & 0x40), 0x40, 0x4805E, 94, 0))
        return true;
    if (sw.ccTalkDev != 0) {
        const uint32_t imr32 = onchipLong(0x4800C);
        for (Mpu6FpgaUartChannel& ch : cc) {
            // A channel asks for service while it holds received bytes or has its transmit bit
            // set.
            if (ch.rx.empty() && !(ch.control & 0x40))
                continue;
            // The channel's vector is not fixed, so it is looked up in the running program: a
            // handler qualifies when the long at offset 0x16 is 0x1053B0 and its device record
            // names this channel's FPGA offset. This depends on the program's own memory layout.
            for (uint32_t v = 65; v <= 71; ++v) {
                const uint32_t handler = read32(m68k_cpu.vbr + 4 * v);
                if (handler == 0 || read32(handler + 0x16) != 0x1053B0)
                    continue;
                const uint32_t device = read32(handler + 0x10);
                const uint32_t base = device ? (read32(device + 0x498) & 0xFFFF) : 0;
                if (base != ch.base)
                    continue;
                // Each vector has a control byte at 0x48000 plus its number, and its mask bit is
                // the number less 64: vector 65 uses 0x48041 and bit 1.
                const uint32_t level = levelOf(onchip[0x48000 + v]);
                if (!(imr32 >> (v - 64) & 1) && level > mask && read16(handler) != 0) {
                    if (sw.irqLog)
                        traceInterrupt(3 + static_cast<int>(&ch - cc.data()), v, level, handler, device);
                    deliver(level, v, handler);
                    return true;
                }
                // The channel's vector has been found but cannot be taken now, so the search goes
                // on with the next channel.
                break;
            }
        }
    }
    if (pitFlagged_) {
        int best = -1;
        uint32_t bestLevel = 0;
        for (int n = 0; n < 4; ++n) {
            const uint32_t reg = kPitBase + kPitStride * static_cast<uint32_t>(n);
            // Needs both the expiry flag (4) and the interrupt enable (8).
            if ((onchip[reg + 1] & 0x0C) != 0x0C)
                continue;
            const uint32_t level = levelOf(onchip[0x4C06B + static_cast<uint32_t>(n)]);
            if (n == 1 && sw.pitDbg) [[unlikely]]
                tracePitEligible(onchip[0x4C06C], level);
            if (onchip[0x4C00A] >> (3 + n) & 1)
                continue;
            // The highest level wins, and on a tie the lower timer number, because the comparison
            // is strict. Timer n uses vector 171 + n.
            if (level > mask && level > bestLevel) {
                best = n;
                bestLevel = level;
            }
        }
        if (best >= 0) {
            const uint32_t vector = 171 + static_cast<uint32_t>(best);
            const uint32_t handler = read32(m68k_cpu.vbr + 4 * vector);
            if (sw.irqLog)
                traceInterrupt(5 + best, vector, bestLevel, handler, 0);
            deliver(bestLevel, vector, handler);
            return true;
        }
    }
    return false;
}

// ---- the step --------------------------------------------------------------------------------

void MPU6::reelService()
{
    // Refreshes the position sensors before the node's tick, so the tick works with where the
    // reels stand now. A reel is at its sensor in positions 0 to 2 and above 93. Its bit in the
    // node's opto byte, 0x08 for reel 0 up to 0x80 for reel 4, is 0 there and 1 elsewhere.
    for (int i = 0; i < 5; ++i) {
        const int p = reel.pos[static_cast<size_t>(i)];
        const auto bit = static_cast<uint8_t>(8u << i);
        const bool atOpto = p < 3 || p > 93;
        reelNode.reels[static_cast<size_t>(i)].opto = atOpto ? 1 : 0;
        if (atOpto) {
            reelNode.opto = static_cast<uint8_t>(reelNode.opto & ~bit);
            reelNode.last_opto |= bit;
        } else {
            reelNode.opto |= bit;
        }
    }
    reelNode.tick();
    // The node's tick decides the drive pattern, and only a changed pattern moves the reel model.
    for (int i = 0; i < 5; ++i) {
        const auto& ch = reelNode.reels[static_cast<size_t>(i)];
        if (ch.changed)
            reel.stepReel(ch.ramp, i);
    }
}

// Expects pc at the opcode and moves it past the instruction itself. It returns the cycles used,
// or 0 in one case: a MOVEC of a control register not listed here, which coldFireOp then hands to
// the core with pc unchanged.
uint32_t MPU6::coldFireStep(uint16_t op)
{
    auto& r = m68k_cpu;
    if (op == 0x4E7A || op == 0x4E7B) {
        const uint16_t ext = read16(r.pc + 2);
        uint32_t* copy = nullptr;
        bool known = true;
        switch (ext & 0xFFF) {
        case 0x002: copy = &cacr; break;
        case 0x004: copy = &acr0; break;
        case 0x005: copy = &acr1; break;
        case 0xC04: copy = &rambar0; break;
        case 0xC05: copy = &rambar1; break;
        case 0xC0F: copy = &mbar; break;
        // Accepted without a copy: reads give 0 and writes have no effect.
        case 0x008:
        case 0xC00:
        case 0xC01:
        case 0xC0E: break;
        default: known = false; break;
        }
        if (!known)
            return 0;
        // Bit 15 of the extension word picks data or address registers and bits 14-12 the number.
        // Opcode 4E7B with 0x1002 therefore copies D1 to cacr.
        uint32_t& reg = m68k_cpu_dar[ext >> 15][(ext >> 12) & 7];
        if (op == 0x4E7B) {
            if (copy)
                *copy = reg;
        } else {
            reg = copy ? *copy : 0;
        }
        r.pc += 4;
        return 4;
    }
    // These are skipped as two-byte instructions, since no cache is modelled.
    if ((op & 0xFF00) == 0xF400) {
        r.pc += 2;
        return 4;
    }
    if ((op & 0xFF00) == 0xFB00) {
        // Nothing is carried out, but the length must be right or the next fetch would land inside
        // the operand. 0xFB39 has an absolute long address and takes 2 + 4 = 6 bytes.
        uint32_t length = 2;
        if ((op & 0xFFC0) == 0xFBC0)
            length += 2;
        const uint32_t mode = (op >> 3) & 7, reg = op & 7;
        if (mode == 5 || mode == 6)
            length += 2;
        else if (mode == 7)
            length += reg == 1 ? 4 : reg < 4 ? 2 : 0;
        r.pc += length;
        return 4;
    }
    // Return from exception, the reverse of deliver. The stack pointer is moved past the 8-byte
    // frame before setSr, because restoring the status can switch to another stack.
    if (op == 0x4E73) {
        const uint32_t sp = r.ar[7];
        const uint32_t frame = read32(sp);
        const uint32_t pc = read32(sp + 4);
        r.ar[7] = sp + 8;
        setSr(frame & 0xFFFF);
        r.pc = pc;
        return 10;
    }
    // TRAP #n uses vector 32 + n and the same frame as an interrupt, with the return address after
    // the opcode. The interrupt mask stays as it was.
    if ((op & 0xFFF0) == 0x4E40) {
        const uint32_t vector = 32 + (op & 15u);
        const uint32_t target = read32(r.vbr + vector * 4);
        const uint16_t old = srImage();
        setSr((old & 0x5FFFu) | 0x2000u);
        const uint32_t sp = r.ar[7];
        write32(sp - 8, ((0x1000u | vector) << 18) | old);
        write32(sp - 4, r.pc + 2);
        r.ar[7] = sp - 8;
        r.pc = target;
        return 20;
    }
    // The A and F lines and what the core holds illegal.
    if (unhandled++ < kUnhandledReports)
        std::fprintf(stderr, "[MPU6] unhandled ColdFire op 0x%04x at PC=0x%08x (skipped)\n", op, r.pc);
    r.pc += 2;
    return 4;
}

void MPU6::installColdFireOps()
{
    // The core's own table, copied at its first reset: the ColdFire opcodes get the board's
    // handler, so that the core's one fetch serves both.
    for (uint32_t op = 0; op < 0x10000; ++op) {
        m68k_handler& h = opcode_table[op];
        // Makes a repeated reset harmless. Without it a second pass would save the board's handler
        // as the core's own MOVEC, and coldFireOp would call itself without end.
        if (h == &coldFireOp)
            continue;
        if (op == 0x4E7A || op == 0x4E7B || op == 0x4E73 || (op & 0xFFF0) == 0x4E40 || (op >> 12) == 0xA ||
            (op >> 12) == 0xF || h == &m68kIllegal) {
            // Saved before being replaced, at index 0 for 0x4E7A and 1 for 0x4E7B, matching the
            // lookup in coldFireOp.
            if (op == 0x4E7A || op == 0x4E7B)
                coreMovec_[op & 1] = h;
            h = &coldFireOp;
        }
    }
}

void MPU6::coldFireOp(mc68000& core)
{
    auto& b = static_cast<MPU6&>(core);
    auto& r = b.m68k_cpu;
    const auto op = static_cast<uint16_t>(r.ir);
    r.pc = r.ppc; // the ColdFire handling starts at the opcode
    if (const uint32_t cycles = b.coldFireStep(op)) {
        b.num_clks += cycles; // after the cycles of an exception the core took before
        return;
    }
    // A MOVEC of a control register the board keeps no copy of: the core's own.
    r.pc += 2;
    // The core's handler expects pc behind the opcode, which the line before restores.
    b.coreMovec_[op & 1](core);
}

// One step is either an interrupt entry or one instruction. Devices advance first, so a timer that
// expires now can interrupt before the next instruction runs.
[[gnu::always_inline]] inline uint32_t MPU6::stepMachine()
{
    if (++reelTick >= reelPeriod_) [[unlikely]] {
        reelTick = 0;
        reelService();
    }
    // Raised before countPits, which compares planned expiries with the new number.
    ++stepNo_;
    if (pitEager_ || stepNo_ >= nextPit_) [[unlikely]]
        countPits();
    // A quick filter: the bits are joined without branches, and the full search runs only if some
    // source could be active. A new interrupt source has to be added here, or takeInterrupt will
    // not be called for it.
    if (pitFlagged_ | uartIrqMasks_ | i2cIrq | sw.ccTalkDev) {
        if (takeInterrupt()) {
            num_clks = kInterruptCycles;
            addCycles(kInterruptCycles);
            return kInterruptCycles;
        }
    }
    if (sw.probes()) [[unlikely]] {
        // Read as a peek so that tracing does not show up in the bus watch.
        const uint16_t op = peek16(m68k_cpu.pc);
        traceStep(op);
        // A probe that halts the machine stops it before this instruction, and the step counts no
        // cycles.
        if (runProbes(op))
            return 0;
    }
    // The core fetches the opcode; the ColdFire ones reach coldFireOp through its table.
    const uint32_t cycles = mc68000::execute();
    addCycles(cycles);
    return cycles;
}

// The usual path needs one state test. The breakpoint is compared after the step, so the machine
// stops with pc on the instruction and before running it; a state set during the step is kept.
uint32_t MPU6::execute()
{
    TSystem* d = parent;
    if (!d || d->state != 0) [[unlikely]]
        return executeHeld();
    const uint32_t cycles = stepMachine();
    if (m68k_cpu.pc == d->bp && d->state == 0) [[unlikely]]
        d->state = 4;
    return cycles;
}

// Handles whatever is not plain running. A board without a driver simply steps. State 1 runs one
// step and then stops, 5 resets and resumes, 6 resumes from the next call, and other states do
// nothing and report 0 cycles.
uint32_t MPU6::executeHeld()
{
    if (!parent)
        return stepMachine();
    TSystem& d = *parent;
    switch (d.state) {
    case 1: {
        const uint32_t cycles = stepMachine();
        // Keeps a state that the step itself may have set.
        if (d.state == 1)
            d.state = 10;
        return cycles;
    }
    case 5:
        parent->hard_reset();
        d.state = 0;
        return 0;
    case 6: d.state = 0; return 0;
    default: return 0; // stopped by a watch, a breakpoint, a probe or the debugger
    }
}

// ---- probes ----------------------------------------------------------------------------------

void MPU6::halt(const std::string& reason)
{
    // Keeps the reason for the host and puts the driver in a stopped state, in which executeHeld
    // runs nothing more.
    haltReason = reason;
    std::fprintf(stderr, "%s\n", reason.c_str());
    if (parent)
        parent->state = 10;
}

// Runs before the instruction at pc and returns true when it has halted the machine. Several
// probes change registers or memory, so the instruction then works with the changed values.
bool MPU6::runProbes(uint16_t op)
{
    auto& r = m68k_cpu;
    const uint32_t pc = r.pc;
    if (traceLeft_ > 0) {
        --traceLeft_;
        std::fprintf(stderr, "%08x %04x\n", pc, op);
    }
    if (sw.forceVer && pc == 0x112EBA) {
        // Applied each time the program passes here; the counter below limits only the log lines.
        r.dr[0] = *sw.forceVer;
        if (forceVerLeft_ > 0 && forceVerLeft_--)
            std::fprintf(stderr, "[FORCEVER] BCOS version d0 -> %04x at 0x112eba\n", *sw.forceVer);
    }
    if (sw.fpgaUartSkip && pc == 0x1056FA) {
        r.dr[0] = r.dr[3] = 0;
        if (skipLeft_ > 0 && skipLeft_--)
            std::fprintf(stderr, "[FPGAUART] SKIP: asserting self-test PASS (provisional bring-up)\n");
    }
    if (sw.forceNprm && (pc == 0x104048 || pc == 0x1024E2) && peek32(0x800065C8) != 0x4E50524D) {
        write(0x800065C8, 4, 0x4E50524D);
        if (nprmLeft_ > 0 && nprmLeft_--)
            std::fprintf(stderr, "[FORCENPRM] forced [65c8]=NPRM at pc=%08x\n", pc);
    }
    if (sw.bp && pc == *sw.bp && bpLeft_ > 0) {
        // Hits are numbered from 0: with a count of 8 the first gives 8 - 8. The program is not
        // stopped, and after the last hit the breakpoint falls silent.
        const int hit = sw.bpCount - bpLeft_--;
        std::fprintf(
            stderr,
            "[BP %08x #%d] a0=%08x a1=%08x a2=%08x a3=%08x d0=%08x d1=%08x d2=%08x d3=%08x  [a1+c]=%08x\n",
            pc, hit, r.ar[0], r.ar[1], r.ar[2], r.ar[3], r.dr[0], r.dr[1], r.dr[2], r.dr[3],
            peek32(r.ar[1] + 0xC));
    }
    if (sw.dumpAt && static_cast<int64_t>(stepNo_) == *sw.dumpAt) {
        const std::string& path = sw.ramDump;
        // Writes the 16 MB the program can address, then the two smaller memories beside it. The
        // first failure ends the chain, and the machine halts either way.
        const bool ok = vorn::writeFileAtomic(path, sdram.data(), 0x1000000) &&
                        vorn::writeFileAtomic(path + ".ext20", sram.data(), kSramSize) &&
                        vorn::writeFileAtomic(path + ".ext10", batteryRam.data(), kBatteryRamSize);
        char text[600];
        if (ok)
            std::snprintf(text, sizeof text, "[MPU6] RAM dumped (%d MB) to %s at instr %lld; halted", 16,
                          path.c_str(), static_cast<long long>(stepNo_));
        else
            std::snprintf(text, sizeof text, "[MPU6] RAM dump to %s failed at instr %lld; halted",
                          path.c_str(), static_cast<long long>(stepNo_));
        halt(text);
        return true;
    }
    // The signed comparison leaves out SDRAM pointers, which are negative from 0x80000000 up, so
    // it catches a3 only when it has run past the end of flash.
    if (sw.catchRunaway && pc >= 0x111D3E && pc <= 0x111D7A && static_cast<int32_t>(r.ar[3]) > 0x700000) {
        char word[48];
        std::snprintf(word, sizeof word, "[CATCH] runaway @pc=%08x a3=%08x\n  D:", pc, r.ar[3]);
        std::string text = word;
        for (const uint32_t v : r.dr) {
            std::snprintf(word, sizeof word, " %08x", v);
            text += word;
        }
        text += "\n  A:";
        for (const uint32_t v : r.ar) {
            std::snprintf(word, sizeof word, " %08x", v);
            text += word;
        }
        text += "\n  stack:";
        // Longs may lie on any even address, so the stack is scanned in steps of two, and only
        // values within 0x101000-0x68FFFF, possible flash addresses, are printed with their
        // offset.
        for (uint32_t off = 0; off < 384; off += 2) {
            const uint32_t v = peek32(r.ar[7] + off);
            if (v >= 0x101000 && v <= 0x68FFFF) {
                std::snprintf(word, sizeof word, " [%x]%06x", off, v);
                text += word;
            }
        }
        text += "\n[CATCH] halted";
        halt(text);
        return true;
    }
    return false;
}

// ---- the driver ------------------------------------------------------------------------------

TMPU6::TMPU6(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList,
             const MachineGlobals& table)
    : TSystem(fileStem, basePath, romList), MachineEnv(table), board(table)
{
    board_type = 16;
    Suspended = false;
    // The board reports cycles and stops through this pointer; without it, it would run on
    // regardless of the driver's state.
    board.parent = this;
    currentDriver() = this;
}

// Joins the files in list order into one image with no gaps, padded with 0xFF like erased flash. A
// file that cannot be opened takes up no space, so the next one starts where it would have begun.
// Problems are collected and loading goes on.
uint32_t TMPU6::loadRomFiles(const std::vector<std::string>& files)
{
    Mpu6Memory& image = board.flash;
    std::fill(image.begin(), image.end(), uint8_t{0xFF});
    size_t total = 0;
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            loadProblems.push_back("cannot open ROM file " + file);
            continue;
        }
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        const size_t room = image.size() - total;
        if (bytes.size() > room)
            loadProblems.push_back("ROM file " + file + " runs past the 6 MB flash image; cut at 6 MB");
        // Cuts a file to the space left, so the copy cannot run past the image.
        const size_t take = std::min(bytes.size(), room);
        std::copy_n(bytes.begin(), take, image.begin() + total);
        total += take;
    }
    board.romLength = static_cast<uint32_t>(total);
    return board.romLength;
}

// Reads the files as raw binary. A missing list counts as empty and leaves the image all 0xFF. The
// two longs logged are the initial stack pointer and program counter the CPU takes at reset.
void TMPU6::load_intelhex()
{
    loadProblems.clear();
    const uint32_t total = loadRomFiles(ROMList ? *ROMList : std::vector<std::string>{});
    for (const std::string& problem : loadProblems)
        std::fprintf(stderr, "[MPU6] %s\n", problem.c_str());
    std::fprintf(stderr, "[MPU6] loaded ROM: %u bytes; reset vec SSP=%08x PC=%08x\n", total, board.peek32(0),
                 board.peek32(4));
}

// The board's registers are cleared before the core resets, and the ColdFire handlers go in
// afterwards, because the opcode table they replace is filled by the core's first reset. Setting
// state to 0 also ends any earlier halt.
void TMPU6::hard_reset()
{
    MPU6& b = board;
    b.resetBoard();
    b.resetCpuMode = mc68000::kModelCpu32;
    b.reset();
    b.setCpuType(mc68000::kModelCpu32);
    b.installColdFireOps();
    state = 0;
    std::fprintf(stderr, "[MPU6] hard_reset done; PC=0x%08x SP=0x%08x\n", b.m68k_cpu.pc, b.m68k_cpu.ar[7]);
}

int TMPU6::disassemble(uint32_t address, char* text, int size)
{
    std::string line;
    const uint32_t n = board.disassemble(address, line);
    // Cuts the text to the caller's buffer and closes it with a zero; a null buffer still gets the
    // return value.
    if (text && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", line.c_str());
    return static_cast<int>(n);
}

// The two memories are cleared differently on purpose: no pointer to the SDRAM is handed to the
// host, so its block may be replaced, whereas the battery RAM must stay at the address
// configureMpu6 gave out.
void TMPU6::clearNvram()
{
    // The battery-backed RAM is the machine's RAM file: clearing the NVRAM clears it too.
    board.sdram.zero();
    std::fill(board.batteryRam.begin(), board.batteryRam.end(), uint8_t{0}); // the host holds this buffer
}

// The callbacks keep a plain pointer to the driver, so the driver must outlive the wiring returned
// here.
BoardWiring configureMpu6(TMPU6& driver)
{
    BoardWiring w;
    MPU6& b = driver.board;
    TMPU6* d = &driver;
    w.run.clockRate = TMPU6::kClock;
    w.run.step = [d] { d->step(); };
    // The difference is taken before the comparison so that a wrapped cycle counter still works:
    // from 0xFFFFFFF0 to 0x10 counts as 0x20. The last step may overshoot the budget. A stopped
    // machine adds no cycles, so without the state test the loop would not end.
    w.run.batch = [d](uint32_t start, int32_t cycles, int32_t& steps) {
        while (static_cast<int32_t>(d->Total_cycles - start) < cycles) {
            d->step();
            ++steps;
            if (d->state != 0)
                break;
        }
    };
    // The host's reset runs this before hard_reset.
    w.run.reset = [d] { d->board.resetReels(); };
    // Returns -1 outside the display. The top bit of each cell is not part of the character and is
    // masked off.
    w.displays.alphaChar = [d](int position) -> int {
        if (position < 0 || position >= alpha::kCells)
            return -1;
        return d->board.display[0].chs[static_cast<size_t>(position)] & 0x7F;
    };
    w.reels.position = [d](int n) {
        return n >= 0 && n < reels::kReels ? static_cast<int>(d->board.reel.reelpos[static_cast<size_t>(n)])
                                           : 0;
    };
    w.reels.steps = [](int n) { return n >= 0 && n < 5 ? reels::kSteps : 0; };
    // Unlike position, an invalid reel gives -1 here, so it can be told apart from a reel standing
    // at 0.
    w.reels.drawPosition = [d](int n) {
        return n >= 0 && n < 5 ? static_cast<int>(d->board.reel.reelpos[static_cast<size_t>(n)]) : -1;
    };
    w.outputs.triacPort = &b.output;
    // The host keeps this address, so the battery RAM block must not be replaced while the wiring
    // is in use.
    w.persistence.nvram = b.batteryRam.data();
    w.persistence.nvramLength = static_cast<int32_t>(MPU6::kBatteryRamSize);
    return w;
}
