#pragma once
// Save, check and load passes over one object for the state tests of devices, sound and boards.
#include "base/snapshot/postloadfixups.h"
#include "base/snapshot/snapshotarchive.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace statetest {

struct Saved {
    std::vector<std::uint8_t> bytes;
    std::vector<SchemaEntry> schema;
    std::string error;
    bool busy = false;
};

template <class T> Saved saveObject(T& object)
{
    Saved s;
    SnapshotArchive ar(SnapshotArchive::Save);
    ar.attachOutput(s.bytes);
    ar.visit(object);
    s.schema = ar.schema;
    s.error = ar.error;
    s.busy = ar.busy;
    return s;
}

// A check or load pass; a load runs the jobs it queued once it went through.
template <class T> std::string readObject(std::uint32_t mode, T& object, const Saved& s)
{
    SnapshotArchive ar(mode);
    ar.attachInput(s.bytes.data(), s.bytes.size(), &s.schema);
    ar.visit(object);
    ar.finish();
    std::string error = ar.error;
    if (error.empty() && ar.position != s.bytes.size())
        error = "trailing bytes";
    if (mode == SnapshotArchive::Load) {
        if (error.empty())
            runPostLoadFixups();
        else
            clearPostLoadFixups();
    }
    return error;
}

template <class T> std::vector<SchemaEntry> describeObject(T& object)
{
    SnapshotArchive ar(SnapshotArchive::Describe);
    ar.visit(object);
    return ar.schema;
}

// The byte position and width of the stored field at PATH; false when the list has none (or it
// lies behind a vector of records). A count and a vector of u32 look alike in the field list:
// COUNTS names the paths that are counts (a bare u32).
inline bool fieldAt(const Saved& s, const std::string& path, std::size_t& offset, std::size_t& width,
                    const std::vector<std::string>& counts = {})
{
    static const std::size_t kSizes[] = {0, 1, 1, 1, 2, 2, 4, 4, 8, 8, 4, 8};
    offset = 0;
    for (const auto& e : s.schema) {
        if (e.path == path) {
            width = kSizes[e.kind];
            return true;
        }
        if (e.kind == SnapshotArchive::KGroup) {
            if (e.form & SnapshotArchive::Variable)
                return false;
            continue;
        }
        if (std::find(counts.begin(), counts.end(), e.path) != counts.end()) {
            offset += 4;
            continue;
        }
        if (e.form & SnapshotArchive::Variable) {
            std::uint32_t n = 0;
            std::memcpy(&n, s.bytes.data() + offset, 4);
            offset += 4 + kSizes[e.kind] * n;
            continue;
        }
        offset += kSizes[e.kind] * e.count;
    }
    return false;
}

} // namespace statetest
