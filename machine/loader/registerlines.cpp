// The register lines the status bar shows for the boards' main processors.
#include "cpu/m68000.h"
#include "cpu/mc6809.h"
#include "machine/loader/branches.h"

#include <cstdio>

// Gives two lines of text split by a newline. The masks hold the 16-bit registers to four digits
// whatever the width of the core's fields, which keeps the text within the buffer.
std::string formatM6809Registers(const mc6809& cpu)
{
    char text[96];
    std::snprintf(text, sizeof text,
                  "PC=%04X  A=%02X B=%02X (D=%04X)  X=%04X Y=%04X\nU=%04X S=%04X  DP=%02X  CC=%02X",
                  cpu.pc & 0xFFFF, cpu.a(), cpu.b(), cpu.dd & 0xFFFF, cpu.x & 0xFFFF, cpu.y & 0xFFFF,
                  cpu.u & 0xFFFF, cpu.s & 0xFFFF, cpu.dp & 0xFF, cpu.cc);
    return text;
}

// Expects the core's flags as separate fields, not a packed status register. not_z_flag is stored
// inverted, so a nonzero value prints '-' for Z. T appears when either trace flag is set. A mask
// held as 0x0300 prints as I3, the same as a plain 3, and only the low three bits of pendingLevel
// are shown.
std::string formatM68kRegisters(const mc68000& cpu, unsigned pendingLevel)
{
    const auto& r = cpu.m68k_cpu;
    // Some cores keep the mask as it stands in the status register (shifted left by 8).
    const unsigned mask = r.int_mask > 7 ? (r.int_mask >> 8) & 7 : r.int_mask;
    char text[400];
    std::snprintf(text, sizeof text,
                  "PC=%06X  D0=%08X D1=%08X D2=%08X D3=%08X D4=%08X D5=%08X D6=%08X D7=%08X\n"
                  "A0=%08X A1=%08X A2=%08X A3=%08X A4=%08X A5=%08X A6=%08X A7=%08X  %c%c%c%c%c %c%c I%u L%u",
                  r.pc & 0xFFFFFF, r.dr[0], r.dr[1], r.dr[2], r.dr[3], r.dr[4], r.dr[5], r.dr[6], r.dr[7],
                  r.ar[0], r.ar[1], r.ar[2], r.ar[3], r.ar[4], r.ar[5], r.ar[6], r.ar[7],
                  r.x_flag ? 'X' : '-', r.n_flag ? 'N' : '-', r.not_z_flag ? '-' : 'Z', r.v_flag ? 'V' : '-',
                  r.c_flag ? 'C' : '-', r.s_flag ? 'S' : 'U', (r.t1_flag || r.t0_flag) ? 'T' : '-', mask,
                  pendingLevel & 7);
    return text;
}
