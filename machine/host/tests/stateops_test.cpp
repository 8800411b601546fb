// The colour lamp board read, the Pluto flags and the snapshot and power-down operations of the
// machine object, with and without save-state bodies installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/snapshot/snapshotarchive.h"
#include "base/snapshot/snapshotfile.h"
#include "base/testsupport/tempdir.h"
#include "fakemachine.h"
#include "machine/host/setsnapshots.h"

namespace {

// Each refusal must both answer false and set the caller's value to 0. Only lamp 12 gets through:
// it routes to board 3, channel 2, which gives 0x11223344.
TEST(ColourLamps, TheBoardChannelOfARoutedLampIsRead)
{
    struct Case {
        const char* name;
        bool board;
        int lamp;
        bool answers;
        uint32_t value;
    };
    const Case cases[] = {
        {"routed lamp", true, 12, true, 0x11223344u}, {"negative lamp", true, -1, false, 0},
        {"unrouted lamp", true, 13, false, 0},        {"board of another kind", true, 14, false, 0},
        {"routed past board 7", true, 15, false, 0},  {"no board", false, 12, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMachine m;
        MachineHost& h = m.host();
        if (c.board) {
            // Lamp 12 routes to board 3, lamp 14 to board 4 and lamp 15 to board 8; any other
            // lamp, 13 and -1 among them, has no route.
            h.displays.rgbLampRoute = [](int lamp, int& board, int& channel) {
                if (lamp == 12 || lamp == 14) {
                    board = lamp == 12 ? 3 : 4;
                    channel = 2;
                    return true;
                }
                if (lamp == 15) {
                    board = 8;
                    channel = 0;
                    return true;
                }
                return false;
            };
            // Only board 3, channel 2 has a colour, so lamp 14 finds a route but its board 4 gives
            // no output.
            h.displays.rgbLampOutput = [](int board, int channel, uint32_t& v) {
                if (board != 3 || channel != 2)
                    return false;
                v = 0x11223344u;
                return true;
            };
        }
        // A start value that no case expects, so an output left untouched on a refusal fails the
        // check below.
        uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(h.reelLampColour(c.lamp, value), c.answers);
        EXPECT_EQ(value, c.value);
    }
}

TEST(BoardFlags, PlutoBoardsAndTheirDisplays)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    EXPECT_FALSE(h.hasPluto6Board());
    EXPECT_FALSE(h.hasPluto5Vfd());
    h.displays.pluto6 = true;
    EXPECT_TRUE(h.hasPluto6Board());
    // The host holds a pointer to this variable, so changing it later changes the answer with no
    // new wiring.
    uint8_t sixteenSegment = 0;
    h.systemName_ = "PLUTO5";
    h.displays.plutoDotVariant = &sixteenSegment;
    EXPECT_TRUE(h.hasPluto5Vfd());
    sixteenSegment = 1; // the game selects the 16-segment display instead
    EXPECT_FALSE(h.hasPluto5Vfd());
    // The variant byte is still 1 here, so the true answer below can come only from the classic
    // device's type.
    ClassicAlpha dot;
    dot.type = 1; // the alphanumeric device in its VFD mode
    h.board.displays.classicAlpha = &dot;
    EXPECT_TRUE(h.hasPluto5Vfd());
}

// Save-state code a test installs: the fake driver's state and cycle count are its fields; a
// state of 99 is a passing moment that cannot be saved.
struct FakeStateOps {
    // Counts loads that reached the end without the archive failing. Each new FakeStateOps sets it
    // back to 0.
    static inline int loads = 0;
    FakeStateOps()
    {
        loads = 0;
        // The table is shared by the whole process, so what is installed here serves every machine
        // until the destructor runs.
        SetSnapshotOps& ops = setSnapshotOps();
        // A null name marks a driver this code cannot save, which is any driver but FakeDriver.
        ops.boardName = [](const TSystem& d) -> const char* {
            return dynamic_cast<const FakeDriver*>(&d) ? "FakeDriver" : nullptr;
        };
        ops.available = [] { return true; };
        // The same visit serves saving and loading, and the archive's mode decides the direction.
        // The order of the fields is therefore the layout of the state bytes: state comes first,
        // which a later test relies on when it reads byte 0.
        ops.visitDriver = [](SnapshotArchive& ar, TSystem& d) {
            ar.pushName("board");
            if (ar.mode == SnapshotArchive::Save && d.state == 99)
                ar.failBusy("a coin is in flight");
            ar.field("state", d.state);
            ar.field("Total_cycles", d.Total_cycles);
            ar.popName();
            if (ar.mode == SnapshotArchive::Load && !ar.failed)
                ++loads;
            return true;
        };
    }
    // Puts an empty table back, so tests that follow again see machines without save-state code.
    ~FakeStateOps() { setSnapshotOps() = SetSnapshotOps{}; }
};

// No FakeStateOps is made here, so the table is empty. The texts also show the order of the
// checks: an empty path is reported before the missing state code, and so is a machine with no
// game.
TEST(Snapshots, WithoutSaveStateCodeEveryMachineHasNoPortableState)
{
    testsupport::TempDir dir;
    ScriptedMachine m;
    MachineHost& h = m.host();
    h.gameFilePath_ = dir.file("game.gam");
    // The suffix is added to the whole file name: game.gam gives game.gam.qsnap.
    EXPECT_EQ(h.snapshotPath(), dir.file("game.gam") + ".qsnap");
    // Switched on so that the refusals below come from the missing state code and not from this
    // flag.
    h.snapshotsEnabled = true;
    std::string text;
    EXPECT_EQ(h.writeSnapshotFile("", 0, text), 1);
    EXPECT_EQ(text, "no snapshot path");
    EXPECT_EQ(h.writeSnapshotFile(h.snapshotPath(), 0, text), 1);
    EXPECT_EQ(text, "this board has no portable state yet");
    std::vector<uint8_t> bytes{1, 2};
    EXPECT_FALSE(h.stateBytes(bytes));
    EXPECT_FALSE(h.autosaveSnapshot());
    EXPECT_FALSE(h.resumeFromSnapshot());
    std::string error;
    EXPECT_NE(h.restoreSnapshot(h.snapshotPath(), 1, error), 0);
    EXPECT_FALSE(error.empty());
    // None of the refused calls above may leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(h.snapshotPath()));

    ScriptedMachine empty(false);
    EXPECT_EQ(empty.host().writeSnapshotFile("x.qsnap", 0, text), 1);
    EXPECT_EQ(text, "no game loaded");
}

// Saves state 5, changes the machine and restores it, then tries bad files and a busy moment. The
// bytes read after the first save are the reference for the last check.
TEST(Snapshots, AWrittenSnapshotRestoresAndABadOneLeavesTheMachineAsItWas)
{
    FakeStateOps ops;
    testsupport::TempDir dir;
    ScriptedMachine m;
    MachineHost& h = m.host();
    h.snapshotsEnabled = true;
    h.gameFilePath_ = dir.file("game.gam");
    m.drv->state = 5;
    std::string text;
    ASSERT_EQ(h.writeSnapshotFile(h.snapshotPath(), 0, text), 0) << text;
    std::vector<uint8_t> file;
    ASSERT_TRUE(readFileBytes(h.snapshotPath(), file));
    // On success the text gives the size of the file written, not an error.
    EXPECT_EQ(text, std::to_string(file.size()) + " bytes");
    std::vector<uint8_t> state;
    ASSERT_TRUE(h.stateBytes(state));
    ASSERT_GE(state.size(), 4u);
    EXPECT_EQ(state[0], 5);

    // Moves the state away from 5, so finding 5 again proves it came from the file.
    m.drv->state = 6;
    std::string error;
    EXPECT_EQ(h.restoreSnapshot(h.snapshotPath(), 0, error), 0) << error;
    EXPECT_EQ(m.drv->state, 5);

    // Damaged and missing files are refused with a reason; nothing is loaded.
    const std::string bad = dir.file("bad.qsnap");
    FILE* f = std::fopen(bad.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Half of a good file gives a snapshot that starts correctly but is cut short.
    std::fwrite(file.data(), 1, file.size() / 2, f);
    std::fclose(f);
    // State 7 differs from the saved 5, so even a partial load of the damaged file would show.
    m.drv->state = 7;
    const int loadsBefore = FakeStateOps::loads;
    for (const std::string& path : {bad, dir.file("missing.qsnap"), std::string()}) {
        SCOPED_TRACE(path);
        error.clear();
        EXPECT_NE(h.restoreSnapshot(path, 0, error), 0);
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(FakeStateOps::loads, loadsBefore);
    EXPECT_EQ(m.drv->state, 7);

    // A passing refusal is not now (2) and writes nothing over the good file.
    m.drv->state = 99;
    // State 99 makes the visitor call failBusy, whose reason comes back as the text. Code 2 sets
    // this passing refusal apart from the lasting ones, which return 1.
    EXPECT_EQ(h.writeSnapshotFile(h.snapshotPath(), 0, text), 2);
    EXPECT_EQ(text, "a coin is in flight");
    std::vector<uint8_t> again;
    ASSERT_TRUE(readFileBytes(h.snapshotPath(), again));
    EXPECT_EQ(again, file);
}

TEST(Snapshots, TheAutosaveSnapshotIsRefusedWhileTheBootHasNotSettled)
{
    FakeStateOps ops;
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        bool noSave, booting;
        bool saved;
    };
    const Case cases[] = {
        {"running", false, false, true},
        {"run without saving", true, false, false},
        {"booting", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMachine m;
        MachineHost& h = m.host();
        h.snapshotsEnabled = true;
        // Each case has its own game file and so its own snapshot path; otherwise the file saved
        // by the first case would make the refused ones look saved.
        h.gameFilePath_ = dir.file(std::string(c.name) + ".gam");
        h.noSave = c.noSave;
        h.setBooting(c.booting);
        EXPECT_EQ(h.autosaveSnapshot(), c.saved);
        // The file may still be on its way when autosaveSnapshot returns, so the check for it has
        // to wait for the writer.
        h.waitSnapshotWriter();
        EXPECT_EQ(std::filesystem::exists(h.snapshotPath()), c.saved);
    }
}

// With state code the order is snapshot, power-fail routine, RAM file, restore. Without it the
// routine is skipped, as its changes could not be undone, but the RAM file is still written.
TEST(PowerDown, TheProgramsPowerFailRunsOnlyAfterASavedSnapshotAndTheMachineIsPutBack)
{
    testsupport::TempDir dir;
    for (const bool withState : {false, true}) {
        SCOPED_TRACE(withState ? "save states" : "no save states");
        // Declared before the machine so that the installed code outlives it, and removed at the
        // end of each pass.
        std::optional<FakeStateOps> ops;
        if (withState)
            ops.emplace();
        ScriptedMachine m;
        MachineHost& h = m.host();
        h.snapshotsEnabled = true;
        h.gameFilePath_ = dir.file(withState ? "a.gam" : "b.gam");
        h.ramPath = dir.file(withState ? "a.ram" : "b.ram");
        m.drv->state = 3;
        int hooks = 0;
        // Leaves two marks: state 40, which the restore must undo, and 0xA5 in the NVRAM, which
        // must reach the RAM file.
        h.board.persistence.powerDown = [&] {
            ++hooks;
            m.drv->state = 40; // the program's power-fail routine ran
            m.nvram[0] = 0xA5;
            return true;
        };
        h.powerDown();
        EXPECT_EQ(hooks, withState ? 1 : 0);
        std::vector<uint8_t> ram;
        ASSERT_TRUE(readFileBytes(h.ramPath, ram));
        ASSERT_FALSE(ram.empty());
        // 0xA5 shows that the RAM file was written after the routine ran; 0x00 shows that the
        // routine never touched it.
        EXPECT_EQ(ram[0], withState ? 0xA5 : 0x00);
        EXPECT_EQ(m.drv->state, 3); // put back to the state before the power-fail routine
    }
}

} // namespace

namespace {

// A column is read as two bytes, group 0 for rows 0 to 7 and group 1 for rows 8 to 15, with the
// lowest row in bit 0. The device's own column function takes precedence over single dots.
TEST(DotVfd, ColumnBytesFromTheDeviceOrTheDotsOfTheClassicDisplay)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    EXPECT_EQ(h.vfdColumnByte(0, 0), 0) << "no device";
    ClassicAlpha dot;
    dot.type = 1;
    h.board.displays.classicAlpha = &dot;
    // Lights two dots in column 3: row 0 gives 0x01 in group 0, and row 9 gives bit 9 - 8 = 1, or
    // 0x02, in group 1.
    h.displays.alphaPixel = [](int column, int row) { return column == 3 && (row == 0 || row == 9) ? 1 : 0; };
    EXPECT_EQ(h.vfdColumnByte(0, 3), 0x01);
    EXPECT_EQ(h.vfdColumnByte(1, 3), 0x02) << "row 9 is bit 1 of the second group";
    EXPECT_EQ(h.vfdColumnByte(0, 4), 0);
    // Bit 8 is set on purpose: for group 1, column 5 this returns 0x100 | 21, and only the low
    // byte, 21, may come back.
    h.displays.vfdColumn = [](int group, int column) { return 0x100 | (group * 16 + column); };
    EXPECT_EQ(h.vfdColumnByte(1, 5), 21) << "the device's own byte";
    // The device function is still installed and would give a non-zero low byte for each of these
    // pairs, for example 32 for group 2, column 0. A result of 0 therefore proves the range check:
    // groups 0 to 1, columns 0 to 191.
    for (const auto& [group, column] :
         {std::pair{2, 0}, std::pair{-1, 0}, std::pair{0, 192}, std::pair{0, -1}}) {
        SCOPED_TRACE(group * 1000 + column);
        EXPECT_EQ(h.vfdColumnByte(group, column), 0);
    }
}

} // namespace
