/*
 * Runs the MPU5 machine: it wires the board's devices together, steps the processor, loads the
 * program and RAM, and performs the resets. The run loop calls the board's execute, which acts on
 * the driver's debugger state, runs one instruction and hands its cycles to runStep, where the
 * DUART, meters, hoppers and coin mechanism get their time. The board reaches the driver through
 * its parent pointer, which has to be set before the first step. A reset by the program's own
 * instruction and a hard reset from the host take separate paths that share much of their work.
 */
#include "drivers/tmpu5.h"

#include "drivers/firstgenrun.h"
#include "sound/core/sample.h"

#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "base/files.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

// ---- the ASIC's power-on and reset values --------------------------------------------------------

Z20Mpu5Asic::Z20Mpu5Asic()
{
    // Turns a single set bit into its number counted from 1: 01 hex gives 1 and 80 hex gives 8.
    // Every other index stays 0.
    for (int k = 0; k < 8; ++k)
        table[static_cast<size_t>(1u << k)] = static_cast<uint8_t>(k + 1);
}

void Z20Mpu5Asic::reset()
{
    const uint8_t keepStatusChanged = statusChanged, keepStatus = status, keepLedselect = ledselect,
                  keepCoin = coin;
    const auto keepTable = table;
    // The hook has to be taken out first, since assigning a fresh object would drop it and the
    // ASIC would lose its view of the sound channels.
    auto keepHook = std::move(soundBusy);
    *this = Z20Mpu5Asic{};
    statusChanged = keepStatusChanged;
    status = keepStatus;
    ledselect = keepLedselect;
    coin = keepCoin;
    table = keepTable;
    soundBusy = std::move(keepHook);
}

// ---- the board -----------------------------------------------------------------------------------

MPU5::MPU5(const MachineGlobals& table) : MachineEnv(table)
{
    // The working times and their configured counterparts start out equal.
    for (Z20Mpu5Hopper* h : {&hoppr, &hoppr2}) {
        h->onTicks = h->cfgOn = 20;
        h->gapTicks = h->cfgGap = 120;
        h->startTicks = h->cfgStart = 120;
        h->blockTicks = h->cfgBlock = 5;
    }
    hoppr.index = 0;
    hoppr2.index = 1;
    alignLog = vorn::environmentSet("MPU5_AELOG");
    ioLog = vorn::environmentSet("MPU5_IOLOG");
    z20meters.hooks = statusHooks();
    z20sec.hooks = statusHooks();
    sound = sampleEngine();
    serial.swMatrix = switchMatrix();
    // The board decodes the Barbus itself until a host takes channel A.
    serial.frameHookA = [](void* ctx, const uint8_t* bytes, int length) {
        static_cast<MPU5*>(ctx)->decodeBarbusFrame(bytes, length);
    };
    // The hooks hold this board's address, here as a context pointer and below as a captured this,
    // so the board must stay where it was built.
    serial.frameHookCtx = this;
    serial.txHookB = [](void* ctx, uint8_t byte) { static_cast<MPU5*>(ctx)->linkByteOut(byte); };
    serial.txHookCtxB = this;
    sim40.portCtx = this;
    // Port A reads row 11 of the switch matrix inverted: a set switch bit arrives as 0.
    sim40.portARead = [](void* ctx) {
        const uint8_t* m = static_cast<MPU5*>(ctx)->switchMatrix();
        return static_cast<uint8_t>(~m[11]);
    };
    sim40.portBRead = [](void* ctx) { return static_cast<MPU5*>(ctx)->z20PortBPins; };
    sim40.portAWrite = [](void* ctx, uint8_t value) {
        auto* b = static_cast<MPU5*>(ctx);
        b->z20Aux = value;
        b->z20lamps.setBits(value, 544, 8);
    };
    // Builds one bit per sounding channel, so channels 0 and 2 give 5. The sound pointer is looked
    // up at each call, so an engine set after construction is used too.
    z20asic.soundBusy = [this]() -> uint8_t {
        if (!sound)
            return 0;
        Z20Mpu5Snd& s = sound->mpu5;
        uint8_t mask = 0;
        for (int ch = 0; ch < 3 && ch < Z20Mpu5Snd::kMaxChannels; ++ch) {
            const int v = s.slot[static_cast<size_t>(ch)];
            if (v < 0 || v >= Z20Mpu5Snd::kVoices)
                continue;
            Z20Mpu5Snd::Voice& voice = s.voice[static_cast<size_t>(v)];
            // A voice that has since gone to another channel does not count for this one.
            if (voice.ch != ch)
                continue;
            // Asking also clears the busy mark of a voice that has ended.
            if (voice.ended) {
                voice.busy = 0;
                continue;
            }
            if (voice.busy)
                mask = static_cast<uint8_t>(mask | (1u << ch));
        }
        return mask;
    };
}

