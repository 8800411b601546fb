// Validation, ordering, editing and the rebuild's bindings of the output assignments.
#include "hardware/tests/pacfixture.h"

#include <gtest/gtest.h>

namespace {

// One row of the canAddEntry tables: the entry offered and the answer expected.
struct AddCase {
    const char* name;
    PacAssignment entry;
    bool ok;
};

TEST(PacAssignments, CanAddEntryFollowsTheKindTable)
{
    // The stored value is offset by kind: lamp n and inhibit n are stored as n + 1, triac n as n +
    // 2. So 624 is lamp 623, the last one, and 17 is triac 15. One step further would run into the
    // next kind's sources: triac value 18 would be source 640, where the meters start, and meter
    // value 18 would be source 656, which is hopper 1.
    const AddCase cases[] = {
        {"not assigned", pacEntry(1, PacKind::NotAssigned), false},
        {"lamp 623", pacEntry(1, PacKind::Lamp, 624), true},
        {"lamp 624 is no lamp", pacEntry(1, PacKind::Lamp, 625), false},
        {"lamp without number", pacEntry(1, PacKind::Lamp, 0), true},
        {"triac 0 is refused", pacEntry(1, PacKind::Triac, 1), false},
        {"triac 15", pacEntry(1, PacKind::Triac, 17), true},
        {"triac 16", pacEntry(1, PacKind::Triac, 18), false},
        {"meter 1 twice", pacEntry(1, PacKind::Meter, 2, 2), true},
        {"meter without pulses", pacEntry(1, PacKind::Meter, 2, 1), false},
        {"meter 11 counts", pacEntry(1, PacKind::Meter, 2, 11), true},
        {"meter 12 counts", pacEntry(1, PacKind::Meter, 2, 12), false},
        {"meter 16", pacEntry(1, PacKind::Meter, 18, 2), false},
        {"hopper 1 one coin", pacEntry(1, PacKind::Hopper1, 2), true},
        {"hopper 1 none", pacEntry(1, PacKind::Hopper1, 1), false},
        {"hopper 2 ten", pacEntry(1, PacKind::Hopper2, 11), true},
        {"hopper 2 eleven", pacEntry(1, PacKind::Hopper2, 12), false},
        {"inhibit 1", pacEntry(1, PacKind::Inhibit, 2), true},
        {"inhibit 8", pacEntry(1, PacKind::Inhibit, 9), true},
        {"inhibit 9", pacEntry(1, PacKind::Inhibit, 10), false},
        {"triac hopper", pacEntry(1, PacKind::TriacHopper1, 3, 2), true},
        {"triac hopper without count", pacEntry(1, PacKind::TriacHopper2, 3, 0), false},
        {"opto 1", pacEntry(1, PacKind::HopperOpto1), true},
        {"always on", pacEntry(1, PacKind::AlwaysOn), true},
        {"always off", pacEntry(1, PacKind::AlwaysOff, 99, 99), true},
        {"lamp hopper lamp 623", pacEntry(1, PacKind::LampHopper1, 624, 2), true},
        {"lamp hopper lamp 0 refused", pacEntry(1, PacKind::LampHopper2, 1, 2), false},
        {"lamp hopper past the lamps", pacEntry(1, PacKind::LampHopper2, 625, 2), false},
        {"kind 15", pacEntry(1, PacKind(15)), false},
        {"negative kind", pacEntry(1, PacKind(-1)), false},
        {"negative value", pacEntry(1, PacKind::Lamp, -5), false},
    };
    PacIo pac;
    // Nothing is added to the list, so each refusal comes from the entry's own numbers and not
    // from a clash with another entry.
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pac.canAddEntry(c.entry), c.ok);
    }
}

