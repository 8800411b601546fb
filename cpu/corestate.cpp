/*
 * Defines what a snapshot holds for each processor core and its on-chip modules. Each
 * snapshotVisit hands the members by name to a SnapshotArchive, and the same list serves every
 * pass, so saving, checking and loading cannot drift apart. A derived core visits its base first
 * and then adds its own members, while a core with modules opens a named level around each one.
 * Values that must match the machine already built are offered only in the constants pass, and
 * some values that could lead the core out of bounds go through a range check before they reach
 * it.
 */
#include "cpu/corestate.h"
#include "cpu/mc68307.h"
#include "cpu/mc68340.h"

#include "cpu/m68000.h"
#include "cpu/mc6800.h"
#include "cpu/mc6809.h"
#include "cpu/mcs51.h"
#include "cpu/z180.h"
#include "cpu/z80.h"

#include <array>
#include <initializer_list>
#include <utility>

// The names are given at whatever level the caller has opened, so a derived core that calls this
// visitor adds its own names beside these and has to pick different ones.
void snapshotVisit(SnapshotArchive& ar, mc6809& cpu)
{
    ar.field("pc", cpu.pc);
    ar.field("ppc", cpu.ppc);
    ar.field("dd", cpu.dd);
    ar.field("dp", cpu.dp);
    ar.field("u", cpu.u);
    ar.field("s", cpu.s);
    ar.field("x", cpu.x);
    ar.field("y", cpu.y);
    ar.field("cc", cpu.cc);
    ar.field("ireg", cpu.ireg);
    ar.field("irq_state", cpu.irq_state);
    ar.field("extra_cycles", cpu.extra_cycles);
    ar.field("int_state", cpu.int_state);
    ar.field("nmi_state", cpu.nmi_state);
    ar.field("ea", cpu.ea);
    ar.field("cycles", cpu.cycles);
}

void snapshotVisit(SnapshotArchive& ar, Z20M6809& cpu)
{
    // The cast selects the mc6809 overload. Without it the call would resolve to this same
    // function and recurse without end.
    snapshotVisit(ar, static_cast<mc6809&>(cpu));
    ar.field("irqCarry", cpu.irqCarry);
    ar.field("irqs", cpu.irqs);
}

namespace {
// Takes the length from the array's type, so a resized array changes the count handed to the
// archive with no edit at the call. The assertion keeps the cast to 32 bits from losing anything.
template <class T, std::size_t N>
void arrayField(SnapshotArchive& ar, std::string_view name, std::array<T, N>& a)
{
    static_assert(N <= UINT32_MAX);
    ar.field(name, a.data(), static_cast<std::uint32_t>(N));
}

// regs.cycles points at the subtype's constant cycle table and irqAckCallback is the board's
// hook: both are wiring the constructor and the board set up again, so neither is saved.
void visitRegs6800(SnapshotArchive& ar, m6800_Regs& r)
{
    // Names are given bare here, because the mc6800 visitor opens the regs level before the call
    // and closes it afterwards.
    ar.field("ppc", r.ppc);
    ar.field("pc", r.pc);
    ar.field("s", r.s);
    ar.field("x", r.x);
    ar.field("d", r.d);
    ar.field("cc", r.cc);
    ar.field("wai_state", r.wai_state);
    ar.field("nmi_state", r.nmi_state);
    ar.field("irq_state", r.irq_state);
    ar.field("ic_eddge", r.ic_eddge);
    ar.field("extra_cycles", r.extra_cycles);
    ar.field("port1_ddr", r.port1_ddr);
    ar.field("port2_ddr", r.port2_ddr);
    ar.field("port1_data", r.port1_data);
    ar.field("port2_data", r.port2_data);
    ar.field("port5_data", r.port5_data);
    ar.field("port6_ddr", r.port6_ddr);
    ar.field("port6_data", r.port6_data);
    ar.field("port7_data", r.port7_data);
    ar.field("sci_rmcr", r.sci_rmcr);
    ar.field("sci_trcsr1", r.sci_trcsr1);
    ar.field("sci_rdr", r.sci_rdr);
    ar.field("sci_tdr", r.sci_tdr);
    ar.field("sci_tx_byte", r.sci_tx_byte);
    ar.field("sci_tx_cd", r.sci_tx_cd);
    ar.field("sci_rx_cd", r.sci_rx_cd);
    ar.field("tcsr", r.tcsr);
    ar.field("pending_tcsr", r.pending_tcsr);
    ar.field("irq2", r.irq2);
    ar.field("ram_ctrl", r.ram_ctrl);
    ar.field("counter", r.counter);
    ar.field("output_compare", r.output_compare);
    ar.field("input_capture", r.input_capture);
    ar.field("output_compare2", r.output_compare2);
    ar.field("tcsr2", r.tcsr2);
    ar.field("ocr2_active", r.ocr2_active);
    ar.field("tcsr3", r.tcsr3);
    ar.field("tconr", r.tconr);
    ar.field("t2cnt", r.t2cnt);
    ar.field("t2_active", r.t2_active);
    ar.field("t2_prescale", r.t2_prescale);
    ar.field("in_enter_irq", r.in_enter_irq);
    ar.field("irq_depth", r.irq_depth);
    ar.field("timer_over", r.timer_over);
}
// A member the core later uses as an index or a shift count: a stored value outside
// [low, high] is refused in the check pass already, so that it never reaches the core.
template <class T> void rangedField(SnapshotArchive& ar, std::string_view name, T& member, T low, T high)
{
    // The stored value in a check pass too, where the member is left alone.
    T scratch = member;
    // The archive gets the scratch copy rather than the member, so nothing it stores there can
    // reach the core before the range test below.
    const T value = ar.controlValue(name, scratch);
    // Outside a reading pass there is no stored value to judge, and after a failure the value
    // means nothing. A live member outside its range is therefore not refused while saving; the
    // refusal comes when that snapshot is read.
    if (!ar.reading() || ar.failed)
        return;
    // Both ends are allowed. With the bounds -1 and 3 used for curIrqPrio, a stored 3 passes,
    // while 4 or -2 fails the archive and leaves the member as it was.
    if (value < low || value > high) {
        ar.fail("value out of range for this system");
        return;
    }
    // Only a load assigns. A check pass runs the same test and drops the value, so a bad snapshot
    // can be turned down before the machine has been changed.
    if (ar.mode == SnapshotArchive::Load)
        member = value;
}
// Same-typed members saved one after another under their names, in the order listed.
template <class T>
void namedFields(SnapshotArchive& ar, std::initializer_list<std::pair<const char*, T*>> fields)
{
    // The pairs carry pointers to the live members, so a load through *v writes into the module
    // itself. T has to be spelled out at each call because it cannot be deduced from nested
    // braces; a member of another type in the list then fails to compile.
    for (auto [name, v] : fields)
        ar.field(name, *v);
}
} // namespace

