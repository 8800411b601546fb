// Building a SCORPION2 machine the way the game loader does, so that tests and benchmarks build
// whole machines without a game folder.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/files.h"
#include "drivers/bfm8bit.h"
#include "drivers/romcrc.h"
#include "drivers/setuplog.h"
#include "drivers/tscorpion2.h"
#include "drivers/tscorpion2v.h"
#include "sound/core/sample.h"
#include "sound/core/soundmanager.h"
#include "sound/core/z20ymz280b.h"

namespace {

// Sound ROMs beyond four 128 KiB speech banks are never addressed.
constexpr uint64_t kSoundCap = 0x80000;

} // namespace

// Builds either the plain machine or the one with a video board, depending on the driver's dynamic
// type. The returned callbacks and the LED level pointer refer to the driver itself, so it must
// outlive the wiring and stay at the same address.
BoardWiring configureScorpion2(TSCORPION2_20& driver, const Scorpion2Options& options)
{
    BoardWiring w = bfm8bit::boardWiring(driver);
    SetupLog log(w, options.print);
    TSCORPION2_20* d = &driver;
    // Null when the driver is not a TSCORPION2V. The result decides below whether video ROMs are
    // loaded and which step, reel position and frame callbacks are installed.
    auto* video = dynamic_cast<TSCORPION2V*>(d);

    driver.engine = options.engine;
    driver.protocol = options.protocol;
    if (options.switchMatrix)
        driver.matrix = options.switchMatrix;
    driver.dm01.matrix = driver.matrix;
    if (options.dips) {
        driver.dip1 = options.dips[0];
        driver.dip2 = options.dips[1];
    }
    // Stored one higher so that 0 is left to mean that no percentage was given: -1 gives 0, 0
    // gives 1 and 7 gives 8.
    driver.pctKey = options.percentage >= 0 ? static_cast<uint8_t>(options.percentage + 1) : 0;

    // Layout: the display board's handshake switch and the reels.
    driver.dm01.switchTag = options.layoutTag ? options.layoutTag(52, 255) : 255;
    // At most six reels are taken from the layout. An entry without a positive step count leaves
    // the driver's reel at that index as it was, and later entries keep their own index.
    for (size_t n = 0; n < options.reels.size() && n < 6; ++n) {
        const Scorpion2ReelSpec& s = options.reels[n];
        Z20Reels::Reel& r = driver.reels.r[n];
        if (s.steps <= 0)
            continue;
        r.steps = s.steps;
        r.stops = s.stops;
        r.optoType = s.optoType;
        r.invert = s.invert ? 1 : 0;
        configureReelType(TSCORPION2_20::kPlatform, r);
        // Called last, once the reel holds its new steps, stops and opto settings.
        driver.reels.updateOpto(r, static_cast<int>(n));
    }

    // The display board's program.
    std::vector<std::vector<uint8_t>> slave = options.slaveRomImages;
    // Unlike an added list, file names given here replace the images supplied in memory.
    if (!options.slaveRoms.empty())
        slave = readRomImages(options.slaveRoms, 0x10000);
    if (!slave.empty())
        driver.dm01.loadRomImages(slave);
    if (driver.dm01.loaded)
        log.sayf("  display board: SLAVEROM %zu file(s), handshake switch %d\n", slave.size(),
                 driver.dm01.switchTag == 255 ? 64 : driver.dm01.switchTag);

    // Speech and sample sound from the same files, sorted by name.
    std::vector<std::vector<uint8_t>> sound = options.soundRomImages;
    if (!options.soundRoms.empty()) {
        std::vector<std::string> sorted = options.soundRoms;
        // The sorted order fixes each file's place in the joined ROM below, whatever order the
        // options list them in.
        std::sort(sorted.begin(), sorted.end());
        sound = readRomImages(sorted, kSoundCap);
    }
    driver.updRom.clear();
    for (const auto& im : sound)
        driver.updRom.insert(driver.updRom.end(), im.begin(), im.end());
    driver.upd.chipHz_ = TSCORPION2_20::kUpdChipClock;
    driver.upd.cpuHz_ = TSCORPION2_20::kClock;
    if (!sound.empty()) {
        log.sayf("  sound: uPD7759 speech ROM %u bytes from %d file(s)\n",
                 static_cast<unsigned>(driver.updRom.size()), static_cast<int>(sound.size()));
        // The pointer is taken after the last insert, because a growing vector may move its
        // storage. For the same reason updRom must not be resized while the pointer is in use.
        driver.ymz().setRom(driver.updRom.data(), driver.updRom.size());
    }

    // The video board.
    if (video) {
        std::vector<uint8_t> program, graphics;
        if (!options.vidRomImages.empty()) {
            // The first image is the program; the later ones are joined in order as graphics.
            for (size_t i = 0; i < options.vidRomImages.size(); ++i) {
                const auto& im = options.vidRomImages[i];
                (i == 0 ? program : graphics)
                    .insert(i == 0 ? program.end() : graphics.end(), im.begin(), im.end());
            }
        } else {
            bool first = true;
            for (const std::string& path : options.vidRoms) {
                std::vector<uint8_t> data;
                uint64_t size = 0;
                // Only the board's spaces are read: a larger file costs no more than they hold.
                if (!readRomFile(path, first ? ADDER2_CPU::kRomSize : ADDER2_CPU::kTileSize, data, &size)) {
                    log.sayf("  ADDER2: %s not found\n", vorn::printable(path).c_str());
                    continue;
                }
                // The size is capped for the 32-bit format: 4 GiB or more is printed as 4294967295
                // instead of wrapping round to a small number.
                log.sayf("  ADDER2: %s, %u bytes\n", vorn::printable(path).c_str(),
                         static_cast<unsigned>(std::min<uint64_t>(size, UINT32_MAX)));
                if (first)
                    program = std::move(data);
                else if (graphics.size() < ADDER2_CPU::kTileSize)
                    graphics.insert(graphics.end(), data.begin(), data.end());
                first = false;
            }
        }
        video->adder.load(program, graphics);
        video->applyVariant(options.variant);
        // Names the game's own variant only.
        log.sayf("  ADDER2: set \"%s\": hopper %d, held switches %02X %02X %02X\n",
                 vorn::printable(options.variant).c_str(), video->hasHopper ? 1 : 0, video->forced[3],
                 video->forced[5], video->forced[6]);
    }

    // The FM stream.
    driver.ymStream.core.init(options.outputRate, TSCORPION2_20::kClock);
    driver.ymStream.core.smVol = options.soundManager;

    bfm8bit::wireScorpionReelsAndLeds(w, driver);
    w.displays.ledValue = driver.leds.segLev.data();
    // The loaded flag is tested on each call, so the callback can be installed before it is known
    // whether a program is present; without one it returns false.
    w.displays.dotMatrix = [d](uint8_t* frame) { return d->dm01.loaded && d->dm01.nextFrame(frame); };
    // Both chips are rendered to integers in a shared scratch buffer and then added to out, so
    // sound already there is kept. The samples are not scaled: 1200 in the mix adds 1200.0. The
    // buffer only grows, which avoids an allocation on calls no larger than an earlier one.
    w.sound.mix = [d](float* out, int count, int) {
        if (count <= 0)
            return;
        std::vector<int32_t>& mix = d->mixScratch;
        if (mix.size() < static_cast<size_t>(count))
            mix.resize(static_cast<size_t>(count));
        // The scratch buffer still holds the previous call's samples, so the part in use is zeroed
        // first.
        std::fill_n(mix.begin(), count, 0);
        d->ymStream.mixInto(mix.data(), count, d->cycles64);
        d->upd.stream.render(mix.data(), count, d->cycles64);
        for (int i = 0; i < count; ++i)
            out[i] += static_cast<float>(mix[static_cast<size_t>(i)]);
    };
    if (video) {
        // Assigned after wireScorpionReelsAndLeds(), so that this is the callback that stands:
        // with a video board every reel reports position 0.
        w.reels.position = [](int) { return 0; };
        w.run.step = [video] { video->stepAll(); };
        w.displays.videoFrame = [video](int& width, int& height) {
            width = ADDER2_CPU::kWidth;
            height = ADDER2_CPU::kHeight;
            return video->adder.picture();
        };
    } else {
        w.run.step = [d] { d->step(); };
    }
    // A callable that does nothing, so a reset through the wiring leaves the machine unchanged.
    w.run.reset = [] {};
    return w;
}
