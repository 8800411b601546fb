// The ColdFire ISA_A instruction handlers (with hardware divide) and the handler list. Each addressing
// mode of each instruction is its own template instance, so no handler decodes modes while it runs.
// Cycle charges come from tables written as text, parsed at compile time: "a/b" is a on the 5206e
// (model 16) and b on other models, "-" marks an encoding with no handler.
#include "cpu/mcf5206e.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

namespace {

using C = mcf5206e;
using Rows = std::vector<m68k_handler_entry>;

// The handler signature passes an mc68000, and this downcast is unchecked: the handlers here may
// only be run by an mcf5206e object.
inline C& cf(mc68000& c)
{
    return static_cast<C&>(c);
}

// ---- cycle tables -----------------------------------------------------------------------------------------

struct Cy {
    uint8_t a = 0, b = 0;
    // Stays false for "-" and for cells missing at the end of a row; the Pick templates then yield
    // no handler.
    bool ok = false;
};

// Reads one row of cells separated by spaces. "3/12" gives a = 3 and b = 12, a plain "3" fills
// both, and "-" leaves ok false. The values are narrowed to eight bits, so a cell must not exceed
// 255.
template <size_t N> constexpr std::array<Cy, N> parseRow(std::string_view row)
{
    std::array<Cy, N> out{};
    size_t i = 0, col = 0;
    while (i < row.size() && col < N) {
        while (i < row.size() && row[i] == ' ')
            ++i;
        if (i >= row.size())
            break;
        Cy c;
        if (row[i] == '-') {
            ++i;
        } else {
            int a = 0;
            while (i < row.size() && row[i] >= '0' && row[i] <= '9')
                a = a * 10 + (row[i++] - '0');
            int b = a;
            if (i < row.size() && row[i] == '/') {
                ++i;
                b = 0;
                while (i < row.size() && row[i] >= '0' && row[i] <= '9')
                    b = b * 10 + (row[i++] - '0');
            }
            c = {static_cast<uint8_t>(a), static_cast<uint8_t>(b), true};
        }
        out[col++] = c;
    }
    return out;
}

template <size_t R, size_t N>
constexpr std::array<std::array<Cy, N>, R> parseTable(const std::array<std::string_view, R>& rows)
{
    std::array<std::array<Cy, N>, R> t{};
    for (size_t r = 0; r < R; ++r)
        t[r] = parseRow<N>(rows[r]);
    return t;
}

// Addressing modes, in the order of the tables' rows.
enum M : int { Dn, An, Ai, Pi, Pd, Di, Ix, Aw, Al, Pcdi, Pcix, Imm };

constexpr uint32_t eaField(int m)
{
    // The mode and register bits, the opcode's low six. From Aw on the mode is 7 and the register
    // number selects the form, so those entries are complete encodings.
    constexpr uint32_t f[] = {0x00, 0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38, 0x39, 0x3A, 0x3B, 0x3C};
    return f[m];
}
constexpr uint32_t eaMask(int m)
{
    // The first seven modes leave the register bits free; the other five must match all six bits.
    return m < Aw ? 0x38 : 0x3F;
}

// Move tables: rows source Dn..Imm, columns destination Dn, An, (An), (An)+, -(An), (d16,An), (d8,An,Xn),
// abs.W, abs.L.
constexpr auto kMoveB = parseTable<12, 9>({
    "1 - 1 1 1/3 1 2 1/12 1",
    "- - - - - - - - -",
    "3 - 3 3 3 3 4 3/16 3",
    "3 - 3 3 3 3 4 3/16 3",
    "3 - 3 3 3 3 4/3 3/18 3",
    "3 - 3 3 3 3 3 - -",
    "4/3 - 4 4 4 - - - -",
    "3 - 3 3 3 - - - -",
    "3 - 3 3 3 - - - -",
    "3/12 - 3/16 3 3 3 - - -",
    "4/14 - 4/18 4 4 - - - -",
    "1 - 3/1 3 3 - - - -",
});
// Column An is MOVEA, which has word and long forms only, so the byte table shows "-" there. Row
// (An)+ with column (An) reads "3/12" here.
constexpr auto kMoveW = parseTable<12, 9>({
    "1 1 1 1 1 1/3 2 1/3 1",
    "1 1 1 1/8 1 1/3 2 1/3 1",
    "3 3 3 3 3 3 4 3 3",
    "3 3 3/12 3 3 3 4 3 3",
    "3 3 3/14 3 3 3 4 3 3",
    "3 3 3 3 3 3 - - -",
    "4 4/2 4 4 4 - - - -",
    "3 3 3 3 3 - - - -",
    "3 3 3 3 3 - - - -",
    "3/12 3 3 3 3 3 - - -",
    "4 4 4 4 4 - - - -",
    "1 1 3 3 3 - - - -",
});
constexpr auto kMoveL = parseTable<12, 9>({
    "1 1 1 1/2 1 1 2/3 1/2 1",
    "1 1 1 1/2 1 1 2/3 1/2 1",
    "2 2/1 2 2 2 2 3 2 2",
    "2 2/1 2 2 2/3 2 3 2 2",
    "2 2/1 2 2 2 2 3 2 2",
    "2 2/1 2 2 2 2 - - -",
    "3 3/2 3 3 3/4 - - - -",
    "2 2/1 2 2 2/3 - - - -",
    "2 2/1 2 2 2 - - - -",
    "2/16 2/1 2/3 2/3 2 2 - - -",
    "3/18 3/2 3/4 3/4 3 - - - -",
    "1 1 2 2/3 2 - - - -",
});
// Register-destination ALU: ADD SUB CMP AND OR ADDA SUBA CMPA, rows by source.
constexpr auto kAluEa = parseTable<12, 8>({
    "1 1 1 1 1 1 1 1",
    "1 1 1 - - 1 1 1",
    "3 3 3 3 3 3 3 3",
    "3 3 3 3 3 3 3 3",
    "3 3 3 3 3 3 3 3",
    "3 3 3 3 3 3 3 3",
    "4 4 4 4 4 4 4 4",
    "3 3 3 3 3 3 3 3",
    "3 3 3 3 3 3 3 3",
    "3/4 3/4 3 3/4 3/4 3 3 3",
    "4 4 4 4 4 4 4 4",
    "1 1/16 1 1 1/16 1 1/16 1",
});
// Read-modify-write ALU: ADD SUB AND OR EOR ADDQ SUBQ, rows by destination Dn..abs.L.
constexpr auto kAluMem = parseTable<9, 7>({
    "- - - - 1 1 1",
    "- - - - - 1 1",
    "3 3 3 3 3 3 3",
    "3 3 3 3 3 3 3",
    "3 3 3 3 3 3 3",
    "3 3 3 3 3 3 3",
    "4 4 4 4 4 4 4",
    "3 3 3 3 3 3 3",
    "3 3 3 3 3 3 3",
});
// Bit operations: BTST BCHG BCLR BSET with Dx, then with #n; rows Dn, An (none), memory modes, PC modes.
constexpr auto kBits = parseTable<12, 8>({
    "2 2 2 2 1 2 2 2",
    "- - - - - - - -",
    "3/4 4 4 4 3 4 4 4",
    "3/4 4 4 4 3 4 4 4",
    "3/4 4 4 4 3 4 4 4",
    "3/4 4 4 4 3 4 4 4",
    "4/5 5 5 5 - - - -",
    "3 4 4 4 - - - -",
    "3 4 4 4 - - - -",
    "3 - - - - - - -",
    "4 - - - - - - -",
    "- - - - - - - -",
});
// MULU.W MULS.W DIVU.W DIVS.W.
constexpr auto kMulDivW = parseTable<12, 4>({
    "9 9 20/140 20/158",
    "- - - -",
    "11/7 11/58 23/144 23/162",
    "11/58 11/7 23/144 23/162",
    "11/60 11/60 23/146 23/164",
    "11/7 11/7 23/148 23/166",
    "12/64 12/64 24/150 24/168",
    "11/62 11/62 23/148 23/166",
    "11/7 11 23/152 23/170",
    "11/62 11/62 23/148 23/166",
    "12/64 12/64 24/150 24/168",
    "9/4 9/4 20/144 20/162",
});
// TST.B TST.W TST.L CLR LEA PEA JMP JSR MUL.L(32) MUL.L(64) DIV.L.
constexpr auto kMisc = parseTable<12, 11>({
    "1 1 1 1 - - - - 18/4 18/4 35/78",
    "- 1 1 - - - - - - - -",
    "3 3 2 1 1 2 3 3 20/7 20/7 35/86",
    "3 3 2 1 - - - - 20 20 35/86",
    "3 3 2 1 - - - - 20/53 53 35/88",
    "3 3 2 1 1/2 2 3 3 20 20 35/90",
    "4 4 3 2/1 2 3 4 4 - - 92",
    "3 3 2 1 1 2 3 3 - - 90",
    "3 3 2 1 1 2 3/1 3/1 - - 94",
    "3/4 3/4 2/4 - 1 2 3/4 3/4 20/55 55 35/90",
    "4 4 3/4 - 2 3 4 4 - - 92",
    "1 1 1 - - - - - - - 86",
});

// The table's charge comes on top of the wait states and fetch costs that the fast access methods
// have already added.
inline void charge(C& c, Cy cy)
{
    c.num_clks += (c.m68k_cpu.mode & 16) ? cy.a : cy.b;
}

// ---- operand access ---------------------------------------------------------------------------------------

constexpr uint32_t sext8(uint32_t v)
{
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v & 0xFF)));
}
constexpr uint32_t sext16(uint32_t v)
{
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v & 0xFFFF)));
}
template <int S> constexpr uint32_t sizeMask()
{
    return S == 1 ? 0xFFu : S == 2 ? 0xFFFFu : 0xFFFFFFFFu;
}
template <int S> constexpr uint32_t msb(uint32_t v)
{
    return (v >> (S * 8 - 1)) & 1;
}

