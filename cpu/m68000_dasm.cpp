// The 68000-family disassembler: the line format, the table that picks a form for each opcode word,
// operand formatting and the formatter of every instruction form.
#include "cpu/m68000_dasm.h"

#include "base/textformat.h"
#include "cpu/m68000.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace m68kdasm {

// The state of one line; each call has its own, so cores on different threads do not meet here.
struct Decoder {
    // Instruction words are read through the core's peek calls.
    mc68000& core;
    // Address of the opcode word. branchTarget counts from here plus two, however many extension
    // words have been read.
    uint32_t address;
    // Address of the next unread word. Its final distance from address is the instruction length,
    // so a formatter must take its extension words in stream order and consume each one once.
    uint32_t pc;
    uint32_t op;
    std::string text;
    // Set by the PC-relative case of ea and printed after text, so the resolved address follows
    // any model remark in the entry's format.
    std::string comment;

    uint32_t word()
    {
        const uint32_t v = core.peek16(pc);
        pc += 2;
        return v;
    }
    uint32_t longWord()
    {
        const uint32_t v = core.peek32(pc);
        pc += 4;
        return v;
    }
};

namespace {

using vorn::formatText;

// The entry texts are formats from the constant list, never outside input.
template <class... A> void emit(Decoder& d, const char* fmt, A... args)
{
    // Arguments go through C varargs, so callers hand over c_str() of strings that are still alive
    // during the call, never std::string objects.
    char buf[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    const int n = std::snprintf(buf, sizeof buf, fmt, args...);
#pragma GCC diagnostic pop
    // snprintf returns the length it wanted to write, or a negative value on error. The clamp
    // turns 300 into the 255 characters really stored, and an error into empty text.
    d.text.assign(buf, static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof buf) - 1)));
}

// Indexed by opcode bits 8-11, so the order is the encoding of the conditions.
constexpr const char* kCcNames[16] = {"t",  "f",  "hi", "ls", "cc", "cs", "ne", "eq",
                                      "vc", "vs", "pl", "mi", "ge", "lt", "gt", "le"};
constexpr const char* kCpCcNames[32] = {"f",    "eq",  "ogt", "oge", "olt", "ole", "ogl", "or",
                                        "un",   "ueq", "ugt", "uge", "ult", "ule", "ne",  "t",
                                        "sf",   "seq", "gt",  "ge",  "lt",  "le",  "gl",  "gle",
                                        "ngle", "ngl", "nle", "nlt", "nge", "ngt", "sne", "st"};
const char* cpCc(uint32_t n)
{
    // The field is six bits wide but has names for its lower half, so 0x21 prints as "?". The mask
    // also lets callers pass a whole opcode or extension word.
    n &= 63;
    return n < 32 ? kCpCcNames[n] : "?";
}

std::string signed8(uint32_t v)
{
    // The mask lets callers pass a whole word: fMoveq hands over the full opcode. 0xFE prints as
    // -$02, and 0x80 as -$80.
    v &= 0xFF;
    return (v & 0x80) ? formatText("-$%02x", 0x100 - v) : formatText("$%02x", v);
}
std::string signed16(uint32_t v)
{
    v &= 0xFFFF;
    return (v & 0x8000) ? formatText("-$%04x", 0x10000 - v) : formatText("$%04x", v);
}
std::string signed32(uint32_t v)
{
    // Unsigned subtraction wraps as needed: 0xFFFFFFFE prints as -$00000002, and 0x80000000, which
    // has no positive counterpart, as -$80000000.
    return (v & 0x80000000u) ? formatText("-$%08x", 0u - v) : formatText("$%08x", v);
}
// A displacement of the full index format: the 16-bit form when it fits, else the 32-bit one.
std::string displacement(uint32_t v)
{
    const int32_t s = static_cast<int32_t>(v);
    // The test is on the signed value: 0xFFFFFFFE is -2 and prints in four digits, while
    // 0x00008000 is 32768, just out of range, and takes the eight-digit form.
    return (s >= -32768 && s <= 32767) ? signed16(v) : signed32(v);
}

std::string immediateU(Decoder& d, int size)
{
    // A byte immediate still occupies a full word in the instruction stream. Reading the whole
    // word and keeping its low half leaves the pc on the next extension word.
    if (size == 0)
        return formatText("#$%02x", d.word() & 0xFF);
    if (size == 1)
        return formatText("#$%04x", d.word());
    return formatText("#$%04x", d.longWord());
}
std::string immediateS(Decoder& d, int size)
{
    if (size == 0)
        return "#" + signed8(d.word());
    // Shown as a signed number, so a word of 0xFFFF prints as #-$0001; immediateU would print the
    // same word as #$ffff.
    if (size == 1)
        return "#" + signed16(d.word());
    return "#" + signed32(d.longWord());
}

std::string indexed(Decoder& d, const std::string& base)
{
    // The extension word holds the index register in bits 12-15, its width in bit 11, the scale in
    // bits 9-10 and the format in bit 8.
    const uint32_t e = d.word();
    const std::string idx =
        formatText("%c%u.%c", (e & 0x8000) ? 'A' : 'D', (e >> 12) & 7, (e & 0x800) ? 'l' : 'w');
    // The field is a power of two: 2 prints as *4, and 0 prints no scale at all.
    const uint32_t scale = (e >> 9) & 3;
    const std::string scaled = scale ? idx + formatText("*%d", 1 << scale) : idx;
    // Brief format: the low byte is a signed displacement and no further words follow. A zero
    // displacement is left out, giving (A0,D1.w).
    if (!(e & 0x100)) {
        std::string s = (e & 0xFF) ? "(" + signed8(e) + "," + base + "," + scaled : "(" + base + "," + scaled;
        return s + ")";
    }
    // Base and index are both suppressed, and neither displacement would be fetched by the tests
    // below, so the address is zero. Returning here leaves the pc right because no more words
    // belong to the operand.
    if ((e & 0xE4) == 0xC4 || (e & 0xE2) == 0xC0)
        return "0";
    // Size 2 is a sign-extended word and size 3 a long word. The other two codes take no words
    // from the stream.
    const uint32_t bdSize = (e >> 4) & 3;
    uint32_t bd = 0;
    if (bdSize == 2)
        bd = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(d.word())));
    else if (bdSize == 3)
        bd = d.longWord();
    // Selects the memory indirect form: 0 and 4 have none, 1-3 put the index inside the brackets
    // and 5-7 put it outside.
    const uint32_t iis = e & 7;
    uint32_t od = 0;
    // The low two bits give the outer displacement's size, 2 for a word and 3 for a long. The
    // second test fails when the index is suppressed and the selector is 4 or more, a combination
    // that takes no words here.
    if (((iis & 3) == 2 || (iis & 3) == 3) && (e & 0x47) < 0x44)
        od = (iis & 3) == 2 ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(d.word())))
                            : d.longWord();
    // Bit 7 suppresses the base and bit 6 the index. Emptying the text makes the code below skip
    // the item along with its comma.
    const std::string baseText = (e & 0x80) ? "" : base;
    const std::string indexText = (e & 0x40) ? "" : scaled;
    std::string s = "(";
    bool written = false;
    // Puts a comma before each item but the first. Closing a bracket also sets written, so
    // whatever follows the bracket is separated from it.
    auto item = [&](const std::string& t) {
        if (written)
            s += ",";
        s += t;
        written = true;
    };
    if (iis != 0 && iis != 4)
        s += "[";
    if (bd)
        item(displacement(bd));
    if (!baseText.empty())
        item(baseText);
    // Selector 5-7 closes the bracket before the index is added. With base displacement 0x10, A0,
    // D1.w and outer displacement 4, selector 6 gives ([$0010,A0],D1.w,$0004).
    if (iis >= 5) {
        s += "]";
        written = true;
    }
    if (!indexText.empty())
        item(indexText);
    // Selector 1-3 closes it after the index: the same parts with selector 2 give
    // ([$0010,A0,D1.w],$0004).
    if (iis >= 1 && iis <= 3) {
        s += "]";
        written = true;
    }
    if (od)
        item(displacement(od));
    return s + ")";
}

