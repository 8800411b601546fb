/*
 * Runs a 68340 machine: the board object supplies the processor's port, DMA and reset callbacks,
 * while the driver owns the devices and their clocks. run() and frameStep() call board.execute(),
 * which depending on the run state calls the driver's step(); that executes the processor and
 * hands the cycles to clockDevices(). For sound, playNibble() decodes dacData and requests the
 * next byte by DMA, endSoundFrame() turns the levels into samples and pullSamples() delivers them.
 * setSampleRate() has to come before frameStep(), or no samples are produced.
 */
#include "drivers/tsysa1.h"

#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "base/files.h"
#include "drivers/firstgenrun.h"
#include "sound/core/sample.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

const vorn::DiagSwitch kSysa1Log("SYSA1_LOG", vorn::EnvMeaning::Set);

// Processor cycles for each ADPCM nibble, indexed by the low two bits of sndRate; each entry is
// half the one before, rounded down.
constexpr std::array<int32_t, 4> kSysa1NibblePeriods = {4166, 2083, 1041, 520};

// Opto windows by opto type; other types see 6-8.
struct Sysa1OptoWindow {
    int32_t type, start, end;
};
constexpr Sysa1OptoWindow kSysa1Optos[] = {{1, 4, 6},   {2, 1, 4}, {3, 0, 4},  {4, 6, 10}, {5, 0, 2},
                                           {6, 118, 2}, {7, 2, 4}, {8, 2, 14}, {9, 4, 8},  {10, 0, 7}};

} // namespace

// ---- the board -----------------------------------------------------------------------------------

SYSA1::SYSA1(TSYSA1* driver, const MachineGlobals& table) : MachineEnv(table), sys(driver)
{
    sim40.portCtx = this;
    sim40.portARead = &SYSA1::portAPins;
    sim40.portAWrite = &SYSA1::portAWrite;
    sim40.portBRead = &SYSA1::portBPins;
    sim40.portBWrite = &SYSA1::portBWrite;
}

uint32_t SYSA1::execute()
{
    TSYSA1& d = *sys;
    switch (d.state) {
    case firstgen::kRun: {
        const uint32_t cycles = d.step();
        // The test follows the step, so the machine halts with the instruction at the breakpoint
        // still to run. A read hit raised during the step keeps its own state and is not
        // overwritten.
        if (d.state != firstgen::kReadHit && m68k_cpu.pc == d.bp)
            d.state = firstgen::kHalt;
        return cycles;
    }
    case firstgen::kStepOne: {
        const uint32_t cycles = d.step();
        d.state = 10;
        return cycles;
    }
    default: return firstgen::heldStep68340(d);
    }
}

void SYSA1::onResetInstruction()
{
    TSYSA1& d = *sys;
    ++d.cpuResets;
    // The register block is stored backwards: the register at offset r sits at index 95 - r. This
    // reset leaves 2 in the register and the watchdog leaves 32, so the two causes differ.
    sim40.sim40[95 - 0x07] = 2;
    d.lamps.reset(true);
    d.leds.reset(true);
    d.alpha = Z20AstraAlpha{};
    d.dotAlpha.reset();
}

void SYSA1::dmaChannelStarted(int channel, uint32_t, uint32_t, uint32_t)
{
    TSYSA1& d = *sys;
    // A start for a channel that is already running is ignored; otherwise it would reset the
    // decoder in the middle of a sound.
    if (channel < 0 || channel > 1 || d.dmaRunning[static_cast<size_t>(channel)])
        return;
    d.dmaRunning[static_cast<size_t>(channel)] = 1;
    // The voice is fed by channel 1 (the module's block at 0x780); channel 2 is paced by the FPGA.
    if (channel != 1)
        return;
    d.sndPlaying = 1;
    d.sndNibble = 0;
    // The first byte is requested at once, and with sndAcc at zero it has a whole nibble period to
    // arrive before playNibble() needs it.
    d.dreq0 = 1;
    d.adpcm = TSYSA1::Adpcm{};
    d.sndAcc = 0;
    d.sndPeriod = kSysa1NibblePeriods[d.sndRate & 3];
}

// Asking consumes the request, so one raised line gives one transfer. The numbering is offset:
// channel 1 uses dreq0 and the other channel uses dreq1.
int SYSA1::dmaRequestPending(int channel)
{
    uint8_t& line = channel == 1 ? sys->dreq0 : sys->dreq1;
    const bool set = line != 0;
    line = 0;
    return set ? 1 : 0;
}

