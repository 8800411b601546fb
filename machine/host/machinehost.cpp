/*
 * Runs one machine around a board driver and the callbacks its board supplies. attachBoard puts
 * both in place, and runSlice steps the driver and then advances the work timed in cycles by what
 * really ran: the deferred call, switch releases, ccTalk pairing, sound and boot help. The status
 * handlers turn meter pulses from the driver into money totals. Resets and the RAM file methods
 * act on the same driver and NVRAM, and do nothing when these are absent. forgetBoard must clear
 * whatever one game could leave behind for the next.
 */
#include "machine/host/machinehost.h"

#include "devices/barbus.h"

#include "base/platforms.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "base/buswatch.h"
#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "base/files.h"
#include "base/sampleplayer.h"
#include "base/snapshot/snapshotwriter.h"
#include "devices/cctalkset.h"
#include "devices/lamps.h"
#include "machine/host/sampleengine.h"
#include "sound/core/sample.h"

namespace {

constexpr std::array<int32_t, 62> kButtonParams = {
    8,  28, 11, 14,      13,  26, 31,  16, 56,      208,     176,     88,  248, 88, 248, 1,
    2,  4,  8,  16,      32,  64, 128, 32, 50,      44,      56,      38,  42,  62, 1,   2,
    3,  16, 50, 208,     146, 82, 242, 1,  2,       3,       4,       5,   6,   7,  8,   128,
    64, 32, 4,  1143071, 129, 2,  4,   1,  1065216, 1085704, 1192226, 204, 205, 206};
constexpr std::array<int32_t, 23> kCoinTable = {8,   12, 11,  14, 13, 26, 31, 16, 56, 208, 176, 88,
                                                248, 88, 248, 1,  2,  4,  8,  16, 32, 64,  128};

vorn::DiagSwitch awdsLog("MPU6_AWDSLOG", vorn::EnvMeaning::Set);

// Lets a countdown be reduced in 64 bits and brought back to 32. One that overshoots lands on
// exactly 0, the value the callers test for: 300 cycles left less 500 run gives 0, not -200.
int32_t clampCycles(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX));
}

} // namespace

DebuggerGate& debuggerGate()
{
    static DebuggerGate gate;
    return gate;
}

const std::array<const char*, MachineHost::kPlatforms> MachineHost::platformNames = vorn::kPlatformNames;

const std::array<uint8_t, MachineHost::kPlatforms> MachineHost::platformFlags = {
    0, 3, 3, 1, 3, 3, 3, 3, 0, 5, 3, 3, 3, 3, 3, 1, 3, 3, 3, 0, 3, 0, 3, 0,
    0, 1, 3, 3, 3, 0, 0, 3, 3, 0, 1, 0, 1, 3, 3, 3, 0, 0, 3, 0, 1, 0, 0, 1};

// ---- small records

bool Z20NoteIn::start(int mask)
{
    // One note at a time: while a countdown runs, the start is refused and nothing is changed, so
    // the caller has to offer the note again.
    if (countdown != 0 || row < 0 || row >= 16 || !matrix)
        return false;
    value = mask;
    // The bits stay set in the matrix row until noteTick counts down to clearAt and takes them out
    // again.
    matrix[row] |= static_cast<uint8_t>(mask);
    countdown = length;
    timer += period;
    return true;
}

void FrameCache::push(const uint8_t* data, size_t length)
{
    // A full queue loses its oldest frame, so a slow reader gets the recent ones.
    if (queue.size() >= kMaxQueued)
        queue.pop_front();
    queue.emplace_back(data, data + length);
}

bool FrameCache::take(uint8_t* out, size_t length)
{
    if (queue.empty())
        return false;
    std::vector<uint8_t> f = std::move(queue.front());
    queue.pop_front();
    // A frame of another length has already left the queue at this point, so it cannot block the
    // ones behind it; the output buffer stays untouched.
    if (f.size() != length)
        return false;
    std::memcpy(out, f.data(), length);
    return true;
}

void FrameCache::store(const uint8_t* data, size_t length)
{
    last.assign(data, data + length);
    // Bits gather here until clear is called or the length changes. Storing 0x01 and then 0x04
    // leaves 0x05 here, while last holds 0x04.
    if (any.size() != length)
        any.assign(length, 0);
    for (size_t i = 0; i < length; ++i)
        any[i] |= data[i];
}

