#pragma once
// SnapshotArchive: the typed, named field visitor through which every device, processor core,
// board and driver saves, checks and loads its state. One archive serves one pass; the caller
// owns the byte buffers and the loaded field list it attaches.
//
// A saved type T gets its visitor as a free function `void snapshotVisit(SnapshotArchive&, T&)`
// declared beside T (found by argument-dependent lookup), so that this layer never has to know
// the types above it; `SnapshotArchive::visit(obj)` calls it.
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "snapshot data is stored in the little-endian machine form");

namespace qlm::rules {
// A region of ROM bytes that nested visitors store pointers into as offsets.
struct RomSpan {
    const std::uint8_t* base = nullptr;
    std::uint64_t size = 0;
};
} // namespace qlm::rules

// One entry of a field list: a member's dotted path, its kind, its form and its element count.
struct SchemaEntry {
    std::string path;
    std::uint8_t kind = 0;
    std::uint8_t form = 0;
    std::uint32_t count = 0;
    bool operator==(const SchemaEntry&) const = default;
};

// A record of the constants pass: fixed wiring ("wired") or a checksum of constant bytes
// ("constant").
struct WiredEntry {
    std::string path;
    std::string kind;
    std::uint64_t value = 0;
};

class SnapshotArchive;

namespace snapshot_detail {
template <class T>
concept Enum = std::is_enum_v<T>;

// The kind a plain member is stored as; 0 when T is not a plain value.
template <class T> constexpr std::uint8_t kindOf()
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_enum_v<U>) {
        return kindOf<std::underlying_type_t<U>>();
    } else if constexpr (std::is_same_v<U, bool>) {
        return 1;
    } else if constexpr (std::is_same_v<U, char>) {
        return 2;
    } else if constexpr (std::is_integral_v<U>) {
        constexpr bool s = std::is_signed_v<U>;
        switch (sizeof(U)) {
        case 1: return s ? 3 : 2;
        case 2: return s ? 5 : 4;
        case 4: return s ? 7 : 6;
        case 8: return s ? 9 : 8;
        default: return 0;
        }
    } else if constexpr (std::is_same_v<U, float>) {
        return 10;
    } else if constexpr (std::is_same_v<U, double>) {
        return 11;
    } else {
        return 0;
    }
}
} // namespace snapshot_detail

// A member the archive can store as its own bytes.
template <class T>
concept SnapshotPlain = (snapshot_detail::kindOf<T>() != 0);

class SnapshotArchive {
public:
    enum Mode : std::uint32_t { Describe = 0, Save = 1, Check = 2, Load = 3, Constants = 4 };
    enum Kind : std::uint8_t {
        KGroup = 0,
        KBool,
        KU8,
        KI8,
        KU16,
        KI16,
        KU32,
        KI32,
        KU64,
        KI64,
        KF32,
        KF64,
    };
    enum Form : std::uint8_t { Fixed = 0, Variable = 1, PointerIndex = 2, Presence = 4 };

    // One array of SnapshotArchive::pointerIntoArrays: where it starts, how many elements, and
    // the distance between elements in bytes.
    struct ArrayRef {
        const void* base = nullptr;
        std::uint32_t count = 0;
        std::uint32_t stride = 0;
    };

    explicit SnapshotArchive(std::uint32_t mode);
    SnapshotArchive(const SnapshotArchive&) = delete;
    SnapshotArchive& operator=(const SnapshotArchive&) = delete;

    // The field list's name of a kind; "?" for a number no kind has.
    static const char* kindName(std::uint8_t kind);
    // The kind with that name, or -1.
    static int kindFromName(std::string_view name);

    void attachOutput(std::vector<std::uint8_t>& bytes) { output = &bytes; }
    void attachInput(const std::uint8_t* bytes, std::uint64_t size, const std::vector<SchemaEntry>* list)
    {
        input = bytes;
        inputSize = size;
        position = 0;
        loadedSchema = list;
        schemaCursor = 0;
    }

    bool reading() const { return mode == Check || mode == Load; }
    // Paths and field-list entries are kept; off for bare state bytes, and for a read pass
    // that has no stored field list to compare with.
    bool tracking() const { return namesOn && !(reading() && !loadedSchema); }

