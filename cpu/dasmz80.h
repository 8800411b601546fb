#pragma once

#include <cstdint>

// Disassembles the Z80 instruction at bytes (at least four readable) into a listing line in text
// (at least 64 characters). Returns the number of bytes the line covers, 1 to 4.
int z80Disassemble(const uint8_t* bytes, char* text, uint16_t address);
