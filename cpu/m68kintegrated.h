#pragma once
// The accessors that the integrated 68000-family processors (68340, 68307) share: program-space
// fetches and the alternate-space moves leave the chip with the chip select Chip::chipSelect
// decodes and never reach the on-chip window. Data accesses stay with each processor, whose
// window and system registers differ.
#include "cpu/m68000.h"

#include <cstdint>

template <class Chip> class m68kIntegrated : public mc68000 {
public:
    uint8_t fetchImmediate8() override
    {
        const uint32_t fc = programFc();
        m68k_cpu.fc = fc;
        m68k_cpu.pc += 2;
        const uint32_t a = m68k_cpu.pc - 1;
        return busReadProgram8(a, cs(a, fc));
    }
    uint16_t fetchImmediate16() override
    {
        const uint32_t fc = programFc();
        m68k_cpu.fc = fc;
        const uint32_t a = m68k_cpu.pc;
        m68k_cpu.pc += 2;
        return busReadProgram16(a, cs(a, fc));
    }
    uint32_t fetchImmediate32() override
    {
        const uint32_t fc = programFc();
        m68k_cpu.fc = fc;
        const uint32_t a = m68k_cpu.pc;
        m68k_cpu.pc += 4;
        return busReadProgram32(a, cs(a, fc));
    }
    // The opcode fetch leaves the current function code as the last data access set it.
    uint16_t fetchOpcode() override
    {
        const uint32_t a = m68k_cpu.pc;
        m68k_cpu.pc += 2;
        return busReadOpcode16(a, cs(a, programFc()));
    }
    uint8_t readNoFc8(uint32_t address, uint32_t functionCode) override
    {
        return busReadData8(address, cs(address, functionCode & 7));
    }
    uint16_t readNoFc16(uint32_t address, uint32_t functionCode) override
    {
        return busReadData16(address, cs(address, functionCode & 7));
    }
    uint32_t readNoFc32(uint32_t address, uint32_t functionCode) override
    {
        return busReadData32(address, cs(address, functionCode & 7));
    }
    void writeNoFc8(uint32_t address, uint32_t functionCode, uint8_t value) override
    {
        busWrite8(address, value, cs(address, functionCode & 7));
    }
    void writeNoFc16(uint32_t address, uint32_t functionCode, uint16_t value) override
    {
        busWrite16(address, value, cs(address, functionCode & 7));
    }
    void writeNoFc32(uint32_t address, uint32_t functionCode, uint32_t value) override
    {
        busWrite32(address, value, cs(address, functionCode & 7));
    }

protected:
    uint32_t dataFc() const { return m68k_cpu.s_flag ? 5 : 1; }
    uint32_t programFc() const { return m68k_cpu.s_flag ? 6 : 2; }
    uint32_t cs(uint32_t address, uint32_t fc) const
    {
        return static_cast<const Chip*>(this)->chipSelect(address, fc);
    }
};
