// The 68307 processor: system registers, module window, chip-select decode and the per-instruction
// module clocks; and its system integration module.
#include "cpu/mc68307.h"

#include <cstdio>

// ---- SIM
// -----------------------------------------------------------------------------------------------------

void sim_module::reset()
{
    // Every register sits in the image at index 79 - offset, so offset 0 is the last byte. The
    // parent pointer set by the processor's constructor survives a reset.
    sim.fill(0);
    setReg(kPivr, 0x000F);
    for (uint32_t n = 0; n < 4; ++n) {
        // Bit 0 enables the select. Shifted left by 11 as chipSelect() does, 0xC001 gives no base
        // bits and 0xDFFD compares all of address bits 23-13, so after reset all four match
        // addresses 0-0x1FFF and the first, number 1, wins.
        setReg(kBr0 + 4 * n, 0xC001);
        setReg(kBr0 + 4 * n + 2, 0xDFFD);
    }
    old_pa = old_pb = pain = pbin = 0;
    ticks = 0;
    modulus = 0;
    interrupt = false;
    intEnabled = false;
}

uint16_t sim_module::readWord(uint32_t offset) const
{
    if (offset == kPbdat) {
        // Inputs and peripheral lines show the pins; outputs show the data latch.
        const uint16_t cnt = reg(kPbcnt), ddr = reg(kPbddr);
        // A pin that is an input (ddr 0) or given to a peripheral (cnt 1) reads from pbin. With
        // ddr 0x00FF and cnt 0x000F, bits 7-4 come from the latch and the other bits from the
        // pins.
        return static_cast<uint16_t>(((~ddr | cnt) & pbin) | (reg(kPbdat) & ddr & ~cnt));
    }
    return reg(offset);
}

uint32_t sim_module::readLong(uint32_t offset)
{
    const uint32_t v = m68340img::get32(sim, 79 - offset);
    std::snprintf(message.data(), message.size(), "SIM read from %04X value %08x", offset, v);
    return v;
}

void sim_module::writeByte(uint32_t offset, uint8_t value)
{
    // The port latches must be saved before the store, because sideEffect() XORs them with the new
    // values to tell the board which bits changed: 0x12 then 0x13 gives a mask of 0x01.
    old_pa = reg(kPadat);
    old_pb = reg(kPbdat);
    m68340img::put8(sim, 79 - offset, value);
    sideEffect(offset);
}

void sim_module::writeWord(uint32_t offset, uint16_t value)
{
    old_pa = reg(kPadat);
    old_pb = reg(kPbdat);
    m68340img::put16(sim, 79 - offset, value);
    sideEffect(offset);
}

void sim_module::writeLong(uint32_t offset, uint32_t value)
{
    m68340img::put32(sim, 79 - offset, value);
    // A long covers two word registers, so each half gets its effect in ascending order: a long at
    // 0x40 handles BR0, then OR0. The line printed below replaces the messages both of them left.
    sideEffect(offset);
    sideEffect(offset + 2);
    std::snprintf(message.data(), message.size(), "SIM write to %02X value %08x", offset, value);
}

