// Results and flags of the instruction groups, register transfers, stack byte order and the bus
// accesses each kind of instruction makes.
#include "cpu/tests/mc6809_testboard.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Executes single instructions, or short runs of them, on a test board and compares registers,
// flags, cycle counts, memory and the logged bus accesses with expected values. Most tests walk a
// table: each row gives the instruction bytes and the starting state, the registers are filled in
// after start, and one execute produces the outcome to compare. A program either goes in through
// load, followed by start with an empty list, or is handed to start or the board's constructor.
// Programs begin at 0x1000 with S at 0x8000, which is where the expected return and stack
// addresses come from. The constants here are the condition code bits used to write the flag
// values.
constexpr uint8_t C = 0x01, V = 0x02, Z = 0x04, N = 0x08, I = 0x10, H = 0x20, F = 0x40, E = 0x80;

// One instruction whose inputs and outputs are just D and the condition codes. The flags are
// compared as a whole byte, so a bit that the instruction leaves alone has to appear in both ccIn
// and ccOut.
struct AluCase {
    const char* name;
    std::vector<uint8_t> program;
    uint16_t d; // A:B before
    uint8_t ccIn;
    uint16_t dOut;
    uint8_t ccOut;
};

// Runs each case on a fresh board, so nothing carries over between rows. The empty list given to
// start leaves the loaded bytes in place, and D and the flags are set after it, just before the
// single execute.
void runAluCases(const std::vector<AluCase>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mc6809TestBoard b;
        b.load(Mc6809TestBoard::origin, c.program);
        b.start({});
        b.dd = c.d;
        b.cc = c.ccIn;
        b.execute();
        EXPECT_EQ(b.dd, c.dOut);
        EXPECT_EQ(b.cc, c.ccOut);
    }
}

} // namespace

// H comes only from the 8-bit additions; every subtraction leaves whatever H was.
TEST(Mc6809Alu, AdditionAndSubtraction)
{
    // V marks a signed result out of range, C an unsigned carry or, for subtraction, a borrow. In
    // the ADDB row 0x90 + 0x90 = 0x120: 0x20 remains, C is the lost ninth bit, and V is set
    // because two negative bytes gave a positive one. In the SBCB row 0 - 0 - 1 borrows and leaves
    // 0xFF with N and C.
    runAluCases({
        {"ADDA plain", {0x8B, 0x20}, 0x1000, 0, 0x3000, 0},
        {"ADDA overflow", {0x8B, 0x01}, 0x7F00, 0, 0x8000, N | V | H},
        {"ADDA carry and zero", {0x8B, 0x01}, 0xFF00, 0, 0x0000, Z | C | H},
        {"ADDA half carry only", {0x8B, 0x08}, 0x0800, 0, 0x1000, H},
        {"ADDA clears a stale H", {0x8B, 0x01}, 0x0100, H, 0x0200, 0},
        {"ADDB", {0xCB, 0x90}, 0x0090, 0, 0x0020, V | C},
        {"ADCA carry in", {0x89, 0x00}, 0x0F00, C, 0x1000, H},
        {"ADCA carry into sign", {0x89, 0x00}, 0x7F00, C, 0x8000, N | V | H},
        {"ADCB all ones", {0xC9, 0xFF}, 0x00FF, C, 0x00FF, N | C | H},
        {"SUBA plain", {0x80, 0x10}, 0x3000, 0, 0x2000, 0},
        {"SUBA borrow", {0x80, 0x20}, 0x1000, 0, 0xF000, N | C},
        {"SUBA overflow", {0x80, 0x01}, 0x8000, 0, 0x7F00, V},
        {"SUBA keeps H", {0x80, 0x05}, 0x0500, H, 0x0000, Z | H},
        {"SBCA borrow in", {0x82, 0x0F}, 0x1000, C, 0x0000, Z},
        {"SBCB borrow through", {0xC2, 0x00}, 0x0000, C, 0x00FF, N | C},
        {"CMPA below", {0x81, 0x41}, 0x4000, 0, 0x4000, N | C},
        {"CMPA overflow", {0x81, 0x01}, 0x8000, 0, 0x8000, V},
        {"CMPB equal keeps H", {0xC1, 0x33}, 0x0033, H, 0x0033, Z | H},
        {"ADDD overflow", {0xC3, 0x00, 0x01}, 0x7FFF, 0, 0x8000, N | V},
        {"ADDD carry keeps H", {0xC3, 0x00, 0x01}, 0xFFFF, H, 0x0000, Z | C | H},
        {"SUBD borrow", {0x83, 0x00, 0x01}, 0x0000, 0, 0xFFFF, N | C},
        {"SUBD overflow", {0x83, 0x00, 0x01}, 0x8000, 0, 0x7FFF, V},
        {"CMPD", {0x10, 0x83, 0x12, 0x34}, 0x1234, N | V | C, 0x1234, Z},
    });
}