void FrameCache::clear()
{
    queue.clear();
    last.clear();
    any.clear();
}

// ---- construction and attachment

MachineHost::MachineHost(const MachineGlobals& table, bool process)
    : globals(table), isProcess(process), buttonParam(kButtonParams), coinTable(kCoinTable)
{
    meterValues.back() = -1; // the VTP value is read from the settings on first use
    // The note input and the coin mech write straight into this matrix, so the globals must
    // outlive this object.
    hostNote.matrix = globals.matrix;
    hostMech.matrix = globals.matrix;
    hostMech.matrixSize = 32;
    audio.sampledFlag = globals.flags[0];
    audio.engine = sampleEngine();
}

Sample* MachineHost::sampleEngine() const
{
    return globals.sample ? globals.sample->engine() : nullptr;
}

MachineHost::~MachineHost()
{
    // Cleared only while it still names this machine's driver, since another machine sharing the
    // globals may have attached its own since.
    if (globals.attachedDriver && *globals.attachedDriver == driver_.get())
        *globals.attachedDriver = nullptr;
}

void MachineHost::noteTick(uint32_t took)
{
    // At most one count is taken per call, and the time overrun is carried on because the period
    // is added, not assigned. With period 80, timer 30 and 50 cycles taken, the timer goes to -20
    // and then to 60, so the next count comes 20 cycles sooner.
    hostNote.timer -= static_cast<int32_t>(took);
    if (hostNote.timer <= 0 && hostNote.countdown > 0) {
        --hostNote.countdown;
        // The note's bits go at clearAt, but start keeps refusing until the countdown itself
        // reaches 0. A clearAt above 0 therefore leaves a pause between two notes.
        if (hostNote.countdown == hostNote.clearAt && hostNote.row >= 0 && hostNote.row < 16)
            globals.matrix[hostNote.row] &= static_cast<uint8_t>(~hostNote.value);
        if (hostNote.countdown > 0)
            hostNote.timer += hostNote.period;
        else
            hostNote.timer = 0;
    }
}

std::unique_ptr<TSystem> MachineHost::attachBoard(std::unique_ptr<TSystem> driver, BoardWiring wiring)
{
    // The old driver is handed back alive, and the shared pointer is moved to the new one before
    // the caller can destroy it.
    std::unique_ptr<TSystem> previous = std::exchange(driver_, std::move(driver));
    // A driver that brings its own hooks keeps them; the others report to this machine's set.
    if (driver_ && !driver_->statusHooks)
        driver_->statusHooks = globals.statusHooks;
    *globals.attachedDriver = driver_.get();
    board = std::move(wiring);
    // A missing buffer or a negative length ends up as length 0, so the length alone never
    // promises memory that is not there.
    if (!board.persistence.nvram)
        board.persistence.nvramLength = 0;
    board.persistence.nvramLength = std::max(board.persistence.nvramLength, 0);
    // A board that names no clock rate runs on with the rate already set.
    if (board.run.clockRate > 0)
        cyclesPerSecond = board.run.clockRate;
    triacSeen = aux1Seen = aux2Seen = 0;
    // A word the front left before this board came is no touch of its own.
    touchSeen = analogWord;
    closed = false;
    audio.gameClosed = false;
    return previous;
}

void MachineHost::forgetBoard()
{
    // This drops the step callback too, so runSlice does nothing until another board is attached.
    // The driver itself stays.
    board = {};
    lampBrightness.fill(0);
    lampShown = LampShown{};
    // Changes the old board made that no frame took are not the new board's lamps.
    lampChanges.clear();
    lampChangesOverflow = false;
    for (auto& f : frames_)
        f.clear();
    for (auto& s : screens)
        s = VideoScreen{};
    analogInput = false;
    // A board narrows the keypad for its own game only.
    keypadMask = 255;
    doorInverted = false;
    displays = DisplaySources{};
    boot = BootAssistState{};
    // The coin mech goes back to idle and unconfigured, still pointed at this machine's switch
    // matrix; the next board configures it (or hands it to its board). The ccTalk set is the old
    // game's.
    Z20CoinMech fresh;
    fresh.matrix = hostMech.matrix;
    fresh.matrixSize = hostMech.matrixSize;
    hostMech = fresh;
    mechActive = false;
    mechTimedByBoard = false;
    // Goes through the setter because that also clears the borrowed bus pointer and restarts the
    // pairing.
    setCcTalkSet(nullptr);
    mpu5Barbus.reset();
    noteValidator = nullptr;
}