void sim_module::sideEffect(uint32_t offset)
{
    auto note = [this](const char* name, uint32_t reg) {
        std::snprintf(message.data(), message.size(), "%s programmed with %04X", name, reg);
    };
    // Runs after the store, so reg() returns the new value. The cases compare the offset at which
    // the access starts, not the bytes it covers.
    switch (offset) {
    case 0x11: note("PACNT", reg(kPacnt)); break;
    case 0x13: note("PADDR", reg(kPaddr)); break;
    case 0x15:
        if (parent)
            parent->writePortA(static_cast<uint16_t>(reg(kPadat) ^ old_pa), reg(kPadat));
        break;
    case 0x16: note("PBCNT", reg(kPbcnt)); break;
    case 0x18: note("PBDDR", reg(kPbddr)); break;
    case 0x1A:
        if (parent)
            parent->writePortB(static_cast<uint16_t>(reg(kPbdat) ^ old_pb), reg(kPbdat));
        break;
    case 0x20: note("LICR1", reg(kLicr1)); break;
    case 0x22: break;
    case 0x24: note("PICR", reg(kPicr)); break;
    case 0x27:
        // Opens the gate that mc68307::execute() tests before it raises a module interrupt. In
        // this module only reset() closes it again.
        intEnabled = true;
        note("PIVR", reg(kPivr));
        break;
    default:
        if (offset >= kBr0 && offset < 0x50 && (offset & 1) == 0) {
            static const char* const kNames[8] = {"BR0", "OR0", "BR1", "OR1", "BR2", "OR2", "BR3", "OR3"};
            // Base and option registers alternate every two bytes, so offset 0x46 gives index 3,
            // OR1.
            note(kNames[(offset - kBr0) / 2], reg(offset));
        } else if (offset < 0x50) {
            std::snprintf(message.data(), message.size(), "Writing to %d\n", offset);
        }
        break;
    }
}

// ---- the processor
// --------------------------------------------------------------------------------------------

namespace {
// Offsets are relative to mbar and the end values are exclusive. The gap from 0x50 to 0xFF belongs
// to no module.
constexpr uint32_t kSimEnd = 0x50;
constexpr uint32_t kUartBase = 0x100, kUartEnd = 0x120;
constexpr uint32_t kTimerBase = 0x120, kTimerEnd = 0x140;
constexpr uint32_t kMbusBase = 0x140, kMbusEnd = 0x14A;
} // namespace

mc68307::mc68307()
{
    // The modules hold raw pointers back to this object, so a copied processor would still have
    // its modules calling the one it was copied from.
    resetCpuMode = kModel68000;
    sim.parent = this;
    mbus.parent = this;
}

mc68307::~mc68307() = default;

void mc68307::reset()
{
    // The chip selects are restored and the window is closed before mc68000::reset() runs, so an
    // access it makes below 0x2000 decodes as chip select 1, apart from the system registers at
    // 0xF0-0xFF.
    sim.reset();
    timer.reset();
    serial.reset();
    uart.reset();
    mbus.reset();
    mbar = 0;
    mbar_valid = false;
    amask = 0;
    mbar_real = 0xBFFF;
    scr = 0x0007F010;
    mc68000::reset();
}

void mc68307::loadMbar(uint16_t value)
{
    mbar_valid = true;
    // The low 12 bits become address bits 23-12: 0x2ABC places the window at 0x00ABC000.
    mbar = static_cast<uint32_t>(value & 0xFFF) << 12;
    // Each set bit shuts out the function code of that number. Bit 12 of the value shuts out codes
    // 0-2 together; otherwise bits 15-13 choose among them, so 0x2ABC excludes code 0. Codes 3-7
    // are not affected by amask here.
    amask = (value & 0x1000) ? 7 : (value >> 13) & 7;
}

uint32_t mc68307::systemRead(uint32_t address, int size) const
{
    if (size != 2)
        return 0;
    switch (address) {
    case 0xF2: return mbar_real;
    case 0xF4: return scr >> 16;
    case 0xF6: return scr & 0xFFFF;
    default: return 0;
    }
}

void mc68307::systemWrite(uint32_t address, int size, uint32_t value)
{
    if (size == 2) {
        if (address == 0xF2) {
            mbar_real = static_cast<uint16_t>(value);
            loadMbar(static_cast<uint16_t>(value));
        } else if (address == 0xF4) {
            // The half not addressed is kept: writing 0x1234 here turns 0x0007F010 into
            // 0x1234F010.
            scr = (scr & 0xFFFF) | (value & 0xFFFF) << 16;
        } else if (address == 0xF6) {
            scr = (scr & 0xFFFF0000) | (value & 0xFFFF);
        }
    } else if (size == 4) {
        if (address == 0xF2) {
            loadMbar(static_cast<uint16_t>(value));
            scr = (scr & 0xFFFF0000) | (value & 0xFFFF);
        } else if (address == 0xF4) {
            scr = value;
        }
    }
}