template <int S> [[gnu::always_inline]] inline uint32_t rd(C& c, uint32_t a)
{
    if constexpr (S == 1)
        return c.fastRead8(a);
    else if constexpr (S == 2)
        return c.fastRead16(a);
    else
        return c.fastRead32(a);
}
template <int S> [[gnu::always_inline]] inline void wr(C& c, uint32_t a, uint32_t v)
{
    if constexpr (S == 1)
        c.fastWrite8(a, static_cast<uint8_t>(v));
    else if constexpr (S == 2)
        c.fastWrite16(a, static_cast<uint16_t>(v));
    else
        c.fastWrite32(a, v);
}

// Effective address of a memory mode; Dst selects the MOVE destination register field.
template <int Mo, int S, bool Dst = false> inline uint32_t eaAddr(C& c)
{
    // This has side effects: it consumes extension words and steps address registers. A handler
    // must call it once per operand, in the order in which the extension words follow the opcode.
    auto& r = c.m68k_cpu;
    const uint32_t n = Dst ? (r.ir >> 9) & 7 : r.ir & 7;
    if constexpr (Mo == Ai) {
        return r.ar[n];
    } else if constexpr (Mo == Pi) {
        const uint32_t a = r.ar[n];
        r.ar[n] = a + S;
        return a;
    } else if constexpr (Mo == Pd) {
        r.ar[n] -= S;
        return r.ar[n];
    } else if constexpr (Mo == Di) {
        return r.ar[n] + sext16(c.fastFetch16());
    } else if constexpr (Mo == Ix) {
        return Dst ? c.eaIndexedAx() : c.eaIndexedAy();
    } else if constexpr (Mo == Aw) {
        return sext16(c.fastFetch16());
    } else if constexpr (Mo == Al) {
        return c.fastFetch32();
    } else if constexpr (Mo == Pcdi) {
        // The base is the address of the extension word itself, so it is saved before pc moves: a
        // word of 0x0010 at 0x1000 gives 0x1010. The word is read through the data path, not the
        // fetch path.
        const uint32_t at = r.pc;
        const uint32_t d = c.fastRead16(at);
        r.pc = at + 2;
        return at + sext16(d);
    } else {
        static_assert(Mo == Pcix);
        return c.eaIndexedPc();
    }
}

// Reads the source operand of mode Mo (register y from bits 2-0) at size S.
template <int Mo, int S> inline uint32_t readEa(C& c)
{
    auto& r = c.m68k_cpu;
    if constexpr (Mo == Dn)
        return r.dr[r.ir & 7] & sizeMask<S>();
    else if constexpr (Mo == An)
        return r.ar[r.ir & 7] & sizeMask<S>();
    else if constexpr (Mo == Imm) {
        // A byte immediate takes a whole extension word, of which the low byte counts; a long
        // takes two words.
        if constexpr (S == 4)
            return c.fastFetch32();
        else
            return c.fastFetch16() & sizeMask<S>();
    } else
        return rd<S>(c, eaAddr<Mo, S>(c));
}

// Byte and word results keep the register's upper bits: writing byte 0xFF into 0x11223344 gives
// 0x112233FF.
template <int S> inline void setDn(uint32_t& d, uint32_t v)
{
    d = (d & ~sizeMask<S>()) | (v & sizeMask<S>());
}

// not_z_flag holds the value itself rather than 0 or 1, and Z counts as set when it is 0. V and C
// are left to the caller.
inline void setNZ32(mc68000::m68k_cpu_core& r, uint32_t v)
{
    r.n_flag = v >> 31;
    r.not_z_flag = v;
}

// N and Z come from the low S bytes, V and C are cleared, and X is left alone.
template <int S> inline void setLogic(mc68000::m68k_cpu_core& r, uint32_t v)
{
    r.n_flag = msb<S>(v);
    r.not_z_flag = v & sizeMask<S>();
    r.v_flag = 0;
    r.c_flag = 0;
}

void addRow(Rows& l, m68k_handler h, uint32_t mask, uint32_t match)
{
    l.push_back({h, static_cast<uint32_t>(std::popcount(mask)), mask, match & mask});
}

// Registers one handler per mode Mo in 0..11 where Pick<Mo>() is not null.
template <template <int> class Pick, int... Ms>
void addModes(Rows& l, uint32_t base, uint32_t extraMask, std::integer_sequence<int, Ms...>)
{
    (
        [&] {
            // The mask joins the line, the caller's fixed bits and the mode's bits. For ADD with
            // base 0xD080, extra mask 0x1C0 and mode (d16,An), the row is mask 0xF1F8 and match
            // 0xD0A8.
            if (m68k_handler h = Pick<Ms>::get())
                addRow(l, h, 0xF000 | extraMask | eaMask(Ms), base | eaField(Ms));
        }(),
        ...);
}
using AllModes = std::make_integer_sequence<int, 12>;

// ---- MOVE, MOVEA, MOVEQ
// -------------------------------------------------------------------------------------

template <int S> constexpr const auto& moveTable()
{
    if constexpr (S == 1)
        return kMoveB;
    else if constexpr (S == 2)
        return kMoveW;
    else
        return kMoveL;
}

template <int S, int SM, int DM> void opMove(mc68000& base)
{
    C& c = cf(base);
    auto& r = c.m68k_cpu;
    // The source goes first because its extension words precede the destination's, and because a
    // source (An)+ must step the register before the destination uses it.
    const uint32_t v = readEa<SM, S>(c);
    const uint32_t x = (r.ir >> 9) & 7;
    if constexpr (DM == An) {
        // MOVEA writes all 32 bits, with a word sign-extended, and leaves the flags alone.
        r.ar[x] = S == 2 ? sext16(v) : v;
    } else {
        if constexpr (DM == Dn)
            setDn<S>(r.dr[x], v);
        else
            wr<S>(c, eaAddr<DM, S, true>(c), v);
        setLogic<S>(r, v);
    }
    charge(c, moveTable<S>()[SM][DM]);
}

// K packs both modes as source * 9 + destination: 29 is source 3, (An)+, and destination 2, (An).
// The if constexpr keeps opMove from being instantiated for cells marked "-".
template <int S, int K> constexpr m68k_handler moveHandler()
{
    constexpr int sm = K / 9, dm = K % 9;
    if constexpr (moveTable<S>()[sm][dm].ok)
        return &opMove<S, sm, dm>;
    else
        return nullptr;
}