std::string ea(Decoder& d, uint32_t field, int size)
{
    // field has the layout of the low six opcode bits, mode above register. The extension words of
    // the mode are consumed here, so a call to ea has to come at the operand's place in the
    // stream. size matters for immediates alone.
    const uint32_t reg = field & 7;
    switch ((field >> 3) & 7) {
    case 0: return formatText("D%u", reg);
    case 1: return formatText("A%u", reg);
    case 2: return formatText("(A%u)", reg);
    case 3: return formatText("(A%u)+", reg);
    case 4: return formatText("-(A%u)", reg);
    case 5: return "(" + signed16(d.word()) + formatText(",A%u)", reg);
    case 6: return indexed(d, formatText("A%u", reg));
    default: break;
    }
    switch (reg) {
    case 0: return formatText("$%x.w", d.word());
    case 1: return formatText("$%x.l", d.longWord());
    case 2: {
        // The displacement counts from its own word, so that address is saved before word() moves
        // past it. A word at 0x1002 holding 0x0010 yields the remark ($1012).
        const uint32_t at = d.pc;
        const uint32_t disp = d.word();
        d.comment = formatText("; ($%x)",
                               at + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(disp))));
        return "(" + signed16(disp) + ",PC)";
    }
    case 3: return indexed(d, "PC");
    case 4: return immediateU(d, size);
    // Register fields 5-7 of mode 7 name no operand. A nonzero eaMask keeps such words from
    // reaching an entry, because disasmEaAllowed refuses them.
    default: return formatText("INVALID %x", field & 0x3F);
    }
}

std::string opEa(Decoder& d, int size)
{
    return ea(d, d.op & 0x3F, size);
}
uint32_t rx(const Decoder& d)
{
    return (d.op >> 9) & 7;
}
uint32_t ry(const Decoder& d)
{
    return d.op & 7;
}
int quick(const Decoder& d)
{
    const uint32_t q = rx(d);
    // The three-bit count runs from 1 to 8, with 8 encoded as 0.
    return q ? static_cast<int>(q) : 8;
}
const char* cc(const Decoder& d)
{
    // The condition sits in the same four opcode bits for Bcc, DBcc, Scc and TRAPcc, so one lookup
    // serves them all.
    return kCcNames[(d.op >> 8) & 15];
}

// ---- formatters --------------------------------------------------------------------------------------

void fOpcode(Decoder& d, const Entry& e)
{
    emit(d, e.text, d.op);
}
void fNone(Decoder& d, const Entry& e)
{
    // The text still passes through snprintf as a format, so a literal percent sign in a row would
    // have to be doubled.
    emit(d, e.text);
}
void fLow4(Decoder& d, const Entry& e)
{
    emit(d, e.text, d.op & 15);
}
void fRy(Decoder& d, const Entry& e)
{
    emit(d, e.text, ry(d));
}
void fRtm(Decoder& d, const Entry& e)
{
    emit(d, e.text, (d.op & 8) ? 'A' : 'D', ry(d));
}
void fCache(Decoder& d, const Entry& e)
{
    // Bits 6-7 name the cache and bits 3-4 the scope: line, page or all. Here the entry's text is
    // a bare mnemonic that gets the scope letter as a suffix, not a format, which is why emit is
    // not used.
    const uint32_t cache = (d.op >> 6) & 3;
    const std::string name = e.text;
    switch ((d.op >> 3) & 3) {
    case 1: d.text = formatText("%-8s%u, (A%u); (4)", (name + "l").c_str(), cache, ry(d)); break;
    case 2: d.text = formatText("%-8s%u, (A%u); (4)", (name + "p").c_str(), cache, ry(d)); break;
    case 3: d.text = formatText("%-8s%u; (4)", (name + "a").c_str(), cache); break;
    default: d.text = name + " (illegal scope); (4)"; break;
    }
}
void fRyRx(Decoder& d, const Entry& e)
{
    // Source first: these forms keep the source in the low register field. 0xD302 prints as addx.b
    // D2, D1.
    emit(d, e.text, ry(d), rx(d));
}
void fRxRy(Decoder& d, const Entry& e)
{
    // The reverse order, for register-count shifts, where the count sits in bits 9-11, and for
    // EXG.
    emit(d, e.text, rx(d), ry(d));
}
void fQRy(Decoder& d, const Entry& e)
{
    emit(d, e.text, quick(d), ry(d));
}
void fEa(Decoder& d, const Entry& e)
{
    emit(d, e.text, opEa(d, e.size).c_str());
}
void fEaRx(Decoder& d, const Entry& e)
{
    // The operand text is kept in a local because emit receives a bare pointer into it.
    const std::string s = opEa(d, e.size);
    emit(d, e.text, s.c_str(), rx(d));
}
void fRxEa(Decoder& d, const Entry& e)
{
    const std::string s = opEa(d, e.size);
    emit(d, e.text, rx(d), s.c_str());
}
void fQEa(Decoder& d, const Entry& e)
{
    const std::string s = opEa(d, e.size);
    emit(d, e.text, quick(d), s.c_str());
}
void fScc(Decoder& d, const Entry& e)
{
    const std::string s = opEa(d, 0);
    emit(d, e.text, cc(d), s.c_str());
}
void fImmS(Decoder& d, const Entry& e)
{
    // The immediate precedes the operand's extension words. Both are decoded in separate
    // statements because C++ does not fix the order in which function arguments are evaluated, and
    // each call advances the pc.
    const std::string i = immediateS(d, e.size);
    const std::string s = opEa(d, e.size);
    emit(d, e.text, i.c_str(), s.c_str());
}
void fImmU(Decoder& d, const Entry& e)
{
    const std::string i = immediateU(d, e.size);
    const std::string s = opEa(d, e.size);
    emit(d, e.text, i.c_str(), s.c_str());
}
void fImmOnly(Decoder& d, const Entry& e)
{
    emit(d, e.text, immediateU(d, e.size).c_str());
}
void fBitImm(Decoder& d, const Entry& e)
{
    // The bit number occupies one word whose low byte counts, so size 0 is right whatever the
    // operand is.
    const std::string i = immediateS(d, 0);
    const std::string s = opEa(d, 0);
    emit(d, e.text, i.c_str(), s.c_str());
}
uint32_t branchTarget(Decoder& d, int size)
{
    // Taken from address and not from pc, so the result is the same before and after the
    // displacement is read. The opcode 0x60FE at 0x1000 gives 0x1002 - 2 = 0x1000, a branch to
    // itself.
    const uint32_t base = d.address + 2;
    if (size == 0)
        return base + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(d.op & 0xFF)));
    if (size == 1)
        return base + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(d.word())));
    // The sum wraps modulo 2^32, so a long backward displacement needs no sign handling.
    return base + d.longWord();
}
void fBcc(Decoder& d, const Entry& e)
{
    const uint32_t t = branchTarget(d, e.size);
    emit(d, e.text, cc(d), t);
}
void fBranch(Decoder& d, const Entry& e)
{
    emit(d, e.text, branchTarget(d, e.size));
}
void fDbcc(Decoder& d, const Entry& e)
{
    // The displacement is one word, so the size is given here; the DBcc rows carry 0, which would
    // read it from the opcode's low byte.
    const uint32_t t = branchTarget(d, 1);
    emit(d, e.text, cc(d), ry(d), t);
}
void fDbra(Decoder& d, const Entry& e)
{
    const uint32_t t = branchTarget(d, 1);
    emit(d, e.text, ry(d), t);
}
void fTrapcc(Decoder& d, const Entry& e)
{
    emit(d, e.text, cc(d));
}
void fTrapccImm(Decoder& d, const Entry& e)
{
    const std::string i = immediateU(d, e.size);
    emit(d, e.text, cc(d), i.c_str());
}

