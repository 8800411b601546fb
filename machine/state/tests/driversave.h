#pragma once
// A whole driver saved through its row of the portable driver table, for the driver round trips.
#include "base/snapshot/snapshotarchive.h"
#include "base/tsystem.h"
#include "machine/state/driverstate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace statetest {

inline std::vector<std::uint8_t> saveDriverBytes(TSystem& driver, std::vector<SchemaEntry>* schema = nullptr)
{
    std::vector<std::uint8_t> bytes;
    SnapshotArchive ar(SnapshotArchive::Save);
    ar.attachOutput(bytes);
    EXPECT_TRUE(visitDriver(ar, driver));
    EXPECT_FALSE(ar.failed) << ar.error;
    if (schema)
        *schema = ar.schema;
    return bytes;
}

} // namespace statetest
