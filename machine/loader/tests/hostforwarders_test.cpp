// The machine object's game-file operations reach the loader once it is installed.
#include <gtest/gtest.h>

#include "machine/host/generalsettings.h"
#include "machine/host/settingsstore.h"
#include "machine/loader/hostforwarders.h"
#include "machine/loader/loadgame.h"
#include "settingsfixture.h"

#include <QSettings>
#include <utility>

TEST(HostForwarders, MachineOperationsReachTheGameFile)
{
    installGameLoader();
    SettingsFixture f("System MPU4\nTotalIn 5\nName Demo\n");
    ReplaceWatch watch(f.dir.path(), "game.gam");

    EXPECT_EQ(f.h.gameSetting("TotalIn"), "5");
    EXPECT_EQ(f.h.gameSetting("Missing"), "");
    EXPECT_TRUE(f.h.setGameSetting("Colour", "red"));
    // The value would carry a second System line into the file. It is refused whole: the two reads
    // below still give red for Colour and MPU4 for System.
    EXPECT_FALSE(f.h.setGameSetting("Colour", "red\nSystem EVIL"));
    EXPECT_EQ(f.h.gameSetting("Colour"), "red");
    EXPECT_EQ(f.h.gameSetting("System"), "MPU4");

    f.h.meterTotalIn = 120;
    f.h.meterTotalOut = 40;
    f.h.timesPlayed = 7;
    // take() hands over the count of replacements so far and starts it again at zero. This call
    // drops the write made for Colour, so the count checked below belongs to writeGameMeters
    // alone.
    watch.take();
    f.h.writeGameMeters();
    EXPECT_EQ(watch.take(), 1); // the meter lines go out in one write
    const std::string text = f.text();
    EXPECT_NE(text.find("TotalIn 120"), std::string::npos) << text;
    EXPECT_NE(text.find("TotalOut 40"), std::string::npos) << text;
    EXPECT_NE(text.find("Played 7"), std::string::npos) << text;
    EXPECT_NE(text.find("Name Demo"), std::string::npos) << text; // other lines kept

    // stakeIndex gives back the 3 that was set, while the Stake line in the file holds 2. An
    // out-of-range jackpot or percentage is not pulled to the nearest limit; both still read 0.
    f.h.setStake(3);
    f.h.setJackpot(99); // out of range: not set
    f.h.setPercentage(-4);
    EXPECT_EQ(f.h.stakeIndex(), 3);
    EXPECT_EQ(f.h.jackpotIndex(), 0);
    EXPECT_EQ(f.h.percentage(), 0);
    EXPECT_EQ(f.h.gameSetting("Stake"), "2"); // choices count from 1, the file from 0

    // Replacing the text behind the host shows that applyDips reads the file itself. The leftmost
    // digit is bit 0, so 11110000 sets bits 0 to 3 and gives 0x0F; read the other way it would be
    // 0xF0.
    writeText(f.path, "System MPU4\nDIP 1 11110000\n");
    EXPECT_TRUE(applyDips(f.h));
    EXPECT_EQ(f.state().config.dip[0], 0x0F) << "bit order of the DIP line";
}

TEST(HostForwarders, WithoutAGameNothingIsWrittenOrRead)
{
    installGameLoader();
    MachineContext ctx;
    MachineHost& h = ctx.host();
    EXPECT_EQ(h.gameSetting("TotalIn"), "");
    EXPECT_FALSE(h.setGameSetting("TotalIn", "1"));
    h.writeGameMeters();
    EXPECT_FALSE(applyDips(h));
}

TEST(HostForwarders, DipBanksTheBoardReads)
{
    installGameLoader();
    struct Case {
        const char* system;
        bool bank1, bank2, bank3;
    };
    const Case cases[] = {
        {"MPU4", true, true, false},      {"MPU3", true, true, false},      {"PLUTO5", true, true, false},
        {"SCORPION5", true, true, false}, {"ELECTRO", false, false, false}, {"TESTRIG", false, false, false},
        {"mpu4", false, false, false}, // the name is exact
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        MachineContext ctx;
        MachineHost& h = ctx.host();
        // The name is set directly, without loading a game, so it is the one thing that differs
        // between the cases. Banks are numbered from 1, which puts 0 and 4 out of range for every
        // system here.
        h.systemName_ = c.system;
        EXPECT_EQ(h.readsDipBank(1), c.bank1);
        EXPECT_EQ(h.readsDipBank(2), c.bank2);
        EXPECT_EQ(h.readsDipBank(3), c.bank3);
        EXPECT_FALSE(h.readsDipBank(0));
        EXPECT_FALSE(h.readsDipBank(4));
    }
}