template <int S, int... Ks> void addMoves(Rows& l, std::integer_sequence<int, Ks...>)
{
    // The size code in the top nibble is not in numeric order: 1 is byte, 3 is word and 2 is long.
    const uint32_t line = S == 1 ? 0x1000 : S == 2 ? 0x3000 : 0x2000;
    (
        [&] {
            constexpr int sm = Ks / 9, dm = Ks % 9;
            if (m68k_handler h = moveHandler<S, Ks>()) {
                // The destination has its mode in bits 8-6 and its register in bits 11-9. The
                // absolute forms fix both, so abs.L gives 0x1C0 | 0x200 = 0x3C0 under the wider
                // mask 0xFC0.
                const uint32_t dField = dm < Aw ? static_cast<uint32_t>(dm) << 6 : (7u << 6 | (dm - Aw) << 9);
                const uint32_t dMask = dm < Aw ? 0x1C0u : 0xFC0u;
                addRow(l, h, 0xF000 | dMask | eaMask(sm), line | dField | eaField(sm));
            }
        }(),
        ...);
}

// The operand is the opcode's low byte, sign-extended: 0x70FF puts 0xFFFFFFFF in D0 and sets N.
void opMoveq(mc68000& base)
{
    C& c = cf(base);
    auto& r = c.m68k_cpu;
    const uint32_t v = sext8(r.ir);
    r.dr[(r.ir >> 9) & 7] = v;
    setLogic<4>(r, v);
    c.num_clks += 1;
}

// ---- arithmetic and logic
// -------------------------------------------------------------------------------------

inline void addFlags(mc68000::m68k_cpu_core& r, uint32_t s, uint32_t d, uint32_t res, bool keepZ)
{
    r.n_flag = res >> 31;
    // With keepZ a zero result leaves Z as it was and a nonzero one clears it, so after a chain of
    // extended operations Z speaks for the whole number.
    if (keepZ) {
        if (res)
            r.not_z_flag = 1;
    } else {
        r.not_z_flag = res;
    }
    r.v_flag = ((s & d & ~res) | (~s & ~d & res)) >> 31;
    // The carry is taken from the sign bits because res includes X. With s = d = 0xFFFFFFFF and X
    // = 1, res is 0xFFFFFFFF: there is a carry, yet res < s would be false.
    r.c_flag = r.x_flag = ((s & d) | (~res & (s | d))) >> 31;
}

inline void subFlags(mc68000::m68k_cpu_core& r, uint32_t s, uint32_t d, uint32_t res, bool keepZ, bool setX)
{
    r.n_flag = res >> 31;
    if (keepZ) {
        if (res)
            r.not_z_flag = 1;
    } else {
        r.not_z_flag = res;
    }
    r.v_flag = ((~s & d & ~res) | (s & ~d & res)) >> 31;
    // Comparing d with s would miss the borrow that X causes: 5 - 5 with X = 1 gives 0xFFFFFFFF
    // and must set C.
    r.c_flag = ((s & ~d) | (res & (s | ~d))) >> 31;
    if (setX)
        r.x_flag = r.c_flag;
}

// The first eight values are the columns of kAluEa, and opAluEa takes kAdda and above as
// address-register forms, so the order must not change.
enum AluOp { kAdd, kSub, kCmp, kAnd, kOr, kAdda, kSuba, kCmpa, kEor, kAddq, kSubq };

// The plain (no extend) forms: with res = d + s the carry is res < s, with res = d - s the borrow is
// d < s, and V needs only the sign bits.
inline void addFlagsPlain(mc68000::m68k_cpu_core& r, uint32_t s, uint32_t d, uint32_t res)
{
    r.n_flag = res >> 31;
    r.not_z_flag = res;
    // V is set when both operands differ in sign from the result: 0x7FFFFFFF + 1 = 0x80000000 sets
    // V but not C.
    r.v_flag = ((s ^ res) & (d ^ res)) >> 31;
    r.c_flag = r.x_flag = res < s;
}

// Compares pass SetX = false, since they must leave X for a later extended operation.
template <bool SetX>
inline void subFlagsPlain(mc68000::m68k_cpu_core& r, uint32_t s, uint32_t d, uint32_t res)
{
    r.n_flag = res >> 31;
    r.not_z_flag = res;
    r.v_flag = ((s ^ d) & (res ^ d)) >> 31;
    r.c_flag = d < s;
    if constexpr (SetX)
        r.x_flag = r.c_flag;
}

// Sets the flags for the operation and returns the result. ADDA and SUBA touch no flags, and a
// compare returns the old destination.
template <int Op> inline uint32_t alu(mc68000::m68k_cpu_core& r, uint32_t d, uint32_t s)
{
    uint32_t res;
    if constexpr (Op == kAdd || Op == kAddq) {
        res = d + s;
        addFlagsPlain(r, s, d, res);
    } else if constexpr (Op == kSub || Op == kSubq) {
        res = d - s;
        subFlagsPlain<true>(r, s, d, res);
    } else if constexpr (Op == kCmp || Op == kCmpa) {
        res = d - s;
        subFlagsPlain<false>(r, s, d, res);
        res = d;
    } else if constexpr (Op == kAnd) {
        res = d & s;
        setLogic<4>(r, res);
    } else if constexpr (Op == kOr) {
        res = d | s;
        setLogic<4>(r, res);
    } else if constexpr (Op == kEor) {
        res = d ^ s;
        setLogic<4>(r, res);
    } else if constexpr (Op == kAdda) {
        res = d + s;
    } else {
        static_assert(Op == kSuba);
        res = d - s;
    }
    return res;
}

// ea,Dx and ea,Ax forms; column of kAluEa is Op.
template <int Op, int Mo> void opAluEa(mc68000& base)
{
    C& c = cf(base);
    auto& r = c.m68k_cpu;
    const uint32_t s = readEa<Mo, 4>(c);
    const uint32_t x = (r.ir >> 9) & 7;
    if constexpr (Op >= kAdda) {
        // The destination is read after readEa has finished, so if (An)+ names the same register
        // the stepped value is used.
        const uint32_t v = alu<Op>(r, r.ar[x], s);
        if constexpr (Op != kCmpa)
            r.ar[x] = v;
    } else {
        const uint32_t v = alu<Op>(r, r.dr[x], s);
        if constexpr (Op != kCmp)
            r.dr[x] = v;
    }
    charge(c, kAluEa[Mo][Op]);
}

// Binds the operation so that addModes has only the mode left to vary. The if constexpr means that
// a "-" cell never instantiates a handler.
template <int Op> struct PickAluEa {
    template <int Mo> struct P {
        static constexpr m68k_handler get()
        {
            if constexpr (kAluEa[Mo][Op].ok)
                return &opAluEa<Op, Mo>;
            else
                return nullptr;
        }
    };
};

// Read-modify-write and quick forms; column of kAluMem.
template <int Op, int Col, int Mo> void opAluMem(mc68000& base)
{
    C& c = cf(base);
    auto& r = c.m68k_cpu;
    uint32_t s;
    // A quick field of 0 stands for 8.
    if constexpr (Op == kAddq || Op == kSubq)
        s = ((r.ir >> 9) & 7) ? (r.ir >> 9) & 7 : 8;
    else
        s = r.dr[(r.ir >> 9) & 7];
    if constexpr (Mo == Dn) {
        uint32_t& d = r.dr[r.ir & 7];
        d = alu<Op>(r, d, s);
    } else if constexpr (Mo == An) {
        uint32_t& d = r.ar[r.ir & 7];
        // Address registers take the quick forms without a change of flags, so alu() is bypassed.
        d = Op == kAddq ? d + s : d - s;
    } else {
        // The address is worked out once and used for both accesses, since a second eaAddr would
        // step (An)+ or -(An) again.
        const uint32_t a = eaAddr<Mo, 4>(c);
        const uint32_t d = c.fastRead32(a);
        c.fastWrite32(a, alu<Op>(r, d, s));
    }
    charge(c, kAluMem[Mo][Col]);
}

template <int Op, int Col> struct PickAluMem {
    template <int Mo> struct P {
        static constexpr m68k_handler get()
        {
            // kAluMem has nine rows while addModes tries twelve modes; the inner test keeps the
            // subscript in range for the other three.
            if constexpr (Mo < 9 && kAluMem[Mo < 9 ? Mo : 0][Col].ok)
                return &opAluMem<Op, Col, Mo>;
            else
                return nullptr;
        }
    };
};

