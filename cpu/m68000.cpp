/*
 * Runs a 68000-family core one instruction at a time: an opcode is fetched, its handler is called
 * through a table, and the handler reaches the board's bus through the accessors here. Exceptions
 * and interrupts share one frame builder but charge their cycles to different calls of execute().
 * The first reset() must come before the first execute(), since it installs the real handlers and
 * loads the stack pointer and pc. The active stack pointer lives in ar[7], so each change of the
 * supervisor or master state has to swap it with the sp array.
 */
#include "cpu/m68000.h"

#include "base/diagswitch.h"
#include "cpu/m68000_ops.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Diagnostic switches, read from the environment once per process and shared by all cores.
struct Diagnostics {
    uint32_t pcWatch[16] = {};
    int pcWatchCount = 0;
    uint32_t pcSample = 0;
    bool srLog = false;
    bool vecLog = false;
    bool irqLog = false;
    // True only for the address watch and the sampler, which need work after each instruction; the
    // other logs test their own switch where they print.
    bool afterInstruction = false;

    Diagnostics()
    {
        if (const auto w = vorn::environmentText("PLUTO5_PCWATCH"))
            pcWatchCount = m68k::parsePcWatch(w->c_str(), pcWatch);
        if (const auto s = vorn::environmentText("PLUTO5_PCSAMPLE")) {
            const long n = std::strtol(s->c_str(), nullptr, 10);
            // Text that is not a positive number gives 0, which turns sampling off.
            pcSample = n > 0 ? static_cast<uint32_t>(std::min<long>(n, 0x7FFFFFFF)) : 0;
        }
        srLog = vorn::environmentSet("PLUTO5_SRLOG");
        vecLog = vorn::environmentSet("PLUTO5_VECLOG");
        irqLog = vorn::environmentSet("PLUTO5_IRQLOG");
        afterInstruction = pcWatchCount > 0 || pcSample > 0;
    }
};

// The local static is built by whoever asks first, so the order of static initialisation across
// source files does not matter.
const Diagnostics& diagnostics()
{
    static const Diagnostics d;
    return d;
}

// Read at load time so that execute() tests one plain flag.
const bool g_execDiagnostics = diagnostics().afterInstruction;

// These counters are shared by all cores, which may run on several threads. Relaxed order is
// enough because only the counts matter.
std::atomic<uint32_t> g_pcWatchHits{0};
std::atomic<uint32_t> g_pcSampleCount{0};
std::atomic<uint32_t> g_srLogCount{0};
std::array<std::atomic<uint32_t>, 256> g_vecCounts{};
std::array<std::atomic<uint32_t>, 256> g_irqCounts{};

// Cycle cost per vector. The tests run from special to general: 5 and 6 must come before the range
// up to 11, or they would get its 34. Vector 4 costs 34, vector 24 costs 44, and a vector such as
// 64 falls through to 4.
constexpr std::array<uint8_t, 256> makeExceptionCycles()
{
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        if (v < 2)
            t[v] = 40;
        else if (v < 4)
            t[v] = 50;
        else if (v == 5)
            t[v] = 38;
        else if (v == 6)
            t[v] = 40;
        else if (v <= 11)
            t[v] = 34;
        else if (v == 15 || (v >= 24 && v <= 31))
            t[v] = 44;
        else if (v >= 32 && v <= 47)
            t[v] = 34;
        else
            t[v] = 4;
    }
    return t;
}
constexpr std::array<uint8_t, 256> kExceptionCycles = makeExceptionCycles();

// Bit n set: level n is admitted at this mask. Level 7 is admitted at mask 7 too.
constexpr uint8_t kLevelTable[8] = {0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80, 0x80};

// Accepts exactly one model bit, so that tests such as mode & 3 (68000 or 68010) stay unambiguous.
constexpr bool validModel(uint32_t code)
{
    return code == 1 || code == 2 || code == 4 || code == 8;
}

} // namespace

