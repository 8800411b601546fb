// Register tables of the processor cores and the core's register services.
#include "debugger/core/registers.h"

#include <cstdio>
#include <string>

#include "cpu/m68000.h"
#include "cpu/mc6800.h"
#include "cpu/mc6809.h"
#include "cpu/mcs51.h"
#include "cpu/z180.h"
#include "cpu/z80.h"
#include "debugger/core/state.h"

namespace debugger {

int registerCount(int slot)
{
    const Slot* s = validSlot(slot);
    return s ? static_cast<int>(s->target.registers.size()) : 0;
}

const RegisterInfo* registerTable(int slot)
{
    const Slot* s = validSlot(slot);
    return s && !s->target.registers.empty() ? s->target.registers.data() : nullptr;
}

uint32_t getRegister(int slot, int index)
{
    const Slot* s = validSlot(slot);
    if (!s || !s->target.getRegister || index < 0 || index >= static_cast<int>(s->target.registers.size()))
        return 0;
    return s->target.getRegister(index);
}

void setRegister(int slot, int index, uint32_t value)
{
    const Slot* s = validSlot(slot);
    if (!s || !s->target.setRegister || index < 0 || index >= static_cast<int>(s->target.registers.size()))
        return;
    if (s->target.registers[static_cast<size_t>(index)].writable)
        s->target.setRegister(index, value);
}

const char* roleName(int kind)
{
    switch (kind) {
    case 8:
    case 46: return "DotMatrix CPU";
    case 11:
    case 101:
    case 102: return "Video CPU";
    case 21: return "Slave CPU";
    case 30: return "Display CPU";
    case 32: return "Plasma CPU";
    case 35: return "Sound CPU";
    case 43:
    case 100: return "Reel CPU";
    default: return "Main CPU";
    }
}

bool cpuInfo(int slot, CpuInfo* out)
{
    const Slot* s = validSlot(slot);
    if (!s)
        return false;
    if (out) {
        out->kind = s->target.kind;
        out->role = roleName(s->target.kind);
    }
    return true;
}

namespace {

// A trace format of up to eight captured values, in the order of traceRegisters.
std::function<void(const uint32_t*, std::string&)> printfTrace(const char* format)
{
    return [format](const uint32_t* v, std::string& text) {
        char buf[160];
        std::snprintf(buf, sizeof buf, format, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        text += buf;
    };
}

void clearTable(DebugTarget& t)
{
    t.registers.clear();
    t.getRegister = nullptr;
    t.setRegister = nullptr;
    t.traceRegisters.clear();
    t.formatTrace = nullptr;
}

} // namespace

// ---- 6800 family

void m6800Registers(DebugTarget& t, mc6800* cpu, bool writable, bool flagsWritable, bool maskFlags)
{
    clearTable(t);
    t.registers = {{"M6800_PC", 4, false, writable},
                   {"M6800_A", 2, false, writable},
                   {"M6800_B", 2, false, writable},
                   {"M6800_D", 4, false, writable},
                   {"M6800_X", 4, false, writable},
                   {"M6800_S", 4, false, writable},
                   {"M6800_flags", 8, true, writable && flagsWritable}};
    t.getRegister = [cpu, maskFlags](int i) -> uint32_t {
        auto& r = cpu->regs;
        switch (i) {
        case 0: return r.pc & 0xFFFF;
        case 1: return cpu->a();
        case 2: return cpu->b();
        case 3: return r.d & 0xFFFF;
        case 4: return r.x & 0xFFFF;
        case 5: return r.s & 0xFFFF;
        case 6: return maskFlags ? r.cc & 0x3Fu : r.cc;
        default: return 0;
        }
    };
    t.setRegister = [cpu](int i, uint32_t v) {
        auto& r = cpu->regs;
        switch (i) {
        case 0: r.pc = v & 0xFFFF; break;
        case 1: cpu->setA(static_cast<uint8_t>(v)); break;
        case 2: cpu->setB(static_cast<uint8_t>(v)); break;
        case 3: r.d = v & 0xFFFF; break;
        case 4: r.x = v & 0xFFFF; break;
        case 5: r.s = v & 0xFFFF; break;
        case 6: r.cc = static_cast<uint8_t>(v); break;
        default: break;
        }
    };
    t.traceRegisters = {1, 2, 4, 5, 6};
    t.formatTrace = printfTrace("   %02X %02X %04X %04X %02X");
}

void m6800RegistersPlain(DebugTarget& t, mc6800* cpu, bool writable)
{
    m6800Registers(t, cpu, writable, true, false);
    t.traceRegisters = {1, 2, 4, 5};
    t.formatTrace = printfTrace("   %02x %02x %04X %04X");
}

// ---- 6809

void m6809Registers(DebugTarget& t, mc6809* cpu, bool writable, std::function<int()> latch,
                    std::function<void(int)> setLatch)
{
    clearTable(t);
    t.registers = {{"M6809_PC", 4, false, writable}, {"M6809_A", 2, false, writable},
                   {"M6809_B", 2, false, writable},  {"M6809_DP", 2, false, false},
                   {"M6809_D", 4, false, writable},  {"M6809_X", 4, false, writable},
                   {"M6809_U", 4, false, writable},  {"M6809_Y", 4, false, writable},
                   {"M6809_S", 4, false, writable},  {"M6809_flags", 8, true, writable}};
    if (latch)
        t.registers.push_back({"Pagelatch", 2, false, writable && static_cast<bool>(setLatch)});
    t.getRegister = [cpu, latch](int i) -> uint32_t {
        switch (i) {
        case 0: return cpu->pc & 0xFFFF;
        case 1: return cpu->a();
        case 2: return cpu->b();
        case 3: return cpu->dp & 0xFF;
        case 4: return cpu->dd & 0xFFFF;
        case 5: return cpu->x & 0xFFFF;
        case 6: return cpu->u & 0xFFFF;
        case 7: return cpu->y & 0xFFFF;
        case 8: return cpu->s & 0xFFFF;
        case 9: return cpu->cc;
        case 10: return latch ? static_cast<uint32_t>(latch()) & 0xFF : 0;
        default: return 0;
        }
    };
    t.setRegister = [cpu, setLatch](int i, uint32_t v) {
        switch (i) {
        case 0: cpu->pc = v & 0xFFFF; break;
        case 1: cpu->setA(static_cast<uint8_t>(v)); break;
        case 2: cpu->setB(static_cast<uint8_t>(v)); break;
        case 3: cpu->dp = v & 0xFF; break;
        case 4: cpu->dd = v & 0xFFFF; break;
        case 5: cpu->x = v & 0xFFFF; break;
        case 6: cpu->u = v & 0xFFFF; break;
        case 7: cpu->y = v & 0xFFFF; break;
        case 8: cpu->s = v & 0xFFFF; break;
        case 9: cpu->cc = static_cast<uint8_t>(v); break;
        case 10:
            if (setLatch)
                setLatch(static_cast<int>(v & 0xFF));
            break;
        default: break;
        }
    };
    t.traceRegisters = {1, 2, 5, 7, 6, 8, 9};
    t.formatTrace = printfTrace("   %02x %02x %04x %04x %04X %04X %02X");
}

// ---- 68000 family

namespace {

// The names of one model, made once and kept for the process's life, since the table entries
// point into them.
const std::vector<std::string>& m68kNames(int model)
{
    static const char* const kModels[] = {"M68000", "M68340", "MCF5206e"};
    static const char* const kRegs[] = {"PC", "D0",  "D1",  "D2",  "D3",  "D4",  "D5",  "D6",
                                        "D7", "A0",  "A1",  "A2",  "A3",  "A4",  "A5",  "A6",
                                        "A7", "SCR", "CCR", "SFC", "DFC", "USP", "VBR", "MBAR"};
    static std::vector<std::string> names[3];
    std::vector<std::string>& n = names[model];
    if (n.empty())
        for (const char* r : kRegs)
            n.push_back(std::string(kModels[model]) + r);
    return n;
}

enum M68kEntry : int { kPc = 0, kSr = 17, kCcr = 18, kSfc = 19, kDfc = 20, kUsp = 21, kVbr = 22, kMbar = 23 };

} // namespace

void m68kRegisters(DebugTarget& t, mc68000* cpu, int model, bool writable, std::function<uint32_t()> mbar)
{
    clearTable(t);
    if (model < kM68000 || model > kMCF5206e)
        model = kM68000;
    const auto& names = m68kNames(model);
    // Which register each table entry stands for, by its position in the names list.
    std::vector<int> which;
    for (int i = 0; i <= kDfc; ++i)
        which.push_back(i);
    if (model != kMCF5206e)
        which.push_back(kUsp);
    if (model != kM68000)
        which.push_back(kVbr);
    if (model == kM68340 && mbar)
        which.push_back(kMbar);
    for (int w : which) {
        RegisterInfo info;
        info.name = names[static_cast<size_t>(w)].c_str();
        info.digits = w == kSr ? 4 : w == kCcr ? 8 : (w == kSfc || w == kDfc) ? 2 : 8;
        info.binary = w == kCcr;
        info.writable = writable && w <= 16;
        t.registers.push_back(info);
    }
    t.getRegister = [cpu, which, mbar](int i) -> uint32_t {
        if (i < 0 || i >= static_cast<int>(which.size()))
            return 0;
        const auto& r = cpu->m68k_cpu;
        const int w = which[static_cast<size_t>(i)];
        if (w == kPc)
            return r.pc;
        if (w <= 8)
            return r.dr[w - 1];
        if (w <= 16)
            return r.ar[w - 9];
        switch (w) {
        case kSr: return cpu->srImage();
        case kCcr: return cpu->ccrImage();
        case kSfc: return r.sfc;
        case kDfc: return r.dfc;
        case kUsp: return r.s_flag ? r.sp[0] : r.ar[7];
        case kVbr: return r.vbr;
        case kMbar: return mbar ? mbar() : 0;
        default: return 0;
        }
    };
    t.setRegister = [cpu](int i, uint32_t v) {
        auto& r = cpu->m68k_cpu;
        if (i == kPc)
            r.pc = v;
        else if (i >= 1 && i <= 8)
            r.dr[i - 1] = v;
        else if (i >= 9 && i <= 16)
            r.ar[i - 9] = v;
    };
    for (int i = 1; i <= kSr; ++i)
        t.traceRegisters.push_back(i);
    t.formatTrace = [](const uint32_t* v, std::string& text) {
        char buf[16];
        for (int i = 0; i < 16; ++i) {
            std::snprintf(buf, sizeof buf, "%s%08X", i == 0 ? "   " : " ", v[i]);
            text += buf;
        }
        std::snprintf(buf, sizeof buf, " %04X", v[16]);
        text += buf;
    };
}

// ---- Z80 and Z180

namespace {

const RegisterInfo kZ80Common[] = {
    {"Z80_PC", 4, false, true},    {"Z80_AF", 4, false, true},    {"Z80_BC", 4, false, true},
    {"Z80_DE", 4, false, true},    {"Z80_HL", 4, false, true},    {"Z80_IX", 4, false, true},
    {"Z80_IY", 4, false, true},    {"Z80_SP", 4, false, true},    {"Z80_AAF", 4, false, true},
    {"Z80_ABC", 4, false, true},   {"Z80_ADE", 4, false, true},   {"Z80_AHL", 4, false, true},
    {"Z80_FLAGS", 8, true, false}, {"Z80_IFF1", 2, false, false}, {"Z80_IFF2", 2, false, false},
};

void z80CommonTable(DebugTarget& t, bool writable)
{
    for (RegisterInfo info : kZ80Common) {
        info.writable = info.writable && writable;
        t.registers.push_back(info);
    }
}

} // namespace

void z80Registers(DebugTarget& t, z80cpu* cpu, bool writable, bool withIm, bool withI)
{
    clearTable(t);
    z80CommonTable(t, writable);
    if (withIm)
        t.registers.push_back({"Z80_IM", 1, false, false});
    if (withI)
        t.registers.push_back({"Z80_I", 2, false, false});
    t.getRegister = [cpu, withIm](int i) -> uint32_t {
        const Z80_Regs& r = cpu->regs;
        const uint32_t pairs[] = {r.PC, r.AF, r.BC, r.DE, r.HL, r.IX, r.IY, r.SP, r.AF2, r.BC2, r.DE2, r.HL2};
        if (i >= 0 && i < 12)
            return pairs[i] & 0xFFFF;
        switch (i) {
        case 12: return r.AF & 0xFF;
        case 13: return r.IFF1;
        case 14: return r.IFF2;
        case 15: return withIm ? r.IM : r.I & 0xFF;
        case 16: return r.I & 0xFF;
        default: return 0;
        }
    };
    t.setRegister = [cpu](int i, uint32_t v) {
        Z80_Regs& r = cpu->regs;
        uint32_t* const f[] = {&r.PC, &r.AF, &r.BC,  &r.DE,  &r.HL,  &r.IX,
                               &r.IY, &r.SP, &r.AF2, &r.BC2, &r.DE2, &r.HL2};
        if (i >= 0 && i < 12)
            *f[i] = v & 0xFFFF;
    };
    t.traceRegisters = {1, 2, 3, 4, 5, 6, 7};
    t.formatTrace = printfTrace("   %04X %04X %04X %04X %04X %04X %04X");
}

void z180Registers(DebugTarget& t, Z20Z180* cpu, bool writable)
{
    clearTable(t);
    z80CommonTable(t, writable);
    const RegisterInfo extra[] = {
        {"Z80_IM", 1, false, false},     {"Z80_I", 2, false, false},    {"Z180_CBAR", 2, false, false},
        {"Z180_CBR", 2, false, false},   {"Z180_BBR", 2, false, false}, {"Z180_TMDR0", 4, false, false},
        {"Z180_TMDR1", 4, false, false}, {"Z180_TCR", 2, false, false}, {"Z180_IL", 2, false, false},
        {"Z180_ITC", 2, false, false},   {"Z180_ICR", 2, false, false}};
    for (const RegisterInfo& info : extra)
        t.registers.push_back(info);
    t.getRegister = [cpu](int i) -> uint32_t {
        const uint32_t pairs[] = {cpu->pc, cpu->af, cpu->bc,  cpu->de,  cpu->hl,  cpu->ix,
                                  cpu->iy, cpu->sp, cpu->af2, cpu->bc2, cpu->de2, cpu->hl2};
        if (i >= 0 && i < 12)
            return pairs[i] & 0xFFFF;
        switch (i) {
        case 12: return cpu->af & 0xFF;
        case 13: return cpu->iff1;
        case 14: return cpu->iff2;
        case 15: return cpu->im;
        case 16: return cpu->i;
        case 17: return cpu->io[Z20Z180::CBAR];
        case 18: return cpu->io[Z20Z180::CBR];
        case 19: return cpu->io[Z20Z180::BBR];
        case 20: return cpu->tmdr[0];
        case 21: return cpu->tmdr[1];
        case 22: return cpu->io[Z20Z180::TCR];
        case 23: return cpu->io[Z20Z180::IL];
        case 24: return cpu->io[Z20Z180::ITC];
        case 25: return cpu->io[Z20Z180::ICR];
        default: return 0;
        }
    };
    t.setRegister = [cpu](int i, uint32_t v) {
        uint32_t* const f[] = {&cpu->pc, &cpu->af, &cpu->bc,  &cpu->de,  &cpu->hl,  &cpu->ix,
                               &cpu->iy, &cpu->sp, &cpu->af2, &cpu->bc2, &cpu->de2, &cpu->hl2};
        if (i >= 0 && i < 12)
            *f[i] = v & 0xFFFF;
    };
    t.traceRegisters = {1, 2, 3, 4, 5, 6, 7};
    t.formatTrace = printfTrace("   %04x %04x %04x %04x %04X %04X %04X");
}

// ---- MCS-51

namespace {

struct SfrEntry {
    const char* name;
    uint8_t address;
};

const char* const kBankNames[32] = {
    "MCS51_R0",  "MCS51_R1",  "MCS51_R2",  "MCS51_R3",  "MCS51_R4",  "MCS51_R5",  "MCS51_R6",  "MCS51_R7",
    "MCS51_1R0", "MCS51_1R1", "MCS51_1R2", "MCS51_1R3", "MCS51_1R4", "MCS51_1R5", "MCS51_1R6", "MCS51_1R7",
    "MCS51_2R0", "MCS51_2R1", "MCS51_2R2", "MCS51_2R3", "MCS51_2R4", "MCS51_2R5", "MCS51_2R6", "MCS51_2R7",
    "MCS51_3R0", "MCS51_3R1", "MCS51_3R2", "MCS51_3R3", "MCS51_3R4", "MCS51_3R5", "MCS51_3R6", "MCS51_3R7"};

// Entry 0 the PC; then the SFRs; the two data pointers; the 32 bank bytes; the timer SFRs.
void mcs51Table(DebugTarget& t, Z20Mcs51* cpu, bool writable, std::vector<SfrEntry> sfrs,
                std::vector<SfrEntry> timers)
{
    clearTable(t);
    t.registers.push_back({"MCS51_PC", 4, false, writable});
    for (const SfrEntry& e : sfrs)
        t.registers.push_back(
            {e.name, e.address == Z20Mcs51::PSW ? 8 : 2, e.address == Z20Mcs51::PSW, writable});
    t.registers.push_back({"MCS51_DPTR0", 4, false, writable});
    t.registers.push_back({"MCS51_DPTR1", 4, false, writable});
    for (const char* n : kBankNames)
        t.registers.push_back({n, 2, false, writable});
    for (const SfrEntry& e : timers)
        t.registers.push_back({e.name, 2, false, writable});
    const int nSfr = static_cast<int>(sfrs.size());
    const int dptr = 1 + nSfr;
    const int bank = dptr + 2;
    const int timer = bank + 32;
    // The SFR address of every SFR entry of the table, by index (0 for the others).
    std::vector<int> address(t.registers.size(), -1);
    for (int k = 0; k < nSfr; ++k)
        address[static_cast<size_t>(1 + k)] = sfrs[static_cast<size_t>(k)].address;
    for (size_t k = 0; k < timers.size(); ++k)
        address[static_cast<size_t>(timer) + k] = timers[k].address;
    t.getRegister = [cpu, address, dptr, bank](int i) -> uint32_t {
        if (i < 0 || i >= static_cast<int>(address.size()))
            return 0;
        if (i == 0)
            return cpu->pc;
        if (address[static_cast<size_t>(i)] >= 0)
            return cpu->sfr[static_cast<size_t>(address[static_cast<size_t>(i)])];
        if (i == dptr)
            return static_cast<uint32_t>(cpu->sfr[Z20Mcs51::DPH] << 8 | cpu->sfr[Z20Mcs51::DPL]);
        if (i == dptr + 1)
            return static_cast<uint32_t>(cpu->sfr[Z20Mcs51::DPH1] << 8 | cpu->sfr[Z20Mcs51::DPL1]);
        return cpu->iram[static_cast<size_t>(i - bank)];
    };
    t.setRegister = [cpu, address, dptr, bank](int i, uint32_t v) {
        if (i < 0 || i >= static_cast<int>(address.size()))
            return;
        const auto b = static_cast<uint8_t>(v);
        if (i == 0) {
            cpu->pc = static_cast<uint16_t>(v);
        } else if (const int a = address[static_cast<size_t>(i)]; a >= 0) {
            cpu->sfr[static_cast<size_t>(a)] = b;
            // The core keeps the parity bit of PSW from ACC; tell it either changed.
            if (a == Z20Mcs51::ACC || a == Z20Mcs51::PSW)
                cpu->recalcParity = 1;
        } else if (i == dptr || i == dptr + 1) {
            cpu->sfr[i == dptr ? Z20Mcs51::DPH : Z20Mcs51::DPH1] = static_cast<uint8_t>(v >> 8);
            cpu->sfr[i == dptr ? Z20Mcs51::DPL : Z20Mcs51::DPL1] = b;
        } else {
            cpu->iram[static_cast<size_t>(i - bank)] = b;
        }
    };
    // ACC, PSW, B, SP and DPTR0: both derivatives list SP, ACC, PSW, B first.
    t.traceRegisters = {2, 3, 4, 1, dptr};
    t.formatTrace = printfTrace("   A=%02X PSW=%02X B=%02X SP=%02X DPTR=%04X");
}

} // namespace

void mcs51Registers(DebugTarget& t, Z20Mcs51* cpu, bool writable)
{
    mcs51Table(t, cpu, writable,
               {{"MCS51_SP", Z20Mcs51::SP},
                {"MCS51_ACC", Z20Mcs51::ACC},
                {"MCS51_PSW", Z20Mcs51::PSW},
                {"MCS51_B", Z20Mcs51::B},
                {"MCS51_IE", Z20Mcs51::IE},
                {"MCS51_T2CON", Z20Mcs51::T2CON},
                {"MCS51_AUXR1", 0xA2}},
               {{"MCS51_TL0", Z20Mcs51::TL0},
                {"MCS51_TH0", Z20Mcs51::TH0},
                {"MCS51_TL1", Z20Mcs51::TL1},
                {"MCS51_TH1", Z20Mcs51::TH1},
                {"MCS51_TCONN", Z20Mcs51::TCON},
                {"MCS51_TL2", Z20Mcs51::TL2},
                {"MCS51_TH2", Z20Mcs51::TH2}});
}

void mcs51DisplayRegisters(DebugTarget& t, Z20Mcs51* cpu)
{
    mcs51Table(t, cpu, true,
               {{"MCS51_SP", Z20Mcs51::SP},
                {"MCS51_ACC", Z20Mcs51::ACC},
                {"MCS51_PSW", Z20Mcs51::PSW},
                {"MCS51_B", Z20Mcs51::B},
                {"MCS51_IE", Z20Mcs51::IE},
                {"MCS51_EIE", Z20Mcs51::EIE},
                {"MCS51_SADDR0", Z20Mcs51::SADDR},
                {"MCS51_T2CON", Z20Mcs51::T2CON},
                {"MCS51_WDCON", Z20Mcs51::WDCON}},
               {{"MCS51_TL0", Z20Mcs51::TL0},
                {"MCS51_TH0", Z20Mcs51::TH0},
                {"MCS51_TL1", Z20Mcs51::TL1},
                {"MCS51_TH1", Z20Mcs51::TH1},
                {"MCS51_TL2", Z20Mcs51::TL2},
                {"MCS51_TH2", Z20Mcs51::TH2},
                {"MCS51_TCONN", Z20Mcs51::TCON},
                {"MCS51_SCON", Z20Mcs51::SCON},
                {"MCS51_DPS", Z20Mcs51::DPS}});
}

} // namespace debugger