TEST(PacAssignments, CanAddEntryRefusesWhatTheListHasAlready)
{
    PacIo pac;
    pac.addEntry(pacEntry(1, PacKind::Hopper1, 2));
    pac.addEntry(pacEntry(2, PacKind::Inhibit, 3));
    pac.addEntry(pacEntry(3, PacKind::TriacHopper1, 4, 2));
    pac.addEntry(pacEntry(4, PacKind::HopperOpto2, 0, 0, 219));
    pac.addEntry(pacEntry(5, PacKind::LampHopper1, 7, 2));
    // Output 9 is free in the list, so a refusal here comes from the kind, the number or the key.
    // A hopper 1 or an opto 2 may exist once whatever its numbers; inhibits, triac hoppers and
    // lamp hoppers clash only on the same number, and a different count does not help.
    const AddCase cases[] = {
        {"second hopper 1", pacEntry(9, PacKind::Hopper1, 3), false},
        {"hopper 2 still free", pacEntry(9, PacKind::Hopper2, 3), true},
        {"inhibit of the same number", pacEntry(9, PacKind::Inhibit, 3), false},
        {"inhibit of another number", pacEntry(9, PacKind::Inhibit, 4), true},
        {"triac hopper on the same triac", pacEntry(9, PacKind::TriacHopper1, 4, 5), false},
        {"triac hopper on another triac", pacEntry(9, PacKind::TriacHopper1, 5, 5), true},
        {"second opto 2", pacEntry(9, PacKind::HopperOpto2), false},
        {"key in use", pacEntry(9, PacKind::AlwaysOn, 0, 0, 219), false},
        {"other key", pacEntry(9, PacKind::AlwaysOn, 0, 0, 221), true},
        {"lamp hopper on the same lamp", pacEntry(9, PacKind::LampHopper1, 7, 3), false},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pac.canAddEntry(c.entry), c.ok);
    }
}

// addEntry returns the index where the entry landed, which makes every call below a check of the
// order as well. An index is good only until the next insertion before it.
TEST(PacAssignments, AddEntryOrdersByOutputAndMetersByValue)
{
    PacIo pac;
    EXPECT_EQ(pac.addEntry(pacEntry(5, PacKind::Lamp, 1, 0, 0, "a")), 0);
    EXPECT_EQ(pac.addEntry(pacEntry(2, PacKind::Lamp, 1, 0, 0, "b")), 0);
    // A meter goes among the entries of its output by value x 10 + value2 (the lamp counts 10).
    EXPECT_EQ(pac.addEntry(pacEntry(5, PacKind::Meter, 3, 2, 0, "m32")), 2);
    // 2 x 10 + 5 = 25 falls between the lamp's 10 and the 32 at index 2, so it takes index 2 and
    // moves "m32" to 3. The next one, 41, goes behind both at 4.
    EXPECT_EQ(pac.addEntry(pacEntry(5, PacKind::Meter, 2, 5, 0, "m25")), 2);
    EXPECT_EQ(pac.addEntry(pacEntry(5, PacKind::Meter, 4, 1, 0, "m41")), 4);
    EXPECT_EQ(pac.addEntry(pacEntry(5, PacKind::Triac, 2, 0, 0, "t")), 1); // before the first of 5
    EXPECT_EQ(pac.addEntry(pacEntry(9, PacKind::Inhibit, 2, 0, 0, "i")), 6);
    const char* order[] = {"b", "t", "a", "m25", "m32", "m41", "i"};
    const auto list = pac.entries();
    ASSERT_EQ(list.size(), std::size(order));
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_STREQ(list[i].label, order[i]) << i;
    // Four later entries share output 5 with the triac; the search gives the first of them all.
    EXPECT_EQ(pac.findOutput(5), 1);
    EXPECT_EQ(pac.findOutput(6), -1);
    // No meter here is stored with the value -1; it matches whatever value the entry has.
    EXPECT_TRUE(pac.hasEntry(int(PacKind::Meter), -1, 5));
    EXPECT_FALSE(pac.hasEntry(int(PacKind::Meter), 2, 2));
}

