/*
 * Checks how the archive stores values that cannot be copied as plain fields: pointers as indices
 * or offsets, optional objects, and counted arrays, vectors and queues. A test usually writes one
 * visitor lambda that captures its locals by reference, then runs it through Describe, Save, Check
 * and Load. Changing those locals between passes is how a test sets the value to save, and how it
 * proves that Load stored something and Check did not. Expected bytes, schema text and error
 * messages are spelled out literally, so a change to the stored layout or the wording shows up
 * here.
 */
#include "base/snapshot/snapshotarchive.h"
#include "base/snapshot/snapshotfile.h"
#include "base/snapshot/tests/helpers.h"

#include <deque>
#include <functional>
#include <gtest/gtest.h>

using namespace snaptest;
using A = SnapshotArchive;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The field list a visitor makes, for reading hand-made data with paths in the messages.
template <class F> std::vector<SchemaEntry> schemaOf(F&& visitor)
{
    // A Describe pass needs no input or output attached; the visitor only leaves its entries in
    // the schema.
    SnapshotArchive ar(A::Describe);
    visitor(ar);
    return ar.schema;
}

// Packs the values one after another, four bytes each, so i32s({3, 2}) is the eight bytes of two
// consecutive i32 fields.
Bytes i32s(std::initializer_list<std::int32_t> values)
{
    Bytes b;
    for (auto v : values)
        put(b, v);
    return b;
}

struct Voice {
    int level = 0;
};

} // namespace

TEST(SnapshotForms, PointerIntoArray)
{
    std::uint8_t buffer[16] = {};
    Voice voices[4];
    struct Owner {
        std::uint8_t* rx = nullptr;
        Voice* slot = nullptr;
    } owner;
    auto visitor = [&](A& a) {
        a.pushName("uart");
        a.pointerIntoArray("rx_ptr", owner.rx, buffer, 17); // one past the end is valid
        a.pointerIntoArray("slot", owner.slot, voices, 4);
        a.popName();
    };
    const auto schema = schemaOf(visitor);
    // Both pointers are stored as i32 whatever they point to, and the pushed name becomes the path
    // prefix.
    EXPECT_EQ(snapshotSchemaText(schema), "uart.rx_ptr i32 2 1\nuart.slot i32 2 1\n");

    struct SaveCase {
        const char* name;
        std::uint8_t* rx;
        Voice* slot;
        Bytes bytes;
        const char* error;
    };
    Voice stray;
    // Null is stored as -1 and anything else as an element index, not a byte offset: voices + 2
    // gives 2. The last row's bytes stay empty because a refused save is only compared by its
    // message.
    const SaveCase saves[] = {
        {"nulls", nullptr, nullptr, i32s({-1, -1}), ""},
        {"elements", buffer + 3, voices + 2, i32s({3, 2}), ""},
        {"just past the buffer", buffer + 16, voices, i32s({16, 0}), ""},
        {"outside", buffer, &stray, {}, "pointer uart.slot is outside its array"},
    };
    for (const SaveCase& c : saves) {
        SCOPED_TRACE(c.name);
        owner = {c.rx, c.slot};
        const Saved s = save(visitor);
        EXPECT_EQ(s.error, c.error);
        if (!*c.error) {
            EXPECT_EQ(s.bytes, c.bytes);
            // Both pointers are moved to element 1, which no row saves, so a load that stored
            // nothing would be noticed.
            owner = {buffer + 1, voices + 1};
            EXPECT_FALSE(read(A::Load, s.bytes, &schema, visitor).failed);
            EXPECT_EQ(owner.rx, c.rx);
            EXPECT_EQ(owner.slot, c.slot);
        }
    }

    struct LoadCase {
        const char* name;
        Bytes bytes;
        const char* error;
    };
    const LoadCase loads[] = {
        {"-2", i32s({-2, 0}), "index uart.rx_ptr out of range"},
        {"index equal to the count", i32s({0, 4}), "index uart.slot out of range"},
    };
    for (const LoadCase& c : loads) {
        SCOPED_TRACE(c.name);
        // In the first row the slot index 0 is valid, yet slot must stay put: once rx_ptr has
        // failed, later fields are not stored either.
        for (std::uint32_t mode : {A::Check, A::Load}) {
            owner = {buffer + 1, voices + 1};
            Read r = read(mode, c.bytes, &schema, visitor);
            EXPECT_EQ(r.error, c.error);
            EXPECT_EQ(owner.slot, voices + 1);
        }
    }
    // The check pass validates without storing.
    owner = {buffer + 1, voices + 1};
    // Both indices are in range and differ from the current 1, so a Check that stored them would
    // show.
    EXPECT_FALSE(read(A::Check, i32s({5, 3}), &schema, visitor).failed);
    EXPECT_EQ(owner.rx, buffer + 1);
    EXPECT_EQ(owner.slot, voices + 1);
}

