// The 68340 processor: module window, chip-select decode, CPU32 opcode table and the per-instruction
// module clocks.
#include "cpu/mc68340.h"

#include "base/xtrace.h"

#include <cstdio>

namespace {

// Window offsets of the modules.
constexpr uint32_t kSimEnd = 0x060;
// Offsets are relative to mbar and the end values are exclusive. The sizes fix the image indexes
// used below: 0x80 timer bytes give 127 - n, 0x40 DMA bytes give 63 - n.
constexpr uint32_t kTimerBase = 0x600, kTimerEnd = 0x680;
constexpr uint32_t kSerialBase = 0x700, kSerialEnd = 0x722;
constexpr uint32_t kDmaBase = 0x780, kDmaEnd = 0x7C0;

// The plain MOVEC handlers of the shared table, which the CPU32 wrappers call.
m68k_handler g_movecRead = nullptr;
// Both pointers are shared by all processors and stay null until patchOpcodeTable() has run, so
// the wrappers must not be called before that.
m68k_handler g_movecWrite = nullptr;

// These counters limit log output across all instances. Relaxed order is enough because no other
// data is published through them.
std::atomic<uint32_t> g_csLogCount{0};
std::atomic<uint32_t> g_iplCount{0};
std::atomic<uint32_t> g_serRaiseCount{0};

M68340BarbusTrace g_barbusTrace;

} // namespace

const M68340BarbusTrace& m68340BarbusTrace()
{
    // The reference is to the live record, which serialByteWrite() overwrites at each traced
    // write; copy it to keep one state.
    return g_barbusTrace;
}

mc68340::mc68340()
{
    // The modules keep raw pointers to this object, so a copy of the processor would have modules
    // that still point at the source.
    resetCpuMode = kModelCpu32;
    sim40.parent = this;
    dma.parent = this;
}

mc68340::~mc68340() = default;

void mc68340::reset()
{
    mbar = 0;
    mbar_valid = false;
    amask = 0;
    sim40.reset();
    // The argument false marks a full reset; execute() passes true when it carries out a pending
    // RESET instruction.
    timer.reset(false);
    serial.reset(false);
    dma.reset(false);
    // The mask has bits 15-13, 10-8 and 4-0 set, the status register bits a CPU32 has. Bit 12, the
    // 68020's master state, is left out.
    sr_implemented_override = 0xE71F;
    mc68000::reset();
    // The table needs patching once per object, so later resets skip the walk over 65,536 opcodes.
    if (!cpu32TableBuilt) {
        patchOpcodeTable();
        cpu32TableBuilt = true;
    }
}

void mc68340::patchOpcodeTable()
{
    // The MOVEC handlers come from the shared table and not from opcode_table: once patched, that
    // one holds the wrappers, which would then call themselves without end.
    const auto& shared = m68kSharedOpcodeTable();
    g_movecRead = shared[0x4E7A];
    g_movecWrite = shared[0x4E7B];
    for (uint32_t op = 0; op < 0x10000; ++op) {
        const bool bitField = (op & 0xF8C0) == 0xE8C0;
        // Bits 10-9 must not both be zero, because 0x08C0 is BSET with an immediate bit number,
        // which the CPU32 has. The CAS forms start at 0x0AC0, 0x0CC0 and 0x0EC0.
        const bool cas = (op & 0xF9C0) == 0x08C0 && (op & 0x0600) != 0;
        const bool callm = (op & 0xFFC0) == 0x06C0;
        // The mask ignores both register fields and the bit that picks register or memory form, so
        // each test covers 16 opcodes for each of the eight destination registers.
        const bool packUnpk = (op & 0xF1F0) == 0x8140 || (op & 0xF1F0) == 0x8180;
        if (bitField || cas || callm || packUnpk)
            opcode_table[op] = &m68kIllegal;
        else if ((op & 0xF000) == 0xF000)
            opcode_table[op] = &m68kLine1111;
    }
    for (uint32_t op = 0xF800; op <= 0xF83F; ++op)
        opcode_table[op] = &mc68340::lpstopTbl;
    opcode_table[0x4E7A] = &mc68340::movecRead;
    opcode_table[0x4E7B] = &mc68340::movecWrite;
}

namespace {
// The CPU32 has only SFC, DFC, USP and VBR; anything else is illegal with PC still at the
// extension word.
bool cpu32ControlAllowed(mc68000& c)
{
    // In user mode the register number is not judged here, so the shared handler gets the
    // instruction first and an illegal-instruction exception does not pre-empt it.
    if (!c.m68k_cpu.s_flag)
        return true;
    // The low 12 bits name the control register and the top four the general one: 0x9801 is VBR
    // with A1 and passes, while 0x0002, the 68020's CACR, is refused.
    const uint32_t code = c.read16(c.m68k_cpu.pc) & 0xFFF;
    return code == 0x000 || code == 0x001 || code == 0x800 || code == 0x801;
}
} // namespace