// The list holds 256 entries. One more is refused with -1 and leaves the count as it was, so a
// caller has to look at the result before using it as an index.
TEST(PacAssignments, AddEntryStopsAt256)
{
    PacIo pac;
    for (int i = 0; i < 256; ++i)
        ASSERT_GE(pac.addEntry(pacEntry(1 + i, PacKind::AlwaysOff)), 0);
    EXPECT_EQ(pac.addEntry(pacEntry(1, PacKind::AlwaysOff)), -1);
    EXPECT_EQ(pac.entryCount(), 256);
}

// The second number names a second lamp for the same output: values 1 and 2 are lamps 0 and 1, and
// both are lit here. After the replacement no rebuild is called, yet the next poll finds the
// channel off, so replaceEntry itself has to take the lit bit away. Otherwise the output would
// stay on with no lamp left to switch it off.
TEST(PacAssignments, ReplacingALampClearsItsChannelAtOnce)
{
    PacFixture f;
    f.pac.addEntry(pacEntry(4, PacKind::Lamp, 1, 2));
    f.pac.rebuildOutputMap();
    f.pac.setLamp(0, true);
    f.pac.setLamp(1, true);
    f.pac.pollOnce();
    ASSERT_TRUE(f.channelOn(4));
    f.pac.replaceEntry(0, pacEntry(4, PacKind::AlwaysOff));
    f.pac.pollOnce();
    EXPECT_FALSE(f.channelOn(4));
    EXPECT_EQ(f.pac.outputEntry(0).kind, int(PacKind::AlwaysOff));
    f.pac.replaceEntry(7, pacEntry(1, PacKind::Lamp)); // ignored
    // Indexes outside the list are ignored by replaceEntry and deleteEntry, and outputEntry
    // answers them with a blank entry whose output is 0.
    f.pac.deleteEntry(-1);
    EXPECT_EQ(f.pac.entryCount(), 1);
    EXPECT_EQ(f.pac.outputEntry(3).output, 0);
}

// With false, entries that have a key survive, stripped to their output and key; kind, numbers and
// label go back to blank. With true the keys go too and the list ends empty. The result is false
// when the list had nothing to reset.
TEST(PacAssignments, ResetEntriesKeepsKeys)
{
    PacIo pac;
    EXPECT_FALSE(pac.resetEntries(false));
    pac.addEntry(pacEntry(1, PacKind::Lamp, 5, 6, 0, "no key"));
    pac.addEntry(pacEntry(2, PacKind::Meter, 3, 2, 65, "key A"));
    pac.addEntry(pacEntry(3, PacKind::Triac, 3));
    EXPECT_TRUE(pac.resetEntries(false));
    ASSERT_EQ(pac.entryCount(), 1);
    const PacAssignment e = pac.outputEntry(0);
    EXPECT_EQ(e.output, 2);
    EXPECT_EQ(e.key, 65);
    EXPECT_EQ(e.kind, 0);
    EXPECT_EQ(e.value, 0);
    EXPECT_EQ(e.value2, 0);
    EXPECT_STREQ(e.label, "");
    EXPECT_TRUE(pac.resetEntries(true));
    EXPECT_EQ(pac.entryCount(), 0);
}

// What rebuildOutputMap has to leave behind for a single entry, seen from its source and from the
// first group.
struct BindCase {
    const char* name;
    PacAssignment entry;
    // Sources are one numbered row: lamps 0 to 623, triacs 624 to 639, meters from 640, hoppers
    // 656 and 657, inhibits 658 to 665.
    int source;     // -1: nothing bound
    uint16_t mask1; // on output 1's group
    // Counted from 1, so slot 1 is slots[0] of the group; 0 is left free to mean that the source
    // drives the output without one.
    int slot;       // 0 direct
    int count;
    // 1 for a meter, 2 for a hopper of any of the three sorts.
    uint8_t slotType; // of slot 0 when a slot is taken
    int slotNumber;
};