// "1000,2a0" gives 0x1000 and 0x2A0. A "0x" prefix does not work: the x ends the number, leaving
// 0. Empty text gives no entries, a trailing comma adds none, and entries after the sixteenth are
// ignored.
int m68k::parsePcWatch(const char* text, uint32_t (&out)[16])
{
    // Hex digits up to the first other character (none gives 0), then on past the next comma.
    int count = 0;
    const char* p = text;
    while (*p && count < 16) {
        uint32_t v = 0;
        for (;; ++p) {
            const char ch = *p;
            int digit;
            if (ch >= '0' && ch <= '9')
                digit = ch - '0';
            else if (ch >= 'a' && ch <= 'f')
                digit = ch - 'a' + 10;
            else if (ch >= 'A' && ch <= 'F')
                digit = ch - 'A' + 10;
            else
                break;
            v = (v << 4) | static_cast<uint32_t>(digit);
        }
        out[count++] = v;
        while (*p && *p != ',')
            ++p;
        if (*p == ',')
            ++p;
    }
    return count;
}

// Goes through takeException, so the stacked address is that of the illegal opcode itself, not of
// the one after it.
void m68kIllegal(mc68000& c)
{
    c.takeException(4);
}

void m68kLine1111(mc68000& c)
{
    c.takeException(11);
}

void buildOpcodeTable(std::span<const m68k_handler_entry> list, m68k_handler fallback,
                      m68k_opcode_table& table)
{
    std::vector<m68k_handler_entry> rows;
    rows.reserve(list.size());
    for (const auto& e : list) {
        if (!e.handler)
            break;
        rows.push_back(e);
    }
    std::sort(rows.begin(), rows.end(), [](const m68k_handler_entry& a, const m68k_handler_entry& b) {
        if (a.maskBits != b.maskBits)
            return a.maskBits < b.maskBits;
        if (a.mask != b.mask)
            return a.mask < b.mask;
        return a.match < b.match;
    });
    table.fill(fallback);
    for (const auto& e : rows) {
        // Walk only the free bits of the mask: every subset of them, from none to all.
        const uint32_t free = ~e.mask & 0xFFFF;
        // Match bits outside the mask are dropped; otherwise they would be forced on in each
        // opcode generated below.
        const uint32_t match = e.match & e.mask & 0xFFFF;
        uint32_t sub = 0;
        // Subtracting free carries through the fixed bits to the next subset. For free = 5 the
        // values are 0, 1, 4, 5, then 0 again, which ends the walk. The test comes last so that a
        // row with no free bits still fills its one entry.
        do {
            table[match | sub] = e.handler;
            sub = (sub - free) & free;
        } while (sub != 0);
    }
}

// The order of the groups does not decide which row wins, because buildOpcodeTable sorts its copy.
// Two rows with equal mask and match would have no defined winner.
const std::vector<m68k_handler_entry>& m68k_handler_list()
{
    static const std::vector<m68k_handler_entry> list = [] {
        std::vector<m68k_handler_entry> l;
        m68k::addDefaultRows(l);
        m68k::addBranchRows(l);
        m68k::addSystemRows(l);
        m68k::addAddSubRows(l);
        m68k::addCompareRows(l);
        m68k::addNegClrTstRows(l);
        m68k::addLogicRows(l);
        m68k::addRegisterMoveRows(l);
        m68k::addMoveRows(l);
        m68k::addMovemRows(l);
        m68k::addShiftRows(l);
        m68k::addBitRows(l);
        m68k::addMulDivRows(l);
        m68k::addBcdRows(l);
        m68k::addBoundsRows(l);
        m68k::addControlRows(l);
        m68k::addBitFieldRows(l);
        m68k::addCasRows(l);
        return l;
    }();
    return list;
}

const m68k_opcode_table& m68kSharedOpcodeTable()
{
    // Built once, under the function-local static's own guard, from a sorted copy of the list.
    static const std::unique_ptr<m68k_opcode_table> table = [] {
        auto t = std::make_unique<m68k_opcode_table>();
        buildOpcodeTable(m68k_handler_list(), &m68kIllegal, *t);
        return t;
    }();
    return *table;
}

