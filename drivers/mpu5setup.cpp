// configureMpu5: the MPU5 machine as the loader builds it, for the loader, the tests and the
// benchmarks alike.
#include "drivers/tmpu5.h"

#include "sound/core/sample.h"

// Copies the caller's options into the driver's board and returns the table of callbacks and
// pointers through which the host runs it. An option left unset keeps what the board already
// holds, apart from the protocol, which is always copied. The callbacks capture the driver's
// address and the displays point into its board, so the driver must outlive the wiring and must
// not move.
BoardWiring configureMpu5(TMPU5& driver, const Mpu5Options& options)
{
    BoardWiring w;
    MPU5& b = driver.board;
    TMPU5* d = &driver;
    w.run.clockRate = TMPU5::kClock;
    b.sim40.cpu_hz = TMPU5::kClock;
    if (options.sound)
        b.sound = options.sound;
    if (options.layoutTag) {
        b.z20Tag49 = options.layoutTag(49, 0);
        b.z20Tag72 = options.layoutTag(72, 0);
        b.linkId = options.layoutTag(117, 0);
    }
    b.z20Protocol = options.protocol;
    if (!options.gameFile.empty())
        driver.gameFile = options.gameFile;
    // A fortieth of the clock rate is 25 ms of machine time, counted in cycles.
    b.datapak.timeout = TMPU5::kClock / 40;
    // Without a datapak the program hears its own bytes: on channel A under protocol 2, on
    // channel B under protocol 1 (the loader gives channel A to the ccTalk set).
    for (int channel = 0; channel < 2; ++channel) {
        if (options.protocol == 2 - channel)
            b.duart.transmit[static_cast<size_t>(channel)] = [d, channel](uint8_t byte) {
                d->board.duart.queueByte(channel, byte);
            };
    }
    b.coinMech.matrix = b.switchMatrix();
    b.coinMech.period = TMPU5::kClock / 1000;

    w.run.step = [d] { d->step(); };
    w.run.batch = [d](uint32_t start, int32_t cycles, int32_t& steps) {
        // The signed difference stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 is 32
        // cycles. The last step may run past the budget.
        while (static_cast<int32_t>(d->Total_cycles - start) < cycles) {
            d->step();
            ++steps;
            // A nonzero state ends the batch early; the step that raised it is already counted.
            if (d->state != 0)
                break;
        }
    };
    w.displays.lamps = &b.z20lamps;
    w.displays.lampCount = MPU5::kLampCount;
    w.displays.ledDigits = b.z20led.segs.data();
    w.displays.ledOn = b.z20led.segOn.data();
    w.displays.ledValue = b.z20led.segLev.data();
    w.displays.alphaChar = [d](int position) -> int {
        if (position < 0 || position >= alpha::kCells)
            return -1;
        return d->board.display[0].chs[static_cast<size_t>(position)] & 0x7F;
    };
    w.displays.lampRoute = [d](int lamp, int& reel, int& row) { return d->reelLampCell(lamp, reel, row); };
    w.reels.position = [d](int n) {
        return n >= 0 && n < reels::kReels ? d->board.reel.pos[static_cast<size_t>(n)] : 0;
    };
    w.reels.steps = [](int n) { return n >= 0 && n < reels::kReels ? reels::kSteps : 0; };
    // An absent reel gives -1 here, since 0 is a real position.
    w.reels.drawPosition = [d](int n) {
        return n >= 0 && n < reels::kReels ? static_cast<int>(d->board.reel.reelpos[static_cast<size_t>(n)])
                                           : -1;
    };
    w.outputs.meterLines = [d] { return static_cast<int32_t>(d->board.z20asic.meters); };
    // Channel and parameter are ignored, and the data is cut to its low byte.
    w.link.receive = [d](int /*channel*/, int data, int /*param*/) {
        ++d->board.linkTaken;
        d->board.serial.queueReceiveB(static_cast<uint8_t>(data));
    };
    w.link.netId = [d] { return d->board.linkId; };
    w.persistence.machineSeconds = [d] { return d->board.machineSeconds; };
    w.persistence.nvram = b.ram.data();
    w.persistence.nvramLength = static_cast<int32_t>(b.ram.size());
    return w;
}
