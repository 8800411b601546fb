// The 6800 and HD6303 disassembler: one line per instruction with its bytes, read through a
// callback so that any memory its caller can read can be listed.
#include "cpu/mc6800.h"

#include <cstdio>

namespace {

// clang-format off
constexpr const char* kMnemonics[256] = {
    "??","NOP","??","??","LSRD","ASLD","TAP","TPA","INX","DEX","CLV","SEV","CLC","SEC","CLI","SEI",
    "SBA","CBA","ASX1","ASX2","??","??","TAB","TBA","XGDX","DAA","??","ABA","??","??","??","??",
    "BRA","BRN","BHI","BLS","BCC","BCS","BNE","BEQ","BVC","BVS","BPL","BMI","BGE","BLT","BGT","BLE",
    "TSX","INS","PULA","PULB","DES","TXS","PSHA","PSHB","PULX","RTS","ABX","RTI","PSHX","MUL","WAI","SWI",
    "NEGA","??","??","COMA","LSRA","??","RORA","ASRA","ASLA","ROLA","DECA","??","INCA","TSTA","??","CLRA",
    "NEGB","??","??","COMB","LSRB","??","RORB","ASRB","ASLB","ROLB","DECB","??","INCB","TSTB","??","CLRB",
    "NEG","AIM","OIM","COM","LSR","EIM","ROR","ASR","ASL","ROL","DEC","TIM","INC","TST","JMP","CLR",
    "NEG","AIM","OIM","COM","LSR","EIM","ROR","ASR","ASL","ROL","DEC","TIM","INC","TST","JMP","CLR",
    "SUBA","CMPA","SBCA","SUBD","ANDA","BITA","LDA","STA","EORA","ADCA","ORA","ADDA","CMPX","BSR","LDS","STS",
    "SUBA","CMPA","SBCA","SUBD","ANDA","BITA","LDA","STA","EORA","ADCA","ORA","ADDA","CMPX","JSR","LDS","STS",
    "SUBA","CMPA","SBCA","SUBD","ANDA","BITA","LDA","STA","EORA","ADCA","ORA","ADDA","CMPX","JSR","LDS","STS",
    "SUBA","CMPA","SBCA","SUBD","ANDA","BITA","LDA","STA","EORA","ADCA","ORA","ADDA","CMPX","JSR","LDS","STS",
    "SUBB","CMPB","SBCB","ADDD","ANDB","BITB","LDB","STB","EORB","ADCB","ORB","ADDB","LDD","STD","LDX","STX",
    "SUBB","CMPB","SBCB","ADDD","ANDB","BITB","LDB","STB","EORB","ADCB","ORB","ADDB","LDD","STD","LDX","STX",
    "SUBB","CMPB","SBCB","ADDD","ANDB","BITB","LDB","STB","EORB","ADCB","ORB","ADDB","LDD","STD","LDX","STX",
    "SUBB","CMPB","SBCB","ADDD","ANDB","BITB","LDB","STB","EORB","ADCB","ORB","ADDB","LDD","STD","LDX","STX",
};
// clang-format on

enum Mode { Inherent, StackRel, Relative, Immediate, Direct, ImmDirect, Extended, Indexed, ImmIndexed };

Mode modeOf(uint8_t op)
{
    const int row = op >> 4;
    if (op == 0x12 || op == 0x13)
        return StackRel;
    if (op == 0x8D || row == 2)
        return Relative;
    switch (row) {
    case 0x0:
    case 0x1:
    case 0x3:
    case 0x4:
    case 0x5: return Inherent;
    case 0x8:
    case 0xC: return Immediate;
    case 0x9:
    case 0xD: return Direct;
    case 0x7:
    case 0xB:
    case 0xF: return (op == 0x71 || op == 0x72 || op == 0x75 || op == 0x7B) ? ImmDirect : Extended;
    default: return (op == 0x61 || op == 0x62 || op == 0x65 || op == 0x6B) ? ImmIndexed : Indexed;
    }
}

bool twoByteImmediate(uint8_t op)
{
    switch (op) {
    case 0x83:
    case 0x8C:
    case 0x8E:
    case 0x8F:
    case 0xC3:
    case 0xCC:
    case 0xCD:
    case 0xCE:
    case 0xCF: return true;
    default: return false;
    }
}

bool hd6303Only(uint8_t op)
{
    switch (op) {
    case 0x04:
    case 0x05:
    case 0x18:
    case 0x38:
    case 0x3A:
    case 0x3C:
    case 0x3D:
    case 0x61:
    case 0x62:
    case 0x65:
    case 0x6B:
    case 0x71:
    case 0x72:
    case 0x75:
    case 0x7B: return true;
    default: break;
    }
    const int row = op >> 4, col = op & 0x0F;
    if (row >= 0x8 && col == 0x3)
        return true; // SUBD, ADDD
    if (row >= 0xC && (col == 0xC || col == 0xD))
        return true; // LDD, STD
    return kMnemonics[op][0] == '?';
}

} // namespace

int32_t disassemble6800(uint16_t address, std::string& text, bool hd6303, Read6800Fn read, void* user)
{
    auto at = [&](int i) { return read(user, static_cast<uint16_t>(address + i)); };
    const uint8_t op = at(0);
    char line[64];
    if (!hd6303 && hd6303Only(op)) {
        std::snprintf(line, sizeof line, "%04X    ??", address);
        text = line;
        return 1;
    }
    const Mode mode = modeOf(op);
    char operand[24] = "";
    int len = 1;
    switch (mode) {
    case Inherent: break;
    case StackRel: std::snprintf(operand, sizeof operand, "[s+1]"); break;
    case Relative:
        len = 2;
        std::snprintf(operand, sizeof operand, "$%04X",
                      static_cast<unsigned>((address + 2 + static_cast<int8_t>(at(1))) & 0xFFFF));
        break;
    case Immediate:
        if (twoByteImmediate(op)) {
            len = 3;
            std::snprintf(operand, sizeof operand, "#%04X", static_cast<unsigned>(at(1) << 8 | at(2)));
        } else {
            len = 2;
            std::snprintf(operand, sizeof operand, "#%02X", at(1));
        }
        break;
    case Direct:
        len = 2;
        std::snprintf(operand, sizeof operand, "$%04X", at(1));
        break;
    case ImmDirect:
        len = 3;
        std::snprintf(operand, sizeof operand, "#%02X,%02X", at(1), at(2));
        break;
    case Extended:
        len = 3;
        std::snprintf(operand, sizeof operand, "$%04X", static_cast<unsigned>(at(1) << 8 | at(2)));
        break;
    case Indexed:
        len = 2;
        std::snprintf(operand, sizeof operand, "[x+%02X]", at(1));
        break;
    case ImmIndexed:
        len = 3;
        std::snprintf(operand, sizeof operand, "#%02X,[x+$%02X]", at(1), at(2));
        break;
    }
    int n = std::snprintf(line, sizeof line, "%04X  ", address);
    for (int i = 0; i < len; ++i)
        n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%02X ", at(i));
    for (int i = len; i < 4; ++i)
        n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "   ");
    std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%-5s%s", kMnemonics[op], operand);
    text = line;
    return len;
}