TEST(PacAssignments, RebuildBindsEachKind)
{
    // Output 3 is bit 2, hence 1 << 2 throughout. "meter pulses" has value 4, which is meter 3 at
    // source 642, and its 3 pulses take a slot with count 3; with 0 pulses the same meter is wired
    // directly. Plain hoppers take their count from the first number, triac and lamp hoppers from
    // the second, because there the first names the triac or lamp. Lamp hopper value 625 would
    // land on source 624, which is triac 0, so it has to stay unbound.
    const BindCase cases[] = {
        {"lamp", pacEntry(3, PacKind::Lamp, 10), 9, 1 << 2, 0, 0, 0, 0},
        {"triac 0", pacEntry(3, PacKind::Triac, 2), 624, 1 << 2, 0, 0, 0, 0},
        {"triac 15", pacEntry(3, PacKind::Triac, 17), 639, 1 << 2, 0, 0, 0, 0},
        {"direct meter", pacEntry(3, PacKind::Meter, 4, 0), 642, 1 << 2, 0, 0, 0, 0},
        {"meter pulses", pacEntry(3, PacKind::Meter, 4, 3), 642, 1 << 2, 1, 3, 1, 3},
        {"hopper 1", pacEntry(3, PacKind::Hopper1, 4), 656, 1 << 2, 1, 4, 2, 1},
        {"hopper 2", pacEntry(3, PacKind::Hopper2, 2), 657, 1 << 2, 1, 2, 2, 2},
        {"hopper without count", pacEntry(3, PacKind::Hopper1, 0), -1, 0, 0, 0, 0, 0},
        {"inhibit 1", pacEntry(3, PacKind::Inhibit, 2), 658, 1 << 2, 0, 0, 0, 0},
        {"inhibit 8", pacEntry(3, PacKind::Inhibit, 9), 665, 1 << 2, 0, 0, 0, 0},
        {"triac hopper", pacEntry(3, PacKind::TriacHopper2, 5, 3), 627, 1 << 2, 1, 3, 2, 2},
        {"lamp hopper", pacEntry(3, PacKind::LampHopper1, 9, 2), 8, 1 << 2, 1, 2, 2, 1},
        {"lamp hopper on lamp 623", pacEntry(3, PacKind::LampHopper2, 624, 2), 623, 1 << 2, 1, 2, 2, 2},
        {"lamp hopper 625 is not triac 0", pacEntry(3, PacKind::LampHopper1, 625, 2), -1, 0, 0, 0, 0, 0},
        {"opto binds nothing", pacEntry(3, PacKind::HopperOpto1, 5), -1, 0, 0, 0, 0, 0},
        {"output past the boards", pacEntry(40, PacKind::Lamp, 1), -1, 0, 0, 0, 0, 0},
        {"output 0", pacEntry(0, PacKind::Lamp, 1), -1, 0, 0, 0, 0, 0},
    };
    for (const BindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each row, so the bindings counted below come from this entry alone.
        PacFixture f;
        f.pac.addEntry(c.entry);
        f.pac.rebuildOutputMap();
        int bound = 0;
        // Counting over all sources also catches an entry that is bound to a second source besides
        // the right one.
        for (int n = 0; n < PacIo::kSources; ++n)
            bound += f.pac.source(n).group != nullptr;
        if (c.source < 0) {
            EXPECT_EQ(bound, 0);
            continue;
        }
        EXPECT_EQ(bound, 1);
        const PacSource s = f.pac.source(c.source);
        EXPECT_NE(s.group, nullptr);
        EXPECT_EQ(s.mask1, c.mask1);
        EXPECT_EQ(s.slot, c.slot);
        EXPECT_EQ(s.count, c.count);
        const PacGroup g = f.pac.group(0, 0);
        EXPECT_EQ(g.slotCount, c.slot ? 1 : 0);
        if (c.slot) {
            EXPECT_EQ(g.slots[0].type, c.slotType);
            EXPECT_EQ(g.slots[0].number, c.slotNumber);
            EXPECT_EQ(g.slots[0].mask, c.mask1);
        }
    }
}