    // --- paths
    void pushName(std::string_view name);
    void pushIndex(std::uint64_t n);
    void popName();
    std::string pathOf(std::string_view name) const;
    // Whether the stored field list's next entry is the member `name` here: a visitor whose names
    // changed reads an older snapshot by the list it was written with. False without a stored
    // list (the bare state of this build is always in the current form).
    bool storedFieldIs(std::string_view name) const;
    // Whether the stored field list's next entry lies inside the group `name` here: a group that
    // older snapshots do not have can be left as it is when they are read.
    bool storedGroupIs(std::string_view name) const;

    // --- typed operations
    // Plain members: one value, an array of n, or a built-in array. Check validates without
    // storing; load stores.
    template <SnapshotPlain T> void field(std::string_view name, T* values, std::uint32_t n)
    {
        plainArray(name, snapshot_detail::kindOf<T>(), values, sizeof(T), n);
    }
    template <SnapshotPlain T> void field(std::string_view name, T& value) { field(name, &value, 1); }
    template <SnapshotPlain T, std::size_t N> void field(std::string_view name, T (&values)[N])
    {
        static_assert(N <= UINT32_MAX);
        field(name, &values[0], static_cast<std::uint32_t>(N));
    }
    template <SnapshotPlain T, std::size_t N, std::size_t M>
    void field(std::string_view name, T (&values)[N][M])
    {
        static_assert(N * M <= UINT32_MAX);
        field(name, &values[0][0], static_cast<std::uint32_t>(N * M));
    }

