/*
 * Turns one walk over named fields into a field list, saved bytes, a validation, a load or a list
 * of constants, depending on the mode. Typed operations pass through begin(), which folds the step
 * into the shape hash and records or compares a field-list entry; the operation then appends to
 * the output or reads at the shared position. Checks and loads move that position alike, so both
 * see the same offsets. The first failure is latched and stops the operations after it. Name
 * pushes and pops must pair up, and finish() belongs after the last field.
 */
#include "base/snapshot/snapshotarchive.h"

#include "base/snapshot/snapshotfile.h"

#include <cstdio>

namespace {

// The index is the Kind value, so the order must follow that enum: KU32 is 6 and kKindNames[6] is
// "u32". Both lookups below depend on it.
constexpr const char* kKindNames[] = {"group", "bool", "u8",  "i8",  "u16", "i16",
                                      "u32",   "i32",  "u64", "i64", "f32", "f64"};
constexpr std::uint8_t kKindCount = sizeof kKindNames / sizeof kKindNames[0];

} // namespace

SnapshotArchive::SnapshotArchive(std::uint32_t passMode) : mode(passMode) {}

const char* SnapshotArchive::kindName(std::uint8_t kind)
{
    return kind < kKindCount ? kKindNames[kind] : "?";
}

int SnapshotArchive::kindFromName(std::string_view name)
{
    for (std::uint8_t k = 0; k < kKindCount; ++k) {
        if (name == kKindNames[k])
            return k;
    }
    return -1;
}

void SnapshotArchive::foldShape(char tag, std::string_view name, std::uint64_t a, std::uint64_t b)
{
    // Steps inside a record vector are left out here; recordVector folds one step of its own
    // afterwards, so the number of records does not change the shape.
    if (shapeQuiet_ > 0)
        return;
    // FNV-1a over the step: its tag, its name with a terminator, then the two numbers a word at
    // a time (each step of the fold is one-to-one, so two walks that differ in a number still
    // differ; the value only keys this process's cache of field lists).
    constexpr std::uint64_t kPrime = 1099511628211ull;
    std::uint64_t h = shape;
    auto byte = [&h](std::uint8_t v) { h = (h ^ v) * kPrime; };
    byte(static_cast<std::uint8_t>(tag));
    for (const char c : name)
        byte(static_cast<std::uint8_t>(c));
    byte(0);
    h = (h ^ a) * kPrime;
    h = (h ^ b) * kPrime;
    shape = h;
}

void SnapshotArchive::pushName(std::string_view name)
{
    // Folded before the tracking test, so the shape comes out the same with or without names.
    foldShape('P', name, 0, 0);
    if (!tracking())
        return;
    pathStack.emplace_back(name);
    // The length before the append is what popName cuts back to. An empty name leaves the prefix
    // alone but still takes a place on both stacks, which keeps the pops paired.
    prefixLengths_.push_back(prefix_.size());
    if (!name.empty()) {
        // An index joins without a dot: pushing "cpu", then "[2]", then "pc" gives "cpu[2].pc".
        if (!prefix_.empty() && name.front() != '[')
            prefix_ += '.';
        prefix_ += name;
    }
}

void SnapshotArchive::pushIndex(std::uint64_t n)
{
    foldShape('I', {}, n, 0);
    if (!tracking())
        return;
    char text[32];
    std::snprintf(text, sizeof text, "[%llu]", static_cast<unsigned long long>(n));
    // The 'I' step above already stands for this index, so the inner pushName must not fold a
    // second one.
    ++shapeQuiet_;
    pushName(text);
    --shapeQuiet_;
}

void SnapshotArchive::popName()
{
    foldShape('O', {}, 0, 0);
    // The tracking state must be the same here as at the matching push, or the stacks and the
    // prefix drift apart. A pop with nothing pushed changes no path.
    if (!tracking() || pathStack.empty())
        return;
    pathStack.pop_back();
    prefix_.resize(prefixLengths_.back());
    prefixLengths_.pop_back();
}

bool SnapshotArchive::storedFieldIs(std::string_view name) const
{
    // Only peeks: the cursor stays put, so the visitor must still run the operation that consumes
    // the entry.
    return reading() && tracking() && loadedSchema && schemaCursor < loadedSchema->size() &&
           (*loadedSchema)[schemaCursor].path == pathOf(name);
}

bool SnapshotArchive::storedGroupIs(std::string_view name) const
{
    if (!(reading() && tracking() && loadedSchema && schemaCursor < loadedSchema->size()))
        return false;
    // The trailing dot keeps the group "bus" from matching a neighbour such as "bus2.x".
    const std::string group = pathOf(name) + '.';
    return (*loadedSchema)[schemaCursor].path.compare(0, group.size(), group) == 0;
}

