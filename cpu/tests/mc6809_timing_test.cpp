// Cycle counts against the MC6809 data sheet: base cycles of every opcode on the three pages,
// the indexed-mode extras, stack transfers and branches.
#include "cpu/tests/mc6809_testboard.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Runs 6809 instructions one execute at a time on a recording RAM board and compares the returned
// cycles, registers and bus accesses with tabulated values. The table of opcode groups serves two
// ends: runOne times its opcodes with operands that add no cycles, and defined turns it into the
// opcode set of a page for the completeness and undefined-opcode tests. Costs that depend on the
// operand or the flags (indexed modes, stack lists, RTI, long branches) have tests with their own
// case lists. A test sets registers only after the board is started, since start overwrites pc, s
// and u and clears the access log.
struct CycleGroup {
    const char* name;
    uint8_t prefix; // 0, 0x10 or 0x11
    std::vector<uint8_t> opcodes;
    // A negative count means the base-cycle test skips the group, while defined still counts its
    // opcodes. The prefix bytes have it because they are no instruction by themselves, the long
    // conditional branches because they cost 5 or 6 cycles depending on the flags.
    int cycles;
};

// Operands that add nothing: indexed postbyte 0x84 is ",X"; the stack groups get an empty list.
const std::vector<CycleGroup> dataSheet = {
    {"read-modify-write direct", 0, {0x00, 0x03, 0x04, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0C, 0x0D, 0x0F}, 6},
    {"read-modify-write indexed", 0, {0x60, 0x63, 0x64, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6C, 0x6D, 0x6F}, 6},
    {"read-modify-write extended", 0, {0x70, 0x73, 0x74, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7C, 0x7D, 0x7F}, 7},
    {"JMP direct and indexed", 0, {0x0E, 0x6E}, 3},
    {"JMP extended", 0, {0x7E}, 4},
    {"accumulator inherent",
     0,
     {0x40, 0x43, 0x44, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4C, 0x4D, 0x4F,
      0x50, 0x53, 0x54, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5C, 0x5D, 0x5F},
     2},
    {"NOP SYNC DAA SEX", 0, {0x12, 0x13, 0x19, 0x1D}, 2},
    {"ORCC ANDCC ABX", 0, {0x1A, 0x1C, 0x3A}, 3},
    {"LBRA", 0, {0x16}, 5},
    {"LBSR", 0, {0x17}, 9},
    {"EXG", 0, {0x1E}, 8},
    {"TFR", 0, {0x1F}, 6},
    {"short branches",
     0,
     {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F},
     3},
    {"LEA", 0, {0x30, 0x31, 0x32, 0x33}, 4},
    {"PSH and PUL of nothing", 0, {0x34, 0x35, 0x36, 0x37}, 5},
    {"RTS", 0, {0x39}, 5},
    {"RTI without E", 0, {0x3B}, 6},
    {"CWAI", 0, {0x3C}, 20},
    {"MUL", 0, {0x3D}, 11},
    {"SWI", 0, {0x3F}, 19},
    {"8-bit immediate",
     0,
     {0x80, 0x81, 0x82, 0x84, 0x85, 0x86, 0x88, 0x89, 0x8A, 0x8B,
      0xC0, 0xC1, 0xC2, 0xC4, 0xC5, 0xC6, 0xC8, 0xC9, 0xCA, 0xCB},
     2},
    {"SUBD CMPX ADDD immediate", 0, {0x83, 0x8C, 0xC3}, 4},
    {"LDX LDD LDU immediate", 0, {0x8E, 0xCC, 0xCE}, 3},
    {"BSR", 0, {0x8D}, 7},
    {"8-bit direct",
     0,
     {0x90, 0x91, 0x92, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B,
      0xD0, 0xD1, 0xD2, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB},
     4},
    {"SUBD CMPX ADDD direct", 0, {0x93, 0x9C, 0xD3}, 6},
    {"16-bit load and store direct", 0, {0x9E, 0x9F, 0xDC, 0xDD, 0xDE, 0xDF}, 5},
    {"JSR direct and indexed", 0, {0x9D, 0xAD}, 7},
    {"8-bit indexed",
     0,
     {0xA0, 0xA1, 0xA2, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB,
      0xE0, 0xE1, 0xE2, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB},
     4},
    {"SUBD CMPX ADDD indexed", 0, {0xA3, 0xAC, 0xE3}, 6},
    {"16-bit load and store indexed", 0, {0xAE, 0xAF, 0xEC, 0xED, 0xEE, 0xEF}, 5},
    {"8-bit extended",
     0,
     {0xB0, 0xB1, 0xB2, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB,
      0xF0, 0xF1, 0xF2, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB},
     5},
    {"SUBD CMPX ADDD extended", 0, {0xB3, 0xBC, 0xF3}, 7},
    {"16-bit load and store extended", 0, {0xBE, 0xBF, 0xFC, 0xFD, 0xFE, 0xFF}, 6},
    {"JSR extended", 0, {0xBD}, 8},
    {"prefixes", 0, {0x10, 0x11}, -1},

    {"LBRN", 0x10, {0x21}, 5},
    {"SWI2", 0x10, {0x3F}, 20},
    {"CMPD CMPY immediate", 0x10, {0x83, 0x8C}, 5},
    {"LDY LDS immediate", 0x10, {0x8E, 0xCE}, 4},
    {"CMPD CMPY direct and indexed", 0x10, {0x93, 0x9C, 0xA3, 0xAC}, 7},
    {"LDY STY LDS STS direct and indexed", 0x10, {0x9E, 0x9F, 0xDE, 0xDF, 0xAE, 0xAF, 0xEE, 0xEF}, 6},
    {"CMPD CMPY extended", 0x10, {0xB3, 0xBC}, 8},
    {"LDY STY LDS STS extended", 0x10, {0xBE, 0xBF, 0xFE, 0xFF}, 7},
    {"long conditional branches",
     0x10,
     {0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F},
     -1},

    {"SWI3", 0x11, {0x3F}, 20},
    {"CMPU CMPS immediate", 0x11, {0x83, 0x8C}, 5},
    {"CMPU CMPS direct and indexed", 0x11, {0x93, 0x9C, 0xA3, 0xAC}, 7},
    {"CMPU CMPS extended", 0x11, {0xB3, 0xBC}, 8},
};

