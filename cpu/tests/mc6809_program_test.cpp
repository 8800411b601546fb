// Small whole programs, hand-assembled, checked against results computed here independently,
// with the disassembler's listing of the same bytes.
#include "cpu/tests/mc6809_testboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> listing(Mc6809TestBoard& b, uint16_t from, uint16_t to)
{
    std::vector<std::string> lines;
    char text[mc6809::disassemblyBufferSize];
    for (uint16_t at = from; at <= to;) {
        at = static_cast<uint16_t>(at + b.disassemble(at, text));
        lines.emplace_back(text);
    }
    return lines;
}

// CRC-32 (reflected, polynomial 0xEDB88320), bit by bit; the result is big-endian at $0000.
std::vector<uint8_t> crcProgram(uint16_t length)
{
    return {
        0x10,
        0xCE,
        0x80,
        0x00, // 1000 LDS #$8000
        0x8E,
        0x20,
        0x00, // 1004 LDX #$2000
        0x10,
        0x8E,
        uint8_t(length >> 8),
        uint8_t(length), // 1007 LDY #length
        0xCC,
        0xFF,
        0xFF, // 100B LDD #$FFFF
        0xDD,
        0x00, // 100E STD <$00
        0xDD,
        0x02, // 1010 STD <$02
        0xA6,
        0x80, // 1012 byte: LDA ,X+
        0x98,
        0x03, // 1014 EORA <$03
        0x97,
        0x03, // 1016 STA <$03
        0xC6,
        0x08, // 1018 LDB #8
        0x04,
        0x00, // 101A bit: LSR <$00
        0x06,
        0x01, // 101C ROR <$01
        0x06,
        0x02, // 101E ROR <$02
        0x06,
        0x03, // 1020 ROR <$03
        0x24,
        0x18, // 1022 BCC next
        0x96,
        0x00, // 1024 LDA <$00
        0x88,
        0xED, // 1026 EORA #$ED
        0x97,
        0x00, // 1028 STA <$00
        0x96,
        0x01, // 102A LDA <$01
        0x88,
        0xB8, // 102C EORA #$B8
        0x97,
        0x01, // 102E STA <$01
        0x96,
        0x02, // 1030 LDA <$02
        0x88,
        0x83, // 1032 EORA #$83
        0x97,
        0x02, // 1034 STA <$02
        0x96,
        0x03, // 1036 LDA <$03
        0x88,
        0x20, // 1038 EORA #$20
        0x97,
        0x03, // 103A STA <$03
        0x5A, // 103C next: DECB
        0x26,
        0xDB, // 103D BNE bit
        0x31,
        0x3F, // 103F LEAY -1,Y
        0x26,
        0xCF, // 1041 BNE byte
        0xDC,
        0x00, // 1043 LDD <$00
        0x43, // 1045 COMA
        0x53, // 1046 COMB
        0xDD,
        0x00, // 1047 STD <$00
        0xDC,
        0x02, // 1049 LDD <$02
        0x43, // 104B COMA
        0x53, // 104C COMB
        0xDD,
        0x02, // 104D STD <$02
        0x20,
        0xFE, // 104F done: BRA done
    };
}
constexpr uint16_t crcDone = 0x104F;

uint32_t referenceCrc32(const std::vector<uint8_t>& data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : data) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Adds two 8-digit packed BCD numbers at $2000 and $2010 into $2020, least significant byte
// first with ADCA and DAA; the carry out lands at $0030.
const std::vector<uint8_t> bcdProgram = {
    0x8E, 0x20, 0x04,       // 1000 LDX #$2004
    0xCE, 0x20, 0x14,       // 1003 LDU #$2014
    0x10, 0x8E, 0x20, 0x24, // 1006 LDY #$2024
    0xC6, 0x04,             // 100A LDB #4
    0x1C, 0xFE,             // 100C ANDCC #$FE
    0xA6, 0x82,             // 100E loop: LDA ,-X
    0xA9, 0xC2,             // 1010 ADCA ,-U
    0x19,                   // 1012 DAA
    0xA7, 0xA2,             // 1013 STA ,-Y
    0x5A,                   // 1015 DECB
    0x26, 0xF6,             // 1016 BNE loop
    0x86, 0x00,             // 1018 LDA #0
    0x89, 0x00,             // 101A ADCA #0
    0x97, 0x30,             // 101C STA <$30
    0x20, 0xFE,             // 101E done: BRA done
};
constexpr uint16_t bcdDone = 0x101E;

