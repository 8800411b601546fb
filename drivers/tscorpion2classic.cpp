// The first-generation SCORPION2 board: its memory map, its step with the 1 kHz timer and the
// display board, phrase requests, and the driver's loading.
#include "drivers/tscorpion2classic.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "base/buswatch.h"
#include "base/diagswitch.h"
#include "cpu/mc6809_exec.h"
#include "drivers/firstgenrun.h"
#include "drivers/peekcpu.h"
#include "drivers/romcrc.h"
#include "drivers/romunscramble.h"
#include "sound/core/sample.h"

namespace {

// The board's noted accesses, one "[sc2]" line each on the standard error stream.
vorn::DiagSwitch sc2ClassicLog("SC2_LOG", vorn::EnvMeaning::Set);

// Bit 0 of the byte last written to 0x2324. While it is set, writeMapped drops lamp column writes
// and the lamps fade through decay.
constexpr uint8_t kCtrlLampsOff = 0x01;
// Shares the byte read at 0x2000 with the six reel opto bits, which are masked with 0x3F so they
// cannot reach it.
constexpr uint8_t kSoundBusy = 0x80;

uint8_t bitOf(uint8_t byte, int bit)
{
    return static_cast<uint8_t>((byte >> bit) & 1);
}

// Bits 5-7 of a switch input: three single bits picked from the matrix's byte 8 and 9 and the two
// DIP banks.
uint8_t topBits(uint8_t b5, uint8_t b6, uint8_t b7)
{
    return static_cast<uint8_t>(b5 << 5 | b6 << 6 | b7 << 7);
}

// The display board's program recognises the first-generation SCORPION2 by this type.
constexpr int kDm01Scorpion2Type = 7;

} // namespace

SCORPION2::~SCORPION2() = default;

// The configured engine wins. Otherwise an engine is created on the first call and kept, so
// phrasePlaying and soundLatch work on the same voices.
Sample& SCORPION2::sampleEngine() const
{
    if (config.engine)
        return *config.engine;
    if (!ownEngine_)
        ownEngine_ = std::make_unique<Sample>();
    return *ownEngine_;
}

SCORPION2::SCORPION2()
{
    // configureScorpion2Classic overwrites both of these settings.
    dm01.type = 16;
    dm01.switchTag = 255;
}

// The wiring hands this out as run.reset. It is separate from hard_reset, which does not call it,
// so a caller wanting both effects must call both.
void SCORPION2::clearLatches()
{
    page = 0;
    sndPlaying = 0;
    sndLatch = 0;
    sndBank = 0;
    stepCount = 0;
    timerAcc = 0;
    irqPending = 0;
    firqPending = 0;
    ctrlLatch = 0;
    coinByte = 0;
    reelRecord.reset();
}

