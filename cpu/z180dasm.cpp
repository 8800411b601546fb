// Listing lines of Z180 instructions for the debugger and trace views.
#include "cpu/z180.h"

#include <cstdio>
#include <string>

namespace {

// Turns instruction bytes into a listing line by table lookup. Each opcode has a mnemonic and an
// operand template, filled in from the opcode's bit fields and then by hand for the irregular
// ones. Lower-case text and punctuation in a template are copied, while capitals and ? are
// placeholders that disassemble replaces. They expand from left to right and some consume
// instruction bytes, so their order must match the byte order of the instruction.
struct Entry {
    const char* mnemonic = "db";
    const char* operands = "?"; // nullptr: the mnemonic alone
};

// Indexed by the three-bit register field of an opcode, so the order is fixed by the encoding.
// Slot 6 is the memory operand.
const char* const kReg[8] = {"b", "c", "d", "e", "h", "l", "(hl)", "a"};
const char* const kPair[4] = {"bc", "de", "hl", "sp"};
// The same two-bit field as kPair, but push and pop have af where the others have sp.
const char* const kPair2[4] = {"bc", "de", "hl", "af"};
const char* const kCond[8] = {"nz", "z", "nc", "c", "po", "pe", "p", "m"};
const char* const kAlu[8] = {"add", "adc", "sub", "sbc", "and", "xor", "or", "cp"};
const char* const kRot[8] = {"rlc", "rrc", "rl", "rr", "sla", "sra", "sll", "srl"};
const char* const kBitOp[4] = {"", "bit", "res", "set"};

// Operand texts are kept alive here; the tables point into it.
struct Tables {
    // xy serves both the DD and the FD prefix, as the index register's name is filled in at print
    // time. An entry no builder touches keeps its defaults and prints as db with raw bytes.
    Entry main[256], cb[256], ed[256], xy[256], xycb[256];
    // A fixed array, because the tables hold c_str pointers that would dangle if the strings
    // moved.
    std::string store[1400];
    int used = 0;

    // A slot is spent even when a later set replaces the same opcode, so store needs at least as
    // many slots as there are set calls.
    const char* keep(const std::string& s)
    {
        store[used] = s;
        return store[used++].c_str();
    }
    void set(Entry* t, int op, const char* m, const std::string& ops) { t[op] = {m, keep(ops)}; }
    void bare(Entry* t, int op, const char* m) { t[op] = {m, nullptr}; }
    // Only add, adc and sbc are written with an explicit a; the other operations imply it.
    static const char* aluOperand(int y) { return (y == 0 || y == 1 || y == 3) ? "a," : ""; }

    Tables()
    {
        buildMain();
        buildCb();
        buildEd();
        buildXy();
    }

