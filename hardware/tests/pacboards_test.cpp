// Discovery through the maker's library, the group writes per board type, the all-off sequence,
// the write-failure box, the shutdown and the fall back to the USB I/O board.
#include "base/errorlog.h"
#include "hardware/pacio.h"
#include "hardware/tests/fakehid.h"
#include "hardware/tests/fakepaclib.h"
#include "hardware/tests/pacfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

// A cabinet hardware object that finds its library in the fake's folder and no USB board
// unless the test puts one there.
struct BoardRig {
    // Declared before pac and so destroyed after it: the folder and the test's handle outlast the
    // object that uses the library.
    FakePacLibrary lib;
    std::shared_ptr<FakeHidTransport> hid = std::make_shared<FakeHidTransport>();
    PacIo pac;
    // Guards the three lists, since the hooks can be called from the worker thread once
    // startWorker() has run. Tests without a worker read the lists directly.
    std::mutex mutex;
    std::vector<std::string> boxes, errors, log;

    explicit BoardRig(const char* library = ZENDRY_FAKE_PAC) : lib(library)
    {
        pac.libraryFolder = lib.folderText();
        pac.hidTransport = hid;
        pac.messageBoxHook = [this](const std::string& text, const std::string& title) {
            const std::lock_guard l(mutex);
            boxes.push_back(title + ": " + text);
        };
        pac.errorHook = [this](const std::string& text) {
            const std::lock_guard l(mutex);
            errors.push_back(text);
        };
        pac.messageHook = [this](const std::string& text) {
            const std::lock_guard l(mutex);
            log.push_back(text);
        };
    }
    std::vector<std::string> errorList()
    {
        const std::lock_guard l(mutex);
        return errors;
    }
    // Lamp n + 0 drives output n.
    void lampOn(int output)
    {
        // Every output gets a lamp of its own, so outputs can be lit independently. The rebuild
        // has to come before setLamp, which needs the binding; the board sees the change at the
        // next pollOnce().
        pac.addEntry(pacEntry(output, PacKind::Lamp, output));
        pac.rebuildOutputMap();
        pac.setLamp(output - 1, true);
    }
};

TEST(PacBoards, TypeNames)
{
    struct Case {
        int type;
        const char* name;
    };
    // Type 0 is a real answer, "Unknown"; -1 and 10 lie just outside the table and give an empty
    // text.
    const Case cases[] = {{-1, ""},          {0, "Unknown"},   {1, "PacDrive"}, {2, "U-HID"}, {5, "PacLED64"},
                          {6, "UltimateIO"}, {8, "USBButton"}, {9, "TAMB IO"},  {10, ""}};
    for (const Case& c : cases)
        EXPECT_STREQ(pacBoardTypeName(c.type), c.name) << c.type;
}

TEST(PacBoards, DuplicateSerialBothDrivenBoxOnceOnlyFirstListed)
{
    BoardRig r;
    // A serial of "3" is id 2, as ids count from 0. Both boards have the same one, which must cost
    // the second its place in the list of ids but not its outputs.
    r.lib.setup(2, {5, 5}, {"3", "3"});
    ASSERT_EQ(r.pac.discoverBoards(), 2);
    EXPECT_EQ(r.boxes, std::vector<std::string>{"Error: Duplicate PAC Id detected!"});
    EXPECT_EQ(r.pac.registeredId(0), 2);
    EXPECT_EQ(r.pac.registeredId(1), -1) << "the duplicate is not listed";
    for (int j : {0, 1}) {
        SCOPED_TRACE(j);
        EXPECT_EQ(r.pac.boardType(j), 5);
        EXPECT_EQ(r.pac.boardId(j), 2);
        EXPECT_EQ(r.pac.boardGroups(j), 4);
    }
    // Both boards' queries, in order, board by board.
    const std::vector<std::string> queries = r.lib.callTexts();
    const std::vector<std::string> want = {
        "PacInitialize",         "PacGetDeviceType 0",   "PacGetDevicePath 0",  "PacGetVersionNumber 0",
        "PacGetProductName 0",   "PacGetSerialNumber 0", "PacGetDeviceType 1",  "PacGetDevicePath 1",
        "PacGetVersionNumber 1", "PacGetProductName 1",  "PacGetSerialNumber 1"};
    // More calls may follow the queries, so only the start of the list is compared.
    ASSERT_GE(queries.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(queries.begin(), queries.begin() + long(want.size())), want);

    r.lib.clearCalls();
    r.lampOn(1);  // board 0, group 0, channel 0
    // A type 5 board has 4 groups of 16, which is 64 outputs, so output 65 is the first one of the
    // second board.
    r.lampOn(65); // board 1, group 0, channel 0
    r.pac.pollOnce();
    EXPECT_EQ(r.lib.callsStarting("Pac64SetLEDStates"),
              (std::vector<std::string>{"Pac64SetLEDStates 0 1 1", "Pac64SetLEDStates 1 1 1"}));
}