void snapshotVisit(SnapshotArchive& ar, mc6800& cpu)
{
    // Every pushName needs its popName before the function goes on to other members; if one were
    // left out, the names that follow would end up inside regs.
    ar.pushName("regs");
    visitRegs6800(ar, cpu.regs);
    ar.popName();
    // The subtype picks the cycle table; a snapshot of another subtype must not load.
    const auto subtype = static_cast<std::uint32_t>(cpu.m6800_subtype);
    // Offered only in this pass, so the subtype is compared but never assigned. The cast above
    // gives the archive a fixed 32-bit value whatever type the member has.
    if (ar.mode == SnapshotArchive::Constants)
        ar.wired("m6800_subtype", "subtype", subtype);
    ar.field("z20Core", cpu.z20Core);
    ar.field("timerLatch09", cpu.timerLatch09);
    ar.field("nextTimerEvent", cpu.nextTimerEvent);
}

// Adds the interrupt counters of the derived core to everything mc6800 lists, including its
// subtype check in the constants pass.
void snapshotVisit(SnapshotArchive& ar, Z20M6800& cpu)
{
    snapshotVisit(ar, static_cast<mc6800&>(cpu));
    ar.field("irqCarry", cpu.irqCarry);
    ar.field("irqs", cpu.irqs);
    ar.field("nmis", cpu.nmis);
}

void snapshotVisit(SnapshotArchive& ar, Z20Hd6303& cpu)
{
    // Goes up one step only: Z20M6800 in turn visits mc6800. A member added to either base visitor
    // is thus saved for this core as well, and listing it here too would visit it twice.
    snapshotVisit(ar, static_cast<Z20M6800&>(cpu));
    ar.field("onChip", cpu.onChip);
    ar.field("internalRam", cpu.internalRam);
}

