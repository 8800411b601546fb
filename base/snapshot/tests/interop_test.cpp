// Files written here are read by an independent reader in Python, and files written by an
// independent writer are read here: the two sides share only the file format.
#include "base/snapshot/snapshotfile.h"
#include "base/testsupport/tempdir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

using Bytes = std::vector<std::uint8_t>;
using testsupport::TempDir;

namespace {

// Runs the script once over many commands (its start-up is the slow part) and gives each
// command's exit status.
std::vector<int> runScript(const TempDir& dir, const std::vector<std::string>& commands)
{
    {
        // The inner block closes the stream, so the whole job list is on disk before the script
        // opens it.
        std::ofstream jobs(dir.file("jobs.txt"));
        for (const std::string& c : commands)
            jobs << c << "\n";
    }
    const std::string command = std::string("\"") + ZENDRY_PYTHON + "\" \"" + SNAPSHOT_SCRIPT + "\" batch " +
                                dir.file("jobs.txt") + " > " + dir.file("status.txt");
    std::vector<int> status;
    // An empty result never equals the list of statuses a test expects, so a script that could not
    // run fails the test.
    if (std::system(command.c_str()) != 0)
        return status;
    std::ifstream in(dir.file("status.txt"));
    for (int s; in >> s;)
        status.push_back(s);
    return status;
}

// EXPECT is used because ASSERT cannot return from a function with a result; a missing file is
// recorded and the caller's comparison goes on.
Bytes fileBytes(const std::string& path)
{
    Bytes b;
    EXPECT_TRUE(readFileBytes(path, b)) << path;
    return b;
}

// n may be 0, as for the sample with empty data, and then leaves an empty file.
void writeBytes(const std::string& path, const void* data, std::size_t n)
{
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
}

struct Sample {
    const char* name;
    SnapshotImage image;
};

std::vector<Sample> samples()
{
    // The metadata is awkward on purpose: a value with a space and an equals sign, and one that is
    // empty, must both survive the text form on either side.
    auto image = [](Bytes data) {
        SnapshotImage i;
        i.setMeta("format", "1");
        i.setMeta("game", "/games/Club Reels=2.gam");
        i.setMeta("empty", "");
        i.schm = "board.^TSystem.pc u32 0 1\nboard.ram u8 0 65536\nboard.steps group 1 0\n";
        i.data = std::move(data);
        return i;
    };
    // Five pages of 4096 bytes and a tail of 77. Page 1 is random and the other full pages are
    // zero, while the last byte is 1 so that the short tail is not all zero.
    Bytes mixed(5 * 4096 + 77, 0);
    std::mt19937 rng(3);
    for (std::size_t i = 4096; i < 2 * 4096; ++i)
        mixed[i] = static_cast<std::uint8_t>(rng());
    mixed.back() = 1;
    // Two full pages of 4096 and 808 bytes more. The values continue the generator used above,
    // whose fixed seed keeps the samples the same in each run.
    Bytes random(9000);
    for (auto& x : random)
        x = static_cast<std::uint8_t>(rng());
    return {
        {"empty data", image({})},
        {"small", image({1, 2, 3})},
        {"all zero", image(Bytes(256 * 1024, 0))},
        {"zero pages and random pages", image(mixed)},
        {"incompressible", image(random)},
    };
}

} // namespace