void MPU5::deriveDuartTiming()
{
    duartHz = sim40.cpu_hz;
    // CPU cycles in 64 periods of a 3686400 Hz clock, rounded down: at 8389000 Hz this is 145. The
    // product is taken in 64 bits so that a high clock cannot overflow it.
    const int32_t clk64 = static_cast<int32_t>(uint64_t{duartHz} * 64 / 3686400);
    duart.s.clk64 = clk64;
    duart.s.charTime = {clk64 * 0x90000, clk64 * 0x90000};
    duart.updateCharTime();
}

// Feeds the reel positions to the two nodes as opto states, ticks the nodes, then moves the reels
// by the ramps found there. The optos have to be set before the ticks and the ramps read after
// them.
void MPU5::serviceReels()
{
    for (int k = 0; k < reels::kReels; ++k) {
        reel5& node = k < 5 ? reelp : reel2;
        const int c = k % 5;
        // Each node uses bits 3 to 7. Reel 7, for example, is channel 2 of the second node, with
        // bit 20 hex.
        const uint8_t b = static_cast<uint8_t>(8u << c);
        const int p = reel.pos[static_cast<size_t>(k)];
        auto& ch = node.reels[static_cast<size_t>(c)];
        // The opto window spans the zero position: above 93 or below 3. The node's opto bit is low
        // inside it, while last_opto gathers the bit and is not cleared here.
        if (p < 3 || p > 93) {
            ch.opto = 1;
            node.last_opto |= b;
            node.opto &= static_cast<uint8_t>(~b);
        } else {
            ch.opto = 0;
            node.opto |= b;
        }
    }
    reelp.tick();
    reel2.tick();
    for (int k = 0; k < reels::kReels; ++k) {
        const auto& ch = (k < 5 ? reelp : reel2).reels[static_cast<size_t>(k % 5)];
        if (ch.changed)
            reel.stepReel(ch.ramp, k);
    }
    for (int n = 0; n < 64; ++n)
        lamp.decay(n);
    seg7.decay();
}

// Spends the cycles of one instruction. With running false, as in a single step, the DUART,
// datapak, interrupts and clock totals still advance, but sound, meters, hoppers and coins stand
// still.
void MPU5::runStep(uint32_t cycles, bool running)
{
    TMPU5& d = *parent;
    // A changed processor clock has to reach the DUART before it ticks, or these cycles would
    // count at the old rate.
    if (sim40.cpu_hz != duartHz)
        deriveDuartTiming();
    duart.tick(static_cast<int32_t>(cycles));
    if (datapak.replyLeft)
        datapak.tick(static_cast<int32_t>(cycles));
    if (duart.interruptPending()) {
        // Selector 0 gives level 3 and selector 1 gives level 5; the mask below keeps the level
        // within three bits.
        const uint32_t level = running ? static_cast<uint32_t>(duartLevelSelector() * 2 + 3) : 3u;
        sim40.raiseExternalInterrupt(level & 7, duart.s.ivr);
    }
    d.Total_cycles += cycles;
    secondCycles += cycles;
    // The remainder carries over, so the seconds do not drift. The test for zero keeps a stopped
    // clock from adding a second at every step.
    if (sim40.cpu_hz > 0 && secondCycles >= sim40.cpu_hz) {
        secondCycles -= sim40.cpu_hz;
        ++machineSeconds;
    }
    if (!running)
        return;
    sound_ref += cycles;
    z20MeterAcc += static_cast<int32_t>(cycles);
    // At 20007 cycles the meters tick once and 7 remain. One step gives at most one tick; a larger
    // surplus is worked off by the following steps.
    if (z20MeterAcc >= kMeterCycles) {
        z20MeterAcc -= kMeterCycles;
        z20meters.tick();
    }
    hopAcc += static_cast<int32_t>(cycles);
    if (hopAcc >= kHopperCycles) {
        hopAcc -= kHopperCycles;
        hoppr.tick();
        hoppr2.tick();
    }
    if (coinMech.state != 0 || coinMech.timer > 0)
        coinMech.advance(static_cast<int32_t>(cycles));
}

