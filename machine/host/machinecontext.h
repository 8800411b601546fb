#pragma once
// Handle of one machine of an in-process set. Owns the machine block: the machine's own copy of
// every shared global, the table pointing into it and the machine object built on that table.
// Its operations act on that machine; callers from other threads go through MachineCalls.
#include <memory>

#include "machine/host/machinehost.h"
#include "machine/host/machineops.h"

class MachineContext {
public:
    MachineContext();
    ~MachineContext();
    MachineContext(const MachineContext&) = delete;
    MachineContext& operator=(const MachineContext&) = delete;

    MachineHost& host();
    const MachineGlobals& globals() const;

#define ZENDRY_DECLARE_OP(ret, name, params, args) ret name params;
    ZENDRY_MACHINE_OPS(ZENDRY_DECLARE_OP)
#undef ZENDRY_DECLARE_OP

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};
