// The MCF5206e core object: reset, the step, exceptions and interrupts, MOVEC, the address decode,
// the register window and the page caches of batch mode.
#include "cpu/mcf5206e.h"

#include <cstdio>
#include <cstring>

namespace {

// Exception cycles by vector number.
constexpr std::array<uint8_t, 256> kVectorCycles = [] {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        // Vectors from 48 up match no branch below and keep these 4 cycles.
        uint8_t c = 4;
        // The bounds rise, so each branch sees just what the earlier ones left: v <= 9 means 7 to
        // 9 here. Reordering the chain changes the table.
        if (v <= 1)
            c = 32;
        else if (v <= 3)
            c = 50;
        else if (v == 4)
            c = 34;
        else if (v == 5)
            c = 38;
        else if (v == 6)
            c = 40;
        else if (v <= 9)
            c = 34;
        else if (v <= 14)
            c = 4;
        else if (v == 15)
            c = 44;
        else if (v <= 23)
            c = 4;
        else if (v <= 31)
            c = 44;
        else if (v <= 47)
            c = 15;
        t[static_cast<size_t>(v)] = c;
    }
    return t;
}();

// Indexed by the current interrupt mask; bit n is set when level n gets through. Mask 3 gives 240,
// levels 4 to 7. Masks 6 and 7 both give 128, so level 7 is accepted even at mask 7, and level 0
// is accepted at no mask.
constexpr uint8_t kAccept[8] = {254, 252, 248, 240, 224, 192, 128, 128};

} // namespace

// Wires the modules to the core through callbacks that capture this, so they hold the address of
// this very object and are valid only while it stays there.
mcf5206e::mcf5206e()
{
    m68k_cpu = {};
    num_clks = 0;
    timer.setReg16(1, 0x04, 0xFFFF);
    timer.setReg16(2, 0x04, 0xFFFF);
    // Only the pointer is set here. The table itself is copied by the first reset(), so the source
    // can still be replaced between construction and that reset.
    opcodeTableSource = &coldFireSharedOpcodeTable();
    sim.currentPc = [this] { return m68k_cpu.pc; };
    mbus.addressPhase = [this](uint8_t a, uint8_t rw, bool& ack) { mbusAddressByte(a, rw, ack); };
    mbus.start = [this] { mbusStart(); };
    mbus.stop = [this](uint8_t a, uint8_t rw) { mbusStop(a, rw); };
    mbus.dataWritten = [this](uint8_t a, uint8_t i, uint8_t d) { mbusWriteData(a, i, d); };
    mbus.dataRead = [this](uint8_t a, uint8_t i, uint8_t& d) { mbusReadData(a, i, d); };
}

// ---- reset ---------------------------------------------------------------------------------------------

void mcf5206e::reset()
{
    // Cached pages carry host pointers and wait states from the old decode, which the lines below
    // replace.
    flushPageCache();
    // SIM
    auto& s = sim.regs;
    s[0x03] = 0xC0;
    // Goes to offsets 0x14 to 0x20. Read with the level field of requestModuleInterrupt, (icr >>
    // 2) & 7, the first eight give levels 1 to 7 and 7 again, and the 0x80 entries give level 0.
    const uint8_t icr[] = {0x04, 0x08, 0x0C, 0x10, 0x14, 0x18, 0x1C, 0x1C, 0x80, 0x80, 0x80, 0, 0};
    for (int i = 0; i < 13; ++i)
        s[static_cast<size_t>(0x14 + i)] = icr[i];
    // Together with the next byte this is the mask 0x3FFE, as cyclesUntilModuleEvent assembles it:
    // bits 1 to 13 are set, so the timer, UART and M-Bus sources it tests start out masked.
    s[0x36] = 0x3F;
    s[0x37] = 0xFE;
    s[0x3A] = s[0x3B] = 0;
    s[0x40] = 0x80;
    s[0x41] = 0;
    s[0x42] = 0x0F;
    s[0xCA] = 0;
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(0x64 + i)] = s[static_cast<size_t>(0x68 + i)] = 0;
    // While this is 0, chipSelect sends every address outside the SRAM to chip select 0, which is
    // how the reset vectors at 0 and 4 are reached.
    sim.csProgrammed = 0;
    sim.cs[0].ws = 15;
    sim.cs[0].base = 0;
    sim.cs[0].mask = 0xFFFF0000;
    // Base and mask of these selects keep their old values; a clear en is enough to stop them from
    // matching.
    for (int i = 1; i < 8; ++i)
        sim.cs[static_cast<size_t>(i)].ws = sim.cs[static_cast<size_t>(i)].en = 0;
    sim.sramWait = 1;
    // Must follow the chip-select changes and precede resetCore, whose vector reads would
    // otherwise use decodes remembered from before the reset.
    sim.refillLookup();
    timer.resetState();
    uart.resetState();
    mbus.resetState();
    // With the SRAM and, below, the register window switched off, the vector reads in resetCore go
    // to the board and not to on-chip addresses.
    rambarValid = 0;
    icache.enabled = 0;
    mbarValid = 0;
    dw180598 = 0x7F010;
    icache.lastTag = icache.lastIdx = 0;
    // The copy is made once per object, so later resets keep the table as it is, including entries
    // changed since.
    if (!cfTableBuilt) {
        opcode_table = *opcodeTableSource;
        opcodeTableBuilt = 1;
        cfTableBuilt = 1;
    }
    // Comes last because it reads the stack pointer and the program counter through the address
    // decode set up above.
    resetCore(kModel5206e);
}

