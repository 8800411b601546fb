// The demo's game file and image sit side by side in the build tree, and the game file reader
// finds the image through the file's own ROM line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/mpu4demo.h"
#include "machine/base/files.h"
#include "machine/loader/gamefile.h"

TEST(Mpu4DemoFiles, GameFileNamesTheImageBesideIt)
{
    GameFileInfo info;
    GameFileConfig config;
    ASSERT_TRUE(readGameFile(mpu4demo::gamePath(), info, config)) << mpu4demo::gamePath();
    EXPECT_EQ(info.system, "MPU4");
    EXPECT_EQ(info.gameFolder, mpu4demo::folder());
    ASSERT_EQ(info.romFiles.size(), 1u);
    EXPECT_EQ(vorn::normalizePath(info.romFiles[0]), vorn::normalizePath(mpu4demo::imagePath()));
    EXPECT_TRUE(info.warnings.empty());
    EXPECT_TRUE(info.soundRomFiles.empty());
    EXPECT_TRUE(info.videoRomFiles.empty());

    std::string bytes;
    ASSERT_TRUE(vorn::readWholeFile(info.romFiles[0], bytes));
    EXPECT_EQ(bytes.size(), mpu4demo::kImageSize);
}