TEST(SnapshotForms, PointerIntoArrays)
{
    // Two arrays laid out so that the middle of an element of the first is an element of the
    // second.
    struct Pair {
        std::uint32_t a, b;
    };
    Pair pairs[2] = {};
    std::uint32_t* const words = &pairs[0].a;
    // An entry gives the start, element count and element size. Both entries cover the same 16
    // bytes, once as two 8-byte pairs and once as four 4-byte words.
    std::vector<A::ArrayRef> arrays = {{pairs, 2, sizeof(Pair)}, {words, 4, 4}};
    std::uint32_t* p = nullptr;
    auto visitor = [&](A& a) { a.pointerIntoArrays("csYgv", p, arrays); };
    const auto schema = schemaOf(visitor);
    EXPECT_EQ(snapshotSchemaText(schema), "csYgv.which i32 0 1\ncsYgv.index i32 0 1\n");

    struct Case {
        const char* name;
        std::uint32_t* pointer;
        Bytes bytes;
    };
    // The first array in which the pointer falls on an element boundary wins. &pairs[1].a is 8
    // bytes in, which is pair 1 and also word 2, and is saved as {0, 1}. &pairs[0].b is 4 bytes
    // in, which is no multiple of 8, so the search moves on to the words and gives {1, 1}.
    const Case cases[] = {
        {"null", nullptr, i32s({-1, -1})},
        {"element of the first", &pairs[1].a, i32s({0, 1})},
        {"inside an element of the first, element of the second", &pairs[0].b, i32s({1, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p = c.pointer;
        const Saved s = save(visitor);
        EXPECT_EQ(s.error, "");
        EXPECT_EQ(s.bytes, c.bytes);
        // Word 3 is the one place no case uses, so the load has to change p to pass.
        p = words + 3;
        EXPECT_FALSE(read(A::Load, s.bytes, &schema, visitor).failed);
        EXPECT_EQ(p, c.pointer);
    }

    struct Bad {
        const char* name;
        Bytes bytes;
        const char* error;
    };
    // Only which = -1 means null, and then the index is ignored, so 77 is accepted. -2 is refused
    // rather than taken as another null. With two arrays, which may be 0 or 1, and the index limit
    // is that of the chosen array: 2 for pairs, 4 for words.
    const Bad bad[] = {
        {"which -2", i32s({-2, 0}), "pointer csYgv out of range"},
        {"which past the list", i32s({2, 0}), "pointer csYgv out of range"},
        {"index past its array", i32s({0, 2}), "pointer csYgv index out of range"},
        {"negative index", i32s({1, -1}), "pointer csYgv index out of range"},
        {"no pointer with any index", i32s({-1, 77}), ""},
    };
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.name);
        for (std::uint32_t mode : {A::Check, A::Load}) {
            p = words;
            EXPECT_EQ(read(mode, c.bytes, &schema, visitor).error, c.error);
            // The one row without an error does change p under Load, so p is compared only after a
            // refusal or a Check.
            if (*c.error || mode == A::Check) {
                EXPECT_EQ(p, words);
            }
        }
    }

    // With no arrays only a null pointer can be saved, and only which = -1 loads.
    arrays.clear();
    // The visitor sees the cleared list through its reference. The schema made earlier still
    // matches, since the array list is not part of it.
    p = words;
    EXPECT_EQ(save(visitor).error, "pointer csYgv points outside its arrays");
    EXPECT_TRUE(save(visitor).bytes.empty());
    p = nullptr;
    EXPECT_EQ(save(visitor).error, "");
    EXPECT_EQ(read(A::Load, i32s({0, 0}), &schema, visitor).error, "pointer csYgv out of range");
}

namespace {
struct Module {
    std::uint16_t reg = 0x1234;
};
// Called for the object behind objectPresence. It has to stay in Module's namespace, because
// argument-dependent lookup is how a template in the archive header finds it.
void snapshotVisit(SnapshotArchive& ar, Module& m)
{
    ar.field("reg", m.reg);
}
} // namespace

TEST(SnapshotForms, ObjectPresence)
{
    struct Case {
        const char* name;
        bool saved, present;
        const char* error;
    };
    const Case cases[] = {
        {"both have it", true, true, ""},
        {"neither has it", false, false, ""},
        {"snapshot has it, machine not", true, false,
         "object serial is in the snapshot but not in this machine"},
        {"machine has it, snapshot not", false, true,
         "object serial is in this machine but not in the snapshot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::uint32_t mode : {A::Check, A::Load}) {
            // Read without the field list, so that the presence byte itself is what refuses.
            std::unique_ptr<Module> source = c.saved ? std::make_unique<Module>() : nullptr;
            // The target starts with reg 0 while the source keeps 0x1234, so a loaded value can be
            // told from an untouched one.
            std::unique_ptr<Module> target = c.present ? std::make_unique<Module>() : nullptr;
            if (target)
                target->reg = 0;
            const Saved s = save([&](A& a) { a.objectPresence("serial", source); });
            // One presence byte, followed by the two bytes of reg only when the object exists.
            EXPECT_EQ(s.bytes.size(), c.saved ? 3u : 1u);
            Read r = read(mode, s.bytes, nullptr, [&](A& a) { a.objectPresence("serial", target); });
            EXPECT_EQ(r.error, c.error);
            if (*c.error) {
                EXPECT_EQ(r.position, 0u); // nothing of the object is read
            }
            if (target) {
                // reg changes only when a Load finds the object on both sides; a Check or a
                // refusal leaves it 0.
                EXPECT_EQ(target->reg, (mode == A::Load && c.saved) ? 0x1234 : 0);
            }
        }
    }
    std::unique_ptr<Module> m = std::make_unique<Module>();
    const Saved s = save([&](A& a) { a.objectPresence("sim", m); });
    // The presence byte has an entry of its own under the object's name, and the object's fields
    // follow below that name.
    EXPECT_EQ(snapshotSchemaText(s.schema), "sim u8 4 1\nsim.reg u16 0 1\n");
}

TEST(SnapshotForms, RomOffset)
{
    static const std::uint8_t rom[32] = {};
    const qlm::rules::RomSpan span{rom, sizeof rom};
    const std::uint8_t* src = nullptr;
    // The visitor captures this pointer by reference, so the cases below can swap or remove the
    // span without a new visitor.
    const qlm::rules::RomSpan* used = &span;
    auto visitor = [&](A& a) { a.romOffset("src", src, used); };
    auto i64 = [](std::int64_t v) {
        Bytes b;
        put(b, v);
        return b;
    };
    EXPECT_EQ(snapshotSchemaText(schemaOf(visitor)), "src i64 0 1\n");

    // Offset 31 is the last valid one in a ROM of 32 bytes.
    src = rom + 31;
    Saved s = save(visitor);
    EXPECT_EQ(s.bytes, i64(31));
    src = nullptr;
    EXPECT_EQ(save(visitor).bytes, i64(-1));

    struct Case {
        const char* name;
        std::int64_t stored;
        bool withSpan;
        const std::uint8_t* loaded;
        const char* error;
    };
    // A negative offset loads as null, so -5 passes here although pointerIntoArrays refuses -2. An
    // offset equal to the size is refused, so there is no one-past-the-end pointer. Without a span
    // null is the only value that loads; even offset 0 fails.
    const Case cases[] = {
        {"offset", 5, true, rom + 5, ""},
        {"-5 is no pointer", -5, true, nullptr, ""},
        {"offset equal to the size", 32, true, nullptr, "ROM offset src out of range"},
        {"no span", 0, false, nullptr, "ROM offset src out of range"},
        {"no span, no pointer", -1, false, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        used = c.withSpan ? &span : nullptr;
        // The start value is neither null nor an expected result, so a stored null, a stored
        // offset and an untouched pointer all look different.
        src = rom + 1;
        Read r = read(A::Load, i64(c.stored), nullptr, visitor);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(src, *c.error ? rom + 1 : c.loaded);
    }

    const qlm::rules::RomSpan empty{};
    struct Refused {
        const char* name;
        const qlm::rules::RomSpan* span;
        const std::uint8_t* pointer;
    };
    static const std::uint8_t elsewhere = 0;
    // A non-null pointer must lie strictly inside the span. rom + 32 is refused like unrelated
    // memory, and with no span or an empty one even the first ROM byte is refused.
    const Refused refused[] = {
        {"no span", nullptr, rom},
        {"empty span", &empty, rom},
        {"past the end", &span, rom + 32},
        {"other memory", &span, &elsewhere},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.name);
        used = c.span;
        src = c.pointer;
        const Saved bad = save(visitor);
        EXPECT_EQ(bad.error, "pointer src is outside the ROM");
        EXPECT_TRUE(bad.bytes.empty());
    }
}

TEST(SnapshotForms, Span)
{
    std::uint32_t fb[4] = {1, 2, 3, 4};
    // More than the capacity of 4, to show that saving cuts the count down instead of failing.
    std::uint32_t used = 6;
    auto visitor = [&](A& a) { a.span("fb", fb, used, 4); };
    EXPECT_EQ(snapshotSchemaText(schemaOf(visitor)), "fb u32 1 0\n");
    Saved s = save(visitor);
    EXPECT_EQ(s.bytes.size(), 4u + 16u); // only the capacity
    used = 2;
    s = save(visitor);
    ASSERT_EQ(s.bytes.size(), 4u + 8u);
    std::uint32_t target[4] = {};
    // The count argument is 0 because a load takes the count from the data; only the capacity
    // limits it.
    auto loadInto = [&](A& a) { a.span("fb", target, 0, 4); };
    EXPECT_FALSE(read(A::Check, s.bytes, &s.schema, loadInto).failed);
    EXPECT_EQ(target[0], 0u);
    EXPECT_FALSE(read(A::Load, s.bytes, &s.schema, loadInto).failed);
    EXPECT_EQ(target[0], 1u);
    EXPECT_EQ(target[1], 2u);
    EXPECT_EQ(target[2], 0u);
    Bytes tooLong;
    // Saving clamps a large count but loading does not: 5 elements for a capacity of 4 are an
    // error.
    put(tooLong, std::uint32_t{5});
    EXPECT_EQ(read(A::Load, tooLong, &s.schema, loadInto).error, "span fb too long");
}

namespace {
// A record takes 10 bytes in the data, 8 for cyc and 2 for level, because the fields are written
// one by one without the struct's padding.
struct Step {
    std::uint64_t cyc = 0;
    std::int16_t level = 0;
    bool operator==(const Step&) const = default;
};
void snapshotVisit(SnapshotArchive& ar, Step& s)
{
    ar.field("cyc", s.cyc);
    ar.field("level", s.level);
}
} // namespace

TEST(SnapshotForms, RecordVector)
{
    std::vector<Step> steps = {{100, -5}, {200, 7}};
    auto visitor = [&](A& a) {
        a.pushName("stream");
        a.recordVector("steps", steps, 0x1000000);
        a.popName();
    };
    Saved s = save(visitor);
    EXPECT_EQ(s.error, "");
    // The element fields are listed once under [] however many records there are, so vectors of
    // different lengths share a schema.
    EXPECT_EQ(snapshotSchemaText(s.schema),
              "stream.steps group 1 0\nstream.steps[].cyc u64 0 1\nstream.steps[].level i16 0 1\n");
    EXPECT_EQ(s.bytes.size(), 4u + 2 * 10u);
    // Bare state bytes carry the same data.
    EXPECT_EQ(save(visitor, false).bytes, s.bytes);

    const std::vector<Step> original = steps;
    // One different record makes both outcomes visible: Check must leave it alone and Load must
    // replace the whole vector.
    steps = {{1, 1}};
    Read c = read(A::Check, s.bytes, &s.schema, visitor);
    EXPECT_FALSE(c.failed) << c.error;
    EXPECT_EQ(steps.size(), 1u);
    EXPECT_FALSE(read(A::Load, s.bytes, &s.schema, visitor).failed);
    EXPECT_EQ(steps, original);
    // The element layout is part of the comparison.
    std::vector<SchemaEntry> other = s.schema;
    // Entry 0 is the group, 1 is cyc and 2 is level, so this turns the i16 level into an i32.
    other[2].kind = SnapshotArchive::KI32;
    EXPECT_TRUE(read(A::Load, s.bytes, &other, visitor).differs);

    // An empty vector saves its count alone, and loading it empties the machine's vector.
    std::vector<Step> none;
    s = save([&](A& a) { a.recordVector("steps", none, 4); });
    EXPECT_EQ(s.bytes, Bytes({0, 0, 0, 0}));
    EXPECT_FALSE(read(A::Load, s.bytes, &s.schema, [&](A& a) { a.recordVector("steps", steps, 4); }).failed);
    EXPECT_TRUE(steps.empty());

    struct Bad {
        const char* name;
        std::uint32_t count;
        const char* error;
    };
    // A short file that claims millions of records is refused before room is made for them.
    const Bad bad[] = {
        {"one over the maximum", 5, "vector steps too long"},
        {"more records than bytes", 4, "snapshot data ends early"},
    };
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.name);
        Bytes data;
        put(data, c.count);
        // 30 bytes hold three records of 10, so a count of 4 is within the maximum but short of
        // data.
        data.resize(data.size() + 30);
        steps = {{1, 1}};
        for (std::uint32_t mode : {A::Check, A::Load}) {
            EXPECT_EQ(read(mode, data, nullptr, [&](A& a) { a.recordVector("steps", steps, 4); }).error,
                      c.error);
            EXPECT_EQ(steps.size(), 1u);
        }
    }
    Bytes huge;
    // One below the maximum of 0x1000000, so only the comparison with the remaining bytes, here
    // none, can refuse it.
    put(huge, std::uint32_t{0xFFFFFF});
    EXPECT_EQ(read(A::Load, huge, nullptr, [&](A& a) { a.recordVector("steps", steps, 0x1000000); }).error,
              "snapshot data ends early");

    // Mode and path tracking are back after the form, also when it failed.
    SnapshotArchive ar(A::Load);
    Bytes five;
    put(five, std::uint32_t{5});
    ar.attachInput(five.data(), five.size(), nullptr);
    // The archive is driven directly because read() does not hand back mode or namesOn. The count
    // 5 exceeds the maximum 4, so this call takes the failing way out.
    ar.recordVector("steps", steps, 4);
    EXPECT_EQ(ar.mode, A::Load);
    EXPECT_TRUE(ar.namesOn);
}