// PTable, ZSTable and ZSPTable are flag tables the core builds once (InitTables_virgin says
// whether it has); they are caches, not state.
void snapshotVisit(SnapshotArchive& ar, z80cpu& cpu)
{
    // A reference, so that a load writes into cpu.regs and not into a copy. The level opened next
    // holds the register file only; it is closed before Z80_Running, so the remaining members sit
    // beside regs.
    Z80_Regs& r = cpu.regs;
    ar.pushName("regs");
    ar.field("AF", r.AF);
    ar.field("BC", r.BC);
    ar.field("DE", r.DE);
    ar.field("HL", r.HL);
    ar.field("IX", r.IX);
    ar.field("IY", r.IY);
    ar.field("PC", r.PC);
    ar.field("SP", r.SP);
    ar.field("AF2", r.AF2);
    ar.field("BC2", r.BC2);
    ar.field("DE2", r.DE2);
    ar.field("HL2", r.HL2);
    ar.field("IFF1", r.IFF1);
    ar.field("IFF2", r.IFF2);
    ar.field("HALT", r.HALT);
    ar.field("IM", r.IM);
    ar.field("I", r.I);
    ar.field("R", r.R);
    ar.field("R_2", r.R_2);
    ar.popName();
    ar.field("Z80_Running", cpu.Z80_Running);
    ar.field("Z80_IPeriod", cpu.Z80_IPeriod);
    ar.field("Z80_ICount", cpu.Z80_ICount);
    ar.field("Z80_IRQ", cpu.Z80_IRQ);
    ar.field("WZ", cpu.WZ);
    ar.field("Q", cpu.Q);
    ar.field("QT", cpu.QT);
    ar.field("IOV", cpu.IOV);
}

namespace {
// onTransmit is the board's hook for a sent byte: wiring, not state.
void visitAsci(SnapshotArchive& ar, Z20Z180::Asci& a)
{
    // Describes one channel. The caller opens a level for the channel first, which lets both the
    // names and this function be the same for each of them.
    ar.field("txTimer", a.txTimer);
    ar.field("rxTimer", a.rxTimer);
    ar.field("cntla", a.cntla);
    ar.field("cntlb", a.cntlb);
    ar.field("stat", a.stat);
    ar.field("tdr", a.tdr);
    ar.field("tsr", a.tsr);
    ar.field("rdr", a.rdr);
    ar.field("rsr", a.rsr);
    ar.field("rate", a.rate);
    ar.field("charTime", a.charTime);
    ar.field("txPending", a.txPending);
}
} // namespace

// No base visitor is called here: registers, on-chip I/O, timers and interrupt state are all
// listed in this one function, so a new member of this core has to be added here to be saved.
void snapshotVisit(SnapshotArchive& ar, Z20Z180& cpu)
{
    ar.field("prepc", cpu.prepc);
    ar.field("pc", cpu.pc);
    ar.field("sp", cpu.sp);
    ar.field("af", cpu.af);
    ar.field("bc", cpu.bc);
    ar.field("de", cpu.de);
    ar.field("hl", cpu.hl);
    ar.field("ix", cpu.ix);
    ar.field("iy", cpu.iy);
    ar.field("af2", cpu.af2);
    ar.field("bc2", cpu.bc2);
    ar.field("de2", cpu.de2);
    ar.field("hl2", cpu.hl2);
    ar.field("r", cpu.r);
    ar.field("r2", cpu.r2);
    ar.field("iff1", cpu.iff1);
    ar.field("iff2", cpu.iff2);
    ar.field("halt", cpu.halt);
    ar.field("im", cpu.im);
    ar.field("i", cpu.i);
    ar.field("tmdrLatch", cpu.tmdrLatch);
    // Fixed arrays go through arrayField, which hands over the whole array with its element count;
    // single members use field directly.
    arrayField(ar, "readTcrTmdr", cpu.readTcrTmdr);
    ar.field("iol", cpu.iol);
    arrayField(ar, "io", cpu.io);
    arrayField(ar, "mmu", cpu.mmu);
    arrayField(ar, "tmdrValue", cpu.tmdrValue);
    arrayField(ar, "tmdr", cpu.tmdr);
    arrayField(ar, "tif", cpu.tif);
    ar.field("nmiState", cpu.nmiState);
    ar.field("nmiPending", cpu.nmiPending);
    arrayField(ar, "irqState", cpu.irqState);
    arrayField(ar, "intPending", cpu.intPending);
    ar.field("afterEI", cpu.afterEI);
    ar.field("ea", cpu.ea);
    ar.field("prescale", cpu.prescale);
    ar.field("f233", cpu.f233);
    ar.field("f234", cpu.f234);
    ar.field("icount", cpu.icount);
    ar.field("extra", cpu.extra);
    // Each channel sits two levels deep, first the name asci and then its index, which is why two
    // popName calls close it. For n = 1, charTime is filed under asci, 1. With one pop missing,
    // the second channel would nest inside the first and everything after the loop would be
    // misplaced.
    for (std::uint32_t n = 0; n < cpu.asci.size(); ++n) {
        ar.pushName("asci");
        ar.pushIndex(n);
        visitAsci(ar, cpu.asci[n]);
        ar.popName();
        ar.popName();
    }
    ar.field("zidQuirks", cpu.zidQuirks);
    ar.field("illegalOps", cpu.illegalOps);
    ar.field("slpCount", cpu.slpCount);
    arrayField(ar, "irqCount", cpu.irqCount);
}

