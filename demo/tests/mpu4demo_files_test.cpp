// The demo's game file, image and layout sit side by side in the build tree, and the game file
// reader finds the image and the layout through the file's own lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/files.h"
#include "demo/mpu4demo.h"
#include "layout/container.h"
#include "layout/layout.h"
#include "machine/loader/gamefile.h"

// Parses the demo's game file and follows the paths it yields to the files themselves. Each test
// reads the game file afresh, then one goes on to the program image's size and the other unpacks
// the layout and checks its reel records against the demo's constants.
TEST(Mpu4DemoFiles, GameFileNamesTheImageBesideIt)
{
    GameFileInfo info;
    GameFileConfig config;
    ASSERT_TRUE(readGameFile(mpu4demo::gamePath(), info, config)) << mpu4demo::gamePath();
    EXPECT_EQ(info.system, "MPU4");
    EXPECT_EQ(info.gameFolder, mpu4demo::folder());
    // Fatal on a mismatch, because romFiles[0] is indexed below.
    ASSERT_EQ(info.romFiles.size(), 1u);
    // Both paths are normalized first, so a difference in spelling alone does not fail the
    // comparison.
    EXPECT_EQ(vorn::normalizePath(info.romFiles[0]), vorn::normalizePath(mpu4demo::imagePath()));
    EXPECT_TRUE(info.warnings.empty());
    EXPECT_TRUE(info.soundRomFiles.empty());
    EXPECT_TRUE(info.videoRomFiles.empty());

    std::string bytes;
    ASSERT_TRUE(vorn::readWholeFile(info.romFiles[0], bytes));
    EXPECT_EQ(bytes.size(), mpu4demo::kImageSize);
}

TEST(Mpu4DemoFiles, LayoutHoldsTheCabinetsReels)
{
    GameFileInfo info;
    GameFileConfig config;
    ASSERT_TRUE(readGameFile(mpu4demo::gamePath(), info, config));
    EXPECT_EQ(vorn::normalizePath(info.layoutPath), vorn::normalizePath(mpu4demo::layoutPath()));

    // The container is read first; its data goes to the parser only once the status is ok.
    const tamb::ContainerRead read = tamb::readContainerChecked(mpu4demo::layoutPath());
    ASSERT_TRUE(read.ok()) << tamb::containerStatusText(read.status);
    tamb::Layout layout;
    ASSERT_TRUE(tamb::parseZ20(read.data, layout));
    // The loop indexes reelDetails up to kReels - 1, so a wrong count must end the test here.
    ASSERT_EQ(layout.reelDetails.size(), static_cast<std::size_t>(mpu4demo::kReels));
    for (int n = 0; n < mpu4demo::kReels; ++n) {
        SCOPED_TRACE(n);
        const tamb::LayoutReelDetail& r = layout.reelDetails[static_cast<std::size_t>(n)];
        // Records must be stored in reel order, numbered from 0.
        EXPECT_EQ(r.number, n);
        EXPECT_EQ(r.steps, mpu4demo::kReelSteps);
        EXPECT_EQ(r.stops, mpu4demo::kReelStops);
    }
    EXPECT_EQ(layout.headerIntMap.count(6), 0u)
        << "no reel type: the board computes its optos from the reels";
}
