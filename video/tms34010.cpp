/*
 * Runs the processor's main loop, takes its interrupts, and sends each memory word either to the
 * I/O registers or to the owner's callbacks. runCycles loads the cycle counter and execute spends
 * it, fetching and dispatching until the counter is zero or below. Requests gather in INTPEND and
 * wait for checkInterrupt, which runs, for example, when a slice starts and when INTENB is
 * written. A register write can therefore redirect PC, end the slice or switch the pixel
 * functions. The memory callbacks belong in place before reset, which already reads the reset
 * vector.
 */
#include "video/tms34010.h"

#include <cstdio>

namespace {

constexpr uint32_t kIoWindow = 0xC0000000u;
// The window holds 32 registers of 16 bits each, and addresses count bits, so the last offset is
// 32 * 16 - 1 = 0x1FF.
constexpr uint32_t kIoWindowLast = 0x1FFu;
constexpr uint32_t kResetVector = 0xFFFFFFE0u;
constexpr uint32_t kNmiVector = 0xFFFFFEE0u;
constexpr uint16_t kHalt = 0x8000;
constexpr uint16_t kNmi = 0x0100;
constexpr uint16_t kNmiMode = 0x0200;

// The bit is tested in INTPEND and INTENB together; the vector is the address where the handler's
// address is stored, not the handler itself.
struct InterruptSource {
    uint16_t bit;
    uint32_t vector;
};
// Taken in this order when several are pending.
constexpr InterruptSource kSources[] = {
    {0x0200, 0xFFFFFEC0u}, // HI
    {0x0400, 0xFFFFFEA0u}, // DI
    {0x0800, 0xFFFFFE80u}, // WV
    {0x0002, 0xFFFFFFC0u}, // external input 1
    {0x0004, 0xFFFFFFA0u}, // external input 2
};

} // namespace

void tms340x0_device::push(uint32_t value)
{
    // SP moves first and by 32 because addresses count bits, so it always rests on the newest
    // entry, which is where pop reads.
    sp() -= 32;
    fieldWriteTable[0](*this, sp(), value);
}

uint32_t tms340x0_device::pop()
{
    const uint32_t v = fieldReadTable[0](*this, sp());
    sp() += 32;
    return v;
}

void tms340x0_device::takeTrap(uint32_t vectorAddress, bool clearLowBits)
{
    push(m_pc);
    push(m_st);
    // The old ST is already on the stack. 0x10 leaves ST_IE clear, so the check below can take
    // only a non-maskable request and the source that led here cannot enter again.
    m_st = 0x10;
    checkInterrupt();
    const uint32_t target = fieldReadTable[0](*this, vectorAddress);
    m_pc = clearLowBits ? target & ~0xFu : target;
    m_icount -= 16;
}

void tms340x0_device::checkInterrupt()
{
    // Outside execute nothing is taken; requests stay in the registers until execute sets
    // m_executing and checks again.
    if (!m_executing)
        return;
    uint16_t& hstctlh = m_IOregs[REG_HSTCTLH];
    if (hstctlh & kNmi) {
        // Cleared before the nested call below, which would otherwise find the same request and
        // recurse without end. With kNmiMode set nothing is pushed, so the handler gets no return
        // address.
        hstctlh &= uint16_t(~kNmi);
        if (!(hstctlh & kNmiMode)) {
            push(m_pc);
            push(m_st);
        }
        m_st = 0x10;
        checkInterrupt();
        m_pc = read32(kNmiVector);
        m_icount -= 16;
        return;
    }
    const uint16_t pending = m_IOregs[REG_INTPEND] & m_IOregs[REG_INTENB];
    if (!(m_st & ST_IE) || pending == 0)
        return;
    // The first match wins and its INTPEND bit stays set. With 0x0202 pending and enabled, the
    // 0x0200 entry is taken and 0x0002 keeps waiting.
    for (const InterruptSource& s : kSources) {
        if (pending & s.bit) {
            takeTrap(s.vector, false);
            return;
        }
    }
}

void tms340x0_device::start()
{
    m_external_host_access = false;
    m_scanLeft = 0;
    m_scanParam = 0;
    m_scanArmed = true;
}