// features, ramMask and numInterrupts describe the variant the board built: a snapshot of
// another variant must not load, so they go to the constants pass. The disassembler's name
// tables are caches.
void snapshotVisit(SnapshotArchive& ar, Z20Mcs51& cpu)
{
    // In any other pass this block is skipped, so the three values are compared with the board's
    // own and never overwritten by a load. They are handed over separately, so a difference in one
    // alone is seen.
    if (ar.mode == SnapshotArchive::Constants) {
        ar.wired("features", "variant", cpu.features);
        ar.wired("ramMask", "variant", cpu.ramMask);
        ar.wired("numInterrupts", "variant", static_cast<std::uint32_t>(cpu.numInterrupts));
    }
    ar.field("ppc", cpu.ppc);
    ar.field("pc", cpu.pc);
    ar.field("rmw", cpu.rmw);
    ar.field("instCycles", cpu.instCycles);
    ar.field("recalcParity", cpu.recalcParity);
    ar.field("lastLineState", cpu.lastLineState);
    ar.field("t0Cnt", cpu.t0Cnt);
    ar.field("t1Cnt", cpu.t1Cnt);
    ar.field("t2Cnt", cpu.t2Cnt);
    ar.field("t2exCnt", cpu.t2exCnt);
    // The level of the interrupt in service, -1 for none; it is a shift count.
    rangedField<std::int32_t>(ar, "curIrqPrio", cpu.curIrqPrio, -1, 3);
    // Saved next to the level checked above; a load takes both from the same snapshot, so they
    // describe the same moment.
    ar.field("irqActive", cpu.irqActive);
    arrayField(ar, "irqPrio", cpu.irqPrio);
    ar.field("dpsAddr", cpu.dpsAddr);
    ar.field("icount", cpu.icount);
    ar.field("uartOut", cpu.uartOut);
    ar.field("uartBits", cpu.uartBits);
    ar.field("smodDiv", cpu.smodDiv);
    ar.field("rxClk", cpu.rxClk);
    ar.field("txClk", cpu.txClk);
    ar.field("rxBits", cpu.rxBits);
    ar.field("txDone", cpu.txDone);
    ar.field("rxByte", cpu.rxByte);
    ar.field("rxPending", cpu.rxPending);
    ar.field("bit9", cpu.bit9);
    ar.field("taState", cpu.taState);
    ar.field("ds320", cpu.ds320);
    arrayField(ar, "iram", cpu.iram);
    arrayField(ar, "sfr", cpu.sfr);
}

// The opcode table is built from the handler list at the first reset and the register and
// MOVEM tables point into m68k_cpu: constants of the build and wiring, never saved. The model
// a board chose decides which handlers exist, so it goes to the constants pass.
void snapshotVisit(SnapshotArchive& ar, mc68000& cpu)
{
    // Only the model chosen for reset is compared here. The mode the processor is running in is
    // ordinary state and is saved below with the registers.
    if (ar.mode == SnapshotArchive::Constants)
        ar.wired("resetCpuMode", "model", cpu.resetCpuMode);
    // Has to be a reference: with a plain auto, a load would fill a local copy and leave the
    // processor unchanged.
    auto& c = cpu.m68k_cpu;
    ar.pushName("m68k_cpu");
    ar.field("mode", c.mode);
    ar.field("dr", c.dr);
    ar.field("ar", c.ar);
    ar.field("ppc", c.ppc);
    ar.field("pc", c.pc);
    ar.field("sp", c.sp);
    ar.field("vbr", c.vbr);
    ar.field("sfc", c.sfc);
    ar.field("dfc", c.dfc);
    ar.field("cacr", c.cacr);
    ar.field("caar", c.caar);
    ar.field("ir", c.ir);
    ar.field("t1_flag", c.t1_flag);
    ar.field("t0_flag", c.t0_flag);
    // S and M pick the inactive stack pointer slot.
    rangedField<std::uint32_t>(ar, "s_flag", c.s_flag, 0, 1);
    // The test is a plain range, not a list of legal values: 0, 1 and 2 all pass, 3 is refused.
    // The upper bound of 2, against 1 for s_flag, is needed because the two flags do not share the
    // same range.
    rangedField<std::uint32_t>(ar, "m_flag", c.m_flag, 0, 2);
    // The condition flags are saved one by one in the form the core holds them, with no status
    // word packed or unpacked, so a load restores the exact internal values.
    ar.field("x_flag", c.x_flag);
    ar.field("n_flag", c.n_flag);
    ar.field("not_z_flag", c.not_z_flag);
    ar.field("v_flag", c.v_flag);
    ar.field("c_flag", c.c_flag);
    ar.field("int_mask", c.int_mask);
    ar.field("int_state", c.int_state);
    ar.field("stopped", c.stopped);
    ar.field("halted", c.halted);
    ar.field("int_cycles", c.int_cycles);
    ar.field("pref_addr", c.pref_addr);
    ar.field("pref_data", c.pref_data);
    ar.field("fc", c.fc);
    ar.popName();
    // The m68k_cpu level is closed by now. These members belong to the wrapping class and share
    // their level with whatever a derived processor adds.
    ar.field("num_clks", cpu.num_clks);
    ar.field("sr_implemented_override", cpu.sr_implemented_override);
    ar.field("nmiInService", cpu.nmiInService);
    ar.field("resetInstrPending", cpu.resetInstrPending);
}