// Runs one instruction and everything that hangs on its cycle count, in a fixed order: display
// board, trace registers, timer, then interrupts and the breakpoint test. With stepping set, the
// lamp and meter refresh, the display board and the breakpoint are left out and the timer uses its
// own period.
int32_t SCORPION2::runOne(bool stepping)
{
    if (!stepping && stepCount % kRefreshSteps == 0) {
        lampRecord.decay(lamps::kLamps);
        ledRecord.decay();
        meterRecord.tick();
        meterBank.tick();
        display.flashTick();
    }
    TSystem::TraceEntry& entry = parent->nextTraceEntry();
    // Taken before execute(), which moves pc and may change page. The page sits above the address:
    // page 2 at 0x6123 is stored as 0x00026123.
    entry.pc = (pc & 0xFFFF) | static_cast<uint32_t>(page) << 16;
    const int32_t c = execute();
    parent->Total_cycles += static_cast<uint32_t>(c);
    if (!stepping && dm01.loaded) {
        // The clock object lives for one step, so its credit is loaded from dm01Acc and stored
        // back afterwards. Losing it would break the display board's pace against the main
        // processor.
        Z20BfmDm01Clock clock{dm01Acc};
        clock.run(dm01, c, TSCORPION2::kClock, dm01.dbgGate);
        dm01Acc = clock.credit;
    }
    // The registers are stored after the instruction, so one trace entry pairs the address it
    // started at with the results it left.
    entry.value16 = static_cast<uint16_t>(dd);
    entry.regs = static_cast<uint64_t>(x & 0xFFFF) | static_cast<uint64_t>(y & 0xFFFF) << 16 |
                 static_cast<uint64_t>(u & 0xFFFF) << 32 | static_cast<uint64_t>(s & 0xFFFF) << 48;
    timerAcc += c;
    const int32_t period = stepping ? kStepTimerPeriod : kTimerPeriod;
    if (timerAcc >= period) {
        // Subtracting the period rather than zeroing keeps the overshoot. If an instruction ends 3
        // cycles late, those 3 count towards the next tick and the rate does not drift.
        timerAcc -= period;
        irqPending = 1;
    }
    // When a read watch has stopped the machine, no interrupt is entered, so pc stays where the
    // instruction left it. The pending flags survive and are served on a later step.
    if (parent->state != firstgen::kReadHit) {
        if (irqPending) {
            // The timer line is a level. It is raised again each step until the program writes to
            // 0x8000 or above, so a tick that arrives while interrupts are masked is not lost.
            irq_state[0] = 1;
            checkInterrupts();
        }
        if (firqPending) {
            // Unlike the timer, this is a pulse: the line is up for a single check and the request
            // is then dropped, with no acknowledge from the program.
            irq_state[1] = 1;
            checkInterrupts();
            irq_state[1] = 0;
            firqPending = 0;
        }
        // Tested after the interrupts, so a breakpoint on a handler's first instruction stops
        // there before it runs.
        if (!stepping && (pc & 0xFFFF) == parent->bp)
            parent->state = firstgen::kHalt;
    }
    return c;
}

int32_t SCORPION2::step()
{
    if (++stepCount >= kStepWrap)
        stepCount = 0;
    return firstgen::runState(
        *parent, TSCORPION2::kStoppedAfterStep, [this] { return runOne(false); },
        [this] { return runOne(true); }, [this] { parent->hard_reset(); }, true);
}

int32_t SCORPION2::execute()
{
    return executeOn(*this);
}

// The watches run after the access and see the value the program receives, including side effects
// such as a finished phrase being released.
uint8_t SCORPION2::read(uint16_t address)
{
    const uint8_t v = readMapped(address);
    firstgen::watchRead(*parent, address, v);
    vorn::busWatchRead(0, 1, address, v, pc);
    return v;
}

void SCORPION2::write(uint16_t address, uint8_t value)
{
    writeMapped(address, value);
    firstgen::watchWrite(*parent, address, value);
    vorn::busWatchWrite(0, 1, address, value, pc);
}

bool SCORPION2::phrasePlaying(int32_t tune) const
{
    for (const auto& v : sampleEngine().voice)
        if (v.active && v.tune == tune)
            return true;
    return false;
}

// Bits 0-4 come from the matrix byte and bits 5-7 from topBits. For n = 1 with matrix[1] = 0x03,
// bit 0 of matrix[9] set and dip1 = 0x02, the result is 0x63. Inputs 4 to 7 return bit 7 as 0. The
// caller must keep n within 0-7.
uint8_t SCORPION2::switchByte(int n) const
{
    const uint8_t m8 = matrix[8];
    const uint8_t d1 = config.dip1;
    const uint8_t d2 = config.dip2;
    uint8_t top = 0;
    switch (n) {
    case 0: top = topBits(bitOf(m8, 0), bitOf(m8, 1), bitOf(m8, 2)); break;
    case 1: top = topBits(bitOf(matrix[9], 0), bitOf(d1, 1), bitOf(d1, 2)); break;
    case 2: top = topBits(bitOf(d1, 5), bitOf(d1, 6), bitOf(d1, 7)); break;
    case 3: top = topBits(bitOf(d2, 3), bitOf(d2, 4), bitOf(d2, 5)); break;
    case 4: top = topBits(bitOf(m8, 3), bitOf(m8, 4), 0); break;
    case 5: top = topBits(bitOf(d1, 3), bitOf(d1, 4), 0); break;
    case 6: top = topBits(bitOf(d2, 1), bitOf(d2, 2), 0); break;
    default: top = topBits(bitOf(d2, 6), bitOf(d2, 7), 0); break;
    }
    return static_cast<uint8_t>((matrix[n] & 0x1F) | top);
}