std::string fieldPart(uint32_t e, bool isOffset)
{
    // With bit 11 set the offset is in a data register; otherwise it is a number from 0 to 31.
    if (isOffset)
        return (e & 0x800) ? formatText("D%u", (e >> 6) & 7) : formatText("%u", (e >> 6) & 31);
    if (e & 0x20)
        return formatText("D%u", e & 7);
    // A width of 32 is encoded as 0. Extension word 0x0108 therefore means offset 4, width 8, and
    // 0x0100 means offset 4, width 32.
    const uint32_t w = e & 31;
    return formatText("%u", w ? w : 32);
}
void fBitField(Decoder& d, const Entry& e)
{
    const uint32_t x = d.word();
    const std::string s = opEa(d, 2);
    const std::string o = fieldPart(x, true), w = fieldPart(x, false);
    // For these rows size is a flag, not an operand size: nonzero means the format has a fourth
    // conversion for the data register in bits 12-14.
    if (e.size)
        emit(d, e.text, s.c_str(), o.c_str(), w.c_str(), (x >> 12) & 7);
    else
        emit(d, e.text, s.c_str(), o.c_str(), w.c_str());
}
void fCas(Decoder& d, const Entry& e)
{
    const uint32_t x = d.word();
    const std::string s = opEa(d, e.size);
    // The compare register comes from the low three bits and the update register from bits 6-8,
    // the same fields the cas handler uses.
    emit(d, e.text, x & 7, (x >> 6) & 7, s.c_str());
}
void fCas2(Decoder& d, const Entry& e)
{
    const uint32_t x = d.longWord();
    // The two extension words are read as one long: the first operand's word is the upper half.
    // The output lists both compare registers, then both update registers, then the two address
    // registers, where either may be a D register.
    const uint32_t w1 = x >> 16, w2 = x & 0xFFFF;
    emit(d, e.text, w1 & 7, w2 & 7, (w1 >> 6) & 7, (w2 >> 6) & 7, (w1 & 0x8000) ? 'A' : 'D', (w1 >> 12) & 7,
         (w2 & 0x8000) ? 'A' : 'D', (w2 >> 12) & 7);
}
void fCmp2(Decoder& d, const Entry& e)
{
    const uint32_t x = d.word();
    const std::string s = opEa(d, e.size);
    // CHK2 and CMP2 share the opcode word and differ in bit 11 of the extension word, so the
    // mnemonic is an argument and the row's text starts with %s.
    emit(d, e.text, (x & 0x800) ? "chk2" : "cmp2", s.c_str(), (x & 0x8000) ? 'A' : 'D', (x >> 12) & 7);
}
void fDivL(Decoder& d, const Entry&)
{
    const uint32_t x = d.word();
    const std::string s = opEa(d, 2);
    const char sign = (x & 0x800) ? 's' : 'u';
    const uint32_t dq = (x >> 12) & 7, dr = x & 7;
    // Equal registers mean the remainder is not kept, so one register is printed. Otherwise bit 10
    // chooses between the 64-bit dividend, div.l with a pair, and the 32-bit dividend with
    // separate remainder, divl.l.
    if (dr == dq)
        d.text = formatText("div%c.l  %s, D%u; (2+)", sign, s.c_str(), dq);
    else if (x & 0x400)
        d.text = formatText("div%c.l  %s, D%u:D%u; (2+)", sign, s.c_str(), dr, dq);
    else
        d.text = formatText("div%cl.l %s, D%u:D%u; (2+)", sign, s.c_str(), dr, dq);
}
void fMulL(Decoder& d, const Entry&)
{
    const uint32_t x = d.word();
    const std::string s = opEa(d, 2);
    const char sign = (x & 0x800) ? 's' : 'u';
    // Bit 10 asks for the 64-bit product. The pair is printed with the upper half, from the low
    // three bits, first.
    if (x & 0x400)
        d.text = formatText("mul%c.l %s, D%u-D%u; (2+)", sign, s.c_str(), x & 7, (x >> 12) & 7);
    else
        d.text = formatText("mul%c.l  %s, D%u; (2+)", sign, s.c_str(), (x >> 12) & 7);
}
void fLink(Decoder& d, const Entry& e)
{
    // The row's size picks the word or long displacement. Stack frames are normally negative, so
    // the signed form is used: 0xFFF8 prints as #-$0008.
    const std::string i = immediateS(d, e.size);
    emit(d, e.text, ry(d), i.c_str());
}
void fS16(Decoder& d, const Entry& e)
{
    emit(d, e.text, immediateS(d, 1).c_str());
}
void fPack(Decoder& d, const Entry& e)
{
    const std::string i = immediateU(d, 1);
    emit(d, e.text, ry(d), rx(d), i.c_str());
}
void fMovepToReg(Decoder& d, const Entry& e)
{
    // Calling word() inside the argument list does no harm here: ry and rx look at the opcode
    // alone, so the evaluation order cannot change the result.
    emit(d, e.text, d.word(), ry(d), rx(d));
}
void fMovepToMem(Decoder& d, const Entry& e)
{
    // Read first although it is printed second; the value appears as raw hex without a sign.
    const uint32_t disp = d.word();
    emit(d, e.text, rx(d), disp, ry(d));
}
void fMoves(Decoder& d, const Entry& e)
{
    const uint32_t x = d.word();
    const std::string s = opEa(d, e.size);
    // size indexes the string, so the rows of this formatter must keep it in 0-2.
    const char sz = "bwl"[e.size];
    const char kind = (x & 0x8000) ? 'A' : 'D';
    // Bit 11 gives the direction, as in the moves handler: set means the register is the source.
    if (x & 0x800)
        d.text = formatText("moves.%c %c%u, %s; (1+)", sz, kind, (x >> 12) & 7, s.c_str());
    else
        d.text = formatText("moves.%c %s, %c%u; (1+)", sz, s.c_str(), kind, (x >> 12) & 7);
}
void fMovec(Decoder& d, const Entry&)
{
    struct Control {
        uint32_t code;
        const char* name;
        const char* models;
    };
    // Names are looked up without regard to the core being run, so registers that movec refuses on
    // a given model are still printed, with the models that have them as a remark.
    static constexpr Control kControls[] = {
        {0x000, "SFC", "1+"},  {0x001, "DFC", "1+"},   {0x002, "CACR", "2+"},  {0x003, "TC", "4+"},
        {0x004, "ITT0", "4+"}, {0x005, "ITT1", "4+"},  {0x006, "DTT0", "4+"},  {0x007, "DTT1", "4+"},
        {0x800, "USP", "1+"},  {0x801, "VBR", "1+"},   {0x802, "CAAR", "2,3"}, {0x803, "MSP", "2+"},
        {0x804, "ISP", "2+"},  {0x805, "MMUSR", "4+"}, {0x806, "URP", "4+"},   {0x807, "SRP", "4+"},
    };
    const uint32_t x = d.word();
    // Default for a code outside the table: it prints as a number, 0x123 as $0123, with "?" for
    // the models.
    std::string name = formatText("$%04x", x & 0xFFF);
    std::string models = "?";
    for (const auto& c : kControls)
        if (c.code == (x & 0xFFF)) {
            name = c.name;
            models = c.models;
        }
    const char kind = (x & 0x8000) ? 'A' : 'D';
    // Opcode bit 0 is the direction: 0x4E7B writes the control register and 0x4E7A reads it.
    if (d.op & 1)
        d.text = formatText("movec %c%u, %s; (%s)", kind, (x >> 12) & 7, name.c_str(), models.c_str());
    else
        d.text = formatText("movec %s, %c%u; (%s)", name.c_str(), kind, (x >> 12) & 7, models.c_str());
}