TEST(HostForwarders, DipBanksAreSetAndWrittenAsTheirLinesOnly)
{
    installGameLoader();
    // Only bank 2 has a line here, so the save has to add one for bank 1 and rewrite the other in
    // place. The CRLF ends and the lines around them must come through unchanged.
    const std::string before = "Game Demo\r\nSystem MPU4\r\nDIP 2 11111111\r\nROM a.bin\r\nStake 3\r\n";
    SettingsFixture f(before);
    f.h.systemName_ = "MPU4";
    ReplaceWatch watch(f.dir.path(), "game.gam");

    // 0x181 & 0xFF is 0x81, bits 0 and 7, written as 10000001. That reads the same both ways, so
    // bank 2 is the one that shows the digit order: 0x0F becomes 11110000.
    f.h.setDipBank(1, 0x181); // the low byte only
    f.h.setDipBank(2, 0x0F);
    f.h.setDipBank(0, 0xFF); // ignored
    f.h.setDipBank(4, 0xFF);
    EXPECT_EQ(f.h.dipSwitchBank(1), 0x81);
    EXPECT_EQ(f.h.dipSwitchBank(2), 0x0F);
    EXPECT_EQ(f.h.dipSwitchBank(3), 0);
    EXPECT_EQ(f.h.dipSwitchBank(0), 0);
    EXPECT_EQ(f.h.dipSwitchBank(7), 0);
    EXPECT_EQ(f.text(), before) << "setting a bank writes nothing";

    watch.take();
    f.h.saveDipSwitches();
    EXPECT_EQ(watch.take(), 1);
    EXPECT_EQ(f.text(),
              "Game Demo\r\nSystem MPU4\r\nDIP 1 10000001\r\nDIP 2 11110000\r\nROM a.bin\r\nStake 3\r\n");
    f.h.saveDipSwitches();
    EXPECT_EQ(watch.take(), 0) << "unchanged lines are not written again";

    // The file read back gives the banks that were saved.
    f.h.setDipBank(1, 0);
    f.h.setDipBank(2, 0);
    // Both banks were cleared first, so 0x81 and 0x0F can only have come back through the file.
    EXPECT_TRUE(applyDips(f.h));
    EXPECT_EQ(f.h.dipSwitchBank(1), 0x81);
    EXPECT_EQ(f.h.dipSwitchBank(2), 0x0F);
}

TEST(HostForwarders, VolumeTypeIsKeptInTheGameFileOnlyWhenItChanges)
{
    installGameLoader();
    const std::string before = "System MPU4\nROM a.bin\n";
    SettingsFixture f(before);
    // With the stored type at 0, the next call is a change from 0 to 0, which must not add a
    // Volume line. Later values are held to 0 to 2: 7 becomes 2, and -3 becomes 0.
    loaderState(f.h).config.volumeType = 0;
    f.h.setVolumeType(0);
    EXPECT_EQ(f.text(), before);
    f.h.setVolumeType(7); // clamped to off
    EXPECT_EQ(f.h.volumeType(), 2);
    EXPECT_EQ(f.h.gameSetting("Volume"), "2");
    f.h.setVolumeType(-3);
    EXPECT_EQ(f.h.volumeType(), 0);
    EXPECT_EQ(f.h.gameSetting("Volume"), "0");
}

TEST(HostForwarders, GameAttributesComeFromTheLastLoad)
{
    installGameLoader();
    MachineContext ctx;
    MachineHost& h = ctx.host();
    MachineConfig& c = loaderState(h).config;
    c.reelType = 3;
    c.hopperType = 4;
    c.ledType = 5;
    c.extenderType = 6;
    c.soundType = 7;
    // Each pair is an attribute index and the value expected for it. The five fields hold
    // different numbers, so a mix-up between two of them would show; index 3 and those outside 0
    // to 5 give 0.
    const std::pair<int, int> cases[] = {{0, 3}, {1, 4}, {2, 5}, {3, 0}, {4, 6}, {5, 7}, {6, 0}, {-1, 0}};
    for (const auto& [index, value] : cases)
        EXPECT_EQ(h.gameAttribute(index), value) << index;
}

TEST(HostForwarders, StoredOutputGainByName)
{
    auto settings = vorn::openSettings();
    struct Case {
        const char* stored; // null: none stored
        float factor;
    };
    // The factor is 10^(dB/20), so 6 gives 1.9953. Values past the ends are held, 90 at 48 dB
    // (251.19) and -90 at -24 dB (0.0631).
    const Case cases[] = {
        {nullptr, 1.0f},  {"0", 1.0f}, {"6", 1.9953f}, {"-6", 0.5012f}, {"x", 1.0f}, // no number: 0 dB
        {"90", 251.19f},                                                             // above the range: 48 dB
        {"-90", 0.0631f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        // Settings persist between rounds, so the key is cleared first; otherwise a case with
        // nothing stored could read a value left earlier.
        settings->remove(QStringLiteral("outputGainDb/HOSTFWDTEST"));
        if (c.stored)
            ASSERT_TRUE(vorn::settingsSet("outputGainDb/HOSTFWDTEST", c.stored));
        EXPECT_NEAR(vorn::outputGainFactor(vorn::storedOutputGainDb("HOSTFWDTEST")), c.factor,
                    c.factor * 1e-3f);
    }
    settings->remove(QStringLiteral("outputGainDb/HOSTFWDTEST"));
    EXPECT_EQ(vorn::storedOutputGainDb(""), 0);
    EXPECT_FALSE(vorn::storeOutputGainDb("", 6));
    ASSERT_TRUE(vorn::storeOutputGainDb("HOSTFWDTEST", -7));
    EXPECT_EQ(vorn::storedOutputGainDb("HOSTFWDTEST"), -7);
    settings->remove(QStringLiteral("outputGainDb/HOSTFWDTEST"));
}

// What the loader keeps of a machine goes with it: machines made one after the other, often at
// the address of the one before, each start from the loader's defaults.
TEST(HostForwarders, ALaterMachineStartsWithoutAnEarlierOnesSettings)
{
    installGameLoader();
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        MachineContext ctx;
        LoaderMachineState& state = loaderState(ctx.host());
        EXPECT_EQ(state.dips[0], 0);
        EXPECT_EQ(state.config.volumeType, MachineConfig{}.volumeType);
        EXPECT_EQ(state.platformNumber, 0);
        EXPECT_FALSE(state.dipsChanged);
        // Every field checked above is changed before the machine goes, so state carried over
        // would fail the next round.
        state.dips[0] = 0x5A;
        state.config.volumeType = MachineConfig{}.volumeType + 1;
        state.platformNumber = 7;
        state.dipsChanged = [] {};
    }
}
