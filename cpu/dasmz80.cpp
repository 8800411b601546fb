#include "cpu/dasmz80.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const kMain[256] = {
    "nop",       "ld bc,W",   "ld (bc),a", "inc bc",     "inc b",     "dec b",     "ld b,B",     "rlca",
    "ex af,af'", "add hl,bc", "ld a,(bc)", "dec bc",     "inc c",     "dec c",     "ld c,B",     "rrca",
    "djnz R",    "ld de,W",   "ld (de),a", "inc de",     "inc d",     "dec d",     "ld d,B",     "rla",
    "jr R",      "add hl,de", "ld a,(de)", "dec de",     "inc e",     "dec e",     "ld e,B",     "rra",
    "jr nz,R",   "ld hl,W",   "ld (W),hl", "inc hl",     "inc h",     "dec h",     "ld h,B",     "daa",
    "jr z,R",    "add hl,hl", "ld hl,(W)", "dec hl",     "inc l",     "dec l",     "ld l,B",     "cpl",
    "jr nc,R",   "ld sp,W",   "ld (W),a",  "inc sp",     "inc (hl)",  "dec (hl)",  "ld (hl),B",  "scf",
    "jr c,R",    "add hl,sp", "ld a,(W)",  "dec sp",     "inc a",     "dec a",     "ld a,B",     "ccf",
    "ld b,b",    "ld b,c",    "ld b,d",    "ld b,e",     "ld b,h",    "ld b,l",    "ld b,(hl)",  "ld b,a",
    "ld c,b",    "ld c,c",    "ld c,d",    "ld c,e",     "ld c,h",    "ld c,l",    "ld c,(hl)",  "ld c,a",
    "ld d,b",    "ld d,c",    "ld d,d",    "ld d,e",     "ld d,h",    "ld d,l",    "ld d,(hl)",  "ld d,a",
    "ld e,b",    "ld e,c",    "ld e,d",    "ld e,e",     "ld e,h",    "ld e,l",    "ld e,(hl)",  "ld e,a",
    "ld h,b",    "ld h,c",    "ld h,d",    "ld h,e",     "ld h,h",    "ld h,l",    "ld h,(hl)",  "ld h,a",
    "ld l,b",    "ld l,c",    "ld l,d",    "ld l,e",     "ld l,h",    "ld l,l",    "ld l,(hl)",  "ld l,a",
    "ld (hl),b", "ld (hl),c", "ld (hl),d", "ld (hl),e",  "ld (hl),h", "ld (hl),l", "halt",       "ld (hl),a",
    "ld a,b",    "ld a,c",    "ld a,d",    "ld a,e",     "ld a,h",    "ld a,l",    "ld a,(hl)",  "ld a,a",
    "add a,b",   "add a,c",   "add a,d",   "add a,e",    "add a,h",   "add a,l",   "add a,(hl)", "add a,a",
    "adc a,b",   "adc a,c",   "adc a,d",   "adc a,e",    "adc a,h",   "adc a,l",   "adc a,(hl)", "adc a,a",
    "sub b",     "sub c",     "sub d",     "sub e",      "sub h",     "sub l",     "sub (hl)",   "sub a",
    "sbc a,b",   "sbc a,c",   "sbc a,d",   "sbc a,e",    "sbc a,h",   "sbc a,l",   "sbc a,(hl)", "sbc a,a",
    "and b",     "and c",     "and d",     "and e",      "and h",     "and l",     "and (hl)",   "and a",
    "xor b",     "xor c",     "xor d",     "xor e",      "xor h",     "xor l",     "xor (hl)",   "xor a",
    "or b",      "or c",      "or d",      "or e",       "or h",      "or l",      "or (hl)",    "or a",
    "cp b",      "cp c",      "cp d",      "cp e",       "cp h",      "cp l",      "cp (hl)",    "cp a",
    "ret nz",    "pop bc",    "jp nz,W",   "jp W",       "call nz,W", "push bc",   "add a,B",    "rst 00h",
    "ret z",     "ret",       "jp z,W",    "cb",         "call z,W",  "call W",    "adc a,B",    "rst 08h",
    "ret nc",    "pop de",    "jp nc,W",   "out (B),a",  "call nc,W", "push de",   "sub B",      "rst 10h",
    "ret c",     "exx",       "jp c,W",    "in a,(B)",   "call c,W",  "dd",        "sbc a,B",    "rst 18h",
    "ret po",    "pop hl",    "jp po,W",   "ex (sp),hl", "call po,W", "push hl",   "and B",      "rst 20h",
    "ret pe",    "jp (hl)",   "jp pe,W",   "ex de,hl",   "call pe,W", "ed",        "xor B",      "rst 28h",
    "ret p",     "pop af",    "jp p,W",    "di",         "call p,W",  "push af",   "or B",       "rst 30h",
    "ret m",     "ld sp,hl",  "jp m,W",    "ei",         "call m,W",  "fd",        "cp B",       "rst 38h",
};