// Every operand pair and carry of the 8-bit additions and subtractions, against the flags worked
// out with plain signed and unsigned sums; a sample grid for the 16-bit ones. The bits the
// instruction leaves alone (H of a subtraction, E, F and I) must come through set or clear.
TEST(Mc6809Alu, ArithmeticFlagsOverEveryOperand)
{
    // keepsResult is false for the compares, which set flags from the difference but must leave
    // the register as it was.
    struct Op {
        const char* name;
        uint8_t opcode;
        bool subtract, withCarry, keepsResult;
    };
    constexpr Op ops8[] = {
        {"ADDA", 0x8B, false, false, true}, {"ADCA", 0x89, false, true, true},
        {"SUBA", 0x80, true, false, true},  {"SBCA", 0x82, true, true, true},
        {"CMPA", 0x81, true, false, false},
    };
    // One board serves all the runs, more than 450,000 of them, with start placing the next
    // instruction each time. The registers and flags that matter are therefore set again in each
    // pass.
    Mc6809TestBoard b;
    for (const auto& op : ops8) {
        SCOPED_TRACE(op.name);
        int wrong = 0;
        for (int a = 0; a < 256; ++a) {
            for (int m = 0; m < 256; ++m) {
                for (int carry = 0; carry < 2; ++carry) {
                    // Operations that take no carry in run once for each operand pair, with C
                    // clear.
                    if (!op.withCarry && carry)
                        continue;
                    const uint8_t kept = static_cast<uint8_t>(E | I | ((a ^ m) & 1 ? F | H : 0));
                    b.start({op.opcode, static_cast<uint8_t>(m)});
                    // The 0x5A in B is a marker: these opcodes work on A, so the low byte of D
                    // must come back unchanged.
                    b.dd = static_cast<uint32_t>(a << 8 | 0x5A);
                    b.cc = static_cast<uint8_t>(kept | carry);
                    b.execute();
                    // The same operands are summed twice, as unsigned and as signed values, and a
                    // result outside the range gives C or V respectively. For 0x80 - 0x01 the
                    // unsigned result is 127, so C stays clear, while the signed one is -129, so V
                    // is set.
                    const int sum = op.subtract ? a - m - carry : a + m + carry;
                    const int signedSum =
                        op.subtract ? int8_t(a) - int8_t(m) - carry : int8_t(a) + int8_t(m) + carry;
                    const uint8_t r = static_cast<uint8_t>(sum);
                    // Additions drop the incoming H here because it is worked out afresh below;
                    // subtractions carry it through.
                    uint8_t cc = static_cast<uint8_t>(kept & (op.subtract ? E | F | I | H : E | F | I));
                    cc |= r & 0x80 ? N : 0;
                    cc |= r == 0 ? Z : 0;
                    cc |= signedSum < -128 || signedSum > 127 ? V : 0;
                    cc |= sum < 0 || sum > 255 ? C : 0;
                    // H is the carry out of the low four bits, carry in included: 0x0F + 0x00 + 1
                    // = 0x10 sets it.
                    if (!op.subtract && (a & 0x0F) + (m & 0x0F) + carry > 0x0F)
                        cc |= H;
                    const uint32_t d = static_cast<uint32_t>((op.keepsResult ? r : a) << 8 | 0x5A);
                    if (b.cc != cc || b.dd != d) {
                        ADD_FAILURE() << std::hex << "a " << a << " m " << m << " carry " << carry << ": cc "
                                      << int(b.cc) << " want " << int(cc) << ", D " << b.dd << " want " << d;
                        // The ninth mismatch of an operation ends the whole test, the 16-bit part
                        // included, so one broken flag does not flood the output.
                        if (++wrong > 8)
                            return;
                    }
                }
            }
        }
    }

    constexpr Op ops16[] = {{"ADDD", 0xC3, false, false, true},
                            {"SUBD", 0x83, true, false, true},
                            {"CMPX", 0x8C, true, false, false}};
    std::vector<int> values = {0x0000, 0x0001, 0x007F, 0x0080, 0x00FF, 0x0100,
                               0x7FFE, 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF};
    // Adds 63 multiples of 0x0A3D, wrapped to 16 bits, to the 12 edge values. That makes 75 values
    // and 5625 operand pairs for each operation.
    for (int k = 1; k < 64; ++k)
        values.push_back((k * 0x0A3D) & 0xFFFF);
    for (const auto& op : ops16) {
        SCOPED_TRACE(op.name);
        for (int a : values) {
            for (int m : values) {
                b.start({op.opcode, static_cast<uint8_t>(m >> 8), static_cast<uint8_t>(m)});
                // ADDD and SUBD work on D and CMPX on X, so both get the operand. For CMPX, D then
                // simply has to stay as it was.
                b.dd = b.x = static_cast<uint32_t>(a);
                // C goes in set although none of these three takes a carry in: it must not enter
                // the sum and must be replaced by the new carry. E and H must survive.
                b.cc = E | H | C;
                b.execute();
                const int sum = op.subtract ? a - m : a + m;
                const int signedSum = op.subtract ? int16_t(a) - int16_t(m) : int16_t(a) + int16_t(m);
                const uint16_t r = static_cast<uint16_t>(sum);
                uint8_t cc = E | H;
                cc |= r & 0x8000 ? N : 0;
                cc |= r == 0 ? Z : 0;
                cc |= signedSum < -32768 || signedSum > 32767 ? V : 0;
                cc |= sum < 0 || sum > 0xFFFF ? C : 0;
                ASSERT_EQ(b.cc, cc) << std::hex << "a " << a << " m " << m;
                ASSERT_EQ(b.dd, op.keepsResult ? r : uint32_t(a)) << std::hex << "a " << a << " m " << m;
            }
        }
    }
}

