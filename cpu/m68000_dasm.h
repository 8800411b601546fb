#pragma once
// The 68000-family disassembler's opcode list and table: one entry per instruction form, chosen for
// an opcode word by mask, match and the effective-address modes the form admits. Internal to the
// cpu library; mc68000::disassemble is the public entry.
#include <array>
#include <cstdint>
#include <span>

namespace m68kdasm {

struct Decoder;
using Formatter = void (*)(Decoder&, const struct Entry&);

// One form: its formatter, text (a printf format) and operand size (0 byte, 1 word, 2 long).
struct Entry {
    Formatter format;
    uint32_t mask;
    uint32_t match;
    uint32_t eaMask;
    const char* text;
    int size;
};

// The fixed list of forms, in no particular order.
std::span<const Entry> disasm_list();

// True when an ea mask admits the effective-address field (mode in bits 5-3, register in 2-0).
bool disasmEaAllowed(uint32_t ea, uint32_t eaMask);

// For every opcode word, the index into disasm_list() of its form, or -1 for the ILLEGAL text.
using DisasmTable = std::array<int16_t, 65536>;
void buildDisasmTable(DisasmTable& table);
const DisasmTable& sharedDisasmTable();

} // namespace m68kdasm