// D0 is bit 0 up to A7 bit 15.
std::string registerList(uint32_t mask)
{
    std::string out;
    // Data and address registers are scanned separately, so a run never spans the two: mask 0x0180
    // gives D7/A0, not a range.
    for (int kind = 0; kind < 2; ++kind) {
        const char letter = kind ? 'A' : 'D';
        // No step in the loop header: the body advances by one past a clear bit, or beyond the
        // whole run it has just written.
        for (int i = 0; i < 8;) {
            if (!((mask >> (kind * 8 + i)) & 1)) {
                ++i;
                continue;
            }
            int j = i;
            while (j + 1 < 8 && ((mask >> (kind * 8 + j + 1)) & 1))
                ++j;
            if (!out.empty())
                out += "/";
            out += formatText("%c%d", letter, i);
            // A run of one prints a single name. Mask 0x0307 gives D0-D2/A0-A1, and an empty mask
            // gives an empty string.
            if (j > i)
                out += formatText("-%c%d", letter, j);
            i = j + 1;
        }
    }
    return out;
}
uint32_t reverse16(uint32_t m)
{
    uint32_t r = 0;
    // Bit 0 moves to bit 15 and so on, so 0x0001 becomes 0x8000; applying it twice restores the
    // mask.
    for (int i = 0; i < 16; ++i)
        r |= ((m >> i) & 1) << (15 - i);
    return r;
}
void fMovemPd(Decoder& d, const Entry& e)
{
    // The predecrement form stores its mask in reverse, with A7 at bit 0, so it is turned round
    // before registerList sees it. Mask 0x8000 therefore prints as D0.
    const uint32_t m = d.word();
    const std::string s = opEa(d, e.size);
    emit(d, e.text, registerList(reverse16(m)).c_str(), s.c_str());
}
void fMovemStore(Decoder& d, const Entry& e)
{
    const uint32_t m = d.word();
    const std::string s = opEa(d, e.size);
    emit(d, e.text, registerList(m).c_str(), s.c_str());
}
void fMovemLoad(Decoder& d, const Entry& e)
{
    // The mask precedes the operand's extension words even though the list is printed last, so it
    // is read first.
    const uint32_t m = d.word();
    const std::string s = opEa(d, e.size);
    emit(d, e.text, s.c_str(), registerList(m).c_str());
}
void fCallm(Decoder& d, const Entry& e)
{
    const std::string i = immediateU(d, 0);
    const std::string s = opEa(d, 0);
    emit(d, e.text, i.c_str(), s.c_str());
}
void fMove16Pi(Decoder& d, const Entry& e)
{
    // The second register is not in the opcode but in bits 12-14 of the extension word.
    emit(d, e.text, ry(d), (d.word() >> 12) & 7);
}
void fMove16Abs(Decoder& d, const Entry& e)
{
    const std::string a = formatText("#$%04x", d.longWord());
    // Opcode bit 3 set means the absolute address is the source. The rows' formats differ in the
    // same way, so the argument order has to follow this bit.
    if (d.op & 8)
        emit(d, e.text, a.c_str(), ry(d));
    else
        emit(d, e.text, ry(d), a.c_str());
}
uint32_t cpNumber(const Decoder& d)
{
    return (d.op >> 9) & 7;
}
void fCpGen(Decoder& d, const Entry& e)
{
    // Four bytes are consumed and shown as raw hex. The operand mode is not decoded, so the length
    // comes to six bytes whatever that mode is.
    emit(d, e.text, cpNumber(d), formatText("#$%04x", d.longWord()).c_str());
}
void fCpEa(Decoder& d, const Entry& e)
{
    emit(d, e.text, cpNumber(d), opEa(d, e.size).c_str());
}
// The displacement is shown twice: as the immediate it is and as the branch target.
void fCpBcc(Decoder& d, const Entry& e)
{
    const uint32_t x = d.word();
    const uint32_t at = d.pc;
    const uint32_t disp =
        e.size == 2 ? d.core.peek32(at)
                    : static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(d.core.peek16(at))));
    const std::string i = immediateS(d, 1);
    // In the branch form the condition is in the low six bits of the opcode itself; cpCc masks off
    // the rest. The other conditional coprocessor forms take it from a following word.
    emit(d, e.text, cpNumber(d), cpCc(d.op), i.c_str(), at + disp, x);
}
void fCpDbcc(Decoder& d, const Entry& e)
{
    const uint32_t c = d.word();
    const uint32_t x = d.word();
    const uint32_t at = d.pc;
    // Peeked without moving the pc, because immediateS below reads the same word again and does
    // the advancing. Using word() here would skip past the instruction's end.
    const uint32_t disp =
        static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(d.core.peek16(at))));
    const std::string i = immediateS(d, 1);
    emit(d, e.text, cpNumber(d), cpCc(c), ry(d), i.c_str(), at + disp, x);
}
void fCpScc(Decoder& d, const Entry& e)
{
    // The condition word and the extension word both come before the operand's own words, so they
    // are taken before opEa. The extension is held back and printed last.
    const uint32_t c = d.word();
    const uint32_t x = d.word();
    const std::string s = opEa(d, 0);
    emit(d, e.text, cpNumber(d), cpCc(c), s.c_str(), x);
}
void fCpTrap(Decoder& d, const Entry& e)
{
    const uint32_t c = d.word();
    const uint32_t x = d.word();
    emit(d, e.text, cpNumber(d), cpCc(c), x);
}
void fCpTrapImm(Decoder& d, const Entry& e)
{
    const uint32_t c = d.word();
    const uint32_t x = d.word();
    // size is 1 or 2 here, a word or long operand after the condition and extension words.
    const std::string i = immediateU(d, e.size);
    emit(d, e.text, cpNumber(d), cpCc(c), i.c_str(), x);
}
void fMove(Decoder& d, const Entry& e)
{
    const std::string src = opEa(d, e.size);
    // MOVE stores its destination with the register above the mode, so the two fields are swapped
    // into the layout ea expects. 0x1481 yields field 0x12, giving move.b D1, (A2). The source
    // goes first because its extension words do.
    const std::string dst = ea(d, ((d.op >> 3) & 0x38) | ((d.op >> 9) & 7), e.size);
    emit(d, e.text, src.c_str(), dst.c_str());
}
void fMoveq(Decoder& d, const Entry& e)
{
    // The data is the opcode's low byte, sign-extended by the instruction, so 0x72FF prints as
    // moveq #-$01, D1.
    emit(d, e.text, signed8(d.op).c_str(), rx(d));
}

// Constant-data form of Entry; disasm_list copies the fields across in the same order.
struct Row {
    Formatter f;
    // A word fits when its masked bits equal match and its low six bits name a mode that eaMask
    // allows. match must not have bits outside mask, or the row can never fit.
    uint32_t mask, match, eaMask;
    // Normally a printf format matched to what f passes to emit. Some formatters use it as a bare
    // name or ignore it and build the line themselves.
    const char* text;
    // Usually 0, 1 or 2 for byte, word or long, which decides how many immediate words are read.
    // Some formatters ignore it or give it another meaning, so check f before changing it.
    int size;
};

