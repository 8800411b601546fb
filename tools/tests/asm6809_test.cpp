/*
 * Checks the assembler from both ends: source snippets go through assemble() and their bytes,
 * symbols, errors or listing are compared with fixed expectations, and one whole program is also
 * executed on the emulated 6809. The table-driven tests flatten the result with bytesOf(), while
 * the execution test copies it by address into RamBoard, resets the processor and steps it until
 * it reaches a known label. Each test builds its own results, so no state passes between them.
 */
#include "tools/asm6809.h"

#include "cpu/mc6809.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The map iterates in ascending address order, so this yields bytes by address and not by order of
// emission. Addresses are dropped and gaps close up, so a comparison through it cannot notice code
// placed at the wrong origin.
std::vector<uint8_t> bytesOf(const asm6809::Result& r)
{
    std::vector<uint8_t> out;
    for (const auto& [a, b] : r.bytes)
        out.push_back(b);
    return out;
}

// A flat-RAM board to run what the assembler produced.
class RamBoard final : public Z20M6809 {
public:
    // All 64 KiB are present, so no 16-bit address can index past the end.
    std::vector<uint8_t> mem = std::vector<uint8_t>(65536, 0);
    uint8_t read(uint16_t a) override { return mem[a]; }
    void write(uint16_t a, uint8_t v) override { mem[a] = v; }
};

} // namespace

