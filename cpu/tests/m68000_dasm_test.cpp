// The 68000-family disassembler: the line format, the operand forms, the texts of the instruction
// forms, the table's coverage and the side-effect-free reads.
#include "base/testsupport/sweep.h"
#include "cpu/m68000_dasm.h"
#include "cpu/tests/m68000_board.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace m68ktest;

namespace {

// A row gives an address, the instruction words to store there, and the expected text and byte
// length. checkTexts writes the words to one shared board, disassembles through disassembleAt and
// compares the part of the line behind the hexadecimal field. The remaining tests check whole
// lines, the opcode table and the length limits on their own boards. The last one uses a board
// that counts its accesses, to show which read path the disassembler takes.
struct Line {
    uint32_t at;
    std::vector<uint16_t> words;
    const char* text; // the line after the hexadecimal field
    uint32_t length;
};

// Returns the line and, if length is not null, also stores the byte count there, so callers that
// check only the text can leave it out.
std::string disassembleAt(TestBoard& b, uint32_t at, uint32_t* length = nullptr)
{
    std::string out;
    const uint32_t n = b.disassemble(at, out);
    if (length)
        *length = n;
    return out;
}

void checkTexts(const std::vector<Line>& lines)
{
    // The rows share this board and mostly the same address. Words of an earlier, longer row stay
    // in memory behind a shorter one, so a row must list each word its instruction reads.
    auto b = makeBoard();
    for (const auto& l : lines) {
        SCOPED_TRACE(l.text);
        uint32_t a = l.at;
        for (uint16_t w : l.words) {
            b->put16(a, w);
            a += 2;
        }
        uint32_t n = 0;
        const std::string line = disassembleAt(*b, l.at, &n);
        EXPECT_EQ(n, l.length);
        // The text starts after the 22-character hexadecimal field and one blank, or later.
        const size_t text = line.size() >= 33 ? std::max<size_t>(33, 10 + 2 * n + 1) : 0;
        EXPECT_EQ(line.substr(text), l.text) << line;
    }
}

} // namespace

TEST(M68000Dasm, LineFormat)
{
    auto b = makeBoard();
    b->code({0x4E75}, 0x1000);
    // The PC-relative target counts from the extension word: 0x2002 + 0x10 = 0x2012, shown behind
    // the semicolon.
    b->code({0x303A, 0x0010}, 0x2000);
    b->code({0x23FC, 0x1234, 0x5678, 0x0000, 0x1234}, 0x3000);
    // Twelve bytes: the extension word 0x0133 asks for a long base displacement and a long outer
    // displacement.
    b->code({0x2030, 0x0133, 0x0001, 0x0000, 0x0002, 0x0000}, 0x4000);
    EXPECT_EQ(disassembleAt(*b, 0x1000), "00001000  4E75                   rts");
    EXPECT_EQ(disassembleAt(*b, 0x2000), "00002000  303A0010               move.w  ($0010,PC), D0; ($2012)");
    EXPECT_EQ(disassembleAt(*b, 0x3000), "00003000  23FC1234567800001234   move.l  #$12345678, $1234.l");
    // Longer than ten bytes: no padding, the text moves right.
    EXPECT_EQ(disassembleAt(*b, 0x4000),
              "00004000  203001330001000000020000 move.l  ([$00010000,A0,D0.w],$00020000), D0");
}

