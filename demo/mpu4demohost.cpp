#include "demo/mpu4demohost.h"

#include <memory>
#include <vector>

#include "demo/mpu4demo.h"
#include "drivers/tmpu4.h"
#include "machine/host/machinehost.h"

namespace mpu4demo {

TMPU4_20* attachToHost(MachineHost& host, std::string& error)
{
    std::vector<uint8_t> image;
    if (!readImage(image, error))
        return nullptr;
    host.romList = {imagePath()};
    auto driver = std::make_unique<TMPU4_20>(folder() + "mpu4demo.", folder(), &host.romList);

    Mpu4Options options;
    options.protocol = 1; // the game file names none
    options.switchMatrix = host.matrix();
    options.printTags = false;
    options.reelSetup = [](Z20Reels& reels) { fitReels(reels); };
    BoardWiring w = configureMpu4(*driver, options);
    if (!driver->loadRoms(host.romList)) {
        error = "The demo program could not be loaded.";
        for (const std::string& m : driver->romMessages())
            error += " " + m;
        return nullptr;
    }
    driver->clearNvram();
    driver->hard_reset();

    TMPU4_20* d = driver.get();
    // The demo runs the board headless and silent, without its AUX ports, its reel device, its
    // coin-hold rule or its diagnostic line.
    w.outputs.aux1 = w.outputs.aux2 = nullptr;
    w.reels.device = nullptr;
    w.sound = {};
    w.status.debug = nullptr;
    w.run.minHold = nullptr;
    const int32_t rate = w.run.clockRate;
    w.run.clock = [rate] { return rate; };
    // The host's step loop calls the board's step itself, without an indirect call each, as
    // the game loader has it for every MPU4 machine.
    w.run.batch = [&host, d](uint32_t start, int32_t cycles, int32_t& steps) {
        steps =
            host.runSteps(start, cycles > 0 ? static_cast<uint32_t>(cycles) : 0u, [d] { d->board.step(); });
    };
    host.attachBoard(std::move(driver), std::move(w));
    return d;
}

} // namespace mpu4demo
