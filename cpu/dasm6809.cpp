#include "cpu/dasm6809.h"

#include "cpu/mc6809.h"

#include <cstdio>
#include <cstring>

namespace dasm6809 {
namespace {

constexpr Row makeRow(const char* name, int op, int length, int kind)
{
    Row r{};
    for (int i = 0; name[i] && i < 11; ++i)
        r.mnemonic[i] = name[i];
    r.opcode = op;
    r.length = length;
    r.kind = kind;
    return r;
}

constexpr bool same(const char* a, const char* b)
{
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

// clang-format off
constexpr const char* page0Names[16][16] = {
    {"NEG", "???", "???", "COM", "LSR", "???", "ROR", "ASR", "ASL", "ROL", "DEC", "???", "INC", "TST", "JMP", "CLR"},
    {"???", "???", "NOP", "SYNC", "???", "???", "LBRA", "LBSR", "???", "DAA", "ORCC", "???", "ANDCC", "SEX", "EXG", "TFR"},
    {"BRA", "BRN", "BHI", "BLS", "BCC", "BCS", "BNE", "BEQ", "BVC", "BVS", "BPL", "BMI", "BGE", "BLT", "BGT", "BLE"},
    {"LEAX", "LEAY", "LEAS", "LEAU", "PSHS", "PULS", "PSHU", "PULU", "???", "RTS", "ABX", "RTI", "CWAI", "MUL", "???", "SWI"},
    {"NEGA", "???", "???", "COMA", "LSRA", "???", "RORA", "ASRA", "ASLA", "ROLA", "DECA", "???", "INCA", "TSTA", "???", "CLRA"},
    {"NEGB", "???", "???", "COMB", "LSRB", "???", "RORB", "ASRB", "ASLB", "ROLB", "DECB", "???", "INCB", "TSTB", "???", "CLRB"},
    {"NEG", "???", "???", "COM", "LSR", "???", "ROR", "ASR", "ASL", "ROL", "DEC", "???", "INC", "TST", "JMP", "CLR"},
    {"NEG", "???", "???", "COM", "LSR", "???", "ROR", "ASR", "ASL", "ROL", "DEC", "???", "INC", "TST", "JMP", "CLR"},
    {"SUBA", "CMPA", "SBCA", "SUBD", "ANDA", "BITA", "LDA", "???", "EORA", "ADCA", "ORA", "ADDA", "CMPX", "BSR", "LDX", "???"},
    {"SUBA", "CMPA", "SBCA", "SUBD", "ANDA", "BITA", "LDA", "STA", "EORA", "ADCA", "ORA", "ADDA", "CMPX", "JSR", "LDX", "STX"},
    {"SUBA", "CMPA", "SBCA", "SUBD", "ANDA", "BITA", "LDA", "STA", "EORA", "ADCA", "ORA", "ADDA", "CMPX", "JSR", "LDX", "STX"},
    {"SUBA", "CMPA", "SBCA", "SUBD", "ANDA", "BITA", "LDA", "STA", "EORA", "ADCA", "ORA", "ADDA", "CMPX", "JSR", "LDX", "STX"},
    {"SUBB", "CMPB", "SBCB", "ADDD", "ANDB", "BITB", "LDB", "???", "EORB", "ADCB", "ORB", "ADDB", "LDD", "???", "LDU", "???"},
    {"SUBB", "CMPB", "SBCB", "ADDD", "ANDB", "BITB", "LDB", "STB", "EORB", "ADCB", "ORB", "ADDB", "LDD", "STD", "LDU", "STU"},
    {"SUBB", "CMPB", "SBCB", "ADDD", "ANDB", "BITB", "LDB", "STB", "EORB", "ADCB", "ORB", "ADDB", "LDD", "STD", "LDU", "STU"},
    {"SUBB", "CMPB", "SBCB", "ADDD", "ANDB", "BITB", "LDB", "STB", "EORB", "ADCB", "ORB", "ADDB", "LDD", "STD", "LDU", "STU"},
};
// clang-format on

constexpr Table buildPage0()
{
    Table t{};
    for (int op = 0; op < 256; ++op) {
        const char* name = page0Names[op >> 4][op & 15];
        const int row = op >> 4, col = op & 15;
        int kind = Inherent, length = 1;
        if (same(name, "???")) {
            kind = Undefined;
        } else if (row == 0x0 || row == 0x9 || row == 0xD) {
            kind = Direct, length = 2;
        } else if (row == 0x6 || row == 0xA || row == 0xE || (op >= 0x30 && op <= 0x33)) {
            kind = Indexed, length = 2;
        } else if (row == 0x7 || row == 0xB || row == 0xF) {
            kind = Extended, length = 3;
        } else if (op == 0x8D) {
            kind = Relative8, length = 2;
        } else if (row == 0x8 || row == 0xC) {
            const bool word = col == 0x3 || col == 0xC || col == 0xE;
            kind = word ? ImmediateWord : ImmediateByte, length = word ? 3 : 2;
        } else if (row == 0x2) {
            kind = Relative8, length = 2;
        } else if (op == 0x16 || op == 0x17) {
            kind = Relative16, length = 3;
        } else if (op == 0x1A || op == 0x1C || op == 0x3C) {
            kind = ImmediateByte, length = 2;
        } else if (op == 0x1E || op == 0x1F) {
            kind = RegisterPair, length = 2;
        } else if (op >= 0x34 && op <= 0x37) {
            kind = RegisterList, length = 2;
        }
        t[op] = makeRow(name, op, length, kind);
    }
    return t;
}

struct Entry {
    int op;
    const char* name;
};

// Defined rows of a prefix page: the four addressing modes of a 16-bit operation sit 0x10 apart.
constexpr Table buildPrefixPage(const Entry* modal, int modalCount, bool page2)
{
    Table t{};
    for (int op = 0; op < 256; ++op)
        t[op] = makeRow("???", op, 2, Undefined);
    if (page2) {
        constexpr const char* branches[15] = {"LBRN", "LBHI", "LBLS", "LBHS", "LBCS", "LBNE", "LBEQ", "LBVC",
                                              "LBVS", "LBPL", "LBMI", "LBGE", "LBLT", "LBGT", "LBLE"};
        for (int i = 0; i < 15; ++i)
            t[0x21 + i] = makeRow(branches[i], 0x21 + i, 4, Relative16);
        t[0x3F] = makeRow("SWI2", 0x3F, 2, Inherent);
    } else {
        t[0x3F] = makeRow("SWI3", 0x3F, 2, Inherent);
    }
    for (int i = 0; i < modalCount; ++i) {
        const int op = modal[i].op;
        const int mode = (op >> 4) & 3; // 0 immediate, 1 direct, 2 indexed, 3 extended
        constexpr int kinds[4] = {ImmediateWord, Direct, Indexed, Extended};
        constexpr int lengths[4] = {4, 3, 3, 4};
        t[op] = makeRow(modal[i].name, op, lengths[mode], kinds[mode]);
    }
    return t;
}

constexpr Entry page2Modal[] = {
    {0x83, "CMPD"}, {0x8C, "CMPY"}, {0x8E, "LDY"},  {0x93, "CMPD"}, {0x9C, "CMPY"}, {0x9E, "LDY"},
    {0x9F, "STY"},  {0xA3, "CMPD"}, {0xAC, "CMPY"}, {0xAE, "LDY"},  {0xAF, "STY"},  {0xB3, "CMPD"},
    {0xBC, "CMPY"}, {0xBE, "LDY"},  {0xBF, "STY"},  {0xCE, "LDS"},  {0xDE, "LDS"},  {0xDF, "STS"},
    {0xEE, "LDS"},  {0xEF, "STS"},  {0xFE, "LDS"},  {0xFF, "STS"},
};
constexpr Entry page3Modal[] = {
    {0x83, "CMPU"}, {0x8C, "CMPS"}, {0x93, "CMPU"}, {0x9C, "CMPS"},
    {0xA3, "CMPU"}, {0xAC, "CMPS"}, {0xB3, "CMPU"}, {0xBC, "CMPS"},
};

} // namespace

constexpr Table page0Table = buildPage0();
constexpr Table page2Table = buildPrefixPage(page2Modal, std::size(page2Modal), true);
constexpr Table page3Table = buildPrefixPage(page3Modal, std::size(page3Modal), false);
const Table page0 = page0Table;
const Table page2 = page2Table;
const Table page3 = page3Table;

const char* const indexRegisterNames[4] = {"X", "Y", "U", "S"};
const char* const registerListNames[8] = {"CCR", "A", "B", "DPR", "X", "Y", "S/U", "PC"};
const char* const registerPairNames[16] = {"D", "X", "Y",   "U",   "S", "PC", "?", "?",
                                           "A", "B", "CCR", "DPR", "?", "?",  "?", "?"};

} // namespace dasm6809

namespace {

// Appends formatted text at the line's end; the line never outgrows its buffer.
struct Line {
    char* text;
    int used = 0;
    template <typename... Args> void add(const char* format, Args... args)
    {
        const int room = mc6809::disassemblyBufferSize - used;
        const int n = std::snprintf(text + used, static_cast<size_t>(room), format, args...);
        if (n > 0)
            used += n < room ? n : room - 1;
    }
};

} // namespace

int32_t mc6809::disassemble(uint16_t address, char* text)
{
    using namespace dasm6809;
    // Every instruction byte is read once, in address order, so that a listing over device
    // registers has no more side effects than running the code would.
    uint8_t bytes[8];
    int fetched = 0;
    auto byteAt = [&](int offset) -> unsigned {
        while (fetched <= offset && fetched < 8) {
            bytes[fetched] = read(static_cast<uint16_t>(address + fetched));
            ++fetched;
        }
        return offset < 8 ? bytes[offset] : 0;
    };

    Line line{text};
    const unsigned op = byteAt(0);
    const Row* row = &page0[op];
    int cur = 0; // offset of the last opcode byte
    bool prefixed = false;
    line.add("%04X     %02X", address, op);
    if (op == 0x10 || op == 0x11) {
        prefixed = true;
        cur = 1;
        const unsigned op2 = byteAt(1);
        row = op == 0x10 ? &page2[op2] : &page3[op2];
        line.add("%02X", op2);
    }
    int length = row->length;
    if (row->kind == Indexed) {
        const unsigned post = byteAt(cur + 1);
        if (post & 0x80) {
            switch (post & 0x0F) {
            case 0x8:
            case 0xC: length += 1; break;
            case 0x9:
            case 0xD:
            case 0xF: length += 2; break;
            default: break;
            }
        }
    }
    const int columns = prefixed ? 3 : 4;
    const int limit = prefixed ? length - 1 : length;
    for (int i = 1; i <= columns; ++i) {
        if (i < limit)
            line.add("%02X", byteAt(cur + i));
        else
            line.add("  ");
    }
    line.add("%-6s", row->mnemonic);

    const uint16_t here = static_cast<uint16_t>(address + cur);
    auto word = [&](int offset) { return static_cast<unsigned>((byteAt(offset) << 8) | byteAt(offset + 1)); };
    switch (row->kind) {
    case ImmediateByte: line.add("#%02X", byteAt(cur + 1)); break;
    case Relative8:
        line.add("$%04X", static_cast<uint16_t>(here + 2 + static_cast<int8_t>(byteAt(cur + 1))));
        break;
    case Extended: line.add("$%04X", word(cur + 1)); break;
    case ImmediateWord: line.add("#$%04X", word(cur + 1)); break;
    case Direct: line.add("P+$%02X", byteAt(cur + 1)); break;
    case Relative16: line.add("$%04X", static_cast<uint16_t>(here + 3 + word(cur + 1))); break;
    case RegisterList: {
        const unsigned list = byteAt(cur + 1);
        bool first = true;
        for (int bit = 0; bit < 8; ++bit) {
            if (list & (1u << bit)) {
                line.add(first ? "%s" : ",%s", registerListNames[bit]);
                first = false;
            }
        }
        break;
    }
    case RegisterPair: {
        const unsigned pair = byteAt(cur + 1);
        line.add("%s,%s", registerPairNames[pair >> 4], registerPairNames[pair & 15]);
        break;
    }
    case Indexed: {
        const unsigned post = byteAt(cur + 1);
        const char r = indexRegisterNames[(post >> 5) & 3][0];
        if (!(post & 0x80)) {
            line.add("%02X,%c", post & 0x1F, r);
            break;
        }
        const bool indirect = post & 0x10;
        if (indirect)
            line.add("[");
        switch (post & 0x0F) {
        case 0x0: line.add(",%c+", r); break;
        case 0x1: line.add(",%c++", r); break;
        case 0x2: line.add(",-%c", r); break;
        case 0x3: line.add(",--%c", r); break;
        case 0x4: line.add(",%c", r); break;
        case 0x5: line.add("B,%c", r); break;
        case 0x6: line.add("A,%c", r); break;
        case 0xB: line.add("D,%c", r); break;
        case 0x8: line.add("%02X,%c", byteAt(cur + 2), r); break;
        case 0x9: line.add("%02X%02X,%c", byteAt(cur + 2), byteAt(cur + 3), r); break;
        case 0xC: line.add("%02X,PCR", byteAt(cur + 2)); break;
        case 0xD: line.add("%02X%02X,PCR", byteAt(cur + 2), byteAt(cur + 3)); break;
        case 0xF: line.add("%02X%02X", byteAt(cur + 2), byteAt(cur + 3)); break;
        default: break;
        }
        if (indirect)
            line.add("]");
        break;
    }
    default: break;
    }
    return length;
}