std::string SnapshotArchive::pathOf(std::string_view name) const
{
    // Joins by the same rule as pushName; the two must stay alike, because these paths are
    // compared with stored ones.
    std::string p;
    p.reserve(prefix_.size() + 1 + name.size());
    p = prefix_;
    if (!name.empty()) {
        if (!p.empty() && name.front() != '[')
            p += '.';
        p += name;
    }
    return p;
}

void SnapshotArchive::fail(std::string_view text)
{
    if (failed)
        return;
    failed = true;
    error.assign(text);
}

void SnapshotArchive::failBusy(std::string_view text)
{
    if (failed)
        return;
    // Set only for the first failure, so the flag always belongs to the text kept in error.
    busy = true;
    fail(text);
}

bool SnapshotArchive::need(std::uint64_t n)
{
    if (failed)
        return false;
    // Testing position first keeps the unsigned subtraction from wrapping. With 10 bytes of input
    // and position 8, need(4) finds 2 left and fails. Position is not moved here; the caller does
    // that after reading.
    if (position <= inputSize && inputSize - position >= n)
        return true;
    fail("snapshot data ends early");
    return false;
}

void SnapshotArchive::addSchemaEntry(std::string_view name, std::uint8_t kind, std::uint8_t form,
                                     std::uint32_t entryCount)
{
    if (failed)
        return;
    std::string p = pathOf(name);
    // This comparison depends on the attached list and not on the mode, so the element entries
    // that recordVector makes while switched to Describe are compared during a check or load as
    // well.
    if (loadedSchema) {
        if (schemaCursor >= loadedSchema->size()) {
            differs = true;
            fail("the snapshot ends before " + p + " (a machine of another VORN version?)");
            return;
        }
        // Entries are matched strictly in walk order, one per call; a field that was moved counts
        // as a difference even if nothing else changed.
        const SchemaEntry& e = (*loadedSchema)[schemaCursor++];
        if (e.path != p || e.kind != kind || e.form != form || e.count != entryCount) {
            // Tells a field list that does not fit this machine apart from bad data under a
            // matching list.
            differs = true;
            std::string where = e.path == p ? p : e.path + " / " + p;
            char detail[160];
            std::snprintf(detail, sizeof detail, " (snapshot: %s %u x%u, this build: %s %u x%u)",
                          kindName(e.kind), unsigned{e.form}, unsigned{e.count}, kindName(kind),
                          unsigned{form}, unsigned{entryCount});
            fail("the snapshot's machine differs from this one at " + where + detail);
            return;
        }
    }
    if (mode == Describe || mode == Save || mode == Constants)
        schema.push_back(SchemaEntry{std::move(p), kind, form, entryCount});
}

void SnapshotArchive::finish()
{
    // Leftover entries show only once the walk is over, since each earlier call looks at a single
    // entry. A failure already latched is kept.
    if (failed || !loadedSchema || schemaCursor >= loadedSchema->size())
        return;
    differs = true;
    fail("the snapshot has items this machine does not, from " + (*loadedSchema)[schemaCursor].path);
}

bool SnapshotArchive::begin(std::string_view name, std::uint8_t kind, std::uint8_t form, std::uint32_t n,
                            std::uint64_t storedBytes)
{
    if (failed)
        return false;
    // Kind and form share one number: KU32 (6) with Variable (1) folds as 0x601.
    foldShape('F', name, (std::uint64_t{kind} << 8) | form, n);
    if (tracking()) {
        addSchemaEntry(name, kind, form, n);
        if (failed)
            return false;
    }
    // recordVector takes one element's stored size from this sum. A variable-length field adds
    // only its 4-byte length.
    if (mode == Describe)
        describedBytes_ += storedBytes;
    return true;
}

void SnapshotArchive::append(const void* bytes, std::uint64_t n)
{
    if (!output) {
        fail("snapshot save without an output buffer");
        return;
    }
    // An empty vector is a normal case, and its data() may be null.
    if (n == 0)
        return;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    output->insert(output->end(), p, p + n);
}

bool SnapshotArchive::fitsThirtyTwo(const std::uint8_t* stored, bool isSigned)
{
    std::uint64_t raw;
    // Copied out because the stored bytes need not be aligned. Eight 0xFF bytes are -1, which fits
    // when signed but is refused when unsigned; 0xFFFFFFFF is the reverse.
    std::memcpy(&raw, stored, 8);
    if (!isSigned)
        return raw <= UINT32_MAX;
    auto v = static_cast<std::int64_t>(raw);
    return v >= INT32_MIN && v <= INT32_MAX;
}

