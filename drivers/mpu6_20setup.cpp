// configureMpu6_20: the MPU6 machine as the loader builds it, for the loader, the tests and the
// benchmarks alike.
#include "drivers/tmpu6_20.h"

#include "base/diagswitch.h"

#include <vector>

// Sets up the MPU6 board from environment switches and the caller's options, then returns the
// callbacks and pointers through which the host runs it. Layout tags are read first, so that the
// environment can still override the note type. The callbacks keep the driver's address and look
// up board state when called, while lamps, digits and memory are handed over as plain pointers.
// The driver must therefore stay in place for as long as the wiring is used.
BoardWiring configureMpu6_20(TMPU6_20& driver, const Mpu6Options& options)
{
    BoardWiring w;
    MPU6_20& b = driver.board;
    TMPU6_20* d = &driver;
    w.run.clockRate = TMPU6_20::kClock;
    b.noBlocks = vorn::environmentSet("MPU6_NOBLOCKS");
    b.noFastWait = vorn::environmentSet("MPU6_NOFASTWAIT");
    b.noIdleSkip = vorn::environmentSet("MPU6_NOIDLESKIP");
    // Inverted against its neighbours: the cache model is on unless the variable is set.
    b.cacheModel = !vorn::environmentSet("TAMB_MPU6_NOCACHE");
    b.zidClock = vorn::environmentSet("TAMB_MPU6_DEVCLOCK");
    b.fastWaitCheck = vorn::environmentSet("MPU6_FWCHECK");
    b.fastWaitLog = vorn::environmentSet("MPU6_FWLOG");
    driver.noQuiet = vorn::environmentSet("MPU6_NOQUIET");

    b.protocol = options.protocol;
    if (options.tag) {
        auto tag = options.tag;
        // These helpers hold options by reference, which is fine because they are used during this
        // call and are not stored. Missing lookups count as "no such tag" or 0.
        auto has = [&options](int t) { return options.hasTag && options.hasTag(t); };
        auto hasArray = [&options](int t) { return options.hasArrayTag && options.hasArrayTag(t); };
        auto element = [&options](int t, int i) { return options.arrayTag ? options.arrayTag(t, i, 0) : 0; };
        b.tag51 = tag(51, 0);
        b.tag72 = tag(72, 0);
        b.desBits = tag(95, 0);
        // The reel units' jumpers: tags 39, 80, 79, 78 and 81 in the order they read them.
        b.jumpers = {element(39, 0), element(39, 1), element(80, 0), element(80, 1), tag(79, 0),
                     element(78, 0), element(78, 1), element(81, 0), element(81, 1)};
        b.coinTable = tag(93, 0);
        // The single tag counts from zero and the board from one, so tag value 0 gives type 1.
        // Without the tag the board keeps its own setting.
        if (has(94))
            b.hopperType[0] = tag(94, 0) + 1;
        if (has(97))
            b.hopperType[1] = tag(97, 0) + 1;
        // The array form comes later and so wins over tags 94 and 97; its values are stored
        // without the added one.
        if (hasArray(144)) {
            b.hopperType[0] = element(144, 0);
            b.hopperType[1] = element(144, 1);
        }
        if (hasArray(145)) {
            b.coinType = element(145, 0);
            b.noteType = element(145, 1);
        }
        b.noteTable = tag(98, 0);
    }
    // Read after the tags so that it overrides tag 145. Text that is not a number gives 0.
    if (const auto text = vorn::environmentText("MPU6_NOTETYPE"); text && !text->empty())
        b.noteType = std::atoi(text->c_str());
    b.reelBounce = options.reelBounce ? 1 : 0;
    b.fx = options.effects;
    if (options.sound)
        b.sound = options.sound;
    const int64_t start = options.clockStart;
    // Time comes from emulated cycles, not the host's clock, so a run with the same start sees the
    // same times.
    b.clockSource = [d, start] { return start + static_cast<int64_t>(d->board.cycles64 / MPU6_20::kClock); };

    w.run.step = [d] { d->step(); };
    w.run.batch = [d](uint32_t startTotal, int32_t cycles, int32_t& steps) {
        if (cycles <= 0)
            return;
        // Plain stepping, one instruction call at a time. The step cap ends the batch even if
        // cycles are left, and it includes steps the caller had already counted.
        if (d->noQuiet) {
            while (static_cast<int32_t>(d->Total_cycles - startTotal) < cycles && steps < 3999999) {
                d->step();
                ++steps;
            }
            return;
        }
        d->board.runBatch(startTotal, static_cast<uint32_t>(cycles), steps, d->Total_cycles);
    };
    w.run.sliceStart = [d](int32_t cycles) {
        // An absolute point on the 64-bit cycle counter; a negative slice counts as empty.
        d->board.sliceEnd = d->board.cycles64 + static_cast<uint64_t>(cycles > 0 ? cycles : 0);
    };
    w.displays.lamps = &b.lamps;
    w.displays.lampCount = MPU6_20::kLampCount;
    w.displays.ledDigits = b.led.segs.data();
    w.displays.ledOn = b.led.segOn.data();
    w.displays.ledValue = b.led.segLev.data();
    w.displays.alphaChar = [d](int position) -> int {
        if (position < 0 || position >= Z20AstraAlpha::kCells)
            return -1;
        return d->board.bus.display[0].chars[static_cast<size_t>(position)] & 0x3F;
    };
    w.displays.alphaBrightness = [d] { return static_cast<int>(d->board.bus.display[0].brightness); };
    w.displays.lampRoute = [](int lamp, int& reel, int& row) {
        return MPU6_20::inputToNodeButton(lamp, reel, row);
    };
    w.reels.position = [d](int n) {
        return n >= 0 && n < Z20Reels::kReels ? d->board.reels.r[static_cast<size_t>(n)].pos : 0;
    };
    w.reels.steps = [d](int n) {
        // The range test comes first, so the shift is by a valid reel number. With a mask of 5,
        // reels 0 and 2 are fitted and reel 1 reports 0 steps.
        return n >= 0 && n < Z20Reels::kReels && (d->board.reels.fittedMask >> n & 1u)
                   ? d->board.reels.r[static_cast<size_t>(n)].steps
                   : 0;
    };
    w.reels.drawPosition = [d](int n) {
        return n >= 0 && n < Z20Reels::kReels && (d->board.reels.fittedMask >> n & 1u)
                   ? d->board.reels.r[static_cast<size_t>(n)].dispPos
                   : -1;
    };
    w.reels.device = [d]() -> Z20Reels* { return &d->board.reels; };
    w.inputs.keyLatch = &b.door;
    w.inputs.coinInsert = [d](int coin) {
        // Entry 0 means the acceptor's table has no place for this coin, so it is refused without
        // reaching the board.
        const int entry = acceptorCoinOf(d->board.coin->coinTable(), coin);
        return entry != 0 && d->board.insertCoin(entry);
    };
    w.inputs.noteValidator = [d](int note) { d->board.insertNote(note); };
    // The game's own mix from the SSI. The snooping path's tunes play on the machine's engine,
    // which the host mixes itself.
    if (b.dacOn) {
        // The scratch buffer belongs to the callback and keeps its storage between calls, hence
        // mutable. It is zeroed each time, and the result is added to what out already holds.
        // Whether there is a mix at all is settled once, when the wiring is built.
        w.sound.mix = [d, mix = std::vector<int32_t>()](float* out, int count, int rate) mutable {
            if (count <= 0 || !out)
                return;
            mix.assign(static_cast<size_t>(count), 0);
            d->board.ssiPull(mix.data(), count, rate);
            for (int i = 0; i < count; ++i)
                out[i] += static_cast<float>(mix[static_cast<size_t>(i)]);
        };
    }
    w.persistence.nvram = b.ram();
    w.persistence.nvramLength = static_cast<int32_t>(MPU6_20::kRamSize);
    // Seconds run since cycle 0, without the clock's starting time.
    w.persistence.machineSeconds = [d] { return static_cast<int64_t>(d->board.cycles64 / MPU6_20::kClock); };
    return w;
}
