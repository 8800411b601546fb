// Save-state visitor of the ColdFire 5206e core and its on-chip modules. The page caches, the line
// tables and the chip-select lookup table are caches: a load empties them, and they refill.
#include "cpu/corestate.h"
#include "cpu/mcf5206e.h"

#include <string>

namespace {

// Carries the whole 5206e state through a SnapshotArchive one named field at a time, and the same
// walk serves saving as well as loading. The inherited mc68000 part goes first, then the on-chip
// modules, each module with several fields under a name pushed before them and popped after them.
// The UART has two layouts, and the names found in the stored data decide which one is walked.
// Fields are handed over by reference, except the queue counts, which are checked on a copy. Once
// everything has been visited, a load finishes with afterStateLoad.
template <class T, std::size_t N>
void arrayField(SnapshotArchive& ar, std::string_view name, std::array<T, N>& a)
{
    // N is the element count, not a byte count, and comes from the array's type, so resizing an
    // array in the core changes what is stored under that name.
    ar.field(name, a.data(), static_cast<std::uint32_t>(N));
}

// The paced queue's count indexes the queue: a stored count past its end is refused before it
// reaches the core.
void queueCountField(SnapshotArchive& ar, std::string_view name, Z20Mcf5206Uart::Channel& c)
{
    // The archive works on a local copy, so a refused value leaves the channel's old count in
    // place.
    uint32_t count = c.queueCount;
    count = ar.controlValue(name, count);
    // Reading covers more than Load: a reading pass in another mode still gets the range check but
    // changes nothing in the core.
    if (ar.reading() && !ar.failed) {
        // A count equal to kQueueSize is a full queue and is accepted; only kQueueSize + 1 and
        // above are refused.
        if (count > Z20Mcf5206Uart::kQueueSize)
            ar.fail("value out of range for this system");
        else if (ar.mode == SnapshotArchive::Load)
            c.queueCount = count;
    }
}

// The two channels as the chip's record lists them: each value of channel 1 beside the same of
// channel 2, then the registers channel by channel.
void visitUart(SnapshotArchive& ar, Z20Mcf5206Uart& u)
{
    Z20Mcf5206Uart::Channel& c1 = u.ch[0];
    Z20Mcf5206Uart::Channel& c2 = u.ch[1];
    ar.field("rxEn1", c1.rxEn);
    ar.field("rxEn2", c2.rxEn);
    ar.field("txEn1", c1.txEn);
    ar.field("txEn2", c2.txEn);
    ar.field("txLeft1", c1.txLeft);
    ar.field("txLeft2", c2.txLeft);
    ar.field("b16", u.b16);
    ar.field("b20", u.b20);
    arrayField(ar, "fifo1", c1.fifo);
    ar.field("fifoCount1", c1.fifoCount);
    arrayField(ar, "fifo2", c2.fifo);
    ar.field("fifoCount2", c2.fifoCount);
    ar.field("charTime1", c1.charTime);
    ar.field("charTime2", c2.charTime);
    ar.field("queueLeft1", c1.queueLeft);
    ar.field("queueLeft2", c2.queueLeft);
    queueCountField(ar, "queueCount1", c1);
    queueCountField(ar, "queueCount2", c2);
    // The whole queue array is visited whatever queueCount says, so entries beyond the count
    // travel too.
    arrayField(ar, "queue1", c1.queue);
    arrayField(ar, "queue2", c2.queue);
    ar.field("rxReady1", c1.rxReady);
    ar.field("rxReady2", c2.rxReady);
    for (int i = 0; i < 2; ++i) {
        Z20Mcf5206Uart::Channel& c = u.ch[i];
        // Index 0 gives the suffix 1, so the first channel's fields become umr1_1, umr2_1, usr1
        // and so on.
        const std::string n = std::to_string(i + 1);
        ar.field("umr1_" + n, c.umr1);
        ar.field("umr2_" + n, c.umr2);
        ar.field("usr" + n, c.usr);
        ar.field("ucsr" + n, c.ucsr);
        ar.field("ucr" + n, c.ucr);
        // These two values belong to the Uart rather than to a Channel, so the index picks both
        // the name and the member; they keep their place between ucr and txShift.
        ar.field(i == 0 ? "b263" : "b280", i == 0 ? u.b263 : u.b280);
        ar.field("txShift" + n, c.txShift);
        ar.field("uipcr" + n, c.uipcr);
        ar.field("uacr" + n, c.uacr);
        ar.field("uisr" + n, c.uisr);
        ar.field("uimr" + n, c.uimr);
        ar.field("ubg1_" + n, c.ubg1);
        ar.field("ubg2_" + n, c.ubg2);
        ar.field("uivr" + n, c.uivr);
        ar.field("uip" + n, c.uip);
        ar.field("uop" + n, c.uop);
        // modePtr1 follows uop1 inside the loop, while modePtr2 is visited after busy and the two
        // txHold fields, hence the test for the first channel.
        if (i == 0)
            ar.field("modePtr1", c.modePtr);
    }
    ar.field("busy", u.busy);
    ar.field("txHold1", c1.txHold);
    ar.field("txHold2", c2.txHold);
    ar.field("modePtr2", c2.modePtr);
    ar.field("baud1", c1.baud);
    ar.field("baud2", c2.baud);
}

// Snapshots written before the chip's list named the fields hold the channels one after the
// other ("ch1", "ch2") and lack the bytes nothing reads.
void visitEarlierUartChannel(SnapshotArchive& ar, Z20Mcf5206Uart::Channel& c)
{
    // The names carry no channel number here, because the caller has already pushed ch1 or ch2.
    ar.field("rxEn", c.rxEn);
    ar.field("txEn", c.txEn);
    ar.field("txLeft", c.txLeft);
    arrayField(ar, "fifo", c.fifo);
    ar.field("fifoCount", c.fifoCount);
    ar.field("charTime", c.charTime);
    ar.field("rxReady", c.rxReady);
    ar.field("umr1", c.umr1);
    ar.field("umr2", c.umr2);
    ar.field("usr", c.usr);
    ar.field("ucsr", c.ucsr);
    ar.field("ucr", c.ucr);
    ar.field("txShift", c.txShift);
    ar.field("uipcr", c.uipcr);
    ar.field("uacr", c.uacr);
    ar.field("uisr", c.uisr);
    ar.field("uimr", c.uimr);
    ar.field("ubg1", c.ubg1);
    ar.field("ubg2", c.ubg2);
    ar.field("uivr", c.uivr);
    ar.field("uip", c.uip);
    ar.field("uop", c.uop);
    ar.field("modePtr", c.modePtr);
    ar.field("txHold", c.txHold);
    ar.field("baud", c.baud);
    ar.field("queueLeft", c.queueLeft);
    queueCountField(ar, "queueCount", c);
    arrayField(ar, "queue", c.queue);
}

// b16, b20, b263 and b280 have no field in this layout and are left untouched by this walk.
void visitEarlierUart(SnapshotArchive& ar, Z20Mcf5206Uart& u)
{
    for (int i = 0; i < 2; ++i) {
        ar.pushName(i == 0 ? "ch1" : "ch2");
        visitEarlierUartChannel(ar, u.ch[i]);
        ar.popName();
    }
    ar.field("busy", u.busy);
}

} // namespace

