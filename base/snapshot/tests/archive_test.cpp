/*
 * Checks one property of SnapshotArchive from many sides: a single visitor function, run once per
 * pass, has to produce bytes when saving, compare and range-check them when checking, and store
 * them when loading. Most tests run a visitor through the helper save, which returns the bytes and
 * the field list, and hand both to read in the Check and Load modes. The others drive an archive
 * directly to pin its path stack, its context stack, its behaviour after a failure and the passes
 * that only list fields. Check comes before Load wherever both run, because Check must leave the
 * target as it was.
 */
#include "base/snapshot/snapshotarchive.h"
#include "base/snapshot/snapshotfile.h"
#include "base/snapshot/tests/helpers.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace snaptest;
using A = SnapshotArchive;

namespace {

// A hand-made record with a member of every kind the typed operations take.
struct Record {
    bool flags[3] = {true, false, true};
    std::uint8_t bytes[2] = {0x12, 0xFE};
    std::int8_t s8 = -3;
    std::uint16_t u16 = 0xBEEF;
    std::int16_t s16 = -12345;
    std::uint32_t u32 = 0xDEADBEEF;
    std::int32_t s32 = -7;
    std::uint64_t u64 = 0x0123456789ABCDEFull;
    std::int64_t s64 = -0x0123456789ABCDEFll;
    float f = 1.5f;
    double d = -2.25;
    // Both ends of the 32-bit range, so the widened 8-byte form is tried at its limits. The
    // minimum is written as a subtraction because 2147483648 does not fit an int before the minus
    // sign is applied.
    std::int32_t wideSigned[2] = {-2147483647 - 1, 2147483647};
    std::uint32_t wideUnsigned = 0xFFFFFFFFu;
    std::vector<std::uint8_t> vb = {1, 2, 3};
    std::vector<std::int16_t> vs = {-1, 300};
    std::vector<float> vf = {0.5f};
    std::uint8_t mode = 2;
    std::uint32_t items[4] = {10, 20, 30, 40};
    // Three of the four items are in use, so items[3] is never visited and never reaches the file.
    std::uint32_t used = 3;

    // Compares all members, items[3] included, so a pass that wrote beyond the used items would
    // show up as a difference.
    bool operator==(const Record&) const = default;
};

// The order of the calls is the file format: bytes and field-list entries come out in this order
// and are read back in it. Moving, adding or removing a call changes the byte total, the schema
// text and the entry count of 21 that the tests below expect.
void snapshotVisit(SnapshotArchive& ar, Record& r)
{
    ar.pushName("rec");
    ar.field("flags", r.flags);
    ar.field("bytes", r.bytes);
    ar.field("s8", r.s8);
    ar.field("u16", r.u16);
    ar.field("s16", r.s16);
    ar.field("u32", r.u32);
    ar.field("s32", r.s32);
    ar.field("u64", r.u64);
    ar.field("s64", r.s64);
    ar.field("f", r.f);
    ar.field("d", r.d);
    ar.rangeChecked("wideSigned", r.wideSigned);
    ar.rangeChecked("wideUnsigned", r.wideUnsigned);
    // The last argument is the largest element count a load accepts; a longer stored count is
    // refused.
    ar.vector("vb", r.vb, 16);
    ar.vector("vs", r.vs, 16);
    ar.vector("vf", r.vf, 16);
    ar.controlValue("mode", r.mode);
    // The loop has to run on the returned count and not on r.used. In a check pass the data says 3
    // while r.used keeps the target's own value (1 in changed()), and walking one item would leave
    // 8 bytes unread.
    const std::uint32_t n = ar.count("used", r.used, 4);
    // count hands the stored number back without putting it into the member, so the visitor does
    // that itself, and only when loading, since a check pass must not alter the record.
    if (ar.mode == SnapshotArchive::Load)
        r.used = n;
    for (std::uint32_t i = 0; i < n; ++i) {
        ar.pushIndex(i);
        ar.field("item", r.items[i]);
        ar.popName();
    }
    // Balances the pushName at the top; without it the fields visited next would be listed under
    // rec.
    ar.popName();
}

// A record that differs from the default one in every visited member, though not in every array
// element, so a load that skipped a member would leave a visible difference.
Record changed()
{
    Record r;
    r.flags[0] = false;
    r.bytes[1] = 0;
    r.s8 = 0;
    r.u16 = 0;
    r.s16 = 0;
    r.u32 = 0;
    r.s32 = 0;
    r.u64 = 0;
    r.s64 = 0;
    r.f = 0;
    r.d = 0;
    r.wideSigned[0] = 0;
    r.wideUnsigned = 0;
    r.vb.clear();
    // Longer than the saved vector of two elements, so loading has to shrink it as well as
    // overwrite it.
    r.vs = {9, 9, 9};
    r.vf.clear();
    r.mode = 0;
    r.items[2] = 0;
    // Lower than the saved 3: items[2] is restored only if the walk follows the count in the data.
    r.used = 1;
    return r;
}

// Wraps the visit as the callable that save and read take. It holds a reference, so the record
// must outlive it, and what a load stores lands in the caller's record.
auto visitRecord(Record& r)
{
    return [&r](A& ar) { ar.visit(r); };
}

} // namespace