// Written out separately from dataSheet, so the two lists check each other: a page 0 opcode must
// be in exactly one of them. Moving an opcode from one to the other also changes the size of 33
// that the test expects.
const std::set<uint8_t> undefinedPage0 = {0x01, 0x02, 0x05, 0x0B, 0x14, 0x15, 0x18, 0x1B, 0x38, 0x3E, 0x41,
                                          0x42, 0x45, 0x4B, 0x4E, 0x51, 0x52, 0x55, 0x5B, 0x5E, 0x61, 0x62,
                                          0x65, 0x6B, 0x71, 0x72, 0x75, 0x7B, 0x87, 0x8F, 0xC7, 0xCD, 0xCF};

// Gathers the opcodes of one page from all groups with that prefix, whatever their cycle count. It
// contains an expectation, so a call also checks the table and can fail the test that makes it.
std::set<uint8_t> defined(uint8_t prefix)
{
    std::set<uint8_t> out;
    for (const auto& g : dataSheet) {
        if (g.prefix != prefix)
            continue;
        for (uint8_t op : g.opcodes) {
            // insert reports false in second when the value is already there, which catches an
            // opcode placed in two groups. The set alone would hide the duplicate.
            EXPECT_TRUE(out.insert(op).second) << "opcode listed twice: " << int(op);
        }
    }
    return out;
}

// Starts the board afresh, executes one instruction and returns its cycles. Only the program
// bytes, the state that start resets, x and cc are renewed; other registers and the rest of memory
// keep what earlier opcodes left on the same board. The zero bytes after the operand complete the
// longer instructions.
int runOne(Mc6809TestBoard& b, uint8_t prefix, uint8_t op, uint8_t operand)
{
    if (prefix)
        b.start({prefix, op, operand, 0x00, 0x00});
    else
        b.start({op, operand, 0x00, 0x00});
    // Set again for each opcode because LEAX and others change it. With postbyte 0x84 the indexed
    // opcodes then work at 0x2000, away from the program at 0x1000 and the stacks.
    b.x = 0x2000;
    b.cc = 0;
    return b.execute();
}

} // namespace

// RTI gets its 6 cycles here only while the byte at 0x8000, where s starts, has bit 7 clear, as
// that byte becomes the flags that decide how much is pulled.
TEST(Mc6809Timing, BaseCyclesOnAllPages)
{
    Mc6809TestBoard b;
    for (const auto& g : dataSheet) {
        if (g.cycles < 0)
            continue;
        // The first opcode identifies the PSH and PUL group. The usual operand 0x84 would be a
        // register list there, naming PC and B: three bytes, so 8 cycles instead of 5.
        const bool stack = g.prefix == 0 && g.opcodes[0] == 0x34;
        for (uint8_t op : g.opcodes) {
            SCOPED_TRACE(std::string(g.name) + " opcode " + std::to_string(op));
            EXPECT_EQ(runOne(b, g.prefix, op, stack ? 0x00 : 0x84), g.cycles);
        }
    }
}

