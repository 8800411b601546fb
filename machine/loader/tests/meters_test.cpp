/*
 * Checks how money meters are valued, counted, saved and reset, together with the SEC counters and
 * ticket numbers. A layout header is walked entry by entry into a table of money values, and the
 * status hooks look up that table when a meter pulses and add to the host's totals. Small helpers
 * build such headers from consecutive numbers, so an expected value tells which position it came
 * from. The tests of game settings use a fixture that holds a game file's text, while others work
 * on a bare machine context.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "base/statushooks.h"
#include "layout/layout.h"
#include "machine/loader/meters.h"
#include "settingsfixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Lowest byte first: 240 becomes F0 00 00 00.
void put32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// One header entry whose data are the int32 values first, first + 1, ... filling length bytes.
void entry(Bytes& h, std::uint32_t tag, std::uint32_t length, std::int32_t first)
{
    put32(h, tag);
    put32(h, length);
    for (std::uint32_t i = 0; i < length / 4; ++i)
        put32(h, static_cast<std::uint32_t>(first + static_cast<std::int32_t>(i)));
    // A length that is no multiple of four is filled up with zero bytes: 239 gives 59 values and
    // three zeros.
    for (std::uint32_t i = 0; i < length % 4; ++i)
        h.push_back(0);
}

void endMarker(Bytes& h)
{
    // The marker stands where the next tag would be and has no length after it.
    put32(h, 0xFFFFFFFFu);
}

// Each case walks one header and checks chosen entries of the table. With consecutive values, an
// entry placed one slot off shows up as a wrong number.
TEST(MoneyTable, FromTheLayoutHeader)
{
    struct Case {
        const char* name;
        Bytes header;
        bool isMps2;
        // (index, value) pairs expected; every other entry as the defaults say.
        std::vector<std::pair<std::size_t, std::int32_t>> expect;
    };
    std::vector<Case> cases;
    {
        Bytes h;
        // The table needs 240 bytes, so this entry is ignored as a whole and not read as far as it
        // goes. The defaults are one unit in on meter 0 and one out on meter 1.
        entry(h, 34, 239, 100);
        endMarker(h);
        cases.push_back(
            {"tag 34 one byte short keeps the defaults", h, false, {{kMeterIn, 1}, {kMeterOut + 1, 1}}});
    }
    {
        Bytes h;
        // 240 bytes are ten records of six values, so field f of record r is 100 + 6r + f. For
        // example, meterOut[1] is 100 + 6 + 1 = 107.
        entry(h, 34, 240, 100);
        endMarker(h);
        // Record 2 starts at value 12: meterIn[2] 112, meterOut[2] 113, ..., secOut[2] 117.
        cases.push_back({"tag 34",
                         h,
                         false,
                         {{kMeterIn + 2, 112},
                          {kMeterOut + 2, 113},
                          {kTriacIn + 2, 114},
                          {kTriacOut + 2, 115},
                          {kSecIn + 2, 116},
                          {kSecOut + 2, 117},
                          {kMeterIn, 100},
                          {kMeterOut + 1, 107}}});
    }
    {
        Bytes h;
        // 128 bytes are four records of eight values, and each record serves two meters with four
        // values apiece.
        entry(h, 11, 128, 0);
        endMarker(h);
        // Record 1 (values 8-15): index 2 takes 8-11, index 3 takes 12-15.
        cases.push_back({"tag 11",
                         h,
                         false,
                         {{kMeterIn + 2, 8}, {kTriacOut + 2, 11}, {kMeterIn + 3, 12}, {kTriacOut + 3, 15}}});
    }
    {
        Bytes h;
        // 416 bytes are 104 values: ten meters of four make the first 40, then 32 SEC pairs make
        // the other 64.
        entry(h, 58, 416, 0);
        endMarker(h);
        // From byte 160 (value 40): secIn[0] 40, secOut[0] 41, ..., secOut[31] 103.
        cases.push_back(
            {"tag 58", h, false, {{kMeterIn + 9, 36}, {kSecIn, 40}, {kSecOut, 41}, {kSecOut + 31, 103}}});
    }
    {
        Bytes h;
        // 512 bytes are 128 values: sixteen meters of four, then 32 SEC pairs. So secIn[0] is
        // value 64, or 1064 here.
        entry(h, 105, 512, 1000);
        endMarker(h);
        // On MPS2 the first record goes to meter 1 and meter 0 counts nothing. The triac values do
        // not move: triacIn[0] is still the third value, 1002.
        cases.push_back(
            {"tag 105 on MPS2 moves the meters up one",
             h,
             true,
             {{kMeterIn, 0}, {kMeterOut, 0}, {kMeterIn + 1, 1000}, {kMeterOut + 1, 1001}, {kTriacIn, 1002}}});
        cases.push_back(
            {"tag 105 elsewhere", h, false, {{kMeterIn, 1000}, {kMeterOut, 1001}, {kSecIn, 1064}}});
    }
    {
        Bytes h;
        entry(h, 34, 240, 100);
        // Tag 160 has the same 128 values, so the last one, secOut[31], is 5127. Its meterIn[0]
        // replaces the 100 of tag 34.
        entry(h, 160, 512, 5000);
        endMarker(h);
        cases.push_back(
            {"later entries overwrite earlier", h, false, {{kMeterIn, 5000}, {kSecOut + 31, 5127}}});
    }
    {
        // Tag 67's eight length-prefixed blocks are stepped over.
        Bytes h;
        // Built by hand, because this tag is followed by blocks with a length each and not by one
        // length for the entry.
        put32(h, 67);
        for (int b = 0; b < 8; ++b) {
            // Three data bytes put the next length at offset 11, so the walk must cope with
            // numbers off a four-byte boundary.
            put32(h, 3);
            h.insert(h.end(), {9, 9, 9});
        }
        entry(h, 34, 240, 100);
        endMarker(h);
        cases.push_back({"after tag 67 blocks", h, false, {{kMeterIn, 100}}});
    }
    {
        Bytes h;
        // The entry after the marker is well formed and would give 100 if it were read.
        endMarker(h);
        entry(h, 34, 240, 100);
        cases.push_back({"nothing after the end marker", h, false, {{kMeterIn, 1}}});
    }
    {
        Bytes h;
        put32(h, 34);
        // The claimed length is far beyond the buffer, though the 240 bytes present would fill a
        // whole tag 34 table. Reading them would give 0x11111111 in place of the default 1.
        put32(h, 0x7FFFFFF0);
        h.resize(h.size() + 240, 0x11);
        cases.push_back({"an entry running past the end stops the walk", h, false, {{kMeterIn, 1}}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MoneyTable t = moneyTableFromHeader(c.header.data(), c.header.size(), c.isMps2);
        for (const auto& [index, value] : c.expect)
            EXPECT_EQ(t[index], value) << "entry " << index;
    }
}

// Lines count from SEC1 to SEC31 and the counter from 0 to 30. A name is cut to seven characters,
// and a missing count reads as 0. For a refused line the outputs are not checked.
TEST(SecLines, Parse)
{
    struct Case {
        const char* line;
        bool ok;
        int counter;
        const char* name;
        int count;
    };
    const Case cases[] = {
        {"SEC4 \"\" 5", true, 3, "", 5},
        {"SEC1 \"CASHIN\" 12\r\n", true, 0, "CASHIN", 12},
        {"SEC31 \"LONGNAME10\" 7", true, 30, "LONGNAM", 7},
        {"SEC2 \"NAME\"", true, 1, "NAME", 0},
        {"SEC32 \"X\" 1", false, 0, "", 0},
        {"SEC0 \"X\" 1", false, 0, "", 0},
        {"SEC \"X\" 1", false, 0, "", 0},
        {"SEC5", false, 0, "", 0},
        {"SECRET 5", false, 0, "", 0},
        {"TotalIn 5", false, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int counter = 0;
        std::string name;
        std::int32_t count = 0;
        ASSERT_EQ(parseSecLine(c.line, counter, name, count), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(counter, c.counter);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(count, c.count);
    }
}

TEST(SecLines, NamesFromTheMachineCannotBreakTheLine)
{
    MachineContext ctx;
    MachineHost& h = ctx.host();
    // Each name has a slot of 8 bytes, so entry 2 starts at byte 16. The seven bytes copied are
    // six characters and the closing zero.
    std::memcpy(h.globals.SEC_Strings + 8 * 2, "A\nB\"C\r", 7);
    h.globals.SEC_Counters[2] = 1;
    // The line feed, the quote and the carriage return each become a question mark, as any of them
    // would end the name or the line early.
    EXPECT_EQ(secLineValue(h, 2), "\"A?B?C?\" 1");
    EXPECT_EQ(secLineValue(h, 3), "");
    // With a count of zero, a name that starts with a space gives no value, just like the
    // untouched entry 3.
    std::memcpy(h.globals.SEC_Strings + 8 * 4, " X", 2);
    EXPECT_EQ(secLineValue(h, 4), "");
}

Bytes layoutHeaderTag34()
{
    Bytes h;
    entry(h, 34, 240, 100);
    endMarker(h);
    return h;
}

// The game file mixes good lines with SEC numbers out of range, a name that is too long and an
// indented line. The load takes over the good ones, counts one more play and tells the hooks.
TEST(LoadGameMeters, FromTheGameFile)
{
    SettingsFixture f("System MPU4\n"
                      "TotalIn 1200\n"
                      "TotalOut 300\n"
                      "SetPercent 82\n"
                      "Played 41\n"
                      "SEC4 \"\" 5\n"
                      "SEC1 \"TENCHARSXX\" 9\n"
                      "SEC32 \"BAD\" 1\n"
                      "SEC0 \"BAD\" 1\n"
                      "  Hidden\n");
    MachineHost& h = f.h;
    // A leftover from an earlier game, which the load must clear.
    h.driftIn = 7;
    std::vector<int> sec, status;
    int meters = 0;
    // The hooks are set before the load so that they catch the calls it makes.
    h.secEntryHook = [&](int n) { sec.push_back(n); };
    h.statusHook = [&](int s) { status.push_back(s); };
    h.metersHook = [&] { ++meters; };
    loadGameMeters(h, nullptr, false);
    EXPECT_EQ(h.meterTotalIn, 1200);
    EXPECT_EQ(h.meterTotalOut, 300);
    EXPECT_EQ(h.percentSetting, 82);
    EXPECT_EQ(h.timesPlayed, 42);
    EXPECT_EQ(h.driftIn, 0);
    EXPECT_EQ(h.secCounter(3), 5);
    EXPECT_EQ(h.secString(3), "");
    EXPECT_EQ(h.secCounter(0), 9);
    EXPECT_EQ(h.secString(0), "TENCHAR");
    EXPECT_TRUE(h.secEntrySeen(0));
    EXPECT_FALSE(h.secEntrySeen(30));
    EXPECT_TRUE(h.hidden);
    // First comes -1, which stands for all the entries after a clear, then the two good lines in
    // file order, counted from zero.
    EXPECT_EQ(sec, (std::vector<int>{-1, 3, 0}));
    EXPECT_EQ(status, std::vector<int>{0});
    EXPECT_EQ(meters, 1);
    // The new play count is held in memory and marked as unsaved; the file text changes at the
    // flush.
    EXPECT_TRUE(f.state().settingsDirty);
    // The next flush writes the new play count.
    flushGameSettings(h);
    EXPECT_EQ(gameSetting(h, "Played"), "42");
}

TEST(LoadGameMeters, StatusHooksAddMoneyFromTheLayoutsTable)
{
    SettingsFixture f("System MPU4\n");
    MachineHost& h = f.h;
    const Bytes header = layoutHeaderTag34();
    loadGameMeters(h, nullptr, false);
    // The hooks are taken once and used again after the table changes, so they must look up the
    // values at the time of a pulse.
    StatusHooks& hooks = *h.globals.statusHooks;
    // Without a layout: one unit in on meter 0, one out on meter 1.
    hooks.meterPulseA(0);
    hooks.meterPulseA(1);
    // Meter 16 is past the last of the sixteen, 0 to 15, and adds nothing.
    hooks.meterPulseA(16);
    EXPECT_EQ(h.meterTotalIn, 1);
    EXPECT_EQ(h.meterTotalOut, 1);

    tamb::Layout layout;
    layout.headerRaw = header;
    loadMoneyTable(h, &layout, false);
    // Zeroed so that the sums below come from the layout's table alone.
    h.meterTotalIn = h.meterTotalOut = h.driftIn = h.driftOut = 0;
    h.setVtp(1000);
    hooks.meterPulseA(2); // third record's first two numbers: 112 in, 113 out
    EXPECT_EQ(h.meterTotalIn, 112);
    EXPECT_EQ(h.meterTotalOut, 113);
    // Record 3 starts at value 118, so secIn[3] is 122 and secOut[3] is 123. Five counts add 610
    // in and 615 out.
    hooks.meterCount(3, 5); // 5 x secIn[3] = 5 x 122
    EXPECT_EQ(h.meterTotalIn, 112 + 610);
    EXPECT_EQ(h.driftIn, 112 + 610);
    // The VTP value follows the money in and takes no account of the money out: 1000 + 112 + 610 =
    // 1722.
    EXPECT_EQ(h.meters().vtp, 1000 + 112 + 610);
    hooks.meterPulseB(0); // triacIn[0] 102, triacOut[0] 103
    EXPECT_EQ(h.meterTotalIn, 112 + 610 + 102);
    // 113 + 615 + 103 = 831.
    EXPECT_EQ(h.meterTotalOut, 113 + 5 * 123 + 103);
}

TEST(LoadGameMeters, Mps2MeterZeroCountsNothing)
{
    SettingsFixture f("System MPS2\n");
    Bytes h105;
    entry(h105, 105, 512, 50);
    endMarker(h105);
    const MoneyTable t = moneyTableFromHeader(h105.data(), h105.size(), true);
    // The table is copied in and the handlers installed by hand, so no other part of a game load
    // has a say in the result.
    std::copy(t.begin(), t.end(), f.h.meterValues.begin());
    installMoneyHandlers(f.h);
    f.h.globals.statusHooks->meterPulseA(0);
    EXPECT_EQ(f.h.meterTotalIn, 0);
    f.h.globals.statusHooks->meterPulseA(1);
    EXPECT_EQ(f.h.meterTotalIn, 50);
}

// Totals stay within 32 signed bits: a sum beyond either end stops at that end and does not wrap
// round. The amount is 64 bits wide, as in the case of INT32_MAX x 40000.
TEST(AddMoney, SumsIn64BitsAndHoldsAtTheLimits)
{
    struct Case {
        const char* name;
        std::int32_t total;
        std::int64_t add;
        std::int32_t after;
    };
    const Case cases[] = {
        {"plain", 100, 50, 150},
        {"up to the top", INT32_MAX - 10, 100, INT32_MAX},
        {"a huge count", 0, std::int64_t{INT32_MAX} * 40000, INT32_MAX},
        {"refunds down to the bottom", INT32_MIN + 5, -100, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineContext ctx;
        MachineHost& h = ctx.host();
        h.meterTotalIn = h.meterTotalOut = c.total;
        h.setVtp(c.total);
        addMoney(h, c.add, c.add);
        EXPECT_EQ(h.meterTotalIn, c.after);
        EXPECT_EQ(h.meterTotalOut, c.after);
        if (c.after >= 0) // a negative VTP value means "not read yet"
            EXPECT_EQ(h.meters().vtp, c.after);
    }
    // A SEC unit count times the largest money value stays in range.
    MachineContext ctx;
    MachineHost& h = ctx.host();
    installMoneyHandlers(h);
    // INT32_MAX times itself is about 4.6e18, under the 9.2e18 that 64 signed bits can hold, so
    // the product is still exact when the total is cut to its limit.
    h.meterValues[kSecIn + 5] = INT32_MAX;
    h.globals.statusHooks->meterCount(5, INT32_MAX);
    EXPECT_EQ(h.meterTotalIn, INT32_MAX);
}

// The percentage is a setting and not a count, so it outlives the reset. The SEC entries are
// cleared together with their seen marks, and listeners get a single -1 and not one call per
// entry.
TEST(ResetMeters, ClearsAllButThePercentage)
{
    MachineContext ctx;
    MachineHost& h = ctx.host();
    h.meterTotalIn = 5;
    h.driftIn = 2;
    h.timesPlayed = 4;
    h.percentSetting = 70;
    h.globals.SEC_Counters[30] = 8;
    h.secSeen[30] = true;
    std::vector<int> sec;
    h.secEntryHook = [&](int n) { sec.push_back(n); };
    resetMeters(h);
    EXPECT_EQ(h.meterTotalIn, 0);
    EXPECT_EQ(h.driftIn, 0);
    EXPECT_EQ(h.timesPlayed, 0);
    EXPECT_EQ(h.percentSetting, 70);
    EXPECT_EQ(h.secCounter(30), 0);
    EXPECT_FALSE(h.secEntrySeen(30));
    EXPECT_EQ(sec, std::vector<int>{-1});
}

TEST(Tickets, NumbersGrowWithPrintedTicketsAndAreSavedAfterTwoQuietSeconds)
{
    SettingsFixture f("System MPU4\nTicketNumber 10\n");
    MachineHost& h = f.h;
    GameSettingsState& st = f.state();
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    // The clock reads the local variable by reference, so the test moves time forward by adding to
    // now, with no real waiting.
    st.clock = [&] { return now; };
    std::uint32_t printed = 0;
    // The printer in the same way reports whatever printed holds at the time of the poll.
    st.ticketPrinterHook = [&](std::uint32_t& count, double& progress) {
        count = printed;
        progress = 0.25;
    };
    setupTicketPrinter(h);
    EXPECT_EQ(st.ticketNumber, 10u);

    std::uint32_t count = 0, number = 0;
    double progress = 0;
    // Three tickets above the starting count of 0 take the number from 10 to 13.
    printed = 3;
    ASSERT_TRUE(pollTicketPrinter(h, count, progress, number));
    EXPECT_EQ(number, 13u);
    EXPECT_DOUBLE_EQ(progress, 0.25); // a quarter of the next ticket is out
    // The machine's own poll, as the cabinet reads it, sees the same printer.
    std::uint32_t tickets = 0;
    double travel = 0;
    std::int32_t machineNumber = 0;
    ASSERT_TRUE(h.pollTicketPrinter(tickets, travel, machineNumber));
    EXPECT_EQ(tickets, 3u);
    EXPECT_DOUBLE_EQ(travel, 0.25);
    EXPECT_EQ(machineNumber, 13);
    // One millisecond short of two seconds since the last ticket, and the file keeps the old
    // number. The next step makes it 2001 ms.
    now += std::chrono::milliseconds(1999);
    pollTicketPrinter(h, count, progress, number);
    EXPECT_EQ(gameSetting(h, "TicketNumber"), "10"); // not before 2 s
    now += std::chrono::milliseconds(2);
    pollTicketPrinter(h, count, progress, number);
    EXPECT_EQ(gameSetting(h, "TicketNumber"), "13");

    printed = 1; // the printer's count went down: nothing printed, a new base
    pollTicketPrinter(h, count, progress, number);
    EXPECT_EQ(number, 13u);
    // From the new base of 1 this is one more ticket, so 13 becomes 14.
    printed = 2;
    pollTicketPrinter(h, count, progress, number);
    EXPECT_EQ(number, 14u);

    // A deterministic run (not persistent) never writes the number.
    h.persistent = false;
    now += std::chrono::seconds(10);
    pollTicketPrinter(h, count, progress, number);
    EXPECT_EQ(gameSetting(h, "TicketNumber"), "13");

    // With no printer to ask, both ways of polling report false.
    st.ticketPrinterHook = nullptr;
    EXPECT_FALSE(pollTicketPrinter(h, count, progress, number));
    EXPECT_FALSE(h.pollTicketPrinter(tickets, travel, machineNumber));
}

TEST(Tickets, AGameWithoutTheLineStartsAtOne)
{
    SettingsFixture f("System PLUTO6\n");
    setupTicketPrinter(f.h);
    EXPECT_EQ(f.state().ticketNumber, 1u);
    // Set after setupTicketPrinter, so the base is 0 and three tickets take the number from 1 to
    // 4.
    f.state().ticketPrinterHook = [](std::uint32_t& count, double&) { count = 3; };
    std::uint32_t count = 0;
    double progress = 0;
    readTicketPrinter(f.h, count, progress);
    EXPECT_EQ(f.state().ticketNumber, 4u);
}

} // namespace