template <bool Sub> void opAddSubX(mc68000& base)
{
    C& c = cf(base);
    auto& r = c.m68k_cpu;
    uint32_t& d = r.dr[(r.ir >> 9) & 7];
    const uint32_t s = r.dr[r.ir & 7];
    // X is read before the flags are rewritten, and both operands are copied, so Dx and Dy may be
    // the same register. A 64-bit sum is ADD on the low longs followed by ADDX on the high ones.
    const uint32_t x = r.x_flag ? 1 : 0;
    const uint32_t dv = d;
    if constexpr (Sub) {
        const uint32_t res = dv - s - x;
        subFlags(r, s, dv, res, true, true);
        d = res;
    } else {
        const uint32_t res = dv + s + x;
        addFlags(r, s, dv, res, true);
        d = res;
    }
    c.num_clks += 1;
}

template <int Op> void opAluImm(mc68000& base)
{
    C& c = cf(base);
    auto& r = c.m68k_cpu;
    const uint32_t s = c.fastFetch32();
    uint32_t& d = r.dr[r.ir & 7];
    const uint32_t v = alu<Op>(r, d, s);
    if constexpr (Op != kCmp)
        d = v;
    c.num_clks += 1;
}

// ---- bit operations
// -------------------------------------------------------------------------------------------

// Kind 0 BTST, 1 BCHG, 2 BCLR, 3 BSET; Static takes the bit number from the extension word.
template <int Kind, bool Static, int Mo> void opBit(mc68000& base)
{
    C& c = cf(base);
    auto& r = c.m68k_cpu;
    // The static bit number stands before any address extension words, so it must be fetched
    // before eaAddr runs.
    const uint32_t bitNo = Static ? c.fastFetch8() : r.dr[(r.ir >> 9) & 7];
    if constexpr (Mo == Dn) {
        uint32_t& d = r.dr[r.ir & 7];
        // Registers take the bit number modulo 32 and memory bytes modulo 8: number 10 is bit 10
        // of Dn but bit 2 of a byte.
        const uint32_t m = 1u << (bitNo & 31);
        // Z reports the bit as it was before the change, so it is set ahead of the update. The
        // other flags are unaffected.
        r.not_z_flag = d & m;
        if constexpr (Kind == 1)
            d ^= m;
        else if constexpr (Kind == 2)
            d &= ~m;
        else if constexpr (Kind == 3)
            d |= m;
    } else {
        const uint32_t a = eaAddr<Mo, 1>(c);
        const uint32_t m = 1u << (bitNo & 7);
        const uint32_t v = c.fastRead8(a);
        r.not_z_flag = v & m;
        if constexpr (Kind == 1)
            c.fastWrite8(a, static_cast<uint8_t>(v ^ m));
        else if constexpr (Kind == 2)
            c.fastWrite8(a, static_cast<uint8_t>(v & ~m));
        else if constexpr (Kind == 3)
            c.fastWrite8(a, static_cast<uint8_t>(v | m));
    }
    charge(c, kBits[Mo][Kind + (Static ? 4 : 0)]);
}

// Columns 0-3 of kBits are the Dx forms and 4-7 the static forms, each in the order of Kind.
template <int Kind, bool Static> struct PickBit {
    template <int Mo> struct P {
        static constexpr m68k_handler get()
        {
            if constexpr (kBits[Mo][Kind + (Static ? 4 : 0)].ok)
                return &opBit<Kind, Static, Mo>;
            else
                return nullptr;
        }
    };
};

// ---- shifts
// ------------------------------------------------------------------------------------------------------

// Kind 0 ASR, 1 LSR, 2 ASL/LSL; Reg takes the count from Dx modulo 64.
template <int Kind, bool Reg> void opShift(mc68000& base)
{
    C& c = cf(base);
    auto& r = c.m68k_cpu;
    uint32_t& d = r.dr[r.ir & 7];
    const uint32_t q = (r.ir >> 9) & 7;
    // A register count runs from 0 to 63, while an immediate field of 0 means 8, so a count of
    // zero or of 32 and more arises only in the register form.
    const uint32_t n = Reg ? r.dr[q] & 63 : (q ? q : 8);
    const uint32_t v = d;
    r.v_flag = 0;
    uint32_t res;
    // A zero count clears C but leaves X unchanged.
    if (n == 0) {
        res = v;
        r.c_flag = 0;
    } else if (n < 32) {
        if constexpr (Kind == 0) {
            res = static_cast<uint32_t>(static_cast<int32_t>(v) >> n);
            // C and X get the last bit shifted out: bit n - 1 for right shifts and bit 32 - n for
            // left ones. For a left shift by 4 that is bit 28.
            r.c_flag = r.x_flag = (v >> (n - 1)) & 1;
        } else if constexpr (Kind == 1) {
            res = v >> n;
            r.c_flag = r.x_flag = (v >> (n - 1)) & 1;
        } else {
            res = v << n;
            r.c_flag = r.x_flag = (v >> (32 - n)) & 1;
        }
    } else {
        // Handled apart because C++ leaves a 32-bit shift by 32 or more undefined. At exactly 32
        // the last bit out is bit 31 going right and bit 0 going left; beyond that it is 0, except
        // for ASR, which keeps copying the sign.
        if constexpr (Kind == 0) {
            res = (v >> 31) ? 0xFFFFFFFFu : 0;
            r.c_flag = r.x_flag = v >> 31;
        } else if constexpr (Kind == 1) {
            res = 0;
            r.c_flag = r.x_flag = n == 32 ? v >> 31 : 0;
        } else {
            res = 0;
            r.c_flag = r.x_flag = n == 32 ? v & 1 : 0;
        }
    }
    d = res;
    r.n_flag = res >> 31;
    r.not_z_flag = res;
    c.num_clks += 1;
}

// ---- multiply and divide
// ----------------------------------------------------------------------------------------

// Kind 0 MULU.W, 1 MULS.W, 2 DIVU.W, 3 DIVS.W.
template <int Kind, int Mo> void opMulDivW(mc68000& base)
{
    C& c = cf(base);
    auto& r = c.m68k_cpu;
    const uint32_t s = readEa<Mo, 2>(c);
    uint32_t& d = r.dr[(r.ir >> 9) & 7];
    if constexpr (Kind < 2) {
        // Neither product can overflow: 0xFFFF * 0xFFFF = 0xFFFE0001 and -32768 * -32768 =
        // 0x40000000.
        const uint32_t p = Kind == 0 ? (d & 0xFFFF) * s
                                     : static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(d)) *
                                                             static_cast<int32_t>(static_cast<int16_t>(s)));
        d = p;
        setLogic<4>(r, p);
    } else {
        r.c_flag = 0;
        // A zero divisor raises vector 5 and returns with Dx unwritten and without the table's
        // charge.
        if (s == 0) {
            c.exception(5);
            return;
        }
        if constexpr (Kind == 2) {
            const uint32_t q = d / s, rem = d % s;
            // On overflow V is set while Dx, N and Z keep their values; the charge at the end is
            // still made.
            if (q > 0xFFFF) {
                r.v_flag = 1;
            } else {
                // The remainder goes to the high word and the quotient to the low one: 100007 / 10
                // gives 0x00072710.
                d = rem << 16 | q;
                r.n_flag = (q >> 15) & 1;
                r.not_z_flag = q;
                r.v_flag = 0;
            }
        } else {
            const int32_t dv = static_cast<int32_t>(d);
            const int32_t sv = static_cast<int16_t>(s);
            int64_t q, rem;
            // Dividing 0x80000000 by -1 would overflow a C++ int, so this divisor is handled in 64
            // bits and the range test then reports the overflow.
            if (sv == -1) {
                q = -static_cast<int64_t>(dv);
                rem = 0;
            } else {
                q = dv / sv;
                rem = dv % sv;
            }
            if (q < -32768 || q > 32767) {
                r.v_flag = 1;
            } else {
                // C++ division truncates towards zero, so the remainder takes the dividend's sign:
                // -7 / 2 gives -3 and -1, stored as 0xFFFFFFFD.
                d = static_cast<uint32_t>(rem & 0xFFFF) << 16 | static_cast<uint32_t>(q & 0xFFFF);
                r.n_flag = (static_cast<uint32_t>(q) >> 15) & 1;
                r.not_z_flag = static_cast<uint32_t>(q & 0xFFFF);
                r.v_flag = 0;
            }
        }
    }
    charge(c, kMulDivW[Mo][Kind]);
}

