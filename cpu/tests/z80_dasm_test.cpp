/*
 * Checks the text and the instruction lengths that z80Disassemble produces. Golden lines fix the
 * exact layout for chosen opcodes, and a sweep over the opcode pages compares lengths with the
 * z80ex disassembler. Both rely on a returned length that tells a caller where the next
 * instruction starts. A line beginning with db marks bytes the disassembler does not decode as an
 * instruction.
 */
#include "cpu/dasmz80.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include <z80ex/z80ex_dasm.h>
}

namespace {

// Disassembles one instruction and, if asked, stores its length. The bytes are filled up to eight
// with zeros, so a short sequence can be given without the disassembler reading past the end of
// the vector.
std::string dasm(std::vector<uint8_t> bytes, uint16_t address, int* length = nullptr)
{
    bytes.resize(8, 0);
    char text[64];
    int n = z80Disassemble(bytes.data(), text, address);
    if (length)
        *length = n;
    return text;
}

// Spaces between the byte dump and the mnemonic. In the golden lines the two always fill 24
// columns: one byte takes 8 + 16, four bytes take 17 + 7.
std::string pad(int spaces)
{
    return std::string(static_cast<size_t>(spaces), ' ');
}

TEST(Z80Dasm, GoldenLines)
{
    struct Case {
        std::vector<uint8_t> bytes;
        uint16_t address;
        std::string line;
        int length;
    };
    // Jump targets count from the next instruction and wrap at 64K: 0xFFFF + 2 - 0x80 is 0xFF81.
    // Displacements are signed, so 0x80 prints as -$80. The db lines carry no address, and their
    // length can differ from the bytes shown: the last row prints three but advances by 2.
    const Case cases[] = {
        {{0x00}, 0x0000, "0000: 00" + pad(16) + "nop", 1},
        {{0x01, 0x34, 0x12}, 0x0100, "0100: 01 34 12" + pad(10) + "ld     bc,$1234", 3},
        {{0x18, 0xFE}, 0x1000, "1000: 18 fe" + pad(13) + "jr     $1000", 2},
        {{0x10, 0x80}, 0xFFFF, "ffff: 10 80" + pad(13) + "djnz   $ff81", 2},
        {{0xDD, 0x36, 0x80, 0xFF}, 0x2000, "2000: dd 36 80 ff" + pad(7) + "ld     (ix-$80),$ff", 4},
        {{0xFD, 0xCB, 0x05, 0x7E}, 0x3000, "3000: fd cb 05 7e" + pad(7) + "bit    7,(iy+$05)", 4},
        {{0xED, 0xB0}, 0x0000, "0000: ed b0" + pad(13) + "ldir", 2},
        {{0xED, 0x70}, 0x0000, "0000: ed 70" + pad(13) + "in     0,(c)", 2},
        {{0xDD, 0x65}, 0x0000, "0000: dd 65" + pad(13) + "ld     ixh,ixl", 2},
        {{0xFD, 0x2E, 0x09}, 0x0000, "0000: fd 2e 09" + pad(10) + "ld     iyl,$09", 3},
        {{0xCB, 0x36}, 0x0000, "0000: cb 36" + pad(13) + "sll    (hl)", 2},
        {{0xCB, 0xBE}, 0x0000, "0000: cb be" + pad(13) + "res    7,(hl)", 2},
        {{0xDD, 0xCB, 0xF0, 0x3E}, 0x0000, "0000: dd cb f0 3e" + pad(7) + "srl    (ix-$10)", 4},
        {{0xFF}, 0x0000, "0000: ff" + pad(16) + "rst    38h", 1},
        {{0x08}, 0x0000, "0000: 08" + pad(16) + "ex     af,af'", 1},
        {{0xDB, 0x7F}, 0x0000, "0000: db 7f" + pad(13) + "in     a,($7f)", 2},
        {{0xED, 0x00}, 0x0000, "db     $ed,$00", 2},
        {{0xED, 0xFE}, 0x0000, "db     $ed,$fe", 2},
        {{0xDD, 0x00}, 0x0000, "db     $dd", 1},
        {{0xFD, 0xCB, 0x12, 0x00}, 0x0000, "db     $fd,$cb,$12", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        int n = 0;
        EXPECT_EQ(dasm(c.bytes, c.address, &n), c.line);
        EXPECT_EQ(n, c.length);
    }
}

TEST(Z80Dasm, LonePrefixContinuesAtTheNextByte)
{
    int n = 0;
    dasm({0xDD, 0x00}, 0x4000, &n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(dasm({0x00}, 0x4001), "4001: 00" + pad(16) + "nop");
}

// Every defined instruction has the length an independent disassembler gives it, and no line
// outgrows the buffer the callers provide.
TEST(Z80Dasm, LengthsAgreeWithReference)
{
    struct Page {
        std::vector<uint8_t> prefix;
    };
    const Page pages[] = {{{}}, {{0xCB}}, {{0xED}}, {{0xDD}}, {{0xFD}}, {{0xDD, 0xCB, 0x05}}};
    for (const auto& page : pages) {
        for (int op = 0; op < 256; ++op) {
            std::vector<uint8_t> bytes = page.prefix;
            bytes.push_back(static_cast<uint8_t>(op));
            // Operand bytes get a nonzero filler, and eight bytes leave room for the longest
            // instruction.
            bytes.resize(8, 0x9C);
            char text[64];
            int ours = z80Disassemble(bytes.data(), text, 0x1234);
            ASSERT_LT(std::string(text).size(), 44u);
            // This comes after the size check, so db lines must fit the buffer too; their lengths
            // are not compared.
            if (std::string(text).rfind("db", 0) == 0)
                continue;
            if (page.prefix.size() == 3) { // the reference miscounts DD CB d op; it is four bytes
                EXPECT_EQ(ours, 4) << text;
                continue;
            }
            char ref[64];
            int t1 = 0, t2 = 0;
            auto rd = [](Z80EX_WORD a, void* u) -> Z80EX_BYTE {
                // Maps the address back to an index, and the mask keeps any read within the eight
                // bytes.
                return (*static_cast<std::vector<uint8_t>*>(u))[(a - 0x1234) & 7];
            };
            int theirs = z80ex_dasm(ref, sizeof ref, 0, &t1, &t2, rd, 0x1234, &bytes);
            EXPECT_EQ(ours, theirs) << text << " / " << ref;
        }
    }
}

} // namespace
