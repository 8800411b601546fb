/*
 * Wires a processor to a sparse store of 16-bit words and turns mnemonic calls into the programs
 * it runs there. Program collects words through enc and notes each label reference. Its build then
 * fills in the displacements, and Rig::boot places the result at kOrigin and resets the processor.
 * Addresses are bit addresses throughout, so neighbouring words lie 16 apart. A Program must be
 * loaded at the origin it was built for, because ja, calla and movil store absolute addresses.
 */
#pragma once

#include "video/tms34010.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

// A flat word memory at bit addresses with an optional log of every access the processor makes,
// and a small table-driven TMS34010 encoder for the test programs.
namespace tms34010test {

// Register operands: A n is n, B n is 0x10 | n, SP is 15 in either file.
enum Reg : int {
    A0 = 0,
    A1,
    A2,
    A3,
    A4,
    A5,
    A6,
    A7,
    A8,
    A9,
    A10,
    A11,
    A12,
    A13,
    A14,
    SP,
    B0 = 0x10,
    B1,
    B2,
    B3,
    B4,
    B5,
    B6,
    B7,
    B8,
    B9,
    B10,
    B11,
    B12,
    B13,
    B14,
};

// Shared by the constructor's start vector, boot and Program's default origin. They have to agree,
// or execution starts away from the loaded words.
constexpr uint32_t kOrigin = 0x00010000u;
constexpr uint32_t kStackTop = 0x00200000u;

// The address is the raw bit address the processor passed, not the word index. The defaulted
// comparison lets a test match a log against a list of expected accesses.
struct Access {
    char kind; // 'r' or 'w'
    uint32_t address;
    uint16_t data;
    bool operator==(const Access&) const = default;
};

class Rig {
public:
    Rig()
    {
        // The lambdas capture this, so a Rig has to stay where it was built for as long as its
        // processor runs.
        cpu.m_readCallback = [this](uint32_t a) {
            const auto it = words.find(a >> 4);
            // A word that was never written reads as 0 and is not inserted, so the map holds only
            // what was stored. The shift drops the low four bits: 0x10000 and 0x10008 both reach
            // entry 0x1000.
            const uint16_t v = it == words.end() ? 0 : it->second;
            if (logging)
                log.push_back({'r', a, v});
            return v;
        };
        cpu.m_writeCallback = [this](uint32_t a, uint16_t v) {
            if (logging)
                log.push_back({'w', a, v});
            words[a >> 4] = v;
        };
        // The TMS34010 fetches its start address from the long at 0xFFFFFFE0 on reset, so this has
        // to be in memory before boot calls reset.
        setLong(0xFFFFFFE0u, kOrigin);
    }

    void setWord(uint32_t bitAddress, uint16_t v) { words[bitAddress >> 4] = v; }
    uint16_t word(uint32_t bitAddress) const
    {
        const auto it = words.find(bitAddress >> 4);
        return it == words.end() ? 0 : it->second;
    }
    // The low half goes to the lower address: 0x00010000 at 0xFFFFFFE0 stores 0x0000 there and
    // 0x0001 at 0xFFFFFFF0. Like setWord, it goes straight to the map and leaves nothing in the
    // log.
    void setLong(uint32_t bitAddress, uint32_t v)
    {
        setWord(bitAddress, uint16_t(v));
        setWord(bitAddress + 16, uint16_t(v >> 16));
    }
    uint32_t longAt(uint32_t bitAddress) const
    {
        return word(bitAddress) | uint32_t(word(bitAddress + 16)) << 16;
    }
    void load(uint32_t at, const std::vector<uint16_t>& program)
    {
        for (uint16_t w : program) {
            setWord(at, w);
            at += 16;
        }
    }
    // Reset with the program at the origin and the stack set up.
    void boot(const std::vector<uint16_t>& program)
    {
        load(kOrigin, program);
        cpu.reset();
        // Set after the reset, so that nothing the reset does to the registers can undo it.
        cpu.sp() = kStackTop;
    }
    // Bit 4 picks the file and the low four bits the number: B14 is 0x1E, which gives regB(14).
    // The reference lets tests both set and inspect a register.
    uint32_t& r(int reg)
    {
        const int n = reg & 0xF;
        return (reg & 0x10) ? cpu.regB(n) : cpu.regA(n);
    }