// Unlike dmaRequestPending() this leaves the line set. With no request waiting, it answers with
// the largest 32-bit count.
int SYSA1::dmaCyclesToRequest(int channel)
{
    return (channel == 1 ? sys->dreq0 : sys->dreq1) ? 0 : 0x7FFFFFFF;
}

void SYSA1::dmaChannelStopped(int channel)
{
    if (channel < 0 || channel > 1)
        return;
    sys->dmaRunning[static_cast<size_t>(channel)] = 0;
    if (channel == 1)
        sys->sndPlaying = 0;
}

// ---- the driver ----------------------------------------------------------------------------------

TSYSA1::TSYSA1(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList,
               const MachineGlobals& table)
    : TSystem(fileStem, basePath, romList), MachineEnv(table), board(this, table)
{
    alpha.charMask = 63;
    alpha.cursor = 15;
    alpha.digits = 16;
    alpha.recTimer = -1;
    // The cfg values are the copies hard_reset() restores the working ones from. Both hoppers
    // point at this driver's one random seed, so they share its sequence and the driver must stay
    // at a fixed address.
    for (size_t i = 0; i < hopper.size(); ++i) {
        Z20HopperB& h = hopper[i];
        h.onTicks = h.cfgOn = 25;
        h.gapTicks = h.cfgGap = 200;
        h.startTicks = h.cfgStart = 125;
        h.edgeTicks = h.cfgEdge = 1;
        h.spare[0] = 350;
        h.spare[1] = 1000;
        h.number = static_cast<int32_t>(i);
        h.seed = &rng.seed;
    }
    i2c.addrMask = 511;
    i2c.zidMask = 0xFE;
    datapak.timeout = kDatapakGap;
    board_type = 0;
    TSystem::statusHooks = MachineEnv::statusHooks();
    meterBank.hooks = MachineEnv::statusHooks();
    sec.hooks = MachineEnv::statusHooks();
    sec.counters = secCounters();
    sec.texts = reinterpret_cast<uint8_t*>(secStrings());
    board.serial.swMatrix = switchMatrix();
    board.sim40.cpu_hz = kClock;
    board.serial.baudTiming = true;
    board.serial.cpuHzPtr = &board.sim40.cpu_hz;
    // The hooks take no captures, so the driver travels in the context pointer. The first hook
    // feeds the machine link and the second the datapak.
    board.serial.txHook = [](void* ctx, uint8_t byte) { static_cast<TSYSA1*>(ctx)->linkByteOut(byte); };
    board.serial.txHookCtx = this;
    board.serial.txHookB = [](void* ctx, uint8_t byte) { static_cast<TSYSA1*>(ctx)->datapakByte(byte); };
    board.serial.txHookCtxB = this;
    currentDriver() = this;
    Suspended = false;
}

void TSYSA1::run()
{
    int64_t sum = 0;
    while (!Terminated) {
        sum += board.execute();
        // The total is cleared and not reduced by the budget, so any excess cycles are dropped at
        // each pause.
        if (sum > cycleBudget()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sum = 0;
        }
    }
}