// ---- status hooks

void MachineHost::installStatusHandlers()
{
    // The handlers capture this machine by pointer, so the hooks must not be called once it is
    // destroyed.
    StatusHooks& h = *globals.statusHooks;
    // The two arguments are where the money-in and money-out values start in meterValues. Index 3
    // reads slots 3 and 19 here, 35 and 51 for the B meters, and 67 and 99 for the counted ones
    // below.
    h.meterPulseA = [this](int i) { meterPulse(0, 16, i, 1); };
    h.meterPulseB = [this](int i) { meterPulse(32, 48, i, 1); };
    h.meterCount = [this](int i, int count) {
        if (i >= 0 && i < 32)
            addMoney(meterValues[64 + i] * count, meterValues[96 + i] * count);
    };
    h.statusByte = [this](int status) {
        if (statusHook)
            statusHook(status);
    };
    h.secEntry = [this](int n) {
        if (n < 0 || n > 30)
            return;
        secSeen[n] = true;
        if (secEntryHook)
            secEntryHook(n);
    };
    h.secShow = [this](int stringNumber, int counterNumber) {
        // A string number above 0 replaces both parts, a counter number alone is kept with string
        // 0, and if neither is above 0 the last pair stays.
        if (stringNumber > 0)
            secShown = {stringNumber, counterNumber};
        else if (counterNumber > 0)
            secShown = {0, counterNumber};
    };
}

void MachineHost::meterPulse(int bankIn, int bankOut, int index, int count)
{
    if (index < 0 || index > 15)
        return;
    addMoney(meterValues[bankIn + index] * count, meterValues[bankOut + index] * count);
}

void MachineHost::addMoney(int32_t in, int32_t out)
{
    if (in != 0) {
        meterTotalIn += in;
        driftIn += in;
        // The slot starts at -1 for not yet read, so the sum starts from meters() and not from the
        // slot itself. Only money in moves this value.
        meterValues.back() = meters().vtp + in;
        if (metersHook)
            metersHook();
    }
    if (out != 0) {
        meterTotalOut += out;
        driftOut += out;
        if (metersHook)
            metersHook();
    }
}

// ---- run slice

