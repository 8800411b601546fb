// Save-state visitor of the ColdFire 5372 core and its on-chip modules. The clock-ratio copy is
// worked out again after a load; the callbacks are the board's and are not saved.
#include "cpu/corestate.h"
#include "cpu/mcf5372.h"

namespace {

template <class T, std::size_t N>
void arrayField5372(SnapshotArchive& ar, std::string_view name, std::array<T, N>& a)
{
    // The element count comes from the array type, so changing a size in the core's header changes
    // the number of elements given to the archive.
    ar.field(name, a.data(), static_cast<std::uint32_t>(N));
}

// A member later used as an index or a shift: a stored value above `high` is refused before it
// reaches the core.
template <class T> void rangedField5372(SnapshotArchive& ar, std::string_view name, T& member, uint32_t high)
{
    // The value passes through a copy, so a refused one never gets into the member, not even for a
    // moment.
    uint32_t scratch = member;
    const uint32_t value = ar.controlValue(name, scratch);
    // When saving, controlValue has done all the work. After a failure the value read means
    // nothing and must not be judged or stored.
    if (!ar.reading() || ar.failed)
        return;
    if (value > high) {
        ar.fail("value out of range for this system");
        return;
    }
    // Reading in a mode other than Load checks the range but leaves the core as it is.
    if (ar.mode == SnapshotArchive::Load)
        member = static_cast<T>(value);
}

void visitIntc(SnapshotArchive& ar, mcf5372::Intc& c)
{
    ar.field("ipr", c.ipr);
    ar.field("imr", c.imr);
    ar.field("frc", c.frc);
    ar.field("iconfig", c.iconfig);
    ar.field("clmask", c.clmask);
    ar.field("slmask", c.slmask);
    arrayField5372(ar, "icr", c.icr);
}

void visitPit(SnapshotArchive& ar, mcf5372::Pit& p)
{
    ar.field("pcsr", p.pcsr);
    ar.field("pmr", p.pmr);
    ar.field("pcntr", p.pcntr);
    ar.field("acc", p.acc);
    // pre is the shift count for the mask below, so it has to be settled first. A refused value
    // leaves the old pre, and the mask still fits it.
    rangedField5372(ar, "pre", p.pre, 15);
    ar.field("preMask", p.preMask);
    // The stored mask is read to keep the field sequence, then replaced by one derived from pre,
    // so the two cannot disagree: pre 3 gives mask 7.
    if (ar.mode == SnapshotArchive::Load)
        p.preMask = (1u << p.pre) - 1;
}

void visitUart(SnapshotArchive& ar, mcf5372::Uart& u)
{
    // Only the first pair spells out its type; it fixes the element type of the list and lets the
    // others be written as bare braces. All members listed must be uint8_t, since the loop goes
    // through a pointer to that type.
    for (auto [name, v] : {std::pair<const char*, uint8_t*>{"umr1", &u.umr1},
                           {"umr2", &u.umr2},
                           {"usr", &u.usr},
                           {"ucsr", &u.ucsr},
                           {"ucr", &u.ucr},
                           {"utb", &u.utb},
                           {"uipcr", &u.uipcr},
                           {"uacr", &u.uacr},
                           {"uisr", &u.uisr},
                           {"uimr", &u.uimr},
                           {"ubg1", &u.ubg1},
                           {"ubg2", &u.ubg2},
                           {"uop", &u.uop},
                           {"change", &u.change},
                           {"modePtr", &u.modePtr},
                           {"rxEn", &u.rxEn},
                           {"txEn", &u.txEn},
                           {"txShift", &u.txShift},
                           {"escape", &u.escape},
                           {"frameLen", &u.frameLen},
                           {"channel", &u.channel}})
        ar.field(name, *v);
    arrayField5372(ar, "fifo", u.fifo);
    // Bounds the count before the core can use it to reach into fifo.
    rangedField5372(ar, "fifoCount", u.fifoCount, 3);
    ar.field("txLeft", u.txLeft);
    arrayField5372(ar, "feed", u.feed);
    // feedLen is a length and may reach 60, while feedPos is a position and ends at 59. The two
    // are checked separately, not against each other.
    rangedField5372(ar, "feedLen", u.feedLen, 60);
    rangedField5372(ar, "feedPos", u.feedPos, 59);
    ar.field("feedLeft", u.feedLeft);
    arrayField5372(ar, "txLog", u.txLog);
    // The limit keeps a loaded count from pointing beyond the log.
    rangedField5372(ar, "logCount", u.logCount, 299);
    ar.field("divider", u.divider);
    ar.field("inputClock", u.inputClock);
    ar.field("baud", u.baud);
    ar.field("activity", u.activity);
}

} // namespace