TEST(Mc6809Alu, SingleOperand)
{
    // NEG sets C for everything but zero, and V only for 0x80, which has no positive counterpart.
    // The right shifts leave V alone, whereas ASL and ROL set it when bits 7 and 6 of the operand
    // differ: 0x40 and 0x80 do, 0xC0 does not. INC, DEC and TST leave C alone, so a counting loop
    // can keep a carry across them.
    runAluCases({
        {"NEGA one", {0x40}, 0x0100, 0, 0xFF00, N | C},
        {"NEGA zero", {0x40}, 0x0000, C, 0x0000, Z},
        {"NEGA 0x80", {0x40}, 0x8000, 0, 0x8000, N | V | C},
        {"NEGB keeps H", {0x50}, 0x0001, H, 0x00FF, H | N | C},
        {"COMA", {0x43}, 0x0000, V, 0xFF00, N | C},
        {"COMB to zero", {0x53}, 0x00FF, 0, 0x0000, Z | C},
        {"LSRA to zero", {0x44}, 0x0100, 0, 0x0000, Z | C},
        {"LSRA clears N keeps V", {0x44}, 0x0200, N | V, 0x0100, V},
        {"RORA carry in", {0x46}, 0x0100, C, 0x8000, N | C},
        {"RORB keeps V", {0x56}, 0x0002, V, 0x0001, V},
        {"ASRA keeps sign", {0x47}, 0x8100, 0, 0xC000, N | C},
        {"ASRB to zero keeps V", {0x57}, 0x0001, V, 0x0000, Z | V | C},
        {"ASLA into sign", {0x48}, 0x4000, 0, 0x8000, N | V},
        {"ASLA out of sign", {0x48}, 0x8000, 0, 0x0000, Z | V | C},
        {"ASLB no overflow", {0x58}, 0x00C0, 0, 0x0080, N | C},
        {"ROLA carry in and out", {0x49}, 0x8000, C, 0x0100, V | C},
        {"ROLB keeps H", {0x59}, 0x0040, H, 0x0080, H | N | V},
        {"DECA overflow keeps C", {0x4A}, 0x8000, C, 0x7F00, V | C},
        {"DECA to zero", {0x4A}, 0x0100, 0, 0x0000, Z},
        {"DECB wraps", {0x5A}, 0x0000, 0, 0x00FF, N},
        {"INCA overflow", {0x4C}, 0x7F00, 0, 0x8000, N | V},
        {"INCB wraps keeps C", {0x5C}, 0x00FF, C, 0x0000, Z | C},
        {"TSTA", {0x4D}, 0x8000, V | C, 0x8000, N | C},
        {"TSTB zero", {0x5D}, 0x0000, 0, 0x0000, Z},
        {"CLRA keeps H", {0x4F}, 0x1234, N | V | C | H, 0x0034, Z | H},
        {"CLRB", {0x5F}, 0x1234, 0, 0x1200, Z},
    });
}

