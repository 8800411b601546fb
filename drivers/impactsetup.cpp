/*
 * Copies the options into an IMPACT board, fits its reels, and returns a BoardWiring through which
 * a host can run and observe the machine. The hooks capture references to the driver or its board,
 * and the lamp, digit, triac and RAM pointers lead straight into them. The driver must therefore
 * outlive the wiring and stay at the same address.
 */
#include "drivers/timpact.h"

#include "devices/reels.h"

#include <algorithm>

BoardWiring configureImpact(TIMPACT& driver, const ImpactOptions& options)
{
    IMPACT& b = driver.board;
    BoardWiring w;
    if (options.switchMatrix)
        b.matrix = options.switchMatrix;
    b.protocol = options.protocol;
    b.secFitted = options.secFitted ? 1 : 0;
    b.attachSoundEffects(options.effects);
    b.coinTimer = options.coinTimer;
    b.coinTag = options.coinTag;

    Z20ReelFit fit;
    fit.reels = 6;
    // Start positions are passed on when there are at least as many as reel records. A shorter
    // list becomes a null pointer, so a partial set is never read past its end.
    if (!options.reels.empty())
        b.z20reels.applyLayoutReels(
            fit, options.reels.data(), static_cast<int>(std::min<size_t>(options.reels.size(), 6)),
            options.reelPositions.size() >= options.reels.size() && !options.reels.empty()
                ? options.reelPositions.data()
                : nullptr);

    w.run.clockRate = TIMPACT::kClock;
    w.run.step = [&driver] { driver.step(); };
    w.run.batch = [&driver](uint32_t start, int32_t cycles, int32_t& steps) {
        // Subtracting as unsigned keeps the elapsed count right when the counter wraps: from
        // 0xFFFFFFF0 to 0x10 is 32 cycles. The last step may overrun the budget, and a nonzero
        // state ends the batch early.
        while (static_cast<int32_t>(driver.Total_cycles - start) < cycles && driver.state == 0) {
            driver.step();
            ++steps;
        }
    };
    w.run.reset = [&driver] { driver.hard_reset(); };

    w.displays.lamps = &b.z20lamps;
    w.displays.lampCount = IMPACT::kLampCount;
    w.displays.ledDigits = b.z20led.segs.data();
    w.displays.alphaChar = [&b](int position) {
        if (position < 0 || position >= Z20AstraAlpha::kCells)
            return -1;
        return static_cast<int>(b.z20alpha.shown[static_cast<size_t>(position)] & 0xFFFF);
    };
    w.displays.alphaBrightness = [&b] { return static_cast<int>(b.z20alpha.brightness); };
    w.displays.lampRoute = [&driver](int lamp, int& reel, int& row) {
        return driver.reelLampCell(lamp, reel, row);
    };

    w.outputs.triacPort = &b.triacValue;
    w.outputs.meterLines = [&b] { return static_cast<int32_t>(b.z20meters.last); };

    w.inputs.noteValidator = [&b](int note) { b.ssp.insertNote(note); };

    w.reels.device = [&b] { return &b.z20reels; };
    w.reels.position = [&b](int reel) {
        return reel >= 0 && reel < Z20Reels::kReels ? b.z20reels.r[static_cast<size_t>(reel)].pos : 0;
    };
    w.reels.drawPosition = [&b](int reel) {
        // An unfitted reel answers -1, because 0 is a real draw position.
        if (reel < 0 || reel >= 6 || !((b.z20reels.fittedMask >> reel) & 1))
            return -1;
        return b.z20reels.r[static_cast<size_t>(reel)].dispPos;
    };
    w.reels.steps = [&b](int reel) {
        if (reel < 0 || reel >= 6 || !((b.z20reels.fittedMask >> reel) & 1))
            return 0;
        return b.z20reels.r[static_cast<size_t>(reel)].steps;
    };

    w.persistence.nvram = b.ram.data();
    w.sound.fill = [&b](int16_t* out, int count) { b.fillSound(out, count); };

    w.persistence.nvramLength = static_cast<int32_t>(b.ram.size());
    return w;
}