TEST(SnapshotForms, ByteQueue)
{
    std::deque<std::uint8_t> rx = {9, 8, 7};
    auto visitor = [&](A& a) { a.byteQueue("rx", rx); };
    Saved s = save(visitor);
    // A u32 count, then the bytes from front to back.
    EXPECT_EQ(s.bytes, Bytes({3, 0, 0, 0, 9, 8, 7}));
    EXPECT_EQ(snapshotSchemaText(s.schema), "rx u8 1 0\n");
    rx = {1};
    EXPECT_FALSE(read(A::Check, s.bytes, &s.schema, visitor).failed);
    EXPECT_EQ(rx, std::deque<std::uint8_t>({1}));
    EXPECT_FALSE(read(A::Load, s.bytes, &s.schema, visitor).failed);
    EXPECT_EQ(rx, std::deque<std::uint8_t>({9, 8, 7}));

    std::deque<std::uint8_t> empty;
    s = save([&](A& a) { a.byteQueue("rx", empty); });
    EXPECT_EQ(s.bytes, Bytes({0, 0, 0, 0}));
    // rx still holds three bytes here, so loading a count of 0 has to clear them.
    EXPECT_FALSE(read(A::Load, s.bytes, &s.schema, visitor).failed);
    EXPECT_TRUE(rx.empty());

    rx = {1};
    // The count promises three bytes and one follows. The queue must keep its old content instead
    // of taking the part that is there.
    Bytes cut = {3, 0, 0, 0, 9};
    EXPECT_EQ(read(A::Load, cut, nullptr, visitor).error, "snapshot data ends early");
    EXPECT_EQ(rx, std::deque<std::uint8_t>({1}));
}