void MachineHost::runSlice(int32_t cycles)
{
    // A slice refused here advances no timers either, so pending switch releases and the deferred
    // call wait with the machine.
    if (!driver_ || !board.run.step || closed || setPaused)
        return;
    TSystem& d = *driver_;
    // Only the process's machine is debugged: another machine's accesses reach no bus watch.
    const vorn::BusWatchScope busReports(isProcess);
    const DebuggerGate& dbg = debuggerGate();
    const bool gate = isProcess && dbg.gateEnabled && dbg.gateEnabled();
    const auto start = std::chrono::steady_clock::now();
    const uint32_t startCount = d.Total_cycles;
    const uint32_t want = cycles > 0 ? static_cast<uint32_t>(cycles) : 0;
    // The front's touch reaches the board once per change of the word, between instructions and
    // on the machine's own thread, before the board's own slice work sees it.
    if (analogInput && board.inputs.touch && analogWord != touchSeen) {
        touchSeen = analogWord;
        board.inputs.touch(analogWord);
    }
    if (board.run.sliceStart)
        board.run.sliceStart(cycles);

    bool stoppedByDebugger = false;
    // An active debugger without the gate still rules out the batch entry, so the board goes
    // through its step callback.
    const bool debugging = isProcess && dbg.active && dbg.active();
    if (!gate) {
        // A board with a batch entry runs its own steps without an indirect call each; the others
        // step through their step row.
        if (board.run.batch && !debugging) {
            int32_t steps = 0;
            board.run.batch(startCount, cycles, steps);
        } else {
            const std::function<void()>& step = board.run.step;
            runSteps(startCount, want, [&step] { step(); });
        }
    } else {
        // Under the debugger's gate every step asks first and reports after.
        const uint16_t* const triac = board.outputs.triacPort;
        // The step cap ends the slice even if the steps stop advancing the cycle count, which
        // would otherwise loop here for ever.
        for (int32_t n = 1; n < kStepCap && d.Total_cycles - startCount < want; ++n) {
            const uint32_t before = d.Total_cycles;
            // A refusal comes before the step runs, so the machine stops with that step still to
            // do.
            if (dbg.beforeStep && !dbg.beforeStep(0)) {
                stoppedByDebugger = true;
                break;
            }
            board.run.step();
            const uint32_t took = d.Total_cycles - before;
            if (dbg.afterStep)
                dbg.afterStep(0, took);
            serveStep(took, triac);
        }
    }

    if (displays.awdsStatus && displays.awdsData && awdsLog.on())
        logAwds();

    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 is 32
    // cycles. The result can exceed the cycles asked for, as the last step is run to its end.
    const uint32_t done = d.Total_cycles - startCount;
    // The board is told how much of the slice was not run: 1000 cycles wanted and 400 done gives
    // 600.
    if (stoppedByDebugger && board.run.stopRemainder && done < want)
        board.run.stopRemainder(static_cast<int32_t>(want - done));
    // Asked after the run, as the rate may have changed during it; the timers below use the new
    // one. The periods are a thousandth of a second, so 80,000,000 cycles per second gives 80,000.
    if (board.run.clock) {
        cyclesPerSecond = board.run.clock();
        if (mechActive)
            hostMech.period = cyclesPerSecond / 1000;
        if (noteActive)
            hostNote.period = cyclesPerSecond / 1000;
    }
    // The countdown is already 0 when the callback runs, so the callback can set a new one without
    // having it overwritten.
    if (deferredCountdown > 0) {
        deferredCountdown = clampCycles(int64_t{deferredCountdown} - done);
        if (deferredCountdown == 0 && board.run.deferred)
            board.run.deferred();
    }
    if (done > 0) {
        for (int sw = 0; sw < kSwitches; ++sw) {
            int32_t& c = releaseCountdown[sw];
            if (c > 0) {
                // 0 means that no release is pending. Releases are served only at the end of a
                // slice, so a switch can stay closed for up to a slice longer than its time.
                c = clampCycles(int64_t{c} - done);
                if (c == 0)
                    openSwitch(sw);
            }
        }
    }
    // Cycles become milliseconds of machine time: 800,000 cycles at 80,000,000 per second are 10
    // ms.
    if (ccTalkBus && cyclesPerSecond > 0)
        ccTalkPairing(static_cast<double>(done) * 1000.0 / cyclesPerSecond);
    serviceSound(done);
    if (board.run.bootAssist)
        board.run.bootAssist(done);
    if (boot.on)
        bootAssist(done);

    const auto end = std::chrono::steady_clock::now();
    if (isProcess && dbg.noteSliceTiming) {
        using Ms = std::chrono::duration<double, std::milli>;
        const double gap = lastSliceEnd.time_since_epoch().count() ? Ms(start - lastSliceEnd).count() : 0.0;
        dbg.noteSliceTiming(Ms(end - start).count(), gap);
    }
    lastSliceEnd = end;
}

