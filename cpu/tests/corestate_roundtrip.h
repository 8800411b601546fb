#pragma once
// A core's state round trip for the save-state tests: the bytes and field list a save leaves,
// and a load of them into another core that reports what it refused.
#include "base/snapshot/snapshotarchive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct CoreSaved {
    std::vector<std::uint8_t> bytes;
    std::vector<SchemaEntry> schema;
};

template <class Core> CoreSaved saveCore(Core& core)
{
    CoreSaved s;
    SnapshotArchive ar(SnapshotArchive::Save);
    ar.attachOutput(s.bytes);
    ar.visit(core);
    EXPECT_FALSE(ar.failed) << ar.error;
    s.schema = ar.schema;
    return s;
}

// Empty when the load took every byte; else the archive's error, or "trailing bytes".
template <class Core> std::string loadCore(std::uint32_t mode, Core& core, const CoreSaved& s)
{
    SnapshotArchive ar(mode);
    ar.attachInput(s.bytes.data(), s.bytes.size(), &s.schema);
    ar.visit(core);
    ar.finish();
    if (!ar.failed && ar.position != s.bytes.size())
        return "trailing bytes";
    return ar.error;
}