TEST(SnapshotArchive, RecordSavesChecksAndLoadsThroughEveryOperation)
{
    Record original;
    const Saved s = save(visitRecord(original));
    ASSERT_EQ(s.error, "");
    // 3 bools, 2 u8, i8, u16, i16, u32, i32, u64, i64, f32, f64, two i64 and one u64 for the
    // wide members, three vectors (count then elements), a control u8, a count and 3 items.
    const std::size_t expected =
        3 + 2 + 1 + 2 + 2 + 4 + 4 + 8 + 8 + 4 + 8 + 16 + 8 + (4 + 3) + (4 + 4) + (4 + 4) + 1 + 4 + 3 * 4;
    // The sum is 110: 46 bytes for the plain fields, 24 for the wide members, 23 for the vectors
    // and 17 for the control value, the count and the items.
    EXPECT_EQ(s.bytes.size(), expected);
    // Vectors and counts are listed with 1 and 0 as their last two columns instead of a fixed
    // element count, so a vector's length may differ between saves without changing its line.
    // Items still get a line each, so the number in use does show in the list.
    EXPECT_EQ(snapshotSchemaText(s.schema), "rec.flags bool 0 3\n"
                                            "rec.bytes u8 0 2\n"
                                            "rec.s8 i8 0 1\n"
                                            "rec.u16 u16 0 1\n"
                                            "rec.s16 i16 0 1\n"
                                            "rec.u32 u32 0 1\n"
                                            "rec.s32 i32 0 1\n"
                                            "rec.u64 u64 0 1\n"
                                            "rec.s64 i64 0 1\n"
                                            "rec.f f32 0 1\n"
                                            "rec.d f64 0 1\n"
                                            "rec.wideSigned i64 0 2\n"
                                            "rec.wideUnsigned u64 0 1\n"
                                            "rec.vb u8 1 0\n"
                                            "rec.vs i16 1 0\n"
                                            "rec.vf f32 1 0\n"
                                            "rec.mode u8 0 1\n"
                                            "rec.used u32 1 0\n"
                                            "rec[0].item u32 0 1\n"
                                            "rec[1].item u32 0 1\n"
                                            "rec[2].item u32 0 1\n");

    // A check pass reads everything and stores nothing, the control value included.
    Record target = changed();
    const Record before = target;
    // The position check matters as much as the missing error: it shows that the walk followed the
    // stored count of 3 to the last byte although the target says 1.
    Read c = read(A::Check, s.bytes, &s.schema, visitRecord(target));
    EXPECT_FALSE(c.failed) << c.error;
    EXPECT_EQ(c.position, s.bytes.size());
    EXPECT_EQ(target, before);

    Read l = read(A::Load, s.bytes, &s.schema, visitRecord(target));
    EXPECT_FALSE(l.failed) << l.error;
    EXPECT_EQ(target, original);
}