uint32_t MPU5::execute()
{
    TMPU5& d = *parent;
    switch (d.state) {
    case firstgen::kRun: {
        // Reels, lamps and digits are served once per 1300 instructions, not by cycles.
        if (++refresh % kServiceSteps == 0)
            serviceReels();
        // Noted before the instruction runs, so the trace names the address it started at.
        d.nextTraceEntry().pc = m68k_cpu.pc;
        const uint32_t cycles = mc68340::execute();
        runStep(cycles, true);
        // The breakpoint is compared after the instruction, with the next address to run. A read
        // hit raised during the step keeps its state.
        if (d.state != firstgen::kReadHit && m68k_cpu.pc == d.bp)
            d.state = firstgen::kHalt;
        return cycles;
    }
    // Steps one instruction without serving the reels or testing the breakpoint.
    case firstgen::kStepOne: {
        d.nextTraceEntry().pc = m68k_cpu.pc;
        const uint32_t cycles = mc68340::execute();
        runStep(cycles, false);
        d.state = 10;
        return cycles;
    }
    default: return firstgen::heldStep68340(d);
    }
}

void MPU5::onResetInstruction()
{
    if (vorn::environmentSet("MPU5_RESETLOG"))
        std::printf("CPU Reset @ %08x\n", m68k_cpu.ppc);
    sim40.sim40[95 - 0x07] = 2; // reset status: software reset
    // The output port value is read before the DUART reset and handed on as op_changed afterwards;
    // hard_reset does the same.
    const uint8_t opr = duart.s.opr;
    duart.reset(0);
    duart.s.op_changed = opr;
    deriveDuartTiming();
    hoppr.reset();
    hoppr2.reset();
    z20asic.reset();
    z20lamps.reset(true);
    z20led.reset(true);
    for (alpha& a : display)
        a.clear();
    // Runs last here, when the devices above have been reset. In hard_reset the same hook comes
    // before the DUART, hoppers and ASIC are reset.
    if (resetHook)
        resetHook();
}

int MPU5::dmaRequestPending(int channel)
{
    // Just channel 1 raises requests, while bit 6 of srb is clear.
    return channel == 1 && !(serial.srb & 0x40) ? 1 : 0;
}

int MPU5::dmaCyclesToRequest(int channel)
{
    // The largest value stands for no known time: the request depends on the serial status, not on
    // a cycle count.
    return dmaRequestPending(channel) ? 0 : 0x7FFFFFFF;
}

// ---- the driver ----------------------------------------------------------------------------------

TMPU5::TMPU5(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList,
             const MachineGlobals& table)
    : TSystem(fileStem, basePath, romList), MachineEnv(table), board(table)
{
    board_type = 3;
    currentDriver() = this;
    // execute and runStep go through this pointer without a test, so it is set before any step can
    // run.
    board.parent = this;
    TSystem::statusHooks = MachineEnv::statusHooks();
    Suspended = false;
}

