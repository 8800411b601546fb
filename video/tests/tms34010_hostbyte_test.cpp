// Byte writes of the host port: a write with a half mask changes only that half of the address
// registers and of the addressed memory word.
#include "video/tests/tms34010_board.h"

#include <gtest/gtest.h>

TEST(Tms34010Host, ByteWritesKeepTheOtherHalf)
{
    struct Case {
        const char* name;
        int reg;
        uint16_t data, mask;
        uint16_t expect;
    };
    const Case cases[] = {
        {"address low, low byte", 0, 0x00AD, 0x00FF, 0xBEAD},
        {"address low, high byte", 0, 0x1200, 0xFF00, 0x12EF},
        {"address high, low byte", 1, 0x0034, 0x00FF, 0xCA34},
        {"address high, whole word", 1, 0x5678, 0xFFFF, 0x5678},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tms34010test::FixtureBoard b;
        b.cpu.hostWrite(0, 0xBEEF, 0xFFFF);
        b.cpu.hostWrite(1, 0xCAFE, 0xFFFF);
        b.cpu.hostWrite(c.reg, c.data, c.mask);
        EXPECT_EQ(b.cpu.hostRead(c.reg), c.expect);
    }
    tms34010test::FixtureBoard b;
    b.mem[0x100] = 0x1234;
    b.cpu.hostWrite(0, 0x1000, 0xFFFF); // bit address 0x1000: word 0x100
    b.cpu.hostWrite(1, 0, 0xFFFF);
    b.cpu.hostWrite(2, 0x00AB, 0x00FF);
    EXPECT_EQ(b.mem[0x100], 0x12AB);
    b.cpu.hostWrite(2, 0xCD00, 0xFF00);
    EXPECT_EQ(b.mem[0x100], 0xCDAB);
}