TEST(Mc6809Timing, EveryOpcodeIsDefinedOrUndefinedOnce)
{
    const auto p0 = defined(0);
    // count on a set is 0 or 1, so unequal counts mean that exactly one of the lists holds the
    // opcode; both an omission and an overlap fail.
    for (int op = 0; op < 256; ++op)
        EXPECT_NE(p0.count(uint8_t(op)), undefinedPage0.count(uint8_t(op))) << "page 0 opcode " << op;
    EXPECT_EQ(undefinedPage0.size(), 33u);
    // The prefixed pages have no written list of undefined opcodes, so their sizes are what
    // reveals a lost or added entry. For 0x10 the groups add up to 1 + 1 + 2 + 2 + 4 + 8 + 2 + 4 +
    // 14 = 38.
    EXPECT_EQ(defined(0x10).size(), 38u);
    EXPECT_EQ(defined(0x11).size(), 9u);
}

// Undefined opcodes consume their bytes and nothing else: no cycles, no flags, no memory.
TEST(Mc6809Timing, UndefinedOpcodesDoNothing)
{
    Mc6809TestBoard b;
    for (uint8_t prefix : {0, 0x10, 0x11}) {
        // Only the prefixed pages use this set, as the complement of what the table defines; page
        // 0 goes by undefinedPage0 and leaves it empty.
        const auto known = prefix ? defined(prefix) : std::set<uint8_t>{};
        for (int op = 0; op < 256; ++op) {
            // Keeps 33 opcodes on page 0, 256 - 38 = 218 after 0x10 and 256 - 9 = 247 after 0x11.
            // A second prefix byte is among them, so 0x10 0x11 is expected to end after two bytes
            // rather than open another page.
            if (prefix ? known.count(uint8_t(op)) != 0 : undefinedPage0.count(uint8_t(op)) == 0)
                continue;
            SCOPED_TRACE("prefix " + std::to_string(prefix) + " opcode " + std::to_string(op));
            if (prefix)
                b.start({prefix, uint8_t(op), 0x84, 0x12, 0x34});
            else
                b.start({uint8_t(op), 0x84, 0x12, 0x34});
            // Nonzero values, and all four low flags set, so that a cleared register or flag shows
            // up as well as a changed one.
            b.dd = 0x1234;
            b.x = 0x2000;
            b.cc = 0x0F;
            const uint32_t s = b.s, u = b.u;
            EXPECT_EQ(b.execute(), 0);
            EXPECT_EQ(b.pc, Mc6809TestBoard::origin + (prefix ? 2u : 1u));
            EXPECT_EQ(b.dd, 0x1234u);
            EXPECT_EQ(b.x, 0x2000u);
            EXPECT_EQ(b.s, s);
            EXPECT_EQ(b.u, u);
            EXPECT_EQ(b.cc, 0x0F);
            EXPECT_EQ(b.writes(), 0);
            // Only the prefix and the opcode are fetched; the 0x84 behind them must stay unread.
            EXPECT_EQ(b.reads(), prefix ? 2 : 1);
        }
    }
}

