/*
 * Checks the boot assistance against a scripted machine whose displays the test writes and whose
 * time it advances. The fixture hooks both displays into the host, restarts the assistance with a
 * list of switches and runs 125-cycle slices. After each slice it compares the switches with their
 * state before, which gives a log of presses to set against the expected times. The remaining
 * tests call the text and key helpers directly, without a machine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakemachine.h"
#include "machine/host/bootassist.h"

namespace {

// A machine at 1,000 cycles a second whose two displays the test writes; time moves in eighths
// of a second, which add up exactly.
struct AssistedMachine {
    ScriptedMachine m;
    AlphaDeviceState first, second;
    bool hasFirst = true, hasSecond = true;
    struct Press {
        double at;
        int sw;
        // Stays -1 until the switch is seen to open again.
        double heldFor = -1;
    };
    std::vector<Press> presses;
    double clock = 0; // machine time the test ran; the assistance's own stops when it finishes

    // The display hooks capture this, so the object must stay where it was built.
    AssistedMachine(std::vector<int32_t> keys = {6, 5}, std::vector<int32_t> more = {})
    {
        MachineHost& h = m.host();
        m.cyclesPerStep = 1;
        h.cyclesPerSecond = 1000;
        h.displays.alphaDevice = [this](AlphaDeviceState& out) {
            out = first;
            return hasFirst;
        };
        h.displays.epochAlphaDevice = [this](AlphaDeviceState& out) {
            out = second;
            return hasSecond;
        };
        h.boot.restart(true, std::move(keys), std::move(more));
    }
    BootAssistState& b() { return m.host().boot; }
    // Writes the first display only and cuts the text at 16 characters. An empty text leaves the
    // display active but blank, which is how a test takes a text away.
    void show(const std::string& text)
    {
        first.active = true;
        first.chars.fill(' ');
        for (size_t i = 0; i < text.size() && i < 16; ++i)
            first.chars[i] = static_cast<uint8_t>(text[i]);
    }
    // Runs until machine time t, logging every switch the assistance closes and how long.
    void runTo(double t)
    {
        while (clock < t) {
            clock += 0.125;
            // Only switches 0 to 15 are watched; a test using a higher number would log no press
            // for it.
            std::array<bool, 16> before{};
            for (int sw = 0; sw < 16; ++sw)
                before[sw] = m.closed(sw);
            m.host().runSlice(125);
            for (int sw = 0; sw < 16; ++sw) {
                if (!before[sw] && m.closed(sw))
                    presses.push_back({b().t, sw});
                if (before[sw] && !m.closed(sw)) {
                    // Searches from the newest press back, so that the opening is credited to the
                    // latest press of this switch that has no duration yet.
                    for (auto it = presses.rbegin(); it != presses.rend(); ++it) {
                        if (it->sw == sw && it->heldFor < 0) {
                            it->heldFor = b().t - it->at;
                            break;
                        }
                    }
                }
            }
        }
    }
};

} // namespace

TEST(BootAssist, NoTextPressesBlindThenRestsAndFinishes)
{
    AssistedMachine a;
    a.first.active = true; // on, but showing only blanks
    a.runTo(19.875);
    EXPECT_TRUE(a.presses.empty());
    EXPECT_EQ(a.b().state, 1);
    EXPECT_TRUE(a.m.host().bootAssistBusy());
    a.runTo(119.875);
    EXPECT_EQ(a.b().state, 5);
    ASSERT_EQ(a.presses.size(), 20u); // 20, 25, ... 115 s
    for (size_t i = 0; i < a.presses.size(); ++i) {
        SCOPED_TRACE(i);
        // Exact comparison works because every time is a sum of eighths, which a double holds
        // without rounding.
        EXPECT_EQ(a.presses[i].at, 20.0 + 5.0 * static_cast<double>(i));
        EXPECT_EQ(a.presses[i].sw, i % 2 == 0 ? 6 : 5);
        // Times move in steps of 0.125 s, so the only duration within these bounds is 0.375 s,
        // three slices.
        EXPECT_GE(a.presses[i].heldFor, 0.3);
        EXPECT_LT(a.presses[i].heldFor, 0.5);
    }
    a.runTo(120.0);
    EXPECT_EQ(a.b().state, 3);
    EXPECT_FALSE(a.m.host().bootAssistBusy());
    a.runTo(240.0);
    EXPECT_EQ(a.b().state, 3);
    // State 3 lasts through 240.0 s, 120 s after it began, and ends one slice later.
    a.runTo(240.125);
    EXPECT_EQ(a.b().state, 4);
    const double t = a.b().t;
    a.runTo(250.0);
    EXPECT_EQ(a.b().t, t); // finished: no longer stepped
    EXPECT_EQ(a.presses.size(), 20u);
}

TEST(BootAssist, ADateSetsTheTimeAndRemembersTheLastKey)
{
    AssistedMachine a;
    a.show("01/02/03 12:00");
    a.runTo(3.0);
    EXPECT_EQ(a.b().state, 1);
    EXPECT_TRUE(a.b().sawText);
    a.runTo(3.125); // seen from 0.125 s on: 3 s
    EXPECT_EQ(a.b().state, 2);
    a.runTo(10.0);
    // Presses every 2.5 s from the first slice in state 2.
    ASSERT_EQ(a.presses.size(), 3u);
    // The state changes at 3.125 s and the press shows one slice later; the next ones follow at
    // 2.5 s intervals, and a fourth would be due only at 10.75 s.
    EXPECT_EQ(a.presses[0].at, 3.25);
    EXPECT_EQ(a.presses[1].at, 5.75);
    EXPECT_EQ(a.presses[2].at, 8.25);
    // The keys 6 and 5 take turns, so the third press is 6 again.
    EXPECT_EQ(a.b().lastSw, 6);
    a.show("");
    a.runTo(15.0);
    EXPECT_EQ(a.b().state, 2);
    a.runTo(15.125); // gone from 10.125 s: 5 s
    EXPECT_EQ(a.b().state, 3);
    EXPECT_EQ(a.b().doneSw, 6);
    // The press due at 10.75 s did not come: with the text gone, the assistance waits instead of
    // pressing.
    EXPECT_EQ(a.presses.size(), 3u);

    // A new initialisation: the clock is set again with the key that finished last time.
    a.show("INITIALISING");
    a.runTo(16.0);
    EXPECT_EQ(a.b().state, 1);
    EXPECT_TRUE(a.b().reinit);
    EXPECT_TRUE(a.m.host().bootAssistBusy());
    a.show("TIME 12-30");
    a.runTo(20.0);
    EXPECT_EQ(a.b().state, 2);
    // The list has shrunk from 6 and 5 to the one key kept in doneSw.
    EXPECT_EQ(a.b().keys, std::vector<int32_t>{6});
    EXPECT_FALSE(a.b().reinit);
}

TEST(BootAssist, TheTenthPressTakesTheSecondExtraSwitch)
{
    // Without any text the presses start at 20 s and come every 5 s, so the tenth falls at 65 s,
    // inside the 70 s run.
    AssistedMachine a({1, 2, 3}, {7, 9});
    a.runTo(70.0);
    ASSERT_GE(a.presses.size(), 10u);
    std::vector<int> order;
    for (size_t i = 0; i < 10; ++i)
        order.push_back(a.presses[i].sw);
    // Nine presses go three times through the first list. The extra switches then join it, and the
    // tenth press, index 9, matches place 9 % 5 = 4 of the widened list, which is switch 9.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 1, 2, 3, 1, 2, 3, 9}));
    EXPECT_TRUE(a.b().widened);
    EXPECT_EQ(a.b().keys, (std::vector<int32_t>{1, 2, 3, 7, 9}));
}

TEST(BootAssist, ClockTexts)
{
    struct Case {
        const char* text;
        bool clock;
    };
    // A date needs two digits in each part, with slashes or backslashes, even mixed. A time needs
    // TIME in capitals, one character between, and two digits on both sides of a hyphen; either
    // may stand inside a longer text.
    const Case cases[] = {{"01/02/03", true},      {"x 31\\12\\99 y", true}, {"01/02\\03", true},
                          {"1/02/03", false},      {"01-02-03", false},      {"TIME 12-30", true},
                          {"12-30", false},        {"TIME 12:30", false},    {"time 12-30", false},
                          {"TIME|12-30", true},    {"TIM 12-30", false},     {"TIME 1-30", false},
                          {"SET TIME 09-05", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(bootAssistShowsClock(c.text), c.clock);
    }
}

TEST(BootAssist, TextOfTheTwoDisplays)
{
    AlphaDeviceState first, second;
    first.chars.fill(' ');
    first.chars[0] = 'A';
    first.chars[1] = 7;    // not printable: a space
    first.chars[2] = 0x7F; // likewise
    first.chars[3] = '~';
    for (size_t i = 0; i < 16; ++i)
        second.chars[i] = static_cast<uint16_t>(i * 4); // 0, 4, ... 60
    // Sixteen characters of the first display, a bar, then sixteen of the second. Codes 0 to 31 of
    // the second stand for ASCII 64 to 95, so 4 is D, while 32 to 63 are ASCII as they are, so 48
    // is the digit 0.
    EXPECT_EQ(bootAssistText(&first, &second), "A  ~            |@DHLPTX\\ $(,048<");
    EXPECT_EQ(bootAssistText(nullptr, nullptr), "|");
    EXPECT_EQ(bootAssistText(nullptr, &second).front(), '|');

    struct Case {
        const char* name;
        uint16_t code8, code6;
        bool active, readable;
    };
    // Code 0 shows as @ and still counts as blank. Code 96 keeps only its low six bits, 96 - 64 =
    // 32, a space.
    const Case cases[] = {
        {"blank", ' ', 32, true, false},      {"letter on the first", 'A', 32, true, true},
        {"inactive", 'A', 1, false, false},   {"6-bit code 0", ' ', 0, true, false},
        {"6-bit letter", ' ', 1, true, true}, {"6-bit code 96 is 32", ' ', 96, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        first.chars.fill(c.code8);
        second.chars.fill(c.code6);
        first.active = second.active = c.active;
        EXPECT_EQ(bootAssistReadable(&first, &second), c.readable);
    }
}

TEST(BootAssist, KeysFromTheLayoutButtons)
{
    std::vector<int32_t> keys, more;
    bootAssistKeys(
        {{"Start", 12}, {"Hold 1", 3}, {"RESTART", 12}, {"Collect", 20}, {"start b", 4}, {"Hold 2", 1}}, keys,
        more);
    // Labels containing "start" in either case give the keys in layout order, and switch 12, named
    // twice, is entered once.
    EXPECT_EQ(keys, (std::vector<int32_t>{12, 4}));
    // The Hold switches come out as 1, 3 although the layout names 3 first; Collect's 20 lands in
    // neither list.
    EXPECT_EQ(more, (std::vector<int32_t>{1, 3}));
    // Both lists still hold the previous result, so this also checks that they are replaced and
    // not added to. With no start button the keys fall back to 6 and 5.
    bootAssistKeys({{"Hold", 9}}, keys, more);
    EXPECT_EQ(keys, (std::vector<int32_t>{6, 5}));
    EXPECT_EQ(more, std::vector<int32_t>{9});
}

TEST(BootAssist, OffMeansSlicesLeaveItAlone)
{
    AssistedMachine a;
    a.b().on = false;
    // This is 100 s of machine time, well past the 20 s at which blind presses would begin.
    a.m.host().runSlice(100000);
    EXPECT_EQ(a.b().t, 0.0);
    EXPECT_FALSE(a.m.host().bootAssistBusy());

    std::vector<std::string> names;
    a.b().visit([&](const char* name, auto&) { names.push_back(name); });
    // Pins the number of visited fields and three of their places, so adding or moving a field in
    // visit means updating these lines.
    EXPECT_EQ(names.size(), 19u);
    EXPECT_EQ(names.front(), "on");
    EXPECT_EQ(names[9], "doneSw");
    EXPECT_EQ(names.back(), "more");
}