void SnapshotArchive::plainArray(std::string_view name, std::uint8_t kind, void* values, std::size_t size,
                                 std::uint32_t n)
{
    const std::uint64_t bytes = static_cast<std::uint64_t>(size) * n;
    if (!begin(name, kind, Fixed, n, bytes))
        return;
    if (mode == Save) {
        append(values, bytes);
        return;
    }
    // Describe and constants passes end here, with the entry made and no data touched.
    if (!reading() || !need(bytes))
        return;
    const std::uint8_t* src = input + position;
    if (kind == KBool) {
        // The whole array is validated before any element is stored, so a bad byte never leaves
        // a member half loaded.
        for (std::uint64_t i = 0; i < bytes; ++i) {
            if (src[i] > 1) {
                fail("value out of range for this system");
                return;
            }
        }
        if (mode == Load) {
            auto* dst = static_cast<bool*>(values);
            for (std::uint64_t i = 0; i < bytes; ++i)
                dst[i] = src[i] != 0;
        }
    } else if (mode == Load && bytes) {
        std::memcpy(values, src, static_cast<std::size_t>(bytes));
    }
    // Moves on in a check as in a load; after a failure it stays at the start of the field.
    position += bytes;
}

std::uint32_t SnapshotArchive::count(std::string_view name, std::uint32_t value, std::uint32_t maximum)
{
    // The entry's element count is 0 whatever the value, so machines that differ only in this
    // number still have matching field lists.
    if (!begin(name, KU32, Variable, 0, 4))
        return 0;
    if (mode == Save) {
        putRaw(value);
        // Returning 0 after a failed append keeps the caller's loop from running.
        return failed ? 0 : value;
    }
    if (!reading())
        return value;
    if (!need(4))
        return 0;
    std::uint32_t stored;
    std::memcpy(&stored, input + position, 4);
    if (stored > maximum) {
        fail("count " + pathOf(name) + " too large");
        return 0;
    }
    position += 4;
    return stored;
}

bool SnapshotArchive::readLength(std::string_view name, std::uint32_t maximum, std::uint64_t elementBytes,
                                 const char* prefix, const char* suffix, std::uint32_t& n)
{
    if (!need(4))
        return false;
    std::memcpy(&n, input + position, 4);
    if (n > maximum) {
        fail(prefix + pathOf(name) + suffix);
        return false;
    }
    position += 4;
    // On success position stands at the first element, and the caller must step over the elements
    // itself. The product is 64 bits wide, so a large count cannot wrap it.
    return need(elementBytes * n);
}

bool SnapshotArchive::presence(std::string_view name, bool exists)
{
    if (!begin(name, KU8, Presence, 1, 1))
        return false;
    if (mode == Save) {
        putRaw(static_cast<std::uint8_t>(exists ? 1 : 0));
        return !failed;
    }
    // A describe pass goes on to the object, so its fields join the list.
    if (!reading())
        return true;
    if (!need(1))
        return false;
    const std::uint8_t b = input[position];
    // Only 1 with an object and 0 without one pass; any other byte is refused in both cases.
    if (!((b == 1 && exists) || (b == 0 && !exists))) {
        fail("object " + pathOf(name) +
             (b != 0 ? " is in the snapshot but not in this machine"
                     : " is in this machine but not in the snapshot"));
        return false;
    }
    position += 1;
    return true;
}

