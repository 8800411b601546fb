#include "machine/host/machinecontext.h"

#include "machine/host/sampleengine.h"

// The machine block. Members are built in this order and destroyed in reverse: the machine
// object goes first, then the globals it points into.
struct MachineContext::Impl {
    MachineGlobalsStore store;
    MachineGlobals table;
    MachineHost host;

    Impl() : table(bound(store)), host(table, false) {}

    static MachineGlobals bound(MachineGlobalsStore& s)
    {
        MachineGlobals t;
        MachineGlobals::bindContext(t, s);
        return t;
    }
};

MachineContext::MachineContext() : d((installSampleEngine(), std::make_unique<Impl>())) {}

MachineContext::~MachineContext() = default;

MachineHost& MachineContext::host()
{
    return d->host;
}

const MachineGlobals& MachineContext::globals() const
{
    return d->table;
}

#define ZENDRY_DEFINE_OP(ret, name, params, args)                                                            \
    ret MachineContext::name params                                                                          \
    {                                                                                                        \
        return d->host.name args;                                                                            \
    }
ZENDRY_MACHINE_OPS(ZENDRY_DEFINE_OP)
#undef ZENDRY_DEFINE_OP