// The 68340's modules. Callbacks, contexts, the switch data and the clock pointer are the board's
// wiring and the parent pointers the processor's own: none is saved. Positions and counts that
// index a buffer or shift a value are refused out of range.
void snapshotVisit(SnapshotArchive& ar, sim40_module& m)
{
    arrayField(ar, "sim40", m.sim40);
    ar.field("ticks", m.ticks);
    ar.field("prescale", m.prescale);
    ar.field("modulus", m.modulus);
    ar.field("cpu_hz", m.cpu_hz);
    ar.field("syncrClock", m.syncrClock);
    ar.field("swCount", m.swCount);
    ar.field("swTimeout", m.swTimeout);
    ar.field("swLast", m.swLast);
    ar.field("swFired", m.swFired);
    ar.field("latchA", m.latchA);
    ar.field("inA", m.inA);
    ar.field("chgA", m.chgA);
    ar.field("latchB", m.latchB);
    ar.field("inB", m.inB);
    ar.field("ddraLast", m.ddraLast);
    ar.field("ddraChg", m.ddraChg);
    ar.field("ddrbLast", m.ddrbLast);
    ar.field("ddrbChg", m.ddrbChg);
    ar.field("interrupt", m.interrupt);
    // This table and the names below are matched by position: cs[5] is cs1amfc and names[5] is the
    // text for it. All pointers have one type, so the compiler does not notice if only one table
    // is reordered; a member would then be filed under another's name.
    std::uint32_t* cs[16] = {&m.cs0amaddr, &m.cs0amfc, &m.cs0baaddr, &m.cs0fcmask,
                             &m.cs1amaddr, &m.cs1amfc, &m.cs1baaddr, &m.cs1fcmask,
                             &m.cs2amaddr, &m.cs2amfc, &m.cs2baaddr, &m.cs2fcmask,
                             &m.cs3amaddr, &m.cs3amfc, &m.cs3baaddr, &m.cs3fcmask};
    const char* names[16] = {"cs0amaddr", "cs0amfc",   "cs0baaddr", "cs0fcmask", "cs1amaddr", "cs1amfc",
                             "cs1baaddr", "cs1fcmask", "cs2amaddr", "cs2amfc",   "cs2baaddr", "cs2fcmask",
                             "cs3amaddr", "cs3amfc",   "cs3baaddr", "cs3fcmask"};
    // The bound is the length of both tables, four groups of four. A further entry needs both
    // tables and this bound enlarged together.
    for (int i = 0; i < 16; ++i)
        ar.field(names[i], *cs[i]);
}

void snapshotVisit(SnapshotArchive& ar, timer_module& m)
{
    arrayField(ar, "timer", m.timer);
    ar.field("prescale", m.prescale);
    ar.field("ticks", m.ticks);
    // Visited one at a time because arrayField does no range check. Both elements use the name
    // zidShift, so the t0 and t1 levels are what keeps them apart.
    for (int t = 0; t < 2; ++t) {
        ar.pushName(t == 0 ? "t0" : "t1");
        // A shift of 1 to 8 is accepted; a stored 0 or 9 fails the archive before the timer can
        // use it.
        rangedField<std::uint32_t>(ar, "zidShift", m.zidShift[static_cast<std::size_t>(t)], 1, 8);
        ar.popName();
    }
    arrayField(ar, "zidMask", m.zidMask);
    arrayField(ar, "zidAcc", m.zidAcc);
    arrayField(ar, "zidMode", m.zidMode);
    arrayField(ar, "zidToggle", m.zidToggle);
    arrayField(ar, "zidOut", m.zidOut);
    arrayField(ar, "zidDuty", m.zidDuty);
    arrayField(ar, "zidPre", m.zidPre);
    arrayField(ar, "enabled", m.enabled);
}