// The suffix in parentheses tells which family members have the form: rtd carries (1+) because it
// came with the 68010, the bit fields (2+) because they came with the 68020. A control register
// number without a name is printed as a number and marked (?).
TEST(M68000Dasm, ExampleLines)
{
    // Several rows pin down encodings that are easy to break. Branch targets count from the word
    // after the opcode: 0x6706 at 0x1000 goes to 0x1002 + 6 = 0x1008. The same immediate 0x80 is
    // signed for addi and unsigned for andi. A zero count field means 8 in addq, and a zero width
    // means 32 in a bit field. The movem mask is reversed for -(A7): in 0xC0C0 bits 15 and 14 are
    // D0 and D1, bits 7 and 6 are A0 and A1.
    checkTexts({
        {0x1000, {0xC101}, "abcd    D1, D0", 2},
        {0x1000, {0xC189}, "exg     D0, A1", 2},
        {0x1000, {0x5083}, "addq.l  #8, D3", 2},
        {0x1000, {0x6000, 0x0010}, "bra     1012", 4},
        {0x1000, {0x61FF, 0x0000, 0x0100}, "bsr     1102; (2+)", 6},
        {0x1000, {0x6706}, "beq     1008", 2},
        {0x1000, {0x51C9, 0xFFFE}, "dbra    D1, 1000", 4},
        {0x1000, {0x50C9, 0x0004}, "dbt     D1, 1006", 4},
        {0x1000, {0x70FF}, "moveq   #-$01, D0", 2},
        {0x1000, {0x7080}, "moveq   #-$80, D0", 2},
        {0x1000, {0x0600, 0x0080}, "addi.b  #-$80, D0", 4},
        {0x1000, {0x0200, 0x0080}, "andi.b  #$80, D0", 4},
        {0x1000, {0x4C01, 0x2403}, "mulu.l D1, D3-D2; (2+)", 4},
        {0x1000, {0x4C01, 0x2800}, "muls.l  D1, D2; (2+)", 4},
        {0x1000, {0x4C41, 0x2002}, "divu.l  D1, D2; (2+)", 4},
        {0x1000, {0x4C41, 0x2803}, "divsl.l D1, D3:D2; (2+)", 4},
        {0x1000, {0x4C41, 0x2403}, "divu.l  D1, D3:D2; (2+)", 4},
        {0x1000, {0x4E7A, 0x0801}, "movec VBR, D0; (1+)", 4},
        {0x1000, {0x4E7B, 0x9002}, "movec A1, CACR; (2+)", 4},
        {0x1000, {0x4E7A, 0x0123}, "movec $0123, D0; (?)", 4},
        {0x1000, {0x0E50, 0x0800}, "moves.w D0, (A0); (1+)", 4},
        {0x1000, {0x0E50, 0xA000}, "moves.w (A0), A2; (1+)", 4},
        {0x1000, {0x0ED0, 0x0081}, "cas.l   D1, D2, (A0); (2+)", 4},
        {0x1000, {0x0EFC, 0x8080, 0x40C1}, "cas2.l  D0:D1:D2:D3, (A0):(D4); (2+)", 6},
        {0x1000, {0xE9C0, 0x1108}, "bfextu  D0 {4:8}, D1; (2+)", 4},
        {0x1000, {0xE8D0, 0x08A3}, "bftst   (A0) {D2:D3}; (2+)", 4},
        {0x1000, {0xEEC0, 0x0000}, "bfset   D0 {0:32}; (2+)", 4},
        {0x1000, {0x02D0, 0x9800}, "chk2.w  (A0), A1; (2+)", 4},
        {0x1000, {0x00D0, 0x1000}, "cmp2.b  (A0), D1; (2+)", 4},
        {0x1000, {0x8340, 0xCFD0}, "pack    D0, D1, #$cfd0; (2+)", 4},
        {0x1000, {0x8388, 0x3030}, "unpk    -(A0), -(A1), #$3030; (2+)", 4},
        {0x1000, {0xF180}, "dc.w    $f180; opcode 1111", 2},
        {0x1000, {0xF200, 0x1234, 0x5678}, "1gen    #$12345678; (2-3)", 6},
        {0x1000, {0xA123}, "dc.w    $a123; opcode 1010", 2},
        {0x1000, {0x4AFC}, "dc.w $4afc; ILLEGAL", 2},
        {0x1000, {0x4E40 | 0xF}, "trap    #$f", 2},
        {0x1000, {0x48E7, 0xC0C0}, "movem.l D0-D1/A0-A1, -(A7)", 4},
        {0x1000, {0x4CDF, 0x0307}, "movem.l (A7)+, D0-D2/A0-A1", 4},
        {0x1000, {0x48A7, 0x8001}, "movem.w D0/A7, -(A7)", 4},
        {0x1000, {0x4890, 0x0005}, "movem.w D0/D2, (A0)", 4},
        {0x1000, {0xE300}, "asl.b   #1, D0", 2},
        {0x1000, {0xE0A9}, "lsr.l   D0, D1", 2},
        {0x1000, {0xE4D8}, "roxr.w  (A0)+", 2},
        {0x1000, {0x0800, 0x0021}, "btst    #$21, D0", 4},
        {0x1000, {0x01F9, 0x0000, 0x3000}, "bset    D0, $3000.l", 6},
        {0x1000, {0x4808, 0xFFFF, 0xFFF8}, "link    A0, #-$00000008; (2+)", 6},
        {0x1000, {0x4E74, 0x0008}, "rtd     #$0008; (1+)", 4},
        {0x1000, {0x0108, 0x0010}, "movep.w ($10,A0), D0", 4},
        {0x1000, {0x50FA, 0x1234}, "trapt   #$1234; (2+)", 4},
        {0x1000, {0x51FC}, "trapf ; (2+)", 2},
        {0x1000, {0xF42F}, "cpushl  0, (A7); (4)", 2},
        {0x1000, {0xF427}, "cpush (illegal scope); (4)", 2},
        {0x1000, {0xF4D8}, "cinva   3; (4)", 2},
        {0x1000, {0xF620, 0x3000}, "move16  (A0)+, (A3)+; (4)", 4},
        {0x1000, {0xF608, 0x0000, 0x2000}, "move16  #$2000, (A0)+; (4)", 6},
        {0x1000, {0x4E7A, 0x0802}, "movec CAAR, D0; (2,3)", 4},
    });
}