void SnapshotArchive::arraysPointer(std::string_view name, void*& pointer, std::span<const ArrayRef> arrays)
{
    if (failed)
        return;
    // The pair -1, -1 stands for a null pointer.
    std::int32_t which = -1;
    std::int32_t index = -1;
    if (mode == Save && pointer) {
        const auto a = reinterpret_cast<std::uintptr_t>(pointer);
        bool found = false;
        for (std::size_t i = 0; i < arrays.size() && !found; ++i) {
            const ArrayRef& r = arrays[i];
            const auto b = reinterpret_cast<std::uintptr_t>(r.base);
            // A zero stride would divide by zero below, and a base above the pointer would make
            // the subtraction wrap.
            if (!r.base || r.stride == 0 || a < b)
                continue;
            const std::uint64_t offset = a - b;
            // With stride 4 and count 10, offset 8 is element 2, offset 40 is past the end and
            // offset 6 lies between elements. If arrays overlap, the first match wins.
            if (offset / r.stride < r.count && offset % r.stride == 0) {
                which = static_cast<std::int32_t>(i);
                index = static_cast<std::int32_t>(offset / r.stride);
                found = true;
            }
        }
        if (!found) {
            fail("pointer " + pathOf(name) + " points outside its arrays");
            return;
        }
    }
    // Both numbers are read into locals: a check pass must not touch the machine.
    auto number = [this](std::string_view part, std::int32_t& v) {
        if (!begin(part, KI32, Fixed, 1, 4))
            return;
        if (mode == Save) {
            putRaw(v);
        } else if (reading() && need(4)) {
            std::memcpy(&v, input + position, 4);
            position += 4;
        }
    };
    // The numbers are stored as the fields "which" and "index" under the pointer's name. The pop
    // runs even after a failure, so the path stays balanced.
    pushName(name);
    number("which", which);
    number("index", index);
    popName();
    if (failed || !reading())
        return;
    if (which < -1 || (which >= 0 && static_cast<std::size_t>(which) >= arrays.size())) {
        fail("pointer " + pathOf(name) + " out of range");
        return;
    }
    // The index matters only when an array is named; with which at -1 it is ignored.
    if (which >= 0 && (index < 0 || static_cast<std::uint32_t>(index) >= arrays[which].count)) {
        fail("pointer " + pathOf(name) + " index out of range");
        return;
    }
    if (mode == Load) {
        // Stepped in bytes, because ArrayRef carries a stride and no element type.
        pointer = which < 0
                      ? nullptr
                      : const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(arrays[which].base)) +
                            static_cast<std::uint64_t>(index) * arrays[which].stride;
    }
}

void SnapshotArchive::romPointer(std::string_view name, const void*& address, const qlm::rules::RomSpan* rom)
{
    if (failed)
        return;
    std::int64_t offset = -1;
    if (mode == Save && address) {
        const auto a = reinterpret_cast<std::uintptr_t>(address);
        const auto b = reinterpret_cast<std::uintptr_t>(rom ? rom->base : nullptr);
        // Valid offsets run from 0 to size - 1, so a pointer just past the end is refused. This
        // happens before begin(), so no entry or byte is written for it.
        if (!rom || !rom->base || a < b || a - b >= rom->size) {
            fail("pointer " + pathOf(name) + " is outside the ROM");
            return;
        }
        offset = static_cast<std::int64_t>(a - b);
    }
    if (!begin(name, KI64, Fixed, 1, 8))
        return;
    if (mode == Save) {
        putRaw(offset);
        return;
    }
    if (!reading() || !need(8))
        return;
    std::memcpy(&offset, input + position, 8);
    // Any negative offset means null and needs no ROM; the others are proven against it here,
    // which is what lets the load below use rom->base.
    if (offset >= 0 && (!rom || !rom->base || static_cast<std::uint64_t>(offset) >= rom->size)) {
        fail("ROM offset " + pathOf(name) + " out of range");
        return;
    }
    position += 8;
    if (mode == Load)
        address = offset < 0 ? nullptr : rom->base + offset;
}

void SnapshotArchive::span(std::string_view name, std::uint32_t* values, std::uint32_t used,
                           std::uint32_t capacity)
{
    if (!begin(name, KU32, Variable, 0, 4))
        return;
    if (mode == Save) {
        // Clamped so that a load with the same capacity accepts the stored length.
        const std::uint32_t n = used < capacity ? used : capacity;
        putRaw(n);
        append(values, 4ull * n);
        return;
    }
    if (!reading())
        return;
    std::uint32_t n = 0;
    if (!readLength(name, capacity, 4, "span ", " too long", n))
        return;
    // Elements past n keep their old values, and n is not handed back, so the caller has to
    // restore its used count by other means.
    if (mode == Load && n)
        std::memcpy(values, input + position, 4ull * n);
    position += 4ull * n;
}

void* SnapshotArchive::findContext(std::type_index type) const
{
    // Searched from the newest entry, so an inner owner hides an outer one of the same type.
    for (auto it = context.rbegin(); it != context.rend(); ++it) {
        if (it->first == type)
            return it->second;
    }
    return nullptr;
}

void SnapshotArchive::wired(std::string_view name, std::string_view kind, std::uint64_t value)
{
    wiredList.push_back(WiredEntry{pathOf(name), std::string(kind), value});
}

void SnapshotArchive::constantCrc(std::string_view name, const void* bytes, std::uint64_t length)
{
    // The bytes are read only in the constants pass, and no pass gives them a field-list entry or
    // a step in the shape.
    if (mode != Constants)
        return;
    wired(name, "constant", crc32Large(static_cast<const std::uint8_t*>(bytes), length, 0));
}
