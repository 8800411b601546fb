#pragma once
// The face the BFM 6800 boards (BLACKBOX, SYS83) share: the processor's bus wrapper and the
// driver functions that read alike on both. Like the 6809 boards' (drivers/bfm6809face.h) they
// are faces for the save-state generator: no saved field and no level of the saved names. Board
// is the driver class deriving from the face: it has `board` (the processor),
// `readMemory`/`writeMemory`, `peekByte` and `loadRomImages`.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/buswatch.h"
#include "base/statemarks.h"
#include "base/tsystem.h"
#include "cpu/mc6800.h"
#include "drivers/romcrc.h"

// The processor: every access goes through the board's map and then the bus watch.
template <class Board> class ZSTATE_FACE Bfm6800Cpu : public Z20M6800 {
public:
    // The two top bits of the 6800's condition codes always read as set.
    Bfm6800Cpu() { regs.cc |= 0xC0; }

    uint8_t read(uint16_t address) override
    {
        const uint8_t v = wired->readMemory(address);
        vorn::busWatchRead(0, 1, address, v, regs.pc);
        return v;
    }
    void write(uint16_t address, uint8_t value) override
    {
        wired->writeMemory(address, value);
        vorn::busWatchWrite(0, 1, address, value, regs.pc);
    }

    ZSTATE_WIRED Board* wired = nullptr;
};

template <class Board> class ZSTATE_FACE Bfm6800System : public TSystem {
public:
    using TSystem::TSystem;

    void load_intelhex() override
    {
        if (ROMList)
            loadRoms(*ROMList);
    }
    uint32_t getPC() override { return self().board.regs.pc & 0xFFFF; }
    // Lists the code through the board's side-effect-free peek, so listing never touches a device.
    int disassemble(uint32_t address, char* text, int size) override
    {
        std::string line;
        const int32_t n = disassemble6800(
            static_cast<uint16_t>(address), line, false,
            [](void* user, uint16_t a) { return static_cast<Board*>(user)->peekByte(a); }, &self());
        if (text && size > 0)
            std::snprintf(text, static_cast<size_t>(size), "%s", line.c_str());
        return n;
    }

    // The game's files placed by the board's loadRomImages; returns the bytes placed. Only the
    // last 64 KiB of the whole set can be placed: reading more buys nothing.
    uint32_t loadRoms(const std::vector<std::string>& files)
    {
        return self().loadRomImages(readRomImages(files, 0x10000));
    }

private:
    Board& self() { return static_cast<Board&>(*this); }
};