// Saving and loading share this one walk, so the sequence of fields is the same both ways. Module
// fields sit between pushName and popName, which must stay paired; the groups let short names such
// as podr and rcr occur both at the top level and within a module.
void snapshotVisit(SnapshotArchive& ar, mcf5372& cpu)
{
    // The cast selects the visitor of the base class; without it the call would pick this function
    // again and recurse without end.
    snapshotVisit(ar, static_cast<mc68000&>(cpu));
    ar.field("cfTableBuilt", cpu.cfTableBuilt);
    ar.field("cf_reset_executed", cpu.cf_reset_executed);
    ar.field("acr0", cpu.acr0);
    ar.field("acr1", cpu.acr1);
    ar.field("busClock", cpu.busClock);
    ar.field("excCount", cpu.excCount);
    ar.field("excVector", cpu.excVector);
    ar.field("excPc", cpu.excPc);
    ar.field("zidClock", cpu.zidClock);
    ar.field("cacheModel", cpu.cacheModel);
    ar.field("noIdleSkip", cpu.noIdleSkip);
    ar.pushName("fastWait");
    auto& fw = cpu.fastWait;
    ar.field("head", fw.head);
    ar.field("pitAddr", fw.pitAddr);
    ar.field("tHead", fw.tHead);
    ar.field("C", fw.C);
    ar.field("c1", fw.c1);
    ar.field("bOff", fw.bOff);
    ar.field("steps", fw.steps);
    ar.field("conf", fw.conf);
    ar.field("c1ok", fw.c1ok);
    ar.field("runs", fw.runs);
    ar.field("iters", fw.iters);
    ar.field("chkLeft", fw.chkLeft);
    ar.field("chkTime", fw.chkTime);
    ar.field("chkV", fw.chkV);
    ar.field("chkA1", fw.chkA1);
    ar.field("chkCcr", fw.chkCcr);
    ar.popName();
    ar.field("fastWaitCheck", cpu.fastWaitCheck);
    ar.field("fastWaitLog", cpu.fastWaitLog);
    ar.field("noFastWait", cpu.noFastWait);
    ar.field("inCore", cpu.inCore);
    ar.field("busCarry", cpu.busCarry);
    ar.field("softResets", cpu.softResets);
    ar.field("softResetPc", cpu.softResetPc);
    // The latency measurement subtracts its start stamp from this clock.
    ar.field("coreClock", cpu.coreClock);

    for (int i = 0; i < 2; ++i) {
        ar.pushName(i == 0 ? "intc0" : "intc1");
        visitIntc(ar, cpu.intc[i]);
        ar.popName();
    }
    for (size_t i = 0; i < cpu.pit.size(); ++i) {
        ar.pushName("pit" + std::to_string(i));
        visitPit(ar, cpu.pit[i]);
        ar.popName();
    }
    ar.field("rambar", cpu.rambar);
    // podr, misccr and cdr are inputs of ssiSlotUnits. They are stored as plain registers, and the
    // SSI reads them afresh at its next slot end.
    ar.field("podr", cpu.podr);
    ar.field("pcr", cpu.pcr);
    ar.field("pmdr", cpu.pmdr);
    ar.field("pfdr", cpu.pfdr);
    arrayField5372(ar, "csar", cpu.csar);
    arrayField5372(ar, "csmr", cpu.csmr);
    arrayField5372(ar, "cscr", cpu.cscr);
    arrayField5372(ar, "csBase", cpu.csBase);
    arrayField5372(ar, "csMask", cpu.csMask);
    arrayField5372(ar, "csWait", cpu.csWait);
    arrayField5372(ar, "csSize", cpu.csSize);
    arrayField5372(ar, "sysRegs", cpu.sysRegs);
    arrayField5372(ar, "ecWords", cpu.ecWords);
    ar.field("reg26", cpu.reg26);
    ar.field("otgCmd", cpu.otgCmd);
    ar.field("hostCmd", cpu.hostCmd);
    ar.field("hostSts", cpu.hostSts);
    ar.field("rcr", cpu.rcr);
    ar.field("rsr", cpu.rsr);
    ar.field("misccr", cpu.misccr);
    ar.field("cdr", cpu.cdr);
    ar.field("uhcsr", cpu.uhcsr);
    ar.field("uocsr", cpu.uocsr);
    arrayField5372(ar, "scm2Bytes", cpu.scm2Bytes);
    ar.field("scm2Word", cpu.scm2Word);
    arrayField5372(ar, "scm2Longs", cpu.scm2Longs);

    ar.pushName("cache");
    auto& c = cpu.cache;
    arrayField5372(ar, "line", c.line);
    // rr and sbN are held to 0..3 and 0..4 because a larger value could lead the cache model
    // outside its arrays.
    rangedField5372(ar, "rr", c.rr, 3);
    ar.field("busFree", c.busFree);
    arrayField5372(ar, "sb", c.sb);
    rangedField5372(ar, "sbN", c.sbN, 4);
    ar.field("hits", c.hits);
    ar.field("misses", c.misses);
    ar.field("pushes", c.pushes);
    ar.field("stalls", c.stalls);
    ar.popName();

    ar.pushName("gpio");
    arrayField5372(ar, "podr", cpu.gpio.podr);
    arrayField5372(ar, "pddr", cpu.gpio.pddr);
    arrayField5372(ar, "pins", cpu.gpio.pins);
    arrayField5372(ar, "ext", cpu.gpio.ext);
    arrayField5372(ar, "par", cpu.gpio.par);
    arrayField5372(ar, "par16", cpu.gpio.par16);
    ar.popName();

    ar.pushName("i2c");
    auto& i = cpu.i2c;
    // The state byte is not range-checked. clockI2c acts on 2, 4 and 6; with another value it just
    // ends the transfer and sets the status flags.
    for (auto [name, v] : {std::pair<const char*, uint8_t*>{"i2adr", &i.i2adr},
                           {"i2fdr", &i.i2fdr},
                           {"i2cr", &i.i2cr},
                           {"i2sr", &i.i2sr},
                           {"i2dr", &i.i2dr},
                           {"state", &i.state},
                           {"slave", &i.slave},
                           {"rw", &i.rw},
                           {"latch", &i.latch},
                           {"index", &i.index}})
        ar.field(name, *v);
    // Together with the timer this lets a byte that was in transfer at the save finish after the
    // same number of remaining ticks.
    ar.field("running", i.running);
    ar.field("timer", i.timer);
    ar.popName();

    ar.pushName("edge");
    ar.field("eppar", cpu.edge.eppar);
    ar.field("epddr", cpu.edge.epddr);
    ar.field("epier", cpu.edge.epier);
    ar.field("epdr", cpu.edge.epdr);
    ar.field("eppdr", cpu.edge.eppdr);
    ar.field("epfr", cpu.edge.epfr);
    ar.popName();

    ar.pushName("wdog");
    ar.field("wcr", cpu.wdog.wcr);
    ar.field("wmr", cpu.wdog.wmr);
    ar.field("wcntr", cpu.wdog.wcntr);
    ar.field("wsr", cpu.wdog.wsr);
    // seq remembers which half of the service sequence came last, so a save between the two writes
    // does not lose the first.
    ar.field("seq", cpu.wdog.seq);
    // The written flags guard the write-once registers. If they were not saved, a load could open
    // wcr and wmr to a second write.
    ar.field("wcrWritten", cpu.wdog.wcrWritten);
    ar.field("wmrWritten", cpu.wdog.wmrWritten);
    ar.popName();

    for (size_t n = 0; n < cpu.uart5372.size(); ++n) {
        ar.pushName("uart" + std::to_string(n));
        visitUart(ar, cpu.uart5372[n]);
        ar.popName();
    }

    ar.pushName("ssiTx");
    // phase and slotUnits are saved as a pair, so that a slot interrupted by the save ends on the
    // same bus tick as it would have done. Working slotUnits out anew could differ, since a slot
    // keeps the length it began with.
    ar.field("phase", cpu.ssiTx.phase);
    ar.field("slotUnits", cpu.ssiTx.slotUnits);
    // The slot number is used as a shift of the 32-bit tmask, so 31 is the highest usable value.
    // It is also the largest dc that the five-bit field can hold.
    rangedField5372(ar, "slot", cpu.ssiTx.slot, 31);
    ar.field("run", cpu.ssiTx.run);
    // txsr holds the sample that an underrun repeats, and word the half-built stereo frame; both
    // can be heard after a load.
    ar.field("txsr", cpu.ssiTx.txsr);
    ar.field("word", cpu.ssiTx.word);
    ar.field("frames", cpu.ssiTx.frames);
    ar.field("underruns", cpu.ssiTx.underruns);
    ar.popName();
    ar.pushName("ssi");
    auto& s = cpu.ssi;
    ar.field("tx", s.tx);
    ar.field("rx", s.rx);
    for (auto [name, v] : {std::pair<const char*, uint32_t*>{"cr", &s.cr},
                           {"isr", &s.isr},
                           {"ier", &s.ier},
                           {"tcr", &s.tcr},
                           {"rcr", &s.rcr},
                           {"ccr", &s.ccr},
                           {"fcsr", &s.fcsr},
                           {"acr", &s.acr},
                           {"acadd", &s.acadd},
                           {"acdat", &s.acdat},
                           {"atag", &s.atag},
                           {"tmask", &s.tmask},
                           {"rmask", &s.rmask}})
        ar.field(name, *v);
    // Besides being the countdown to the next event, zero or below marks a stopped clock, which
    // refreshSsiClock tests.
    ar.field("ticksToEvent", s.ticksToEvent);
    ar.popName();

    arrayField5372(ar, "sram", cpu.sram5372);
    // Comes after the last field, because these steps work from the restored registers and memory.
    // The flushes discard tables built for the state before the load; a save changes nothing here.
    if (ar.mode == SnapshotArchive::Load) {
        cpu.afterStateLoad();
        cpu.setClockRatio();
        cpu.flushPageTable();
        cpu.flushLineTables();
    }
}