// The text is stored in message even when logging is off. The format must take the address first
// and the value second.
void SCORPION2::note(const char* format, uint16_t address, uint8_t value)
{
    std::snprintf(message.data(), message.size(), format, address, value);
    if (sc2ClassicLog.on()) [[unlikely]]
        std::fprintf(stderr, "[sc2] %s\n", message.data());
}

// Stops the machine if the host asked for errors to count; otherwise the access is ignored and the
// program runs on.
void SCORPION2::undecoded()
{
    if (parent->errors)
        parent->state = firstgen::kHalt;
}

uint8_t SCORPION2::readMapped(uint16_t a)
{
    if (a < 0x2000)
        return ram[a];
    if (a >= 0x8000 || (a >= 0x4000 && a < 0x6000))
        return rom[a];
    // Just 0x6000-0x7FFF gets this far, as the fixed ROM ranges were taken above. With page 2,
    // address 0x6123 reads rom[0x4123]. Page bits above the low two have no effect here.
    if (a >= 0x6000)
        return rom[(page & 3u) * 0x2000u + (a & 0x1FFFu)];
    if (a == 0x2000) {
        uint8_t v = static_cast<uint8_t>(reelRecord.optos & 0x3F);
        // Reading the port also does the housekeeping: once no voice plays the latched tune, the
        // latch is released and the busy bit reads 0.
        if (config.sampledSound && sndLatch != 0) {
            if (phrasePlaying(sndLatch)) {
                v |= kSoundBusy;
            } else {
                sndLatch = 0;
                sndPlaying = 0;
            }
        }
        return v;
    }
    if (a >= 0x2300 && a <= 0x2307)
        return switchByte(a - 0x2300);
    switch (a) {
    case 0x2329:
    case 0x3C00: return 0;
    case 0x232E: return 0x81;
    case 0x2400:
    case 0x2500: return 2;
    case 0x3FFF: return coinByte;
    default: break;
    }
    std::snprintf(message.data(), message.size(), "?? %04x Data", a);
    if (sc2ClassicLog.on()) [[unlikely]]
        std::fprintf(stderr, "[sc2] %s\n", message.data());
    undecoded();
    return 0;
}

void SCORPION2::soundRequest(uint8_t value)
{
    if (sndLatch != 0) {
        if (phrasePlaying(sndLatch)) {
            // A phrase still playing is never cut by the next request.
            if (sndPlaying)
                return;
        } else {
            sndLatch = 0;
            sndPlaying = 0;
        }
    } else {
        sndPlaying = 0;
    }
    // Bit 1 of the bank was set through 0x2324 and bit 0 is the request's top bit. With bit 1 set,
    // request 0x85 gives bank 3 and phraseMap entry 3 * 256 + 5 = 773.
    sndBank = (sndBank & 2) | (value >> 7);
    sndLatch = phraseMap[static_cast<size_t>(sndBank * 256 + (value & 0x7F))];
    sndPlaying = 1;
    // A zero entry is still passed to soundLatch below. The message is printed once per driver,
    // not once per request.
    if (sndLatch == 0 && !parent->unmappedSoundNoted) {
        parent->unmappedSoundNoted = true;
        std::fprintf(stderr, "[sc2] this driver's sampled sound is not mapped: requests stop the voices\n");
    }
    parent->soundLatch(sndLatch, 0);
}