// Bubble sort of 16 unsigned bytes at $2000, until a pass swaps nothing.
const std::vector<uint8_t> sortProgram = {
    0x10, 0xCE, 0x80, 0x00, // 1000 LDS #$8000
    0x0F, 0x10,             // 1004 outer: CLR <$10
    0x8E, 0x20, 0x00,       // 1006 LDX #$2000
    0x10, 0x8E, 0x00, 0x0F, // 1009 LDY #15
    0xEC, 0x84,             // 100D inner: LDD ,X
    0x34, 0x04,             // 100F PSHS B
    0xA1, 0xE0,             // 1011 CMPA ,S+
    0x23, 0x06,             // 1013 BLS noswap
    0x1E, 0x89,             // 1015 EXG A,B
    0xED, 0x84,             // 1017 STD ,X
    0x0C, 0x10,             // 1019 INC <$10
    0x30, 0x01,             // 101B noswap: LEAX 1,X
    0x31, 0x3F,             // 101D LEAY -1,Y
    0x26, 0xEC,             // 101F BNE inner
    0x0D, 0x10,             // 1021 TST <$10
    0x26, 0xDF,             // 1023 BNE outer
    0x20, 0xFE,             // 1025 done: BRA done
};
constexpr uint16_t sortDone = 0x1025;

uint32_t bcdToInt(uint32_t bcd)
{
    uint32_t v = 0;
    for (int shift = 28; shift >= 0; shift -= 4)
        v = v * 10 + ((bcd >> shift) & 0xF);
    return v;
}

uint32_t intToBcd(uint32_t v)
{
    uint32_t bcd = 0;
    for (int shift = 0; shift < 32; shift += 4, v /= 10)
        bcd |= (v % 10) << shift;
    return bcd;
}

void storeBig(Mc6809TestBoard& b, uint16_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.mem[at + i] = uint8_t(v >> (24 - 8 * i));
}

uint32_t loadBig(const Mc6809TestBoard& b, uint16_t at)
{
    return uint32_t(b.mem[at]) << 24 | uint32_t(b.mem[at + 1]) << 16 | uint32_t(b.mem[at + 2]) << 8 |
           b.mem[at + 3];
}

} // namespace

TEST(Mc6809Programs, Crc32)
{
    std::vector<uint8_t> ramp(200);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = uint8_t(i * 37 + 11);
    const std::vector<std::vector<uint8_t>> inputs = {
        {'1', '2', '3', '4', '5', '6', '7', '8', '9'}, // published check value 0xCBF43926
        {0x00},
        {0xFF, 0xFF, 0xFF, 0xFF},
        ramp,
    };
    for (const auto& data : inputs) {
        SCOPED_TRACE(data.size());
        Mc6809TestBoard b;
        b.load(Mc6809TestBoard::origin, crcProgram(uint16_t(data.size())));
        b.load(0x2000, data);
        b.start({});
        b.runUntil(crcDone, 200000);
        ASSERT_EQ(b.pc, crcDone);
        EXPECT_EQ(loadBig(b, 0x0000), referenceCrc32(data));
    }
    EXPECT_EQ(referenceCrc32(inputs[0]), 0xCBF43926u);
}

TEST(Mc6809Programs, BcdSumWithDaa)
{
    struct Case {
        uint32_t a, b;
    };
    const Case cases[] = {
        {12345678, 87654321}, {99999999, 1}, {45678901, 54321099}, {19283746, 56473829}, {0, 0}, {9, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " + " + std::to_string(c.b));
        Mc6809TestBoard b;
        b.load(Mc6809TestBoard::origin, bcdProgram);
        storeBig(b, 0x2000, intToBcd(c.a));
        storeBig(b, 0x2010, intToBcd(c.b));
        b.mem[0x0030] = 0xEE;
        b.start({});
        b.cc = 0x01; // a stale carry the program must clear
        b.runUntil(bcdDone);
        ASSERT_EQ(b.pc, bcdDone);
        const uint32_t sum = c.a + c.b;
        EXPECT_EQ(bcdToInt(loadBig(b, 0x2020)), sum % 100000000);
        EXPECT_EQ(b.mem[0x0030], sum / 100000000);
    }
}