    tms34010_device cpu;
    std::unordered_map<uint32_t, uint16_t> words;
    bool logging = false;
    std::vector<Access> log;
};

// Operand packing of the encoder.
enum class Form {
    None,   // no operand
    Rd,     // Rd (bits 0-4)
    RsRd,   // Rs,Rd in one file
    KRd,    // 5-bit constant, 32 written as 0
    ShiftR, // right shift count n, packed as (32 - n) AND 31
    BtstK,  // bit number b, packed as its one's complement
    IwRd,   // Rd and a 16-bit immediate word
    IlRd,   // Rd and a 32-bit immediate long
    Low5,   // a 5-bit number in bits 0-4 (TRAP N, RETS N)
    Setf,   // FS, FE in bits 0-5
};

// The opcode has zeros in all the bits its form fills, since enc only ORs operands in. A stray bit
// there would corrupt the operand.
struct Mnemonic {
    const char* name;
    uint16_t opcode;
    Form form;
};

// Opcode templates of the general instructions (A-file forms).
inline const std::vector<Mnemonic>& mnemonics()
{
    static const std::vector<Mnemonic> table = {
        {"ADD", 0x4000, Form::RsRd},   {"ADDC", 0x4200, Form::RsRd},   {"SUB", 0x4400, Form::RsRd},
        {"SUBB", 0x4600, Form::RsRd},  {"CMP", 0x4800, Form::RsRd},    {"BTST", 0x4A00, Form::RsRd},
        {"MOVE", 0x4C00, Form::RsRd},  {"MOVEX", 0x4E00, Form::RsRd},  {"AND", 0x5000, Form::RsRd},
        {"ANDN", 0x5200, Form::RsRd},  {"OR", 0x5400, Form::RsRd},     {"XOR", 0x5600, Form::RsRd},
        {"DIVS", 0x5800, Form::RsRd},  {"DIVU", 0x5A00, Form::RsRd},   {"MPYS", 0x5C00, Form::RsRd},
        {"MPYU", 0x5E00, Form::RsRd},  {"SLAR", 0x6000, Form::RsRd},   {"SLLR", 0x6200, Form::RsRd},
        {"SRAR", 0x6400, Form::RsRd},  {"SRLR", 0x6600, Form::RsRd},   {"RLR", 0x6800, Form::RsRd},
        {"LMO", 0x6A00, Form::RsRd},   {"MODS", 0x6C00, Form::RsRd},   {"MODU", 0x6E00, Form::RsRd},
        {"ADDXY", 0xE000, Form::RsRd}, {"SUBXY", 0xE200, Form::RsRd},  {"CMPXY", 0xE400, Form::RsRd},
        {"CPW", 0xE600, Form::RsRd},   {"CVXYL", 0xE800, Form::RsRd},  {"MOVX", 0xEC00, Form::RsRd},
        {"MOVY", 0xEE00, Form::RsRd},  {"ADDK", 0x1000, Form::KRd},    {"SUBK", 0x1400, Form::KRd},
        {"MOVK", 0x1800, Form::KRd},   {"BTSTK", 0x1C00, Form::BtstK}, {"SLA", 0x2000, Form::KRd},
        {"SLL", 0x2400, Form::KRd},    {"SRA", 0x2800, Form::ShiftR},  {"SRL", 0x2C00, Form::ShiftR},
        {"RL", 0x3000, Form::KRd},     {"REV", 0x0020, Form::Rd},      {"EXGPC", 0x0120, Form::Rd},
        {"GETPC", 0x0140, Form::Rd},   {"JUMP", 0x0160, Form::Rd},     {"GETST", 0x0180, Form::Rd},
        {"PUTST", 0x01A0, Form::Rd},   {"ABS", 0x0380, Form::Rd},      {"NEG", 0x03A0, Form::Rd},
        {"NEGB", 0x03C0, Form::Rd},    {"NOT", 0x03E0, Form::Rd},      {"SEXT0", 0x0500, Form::Rd},
        {"SEXT1", 0x0700, Form::Rd},   {"ZEXT0", 0x0520, Form::Rd},    {"ZEXT1", 0x0720, Form::Rd},
        {"EXGF0", 0xD500, Form::Rd},   {"EXGF1", 0xD700, Form::Rd},    {"EMU", 0x0100, Form::None},
        {"POPST", 0x01C0, Form::None}, {"PUSHST", 0x01E0, Form::None}, {"NOP", 0x0300, Form::None},
        {"CLRC", 0x0320, Form::None},  {"DINT", 0x0360, Form::None},   {"EINT", 0x0D60, Form::None},
        {"SETC", 0x0DE0, Form::None},  {"SETF0", 0x0540, Form::Setf},  {"SETF1", 0x0740, Form::Setf},
        {"MOVIW", 0x09C0, Form::IwRd}, {"MOVIL", 0x09E0, Form::IlRd},  {"ADDIW", 0x0B00, Form::IwRd},
        {"ADDIL", 0x0B20, Form::IlRd}, {"CMPIW", 0x0B40, Form::IwRd},  {"CMPIL", 0x0B60, Form::IlRd},
        {"ANDIL", 0x0B80, Form::IlRd}, {"ORIL", 0x0BA0, Form::IlRd},   {"XORIL", 0x0BC0, Form::IlRd},
        {"SUBIW", 0x0BE0, Form::IwRd}, {"SUBIL", 0x0D00, Form::IlRd},  {"CALL", 0x0920, Form::Rd},
        {"RETS", 0x0960, Form::Low5},  {"RETI", 0x0940, Form::None},   {"TRAP", 0x0900, Form::Low5},
    };
    return table;
}

// Matches the whole name and throws on an unknown one, so a typing error stops the test instead of
// producing a wrong word.
inline const Mnemonic& mnemonic(const std::string& name)
{
    for (const Mnemonic& m : mnemonics())
        if (name == m.name)
            return m;
    throw std::invalid_argument("unknown mnemonic " + name);
}

// Keeps the file bit along with the number, so B3 (0x13) goes in as 0x13 and A3 as 3.
inline uint16_t rdField(int reg)
{
    return uint16_t(reg & 0x1F);
}

// Encodes one instruction. The immediate forms take the assembler's value: CMPI, ANDI and SUBI
// store it complemented, as the assembler does.
inline std::vector<uint16_t> enc(const std::string& name, int64_t a = 0, int64_t b = 0)
{
    // In two-operand forms a is the source or constant and b the destination. In one-operand forms
    // a is the operand, and b is ignored.
    const Mnemonic& m = mnemonic(name);
    uint16_t op = m.opcode;
    // Decided by the first four letters, so it covers both the word and long variants. A new table
    // entry starting with one of these prefixes would be complemented too.
    const bool complemented =
        name.rfind("CMPI", 0) == 0 || name.rfind("ANDI", 0) == 0 || name.rfind("SUBI", 0) == 0;
    switch (m.form) {
    case Form::None: return {op};
    case Form::Rd: return {uint16_t(op | rdField(int(a)))};
    case Form::RsRd:
        // Only one file bit fits in the word, so mixed files are refused: A1 with B2 throws.
        // Register 15 is exempt because both files share it, and MOVEX because it moves between
        // files.
        if (((a ^ b) & 0x10) && (a & 0xF) != 15 && (b & 0xF) != 15 && name != "MOVEX")
            throw std::invalid_argument("registers of different files");
        // The file bit normally comes from the destination. SP itself carries no B bit, so with SP
        // as destination it comes from the source: MOVE B3,SP becomes 0x4C00 | 0x60 | 0x1F =
        // 0x4C7F.
        return {uint16_t(op | ((a & 0xF) << 5) | (b == SP ? (a & 0x10) | 15 : rdField(int(b))))};
    case Form::KRd: return {uint16_t(op | ((a & 31) << 5) | rdField(int(b)))};
    // A right shift by 4 is stored as 28, and a count of 0 stays 0.
    case Form::ShiftR: return {uint16_t(op | (((32 - a) & 31) << 5) | rdField(int(b)))};
    // Bit 3 is stored as ~3 & 31 = 28.
    case Form::BtstK: return {uint16_t(op | ((~a & 31) << 5) | rdField(int(b)))};
    case Form::IwRd: {
        // CMPIW with 5 stores 0xFFFA, while ADDIW with 5 stores 5.
        const uint16_t v = uint16_t(complemented ? ~a : a);
        return {uint16_t(op | rdField(int(b))), v};
    }
    case Form::IlRd: {
        // Low half first, matching setLong: CMPIL with 5 yields 0xFFFA and then 0xFFFF.
        const uint32_t v = uint32_t(complemented ? ~a : a);
        return {uint16_t(op | rdField(int(b))), uint16_t(v), uint16_t(v >> 16)};
    }
    case Form::Low5: return {uint16_t(op | (a & 31))};
    // A field size of 32 is stored as 0. SETF0 with size 16 and extension 1 gives 0x0540 | 0x10 |
    // 0x20 = 0x0570.
    case Form::Setf: return {uint16_t(op | (a & 31) | ((b & 1) << 5))};
    }
    return {};
}

// A program under construction, with labels for the branches and calls.
class Program {
public:
    explicit Program(uint32_t origin = kOrigin) : m_origin(origin) {}
    // Bit address of the next word to be appended: three words after origin 0x10000 it is 0x10030.
    uint32_t here() const { return m_origin + uint32_t(words.size()) * 16; }
    Program& operator()(const std::string& name, int64_t a = 0, int64_t b = 0)
    {
        for (uint16_t w : enc(name, a, b))
            words.push_back(w);
        return *this;
    }
    // Labels are looked up only in build, so a branch may name one defined later. Defining a name
    // twice moves it, for earlier references as well.
    Program& label(const std::string& name)
    {
        m_labels[name] = here();
        return *this;
    }
    // JRcc with an 8-bit displacement.
    Program& jr(int cc, const std::string& target) { return fixup(0xC000 | (cc << 8), target, Kind::Short); }
    // Same opcode as jr with the low byte left at 0, which tells the processor to take the
    // displacement from the following word.
    Program& jrWord(int cc, const std::string& target)
    {
        return fixup(0xC000 | (cc << 8), target, Kind::Word);
    }
    Program& ja(int cc, const std::string& target) { return fixup(0xC080 | (cc << 8), target, Kind::Long); }
    Program& callr(const std::string& target) { return fixup(0x0D3F, target, Kind::Word); }
    Program& calla(const std::string& target) { return fixup(0x0D5F, target, Kind::Long); }
    Program& dsj(int reg, const std::string& target)
    {
        return fixup(0x0D80 | rdField(reg), target, Kind::Word);
    }
    Program& dsjs(int reg, const std::string& target)
    {
        return fixup(0x3800 | rdField(reg), target, Kind::Dsjs);
    }
    // Loads a label's address into a register. The plain MOVIL through operator() needs the value
    // at once, whereas this one waits for build.
    Program& movil(const std::string& target, int reg)
    {
        return fixup(0x09E0 | rdField(reg), target, Kind::Long);
    }
    Program& raw(uint16_t w)
    {
        words.push_back(w);
        return *this;
    }