TEST(Mc6809Alu, LogicAndLoads)
{
    runAluCases({
        {"ANDA to zero keeps C", {0x84, 0x0F}, 0xF000, V | C, 0x0000, Z | C},
        {"ANDB", {0xC4, 0x81}, 0x00FF, 0, 0x0081, N},
        {"ORA", {0x8A, 0x01}, 0x8000, V, 0x8100, N},
        {"EORA to zero", {0x88, 0xFF}, 0xFF00, 0, 0x0000, Z},
        {"BITA leaves A", {0x85, 0x80}, 0x8000, V, 0x8000, N},
        {"LDA zero", {0x86, 0x00}, 0x5500, V | C, 0x0000, Z | C},
        {"LDB negative", {0xC6, 0x80}, 0x0000, 0, 0x0080, N},
        {"LDD", {0xCC, 0x80, 0x00}, 0x0000, V, 0x8000, N},
        {"ANDCC", {0x1C, 0xAF}, 0x0000, 0xFF, 0x0000, 0xAF},
        {"ORCC", {0x1A, 0x50}, 0x0000, 0x01, 0x0000, 0x51},
    });
}

TEST(Mc6809Alu, DecimalMultiplySignExtend)
{
    // DAA adds 0x06 when the low digit is above 9 or H is set, and 0x60 when the high digit needs
    // it or C is set. For 0x9A both apply, because the low digit will carry into the 9: 0x9A +
    // 0x66 = 0x100, leaving 0x00 with Z and C. MUL copies bit 7 of the low byte into C, so 0x0C *
    // 0x0C = 0x0090 sets it and 0x80 * 0x02 = 0x0100 does not.
    runAluCases({
        {"DAA both digits", {0x19}, 0x9A00, 0, 0x0000, Z | C},
        {"DAA low digit", {0x19}, 0x0A00, V, 0x1000, 0},
        {"DAA half carry", {0x19}, 0x1500, H, 0x1B00, H},
        {"DAA carry in", {0x19}, 0x4500, C, 0xA500, N | C},
        {"DAA no change", {0x19}, 0x9900, 0, 0x9900, N},
        {"DAA high digit only", {0x19}, 0xA000, 0, 0x0000, Z | C},
        {"MUL", {0x3D}, 0x8002, 0, 0x0100, 0},
        {"MUL bit 7 sets C", {0x3D}, 0x0C0C, 0, 0x0090, C},
        {"MUL zero keeps N V", {0x3D}, 0x0005, N | V | C, 0x0000, N | V | Z},
        {"SEX negative", {0x1D}, 0x0080, 0, 0xFF80, N},
        {"SEX zero keeps V C", {0x1D}, 0xFF00, V | C | N, 0x0000, Z | V | C},
    });
}

TEST(Mc6809Alu, SixteenBitCompareAndLoadEffectiveAddress)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> program;
        uint16_t reg; // X, Y, U and S all hold it
        uint8_t ccIn;
        uint8_t ccOut;
        uint16_t xOut;
    };
    // LEAX reports a zero result in Z, which lets it close a counting loop, while LEAU changes no
    // flag even though its row also computes zero: 0x1F is the offset -1 from X, and X holds 1.
    const Case cases[] = {
        {"CMPX equal", {0x8C, 0x10, 0x00}, 0x1000, 0, Z, 0x1000},
        {"CMPY below", {0x10, 0x8C, 0x10, 0x01}, 0x1000, 0, N | C, 0x1000},
        {"CMPU overflow", {0x11, 0x83, 0x00, 0x01}, 0x8000, 0, V, 0x8000},
        {"CMPS above", {0x11, 0x8C, 0x00, 0x01}, 0x1000, Z | H, H, 0x1000},
        {"LEAX to zero sets only Z", {0x30, 0x1F}, 0x0001, N | V | C, N | V | C | Z, 0x0000},
        {"LEAX nonzero clears Z", {0x30, 0x01}, 0x0001, Z, 0, 0x0002},
        {"LEAU changes no flag", {0x33, 0x1F}, 0x0001, 0, 0, 0x0001},
        {"LDX", {0x8E, 0x00, 0x00}, 0x1234, V | C, Z | C, 0x0000},
        {"ABX unsigned", {0x3A}, 0x1000, 0, 0, 0x10F0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mc6809TestBoard b;
        b.load(Mc6809TestBoard::origin, c.program);
        b.start({});
        // With the same value in all four registers, a row need not say which of them its
        // instruction compares.
        b.x = b.y = b.u = b.s = c.reg;
        // B is 0xF0, which is negative as a signed byte. ABX must add it as 240, giving 0x10F0 and
        // not 0x0FF0.
        b.dd = 0x00F0;
        b.cc = c.ccIn;
        b.execute();
        EXPECT_EQ(b.cc, c.ccOut);
        EXPECT_EQ(b.x, c.xOut);
    }
}

