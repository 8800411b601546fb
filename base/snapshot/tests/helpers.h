/*
 * Wraps a single archive pass over bytes in memory and copies the results out before the archive
 * goes away. The bytes and schema from a save can be passed straight to a read, in Check or Load
 * mode.
 */
#pragma once
// Small drivers for one archive pass each, so that a test states only its visitor.
#include "base/snapshot/snapshotarchive.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace snaptest {

struct Saved {
    std::vector<std::uint8_t> bytes;
    std::vector<SchemaEntry> schema;
    std::string error;
};

template <class F> Saved save(F&& visitor, bool names = true)
{
    Saved s;
    SnapshotArchive ar(SnapshotArchive::Save);
    // Set before the visitor runs, because names are used while fields are visited.
    ar.namesOn = names;
    ar.attachOutput(s.bytes);
    visitor(ar);
    s.schema = ar.schema;
    s.error = ar.error;
    return s;
}

struct Read {
    bool failed = false;
    bool differs = false;
    std::string error;
    std::uint64_t position = 0;
};

// A null schema reads the bytes without comparing field lists.
template <class F>
Read read(std::uint32_t mode, const std::vector<std::uint8_t>& bytes, const std::vector<SchemaEntry>* schema,
          F&& visitor)
{
    SnapshotArchive ar(mode);
    ar.attachInput(bytes.data(), bytes.size(), schema);
    visitor(ar);
    // Runs before the results are copied, so an error raised at the end is reported too.
    ar.finish();
    return Read{ar.failed, ar.differs, ar.error, ar.position};
}

// Little-endian bytes of a value, for hand-made data.
template <class T> void put(std::vector<std::uint8_t>& out, T v)
{
    // Appends, so repeated calls build up consecutive fields.
    const std::size_t at = out.size();
    out.resize(at + sizeof v);
    std::memcpy(out.data() + at, &v, sizeof v);
}

inline std::vector<SchemaEntry> entry(const char* path, std::uint8_t kind, std::uint8_t form, std::uint32_t n)
{
    return {SchemaEntry{path, kind, form, n}};
}

} // namespace snaptest
