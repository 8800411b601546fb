// configureSysa1: the ASTRASYSA1 machine as the loader builds it, for the loader, the tests and the
// benchmark alike.
#include "drivers/tsysa1.h"

#include <algorithm>

bool popDotAlphaRecord(TSYSA1& driver, int32_t& bright, uint8_t* cols96, bool& brightFlag, bool& dataFlag)
{
    Z20AstraDotAlpha& d = driver.dotAlpha;
    // Equal indices mean an empty ring, and the outputs are then left untouched. cols96 needs room
    // for all of r.cols, and the record is copied out before ringR frees its slot.
    if (d.ringR == d.ringW)
        return false;
    const Z20AstraDotAlpha::Record& r = d.ring[static_cast<size_t>(d.ringR)];
    bright = r.bright;
    std::copy(r.cols.begin(), r.cols.end(), cols96);
    brightFlag = r.fBright != 0;
    dataFlag = r.fData != 0;
    d.ringR = (d.ringR + 1) % Z20AstraDotAlpha::kRing;
    return true;
}

bool popLampFrame(TSYSA1& driver, uint8_t* frame48)
{
    // Takes the oldest frame that fpgaWrite8 queued on register 0x3C. The writer wraps mxW at 50,
    // so the size of mxRing must agree with that number for both indices to follow the same path.
    if (driver.mxR == driver.mxW)
        return false;
    const auto& f = driver.mxRing[static_cast<size_t>(driver.mxR)];
    std::copy(f.begin(), f.end(), frame48);
    driver.mxR = (driver.mxR + 1) % static_cast<int32_t>(driver.mxRing.size());
    return true;
}

BoardWiring configureSysa1(TSYSA1& driver, const Sysa1Options& options)
{
    BoardWiring w;
    // The lambdas below copy this pointer, so the driver must outlive the returned wiring.
    TSYSA1* d = &driver;
    SYSA1& b = driver.board;
    w.run.clockRate = TSYSA1::kClock;
    b.sim40.cpu_hz = TSYSA1::kClock;
    // Without layoutTag the driver keeps the settings it already has.
    if (options.layoutTag) {
        driver.fpgaVariant = options.layoutTag(124, 0);
        driver.muxLamps = options.layoutTag(125, 0);
        driver.hopperSense = options.layoutTag(126, 0);
        driver.idMode = options.layoutTag(127, 0);
        driver.reelOptoMode = options.layoutTag(153, 0);
        driver.linkId = options.layoutTag(117, 0);
        driver.secFitted = options.layoutTag(30, 0);
    }

    w.run.step = [d] { d->frameStep(); };
    w.run.batch = [d](uint32_t start, int32_t cycles, int32_t& steps) {
        // The unsigned difference stays right when Total_cycles wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 cycles. The last step may run past the budget, and a nonzero state ends the batch
        // after that step has been counted.
        while (static_cast<int32_t>(d->Total_cycles - start) < cycles) {
            d->frameStep();
            ++steps;
            if (d->state != 0)
                break;
        }
    };
    // The 68340 may change its own clock.
    w.run.clock = [d] { return static_cast<int32_t>(d->board.sim40.cpu_hz); };

    w.displays.lamps = &driver.lamps;
    w.displays.lampCount = 216;
    w.displays.ledDigits = driver.leds.segs.data();
    w.displays.ledOn = driver.leds.segOn.data();
    w.displays.ledValue = driver.leds.segLev.data();
    w.displays.alphaChar = [d](int position) -> int {
        // A position outside the display and a display that is switched off both give -1, so the
        // caller can tell them from character 0.
        if (position < 0 || position >= Z20AstraAlpha::kCells || !d->alpha.enabled)
            return -1;
        return d->alpha.shown[static_cast<size_t>(position)] & 0x3F;
    };
    w.displays.alphaBrightness = [d] { return static_cast<int>(d->alpha.brightness); };
    w.displays.astraMatrix = [d](uint8_t* frame) { return popLampFrame(*d, frame); };

    auto fitted = [d](int n) {
        // The range is checked first, so the mask is not shifted by a negative or oversized count.
        return n >= 0 && n < Z20Reels::kReels && (d->reels.fittedMask >> n & 1u) != 0;
    };
    // Unlike steps and drawPosition, this answers for an unfitted reel too, with its stored
    // position.
    w.reels.position = [d](int n) {
        return n >= 0 && n < Z20Reels::kReels ? d->reels.r[static_cast<size_t>(n)].pos : 0;
    };
    w.reels.steps = [d, fitted](int n) { return fitted(n) ? d->reels.r[static_cast<size_t>(n)].steps : 0; };
    w.reels.drawPosition = [d, fitted](int n) {
        return fitted(n) ? d->reels.r[static_cast<size_t>(n)].dispPos : -1;
    };
    w.reels.device = [d]() -> Z20Reels* { return &d->reels; };
    w.outputs.meterLines = [d] { return static_cast<int32_t>(d->meter); };

    w.sound.fill = [d](int16_t* out, int count) { d->pullSamples(out, count); };

    w.link.netId = [d] { return d->linkId; };
    w.link.receive = [d](int /*channel*/, int data, int param) {
        d->linkByteIn(static_cast<uint8_t>(data), param);
    };
    // The board's whole RAM is the saved memory, handed over as a pointer to the live bytes and
    // not as a copy.
    w.persistence.nvram = b.ram.data();
    w.persistence.nvramLength = static_cast<int32_t>(b.ram.size());
    return w;
}
