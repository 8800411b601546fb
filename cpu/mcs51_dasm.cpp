// The MCS-51 disassembler: one line per instruction, naming RAM registers, SFRs and bits after
// the core's variant.
#include "cpu/mcs51.h"

#include <cstdio>

namespace {

// Turns the program bytes at an address into one listing line: the address, the raw bytes and the
// instruction text. The opcode picks a printf format from a table, and a chain of opcode tests
// reads the operand bytes, fills in the format and sets the length. Direct and bit addresses
// become names through a lookup array in the core object, built on the first call from the symbol
// table and the variant bits. That array and the small text buffers belong to the core, so two
// calls on one core must not overlap.
struct Symbol {
    // Zero puts the name in for every variant. Otherwise one bit shared with `features` is enough;
    // the whole mask need not match.
    uint8_t mask;
    // Below 0x100 this is a direct address; bit addresses are stored with 0x100 added. So 0x88 is
    // the register tcon, while 0x188 is bit address 0x88, its bit 0, it0.
    uint16_t address;
    const char* name;
};

constexpr Symbol kSymbols[] = {
    // mask 0: register banks and the base SFRs
    {0, 0x00, "rb0r0"},
    {0, 0x01, "rb0r1"},
    {0, 0x02, "rb0r2"},
    {0, 0x03, "rb0r3"},
    {0, 0x04, "rb0r4"},
    {0, 0x05, "rb0r5"},
    {0, 0x06, "rb0r6"},
    {0, 0x07, "rb0r7"},
    {0, 0x08, "rb1r0"},
    {0, 0x09, "rb1r1"},
    {0, 0x0A, "rb1r2"},
    {0, 0x0B, "rb1r3"},
    {0, 0x0C, "rb1r4"},
    {0, 0x0D, "rb1r5"},
    {0, 0x0E, "rb1r6"},
    {0, 0x0F, "rb1r7"},
    {0, 0x10, "rb2r0"},
    {0, 0x11, "rb2r1"},
    {0, 0x12, "rb2r2"},
    {0, 0x13, "rb2r3"},
    {0, 0x14, "rb2r4"},
    {0, 0x15, "rb2r5"},
    {0, 0x16, "rb2r6"},
    {0, 0x17, "rb2r7"},
    {0, 0x18, "rb3r0"},
    {0, 0x19, "rb3r1"},
    {0, 0x1A, "rb3r2"},
    {0, 0x1B, "rb3r3"},
    {0, 0x1C, "rb3r4"},
    {0, 0x1D, "rb3r5"},
    {0, 0x1E, "rb3r6"},
    {0, 0x1F, "rb3r7"},
    {0, 0x80, "p0"},
    {0, 0x81, "sp"},
    {0, 0x82, "dpl"},
    {0, 0x83, "dph"},
    {0, 0x87, "pcon"},
    {0, 0x88, "tcon"},
    {0, 0x89, "tmod"},
    {0, 0x8A, "tl0"},
    {0, 0x8B, "tl1"},
    {0, 0x8C, "th0"},
    {0, 0x8D, "th1"},
    {0, 0x90, "p1"},
    {0, 0x98, "scon"},
    {0, 0x99, "sbuf"},
    {0, 0xA0, "p2"},
    {0, 0xA8, "ie"},
    {0, 0xB0, "p3"},
    {0, 0xB8, "ip"},
    {0, 0xD0, "psw"},
    {0, 0xE0, "acc"},
    {0, 0xF0, "b"},
    // mask 0x01: timer 2
    {0x01, 0xC8, "t2con"},
    {0x01, 0xCA, "rcap2l"},
    {0x01, 0xCB, "rcap2h"},
    {0x01, 0xCC, "tl2"},
    {0x01, 0xCD, "th2"},
    // mask 0x04: extended priority
    {0x04, 0xB7, "iph"},
    {0x04, 0xA9, "saddr"},
    {0x04, 0xB9, "saden"},
    // mask 0x08
    {0x08, 0x8E, "pwcm"},
    {0x08, 0x8F, "pwmp"},
    {0x08, 0xC1, "crcr"},
    {0x08, 0xC2, "crcl"},
    {0x08, 0xC3, "crch"},
    {0x08, 0xC6, "mcon"},
    {0x08, 0xC7, "ta"},
    {0x08, 0xCF, "rnr"},
    {0x08, 0xD8, "rpctl"},
    {0x08, 0xD9, "rps"},
    {0x08, 0x98, "i2con"},
    {0x08, 0x99, "i2dat"},
    {0x08, 0xD8, "i2cfg"},
    {0x08, 0xF8, "i2sta"},
    // mask 0x16: the DS80C320-style set
    {0x16, 0xD8, "wdcon"},
    {0x16, 0x8E, "ckcon"},
    {0x16, 0xC0, "scon1"},
    {0x16, 0xC1, "sbuf1"},
    {0x16, 0xE8, "eie"},
    {0x16, 0x91, "exif"},
    {0x16, 0x86, "dps"},
    {0x16, 0xF8, "eip"},
    {0x16, 0xC7, "ta"},
    {0x16, 0x84, "dpl1"},
    {0x16, 0x85, "dph1"},
    // bits
    {0, 0x188, "it0"},
    {0, 0x189, "ie0"},
    {0, 0x18A, "it1"},
    {0, 0x18B, "ie1"},
    {0, 0x18C, "tr0"},
    {0, 0x18D, "tf0"},
    {0, 0x18E, "tr1"},
    {0, 0x18F, "tf1"},
    {0, 0x198, "ri"},
    {0, 0x199, "ti"},
    {0, 0x19A, "rb8"},
    {0, 0x19B, "tb8"},
    {0, 0x19C, "ren"},
    {0, 0x19D, "sm2"},
    {0, 0x19E, "sm1"},
    {0, 0x19F, "sm0"},
    {0x08, 0x198, "xstp"},
    {0x08, 0x199, "xstr"},
    {0x08, 0x19A, "cstp"},
    {0x08, 0x19B, "cstr"},
    {0x08, 0x19C, "carl"},
    {0x08, 0x19D, "cdr"},
    {0x08, 0x19E, "idle"},
    {0x08, 0x19F, "cxa"},
    {0, 0x1A8, "ex0"},
    {0, 0x1A9, "et0"},
    {0, 0x1AA, "ex1"},
    {0, 0x1AB, "et1"},
    {0, 0x1AC, "es"},
    {0, 0x1AD, "ie.5"},
    {0, 0x1AE, "ie.6"},
    {0, 0x1AF, "ea"},
    {0x16, 0x1AC, "es0"},
    {0x16, 0x1AD, "et2"},
    {0x16, 0x1AE, "es1"},
    {0x08, 0x1AC, "ei2"},
    {0x01, 0x1AD, "et2"},
    {0, 0x1B0, "rxd"},
    {0, 0x1B1, "txd"},
    {0, 0x1B2, "int0"},
    {0, 0x1B3, "int1"},
    {0, 0x1B4, "t0"},
    {0, 0x1B5, "t1"},
    {0, 0x1B6, "wr"},
    {0, 0x1B7, "rd"},
    {0, 0x1B8, "px0"},
    {0, 0x1B9, "pt0"},
    {0, 0x1BA, "px1"},
    {0, 0x1BB, "pt1"},
    {0, 0x1BC, "ps"},
    {0, 0x1BD, "ip.5"},
    {0, 0x1BE, "ip.6"},
    {0, 0x1BF, "ip.7"},
    {0x01, 0x1BD, "pt2"},
    {0x08, 0x1BC, "pi2"},
    {0x01, 0x1C8, "cprl2"},
    {0x01, 0x1C9, "ct2"},
    {0x01, 0x1CA, "tr2"},
    {0x01, 0x1CB, "exen2"},
    {0x01, 0x1CC, "tclk"},
    {0x01, 0x1CD, "rclk"},
    {0x01, 0x1CE, "exf2"},
    {0x01, 0x1CF, "tf2"},
    {0, 0x1D0, "p"},
    {0, 0x1D1, "psw.1"},
    {0, 0x1D2, "ov"},
    {0, 0x1D3, "rs0"},
    {0, 0x1D4, "rs1"},
    {0, 0x1D5, "f0"},
    {0, 0x1D6, "ac"},
    {0, 0x1D7, "cy"},
    {0x08, 0x1D8, "rg0"},
    {0x08, 0x1D9, "rpc"},
    {0x08, 0x1DA, "dma"},
    {0x08, 0x1DB, "ibi"},
    {0x08, 0x1DC, "ae"},
    {0x08, 0x1DD, "exbs"},
    {0x08, 0x1DE, "d8.6"},
    {0x08, 0x1DF, "rnr"},
    {0x08, 0x1D8, "ct0"},
    {0x08, 0x1D9, "ct1"},
    {0x08, 0x1DA, "i2cfg.2"},
    {0x08, 0x1DB, "i2cfg.3"},
    {0x08, 0x1DC, "tirun"},
    {0x08, 0x1DD, "clrti"},
    {0x08, 0x1DE, "masterq"},
    {0x08, 0x1DF, "slaven"},
    {0x08, 0x1F8, "xstp"},
    {0x08, 0x1F9, "xstr"},
    {0x08, 0x1FA, "makstp"},
    {0x08, 0x1FB, "makstr"},
    {0x08, 0x1FC, "xactv"},
    {0x08, 0x1FD, "xdata"},
    {0x08, 0x1FE, "idle"},
    {0x08, 0x1FF, "i2sta.7"},
};
// Adding or removing a table entry means changing this count too, so a line lost by accident stops
// the build.
static_assert(sizeof(kSymbols) / sizeof(kSymbols[0]) == 181);

// Text formats by opcode; the x6/x7 and x8-xF columns share one entry each.
constexpr const char* kFormats[16][8] = {
    {"nop", "ajmp  $%04X", "ljmp  $%04X", "rr    a", "inc   a", "inc   %s", "inc   @r%d", "inc   r%d"},
    {"jbc   %s,$%04X", "acall $%04X", "lcall $%04X", "rrc   a", "dec   a", "dec   %s", "dec   @r%d",
     "dec   r%d"},
    {"jb    %s,$%04X", "ajmp  $%04X", "ret", "rl    a", "add   a,#$%02X", "add   a,%s", "add   a,@r%d",
     "add   a,r%d"},
    {"jnb   %s,$%04X", "acall $%04X", "reti", "rlc   a", "addc  a,#$%02X", "addc  a,%s", "addc  a,@r%d",
     "addc  a,r%d"},
    {"jc    $%04X", "ajmp  $%04X", "orl   %s,a", "orl   %s,#$%02X", "orl   a,#$%02X", "orl   a,%s",
     "orl   a,@r%d", "orl   a,r%d"},
    {"jnc   $%04X", "acall $%04X", "anl   %s,a", "anl   %s,#$%02X", "anl   a,#$%02X", "anl   a,%s",
     "anl   a,@r%d", "anl   a,r%d"},
    {"jz    $%04X", "ajmp  $%04X", "xrl   %s,a", "xrl   %s,#$%02X", "xrl   a,#$%02X", "xrl   a,%s",
     "xrl   a,@r%d", "xrl   a,r%d"},
    {"jnz   $%04X", "acall $%04X", "orl   c,%s", "jmp   @a+dptr", "mov   a,#$%02X", "mov   %s,#$%02X",
     "mov   @r%d,#$%02X", "mov   r%d,#$%02X"},
    {"sjmp  $%04X", "ajmp  $%04X", "anl   c,%s", "movc  a,@a+pc", "div   ab", "mov   %s,%s", "mov   %s,@r%d",
     "mov   %s,r%d"},
    {"mov   dptr,#$%04X", "acall $%04X", "mov   %s,c", "movc  a,@a+dptr", "subb  a,#$%02X", "subb  a,%s",
     "subb  a,@r%d", "subb  a,r%d"},
    {"orl   c,/%s", "ajmp  $%04X", "mov   c,%s", "inc   dptr", "mul   ab", "ill/rsv", "mov   @r%d,%s",
     "mov   r%d,%s"},
    {"anl   c,/%s", "acall $%04X", "cpl   %s", "cpl   c", "cjne  a,#$%02X,$%04X", "cjne  a,%s,$%04X",
     "cjne  @r%d,#$%02X,$%04X", "cjne  r%d,#$%02X,$%04X"},
    {"push  %s", "ajmp  $%04X", "clr   %s", "clr   c", "swap  a", "xch   a,%s", "xch   a,@r%d",
     "xch   a,r%d"},
    {"pop   %s", "acall $%04X", "setb  %s", "setb  c", "da   a", "djnz  %s,$%04X", "xchd  a,@r%d",
     "djnz  r%d,$%04X"},
    {"movx  a,@dptr", "ajmp  $%04X", "movx  a,@r%d", "movx  a,@r%d", "clr   a", "mov   a,%s", "mov   a,@r%d",
     "mov   a,r%d"},
    {"movx  @dptr,a", "acall $%04X", "movx  @r%d,a", "movx  @r%d,a", "cpl   a", "mov   %s,a", "mov   @r%d,a",
     "mov   r%d,a"},
};

} // namespace