void snapshotVisit(SnapshotArchive& ar, serial_module& m)
{
    // The highest slot of a buffer. Read and write positions of the link buffers name a slot, so
    // they stop here, while lengths and the other checked positions may reach kBuffer itself, one
    // past the last slot. These bounds are passed as uint8_t, so kBuffer has to stay at 255 or
    // below: 256 would become 0 and refuse every length except 0.
    constexpr std::uint8_t kLast = serial_module::kBuffer - 1;
    ar.field("txShiftB", m.txShiftB);
    arrayField(ar, "linkBufA", m.linkBufA);
    rangedField<std::uint8_t>(ar, "linkWrA", m.linkWrA, 0, kLast);
    rangedField<std::uint8_t>(ar, "linkRdA", m.linkRdA, 0, kLast);
    ar.field("linkActiveA", m.linkActiveA);
    ar.field("linkDelayACyc", m.linkDelayACyc);
    arrayField(ar, "linkBufB", m.linkBufB);
    rangedField<std::uint8_t>(ar, "linkWrB", m.linkWrB, 0, kLast);
    rangedField<std::uint8_t>(ar, "linkRdB", m.linkRdB, 0, kLast);
    ar.field("linkActiveB", m.linkActiveB);
    ar.field("linkDelayBCyc", m.linkDelayBCyc);
    ar.field("txShiftA", m.txShiftA);
    ar.field("sra_before_tx", m.sra_before_tx);
    ar.field("baudTiming", m.baudTiming);
    ar.field("txaCyc", m.txaCyc);
    ar.field("sendDelayACyc", m.sendDelayACyc);
    ar.field("txbCyc", m.txbCyc);
    ar.field("mcr", m.mcr);
    // Registers of one type, handed over in a single call. The name and the pointer stand in the
    // same pair, so entries can be added or moved without the two falling out of step.
    namedFields<std::uint8_t>(
        ar, {{"ilr", &m.ilr},   {"ivr", &m.ivr},   {"acr", &m.acr},   {"ipcr", &m.ipcr}, {"ier", &m.ier},
             {"isr", &m.isr},   {"opcr", &m.opcr}, {"op", &m.op},     {"ip", &m.ip},     {"mr2a", &m.mr2a},
             {"mr2b", &m.mr2b}, {"mr1a", &m.mr1a}, {"mr1b", &m.mr1b}, {"csra", &m.csra}, {"csrb", &m.csrb},
             {"sra", &m.sra},   {"srb", &m.srb},   {"cra", &m.cra},   {"crb", &m.crb},   {"tba", &m.tba},
             {"tbb", &m.tbb},   {"rba", &m.rba},   {"rbb", &m.rbb},   {"rtsa", &m.rtsa}, {"rtsb", &m.rtsb}});
    ar.field("messageA", m.messageA);
    ar.field("messageB", m.messageB);
    arrayField(ar, "bufferA", m.bufferA);
    // A length equal to kBuffer is a full buffer and valid, so the bound is not kLast as it is for
    // the link positions.
    rangedField<std::uint8_t>(ar, "lenA", m.lenA, 0, serial_module::kBuffer);
    arrayField(ar, "send_buffA", m.send_buffA);
    arrayField(ar, "bufferB", m.bufferB);
    rangedField<std::uint8_t>(ar, "lenB", m.lenB, 0, serial_module::kBuffer);
    arrayField(ar, "send_buffB", m.send_buffB);
    // A second list is needed because namedFields takes pointers to one type only, and a bool
    // member cannot stand among the uint8_t ones.
    namedFields<bool>(ar, {{"RxA", &m.RxA},
                           {"RxB", &m.RxB},
                           {"TxA", &m.TxA},
                           {"TxB", &m.TxB},
                           {"transmitA", &m.transmitA},
                           {"delayA", &m.delayA},
                           {"transmitB", &m.transmitB},
                           {"delayB", &m.delayB}});
    ar.field("txa", m.txa);
    ar.field("txb", m.txb);
    rangedField<std::uint8_t>(ar, "buffposA", m.buffposA, 0, serial_module::kBuffer);
    rangedField<std::uint8_t>(ar, "buffposB", m.buffposB, 0, serial_module::kBuffer);
    rangedField<std::uint8_t>(ar, "send_countA", m.send_countA, 0, serial_module::kBuffer);
    rangedField<std::uint8_t>(ar, "send_posA", m.send_posA, 0, serial_module::kBuffer);
    ar.field("send_delayA", m.send_delayA);
    ar.field("send_countB", m.send_countB);
    ar.field("send_posB", m.send_posB);
    ar.field("send_delayB", m.send_delayB);
    arrayField(ar, "fifoA", m.fifoA);
    // Counts entries rather than naming one, so 0 is an empty FIFO and 3 is still accepted; 4 is
    // refused.
    rangedField<std::uint8_t>(ar, "fifo_countA", m.fifo_countA, 0, 3);
    arrayField(ar, "fifoB", m.fifoB);
    rangedField<std::uint8_t>(ar, "fifo_countB", m.fifo_countB, 0, 3);
    ar.field("total", m.total);
    ar.field("opto", m.opto);
    ar.field("roto", m.roto);
    ar.field("roto2", m.roto2);
    ar.field("reelpos", m.reelpos);
}

