#pragma once

#include <array>
#include <cstdint>

// Mnemonic tables of the 6809 disassembler: one row per opcode byte on page 0 and on the two
// prefix pages (the byte after 0x10 or 0x11).
namespace dasm6809 {

enum OperandKind : int32_t {
    Undefined = 0,
    ImmediateByte = 1,
    Relative8 = 2,
    Indexed = 3,
    Extended = 4,
    Inherent = 5,
    ImmediateWord = 6,
    Direct = 7,
    Relative16 = 8,
    RegisterList = 9,
    RegisterPair = 10,
};

struct Row {
    char mnemonic[12];
    int32_t opcode;
    // Bytes, prefix included, before any indexed extension.
    int32_t length;
    int32_t kind;
};

using Table = std::array<Row, 256>;
extern const Table page0;
extern const Table page2;
extern const Table page3;

extern const char* const indexRegisterNames[4];
extern const char* const registerListNames[8];
extern const char* const registerPairNames[16];

} // namespace dasm6809