// Rebuilds what is derived rather than state: the opcode table, when the loaded flags say one had
// been built but this object has none, and the decode and page caches, whose contents belong to
// the state before the load.
void mcf5206e::afterStateLoad()
{
    if (cfTableBuilt && !opcodeTableBuilt) {
        opcode_table = *opcodeTableSource;
        opcodeTableBuilt = 1;
    }
    flushPageCache();
    sim.refillLookup();
    for (auto* t : {&fetchLines, &readLines, &writeLines})
        for (auto& l : *t)
            l.tag = 0xFFFFFFFF;
}

// Puts the core in supervisor mode with interrupts masked to level 7, then loads A7 from address 0
// and the PC from address 4. The reads go through the normal data path and add their wait states
// to num_clks.
void mcf5206e::resetCore(uint32_t modelCode)
{
    auto& r = m68k_cpu;
    r.stopped = r.halted = 0;
    r.t1_flag = r.t0_flag = 0;
    r.vbr = 0;
    cf_reset_executed = 0;
    r.int_mask = 7;
    r.int_state = 0;
    r.s_flag = 1;
    r.m_flag = 0;
    r.ar[7] = read32(0);
    setPc(read32(4));
    r.ppc = r.pc;
    nmiInService = 0;
    // The mode is tested as a bit mask elsewhere (mode & 0x7C), so only single-bit codes are
    // accepted; anything else becomes 1.
    const bool valid = modelCode == 1 || modelCode == 2 || modelCode == 4 || modelCode == 8 ||
                       modelCode == 16 || modelCode == 32;
    r.mode = valid ? modelCode : 1;
}

// ---- the step ------------------------------------------------------------------------------------------

uint32_t mcf5206e::executeCore()
{
    auto& r = m68k_cpu;
    // A stopped core still reports 20 cycles per step, so execute() keeps clocking the
    // peripherals. takeException clears the flag when an interrupt is accepted.
    if (r.stopped) {
        num_clks = 20;
        return 20;
    }
    // takeException leaves its cost in int_cycles. Starting from it charges an interrupt taken
    // between two steps to the following instruction, since the previous step has already returned
    // its total.
    num_clks = r.int_cycles;
    // Kept before the fetch moves pc: coreException pushes ppc, so a faulting instruction's frame
    // points at its own opcode.
    r.ppc = r.pc;
    r.int_cycles = 0;
    r.ir = fetchOpcode();
    opcode_table[r.ir](*this);
    return num_clks;
}

// Peripherals are clocked after the instruction with its whole cost, wait states included, so the
// modules see time advance in whole instructions.
uint32_t mcf5206e::execute()
{
    const uint32_t cycles = executeCore();
    clockPeripherals(cycles);
    return cycles;
}

// ---- status register, exceptions, interrupts ------------------------------------------------------------

void mcf5206e::setSupervisor(uint32_t s, uint32_t m)
{
    m68k_cpu.s_flag = s ? 1 : 0;
    // M is stored as 2, not 1, and only for models with a bit of 0x7C set; codes 1 and 2 keep it
    // 0.
    m68k_cpu.m_flag = (m && (m68k_cpu.mode & 0x7C)) ? 2 : 0;
}

// Drops the bits the model lacks before spreading the value over the flags: codes 1 and 2 lose T0
// and M (0xA71F), code 16 loses T0 (0xB71F). For example, 0x2704 gives supervisor mode, mask 7 and
// condition codes 0x04.
void mcf5206e::setStatusRegister(uint32_t value)
{
    auto& r = m68k_cpu;
    uint32_t mask = 0xF71F;
    if (r.mode == 1 || r.mode == 2)
        mask = 0xA71F;
    else if (r.mode == 16)
        mask = 0xB71F;
    value &= mask;
    // The trace flags keep their bit position, so they are 0x8000 or 0 and 0x4000 or 0, not 1 or
    // 0.
    r.t1_flag = value & 0x8000;
    r.t0_flag = value & 0x4000;
    r.int_mask = (value >> 8) & 7;
    setCcr(value);
    setSupervisor(value & 0x2000, value & 0x1000);
}

// Builds the eight-byte frame on a longword boundary and records the old misalignment in the
// format field, so that the return can undo it. With A7 = 0x1002 and vector 33, the return address
// goes to 0x0FFC, SR to 0x0FFA and the word (4 + 2) << 12 | 0x84 = 0x6084 to 0x0FF8, where A7
// ends.
void mcf5206e::pushExceptionFrame(uint32_t vector, uint32_t returnAddress, uint32_t sr)
{
    auto& r = m68k_cpu;
    const uint32_t old = r.ar[7];
    r.ar[7] = (old & ~3u) - 4;
    write32(r.ar[7], returnAddress);
    r.ar[7] -= 2;
    write16(r.ar[7], static_cast<uint16_t>(sr));
    r.ar[7] -= 2;
    write16(r.ar[7], static_cast<uint16_t>(((4 + (old & 3)) << 12 | vector * 4) & 0xFFFC));
}

