// Building a SCORPION1 machine the way the game loader does, so that tests and benchmarks build
// whole machines without a game folder.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/files.h"
#include "drivers/bfm8bit.h"
#include "drivers/romcrc.h"
#include "drivers/setuplog.h"
#include "drivers/tscorpion1.h"
#include "sound/core/soundmanager.h"

namespace {

constexpr uint64_t kSoundCap = 0x80000;
constexpr uint8_t kUpdSignature[4] = {0x5A, 0xA5, 0x69, 0x55};

} // namespace

// Copies the options into the driver, fits the display board and the sound, and returns the
// callbacks that run the machine. The callbacks hold a plain pointer to the driver, so it must
// outlive the returned wiring and stay at the same address.
BoardWiring configureScorpion1(TSCORPION1_20& driver, const Scorpion1Options& options)
{
    BoardWiring w = bfm8bit::boardWiring(driver);
    SetupLog log(w, options.print);
    TSCORPION1_20* d = &driver;

    driver.protocol = options.protocol;
    driver.outRate = options.outputRate;
    if (options.switchMatrix)
        driver.matrix = options.switchMatrix;
    // Comes after the choice above, so the display board gets the same matrix as the driver,
    // whether that came from the options or was already there.
    driver.dm01.matrix = driver.matrix;
    driver.stakeKey = options.stakeKey;
    driver.jackpotKey = options.jackpotKey;
    driver.percentKey = options.percentKey;

    // Without a layout callback these three fields keep the values the driver already had. With
    // one, the second argument is the value passed as the default: 255 for the switch, 0 for the
    // others.
    if (options.layoutTag) {
        driver.dm01.switchTag = options.layoutTag(52, 255);
        driver.encryption = options.layoutTag(83, 0);
        driver.sampledSound = options.layoutTag(84, 0);
    }
    // A sense value is used as a bit shift and a matrix index: outside 0-254 it is no switch.
    for (size_t i = 0; i < driver.senseSw.size(); ++i) {
        // Positions past the end of the list count as 255. A list of 12, 300 therefore gives 12,
        // 255 and then 255 for the remaining entries.
        const int32_t v = i < options.senseList.size() ? options.senseList[i] : 255;
        driver.senseSw[i] = v >= 0 && v <= 254 ? v : 255;
    }
    bfm8bit::fitLayoutReels(driver.reels, kReelFitScorpion1, options.reels, options.reelPositions);
    log.sayf(
        "  z20 Scorpion 1 tags: EncryptionType(83) %d SampledSound(84) %d DM switch(52) %d Sense(99) %d %d "
        "%d Protocol %d\n",
        driver.encryption, driver.sampledSound, driver.dm01.switchTag, driver.senseSw[0], driver.senseSw[1],
        driver.senseSw[2], driver.protocol);

    std::vector<std::vector<uint8_t>> slave = options.slaveRomImages;
    // Files are added behind the images given in memory; they do not replace them.
    for (const std::string& path : options.slaveRoms) {
        std::vector<uint8_t> data;
        if (readRomFile(path, 0x10000, data))
            slave.push_back(std::move(data));
        else
            log.sayf("  display board: %s not found\n", vorn::printable(path).c_str());
    }
    if (!slave.empty())
        driver.dm01.loadRomImages(slave);
    // The display callback depends on the board's own loaded flag, not on the number of images, so
    // it stays unset when the images did not load. A switch tag of 255 is logged as switch 14.
    if (driver.dm01.loaded) {
        w.displays.dotMatrix = [d](uint8_t* frame) { return d->dm01.nextFrame(frame); };
        log.sayf("  display board: SLAVEROM %zu file(s), handshake switch %d\n", slave.size(),
                 driver.dm01.switchTag == 255 ? 14 : driver.dm01.switchTag);
    }

    // The sound choice: the uPD7759 when its ROM says so (unless wiring 1 wants the manager).
    std::vector<std::vector<uint8_t>> sound = options.soundRomImages;
    for (const std::string& path : options.soundRoms) {
        std::vector<uint8_t> data;
        if (readRomFile(path, kSoundCap, data))
            sound.push_back(std::move(data));
        else
            log.sayf("  sound: %s not found\n", vorn::printable(path).c_str());
    }
    // The four signature bytes sit at offsets 1-4, hence the minimum of five bytes: an image
    // starting 00 5A A5 69 55 matches. Only the first image is looked at, so the order of the
    // sound files matters.
    const bool signed7759 = !sound.empty() && sound.front().size() >= 5 &&
                            std::equal(kUpdSignature, kUpdSignature + 4, sound.front().begin() + 1);
    // Cleared before the choice, so that configuring a driver again neither appends to the earlier
    // speech data nor keeps it when the sound manager is used.
    driver.updRom.clear();
    if (signed7759 && driver.sampledSound != 1) {
        driver.useUpd = true;
        // The files form one continuous ROM in list order: after a first file of 0x20000 bytes,
        // the second starts at 0x20000.
        for (const auto& im : sound)
            driver.updRom.insert(driver.updRom.end(), im.begin(), im.end());
        driver.upd.chipHz_ = 640000;
        driver.upd.cpuHz_ = TSCORPION1_20::kClock;
        log.sayf("  sound: uPD7759 speech ROM %u bytes from %d file(s)\n",
                 static_cast<unsigned>(driver.updRom.size()), static_cast<int>(sound.size()));
    } else {
        driver.useUpd = false;
        driver.sm->loadSoundRomImages(sound, 0, 16000);
        driver.sm->master = 100;
        log.sayf("  sound: %d phrase(s) from %d file(s)\n", driver.sm->count, static_cast<int>(sound.size()));
    }
    driver.resetSound();

    driver.ayStream.core.init(driver.outRate, TSCORPION1_20::kClock);
    // A borrowed pointer: driver.sm keeps the ownership, so the manager must not be replaced while
    // the stream still uses it.
    driver.ayStream.core.smVol = driver.sm.get();

    bfm8bit::wireScorpionReelsAndLeds(w, driver);
    w.run.step = [d] { return d->step(); };
    w.sound.fill = [d](int16_t* out, int count) { d->renderSound(out, count); };
    // Formats the live machine at the time of the call. Time is printed as cycles divided by a
    // million, so 2,500,000 cycles appear as t=2.50s.
    w.status.debug = [d] {
        const auto& r = d->reels.r;
        return SetupLog::formatLine(
            "t=%.2fs PC=%04X bank=%d CC=%02X | irq=%u firq=%u wdog=%d/%u lock=%d | reels %d %d %d %d %d %d "
            "optos=%02X fitted=%d | snd=%d phrase=%u busy=%d upd=%d sm=%d | meters=%02X triac=%04X en=%02X "
            "vfd=%02X | dm push=%ld | muxdiff=%u | unmapped r/w=%u/%u",
            d->Total_cycles / 1e6, d->board.pc, d->bank, d->board.cc, d->irqTaken, d->firqTaken, d->watchdog,
            d->watchdogResets, d->lock, r[0].pos, r[1].pos, r[2].pos, r[3].pos, r[4].pos, r[5].pos,
            d->reels.optos, d->reels.fitted, d->sampledSound, d->sndWrites, d->sndBusy, d->useUpd ? 1 : 0,
            d->sm->count, d->meterBank.last & 0xFF, d->triacBank.value, d->triacEnable, d->vfdLatch,
            static_cast<long>(d->dm01.pushes), d->muxDiff, d->unmappedReads, d->unmappedWrites);
    };
    return w;
}
