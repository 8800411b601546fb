#pragma once
// mc68000: one 68000-family processor (68000, 68010, 68020, CPU32) interpreting one instruction per
// execute() through a 65536-entry handler table. A board derives from it, implements the ten pure bus
// operations and owns the core by value; the core holds pointers into itself, so it is never copied.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class mc68000;

// One instruction handler: performs the instruction whose opcode is in ir and adds its cycles.
using m68k_handler = void (*)(mc68000&);

// One row of a handler list: the handler of every opcode op with (op & mask) == match.
struct m68k_handler_entry {
    m68k_handler handler;
    uint32_t maskBits;
    uint32_t mask;
    uint32_t match;
};

using m68k_opcode_table = std::array<m68k_handler, 65536>;

// Fills table from list: every opcode starts at fallback, then the rows are applied in order of
// mask bit count, mask and match, so that the row fixing most bits wins. The list is copied before
// sorting; a null handler ends it early. Used for the 68000 family and by cores that bring their own
// list.
void buildOpcodeTable(std::span<const m68k_handler_entry> list, m68k_handler fallback,
                      m68k_opcode_table& table);

// The complete handler list of the 68000 family, and the table built from it once per process.
const std::vector<m68k_handler_entry>& m68k_handler_list();
const m68k_opcode_table& m68kSharedOpcodeTable();

class mc68000 {
public:
    // Model codes held in m68k_cpu.mode.
    static constexpr uint32_t kModel68000 = 1;
    static constexpr uint32_t kModel68010 = 2;
    static constexpr uint32_t kModel68020 = 4;
    static constexpr uint32_t kModelCpu32 = 8;

    // The register record; its field names are the keys the save states use.
    struct m68k_cpu_core {
        uint32_t mode;
        uint32_t dr[8];
        uint32_t ar[8]; // ar[7] is always the active stack pointer
        uint32_t ppc;
        uint32_t pc;
        uint32_t sp[4]; // inactive stack pointers: 0 USP, 1 ISP, 3 MSP; 2 unused
        uint32_t vbr;
        uint32_t sfc;
        uint32_t dfc;
        uint32_t cacr;
        uint32_t caar;
        uint32_t ir;
        uint32_t t1_flag;
        uint32_t t0_flag;
        uint32_t s_flag; // 0 or 1
        uint32_t m_flag; // 0 or 2
        uint32_t x_flag;
        uint32_t n_flag;
        uint32_t not_z_flag; // zero exactly when Z is set
        uint32_t v_flag;
        uint32_t c_flag;
        uint32_t int_mask;
        uint32_t int_state;
        uint32_t stopped;
        uint32_t halted;
        uint32_t int_cycles;
        uint32_t pref_addr;
        uint32_t pref_data;
        uint32_t fc;
    };

    mc68000();
    virtual ~mc68000();
    mc68000(const mc68000&) = delete;
    mc68000& operator=(const mc68000&) = delete;

    // Slot 0: one instruction, returning its cycles plus those of an exception taken since the last call.
    virtual uint32_t execute();

    // Slots 1-10: the board's bus. cs is the chip select; 0 from the plain core.
    virtual uint8_t busReadProgram8(uint32_t address, uint32_t cs) = 0;
    virtual uint16_t busReadProgram16(uint32_t address, uint32_t cs) = 0;
    virtual uint32_t busReadProgram32(uint32_t address, uint32_t cs) = 0;
    virtual uint16_t busReadOpcode16(uint32_t address, uint32_t cs) = 0;
    virtual void busWrite8(uint32_t address, uint8_t value, uint32_t cs) = 0;
    virtual void busWrite16(uint32_t address, uint16_t value, uint32_t cs) = 0;
    virtual void busWrite32(uint32_t address, uint32_t value, uint32_t cs) = 0;
    virtual uint8_t busReadData8(uint32_t address, uint32_t cs) = 0;
    virtual uint16_t busReadData16(uint32_t address, uint32_t cs) = 0;
    virtual uint32_t busReadData32(uint32_t address, uint32_t cs) = 0;

    // Slots 11-26: every access of an instruction goes through these; integrated processors claim
    // their on-chip windows by overriding them.
    virtual uint8_t read8(uint32_t address);
    virtual uint16_t read16(uint32_t address);
    virtual uint32_t read32(uint32_t address);
    virtual void write8(uint32_t address, uint8_t value);
    virtual void write16(uint32_t address, uint16_t value);
    virtual void write32(uint32_t address, uint32_t value);
    virtual uint8_t fetchImmediate8();
    virtual uint16_t fetchImmediate16();
    virtual uint32_t fetchImmediate32();
    virtual uint16_t fetchOpcode();
    virtual uint8_t readNoFc8(uint32_t address, uint32_t functionCode);
    virtual uint16_t readNoFc16(uint32_t address, uint32_t functionCode);
    virtual uint32_t readNoFc32(uint32_t address, uint32_t functionCode);
    virtual void writeNoFc8(uint32_t address, uint32_t functionCode, uint8_t value);
    virtual void writeNoFc16(uint32_t address, uint32_t functionCode, uint16_t value);
    virtual void writeNoFc32(uint32_t address, uint32_t functionCode, uint32_t value);