// The path for faults raised by an instruction: it pushes ppc, the address of that instruction,
// while takeException pushes the pc to continue at.
void mcf5206e::coreException(uint32_t vector)
{
    auto& r = m68k_cpu;
    // Read before the trace and supervisor flags change, because the frame must hold the status of
    // the interrupted code.
    const uint32_t sr = statusRegister();
    num_clks += kVectorCycles[vector & 0xFF];
    r.stopped = 0;
    r.t1_flag = r.t0_flag = 0;
    const uint32_t wasS = r.s_flag;
    r.s_flag = 1;
    // The hook runs before the frame is pushed, so if it changes A7 the frame goes to the new
    // stack.
    if (!wasS)
        onSupervisorEntry();
    pushExceptionFrame(vector, r.ppc, sr);
    setPc(read32(r.vbr + (vector & 0xFF) * 4));
}

void mcf5206e::exception(uint32_t vector)
{
    coreException(vector);
}

void mcf5206e::takeException(uint32_t vector)
{
    auto& r = m68k_cpu;
    const uint32_t sr = statusRegister();
    const uint32_t c = kVectorCycles[vector & 0xFF];
    num_clks += c;
    // Besides this step's num_clks, the cost is carried in int_cycles for the next step to pick
    // up.
    r.int_cycles += c;
    r.stopped = 0;
    r.t1_flag = r.t0_flag = 0;
    r.m_flag = 0;
    const uint32_t wasS = r.s_flag;
    r.s_flag = 1;
    if (!wasS)
        onSupervisorEntry();
    pushExceptionFrame(vector, r.pc, sr);
    setPc(read32(r.vbr + (vector & 0xFF) * 4));
}

// Returns true when the request is refused and false when it is taken, so a caller must keep a
// request pending on true.
bool mcf5206e::requestInterrupt(uint32_t level, uint32_t vector)
{
    level &= 7;
    if (!((kAccept[m68k_cpu.int_mask & 7] >> level) & 1))
        return true;
    takeException(vector);
    // Set only after the frame is pushed, which must hold the old mask. From here on, levels up to
    // this one are refused, except level 7.
    m68k_cpu.int_mask = level;
    return false;
}

// The level is in bits 8 to 10 and the vector in the low byte: 0x051D asks for level 5 with vector
// 29.
bool mcf5206e::requestInterruptPacked(uint32_t value)
{
    return requestInterrupt((value >> 8) & 7, value & 0xFF);
}

// Uses the autovector of the level held in bits 2 to 4: an icr of 0x14 gives level 5 and vector 24
// + 5 = 29.
bool mcf5206e::requestModuleInterrupt(uint8_t icr)
{
    const uint32_t level = (icr >> 2) & 7;
    return requestInterrupt(level, 24 + level);
}

void mcf5206e::movec()
{
    auto& r = m68k_cpu;
    // The write may move the memory map or the cache setup, so cycles of earlier instructions are
    // handed over first. The call also raises stopFlag, which ends the batch after this
    // instruction.
    if (batchMode)
        syncPendingCycles();
    flushPageCache();
    // Checked before the extension word is fetched, so a user-mode attempt changes no control
    // register and costs no further fetch.
    if (!r.s_flag) {
        exception(8);
        return;
    }
    const uint32_t ext = fetchImmediate16();
    num_clks += 9;
    // Bit 15 picks an address or data register, bits 12 to 14 its number, and the low 12 bits the
    // control register: 0x1C0F writes D1 to the module base.
    const uint32_t rn = (ext & 0x8000) ? r.ar[(ext >> 12) & 7] : r.dr[(ext >> 12) & 7];
    switch (ext & 0xFFF) {
    case 0x002:
        if (!(r.mode & 0x7C)) {
            exception(4);
            return;
        }
        r.cacr = rn;
        icache.enabled = (rn >> 31) & 1;
        // Bit 24 empties the tag array at a charge of 256 cycles; it acts even when the same write
        // turns the cache off.
        if (rn & (1u << 24)) {
            icache.tags.fill(0);
            num_clks += 256;
        }
        break;
    case 0x004: acr0 = rn; break;
    case 0x005: acr1 = rn; break;
    // Only the top 12 bits are kept, so the vector table starts on a 1 MB boundary.
    case 0x801: r.vbr = rn & 0xFFF00000; break;
    case 0xC04:
        rambarRaw = rn;
        // The base is cut to 8 KB to match the comparison in chipSelect; bit 0 of the same value
        // switches the SRAM on.
        rambarBase = rn & 0xFFFFE000;
        rambarValid = rn & 1;
        break;
    case 0xC0F:
        mbarRaw = rn;
        mbarBase = rn & 0xFFFFFC00;
        mbarValid = rn & 1;
        mbarLow = (rn >> 1) & 0xF;
        break;
    // These registers are accepted and the value is dropped; without the cases they would raise
    // the illegal instruction exception.
    case 0x003:
    case 0x006:
    case 0x007:
    case 0x008:
    case 0x80F:
    case 0xC0C:
    case 0xC0D:
    case 0xC0E: break;
    default: exception(4); break;
    }
}

// ---- address decode -------------------------------------------------------------------------------------

void Z20Mcf5206Sim::refillLookup()
{
    // 254 marks a 64 KB block not decoded yet. It differs from 255, which is a remembered result
    // meaning that no chip select matches.
    if (lookupOn)
        lookup.fill(254);
}