// The forms, one entry per opcode pattern: a form with several patterns has several entries.
constexpr Row kRows[] = {
    {fOpcode, 0xF000, 0xA000, 0, "dc.w    $%04x; opcode 1010", 0},
    {fOpcode, 0xF000, 0xF000, 0, "dc.w    $%04x; opcode 1111", 0},
    {fOpcode, 0xFFFF, 0x4AFC, 0, "dc.w $%04x; ILLEGAL", 0},
    {fNone, 0xFFFF, 0x4E71, 0, "nop", 0},
    {fNone, 0xFFFF, 0x4E70, 0, "reset", 0},
    {fNone, 0xFFFF, 0x4E73, 0, "rte", 0},
    {fNone, 0xFFFF, 0x4E77, 0, "rtr", 0},
    {fNone, 0xFFFF, 0x4E75, 0, "rts", 0},
    {fNone, 0xFFFF, 0x4E76, 0, "trapv", 0},
    {fLow4, 0xFFF0, 0x4E40, 0, "trap    #$%x", 0},
    {fRy, 0xFFF8, 0x4848, 0, "bkpt #%d; (1+)", 0},
    {fRtm, 0xFFF0, 0x06C0, 0, "rtm     %c%d; (2+)", 0},
    {fCache, 0xFF20, 0xF400, 0, "cinv", 0},
    {fCache, 0xFF20, 0xF420, 0, "cpush", 0},
    {fRyRx, 0xF1F8, 0xC100, 0, "abcd    D%d, D%d", 0},
    {fRyRx, 0xF1F8, 0xC108, 0, "abcd    -(A%d), -(A%d)", 0},
    {fRyRx, 0xF1F8, 0x8100, 0, "sbcd    D%d, D%d", 0},
    {fRyRx, 0xF1F8, 0x8108, 0, "sbcd    -(A%d), -(A%d)", 0},
    {fRyRx, 0xF1F8, 0xD100, 0, "addx.b  D%d, D%d", 0},
    {fRyRx, 0xF1F8, 0xD140, 0, "addx.w  D%d, D%d", 0},
    {fRyRx, 0xF1F8, 0xD180, 0, "addx.l  D%d, D%d", 0},
    {fRyRx, 0xF1F8, 0xD108, 0, "addx.b  -(A%d), -(A%d)", 0},
    {fRyRx, 0xF1F8, 0xD148, 0, "addx.w  -(A%d), -(A%d)", 0},
    {fRyRx, 0xF1F8, 0xD188, 0, "addx.l  -(A%d), -(A%d)", 0},
    {fRyRx, 0xF1F8, 0x9100, 0, "subx.b  D%d, D%d", 0},
    {fRyRx, 0xF1F8, 0x9140, 0, "subx.w  D%d, D%d", 0},
    {fRyRx, 0xF1F8, 0x9180, 0, "subx.l  D%d, D%d", 0},
    {fRyRx, 0xF1F8, 0x9108, 0, "subx.b  -(A%d), -(A%d)", 0},
    {fRyRx, 0xF1F8, 0x9148, 0, "subx.w  -(A%d), -(A%d)", 0},
    {fRyRx, 0xF1F8, 0x9188, 0, "subx.l  -(A%d), -(A%d)", 0},
    {fRyRx, 0xF1F8, 0xB108, 0, "cmpm.b  (A%d)+, (A%d)+", 0},
    {fRyRx, 0xF1F8, 0xB148, 0, "cmpm.w  (A%d)+, (A%d)+", 0},
    {fRyRx, 0xF1F8, 0xB188, 0, "cmpm.l  (A%d)+, (A%d)+", 0},
    {fRxRy, 0xF1F8, 0xC140, 0, "exg     D%d, D%d", 0},
    {fRxRy, 0xF1F8, 0xC148, 0, "exg     A%d, A%d", 0},
    {fRxRy, 0xF1F8, 0xC188, 0, "exg     D%d, A%d", 0},
    {fRy, 0xFFF8, 0x4880, 0, "ext.w   D%d", 0},
    {fRy, 0xFFF8, 0x48C0, 0, "ext.l   D%d", 0},
    {fRy, 0xFFF8, 0x49C0, 0, "extb.l  D%d; (2+)", 0},
    {fRy, 0xFFF8, 0x4840, 0, "swap    D%d", 0},
    {fRy, 0xFFF8, 0x4E58, 0, "unlk    A%d", 0},
    {fRy, 0xFFF8, 0x4E60, 0, "move    A%d, USP", 0},
    {fRy, 0xFFF8, 0x4E68, 0, "move    USP, A%d", 0},
#define ZENDRY_SHIFT(base, mem, n, pad)                                                                      \
    {fQRy, 0xF1F8, base, 0, n ".b" pad "#%d, D%d", 0},                                                       \
        {fQRy, 0xF1F8, base | 0x40, 0, n ".w" pad "#%d, D%d", 0},                                            \
        {fQRy, 0xF1F8, base | 0x80, 0, n ".l" pad "#%d, D%d", 0},                                            \
        {fRxRy, 0xF1F8, base | 0x20, 0, n ".b" pad "D%d, D%d", 0},                                           \
        {fRxRy, 0xF1F8, base | 0x60, 0, n ".w" pad "D%d, D%d", 0},                                           \
        {fRxRy, 0xF1F8, base | 0xA0, 0, n ".l" pad "D%d, D%d", 0},                                           \
    {                                                                                                        \
        fEa, 0xFFC0, mem, 0x3F8, n ".w" pad "%s", 1                                                          \
    }
    ZENDRY_SHIFT(0xE000, 0xE0C0, "asr", "   "),
    ZENDRY_SHIFT(0xE100, 0xE1C0, "asl", "   "),
    ZENDRY_SHIFT(0xE008, 0xE2C0, "lsr", "   "),
    ZENDRY_SHIFT(0xE108, 0xE3C0, "lsl", "   "),
    ZENDRY_SHIFT(0xE010, 0xE4C0, "roxr", "  "),
    ZENDRY_SHIFT(0xE110, 0xE5C0, "roxl", "  "),
    ZENDRY_SHIFT(0xE018, 0xE6C0, "ror", "   "),
    ZENDRY_SHIFT(0xE118, 0xE7C0, "rol", "   "),
#undef ZENDRY_SHIFT
    {fEaRx, 0xF1C0, 0xD000, 0xBFF, "add.b   %s, D%d", 0},
    {fEaRx, 0xF1C0, 0xD040, 0xFFF, "add.w   %s, D%d", 1},
    {fEaRx, 0xF1C0, 0xD080, 0xFFF, "add.l   %s, D%d", 2},
    {fEaRx, 0xF1C0, 0x9000, 0xBFF, "sub.b   %s, D%d", 0},
    {fEaRx, 0xF1C0, 0x9040, 0xFFF, "sub.w   %s, D%d", 1},
    {fEaRx, 0xF1C0, 0x9080, 0xFFF, "sub.l   %s, D%d", 2},
    {fEaRx, 0xF1C0, 0xB000, 0xBFF, "cmp.b   %s, D%d", 0},
    {fEaRx, 0xF1C0, 0xB040, 0xFFF, "cmp.w   %s, D%d", 1},
    {fEaRx, 0xF1C0, 0xB080, 0xFFF, "cmp.l   %s, D%d", 2},
    {fEaRx, 0xF1C0, 0xC000, 0xBFF, "and.b   %s, D%d", 0},
    {fEaRx, 0xF1C0, 0xC040, 0xBFF, "and.w   %s, D%d", 1},
    {fEaRx, 0xF1C0, 0xC080, 0xBFF, "and.l   %s, D%d", 2},
    {fEaRx, 0xF1C0, 0x8000, 0xBFF, "or.b    %s, D%d", 0},
    {fEaRx, 0xF1C0, 0x8040, 0xBFF, "or.w    %s, D%d", 1},
    {fEaRx, 0xF1C0, 0x8080, 0xBFF, "or.l    %s, D%d", 2},
    {fRxEa, 0xF1C0, 0xD100, 0x3F8, "add.b   D%d, %s", 0},
    {fRxEa, 0xF1C0, 0xD140, 0x3F8, "add.w   D%d, %s", 1},
    {fRxEa, 0xF1C0, 0xD180, 0x3F8, "add.l   D%d, %s", 2},
    {fRxEa, 0xF1C0, 0x9100, 0x3F8, "sub.b   D%d, %s", 0},
    {fRxEa, 0xF1C0, 0x9140, 0x3F8, "sub.w   D%d, %s", 1},
    {fRxEa, 0xF1C0, 0x9180, 0x3F8, "sub.l   D%d, %s", 2},
    {fRxEa, 0xF1C0, 0xC100, 0x3F8, "and.b   D%d, %s", 0},
    {fRxEa, 0xF1C0, 0xC140, 0x3F8, "and.w   D%d, %s", 1},
    {fRxEa, 0xF1C0, 0xC180, 0x3F8, "and.l   D%d, %s", 2},
    {fRxEa, 0xF1C0, 0x8100, 0x3F8, "or.b    D%d, %s", 0},
    {fRxEa, 0xF1C0, 0x8140, 0x3F8, "or.w    D%d, %s", 1},
    {fRxEa, 0xF1C0, 0x8180, 0x3F8, "or.l    D%d, %s", 2},
    {fRxEa, 0xF1C0, 0xB100, 0xBF8, "eor.b   D%d, %s", 0},
    {fRxEa, 0xF1C0, 0xB140, 0xBF8, "eor.w   D%d, %s", 1},
    {fRxEa, 0xF1C0, 0xB180, 0xBF8, "eor.l   D%d, %s", 2},
    {fEaRx, 0xF1C0, 0xD0C0, 0xFFF, "adda.w  %s, A%d", 1},
    {fEaRx, 0xF1C0, 0xD1C0, 0xFFF, "adda.l  %s, A%d", 2},
    {fEaRx, 0xF1C0, 0x90C0, 0xFFF, "suba.w  %s, A%d", 1},
    {fEaRx, 0xF1C0, 0x91C0, 0xFFF, "suba.l  %s, A%d", 2},
    {fEaRx, 0xF1C0, 0xB0C0, 0xFFF, "cmpa.w  %s, A%d", 1},
    {fEaRx, 0xF1C0, 0xB1C0, 0xFFF, "cmpa.l  %s, A%d", 2},
    {fEaRx, 0xF1C0, 0x3040, 0xFFF, "movea.w %s, A%d", 1},
    {fEaRx, 0xF1C0, 0x2040, 0xFFF, "movea.l %s, A%d", 2},
    {fQEa, 0xF1C0, 0x5000, 0xBF8, "addq.b  #%d, %s", 0},
    {fQEa, 0xF1C0, 0x5040, 0xFF8, "addq.w  #%d, %s", 1},
    {fQEa, 0xF1C0, 0x5080, 0xFF8, "addq.l  #%d, %s", 2},
    {fQEa, 0xF1C0, 0x5100, 0xBF8, "subq.b  #%d, %s", 0},
    {fQEa, 0xF1C0, 0x5140, 0xFF8, "subq.w  #%d, %s", 1},
    {fQEa, 0xF1C0, 0x5180, 0xFF8, "subq.l  #%d, %s", 2},
    {fEaRx, 0xF1C0, 0x81C0, 0xBFF, "divs.w  %s, D%d", 1},
    {fEaRx, 0xF1C0, 0x80C0, 0xBFF, "divu.w  %s, D%d", 1},
    {fEaRx, 0xF1C0, 0xC1C0, 0xBFF, "muls.w  %s, D%d", 1},
    {fEaRx, 0xF1C0, 0xC0C0, 0xBFF, "mulu.w  %s, D%d", 1},
    {fEaRx, 0xF1C0, 0x4180, 0xBFF, "chk.w   %s, D%d", 1},
    {fEaRx, 0xF1C0, 0x4100, 0xBFF, "chk.l   %s, D%d; (2+)", 2},
    {fRxEa, 0xF1C0, 0x0100, 0xBFF, "btst    D%d, %s", 0},
    {fRxEa, 0xF1C0, 0x0140, 0xBF8, "bchg    D%d, %s", 0},
    {fRxEa, 0xF1C0, 0x0180, 0xBF8, "bclr    D%d, %s", 0},
    {fRxEa, 0xF1C0, 0x01C0, 0xBF8, "bset    D%d, %s", 0},
    {fEaRx, 0xF1C0, 0x41C0, 0x27B, "lea     %s, A%d", 2},
    {fEa, 0xFFC0, 0x4840, 0x27B, "pea     %s", 2},
    {fEa, 0xFFC0, 0x4EC0, 0x27B, "jmp     %s", 2},
    {fEa, 0xFFC0, 0x4E80, 0x27B, "jsr     %s", 2},
    {fEa, 0xFFC0, 0x4200, 0xBF8, "clr.b   %s", 0},
    {fEa, 0xFFC0, 0x4240, 0xBF8, "clr.w   %s", 1},
    {fEa, 0xFFC0, 0x4280, 0xBF8, "clr.l   %s", 2},
    {fEa, 0xFFC0, 0x4400, 0xBF8, "neg.b   %s", 0},
    {fEa, 0xFFC0, 0x4440, 0xBF8, "neg.w   %s", 1},
    {fEa, 0xFFC0, 0x4480, 0xBF8, "neg.l   %s", 2},
    {fEa, 0xFFC0, 0x4000, 0xBF8, "negx.b  %s", 0},
    {fEa, 0xFFC0, 0x4040, 0xBF8, "negx.w  %s", 1},
    {fEa, 0xFFC0, 0x4080, 0xBF8, "negx.l  %s", 2},
    {fEa, 0xFFC0, 0x4600, 0xBF8, "not.b   %s", 0},
    {fEa, 0xFFC0, 0x4640, 0xBF8, "not.w   %s", 1},
    {fEa, 0xFFC0, 0x4680, 0xBF8, "not.l   %s", 2},
    {fEa, 0xFFC0, 0x4A00, 0xBF8, "tst.b   %s", 0},
    {fEa, 0xFFC0, 0x4A40, 0xBF8, "tst.w   %s", 1},
    {fEa, 0xFFC0, 0x4A80, 0xBF8, "tst.l   %s", 2},
    {fEa, 0xFFFF, 0x4A3A, 0, "tst.b   %s; (2+)", 0},
    {fEa, 0xFFFF, 0x4A3B, 0, "tst.b   %s; (2+)", 0},
    {fEa, 0xFFFF, 0x4A3C, 0, "tst.b   %s; (2+)", 0},
    {fEa, 0xFFFF, 0x4A7A, 0, "tst.w   %s; (2+)", 1},
    {fEa, 0xFFFF, 0x4A7B, 0, "tst.w   %s; (2+)", 1},
    {fEa, 0xFFFF, 0x4A7C, 0, "tst.w   %s; (2+)", 1},
    {fEa, 0xFFFF, 0x4ABA, 0, "tst.l   %s; (2+)", 2},
    {fEa, 0xFFFF, 0x4ABB, 0, "tst.l   %s; (2+)", 2},
    {fEa, 0xFFFF, 0x4ABC, 0, "tst.l   %s; (2+)", 2},
    {fEa, 0xFFF8, 0x4A48, 0, "tst.w   %s; (2+)", 1},
    {fEa, 0xFFF8, 0x4A88, 0, "tst.l   %s; (2+)", 2},
    {fEa, 0xFFC0, 0x4800, 0xBF8, "nbcd    %s", 0},
    {fEa, 0xFFC0, 0x4AC0, 0xBF8, "tas     %s", 0},
    {fEa, 0xFFC0, 0x44C0, 0xBFF, "move    %s, CCR", 0},
    {fEa, 0xFFC0, 0x46C0, 0xBFF, "move    %s, SR", 1},
    {fEa, 0xFFC0, 0x42C0, 0xBF8, "move    CCR, %s; (1+)", 1},
    {fEa, 0xFFC0, 0x40C0, 0xBF8, "move    SR, %s", 1},
    {fScc, 0xF0C0, 0x50C0, 0xBF8, "s%-2s     %s", 0},
    {fImmS, 0xFFC0, 0x0600, 0xBF8, "addi.b  %s, %s", 0},
    {fImmS, 0xFFC0, 0x0640, 0xBF8, "addi.w  %s, %s", 1},
    {fImmS, 0xFFC0, 0x0680, 0xBF8, "addi.l  %s, %s", 2},
    {fImmS, 0xFFC0, 0x0400, 0xBF8, "subi.b  %s, %s", 0},
    {fImmS, 0xFFC0, 0x0440, 0xBF8, "subi.w  %s, %s", 1},
    {fImmS, 0xFFC0, 0x0480, 0xBF8, "subi.l  %s, %s", 2},
    {fImmS, 0xFFC0, 0x0C00, 0xBF8, "cmpi.b  %s, %s", 0},
    {fImmS, 0xFFC0, 0x0C40, 0xBF8, "cmpi.w  %s, %s", 1},
    {fImmS, 0xFFC0, 0x0C80, 0xBF8, "cmpi.l  %s, %s", 2},
    {fImmS, 0xFFFF, 0x0C3A, 0, "cmpi.b  %s, %s; (2+)", 0},
    {fImmS, 0xFFFF, 0x0C3B, 0, "cmpi.b  %s, %s; (2+)", 0},
    {fImmS, 0xFFFF, 0x0C7A, 0, "cmpi.w  %s, %s; (2+)", 1},
    {fImmS, 0xFFFF, 0x0C7B, 0, "cmpi.w  %s, %s; (2+)", 1},
    {fImmS, 0xFFFF, 0x0CBA, 0, "cmpi.l  %s, %s; (2+)", 2},
    {fImmS, 0xFFFF, 0x0CBB, 0, "cmpi.l  %s, %s; (2+)", 2},
    {fImmU, 0xFFC0, 0x0200, 0xBF8, "andi.b  %s, %s", 0},
    {fImmU, 0xFFC0, 0x0240, 0xBF8, "andi.w  %s, %s", 1},
    {fImmU, 0xFFC0, 0x0280, 0xBF8, "andi.l  %s, %s", 2},
    {fImmU, 0xFFC0, 0x0000, 0xBF8, "ori.b   %s, %s", 0},
    {fImmU, 0xFFC0, 0x0040, 0xBF8, "ori.w   %s, %s", 1},
    {fImmU, 0xFFC0, 0x0080, 0xBF8, "ori.l   %s, %s", 2},
    {fImmU, 0xFFC0, 0x0A00, 0xBF8, "eori.b  %s, %s", 0},
    {fImmU, 0xFFC0, 0x0A40, 0xBF8, "eori.w  %s, %s", 1},
    {fImmU, 0xFFC0, 0x0A80, 0xBF8, "eori.l  %s, %s", 2},
    {fImmOnly, 0xFFFF, 0x023C, 0, "andi    %s, CCR", 0},
    {fImmOnly, 0xFFFF, 0x003C, 0, "ori     %s, CCR", 0},
    {fImmOnly, 0xFFFF, 0x0A3C, 0, "eori    %s, CCR", 0},
    {fImmOnly, 0xFFFF, 0x027C, 0, "andi    %s, SR", 1},
    {fImmOnly, 0xFFFF, 0x007C, 0, "ori     %s, SR", 1},
    {fImmOnly, 0xFFFF, 0x0A7C, 0, "eori    %s, SR", 1},
    {fBitImm, 0xFFC0, 0x0800, 0xBFB, "btst    %s, %s", 0},
    {fBitImm, 0xFFC0, 0x0840, 0xBF8, "bchg    %s, %s", 0},
    {fBitImm, 0xFFC0, 0x0880, 0xBF8, "bclr    %s, %s", 0},
    {fBitImm, 0xFFC0, 0x08C0, 0xBF8, "bset    %s, %s", 0},
    {fBcc, 0xF000, 0x6000, 0, "b%-2s     %x", 0},
    {fBcc, 0xF0FF, 0x6000, 0, "b%-2s     %x", 1},
    {fBcc, 0xF0FF, 0x60FF, 0, "b%-2s     %x; (2+)", 2},
    {fBranch, 0xFF00, 0x6000, 0, "bra     %x", 0},
    {fBranch, 0xFFFF, 0x6000, 0, "bra     %x", 1},
    {fBranch, 0xFFFF, 0x60FF, 0, "bra     %x; (2+)", 2},
    {fBranch, 0xFF00, 0x6100, 0, "bsr     %x", 0},
    {fBranch, 0xFFFF, 0x6100, 0, "bsr     %x", 1},
    {fBranch, 0xFFFF, 0x61FF, 0, "bsr     %x; (2+)", 2},
    {fDbcc, 0xF0F8, 0x50C8, 0, "db%-2s    D%d, %x", 0},
    {fDbra, 0xFFF8, 0x51C8, 0, "dbra    D%d, %x", 0},
    {fTrapcc, 0xF0FF, 0x50FC, 0, "trap%-2s; (2+)", 0},
    {fTrapccImm, 0xF0FF, 0x50FA, 0, "trap%-2s  %s; (2+)", 1},
    {fTrapccImm, 0xF0FF, 0x50FB, 0, "trap%-2s  %s; (2+)", 2},
    {fBitField, 0xFFC0, 0xEAC0, 0xA78, "bfchg   %s {%s:%s}; (2+)", 0},
    {fBitField, 0xFFC0, 0xECC0, 0xA78, "bfclr   %s {%s:%s}; (2+)", 0},
    {fBitField, 0xFFC0, 0xEEC0, 0xA78, "bfset   %s {%s:%s}; (2+)", 0},
    {fBitField, 0xFFC0, 0xE8C0, 0xA7B, "bftst   %s {%s:%s}; (2+)", 0},
    {fBitField, 0xFFC0, 0xEBC0, 0xA7B, "bfexts  %s {%s:%s}, D%d; (2+)", 1},
    {fBitField, 0xFFC0, 0xE9C0, 0xA7B, "bfextu  %s {%s:%s}, D%d; (2+)", 1},
    {fBitField, 0xFFC0, 0xEDC0, 0xA7B, "bfffo   %s {%s:%s}, D%d; (2+)", 1},
    {fBitField, 0xFFC0, 0xEFC0, 0xA78, "bfins   %s {%s:%s}, D%d; (2+)", 1},
    {fCas, 0xFFC0, 0x0AC0, 0x3F8, "cas.b   D%d, D%d, %s; (2+)", 0},
    {fCas, 0xFFC0, 0x0CC0, 0x3F8, "cas.w   D%d, D%d, %s; (2+)", 1},
    {fCas, 0xFFC0, 0x0EC0, 0x3F8, "cas.l   D%d, D%d, %s; (2+)", 2},
    {fCas2, 0xFFFF, 0x0CFC, 0, "cas2.w  D%d:D%d:D%d:D%d, (%c%d):(%c%d); (2+)", 0},
    {fCas2, 0xFFFF, 0x0EFC, 0, "cas2.l  D%d:D%d:D%d:D%d, (%c%d):(%c%d); (2+)", 0},
    {fCmp2, 0xFFC0, 0x00C0, 0x27B, "%s.b  %s, %c%d; (2+)", 0},
    {fCmp2, 0xFFC0, 0x02C0, 0x27B, "%s.w  %s, %c%d; (2+)", 1},
    {fCmp2, 0xFFC0, 0x04C0, 0x27B, "%s.l  %s, %c%d; (2+)", 2},
    {fDivL, 0xFFC0, 0x4C40, 0xBFF, "div", 2},
    {fMulL, 0xFFC0, 0x4C00, 0xBFF, "mul", 2},
    {fLink, 0xFFF8, 0x4E50, 0, "link    A%d, %s", 1},
    {fLink, 0xFFF8, 0x4808, 0, "link    A%d, %s; (2+)", 2},
    {fS16, 0xFFFF, 0x4E74, 0, "rtd     %s; (1+)", 1},
    {fS16, 0xFFFF, 0x4E72, 0, "stop    %s", 1},
    {fPack, 0xF1F8, 0x8140, 0, "pack    D%d, D%d, %s; (2+)", 1},
    {fPack, 0xF1F8, 0x8148, 0, "pack    -(A%d), -(A%d), %s; (2+)", 1},
    {fPack, 0xF1F8, 0x8180, 0, "unpk    D%d, D%d, %s; (2+)", 1},
    {fPack, 0xF1F8, 0x8188, 0, "unpk    -(A%d), -(A%d), %s; (2+)", 1},
    {fMovepToReg, 0xF1F8, 0x0108, 0, "movep.w ($%x,A%d), D%d", 1},
    {fMovepToReg, 0xF1F8, 0x0148, 0, "movep.l ($%x,A%d), D%d", 2},
    {fMovepToMem, 0xF1F8, 0x0188, 0, "movep.w D%d, ($%x,A%d)", 1},
    {fMovepToMem, 0xF1F8, 0x01C8, 0, "movep.l D%d, ($%x,A%d)", 2},
    {fMoves, 0xFFC0, 0x0E00, 0x3F8, "moves.b", 0},
    {fMoves, 0xFFC0, 0x0E40, 0x3F8, "moves.w", 1},
    {fMoves, 0xFFC0, 0x0E80, 0x3F8, "moves.l", 2},
    {fMovec, 0xFFFE, 0x4E7A, 0, "movec", 0},
    {fMovemPd, 0xFFF8, 0x48A0, 0, "movem.w %s, %s", 1},
    {fMovemPd, 0xFFF8, 0x48E0, 0, "movem.l %s, %s", 2},
    {fMovemStore, 0xFFC0, 0x4880, 0x2F8, "movem.w %s, %s", 1},
    {fMovemStore, 0xFFC0, 0x48C0, 0x2F8, "movem.l %s, %s", 2},
    {fMovemLoad, 0xFFC0, 0x4C80, 0x37B, "movem.w %s, %s", 1},
    {fMovemLoad, 0xFFC0, 0x4CC0, 0x37B, "movem.l %s, %s", 2},
    {fCallm, 0xFFC0, 0x06C0, 0x27B, "callm   %s, %s; (2)", 0},
    {fMove16Pi, 0xFFF8, 0xF620, 0, "move16  (A%d)+, (A%d)+; (4)", 0},
    {fMove16Abs, 0xFFF8, 0xF600, 0, "move16  (A%d)+, %s; (4)", 0},
    {fMove16Abs, 0xFFF8, 0xF608, 0, "move16  %s, (A%d)+; (4)", 0},
    {fMove16Abs, 0xFFF8, 0xF610, 0, "move16  (A%d), %s; (4)", 0},
    {fMove16Abs, 0xFFF8, 0xF618, 0, "move16  %s, (A%d); (4)", 0},
    {fCpGen, 0xF1C0, 0xF000, 0, "%dgen    %s; (2-3)", 0},
    {fCpEa, 0xF1C0, 0xF140, 0x37F, "%drestore %s; (2-3)", 0},
    {fCpEa, 0xF1C0, 0xF100, 0x2F8, "%dsave   %s; (2-3)", 0},
    {fCpBcc, 0xF1C0, 0xF080, 0, "%db%-4s  %s; %x (extension = %x) (2-3)", 1},
    {fCpBcc, 0xF1C0, 0xF0C0, 0, "%db%-4s  %s; %x (extension = %x) (2-3)", 2},
    {fCpDbcc, 0xF1F8, 0xF048, 0, "%ddb%-4s D%d,%s; %x (extension = %x) (2-3)", 0},
    {fCpScc, 0xF1C0, 0xF040, 0xBF8, "%ds%-4s  %s; (extension = %x) (2-3)", 0},
    {fCpTrap, 0xF1FF, 0xF07C, 0, "%dtrap%-4s; (extension = %x) (2-3)", 0},
    {fCpTrapImm, 0xF1FF, 0xF07A, 0, "%dtrap%-4s %s; (extension = %x) (2-3)", 1},
    {fCpTrapImm, 0xF1FF, 0xF07B, 0, "%dtrap%-4s %s; (extension = %x) (2-3)", 2},
    {fMove, 0xF000, 0x1000, 0xBFF, "move.b  %s, %s", 0},
    {fMove, 0xF000, 0x3000, 0xFFF, "move.w  %s, %s", 1},
    {fMove, 0xF000, 0x2000, 0xFFF, "move.l  %s, %s", 2},
    {fMoveq, 0xF100, 0x7000, 0, "moveq   #%s, D%d", 0},
};

} // namespace