    // Slots 27-31: hooks for boards and the integrated processors.
    virtual void onResetInstruction() {}
    virtual void writePortA(uint16_t /*changed*/, uint16_t /*value*/) {}
    virtual void writePortB(uint16_t /*changed*/, uint16_t /*value*/) {}
    virtual void mbusWrite(uint8_t /*device*/, uint8_t /*index*/, uint8_t /*data*/) {}
    virtual uint8_t mbusRead(uint8_t /*device*/, uint8_t /*index*/) { return 0; }

    // Side-effect-free reads for the disassembler and debuggers: no function code is set and no
    // device is advanced. A board whose data reads have side effects (FIFOs, status registers that
    // clear on read) or an integrated processor with on-chip windows overrides peek8 to return the
    // stored bytes.
    virtual uint8_t peek8(uint32_t address) { return busReadData8(address, 0); }
    uint16_t peek16(uint32_t address)
    {
        return static_cast<uint16_t>(peek8(address) << 8 | peek8(address + 1));
    }
    uint32_t peek32(uint32_t address)
    {
        return static_cast<uint32_t>(peek16(address)) << 16 | peek16(address + 2);
    }

    // One line of text for the instruction at address: address, bytes in hexadecimal, mnemonic and
    // operands. Returns the instruction's length in bytes (at least 2). Reads only through peek8.
    uint32_t disassemble(uint32_t address, std::string& out);

    void reset();
    void setCpuType(uint32_t code);
    void setSr(uint32_t value);
    void setCcr(uint32_t value);
    void setPc(uint32_t address) { m68k_cpu.pc = address; }
    void setSupervisorMaster(uint32_t s, uint32_t m);
    uint16_t srImage() const;
    uint8_t ccrImage() const { return static_cast<uint8_t>(srImage() & 0xFF); }

    // Returns true when the request is refused (and forgotten), false when it was taken.
    bool raiseInterrupt(uint32_t level, uint32_t vector);
    // Stacks ppc (the faulting instruction); cycles join this instruction's.
    void takeException(uint32_t vector);
    // Stacks pc (the next instruction); cycles are charged by the next execute().
    void takeTrapOrInterrupt(uint32_t vector);

    uint32_t eaIndexedAy();
    uint32_t eaIndexedAx();
    uint32_t eaIndexedPc();

    m68k_opcode_table opcode_table;
    uint32_t* m68k_cpu_dar[2];
    uint32_t* m68k_movem_pi_table[16];
    uint32_t* m68k_movem_pd_table[16];
    m68k_cpu_core m68k_cpu{};
    uint32_t num_clks = 0;
    uint32_t sr_implemented_override = 0;
    uint8_t opcodeTableBuilt = 0;
    uint32_t resetCpuMode = kModel68000;
    uint8_t nmiInService = 0;
    uint8_t resetInstrPending = 0;

protected:
    // The table the first reset copies into opcode_table; a core with its own handler list points
    // it at a table built from that list.
    const m68k_opcode_table* opcodeTableSource;

private:
    uint32_t eaIndexed(uint32_t base, uint16_t ext);
    void runDiagnostics();
    void enterException(uint32_t vector, uint32_t stackedPc);
};

// The illegal-instruction handler: the default of every opcode without a row.
void m68kIllegal(mc68000& c);
// The line-1111 emulator trap (vector 11): every line-F opcode without a row of its own.
void m68kLine1111(mc68000& c);

// LPSTOP and the table lookups of the CPU32 (0xF800-0xF83F); the CPU32 processor puts it in its own
// opcode table, the other models leave those opcodes illegal.
void m68kLpstopTbl(mc68000& c);

// The sixteen condition codes of the family (Bcc, DBcc, Scc, TRAPcc) on the core's flags.
inline bool m68kCondition(const mc68000::m68k_cpu_core& r, uint32_t cc)
{
    const bool cf = r.c_flag != 0, zf = r.not_z_flag == 0, nf = r.n_flag != 0, vf = r.v_flag != 0;
    switch (cc & 15) {
    case 0: return true;
    case 1: return false;
    case 2: return !cf && !zf;
    case 3: return cf || zf;
    case 4: return !cf;
    case 5: return cf;
    case 6: return !zf;
    case 7: return zf;
    case 8: return !vf;
    case 9: return vf;
    case 10: return !nf;
    case 11: return nf;
    case 12: return nf == vf;
    case 13: return nf != vf;
    case 14: return !zf && nf == vf;
    default: return zf || nf != vf;
    }
}