// Returns 8 for the SRAM, 0 to 7 for a chip select and 255 for none. It also adds the wait states
// to num_clks, so call it once per access, or restore the counter as peek8 does.
uint32_t mcf5206e::chipSelect(uint32_t address, uint32_t accessType)
{
    if ((address & 0xFFFFE000) == rambarBase && rambarValid) {
        num_clks += sim.sramWait;
        return 8;
    }
    uint32_t r;
    auto decode = [&] {
        // Chip select 0 is tested first and wins an overlap; among the others the lowest enabled
        // number wins.
        if ((address & sim.cs[0].mask) == sim.cs[0].base || !sim.csProgrammed)
            return 0u;
        for (uint32_t i = 1; i < 8; ++i)
            if ((address & sim.cs[i].mask) == sim.cs[i].base && sim.cs[i].en)
                return i;
        return 255u;
    };
    if (sim.lookupOn) {
        // One entry answers for a whole 64 KB block, filled by the first access to it. It relies
        // on no chip select dividing such a block and on refillLookup running after a change of
        // the selects.
        r = sim.lookup[address >> 16];
        if (r == 254) {
            r = decode();
            sim.lookup[address >> 16] = static_cast<uint8_t>(r);
        }
    } else {
        r = decode();
    }
    if (r == 255)
        return 255;
    // Selects 1 to 7 charge the same wait whether or not the instruction cache hit; the access
    // type matters only for chip select 0.
    if (r != 0) {
        num_clks += sim.cs[r].ws;
        return r;
    }
    // Type 0 is an uncached access, 1 a cache hit and 2 a line fill of four transfers. With the 15
    // wait states set by reset they cost 15, 1 and 4 * 15 + 4 = 64 cycles; other types add
    // nothing.
    if (accessType == 0)
        num_clks += sim.cs[0].ws;
    else if (accessType == 1)
        num_clks += 1;
    else if (accessType == 2)
        num_clks += 4 * sim.cs[0].ws + 4;
    return 0;
}

// Models timing only: it keeps tags, not instruction bytes, and returns the access type for
// chipSelect. A miss changes the tags, so it must run once per fetch.
uint32_t mcf5206e::icacheAccessType(uint32_t address)
{
    if (!icache.enabled)
        return 0;
    const uint32_t page = address & 0xFFFFFE00;
    const uint32_t slot = (address >> 4) & 31;
    if (page == icache.lastTag || page == icache.tags[slot])
        return 1;
    // The newest line waits in lastTag and enters the array on the next miss. After a miss at
    // 0x1230, lastTag is 0x1200 and lastIdx is 3; tags[3] receives 0x1200 when another page
    // misses.
    icache.tags[icache.lastIdx] = icache.lastTag;
    icache.lastTag = page;
    icache.lastIdx = slot;
    return 2;
}

// ---- SRAM ----------------------------------------------------------------------------------------------

// Bytes of a wide access that run past the SRAM's end read 0 and are dropped on writes.
uint32_t mcf5206e::sramRead(uint32_t address, int size)
{
    uint32_t v = 0;
    for (int i = 0; i < size; ++i) {
        const uint32_t a = (address & 0x1FFF) + static_cast<uint32_t>(i);
        v = v << 8 | (a < sram.size() ? sram[a] : 0);
    }
    return v;
}

void mcf5206e::sramWrite(uint32_t address, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i) {
        const uint32_t a = (address & 0x1FFF) + static_cast<uint32_t>(i);
        if (a < sram.size())
            sram[a] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
    }
}

// ---- data accesses --------------------------------------------------------------------------------------

// Register window first, then the decode; batch mode fills the data page with the wait states the
// decode just charged.
template <int S> uint32_t mcf5206e::readData(uint32_t address)
{
    // Tested before the decode, so the register window takes precedence over the SRAM and its
    // accesses add no wait states.
    if ((address & 0xFFFFFC00) == mbarBase && mbarValid)
        return windowRead(address, S);
    const uint32_t before = num_clks;
    const uint32_t cs = chipSelect(address, 0);
    if (batchMode)
        fillDataPage(address, cs, num_clks - before);
    if (cs == 8)
        return sramRead(address, S);
    if constexpr (S == 1)
        return busReadData8(address, cs);
    else if constexpr (S == 2)
        return busReadData16(address, cs);
    else
        return busReadData32(address, cs);
}

template <int S> void mcf5206e::writeData(uint32_t address, uint32_t value)
{
    if ((address & 0xFFFFFC00) == mbarBase && mbarValid) {
        windowWrite(address, value, S);
        // Runs after the registers have changed, so the hook sees the result of the write.
        onWindowWrite(address, S);
        return;
    }
    const uint32_t before = num_clks;
    const uint32_t cs = chipSelect(address, 0);
    if (batchMode)
        fillDataPage(address, cs, num_clks - before);
    if (cs == 8)
        return sramWrite(address, value, S);
    if constexpr (S == 1)
        busWrite8(address, static_cast<uint8_t>(value), cs);
    else if constexpr (S == 2)
        busWrite16(address, static_cast<uint16_t>(value), cs);
    else
        busWrite32(address, value, cs);
}