std::span<const Entry> disasm_list()
{
    // Built on the first call; C++ makes this initialisation safe across threads. The list is
    // never changed afterwards, so the returned span stays valid, and positions in it are the
    // indices that DisasmTable stores.
    static const std::vector<Entry> list = [] {
        std::vector<Entry> l;
        for (const Row& r : kRows)
            l.push_back({r.f, r.mask, r.match, r.eaMask, r.text, r.size});
        return l;
    }();
    return list;
}

bool disasmEaAllowed(uint32_t field, uint32_t eaMask)
{
    // A zero mask means the row does not restrict its low six bits through this function, not that
    // it refuses all modes.
    if (eaMask == 0)
        return true;
    const uint32_t mode = (field >> 3) & 7, reg = field & 7;
    uint32_t bit;
    // Modes 0-6 run from 0x800 for Dn down to 0x020 for the indexed form. Mask 0xBF8 thus takes Dn
    // and the alterable memory modes but not An (0x400), and 0x27B takes the control modes.
    if (mode < 7)
        bit = 0x800u >> mode;
    else if (reg <= 4)
        bit = reg == 0 ? 0x010 : reg == 1 ? 0x008 : reg == 2 ? 0x002 : reg == 3 ? 0x001 : 0x004;
    else
        return false;
    return (eaMask & bit) != 0;
}