void MachineHost::logAwds()
{
    uint8_t c1 = 0;
    uint32_t state = 0;
    if (!displays.awdsStatus(c1, state))
        return;
    const double seconds = static_cast<double>(now()) / (cyclesPerSecond > 0 ? cyclesPerSecond : 80000000);
    if (awdsShown && c1 != awdsC1Shown)
        std::fprintf(stderr, "[awds %.3f] C1 %02X -> %02X\n", seconds, awdsC1Shown, c1);
    if (!awdsShown || state != awdsStateShown) {
        int counts[3][3] = {};
        const uint8_t* data = displays.awdsData;
        for (size_t g = 0; g < 3; ++g) {
            for (const DisplaySources::LampRange& r : displays.awdsGroups[g]) {
                // The end is worked out in 64 bits, so a large first plus count cannot overflow
                // before it is cut to the number of lamps.
                const int64_t end = std::min<int64_t>(int64_t{r.first} + std::max(r.count, 0), kAwdsLamps);
                for (int n = std::max(r.first, 0); n < end; ++n) {
                    // Each block of 64 lamps takes 16 bytes, 8 for the first copy and 8 for the
                    // second, with the highest bit first. Lamp 70 is in block 1, so it is bit 1 of
                    // byte 16 and, for the second copy, of byte 24.
                    const size_t byte = static_cast<size_t>((n / 64) * 16 + (n % 64) / 8);
                    const int bit = 7 - n % 8;
                    const bool one = (data[byte] >> bit) & 1, two = (data[byte + 8] >> bit) & 1;
                    if (one || two)
                        ++counts[g][one && two ? 2 : one ? 0 : 1];
                }
            }
        }
        std::fprintf(stderr,
                     "[awds %.3f] C1 %02X  surround upper %d/%d/%d  lower %d/%d/%d  digits %d/%d/%d (copy1 "
                     "only/copy2 only/both)\n",
                     seconds, c1, counts[0][0], counts[0][1], counts[0][2], counts[1][0], counts[1][1],
                     counts[1][2], counts[2][0], counts[2][1], counts[2][2]);
    }
    awdsShown = true;
    awdsC1Shown = c1;
    awdsStateShown = state;
}

void MachineHost::pressSwitch(int sw)
{
    if (!driver_ || sw < 0 || sw >= kSwitches)
        return;
    // Cancels a release still pending from an earlier press, which would otherwise open the switch
    // while it is held down.
    releaseCountdown[sw] = 0;
    pressedAt[sw] = driver_->Total_cycles;
    closeSwitch(sw);
}

void MachineHost::releaseSwitch(int sw)
{
    if (!driver_ || sw < 0 || sw >= kSwitches)
        return;
    // A release that comes before the board's minimum hold is put off, not lost. For 50 ms at
    // 80,000,000 cycles per second the need is 4,000,000 cycles; after 1,000,000 held, the other
    // 3,000,000 become the countdown.
    const int ms = board.run.minHold ? board.run.minHold(sw) : 0;
    const int64_t need = int64_t{cyclesPerSecond} * std::max(ms, 0) / 1000;
    const int64_t heldFor = driver_->Total_cycles - pressedAt[sw];
    if (heldFor < need)
        releaseCountdown[sw] = clampCycles(need - heldFor);
    else
        openSwitch(sw);
}

void MachineHost::pulseSwitch(int sw)
{
    if (!driver_ || sw < 0 || sw >= kSwitches)
        return;
    int64_t ms = coinPulseMs;
    // Read at every pulse, so that a developer can change it while a machine runs.
    if (const auto env = vorn::environmentText("PLUTO5_COINMS")) {
        char* end = nullptr;
        const long v = std::strtol(env->c_str(), &end, 10);
        // The whole text must be a number above 0: "40" is taken, while "40ms", "0" and an empty
        // value leave the default in force.
        if (end != env->c_str() && *end == '\0' && v > 0)
            ms = v;
    }
    closeSwitch(sw);
    releaseCountdown[sw] = clampCycles(int64_t{cyclesPerSecond} * ms / 1000);
}

// ---- resets

void MachineHost::clearTimedInputs()
{
    // Nothing timed before a reset may fire after it. The deferred callback is dropped with its
    // countdown, so it has to be supplied again before it can run.
    deferredCountdown = 0;
    board.run.deferred = nullptr;
    *globals.cointimer = 0;
    releaseCountdown.fill(0);
    hostMech.clear();
    hostNote.countdown = 0;
    hostNote.value = 0;
    hostNote.timer = 0;
}

void MachineHost::silenceSamplePlayer()
{
    if (globals.sample)
        globals.sample->silence();
}

void MachineHost::reset(int mode)
{
    if (!driver_ || mode < 1 || mode > 3)
        return;
    clearTimedInputs();
    // Only mode 3 reloads the device keys, and it does so before the driver is reset.
    if (mode == 3 && ccTalkBus) {
        for (Z20CcTalkDevice* dev : ccTalkBus->devices())
            dev->loadKeys();
    }
    if (board.run.reset)
        board.run.reset();
    driver_->hard_reset();
    driver_->state = 0;
}