TEST(Mc6809Registers, TransferAndExchange)
{
    // The postbyte holds the source in its high half and the destination in its low half, so 0x81
    // is A to X. When TFR widens a byte, A arrives with 0xFF above it, but CC and DP fill both
    // halves. An invalid source code reads as 0xFFFF, and an invalid destination takes nothing.
    // EXG has its own rule for CC: X receives 0xFF54, not 0x5454.
    struct Case {
        const char* name;
        uint8_t opcode, post;
        uint16_t x;
        uint8_t cc;
        uint16_t xOut;
        uint8_t ccOut;
        uint16_t dOut;
    };
    // D holds 0x1234 (A 0x12, B 0x34) and DP 0x56 before each case.
    const Case cases[] = {
        {"TFR A,X", 0x1F, 0x81, 0x0000, 0, 0xFF12, 0, 0x1234},
        {"TFR CC,X fills both halves", 0x1F, 0xA1, 0x0000, 0x54, 0x5454, 0x54, 0x1234},
        {"TFR DP,X", 0x1F, 0xB1, 0x0000, 0, 0x5656, 0, 0x1234},
        {"TFR X,A takes the low byte", 0x1F, 0x18, 0xABCD, 0, 0xABCD, 0, 0xCD34},
        {"TFR X,D", 0x1F, 0x10, 0xABCD, 0, 0xABCD, 0, 0xABCD},
        {"TFR B,A", 0x1F, 0x98, 0x0000, 0, 0x0000, 0, 0x3434},
        {"TFR from invalid 6", 0x1F, 0x61, 0x0000, 0, 0xFFFF, 0, 0x1234},
        {"TFR into invalid 7", 0x1F, 0x17, 0xABCD, 0, 0xABCD, 0, 0x1234},
        {"TFR PC,X", 0x1F, 0x51, 0x0000, 0, 0x1002, 0, 0x1234},
        {"EXG X,CC", 0x1E, 0x1A, 0x1234, 0x54, 0xFF54, 0x34, 0x1234},
        {"EXG A,B", 0x1E, 0x89, 0x0000, 0, 0x0000, 0, 0x3412},
        {"EXG D,X", 0x1E, 0x01, 0xBEEF, 0, 0x1234, 0, 0xBEEF},
        {"EXG X,invalid", 0x1E, 0x1F, 0xBEEF, 0, 0xFFFF, 0, 0x1234},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mc6809TestBoard b({c.opcode, c.post});
        b.dd = 0x1234;
        // DP is kept in the high half of a 16-bit value, ready to be combined with a direct
        // offset, so page 0x56 is stored as 0x5600.
        b.dp = 0x5600;
        b.x = c.x;
        b.cc = c.cc;
        b.execute();
        EXPECT_EQ(b.x, c.xOut);
        EXPECT_EQ(b.cc, c.ccOut);
        EXPECT_EQ(b.dd, c.dOut);
        EXPECT_EQ(b.dp, 0x5600u);
    }

    Mc6809TestBoard b({0x1F, 0x8B, 0x1E, 0x8B}); // TFR A,DP; EXG A,DP
    b.dd = 0x1234;
    b.execute();
    EXPECT_EQ(b.dp, 0x1200u);
    // After the TFR both A and DP hold 0x12, and exchanging equal values would prove nothing, so A
    // gets a new one first.
    b.setA(0x77);
    b.execute();
    EXPECT_EQ(b.dp, 0x7700u);
    EXPECT_EQ(b.a(), 0x12);

    b.start({0x1F, 0x15}); // TFR X,PC
    b.x = 0x4000;
    b.execute();
    EXPECT_EQ(b.pc, 0x4000u);
}