uint8_t mcf5206e::read8(uint32_t address)
{
    return static_cast<uint8_t>(readData<1>(address));
}
uint16_t mcf5206e::read16(uint32_t address)
{
    return static_cast<uint16_t>(readData<2>(address));
}
uint32_t mcf5206e::read32(uint32_t address)
{
    return readData<4>(address);
}
void mcf5206e::write8(uint32_t address, uint8_t value)
{
    writeData<1>(address, value);
}
void mcf5206e::write16(uint32_t address, uint16_t value)
{
    writeData<2>(address, value);
}
void mcf5206e::write32(uint32_t address, uint32_t value)
{
    writeData<4>(address, value);
}

// ---- fetches ---------------------------------------------------------------------------------------------

// Size 0 is the opcode word. Program reads never go to the SRAM: an address inside it reaches the
// board with chip select 8.
template <int S> uint32_t mcf5206e::fetchProgram()
{
    auto& r = m68k_cpu;
    // The cache lookup runs first because its result selects the charge for chip select 0.
    const uint32_t cs = chipSelect(r.pc, icacheAccessType(r.pc));
    uint32_t v;
    if constexpr (S == 0)
        v = busReadOpcode16(r.pc, cs);
    else if constexpr (S == 1)
        v = busReadProgram8(r.pc, cs);
    else if constexpr (S == 2)
        v = busReadProgram16(r.pc, cs);
    else
        v = busReadProgram32(r.pc, cs);
    // Uses the address just fetched from, so it has to stay before the pc is advanced.
    if (batchMode)
        fillFetchPage(r.pc, cs);
    r.pc += S == 0 ? 2 : S;
    return v;
}

uint16_t mcf5206e::fetchOpcode()
{
    return static_cast<uint16_t>(fetchProgram<0>());
}

// A byte immediate sits in the low half of its extension word. With pc at 0x100 the byte is read
// from 0x101 and pc ends at 0x102, on the next word.
uint8_t mcf5206e::fetchImmediate8()
{
    m68k_cpu.pc += 1;
    return static_cast<uint8_t>(fetchProgram<1>());
}

uint16_t mcf5206e::fetchImmediate16()
{
    return static_cast<uint16_t>(fetchProgram<2>());
}

uint32_t mcf5206e::fetchImmediate32()
{
    return fetchProgram<4>();
}

// This group goes straight from the decode to the board: the register window is not consulted, and
// an address in the SRAM arrives there as chip select 8.
uint8_t mcf5206e::readNoFc8(uint32_t address, uint32_t accessType)
{
    return busReadData8(address, chipSelect(address, accessType & 7));
}
uint16_t mcf5206e::readNoFc16(uint32_t address, uint32_t accessType)
{
    return busReadData16(address, chipSelect(address, accessType & 7));
}
uint32_t mcf5206e::readNoFc32(uint32_t address, uint32_t accessType)
{
    return busReadData32(address, chipSelect(address, accessType & 7));
}
void mcf5206e::writeNoFc8(uint32_t address, uint32_t accessType, uint8_t value)
{
    busWrite8(address, value, chipSelect(address, accessType & 7));
}
void mcf5206e::writeNoFc16(uint32_t address, uint32_t accessType, uint16_t value)
{
    busWrite16(address, value, chipSelect(address, accessType & 7));
}
void mcf5206e::writeNoFc32(uint32_t address, uint32_t accessType, uint32_t value)
{
    busWrite32(address, value, chipSelect(address, accessType & 7));
}

uint8_t mcf5206e::peek8(uint32_t address)
{
    if ((address & 0xFFFFE000) == rambarBase && rambarValid)
        return sram[address & 0x1FFF];
    // Register reads can have side effects, so a peek into the window gives 0 instead of touching
    // the modules.
    if ((address & 0xFFFFFC00) == mbarBase && mbarValid)
        return 0;
    // chipSelect charges wait states, which a peek must not leave behind.
    const uint32_t saved = num_clks;
    const uint32_t cs = chipSelect(address, 0);
    num_clks = saved;
    return busReadData8(address, cs);
}

// ---- page caches -----------------------------------------------------------------------------------------

void mcf5206e::flushPageCache()
{
    // Page addresses have their low nine bits clear, so a tag of 1 can match none of them and
    // marks the entry empty.
    for (auto& e : fetchPages)
        e.tag = 1;
    for (auto& e : dataPages)
        e.tag = e.readTag = e.wordTag = e.byteTag = 1;
}

void mcf5206e::fillFetchPage(uint32_t address, uint32_t cs)
{
    // Refuses the SRAM, code 8, since program reads there go to the board; unmapped pages (255)
    // may still be offered.
    if (cs > 7 && cs != 255)
        return;
    const uint32_t page = address & 0xFFFFFE00;
    const uint8_t* p = provideFetchPage(page, cs);
    if (!p)
        return;
    // The table is direct mapped on address bits 9 to 16, so pages 128 KB apart replace each
    // other.
    auto& e = fetchPages[(address >> 9) & 0xFF];
    e.tag = page;
    e.ptr = p;
    // These costs repeat the charges of chipSelect for its three access types and must change
    // together with them, or cached and uncached fetches will differ in timing.
    if (cs == 255) {
        e.plain = e.hit = e.miss = 0;
    } else if (cs == 0) {
        e.plain = sim.cs[0].ws;
        e.hit = 1;
        e.miss = 4 * sim.cs[0].ws + 4;
    } else {
        e.plain = e.hit = e.miss = sim.cs[cs].ws;
    }
}