struct Entry {
    uint8_t op;
    const char* text;
};

constexpr Entry kEd[] = {
    {0x40, "in b,(c)"},  {0x41, "out (c),b"}, {0x42, "sbc hl,bc"}, {0x43, "ld (W),bc"}, {0x44, "neg"},
    {0x45, "retn"},      {0x46, "im 0"},      {0x47, "ld i,a"},    {0x48, "in c,(c)"},  {0x49, "out (c),c"},
    {0x4A, "adc hl,bc"}, {0x4B, "ld bc,(W)"}, {0x4D, "reti"},      {0x4F, "ld r,a"},    {0x50, "in d,(c)"},
    {0x51, "out (c),d"}, {0x52, "sbc hl,de"}, {0x53, "ld (W),de"}, {0x56, "im 1"},      {0x57, "ld a,i"},
    {0x58, "in e,(c)"},  {0x59, "out (c),e"}, {0x5A, "adc hl,de"}, {0x5B, "ld de,(W)"}, {0x5E, "im 2"},
    {0x5F, "ld a,r"},    {0x60, "in h,(c)"},  {0x61, "out (c),h"}, {0x62, "sbc hl,hl"}, {0x63, "ld (W),hl"},
    {0x67, "rrd"},       {0x68, "in l,(c)"},  {0x69, "out (c),l"}, {0x6A, "adc hl,hl"}, {0x6B, "ld hl,(W)"},
    {0x6F, "rld"},       {0x70, "in 0,(c)"},  {0x71, "out (c),0"}, {0x72, "sbc hl,sp"}, {0x73, "ld (W),sp"},
    {0x78, "in a,(c)"},  {0x79, "out (c),a"}, {0x7A, "adc hl,sp"}, {0x7B, "ld sp,(W)"}, {0xA0, "ldi"},
    {0xA1, "cpi"},       {0xA2, "ini"},       {0xA3, "outi"},      {0xA8, "ldd"},       {0xA9, "cpd"},
    {0xAA, "ind"},       {0xAB, "outd"},      {0xB0, "ldir"},      {0xB1, "cpir"},      {0xB2, "inir"},
    {0xB3, "otir"},      {0xB8, "lddr"},      {0xB9, "cpdr"},      {0xBA, "indr"},      {0xBB, "otdr"},
};

constexpr Entry kXy[] = {
    {0x09, "add I,bc"}, {0x19, "add I,de"},  {0x21, "ld I,W"},   {0x22, "ld (W),I"}, {0x23, "inc I"},
    {0x24, "inc Ih"},   {0x25, "dec Ih"},    {0x26, "ld Ih,B"},  {0x29, "add I,I"},  {0x2A, "ld I,(W)"},
    {0x2B, "dec I"},    {0x2C, "inc Il"},    {0x2D, "dec Il"},   {0x2E, "ld Il,B"},  {0x34, "inc X"},
    {0x35, "dec X"},    {0x36, "ld X,B"},    {0x39, "add I,sp"}, {0x44, "ld b,Ih"},  {0x45, "ld b,Il"},
    {0x46, "ld b,X"},   {0x4C, "ld c,Ih"},   {0x4D, "ld c,Il"},  {0x4E, "ld c,X"},   {0x54, "ld d,Ih"},
    {0x55, "ld d,Il"},  {0x56, "ld d,X"},    {0x5C, "ld e,Ih"},  {0x5D, "ld e,Il"},  {0x5E, "ld e,X"},
    {0x60, "ld Ih,b"},  {0x61, "ld Ih,c"},   {0x62, "ld Ih,d"},  {0x63, "ld Ih,e"},  {0x64, "ld Ih,Ih"},
    {0x65, "ld Ih,Il"}, {0x66, "ld h,X"},    {0x67, "ld Ih,a"},  {0x68, "ld Il,b"},  {0x69, "ld Il,c"},
    {0x6A, "ld Il,d"},  {0x6B, "ld Il,e"},   {0x6C, "ld Il,Ih"}, {0x6D, "ld Il,Il"}, {0x6E, "ld l,X"},
    {0x6F, "ld Il,a"},  {0x70, "ld X,b"},    {0x71, "ld X,c"},   {0x72, "ld X,d"},   {0x73, "ld X,e"},
    {0x74, "ld X,h"},   {0x75, "ld X,l"},    {0x77, "ld X,a"},   {0x7C, "ld a,Ih"},  {0x7D, "ld a,Il"},
    {0x7E, "ld a,X"},   {0x84, "add a,Ih"},  {0x85, "add a,Il"}, {0x86, "add a,X"},  {0x8C, "adc a,Ih"},
    {0x8D, "adc a,Il"}, {0x8E, "adc a,X"},   {0x94, "sub Ih"},   {0x95, "sub Il"},   {0x96, "sub X"},
    {0x9C, "sbc a,Ih"}, {0x9D, "sbc a,Il"},  {0x9E, "sbc a,X"},  {0xA4, "and Ih"},   {0xA5, "and Il"},
    {0xA6, "and X"},    {0xAC, "xor Ih"},    {0xAD, "xor Il"},   {0xAE, "xor X"},    {0xB4, "or Ih"},
    {0xB5, "or Il"},    {0xB6, "or X"},      {0xBC, "cp Ih"},    {0xBD, "cp Il"},    {0xBE, "cp X"},
    {0xE1, "pop I"},    {0xE3, "ex (sp),I"}, {0xE5, "push I"},   {0xE9, "jp (I)"},   {0xF9, "ld sp,I"},
};