    void buildMain()
    {
        // Opcode 0x46 splits into x=1, y=0, z=6 and becomes ld b,(hl). The loop also writes ld
        // (hl),(hl) for 0x76, so the single entries below must come after it to put halt there.
        for (int op = 0; op < 256; ++op) {
            int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1;
            if (x == 1) {
                set(main, op, "ld", std::string(kReg[y]) + "," + kReg[z]);
            } else if (x == 2) {
                set(main, op, kAlu[y], std::string(aluOperand(y)) + kReg[z]);
            } else if (x == 0) {
                switch (z) {
                case 0: break;
                case 1:
                    set(main, op, y & 1 ? "add" : "ld",
                        y & 1 ? std::string("hl,") + kPair[p] : std::string(kPair[p]) + ",N");
                    break;
                case 3: set(main, op, y & 1 ? "dec" : "inc", kPair[p]); break;
                case 4: set(main, op, "inc", kReg[y]); break;
                case 5: set(main, op, "dec", kReg[y]); break;
                case 6: set(main, op, "ld", std::string(kReg[y]) + ",B"); break;
                default: break;
                }
            } else {
                switch (z) {
                case 0: set(main, op, "ret", kCond[y]); break;
                case 1:
                    // Only even y is a pop: 0xF1 has y=6, p=3 and gives pop af. The odd opcodes
                    // are set after the loop.
                    if (!(y & 1))
                        set(main, op, "pop", kPair2[p]);
                    break;
                case 2: set(main, op, "jp", std::string(kCond[y]) + ",A"); break;
                case 4: set(main, op, "call", std::string(kCond[y]) + ",A"); break;
                case 5:
                    // Of the odd values, 0xCD is set below; 0xDD, 0xED and 0xFD are prefixes that
                    // never reach this table.
                    if (!(y & 1))
                        set(main, op, "push", kPair2[p]);
                    break;
                case 6: set(main, op, kAlu[y], std::string(aluOperand(y)) + "B"); break;
                case 7: set(main, op, "rst", "V"); break;
                default: break;
                }
            }
        }
        bare(main, 0x00, "nop");
        set(main, 0x02, "ld", "(bc),a");
        bare(main, 0x07, "rlca");
        set(main, 0x08, "ex", "af,af'");
        set(main, 0x0A, "ld", "a,(bc)");
        bare(main, 0x0F, "rrca");
        set(main, 0x10, "djnz", "O");
        set(main, 0x12, "ld", "(de),a");
        bare(main, 0x17, "rla");
        set(main, 0x18, "jr", "O");
        set(main, 0x1A, "ld", "a,(de)");
        bare(main, 0x1F, "rra");
        set(main, 0x20, "jr", "nz,O");
        set(main, 0x22, "ld", "(W),hl");
        bare(main, 0x27, "daa");
        set(main, 0x28, "jr", "z,O");
        set(main, 0x2A, "ld", "hl,(W)");
        bare(main, 0x2F, "cpl");
        set(main, 0x30, "jr", "nc,O");
        set(main, 0x32, "ld", "(W),a");
        bare(main, 0x37, "scf");
        set(main, 0x38, "jr", "c,O");
        set(main, 0x3A, "ld", "a,(W)");
        bare(main, 0x3F, "ccf");
        bare(main, 0x76, "halt");
        bare(main, 0xC9, "ret");
        set(main, 0xC3, "jp", "A");
        set(main, 0xCD, "call", "A");
        set(main, 0xD3, "out", "(P),a");
        bare(main, 0xD9, "exx");
        set(main, 0xDB, "in", "a,(P)");
        set(main, 0xE3, "ex", "(sp),hl");
        set(main, 0xE9, "jp", "(hl)");
        set(main, 0xEB, "ex", "de,hl");
        bare(main, 0xF3, "di");
        set(main, 0xF9, "ld", "sp,hl");
        bare(main, 0xFB, "ei");
    }

    void buildCb()
    {
        for (int op = 0; op < 256; ++op) {
            int y = (op >> 3) & 7, z = op & 7;
            if (op < 0x40)
                set(cb, op, kRot[y], kReg[z]);
            else
                set(cb, op, kBitOp[op >> 6], std::to_string(y) + "," + kReg[z]);
            // The indexed forms: register field 6 is the documented one, the others also copy
            // the result into a register.
            std::string reg = z == 6 ? "" : std::string(kReg[z]) + "=";
            if (op < 0x40)
                set(xycb, op, kRot[y], reg + "Y");
            else
                set(xycb, op, kBitOp[op >> 6], reg + std::to_string(y) + ",Y");
        }
    }