// Until the first reset() each opcode leads to the illegal-instruction handler. The pointer tables
// set up here refer to this object's own registers.
mc68000::mc68000()
{
    opcode_table.fill(&m68kIllegal);
    opcodeTableSource = nullptr;
    // Index 0 is the data registers and 1 the address registers, matching bit 15 of an index
    // extension word.
    m68k_cpu_dar[0] = m68k_cpu.dr;
    m68k_cpu_dar[1] = m68k_cpu.ar;
    // MOVEM register masks run from D0 at bit 0 to A7 at bit 15, but the predecrement form
    // reverses them, so its table starts at A7 and ends at D0.
    for (int i = 0; i < 8; ++i) {
        m68k_movem_pi_table[i] = &m68k_cpu.dr[i];
        m68k_movem_pi_table[8 + i] = &m68k_cpu.ar[i];
        m68k_movem_pd_table[i] = &m68k_cpu.ar[7 - i];
        m68k_movem_pd_table[8 + i] = &m68k_cpu.dr[7 - i];
    }
    m68k_cpu.mode = kModel68000;
}

mc68000::~mc68000() = default;

// ---- accessors -------------------------------------------------------------------------------------

uint8_t mc68000::read8(uint32_t address)
{
    // Function codes 5 and 1 are supervisor and user data. The code is stored before the bus call
    // so that the board can read it during the access.
    m68k_cpu.fc = m68k_cpu.s_flag ? 5 : 1;
    return busReadData8(address, 0);
}

uint16_t mc68000::read16(uint32_t address)
{
    m68k_cpu.fc = m68k_cpu.s_flag ? 5 : 1;
    return busReadData16(address, 0);
}

uint32_t mc68000::read32(uint32_t address)
{
    m68k_cpu.fc = m68k_cpu.s_flag ? 5 : 1;
    return busReadData32(address, 0);
}

void mc68000::write8(uint32_t address, uint8_t value)
{
    m68k_cpu.fc = m68k_cpu.s_flag ? 5 : 1;
    busWrite8(address, value, 0);
}

void mc68000::write16(uint32_t address, uint16_t value)
{
    m68k_cpu.fc = m68k_cpu.s_flag ? 5 : 1;
    busWrite16(address, value, 0);
}

void mc68000::write32(uint32_t address, uint32_t value)
{
    m68k_cpu.fc = m68k_cpu.s_flag ? 5 : 1;
    busWrite32(address, value, 0);
}

// A byte immediate fills a whole word with its value in the low half: at pc 0x1000 the byte comes
// from 0x1001 and pc moves to 0x1002.
uint8_t mc68000::fetchImmediate8()
{
    m68k_cpu.fc = m68k_cpu.s_flag ? 6 : 2;
    m68k_cpu.pc += 2;
    return busReadProgram8(m68k_cpu.pc - 1, 0);
}

uint16_t mc68000::fetchImmediate16()
{
    // Function codes 6 and 2 are supervisor and user program space.
    m68k_cpu.fc = m68k_cpu.s_flag ? 6 : 2;
    const uint32_t a = m68k_cpu.pc;
    m68k_cpu.pc += 2;
    return busReadProgram16(a, 0);
}

uint32_t mc68000::fetchImmediate32()
{
    m68k_cpu.fc = m68k_cpu.s_flag ? 6 : 2;
    const uint32_t a = m68k_cpu.pc;
    m68k_cpu.pc += 4;
    return busReadProgram32(a, 0);
}

// Leaves fc as the previous access set it; a board recognises an opcode fetch by the separate bus
// call.
uint16_t mc68000::fetchOpcode()
{
    const uint32_t a = m68k_cpu.pc;
    m68k_cpu.pc += 2;
    return busReadOpcode16(a, 0);
}

// This and the five accessors below ignore the function code argument and leave fc alone. A
// derived processor can override them to act on the code.
uint8_t mc68000::readNoFc8(uint32_t address, uint32_t)
{
    return busReadData8(address, 0);
}

uint16_t mc68000::readNoFc16(uint32_t address, uint32_t)
{
    return busReadData16(address, 0);
}

uint32_t mc68000::readNoFc32(uint32_t address, uint32_t)
{
    return busReadData32(address, 0);
}

void mc68000::writeNoFc8(uint32_t address, uint32_t, uint8_t value)
{
    busWrite8(address, value, 0);
}

void mc68000::writeNoFc16(uint32_t address, uint32_t, uint16_t value)
{
    busWrite16(address, value, 0);
}

void mc68000::writeNoFc32(uint32_t address, uint32_t, uint32_t value)
{
    busWrite32(address, value, 0);
}

// ---- status register ----------------------------------------------------------------------------------

