#pragma once

#include <array>
#include <cstdint>
#include <utility>

// Register file of the Z80. The field names double as the save-state keys and the debugger's
// register names; every 16-bit register keeps its upper half zero.
struct Z80_Regs {
    uint32_t AF, BC, DE, HL, IX, IY, PC, SP;
    uint32_t AF2, BC2, DE2, HL2;
    uint32_t IFF1, IFF2, HALT, IM, I;
    uint32_t R;   // counts every opcode fetch and interrupt entry, never masked
    uint32_t R_2; // bit 7 of R as last loaded by LD R,A
};

// Zilog Z80 (NMOS) interpreter. A board derives from it and supplies the whole bus through the
// virtual operations; the core owns no memory, devices or clock. execute runs one instruction.
class z80cpu {
public:
    z80cpu();
    ~z80cpu() = default; // boards are members of their driver, never deleted through a core pointer

    void reset();
    int execute();
    void acceptInterrupt(int request);
    int getPC() const { return static_cast<int>(regs.PC); }

    // Bus operations every board implements.
    virtual int in(uint16_t port) = 0;
    virtual void out(uint16_t port, uint8_t value) = 0;
    virtual int read(uint16_t address) = 0;
    virtual void write(uint16_t address, uint8_t value) = 0;
    virtual int fetchOpcode(uint16_t address) = 0;
    virtual void writeStack(uint16_t address, uint8_t value) = 0;
    virtual void patch(Z80_Regs& registers) = 0;
    virtual void onReti() = 0;
    virtual void onRetn() = 0;
    virtual bool spare() = 0;
    // -1 nothing, -2 NMI, anything else a maskable request (vector byte, or an IM 0 instruction).
    // Asked after every instruction while pollInterrupts is set.
    virtual int pendingInterrupt() = 0;

    // During a bus operation regs.PC is where the instruction has got to; Z80_ICount takes the
    // instruction's cycles when it ends.
    Z80_Regs regs{};
    uint32_t Z80_Running = 0;
    int32_t Z80_IPeriod = 0;
    int32_t Z80_ICount = 0;
    int32_t Z80_IRQ = -1;
    uint32_t WZ = 0;
    uint8_t Q = 0;
    uint8_t QT = 0;
    uint8_t IOV = 0;
    // Cleared by a board that has no interrupt source: the poll would cost every instruction a
    // call for an answer that is always -1. Part of the board's make, not of its state; it sits
    // in what was padding, so the core's size and its saved layout stay as they were.
    bool pollInterrupts = true;
    uint32_t InitTables_virgin = 0;
    std::array<uint8_t, 512> PTable{};
    std::array<uint8_t, 512> ZSTable{};
    std::array<uint8_t, 512> ZSPTable{};

    // Flag bits of F.
    static constexpr uint8_t SF = 0x80, ZF = 0x40, YF = 0x20, HF = 0x10, XF = 0x08, VF = 0x04, NF = 0x02,
                             CF = 0x01;

private:
    struct Live;   // what one instruction keeps out of the register file while it runs
    struct Ops;    // what the Z80 family's shared instruction handlers see of this core
    struct BusOps; // the same for the opcode an IM 0 interrupt puts on the data bus

    void runInstruction();
    void step();
};