void mc68340::movecRead(mc68000& c)
{
    if (!cpu32ControlAllowed(c))
        return m68kIllegal(c);
    g_movecRead(c);
}

void mc68340::movecWrite(mc68000& c)
{
    if (!cpu32ControlAllowed(c))
        return m68kIllegal(c);
    g_movecWrite(c);
}

void mc68340::lpstopTbl(mc68000& c)
{
    m68kLpstopTbl(c);
}

// ---- chip selects ----------------------------------------------------------------------------------------

void mc68340::logChipSelect(uint32_t address, uint32_t cs) const
{
    const auto& s = sim40;
    // The range test comes first so that other addresses do not use up the 16 lines.
    if (address >= 0x01000000 && address <= 0x02FFFFFF &&
        g_csLogCount.fetch_add(1, std::memory_order_relaxed) < 16)
        std::fprintf(stderr,
                     "[CS] a=%08x -> cs%u | cs0=%08x/%08x cs1=%08x/%08x cs2=%08x/%08x cs3=%08x/%08x\n",
                     address, cs, s.cs0baaddr, s.cs0amaddr, s.cs1baaddr, s.cs1amaddr, s.cs2baaddr,
                     s.cs2amaddr, s.cs3baaddr, s.cs3amaddr);
}

// ---- the on-chip window ----------------------------------------------------------------------------------

uint32_t mc68340::windowRead(uint32_t offset, int size)
{
    // Accesses that do not lie wholly inside one module read 0: nothing runs past an image.
    const uint32_t last = offset + static_cast<uint32_t>(size) - 1;
    if (last < kSimEnd) {
        // The images are stored in reverse, so i is the index of the access's first byte: offset
        // 0x22 becomes 73. The timer and DMA cases first subtract their module's base.
        const uint32_t i = 95 - offset;
        return size == 1 ? sim40.readRegister(i) : size == 2 ? sim40.readWord(i) : sim40.readLong(i);
    }
    if (offset >= kTimerBase && last < kTimerEnd) {
        const uint32_t i = 127 - (offset - kTimerBase);
        return size == 1 ? timer.readByte(i) : size == 2 ? timer.readWord(i) : timer.readLong(i);
    }
    // Serial registers are reached by bytes; a wider read gives 0 and does not call
    // readRegister(), so it has no effect on the module.
    if (offset >= kSerialBase && last < kSerialEnd)
        return size == 1 ? serial.readRegister(offset - kSerialBase) : 0;
    if (offset >= kDmaBase && last < kDmaEnd) {
        const uint32_t i = 63 - (offset - kDmaBase);
        return size == 1 ? dma.readByte(i) : size == 2 ? dma.readWord(i) : dma.readLong(i);
    }
    return 0;
}

void mc68340::windowWrite(uint32_t offset, int size, uint32_t value)
{
    const uint32_t last = offset + static_cast<uint32_t>(size) - 1;
    // The ranges mirror windowRead(). A long at 0x5E ends at 0x61, lies in no single module and is
    // dropped whole.
    if (last < kSimEnd) {
        const uint32_t i = 95 - offset;
        if (size == 1)
            sim40.writeByte(i, static_cast<uint8_t>(value));
        else if (size == 2)
            sim40.writeWord(i, static_cast<uint16_t>(value));
        else
            sim40.writeLong(i, value);
    } else if (offset >= kTimerBase && last < kTimerEnd) {
        const uint32_t i = 127 - (offset - kTimerBase);
        if (size == 1)
            timer.writeByte(i, static_cast<uint8_t>(value));
        else if (size == 2)
            timer.writeWord(i, static_cast<uint16_t>(value));
        else
            timer.writeLong(i, value);
    } else if (offset >= kSerialBase && last < kSerialEnd) {
        if (size == 1)
            serialByteWrite(offset, static_cast<uint8_t>(value));
    } else if (offset >= kDmaBase && last < kDmaEnd) {
        const uint32_t i = 63 - (offset - kDmaBase);
        if (size == 1)
            dma.writeByte(i, static_cast<uint8_t>(value));
        else if (size == 2)
            dma.writeWord(i, static_cast<uint16_t>(value));
        else
            dma.writeLong(i, value);
    }
}