    // Throws std::out_of_range for a name that was never defined; has tells beforehand.
    uint32_t at(const std::string& name) const { return m_labels.at(name); }
    bool has(const std::string& name) const { return m_labels.count(name) != 0; }

    // Patches a copy, so the Program can be extended and built again. A reference to an undefined
    // label throws from m_labels.at.
    std::vector<uint16_t> build() const
    {
        std::vector<uint16_t> out = words;
        for (const Fix& f : m_fixes) {
            const uint32_t target = m_labels.at(f.target);
            // Address just past the opcode word, from which short displacements count. For an
            // opcode at index 4 of origin 0x10000 it is 0x10050.
            const uint32_t after = m_origin + uint32_t(f.index + 1) * 16;
            switch (f.kind) {
            case Kind::Short: {
                const int32_t d = (int32_t(target) - int32_t(after)) / 16;
                // A low byte of 0 selects the word form and 0x80 the absolute form, so neither 0
                // nor -128 can be used as a short displacement.
                if (d < -127 || d > 127 || d == 0)
                    throw std::invalid_argument("short branch out of range");
                out[f.index] = uint16_t(out[f.index] | (d & 0xFF));
                break;
            }
            // Counts from behind the displacement word, hence the extra 16. A callr at index 0 to
            // a label at index 5 stores (0x10050 - 0x10020) / 16 = 3.
            case Kind::Word: out[f.index + 1] = uint16_t((int32_t(target) - int32_t(after + 16)) / 16); break;
            case Kind::Long:
                out[f.index + 1] = uint16_t(target);
                out[f.index + 2] = uint16_t(target >> 16);
                break;
            case Kind::Dsjs: {
                // Holds a magnitude in bits 5-9 and the direction in bit 10, not a signed number.
                // Four words back becomes 0x0080 | 0x0400.
                const int32_t d = (int32_t(target) - int32_t(after)) / 16;
                const int32_t k = d < 0 ? -d : d;
                if (k > 31)
                    throw std::invalid_argument("DSJS out of range");
                out[f.index] = uint16_t(out[f.index] | (k << 5) | (d < 0 ? 0x0400 : 0));
                break;
            }
            }
        }
        return out;
    }

private:
    enum class Kind { Short, Word, Long, Dsjs };
    struct Fix {
        std::size_t index;
        std::string target;
        Kind kind;
    };
    // Notes the opcode's index before appending it, then reserves the extension words as zeros.
    // Without them here, and so every later label, would come out too low. Short and Dsjs need
    // none, as their displacement fits in the opcode.
    Program& fixup(uint16_t op, const std::string& target, Kind kind)
    {
        m_fixes.push_back({words.size(), target, kind});
        words.push_back(op);
        if (kind == Kind::Word)
            words.push_back(0);
        if (kind == Kind::Long) {
            words.push_back(0);
            words.push_back(0);
        }
        return *this;
    }

    uint32_t m_origin;
    std::vector<uint16_t> words;
    std::map<std::string, uint32_t> m_labels;
    std::vector<Fix> m_fixes;
};

} // namespace tms34010test