    // Members whose values are 32 bits wide where the format was defined (long and unsigned
    // long there), stored as 8 bytes so that the layout holds on every data model; a stored
    // value outside the 32-bit range is refused.
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> &&
             sizeof(T) >= 4) void rangeChecked(std::string_view name, T* values, std::uint32_t n)
    {
        constexpr bool s = std::is_signed_v<T>;
        if (!begin(name, s ? KI64 : KU64, Fixed, n, 8ull * n))
            return;
        if (mode == Save) {
            for (std::uint32_t i = 0; i < n; ++i) {
                if constexpr (s)
                    putRaw(static_cast<std::int64_t>(values[i]));
                else
                    putRaw(static_cast<std::uint64_t>(values[i]));
            }
            return;
        }
        if (!reading() || !need(8ull * n))
            return;
        const std::uint8_t* src = input + position;
        for (std::uint32_t i = 0; i < n; ++i) {
            if (!fitsThirtyTwo(src + 8ull * i, s)) {
                fail("value out of range for this system");
                return;
            }
        }
        if (mode == Load) {
            for (std::uint32_t i = 0; i < n; ++i) {
                std::uint64_t raw;
                std::memcpy(&raw, src + 8ull * i, 8);
                if constexpr (s)
                    values[i] = static_cast<T>(static_cast<std::int32_t>(raw));
                else
                    values[i] = static_cast<T>(static_cast<std::uint32_t>(raw));
            }
        }
        position += 8ull * n;
    }
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> &&
             sizeof(T) >= 4) void rangeChecked(std::string_view name, T& value)
    {
        rangeChecked(name, &value, 1);
    }
    template <class T, std::size_t N> void rangeChecked(std::string_view name, T (&values)[N])
    {
        rangeChecked(name, &values[0], static_cast<std::uint32_t>(N));
    }

    // A value that decides the rest of a hand-written visitor's walk (a count, which owner,
    // which union member). It returns the value to walk with in every mode: the member's value
    // when saving or describing, the stored value when checking or loading, 0 once the pass
    // has failed. Only a load pass stores into the member; a check pass hands the stored value
    // back without storing it, so that checking never changes the machine.
    template <class T>
    requires(std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::int32_t> ||
             std::is_same_v<T, std::uint32_t>) T controlValue(std::string_view name, T& member)
    {
        T scratch = member;
        if (!begin(name, snapshot_detail::kindOf<T>(), Fixed, 1, sizeof(T)))
            return T{};
        if (mode == Save) {
            putRaw(member);
        } else if (reading()) {
            if (!need(sizeof(T)))
                return T{};
            std::memcpy(&scratch, input + position, sizeof(T));
            position += sizeof(T);
            if (mode == Load)
                member = scratch;
        }
        return scratch;
    }

    // A variable-length sequence: a u32 element count, then the elements.
    template <SnapshotPlain T>
    requires(!std::is_same_v<std::remove_cv_t<T>, bool>) void vector(std::string_view name, std::vector<T>& v,
                                                                     std::uint32_t maximum)
    {
        if (!begin(name, snapshot_detail::kindOf<T>(), Variable, 0, 4))
            return;
        if (mode == Save) {
            auto n = static_cast<std::uint32_t>(v.size());
            putRaw(n);
            append(v.data(), static_cast<std::uint64_t>(n) * sizeof(T));
            return;
        }
        if (!reading())
            return;
        std::uint32_t n = 0;
        if (!readLength(name, maximum, sizeof(T), "vector ", " too long", n))
            return;
        if (mode == Load) {
            v.assign(n, T{});
            if (n)
                std::memcpy(v.data(), input + position, static_cast<std::size_t>(n) * sizeof(T));
        }
        position += static_cast<std::uint64_t>(n) * sizeof(T);
    }

    // A count that a hand-written visitor loops over; 0 after a failure.
    std::uint32_t count(std::string_view name, std::uint32_t value, std::uint32_t maximum);

    // --- the object's own visitor
    template <class T> void visit(T& object) { snapshotVisit(*this, object); }

    // --- field forms for members that are not saved as their own bytes

    // A pointer at an element of one fixed array, or null; stored as the element index (-1 for
    // null).
    template <class T>
    void pointerIntoArray(std::string_view name, T*& pointer, std::type_identity_t<T>* base, std::uint32_t n)
    {
        if (failed)
            return;
        std::int32_t index = -1;
        if (mode == Save && pointer) {
            auto p = reinterpret_cast<std::uintptr_t>(pointer);
            auto b = reinterpret_cast<std::uintptr_t>(base);
            if (!base || p < b || (p - b) / sizeof(T) >= n) {
                fail("pointer " + pathOf(name) + " is outside its array");
                return;
            }
            index = static_cast<std::int32_t>((p - b) / sizeof(T));
        }
        if (!begin(name, KI32, PointerIndex, 1, 4))
            return;
        if (mode == Save) {
            putRaw(index);
            return;
        }
        if (!reading() || !need(4))
            return;
        std::memcpy(&index, input + position, 4);
        if (index < -1 || (index >= 0 && static_cast<std::uint32_t>(index) >= n)) {
            fail("index " + pathOf(name) + " out of range");
            return;
        }
        position += 4;
        if (mode == Load)
            pointer = index < 0 ? nullptr : base + index;
    }

    // A pointer into one of several arrays, stored as which array and which element.
    template <class T>
    void pointerIntoArrays(std::string_view name, T*& pointer, std::span<const ArrayRef> arrays)
    {
        void* p = const_cast<void*>(static_cast<const void*>(pointer));
        arraysPointer(name, p, arrays);
        if (mode == Load && !failed)
            pointer = static_cast<T*>(p);
    }

    // An optional object owned through a pointer: a presence byte, then the object's fields
    // under its name. The machine being loaded must own the same optional objects; nothing is
    // created or deleted.
    template <class P, class F> void objectPresence(std::string_view name, P& owner, F&& visitor)
    {
        if (!presence(name, owner != nullptr))
            return;
        if (owner != nullptr) {
            pushName(name);
            visitor(*owner);
            popName();
        }
    }
    template <class P> void objectPresence(std::string_view name, P& owner)
    {
        SnapshotArchive& self = *this;
        objectPresence(name, owner, [&self](auto& object) { self.visit(object); });
    }

    // The Calypso video card of a board that owns one through a pointer (a presence byte, then
    // the card), and the card itself; defined with the boards' save state.
    template <class Owner> void visitCalypsoSlot(std::string_view name, Owner& board);
    template <class Card> void visitCalypsoCard(std::string_view name, Card& card);

    // A pointer into the ROM region, stored as a byte offset (negative for null).
    template <class T> void romOffset(std::string_view name, T*& address, const qlm::rules::RomSpan* rom)
    {
        const void* a = static_cast<const void*>(address);
        romPointer(name, a, rom);
        if (mode == Load && !failed)
            address = static_cast<T*>(const_cast<void*>(a));
    }

    // The used front part of a fixed u32 array.
    void span(std::string_view name, std::uint32_t* values, std::uint32_t used, std::uint32_t capacity);

    // A vector of records of one fixed shape. The record's visitor names its fields; their
    // field-list entries are made once, under the vector's path followed by "[]", and the
    // elements' data is walked without names.
    template <class R, class F>
    void recordVector(std::string_view name, std::vector<R>& v, std::uint32_t maximum, F&& visitor)
    {
        if (failed)
            return;
        const std::uint32_t savedMode = mode;
        const bool savedNames = namesOn;
        const bool entries = tracking();
        if (entries) {
            addSchemaEntry(name, KGroup, Variable, 0);
            if (failed)
                return;
        }
        // Register the element's entries (or, untracked, only measure its stored size) once.
        // The walk's shape takes the vector as one step, whatever its length.
        ++shapeQuiet_;
        const std::uint64_t outerDescribed = describedBytes_;
        R scratch{};
        mode = Describe;
        describedBytes_ = 0;
        if (entries) {
            pushName(name);
            pushName("[]");
        } else {
            namesOn = false;
        }
        visitor(scratch);
        if (entries) {
            popName();
            popName();
        }
        const std::uint64_t elementBytes = describedBytes_;
        describedBytes_ = outerDescribed;
        mode = savedMode;
        namesOn = false;
        if (!failed) {
            if (mode == Describe) {
                describedBytes_ += 4;
            } else if (mode == Save) {
                putRaw(static_cast<std::uint32_t>(v.size()));
                for (auto& e : v)
                    visitor(e);
            } else if (reading()) {
                std::uint32_t n = 0;
                if (readLength(name, maximum, elementBytes, "vector ", " too long", n)) {
                    if (mode == Load) {
                        v.assign(n, R{});
                        for (std::uint32_t i = 0; i < n && !failed; ++i)
                            visitor(v[i]);
                    } else {
                        for (std::uint32_t i = 0; i < n && !failed; ++i)
                            visitor(scratch);
                    }
                }
            }
        }
        --shapeQuiet_;
        foldShape('V', name, elementBytes, 0);
        namesOn = savedNames;
    }
    template <class R> void recordVector(std::string_view name, std::vector<R>& v, std::uint32_t maximum)
    {
        recordVector(name, v, maximum, [this](R& r) { visit(r); });
    }

    // A byte queue kept in any container with front-to-back iteration, clear and push_back.
    template <class Q> void byteQueue(std::string_view name, Q& queue)
    {
        if (failed)
            return;
        std::vector<std::uint8_t> bytes;
        if (mode == Save)
            bytes.assign(queue.begin(), queue.end());
        vector(name, bytes, 0x10000000);
        if (mode == Load && !failed) {
            queue.clear();
            for (std::uint8_t b : bytes)
                queue.push_back(b);
        }
    }

    // --- owners that nested visitors look up by their exact type
    void pushContext(std::type_index type, void* object) { context.emplace_back(type, object); }
    template <class T> void pushContext(T* object)
    {
        pushContext(std::type_index(typeid(T)), const_cast<void*>(static_cast<const void*>(object)));
    }
    void popContext()
    {
        if (!context.empty())
            context.pop_back();
    }
    void* findContext(std::type_index type) const;
    template <class T> T* findContext() const
    {
        return static_cast<T*>(findContext(std::type_index(typeid(T))));
    }

    // --- special steps of saved types above this library, defined with their visitors
    // (machine/state/statesteps.cpp) and declared there for each type they take.
    // A sound voice's sample source under NAME: which list (-1 none, 0 the machine samples, 1 the
    // effect samples) and the position in it; needs the voice's sound manager on the context
    // stack. A source in neither list (a test sound) refuses the save as busy.
    template <class Voice> void voiceSource(std::string_view name, Voice& voice);
    // An electromechanical model under NAME: its structure checksum first (a model wired otherwise
    // than the snapshot's is refused), then the node and group counts, each node by its exact
    // class (visitEmNode), the groups and the random seed.
    template <class Model> void visitEmModelWiring(std::string_view name, Model& model);
    template <class Node> void visitEmNode(Node& node);
    // The units on a Barbus host, right after its "bus" group: the list of unit codes (type x 8 +
    // id) in the bus's order, then each unit's fields. A load rebuilds the bus's unit set and
    // order from the list; a check reads units the machine lacks through temporary ones.
    template <class Host> void visitMpu5Barbus(Host& host);
    // The same for the MPU6 board, whose units all get the given switch matrix.
    template <class Board>
    void visitMpu6Barbus(Board& board, const std::uint8_t* matrix, std::int32_t matrixSize);

    // --- errors and the end of a pass
    // Latches the first failure; a later one never replaces it.
    void fail(std::string_view text);
    // A failure that is a passing state of the machine: the state cannot be taken now.
    void failBusy(std::string_view text);
    bool need(std::uint64_t n);
    void addSchemaEntry(std::string_view name, std::uint8_t kind, std::uint8_t form, std::uint32_t count);
    void finish();

    // --- the constants pass
    void wired(std::string_view name, std::string_view kind, std::uint64_t value);
    void constantCrc(std::string_view name, const void* bytes, std::uint64_t length);

    // Fields of the pass, public as callers attach buffers and read the outcome.
    std::uint32_t mode;
    bool namesOn = true;
    bool failed = false;
    bool busy = false;
    bool differs = false;
    const std::vector<SchemaEntry>* loadedSchema = nullptr;
    std::uint64_t schemaCursor = 0;
    std::vector<std::pair<std::type_index, void*>> context;
    std::string error;
    std::vector<SchemaEntry> schema;
    std::vector<WiredEntry> wiredList;
    std::vector<std::string> pathStack;
    std::vector<std::uint8_t>* output = nullptr;
    const std::uint8_t* input = nullptr;
    std::uint64_t inputSize = 0;
    std::uint64_t position = 0;
    // A hash of the walk's steps (names, kinds, forms, counts), kept with or without names: two
    // walks with the same shape make the same field list, so a machine's field list text can be
    // kept and reused while its shape stays.
    std::uint64_t shape = 14695981039346656037ull;