void mc68000::setCpuType(uint32_t code)
{
    // An unknown code selects the 68000 instead of leaving an invalid mode.
    m68k_cpu.mode = validModel(code) ? code : kModel68000;
}

// A set flag is held as its bit value, not as 1, so test flags for nonzero. Z is stored inverted:
// value 0x14 gives x_flag 0x10 and not_z_flag 0.
void mc68000::setCcr(uint32_t value)
{
    auto& r = m68k_cpu;
    r.x_flag = value & 0x10;
    r.n_flag = value & 8;
    r.not_z_flag = (value & 4) ? 0 : 1;
    r.v_flag = value & 2;
    r.c_flag = value & 1;
}

void mc68000::setSupervisorMaster(uint32_t s, uint32_t m)
{
    auto& r = m68k_cpu;
    const uint32_t newS = s ? 1 : 0;
    // Only the 68020 and CPU32 modes can turn the master state on.
    const uint32_t newM = (m && (r.mode & 0xC)) ? 2 : 0;
    if (newS == r.s_flag && newM == r.m_flag)
        return;
    // Saves the active pointer under the old flags, so this must precede their update. The index
    // is 0 in user mode, 1 for supervisor, and 3 for supervisor with master; user mode gives 0
    // whatever m_flag holds.
    r.sp[(r.s_flag & (r.m_flag >> 1)) << 1 | r.s_flag] = r.ar[7];
    r.s_flag = newS;
    r.m_flag = newM;
    r.ar[7] = r.sp[(newS & (newM >> 1)) << 1 | newS];
}

void mc68000::setSr(uint32_t value)
{
    auto& r = m68k_cpu;
    const uint32_t oldMask = r.int_mask;
    // 0xA71F keeps T1, S, the interrupt mask and the five condition codes; 0xF71F adds T0 and M. A
    // nonzero override replaces both.
    const uint32_t mask =
        sr_implemented_override ? sr_implemented_override : ((r.mode & 3) ? 0xA71F : 0xF71F);
    const uint32_t kept = value & mask;
    r.t1_flag = kept & 0x8000;
    r.t0_flag = kept & 0x4000;
    r.int_mask = (kept >> 8) & 7;
    setCcr(kept);
    setSupervisorMaster(kept & 0x2000, kept & 0x1000);
    if (r.int_mask != oldMask && diagnostics().srLog &&
        g_srLogCount.fetch_add(1, std::memory_order_relaxed) < 2000)
        std::fprintf(stderr, "[SR] %d -> %d  pc=%06x\n", static_cast<int>(oldMask),
                     static_cast<int>(r.int_mask), r.pc);
}

// Rebuilds the register from the separate flags, testing each for nonzero. Supervisor state with
// mask 7 and all other flags clear gives 0x2700.
uint16_t mc68000::srImage() const
{
    const auto& r = m68k_cpu;
    return static_cast<uint16_t>((r.t1_flag ? 0x8000 : 0) | (r.t0_flag ? 0x4000 : 0) |
                                 (r.s_flag ? 0x2000 : 0) | (r.m_flag ? 0x1000 : 0) | ((r.int_mask & 7) << 8) |
                                 (r.x_flag ? 0x10 : 0) | (r.n_flag ? 8 : 0) | (r.not_z_flag ? 0 : 4) |
                                 (r.v_flag ? 2 : 0) | (r.c_flag ? 1 : 0));
}

// ---- reset and the instruction cycle --------------------------------------------------------------------

void mc68000::reset()
{
    auto& r = m68k_cpu;
    r.int_mask = 7;
    r.int_state = 0;
    r.stopped = 0;
    r.halted = 0;
    r.t1_flag = r.t0_flag = 0;
    nmiInService = 0;
    resetInstrPending = 0;
    r.vbr = 0;
    // Set directly rather than through setSupervisorMaster, so the old ar[7] is not saved. It has
    // to precede the two reads below, which then go out as supervisor data.
    r.s_flag = 1;
    r.m_flag = 0;
    r.ar[7] = read32(0);
    r.pc = read32(4);
    // Overrides a model chosen earlier with setCpuType; a lasting choice belongs in resetCpuMode.
    r.mode = validModel(resetCpuMode) ? resetCpuMode : kModel68000;
    // Copied on the first reset only, so opcodeTableSource must be set before then, and later
    // resets keep any entries changed since.
    if (!opcodeTableBuilt) {
        opcode_table = opcodeTableSource ? *opcodeTableSource : m68kSharedOpcodeTable();
        opcodeTableBuilt = 1;
    }
}

