/*
 * Pins down how a System name from a game file becomes a driver row, a platform number and a
 * verdict on running in process, and how layout tags and reel records are read. The driver tests
 * pass the real table to selectDriver, so they fail when a row changes or gets hidden by an
 * earlier one. The other tests build a small Machine or layout and compare the result field by
 * field. Environment switches are put into a known state for each case, so no case depends on the
 * one before.
 */
#include "base/diagswitch.h"
#include "base/testsupport/scopedenv.h"
#include "machine/loader/tests/loaderfixture.h"

#include "layout/readlayout.h"
#include "machine/loader/branches.h"
#include "machine/loader/machinesetup.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace loadertest;

namespace {

TEST(DriverFactory, SelectionByNameSwitchAndVideoRoms)
{
    struct Case {
        const char* system;
        const char* env; // switch set for the case, or none
        bool videoRoms;
        const char* driver; // null: no row
        int clock;
        bool ownSound;
    };
    // Names match with case, so "mpu4" finds no row, and PROCONN and Proconn are separate names:
    // the first chooses between two drivers by its switch, the second gives TProconn with no
    // switch set. For MPU4 the video ROMs decide before the switch does: both rows that have them
    // give TMPU4VID.
    const Case cases[] = {
        {"MPU4", nullptr, false, "TMPU4_20", 1720000, false},
        {"MPU4", "TAMB_MPU4_2005", false, "TMPU4", 1720000, false},
        {"MPU4", "TAMB_MPU4_2005", true, "TMPU4VID", 1720000, false},
        {"MPU4", nullptr, true, "TMPU4VID", 1720000, false},
        {"mpu4", nullptr, false, nullptr, 0, false},
        {"SCORPION2", nullptr, false, "TSCORPION2_20", 2000000, true},
        {"SCORPION2", "TAMB_SC2_2005", false, "TSCORPION2", 2000000, false},
        {"PROCONN", nullptr, false, "TPROCONN20", 3686400, true},
        {"PROCONN", "TAMB_PROCONN_2005", false, "TProconn", 3686400, false},
        {"Proconn", nullptr, false, "TProconn", 3686400, false},
        {"ProConn", nullptr, false, "TProconn", 3686400, false},
        {"SYS80", nullptr, false, "TSYS80_20", 2500000, false},
        {"SYSTEM80", "TAMB_SYS80_2005", false, "TSYS80", 2500000, false},
        {"ACE1", "TAMB_ACE1_2005", false, "TACE1", 4000000, false},
        {"SYS1", nullptr, false, "TSYS1_20", 4000000, false},
        {"MPU6", nullptr, false, "TMPU6_20", 80000000, false},
        {"MPU6", "TAMB_MPU6_OLD", false, "TMPU6", 66000000, false},
        {"spACE", "TAMB_SPACE_2005", false, "TSPACE", 2000000, false},
        {"ADDER5", nullptr, false, "TSCORPION5_20", 40000000, false},
        {"ACE100", nullptr, false, "TACE100", 92589, false},
        {"DOTMATRIX", nullptr, false, nullptr, 0, false},
        {"", nullptr, false, nullptr, 0, false},
    };
    // Every switch that a case above names has to be listed here. One left out would keep the
    // value of the surrounding environment and could pick the other driver.
    const char* switches[] = {"TAMB_MPU4_2005", "TAMB_SC2_2005", "TAMB_PROCONN_2005", "TAMB_SYS80_2005",
                              "TAMB_ACE1_2005", "TAMB_MPU6_OLD", "TAMB_SPACE_2005"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.system) + (c.env ? " with " + std::string(c.env) : "") +
                     (c.videoRoms ? " and VIDROM" : ""));
        testsupport::ScopedEnv env;
        for (const char* s : switches)
            env.set(s, nullptr);
        if (c.env)
            env.set(c.env, ""); // set whatever its value
        const DriverEntry* e = selectDriver(driverTable(), c.system, c.videoRoms);
        if (!c.driver) {
            EXPECT_EQ(e, nullptr);
            continue;
        }
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->driverClass, c.driver);
        EXPECT_EQ(e->clock, c.clock);
        EXPECT_EQ(e->ownSound, c.ownSound);
    }
}