void mcf5206e::fillDataPage(uint32_t address, uint32_t cs, uint32_t wait)
{
    const uint32_t page = address & 0xFFFFFE00;
    uint8_t* rd = nullptr;
    uint8_t* wd = nullptr;
    uint8_t* by = nullptr;
    bool watched = false;
    if (cs == 8) {
        // Leaves out the last 512-byte page (0x1E00 + 0x203 = 0x2003), where a wide access could
        // pass the end of the array; sramRead and sramWrite check each byte there. The page before
        // it gives 0x1E03 and is cached.
        if ((page & 0x1FFF) + 0x203 > 0x2000)
            return;
        rd = wd = by = sram.data() + (page & 0x1FFF);
    } else if (cs <= 7 || cs == 255) {
        // The board supplies separate pointers for reads, word and long writes, and byte writes.
        // One left null sends that kind of access down the full path.
        provideDataPage(page, cs, rd, wd, by, watched);
    } else {
        return;
    }
    if (!rd && !wd && !by)
        return;
    auto& e = dataPages[(address >> 9) & 0xFF];
    e.tag = page;
    e.read = rd;
    e.word = wd;
    e.byte = by;
    e.wait = wait;
    e.cs = cs;
    e.watched = (watched && watchAddress && watchCs && watchSize && watchKind) ? 1 : 0;
    // A watched page leaves these three tags empty, so code testing them misses. pageRead and
    // pageWrite test the plain tag instead and record the access.
    e.readTag = rd && !e.watched ? page : 1;
    e.wordTag = wd && !e.watched ? page : 1;
    e.byteTag = by && !e.watched ? page : 1;
}

template <int S> uint32_t mcf5206e::pageRead(uint32_t a)
{
    const auto& e = dataPages[(a >> 9) & 0xFF];
    // The last test keeps the whole access inside the page: a long may start at offset 0x1FC at
    // the latest, and one that crosses takes the full path.
    if (e.tag == (a & 0xFFFFFE00) && e.read && (a & 0x1FF) <= 0x200 - S) {
        num_clks += e.wait;
        if (e.watched) {
            *watchAddress = a;
            *watchCs = e.cs;
            *watchSize = S * 8;
            *watchKind = 'R';
        }
        return mcf5206e_detail::be(e.read + (a & 0x1FF), S);
    }
    if constexpr (S == 1)
        return read8(a);
    else if constexpr (S == 2)
        return read16(a);
    else
        return read32(a);
}

template <int S> void mcf5206e::pageWrite(uint32_t a, uint32_t v)
{
    const auto& e = dataPages[(a >> 9) & 0xFF];
    // Longs share the word pointer; only single bytes use the byte one.
    uint8_t* const p = S == 1 ? e.byte : e.word;
    if (e.tag == (a & 0xFFFFFE00) && p && (a & 0x1FF) <= 0x200 - S) {
        num_clks += e.wait;
        if (e.watched) {
            *watchAddress = a;
            *watchCs = e.cs;
            *watchSize = S * 8;
            *watchKind = 'W';
        }
        mcf5206e_detail::putBe(p + (a & 0x1FF), v, S);
        return;
    }
    if constexpr (S == 1)
        write8(a, static_cast<uint8_t>(v));
    else if constexpr (S == 2)
        write16(a, static_cast<uint16_t>(v));
    else
        write32(a, v);
}

// The template bodies are in this source file, so the widths used from other translation units
// must be instantiated here.
template uint32_t mcf5206e::pageRead<1>(uint32_t);
template uint32_t mcf5206e::pageRead<2>(uint32_t);
template uint32_t mcf5206e::pageRead<4>(uint32_t);
template void mcf5206e::pageWrite<1>(uint32_t, uint32_t);
template void mcf5206e::pageWrite<2>(uint32_t, uint32_t);
template void mcf5206e::pageWrite<4>(uint32_t, uint32_t);

// ---- batch runner ----------------------------------------------------------------------------------------

void mcf5206e::syncPendingCycles()
{
    // Moves the cycles of instructions already finished from the batch to the budget and the lazy
    // timers. The instruction now running is not included.
    if (batchMode && pendingCycles) {
        batchBudget = batchBudget > pendingCycles ? batchBudget - pendingCycles : 0;
        timer.pending += pendingCycles;
        const uint32_t p = pendingCycles;
        // Cleared before the hook is called, so a nested sync does not count the same cycles
        // twice.
        pendingCycles = 0;
        onPendingCycles(p);
    }
    // Raised even with nothing pending: it tells runBatch that its local count may be out of date.
    stopFlag = 1;
}

