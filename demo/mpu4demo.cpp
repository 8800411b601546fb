/*
 * Locates the demo's built files, copies them for play and brings up a bare board. Paths come from
 * two build macros; startBoard takes the image from readImage, has fitReels set up the reels and
 * resets last. Failures return an empty string, or false with a reason.
 */
#include "demo/mpu4demo.h"

#include "base/files.h"
#include "devices/reels.h"
#include "drivers/mpu4.h"

#include <filesystem>
#include <system_error>

namespace mpu4demo {

namespace {

constexpr int kMpu4Platform = 2;

} // namespace

std::string folder()
{
    return ZENDRY_DEMO_FOLDER;
}
std::string imagePath()
{
    return folder() + "mpu4demo.bin";
}
std::string gamePath()
{
    return folder() + "mpu4demo.gam";
}
std::string layoutPath()
{
    return folder() + "mpu4demo.kpw";
}
std::string sourcePath()
{
    return ZENDRY_DEMO_SOURCE;
}

std::string copyTo(const std::string& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const std::string& file : {gamePath(), imagePath(), layoutPath()}) {
        // A folder that could not be created shows up here as a failed copy; files copied before a
        // failure stay behind.
        std::filesystem::copy_file(file, folder + vorn::fileNameOf(file),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec)
            return {};
    }
    return folder + "mpu4demo.gam";
}

bool readImage(std::vector<uint8_t>& image, std::string& error)
{
    std::string bytes;
    if (!vorn::readWholeFile(imagePath(), bytes, kImageSize + 1)) {
        error = "The demo program " + imagePath() + " cannot be read; build the target zendry_demo_rom.";
        return false;
    }
    // The size must be exact: 0x8000 bytes from 0x8000 end at 0xFFFF, putting the reset vector in
    // the last two.
    if (bytes.size() != kImageSize) {
        error = "The demo program " + imagePath() + " is " + std::to_string(bytes.size()) +
                " bytes long, not " + std::to_string(kImageSize) + ".";
        return false;
    }
    image.assign(bytes.begin(), bytes.end());
    return true;
}

void fitReels(Z20Reels& reels)
{
    reels.resetSetup();
    // Three reels give mask 7, bits 0-2.
    reels.fittedMask = (1u << kReels) - 1;
    for (int i = 0; i < kReels; ++i) {
        Z20Reels::Reel& r = reels.r[static_cast<size_t>(i)];
        r.optoType = 0;
        r.steps = kReelSteps;
        configureReelType(kMpu4Platform, r);
    }
    reels.fitted = kReels;
}

bool startBoard(MPU4_20& board, uint32_t* totalCycles, std::string& error)
{
    std::vector<uint8_t> image;
    // A bad image returns before the board is touched.
    if (!readImage(image, error))
        return false;
    board.wire(totalCycles);
    board.loadRomImages({image});
    fitReels(board.reels);
    // Reset follows loading because the 6809 fetches its start address from the image.
    board.reset();
    return true;
}

} // namespace mpu4demo