void MachineHost::runCommand(int command)
{
    if (!driver_)
        return;
    switch (command) {
    case 5:
        silenceSamplePlayer();
        reset(1);
        break;
    case 9: reset(2); break;
    case 10: clearNvramAndReset(); break;
    case 11:
        if (!vorn::environmentSet("TAMB_SHOT") && !vorn::environmentSet("TAMB_UITEST"))
            writeRamFile();
        break;
    case 12:
        reset(3);
        readRamFile();
        break;
    default: break;
    }
}

void MachineHost::clearNvramAndReset()
{
    if (!driver_)
        return;
    driver_->clearNvram();
    silenceSamplePlayer();
    driver_->hard_reset();
    driver_->state = 0;
}

void MachineHost::powerCycle()
{
    if (!driver_)
        return;
    // The 32 bytes hold 256 switches, 8 to a byte. All are opened and then the default ones
    // closed: switch 19 is bit 3 of byte 2.
    std::memset(globals.matrix, 0, 32);
    for (int sw : defaultSwitches) {
        if (sw >= 0 && sw < 256)
            globals.matrix[sw >> 3] |= static_cast<uint8_t>(1u << (sw & 7));
    }
    clearTimedInputs();
    silenceSamplePlayer();
    // The stored contents go in before the hard reset, so the program starts on them. If the file
    // cannot be loaded, the NVRAM stays as it is and the cycle goes on.
    readRamFile();
    if (board.run.reset)
        board.run.reset();
    driver_->hard_reset();
    driver_->state = 0;
}

bool MachineHost::writeRam(bool inBackground)
{
    if (!board.persistence.nvram || board.persistence.nvramLength <= 0 || ramPath.empty() || noSave ||
        resumeStateSaved)
        return false;
    // A write still queued lands before this one, never over it.
    if (!inBackground || backUpRamBeforeWrite)
        SnapshotWriter::instance().waitIdle(ramPath);
    // The copy is made once, ahead of the first write, so later writes do not replace it with this
    // run's data. On failure the flag stays set and the next write tries again.
    if (backUpRamBeforeWrite) {
        // The player's RAM file is worth more than this run's: without its copy nothing is
        // written over it.
        std::string old;
        std::error_code ec;
        const bool present = std::filesystem::exists(vorn::toHostPath(ramPath), ec);
        if (present && !(vorn::readWholeFile(ramPath, old, 64ull << 20) &&
                         vorn::writeFileAtomic(ramPath + ".bak", old.data(), old.size()))) {
            vorn::logError("cannot keep the RAM file " + ramPath + " as " + ramPath +
                           ".bak; the RAM file is not written");
            return false;
        }
        backUpRamBeforeWrite = false;
    }
    const auto* nvram = reinterpret_cast<const char*>(board.persistence.nvram);
    const auto nvramLength = static_cast<size_t>(board.persistence.nvramLength);
    bool written = true;
    // The bytes are copied into the queued string, so the machine can go on changing its NVRAM.
    // The result then says only that the write was queued.
    if (inBackground)
        SnapshotWriter::instance().enqueueFile(ramPath, std::string(nvram, nvramLength));
    else
        written = vorn::writeFileAtomic(ramPath, nvram, nvramLength);
    if (!written)
        vorn::logError("cannot write the RAM file " + ramPath);
    else if (!romIdentity.empty()) {
        const std::string idPath = ramIdentityPath(ramPath);
        std::string stored;
        // The identity file is rewritten only when its text differs, and a failure here does not
        // change the result of the RAM write.
        if (!vorn::readWholeFile(idPath, stored, 4096) || stored != romIdentity + "\n")
            (void)vorn::writeFileAtomic(idPath, romIdentity + "\n");
    }
    // The driver's other files go beside it even when the RAM file could not be written; only
    // the last "." of the RAM file's path counts here.
    if (board.persistence.saveCompanions) {
        const size_t dot = ramPath.rfind('.');
        board.persistence.saveCompanions(dot == std::string::npos ? ramPath : ramPath.substr(0, dot));
    }
    return written;
}