// Returns true when a handler, a stopped core, stopAddress or the budget ends the batch; the last
// instruction is then missing from cycleTotal, steps and pendingCycles, and the caller must
// account for it through lastCycles. False means the cycle or step limit was reached, with the
// last cycles already added.
bool mcf5206e::runBatch(uint64_t startCycles, uint64_t cycleLimit, uint32_t& steps, uint64_t& cycleTotal,
                        uint32_t stopAddress, uint32_t& lastCycles)
{
    // The counters live in locals so that they stay in registers across the handler calls; the
    // pending cycles that handlers may hand over are written before each call. One countdown, the
    // cycles left before the budget or the end of the batch, is all a step has to test; which of the
    // two it reached is sorted out once, when it runs out.
    auto& r = m68k_cpu;
    const uint64_t total0 = cycleTotal;
    const uint32_t pending0 = pendingCycles;
    const uint32_t budget = batchBudget;
    // A sum that wraps is replaced by the largest value, so a huge limit means no limit.
    const uint64_t end = startCycles + cycleLimit < startCycles ? ~0ull : startCycles + cycleLimit;
    const uint64_t budgetLeft = budget > pending0 ? budget - pending0 : 0;
    const uint64_t endLeft = end > total0 ? end - total0 : 0;
    // With a budget of 500, 100 cycles pending and 250 left to the end, the countdown is min(400,
    // 250) = 250.
    uint64_t left = budgetLeft < endLeft ? budgetLeft : endLeft;
    // Steps until the count reaches the limit: a count already past it stops after one step, one
    // about to wrap only once it has wrapped and climbed back.
    const uint32_t stepsAllowed = steps < kStepLimit     ? kStepLimit - steps
                                  : steps == 0xFFFFFFFFu ? kStepLimit + 1
                                                         : 1;
    uint32_t pending = pending0;
    uint32_t stepsLeft = stepsAllowed;
    bool result;
    // A batch ends as soon as a handler raises the flag, so clearing it once keeps it clear at the
    // start of every step.
    stopFlag = 0;
    for (;;) {
        const uint32_t carried = r.int_cycles;
        r.int_cycles = 0;
        const uint32_t pc = r.pc;
        r.ppc = pc;
        // The tag is compared with the page of the opcode's last byte, so an opcode word that runs
        // past the page misses.
        const auto& fp = mcf5206e_detail::pageEntry(fetchPages, pc);
        if (fp.tag == ((pc + 1) & 0xFFFFFE00)) [[likely]] {
            // Repeats the charging of fetchProgram, including the single tag update per fetch when
            // the cache is on.
            if (!icache.enabled)
                num_clks = carried + fp.plain;
            else
                num_clks = carried + (icacheAccessType(pc) == 1 ? fp.hit : fp.miss);
            r.ir = mcf5206e_detail::be(fp.ptr + (pc & 0x1FF), 2);
            r.pc = pc + 2;
        } else {
            num_clks = carried;
            r.ir = fetchOpcode();
        }
        pendingCycles = pending;
        opcode_table[r.ir](*this);
        const uint32_t last = num_clks;
        // Without the stop flag no handler handed the pending cycles over, so the locals still hold.
        if ((stopFlag | r.stopped) || r.pc == stopAddress) {
            result = true;
            break;
        }
        if (last >= left) [[unlikely]] {
            // The budget is tested first: pending + last >= budget.
            if (last >= budgetLeft - (pending - pending0)) {
                result = true;
                break;
            }
            pending += last;
            result = false;
            break;
        }
        left -= last;
        pending += last;
        if (--stepsLeft == 0) {
            result = false;
            break;
        }
    }
    // On true the member stays as it was at the last handler call, or zero if that handler synced;
    // writing the local back would count handed-over cycles again.
    if (!result)
        pendingCycles = pending;
    lastCycles = num_clks;
    cycleTotal = total0 + (pending - pending0);
    steps += stepsAllowed - stepsLeft;
    return result;
}

// Gives the cycles that can run before the modules need attention. Zero means now: the timers are
// not lazy, an event is due, an unmasked interrupt is waiting, or the UART or M-Bus is at work.
uint32_t mcf5206e::cyclesUntilModuleEvent()
{
    if (!timer.lazy)
        return 0;
    if (timer.pending >= timer.nextEvent)
        return 0;
    // A set bit masks its source, so a masked request does not hold up batching: bits 9 and 10 are
    // the timers, 11 the M-Bus, 12 and 13 the UART channels.
    const uint16_t imr = static_cast<uint16_t>(sim.regs[0x36] << 8 | sim.regs[0x37]);
    if (timer.interruptCondition(1) && !(imr & (1u << 9)))
        return 0;
    if (timer.interruptCondition(2) && !(imr & (1u << 10)))
        return 0;
    if (uart.busy)
        return 0;
    if ((uart.ch[0].uisr & uart.ch[0].uimr) && !(imr & (1u << 12)))
        return 0;
    if ((uart.ch[1].uisr & uart.ch[1].uimr) && !(imr & (1u << 13)))
        return 0;
    if (mbus.timer)
        return 0;
    if ((mbus.mbsr & 2) && (mbus.mbcr & 0x40) && !(imr & (1u << 11)))
        return 0;
    return timer.nextEvent - timer.pending;
}

// ---- register window -------------------------------------------------------------------------------------

