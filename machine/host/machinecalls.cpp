#include "machine/host/machinecalls.h"

#include "machine/host/machineapi.h"

// A bound call without a lock would race the machine's worker, so a missing lock is taken as
// the caller's promise that it owns the machine's thread.
#define ZENDRY_DEFINE_OP(ret, name, params, args)                                                            \
    ret MachineCalls::name params                                                                            \
    {                                                                                                        \
        if (!machine)                                                                                        \
            return machineapi::name args;                                                                    \
        if (!lock)                                                                                           \
            return machine->name args;                                                                       \
        TicketLock held(*lock);                                                                              \
        return machine->name args;                                                                           \
    }
ZENDRY_MACHINE_OPS(ZENDRY_DEFINE_OP)
#undef ZENDRY_DEFINE_OP

bool MachineCalls::runsOnWorker() const
{
    return machine ? lock != nullptr : machineapi::defaultMachineOnWorker();
}