    void buildEd()
    {
        for (int y = 0; y < 8; ++y) {
            if (y != 6) {
                set(ed, y * 8, "in0", std::string(kReg[y]) + ",(B)");
                set(ed, y * 8 + 1, "out0", "(B)," + std::string(kReg[y]));
            }
            set(ed, y * 8 + 4, "tst", kReg[y]);
            set(ed, 0x40 + y * 8, "in", std::string(y == 6 ? "0" : kReg[y]) + ",(c)");
            set(ed, 0x41 + y * 8, "out", "(c)," + std::string(y == 6 ? "0" : kReg[y]));
            set(ed, 0x42 + y * 8, y & 1 ? "adc" : "sbc", std::string("hl,") + kPair[y >> 1]);
            // Odd y loads the pair and even y stores it: 0x4B is ld bc,(W), 0x43 is ld (W),bc.
            if (y & 1)
                set(ed, 0x43 + y * 8, "ld", std::string(kPair[y >> 1]) + ",(W)");
            else
                set(ed, 0x43 + y * 8, "ld", "(W)," + std::string(kPair[y >> 1]));
            bare(ed, 0x45 + y * 8, y & 1 ? "reti" : "retn");
        }
        set(ed, 0x30, "in0", "f,(B)");
        set(ed, 0x31, "out0", "(B),0");
        bare(ed, 0x44, "neg");
        set(ed, 0x54, "neg", "*");
        for (int op : {0x46, 0x4E, 0x66, 0x6E})
            set(ed, op, "im", "0");
        set(ed, 0x56, "im", "1");
        set(ed, 0x5E, "im", "2");
        set(ed, 0x7E, "im", "2");
        set(ed, 0x47, "ld", "i,a");
        set(ed, 0x4F, "ld", "r,a");
        set(ed, 0x57, "ld", "a,i");
        set(ed, 0x5F, "ld", "a,r");
        set(ed, 0x67, "rrd", "(hl)");
        set(ed, 0x6F, "rld", "(hl)");
        for (int p = 0; p < 4; ++p)
            set(ed, 0x4C + p * 0x10, "mlt", kPair[p]);
        set(ed, 0x64, "tst", "B");
        set(ed, 0x74, "tstio", "B");
        bare(ed, 0x76, "slp");
        bare(ed, 0x83, "otim");
        bare(ed, 0x8B, "otdm");
        bare(ed, 0x93, "otimr");
        bare(ed, 0x9B, "otdmr");
        const char* blocks[16] = {"ldi",  "cpi",  "ini",  "outi", "ldd",  "cpd",  "ind",  "outd",
                                  "ldir", "cpir", "inir", "otir", "lddr", "cpdr", "indr", "otdr"};
        // n >> 2 picks a row of eight opcodes and the low two bits the column: n=9 gives 0xA0 +
        // 2*8 + 1 = 0xB1, cpir.
        for (int n = 0; n < 16; ++n)
            bare(ed, 0xA0 + (n >> 2) * 8 + (n & 3), blocks[n]);
    }

    // Register names with H and L replaced by the index halves, and (hl) by the indexed operand.
    static std::string half(int r) { return r == 4 ? "Ih" : r == 5 ? "Il" : kReg[r]; }

    void buildXy()
    {
        // An opcode that involves neither h, l nor (hl) gets no entry, so a prefix before it shows
        // as raw bytes: DD 41 prints db $dd,$41, not ld b,c.
        for (int op = 0x40; op < 0xC0; ++op) {
            int y = (op >> 3) & 7, z = op & 7;
            if (op == 0x76)
                continue;
            bool hl = y == 4 || y == 5 || z == 4 || z == 5;
            if (op < 0x80) {
                // Beside the indexed operand a register keeps its plain name: DD 66 loads h, not
                // half of ix. The memory tests must therefore come before the one on hl.
                if (z == 6)
                    set(xy, op, "ld", std::string(kReg[y]) + ",X");
                else if (y == 6)
                    set(xy, op, "ld", "X," + std::string(kReg[z]));
                else if (hl)
                    set(xy, op, "ld", half(y) + "," + half(z));
            } else if (z == 6 || z == 4 || z == 5) {
                set(xy, op, kAlu[y], std::string(aluOperand(y)) + (z == 6 ? "X" : half(z)));
            }
        }
        for (int p = 0; p < 4; ++p)
            set(xy, 0x09 + p * 0x10, "add", std::string("I,") + (p == 2 ? "I" : kPair[p]));
        set(xy, 0x21, "ld", "I,N");
        set(xy, 0x22, "ld", "(W),I");
        set(xy, 0x23, "inc", "I");
        set(xy, 0x24, "inc", "Ih");
        set(xy, 0x25, "dec", "Ih");
        set(xy, 0x26, "ld", "Ih,B");
        set(xy, 0x2A, "ld", "I,(W)");
        set(xy, 0x2B, "dec", "I");
        set(xy, 0x2C, "inc", "Il");
        set(xy, 0x2D, "dec", "Il");
        set(xy, 0x2E, "ld", "Il,B");
        set(xy, 0x34, "inc", "X");
        set(xy, 0x35, "dec", "X");
        set(xy, 0x36, "ld", "X,B");
        set(xy, 0xE1, "pop", "I");
        set(xy, 0xE3, "ex", "(sp),I");
        set(xy, 0xE5, "push", "I");
        set(xy, 0xE9, "jp", "(I)");
        set(xy, 0xF9, "ld", "sp,I");
    }
};

const Tables& tables()
{
    // Built by the first call, with initialization the language makes thread-safe, and kept in
    // place, so the pointers into store stay valid.
    static const Tables t;
    return t;
}

} // namespace