void TMPU5::run()
{
    int64_t sum = 0;
    while (!Terminated) {
        sum += step();
        // Once the cycle budget is passed the thread sleeps for a millisecond and starts from
        // zero; the surplus is not carried over.
        if (sum > cycleBudget()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sum = 0;
        }
    }
}

// The argument is ignored; the host gets the ASIC's current status.
void TMPU5::notifyHostSlot(int /*status*/)
{
    notifyHost(this, board.z20asic.status);
}

void TMPU5::traceDump()
{
    std::string line;
    forEachTraceEntry([&](const TraceEntry& e) { board.disassemble(e.pc, line); });
}

uint32_t TMPU5::loadRomFiles(const std::vector<std::string>& files)
{
    std::vector<uint8_t>& rom = board.rom;
    std::fill(rom.begin(), rom.end(), uint8_t{0xFF});
    uint32_t length = 0;
    size_t position = 0;
    // Entry i is the start of the file after file i: the second file goes to the odd bytes from 1,
    // the third to the even bytes from 100000 hex.
    static constexpr size_t kAfter[7] = {1, 0x100000, 0x100001, 0x200000, 0x200001, 0x300000, 0x300001};
    const bool single = files.size() == 1;
    for (size_t i = 0; i < files.size(); ++i) {
        // Only the bytes the image has room for are read: every second byte from the position.
        const uint64_t room = single                  ? rom.size()
                              : position < rom.size() ? (rom.size() - position + 1) / 2
                                                      : 0;
        std::vector<uint8_t> bytes;
        uint64_t size = 0;
        std::string problem;
        if (!vorn::readFileHead(files[i], room, bytes, size, &problem)) {
            loadProblems.push_back("ROM file " + files[i] + " " + problem);
            continue;
        }
        if (single) {
            std::copy(bytes.begin(), bytes.end(), rom.begin());
            if (size > rom.size())
                loadProblems.push_back("ROM file " + files[i] + " is longer than the 8 MB image");
            return static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
        }
        // Moves two bytes at a time, leaving the gaps to the partner file. The limit on the bytes
        // read keeps p inside the image.
        size_t p = position;
        for (uint8_t b : bytes) {
            rom[p] = b;
            p += 2;
        }
        if (size > bytes.size())
            loadProblems.push_back("ROM file " + files[i] + " runs past the 8 MB image");
        position = i < 7 ? kAfter[i] : p;
        // Every file placed counts as 80000 hex bytes whatever its size, so four files return
        // 200000 hex.
        length += 0x80000;
    }
    return length;
}

std::string TMPU5::ramFilePath() const
{
    if (gameFile.empty())
        return fileStem() + "ram";
    const size_t slash = gameFile.find_last_of("/\\");
    const size_t dot = gameFile.rfind('.');
    // A dot in a folder name is no extension: "a.b/game" becomes "a.b/game.ram", while
    // "a.b/game.x" also becomes "a.b/game.ram".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return gameFile + ".ram";
    return gameFile.substr(0, dot + 1) + "ram";
}

bool TMPU5::loadRamFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    uint64_t size = 0;
    if (!vorn::readFileHead(path, board.ram.size(), bytes, size))
        return false;
    // A short file leaves the rest of the RAM at FF hex; of a longer one just the first 64 KB are
    // read.
    for (size_t i = 0; i < board.ram.size(); ++i)
        board.ram[i] = i < bytes.size() ? bytes[i] : uint8_t{0xFF};
    return true;
}