uint32_t mc68307::windowRead(uint32_t offset, int size)
{
    // Accesses not wholly inside one module read 0: nothing runs past an image.
    const uint32_t last = offset + static_cast<uint32_t>(size) - 1;
    // The offset is below 0x1000, so computing last cannot wrap. A word at 0x4F ends at 0x50,
    // fails this test and the later ones, and reads 0.
    if (last < kSimEnd)
        return size == 1 ? sim.readByte(offset) : size == 2 ? sim.readWord(offset) : sim.readLong(offset);
    // UART and MBUS registers answer byte accesses; a wider read returns 0 without calling
    // readRegister(), so the module's state is left alone.
    if (offset >= kUartBase && last < kUartEnd)
        return size == 1 ? uart.readRegister(offset) : 0;
    if (offset >= kTimerBase && last < kTimerEnd)
        return size == 1   ? timer.readByte(offset)
               : size == 2 ? timer.readWord(offset)
                           : timer.readLong(offset);
    if (offset >= kMbusBase && last < kMbusEnd)
        return size == 1 ? mbus.readRegister(offset) : 0;
    return 0;
}

void mc68307::windowWrite(uint32_t offset, int size, uint32_t value)
{
    const uint32_t last = offset + static_cast<uint32_t>(size) - 1;
    // The ranges must stay the same as in windowRead(). A write that straddles a module's end is
    // dropped whole, not split.
    if (last < kSimEnd) {
        if (size == 1)
            sim.writeByte(offset, static_cast<uint8_t>(value));
        else if (size == 2)
            sim.writeWord(offset, static_cast<uint16_t>(value));
        else
            sim.writeLong(offset, value);
    } else if (offset >= kUartBase && last < kUartEnd) {
        if (size == 1)
            uart.writeRegister(offset, static_cast<uint8_t>(value));
    } else if (offset >= kTimerBase && last < kTimerEnd) {
        if (size == 1)
            timer.writeByte(offset, static_cast<uint8_t>(value));
        else if (size == 2)
            timer.writeWord(offset, static_cast<uint16_t>(value));
        else
            timer.writeLong(offset, value);
    } else if (offset >= kMbusBase && last < kMbusEnd) {
        if (size == 1)
            mbus.writeRegister(offset, static_cast<uint8_t>(value));
    }
}

uint8_t mc68307::peekWindow(uint32_t offset) const
{
    // Uses the const accessors throughout, so a debugger's look at a register cannot change a
    // module.
    if (offset < kSimEnd)
        return sim.readByte(offset);
    if (offset >= kUartBase && offset < kUartEnd)
        return uart.peekRegister(offset);
    if (offset >= kTimerBase && offset < kTimerEnd)
        return timer.readByte(offset);
    if (offset >= kMbusBase && offset < kMbusEnd)
        return mbus.peekRegister(offset);
    return 0;
}

uint8_t mc68307::peek8(uint32_t address)
{
    // Function code 5 is supervisor data. Unlike read8(), this leaves m68k_cpu.fc as the running
    // program set it.
    if (inWindow(address, 5))
        return peekWindow(address - mbar);
    if (systemRegister(address))
        return 0;
    return busReadData8(address, chipSelect(address, 5));
}

uint8_t mc68307::read8(uint32_t address)
{
    const uint32_t fc = dataFc();
    m68k_cpu.fc = fc;
    // The order of the tests is the priority: window, then system registers, then the external
    // bus. The other accessors follow the same order, so a window placed at 0 hides 0xF0-0xFF.
    if (inWindow(address, fc))
        return static_cast<uint8_t>(windowRead(address - mbar, 1));
    if (systemRegister(address))
        return 0;
    return busReadData8(address, chipSelect(address, fc));
}

uint16_t mc68307::read16(uint32_t address)
{
    const uint32_t fc = dataFc();
    m68k_cpu.fc = fc;
    if (inWindow(address, fc))
        return static_cast<uint16_t>(windowRead(address - mbar, 2));
    if (systemRegister(address))
        return static_cast<uint16_t>(systemRead(address, 2));
    return busReadData16(address, chipSelect(address, fc));
}

