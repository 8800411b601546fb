// The program's own USB I/O board through a scripted HID layer: its reports, test modes,
// displays and clock, the input debounce and repeat, a board that never answers or vanishes.
#include "hardware/pacio.h"
#include "hardware/tests/fakehid.h"
#include "hardware/tests/pacfixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <thread>

namespace {

constexpr uint8_t B = 15; // blank digit
constexpr uint8_t M = 10; // minus

// A hardware object with one open USB board, ready to poll, whose key presses, messages and clock
// are under the test's control. The mutex covers what the hooks share with the test, since a
// worker may call them from its own thread.
struct UsbRig {
    std::shared_ptr<FakeHidTransport> hid = std::make_shared<FakeHidTransport>();
    PacIo pac;
    std::mutex mutex;
    std::vector<std::string> log;
    struct Key {
        int key;
        bool down;
        int poll;
    };
    std::vector<Key> keys;
    // Stamped onto each recorded key. The test sets it by hand; polls() does not advance it.
    int poll = 0;
    std::tm now{};

    UsbRig()
    {
        // No library in a folder that does not exist.
        pac.libraryFolder = (std::filesystem::temp_directory_path() / "zendry-no-such-folder/").string();
        pac.hidTransport = hid;
        // The transport and its one device must be in place before discoverBoards() below, which
        // is what finds and opens the board.
        hid->present = {"/dev/hidraw0"};
        pac.messageHook = [this](const std::string& text) {
            const std::lock_guard l(mutex);
            log.push_back(text);
        };
        pac.keySender = [this](int key, bool down) {
            const std::lock_guard l(mutex);
            keys.push_back({key, down, poll});
        };
        // Years count from 1900 and months from 0, so this is 30 December 2026, 13:04:05.
        now.tm_year = 126;
        now.tm_mon = 11;
        now.tm_mday = 30;
        now.tm_hour = 13;
        now.tm_min = 4;
        now.tm_sec = 5;
        pac.localTime = [this] {
            const std::lock_guard l(mutex);
            return now;
        };
        // Without a loaded game the displays show the clock, so the rig starts with one loaded and
        // the clock test turns it off.
        pac.gameLoaded = true;
        EXPECT_EQ(pac.discoverBoards(), 1);
        EXPECT_TRUE(pac.usbBoardOpen());
        pac.rebuildOutputMap();
    }
    void polls(int n)
    {
        for (int i = 0; i < n; ++i)
            pac.pollOnce();
    }
    // The latest output report, command 0x83. At least one must have been sent, because back() on
    // an empty list is undefined.
    std::array<uint8_t, 65> lastOutput() { return hid->state->writes(0x83).back(); }
    std::vector<std::string> lines()
    {
        const std::lock_guard l(mutex);
        return log;
    }
};

// Cuts one display's eight digits out of a report. Displays count from 0 and start at byte 10, so
// display 2 is bytes 26 to 33.
std::vector<uint8_t> digitsOf(const std::array<uint8_t, 65>& r, int display)
{
    return {r.begin() + 10 + 8 * display, r.begin() + 18 + 8 * display};
}

TEST(UsbIoBoard, OutputReportCarriesGroupsDisplaysAndBrightness)
{
    UsbRig r;
    r.polls(1);
    // These outputs sit at the edges of the groups. Output n is bit (n - 1) % 8 of byte (n - 1) /
    // 8: output 16 is 0x80 in byte 1, output 33 is 0x01 in byte 4.
    for (int output : {1, 16, 33, 64}) {
        r.pac.addEntry(pacEntry(output, PacKind::Lamp, output));
        r.pac.rebuildOutputMap();
        r.pac.setLamp(output - 1, true);
    }
    r.pac.showDisplayNumbers(12, -3, 1.5f, 97.25f);
    r.polls(1);
    const auto rep = r.lastOutput();
    // Byte 0 is the HID report number, 0 for a device without numbered reports. The outputs follow
    // in bytes 2 to 9, the displays in 10 to 41 and the brightness in 42.
    EXPECT_EQ(rep[0], 0);
    const std::vector<uint8_t> outputs(rep.begin() + 2, rep.begin() + 10);
    EXPECT_EQ(outputs, (std::vector<uint8_t>{0x01, 0x80, 0, 0, 0x01, 0, 0, 0x80}));
    EXPECT_EQ(digitsOf(rep, 0), (std::vector<uint8_t>{B, B, B, B, B, B, 1, 2}));
    EXPECT_EQ(rep[42], 7);
    EXPECT_EQ(rep[43], 0x0F);
    EXPECT_TRUE(std::all_of(rep.begin() + 44, rep.end(), [](uint8_t b) { return b == 0; }));

    r.pac.displayBrightness = 3;
    r.polls(1);
    EXPECT_EQ(r.lastOutput()[42], 3);
}

// Each bit of the flags has its own command, 0x86 for bit 0 and 0x87 for bit 1, and a report goes
// out only when that bit changes.
TEST(UsbIoBoard, TestModesSendTheirReportOncePerChange)
{
    UsbRig r;
    struct Step {
        uint8_t flags;
        std::vector<std::pair<uint8_t, uint8_t>> sent; // command, value, in order, so far
    };
    // The lists are cumulative. Going from 2 to 3 adds one report only, since bit 1 was already
    // set.
    const Step steps[] = {
        {1, {{0x86, 1}}},
        {0, {{0x86, 1}, {0x86, 0}}},
        {2, {{0x86, 1}, {0x86, 0}, {0x87, 1}}},
        {3, {{0x86, 1}, {0x86, 0}, {0x87, 1}, {0x86, 1}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(int(s.flags));
        r.pac.setTestFlags(s.flags);
        // Three polls for each step, so a report repeated while the flags stand still would show
        // up in the list.
        r.polls(3);
        std::vector<std::pair<uint8_t, uint8_t>> got;
        for (const auto& w : r.hid->state->writes())
            if (w[1] == 0x86 || w[1] == 0x87) {
                got.emplace_back(w[1], w[2]);
                EXPECT_TRUE(std::all_of(w.begin() + 3, w.end(), [](uint8_t b) { return b == 0; }));
            }
        EXPECT_EQ(got, s.sent);
    }
}

// An input must read the same in two polls before it counts, both when it goes on and when it goes
// off. While held it sends its key again, first after 50 polls and then every 4.
TEST(UsbIoBoard, HeldInputRepeatsAndReleasesOnce)
{
    UsbRig r;
    r.pac.addEntry(pacEntry(6, PacKind::NotAssigned, 0, 0, 65)); // input 5 sends key 65
    r.pac.rebuildOutputMap();
    r.hid->state->queueInputs({5}); // first sight: a candidate only
    r.polls(1);
    // The poll before this loop saw the input for the first time, so poll 0 confirms it and sends
    // the press. The repeats then fall on 50, 54 and 58.
    for (int p = 0; p <= 58; ++p) {
        r.poll = p;
        r.hid->state->queueInputs({5});
        r.polls(1);
    }
    // Poll 59 is the first without the input and only a candidate; poll 60 confirms the release.
    r.poll = 59;
    r.hid->state->queueInputs({});
    r.polls(1);
    r.poll = 60;
    r.hid->state->queueInputs({});
    r.polls(1);
    std::vector<int> presses, releases;
    for (const auto& k : r.keys) {
        EXPECT_EQ(k.key, 65);
        (k.down ? presses : releases).push_back(k.poll);
    }
    EXPECT_EQ(presses, (std::vector<int>{0, 50, 54, 58}));
    EXPECT_EQ(releases, std::vector<int>{60});
    const auto lines = r.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Input 6 1-6 Key 65 value 1"), 4);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Input 6 1-6 Key 65 value 0"), 1);
}

TEST(UsbIoBoard, FlickerIsIgnoredAndAnInputWithoutKeyOnlyLogs)
{
    UsbRig r;
    // On for a single poll, then off: no two polls agree on the change, so it leaves neither a key
    // nor a line.
    r.hid->state->queueInputs({20});
    r.hid->state->queueInputs({});
    r.hid->state->queueInputs({});
    r.polls(3);
    EXPECT_TRUE(r.keys.empty());
    EXPECT_EQ(r.lines(), std::vector<std::string>{});

    r.hid->state->queueInputs({20});
    r.hid->state->queueInputs({20});
    r.hid->state->queueInputs({});
    r.hid->state->queueInputs({});
    r.polls(4);
    EXPECT_TRUE(r.keys.empty());
    // Input 20 is logged counting from 1, as 21, and as group and place: 20 / 16 + 1 = 2 and 20 %
    // 16 + 1 = 5. With key 0 nothing reaches the key sender.
    EXPECT_EQ(r.lines(),
              (std::vector<std::string>{"Input 21 2-5 Key 0 value 1", "Input 21 2-5 Key 0 value 0"}));
}

TEST(UsbIoBoard, ClockShowsDateAndTimeOnceASecondWhileOutputsFollow)
{
    UsbRig r;
    r.pac.gameLoaded = false;
    r.pac.addEntry(pacEntry(1, PacKind::Lamp, 1));
    r.pac.rebuildOutputMap();
    r.polls(1);
    auto rep = r.lastOutput();
    EXPECT_EQ(digitsOf(rep, 0), (std::vector<uint8_t>{3, 0, M, 1, 2, M, 2, 6}));
    EXPECT_EQ(digitsOf(rep, 1), (std::vector<uint8_t>{1, 3, M, 0, 4, M, 0, 5}));
    EXPECT_EQ(digitsOf(rep, 2), std::vector<uint8_t>(8, B));
    EXPECT_EQ(digitsOf(rep, 3), std::vector<uint8_t>(8, B));
    EXPECT_EQ(rep[2], 0);

    // Within the second the digits stand; the outputs do not.
    {
        // The clock hook reads the time under this same mutex. Only the minute moves here, so a
        // display redrawn within the second would give itself away.
        const std::lock_guard l(r.mutex);
        r.now.tm_min = 5;
    }
    r.pac.setLamp(0, true);
    r.polls(1);
    rep = r.lastOutput();
    EXPECT_EQ(digitsOf(rep, 1), (std::vector<uint8_t>{1, 3, M, 0, 4, M, 0, 5}));
    EXPECT_EQ(rep[2], 1);
    {
        const std::lock_guard l(r.mutex);
        // A new second releases the redraw, and the minute changed earlier shows up with it.
        r.now.tm_sec = 6;
    }
    r.polls(1);
    EXPECT_EQ(digitsOf(r.lastOutput(), 1), (std::vector<uint8_t>{1, 3, M, 0, 5, M, 0, 6}));

    // With a game loaded the meters' report goes out instead.
    r.pac.gameLoaded = true;
    r.pac.showDisplayNumbers(1, 2, 3, 4);
    r.polls(1);
    EXPECT_EQ(digitsOf(r.lastOutput(), 0), (std::vector<uint8_t>{B, B, B, B, B, B, B, 1}));
}

// Checks how numbers are laid out in eight cells: right-aligned, two decimals for the last two
// arguments, and the point set as 0x80 on the units digit. The third display shows the fourth
// argument and the fourth display the third.
TEST(UsbIoBoard, DisplayNumbersClampPerDisplay)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<uint8_t> dashes(8, M), blanks(8, B);
    struct Case {
        const char* name;
        int a, b;
        float c, d;
        std::vector<uint8_t> d1, d2, d3, d4;
    };
    // A minus takes a cell, so -9999999 just fits while -10000000 would need nine and turns into
    // dashes. The same holds for 1234567.00 and -123456.00. Infinity and NaN leave the display
    // blank, and minus infinity leaves a lone minus in the fifth cell.
    const Case cases[] = {
        {"figures",
         12,
         -3,
         1.5f,
         97.25f,
         {B, B, B, B, B, B, 1, 2},
         {B, B, B, B, B, B, M, 3},
         {B, B, B, B, 9, 7 | 0x80, 2, 5},
         {B, B, B, B, B, 1 | 0x80, 5, 0}},
        {"widest that fit",
         99999999,
         -9999999,
         -99999.5f,
         123456.75f,
         {9, 9, 9, 9, 9, 9, 9, 9},
         {M, 9, 9, 9, 9, 9, 9, 9},
         {1, 2, 3, 4, 5, 6 | 0x80, 7, 5},
         {M, 9, 9, 9, 9, 9 | 0x80, 5, 0}},
        {"too wide", 100000000, -10000000, 1234567.0f, -123456.0f, dashes, dashes, dashes, dashes},
        {"inf and nan", 0, 0, inf, nan, {B, B, B, B, B, B, B, 0}, {B, B, B, B, B, B, B, 0}, blanks, blanks},
        {"minus inf",
         0,
         0,
         -inf,
         -inf,
         {B, B, B, B, B, B, B, 0},
         {B, B, B, B, B, B, B, 0},
         {B, B, B, B, M, B, B, B},
         {B, B, B, B, M, B, B, B}},
    };
    UsbRig r;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r.pac.showDisplayNumbers(c.a, c.b, c.c, c.d);
        // Builds the report directly, so no poll is needed between cases.
        const std::vector<uint8_t> rep = r.pac.usbOutputReport();
        std::array<uint8_t, 65> a{};
        std::copy(rep.begin(), rep.end(), a.begin());
        EXPECT_EQ(digitsOf(a, 0), c.d1);
        EXPECT_EQ(digitsOf(a, 1), c.d2);
        EXPECT_EQ(digitsOf(a, 2), c.d3);
        EXPECT_EQ(digitsOf(a, 3), c.d4);
    }
}