// Only a load of S arms NMI: LDS in every mode, LEAS and TFR into S.
TEST(Mc6809Registers, LoadsOfSArmNmi)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> program;
        bool arms;
    };
    // TFR X,S and EXG X,S use the same postbyte and both write S, so the outcome has to depend on
    // the opcode. PULU S likewise changes S without arming.
    const Case cases[] = {
        {"LDS immediate", {0x10, 0xCE, 0x80, 0x00}, true},
        {"LDS direct", {0x10, 0xDE, 0x20}, true},
        {"LDS indexed", {0x10, 0xEE, 0x84}, true},
        {"LDS extended", {0x10, 0xFE, 0x20, 0x00}, true},
        {"LEAS", {0x32, 0x84}, true},
        {"TFR X,S", {0x1F, 0x14}, true},
        {"EXG X,S", {0x1E, 0x14}, false},
        {"EXG S,X", {0x1E, 0x41}, false},
        {"PULU S", {0x37, 0x40}, false},
        {"LDX", {0x8E, 0x80, 0x00}, false},
        {"LDU", {0xCE, 0x80, 0x00}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mc6809TestBoard b;
        b.load(Mc6809TestBoard::origin, c.program);
        b.start({});
        // X is both the address for the indexed rows, where postbyte 0x84 means ,X, and the value
        // that the transfer and exchange put into S.
        b.x = 0x2000;
        b.execute();
        EXPECT_EQ((b.int_state & mc6809::NmiArmed) != 0, c.arms);
    }
}

TEST(Mc6809Stack, PushAllThenPullAll)
{
    Mc6809TestBoard b({0x34, 0xFF, 0x35, 0xFF}); // PSHS all; PULS all
    b.dd = 0xA1B2;
    b.dp = 0xC300;
    b.x = 0x1122;
    b.y = 0x3344;
    b.u = 0x5566;
    b.cc = 0x0F;
    // 5 cycles plus one for each of the 12 bytes moved: CC, A, B and DP take one byte each, and X,
    // Y, U and PC two each.
    EXPECT_EQ(b.execute(), 17);
    EXPECT_EQ(b.s, 0x8000u - 12);
    // CC lowest, PC highest, words high byte first in memory.
    const std::vector<uint8_t> image = {0x0F, 0xA1, 0xB2, 0xC3, 0x11, 0x22,
                                        0x33, 0x44, 0x55, 0x66, 0x10, 0x02};
    for (size_t i = 0; i < image.size(); ++i)
        EXPECT_EQ(b.mem[0x8000 - 12 + i], image[i]) << i;
    // Writes go downwards: for each register its low byte, then its high byte.
    const std::vector<uint16_t> order = {0x7FFF, 0x7FFE, 0x7FFD, 0x7FFC, 0x7FFB, 0x7FFA,
                                         0x7FF9, 0x7FF8, 0x7FF7, 0x7FF6, 0x7FF5, 0x7FF4};
    std::vector<uint16_t> written;
    for (const auto& a : b.log)
        if (a.write)
            written.push_back(a.address);
    EXPECT_EQ(written, order);

    // The registers are wiped so that the values found after the PULS can only have come from the
    // stack.
    b.dd = b.x = b.y = b.u = 0;
    b.dp = 0;
    b.cc = 0;
    // The stacked PC is 0x1002, the address of the PULS itself, so pulling it unchanged would lead
    // straight back to the same instruction.
    b.mem[0x7FF4 + 10] = 0x10; // pulled PC: carry on after the PULS
    b.mem[0x7FF4 + 11] = 0x04;
    b.log.clear();
    EXPECT_EQ(b.execute(), 17);
    EXPECT_EQ(b.dd, 0xA1B2u);
    EXPECT_EQ(b.dp, 0xC300u);
    EXPECT_EQ(b.x, 0x1122u);
    EXPECT_EQ(b.y, 0x3344u);
    EXPECT_EQ(b.u, 0x5566u);
    EXPECT_EQ(b.cc, 0x0F);
    EXPECT_EQ(b.pc, 0x1004u);
    EXPECT_EQ(b.s, 0x8000u);
    // Pulls read upwards from S, CC first.
    std::vector<uint16_t> readAt;
    // The address test leaves out the fetches of the instruction at 0x1002, so only stack reads
    // remain.
    for (const auto& a : b.log)
        if (!a.write && a.address >= 0x7FF4)
            readAt.push_back(a.address);
    std::vector<uint16_t> up(order.rbegin(), order.rend());
    EXPECT_EQ(readAt, up);
}