TEST(PacBoards, LedBoardWritesOnlyTheHalfThatChanged)
{
    struct Case {
        const char* name;
        int output;
        const char* call;
    };
    // The numbers in a call are the board, the half and its 8 bits. Group k has the halves 2k + 1
    // (low) and 2k + 2 (high). Output 27 is channel 10 of group 1: the high half, number 4, with
    // bit 10 - 8 = 2 set, which is 4. Output 49 is channel 0 of group 3, so half 7 with the value
    // 1.
    const Case cases[] = {
        {"low byte of group 1", 17 + 3, "Pac64SetLEDStates 0 3 8"},
        {"high byte of group 1", 17 + 10, "Pac64SetLEDStates 0 4 4"},
        {"low byte of group 3", 49, "Pac64SetLEDStates 0 7 1"},
    };
    for (int type : {5, 6})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(type));
            BoardRig r;
            r.lib.setup(1, {type}, {"1"});
            ASSERT_EQ(r.pac.discoverBoards(), 1);
            r.lib.clearCalls();
            r.lampOn(c.output);
            r.pac.pollOnce();
            EXPECT_EQ(r.lib.callsStarting("Pac64SetLEDStates"), std::vector<std::string>{c.call});
            // sent holds the whole 16-bit group even though only one half was written. The next
            // poll compares against it and stays silent.
            EXPECT_EQ(r.pac.group(0, (c.output - 1) / 16).sent, 1u << ((c.output - 1) % 16));
            r.pac.pollOnce();
            EXPECT_EQ(r.lib.callsStarting("Pac64SetLEDStates").size(), 1u) << "nothing changed since";
        }
}

// A type 2 board has no groups and gets no id, so the equal serials raise no box. It still uses up
// a board index: the library is called with board 1 while that board's outputs are numbered from
// 1, and mixing up the two numberings would send the write to the wrong board.
TEST(PacBoards, BoardWithoutOutputsCountsAndTheNextFollowsOn)
{
    BoardRig r;
    r.lib.setup(2, {2, 1}, {"1", "1"});
    ASSERT_EQ(r.pac.discoverBoards(), 2);
    EXPECT_EQ(r.pac.boardCount(), 2);
    EXPECT_EQ(r.pac.boardType(0), 2);
    EXPECT_EQ(r.pac.boardGroups(0), 0);
    EXPECT_EQ(r.pac.boardId(0), -1);
    EXPECT_EQ(r.pac.registeredId(0), -1);
    EXPECT_EQ(r.pac.registeredId(1), 0);
    EXPECT_EQ(r.pac.boardGroups(1), 1);
    EXPECT_TRUE(r.boxes.empty());
    EXPECT_NE(r.pac.outputRef(16).group, nullptr);
    EXPECT_EQ(r.pac.outputRef(17).group, nullptr);

    r.lib.clearCalls();
    r.lampOn(1);
    r.pac.pollOnce();
    EXPECT_EQ(r.lib.callsStarting("PacSetLEDStates"), std::vector<std::string>{"PacSetLEDStates 1 1"});
}