TEST(DriverFactory, EarlyBoardsBuiltInThisVersion)
{
    struct Case {
        const char* system;
        const char* env;
        const char* driver;
        int clock;
        DriverBranch branch; // null: refused until its driver lands
    };
    // The clock can't tell the generations apart: SCORPION2 runs at 2000000 with and without its
    // switch, yet the branch differs. SCORPION2 and SCORPION2VIDEO share one branch under
    // different driver classes, so class and branch are checked separately.
    const Case cases[] = {
        {"MPU3", nullptr, "TMPU3", 1000000, kMpu3Branch},
        {"MPU2", nullptr, "TMPU2_20", 1000000, kMpu2Branch},
        {"MPU1", nullptr, "TMPU1", 1000000, kMpu1Branch},
        {"SYS83", nullptr, "TSYS83_20", 1000000, kSys83Branch},
        {"BLACKBOX", nullptr, "TBLACKBOX20", 1000000, kBlackboxBranch},
        {"SCORPION1", nullptr, "TSCORPION1_20", 1000000, kScorpion1Branch},
        {"SYS85", nullptr, "TSYS85_20", 1000000, kSys85Branch},
        {"M1AB", nullptr, "TM1A", 2000000, kM1abBranch},
        {"SCORPION2", nullptr, "TSCORPION2_20", 2000000, kScorpion2Branch},
        {"SCORPION2VIDEO", nullptr, "TSCORPION2V", 2000000, kScorpion2Branch},
        {"SCORPION2", "TAMB_SC2_2005", "TSCORPION2", 2000000, kScorpion2ClassicBranch},
        {"MPU4", "TAMB_MPU4_2005", "TMPU4", 1720000, kMpu4ClassicBranch},
        {"spACE", "TAMB_SPACE_2005", "TSPACE", 2000000, kSpaceBranch},
        {"spACE", nullptr, "TSPACE20", 2000000, kSpace20Branch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.system) + (c.env ? " with " + std::string(c.env) : ""));
        testsupport::ScopedEnv env;
        for (const char* s : {"TAMB_MPU4_2005", "TAMB_SC2_2005", "TAMB_SPACE_2005"})
            env.set(s, nullptr);
        if (c.env)
            env.set(c.env, "1");
        const DriverEntry* e = selectDriver(driverTable(), c.system, false);
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->driverClass, c.driver);
        EXPECT_EQ(e->clock, c.clock);
        EXPECT_EQ(e->branch, c.branch);
    }
}

TEST(DriverFactory, EveryRowOfTheTableIsReachable)
{
    // A row hidden behind an earlier one with the same System and conditions would never build.
    const DriverTable t = driverTable();
    for (std::size_t i = 0; i < t.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (t[i].system != t[j].system)
                continue;
            // The earlier row covers the later one's switch condition if it has none of its own
            // (no name, or a negative envSet), or if both ask for the same switch in the same
            // state. An earlier row that asks for a switch does not cover a later one without any,
            // which is still reached in the switch's other state.
            const bool sameEnv = (t[j].env == nullptr || t[j].envSet < 0) ||
                                 (t[i].env && t[j].env && std::string_view(t[i].env) == t[j].env &&
                                  t[i].envSet == t[j].envSet);
            // A negative videoRoms accepts games with and without video ROMs. Sharing just one of
            // the two conditions still leaves a game that reaches the later row.
            const bool sameVideo = t[j].videoRoms < 0 || t[j].videoRoms == t[i].videoRoms;
            EXPECT_FALSE(sameEnv && sameVideo) << t[i].driverClass << " behind " << t[j].driverClass;
        }
    }
}

TEST(DriverFactory, Messages)
{
    EXPECT_EQ(unsupportedSystemMessage(""), "the game file (.gam) names no System");
    EXPECT_EQ(unsupportedSystemMessage("mpu4"),
              "its system \"mpu4\" is not supported by this version of VORN");
    EXPECT_EQ(notEmulatedMessage("SCORPION4"), "the SCORPION4 board is not emulated in this version");
}

