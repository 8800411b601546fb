// The demo as a user plays it: from the user's own copy in the user data folder, never in the
// build tree the program was built in.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "app/tests/programrun.h"
#include "base/testsupport/tempdir.h"

namespace {

// Every file under folder, by its path inside it, with its bytes.
std::map<std::string, std::string> folderContents(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (e.is_regular_file())
            files[e.path().lexically_relative(folder).string()] = programrun::fileText(e.path().string());
    }
    return files;
}

} // namespace

TEST(DemoUserCopy, PlayAndSavesGoToTheUsersCopyAndTheBuildTreeStaysAsItWas)
{
    using programrun::runWithEnvironment;
    ASSERT_TRUE(std::filesystem::exists(ZENDRY_DEMO_GAME)) << "build the target zendry_demo_rom";
    const std::filesystem::path built = std::filesystem::path(ZENDRY_DEMO_GAME).parent_path();
    const auto builtBefore = folderContents(built);
    testsupport::TempDir dir;
    const std::string userData = dir.file("userdata");
    const std::string copy = userData + "/demo/";

    // The window, given nothing: a 10p and a 20p go in by the switch script, and the quit saves.
    programrun::ProgramRun r =
        runWithEnvironment("TAMB_ZID_FEATURES=1 TAMB_SWSCRIPT=0.5:40,1:41", {"--seconds", "3"}, userData);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("loaded=1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("shows [PRESS START CR03]"), std::string::npos) << "the coins counted: " << r.out;
    for (const char* f : {"mpu4demo.gam", "mpu4demo.bin", "mpu4demo.kpw", "mpu4demo.ram"})
        EXPECT_TRUE(std::filesystem::exists(copy + f)) << f;
    const std::string played = programrun::fileText(copy + "mpu4demo.gam");
    EXPECT_NE(played.find("\nPlayed "), std::string::npos) << played;

    // The headless run, given nothing, plays the same copy and leaves its snapshot there; the
    // copy the first run played on is not copied over again.
    r = runWithEnvironment("", {"--headless", "--seconds", "1"}, userData);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(std::filesystem::exists(copy + "mpu4demo.gam.qsnap")) << r.out;
    EXPECT_EQ(programrun::fileText(copy + "mpu4demo.gam"), played);
    r = runWithEnvironment("", {"--headless", "--seconds", "1"}, userData);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(", resumed\n"), std::string::npos) << "play goes on in the copy: " << r.out;

    const auto builtAfter = folderContents(built);
    for (const auto& [name, bytes] : builtAfter) {
        const auto before = builtBefore.find(name);
        EXPECT_TRUE(before != builtBefore.end() && before->second == bytes)
            << "written in the build tree: " << name;
    }
    EXPECT_EQ(builtAfter.size(), builtBefore.size()) << "a file of the build's demo folder went";
}