TEST(UsbIoBoard, StopReturnsPromptlyFromABoardThatNeverAnswers)
{
    UsbRig r;
    // Set before the worker starts, so from its first poll on the board gives no answer.
    r.hid->state->silent = true;
    r.pac.startWorker();
    // Two finished polls show that the worker gets past a silent board. The generous limit is for
    // polls that have to wait for an answer in vain.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (r.pac.pollCount() < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(r.pac.pollCount(), 2u);
    const auto start = std::chrono::steady_clock::now();
    r.pac.stop();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(100));
    EXPECT_FALSE(r.pac.usbBoardOpen());
    // The last report: outputs off, displays 1 and 2 blank.
    const auto finals = r.hid->state->writes(0x85);
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_TRUE(std::all_of(finals[0].begin() + 2, finals[0].begin() + 10, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(
        std::all_of(finals[0].begin() + 10, finals[0].begin() + 26, [](uint8_t b) { return b == B; }));
    EXPECT_EQ(finals[0][43], 0x0F);
}

// A vanished board must be closed at the first failure and reported once, with its path and the
// system's error text, however many polls follow.
TEST(UsbIoBoard, UnpluggedBoardIsClosedWithOneLine)
{
    UsbRig r;
    r.polls(2);
    const size_t before = r.hid->state->writes().size();
    {
        const std::lock_guard l(r.hid->state->mutex);
        r.hid->state->gone = true;
    }
    r.polls(3);
    EXPECT_FALSE(r.pac.usbBoardOpen());
    const auto lines = r.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("/dev/hidraw0"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("No such device"), std::string::npos) << lines[0];
    {
        // The device works again, but polling alone must not reopen it: the number of writes stays
        // where it was before the unplugging.
        const std::lock_guard l(r.hid->state->mutex);
        r.hid->state->gone = false;
    }
    r.polls(2);
    EXPECT_EQ(r.hid->state->writes().size(), before) << "a closed board is not written";
}

// Runs the whole loop from an input on the board to the coin count: input, debounce, key sender,
// hopper key, debt.
TEST(UsbIoBoard, HopperOptoInputCountsOneCoinPerHold)
{
    UsbRig r;
    // Replaces the recording sender and feeds each key straight back as a hopper key, so r.keys
    // stays empty here.
    r.pac.keySender = [&r](int key, bool down) { down ? r.pac.hopperKey(key) : r.pac.hopperKeyUp(key); };
    r.pac.addEntry(pacEntry(1, PacKind::Hopper1, 5));
    r.pac.addEntry(pacEntry(2, PacKind::HopperOpto1, 0, 0, 219));
    r.pac.rebuildOutputMap();
    r.pac.hopperCoin(0, true); // owes 4
    r.polls(1);                // motor on
    ASSERT_EQ(r.pac.group(0, 0).slots[0].toPay, 4);
    // Seventy polls reach well into the repeats: the press is confirmed on the second poll and
    // sent again from 50 polls later. None of the repeats may count as a coin, because no release
    // came between them.
    for (int i = 0; i < 70; ++i) {
        r.hid->state->queueInputs({1});
        r.polls(1);
    }
    r.hid->state->queueInputs({});
    r.hid->state->queueInputs({});
    r.polls(2);
    EXPECT_EQ(r.pac.group(0, 0).slots[0].toPay, 3) << "a held opto with its repeats is one coin";
}

} // namespace
