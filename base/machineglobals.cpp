#include "base/machineglobals.h"

#include "base/sampleplayer.h"
#include "base/tsystem.h"

namespace {

void bindStore(MachineGlobals& t, MachineGlobalsStore& s)
{
    for (size_t i = 0; i < t.flags.size(); ++i)
        t.flags[i] = &s.flags[i];
    for (size_t i = 0; i < t.ints.size(); ++i)
        t.ints[i] = &s.ints[i];
    for (size_t i = 0; i < t.moreInts.size(); ++i)
        t.moreInts[i] = &s.moreInts[i];
    t.cointimer = &s.cointimer;
    t.coinTag = &s.coinTag;
    t.matrix = s.matrix.data();
    t.record16 = s.record16.data();
    for (size_t i = 0; i < t.records40.size(); ++i)
        t.records40[i] = s.records40[i].data();
    t.SEC_Strings = s.SEC_Strings.data();
    t.SEC_Counters = s.SEC_Counters.data();
    t.bytes101 = s.bytes101.data();
    t.bytes11 = s.bytes11.data();
    t.buffer4k = s.buffer4k.data();
    t.buffer30k = s.buffer30k.data();
    t.pointerSlot = &s.pointerSlot;
    t.sample = s.sample.get();
    t.samplePlayer = &s.samplePlayer;
    t.array = &s.array;
    t.listHead = &s.listHead;
    t.statusHooks = &s.statusHooks;
    t.busWatch = &s.busWatch;
    t.attachedDriver = &s.attachedDriver;
    t.driverPointer = &s.driverPointer;
    t.classicMpu4 = &s.classicMpu4;
}

// The process's own instances of everything but the status hooks and the sample player, which
// have their own process-wide accessors.
MachineGlobalsStore& processStore()
{
    static MachineGlobalsStore store(false);
    return store;
}

} // namespace

MachineGlobalsStore::MachineGlobalsStore(bool ownSample)
{
    pointerSlot = buffer30k.data();
    if (const SamplePlayerFactory& make = samplePlayerFactory(); ownSample && make)
        sample = make();
    if (sample)
        sample->reset();
    samplePlayer = sample.get();
}

MachineGlobalsStore::~MachineGlobalsStore() = default;

std::array<const void*, MachineGlobals::kEntries> MachineGlobals::entries() const
{
    std::array<const void*, kEntries> e{};
    size_t n = 0;
    for (auto* p : flags)
        e[n++] = p;
    for (auto* p : ints)
        e[n++] = p;
    for (auto* p : moreInts)
        e[n++] = p;
    e[n++] = cointimer;
    e[n++] = coinTag;
    e[n++] = matrix;
    e[n++] = record16;
    for (auto* p : records40)
        e[n++] = p;
    e[n++] = SEC_Strings;
    e[n++] = SEC_Counters;
    e[n++] = bytes101;
    e[n++] = bytes11;
    e[n++] = buffer4k;
    e[n++] = buffer30k;
    e[n++] = pointerSlot;
    e[n++] = sample;
    e[n++] = samplePlayer;
    e[n++] = array;
    e[n++] = listHead;
    e[n++] = statusHooks;
    e[n++] = busWatch;
    e[n++] = attachedDriver;
    e[n++] = driverPointer;
    e[n++] = classicMpu4;
    return e;
}

void MachineGlobals::bindProcess(MachineGlobals& table)
{
    MachineGlobalsStore& s = processStore();
    bindStore(table, s);
    // The process's engine and hooks are the ones reached without a table (classic drivers'
    // sample requests, drivers without hooks of their own).
    s.samplePlayer = processSamplePlayer();
    table.sample = processSamplePlayer();
    table.statusHooks = &processStatusHooks();
    table.isContext = 0;
}

void MachineGlobals::bindContext(MachineGlobals& table, MachineGlobalsStore& store)
{
    bindStore(table, store);
    table.isContext = 1;
}

MachineGlobals& machineGlobals()
{
    processStatusHooks();
    static MachineGlobals table = [] {
        MachineGlobals t;
        MachineGlobals::bindProcess(t);
        return t;
    }();
    return table;
}

SamplePlayerFactory& samplePlayerFactory()
{
    static SamplePlayerFactory factory;
    return factory;
}

SamplePlayer* processSamplePlayer()
{
    static std::unique_ptr<SamplePlayer> player = [] {
        std::unique_ptr<SamplePlayer> p;
        if (const SamplePlayerFactory& make = samplePlayerFactory())
            p = make();
        if (p)
            p->reset();
        return p;
    }();
    return player.get();
}