template <int Kind> struct PickMulDivW {
    template <int Mo> struct P {
        static constexpr m68k_handler get()
        {
            if constexpr (kMulDivW[Mo][Kind].ok)
                return &opMulDivW<Kind, Mo>;
            else
                return nullptr;
        }
    };
};

template <int Mo> void opMulL(mc68000& base)
{
    C& c = cf(base);
    auto& r = c.m68k_cpu;
    // This word holds the low result register in bits 14-12, the signed flag in bit 11, the 64-bit
    // flag in bit 10 and the high result register in bits 2-0. It precedes the operand's own
    // extension words, so it is fetched first.
    const uint32_t ext = c.fastFetch16();
    const uint32_t s = readEa<Mo, 4>(c);
    uint32_t& dl = r.dr[(ext >> 12) & 7];
    uint64_t p;
    if (ext & 0x800)
        p = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(dl)) *
                                  static_cast<int64_t>(static_cast<int32_t>(s)));
    else
        p = static_cast<uint64_t>(dl) * s;
    dl = static_cast<uint32_t>(p);
    if (ext & 0x400) {
        // The high half is written second, so it is what remains if both fields name the same
        // register.
        r.dr[ext & 7] = static_cast<uint32_t>(p >> 32);
        r.n_flag = static_cast<uint32_t>(p >> 63);
        r.not_z_flag = p != 0;
        r.v_flag = 0;
        charge(c, kMisc[Mo][9]);
    } else {
        setLogic<4>(r, dl);
        charge(c, kMisc[Mo][8]);
    }
}

template <int Mo> void opDivL(mc68000& base)
{
    C& c = cf(base);
    auto& r = c.m68k_cpu;
    const uint32_t ext = c.fastFetch16();
    const uint32_t s = readEa<Mo, 4>(c);
    if (s == 0) {
        c.coreException(5);
        return;
    }
    // qn names the quotient register and rn the remainder register. In the 64-bit form rn also
    // supplies the dividend's high half and qn its low half.
    const uint32_t qn = (ext >> 12) & 7, rn = ext & 7;
    const bool sgn = ext & 0x800;
    const Cy cy = kMisc[Mo][10];
    if (ext & 0x400) {
        // 64-bit dividend: divide magnitudes, then check the quotient fits 32 bits (signed for DIVS).
        c.num_clks += cy.b;
        const uint64_t dividend = static_cast<uint64_t>(r.dr[rn]) << 32 | r.dr[qn];
        const bool dNeg = sgn && (dividend >> 63);
        const bool sNeg = sgn && (s >> 31);
        // Unsigned negation gives the right magnitude even for the most negative value, which has
        // no positive counterpart in signed arithmetic.
        const uint64_t dm = dNeg ? 0 - dividend : dividend;
        const uint64_t sm = sNeg ? static_cast<uint64_t>(0 - s) & 0xFFFFFFFFu : s;
        const uint64_t q = dm / sm, rem = dm % sm;
        const bool qNeg = dNeg != sNeg;
        // A negative quotient may reach a magnitude of 0x80000000, a positive one only 0x7FFFFFFF.
        // Anything larger sets V and leaves both registers as they were.
        const uint64_t limit = !sgn ? 0xFFFFFFFFull : qNeg ? 0x80000000ull : 0x7FFFFFFFull;
        r.c_flag = 0;
        if (q > limit) {
            r.v_flag = 1;
            return;
        }
        const uint32_t qv = static_cast<uint32_t>(qNeg ? 0 - q : q);
        const uint32_t rv = static_cast<uint32_t>(dNeg ? 0 - rem : rem);
        // The quotient is stored last, so it is what remains if both fields name one register.
        r.dr[rn] = rv;
        r.dr[qn] = qv;
        setNZ32(r, qv);
        r.v_flag = 0;
        return;
    }
    charge(c, cy);
    r.c_flag = 0;
    const uint32_t dq = r.dr[qn];
    uint32_t q, rem;
    if (sgn) {
        // The one signed 32-bit case whose quotient, 2^31, does not fit. It must be caught before
        // the C++ division, where it would be undefined.
        if (dq == 0x80000000u && s == 0xFFFFFFFFu) {
            r.v_flag = 1;
            return;
        }
        q = static_cast<uint32_t>(static_cast<int32_t>(dq) / static_cast<int32_t>(s));
        rem = static_cast<uint32_t>(static_cast<int32_t>(dq) % static_cast<int32_t>(s));
    } else {
        q = dq / s;
        rem = dq % s;
    }
    // With two different registers only the remainder is stored: 17 / 5 with Dq = D0 and Dr = D1
    // leaves D1 = 2 and D0 = 17. The flags follow the quotient in both cases.
    if (rn == qn)
        r.dr[qn] = q;
    else
        r.dr[rn] = rem;
    setNZ32(r, q);
    r.v_flag = 0;
}

// With no parameter but the mode, this template can be handed to addModes directly, without a
// nested P. The two multiply columns have "-" in the same rows, so testing one is enough.
template <int Mo> struct PickMulL {
    static constexpr m68k_handler get()
    {
        if constexpr (kMisc[Mo][8].ok)
            return &opMulL<Mo>;
        else
            return nullptr;
    }
};
template <int Mo> struct PickDivL {
    static constexpr m68k_handler get()
    {
        if constexpr (kMisc[Mo][10].ok)
            return &opDivL<Mo>;
        else
            return nullptr;
    }
};

// ---- clear, test, effective-address instructions
// ---------------------------------------------------------------

template <int S, int Mo> void opClr(mc68000& base)
{
    // The memory forms write zero without reading first. One cycle column serves all three sizes,
    // and X is kept.
    C& c = cf(base);
    auto& r = c.m68k_cpu;
    if constexpr (Mo == Dn)
        setDn<S>(r.dr[r.ir & 7], 0);
    else
        wr<S>(c, eaAddr<Mo, S>(c), 0);
    r.n_flag = 0;
    r.not_z_flag = 0;
    r.v_flag = r.c_flag = 0;
    charge(c, kMisc[Mo][3]);
}

template <int S, int Mo> void opTst(mc68000& base)
{
    C& c = cf(base);
    const uint32_t v = readEa<Mo, S>(c);
    setLogic<S>(c.m68k_cpu, v);
    charge(c, kMisc[Mo][S == 1 ? 0 : S == 2 ? 1 : 2]);
}

template <int S> struct PickClr {
    template <int Mo> struct P {
        static constexpr m68k_handler get()
        {
            if constexpr (kMisc[Mo][3].ok)
                return &opClr<S, Mo>;
            else
                return nullptr;
        }
    };
};
// Unlike CLR, each size has its own column, which lets An be a valid operand for words and longs
// but not for bytes.
template <int S> struct PickTst {
    template <int Mo> struct P {
        static constexpr m68k_handler get()
        {
            if constexpr (kMisc[Mo][S == 1 ? 0 : S == 2 ? 1 : 2].ok)
                return &opTst<S, Mo>;
            else
                return nullptr;
        }
    };
};

// Kind 0 LEA, 1 PEA, 2 JMP, 3 JSR.
template <int Kind, int Mo> void opEa(mc68000& base)
{
    C& c = cf(base);
    auto& r = c.m68k_cpu;
    // Computed before anything is pushed, so an address based on A7 uses its value from before the
    // push.
    const uint32_t a = eaAddr<Mo, 4>(c);
    if constexpr (Kind == 0) {
        r.ar[(r.ir >> 9) & 7] = a;
    } else if constexpr (Kind == 1) {
        r.ar[7] -= 4;
        c.fastWrite32(r.ar[7], a);
    } else if constexpr (Kind == 2) {
        charge(c, kMisc[Mo][4 + Kind]);
        return c.setPc(a);
    } else {
        r.ar[7] -= 4;
        // eaAddr has consumed the extension words, so r.pc is now the address of the next
        // instruction, which is the return address.
        c.fastWrite32(r.ar[7], r.pc);
        charge(c, kMisc[Mo][4 + Kind]);
        return c.setPc(a);
    }
    charge(c, kMisc[Mo][4 + Kind]);
}

template <int Kind> struct PickEa {
    template <int Mo> struct P {
        static constexpr m68k_handler get()
        {
            if constexpr (kMisc[Mo][4 + Kind].ok)
                return &opEa<Kind, Mo>;
            else
                return nullptr;
        }
    };
};

