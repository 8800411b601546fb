#pragma once
// The face of the plain-68000 boards whose bus is their driver's map (GUAB, SYS5, MAYGAYM2):
// data accesses go to the driver's read8/16/32 and write8/16/32 and then the bus watch, program
// words are made of the board's own program byte reads unless the board serves them itself, and a
// stopped processor idles for the driver's kStoppedCycles. A face for the save-state generator:
// it adds no saved field and no level to the saved names. The board gives busReadProgram8 and
// peek8.
#include <cstdint>

#include "base/buswatch.h"
#include "base/statemarks.h"
#include "cpu/m68000.h"

template <class Driver> class ZSTATE_FACE M68kWiredBus : public mc68000 {
public:
    uint32_t execute() override
    {
        if (m68k_cpu.stopped) {
            num_clks = Driver::kStoppedCycles;
            return Driver::kStoppedCycles;
        }
        return mc68000::execute();
    }
    uint16_t busReadProgram16(uint32_t address, uint32_t cs) override
    {
        return static_cast<uint16_t>(busReadProgram8(address, cs) << 8 | busReadProgram8(address + 1, cs));
    }
    uint32_t busReadProgram32(uint32_t address, uint32_t cs) override
    {
        return uint32_t(busReadProgram16(address, cs)) << 16 | busReadProgram16(address + 2, cs);
    }
    uint16_t busReadOpcode16(uint32_t address, uint32_t cs) override { return busReadProgram16(address, cs); }
    void busWrite8(uint32_t address, uint8_t value, uint32_t) override
    {
        address &= 0xFFFFFF;
        vorn::busWatchWrite(0, 1, address, value, m68k_cpu.ppc);
        wired->write8(address, value);
    }
    void busWrite16(uint32_t address, uint16_t value, uint32_t) override
    {
        address &= 0xFFFFFF;
        vorn::busWatchWrite(0, 2, address, value, m68k_cpu.ppc);
        wired->write16(address, value);
    }
    void busWrite32(uint32_t address, uint32_t value, uint32_t) override
    {
        address &= 0xFFFFFF;
        vorn::busWatchWrite(0, 4, address, value, m68k_cpu.ppc);
        wired->write32(address, value);
    }
    uint8_t busReadData8(uint32_t address, uint32_t) override
    {
        address &= 0xFFFFFF;
        const uint8_t v = wired->read8(address);
        vorn::busWatchRead(0, 1, address, v, m68k_cpu.ppc);
        return v;
    }
    uint16_t busReadData16(uint32_t address, uint32_t) override
    {
        address &= 0xFFFFFF;
        const uint16_t v = wired->read16(address);
        vorn::busWatchRead(0, 2, address, v, m68k_cpu.ppc);
        return v;
    }
    uint32_t busReadData32(uint32_t address, uint32_t) override
    {
        address &= 0xFFFFFF;
        const uint32_t v = wired->read32(address);
        vorn::busWatchRead(0, 4, address, v, m68k_cpu.ppc);
        return v;
    }

    ZSTATE_WIRED Driver* wired = nullptr;
};