void SCORPION2::writeMapped(uint16_t a, uint8_t v)
{
    if (a < 0x2000) {
        ram[a] = v;
        return;
    }
    if (a >= 0x8000) {
        // Any write to the program space acknowledges the timer.
        irq_state[0] = 0;
        // Both must be cleared: a pending flag left set would make runOne raise the line again on
        // the next step.
        irqPending = 0;
        return;
    }
    if (a >= 0x2300 && a <= 0x231F) {
        // The low four address bits pick the column and the upper sixteen addresses start at lamp
        // offset 128, so 0x2312 is column 2 of the second half. Reads of 0x2300-0x2307 give
        // switches instead.
        if (!(ctrlLatch & kCtrlLampsOff))
            lampRecord.strobeColumn(v, a & 15, a >= 0x2310 ? 128 : 0, kLampPersistence);
        return;
    }
    switch (a) {
    case 0x2324:
        ctrlLatch = v;
        // Keeps the upper bank bit alone; soundRequest fills in the lower one from its own value.
        sndBank = v & 2;
        return;
    case 0x2320:
    case 0x2321:
    case 0x2322:
    case 0x2323:
    case 0x232F:
    case 0x2332:
    case 0x2336: return;
    case 0x2328:
    case 0x2339: note("?? %04x Data %02x", a, v); return;
    case 0x232C:
    case 0x2338: note("addr %04x Data %02x", a, v); return;
    case 0x2330: note("paylat %04x Data %02x", a, v); return;
    case 0x2331: note("triacen %04x Data %02x", a, v); return;
    case 0x2333:
        meterRecord.setOutputLevel(v);
        meterBank.write(v);
        // A non-zero meter write requests the fast interrupt, which runOne delivers once the
        // writing instruction has finished. Writing 0 requests nothing.
        if (v)
            firqPending = 1;
        return;
    case 0x2337: note("volovr %04x Data %02x", a, v); return;
    default: break;
    }
    // Accepted silently, so these writes neither log nor halt the machine as other undecoded
    // addresses can.
    if (a >= 0x4000 && a <= 0x402F)
        return;
    // Here the low four address bits are ignored, so 0x2A05 acts as 0x2A00. Registers that need an
    // exact address were matched in the switch above.
    switch (a & 0xFFF0) {
    case 0x2000: reelRecord.writePair01(v); return;
    case 0x2100: reelRecord.writePair23(v); return;
    case 0x2200: reelRecord.writePair45(v); return;
    case 0x2400:
    case 0x2500:
    case 0x2C00:
    case 0x3C00: return;
    case 0x2600: note("?? %04x Data %02x", a, v); return;
    case 0x2800:
        // The same port feeds one display or the other: the dot-matrix board when its program is
        // loaded, else the alphanumeric one.
        if (dm01.loaded)
            dm01.push(v);
        else
            display.writeByte(v);
        return;
    case 0x2900:
        note("alpharst %04x Data %02x", a, v);
        display.setResetLine(v & 1);
        return;
    case 0x2A00: soundRequest(v); return;
    case 0x2B00:
        // Dropping the latch first lets the next soundRequest start at once instead of being
        // refused as still playing. Non-zero values do nothing.
        if (v == 0) {
            sndLatch = 0;
            parent->soundLatch(0, 0);
        }
        return;
    case 0x2D00:
        if (a & 1)
            ym.writeData(v);
        else
            ym.writeAddress(v);
        return;
    // The whole byte is kept and appears in the trace; readMapped uses its low two bits.
    case 0x2E00: page = v; return;
    default: break;
    }
    note("?? %04x Data %02x", a, v);
    undecoded();
}

