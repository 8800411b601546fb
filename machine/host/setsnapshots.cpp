/*
 * Passes a linked set's save and resume calls to a machine, by way of an installed operation where
 * there is one and straight to the host otherwise. It also names new sets and marks their members.
 */
#include "machine/host/setsnapshots.h"

#include <cstdio>
#include <ctime>
#include <random>

#include "machine/host/machinehost.h"

SetSnapshotOps& setSnapshotOps()
{
    static SetSnapshotOps ops;
    return ops;
}

bool saveResumeState(MachineHost& host, const std::string& setId, std::string& reason)
{
    if (const auto op = setSnapshotOps().saveResumeState)
        return op(host, setId, reason);
    return host.saveResumeState(setId, reason);
}

bool resumeFromSnapshot(MachineHost& host)
{
    if (const auto op = setSnapshotOps().resumeFromSnapshot)
        return op(host);
    return host.resumeFromSnapshot();
}

bool saveSnapshot(MachineHost& host)
{
    return host.saveSnapshot();
}

std::string newSetName()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char time[32] = {};
    std::strftime(time, sizeof time, "%Y%m%dT%H%M%SZ", &utc);
    std::random_device device;
    // The first draw gives the upper 32 bits, the second the lower. With the 16-character time and
    // the hyphen, the name is 33 characters long and fits id.
    const unsigned long long bits = (static_cast<unsigned long long>(device()) << 32) ^ device();
    char id[64] = {};
    std::snprintf(id, sizeof id, "%s-%016llx", time, bits);
    return id;
}

void setLinkedSlave(MachineHost& host, bool slave, const std::string& setId)
{
    host.resumeAsSetMember = slave;
    host.pendingSetId = setId;
}