// LEAY shows the effective address without a data access; X is the index register.
TEST(Mc6809Timing, IndexedAddressesAndExtraCycles)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> operand; // postbyte and what follows
        // The address before any indirection. For indirect cases it is where the pointer lies, and
        // the expected result is worked out from it below.
        uint16_t ea;
        uint16_t xAfter;
        // The whole LEAY, including its base of 4 cycles: a 5-bit offset costs 1 more and is
        // listed as 5.
        int cycles;
        bool indirect;
    };
    const Case cases[] = {
        {"5-bit zero", {0x00}, 0x2000, 0x2000, 5, false},
        {"5-bit -1", {0x1F}, 0x1FFF, 0x2000, 5, false},
        {"5-bit +15", {0x0F}, 0x200F, 0x2000, 5, false},
        {",X+", {0x80}, 0x2000, 0x2001, 6, false},
        {",X++", {0x81}, 0x2000, 0x2002, 7, false},
        {",-X", {0x82}, 0x1FFF, 0x1FFF, 6, false},
        {",--X", {0x83}, 0x1FFE, 0x1FFE, 7, false},
        {",X", {0x84}, 0x2000, 0x2000, 4, false},
        {"B,X", {0x85}, 0x2005, 0x2000, 5, false},
        {"A,X sign-extended", {0x86}, 0x1F80, 0x2000, 5, false},
        {"8-bit offset", {0x88, 0xF0}, 0x1FF0, 0x2000, 5, false},
        {"16-bit offset", {0x89, 0x12, 0x34}, 0x3234, 0x2000, 8, false},
        {"D,X", {0x8B}, 0xA005, 0x2000, 8, false},
        {"8-bit PCR", {0x8C, 0x10}, 0x1013, 0x2000, 5, false},
        {"16-bit PCR", {0x8D, 0x01, 0x00}, 0x1104, 0x2000, 9, false},
        {"PCR ignores register bits", {0xEC, 0x10}, 0x1013, 0x2000, 5, false},
        {"address, no indirection", {0x8F, 0x45, 0x67}, 0x4567, 0x2000, 4, false},
        {"undefined 0x87", {0x87}, 0x0000, 0x2000, 6, false},
        {"undefined 0x8A", {0x8A}, 0x0000, 0x2000, 6, false},
        {"undefined 0x8E", {0x8E}, 0x0000, 0x2000, 6, false},
        {"undefined 0x97 not indirect", {0x97}, 0x0000, 0x2000, 6, false},
        {"undefined 0x9A not indirect", {0x9A}, 0x0000, 0x2000, 6, false},
        {"undefined 0x9E not indirect", {0x9E}, 0x0000, 0x2000, 6, false},
        {"[,X+]", {0x90}, 0x2000, 0x2001, 4, true},
        {"[,X++]", {0x91}, 0x2000, 0x2002, 10, true},
        {"[,-X]", {0x92}, 0x1FFF, 0x1FFF, 4, true},
        {"[,--X]", {0x93}, 0x1FFE, 0x1FFE, 10, true},
        {"[,X]", {0x94}, 0x2000, 0x2000, 7, true},
        {"[B,X]", {0x95}, 0x2005, 0x2000, 8, true},
        {"[A,X]", {0x96}, 0x1F80, 0x2000, 8, true},
        {"[8-bit offset]", {0x98, 0xF0}, 0x1FF0, 0x2000, 8, true},
        {"[16-bit offset]", {0x99, 0x12, 0x34}, 0x3234, 0x2000, 11, true},
        {"[D,X]", {0x9B}, 0xA005, 0x2000, 11, true},
        {"[8-bit PCR]", {0x9C, 0x10}, 0x1013, 0x2000, 8, true},
        {"[16-bit PCR]", {0x9D, 0x01, 0x00}, 0x1104, 0x2000, 12, true},
        {"[address] 0x9F", {0x9F, 0x45, 0x67}, 0x4567, 0x2000, 9, true},
        {"[address] 0xBF", {0xBF, 0x45, 0x67}, 0x4567, 0x2000, 4, true},
        {"[address] 0xDF", {0xDF, 0x45, 0x67}, 0x4567, 0x2000, 4, true},
        {"[address] 0xFF", {0xFF, 0x45, 0x67}, 0x4567, 0x2000, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mc6809TestBoard b;
        // Every byte holds its address's low byte, so a pointer read at p gives p:p+1 low bytes.
        for (int i = 0; i < 0x10000; ++i)
            b.mem[i] = uint8_t(i);
        // Must be loaded after the fill above, which would overwrite it. The PCR cases count from
        // the end of the instruction: 0x31 0x8C 0x10 ends at 0x1003, and adding 0x10 gives 0x1013.
        std::vector<uint8_t> program = {0x31}; // LEAY
        program.insert(program.end(), c.operand.begin(), c.operand.end());
        b.load(Mc6809TestBoard::origin, program);
        // The empty list leaves the loaded bytes alone and only resets the registers and the log.
        // It has to precede the register values below.
        b.start({});
        b.x = 0x2000;
        b.y = 0x5555;
        // Makes A 0x80 and B 0x05. A as a signed offset is -128, so A,X gives 0x1F80; B,X gives
        // 0x2005 and D,X gives 0xA005.
        b.dd = 0x8005;
        // The pointer is stored high byte first. At 0x1013 the bytes are 0x13 and 0x14, giving
        // 0x1314; at 0x1FFF they are 0xFF and 0x00, giving 0xFF00.
        const uint16_t expected = c.indirect ? uint16_t((c.ea & 0xFF) << 8 | ((c.ea + 1) & 0xFF)) : c.ea;
        EXPECT_EQ(b.execute(), c.cycles);
        EXPECT_EQ(b.y, expected);
        EXPECT_EQ(b.ea, expected);
        EXPECT_EQ(b.x, c.xAfter);
        EXPECT_EQ(b.pc, Mc6809TestBoard::origin + program.size());
        // No case points into its own program bytes, so instruction fetches cannot count here. An
        // indirect mode reads the pointer's high byte at this address once; otherwise LEAY must
        // not touch it.
        EXPECT_EQ(b.touches(c.ea, false), c.indirect ? 1 : 0);
    }
}