void mc68340::serialByteWrite(uint32_t offset, uint8_t value)
{
    if ((offset == 0x713 || offset == 0x71B) && m68340Switches().txLog) [[unlikely]]
        std::fprintf(stderr, "[TX] %02x -> %x @ pc %06x sra %02x\n", value, offset, m68k_cpu.ppc, serial.sra);
    if (offset == 0x713 && xtraceEnabled(kXtBarbus)) [[unlikely]] {
        // Records the writing instruction and the eight longs from the stack pointer up to A7 +
        // 28. Reading through the bus directly leaves m68k_cpu.fc alone and bypasses the on-chip
        // window.
        g_barbusTrace.pc = m68k_cpu.ppc;
        for (uint32_t k = 0; k < 8; ++k) {
            const uint32_t a = m68k_cpu.ar[7] + 4 * k;
            g_barbusTrace.stack[k] = busReadData32(a, chipSelect(a, 0));
        }
        ++g_barbusTrace.writes;
    }
    // The write comes last, so the logged sra is the status from before this character was
    // accepted.
    serial.writeRegister(offset - kSerialBase, value);
}

uint8_t mc68340::peekWindow(uint32_t offset) const
{
    // Goes through const accessors, so inspecting memory does not advance or acknowledge anything
    // in a module.
    if (offset < kSimEnd)
        return sim40.reg8(offset);
    if (offset >= kTimerBase && offset < kTimerEnd)
        return timer.readByte(127 - (offset - kTimerBase));
    if (offset >= kSerialBase && offset < kSerialEnd)
        return serial.peekRegister(offset - kSerialBase);
    if (offset >= kDmaBase && offset < kDmaEnd)
        return dma.readByte(63 - (offset - kDmaBase));
    return 0;
}

uint8_t mc68340::peek8(uint32_t address)
{
    // Looks with function code 5, supervisor data, whatever mode the program is in, and does not
    // store it in m68k_cpu.fc.
    if (inWindow(address, 5))
        return peekWindow(address - mbar);
    return busReadData8(address, chipSelect(address, 5));
}

// ---- accessors
// ---------------------------------------------------------------------------------------------

uint8_t mc68340::read8(uint32_t address)
{
    const uint32_t fc = dataFc();
    m68k_cpu.fc = fc;
    // The function code takes part in the window test, so the same address can reach a module in
    // one mode and the external bus in another. All six accessors share this pattern.
    if (inWindow(address, fc))
        return static_cast<uint8_t>(windowRead(address - mbar, 1));
    return busReadData8(address, chipSelect(address, fc));
}

uint16_t mc68340::read16(uint32_t address)
{
    const uint32_t fc = dataFc();
    m68k_cpu.fc = fc;
    if (inWindow(address, fc))
        return static_cast<uint16_t>(windowRead(address - mbar, 2));
    return busReadData16(address, chipSelect(address, fc));
}

uint32_t mc68340::read32(uint32_t address)
{
    const uint32_t fc = dataFc();
    m68k_cpu.fc = fc;
    if (inWindow(address, fc))
        return windowRead(address - mbar, 4);
    return busReadData32(address, chipSelect(address, fc));
}

void mc68340::write8(uint32_t address, uint8_t value)
{
    const uint32_t fc = dataFc();
    m68k_cpu.fc = fc;
    if (inWindow(address, fc))
        return windowWrite(address - mbar, 1, value);
    busWrite8(address, value, chipSelect(address, fc));
}

void mc68340::write16(uint32_t address, uint16_t value)
{
    const uint32_t fc = dataFc();
    m68k_cpu.fc = fc;
    if (inWindow(address, fc))
        return windowWrite(address - mbar, 2, value);
    busWrite16(address, value, chipSelect(address, fc));
}

void mc68340::write32(uint32_t address, uint32_t value)
{
    const uint32_t fc = dataFc();
    m68k_cpu.fc = fc;
    if (inWindow(address, fc))
        return windowWrite(address - mbar, 4, value);
    busWrite32(address, value, chipSelect(address, fc));
}

void mc68340::writeNoFc32(uint32_t address, uint32_t functionCode, uint32_t value)
{
    // The module base register lives in CPU space and cannot be read back.
    if (address == kMbarAddress && m68k_cpu.dfc == 7) {
        // Bit 0 is the valid flag and bits 9-1 go to amask, with bit 9 also filling its bits 15-8.
        // 0x00FFF201 gives a valid window at 0x00FFF000 and an amask of 0xFF00. The store ends
        // here and is not passed to the base class.
        mbar = value & 0xFFFFF000;
        mbar_valid = (value & 1) != 0;
        amask = (value >> 1) & 0x1FF;
        if (value & 0x200)
            amask |= 0xFF00;
        return;
    }
    m68kIntegrated::writeNoFc32(address, functionCode, value);
}

// ---- the instruction cycle --------------------------------------------------------------------------------