TEST(Mc6809Programs, BubbleSort)
{
    const std::vector<std::vector<uint8_t>> inputs = {
        {0x42, 0x00, 0xFF, 0x7F, 0x80, 0x01, 0x42, 0x10, 0xEE, 0x33, 0x00, 0x99, 0x81, 0x7E, 0x05, 0xFE},
        {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
    };
    for (const auto& data : inputs) {
        Mc6809TestBoard b;
        b.load(Mc6809TestBoard::origin, sortProgram);
        b.load(0x2000, data);
        b.start({});
        b.runUntil(sortDone);
        ASSERT_EQ(b.pc, sortDone);
        auto expected = data;
        std::sort(expected.begin(), expected.end());
        const std::vector<uint8_t> got(b.mem.begin() + 0x2000, b.mem.begin() + 0x2010);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(b.s, 0x8000u) << "every PSHS was popped";
    }
}

TEST(Mc6809Programs, Listings)
{
    Mc6809TestBoard b;
    b.load(Mc6809TestBoard::origin, bcdProgram);
    const std::vector<std::string> bcd = {
        "1000     8E2004    LDX   #$2004", "1003     CE2014    LDU   #$2014",
        "1006     108E2024  LDY   #$2024", "100A     C604      LDB   #04",
        "100C     1CFE      ANDCC #FE",    "100E     A682      LDA   ,-X",
        "1010     A9C2      ADCA  ,-U",    "1012     19        DAA   ",
        "1013     A7A2      STA   ,-Y",    "1015     5A        DECB  ",
        "1016     26F6      BNE   $100E",  "1018     8600      LDA   #00",
        "101A     8900      ADCA  #00",    "101C     9730      STA   P+$30",
        "101E     20FE      BRA   $101E",
    };
    EXPECT_EQ(listing(b, 0x1000, bcdDone), bcd);

    b.load(Mc6809TestBoard::origin, sortProgram);
    const std::vector<std::string> sort = {
        "1000     10CE8000  LDS   #$8000", "1004     0F10      CLR   P+$10",
        "1006     8E2000    LDX   #$2000", "1009     108E000F  LDY   #$000F",
        "100D     EC84      LDD   ,X",     "100F     3404      PSHS  B",
        "1011     A1E0      CMPA  ,S+",    "1013     2306      BLS   $101B",
        "1015     1E89      EXG   A,B",    "1017     ED84      STD   ,X",
        "1019     0C10      INC   P+$10",  "101B     3001      LEAX  01,X",
        "101D     313F      LEAY  1F,Y",   "101F     26EC      BNE   $100D",
        "1021     0D10      TST   P+$10",  "1023     26DF      BNE   $1004",
        "1025     20FE      BRA   $1025",
    };
    EXPECT_EQ(listing(b, 0x1000, sortDone), sort);

    b.load(Mc6809TestBoard::origin, crcProgram(9));
    const auto crc = listing(b, 0x1000, crcDone);
    ASSERT_EQ(crc.size(), 40u);
    EXPECT_EQ(crc[2], "1007     108E0009  LDY   #$0009");
    EXPECT_EQ(crc[10], "101A     0400      LSR   P+$00");
    EXPECT_EQ(crc[14], "1022     2418      BCC   $103C");
    EXPECT_EQ(crc[28], "103D     26DB      BNE   $101A");
    EXPECT_EQ(crc[29], "103F     313F      LEAY  1F,Y");
    EXPECT_EQ(crc[30], "1041     26CF      BNE   $1012");
    EXPECT_EQ(crc[39], "104F     20FE      BRA   $104F");
}