TEST(Mc6809Stack, UserStackSwapsTheOtherPointer)
{
    // Bit 0x40 of the postbyte names whichever stack pointer is not in use: S for PSHU and PULU, U
    // for PSHS and PULS.
    Mc6809TestBoard b({0x36, 0x40, 0x37, 0x40}); // PSHU S; PULU S
    b.s = 0x1234;
    b.u = 0x7000;
    b.execute();
    EXPECT_EQ(b.word(0x6FFE), 0x1234);
    EXPECT_EQ(b.u, 0x6FFEu);
    // The stacked word is changed between push and pull. S still holds 0x1234, so only a real read
    // from memory can give 0x4321.
    b.setWord(0x6FFE, 0x4321);
    b.execute();
    EXPECT_EQ(b.s, 0x4321u);
    EXPECT_EQ(b.u, 0x7000u);

    b.start({0x34, 0x40, 0x35, 0x40}); // PSHS U; PULS U
    b.u = 0xBEEF;
    b.execute();
    EXPECT_EQ(b.word(0x7FFE), 0xBEEF);
    b.u = 0;
    b.execute();
    EXPECT_EQ(b.u, 0xBEEFu);
}

TEST(Mc6809Bus, AccessesPerInstructionKind)
{
    // reads and writes count all bus traffic, instruction fetches included; the AtTarget fields
    // count only accesses to 0x2040. LDD extended makes 3 fetches and 2 data reads, 5 in all, of
    // which one is at 0x2040 and the other at 0x2041.
    struct Case {
        const char* name;
        std::vector<uint8_t> program;
        int reads, writes;
        int readsAtTarget, writesAtTarget;
    };
    // The data location is 0x2040 in every case (direct page 0x20, X = 0x2040, extended 0x2040).
    const Case cases[] = {
        {"INC direct", {0x0C, 0x40}, 3, 1, 1, 1},
        {"NEG indexed", {0x60, 0x84}, 3, 1, 1, 1},
        {"ROL extended", {0x79, 0x20, 0x40}, 4, 1, 1, 1},
        {"CLR extended writes without reading", {0x7F, 0x20, 0x40}, 3, 1, 0, 1},
        {"CLR direct", {0x0F, 0x40}, 2, 1, 0, 1},
        {"TST reads only", {0x0D, 0x40}, 3, 0, 1, 0},
        {"STA writes only", {0xB7, 0x20, 0x40}, 3, 1, 0, 1},
        {"STD", {0xDD, 0x40}, 2, 2, 0, 1},
        {"LDA", {0xA6, 0x84}, 3, 0, 1, 0},
        {"LDD reads the word once", {0xFC, 0x20, 0x40}, 5, 0, 1, 0},
        {"JMP makes no data access", {0x7E, 0x20, 0x40}, 3, 0, 0, 0},
        {"LEAX makes no data access", {0x30, 0x84}, 2, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mc6809TestBoard b;
        b.load(Mc6809TestBoard::origin, c.program);
        b.start({});
        b.dp = 0x2000;
        b.x = 0x2040;
        b.mem[0x2040] = 0x7F;
        b.execute();
        EXPECT_EQ(b.reads(), c.reads);
        EXPECT_EQ(b.writes(), c.writes);
        EXPECT_EQ(b.touches(0x2040, false), c.readsAtTarget);
        EXPECT_EQ(b.touches(0x2040, true), c.writesAtTarget);
    }
}

TEST(Mc6809Bus, WordsGoHighByteFirst)
{
    Mc6809TestBoard b({0xFD, 0x20, 0x40, 0xFC, 0x20, 0x40}); // STD $2040; LDD $2040
    b.dd = 0xABCD;
    b.execute();
    // The first three log entries are the instruction fetches, so the data accesses are at 3 and
    // 4. The size is asserted first because those entries are then indexed directly.
    ASSERT_EQ(b.log.size(), 5u);
    EXPECT_EQ(b.log[3], (Mc6809BusAccess{0x2040, 0xAB, true}));
    EXPECT_EQ(b.log[4], (Mc6809BusAccess{0x2041, 0xCD, true}));
    // Emptying the log makes the positions start again at 0 for the LDD.
    b.log.clear();
    b.dd = 0;
    b.execute();
    EXPECT_EQ(b.log[3], (Mc6809BusAccess{0x2040, 0xAB, false}));
    EXPECT_EQ(b.log[4], (Mc6809BusAccess{0x2041, 0xCD, false}));
    EXPECT_EQ(b.dd, 0xABCDu);

    // JSR pushes the return address low byte first.
    b.start({0xBD, 0x20, 0x00});
    b.execute();
    ASSERT_EQ(b.writes(), 2);
    // The stack grows downwards from 0x8000, so pushing 0x03 and then 0x10 leaves the return
    // address 0x1003 in memory with its high byte first.
    EXPECT_EQ(b.log[3], (Mc6809BusAccess{0x7FFF, 0x03, true}));
    EXPECT_EQ(b.log[4], (Mc6809BusAccess{0x7FFE, 0x10, true}));
    EXPECT_EQ(b.pc, 0x2000u);
}

// Every form of subroutine call stacks the address after itself and lands on its own target,
// whether the addressing mode reads a pointer or not.
TEST(Mc6809Stack, SubroutineCallsInEveryForm)
{
    // program does not own its bytes. They live as long as the cases table that was
    // brace-initialised with them, so a Case must not outlive that table.
    struct Case {
        const char* name;
        std::initializer_list<uint8_t> program;
        uint16_t target;
        uint16_t returnTo;
        int cycles;
    };
    // Relative calls count from the address after the instruction: BSR goes to 0x1002 + 0x10 =
    // 0x1012 and LBSR to 0x1003 + 0x100 = 0x1103. The bracketed forms go to the word stored at the
    // computed address, so [,X] with X at 0x3000 lands on 0x4567.
    const Case cases[] = {
        {"JSR direct", {0x9D, 0x40}, 0x2040, 0x1002, 7},
        {"JSR ,X", {0xAD, 0x84}, 0x3000, 0x1002, 7},
        {"JSR 5,X", {0xAD, 0x05}, 0x3005, 0x1002, 8},
        {"JSR [,X]", {0xAD, 0x94}, 0x4567, 0x1002, 10},
        {"JSR [$2100]", {0xAD, 0x9F, 0x21, 0x00}, 0x5678, 0x1004, 12},
        {"JSR extended", {0xBD, 0x20, 0x00}, 0x2000, 0x1003, 8},
        {"BSR", {0x8D, 0x10}, 0x1012, 0x1002, 7},
        {"LBSR", {0x17, 0x01, 0x00}, 0x1103, 0x1003, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mc6809TestBoard b;
        b.start(c.program);
        b.dp = 0x2000;
        b.x = 0x3000;
        b.setWord(0x3000, 0x4567);
        b.setWord(0x2100, 0x5678);
        // A form that used ea before computing its own address would show up here as a wrong pc.
        b.ea = 0xFFFF; // left by an earlier instruction
        EXPECT_EQ(b.execute(), c.cycles);
        EXPECT_EQ(b.pc, c.target);
        EXPECT_EQ(b.s, 0x8000u - 2);
        EXPECT_EQ(b.word(0x8000 - 2), c.returnTo);
        // Only the two bytes of the return address may be written.
        EXPECT_EQ(b.writes(), 2);
    }
}

TEST(Mc6809Stack, SoftwareInterrupts)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> program;
        uint16_t vector;
        int cycles;
        uint8_t masks;
    };
    const Case cases[] = {
        {"SWI", {0x3F}, 0xFFFA, 19, I | F},
        {"SWI2", {0x10, 0x3F}, 0xFFF4, 20, 0},
        {"SWI3", {0x11, 0x3F}, 0xFFF2, 20, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mc6809TestBoard b;
        b.load(Mc6809TestBoard::origin, c.program);
        b.start({});
        b.setWord(c.vector, 0x3000);
        b.cc = 0x05;
        b.dd = 0x1122;
        EXPECT_EQ(b.execute(), c.cycles);
        EXPECT_EQ(b.pc, 0x3000u);
        EXPECT_EQ(b.cc, uint8_t(0x05 | E | c.masks));
        EXPECT_EQ(b.s, 0x8000u - 12);
        EXPECT_EQ(b.mem[0x8000 - 12], 0x85); // stacked CC has E
        // The return address is in the top two bytes of the 12-byte frame and points past the
        // prefix as well as the opcode.
        EXPECT_EQ(b.word(0x8000 - 2), Mc6809TestBoard::origin + c.program.size());

        b.mem[0x3000] = 0x3B; // RTI
        // With the live flags cleared, E is set only in the stacked copy. RTI has to go by the CC
        // it pulls to know that the whole frame follows, which is also why it takes 15 cycles
        // here.
        b.cc = 0;
        b.dd = 0;
        EXPECT_EQ(b.execute(), 15);
        EXPECT_EQ(b.dd, 0x1122u);
        EXPECT_EQ(b.cc, 0x85);
        EXPECT_EQ(b.pc, Mc6809TestBoard::origin + c.program.size());
    }
}