uint32_t mc68340::execute()
{
    const uint32_t n = mc68000::execute();
    // The shortcut for an instruction that leaves nothing to clock or raise. The two log switches
    // force the long path, because their work has to happen on every instruction.
    if (modulesQuiet() && !resetInstrPending) [[likely]] {
        serial.messageA = serial.messageB = false;
        const auto& sw = m68340Switches();
        if (!sw.tglLog && !sw.iplLog)
            return n;
    }
    if (resetInstrPending) [[unlikely]] {
        // Carried out after the RESET instruction has finished and before the clocks. The window
        // base is kept, and of sim40 just the pending interrupt and the byte at offset 7 change,
        // so the program can go on running from its chip selects.
        serial.reset(true);
        dma.reset(true);
        timer.reset(true);
        sim40.interrupt = false;
        m68340img::put8(sim40.sim40, 95 - 7, 0x02);
        resetInstrPending = 0;
    }
    const auto& sw = m68340Switches();
    // Idle modules cost a test each; their clocks run only when they have something to count.
    if (timer.anyOn() || sw.tglLog) [[unlikely]]
        timer.clock(n);
    if (sw.iplLog) [[unlikely]] {
        // Prints once per 0x40000 instructions, first at the 262,144th.
        if (((g_iplCount.fetch_add(1, std::memory_order_relaxed) + 1) & 0x3FFFF) == 0)
            std::fprintf(
                stderr,
                "[IPL] mask=%u | t0 sr=%04x ir=%04x | t1 sr=%04x ir=%04x | pit int=%d picr=%04x | dma0 "
                "csr=%02x ccr=%04x intr=%04x\n",
                m68k_cpu.int_mask, timer.reg(0, timer_module::kSr), timer.reg(0, timer_module::kIr),
                timer.reg(1, timer_module::kSr), timer.reg(1, timer_module::kIr), sim40.interrupt ? 1 : 0,
                sim40.reg16(0x22), dma.reg8(0, dma_module::kCsr), dma.reg16(0, dma_module::kCcr),
                dma.reg16(0, dma_module::kIntr));
    }
    for (int t = 0; t < 2; ++t) {
        // Tested outside the clock guard, so a timer that has stopped with its request still set
        // keeps interrupting. An IR of 0x0640 means level 6, vector 0x40.
        if (timer.irqBit(t)) [[unlikely]] {
            const uint16_t ir = timer.reg(t, timer_module::kIr);
            raiseInterrupt((ir >> 8) & 7, ir & 0xFF);
        }
    }
    if (sim40.counting()) [[unlikely]]
        sim40.clock(n);
    if (sim40.interrupt) [[unlikely]] {
        const uint16_t picr = sim40.reg16(0x22);
        // The result of raiseInterrupt() decides whether the request stays pending: true brings it
        // back after the next instruction, false drops it.
        sim40.interrupt = raiseInterrupt((picr >> 8) & 7, picr & 0xFF);
    }
    if (!dma.idle()) [[unlikely]]
        dma.clock(n);
    // The switch silences the requests alone; the channels have already been clocked above.
    if (!sw.noDmaIrq) {
        for (int ch = 0; ch < 2; ++ch) {
            // A channel interrupts when its status bit 0x40 and its enable bit 0x4000 are both
            // set, and does so after each instruction until one of them clears.
            if ((dma.reg8(ch, dma_module::kCsr) & 0x40) && (dma.reg16(ch, dma_module::kCcr) & 0x4000))
                [[unlikely]] {
                const uint16_t intr = dma.reg16(ch, dma_module::kIntr);
                raiseInterrupt((intr >> 8) & 7, intr & 0xFF);
            }
        }
    }
    if (serial.busy()) [[unlikely]]
        serial.clock(n);
    else
        serial.messageA = serial.messageB = false;
    // Kept apart from busy(), so a port with nothing left to clock still raises for a status bit
    // that is enabled and not yet cleared.
    if (serial.isr & serial.ier) [[unlikely]] {
        if (sw.serLog) [[unlikely]] {
            const uint32_t k = g_serRaiseCount.fetch_add(1, std::memory_order_relaxed) + 1;
            // Logs the first seven requests, then each 1,048,576th, since a request left pending
            // repeats with every instruction.
            if (k <= 7 || k % 1048576 == 0)
                std::fprintf(
                    stderr, "[SERraise #%u] isr=%02x ier=%02x and=%02x mr2a=%02x mr1a=%02x cra=%02x\n", k,
                    serial.isr, serial.ier, serial.isr & serial.ier, serial.mr2a, serial.mr1a, serial.cra);
            if (k <= 3)
                std::fprintf(stderr, "   serial ilr(level)=%u ivr(vector)=%02x\n", serial.ilr, serial.ivr);
        }
        raiseInterrupt(serial.ilr, serial.ivr);
    }
    return n;
}