// All files are written first, then the script unpacks them in one run into meta.txt, schm.txt and
// data.bin, and only then are the parts compared. Sample i uses the folder named i in both loops.
TEST(SnapshotInterop, IndependentReaderReadsOurFiles)
{
    TempDir dir;
    const auto all = samples();
    std::vector<std::string> commands;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string sub = dir.file(std::to_string(i));
        std::filesystem::create_directory(sub);
        Bytes file;
        ASSERT_TRUE(writeSnapshot(all[i].image, file));
        std::string error;
        ASSERT_TRUE(writeFileReplacing(sub + "/game.gam.qsnap", file, error)) << error;
        commands.push_back("read " + sub + "/game.gam.qsnap " + sub);
    }
    // Comparing whole vectors also checks that the script gave one status for each command.
    ASSERT_EQ(runScript(dir, commands), std::vector<int>(all.size(), 0));
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].name);
        const std::string sub = dir.file(std::to_string(i));
        const Bytes meta = fileBytes(sub + "/meta.txt");
        const Bytes schm = fileBytes(sub + "/schm.txt");
        EXPECT_EQ(std::string(meta.begin(), meta.end()), snapshotMetaText(all[i].image));
        EXPECT_EQ(std::string(schm.begin(), schm.end()), all[i].image.schm);
        EXPECT_EQ(fileBytes(sub + "/data.bin"), all[i].image.data);
    }
}

TEST(SnapshotInterop, WeReadTheIndependentWritersFiles)
{
    // Each sample is written in all of these ways. Page sizes 1000 and 3 do not line up with the
    // 4096-byte pattern of the samples, so pages there can mix zero and random bytes.
    const char* const encodings[] = {
        "--data-flags 0",
        "--data-flags 1",
        "--data-flags 2 --page 4096",
        "--data-flags 2 --page 1000",
        "--data-flags 3 --page 3 --extra",
        "--data-flags 3 --page 65536",
    };
    TempDir dir;
    const auto all = samples();
    std::vector<std::string> commands, files;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string sub = dir.file(std::to_string(i));
        std::filesystem::create_directory(sub);
        const std::string meta = snapshotMetaText(all[i].image);
        writeBytes(sub + "/meta.txt", meta.data(), meta.size());
        writeBytes(sub + "/schm.txt", all[i].image.schm.data(), all[i].image.schm.size());
        writeBytes(sub + "/data.bin", all[i].image.data.data(), all[i].image.data.size());
        for (std::size_t e = 0; e < std::size(encodings); ++e) {
            files.push_back(sub + "/in" + std::to_string(e) + ".qsnap");
            commands.push_back("write " + sub + " " + files.back() + " " + encodings[e]);
        }
    }
    ASSERT_EQ(runScript(dir, commands), std::vector<int>(commands.size(), 0));
    for (std::size_t k = 0; k < files.size(); ++k) {
        // Files were added sample by sample with six encodings each, so k = 8 is sample 1 with
        // encoding 2. Changing the nesting of the loops above would break this.
        const Sample& s = all[k / std::size(encodings)];
        SCOPED_TRACE(std::string(s.name) + ", " + encodings[k % std::size(encodings)]);
        SnapshotImage back;
        std::string error;
        ASSERT_TRUE(readSnapshot(fileBytes(files[k]), back, error)) << error;
        EXPECT_EQ(back.meta, s.image.meta);
        EXPECT_EQ(back.schm, s.image.schm);
        EXPECT_EQ(back.data, s.image.data);
    }
}

TEST(SnapshotInterop, IndependentReaderRefusesADamagedFileToo)
{
    // The oracle must be able to say no, or its yes above means nothing.
    TempDir dir;
    Bytes file;
    // Sample 1 is the small one, with three data bytes.
    ASSERT_TRUE(writeSnapshot(samples()[1].image, file));
    writeBytes(dir.file("good.qsnap"), file.data(), file.size());
    // Flips a single bit after the good copy was written, so the two files have the same length
    // and differ in one byte.
    file[40] ^= 0x10;
    writeBytes(dir.file("bad.qsnap"), file.data(), file.size());
    // Both commands unpack into the same folder, which is fine because only the statuses are
    // compared. The 0 for the good file shows that the flipped bit is what causes the 1.
    EXPECT_EQ(runScript(dir, {"read " + dir.file("good.qsnap") + " " + dir.path(),
                              "read " + dir.file("bad.qsnap") + " " + dir.path()}),
              std::vector<int>({0, 1}));
}