TEST(Asm6809, Encodings)
{
    // Expected bytes from the MC6809 data sheet's opcode map and indexed postbyte table.
    struct Case {
        const char* source;
        std::vector<uint8_t> bytes;
    };
    // Statements begin with a space because a word in the first column is taken as a label.
    // Relative offsets count from the following instruction: "lda *+5,pcr" at $100 aims at $105,
    // occupies three bytes and so stores $105 - $103 = 2. Likewise "l lbne l" is four bytes long
    // and stores -4, $FFFC.
    const std::vector<Case> cases = {
        {" nop", {0x12}},
        {" swi2", {0x10, 0x3F}},
        {" lda #$12", {0x86, 0x12}},
        {" ldd #$1234", {0xCC, 0x12, 0x34}},
        {" ldy #-1", {0x10, 0x8E, 0xFF, 0xFF}},
        {" cmps #$10", {0x11, 0x8C, 0x00, 0x10}},
        {" lda $12", {0x96, 0x12}},
        {" lda >$12", {0xB6, 0x00, 0x12}},
        {" lda $1234", {0xB6, 0x12, 0x34}},
        {" setdp $20\n lda $2034", {0x96, 0x34}},
        {" lda <$34", {0x96, 0x34}},
        {" sta ,x", {0xA7, 0x84}},
        {" sta 5,y", {0xA7, 0x25}},
        {" sta -16,u", {0xA7, 0x50}},
        {" sta 16,s", {0xA7, 0xE8, 0x10}},
        {" sta -129,x", {0xA7, 0x89, 0xFF, 0x7F}},
        {" lda a,x", {0xA6, 0x86}},
        {" lda b,y", {0xA6, 0xA5}},
        {" lda d,u", {0xA6, 0xCB}},
        {" lda ,x+", {0xA6, 0x80}},
        {" ldd ,y++", {0xEC, 0xA1}},
        {" lda ,-u", {0xA6, 0xC2}},
        {" ldd ,--s", {0xEC, 0xE3}},
        {" lda [,x]", {0xA6, 0x94}},
        {" lda [5,x]", {0xA6, 0x98, 0x05}},
        {" lda [,y++]", {0xA6, 0xB1}},
        {" lda [$1234]", {0xA6, 0x9F, 0x12, 0x34}},
        {" org $100\n lda *+5,pcr", {0xA6, 0x8C, 0x02}},
        {" leax 1,x", {0x30, 0x01}},
        {" leas -2,s", {0x32, 0x7E}},
        {" inc $10", {0x0C, 0x10}},
        {" clr ,x", {0x6F, 0x84}},
        {" jmp $8000", {0x7E, 0x80, 0x00}},
        {" jsr $10", {0x9D, 0x10}},
        {" jsr ,x", {0xAD, 0x84}},
        {" jsr $C000", {0xBD, 0xC0, 0x00}},
        {" sty $1000", {0x10, 0xBF, 0x10, 0x00}},
        {" pshs a,b,x,pc", {0x34, 0x96}},
        {" puls cc,d,dp,y,u", {0x35, 0x6F}},
        {" pshu s", {0x36, 0x40}},
        {" tfr x,y", {0x1F, 0x12}},
        {" exg a,b", {0x1E, 0x89}},
        {" tfr cc,dp", {0x1F, 0xAB}},
        {" andcc #$af", {0x1C, 0xAF}},
        {" cwai #$ef", {0x3C, 0xEF}},
        {"l bra l", {0x20, 0xFE}},
        {"l lbra l", {0x16, 0xFF, 0xFD}},
        {"l lbne l", {0x10, 0x26, 0xFF, 0xFC}},
        {" bsr n\nn nop", {0x8D, 0x00, 0x12}},
        {" fcb 1,$ff,'A',\"hi\"", {0x01, 0xFF, 0x41, 0x68, 0x69}},
        {" fdb $1234,2", {0x12, 0x34, 0x00, 0x02}},
        {" fcc /AB/", {0x41, 0x42}},
        {"v equ 3*4+(1<<4)\n fcb v,v>>2,v&7,-1", {28, 7, 4, 0xFF}},
        {" fill $aa,3", {0xAA, 0xAA, 0xAA}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        asm6809::Result r = asm6809::assemble(c.source);
        // The streamed message is evaluated only when the assertion fails, which is when errors
        // has a front element to read.
        ASSERT_TRUE(r.ok()) << r.errors.front().message;
        EXPECT_EQ(bytesOf(r), c.bytes);
    }
}

TEST(Asm6809, ForwardReferencesTakeTheLongForm)
{
    asm6809::Result r = asm6809::assemble(" org $10\n lda later\n ldx later,y\nlater equ $20\n");
    ASSERT_TRUE(r.ok());
    // Both operands would fit shorter encodings, since $20 lies in page 0 and 32 fits an 8-bit
    // offset. As later is unknown in the first pass, lda takes the extended opcode $B6 and ldx the
    // postbyte $A9 with a 16-bit offset.
    EXPECT_EQ(bytesOf(r), (std::vector<uint8_t>{0xB6, 0x00, 0x20, 0xAE, 0xA9, 0x00, 0x20}));
    EXPECT_EQ(r.symbols.at("later"), 0x20);
}

TEST(Asm6809, Errors)
{
    struct Case {
        const char* source;
        const char* fragment;
    };
    // Several cases sit just past a limit: ldd #1 at $FFFF needs three bytes, and $ffffffff+1 is
    // exactly 2^32. The branch case needs $200 - 2 = 510, far beyond the short form's +127.
    const Case cases[] = {
        {" frob", "unknown mnemonic"},
        {" lda missing", "undefined symbol: missing"},
        {"x nop\nx nop", "label defined twice"},
        {"l bra far\n org $200\nfar nop", "branch out of range"},
        {" lda #300", "immediate value out of range"},
        {" sta #1", "no immediate form"},
        {" tfr x", "bad register pair"},
        {" lda 5,q", "bad index register"},
        {" pshs a,zz", "bad register in list"},
        {" lda (1+", "bad expression"},
        {" fcb 1/0", "division by zero"},
        {" nop 5", "takes no operand"},
        {" org $ffff\n ldd #1", "outside"},
        {" fdb $85555555555*55555555555", "value past 32 bits"},
        {" fdb $10000*$10000", "value past 32 bits"},
        {" fdb $ffffffff+1", "value past 32 bits"},
        {" fdb 1<<32", "value past 32 bits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        asm6809::Result r = asm6809::assemble(c.source, "t.asm");
        // This has to stop the test when no error was reported, because front() on an empty vector
        // is undefined.
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.errors.front().message.find(c.fragment), std::string::npos) << r.errors.front().message;
        // Searching backwards from position 0 can match only at the start, so this demands the
        // file name as a prefix.
        EXPECT_EQ(r.errors.front().message.rfind("t.asm:", 0), 0u);
    }
}

TEST(Asm6809, ProgramRunsOnTheCore)
{
    // A sum of a table, a subroutine call through the stack, and indexed stores: the core must
    // land on the expected results, so encoding and branch offsets agree with the processor.
    const char* source = R"(
        org  $1000
start   lds  #$0200
        ldx  #table
        clra
        clrb
loop    addb ,x+
        adca #0
        cmpx #table+5
        bne  loop
        std  result
        bsr  double
        sty  doubled
        leau store,pcr
        lda  #$5a
        sta  2,u
done    bra  done
double  tfr  d,y
        leay d,y
        rts
table   fcb  200,100,50,25,12
result  rmb  2
doubled rmb  2
store   rmb  4
        org  $fffe
        fdb  start
)";
    asm6809::Result r = asm6809::assemble(source);
    ASSERT_TRUE(r.ok()) << r.errors.front().message;
    RamBoard b;
    for (const auto& [a, v] : r.bytes)
        b.mem[a] = v;
    // Memory must be loaded first, because a 6809 fetches its start address from $FFFE on reset,
    // where the final fdb places start.
    b.reset();
    const uint16_t done = static_cast<uint16_t>(r.symbols.at("done"));
    // The program ends by branching to itself at done, so arriving there counts as finished. The
    // bound makes a program that runs astray fail the assertion below instead of hanging.
    for (int i = 0; i < 1000 && b.pc != done; ++i)
        b.execute();
    ASSERT_EQ(b.pc, done);
    const uint16_t result = static_cast<uint16_t>(r.symbols.at("result"));
    // The 6809 stores words high byte first, so 387 = $0183 lies in memory as $01, $83.
    EXPECT_EQ(b.mem[result] << 8 | b.mem[result + 1], 387);
    const uint16_t doubled = static_cast<uint16_t>(r.symbols.at("doubled"));
    EXPECT_EQ(b.mem[doubled] << 8 | b.mem[doubled + 1], 774);
    EXPECT_EQ(b.mem[r.symbols.at("store") + 2], 0x5A);
}

TEST(Asm6809, ImageAndListing)
{
    asm6809::Result r = asm6809::assemble(" org $8002\n fcb 1,2\n");
    ASSERT_TRUE(r.ok());
    // The window starts two bytes before the code and ends two after it, so filling is checked on
    // both sides.
    EXPECT_EQ(r.image(0x8000, 6), (std::vector<uint8_t>{0xFF, 0xFF, 1, 2, 0xFF, 0xFF}));
    EXPECT_NE(r.listing.find("8002 0102"), std::string::npos);
}