// Three groups of 16 make outputs 1 to 48. Output 33 is therefore bit 0 of group 2 and output 17
// bit 0 of group 1. The always-on output is lit by the rebuild itself, with no source to set. An
// output past the boards has a null group, so callers must check it, while outputsOnBoardOf still
// answers 16 for it.
TEST(PacAssignments, AlwaysOnLightsAndOutputsAreNumbered)
{
    PacFixture f(3);
    f.pac.addEntry(pacEntry(33, PacKind::AlwaysOn));
    f.pac.rebuildOutputMap();
    EXPECT_EQ(f.pac.group(0, 2).lamp, 1);
    EXPECT_EQ(f.pac.outputRef(17).mask, 1);
    EXPECT_EQ(f.pac.outputsOnBoardOf(48), 48);
    EXPECT_EQ(f.pac.outputsOnBoardOf(49), 16);
    EXPECT_EQ(f.pac.outputRef(49).group, nullptr);
}

// First means first in the list, which is sorted by output: the entry for output 2 wins although
// output 9 was added before it. The later entry is dropped, not merged into the mask, so its
// channel stays dark when the lamp is lit.
TEST(PacAssignments, TwoLampEntriesOnOneLampBindTheFirst)
{
    PacFixture f;
    f.pac.addEntry(pacEntry(9, PacKind::Lamp, 4));
    f.pac.addEntry(pacEntry(2, PacKind::Lamp, 4));
    f.pac.rebuildOutputMap();
    EXPECT_EQ(f.pac.source(3).mask1, 1 << 1);
    f.pac.setLamp(3, true);
    f.pac.pollOnce();
    EXPECT_TRUE(f.channelOn(2));
    EXPECT_FALSE(f.channelOn(9));
    // Across groups the second one loses too.
    PacFixture g;
    g.pac.addEntry(pacEntry(1, PacKind::Lamp, 4));
    g.pac.addEntry(pacEntry(20, PacKind::Lamp, 4));
    g.pac.rebuildOutputMap();
    EXPECT_EQ(g.pac.source(3).group, g.pac.outputRef(1).group);
    EXPECT_EQ(g.pac.source(3).mask1, 1);
}

// Triac values 2, 3 and 4 are sources 624, 625 and 626. The third entry repeats hopper 1 on
// another triac, which canAddEntry accepts, so it is the rebuild that has to hold the line at two
// hoppers.
TEST(PacAssignments, AThirdHopperEntryStaysUnbound)
{
    PacFixture f;
    f.pac.addEntry(pacEntry(1, PacKind::TriacHopper1, 2, 2));
    f.pac.addEntry(pacEntry(2, PacKind::TriacHopper2, 3, 2));
    f.pac.addEntry(pacEntry(3, PacKind::TriacHopper1, 4, 2));
    f.pac.rebuildOutputMap();
    EXPECT_TRUE(f.pac.lampMapped(624));
    EXPECT_TRUE(f.pac.lampMapped(625));
    EXPECT_FALSE(f.pac.lampMapped(626));
    EXPECT_EQ(f.pac.group(0, 0).slotCount, 2);
}

// The key of output n goes to input n - 1. This does not depend on the output itself: an opto
// entry binds no source, and output 200 lies past the fixture's boards, yet both keys arrive.
TEST(PacAssignments, KeysGoToTheirInputs)
{
    PacFixture f;
    f.pac.addEntry(pacEntry(3, PacKind::HopperOpto1, 0, 0, 219));
    f.pac.addEntry(pacEntry(200, PacKind::AlwaysOff, 0, 0, 65));
    f.pac.rebuildOutputMap();
    EXPECT_EQ(f.pac.inputKey(2), 219);
    EXPECT_EQ(f.pac.inputKey(199), 65);
    EXPECT_EQ(f.pac.inputKey(0), 0);
}

