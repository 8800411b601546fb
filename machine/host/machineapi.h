#pragma once
// The machine operations on the process's default machine, which runs on the user interface
// thread and takes no lock. Each forwards to the MachineHost operation of the same name.
#include "machine/host/machinehost.h"
#include "machine/host/machineops.h"

namespace machineapi {

#define ZENDRY_DECLARE_OP(ret, name, params, args) ret name params;
ZENDRY_MACHINE_OPS(ZENDRY_DECLARE_OP)
#undef ZENDRY_DECLARE_OP

// Whether the default machine has the extended (AWDS) lamp bank and the number lies in
// 1408..2007: the extended lamp check start-up installs for the renderers.
bool isExtendedLamp(int lamp);

} // namespace machineapi
