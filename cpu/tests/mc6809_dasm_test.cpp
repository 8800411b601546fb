// Disassembler lines in their fixed columns, operand forms, and lengths checked against the core.
#include "cpu/dasm6809.h"
#include "cpu/tests/mc6809_testboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Checks the disassembler in two ways: against lines and byte counts written out by hand, and
// against the core itself. Most tests put bytes into a board's memory, call disassemble at their
// address and compare the returned text and length. Further tests show that a listing leaves the
// board's registers as they were and that each opcode table can be indexed directly by opcode. The
// last test lists an instruction, then executes it and compares the listed length with the
// distance pc has moved.
struct Listed {
    std::string text;
    int length;
};

Listed disassembleAt(uint16_t at, const std::vector<uint8_t>& bytes)
{
    Mc6809TestBoard b;
    b.load(at, bytes);
    char text[mc6809::disassemblyBufferSize];
    // The buffer starts with no zero byte in it, so the string ends in the right place only if
    // disassemble writes the terminator itself.
    std::memset(text, 'x', sizeof text);
    const int length = b.disassemble(at, text);
    return {text, length};
}

} // namespace

TEST(Dasm6809, Lines)
{
    struct Case {
        uint16_t at;
        std::vector<uint8_t> bytes;
        const char* line;
        int length;
    };
    // Branch operands are shown as absolute targets, counted from the byte after the instruction
    // and wrapped to 16 bits. At 0xFFFE, 20 10 gives 0xFFFE + 2 + 0x10 = 0x0010; at 0xE000, 10 26
    // FF FC gives 0xE004 - 4 = 0xE000. Five instruction bytes fill their column completely, so the
    // mnemonic follows without a space.
    const Case cases[] = {
        {0xE000, {0x8E, 0x12, 0x34}, "E000     8E1234    LDX   #$1234", 3},
        {0xE000, {0x10, 0xCE, 0x12, 0x34}, "E000     10CE1234  LDS   #$1234", 4},
        {0xE000, {0x20, 0xFE}, "E000     20FE      BRA   $E000", 2},
        {0xFFFE, {0x20, 0x10}, "FFFE     2010      BRA   $0010", 2},
        {0xE000, {0x8D, 0x10}, "E000     8D10      BSR   $E012", 2},
        {0xE000, {0x16, 0x00, 0x10}, "E000     160010    LBRA  $E013", 3},
        {0xE000, {0x10, 0x26, 0xFF, 0xFC}, "E000     1026FFFC  LBNE  $E000", 4},
        {0xE000, {0x86, 0x0A}, "E000     860A      LDA   #0A", 2},
        {0xE000, {0x96, 0x40}, "E000     9640      LDA   P+$40", 2},
        {0xE000, {0xB6, 0x12, 0x34}, "E000     B61234    LDA   $1234", 3},
        {0xE000, {0x4F}, "E000     4F        CLRA  ", 1},
        {0xE000, {0x3C, 0xEF}, "E000     3CEF      CWAI  #EF", 2},
        {0xE000, {0x01}, "E000     01        ???   ", 1},
        {0xE000, {0x10, 0x01}, "E000     1001      ???   ", 2},
        {0xE000, {0x11, 0x93, 0x40}, "E000     119340    CMPU  P+$40", 3},
        {0xE000, {0x11, 0x3F}, "E000     113F      SWI3  ", 2},
        {0xE000, {0x34, 0xFF}, "E000     34FF      PSHS  CCR,A,B,DPR,X,Y,S/U,PC", 2},
        {0xE000, {0x36, 0x40}, "E000     3640      PSHU  S/U", 2},
        {0xE000, {0x35, 0x00}, "E000     3500      PULS  ", 2},
        {0xE000, {0x1F, 0x8B}, "E000     1F8B      TFR   A,DPR", 2},
        {0xE000, {0x1E, 0x6A}, "E000     1E6A      EXG   ?,CCR", 2},
        {0xE000, {0x10, 0xAE, 0x89, 0x12, 0x34}, "E000     10AE891234LDY   1234,X", 5},
        {0xE000, {0x11, 0xAC, 0x9F, 0x12, 0x34}, "E000     11AC9F1234CMPS  [1234]", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto got = disassembleAt(c.at, c.bytes);
        EXPECT_EQ(got.text, c.line);
        EXPECT_EQ(got.length, c.length);
        // 47 is the length of the push of all registers: 25 columns before the operand and 22
        // characters of register names.
        EXPECT_LE(got.text.size(), 47u);
    }
}

TEST(Dasm6809, IndexedOperands)
{
    struct Case {
        std::vector<uint8_t> operand; // postbyte and what follows, after LDA (0xA6)
        const char* text;
        int length;
    };
    // Offsets appear as raw hex without a sign, so an offset of -1 in the 5-bit form prints as 1F.
    // Postbytes 0x87 and 0x8A name no valid mode and give an empty operand; the same kind with the
    // indirect bit, 0x97 and 0x9E, leaves just the brackets.
    const Case cases[] = {
        {{0x1F}, "1F,X", 2},
        {{0x41}, "01,U", 2},
        {{0x80}, ",X+", 2},
        {{0xA1}, ",Y++", 2},
        {{0xC2}, ",-U", 2},
        {{0xE3}, ",--S", 2},
        {{0x84}, ",X", 2},
        {{0x85}, "B,X", 2},
        {{0x86}, "A,X", 2},
        {{0x8B}, "D,X", 2},
        {{0x88, 0xF0}, "F0,X", 3},
        {{0x89, 0x12, 0x34}, "1234,X", 4},
        {{0x8C, 0xF0}, "F0,PCR", 3},
        {{0x8D, 0x12, 0x34}, "1234,PCR", 4},
        {{0x8F, 0x12, 0x34}, "1234", 4},
        {{0x91}, "[,X++]", 2},
        {{0x94}, "[,X]", 2},
        {{0x9C, 0xF0}, "[F0,PCR]", 3},
        {{0xB9, 0x00, 0x10}, "[0010,Y]", 4},
        {{0x9F, 0x12, 0x34}, "[1234]", 4},
        {{0x87}, "", 2},
        {{0x8A}, "", 2},
        {{0x97}, "[]", 2},
        {{0x9E}, "[]", 2},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = {0xA6};
        bytes.insert(bytes.end(), c.operand.begin(), c.operand.end());
        const auto got = disassembleAt(0xE000, bytes);
        SCOPED_TRACE(got.text);
        // The operand starts at column 25: 4 for the address, 5 blanks, 10 for the bytes and 6 for
        // the mnemonic.
        EXPECT_EQ(got.text.substr(25), c.text);
        EXPECT_EQ(got.text.substr(19, 6), "LDA   ");
        EXPECT_EQ(got.length, c.length);
    }
}

// A listing over device registers reads each byte of the instruction once, in order, and
// changes no register.
TEST(Dasm6809, ReadsEachByteOnceAndChangesNothing)
{
    Mc6809TestBoard b;
    b.load(0xE000, {0x10, 0xAE, 0x99, 0x12, 0x34});
    // Distinct values go in first, so that a listing which borrowed the core's pc, ea or cycle
    // count would be noticed below.
    b.pc = 0x1234;
    b.ea = 0x4321;
    b.cycles = 3;
    b.log.clear();
    char text[mc6809::disassemblyBufferSize];
    EXPECT_EQ(b.disassemble(0xE000, text), 5);
    const std::vector<Mc6809BusAccess> expected = {
        {0xE000, 0x10, false}, {0xE001, 0xAE, false}, {0xE002, 0x99, false},
        {0xE003, 0x12, false}, {0xE004, 0x34, false},
    };
    EXPECT_EQ(b.log, expected);
    EXPECT_EQ(b.pc, 0x1234u);
    EXPECT_EQ(b.ea, 0x4321u);
    EXPECT_EQ(b.cycles, 3);

    // The postbyte is both printed as a byte and decoded into eight register names, yet it may be
    // fetched only once.
    b.load(0xE000, {0x34, 0xFF});
    b.log.clear();
    b.disassemble(0xE000, text);
    EXPECT_EQ(b.log.size(), 2u);
}

TEST(Dasm6809, TablesMatchTheirRows)
{
    const dasm6809::Table* pages[] = {&dasm6809::page0, &dasm6809::page2, &dasm6809::page3};
    for (const auto* page : pages) {
        for (int op = 0; op < 256; ++op) {
            const auto& row = (*page)[op];
            SCOPED_TRACE(row.mnemonic);
            // Rows are looked up by position, so a missing or swapped row would shift the decoding
            // of other opcodes.
            EXPECT_EQ(row.opcode, op);
            EXPECT_EQ(row.mnemonic[11], '\0');
            // The comparison works in both directions: no other row may be Undefined, and 0x10 and
            // 0x11 must be Undefined on all three pages whatever their mnemonic.
            EXPECT_EQ(row.kind == dasm6809::Undefined,
                      std::strcmp(row.mnemonic, "???") == 0 || op == 0x10 || op == 0x11);
        }
    }
}

// The disassembler's length is how far the core moves pc over an instruction that does not jump,
// on every page, indexed extensions included.
TEST(Dasm6809, LengthsAgreeWithTheCore)
{
    // Page-one opcodes after which pc need not be at the next instruction. 0x21 is absent because
    // BRN never branches, so its length can be checked like the others.
    const std::set<int> jumps = {0x0E, 0x6E, 0x7E, 0x13, 0x16, 0x17, 0x35, 0x37, 0x39, 0x3B,
                                 0x3F, 0x8D, 0x9D, 0xAD, 0xBD, 0x20, 0x22, 0x23, 0x24, 0x25,
                                 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F};
    for (int prefix : {0, 0x10, 0x11}) {
        for (int op = 0; op < 256; ++op) {
            if (prefix == 0 && (jumps.count(op) || op == 0x10 || op == 0x11))
                continue;
            if (prefix == 0x10 && ((op >= 0x22 && op <= 0x2F) || op == 0x3F))
                continue;
            if (prefix == 0x11 && op == 0x3F)
                continue;
            // These postbytes cover no extension (0x84), one byte (0x88, 0x8C), two bytes (0x89,
            // 0x9F) and the 5-bit offset (0x1F). Read as a register pair by TFR or EXG, none of
            // them names PC, which is code 5, so those opcodes do not jump either.
            for (uint8_t post : {0x84, 0x88, 0x89, 0x9F, 0x8C, 0x1F}) {
                std::vector<uint8_t> bytes;
                if (prefix)
                    bytes.push_back(uint8_t(prefix));
                bytes.insert(bytes.end(), {uint8_t(op), post, 0x00, 0x00, 0x00});
                Mc6809TestBoard b;
                b.load(0x4000, bytes);
                b.start({}, 0x4000);
                // Keeps stores through X at 0x1FFF or 0x2000, away from the instruction at 0x4000.
                b.x = 0x2000;
                char text[mc6809::disassemblyBufferSize];
                // Listed before it runs, so the text and length come from the bytes as loaded,
                // whatever the instruction then writes.
                const int length = b.disassemble(0x4000, text);
                SCOPED_TRACE(text);
                b.execute();
                EXPECT_EQ(b.pc, 0x4000u + length);
            }
        }
    }
}
