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
    virtual int pendingInterrupt() = 0;

    Z80_Regs regs{};
    uint32_t Z80_Running = 0;
    int32_t Z80_IPeriod = 0;
    int32_t Z80_ICount = 0;
    int32_t Z80_IRQ = -1;
    uint32_t WZ = 0;
    uint8_t Q = 0;
    uint8_t QT = 0;
    uint8_t IOV = 0;
    uint32_t InitTables_virgin = 0;
    std::array<uint8_t, 512> PTable{};
    std::array<uint8_t, 512> ZSTable{};
    std::array<uint8_t, 512> ZSPTable{};

    // Flag bits of F.
    static constexpr uint8_t SF = 0x80, ZF = 0x40, YF = 0x20, HF = 0x10, XF = 0x08, VF = 0x04, NF = 0x02,
                             CF = 0x01;

private:
    void runInstruction();
    template <int Op> void opMain();
    void opCB();
    void opED();
    template <bool UseIY> void opXY();
    template <bool UseIY> void opXYCB();

    // Register access helpers; r is the 3-bit register field of an opcode (6 is never passed).
    uint8_t A() const { return static_cast<uint8_t>(regs.AF >> 8); }
    uint8_t F() const { return static_cast<uint8_t>(regs.AF); }
    void setA(uint32_t v) { regs.AF = (regs.AF & 0xFF) | ((v & 0xFF) << 8); }
    void setF(uint32_t v) { regs.AF = (regs.AF & 0xFF00) | (v & 0xFF); }
    void setFlags(uint32_t v)
    {
        setF(v);
        QT = 0;
    }
    uint8_t reg8(int r) const;
    void setReg8(int r, uint32_t v);

    uint16_t fetchByte();
    uint16_t fetchWord();
    uint16_t readWord(uint16_t a);
    void writeWord(uint16_t a, uint32_t v);
    void push(uint32_t v);
    uint16_t pop();

    void add8(uint8_t v, int carry);
    void sub8(uint8_t v, int carry);
    void cp8(uint8_t v);
    void and8(uint8_t v);
    void xor8(uint8_t v);
    void or8(uint8_t v);
    void alu(int op, uint8_t v);
    uint8_t inc8(uint8_t v);
    uint8_t dec8(uint8_t v);
    uint32_t add16(uint32_t a, uint32_t b);
    void adc16(uint32_t v);
    void sbc16(uint32_t v);
    uint8_t rot(int op, uint8_t v);
    void bit(int n, uint8_t v, uint8_t xy);

    void blockLd(int dir, bool repeat);
    void blockCp(int dir, bool repeat);
    void blockIn(int dir, bool repeat);
    void blockOut(int dir, bool repeat);
    void blockIoRepeat(uint8_t value);
};
