/*
 * Checks the text and the instruction length that Z20Z180::disassemble produces. Fixed lines pin
 * down the exact format, a sweep over opcode pages bounds line size and length, and a second sweep
 * compares lengths with the z80ex disassembler where both know the instruction. The first two go
 * through a helper that pads the bytes, while the comparison calls the disassembler directly
 * because both sides must read the same buffer.
 */
#include "cpu/z180.h"

#include <gtest/gtest.h>

extern "C" {
#include <z80ex/z80ex_dasm.h>
}

#include <string>
#include <vector>

namespace {

std::string z180Dasm(std::vector<uint8_t> bytes, uint16_t address, int* length = nullptr)
{
    // Padding to eight bytes gives the disassembler operand bytes to read even when a caller
    // passes just an opcode; missing operands then read as 0.
    bytes.resize(8, 0);
    char text[64];
    int n = Z20Z180::disassemble(address, bytes.data(), text);
    if (length)
        *length = n;
    return text;
}

// The instruction text after the address and byte columns.
std::string ins(std::vector<uint8_t> bytes, uint16_t address = 0x0100, int* length = nullptr)
{
    // Four address digits, two spaces and a 15-column byte field make 21 characters. A line
    // shorter than that would make substr throw.
    return z180Dasm(std::move(bytes), address, length).substr(21);
}

TEST(Z180Dasm, GoldenLines)
{
    int n = 0;
    EXPECT_EQ(z180Dasm({0x3E, 0x12}, 0x0100, &n), "0100  3e 12          ld    a,$12");
    EXPECT_EQ(n, 2);

    struct Case {
        std::vector<uint8_t> bytes;
        uint16_t address;
        std::string text;
        int length;
    };
    // Relative targets count from the end of the instruction and wrap at 16 bits: 18 80 at 0x0000
    // gives 2 - 128 = 0xFF82, and 18 7F at 0xFFF0 gives 0xFFF2 + 0x7F = 0x0071. These and direct
    // memory operands print five digits, while jp prints four.
    const Case cases[] = {
        {{0x18, 0xFE}, 0x0100, "jr    $00100", 2},
        {{0xDD, 0x36, 0x05, 0x20}, 0x0100, "ld    (ix+$05),$20", 4},
        {{0xFD, 0x7E, 0xFB}, 0x0100, "ld    a,(iy-$05)", 3},
        {{0xDD, 0xCB, 0x10, 0x06}, 0x0100, "rlc   (ix+$10)", 4},
        {{0xDD, 0xCB, 0x10, 0x00}, 0x0100, "rlc   b=(ix+$10)", 4},
        {{0xDD, 0xCB, 0x10, 0x47}, 0x0100, "bit   a=0,(ix+$10)", 4},
        {{0xFD, 0xCB, 0x10, 0xFF}, 0x0100, "set   a=7,(iy+$10)", 4},
        {{0xED, 0x80}, 0x0100, "db    $ed,$80", 2},
        {{0xDD, 0x00}, 0x0100, "db    $dd,$00", 2},
        {{0x22, 0x34, 0x12}, 0x0100, "ld    ($01234),hl", 3},
        {{0xC3, 0x34, 0x12}, 0x0100, "jp    $1234", 3},
        {{0x18, 0x80}, 0x0000, "jr    $0FF82", 2},
        {{0x18, 0x7F}, 0xFFF0, "jr    $00071", 2},
        {{0xFF}, 0x0100, "rst   $38", 1},
        {{0xDB, 0x7F}, 0x0100, "in    a,($7F)", 2},
        {{0xED, 0x38, 0x34}, 0x0100, "in0   a,($34)", 3},
        {{0xED, 0x30, 0x34}, 0x0100, "in0   f,($34)", 3},
        {{0xED, 0x31, 0x3A}, 0x0100, "out0  ($3A),0", 3},
        {{0xED, 0x34}, 0x0100, "tst   (hl)", 2},
        {{0xED, 0x64, 0x0F}, 0x0100, "tst   $0F", 3},
        {{0xED, 0x74, 0x80}, 0x0100, "tstio $80", 3},
        {{0xED, 0x6C}, 0x0100, "mlt   hl", 2},
        {{0xED, 0x76}, 0x0100, "slp", 2},
        {{0xED, 0x93}, 0x0100, "otimr", 2},
        {{0xED, 0x54}, 0x0100, "neg   *", 2},
        {{0xED, 0x44}, 0x0100, "neg", 2},
        {{0xED, 0x70}, 0x0100, "in    0,(c)", 2},
        {{0xED, 0x4B, 0x00, 0x90}, 0x0100, "ld    bc,($09000)", 4},
        {{0xED, 0x6F}, 0x0100, "rld   (hl)", 2},
        {{0xDD, 0x21, 0x34, 0x12}, 0x0100, "ld    ix,$1234", 4},
        {{0xDD, 0x64}, 0x0100, "ld    ixh,ixh", 2},
        {{0xFD, 0x84}, 0x0100, "add   a,iyh", 2},
        {{0xDD, 0xE9}, 0x0100, "jp    (ix)", 2},
        {{0xA8}, 0x0100, "xor   b", 1},
        {{0x00}, 0x0100, "nop", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ins(c.bytes, c.address, &n), c.text);
        EXPECT_EQ(n, c.length);
    }
}

TEST(Z180Dasm, EveryEncodingFitsTheLine)
{
    for (int page = 0; page < 5; ++page) {
        for (int op = 0; op < 256; ++op) {
            // The last entry includes the displacement, since the opcode of an FD CB instruction
            // comes after it; 0x80 is the most negative one, -128.
            static const std::vector<uint8_t> prefixes[] = {{}, {0xCB}, {0xED}, {0xDD}, {0xFD, 0xCB, 0x80}};
            std::vector<uint8_t> bytes = prefixes[page];
            bytes.push_back(static_cast<uint8_t>(op));
            int n = 0;
            // Starting at 0xFFFF makes operand bytes and relative targets run past the end of the
            // address space.
            std::string line = z180Dasm(bytes, 0xFFFF, &n);
            // At most 63 characters leave room for the terminator in the helper's 64-byte buffer.
            EXPECT_LT(line.size(), 64u);
            EXPECT_GE(n, 1);
            EXPECT_LE(n, 4);
        }
    }
}

// Instructions the Z180 shares with the Z80 have the length an independent Z80 disassembler
// gives them.
TEST(Z180Dasm, SharedLengthsAgreeWithReference)
{
    const std::vector<uint8_t> pages[] = {{}, {0xCB}, {0xED}, {0xDD}, {0xFD}};
    for (const auto& page : pages) {
        for (int op = 0; op < 256; ++op) {
            std::vector<uint8_t> bytes = page;
            bytes.push_back(static_cast<uint8_t>(op));
            // The filler is the same for both disassemblers, so operands or a second opcode byte
            // taken from it cannot cause a difference by themselves.
            bytes.resize(8, 0x9C);
            char text[64];
            int ours = Z20Z180::disassemble(0x1234, bytes.data(), text);
            std::string line = text;
            // Z180-only and undefined encodings have no counterpart.
            if (line.find(" db ") != std::string::npos || line.find("in0") != std::string::npos ||
                line.find("out0") != std::string::npos || line.find("tst") != std::string::npos ||
                line.find("mlt") != std::string::npos || line.find("slp") != std::string::npos ||
                line.find("otim") != std::string::npos || line.find("otdm") != std::string::npos)
                continue;
            // ED 54 is the encoding printed as "neg   *", which the text filter above does not
            // catch.
            if (page.size() == 1 && page[0] == 0xED && op == 0x54)
                continue;
            // This matches op CB after DD or FD; a plain CB without a prefix is still compared.
            if (page.size() == 1 && page[0] != 0xED && page[0] != 0xCB && op == 0xCB)
                continue; // the reference miscounts DD CB d op; the golden lines cover it
            char ref[64];
            int t1 = 0, t2 = 0;
            // The reference fetches by address, so the callback turns it back into an index; the
            // mask keeps reads inside the eight bytes. It captures nothing, which lets it convert
            // to a C function pointer, and gets the buffer through the user pointer.
            auto rd = [](Z80EX_WORD a, void* u) -> Z80EX_BYTE {
                return (*static_cast<std::vector<uint8_t>*>(u))[(a - 0x1234) & 7];
            };
            // Both sides must use base 0x1234, because the callback subtracts it. The timing
            // outputs t1 and t2 are required by the call but not compared.
            int theirs = z80ex_dasm(ref, sizeof ref, 0, &t1, &t2, rd, 0x1234, &bytes);
            EXPECT_EQ(ours, theirs) << line << " / " << ref;
        }
    }
}

} // namespace