TSCORPION2::TSCORPION2(std::string_view fileStem, std::string_view basePath,
                       std::vector<std::string>* romList)
    : TSystem(fileStem, basePath, romList)
{
    board_type = 9;
    // The board reaches its driver through this pointer on each step and each access, so it must
    // be set before either happens.
    board.parent = this;
    Suspended = false;
}

void TSCORPION2::hard_reset()
{
    board.stepCount = 0;
    board.reset();
    board.meterRecord.reset();
    clearMeterPulses(board.meterBank);
    board.display.reset();
    board.text.clear();
    board.ym.reset();
    board.irqPending = 0;
    board.irq_state[0] = 0;
    board.cycles = 0;
    bfm6809Reset(board.dm01);
    board.dm01Acc = 0;
}

void TSCORPION2::soundLatch(int sample, int channel)
{
    (void)channel;
    board.sampleEngine().play(sample, 0);
}

// Images are laid down last first and end at the top of the ROM, so the first image in the list
// gets the highest addresses. In a 64 KiB ROM, images of 0x8000 and 0x4000 bytes start at 0x4000:
// the second fills 0x4000-0x7FFF and the first 0x8000-0xFFFF.
void TSCORPION2::placeRoms(const std::vector<std::vector<uint8_t>>& images)
{
    size_t sum = 0;
    for (const auto& img : images)
        sum += img.size();
    // The test avoids an unsigned underflow when the images exceed the ROM. Placement then starts
    // at 0 and the copy below cuts off what does not fit.
    size_t at = sum < board.rom.size() ? board.rom.size() - sum : 0;
    for (auto it = images.rbegin(); it != images.rend() && at < board.rom.size(); ++it) {
        const size_t n = std::min(it->size(), board.rom.size() - at);
        std::copy_n(it->begin(), n, board.rom.begin() + static_cast<std::ptrdiff_t>(at));
        at += n;
    }
    // Must follow the placement, since it works on the assembled ROM and not on single images.
    unscrambleRom(Z20ScrambledBoard::Scorpion2Classic, board.rom);
}

std::string TSCORPION2::ramFileName() const
{
    const std::string& stem = fileStem();
    const auto slash = stem.find_last_of("/\\");
    // A dot counts as an extension just within the file name: "sets.v1/game" becomes
    // "sets.v1/game.ram", while "game.dat" becomes "game.ram".
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = stem.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return stem + ".ram";
    return stem.substr(0, dot + 1) + "ram";
}

void TSCORPION2::load_intelhex()
{
    if (ROMList)
        placeRoms(readRomImages(*ROMList, board.rom.size()));
    // A missing file leaves the RAM as it was, and a short one replaces only its beginning.
    std::ifstream ram(ramFileName(), std::ios::binary);
    if (ram)
        ram.read(reinterpret_cast<char*>(board.ram.data()), kRamSize);
}

// Reads the arrays directly, so looking at memory triggers no watch and releases no phrase. The
// page register is not applied: 0x6000-0x7FFF shows the ROM at that same offset.
uint8_t TSCORPION2::peekByte(uint32_t address)
{
    address &= 0xFFFF;
    return address < 0x2000 ? board.ram[address] : board.rom[address];
}

void TSCORPION2::pokeByte(uint32_t address, uint8_t value)
{
    address &= 0xFFFF;
    // Writes outside RAM are ignored, so a poke cannot alter the ROM or trigger a board register.
    if (address < 0x2000)
        board.ram[address] = value;
}

int TSCORPION2::disassemble(uint32_t address, char* text, int size)
{
    return disassembleByPeek(*this, address, text, size);
}

void TSCORPION2::clearNvram()
{
    board.ram.fill(0);
    board.dm01.ram.fill(0);
}