void tms340x0_device::reset()
{
    m_ppc = 0;
    m_st = 0;
    m_pixel_op = nullptr;
    m_pixel_op_timing = 0;
    m_convsp = 0;
    m_convdp = 0;
    m_convmp = 0;
    m_gfxcycles = 0;
    m_pixelshift = 0;
    m_hblank_stable = 0;
    m_external_host_access = false;
    m_executing = false;
    m_regs.fill(0);
    m_IOregs.fill(0);
    m_shiftreg.fill(0);
    // Until the program first writes CONTROL, DPYCTL or PSIZE the plain 1-bit accessors stand,
    // so that an early pixel instruction never calls through an empty selection.
    m_raster_op = nullptr;
    m_pixel_read = pixelReadTable[0];
    m_pixel_write = pixelWriteTable[0][0];

    m_pc = read32(kResetVector) & ~0xFu;
    m_st = 0x10;
    checkInterrupt();
    // When halted here, execute reads the vector again once the halt bit is gone, so a program can
    // be put into memory in between.
    m_reset_deferred = m_halt_on_reset;
    if (m_reset_deferred)
        writeIoRegister(REG_HSTCTLH, kHalt, 0xFFFF);
}

void tms340x0_device::execute()
{
    if (m_IOregs[REG_HSTCTLH] & kHalt) {
        // An empty counter makes runCycles report the whole slice as used, so time still passes
        // while halted.
        m_icount = 0;
        return;
    }
    if (m_reset_deferred) {
        m_reset_deferred = false;
        m_pc = read32(kResetVector);
    }
    m_executing = true;
    checkInterrupt();
    while (m_icount > 0) {
        m_ppc = m_pc;
        dispatch(fetchWord());
    }
    m_executing = false;
}

int32_t tms340x0_device::runCycles(int32_t cycles)
{
    // The counter is set afresh, so an overdraft is not carried over: if 100 cycles end with the
    // counter at -6, 106 is returned and the caller has to allow for the extra 6.
    m_icount = cycles;
    execute();
    const int32_t used = cycles - m_icount;
    m_totalCycles += used;
    return used;
}

// Records only the level in INTPEND; the interrupt itself waits for the next checkInterrupt. Lines
// other than 0 and 1 are ignored.
void tms340x0_device::setInputLine(int line, int state)
{
    uint16_t bit = 0;
    if (line == 0)
        bit = 0x0002;
    else if (line == 1)
        bit = 0x0004;
    else
        return;
    if (state)
        m_IOregs[REG_INTPEND] |= bit;
    else
        m_IOregs[REG_INTPEND] &= uint16_t(~bit);
}

void tms340x0_device::outputInterrupt(int state)
{
    if (m_outputIntCallback) {
        m_outputIntCallback(state);
        return;
    }
    if (!m_outputIntMissingLogged) {
        m_outputIntMissingLogged = true;
        std::fprintf(stderr, "[TMS34010] No interrupt output callback set: output changes are ignored\n");
    }
}

uint32_t tms340x0_device::readPixelShiftReg(uint32_t address)
{
    if (m_toShiftRegCallback)
        m_toShiftRegCallback(address, m_shiftreg.data());
    else
        std::fprintf(stderr, "[TMS34010] To ShiftReg function not set. PC = %08X\n", unsigned(m_pc));
    // Without a callback this is whatever the buffer held before.
    return m_shiftreg[0];
}

void tms340x0_device::writePixelShiftReg(uint32_t address, uint32_t)
{
    if (m_fromShiftRegCallback)
        m_fromShiftRegCallback(address, m_shiftreg.data());
    else
        std::fprintf(stderr, "[TMS34010] From ShiftReg function not set. PC = %08X\n", unsigned(m_pc));
}

uint16_t tms340x0_device::shiftRegWordRead(uint32_t address)
{
    if (m_toShiftRegCallback)
        m_toShiftRegCallback(address, m_shiftreg.data());
    return m_shiftreg[0];
}

void tms340x0_device::shiftRegWordWrite(uint32_t address, uint16_t)
{
    if (m_fromShiftRegCallback)
        m_fromShiftRegCallback(address, m_shiftreg.data());
}

tms34010_device::tms34010_device()
    : m_programRead(&tms34010_device::routeRead), m_programWrite(&tms34010_device::routeWrite)
{
}

