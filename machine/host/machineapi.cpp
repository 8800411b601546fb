/*
 * Offers the process's default machine through free functions; each generated operation holds the
 * machine's lock until the forwarded call has returned.
 */
#include "machine/host/machineapi.h"

#include <atomic>

namespace machineapi {

namespace {
// A count, not a flag: each start adds one and each stop takes one away, so the notes must come in
// pairs. The machine counts as on a worker while the sum is above zero.
std::atomic<int> defaultWorkers{0};
} // namespace

TicketMutex& defaultMachineLock()
{
    static TicketMutex lock;
    return lock;
}

bool defaultMachineOnWorker()
{
    return defaultWorkers.load() > 0;
}

void noteDefaultMachineWorker(bool running)
{
    defaultWorkers.fetch_add(running ? 1 : -1);
}

#define ZENDRY_DEFINE_OP(ret, name, params, args)                                                            \
    ret name params                                                                                          \
    {                                                                                                        \
        TicketLock held(defaultMachineLock());                                                               \
        return defaultMachine().name args;                                                                   \
    }
ZENDRY_MACHINE_OPS(ZENDRY_DEFINE_OP)
#undef ZENDRY_DEFINE_OP

bool isExtendedLamp(int lamp)
{
    return defaultMachine().isAwdsLamp(lamp);
}

} // namespace machineapi