// Picks a table by prefix, expands the template, then puts the address and raw bytes in front. n
// starts as the number of bytes before the operands and advances as placeholders take theirs, so
// it ends as the instruction length.
int Z20Z180::disassemble(uint16_t address, const uint8_t* bytes, char* text)
{
    const Tables& t = tables();
    const Entry* e;
    int n = 1;
    const char* index = bytes[0] == 0xDD ? "ix" : "iy";
    switch (bytes[0]) {
    case 0xCB:
        e = &t.cb[bytes[1]];
        n = 2;
        break;
    case 0xED:
        e = &t.ed[bytes[1]];
        n = 2;
        break;
    case 0xDD:
    case 0xFD:
        // Here the displacement comes before the opcode. All four bytes are counted at once, and Y
        // later reads bytes[2] without moving n.
        if (bytes[1] == 0xCB) {
            e = &t.xycb[bytes[3]];
            n = 4;
        } else {
            e = &t.xy[bytes[1]];
            n = 2;
        }
        break;
    default: e = &t.main[bytes[0]]; break;
    }

    char buf[32];
    std::string ins;
    if (!e->operands) {
        ins = e->mnemonic;
    } else {
        std::snprintf(buf, sizeof buf, "%-5s ", e->mnemonic);
        ins = buf;
        // Shows a signed byte as sign and magnitude: 0x05 gives +$05, and 0xFE gives -$02 from 256
        // - 254.
        auto indexed = [&](uint8_t d) {
            std::snprintf(buf, sizeof buf, "(%s%c$%02x)", index, d & 0x80 ? '-' : '+',
                          d & 0x80 ? 256 - d : d);
            ins += buf;
        };
        for (const char* p = e->operands; *p; ++p) {
            switch (*p) {
            case 'N':
            case 'A':
                std::snprintf(buf, sizeof buf, "$%04X", bytes[n] | (bytes[n + 1] << 8));
                n += 2;
                ins += buf;
                break;
            case 'W':
                std::snprintf(buf, sizeof buf, "$%05X", bytes[n] | (bytes[n + 1] << 8));
                n += 2;
                ins += buf;
                break;
            case 'B':
            case 'P':
                std::snprintf(buf, sizeof buf, "$%02X", bytes[n++]);
                ins += buf;
                break;
            case 'O':
                // The offset counts from the end of the two-byte jump and wraps at 64K. At 0x0100
                // an offset byte of 0xFE gives 0x0100 + 2 - 2, a jump to itself.
                std::snprintf(buf, sizeof buf, "$%05X",
                              (address + 2 + static_cast<int8_t>(bytes[n++])) & 0xFFFF);
                ins += buf;
                break;
            case 'V':
                // The target sits in the opcode itself, so no byte is taken: 0xEF & 0x38 is 0x28.
                std::snprintf(buf, sizeof buf, "$%02X", bytes[0] & 0x38);
                ins += buf;
                break;
            case 'I': ins += index; break;
            // Takes the displacement before a following B, as the byte order DD 36 d n requires.
            case 'X': indexed(bytes[n++]); break;
            case 'Y': indexed(bytes[2]); break;
            case '?':
                std::snprintf(buf, sizeof buf, "$%02x,$%02x", bytes[0], bytes[1]);
                ins += buf;
                break;
            default: ins += *p; break;
            }
        }
    }

    std::string line;
    std::snprintf(buf, sizeof buf, "%04X  ", address);
    line = buf;
    // The byte column has to wait until here, since n is final only after the operands are
    // expanded.
    for (int k = 0; k < n; ++k) {
        std::snprintf(buf, sizeof buf, "%02x ", bytes[k]);
        line += buf;
    }
    // Pads to five columns. Instructions have at most four bytes, so the text starts at the same
    // position on every line, with a gap before it.
    for (int k = n; k < 5; ++k)
        line += "   ";
    line += ins;
    std::snprintf(text, 64, "%s", line.c_str());
    return n;
}
