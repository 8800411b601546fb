#pragma once
// The face the BFM 6809 boards (SCORPION1, SCORPION2, SYS85) share: the main processor's bus
// wrapper and the driver functions that read alike on each. Both are faces for the save-state
// generator (they add no saved field and no level to the saved names), so every board keeps its
// saved fields under its own names. Board is the driver class deriving from the face: it has
// `board` (the processor), `ram` (kRamSize bytes of battery-backed RAM at 0), `datapak`,
// `cycles64`, `readMemory`/`writeMemory`, `peekByte` and `loadRomImages`.
#include <cstdint>
#include <string>
#include <vector>

#include "base/buswatch.h"
#include "base/statemarks.h"
#include "base/tsystem.h"
#include "cpu/mc6809.h"
#include "cpu/mc6809_exec.h"
#include "drivers/peekcpu.h"
#include "drivers/romcrc.h"

// The main processor: every access goes through the board's map and then the bus watch. Its read
// and write are final, so the core runs compiled against them.
template <class Board> class ZSTATE_FACE Bfm6809Cpu : public Z20M6809 {
public:
    int32_t execute() override { return executeOn(*this); }
    uint8_t read(uint16_t address) final
    {
        const uint8_t v = wired->readMemory(address);
        vorn::busWatchRead(0, 1, address, v, pc);
        return v;
    }
    void write(uint16_t address, uint8_t value) final
    {
        wired->writeMemory(address, value);
        vorn::busWatchWrite(0, 1, address, value, pc);
    }

    ZSTATE_WIRED Board* wired = nullptr;
};

template <class Board> class ZSTATE_FACE Bfm6809System : public TSystem {
public:
    using TSystem::TSystem;

    void load_intelhex() override { loadRoms(ROMList ? *ROMList : std::vector<std::string>{}); }
    uint32_t getPC() override { return self().board.pc; }
    void pokeByte(uint32_t address, uint8_t value) override
    {
        if (address < static_cast<uint32_t>(Board::kRamSize))
            self().ram[address] = value;
    }
    int disassemble(uint32_t address, char* text, int size) override
    {
        return disassembleByPeek(self(), address, text, size);
    }
    void clearNvram() override { self().ram.fill(0); }

    // The game's files placed by the board's loadRomImages; returns the bytes placed. Only the
    // last 64 KiB of the whole set can be placed: reading more buys nothing.
    uint32_t loadRoms(const std::vector<std::string>& files)
    {
        return self().loadRomImages(readRomImages(files, 0x10000));
    }
    void datapakSend(uint8_t byte)
    {
        self().datapak.receiveByte(byte, static_cast<int32_t>(self().cycles64));
    }

private:
    Board& self() { return static_cast<Board&>(*this); }
};
