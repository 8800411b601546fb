#pragma once
// A small two-pass 6809 assembler for the project's own test programs and the demo machine.
//
// Source format (one statement per line):
//   [label[:]] [mnemonic|directive [operands]] [; comment]
// A label starts in the first column (or ends with ':'); a line starting with '*' or ';' is a
// comment. Mnemonics, directives and register names are case-insensitive; labels are not.
//
// Numbers: decimal, $hex or 0xhex, %binary, 'c' (a character). Expressions: + - * / % & | ^
// << >> ~ unary -, parentheses, '*' for the current address, and labels.
//
// Directives: ORG addr, label EQU expr (also label = expr), FCB/DB list, FDB/DW list,
// FCC "text" (also 'text' or /text/), RMB/DS count, FILL value,count, SETDP page, ALIGN n,
// END. FCB takes quoted strings among its values.
//
// Addressing: #imm, <direct (forced), >extended (forced), plain expressions choose direct when
// the value is known in the first pass and lies in the SETDP page, else extended. Indexed:
// ,R  n,R  A,R  B,R  D,R  ,R+  ,R++  ,-R  ,--R  n,PCR  and [..] indirect forms, including [n].
// Offsets known in the first pass take the shortest form; forward references take 16 bits.
// Branches: short forms must reach (an error otherwise); the L-forms take 16-bit offsets.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace asm6809 {

struct Error {
    int line = 0;
    std::string message;
};

struct Result {
    // Assembled bytes by address; addresses never written are absent.
    std::map<uint32_t, uint8_t> bytes;
    std::map<std::string, int64_t> symbols;
    std::vector<Error> errors;
    std::string listing;
    bool ok() const { return errors.empty(); }
    // The bytes from base to base + size - 1, unwritten bytes filled with fill.
    std::vector<uint8_t> image(uint32_t base, uint32_t size, uint8_t fill = 0xFF) const;
};

Result assemble(const std::string& source, const std::string& fileName = "<source>");

} // namespace asm6809