TEST(SnapshotArchive, StoredBytesAndEntryPerOperation)
{
    struct Case {
        const char* name;
        std::function<void(A&)> op;
        std::vector<std::uint8_t> bytes;
        const char* schema;
    };
    // Static, so that the lambdas below can use these variables without capturing them.
    static bool b2[2] = {true, false};
    static std::int32_t neg = -2;
    // The top bit is set on purpose: widened as a signed value, the upper four bytes would come
    // out as FF instead of 0.
    static std::uint32_t big = 0x80000000u;
    static long wideLong = -1;
    // Each element has two different bytes, so the expected 2, 1, 4, 3 fixes the byte order within
    // an element as well as the order of the elements.
    static std::vector<std::uint16_t> v16 = {0x0102, 0x0304};
    static std::uint32_t one = 1;
    const Case cases[] = {
        {"bool array", [](A& a) { a.field("b", b2); }, {1, 0}, "b bool 0 2\n"},
        {"i32 little-endian", [](A& a) { a.field("v", neg); }, {0xFE, 0xFF, 0xFF, 0xFF}, "v i32 0 1\n"},
        {"signed wide, sign-extended",
         [](A& a) { a.rangeChecked("v", neg); },
         {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         "v i64 0 1\n"},
        {"unsigned wide, zero-extended",
         [](A& a) { a.rangeChecked("v", big); },
         {0, 0, 0, 0x80, 0, 0, 0, 0},
         "v u64 0 1\n"},
        {"long stored as 8 bytes",
         [](A& a) { a.rangeChecked("v", wideLong); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         "v i64 0 1\n"},
        {"vector: count then elements",
         [](A& a) { a.vector("v", v16, 8); },
         {2, 0, 0, 0, 2, 1, 4, 3},
         "v u16 1 0\n"},
        {"count", [](A& a) { a.count("n", 7, 9); }, {7, 0, 0, 0}, "n u32 1 0\n"},
        {"control value", [](A& a) { a.controlValue("c", one); }, {1, 0, 0, 0}, "c u32 0 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Saved s = save(c.op);
        EXPECT_EQ(s.bytes, c.bytes);
        EXPECT_EQ(snapshotSchemaText(s.schema), c.schema);
        // Bare state bytes: the same data, no field list.
        const Saved bare = save(c.op, false);
        EXPECT_EQ(bare.bytes, c.bytes);
        EXPECT_TRUE(bare.schema.empty());
    }
}

TEST(SnapshotArchive, RefusesBadValuesWithTheirTexts)
{
    using Bytes = std::vector<std::uint8_t>;
    // Makes the 8 stored bytes of a wide member, which lets a case hold a number that its 32-bit
    // target cannot.
    auto i64 = [](std::int64_t v) {
        Bytes b;
        put(b, v);
        return b;
    };
    struct Case {
        const char* name;
        Bytes data;
        std::function<void(A&)> op;
        const char* error; // empty: must load
    };
    static bool flag = true;
    static std::int32_t wide = 5;
    static std::uint32_t uwide = 5;
    static std::vector<std::uint8_t> vec;
    static std::uint32_t counted = 0;
    // Limits are tried on both sides: -2147483648 loads and one less does not, 2^32-1 loads and
    // 2^32 does not, two elements fit a maximum of 2 and three do not. The vector with FF FF FF 0F
    // claims 268435455 elements, one below its maximum of 268435456, so the limit lets it through
    // and only the comparison with the single byte left can refuse it.
    const Case cases[] = {
        {"bool byte 2", {2}, [](A& a) { a.field("b", flag); }, "value out of range for this system"},
        {"long 2147483648", i64(2147483648ll), [](A& a) { a.rangeChecked("w", wide); },
         "value out of range for this system"},
        {"long -2147483648", i64(-2147483648ll), [](A& a) { a.rangeChecked("w", wide); }, ""},
        {"long -2147483649", i64(-2147483649ll), [](A& a) { a.rangeChecked("w", wide); },
         "value out of range for this system"},
        {"unsigned long 2^32", i64(0x100000000ll), [](A& a) { a.rangeChecked("u", uwide); },
         "value out of range for this system"},
        {"unsigned long 2^32-1", i64(0xFFFFFFFFll), [](A& a) { a.rangeChecked("u", uwide); }, ""},
        {"vector at its maximum", {2, 0, 0, 0, 7, 8}, [](A& a) { a.vector("v", vec, 2); }, ""},
        {"vector one over", {3, 0, 0, 0, 7, 8, 9}, [](A& a) { a.vector("v", vec, 2); }, "vector v too long"},
        {"vector claims more than the data holds",
         {0xFF, 0xFF, 0xFF, 0x0F, 1},
         [](A& a) { a.vector("v", vec, 0x10000000); },
         "snapshot data ends early"},
        {"count too large", {5, 0, 0, 0}, [](A& a) { counted = a.count("n", 0, 4); }, "count n too large"},
        {"data ends early", {1, 2, 3}, [](A& a) { a.field("x", uwide); }, "snapshot data ends early"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same text is expected from both passes, so a bad value is already found in the pass
        // that stores nothing.
        for (std::uint32_t mode : {A::Check, A::Load}) {
            // The variables are shared by the cases, and an accepted load changes them: the case
            // of -2147483648 leaves that number in wide. Without the reset the checks for 5 after
            // a later refusal would fail.
            flag = true;
            wide = 5;
            Read r = read(mode, c.data, nullptr, c.op);
            EXPECT_EQ(r.error, c.error);
            if (*c.error) {
                // Nothing of a refused member is stored, in either pass.
                EXPECT_TRUE(flag);
                EXPECT_EQ(wide, 5);
            }
        }
    }
    // A refused count returns 0 and not the 5 from the data, so a loop that runs on the result
    // does no steps.
    EXPECT_EQ(counted, 0u);
    // The table compares error texts only; this run shows that the lowest accepted value also
    // arrives in the variable.
    Read r = read(A::Load, i64(-2147483648ll), nullptr, [](A& a) { a.rangeChecked("w", wide); });
    EXPECT_EQ(wide, -2147483647 - 1);
}

TEST(SnapshotArchive, FirstErrorWinsAndLaterOperationsDoNothing)
{
    // The 2 is no valid bool and makes the first operation fail. The 0xAA would fit the next
    // field, so finding it in after would mean that the archive read on.
    std::vector<std::uint8_t> data = {2, 0xAA};
    bool b = false;
    std::uint8_t after = 0;
    // Starts at a value that is neither the fallback 0 nor a count the call could return, so the
    // check below proves that the call set it.
    std::uint32_t counted = 99;
    SnapshotArchive ar(A::Load);
    ar.attachInput(data.data(), data.size(), nullptr);
    ar.field("b", b);
    ar.field("x", after);
    std::uint32_t big = 0;
    ar.field("y", big); // would be "ends early"
    counted = ar.count("n", 1, 5);
    ar.fail("another text");
    EXPECT_EQ(ar.error, "value out of range for this system");
    EXPECT_EQ(after, 0);
    EXPECT_EQ(counted, 0u);
    // The refused byte is not consumed; the position stays where the failing operation began.
    EXPECT_EQ(ar.position, 0u);
    // Zero bytes would be available at any position, so the refusal comes from the earlier failure
    // alone.
    EXPECT_FALSE(ar.need(0));
    // Paths still balance after a failure.
    SnapshotArchive s(A::Save);
    std::vector<std::uint8_t> out;
    s.attachOutput(out);
    s.fail("first");
    s.pushName("a");
    s.pushIndex(3);
    EXPECT_EQ(s.pathOf("z"), "a[3].z");
    s.popName();
    s.popName();
    // A failed save adds neither bytes nor a field-list entry.
    s.field("z", after);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(s.schema.empty());
    // The busy flag belongs to the error that is kept: after an earlier failure failBusy leaves it
    // unset, and on a fresh archive it sets both flag and text.
    s.failBusy("second");
    EXPECT_FALSE(s.busy);
    SnapshotArchive busy(A::Save);
    busy.failBusy("the machine is between frames");
    EXPECT_TRUE(busy.busy);
    EXPECT_EQ(busy.error, "the machine is between frames");
}

TEST(SnapshotArchive, Paths)
{
    SnapshotArchive ar(A::Describe);
    // With nothing pushed the field name stands alone, and an index pushed without a name before
    // it appears as a bare [0].
    EXPECT_EQ(ar.pathOf("x"), "x");
    ar.pushIndex(0);
    EXPECT_EQ(ar.pathOf("x"), "[0].x");
    ar.popName();
    ar.pushName("globals");
    ar.pushName("");
    ar.pushName("ygvShown");
    ar.pushIndex(0);
    EXPECT_EQ(ar.pathOf("frame"), "globals.ygvShown[0].frame");
    EXPECT_EQ(ar.pathOf(""), "globals.ygvShown[0]");
    ar.popName();
    ar.pushIndex(1);
    EXPECT_EQ(ar.pathOf("frame"), "globals.ygvShown[1].frame");
    ar.popName();
    ar.popName();
    ar.popName();
    ar.popName();
    ar.popName(); // one too many: nothing happens
    EXPECT_EQ(ar.pathOf("x"), "x");
    EXPECT_TRUE(ar.pathStack.empty());

    // A read pass with no stored field list keeps no paths at all.
    SnapshotArchive bare(A::Load);
    bare.pushName("a");
    EXPECT_TRUE(bare.pathStack.empty());
    EXPECT_EQ(bare.pathOf("x"), "x");
}

TEST(SnapshotArchive, DescribeAndConstantsPassesMakeEntriesOnly)
{
    Record r;
    const Record before = r;
    // Both modes run without any input or output attached, since they neither read nor write state
    // bytes.
    for (std::uint32_t mode : {A::Describe, A::Constants}) {
        SnapshotArchive ar(mode);
        ar.visit(r);
        ar.constantCrc("rom", "123456789", 9);
        ar.wired("bus", "wired", 0x1234);
        EXPECT_FALSE(ar.failed);
        EXPECT_EQ(ar.schema.size(), 21u); // the count returns the member's 3 in these passes
        EXPECT_EQ(r, before);
        if (mode == A::Constants) {
            ASSERT_EQ(ar.wiredList.size(), 2u);
            EXPECT_EQ(ar.wiredList[0].path, "rom");
            EXPECT_EQ(ar.wiredList[0].kind, "constant");
            // The well-known CRC-32 check value of the nine digits 1 to 9.
            EXPECT_EQ(ar.wiredList[0].value, 0xCBF43926u);
            EXPECT_EQ(ar.wiredList[1].kind, "wired");
        } else {
            // Wiring is recorded wherever a visitor names it; checksums cost a pass over the
            // bytes and are taken only in the constants pass.
            ASSERT_EQ(ar.wiredList.size(), 1u);
            EXPECT_EQ(ar.wiredList[0].path, "bus");
        }
    }
}

TEST(SnapshotArchive, ControlValueDecidesTheWalkWithoutTouchingTheMachineInCheck)
{
    std::uint8_t which = 1;
    std::int32_t signedValue = -4;
    const Saved s = save([&](A& a) {
        a.controlValue("which", which);
        a.controlValue("s", signedValue);
    });
    // Cleared after saving, so that the 1 and -4 seen below can only come from the saved bytes.
    which = 0;
    signedValue = 0;
    std::uint8_t seenWhich = 0;
    std::int32_t seenSigned = 0;
    // A visitor that chooses its branch by a control value must use the returned value: in this
    // pass it is the stored one, while the variable keeps its 0.
    Read c = read(A::Check, s.bytes, &s.schema, [&](A& a) {
        seenWhich = a.controlValue("which", which);
        seenSigned = a.controlValue("s", signedValue);
    });
    EXPECT_FALSE(c.failed);
    EXPECT_EQ(seenWhich, 1);
    EXPECT_EQ(seenSigned, -4);
    EXPECT_EQ(which, 0);
    EXPECT_EQ(signedValue, 0);
    Read l = read(A::Load, s.bytes, &s.schema, [&](A& a) {
        a.controlValue("which", which);
        a.controlValue("s", signedValue);
    });
    EXPECT_FALSE(l.failed);
    EXPECT_EQ(which, 1);
    EXPECT_EQ(signedValue, -4);
}

namespace {

// Two builds of one machine, for the field-list comparison.
struct Build {
    // The order of these members matters, because the cases fill them by position: {true} sets
    // extraInMiddle and {false, false, true} sets wideCounter.
    bool extraInMiddle = false;
    bool extraAtEnd = false;
    bool wideCounter = false;
};

// Each switch changes the field list in one way: an entry inserted before others, an entry added
// at the end, or another kind under the same path.
void visitBuild(A& ar, const Build& b)
{
    static std::uint8_t a8 = 1, mid = 2, last = 3;
    static std::uint16_t counter16 = 4;
    static std::uint32_t counter32 = 4;
    ar.pushName("board");
    ar.field("a", a8);
    if (b.extraInMiddle)
        ar.field("mid", mid);
    if (b.wideCounter)
        ar.field("counter", counter32);
    else
        ar.field("counter", counter16);
    ar.field("tail", a8);
    if (b.extraAtEnd)
        ar.field("last", last);
    ar.popName();
}

} // namespace

TEST(SnapshotArchive, FieldListComparison)
{
    struct Case {
        const char* name;
        Build saved, loading;
        const char* error;
    };
    // Entries are compared by position. With mid only in the snapshot, its second entry,
    // board.mid, meets board.counter, and the message names both paths. An extra entry at the end
    // matches nothing, so those messages name only the path where one list stops.
    const Case cases[] = {
        {"same build", {}, {}, ""},
        {"member missing in the middle",
         {true},
         {},
         "the snapshot's machine differs from this one at board.mid / board.counter "
         "(snapshot: u8 0 x1, this build: u16 0 x1)"},
        {"kind changed",
         {},
         {false, false, true},
         "the snapshot's machine differs from this one at board.counter "
         "(snapshot: u16 0 x1, this build: u32 0 x1)"},
        {"snapshot lacks the last member",
         {},
         {false, true},
         "the snapshot ends before board.last (a machine of another VORN version?)"},
        {"snapshot has one member more",
         {false, true},
         {},
         "the snapshot has items this machine does not, from board.last"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Saved s = save([&](A& a) { visitBuild(a, c.saved); });
        for (std::uint32_t mode : {A::Check, A::Load}) {
            Read r = read(mode, s.bytes, &s.schema, [&](A& a) { visitBuild(a, c.loading); });
            EXPECT_EQ(r.error, c.error);
            // A field-list mismatch has to be marked as such besides giving a text, and a matching
            // list must leave the mark unset.
            EXPECT_EQ(r.differs, *c.error != 0);
        }
    }
}

TEST(SnapshotArchive, ContextLookupMatchesTheExactTypeInnermostFirst)
{
    struct Base {
        int id;
    };
    struct Derived : Base {};
    // The archive hands back the very pointers that were pushed, so these objects have to live
    // until they are popped.
    Base outer{1}, inner{2};
    Derived derived;
    SnapshotArchive ar(A::Save);
    EXPECT_EQ(ar.findContext<Base>(), nullptr);
    ar.pushContext(&outer);
    ar.pushContext(&derived);
    ar.pushContext(&inner);
    EXPECT_EQ(ar.findContext<Base>(), &inner);
    // The search passes over inner, which is of another type, and finds the entry below it.
    EXPECT_EQ(ar.findContext<Derived>(), &derived);
    ar.popContext();
    ar.popContext();
    EXPECT_EQ(ar.findContext<Base>(), &outer);
    // A Base is still on the stack, but it does not answer a lookup for the type derived from it.
    EXPECT_EQ(ar.findContext<Derived>(), nullptr);
    ar.popContext();
    ar.popContext(); // empty: nothing happens
    EXPECT_EQ(ar.findContext<Base>(), nullptr);
}

TEST(SnapshotArchive, KindNames)
{
    EXPECT_STREQ(A::kindName(0), "group");
    EXPECT_STREQ(A::kindName(11), "f64");
    EXPECT_STREQ(A::kindName(12), "?");
    EXPECT_EQ(A::kindFromName("i16"), 5);
    // The placeholder that stands for unknown numbers is not itself a name, so it cannot be turned
    // back into a kind.
    EXPECT_EQ(A::kindFromName("?"), -1);
}