// Fills the lookup array with pointers to the table's string literals, which need no freeing.
// Addresses without an entry stay null, and directName and bitName rely on that to fall back to a
// number.
void Z20Mcs51::buildNames()
{
    names.fill(nullptr);
    for (const Symbol& s : kSymbols) {
        if (s.mask == 0)
            names[s.address] = s.name;
    }
    // Variant names go in after all base names, so they replace them wherever they stand in the
    // table: with feature bit 0x01, bit address 0xAD changes from ie.5 to et2. Among the matching
    // variant entries for one address, the last in the table wins.
    for (const Symbol& s : kSymbols) {
        if (s.mask != 0 && (s.mask & features))
            names[s.address] = s.name;
    }
    // The names are now fixed for the `features` value seen here. A later change of `features`
    // shows in the text only if this flag is cleared again.
    namesBuilt = true;
}

// Returns the table name, or the address in hex from a ring of four buffers. A hex result
// therefore stays intact until four more unnamed addresses have been formatted, which lets one
// instruction print two of them.
const char* Z20Mcs51::directName(uint8_t a)
{
    if (names[a])
        return names[a];
    char* buf = nameBuf[nameIdx++ & 3];
    std::snprintf(buf, 32, "$%02X", a);
    return buf;
}

// Tries the forms from most to least specific: RAM bit, named bit, bit of a named register, plain
// number. All formatted results share one buffer, so a second call may overwrite the first; that
// suffices because an instruction has at most one bit operand.
const char* Z20Mcs51::bitName(uint8_t b)
{
    if (b < 0x80) {
        // Bit addresses 0x00-0x7F cover the RAM bytes 0x20-0x2F, eight bits to a byte. Bit 0x4B is
        // in byte 0x20 + 9, at position 3, and gives "$29.3".
        std::snprintf(bitBuf, sizeof bitBuf, "$%02X.%d", 0x20 + b / 8, b & 7);
    } else if (names[0x100 + b]) {
        return names[0x100 + b];
    } else if (names[b & 0xF8]) {
        // From 0x80 up, the bit address with its low three bits cleared is the address of the
        // register that holds it. 0xE3 has no name of its own, so it becomes "acc.3" through 0xE0.
        std::snprintf(bitBuf, sizeof bitBuf, "%s.%d", names[b & 0xF8], b & 7);
    } else {
        std::snprintf(bitBuf, sizeof bitBuf, "$%02X.%d", b & 0xF8, b & 7);
    }
    return bitBuf;
}