private:
    // Steps 1 to 3 of every typed operation: false when the operation must do nothing more.
    bool begin(std::string_view name, std::uint8_t kind, std::uint8_t form, std::uint32_t count,
               std::uint64_t storedBytes);
    void plainArray(std::string_view name, std::uint8_t kind, void* values, std::size_t size,
                    std::uint32_t n);
    bool presence(std::string_view name, bool exists);
    void arraysPointer(std::string_view name, void*& pointer, std::span<const ArrayRef> arrays);
    void romPointer(std::string_view name, const void*& address, const qlm::rules::RomSpan* rom);
    // Reads a stored u32 length, refuses it above the maximum (prefix + path + suffix) and
    // makes sure the bytes it promises are there before anything is allocated for them.
    bool readLength(std::string_view name, std::uint32_t maximum, std::uint64_t elementBytes,
                    const char* prefix, const char* suffix, std::uint32_t& n);
    void append(const void* bytes, std::uint64_t n);
    template <class T> void putRaw(T value) { append(&value, sizeof value); }
    static bool fitsThirtyTwo(const std::uint8_t* stored, bool isSigned);

    // The joined path of pathStack, and its length before each component, so that a path is
    // one append instead of a walk over the stack.
    std::string prefix_;
    std::vector<std::size_t> prefixLengths_;
    // Bytes the typed operations of a describe pass would have stored.
    std::uint64_t describedBytes_ = 0;
    // Above 0 inside a record vector, whose elements count as one step of the shape.
    int shapeQuiet_ = 0;
    void foldShape(char tag, std::string_view name, std::uint64_t a, std::uint64_t b);
};