TEST(Mc6809Timing, IndexRegisterSelectionAndWrap)
{
    struct Case {
        const char* name;
        uint8_t post;
        // Pointer to the register under test, so one loop can set and check x, y, u or s. These
        // fields are 32 bits wide, so a carry left above bit 15 fails the comparison: ,X+ from
        // 0xFFFF must leave 0x0000, not 0x10000.
        uint32_t Mc6809TestBoard::*reg;
        uint16_t before;
        uint16_t ea;
        uint16_t after;
    };
    const Case cases[] = {
        {",Y+", 0xA0, &Mc6809TestBoard::y, 0x3000, 0x3000, 0x3001},
        {",U++", 0xC1, &Mc6809TestBoard::u, 0x4000, 0x4000, 0x4002},
        {",-S", 0xE2, &Mc6809TestBoard::s, 0x5000, 0x4FFF, 0x4FFF},
        {"5-bit on U", 0x41, &Mc6809TestBoard::u, 0x4000, 0x4001, 0x4000},
        {"5-bit on S", 0x7F, &Mc6809TestBoard::s, 0x5000, 0x4FFF, 0x5000},
        {",X+ wraps", 0x80, &Mc6809TestBoard::x, 0xFFFF, 0xFFFF, 0x0000},
        {",--X wraps", 0x83, &Mc6809TestBoard::x, 0x0001, 0xFFFF, 0xFFFF},
        {"16-bit offset wraps", 0x89, &Mc6809TestBoard::x, 0xF010, 0x1010, 0xF010},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last two bytes matter only to postbyte 0x89, as the offset 0x2000: 0xF010 + 0x2000 =
        // 0x11010, which wraps to 0x1010. The other cases leave them unread.
        Mc6809TestBoard b({0xA6, c.post, 0x20, 0x00}); // LDA indexed
        b.*c.reg = c.before;
        // Finding this marker in A proves that the load used the wrapped address, beyond what ea
        // reports.
        b.mem[c.ea] = 0x5A;
        b.execute();
        EXPECT_EQ(b.ea, c.ea);
        EXPECT_EQ(b.a(), 0x5A);
        EXPECT_EQ(b.*c.reg, c.after);
    }
}

TEST(Mc6809Timing, StackTransfersCountOneCyclePerByte)
{
    struct Case {
        uint8_t post;
        int bytes;
    };
    // Each bit of the postbyte names a register of one or two bytes. 0x06 is A and B, 0x30 is X
    // and Y, 0xC0 is PC and the other stack pointer, and 0xFF takes all: four single bytes and
    // four pairs, 12 in total.
    const Case cases[] = {{0x00, 0}, {0x01, 1}, {0x06, 2}, {0x08, 1},
                          {0x10, 2}, {0x30, 4}, {0xC0, 4}, {0xFF, 12}};
    for (uint8_t op : {0x34, 0x35, 0x36, 0x37}) {
        for (const auto& c : cases) {
            SCOPED_TRACE("opcode " + std::to_string(op) + " post " + std::to_string(c.post));
            Mc6809TestBoard b({op, c.post});
            b.s = 0x8000;
            b.u = 0x7000;
            EXPECT_EQ(b.execute(), 5 + c.bytes);
            // Odd opcodes are the pulls. Their reads include the opcode and postbyte, hence the 2;
            // a push is judged by its writes, where fetches do not appear.
            EXPECT_EQ(op & 1 ? b.reads() : b.writes(), op & 1 ? 2 + c.bytes : c.bytes);
        }
    }
}