uint32_t mcf5206e::windowRead(uint32_t address, int size)
{
    // Register values can depend on elapsed time, so the modules must first receive the cycles the
    // batch has held back.
    if (batchMode)
        syncPendingCycles();
    const uint32_t off = address - mbarBase;
    if (off < 0x100) {
        if (iprLive && ((size == 1 && (off == 0x3A || off == 0x3B)) || (size == 2 && off == 0x3A))) {
            const uint16_t ipr = interruptPending();
            if (size == 2)
                return ipr;
            return off == 0x3A ? ipr >> 8 : ipr & 0xFF;
        }
        if (!iprLive && size == 2 && off == 0x3A && sim.log) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "SIM read IPR %02x value %04x", sim.regs[0x3A],
                          sim.regs[0x3A] << 8 | sim.regs[0x3B]);
            sim.log(buf);
        }
        uint32_t v = 0;
        for (int i = 0; i < size; ++i)
            v = v << 8 |
                (off + static_cast<uint32_t>(i) < 0x100 ? sim.regs[off + static_cast<uint32_t>(i)] : 0);
        return v;
    }
    if (off < 0x140) {
        // Lazy timers lag behind the core; their counts are brought up to date before the bytes
        // are read.
        if (timer.lazy)
            syncTimers();
        uint32_t v = 0;
        for (int i = 0; i < size; ++i) {
            const uint32_t o = off - 0x100 + static_cast<uint32_t>(i);
            v = v << 8 | (o < 0x40 ? timer.regs[o] : 0);
        }
        return v;
    }
    if (off < 0x1C0)
        return size == 1 ? uart.read(off - 0x140) : 0;
    if (off < 0x1E0) {
        if (size != 1)
            return 0;
        if (off == 0x1C5)
            return ppddr;
        // Output bits come from the latch and input bits from the pins: direction 0xF0, latch 0xA5
        // and pins 0x3C read as 0xA0 | 0x0C = 0xAC.
        if (off == 0x1C9)
            return static_cast<uint8_t>((readParallelPort(ppIn) & ~ppddr) | (ppOut & ppddr));
        return 0;
    }
    if (off < 0x200) {
        if (size != 1)
            return 0;
        if (off == 0x1E0 || off == 0x1E4 || off == 0x1E8 || off == 0x1EC || off == 0x1F0)
            return mbus.read(off - 0x1E0);
        return 0;
    }
    if (off < 0x280) {
        uint32_t v = 0;
        for (int i = 0; i < size; ++i) {
            const uint32_t o = off - 0x200 + static_cast<uint32_t>(i);
            v = v << 8 | (o < 0x80 ? dma.raw[o] : 0);
        }
        return v;
    }
    return 0;
}

void mcf5206e::windowWrite(uint32_t address, uint32_t value, int size)
{
    if (batchMode)
        syncPendingCycles();
    stopFlag = 1;
    // The write may change chip selects or wait states that cached pages have stored.
    flushPageCache();
    const uint32_t off = address - mbarBase;
    if (off < 0x100) {
        for (int i = 0; i < size; ++i) {
            const uint32_t o = off + static_cast<uint32_t>(i);
            if (o < 0x100)
                sim.regs[o] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
        }
        // Called after the bytes are stored, so it acts on the new contents. A long covers two
        // word registers, hence the second call at off + 2.
        simWrite(off);
        if (size == 4)
            simWrite(off + 2);
        return;
    }
    if (off < 0x140) {
        if (timer.lazy)
            syncTimers();
        // The loop below overwrites the event registers, so their old values are saved for
        // timerWrite, along with the bytes written to 0x11 and 0x31.
        const uint8_t oldTer1 = timer.ter(1);
        const uint8_t oldTer2 = timer.ter(2);
        uint8_t w1 = 0, w2 = 0;
        bool c1 = false, c2 = false;
        for (int i = 0; i < size; ++i) {
            const uint32_t o = off - 0x100 + static_cast<uint32_t>(i);
            const uint8_t b = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
            if (o < 0x40)
                timer.regs[o] = b;
            if (o == 0x11) {
                c1 = true;
                w1 = b;
            } else if (o == 0x31) {
                c2 = true;
                w2 = b;
            }
        }
        timerWrite(off - 0x100, size, w1, w2, c1, c2, oldTer1, oldTer2);
        // The write may move the next compare point, and cyclesUntilModuleEvent relies on this
        // value.
        if (timer.lazy)
            timer.nextEvent = timer.cyclesToNextEvent();
        return;
    }
    if (off < 0x1C0) {
        uart.write(off - 0x140, static_cast<uint8_t>(value));
        return;
    }
    if (off < 0x1E0) {
        if (size != 1)
            return;
        if (off == 0x1C5) {
            ppddr = static_cast<uint8_t>(value);
        } else if (off == 0x1C9) {
            ppOut = static_cast<uint8_t>(value);
            // The board is told only when the latch changes, with a mask of the changed bits: 0x0F
            // followed by 0x3C reports 0x33.
            if (ppOut != ppLast) {
                const uint8_t changed = static_cast<uint8_t>(ppOut ^ ppLast);
                ppLast = ppOut;
                writeParallelPort(changed, ppOut);
            }
        }
        return;
    }
    if (off < 0x200) {
        if (size == 1 && off <= 0x1F0)
            mbus.write(off - 0x1E0, static_cast<uint8_t>(value));
        return;
    }
    if (off < 0x280) {
        // DMA registers are plain storage here: bytes are kept for reading back and start no
        // transfer.
        for (int i = 0; i < size; ++i) {
            const uint32_t o = off - 0x200 + static_cast<uint32_t>(i);
            if (o < 0x80)
                dma.raw[o] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
        }
    }
}