template <bool Load, bool Disp> void opMovem(mc68000& base)
{
    C& c = cf(base);
    auto& r = c.m68k_cpu;
    const uint32_t mask = c.fastFetch16();
    // Only this copy is stepped: the base register is not updated, and a load that includes it
    // does not disturb the addresses still to come.
    uint32_t a = r.ar[r.ir & 7];
    if (Disp)
        a += sext16(c.fastFetch16());
    // The bit count without a library call on targets that lack the instruction.
    uint32_t count = mask - ((mask >> 1) & 0x5555);
    // The bits are summed in pairs, then nibbles, then bytes. Mask 0x0103 becomes 0x0102, a count
    // for each byte, and ends as 2 + 1 = 3. The last mask keeps five bits because the count can be
    // 16.
    count = (count & 0x3333) + ((count >> 2) & 0x3333);
    count = (count + (count >> 4)) & 0x0F0F;
    count = (count + (count >> 8)) & 0x1F;
    // Bits 0-7 are D0-D7, bits 8-15 A0-A7.
    auto reg = [&r](uint32_t i) -> uint32_t& { return i < 8 ? r.dr[i] : r.ar[i - 8]; };
    // A zero count is left out because last would then lie below a.
    if (c.batchMode && !c.lineMode && count) {
        // The whole block inside one fast page: each long is what the page path would move, with
        // the page's wait states for each.
        const uint32_t last = a + 4 * count - 1;
        const auto& e = mcf5206e_detail::pageEntry(c.dataPages, a);
        const uint32_t page = last & 0xFFFFFE00;
        // The entry is chosen by the first address, so both ends of the block must lie in its
        // page; otherwise the loop further down moves the longs one by one.
        if ((a & 0xFFFFFE00) == page && (Load ? e.readTag : e.wordTag) == page) {
            c.num_clks += e.wait * count;
            const uint32_t off = a & 0x1FF;
            // m & (m - 1) drops the lowest set bit, so registers go in rising order, D0 first, to
            // rising addresses.
            for (uint32_t m = mask, k = 0; m; m &= m - 1, k += 4) {
                uint32_t& x = reg(static_cast<uint32_t>(std::countr_zero(m)));
                if constexpr (Load)
                    x = mcf5206e_detail::be(e.read + off + k, 4);
                else
                    mcf5206e_detail::putBe(e.word + off + k, x, 4);
            }
            c.num_clks += count + 1;
            return;
        }
    }
    for (uint32_t m = mask; m; m &= m - 1) {
        uint32_t& x = reg(static_cast<uint32_t>(std::countr_zero(m)));
        if (Load)
            x = c.fastRead32(a);
        else
            c.fastWrite32(a, x);
        a += 4;
    }
    // The same base cost as in the block above, one cycle per register plus one; the waits were
    // added by each access.
    c.num_clks += count + 1;
}

// ---- register instructions of line 4
// ------------------------------------------------------------------------

template <int Kind> void opRegister(mc68000& base)
{
    C& c = cf(base);
    auto& r = c.m68k_cpu;
    uint32_t& d = r.dr[r.ir & 7];
    const uint32_t v = d;
    if constexpr (Kind == 0) { // NEGX
        const uint32_t res = 0 - v - (r.x_flag ? 1 : 0);
        d = res;
        r.n_flag = res >> 31;
        if (res)
            r.not_z_flag = 1;
        // There is a borrow unless v and X are both 0: v = 0 with X = 1 gives 0xFFFFFFFF and sets
        // C. As in ADDX, a zero result leaves Z as it was.
        r.x_flag = r.c_flag = (v | res) >> 31;
        r.v_flag = (v & res) >> 31;
    } else if constexpr (Kind == 1) { // NEG
        const uint32_t res = 0 - v;
        d = res;
        setNZ32(r, res);
        // Only 0x80000000, which is its own negative, sets V; C is set for every operand but 0.
        r.v_flag = (v & res) >> 31;
        r.x_flag = r.c_flag = res != 0;
    } else if constexpr (Kind == 2) { // NOT
        d = ~v;
        setLogic<4>(r, d);
    } else if constexpr (Kind == 3) { // SWAP
        d = v << 16 | v >> 16;
        setLogic<4>(r, d);
    } else if constexpr (Kind == 4) { // EXT.W
        d = (v & 0xFFFF0000) | (sext8(v) & 0xFFFF);
        setLogic<2>(r, d);
    } else if constexpr (Kind == 5) { // EXT.L
        d = sext16(v);
        setLogic<4>(r, d);
    } else { // EXTB.L
        d = sext8(v);
        setLogic<4>(r, d);
    }
    c.num_clks += 1;
}

// ---- system and control
// -------------------------------------------------------------------------------------

inline bool privileged(C& c)
{
    // When this returns false the exception has been raised already, so the handler must return at
    // once without touching registers or cycles.
    if (c.m68k_cpu.s_flag)
        return true;
    c.exception(8);
    return false;
}

void opMoveFromSr(mc68000& base)
{
    C& c = cf(base);
    auto& r = c.m68k_cpu;
    // In mode 1 user code may read the status register; in the other modes it needs supervisor
    // state.
    if (r.mode != 1 && !privileged(c))
        return;
    setDn<2>(r.dr[r.ir & 7], c.statusRegister());
    c.num_clks += 1;
}

void opMoveFromCcr(mc68000& base)
{
    C& c = cf(base);
    auto& r = c.m68k_cpu;
    setDn<2>(r.dr[r.ir & 7], c.ccrImage());
    c.num_clks += 1;
}

template <bool Imm> void opMoveToCcr(mc68000& base)
{
    C& c = cf(base);
    auto& r = c.m68k_cpu;
    const uint32_t v = Imm ? c.fastFetch16() : r.dr[r.ir & 7];
    c.setCcr(v & 0xFF);
    c.num_clks += 1;
}

template <bool Imm> void opMoveToSr(mc68000& base)
{
    C& c = cf(base);
    auto& r = c.m68k_cpu;
    uint32_t v = 0;
    // The immediate is fetched before the privilege check and the register only after it, so a
    // refused immediate form has already made its fetch.
    if (Imm)
        v = c.fastFetch16();
    if (!privileged(c))
        return;
    if (!Imm)
        v = r.dr[r.ir & 7] & 0xFFFF;
    c.setStatusRegister(v);
    c.num_clks += 7;
}

void opBkpt(mc68000& base)
{
    C& c = cf(base);
    if (c.m68k_cpu.mode != 1)
        c.num_clks += 11;
    c.exception(4);
}

void opIllegal(mc68000& base)
{
    cf(base).exception(4);
}

void opLineA(mc68000& base)
{
    cf(base).exception(10);
}

void opLineF(mc68000& base)
{
    cf(base).exception(11);
}

void opTrap(mc68000& base)
{
    C& c = cf(base);
    auto& r = c.m68k_cpu;
    const uint32_t vector = 32 + (r.ir & 15);
    // Saved before the trace and supervisor bits change, so that the frame holds the caller's
    // status.
    const uint32_t sr = c.statusRegister();
    c.num_clks += 15;
    r.stopped = 0;
    r.t1_flag = r.t0_flag = 0;
    const uint32_t wasS = r.s_flag;
    r.s_flag = 1;
    if (!wasS)
        c.onSupervisorEntry();
    c.pushExceptionFrame(vector, r.pc, sr);
    // TRAP #1 is vector 33, whose handler address is read from vbr + 0x84.
    c.setPc(c.read32(r.vbr + vector * 4));
}

void opLink(mc68000& base)
{
    C& c = cf(base);
    auto& r = c.m68k_cpu;
    const uint32_t n = r.ir & 7;
    r.ar[7] -= 4;
    c.fastWrite32(r.ar[7], r.ar[n]);
    // An now points at its own saved value, and a negative displacement then makes room below it.
    // With A7 = 0x1000 and a displacement of -8, the old An lies at 0xFFC, An = 0xFFC and A7 =
    // 0xFF4.
    r.ar[n] = r.ar[7];
    r.ar[7] += sext16(c.fastFetch16());
    c.num_clks += 2;
}

void opUnlk(mc68000& base)
{
    C& c = cf(base);
    auto& r = c.m68k_cpu;
    const uint32_t n = r.ir & 7;
    // A7 is set before An is loaded, so for UNLK A7 the loaded value is the one that stays.
    const uint32_t old = r.ar[n];
    r.ar[7] = old + 4;
    r.ar[n] = c.fastRead32(old);
    c.num_clks += 2;
}

