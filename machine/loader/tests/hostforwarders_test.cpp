// The machine object's game-file operations reach the loader once it is installed.
#include <gtest/gtest.h>

#include "machine/loader/hostforwarders.h"
#include "machine/loader/loadgame.h"
#include "settingsfixture.h"

TEST(HostForwarders, MachineOperationsReachTheGameFile)
{
    installGameLoader();
    SettingsFixture f("System MPU4\nTotalIn 5\nName Demo\n");
    ReplaceWatch watch(f.dir.path(), "game.gam");

    EXPECT_EQ(f.h.gameSetting("TotalIn"), "5");
    EXPECT_EQ(f.h.gameSetting("Missing"), "");
    EXPECT_TRUE(f.h.setGameSetting("Colour", "red"));
    EXPECT_FALSE(f.h.setGameSetting("Colour", "red\nSystem EVIL"));
    EXPECT_EQ(f.h.gameSetting("Colour"), "red");
    EXPECT_EQ(f.h.gameSetting("System"), "MPU4");

    f.h.meterTotalIn = 120;
    f.h.meterTotalOut = 40;
    f.h.timesPlayed = 7;
    watch.take();
    f.h.writeGameMeters();
    EXPECT_EQ(watch.take(), 1); // the meter lines go out in one write
    const std::string text = f.text();
    EXPECT_NE(text.find("TotalIn 120"), std::string::npos) << text;
    EXPECT_NE(text.find("TotalOut 40"), std::string::npos) << text;
    EXPECT_NE(text.find("Played 7"), std::string::npos) << text;
    EXPECT_NE(text.find("Name Demo"), std::string::npos) << text; // other lines kept

    f.h.setStake(3);
    f.h.setJackpot(99); // out of range: not set
    f.h.setPercentage(-4);
    EXPECT_EQ(f.h.stakeIndex(), 3);
    EXPECT_EQ(f.h.jackpotIndex(), 0);
    EXPECT_EQ(f.h.percentage(), 0);
    EXPECT_EQ(f.h.gameSetting("Stake"), "2"); // choices count from 1, the file from 0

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
