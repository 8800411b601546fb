#include "cpu/corestate.h"

#include "cpu/mc6800.h"
#include "cpu/mc6809.h"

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
    snapshotVisit(ar, static_cast<mc6809&>(cpu));
    ar.field("irqCarry", cpu.irqCarry);
    ar.field("irqs", cpu.irqs);
}

namespace {
// regs.cycles points at the subtype's constant cycle table and irqAckCallback is the board's
// hook: both are wiring the constructor and the board set up again, so neither is saved.
void visitRegs6800(SnapshotArchive& ar, m6800_Regs& r)
{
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
} // namespace

void snapshotVisit(SnapshotArchive& ar, mc6800& cpu)
{
    ar.pushName("regs");
    visitRegs6800(ar, cpu.regs);
    ar.popName();
    // The subtype picks the cycle table; a snapshot of another subtype must not load.
    const auto subtype = static_cast<std::uint32_t>(cpu.m6800_subtype);
    if (ar.mode == SnapshotArchive::Constants)
        ar.wired("m6800_subtype", "subtype", subtype);
    ar.field("z20Core", cpu.z20Core);
    ar.field("timerLatch09", cpu.timerLatch09);
    ar.field("nextTimerEvent", cpu.nextTimerEvent);
}

void snapshotVisit(SnapshotArchive& ar, Z20M6800& cpu)
{
    snapshotVisit(ar, static_cast<mc6800&>(cpu));
    ar.field("irqCarry", cpu.irqCarry);
    ar.field("irqs", cpu.irqs);
    ar.field("nmis", cpu.nmis);
}

void snapshotVisit(SnapshotArchive& ar, Z20Hd6303& cpu)
{
    snapshotVisit(ar, static_cast<Z20M6800&>(cpu));
    ar.field("onChip", cpu.onChip);
    ar.field("internalRam", cpu.internalRam);
}