void opReset(mc68000& base)
{
    C& c = cf(base);
    if (!privileged(c))
        return;
    c.cf_reset_executed = 1;
    c.onResetOpcode();
    c.num_clks += 132;
}

void opNop(mc68000& base)
{
    cf(base).num_clks += 3;
}

void opStop(mc68000& base)
{
    C& c = cf(base);
    // The new status word is fetched ahead of the privilege check, as in the immediate form of
    // MOVE to SR.
    const uint32_t v = c.fastFetch16();
    if (!privileged(c))
        return;
    c.m68k_cpu.stopped = 1;
    c.setStatusRegister(v);
    c.num_clks += (c.m68k_cpu.mode & 16) ? 3 : 0;
}

void opRte(mc68000& base)
{
    C& c = cf(base);
    auto& r = c.m68k_cpu;
    if (!privileged(c))
        return;
    // The first long of the frame holds the format in bits 31-28 and the status register in its
    // low word; the second is the return address.
    const uint32_t w = c.fastRead32(r.ar[7]);
    const uint32_t format = w >> 28;
    if (format < 4 || format > 7) {
        c.exception(14);
        return;
    }
    const uint32_t npc = c.fastRead32(r.ar[7] + 4);
    // The frame takes 8 bytes, and the format adds back the bytes by which the stack was aligned
    // on entry: format 4 pops 8 and format 6 pops 10.
    r.ar[7] += format + 4;
    c.setPc(npc);
    // This comes last because the new status may leave supervisor mode, and the frame has to be
    // read and popped before that.
    c.setStatusRegister(w & 0xFFFF);
    c.num_clks += (r.mode & 16) ? 10 : 14;
}

void opRts(mc68000& base)
{
    C& c = cf(base);
    auto& r = c.m68k_cpu;
    const uint32_t old = r.ar[7];
    r.ar[7] += 4;
    const uint32_t to = c.fastRead32(old);
    c.num_clks += 5;
    c.setPc(to);
}

void opMovecFrom(mc68000& base)
{
    C& c = cf(base);
    auto& r = c.m68k_cpu;
    if (!privileged(c))
        return;
    // Bits 11-0 select the control register, bit 15 an address register as the target and bits
    // 14-12 its number: 0x8801 copies vbr to A0. A selector not listed raises vector 4.
    const uint32_t ext = c.fastFetch16();
    uint32_t v;
    switch (ext & 0xFFF) {
    case 0x000: v = r.sfc; break;
    case 0x001: v = r.dfc; break;
    case 0x002: v = r.cacr; break;
    case 0x800: v = r.sp[0]; break;
    case 0x803: v = r.sp[3]; break;
    case 0x804: v = r.sp[1]; break;
    case 0x801: v = r.vbr; break;
    case 0x802: v = r.caar; break;
    default: c.exception(4); return;
    }
    ((ext & 0x8000) ? r.ar : r.dr)[(ext >> 12) & 7] = v;
    c.num_clks += 12;
}

void opMovecTo(mc68000& base)
{
    // The whole instruction, its extension word and cycles included, is left to movec().
    cf(base).movec();
}

// ---- branches and Scc
// ----------------------------------------------------------------------------------------

// W is the displacement's width: 8 in the opcode, 16 or 32 in the words after it (low byte 0x00 or
// 0xFF), each form its own handler so that the step does not sort them out.
template <uint32_t Cc, int W> void opBranch(mc68000& base)
{
    C& c = cf(base);
    auto& r = c.m68k_cpu;
    uint32_t disp, target, next;
    if constexpr (W == 16) {
        // The displacement counts from its own address, the word after the opcode. It is read
        // without moving pc, which only setPc changes.
        const uint32_t at = r.pc;
        disp = sext16(c.fastRead16(at));
        target = at + disp;
        next = at + 2;
    } else if constexpr (W == 32) {
        const uint32_t at = r.pc;
        disp = c.fastRead32(at);
        target = at + disp;
        next = at + 4;
    } else {
        // pc is already past the opcode, so 0x60FE at 0x1000 goes to 0x1002 - 2 = 0x1000, a branch
        // to itself.
        disp = sext8(r.ir);
        target = r.pc + disp;
        next = r.pc;
    }
    // The cycles are charged before the jump so that the board's setPc, when it has one, is the
    // handler's last call and the handler needs no frame of its own.
    if constexpr (Cc == 0) {
        c.num_clks += 2;
        c.setPc(target);
    } else if constexpr (Cc == 1) {
        // The return address is next, not r.pc, which in the wider forms still points at the
        // displacement.
        r.ar[7] -= 4;
        c.fastWrite32(r.ar[7], next);
        c.num_clks += 3;
        c.setPc(target);
    } else {
        const bool taken = m68kCondition(r, Cc);
        const bool neg = disp >> 31;
        // The 32-bit form and the other models charge 3 taken and 1 not taken. On the 5206e the
        // shorter forms depend on direction: a backward branch costs 2 taken and 3 not taken, a
        // forward one 3 and 1.
        if (W == 32 || !(r.mode & 16))
            c.num_clks += taken ? 3 : 1;
        else
            c.num_clks += taken ? (neg ? 2 : 3) : (neg ? 3 : 1);
        // An untaken branch calls setPc too, since pc has not been moved past a 16-bit or 32-bit
        // displacement.
        c.setPc(taken ? target : next);
    }
}

template <uint32_t Cc> void opScc(mc68000& base)
{
    C& c = cf(base);
    auto& r = c.m68k_cpu;
    // Only the low byte of Dn is written, and the flags are left alone.
    setDn<1>(r.dr[r.ir & 7], m68kCondition(r, Cc) ? 0xFF : 0);
    c.num_clks += 1;
}

// Each condition gets four rows. The rows for the wider displacements fix all 16 bits, so they
// outrank the 8-bit row, whose mask also covers their opcodes.
template <uint32_t... Cs> void addBranchesAndScc(Rows& l, std::integer_sequence<uint32_t, Cs...>)
{
    (addRow(l, &opBranch<Cs, 8>, 0xFF00, 0x6000 | Cs << 8), ...);
    (addRow(l, &opBranch<Cs, 16>, 0xFFFF, 0x6000 | Cs << 8), ...);
    (addRow(l, &opBranch<Cs, 32>, 0xFFFF, 0x60FF | Cs << 8), ...);
    (addRow(l, &opScc<Cs>, 0xFFF8, 0x50C0 | Cs << 8), ...);
}

// ---- the list
// -----------------------------------------------------------------------------------------------