// Both members are arrays and are taken whole, without a range check on single elements.
void snapshotVisit(SnapshotArchive& ar, dma_module& m)
{
    arrayField(ar, "pacePhase", m.pacePhase);
    arrayField(ar, "dma", m.dma);
}

// The CPU32 patch of the opcode table is a constant of the build, applied at the first reset.
void snapshotVisit(SnapshotArchive& ar, mc68340& cpu)
{
    // Brings in the whole 68000 state under its own m68k_cpu level and, in the constants pass, the
    // comparison of the model. The cast keeps the call from resolving to this function again.
    snapshotVisit(ar, static_cast<mc68000&>(cpu));
    ar.field("mbar", cpu.mbar);
    ar.field("mbar_valid", cpu.mbar_valid);
    ar.field("amask", cpu.amask);
    // Each module has a level of its own because their member names repeat: sim40 and timer both
    // have ticks and prescale, which would clash if visited side by side. The type of the member
    // picks the overload for the module.
    ar.pushName("sim40");
    snapshotVisit(ar, cpu.sim40);
    ar.popName();
    ar.pushName("timer");
    snapshotVisit(ar, cpu.timer);
    ar.popName();
    ar.pushName("serial");
    snapshotVisit(ar, cpu.serial);
    ar.popName();
    ar.pushName("dma");
    snapshotVisit(ar, cpu.dma);
    ar.popName();
}

// The 68307's modules. The parent pointers and the UART callback are wiring, not state.
void snapshotVisit(SnapshotArchive& ar, sim_module& m)
{
    // The names ticks and interrupt also occur in other modules of this processor, so this visitor
    // relies on the caller having opened a level for it.
    arrayField(ar, "message", m.message);
    arrayField(ar, "sim", m.sim);
    ar.field("old_pa", m.old_pa);
    ar.field("old_pb", m.old_pb);
    ar.field("pain", m.pain);
    ar.field("pbin", m.pbin);
    ar.field("ticks", m.ticks);
    ar.field("modulus", m.modulus);
    ar.field("interrupt", m.interrupt);
    ar.field("intEnabled", m.intEnabled);
}

void snapshotVisit(SnapshotArchive& ar, timer307& m)
{
    arrayField(ar, "timer", m.timer);
    ar.field("prescale", m.prescale);
    arrayField(ar, "ticks", m.ticks);
    ar.field("wdogticks", m.wdogticks);
    arrayField(ar, "enabled", m.enabled);
    arrayField(ar, "acc", m.acc);
    // The prescaler divides: never 0.
    rangedField<std::uint32_t>(ar, "pre0", m.pre[0], 1, 256);
    // The two prescalers carry their number in the name, so they need no level of their own. 1 and
    // 256 are both accepted, while 0, which would make the division fail, and 257 are refused.
    rangedField<std::uint32_t>(ar, "pre1", m.pre[1], 1, 256);
    arrayField(ar, "f40", m.f40);
    ar.field("wdAcc", m.wdAcc);
    ar.field("divAcc", m.divAcc);
    ar.field("wdCount", m.wdCount);
    ar.field("wdFired", m.wdFired);
}

// All of this module's listed state is single bytes, so one namedFields call covers it.
void snapshotVisit(SnapshotArchive& ar, serial307& m)
{
    namedFields<std::uint8_t>(ar, {{"umr1", &m.umr1},
                                   {"umr2", &m.umr2},
                                   {"usr", &m.usr},
                                   {"ucsr", &m.ucsr},
                                   {"ucr", &m.ucr},
                                   {"urb", &m.urb},
                                   {"utb", &m.utb},
                                   {"uipcr", &m.uipcr},
                                   {"uacr", &m.uacr},
                                   {"uisr", &m.uisr},
                                   {"uimr", &m.uimr},
                                   {"ubg1", &m.ubg1},
                                   {"ubg2", &m.ubg2},
                                   {"uivr", &m.uivr},
                                   {"uip", &m.uip},
                                   {"uop", &m.uop}});
}