// Field names form the stored format: renaming a field or a pushed scope breaks the match with
// existing snapshots. Each pushName needs its popName, or the fields that follow land in the wrong
// scope.
void snapshotVisit(SnapshotArchive& ar, mcf5206e& cpu)
{
    // The cast selects the mc68000 overload; without it the call would resolve to this same
    // function and recurse without end.
    snapshotVisit(ar, static_cast<mc68000&>(cpu));
    ar.field("cfTableBuilt", cpu.cfTableBuilt);
    ar.field("cf_reset_executed", cpu.cf_reset_executed);

    ar.pushName("sim");
    arrayField(ar, "regs", cpu.sim.regs);
    ar.field("csProgrammed", cpu.sim.csProgrammed);
    for (std::size_t i = 0; i < cpu.sim.cs.size(); ++i) {
        auto& c = cpu.sim.cs[i];
        // Gives each chip select its own scope inside sim, cs0 for the first, so the five field
        // names can repeat.
        ar.pushName("cs" + std::to_string(i));
        ar.field("ws", c.ws);
        ar.field("base", c.base);
        ar.field("mask", c.mask);
        ar.field("wpam", c.wpam);
        ar.field("en", c.en);
        ar.popName();
    }
    ar.field("sramWait", cpu.sim.sramWait);
    ar.field("wdTimeout", cpu.sim.wdTimeout);
    ar.popName();

    ar.pushName("timer");
    arrayField(ar, "regs", cpu.timer.regs);
    for (int i = 0; i < 2; ++i) {
        auto& p = cpu.timer.pre[i];
        // The numbering runs backwards: pre[0] is stored as pre2 and pre[1] as pre1. Straightening
        // it would swap the two on loading existing snapshots.
        ar.pushName(i == 0 ? "pre2" : "pre1");
        ar.field("acc", p.acc);
        ar.field("div", p.div);
        ar.field("latch", p.latch);
        ar.popName();
    }
    ar.field("sysDiv16", cpu.timer.sysDiv16);
    ar.field("lazy", cpu.timer.lazy);
    ar.field("pending", cpu.timer.pending);
    ar.field("nextEvent", cpu.timer.nextEvent);
    ar.popName();

    ar.pushName("uart");
    // The probe is made inside the uart scope and names the first field visitEarlierUart would
    // visit there, rxEn under ch1. The other layout calls that field rxEn1, so the two cannot be
    // confused.
    if (ar.storedFieldIs("ch1.rxEn"))
        visitEarlierUart(ar, cpu.uart);
    else
        visitUart(ar, cpu.uart);
    ar.popName();

    ar.pushName("mbus");
    auto& m = cpu.mbus;
    ar.field("madr", m.madr);
    ar.field("mfdr", m.mfdr);
    ar.field("mbcr", m.mbcr);
    ar.field("mbsr", m.mbsr);
    ar.field("mbdr", m.mbdr);
    ar.field("timer", m.timer);
    ar.field("byteTime", m.byteTime);
    ar.field("enabled", m.enabled);
    ar.field("stopPending", m.stopPending);
    ar.field("addr", m.addr);
    ar.field("rw", m.rw);
    ar.field("data", m.data);
    ar.field("state", m.state);
    ar.field("index", m.index);
    ar.field("masterReceiveOnly", m.masterReceiveOnly);
    ar.popName();

    arrayField(ar, "dma", cpu.dma.raw);
    ar.field("mbarRaw", cpu.mbarRaw);
    ar.field("mbarBase", cpu.mbarBase);
    ar.field("rambarBase", cpu.rambarBase);
    ar.field("rambarRaw", cpu.rambarRaw);
    ar.field("rambarValid", cpu.rambarValid);
    ar.field("dw180598", cpu.dw180598);
    ar.field("mbarValid", cpu.mbarValid);
    ar.field("mbarLow", cpu.mbarLow);
    ar.field("acr0", cpu.acr0);
    ar.field("acr1", cpu.acr1);
    arrayField(ar, "sram", cpu.sram);
    ar.pushName("icache");
    ar.field("enabled", cpu.icache.enabled);
    arrayField(ar, "tags", cpu.icache.tags);
    ar.field("lastTag", cpu.icache.lastTag);
    ar.field("lastIdx", cpu.icache.lastIdx);
    ar.popName();
    ar.field("ppddr", cpu.ppddr);
    ar.field("ppOut", cpu.ppOut);
    ar.field("ppLast", cpu.ppLast);
    ar.field("ppIn", cpu.ppIn);
    ar.field("iprLive", cpu.iprLive);
    ar.field("avecLive", cpu.avecLive);
    ar.field("rteGrace", cpu.rteGrace);
    // Comes after the last field, so afterStateLoad sees the complete restored state; saving does
    // not call it.
    if (ar.mode == SnapshotArchive::Load)
        cpu.afterStateLoad();
}