std::string scorpion2ClassicStatusLine(const TSCORPION2& d)
{
    const Z20BfmDm01& dm = d.board.dm01;
    char line[200];
    // Switch 64 is bit 0 of matrix byte 8, as 8 * 8 = 64.
    std::snprintf(line, sizeof line, "dm push=%ld irq=%ld bad=%ld pc=%04X sw64=%d | main pc=%04X",
                  static_cast<long>(dm.pushes), static_cast<long>(dm.irqs), static_cast<long>(dm.badAccess),
                  dm.pc & 0xFFFF, d.board.matrix[8] & 1, d.board.pc & 0xFFFF);
    return line;
}

// The returned wiring holds pointers into the driver and closures over its address, so the driver
// must outlive it and must not be moved.
BoardWiring configureScorpion2Classic(TSCORPION2& driver, const Scorpion2ClassicConfig& config,
                                      uint8_t* switchMatrix,
                                      const std::vector<std::vector<uint8_t>>& slaveRomImages)
{
    driver.board.config = config;
    if (switchMatrix)
        driver.board.matrix = switchMatrix;
    Z20BfmDm01& dm = driver.board.dm01;
    // Taken after the host's matrix has been installed, so both processors see the same switches.
    // With a null switchMatrix they share the one the board already had.
    dm.matrix = driver.board.matrix;
    dm.type = kDm01Scorpion2Type;
    dm.switchTag = config.dm01SwitchTag;
    if (!slaveRomImages.empty())
        dm.loadRomImages(slaveRomImages);

    TSCORPION2* d = &driver;
    BoardWiring w;
    w.run.clockRate = TSCORPION2::kClock;
    w.run.step = [d] { d->board.step(); };
    w.run.reset = [d] { d->board.clearLatches(); };
    w.displays.ledBlock = d->board.ledRecord.digits.data();
    w.displays.alphaChar = [d](int position) {
        const BFMalpha& a = d->board.display;
        // A disabled display and a position out of range both give -1, which cannot be mistaken
        // for a character because real ones are masked to 0-255.
        if (!a.enabled || position < 0 || position >= BFMalpha::kCells)
            return -1;
        return static_cast<int>(a.chs[static_cast<std::size_t>(position)] & 0xFF);
    };
    // Depends on the image loading above: without a loaded display board the callback stays empty.
    if (dm.loaded)
        w.displays.dotMatrix = [d](uint8_t* frame) { return d->board.dm01.nextFrame(frame); };
    // The host reads the meter record as raw bytes, so the order and size of its leading fields
    // are part of this interface.
    w.outputs.bytes = reinterpret_cast<const uint8_t*>(&d->board.meterRecord);
    w.outputs.triacPort = &d->board.triac.value;
    w.persistence.nvram = d->board.ram.data();
    w.persistence.nvramLength = TSCORPION2::kRamSize;
    w.reels.position = [d](int reel) {
        return reel >= 0 && reel < 6 ? d->board.reelRecord.reels[static_cast<std::size_t>(reel)].pos : 0;
    };
    w.reels.configure = [d](int reel, int steps, int adjust, bool inverted, int optoType) {
        if (reel < 0 || reel >= 6)
            return;
        auto& r = d->board.reelRecord.reels[static_cast<std::size_t>(reel)];
        // A layout without a step count gets 96 steps, which also keeps zero out of the reel's
        // arithmetic.
        r.steps = steps > 0 ? steps : 96;
        r.adjust = adjust;
        r.inverted = inverted;
        r.flag = optoType;
        r.present = true;
        // The type selects where the opto tab starts and ends, in steps; unlisted types, including
        // 0, use 6 to 8.
        switch (optoType) {
        case 1: r.startopto = 4, r.endopto = 6; break;
        case 2: r.startopto = 1, r.endopto = 4; break;
        case 3: r.startopto = 0, r.endopto = 4; break;
        default: r.startopto = 6, r.endopto = 8; break;
        }
    };
    w.status.debug = [d] { return scorpion2ClassicStatusLine(*d); };
    // The YM2413 renders at the machine's own rate.
    w.sound.fill = [d](int16_t* out, int count) { d->board.ym.fill(out, count); };
    return w;
}