// Many names here are the same as in serial307, among them umr1, usr and uisr. The processor
// visits both modules, and only their separate serial and uart levels tell the two sets apart.
void snapshotVisit(SnapshotArchive& ar, Z20Uart307& m)
{
    namedFields<std::uint8_t>(ar, {{"umr1", &m.umr1},
                                   {"umr2", &m.umr2},
                                   {"usr", &m.usr},
                                   {"ucsr", &m.ucsr},
                                   {"ucr", &m.ucr},
                                   {"utb", &m.utb},
                                   {"uipcr", &m.uipcr},
                                   {"uacr", &m.uacr},
                                   {"uisr", &m.uisr},
                                   {"uimr", &m.uimr},
                                   {"ubg1", &m.ubg1},
                                   {"ubg2", &m.ubg2},
                                   {"uivr", &m.uivr},
                                   {"uip", &m.uip},
                                   {"op", &m.op},
                                   {"ptr", &m.ptr}});
    ar.field("flags", m.flags);
    arrayField(ar, "txLog", m.txLog);
    ar.field("rxEnabled", m.rxEnabled);
    ar.field("txEnabled", m.txEnabled);
    ar.field("txCount", m.txCount);
    // The bound is the highest position, not a count, and it is written out as a number: it does
    // not follow txLog, so a change to the length of that array has to be repeated here.
    rangedField<std::uint8_t>(ar, "txLogPos", m.txLogPos, 0, 59);
    arrayField(ar, "rxFifo", m.rxFifo);
    // A count of received bytes, from 0 for none to 3; a stored 4 fails the archive.
    rangedField<std::uint8_t>(ar, "rxCount", m.rxCount, 0, 3);
    ar.field("txShift", m.txShift);
}

void snapshotVisit(SnapshotArchive& ar, mbus_module& m)
{
    // The byte members come in three lists with the other types between them, since one list can
    // hold only a single type.
    namedFields<std::uint8_t>(
        ar, {{"madr", &m.madr}, {"mfdr", &m.mfdr}, {"mbcr", &m.mbcr}, {"mbsr", &m.mbsr}, {"mbdr", &m.mbdr}});
    ar.field("ticks", m.ticks);
    ar.field("timer", m.timer);
    namedFields<std::uint8_t>(ar, {{"interrupt", &m.interrupt},
                                   {"start", &m.start},
                                   {"rxack", &m.rxack},
                                   {"calling", &m.calling},
                                   {"rw", &m.rw},
                                   {"data", &m.data}});
    // Both state and z20state further down are saved, each under its own name; restoring one does
    // not restore the other.
    ar.field("state", m.state);
    ar.field("current_block", m.current_block);
    ar.field("current_addr", m.current_addr);
    namedFields<std::uint8_t>(ar, {{"z20men", &m.z20men},
                                   {"z20zid", &m.z20zid},
                                   {"z20rw", &m.z20rw},
                                   {"z20data", &m.z20data},
                                   {"z20state", &m.z20state}});
    ar.field("z20index", m.z20index);
}

void snapshotVisit(SnapshotArchive& ar, mc68307& cpu)
{
    // The cast selects the mc68000 overload, which also compares the model in the constants pass.
    // The modules and the members of this class follow it.
    snapshotVisit(ar, static_cast<mc68000&>(cpu));
    ar.pushName("sim");
    snapshotVisit(ar, cpu.sim);
    ar.popName();
    ar.pushName("timer");
    snapshotVisit(ar, cpu.timer);
    ar.popName();
    // Opened and closed separately from uart below, although the two modules share most of their
    // register names.
    ar.pushName("serial");
    snapshotVisit(ar, cpu.serial);
    ar.popName();
    ar.pushName("uart");
    snapshotVisit(ar, cpu.uart);
    ar.popName();
    ar.pushName("mbus");
    snapshotVisit(ar, cpu.mbus);
    ar.popName();
    // Back at the processor's own level. mbar_real, mbar and mbar_valid are saved as three
    // separate values; none is worked out from another after a load here.
    ar.field("mbar_real", cpu.mbar_real);
    ar.field("mbar", cpu.mbar);
    ar.field("scr", cpu.scr);
    ar.field("mbar_valid", cpu.mbar_valid);
    ar.field("amask", cpu.amask);
}
