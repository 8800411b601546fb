// Building a SYS5 machine the way the game loader does, so that tests and benchmarks build whole
// machines without a game folder.
#include "drivers/setuplog.h"
#include "drivers/tsys5.h"

namespace {
// Eight reels, drawn eight steps on unless a reel is of the two-phase kind.
constexpr Z20ReelFit kReelFitSys5{TSYS5::kReels, 8, false};
} // namespace

// Copies the options into the driver, loads its speech data and sound streams, then returns the
// callbacks and pointers through which a host runs it. Those callbacks and pointers refer straight
// into the driver, so it must outlive the returned wiring and stay at the same address. Reels are
// fitted only when the options supply some.
BoardWiring configureSys5(TSYS5& driver, const Sys5Options& options)
{
    BoardWiring w;
    TSYS5* d = &driver;
    // Without a supplied matrix the driver keeps the one it already has.
    if (options.switchMatrix)
        driver.matrix = options.switchMatrix;
    driver.dip1 = options.dip1;
    driver.dip2 = options.dip2;
    driver.yamaha = options.soundType;
    driver.coinParallel = options.coinInterface;
    driver.rotary = options.rotary;
    driver.protocol = options.protocol;
    if (!options.reels.empty()) {
        std::vector<int32_t> positions = options.reelPositions;
        // Makes the list match the reel count: missing positions become -1 and surplus ones are
        // dropped.
        positions.resize(options.reels.size(), -1);
        driver.reels.applyLayoutReels(kReelFitSys5, options.reels.data(),
                                      static_cast<int>(options.reels.size()), positions.data());
    }
    SetupLog log(w, options.print);
    if (options.tagLine)
        log.sayf("  z20 SYS5 tags: Sound Type(38) %d (%s) Coin Interface(161) %d Rotary(36) %d Protocol %d\n",
                 static_cast<int>(options.soundType), options.soundType ? "YM2413" : "SAA1099",
                 static_cast<int>(options.coinInterface), static_cast<int>(options.rotary),
                 static_cast<int>(options.protocol));
    // Cleared first so that configuring the same driver again does not append to the old speech
    // data. The images are joined in list order, which therefore fixes their addresses.
    driver.updRom.clear();
    for (const auto& image : options.speechRoms)
        driver.updRom.insert(driver.updRom.end(), image.begin(), image.end());
    log.sayf("  sound: uPD7759 speech ROM %u bytes from %d file(s)\n",
             static_cast<unsigned>(driver.updRom.size()), static_cast<int>(options.speechRoms.size()));
    // Both streams are prepared whichever sound type is chosen.
    for (Z20CoreStream* stream : {&driver.ymStream, &driver.saaStream}) {
        stream->core.init(options.outputRate, TSYS5::kClock);
        stream->pos = 0;
    }

    w.run.clockRate = TSYS5::kClock;
    w.run.step = [d] { d->step(); };
    w.displays.lamps = &driver.lamps;
    w.displays.lampCount = TSYS5::kLampCount;
    w.displays.alphaChar = [d](int position) -> int {
        // Out-of-range cells answer -1 instead of indexing past the array.
        if (position < 0 || position >= Z20AstraAlpha::kCells)
            return -1;
        return d->alpha.shown[static_cast<size_t>(position)];
    };
    w.displays.alphaBrightness = [d] { return static_cast<int>(d->alpha.brightness); };
    w.displays.ledDigits = driver.leds.segs.data();
    w.displays.lampRoute = [d](int lamp, int& reel, int& row) { return d->reelLampCell(lamp, reel, row); };
    w.outputs.bytes = reinterpret_cast<const uint8_t*>(&driver.meter);
    w.outputs.triacPort = &driver.triac.value;
    w.sound.fill = [d](int16_t* out, int count) { d->renderSound(out, count); };
    // Points at the live RAM, not a copy, so whatever is loaded through it lands directly in the
    // board's memory.
    w.persistence.nvram = driver.board.ram.data();
    w.persistence.nvramLength = static_cast<int32_t>(driver.board.ram.size());
    return w;
}