TEST(M68000Dasm, EffectiveAddresses)
{
    // Bit 8 of the index extension word selects the format. 0x9AFE has it clear: A1, long, scale
    // 2, displacement -2. With it set, base register, index and displacements can each be left
    // out; 0x01D0 leaves out all of them, so the operand is printed as 0. A zero displacement in
    // the brief format is not printed.
    checkTexts({
        {0x1000, {0x3028, 0x0010}, "move.w  ($0010,A0), D0", 4},
        {0x1000, {0x302E, 0xFFFC}, "move.w  (-$0004,A6), D0", 4},
        {0x1000, {0x3030, 0x1005}, "move.w  ($05,A0,D1.w), D0", 4},
        {0x1000, {0x3030, 0x1000}, "move.w  (A0,D1.w), D0", 4},
        {0x1000, {0x303B, 0x9AFE}, "move.w  (-$02,PC,A1.l*2), D0", 4},
        {0x1000, {0x3038, 0xFFFE}, "move.w  $fffe.w, D0", 4},
        {0x1000, {0x303C, 0x8000}, "move.w  #$8000, D0", 4},
        {0x1000, {0x1039, 0x0001, 0x0000}, "move.b  $10000.l, D0", 6},
        {0x1000, {0x3030, 0x0121, 0x0010}, "move.w  ([$0010,A0,D0.w]), D0", 6},
        {0x1000, {0x3030, 0x0126, 0x0010, 0x0020}, "move.w  ([$0010,A0],D0.w,$0020), D0", 8},
        {0x1000, {0x3030, 0x01A0, 0x0010}, "move.w  ($0010,D0.w), D0", 6},
        {0x1000, {0x3030, 0x01E2, 0x0010, 0x0020}, "move.w  ([$0010],$0020), D0", 8},
        {0x1000, {0x3030, 0x01D0}, "move.w  0, D0", 4},
        {0x1000, {0x3030, 0x0130, 0x0001, 0x0000}, "move.w  ($00010000,A0,D0.w), D0", 8},
        {0x1000, {0x4ABD}, "dc.w $4abd; ILLEGAL", 2},
    });
}

TEST(M68000Dasm, TableCoverage)
{
    const auto list = m68kdasm::disasm_list();
    // Adding or removing a table entry changes this count, and usually the total of illegal words
    // below as well.
    EXPECT_EQ(list.size(), 298u);
    m68kdasm::DisasmTable table;
    m68kdasm::buildDisasmTable(table);
    std::vector<int> claims(list.size());
    int illegal = 0;
    // A table cell holds the index of the list entry that claims the word, or a negative number if
    // none does. Counting the cells per entry shows how many words each entry really received.
    for (uint32_t w = 0; w < 65536; ++w) {
        if (table[w] < 0)
            ++illegal;
        else
            ++claims[static_cast<size_t>(table[w])];
    }
    // Entry 2 is the one for 0x4AFC, so its claims are added to the words without an entry.
    EXPECT_EQ(illegal + claims[2], 9925) << "0x4AFC and the unclaimed words";
    EXPECT_EQ(table[0x4AFC], 2);
    // An entry with no claims would be hidden completely by other entries, and its text could
    // never appear.
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_GT(claims[i], 0) << list[i].text << " " << std::hex << list[i].match;
}

