// The user's own copy of a game that ships with the program: what is copied, when it is copied
// again, and that the shipped folder is only read.
#include "machine/loader/usercopy.h"

#include "base/testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string textOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void put(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Moves a file's time by the given seconds from now.
void age(const std::string& path, int seconds)
{
    fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
}

} // namespace

TEST(UserGameCopy, CopiesWhatTheGameNamesAndRefreshesOnlyWhatShippedNewer)
{
    testsupport::TempDir dir;
    const std::string shipped = dir.file("shipped/"), copy = dir.file("user/demo/");
    put(shipped + "demo.gam", "System MPU4\nGame Demo\nROM prog.bin\nSound snd.bin\nLayout demo.kpw\n"
                              "ROM ../outside.bin\nROM gone.bin\n");
    put(shipped + "prog.bin", "program");
    put(shipped + "snd.bin", "sound");
    put(shipped + "demo.kpw", "layout");
    put(shipped + "assets/reels/band.png", "band");
    put(dir.file("outside.bin"), "not the game's");
    // What an earlier run left beside the shipped game is play, not the game.
    put(shipped + "demo.ram", "stale ram");
    put(shipped + "demo.gam.qsnap", "stale snapshot");
    for (const char* f : {"demo.gam", "prog.bin", "snd.bin", "demo.kpw", "assets/reels/band.png"})
        age(shipped + f, -100);
    const auto shippedBefore = textOf(shipped + "demo.gam");

    // The first start copies the game and what it needs.
    gamecopy::Result r = gamecopy::refreshUserCopy(shipped + "demo.gam", copy);
    EXPECT_EQ(r.problem, "");
    EXPECT_EQ(r.gamePath, copy + "demo.gam");
    EXPECT_EQ(r.copied, 5);
    struct Expect {
        const char* file;
        bool there;
    };
    for (const Expect e :
         {Expect{"demo.gam", true}, Expect{"prog.bin", true}, Expect{"snd.bin", true},
          Expect{"demo.kpw", true}, Expect{"assets/reels/band.png", true}, Expect{"demo.ram", false},
          Expect{"demo.gam.qsnap", false}, Expect{"outside.bin", false}, Expect{"gone.bin", false}}) {
        SCOPED_TRACE(e.file);
        EXPECT_EQ(fs::exists(copy + e.file), e.there);
    }
    EXPECT_FALSE(fs::exists(dir.file("user/outside.bin")));
    EXPECT_EQ(textOf(copy + "prog.bin"), "program");

    // Play changes the copy: a later start keeps it.
    put(copy + "demo.gam", shippedBefore + "Played 1\n");
    put(copy + "demo.ram", "credits");
    r = gamecopy::refreshUserCopy(shipped + "demo.gam", copy);
    EXPECT_EQ(r.copied, 0);
    EXPECT_EQ(textOf(copy + "demo.gam"), shippedBefore + "Played 1\n");
    EXPECT_EQ(textOf(copy + "demo.ram"), "credits");

    // A newer build of the program image replaces that file alone; a file the copy lost comes back.
    put(shipped + "prog.bin", "program 2");
    age(shipped + "prog.bin", 100);
    fs::remove(copy + "demo.kpw");
    r = gamecopy::refreshUserCopy(shipped + "demo.gam", copy);
    EXPECT_EQ(r.copied, 2);
    EXPECT_EQ(textOf(copy + "prog.bin"), "program 2");
    EXPECT_EQ(textOf(copy + "demo.kpw"), "layout");
    EXPECT_EQ(textOf(copy + "demo.gam"), shippedBefore + "Played 1\n");
    EXPECT_EQ(textOf(copy + "demo.ram"), "credits");
    EXPECT_EQ(textOf(shipped + "demo.gam"), shippedBefore) << "the shipped folder is only read";
}

TEST(UserGameCopy, NothingToPlayWithoutAShippedGameOrAWritableFolder)
{
    testsupport::TempDir dir;
    gamecopy::Result r = gamecopy::refreshUserCopy(dir.file("none/demo.gam"), dir.file("user/"));
    EXPECT_EQ(r.gamePath, "");
    EXPECT_NE(r.problem.find("none/demo.gam cannot be read"), std::string::npos) << r.problem;

    put(dir.file("shipped/demo.gam"), "System MPU4\nROM prog.bin\n");
    put(dir.file("shipped/prog.bin"), "program");
    // A file where the copy's folder should be: nothing can be written there.
    put(dir.file("blocked"), "a file");
    r = gamecopy::refreshUserCopy(dir.file("shipped/demo.gam"), dir.file("blocked/demo/"));
    EXPECT_EQ(r.gamePath, "");
    EXPECT_NE(r.problem.find("cannot be written"), std::string::npos) << r.problem;
}
