// The 68000-family register line of the status bar, from fixed register states.
#include "cpu/tests/m68000_board.h"
#include "machine/loader/branches.h"

#include <gtest/gtest.h>

namespace {

TEST(M68kRegisters, LineOfAFixedStateForEachFlagAndMode)
{
    // Each case starts from a cleared core, changes only what it needs, and names the flag, mode
    // and level text expected after A7.
    struct Case {
        const char* what;
        void (*set)(mc68000::m68k_cpu_core& r);
        unsigned pending;
        const char* tail; // the text after A7's value
    };
    // X and C are set in bit 8, N and V in bit 7, and Z is kept inverted: not_z_flag 0 prints Z,
    // so a case that wants Z clear has to set it to 1. The interrupt mask may come plain (7 gives
    // I7) or shifted (3 << 8 gives I3), and the line must read the same way for both.
    const Case cases[] = {
        {"all flags clear in user state", [](auto& r) { r.not_z_flag = 1; }, 0, "  ----- U- I0 L0"},
        {"every flag set, supervisor, tracing",
         [](auto& r) {
             r.x_flag = 0x100;
             r.n_flag = 0x80;
             r.not_z_flag = 0;
             r.v_flag = 0x80;
             r.c_flag = 0x100;
             r.s_flag = 1;
             r.t1_flag = 0x8000;
             r.int_mask = 7;
         },
         5, "  XNZVC ST I7 L5"},
        {"a mask kept shifted left by 8", [](auto& r) { r.not_z_flag = 1, r.int_mask = 3 << 8; }, 2,
         "  ----- U- I3 L2"},
        {"trace on any instruction (T0)", [](auto& r) { r.not_z_flag = 1, r.t0_flag = 0x4000; }, 0,
         "  ----- UT I0 L0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m68ktest::TestBoard cpu;
        auto& r = cpu.m68k_cpu;
        r = {};
        r.pc = 0x12345678; // only 24 bits show
        for (int i = 0; i < 8; ++i) {
            r.dr[i] = 0xD0000000u + static_cast<uint32_t>(i);
            r.ar[i] = 0xA0000000u + static_cast<uint32_t>(i);
        }
        // This runs after the register fill, so the state set by the case is the last word before
        // formatting.
        c.set(r);
        const std::string line = formatM68kRegisters(cpu, c.pending);
        EXPECT_EQ(line,
                  std::string("PC=345678  D0=D0000000 D1=D0000001 D2=D0000002 D3=D0000003 D4=D0000004 "
                              "D5=D0000005 D6=D0000006 D7=D0000007\nA0=A0000000 A1=A0000001 "
                              "A2=A0000002 A3=A0000003 A4=A0000004 A5=A0000005 A6=A0000006 A7=A0000007") +
                      c.tail);
        EXPECT_LE(line.size(), 400u);
    }
}

} // namespace