TEST(MachineSetup, PlatformNumbers)
{
    struct Case {
        const char* system;
        int number;
        int index;
    };
    // The number and the index come from separate lookups, and the index knows fewer names:
    // SYSTEM80 gives 9 and 9, but SYS80 gives 9 and 0. Zero is also the answer for a name in the
    // wrong case.
    const Case cases[] = {
        {"MPU3", 1, 1},        {"MPU4", 2, 2},       {"SYSTEM80", 9, 9},
        {"SYS80", 9, 0},       {"ACE1", 6, 0},       {"SYS5VIDEO", 10, 0},
        {"IMPACTVIDEO", 3, 0}, {"MPU4DEALEM", 2, 0}, {"SCORPION2VIDEO", 7, 0},
        {"DOTMATRIX", 8, 8},   {"PHOENIX2", 47, 47}, {"MPU1", 0, 0},
        {"Unknown", 0, 0},     {"mpu4", 0, 0},       {"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        EXPECT_EQ(platformNumber(c.system), c.number);
        // Leaves out the index check for "Unknown" alone. MPU1 and the empty name also have number
        // 0, but their names differ from it, so the condition holds and they are checked.
        if (c.number != 0 || std::string_view(c.system) != "Unknown")
            EXPECT_EQ(MachineHost::platformIndex(c.system), c.index);
    }
}

TEST(MachineSetup, InProcessEligibility)
{
    for (const char* yes :
         {"MPU4", "MPU5", "SCORPION4", "ASTRASYSA1", "PLUTO6", "MPU3", "SCORPION2VIDEO", "M1AB", "ELECTRO"})
        EXPECT_TRUE(canRunInProcessSet(yes)) << yes;
    // Near misses of accepted names: a longer one, one in another case and a shortened one show
    // that the whole name is compared.
    for (const char* no : {"SCORPION4VIDEO", "scorpion4", "mpu4", "", "PLUTO", "spACE", "SYS1"})
        EXPECT_FALSE(canRunInProcessSet(no)) << no;
}

TEST(MachineSetup, DefaultSwitchesAndOverrides)
{
    struct Case {
        const char* name;
        std::vector<int> defaults;
        const char* noDefaults; // TAMB_NOSWDEF
        const char* setList;    // TAMB_SETSW
        const char* clearList;  // TAMB_CLRSW
        std::vector<int> closed;
    };
    // The order is defaults, then the set list, then the clear list, so a switch in both lists
    // ends open. Lists split at commas and semicolons, with blanks around a number ignored: "3;4,
    // 5" closes 3, 4 and 5, and clearing 4 leaves 3 and 5. Numbers outside 0 to 127 are dropped.
    // TAMB_NOSWDEF counts by being set, so even "0" suppresses the defaults.
    const Case cases[] = {
        {"defaults", {14, 15, 200, -1}, nullptr, nullptr, nullptr, {14, 15}},
        {"set then clear", {}, nullptr, "3;4, 5", "4", {3, 5}},
        {"out of range", {}, nullptr, "128,-3", nullptr, {}},
        {"not a number is switch 0", {}, nullptr, "x", nullptr, {0}},
        {"empty items", {}, nullptr, ",,7;; 9", nullptr, {7, 9}},
        {"no defaults", {14}, "0", "2", nullptr, {2}},
        {"named in both ends open", {}, nullptr, "6", "6", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedEnv env;
        env.set("TAMB_NOSWDEF", c.noDefaults);
        env.set("TAMB_SETSW", c.setList);
        env.set("TAMB_CLRSW", c.clearList);
        Machine m;
        m.host->matrix()[0] = 0x40; // switch 6 closed before
        m.host->defaultSwitches = c.defaults;
        applyDefaultSwitches(*m.host);
        std::vector<int> closed;
        for (int sw = 0; sw < 128; ++sw) {
            // In the other cases switch 6 is closed only because of the byte written above, so it
            // is kept out of their lists.
            if (sw == 6 && std::string_view(c.name) != "named in both ends open")
                continue; // left as it was
            // Eight switches to a byte, lowest bit first: switch 15 is bit 7 of byte 1.
            if (m.host->matrix()[sw >> 3] & (1u << (sw & 7)))
                closed.push_back(sw);
        }
        EXPECT_EQ(closed, c.closed);
    }
}

TEST(LayoutTags, TagsAndReelTable)
{
    testsupport::TempDir dir;
    writeLayout(dir.path(), "l.kpw", {{6, 3}, {31, 40}}, {});
    tamb::Layout l;
    ASSERT_TRUE(tamb::readLayout(dir.file("l.kpw"), l));
    l.setHeaderInts(90, {7, 8});
    l.rebuild();
    EXPECT_EQ(tamb::tagValue(l, 6, 0), 3);
    EXPECT_EQ(tamb::tagValue(l, 7, -5), -5);
    // Single values and arrays are looked up apart, so tag 31 is present as a value and absent as
    // an array.
    EXPECT_TRUE(tamb::hasTag(l, 31));
    EXPECT_FALSE(tamb::hasArrayTag(l, 31));
    EXPECT_TRUE(tamb::hasArrayTag(l, 90));
    // The array {7, 8} answers for indexes 0 and 1; an index on either side, like an absent tag,
    // returns the caller's default.
    EXPECT_EQ(tamb::tagArrayValue(l, 90, 1, -1), 8);
    EXPECT_EQ(tamb::tagArrayValue(l, 90, 2, -1), -1);
    EXPECT_EQ(tamb::tagArrayValue(l, 90, -1, -1), -1);
    EXPECT_EQ(tamb::tagArrayValue(l, 91, 0, -1), -1);

    // A disc reel numbered as a reel replaces it; numbers beyond the table are skipped.
    tamb::RecTags disc = tamb::RecTags::make(6, 300, 10, 100, 100, 0);
    setScalar(disc, 1, 48, false);
    setScalar(disc, 2, 12, false);
    // The last argument is the reel's number. A table of four holds 0 to 3, so 4 is the first
    // number that does not fit and must not be written past the end.
    tamb::RecTags far = tamb::RecTags::make(3, 400, 10, 80, 200, 4);
    l.records.push_back(*tamb::encodeRecord(disc));
    l.records.push_back(*tamb::encodeRecord(far));
    l.rebuild();
    std::array<ReelEntry, 4> table{};
    reelsFromLayout(l, table.data(), 4);
    EXPECT_EQ(table[0].present, 1);
    EXPECT_EQ(table[0].kind, 1);
    EXPECT_EQ(table[0].steps, 48);
    EXPECT_EQ(table[0].stops, 12);
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(table[i].present, 0) << i;

    tamb::Layout none;
    EXPECT_FALSE(tamb::readLayout(dir.file("nosuch.kpw"), none));
    writeBytes(dir.file("junk.kpw"), "not a layout at all");
    EXPECT_FALSE(tamb::readLayout(dir.file("junk.kpw"), none));
}

TEST(LayoutTags, ReelRecordDefaults)
{
    testsupport::TempDir dir;
    tamb::Layout l;
    l.makeBlank(100, 100, 0);
    l.records.push_back(*tamb::encodeRecord(tamb::RecTags::make(3, 0, 0, 10, 10, 2)));
    l.rebuild();
    std::array<ReelEntry, 3> table{};
    reelsFromLayout(l, table.data(), 3);
    EXPECT_EQ(table[2].present, 1);
    EXPECT_EQ(table[2].steps, 96);
    EXPECT_EQ(table[2].stops, 16);
    // Stays 1 although 96 steps over 16 stops would make 6, so it is a default of its own and not
    // worked out from the other two.
    EXPECT_EQ(table[2].stepsPerStop, 1);
    EXPECT_EQ(table[2].bounce, 1);
    EXPECT_EQ(table[2].opto, 0);
    EXPECT_EQ(table[2].inverted, 0);
    EXPECT_EQ(table[2].kind, 0);
}

} // namespace
