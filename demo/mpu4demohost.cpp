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
    const Mpu4HostWiring w = configureMpu4(*driver, options);
    if (!driver->loadRoms(host.romList)) {
        error = "The demo program could not be loaded.";
        for (const std::string& m : driver->romMessages())
            error += " " + m;
        return nullptr;
    }
    driver->clearNvram();
    driver->hard_reset();

    TMPU4_20* d = driver.get();
    host.attachDriver(std::move(driver), nullptr, w.ledBlock, w.outputBytes, w.triacPort, nullptr, w.nvram,
                      w.nvramLength, w.reelPosition, w.step, w.reset);
    host.lampModel = w.lamps;
    host.lampModelCount = w.lampCount;
    host.alphaDeviceChar = w.alphaChar;
    host.alphaDeviceBrightness = w.alphaBrightness;
    host.reelStepsHook = w.reelSteps;
    host.reelDrawPositionHook = w.reelDrawPosition;
    host.lampRouteHook = w.lampRoute;
    host.coinInsertHook = w.coinInsert;
    host.statusLineHook = w.statusLine;
    host.powerDownHook = w.powerFail;
    const int32_t rate = w.clockRate;
    host.cyclesPerSecond = rate;
    host.clockHook = [rate] { return rate; };
    return d;
}

} // namespace mpu4demo