void buildDisasmTable(DisasmTable& table)
{
    const auto list = disasm_list();
    // Sorting indices leaves the list itself in place, which matters because the table stores list
    // positions. They are 16 bits wide, so the list must stay below 32768 entries.
    std::vector<int16_t> order(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        order[i] = static_cast<int16_t>(i);
    // Masks with more bits first; entries of equal counts never claim the same word.
    std::stable_sort(order.begin(), order.end(), [&](int16_t a, int16_t b) {
        // More fixed bits means a more specific pattern. For 0x6000 the full-mask bra row wins
        // over the word Bcc row, and for 0x6010 the bra row with mask 0xFF00 wins over the general
        // Bcc row with 0xF000.
        return std::popcount(list[static_cast<size_t>(a)].mask) >
               std::popcount(list[static_cast<size_t>(b)].mask);
    });
    for (uint32_t w = 0; w < 65536; ++w) {
        // -1 marks a word that no row claims; disassemble prints it as data.
        table[w] = -1;
        for (const int16_t i : order) {
            const Entry& e = list[static_cast<size_t>(i)];
            // A row whose mode test fails does not end the search, so a wider pattern further down
            // the order can still claim the word.
            if ((w & e.mask) != e.match || !disasmEaAllowed(w & 0x3F, e.eaMask))
                continue;
            // MOVE has a second operand that eaMask cannot describe, so its destination is tested
            // for data alterable modes here. Word and long moves to An have gone to the movea rows
            // by then, while a byte move to An, such as 0x1040, stays unclaimed.
            if (e.format == fMove && !disasmEaAllowed(((w >> 3) & 0x38) | ((w >> 9) & 7), 0xBF8))
                continue;
            table[w] = i;
            // The first fit in the sorted order is the most specific one, so the search has to
            // stop here or a general row would overwrite it.
            break;
        }
    }
}

const DisasmTable& sharedDisasmTable()
{
    // The 65,536 words are classified once, on first use, and every core shares the result. It is
    // handed out as const, so lookups need no lock.
    static const std::unique_ptr<DisasmTable> table = [] {
        auto t = std::make_unique<DisasmTable>();
        buildDisasmTable(*t);
        return t;
    }();
    return *table;
}

} // namespace m68kdasm