uint32_t mc68307::read32(uint32_t address)
{
    const uint32_t fc = dataFc();
    m68k_cpu.fc = fc;
    if (inWindow(address, fc))
        return windowRead(address - mbar, 4);
    if (systemRegister(address))
        return systemRead(address, 4);
    return busReadData32(address, chipSelect(address, fc));
}

void mc68307::write8(uint32_t address, uint8_t value)
{
    const uint32_t fc = dataFc();
    m68k_cpu.fc = fc;
    if (inWindow(address, fc))
        return windowWrite(address - mbar, 1, value);
    // A byte write to 0xF0-0xFF ends here and does not reach the bus.
    if (systemRegister(address))
        return;
    busWrite8(address, value, chipSelect(address, fc));
}

void mc68307::write16(uint32_t address, uint16_t value)
{
    const uint32_t fc = dataFc();
    m68k_cpu.fc = fc;
    if (inWindow(address, fc))
        return windowWrite(address - mbar, 2, value);
    // A new module base counts from the next access, since inWindow() tests mbar afresh each time.
    if (systemRegister(address))
        return systemWrite(address, 2, value);
    busWrite16(address, value, chipSelect(address, fc));
}

void mc68307::write32(uint32_t address, uint32_t value)
{
    const uint32_t fc = dataFc();
    m68k_cpu.fc = fc;
    if (inWindow(address, fc))
        return windowWrite(address - mbar, 4, value);
    if (systemRegister(address))
        return systemWrite(address, 4, value);
    busWrite32(address, value, chipSelect(address, fc));
}

uint32_t mc68307::execute()
{
    // The instruction runs first and its count n then drives the modules, so a register it wrote
    // is already in force for the clocks and interrupt tests below.
    const uint32_t n = mc68000::execute();
    if (timer.running()) [[unlikely]]
        timer.clock(n);
    else
        timer.divAcc = (timer.divAcc + n) & 0xF;
    const bool on = sim.intEnabled;
    const uint16_t picr = sim.reg(sim_module::kPicr);
    // The upper nibble of PIVR is shared by three sources: 0x40 gives vectors 0x4A and 0x4B for
    // the timers and 0x4D for the MBUS.
    const uint32_t base = sim.reg(sim_module::kPivr) & 0xF0;
    if (on) [[unlikely]] {
        // PICR holds one level per nibble: 0x5432 means timer 1 at 5, timer 2 at 4, UART at 3 and
        // MBUS at 2. The request is repeated after each instruction while both bits stay set.
        if ((timer.reg8(1, timer307::kTmr + 1) & 0x10) && (timer.reg8(1, timer307::kTer) & 0x02))
            raiseInterrupt((picr >> 12) & 7, base | 0xA);
        if ((timer.reg8(2, timer307::kTmr + 1) & 0x10) && (timer.reg8(2, timer307::kTer) & 0x02))
            raiseInterrupt((picr >> 8) & 7, base | 0xB);
    }
    if (uart.flags) [[unlikely]] {
        const int c = uart.transmitStep();
        // A negative result means no character was finished. Without a hook a finished character
        // is discarded, but the transmitter still advances.
        if (c >= 0 && uartTx)
            uartTx(uartTxCtx, static_cast<uint8_t>(c));
    }
    // Tested after the transmit step, so a status bit set by that step raises its interrupt at
    // once. The UART supplies its own full vector, not one built from base.
    if (on && (uart.uisr & uart.uimr)) [[unlikely]]
        raiseInterrupt((picr >> 4) & 7, uart.uivr);
    if (mbus.timer != 0) [[unlikely]]
        mbus.clock(n);
    // Comes after mbus.clock(), so a byte that ends within this instruction can interrupt without
    // waiting for the next one.
    if (on && (mbus.mbcr & 0x40) && (mbus.mbsr & 0x02)) [[unlikely]]
        raiseInterrupt(picr & 7, base | 0xD);
    return n;
}