Rows buildList()
{
    Rows l;
    // Line A and line F.
    addRow(l, &opLineA, 0xF000, 0xA000);
    addRow(l, &opLineF, 0xF000, 0xF000);
    // MOVE, MOVEA, MOVEQ.
    addMoves<1>(l, std::make_integer_sequence<int, 108>{});
    addMoves<2>(l, std::make_integer_sequence<int, 108>{});
    addMoves<4>(l, std::make_integer_sequence<int, 108>{});
    addRow(l, &opMoveq, 0xF100, 0x7000);
    // ALU with a register destination.
    addModes<PickAluEa<kAdd>::P>(l, 0xD080, 0x1C0, AllModes{});
    // The mask 0x1C0 fixes bits 8-6 and leaves bits 11-9 free for the destination register.
    addModes<PickAluEa<kSub>::P>(l, 0x9080, 0x1C0, AllModes{});
    addModes<PickAluEa<kCmp>::P>(l, 0xB080, 0x1C0, AllModes{});
    addModes<PickAluEa<kAnd>::P>(l, 0xC080, 0x1C0, AllModes{});
    addModes<PickAluEa<kOr>::P>(l, 0x8080, 0x1C0, AllModes{});
    addModes<PickAluEa<kAdda>::P>(l, 0xD1C0, 0x1C0, AllModes{});
    addModes<PickAluEa<kSuba>::P>(l, 0x91C0, 0x1C0, AllModes{});
    addModes<PickAluEa<kCmpa>::P>(l, 0xB1C0, 0x1C0, AllModes{});
    // Read-modify-write and quick forms.
    addModes<PickAluMem<kAdd, 0>::P>(l, 0xD180, 0x1C0, AllModes{});
    addModes<PickAluMem<kSub, 1>::P>(l, 0x9180, 0x1C0, AllModes{});
    addModes<PickAluMem<kAnd, 2>::P>(l, 0xC180, 0x1C0, AllModes{});
    addModes<PickAluMem<kOr, 3>::P>(l, 0x8180, 0x1C0, AllModes{});
    addModes<PickAluMem<kEor, 4>::P>(l, 0xB180, 0x1C0, AllModes{});
    addModes<PickAluMem<kAddq, 5>::P>(l, 0x5080, 0x1C0, AllModes{});
    addModes<PickAluMem<kSubq, 6>::P>(l, 0x5180, 0x1C0, AllModes{});
    // ADDX and SUBX take the encodings that the Dn row of kAluMem marks with "-" for ADD and SUB.
    addRow(l, &opAddSubX<false>, 0xF1F8, 0xD180);
    addRow(l, &opAddSubX<true>, 0xF1F8, 0x9180);
    addRow(l, &opAluImm<kOr>, 0xFFF8, 0x0080);
    addRow(l, &opAluImm<kAnd>, 0xFFF8, 0x0280);
    addRow(l, &opAluImm<kSub>, 0xFFF8, 0x0480);
    addRow(l, &opAluImm<kAdd>, 0xFFF8, 0x0680);
    addRow(l, &opAluImm<kEor>, 0xFFF8, 0x0A80);
    addRow(l, &opAluImm<kCmp>, 0xFFF8, 0x0C80);
    // Bits.
    addModes<PickBit<0, false>::P>(l, 0x0100, 0x1C0, AllModes{});
    addModes<PickBit<1, false>::P>(l, 0x0140, 0x1C0, AllModes{});
    addModes<PickBit<2, false>::P>(l, 0x0180, 0x1C0, AllModes{});
    addModes<PickBit<3, false>::P>(l, 0x01C0, 0x1C0, AllModes{});
    // The static forms have no register in bits 11-9, so the mask 0xFC0 fixes those bits too.
    addModes<PickBit<0, true>::P>(l, 0x0800, 0xFC0, AllModes{});
    addModes<PickBit<1, true>::P>(l, 0x0840, 0xFC0, AllModes{});
    addModes<PickBit<2, true>::P>(l, 0x0880, 0xFC0, AllModes{});
    addModes<PickBit<3, true>::P>(l, 0x08C0, 0xFC0, AllModes{});
    // Shifts.
    addRow(l, &opShift<0, false>, 0xF1F8, 0xE080);
    addRow(l, &opShift<1, false>, 0xF1F8, 0xE088);
    addRow(l, &opShift<0, true>, 0xF1F8, 0xE0A0);
    addRow(l, &opShift<1, true>, 0xF1F8, 0xE0A8);
    addRow(l, &opShift<2, false>, 0xF1F8, 0xE180);
    // ASL and LSL share one handler, as their results are equal and V is cleared for both.
    addRow(l, &opShift<2, false>, 0xF1F8, 0xE188);
    addRow(l, &opShift<2, true>, 0xF1F8, 0xE1A0);
    addRow(l, &opShift<2, true>, 0xF1F8, 0xE1A8);
    // Word multiply and divide.
    addModes<PickMulDivW<0>::P>(l, 0xC0C0, 0x1C0, AllModes{});
    addModes<PickMulDivW<1>::P>(l, 0xC1C0, 0x1C0, AllModes{});
    addModes<PickMulDivW<2>::P>(l, 0x80C0, 0x1C0, AllModes{});
    addModes<PickMulDivW<3>::P>(l, 0x81C0, 0x1C0, AllModes{});
    // Line 4.
    addModes<PickMulL>(l, 0x4C00, 0xFC0, AllModes{});
    addModes<PickDivL>(l, 0x4C40, 0xFC0, AllModes{});
    addModes<PickClr<1>::P>(l, 0x4200, 0xFC0, AllModes{});
    addModes<PickClr<2>::P>(l, 0x4240, 0xFC0, AllModes{});
    addModes<PickClr<4>::P>(l, 0x4280, 0xFC0, AllModes{});
    addModes<PickTst<1>::P>(l, 0x4A00, 0xFC0, AllModes{});
    addModes<PickTst<2>::P>(l, 0x4A40, 0xFC0, AllModes{});
    addModes<PickTst<4>::P>(l, 0x4A80, 0xFC0, AllModes{});
    addModes<PickEa<0>::P>(l, 0x41C0, 0x1C0, AllModes{});
    // PEA has no Dn or An form in kMisc, which leaves 0x4840 to SWAP and 0x4848 to BKPT below.
    addModes<PickEa<1>::P>(l, 0x4840, 0xFC0, AllModes{});
    addModes<PickEa<2>::P>(l, 0x4EC0, 0xFC0, AllModes{});
    addModes<PickEa<3>::P>(l, 0x4E80, 0xFC0, AllModes{});
    addRow(l, &opMovem<false, false>, 0xFFF8, 0x48D0);
    addRow(l, &opMovem<false, true>, 0xFFF8, 0x48E8);
    addRow(l, &opMovem<true, false>, 0xFFF8, 0x4CD0);
    addRow(l, &opMovem<true, true>, 0xFFF8, 0x4CE8);
    addRow(l, &opRegister<0>, 0xFFF8, 0x4080);
    addRow(l, &opRegister<1>, 0xFFF8, 0x4480);
    addRow(l, &opRegister<2>, 0xFFF8, 0x4680);
    addRow(l, &opRegister<3>, 0xFFF8, 0x4840);
    addRow(l, &opRegister<4>, 0xFFF8, 0x4880);
    addRow(l, &opRegister<5>, 0xFFF8, 0x48C0);
    addRow(l, &opRegister<6>, 0xFFF8, 0x49C0);
    addRow(l, &opMoveFromSr, 0xFFF8, 0x40C0);
    addRow(l, &opMoveFromCcr, 0xFFF8, 0x42C0);
    addRow(l, &opMoveToCcr<false>, 0xFFF8, 0x44C0);
    addRow(l, &opMoveToCcr<true>, 0xFFFF, 0x44FC);
    addRow(l, &opMoveToSr<false>, 0xFFF8, 0x46C0);
    addRow(l, &opMoveToSr<true>, 0xFFFF, 0x46FC);
    addRow(l, &opBkpt, 0xFFF8, 0x4848);
    addRow(l, &opIllegal, 0xFFFF, 0x4AFC);
    addRow(l, &opTrap, 0xFFF0, 0x4E40);
    addRow(l, &opLink, 0xFFF8, 0x4E50);
    addRow(l, &opUnlk, 0xFFF8, 0x4E58);
    addRow(l, &opReset, 0xFFFF, 0x4E70);
    addRow(l, &opNop, 0xFFFF, 0x4E71);
    addRow(l, &opStop, 0xFFFF, 0x4E72);
    addRow(l, &opRte, 0xFFFF, 0x4E73);
    addRow(l, &opRts, 0xFFFF, 0x4E75);
    addRow(l, &opMovecFrom, 0xFFFF, 0x4E7A);
    addRow(l, &opMovecTo, 0xFFFF, 0x4E7B);
    // Line 6 and Scc.
    addBranchesAndScc(l, std::make_integer_sequence<uint32_t, 16>{});
    return l;
}

} // namespace

const std::vector<m68k_handler_entry>& coldFireHandlerList()
{
    // Built on first use; C++ runs this initialisation once even with several threads, and the
    // reference stays valid until the program ends.
    static const Rows list = buildList();
    return list;
}

void buildColdFireOpcodeTable(std::span<const m68k_handler_entry> list, m68k_opcode_table& table)
{
    // The landed builder sorts a private copy (bit count, mask, match) so that the most specific row
    // wins, which for the ColdFire's mask shapes is also the order of their special-mask runs.
    buildOpcodeTable(list, &opIllegal, table);
}

const m68k_opcode_table& coldFireSharedOpcodeTable()
{
    // Built once on the first call and then shared by all callers as const. A core that needs
    // other rows must fill a table of its own through buildColdFireOpcodeTable().
    static const std::unique_ptr<m68k_opcode_table> table = [] {
        auto t = std::make_unique<m68k_opcode_table>();
        buildColdFireOpcodeTable(coldFireHandlerList(), *t);
        return t;
    }();
    return *table;
}
