#pragma once

#include <cstdint>

// Motorola MC6809 interpreter. A board derives from it (or from Z20M6809), owns it as its own
// base, supplies the memory map through read and write, calls execute once per instruction and
// raises interrupts itself after each instruction. A board whose read and write are final (a
// final board, or a shared base that marks them final) overrides execute with executeOn(*this),
// the same instruction set compiled against its own read and write.
class mc6809 {
public:
    // Condition code bits.
    enum : uint8_t {
        CC_C = 0x01,
        CC_V = 0x02,
        CC_Z = 0x04,
        CC_N = 0x08,
        CC_I = 0x10,
        CC_H = 0x20,
        CC_F = 0x40,
        CC_E = 0x80,
    };
    // int_state bits.
    enum : uint8_t {
        WaitCwai = 0x08,
        WaitSync = 0x10,
        NmiArmed = 0x20,
    };
    // Size of the block saveState writes and loadState reads.
    static constexpr int legacyStateSize = 42;
    // Buffer size disassemble needs: the longest line plus its terminator.
    static constexpr int disassemblyBufferSize = 48;

    mc6809() = default;
    mc6809(const mc6809&) = default;
    mc6809& operator=(const mc6809&) = default;

    // Runs one instruction (or one step of a CWAI or SYNC wait) and returns its cycles.
    virtual int32_t execute();
    virtual uint8_t read(uint16_t address) = 0;
    virtual void write(uint16_t address, uint8_t value) = 0;

    // High byte first; the second address wraps from 0xFFFF to 0x0000.
    uint16_t readWord(uint16_t address)
    {
        const uint16_t hi = read(address);
        return static_cast<uint16_t>((hi << 8) | read(static_cast<uint16_t>(address + 1)));
    }
    void writeWord(uint16_t address, uint16_t value)
    {
        write(address, static_cast<uint8_t>(value >> 8));
        write(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value));
    }

    void reset();
    // Classic interrupt entry from the lines in irq_state; entry cycles go to `cycles`.
    void checkInterrupts();

    void saveState(uint8_t*& cursor) const;
    void loadState(const uint8_t*& cursor);
    void loadState(uint8_t*& cursor);

    // Writes one line (at most 47 characters and a terminator) into text and returns the
    // instruction's length in bytes. Reads each instruction byte once through read.
    int32_t disassemble(uint16_t address, char* text);

    uint8_t a() const { return static_cast<uint8_t>(dd >> 8); }
    uint8_t b() const { return static_cast<uint8_t>(dd); }
    void setA(uint8_t v) { dd = (dd & 0x00FFu) | (uint32_t(v) << 8); }
    void setB(uint8_t v) { dd = (dd & 0xFF00u) | v; }

    // Register record; the names are also the keys of saved states.
    uint32_t pc = 0;
    uint32_t ppc = 0;
    uint32_t dd = 0;
    uint32_t dp = 0;
    uint32_t u = 0;
    uint32_t s = 0;
    uint32_t x = 0;
    uint32_t y = 0;
    uint8_t cc = 0;
    uint8_t ireg = 0;
    uint8_t irq_state[3] = {0, 0, 0};
    int32_t extra_cycles = 0;
    uint8_t int_state = 0;
    uint8_t nmi_state = 0;
    uint32_t ea = 0;
    int32_t cycles = 0;
    // The board's table of plain memory pages, by address >> 8: a non-null entry holds the page's
    // 256 bytes, which the core reads directly instead of calling read. Only pages whose reads have
    // no side effect belong in it, and the board withdraws the table while its reads are watched.
    // Null: every read goes through read. Not part of the processor's state.
    const uint8_t* const* readPages = nullptr;

protected:
    // Boards are never deleted through a core pointer.
    ~mc6809() = default;

    // Sets E and stacks the entire state byte by byte, PC low first.
    void pushEntireState();

    // execute compiled against board's own read and write (cpu/mc6809_exec.h). A board whose
    // read and write are final overrides execute with it, so that each bus access is a direct
    // call, or none, instead of a virtual one: those calls were the largest cost of an
    // instruction.
    template <class Board> static int32_t executeOn(Board& board);

private:
    template <class Bus> struct Exec;
};

// Second-generation variant: the board calls takeInterrupt with a kind, and the entry cycles are
// carried in irqCarry for the board to add to its next step.
class Z20M6809 : public mc6809 {
public:
    // 1 NMI, 2 FIRQ, 3 IRQ; any other non-zero kind only releases a SYNC wait; 0 does nothing.
    void takeInterrupt(int32_t kind);

    int32_t irqCarry = 0;
    int32_t irqs = 0;

protected:
    ~Z20M6809() = default;

private:
    void pushEntireStateByWords();
};