const char* const kRot[8] = {"rlc", "rrc", "rl", "rr", "sla", "sra", "sll", "srl"};
const char* const kBitOp[4] = {"", "bit", "res", "set"};
const char* const kOperand[8] = {"b", "c", "d", "e", "h", "l", "(hl)", "a"};

// The CB and DD CB templates follow from the opcode fields; they are built once.
struct Tables {
    std::string cb[256];
    std::string xycb[256];
    const char* ed[256] = {};
    const char* xy[256] = {};
    Tables()
    {
        for (int op = 0; op < 256; ++op) {
            int y = (op >> 3) & 7, z = op & 7;
            std::string opnd = kOperand[z];
            if (op < 0x40)
                cb[op] = std::string(kRot[y]) + " " + opnd;
            else
                cb[op] = std::string(kBitOp[op >> 6]) + " " + std::to_string(y) + "," + opnd;
            if (z == 6)
                xycb[op] = op < 0x40 ? std::string(kRot[y]) + " Y"
                                     : std::string(kBitOp[op >> 6]) + " " + std::to_string(y) + ",Y";
        }
        for (const auto& e : kEd)
            ed[e.op] = e.text;
        for (const auto& e : kXy)
            xy[e.op] = e.text;
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

void indexed(std::string& out, const char* name, uint8_t d)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "(%s%c$%02x)", name, d & 0x80 ? '-' : '+', d & 0x80 ? 256 - d : d);
    out += buf;
}

} // namespace

int z80Disassemble(const uint8_t* bytes, char* text, uint16_t address)
{
    const Tables& t = tables();
    const char* tmpl = nullptr;
    const char* index = "";
    int n = 1;
    uint8_t op0 = bytes[0];
    if (op0 == 0xCB) {
        tmpl = t.cb[bytes[1]].c_str();
        n = 2;
    } else if (op0 == 0xED) {
        tmpl = t.ed[bytes[1]];
        n = 2;
        if (!tmpl) {
            std::snprintf(text, 64, "db     $ed,$%02x", bytes[1]);
            return 2;
        }
    } else if (op0 == 0xDD || op0 == 0xFD) {
        index = op0 == 0xDD ? "ix" : "iy";
        if (bytes[1] == 0xCB) {
            const std::string& s = t.xycb[bytes[3]];
            if (s.empty()) {
                std::snprintf(text, 64, "db     $%02x,$cb,$%02x", op0, bytes[2]);
                return 2;
            }
            tmpl = s.c_str();
            n = 4;
        } else {
            tmpl = t.xy[bytes[1]];
            n = 2;
            if (!tmpl) {
                std::snprintf(text, 64, "db     $%02x", op0);
                return 1;
            }
        }
    } else {
        tmpl = kMain[op0];
    }

    std::string m;
    char buf[16];
    for (const char* p = tmpl; *p; ++p) {
        switch (*p) {
        case ' ': m.append(m.size() < 6 ? 7 - m.size() : 1, ' '); break;
        case 'B':
            std::snprintf(buf, sizeof buf, "$%02x", bytes[n++]);
            m += buf;
            break;
        case 'W':
            std::snprintf(buf, sizeof buf, "$%04x", bytes[n] | (bytes[n + 1] << 8));
            n += 2;
            m += buf;
            break;
        case 'R': {
            int target = (address + 2 + static_cast<int8_t>(bytes[n++])) & 0xFFFF;
            std::snprintf(buf, sizeof buf, "$%04x", target);
            m += buf;
            break;
        }
        case 'I': m += index; break;
        case 'X': indexed(m, index, bytes[n++]); break;
        case 'Y': indexed(m, index, bytes[2]); break;
        default: m += *p; break;
        }
    }

    std::string line;
    std::snprintf(buf, sizeof buf, "%04x: ", address);
    line += buf;
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02x ", bytes[i]);
        line += buf;
    }
    line.append(static_cast<size_t>(6 - n) * 3, ' ');
    line += m;
    std::snprintf(text, 64, "%s", line.c_str());
    return n;
}
