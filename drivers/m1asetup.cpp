// Building an M1A machine the way the game loader does, so that tests and benchmarks build whole
// machines without a game folder.
#include <algorithm>
#include <cstdio>

#include "base/files.h"
#include "drivers/powerfail.h"
#include "drivers/tm1a.h"
#include "sound/core/soundmanager.h"

namespace {

// Sound ROMs beyond four 128 KiB banks are never addressed.
constexpr uint64_t kSoundCap = 0x80000;

// Reads at most 512 KiB of each file, in the order given. A file that cannot be opened is skipped
// without a message, so the images after it move up one place in the list.
std::vector<std::vector<uint8_t>> readSound(const std::vector<std::string>& files)
{
    std::vector<std::vector<uint8_t>> images;
    for (const std::string& path : files) {
        vorn::RegularFile f = vorn::openRegularFile(path);
        if (!f.ok())
            continue;
        // The buffer is sized before reading, so a 1 MiB file yields only its first 0x80000 bytes.
        std::vector<uint8_t> data(static_cast<size_t>(std::min(f.size, kSoundCap)));
        const size_t n = data.empty() ? 0 : std::fread(data.data(), 1, data.size(), f.file);
        // Cutting to the count really read keeps a short read from leaving zero bytes at the end
        // of the image. An empty file still adds an empty image.
        data.resize(n);
        std::fclose(f.file);
        images.push_back(std::move(data));
    }
    return images;
}

} // namespace

// Loads the programs and sound into the driver first, then fills the wiring with raw pointers and
// callbacks into that same driver. The driver must therefore outlive the returned wiring and must
// not be moved while the wiring is in use.
BoardWiring configureM1A(TM1A& driver, const M1AOptions& options)
{
    BoardWiring w;
    w.run.clockRate = M1A::kClock;
    w.persistence.nvramLength = M1A::kRamSize;
    w.displays.lampCount = 519;
    // Prints the line with its newline, then stores it without. The empty string is dropped
    // because loadSound returns one when there are no sound files.
    auto say = [&](std::string line) {
        if (line.empty())
            return;
        if (options.print)
            std::fputs(line.c_str(), stderr);
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        w.messages.push_back(std::move(line));
    };
    // The callbacks below run after this function has returned, so they copy this pointer.
    TM1A* d = &driver;
    M1A& b = driver.board;

    // 1. The dot-matrix program.
    driver.dotRoms = options.dotRoms;
    // Images already in memory win over the list of ROM files.
    if (!options.dotRomImages.empty())
        driver.loadDotImages(options.dotRomImages);
    else
        driver.loadDotRom();
    if (driver.dot.codeBytes == 0)
        say("  dot matrix: no DOTROM, the main board runs alone\n");

    // 3. Effects, settings and the datapak protocol: board settings, not process globals.
    b.attachEffects(options.effects);
    // An unset matrix leaves the board's own one in place.
    if (options.switchMatrix)
        b.matrix = options.switchMatrix;
    b.stakeKey = options.stakeKey;
    b.jackpotKey = options.jackpotKey;
    b.pctKey = options.percentageKey;
    b.hopperFit = options.hopperFit;
    b.protocol = options.protocol;

    // 6. Reels.
    b.z20reels.optoFreeze = options.optoFreeze;
    driver.configureReels(options.reels, options.savedReelPositions);

    // 7. The three sample streams.
    for (Z20CoreStream* s : {&b.ayStream, &b.ymStream, &b.okiStream}) {
        s->core.init(options.outputRate, M1A::kClock);
        s->core.smVol = options.soundManager;
    }

    // 8. Sound ROM: NEC mode or the MSM6376.
    std::vector<std::vector<uint8_t>> sound = options.soundRomImages;
    // Named files replace the in-memory images even if none of them can be opened; the machine
    // then has no sampled sound.
    if (!options.soundRoms.empty())
        sound = readSound(options.soundRoms);
    say(b.loadSound(sound));

    w.outputs.bytes = reinterpret_cast<const uint8_t*>(&b.meter);
    w.outputs.triacPort = &b.triac.value;
    w.persistence.nvram = b.memory.data();
    w.displays.lamps = &b.lamps;
    w.displays.ledDigits = b.led.segs.data();
    w.displays.alphaChar = [d](int position) -> int {
        // The position is checked while still signed, so a negative one gives -1 and never becomes
        // a huge index.
        if (position < 0 || position >= Z20AstraAlpha::kCells)
            return -1;
        return d->board.alpha.shown[static_cast<size_t>(position)];
    };
    // Without a dot-matrix program the callback stays unset, the same test that produced the
    // message above.
    if (driver.dot.codeBytes)
        w.displays.dotMatrix = [d](uint8_t* frame) { return d->dot.frameHook(frame); };
    w.displays.lampRoute = [d](int lamp, int& reel, int& row) { return d->reelLampCell(lamp, reel, row); };
    // Ten reels can be asked for, 0 to 9; any other number reads as position 0.
    w.reels.position = [d](int reel) {
        return reel >= 0 && reel < 10 ? d->board.z20reels.r[static_cast<size_t>(reel)].pos : 0;
    };
    w.run.step = [d] { return d->stepMachine(); };
    // The power-fail run gets two actions on this driver: holding the VMM, and stepping the whole
    // machine.
    w.persistence.powerDown = [d] {
        return runPowerFail(
            *d, M1A::kClock, [d] { d->board.holdVmm(); }, [d] { d->stepMachine(); });
    };
    w.sound.fill = [d](int16_t* out, int count) { return d->board.mixSound(out, count); };
    w.status.debug = [d] { return d->statusLine(); };
    return w;
}
