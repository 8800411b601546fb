#pragma once
// The machine operations on the process's default machine. Each takes the default machine's
// lock and forwards to the MachineHost operation of the same name; the lock is re-entrant, so
// code already inside a slice of the machine is unaffected, and costs next to nothing while the
// machine runs on the interface thread.
#include "machine/host/machinehost.h"
#include "machine/host/machineops.h"
#include "machine/host/ticketmutex.h"

namespace machineapi {

// The default machine's lock, held by its worker for one slice at a time.
TicketMutex& defaultMachineLock();
// Whether the default machine runs on a worker thread; the worker keeps it up to date.
bool defaultMachineOnWorker();
void noteDefaultMachineWorker(bool running);

#define ZENDRY_DECLARE_OP(ret, name, params, args) ret name params;
ZENDRY_MACHINE_OPS(ZENDRY_DECLARE_OP)
#undef ZENDRY_DECLARE_OP

// Whether the default machine has the extended (AWDS) lamp bank and the number lies in
// 1408..2007: the extended lamp check start-up installs for the renderers.
bool isExtendedLamp(int lamp);

} // namespace machineapi