// Reads through readCode rather than fetch, so pc does not move. A caller can list straight on by
// adding the returned length to the address.
int Z20Mcs51::disassemble(uint16_t address, std::string& text)
{
    if (!namesBuilt)
        buildNames();
    const uint8_t op = readCode(address);
    const int hi = op >> 4, lo = op & 0x0F;
    // Low digits 0-5 have their own columns, 6 and 7 share column 6 and 8-F share column 7. Opcode
    // 0xB7 thus uses row 11, column 6, and the register number is filled in later.
    const int col = lo < 6 ? lo : (lo < 8 ? 6 : 7);
    const char* fmt = kFormats[hi][col];
    // The cast wraps an instruction that starts at the top of memory round to address 0.
    auto byte = [&](int i) { return readCode(static_cast<uint16_t>(address + i)); };
    // Branches count from the end of the instruction, so len must be its full length, and the
    // displacement is signed. Bytes 80 F1 at 0x0012 give 0x0014 - 15 = 0x0005.
    auto rel = [&](int len, uint8_t d) {
        return static_cast<unsigned>((address + len + static_cast<int8_t>(d)) & 0xFFFF);
    };
    const int ri = op & 1, rn = op & 7;
    // Opcodes whose first operand byte is a bit address. The three-byte ones, 0x10, 0x20 and 0x30,
    // are taken by an earlier branch, so the test further down sees just the two-byte ones.
    const bool bitForm = op == 0x10 || op == 0x20 || op == 0x30 || op == 0x72 || op == 0xA0 || op == 0x82 ||
                         op == 0xB0 || op == 0xA2 || op == 0x92 || op == 0xB2 || op == 0xC2 || op == 0xD2;
    // The format is chosen at run time, so the compiler cannot check the calls below: every branch
    // must pass arguments that match its table entries in number, type and order.
    char body[64];
    int len = 1;
    if (lo == 1) { // AJMP/ACALL
        // The target keeps the top five bits of the next instruction's address, takes three bits
        // from the opcode and eight from the operand. Opcode 0x71 with operand 0x56 at 0x1234
        // gives 0x1000 | 0x300 | 0x56 = 0x1356. Adding 2 first matters at a 2 KiB edge: from
        // 0x17FE the block is 0x1800.
        unsigned target = ((address + 2) & 0xF800) | ((op & 0xE0) << 3) | byte(1);
        std::snprintf(body, sizeof body, fmt, target);
        len = 2;
    } else if (op == 0x02 || op == 0x12 || op == 0x90) {
        // The high byte comes first in program memory.
        std::snprintf(body, sizeof body, fmt, static_cast<unsigned>(byte(1) << 8 | byte(2)));
        len = 3;
    } else if (op == 0x10 || op == 0x20 || op == 0x30) {
        std::snprintf(body, sizeof body, fmt, bitName(byte(1)), rel(3, byte(2)));
        len = 3;
    } else if (op == 0x40 || op == 0x50 || op == 0x60 || op == 0x70 || op == 0x80) {
        std::snprintf(body, sizeof body, fmt, rel(2, byte(1)));
        len = 2;
    } else if (bitForm) {
        std::snprintf(body, sizeof body, fmt, bitName(byte(1)));
        len = 2;
    } else if (op == 0x85) {
        // The source address is encoded before the destination, but the text puts the destination
        // first: 85 30 40 reads "mov   $40,$30".
        const char* src = directName(byte(1));
        const char* dst = directName(byte(2));
        std::snprintf(body, sizeof body, fmt, dst, src);
        len = 3;
    } else if (op == 0xB4) {
        std::snprintf(body, sizeof body, fmt, byte(1), rel(3, byte(2)));
        len = 3;
    } else if (op == 0xB5) {
        std::snprintf(body, sizeof body, fmt, directName(byte(1)), rel(3, byte(2)));
        len = 3;
    } else if (op == 0xB6 || op == 0xB7) {
        std::snprintf(body, sizeof body, fmt, ri, byte(1), rel(3, byte(2)));
        len = 3;
    } else if (hi == 0xB && lo >= 8) {
        std::snprintf(body, sizeof body, fmt, rn, byte(1), rel(3, byte(2)));
        len = 3;
    } else if (op == 0xD5) {
        std::snprintf(body, sizeof body, fmt, directName(byte(1)), rel(3, byte(2)));
        len = 3;
    } else if (hi == 0xD && lo >= 8) {
        // The register form of djnz has no address byte, so it is one byte shorter than 0xD5 and
        // its branch counts from address + 2.
        std::snprintf(body, sizeof body, fmt, rn, rel(2, byte(1)));
        len = 2;
    } else if (op == 0x43 || op == 0x53 || op == 0x63 || op == 0x75) {
        std::snprintf(body, sizeof body, fmt, directName(byte(1)), byte(2));
        len = 3;
    } else if (lo == 4 && (hi == 2 || hi == 3 || hi == 4 || hi == 5 || hi == 6 || hi == 7 || hi == 9)) {
        std::snprintf(body, sizeof body, fmt, byte(1));
        len = 2;
    } else if ((lo == 5 && op != 0xA5) || op == 0x42 || op == 0x52 || op == 0x62 || op == 0xC0 ||
               op == 0xD0) {
        // Column 5 is safe to treat as a two-byte group here because its three-byte members, 0x75,
        // 0x85, 0xB5 and 0xD5, matched above. Moving this test up would cut them short.
        std::snprintf(body, sizeof body, fmt, directName(byte(1)));
        len = 2;
    } else if (op == 0x86 || op == 0x87) {
        std::snprintf(body, sizeof body, fmt, directName(byte(1)), ri);
        len = 2;
    } else if (hi == 0x8 && lo >= 8) {
        std::snprintf(body, sizeof body, fmt, directName(byte(1)), rn);
        len = 2;
    } else if (op == 0xA6 || op == 0xA7) {
        std::snprintf(body, sizeof body, fmt, ri, directName(byte(1)));
        len = 2;
    } else if (hi == 0xA && lo >= 8) {
        std::snprintf(body, sizeof body, fmt, rn, directName(byte(1)));
        len = 2;
    } else if (op == 0x76 || op == 0x77) {
        std::snprintf(body, sizeof body, fmt, ri, byte(1));
        len = 2;
    } else if (hi == 0x7 && lo >= 8) {
        std::snprintf(body, sizeof body, fmt, rn, byte(1));
        len = 2;
    } else if (lo == 6 || lo == 7 || ((hi == 0xE || hi == 0xF) && (lo == 2 || lo == 3))) {
        // What is left of the @r0/@r1 forms has no operand byte. The movx opcodes at low digits 2
        // and 3 join them, as there too the lowest opcode bit is the register number.
        std::snprintf(body, sizeof body, fmt, ri);
    } else if (lo >= 8) {
        std::snprintf(body, sizeof body, fmt, rn);
    } else {
        // These texts take no operands and are copied as they stand. The reserved opcode 0xA5 also
        // ends here, with length 1.
        std::snprintf(body, sizeof body, "%s", fmt);
    }
    char line[128];
    // The prefix takes 10 characters and the five byte slots 15, so the instruction text starts at
    // the same column for every length. With at most 63 characters of body the line fits its 128
    // bytes, which keeps n inside the buffer.
    int n = std::snprintf(line, sizeof line, "%08X  ", address);
    // Reads the bytes a second time, so readCode is called more than once for the same address in
    // one listing line.
    for (int i = 0; i < len; ++i)
        n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%02x ", byte(i));
    for (int i = len; i < 5; ++i)
        n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "   ");
    std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%s", body);
    text = line;
    return len;
}