bool MachineHost::readRamFile()
{
    if (!board.persistence.nvram || board.persistence.nvramLength <= 0 || ramPath.empty())
        return false;
    // A write still in the queue must reach the disk first, or older contents would be loaded.
    SnapshotWriter::instance().waitIdle(ramPath);
    std::string bytes;
    // One byte more than the NVRAM tells a file that is too long without reading all of it.
    const bool read =
        vorn::readWholeFile(ramPath, bytes, static_cast<uint64_t>(board.persistence.nvramLength) + 1);
    std::error_code ec;
    // The error_code form returns false instead of throwing, so a path that cannot be examined is
    // treated as a first run too.
    if (!read && !std::filesystem::exists(ramPath, ec))
        return false; // a first run has no RAM file yet
    if (!read || bytes.size() != static_cast<size_t>(board.persistence.nvramLength)) {
        // A RAM file of another size belongs to another board or is damaged: keep the NVRAM.
        vorn::logError("the RAM file " + ramPath + " does not match the machine's NVRAM size; not loaded");
        return false;
    }
    std::memcpy(board.persistence.nvram, bytes.data(), bytes.size());
    return true;
}

MachineHost& defaultMachine()
{
    // Comes before the machine is built because its constructor fetches the sample engine and
    // keeps the pointer.
    installSampleEngine();
    static MachineHost host(machineGlobals(), true);
    return host;
}

// ---- ccTalk

void MachineHost::setMpu5Barbus(std::unique_ptr<Z20Mpu5Barbus> bus)
{
    mpu5Barbus = std::move(bus);
}

void MachineHost::setCcTalkSet(std::unique_ptr<Z20Mpu5CcTalk> set)
{
    // The assignment destroys the old set, so the borrowed bus pointer is renewed straight away
    // and the pairing starts over for the new devices.
    ccTalkSet = std::move(set);
    ccTalkBus = ccTalkSet ? &ccTalkSet->bus : nullptr;
    if (ccTalkBus)
        ccTalkBus->effects = &cabinetSounds;
    pairing.restart();
}

void MachineHost::configureCcTalkSet(int mode, int payoutSetting)
{
    if (!ccTalkSet)
        return;
    Z20Mpu5CcTalk& set = *ccTalkSet;
    if (mode == 3) {
        for (Z20CcTalkDevice* dev : set.bus.devices())
            dev->loadKeys();
    }
    // Each device takes one bit of the mask: coin bit 0, note bit 1, hoppers bits 2 and 3. A mask
    // of 5 passes 1 to the coin device and the first hopper and 0 to the others. The setting is
    // divided in whole numbers, so 13 gives 2.
    if (set.hopper1)
        set.hopper1->configure(payoutSetting / 6, (ccTalkDes >> 2) & 1);
    if (set.hopper2)
        set.hopper2->configure(payoutSetting / 6, (ccTalkDes >> 3) & 1);
    if (set.note)
        set.note->configure((ccTalkDes >> 1) & 1);
    if (set.coin)
        set.coin->configure(ccTalkDes & 1);
}

void MachineHost::ccTalkPairing(double elapsedMs)
{
    if (!ccTalkBus || !pairing.enabled || pairing.state == 2)
        return;
    // Filled anew on each call, so the cabinet type and the door switch are the current ones.
    CcTalkPairingHost ph;
    ph.bus = ccTalkBus;
    // Passed by address, so that a change made during pairing is seen by the next
    // configureCcTalkSet.
    ph.desMask = &ccTalkDes;
    ph.moneyIn = [this] { return static_cast<double>(meterTotalIn); };
    // Narrower than powerCycle: every switch is opened with no defaults closed again, and the RAM
    // file is not read.
    ph.hardReset = [this] {
        std::memset(globals.matrix, 0, 32);
        clearTimedInputs();
        if (driver_) {
            driver_->hard_reset();
            driver_->state = 0;
        }
    };
    ph.driverLoaded = [this] { return driver_ != nullptr; };
    ph.setDoorSwitch = [this](bool open) { setDoorSwitch(open); };
    ph.setCashDoorSwitch = [this](bool open) { setCashDoorSwitch(open); };
    ph.cabinetType = cabinetType;
    ph.cashDoorLatch = board.inputs.keyLatch != nullptr;
    ph.cashDoorSwitch = keySwitch[1];
    pairing.run(ph, elapsedMs);
}
