/*
 * Checks how a game's text settings are read, changed, saved and cleared, by comparing whole file
 * contents. Apart from the last test, which looks at per-machine state alone, the tests put a
 * small settings file on disk through SettingsFixture, change the machine or its
 * GameSettingsState, call the function under test and compare the resulting text. Where the number
 * of writes matters, a ReplaceWatch on the directory counts replacements of game.gam, and take()
 * returns the count since the previous take(). Hooks on the machine and the state stand in for the
 * ticket printer, ccTalk keys, reels and window.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/loader/gamesettings.h"
#include "machine/loader/meters.h"
#include "settingsfixture.h"

namespace {

// Counters are zero-based here but one-based in the file, so counter 3 occupies bytes 24 to 31 of
// SEC_Strings and is saved as SEC4.
void setSec(MachineHost& h, int counter, const char* name, int count)
{
    char* s = h.globals.SEC_Strings + 8 * counter;
    // Clearing all eight bytes removes the rest of a longer earlier name and supplies the
    // terminator, since the copy below takes at most seven characters and no NUL.
    std::fill_n(s, 8, '\0');
    std::memcpy(s, name, std::min<std::size_t>(std::strlen(name), 7));
    h.globals.SEC_Counters[counter] = count;
}

TEST(GameSettings, ReadsTheFirstLineOfAKey)
{
    struct Case {
        const char* name;
        const char* text;
        const char* key;
        const char* value;
    };
    // A bare key and an absent key both read as an empty string, so gameSetting alone cannot tell
    // them apart. Only the blanks between key and value and the line end are dropped: "Stake   2
    // \r\n" gives "2  ".
    const Case cases[] = {
        {"blanks before kept after", "Stake   2  \r\n", "Stake", "2  "},
        {"first of two", "Stake 1\nStake 2\n", "Stake", "1"},
        {"tab separated", "Jackpot\t5\n", "Jackpot", "5"},
        {"bare key", "Hidden\n", "Hidden", ""},
        {"absent", "System MPU4\n", "Stake", ""},
        {"longer key is another key", "StakeX 3\n", "Stake", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFixture f(c.text);
        EXPECT_EQ(gameSetting(f.h, c.key), c.value);
    }
}

TEST(GameSettings, SetKeepsEveryOtherLine)
{
    struct Case {
        const char* name;
        const char* before;
        const char* key;
        const char* value;
        const char* after;
    };
    // The first line with the key keeps its place and later repeats go. A last line without an end
    // must get one before anything is appended, or the new setting would run on from "System
    // MPU4". Line ends follow those already in the file.
    const Case cases[] = {
        {"three lines become one at the first", "A 1\nStake 1\nB 2\nStake 2\nStake 3\n", "Stake", "5",
         "A 1\nStake 5\nB 2\n"},
        {"empty value removes all", "Stake 1\nB 2\nStake 2\nStake 3\n", "Stake", "", "B 2\n"},
        {"absent key after a last line without end", "System MPU4", "Stake", "0", "System MPU4\nStake 0\n"},
        {"CR LF file gets CR LF", "System MPU4\r\nROM a.p1\r\n", "Stake", "4",
         "System MPU4\r\nROM a.p1\r\nStake 4\r\n"},
        {"replacing in a CR LF file", "Stake 1\r\nROM a.p1\r\n", "Stake", "2", "Stake 2\r\nROM a.p1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFixture f(c.before);
        EXPECT_TRUE(setGameSetting(f.h, c.key, c.value));
        EXPECT_EQ(f.text(), c.after);
    }
}

TEST(GameSettings, RefusesTextThatWouldBreakALine)
{
    struct Case {
        const char* name;
        // These are std::string and not const char* so that a value can contain a NUL; the
        // explicit length 3 keeps "x\0y" whole.
        std::string key, value;
    };
    // A line break would let one setting add a second line of its own, such as another System. A
    // key ends at its first blank, so "Ga me" would read back as the key "Ga".
    const Case cases[] = {
        {"LF in value", "Game", "x\nSystem EVIL"},
        {"CR in value", "Game", "x\rROM ../../etc"},
        {"NUL in value", "Game", std::string("x\0y", 3)},
        {"LF in key", "Ga\nme", "1"},
        {"blank in key", "Ga me", "1"},
        {"empty key", "", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFixture f("System MPU4\nGame Old\n");
        ReplaceWatch watch(f.dir.path(), "game.gam");
        EXPECT_FALSE(setGameSetting(f.h, c.key, c.value));
        // The list is refused as a whole: the good "ok" in front of the bad value must not reach
        // the file either.
        EXPECT_FALSE(setGameSettingLines(f.h, c.key, {"ok", c.value}));
        EXPECT_EQ(f.text(), "System MPU4\nGame Old\n");
        EXPECT_EQ(watch.take(), 0);
    }
}

TEST(GameSettings, UnchangedContentAndMissingOrReadOnlyFilesAreNotWritten)
{
    SettingsFixture f("System MPU4\nStake 2\n");
    ReplaceWatch watch(f.dir.path(), "game.gam");
    EXPECT_TRUE(setGameSetting(f.h, "Stake", "2"));
    // Removing a key the file does not have succeeds, because the file already is as asked, and so
    // causes no write.
    EXPECT_TRUE(setGameSetting(f.h, "Jackpot", ""));
    EXPECT_EQ(watch.take(), 0);

    // Read-only: refused, untouched.
    ::chmod(f.path.c_str(), 0444);
    EXPECT_FALSE(setGameSetting(f.h, "Stake", "3"));
    // The dirty flag and the changed meter give the flush something to write, so the unchanged
    // text below shows a refusal and not merely a lack of work.
    f.state().settingsDirty = true;
    f.h.meterTotalIn = 5;
    flushGameSettings(f.h);
    EXPECT_EQ(f.text(), "System MPU4\nStake 2\n");
    EXPECT_EQ(watch.take(), 0);
    ::chmod(f.path.c_str(), 0644);

    // Missing: never created, by a single setting or a flush.
    std::filesystem::remove(f.path);
    EXPECT_FALSE(setGameSetting(f.h, "Stake", "3"));
    // Set again so that this flush has a reason to write, whatever the earlier one did to the
    // flag.
    f.state().settingsDirty = true;
    flushGameSettings(f.h);
    saveGameSettings(f.h);
    EXPECT_FALSE(std::filesystem::exists(f.path));
}

TEST(GameSettings, NothingWithoutAGame)
{
    SettingsFixture f("Stake 2\n");
    // An empty path means no game is loaded. The file itself stays on disk, so the last check can
    // show that nothing reached it.
    f.h.gameFilePath_.clear();
    EXPECT_EQ(gameSetting(f.h, "Stake"), "");
    EXPECT_FALSE(setGameSetting(f.h, "Stake", "3"));
    f.h.meterTotalIn = 9;
    clearGameStatistics(f.h);
    // Without a game the meters in memory are left alone too, not just the file.
    EXPECT_EQ(f.h.meterTotalIn, 9);
    EXPECT_EQ(f.text(), "Stake 2\n");
}

// A game with meters, SEC counters, a ticket printer, two reels and one changed ccTalk key.
TEST(SaveGameSettings, GoldenMpu4Game)
{
    // The starting lines cover the different outcomes: TotalIn and MasterVolume are replaced in
    // place, SEC2 is removed, and Stake, Protocol and the custom line are kept.
    SettingsFixture f("System MPU4\n"
                      "ROM main.p1\n"
                      "Stake 2\n"
                      "TotalIn 10\n"
                      "Protocol 1\n"
                      "SEC2 \"OLD\" 4\n"
                      "REEL 1 5 7\n"
                      "MasterVolume 80\n"
                      "Custom kept line\n");
    MachineHost& h = f.h;
    h.systemName_ = "MPU4";
    h.meterTotalIn = 1500;
    h.meterTotalOut = 700;
    h.percentSetting = 78;
    h.timesPlayed = 42;
    setSec(h, 0, "CASHIN", 12);
    // An empty name with a zero count removes the old SEC2 line. A count without a name, as for
    // counter 3 below, is still saved, with empty quotes.
    setSec(h, 1, "", 0);
    setSec(h, 3, "", 5);
    h.setVolume(120);
    h.hidden = true;
    h.board.reels.position = [](int r) { return r == 0 ? 10 : 20; };
    // A negative drawing position means the reel gets no line: reels 0 and 1 become REEL 1 and
    // REEL 2, while reel 2 is left out although its position is 20.
    h.board.reels.drawPosition = [](int r) { return r == 0 ? 3 : r == 1 ? 4 : -1; };
    GameSettingsState& st = f.state();
    std::uint32_t printed = 3;
    // The saved number is one above the count reported here: 3 tickets printed give TicketNumber
    // 4.
    st.ticketPrinterHook = [&](std::uint32_t& count, double& progress) {
        count = printed;
        progress = 0;
    };
    // Only the key that differs from its default is saved, so changing serial[1] alone yields the
    // single MechBNVkey line, its six digits written without separators.
    st.ccTalkKeysHook = [](CcTalkKeys& current, CcTalkKeys& defaults) {
        current = defaults;
        current.serial[1] = {1, 2, 3, 4, 5, 6};
        return true;
    };
    ReplaceWatch watch(f.dir.path(), "game.gam");
    saveGameSettings(h);
    // REEL 2 has no line of its own yet and goes directly after REEL 1, whereas the other new keys
    // are appended at the end. Hidden is written as a bare key.
    EXPECT_EQ(f.text(), "System MPU4\n"
                        "ROM main.p1\n"
                        "Stake 2\n"
                        "TotalIn 1500\n"
                        "Protocol 1\n"
                        "REEL 1 10 3\n"
                        "REEL 2 20 4\n"
                        "MasterVolume 120\n"
                        "Custom kept line\n"
                        "TicketNumber 4\n"
                        "SetPercent 78\n"
                        "TotalOut 700\n"
                        "SEC1 \"CASHIN\" 12\n"
                        "SEC4 \"\" 5\n"
                        "MechBNVkey 123456\n"
                        "Played 42\n"
                        "Hidden\n");
    // All these changes reach the disk in one replacement. Taking the count also resets it for the
    // second save below.
    EXPECT_EQ(watch.take(), 1);
    EXPECT_FALSE(st.ticketNumberDirty);

    // Nothing changed: the second save does not write.
    saveGameSettings(h);
    EXPECT_EQ(watch.take(), 0);
}

// A CR LF file of an IGTS+ game at the default volume, no longer hidden, with reels that report
// no drawing position and ccTalk keys back at their defaults.
TEST(SaveGameSettings, GoldenIgtsGameWithCrLf)
{
    SettingsFixture f("System IGTS+\r\n"
                      "MasterVolume 150\r\n"
                      "REEL 1 5 7\r\n"
                      "BNVkey 111111\r\n"
                      "SetPercent 5\r\n"
                      "Hidden\r\n"
                      "Note stays");
    MachineHost& h = f.h;
    h.systemName_ = "IGTS+";
    // Differs from the file's 5 on purpose: the 5 survives the save, which shows that the
    // percentage is not written for this system.
    h.percentSetting = 9;
    h.timesPlayed = 1;
    h.board.reels.position = [](int) { return 0; };
    // With no drawing position to report, the old REEL 1 line has to survive instead of being
    // overwritten with the position 0 or removed.
    h.board.reels.drawPosition = [](int) { return -1; };
    f.state().ccTalkKeysHook = [](CcTalkKeys& current, CcTalkKeys& defaults) {
        current = defaults;
        return true;
    };
    saveGameSettings(h);
    // MasterVolume, BNVkey and Hidden disappear because their values are back at the defaults. The
    // last line had no end and gains CR LF before the meters are appended.
    EXPECT_EQ(f.text(), "System IGTS+\r\n"
                        "REEL 1 5 7\r\n"
                        "SetPercent 5\r\n"
                        "Note stays\r\n"
                        "TotalIn 0\r\n"
                        "TotalOut 0\r\n"
                        "Played 1\r\n");
}

TEST(SaveGameSettings, TheBatchWritesOnceAfterTheWindowsLines)
{
    SettingsFixture f("System MPU4\nTotalIn 1\n");
    MachineHost& h = f.h;
    h.meterTotalIn = 2;
    std::string seenDuringHook;
    // The save calls this hook while its batch is open. Settings made here are collected and not
    // written, so the file still shows TotalIn 1, yet gameSetting already returns the new values.
    h.saveSettingsHook = [&] {
        seenDuringHook = f.text();
        setGameSetting(h, "Position", "10 20 300 400");
        setGameSetting(h, "LoadMode", "1");
        // The window reads back what it wrote while the batch is open.
        EXPECT_EQ(gameSetting(h, "Position"), "10 20 300 400");
    };
    h.gameExtraLines = {"new.p1", "new.p2"};
    h.gameExtraLinesChanged = true;
    ReplaceWatch watch(f.dir.path(), "game.gam");
    saveGameSettings(h);
    EXPECT_EQ(seenDuringHook, "System MPU4\nTotalIn 1\n");
    EXPECT_EQ(watch.take(), 1);
    EXPECT_FALSE(h.gameExtraLinesChanged);
    // Position and LoadMode come before SetPercent because the hook adds them before the save
    // appends its own missing lines. The extra lines follow last, one ROM line per entry and in
    // their order.
    EXPECT_EQ(f.text(), "System MPU4\nTotalIn 2\nPosition 10 20 300 400\nLoadMode 1\nSetPercent 0\n"
                        "TotalOut 0\nPlayed 0\nROM new.p1\nROM new.p2\n");
}

TEST(FlushGameSettings, WritesOnlyDirtySettingsOfASavingMachine)
{
    struct Case {
        const char* name;
        bool dirty, noSave, persistent;
        bool written;
    };
    // Writing needs all three conditions: dirty, not noSave, and persistent. Each of the last
    // three rows breaks just one of them.
    const Case cases[] = {
        {"dirty", true, false, true, true},
        {"clean", false, false, true, false},
        {"run without saving", true, true, true, false},
        {"scripted or deterministic run", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFixture f("System MPU4\n");
        f.h.noSave = c.noSave;
        f.h.persistent = c.persistent;
        f.h.timesPlayed = 3;
        f.state().settingsDirty = c.dirty;
        ReplaceWatch watch(f.dir.path(), "game.gam");
        flushGameSettings(f.h);
        EXPECT_EQ(watch.take(), c.written ? 1 : 0);
        EXPECT_EQ(gameSetting(f.h, "Played"), c.written ? "3" : "");
        // The flag ends up clear even where saving is not allowed, so a blocked flush does not
        // stay pending.
        EXPECT_FALSE(f.state().settingsDirty);
    }
}

TEST(FlushGameSettings, ClosingTheGameFlushesThroughTheMachinesHook)
{
    SettingsFixture f("System MPU4\n");
    f.h.timesPlayed = 7;
    f.state().settingsDirty = true;
    // ASSERT ends the test here if the hook is not set, since the next line calls it.
    ASSERT_TRUE(static_cast<bool>(f.h.flushGameSettingsHook));
    f.h.flushGameSettingsHook();
    EXPECT_EQ(gameSetting(f.h, "Played"), "7");
}

TEST(SaveDipLines, BanksByPlatform)
{
    struct Case {
        const char* name;
        const char* system;
        const char* before;
        std::array<std::uint8_t, 3> dip;
        const char* after;
    };
    // Bits are written lowest first, so 5 (bits 0 and 2) becomes 10100000. The bank number is the
    // array index plus one. MPU4 writes banks 1 and 2 even when they are zero, and the lines go
    // after System, or at the end without one.
    const Case cases[] = {
        {"ELECTRO adds none", "ELECTRO", "System ELECTRO\nROM a\n", {1, 2, 3}, "System ELECTRO\nROM a\n"},
        {"SYSTEM80 adds banks 1 and 3 after System",
         "SYSTEM80",
         "Game X\nSystem SYSTEM80\nROM a\n",
         {0x81, 0, 5},
         "Game X\nSystem SYSTEM80\nDIP 1 10000001\nDIP 3 10100000\nROM a\n"},
        {"MPU4 replaces and drops repeats",
         "MPU4",
         "System MPU4\nDIP 2 11111111\nROM a\nDIP 2 0\n",
         {0, 5, 0},
         "System MPU4\nDIP 1 00000000\nDIP 2 10100000\nROM a\n"},
        {"no System line appends", "MPU4", "ROM a", {0, 0, 0}, "ROM a\nDIP 1 00000000\nDIP 2 00000000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFixture f(c.before);
        f.h.systemName_ = c.system;
        f.state().config.dip = c.dip;
        saveDipLines(f.h);
        EXPECT_EQ(f.text(), c.after);
    }
}

TEST(Choices, StakeJackpotAndPercentage)
{
    struct Case {
        const char* name;
        void (*set)(MachineHost&, int);
        int choice;
        const char* key;
        const char* line; // value, empty when removed
        int index, code;
    };
    // Choices count from one and the file stores one less, so stake 7 is saved as 6. An
    // out-of-range choice removes the line and zeroes index and code. The code is not always the
    // saved value: jackpot 3 is saved as 2 but has code 5.
    const Case cases[] = {
        {"stake 1", setStake, 1, "Stake", "0", 1, 0},
        {"stake 7", setStake, 7, "Stake", "6", 7, 6},
        {"stake 8 is unset", setStake, 8, "Stake", "", 0, 0},
        {"jackpot 3", setJackpot, 3, "Jackpot", "2", 3, 5},
        {"jackpot 20 is unset", setJackpot, 20, "Jackpot", "", 0, 0},
        {"percentage 12", setPercentage, 12, "Percentage", "11", 12, 12},
        {"negative percentage", setPercentage, -4, "Percentage", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three keys start with a value, so an unset choice has a line to remove.
        SettingsFixture f("System MPU4\nStake 3\nJackpot 4\nPercentage 5\n");
        int told = 0;
        f.state().configChanged = [&](const GameFileConfig&) { ++told; };
        c.set(f.h, c.choice);
        // Listeners are told once per choice, also when the choice unsets the key.
        EXPECT_EQ(told, 1);
        EXPECT_EQ(gameSetting(f.h, c.key), c.line);
        // The setter must update the loaded configuration as well as the file, so both are
        // compared without a reload.
        const GameFileConfig& cfg = f.state().config;
        const std::string key = c.key;
        if (key == "Stake") {
            EXPECT_EQ(cfg.stakeIndex, c.index);
            EXPECT_EQ(cfg.stakeCode, c.code);
        } else if (key == "Jackpot") {
            EXPECT_EQ(cfg.jackpotIndex, c.index);
            EXPECT_EQ(cfg.jackpotCode, c.code);
        } else {
            EXPECT_EQ(cfg.percentageIndex, c.index);
            EXPECT_EQ(cfg.percentageCode, c.code);
        }
    }
}

TEST(ClearGameStatistics, ZeroesTheLinesAndTheMeters)
{
    // Both SEC lines go, even SEC31, whose counter was never set in memory. SetPercent stays
    // because it is a setting and not a statistic.
    SettingsFixture f("System MPU4\nTotalIn 50\nSEC1 \"A\" 3\nSEC31 \"B\" 4\nSetPercent 80\n");
    MachineHost& h = f.h;
    h.meterTotalIn = 50;
    h.driftOut = 4;
    h.timesPlayed = 6;
    h.percentSetting = 80;
    setSec(h, 0, "A", 3);
    std::vector<int> sec;
    int meters = 0;
    h.secEntryHook = [&](int n) { sec.push_back(n); };
    h.metersHook = [&] { ++meters; };
    ReplaceWatch watch(f.dir.path(), "game.gam");
    clearGameStatistics(h);
    EXPECT_EQ(f.text(), "System MPU4\nTotalIn 0\nSetPercent 80\nTotalOut 0\nPlayed 0\n");
    EXPECT_EQ(watch.take(), 1);
    EXPECT_EQ(h.meterTotalIn, 0);
    EXPECT_EQ(h.driftOut, 0);
    EXPECT_EQ(h.timesPlayed, 0);
    EXPECT_EQ(h.percentSetting, 80);
    EXPECT_EQ(h.secCounter(0), 0);
    EXPECT_EQ(h.secString(0), "");
    // A single call with -1 covers all the counters, in place of one call per counter.
    EXPECT_EQ(sec, std::vector<int>{-1});
    EXPECT_EQ(meters, 1);
}

TEST(GameSettingsState, BelongsToItsMachineAndStartsAfreshPerLoad)
{
    // Two machines side by side show that the state is not shared: marking a's settings dirty
    // leaves b's clean.
    MachineContext a, b;
    gameSettingsState(a.host()).settingsDirty = true;
    gameSettingsState(a.host()).ticketNumber = 9;
    EXPECT_FALSE(gameSettingsState(b.host()).settingsDirty);
    EXPECT_EQ(&gameSettingsState(a.host()), &gameSettingsState(a.host()));
    gameSettingsState(a.host()).resetForLoad();
    EXPECT_FALSE(gameSettingsState(a.host()).settingsDirty);
    // Ticket numbers restart at 1, not 0.
    EXPECT_EQ(gameSettingsState(a.host()).ticketNumber, 1u);
}

} // namespace
