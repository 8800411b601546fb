// Every landed board's program ROMs against the space its row gives them: an image larger than
// the space, or images that together run past it, are told with their names, and the RAM file
// the game had is kept as ".bak" before the first write; images that fit say nothing.
#include "machine/loader/tests/loaderfixture.h"

#include "base/files.h"
#include "base/testsupport/scopedenv.h"
#include "machine/loader/branches.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

using namespace loadertest;

namespace {

struct SpaceCase {
    const char* name;
    std::vector<std::uint64_t> sizes; // of the images, in the game's order
    bool pastSpace;                   // the load tells the images and keeps the RAM file
    const char* told;                 // what the warning says after the names
};

// An image of the given size whose bytes are no single value (that is another check).
std::string imageOf(std::uint64_t size)
{
    std::string bytes(static_cast<std::size_t>(size), '\x12');
    bytes[0] = '\x34';
    return bytes;
}

bool anyHas(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&part](const std::string& l) { return l.find(part) != std::string::npos; });
}

TEST(ProgramSpace, EveryLandedBoardTellsImagesPastItsSpaceAndKeepsTheRamFile)
{
    int boards = 0;
    for (const DriverEntry& row : driverTable()) {
        if (!row.branch)
            continue;
        // The ELECTRO machine's program is its node list, not a ROM.
        if (row.programSpace == 0) {
            EXPECT_EQ(row.branch, kElectroBranch) << row.system << ": a landed board without a program space";
            continue;
        }
        SCOPED_TRACE(std::string(row.system) + " (" + row.driverClass + ")");
        ++boards;
        testsupport::ScopedEnv env;
        for (const DriverEntry& other : driverTable())
            if (other.env)
                env.set(other.env, nullptr);
        if (row.env && row.envSet == 1)
            env.set(row.env, "1");
        // A row for games with video ROMs is reached with a VIDROM line.
        const bool video = row.videoRoms == 1;
        ASSERT_EQ(selectDriver(driverTable(), row.system, video), &row);

        const std::uint64_t space = row.programSpace, half = space / 2, over = 0x800;
        const SpaceCase cases[] = {
            {"images that fill the space", {half, half}, false, ""},
            {"one image larger than the space", {space + over}, true, "past the"},
            {"images past the space together", {half + over, half}, true, "together, past the"},
        };
        for (const SpaceCase& c : cases) {
            SCOPED_TRACE(c.name);
            testsupport::TempDir dir;
            std::string gam = "System " + std::string(row.system) + "\n";
            if (video) {
                writeBytes(dir.file("v1.bin"), std::string(2, '\0'));
                gam += "VIDROM v1.bin\n";
            }
            std::string names;
            for (std::size_t i = 0; i < c.sizes.size(); ++i) {
                const std::string name = "p" + std::to_string(i + 1) + ".bin";
                writeBytes(dir.file(name), imageOf(c.sizes[i]));
                gam += "ROM " + name + "\n";
                names += (i ? ", " : "") + name;
            }
            writeBytes(dir.file("game.gam"), gam);
            const std::string said = std::string(c.sizes.size() == 1 ? "the ROM image " : "the ROM images ") +
                                     names + (c.sizes.size() == 1 ? " holds " : " hold ");
            const std::string where = "past the " + vorn::sizeText(space) + " of program space of the " +
                                      std::string(row.system) + " board";

            // The least Z80 and HD6303 boards refuse such a set before anything changes.
            if ((row.branch == kLeastZ80Branch || row.branch == kMach2000Branch ||
                 row.branch == kAceZ80Branch || row.branch == kPhoenixBranch ||
                 row.branch == kIgtsPlusBranch || row.branch == kSys1Z80Branch) &&
                c.pastSpace) {
                Machine m;
                EXPECT_FALSE(loadGame(*m.host, dir.file("game.gam")));
                EXPECT_NE(m.host->lastLoadError().find("bytes of the " + std::string(row.system) +
                                                       " board's ROM area"),
                          std::string::npos)
                    << m.host->lastLoadError();
                EXPECT_FALSE(std::filesystem::exists(dir.file("game.ram")));
                continue;
            }
            // The first run writes the RAM file the second finds.
            std::string firstRam;
            bool keepsRam = false;
            {
                Machine m;
                m.host->setPersistent(true);
                ASSERT_TRUE(loadGame(*m.host, dir.file("game.gam"))) << m.host->lastLoadError();
                const std::vector<std::string> told = m.host->loadWarnings();
                EXPECT_EQ(anyHas(told, said) && anyHas(told, where), c.pastSpace)
                    << (told.empty() ? "" : told[0]);
                if (c.pastSpace)
                    EXPECT_TRUE(anyHas(told, c.told));
                keepsRam = m.host->board.persistence.nvram && m.host->board.persistence.nvramLength > 0;
                if (keepsRam) {
                    ASSERT_TRUE(m.host->writeRamFile());
                    firstRam = readBytes(dir.file("game.ram"));
                }
                m.host->setNoSave(true);
                m.host->closeGame();
            }
            if (!keepsRam)
                continue;
            ASSERT_FALSE(firstRam.empty());
            Machine m;
            m.host->setPersistent(true);
            ASSERT_TRUE(loadGame(*m.host, dir.file("game.gam"))) << m.host->lastLoadError();
            EXPECT_EQ(anyHas(m.host->loadWarnings(), "is kept as game.ram.bak"), c.pastSpace);
            m.host->board.persistence.nvram[0] ^= 0xFF;
            ASSERT_TRUE(m.host->writeRamFile());
            EXPECT_EQ(std::filesystem::exists(dir.file("game.ram.bak")), c.pastSpace);
            if (c.pastSpace)
                EXPECT_EQ(readBytes(dir.file("game.ram.bak")), firstRam);
            EXPECT_NE(readBytes(dir.file("game.ram")), firstRam);
            m.host->setNoSave(true);
            m.host->closeGame();
        }
    }
    EXPECT_GE(boards, 14);
}

TEST(ProgramSpace, ImagesOfASizeNoChipOfTheBoardHasAreTold)
{
    testsupport::ScopedEnv env("TAMB_MPU4_2005", nullptr);
    struct Case {
        const char* name;
        std::uint64_t size;
        bool told;
    };
    const Case cases[] = {{"whole 2 KiB", 0x4000, false}, {"an odd size", 0x4000 + 100, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        writeBytes(dir.file("odd.bin"), imageOf(c.size));
        writeBytes(dir.file("game.gam"), "System MPU4\nROM odd.bin\n");
        Machine m;
        ASSERT_TRUE(loadGame(*m.host, dir.file("game.gam"))) << m.host->lastLoadError();
        EXPECT_EQ(anyHas(m.host->loadWarnings(), "the ROM image odd.bin holds " + std::to_string(c.size) +
                                                     " bytes, not a whole number of 2 KiB"),
                  c.told);
        m.host->setNoSave(true);
        m.host->closeGame();
    }
}

} // namespace