TEST(PacAssignments, AssignButtonLampsMakesLampEntries)
{
    PacIo pac;
    pac.addEntry(pacEntry(1, PacKind::AlwaysOff, 0, 0, 65));
    pac.addEntry(pacEntry(2, PacKind::Lamp, 8, 0, 66));
    pac.addEntry(pacEntry(3, PacKind::Triac, 3));
    // The lookup gives lamp numbers counted from 0, and they are stored one higher: 20 and 21
    // become 21 and 22. For key 66 it leaves l2 alone, and 7 + 1 is the 8 already stored, so that
    // entry does not change. Any other key is unknown and the entry keeps its kind.
    auto lookup = [](uint16_t key, int& l1, int& l2) {
        if (key == 65) {
            l1 = 20;
            l2 = 21;
            return true;
        }
        if (key == 66) {
            l1 = 7; // already so
            return true;
        }
        return false;
    };
    EXPECT_TRUE(pac.assignButtonLamps(lookup));
    const PacAssignment a = pac.outputEntry(0);
    EXPECT_EQ(a.kind, int(PacKind::Lamp));
    EXPECT_EQ(a.value, 21);
    EXPECT_EQ(a.value2, 22);
    EXPECT_EQ(pac.outputEntry(1).value, 8);
    EXPECT_EQ(pac.outputEntry(2).kind, int(PacKind::Triac));
    EXPECT_FALSE(pac.assignButtonLamps(lookup)) << "nothing left to change";
    // An empty function is accepted and changes nothing.
    EXPECT_FALSE(pac.assignButtonLamps({}));
}

TEST(PacAssignments, LegacyTagsBecomeEntries)
{
    PacFixture f;
    f.pac.addEntry(pacEntry(2, PacKind::AlwaysOff, 0, 0, 0, "kept"));
    // Record n belongs to output n + 1. The first block has 8 bytes for each output, the kind and
    // then the value; the second has 4 bytes for value2. All are 32-bit numbers with the low byte
    // first.
    std::vector<uint8_t> kinds(64 * 8, 0), value2(64 * 4, 0);
    auto put = [](std::vector<uint8_t>& b, size_t at, int v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
    };
    put(kinds, 1 * 8, int(PacKind::Lamp)); // output 2
    put(kinds, 1 * 8 + 4, 6);
    put(kinds, 4 * 8, int(PacKind::Meter)); // output 5
    put(kinds, 4 * 8 + 4, 2);
    put(value2, 4 * 4, 3);
    put(kinds, 6 * 8, int(PacKind::Triac)); // output 7: no numbers, nothing made
    // Both blocks go in before the rebuild, so the entries can be made from the two together.
    // Output 2 has an entry already, which takes the new kind and keeps its label; output 5 gets a
    // new one. Output 7 has a kind but no number in either block and is passed over, so the count
    // is 2.
    f.pac.applyLegacyKinds(kinds);
    f.pac.applyLegacyValue2(value2);
    f.pac.rebuildOutputMap();
    ASSERT_EQ(f.pac.entryCount(), 2);
    EXPECT_EQ(f.pac.outputEntry(0).kind, int(PacKind::Lamp));
    EXPECT_STREQ(f.pac.outputEntry(0).label, "kept");
    EXPECT_EQ(f.pac.outputEntry(1).output, 5);
    EXPECT_EQ(f.pac.outputEntry(1).value2, 3);
    EXPECT_TRUE(f.pac.lampMapped(5));
    EXPECT_TRUE(f.pac.meterMapped(0));
    f.pac.rebuildOutputMap();
    EXPECT_EQ(f.pac.entryCount(), 2) << "the records are taken once";
}

} // namespace