TEST(M68000Dasm, EveryWordGivesALineWithinItsLength)
{
    auto b = makeBoard();
    b->logging = false;
    std::string line;
    // The stride decides how many opcode words are visited; only a stride of 1 reaches them all.
    for (uint32_t w = 0; w < 65536; w += testsupport::kSweepStride) {
        b->put16(0x1000, w);
        // Ten extension words make 22 bytes with the opcode, the longest instruction allowed
        // below. Their values come from the opcode by a 32-bit multiplication that wraps, so a
        // failure can be repeated: for w = 1 the first word is 0x9E3779B1 >> 1, cut to 0xBCD8.
        for (uint32_t i = 1; i < 11; ++i)
            b->put16(0x1000 + 2 * i, (w * 2654435761u >> (i & 15)) & 0xFFFF);
        const uint32_t n = b->disassemble(0x1000, line);
        ASSERT_GE(n, 2u);
        // A 68020 move with two full-format operands reaches the limit: 2 + 10 + 10 bytes.
        ASSERT_LE(n, 22u) << std::hex << w;
        ASSERT_EQ(n % 2, 0u);
    }
}

// The disassembler reads through peek8 only: no function code changes, no board read slot runs.
class PeekBoard final : public mc68000 {
public:
    uint8_t mem[0x10000] = {};
    int busReads = 0;
    int peeks = 0;
    // Addresses wrap at 64 KiB, so a read cannot leave mem: 0x11000 reads mem[0x1000].
    uint8_t peek8(uint32_t a) override
    {
        ++peeks;
        return mem[a & 0xFFFF];
    }
    uint8_t busReadProgram8(uint32_t, uint32_t) override { return count(); }
    uint16_t busReadProgram16(uint32_t, uint32_t) override { return count(); }
    uint32_t busReadProgram32(uint32_t, uint32_t) override { return count(); }
    uint16_t busReadOpcode16(uint32_t, uint32_t) override { return count(); }
    // Writes go through the same counter, so a busReads of zero also rules out writes.
    void busWrite8(uint32_t, uint8_t, uint32_t) override { count(); }
    void busWrite16(uint32_t, uint16_t, uint32_t) override { count(); }
    void busWrite32(uint32_t, uint32_t, uint32_t) override { count(); }
    uint8_t busReadData8(uint32_t, uint32_t) override { return count(); }
    uint16_t busReadData16(uint32_t, uint32_t) override { return count(); }
    uint32_t busReadData32(uint32_t, uint32_t) override { return count(); }

private:
    // The zero converts to the return width of each slot; callers that return nothing drop it.
    uint8_t count()
    {
        ++busReads;
        return 0;
    }
};

TEST(M68000Dasm, ReadsWithoutSideEffects)
{
    auto b = std::make_unique<PeekBoard>();
    const uint8_t code[] = {0x30, 0x3A, 0x00, 0x10};
    std::copy(std::begin(code), std::end(code), b->mem + 0x1000);
    // A function code set by hand beforehand makes a change by the disassembler visible
    // afterwards.
    b->m68k_cpu.fc = 7;
    std::string line;
    EXPECT_EQ(b->disassemble(0x1000, line), 4u);
    // The target is 0x1002 + 0x10 = 0x1012.
    EXPECT_EQ(line, "00001000  303A0010               move.w  ($0010,PC), D0; ($1012)");
    EXPECT_EQ(b->busReads, 0);
    EXPECT_EQ(b->m68k_cpu.fc, 7u);
    // Without this check, a disassembler that fetched its bytes by some uncounted way would pass
    // too.
    EXPECT_GT(b->peeks, 0);
}