uint32_t mc68000::execute()
{
    auto& r = m68k_cpu;
    // A stopped core fetches nothing and reports 12 cycles a call until an exception clears the
    // flag. Pending int_cycles wait for the first call after that.
    if (r.stopped) {
        num_clks = 12;
        return 12;
    }
    // Starts from the cycles of an exception taken since the last call. They are cleared before
    // the handler runs, because a trap taken by the handler adds its own cost there for the next
    // call.
    num_clks = r.int_cycles;
    r.ppc = r.pc;
    r.int_cycles = 0;
    r.ir = fetchOpcode();
    opcode_table[r.ir](*this);
    if (g_execDiagnostics) [[unlikely]]
        runDiagnostics();
    // Between instructions ppc equals pc, so an exception raised there stacks the next
    // instruction's address.
    r.ppc = r.pc;
    return num_clks;
}

// Runs before execute() moves ppc on, so pc is the instruction about to run and ppc the one just
// finished.
void mc68000::runDiagnostics()
{
    const auto& d = diagnostics();
    const auto& r = m68k_cpu;
    for (int i = 0; i < d.pcWatchCount; ++i) {
        if (d.pcWatch[i] == r.pc) {
            if (g_pcWatchHits.fetch_add(1, std::memory_order_relaxed) < 60)
                std::fprintf(stderr, "[PCW] pc=%06x (from ppc=%06x) d0=%08x a0=%08x a1=%08x\n", r.pc, r.ppc,
                             r.dr[0], r.ar[0], r.ar[1]);
            break;
        }
    }
    if (d.pcSample) {
        const uint32_t n = g_pcSampleCount.fetch_add(1, std::memory_order_relaxed) + 1;
        if (n % d.pcSample == 0) {
            std::fprintf(stderr, "[PCS] pc=%06x mask=%u d0=%08x d1=%08x a0=%08x a1=%08x\n", r.pc, r.int_mask,
                         r.dr[0], r.dr[1], r.ar[0], r.ar[1]);
            std::fflush(stderr);
        }
    }
}

// ---- exceptions ------------------------------------------------------------------------------------------

void mc68000::enterException(uint32_t vector, uint32_t stackedPc)
{
    auto& r = m68k_cpu;
    // Captured before the trace and supervisor flags change, since the frame must hold the
    // interrupted state.
    const uint16_t sr = srImage();
    r.stopped = 0;
    r.t1_flag = r.t0_flag = 0;
    if (r.s_flag != 1) {
        r.sp[0] = r.ar[7];
        r.s_flag = 1;
        // Coming from user mode, the supervisor stack is the master one (slot 3) if m_flag is set,
        // otherwise slot 1.
        r.ar[7] = r.m_flag ? r.sp[3] : r.sp[1];
    }
    // Models after the 68000 push a format and vector offset word first, making the frame 8 bytes
    // instead of 6. Vector 32 stores 0x0080.
    if (!(r.mode & kModel68000)) {
        r.ar[7] -= 2;
        write16(r.ar[7], static_cast<uint16_t>(vector * 4));
    }
    r.ar[7] -= 4;
    write32(r.ar[7], stackedPc);
    r.ar[7] -= 2;
    write16(r.ar[7], sr);
    r.pc = read32(r.vbr + vector * 4);
}

void mc68000::takeException(uint32_t vector)
{
    vector &= 0xFF;
    num_clks += kExceptionCycles[vector];
    enterException(vector, m68k_cpu.ppc);
}

void mc68000::takeTrapOrInterrupt(uint32_t vector)
{
    vector &= 0xFF;
    // Vectors 64 and up cost 44 on a 68000 but the table's 4 on the other models.
    m68k_cpu.int_cycles += (vector > 63 && (m68k_cpu.mode & kModel68000)) ? 44 : kExceptionCycles[vector];
    enterException(vector, m68k_cpu.pc);
    if (diagnostics().vecLog) {
        const uint32_t n = g_vecCounts[vector].fetch_add(1, std::memory_order_relaxed);
        if (n < 3 || n % 200000 == 0)
            std::fprintf(stderr, "[VEC] vec=%02x -> handler=%06x  (count=%u)\n", vector, m68k_cpu.pc, n);
    }
}