TEST(Mc6809Timing, RtiCountsTheStateItPulls)
{
    for (bool entire : {false, true}) {
        SCOPED_TRACE(entire ? "E set" : "E clear");
        Mc6809TestBoard b({0x3B});
        b.s = 0x7000;
        // CC is pulled first, and its bit 7, E, selects the rest. Clear, only PC follows, 3 bytes
        // in all; set, the full 12 bytes come off, and the 9 more bytes cost 9 more cycles.
        b.mem[0x7000] = entire ? 0x80 : 0x00;
        EXPECT_EQ(b.execute(), entire ? 15 : 6);
        EXPECT_EQ(b.s, 0x7000u + (entire ? 12 : 3));
        EXPECT_EQ(b.reads(), 1 + (entire ? 12 : 3));
    }
}

TEST(Mc6809Timing, Branches)
{
    constexpr uint8_t C = 1, V = 2, Z = 4, N = 8;
    struct Case {
        uint8_t cond; // low nibble of the opcode
        uint8_t cc;
        bool taken;
    };
    const Case cases[] = {
        {0x0, 0, true},      {0x1, 0x0F, false}, {0x2, 0, true},  {0x2, C, false},     {0x2, Z, false},
        {0x3, Z, true},      {0x3, C, true},     {0x3, 0, false}, {0x4, 0, true},      {0x4, C, false},
        {0x5, C, true},      {0x5, 0, false},    {0x6, 0, true},  {0x6, Z, false},     {0x7, Z, true},
        {0x7, 0, false},     {0x8, 0, true},     {0x8, V, false}, {0x9, V, true},      {0x9, 0, false},
        {0xA, 0, true},      {0xA, N, false},    {0xB, N, true},  {0xB, 0, false},     {0xC, N | V, true},
        {0xC, 0, true},      {0xC, N, false},    {0xD, V, true},  {0xD, N | V, false}, {0xE, 0, true},
        {0xE, N | V, true},  {0xE, Z, false},    {0xE, N, false}, {0xF, Z, true},      {0xF, N, true},
        {0xF, N | V, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("condition " + std::to_string(c.cond) + " cc " + std::to_string(c.cc));
        Mc6809TestBoard b({uint8_t(0x20 | c.cond), 0xFC}); // back by 4
        b.cc = c.cc;
        EXPECT_EQ(b.execute(), 3);
        // The offset counts from the following instruction: 0x1002 - 4 = 0x0FFE.
        EXPECT_EQ(b.pc, c.taken ? 0x0FFEu : 0x1002u);

        if (c.cond == 0)
            continue; // 0x10 0x20 is undefined; LBRA is 0x16
        b.start({0x10, uint8_t(0x20 | c.cond), 0x01, 0x00});
        b.cc = c.cc;
        // A taken long branch costs one cycle more, whereas the short form above takes 3 either
        // way. LBRN, condition 1, is never taken and stays at 5.
        EXPECT_EQ(b.execute(), c.taken ? 6 : 5);
        EXPECT_EQ(b.pc, c.taken ? 0x1104u : 0x1004u);
        EXPECT_EQ(b.reads(), 4); // the offset is read even when not taken
    }
}

TEST(Mc6809Timing, SubroutineCallsAndLongBranchesWrap)
{
    // The target is 0x1003 + 0xF000 = 0x10003, which wraps to 0x0003. The return address 0x1003
    // goes to the two bytes below 0x8000.
    Mc6809TestBoard b({0x17, 0xF0, 0x00}); // LBSR -0x1000
    EXPECT_EQ(b.execute(), 9);
    EXPECT_EQ(b.pc, 0x0003u);
    EXPECT_EQ(b.word(0x7FFE), 0x1003);
    EXPECT_EQ(b.s, 0x7FFEu);

    // The offset byte lies at 0xFFFF, so pc has wrapped to 0x0000 before 0x10 is added.
    b.start({0x20, 0x10}, 0xFFFE); // BRA forward across the top of memory
    EXPECT_EQ(b.execute(), 3);
    EXPECT_EQ(b.pc, 0x0010u);

    b.start({0x8D, 0x02}); // BSR
    EXPECT_EQ(b.execute(), 7);
    EXPECT_EQ(b.pc, 0x1004u);
    EXPECT_EQ(b.word(0x7FFE), 0x1002);

    // Placed at the BSR target without a new start, which would reset s and pc; RTS needs the
    // return address that BSR has just pushed.
    b.mem[0x1004] = 0x39; // RTS
    EXPECT_EQ(b.execute(), 5);
    EXPECT_EQ(b.pc, 0x1002u);
    EXPECT_EQ(b.s, 0x8000u);
}