uint16_t tms34010_device::routeRead(tms34010_device& cpu, uint32_t address)
{
    // The subtraction is unsigned, so addresses below the window wrap to large offsets and one
    // comparison suffices. 0xC00000B0 gives offset 0xB0 and register 11, CONTROL.
    const uint32_t offset = address - kIoWindow;
    if (offset <= kIoWindowLast)
        return cpu.readIoRegister(int(offset >> 4));
    if (cpu.m_readCallback)
        return cpu.m_readCallback(address);
    if (!cpu.m_readMissingLogged) {
        cpu.m_readMissingLogged = true;
        std::fprintf(stderr, "[TMS34010] No memory read callback set: reads answer 0xFFFF\n");
    }
    return 0xFFFF;
}

void tms34010_device::routeWrite(tms34010_device& cpu, uint32_t address, uint16_t data)
{
    const uint32_t offset = address - kIoWindow;
    if (offset <= kIoWindowLast) {
        cpu.writeIoRegister(int(offset >> 4), data, 0xFFFF);
        return;
    }
    if (cpu.m_writeCallback) {
        cpu.m_writeCallback(address, data);
        return;
    }
    if (!cpu.m_writeMissingLogged) {
        cpu.m_writeMissingLogged = true;
        std::fprintf(stderr, "[TMS34010] No memory write callback set: writes are ignored\n");
    }
}

void tms34010_device::dispatch(uint16_t opcode)
{
    // The upper 12 bits pick one of 4096 handlers; the low 4 travel on inside the opcode.
    decodeTable()[opcode >> 4](*this, opcode);
}

uint16_t tms34010_device::readIoRegister(int index)
{
    return m_IOregs[index & 31];
}

void tms34010_device::writeIoRegister(int index, uint16_t data, uint16_t mask)
{
    index &= 31;
    const uint16_t old = m_IOregs[index];
    uint16_t value = uint16_t((old & ~mask) | (data & mask));
    switch (index) {
    // The mask plays no part here; the side making the access decides. With 0x0080 stored, a
    // program write of 0 leaves that bit set, while a host write of 0 clears it and lowers the
    // output.
    case REG_HSTCTLL:
        if (!m_external_host_access) {
            // The program replaces MSGOUT, can set but not clear INTOUT, can clear but not set
            // INTIN and leaves MSGIN alone.
            value = uint16_t((old & 0xFF8F) | (data & 0x00F0));
            if (!(data & 0x0008))
                value &= uint16_t(~0x0008);
        } else {
            value = uint16_t((old & 0xFFF8) | (data & 0x0007));
            if (!(data & 0x0080))
                value &= uint16_t(~0x0080);
            if (data & 0x0008)
                value |= 0x0008;
        }
        // Stored before the callback runs, so a callback that reads the register sees the new
        // value.
        m_IOregs[index] = value;
        if ((old ^ value) & 0x0080)
            outputInterrupt((value & 0x0080) ? 1 : 0);
        return;
    case REG_HSTCTLH:
        m_IOregs[index] = value;
        // A halt the program asks for ends its slice after this instruction.
        if ((mask & 0xFF00) && (data & kHalt) && !m_external_host_access && m_executing)
            m_icount = 0;
        return;
    case REG_INTENB:
        m_IOregs[index] = value;
        // A source that is already pending must be taken as soon as it is enabled, not at the next
        // slice.
        checkInterrupt();
        return;
    case REG_CONTROL:
        m_IOregs[index] = value;
        m_raster_op = rasterOpTable[(value >> 10) & 31];
        setPixelFunction();
        return;
    case REG_DPYCTL:
        m_IOregs[index] = value;
        setPixelFunction();
        return;
    case REG_PSIZE:
        m_IOregs[index] = value;
        setPixelFunction();
        // The shift turns a pixel count into bits, so 8-bit pixels give 3. Values other than these
        // four leave it at 0.
        switch (value) {
        case 2: m_pixelshift = 1; break;
        case 4: m_pixelshift = 2; break;
        case 8: m_pixelshift = 3; break;
        case 16: m_pixelshift = 4; break;
        default: m_pixelshift = 0; break;
        }
        return;
    case REG_CONVSP:
        m_IOregs[index] = value;
        // The register holds the pitch as an inverted bit number: 21 gives ~21 & 31 = 10, a pitch
        // of 1024 bits.
        m_convsp = 1u << (~value & 31);
        return;
    case REG_CONVDP:
        m_IOregs[index] = value;
        m_convdp = 1u << (~value & 31);
        return;
    default: m_IOregs[index] = value; return;
    }
}
