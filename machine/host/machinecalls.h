#pragma once
// The face through which windows reach a machine. Unbound (no machine), every operation acts on
// the default machine without a lock; bound to a machine of an in-process set, every operation
// takes that machine's TicketMutex around the call. Non-virtual base of the windows that talk
// to a machine; owns neither the machine nor the lock.
#include "machine/host/machinecontext.h"
#include "machine/host/ticketmutex.h"

class MachineCalls {
public:
    MachineCalls() = default;
    MachineCalls(MachineContext* m, TicketMutex* l) { bindMachine(m, l); }

    // A null machine always goes with a null lock.
    void bindMachine(MachineContext* m, TicketMutex* l)
    {
        machine = m;
        lock = m ? l : nullptr;
    }
    MachineContext* boundMachine() const { return machine; }
    TicketMutex* boundLock() const { return lock; }
    // Whether the machine runs on a worker thread (and every call here waits for its lock).
    bool runsOnWorker() const;

#define ZENDRY_DECLARE_OP(ret, name, params, args) ret name params;
    ZENDRY_MACHINE_OPS(ZENDRY_DECLARE_OP)
#undef ZENDRY_DECLARE_OP

protected:
    ~MachineCalls() = default;

private:
    MachineContext* machine = nullptr;
    TicketMutex* lock = nullptr;
};