bool mc68000::raiseInterrupt(uint32_t level, uint32_t vector)
{
    // A device may hand over any number: vectors are 8 bits on the bus, and a level above 7 is
    // the non-maskable level (so the mask it leaves stays a valid 0-7).
    vector &= 0xFF;
    level = std::min<uint32_t>(level, 7);
    // A second level 7 request is refused while nmiInService is set.
    if (level == 7 && nmiInService)
        return true;
    // Mask 3 selects 0xF0, which admits levels 4 to 7. Bit 0 is clear in each entry, so level 0 is
    // refused at any mask.
    const bool admitted = (kLevelTable[m68k_cpu.int_mask & 7] >> level) & 1;
    if (diagnostics().irqLog) {
        const uint32_t n = g_irqCounts[vector].fetch_add(1, std::memory_order_relaxed);
        if (n < 4 || n % 100000 == 0)
            std::fprintf(stderr, "[IRQ] vec=%02x lvl=%u deliver=%d cnt=%u\n", vector, level, admitted ? 1 : 0,
                         n);
    }
    if (!admitted)
        return true;
    takeTrapOrInterrupt(vector);
    // Raised only after the frame is stacked, so the saved status register holds the old mask for
    // the return.
    m68k_cpu.int_mask = level;
    if (level == 7)
        nmiInService = 1;
    return false;
}

// ---- indexed addressing -----------------------------------------------------------------------------------

uint32_t mc68000::eaIndexed(uint32_t base, uint16_t ext)
{
    const auto& r = m68k_cpu;
    uint32_t index = m68k_cpu_dar[ext >> 15][(ext >> 12) & 7];
    // A word index uses the low half, sign-extended: 0x0000FFFE counts as -2.
    if (!(ext & 0x800))
        index = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(index)));
    const uint32_t d8 = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(ext & 0xFF)));
    // The 68000 and 68010 ignore the scale and full-format bits of the extension word.
    if (r.mode & 3)
        return base + d8 + index;
    // Scales by 1, 2, 4 or 8. Extension 0x1C04 means D1 as a long times 4 plus 4: with base 0x1000
    // and D1 = 3 the result is 0x1010.
    index <<= (ext >> 9) & 3;
    if (!(ext & 0x100))
        return base + d8 + index;
    // Full format from here on. The base is suppressed before its displacement is added, and that
    // displacement must be fetched before the outer one, as they follow each other in the
    // instruction.
    if (ext & 0x80)
        base = 0;
    if (ext & 0x20)
        base += (ext & 0x10) ? fetchImmediate32() : m68k::sext16(fetchImmediate16());
    if (ext & 0x40)
        index = 0;
    const uint32_t iis = ext & 7;
    if (iis == 0)
        return base + index;
    uint32_t outer = 0;
    if (iis & 2)
        outer = (iis & 1) ? fetchImmediate32() : m68k::sext16(fetchImmediate16());
    // Postindexed: the index is added to the pointer read from memory. In the other case it takes
    // part in finding that pointer.
    if (iis & 4)
        return read32(base) + index + outer;
    return read32(base + index) + outer;
}

uint32_t mc68000::eaIndexedAy()
{
    const uint16_t ext = fetchImmediate16();
    return eaIndexed(m68k_cpu.ar[m68k_cpu.ir & 7], ext);
}

// Takes the register from opcode bits 9 to 11, where eaIndexedAy uses bits 0 to 2.
uint32_t mc68000::eaIndexedAx()
{
    const uint16_t ext = fetchImmediate16();
    return eaIndexed(m68k_cpu.ar[(m68k_cpu.ir >> 9) & 7], ext);
}

uint32_t mc68000::eaIndexedPc()
{
    // The base is the address of the extension word itself, so it is kept before pc advances;
    // further displacement words are then fetched from the advanced pc.
    const uint32_t at = m68k_cpu.pc;
    m68k_cpu.pc += 2;
    const uint16_t ext = read16(at);
    return eaIndexed(at, ext);
}