uint32_t mc68000::disassemble(uint32_t address, std::string& out)
{
    using namespace m68kdasm;
    // The pc starts just past the opcode, so a formatter that reads nothing leaves a length of two
    // bytes.
    Decoder d{*this, address, address + 2, peek16(address), {}, {}};
    const int16_t index = sharedDisasmTable()[d.op];
    // An unclaimed word is shown as data and counts as two bytes, so a listing can carry on with
    // the next word.
    if (index < 0) {
        d.text = formatText("dc.w $%04x; ILLEGAL", d.op);
    } else {
        // The index is valid here because the table was built from this same list.
        const Entry& e = disasm_list()[static_cast<size_t>(index)];
        e.format(d, e);
    }
    // Valid only after the formatter has run: the length is whatever it consumed beyond the
    // opcode.
    const uint32_t n = d.pc - address;
    out = formatText("%08X  ", address);
    for (uint32_t i = 0; i < n; ++i)
        out += formatText("%02X", peek8(address + i));
    // Pads the hex dump to 22 characters so that the text lines up: two bytes give 4 digits and 18
    // spaces, ten bytes give 20 digits and 2 spaces. Longer instructions get no padding, which
    // also keeps the unsigned subtraction from wrapping.
    if (n <= 10)
        out.append(2 * (11 - n), ' ');
    out += " ";
    out += d.text;
    // Comes last, so a PC-relative target appears after the complete instruction, including its
    // model remark.
    out += d.comment;
    // The length in bytes; adding it to address gives the start of the next instruction.
    return n;
}