TEST(PacBoards, WithoutAUsableLibraryTheUsbBoardIsTried)
{
    struct Case {
        const char* name;
        const char* library;
    };
    const Case cases[] = {{"no library", nullptr}, {"an entry point missing", ZENDRY_FAKE_PAC_PARTIAL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardRig r(c.library);
        // Two boards are set up where a library is loaded, so the single board found below can
        // only be the USB one. Without a library this call does nothing.
        r.lib.setup(2, {5, 5}, {"1", "2"});
        r.hid->present = {"/dev/hidraw3"};
        ASSERT_EQ(r.pac.discoverBoards(), 1);
        EXPECT_EQ(r.hid->state->findCalls, 1);
        EXPECT_TRUE(r.pac.usbBoardOpen());
        EXPECT_EQ(r.pac.boardType(0), kPacTambIoKind);
        EXPECT_EQ(r.pac.boardGroups(0), 4);
        EXPECT_EQ(r.pac.registeredId(0), 0);
        EXPECT_EQ(r.lib.callsStarting("PacInitialize").size(), 0u) << "the library was not used";
    }
}

TEST(PacBoards, NoBoardAtAllLogsOneLine)
{
    BoardRig r(nullptr);
    EXPECT_EQ(r.pac.discoverBoards(), 0);
    EXPECT_EQ(r.pac.boardCount(), 0);
    EXPECT_EQ(r.pac.outputRef(1).group, nullptr);
    EXPECT_EQ(r.log, std::vector<std::string>{"cabinet hardware: no output board found"});
}

// A library that loads but answers -1 is a different case from one that is absent or incomplete:
// the search ends there and the USB transport is not even asked.
TEST(PacBoards, FailingInitializeSkipsTheUsbBoard)
{
    BoardRig r;
    r.lib.setup(-1, {}, {});
    r.hid->present = {"/dev/hidraw3"};
    EXPECT_EQ(r.pac.discoverBoards(), 0);
    EXPECT_EQ(r.hid->state->findCalls, 0);
    EXPECT_FALSE(r.pac.usbBoardOpen());
    EXPECT_EQ(r.pac.boardCount(), 0);
}

TEST(PacBoards, UsbBoardThatDoesNotOpenIsNamedWithTheReason)
{
    BoardRig r(nullptr);
    // A name of this run's own: the error log keeps the lines of earlier runs.
    const std::string device =
        "/dev/hidraw" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    r.hid->present = {device};
    r.hid->openError = "Permission denied";
    EXPECT_EQ(r.pac.discoverBoards(), 0);
    EXPECT_FALSE(r.pac.usbBoardOpen());
    EXPECT_EQ(r.pac.boardCount(), 0);
    ASSERT_EQ(r.log.size(), 1u) << "the board's line says it all";
    EXPECT_NE(r.log[0].find(device), std::string::npos) << r.log[0];
    EXPECT_NE(r.log[0].find("Permission denied"), std::string::npos) << r.log[0];
    // The log is a file that outlives the run, so it is searched for the line instead of being
    // compared as a whole.
    std::ifstream in(vorn::errorLogPath());
    const std::string errors((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(errors.find(r.log[0]), std::string::npos) << "the line is in the error log too";
}

// The type 5 board gets fade time, flash speeds and 4 groups in two halves each; the type 6 board
// gets no flash speeds and 6 groups; the type 1 board gets one write for its single group. That
// makes 2 + 8 + 1 + 12 + 1 = 24 calls in a fixed order.
TEST(PacBoards, AllOffRunsItsSequenceWithPauses)
{
    BoardRig r;
    r.lib.setup(3, {5, 6, 1}, {"1", "2", "3"});
    ASSERT_EQ(r.pac.discoverBoards(), 3);
    r.lib.clearCalls();
    r.pac.allOff();

    std::vector<std::string> want = {"Pac64SetLEDFadeTime 0 0", "Pac64SetLEDFlashSpeeds 0 0"};
    for (int k = 0; k < 4; ++k) {
        want.push_back("Pac64SetLEDStates 0 " + std::to_string(2 * k + 1) + " 0");
        want.push_back("Pac64SetLEDStates 0 " + std::to_string(2 * k + 2) + " 0");
    }
    want.push_back("Pac64SetLEDFadeTime 1 0");
    for (int k = 0; k < 6; ++k) {
        want.push_back("Pac64SetLEDStates 1 " + std::to_string(2 * k + 1) + " 0");
        want.push_back("Pac64SetLEDStates 1 " + std::to_string(2 * k + 2) + " 0");
    }
    want.push_back("PacSetLEDStates 2 0");
    const auto calls = r.lib.calls();
    EXPECT_EQ(r.lib.callTexts(), want);
    ASSERT_EQ(calls.size(), want.size());
    // Every command of an LED board waits 5 ms for the one before; the type 6 board, without
    // flash speeds, waits twice between its fade time and its first group.
    constexpr long long k5ms = 5'000'000;
    // The first call has none before it, and the last goes to the type 1 board, which is not held
    // to the pause. Only lower limits are checked, so a slow machine does not fail the test.
    for (size_t i = 1; i + 1 < calls.size(); ++i) {
        SCOPED_TRACE(calls[i].text);
        const long long gap = calls[i].ns - calls[i - 1].ns;
        EXPECT_GE(gap, calls[i].text == "Pac64SetLEDStates 1 1 0" ? 2 * k5ms : k5ms);
    }
    EXPECT_TRUE(r.errorList().empty());
}

// A failed write leaves sent at its old value, so the group still differs and every poll tries
// again. The box must not come back with each try: it is shown once and armed again only by a
// write that succeeds.
TEST(PacBoards, FailingLedWritesShowOneBoxUntilAWriteGetsThrough)
{
    BoardRig r;
    r.lib.setup(1, {5}, {"1"});
    ASSERT_EQ(r.pac.discoverBoards(), 1);
    r.lib.failWrites(true);
    r.lampOn(1);
    for (int i = 0; i < 5; ++i)
        r.pac.pollOnce();
    EXPECT_EQ(r.errorList(), std::vector<std::string>{"Pac64SetLEDStatesLo failed"});
    EXPECT_EQ(r.lib.callsStarting("Pac64SetLEDStates 0 1 1").size(), 5u) << "every poll tries again";
    EXPECT_EQ(r.pac.group(0, 0).sent, 0);

    r.lib.failWrites(false);
    r.pac.pollOnce();
    EXPECT_EQ(r.pac.group(0, 0).sent, 1);
    r.lib.failWrites(true);
    // The state has to change here, since a poll with nothing to write could not fail. Two failing
    // polls then add just one more box.
    r.pac.setLamp(0, false);
    r.pac.pollOnce();
    r.pac.pollOnce();
    EXPECT_EQ(r.errorList(),
              (std::vector<std::string>{"Pac64SetLEDStatesLo failed", "Pac64SetLEDStatesLo failed"}));
}

TEST(PacBoards, StopSwitchesOffShutsTheLibraryDownAndForgetsIt)
{
    BoardRig r;
    r.lib.setup(1, {1}, {"1"});
    ASSERT_EQ(r.pac.discoverBoards(), 1);
    r.pac.addEntry(pacEntry(1, PacKind::AlwaysOn));
    r.pac.rebuildOutputMap();
    r.pac.startWorker();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The worker writes in its own time, so this waits for its first write, with a limit of 20
    // seconds so that a worker that never writes ends the test instead of hanging it.
    while (r.lib.callsStarting("PacSetLEDStates 0 1").empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_FALSE(r.lib.callsStarting("PacSetLEDStates 0 1").empty()) << "the worker drives the board";
    // From here the list holds only what stop() causes.
    r.lib.clearCalls();
    r.pac.stop();
    EXPECT_FALSE(r.pac.workerRunning());
    // The worker's last word, the all-off, then the shutdown.
    EXPECT_EQ(r.lib.callTexts(),
              (std::vector<std::string>{"PacSetLEDStates 0 0", "PacSetLEDStates 0 0", "PacShutdown"}));
    r.lib.clearCalls();
    // A lamp change, a poll and an all-off would each write to a live board; after stop() they
    // must find no board to call, because the library has been shut down.
    r.pac.setLamp(0, true);
    r.pac.pollOnce();
    r.pac.allOff();
    EXPECT_TRUE(r.lib.callTexts().empty()) << "nothing reaches a library that was shut down";
}

} // namespace