void TMPU5::load_intelhex()
{
    loadProblems.clear();
    const uint32_t length = loadRomFiles(ROMList ? *ROMList : std::vector<std::string>{});
    if (board.sound) {
        // Samples are decoded from the ROM image, so this follows loadRomFiles. A single file may
        // report a length beyond the image, hence the limit.
        board.sound->mpu5.loadRom(board.rom.data(), std::min<size_t>(length, MPU5::kRomSize), MPU5::kRomSize,
                                  3);
        if (!board.sound->mpu5.tunes.empty())
            romHoldsSamples() = 1;
        if (vorn::environmentSet("MPU5_SNDLOG"))
            std::fprintf(stderr, "MPU5 sound: %d SAMP samples decoded (rom len=%d)\n",
                         static_cast<int>(board.sound->mpu5.tunes.size()), static_cast<int>(length));
    }
    // The result is not used: without a RAM file the RAM stays as it is, and no problem is logged.
    loadRamFile(ramFilePath());
    for (const std::string& problem : loadProblems)
        vorn::logError(problem);
}

void TMPU5::hard_reset()
{
    MPU5& b = board;
    b.refresh = 0;
    b.machineSeconds = 0;
    b.secondCycles = 0;
    b.reset();
    clearMeterPulses(b.z20meters);
    b.z20MeterAcc = 0;
    for (alpha& a : b.display)
        a.clear();
    if (b.resetHook)
        b.resetHook();
    const uint8_t opr = b.duart.s.opr;
    b.duart.reset(0);
    b.duart.s.op_changed = opr;
    b.deriveDuartTiming();
    if (b.generalHook)
        b.generalHook(3);
    b.hoppr.reset();
    b.hoppr2.reset();
    // The counters and texts belong to the host's side and are attached before the SEC unit is
    // reset.
    b.z20sec.counters = secCounters();
    b.z20sec.texts = reinterpret_cast<uint8_t*>(secStrings());
    b.z20sec.reset(0);
    b.z20lamps.reset(true);
    b.z20led.reset(true);
    b.z20asic.reset();
    b.z20DspReg[13] = 0;
    b.z20LampFlag = 0;
    b.z20PortBPins = 1;
    if (b.sound)
        b.sound->mpu5.stopChannels();
    b.current_sense = 0;
    switchMatrix()[10] = 0;
    coinTimer() = 0;
}

uint8_t TMPU5::peekByte(uint32_t address)
{
    const uint32_t cs = board.chipSelect(address, 5);
    // An address that no chip select covers reads as FF hex.
    if (cs == 0)
        return 0xFF;
    return board.peek8(address);
}

void TMPU5::pokeByte(uint32_t address, uint8_t value)
{
    const uint32_t cs = board.chipSelect(address, 5);
    // The result is one above the chip select's own number, with 0 for none: 1 is the ROM and 3
    // and 4 are the RAM. Writes to the I/O page, 2, are dropped. The masks fold the address, so
    // RAM address 12345 hex lands at 2345 hex.
    if (cs == 3 || cs == 4)
        board.ram[address & 0xFFFF] = value;
    else if (cs == 1)
        board.rom[address & (MPU5::kRomSize - 1)] = value;
}

int TMPU5::disassemble(uint32_t address, char* text, int size)
{
    std::string line;
    const uint32_t n = board.disassemble(address, line);
    // The text is cut to the buffer and terminated; without a buffer the caller still gets the
    // instruction's length.
    if (text && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", line.c_str());
    return static_cast<int>(n);
}

void TMPU5::clearNvram()
{
    board.ram.fill(0);
    // Runs after the clearing, so what the hook writes to the RAM remains.
    if (board.nvramClearHook)
        board.nvramClearHook();
}

// Lamps 480 to 527 form six groups of eight, of which the first five lamps are used. Groups 0 to 2
// are the rows of reels 0 to 4, groups 3 to 5 those of reels 5 to 9. Lamp 514 is offset 34: group
// 4, place 2, hence reel 7, row 1. On false, reel and row are left untouched.
bool TMPU5::reelLampCell(int lamp, int& reel, int& row)
{
    if (lamp < 480 || lamp > 527)
        return false;
    const int b = lamp - 480;
    int r = lamp % 8;
    if (r >= 5)
        return false;
    int w = b / 8;
    if (b > 23) {
        w = b / 8 - 3;
        r += 5;
    }
    if (w >= 3)
        return false;
    reel = r;
    row = w;
    return true;
}