int TSYSA1::disassemble(uint32_t address, char* text, int size)
{
    std::string line;
    const uint32_t n = board.disassemble(address, line);
    if (text && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", line.c_str());
    return static_cast<int>(n);
}

void TSYSA1::configureReels(const ReelSetup* table, int count, const int32_t* positions)
{
    // The mask is rebuilt on each call: with reels 0 and 2 present it ends as 5 and fitted as 2.
    // Slots that are skipped keep their old settings but lose their mask bit.
    reels.fittedMask = 0;
    reels.fitted = 0;
    for (int i = 0; i < std::min(count, Z20Reels::kReels); ++i) {
        const ReelSetup& e = table[i];
        if (!e.present || e.steps <= 0)
            continue;
        ++reels.fitted;
        reels.fittedMask |= 1u << i;
        Z20Reels::Reel& r = reels.r[static_cast<size_t>(i)];
        r.optoType = e.optoType;
        r.steps = e.steps;
        r.stops = e.stops;
        if (e.f20 >= 0)
            r.f20 = e.f20;
        r.invert = e.invert ? 1 : 0;
        r.f88 = e.f88;
        r.kind = e.kind;
        r.offset = e.kind == 3 ? 0 : -1;
        r.optoStart = 6;
        r.optoEnd = 8;
        for (const Sysa1OptoWindow& w : kSysa1Optos) {
            if (w.type == e.optoType) {
                r.optoStart = w.start;
                r.optoEnd = w.end;
            }
        }
        if (positions && positions[i] >= 0) {
            const int32_t p = positions[i];
            r.pos = p;
            r.phase = p & 7;
            // The second modulo brings a negative remainder back into 0 to steps - 1. With 96
            // steps and offset -1, position 10 gives 85, and position 200 gives -9 and then 87.
            r.dispPos = ((2 * r.steps + r.offset - p) % r.steps + r.steps) % r.steps;
        }
        if (!reels.optoFreeze)
            reels.updateOpto(r, i);
    }
}

// A single file is copied straight in. With several, the file's index picks the even or odd
// addresses, its even bytes fill the lower half and its odd bytes the upper. For two 4-byte files,
// the first file's bytes 0-3 go to 0, 4, 2 and 6, and the second's to 1, 5, 3 and 7. Returns one
// past the highest address written.
uint32_t TSYSA1::loadRomFiles(const std::vector<std::string>& files)
{
    std::vector<uint8_t>& rom = board.rom;
    uint32_t top = 0;
    const bool single = files.size() == 1;
    int64_t half = -1;
    for (size_t n = 0; n < files.size(); ++n) {
        // A pair's first byte lands below 8 MB only for the first 8 MB of a file: no more is read.
        const uint64_t room = single ? SYSA1::kRomSize : SYSA1::kRomSize + 2;
        std::vector<uint8_t> bytes;
        uint64_t size = 0;
        std::string problem;
        if (!vorn::readFileHead(files[n], room, bytes, size, &problem)) {
            // A file that fails is recorded and skipped, but its index still counts, so its
            // partner stays on its own addresses.
            loadProblems.push_back("ROM file " + files[n] + " " + problem);
            continue;
        }
        if (single) {
            std::copy(bytes.begin(), bytes.end(), rom.begin());
            top = static_cast<uint32_t>(bytes.size());
            continue;
        }
        // The first file that can be read sets the distance between the halves. The cap keeps the
        // value from turning negative, which would look like unset.
        if (half < 0)
            half = static_cast<int64_t>(std::min<uint64_t>(size, INT64_MAX));
        const uint64_t p = n & 1;
        for (size_t k = 0; 2 * k < bytes.size(); ++k) {
            const uint64_t first = p + 2 * k, second = static_cast<uint64_t>(half) + p + 2 * k;
            if (first < SYSA1::kRomSize) {
                rom[first] = bytes[2 * k];
                top = std::max(top, static_cast<uint32_t>(first + 1));
            }
            // The last byte of a file of odd length has no partner, and anything beyond the ROM is
            // dropped.
            if (2 * k + 1 < bytes.size() && second < SYSA1::kRomSize) {
                rom[second] = bytes[2 * k + 1];
                top = std::max(top, static_cast<uint32_t>(second + 1));
            }
        }
    }
    return top;
}

void TSYSA1::load_intelhex()
{
    loadProblems.clear();
    if (ROMList)
        loadRomFiles(*ROMList);
    for (const std::string& problem : loadProblems)
        vorn::logError(problem);
}

void TSYSA1::hard_reset()
{
    SYSA1& b = board;
    // The processor board is reset first, because the port values below must replace whatever its
    // reset leaves there.
    b.reset();
    b.sim40.sim40[95 - 0x15] = 0xFF; // PPARA1
    b.sim40.sim40[95 - 0x1F] = 0xFF; // PPARB
    b.paOut = 0x00;
    b.paIn = 0xFB;
    b.pbLatch = 0x00;
    b.pbIn = 0x01;
    clearMeterPulses(meterBank);
    meter = 0;
    alpha = Z20AstraAlpha{};
    alpha.enabled = 1;
    dotAlpha.reset();
    datapak.replyLeft = 0;
    datapak.replyPos = 0;
    datapak.count = 0;
    datapak.timer = 0;
    datapak.idle = 1;
    for (Z20HopperB& h : hopper) {
        h.onTicks = h.cfgOn;
        h.gapTicks = h.cfgGap;
        h.startTicks = h.cfgStart;
        h.edgeTicks = h.cfgEdge;
        h.setMotor(false);
        h.timer = 0;
        h.phase = 0;
        h.coinsOut = 0;
    }
    // The device is rebuilt from its defaults but its memory contents survive. Both masks have to
    // be set again, since the fresh object does not carry the constructor's values.
    const auto mem = i2c.mem;
    i2c = Z20I2C{};
    i2c.mem = mem;
    i2c.addrMask = 511;
    i2c.zidMask = 0xFE;
    sec.counters = secCounters();
    sec.texts = reinterpret_cast<uint8_t*>(secStrings());
    sec.reset(0);
    lamps.reset(true);
    ++lampChanges;
    if (leds.changes != 0)
        ++ledChanges;
    leds.reset(true);
    if (Sample* s = sampleEngine())
        s->ymz.reset();
    adpcm = Adpcm{};
    mxBuf.fill(0);
    mxPos = 0;
    mxDirty = 0;
    mxW = mxR = 0;
    out4 = out5 = 0;
    dacData = 0;
    coinRoute.fill(0xFF);
    routedCoin = 0;
    xcrb = 0;
    sndRate = 3;
    sndNibble = 0;
    // Matches sndRate 3 in the period table; the two must be changed together.
    sndPeriod = 520;
    sndAcc = dma1Acc = 0;
    strobe = 0;
    ledNibble = 0;
    strobeIdx = -1;
    outLatch.fill(0);
    outDone.fill(0);
    xdr = 0xFF;
    pwm = 0x0F;
    sndPlaying = 0;
    hopAcc = 0;
    dmaRunning.fill(0);
    // Until this is cleared, step() would reset the machine again before each instruction.
    resetRequest = 0;
    idBit = (idMode == 1 && linkId < 3) ? 0 : 8;
}

void TSYSA1::rampVolume(uint32_t cycles)
{
    const timer_module& t = board.timer;
    const uint16_t cr = t.reg(1, timer_module::kCr);
    if ((cr & 0x8A00) == 0x8200) {
        const uint32_t c1 = t.reg(1, timer_module::kPrel1), c2 = t.reg(1, timer_module::kPrel2);
        // In this timer mode the target is the duty cycle on a scale of 255: c1 = 100 and c2 = 300
        // give 191. Two zero preloads give silence and avoid a division by zero.
        volTarget = (c1 + c2) ? static_cast<int32_t>(255 * c2 / (c1 + c2)) : 0;
    } else {
        volTarget = (cr & 3) == 2 ? 255 : 0;
    }
    if (volume == volTarget)
        return;
    // An expired timer is only armed here, so a new ramp waits a full period before its first step
    // of 5.
    if (volTimer <= 0) {
        volTimer = kVolumeCycles;
        return;
    }
    volTimer -= static_cast<int32_t>(cycles);
    if (volTimer > 0)
        return;
    const int32_t next = volume + (volTarget > volume ? 5 : -5);
    // The last step is cut short to land on the target: from 250 towards 252, the 255 it would
    // reach becomes 252.
    if ((volTarget > volume && next >= volTarget) || (volTarget < volume && next <= volTarget)) {
        volume = volTarget;
        return;
    }
    volume = next;
    volTimer += kVolumeCycles;
}

void TSYSA1::playNibble()
{
    // A byte is latched from dacData at its first nibble and played high nibble first. After the
    // second nibble dreq0 asks for the next byte, which has one nibble period to arrive.
    if (sndNibble == 0)
        sndByte = dacData;
    const int n = sndByte >> 4;
    adpcm.signal = static_cast<int16_t>(std::clamp(
        adpcm.signal + kOkiAdpcmTable[static_cast<size_t>(adpcm.step)][static_cast<size_t>(n)], -2048, 2048));
    adpcm.step = std::clamp(adpcm.step + kOkiAdpcmIndexShift[static_cast<size_t>(n & 7)], 0, 48);
    // Full volume multiplies by 15, so the largest signal, 2048, becomes 30720 and still fits 16
    // bits.
    const auto level = static_cast<int16_t>(adpcm.signal * volume * 15 / 255);
    if (level != dacLevel) {
        dacLevel = level;
        synth.update(sndFrameCycles, level);
        if (levelHook)
            levelHook(cycles64, level);
    }
    sndByte = static_cast<uint8_t>(sndByte << 4);
    sndNibble ^= 1;
    if (sndNibble == 0)
        dreq0 = 1;
}

// Advances the devices by one step's cycles. Accumulators keep their remainder, so periods hold on
// average although steps differ in length. Returns false when the watchdog fired, in which case
// the clocks further down are not advanced.
bool TSYSA1::clockDevices(uint32_t cycles)
{
    if (reelAcc <= 0)
        reelAcc += 5000;
    meterAcc += static_cast<int32_t>(cycles);
    if (meterAcc >= kMeterCycles) {
        meterAcc -= kMeterCycles;
        meterBank.tick();
    }
    rampVolume(cycles);
    if (hopAcc > kHopperCycles - 1) {
        hopAcc -= kHopperCycles;
        hopper[0].tick();
        hopper[1].tick();
    }
    if (board.sim40.swFired) {
        board.sim40.swFired = false;
        ++watchdogResets;
        board.sim40.sim40[95 - 0x07] = 32;
        // The reset is only requested here; step() carries it out before it next executes the
        // processor.
        resetRequest = 1;
        if (kSysa1Log.on())
            std::fprintf(stderr, "[A1] Watchdog Reset @ %08x\n", board.m68k_cpu.ppc);
        return false;
    }
    datapak.tick(static_cast<int32_t>(cycles));
    sndAcc += static_cast<int32_t>(cycles);
    dma1Acc += static_cast<int32_t>(cycles);
    tinAcc += static_cast<int32_t>(cycles);
    hopAcc += static_cast<int32_t>(cycles);
    reelAcc -= static_cast<int32_t>(cycles);
    if (alpha.recTimer > 0) {
        alpha.recTimer -= static_cast<int32_t>(cycles);
        if (alpha.recTimer <= 0)
            alpha.commit(true);
    }
    // The timer's external input gets one pulse for every 25 cycles: 60 cycles give 2 pulses and
    // leave 10 for later.
    if (tinAcc > 24) {
        board.timer.externalClock(1, static_cast<uint32_t>(tinAcc / 25));
        tinAcc %= 25;
    }
    if (sndAcc >= sndPeriod) {
        if (sndPlaying)
            playNibble();
        sndAcc -= sndPeriod;
    }
    // The request is raised again on every step for as long as the sound chip reports it pending.
    if (Sample* s = sampleEngine(); s && s->ymz.irqPending)
        board.sim40.raiseExternalInterrupt(kYmzLevel, kYmzVector);
    // The pace keeps running while bit 2 of xcrb is clear, so enabling it does not start a fresh
    // period.
    if (dma1Acc > 8384) {
        if (xcrb & 4)
            dreq1 = 1;
        dma1Acc -= 8385;
    }
    return true;
}

uint32_t TSYSA1::step()
{
    if (resetRequest)
        hard_reset();
    // The base class is named on purpose: plain board.execute() would come back into step() and
    // recurse without end.
    const uint32_t cycles = board.mc68340::execute();
    Total_cycles += cycles;
    cycles64 += cycles;
    clockDevices(cycles);
    return cycles;
}

void TSYSA1::setSampleRate(int32_t rate)
{
    if (rate <= 0)
        return;
    sndClock = static_cast<int32_t>(board.sim40.cpu_hz);
    sndBuf.clockRate = 0;
    sndBuf.bassFreq = 1;
    sndBuf.setSampleRate(rate, 250);
    sndBuf.clockRate = sndClock;
    sndBuf.frac = 0;
    // Output samples per clock in 16.16 fixed point, rounded: 44100 Hz on a 16 MHz clock gives
    // 181.
    sndBuf.factor = static_cast<int32_t>(static_cast<double>(rate) / sndClock * 65536.0 + 0.5);
    synth.buf = &sndBuf;
    synth.lastAmp = 0;
    synth.setVolumeUnit(1.0 / 131072.0);
    sndTicks = 0;
    sndFrameCycles = 0;
    sndTickLeft = sndClock / 100;
    // The queue starts with one frame of silence, 882 samples at 44100 Hz, so the reader has
    // something to take before the first frame is finished.
    sndOut.assign(static_cast<size_t>(2 * (rate / 100)), 0);
    sndRead = 0;
}

uint32_t TSYSA1::frameStep()
{
    const uint32_t cycles = board.execute();
    // The processor clock can change while running, so the scale is worked out anew. The remainder
    // is dropped because it was counted in units of the old clock.
    if (static_cast<int32_t>(board.sim40.cpu_hz) != sndClock && sndClock > 0) {
        sndClock = static_cast<int32_t>(board.sim40.cpu_hz);
        sndBuf.clockRate = sndClock;
        sndBuf.frac = 0;
        if (sndBuf.sampleRate > 0)
            sndBuf.factor =
                static_cast<int32_t>(static_cast<double>(sndBuf.sampleRate) / sndClock * 65536.0 + 0.5);
    }
    if (sndClock <= 0)
        return cycles;
    sndFrameCycles += static_cast<int32_t>(cycles);
    sndTickLeft -= static_cast<int32_t>(cycles);
    if (sndTickLeft <= 0) {
        // Cycles past the tick belong to the next frame: with -7 left, that frame starts at 7.
        // This applies only when a frame was closed; after the first of its two ticks the position
        // simply runs on.
        const int32_t overshoot = -sndTickLeft;
        sndTickLeft += sndClock / 100;
        endSoundFrame();
        if (sndTicks == 0)
            sndFrameCycles = overshoot;
    }
    return cycles;
}

void TSYSA1::endSoundFrame()
{
    if (++sndTicks != 2)
        return;
    const int32_t rate = sndBuf.sampleRate;
    const int32_t n = 2 * (rate / 100);
    if (sndBuf.buf.empty() || rate <= 0 || sndClock <= 0) {
        sndTicks = 0;
        sndFrameCycles = 0;
        return;
    }
    const uint64_t frameCycles = 2ull * static_cast<uint64_t>(sndClock / 100);
    // Works out the frame's length in 16.16 samples and carries the division's remainder in frac,
    // so rates that do not divide evenly do not drift.
    const uint64_t num = static_cast<uint64_t>(rate) * frameCycles * 65536u + sndBuf.frac;
    sndBuf.offset += static_cast<uint32_t>(num / static_cast<uint64_t>(sndClock));
    sndBuf.frac = static_cast<uint32_t>(num % static_cast<uint64_t>(sndClock));
    std::vector<int16_t> chunk(static_cast<size_t>(n), 0);
    const int32_t got = sndBuf.readSamples(chunk.data(), n);
    // A short read is padded with its last sample, or with the previous frame's if nothing came,
    // so the level does not jump to zero.
    const int16_t fill = got > 0 ? chunk[static_cast<size_t>(got - 1)] : sndLastSynth;
    for (int32_t i = std::max(got, 0); i < n; ++i)
        chunk[static_cast<size_t>(i)] = fill;
    sndLastSynth = fill;
    if (sndBuf.samplesAvailable() > 0)
        sndBuf.removeSamples(sndBuf.samplesAvailable());
    sndOut.insert(sndOut.end(), chunk.begin(), chunk.end());
    const uint64_t keep = 3u * static_cast<uint64_t>(n);
    // At most three frames stay unread. When the reader falls behind, the oldest samples are
    // skipped so the delay cannot grow.
    if (sndOut.size() - sndRead > keep)
        sndRead = sndOut.size() - keep;
    // Samples already read are erased only after 64 frames' worth, which keeps the costly move of
    // the vector rare.
    if (sndRead > 64u * static_cast<uint64_t>(n)) {
        sndOut.erase(sndOut.begin(), sndOut.begin() + static_cast<std::ptrdiff_t>(sndRead));
        sndRead = 0;
    }
    sndTicks = 0;
    sndFrameCycles = 0;
}

void TSYSA1::pullSamples(int16_t* dest, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        // When the queue runs dry the last sample is repeated, so dest is filled completely and
        // the output holds its level.
        if (sndRead < sndOut.size())
            sndLast16 = sndOut[static_cast<size_t>(sndRead++)];
        dest[i] = sndLast16;
    }
}

int TSYSA1::linkByteOut(uint8_t byte)
{
    if (linkId == 0)
        return 0;
    // Bytes count as sent once the machine has a link number, even if no hook is there to carry
    // them.
    ++linkSent;
    if (!linkHook)
        return 0;
    return linkHook(linkId + 10, byte, board.serial.baudRateA(0));
}

bool TSYSA1::linkByteIn(uint8_t byte, int baud)
{
    // A sender at another speed is refused and counted. A byte the receiver cannot queue also
    // returns false but changes neither counter.
    if (baud != board.serial.baudRateA(1)) {
        ++linkRefused;
        return false;
    }
    if (!board.serial.queueReceiveA(byte))
        return false;
    ++linkTaken;
    return true;
}

void TSYSA1::datapakByte(uint8_t byte)
{
    datapak.receiveByte(byte, static_cast<int32_t>(Total_cycles));
}
