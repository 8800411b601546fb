/*
 * Runs a 6800 board one instruction at a time and models the hardware around it. CPU accesses pass
 * through the bus adapter into the memory map, where writes to two PIAs drive lamps, speaker, reel
 * motors, payouts and meters. Reel positions return to the program through a port of the second
 * PIA, so motor output and position input form a loop closed by the cycle count of each step. ROM
 * placement also picks the board variant, which sets reel speed and the meaning of some latch
 * bits. The ROMs must be in memory before a reset, because the vectors are read from them.
 */
#include "drivers/tmpu1.h"

#include <algorithm>
#include <cstdio>

#include "base/buswatch.h"
#include "base/diagswitch.h"
#include "base/files.h"
#include "drivers/romcrc.h"
#include "sound/core/cabineteffects.h"
#include "sound/core/soundmanager.h"

namespace {

vorn::DiagSwitch mpu1Log("TAMB_MPU1_LOG", vorn::EnvMeaning::Set);

// Images are cut to this length before folding; it equals the 8 KiB window that the low 13 address
// bits can reach.
constexpr uint32_t kMaxRomFile = 0x2000;
constexpr size_t kMaskSize = 0x800;
// Effect events and slots of the cabinet sounds.
constexpr int kMotorOnEvent = 0;
constexpr int kSolenoidOffEvent = 2;
constexpr int kCashEvent = 4, kTokenEvent = 5;
constexpr int kLockoutOnEvent = 15, kLockoutOffEvent = 16;
constexpr int kCashSlot = 40, kTokenSlot = 41;

// Output longer than 511 characters is cut. Arguments go straight to snprintf, so a std::string
// must be passed as c_str().
std::string format(const char* fmt, auto... args)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

} // namespace

// Each entry holds a name, a variant and the CRCs of the game ROMs in load order. The CRCs are
// compared after folding, and the mask ROM is not listed because placeRoms takes it out first.
const std::array<Mpu1Set, 6> TMPU1::kSets = {{
    {"m_gndgit", 0, {0x4720BA32, 0x29D44F00}},
    {"m_mtchit", 0, {0xA446CEE0, 0xE009FAF1}},
    {"m_mtchup", 0, {0x7AF45C0A}},
    {"m_lndg", 1, {0x9649E598, 0x70C157F0}},
    {"m_bapple", 1, {0x3265FFBF, 0xE75D2760}},
    {"m_bappl2", 1, {0x933A7AB4}},
}};

// The watch is told after the access, so it sees the value the device really returned.
uint8_t MPU1_CPU::read(uint16_t address)
{
    const uint8_t v = sys->readMemory(address);
    vorn::busWatchRead(0, 1, address, v, regs.pc);
    return v;
}

void MPU1_CPU::write(uint16_t address, uint8_t value)
{
    sys->writeMemory(address, value);
    vorn::busWatchWrite(0, 1, address, value, regs.pc);
}

TMPU1::TMPU1(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList)
    : TSystem(fileStem, basePath, romList)
{
    // The CPU and both PIAs hold pointers into this object: the bus needs sys before its first
    // access, and both PIAs post their interrupt requests in the one irqWord that step() tests.
    board.sys = this;
    for (int n = 0; n < 2; ++n) {
        pia[n].id = static_cast<uint8_t>(n);
        pia[n].ca2in = pia[n].cb2in = 1;
        pia[n].irqWord = &irqWord;
    }
    // Gives each reel its stepCycles, which moveReels needs to be positive for its loop to end.
    setVariant(0);
    board_type = 30;
    Suspended = false;
}

// ---- memory map

uint8_t TMPU1::readMemory(uint16_t address)
{
    // Address bit 15 is ignored, and ROM repeats in every 8 KiB block. The NMI vector at 0xFFFC
    // becomes 0x7FFC here and is read from memory[0x1FFC].
    const uint16_t a = address & 0x7FFF;
    if (a <= 0x7F)
        return memory[a];
    if ((address & 0x1FFF) >= 0x0800)
        return memory[address & 0x1FFF];
    if (a >= 0x2000 && a <= 0x2003) {
        // The switch inputs are sampled at the moment of the read, so the port needs no refresh
        // elsewhere.
        pia[0].ina = matrix[0];
        return pia[0].read(a & 3);
    }
    if (a >= 0x2004 && a <= 0x2007) {
        // The select bit last written decides what port A shows: the power-up bit when it is 1,
        // the chosen reel's position when it is 0.
        const uint8_t input = pia2aSelect ? pia2aBit7 : portAInput();
        Z20Pia6821& p = pia[1];
        p.ina = input;
        // Register 0 is the data register only while control bit 2 is set; otherwise it is the
        // direction register and must come back unaltered.
        const bool dataA = (a & 3) == 0 && (p.cra & 0x04);
        uint8_t v = p.read(a & 3);
        // Bit 7 is wired straight to the input, whatever the data direction says.
        if (dataA)
            v = static_cast<uint8_t>((v & 0x7F) | (input & 0x80));
        return v;
    }
    ++unmappedReads;
    return 0;
}

void TMPU1::writeMemory(uint16_t address, uint8_t value)
{
    const uint16_t a = address & 0x7FFF;
    if (a <= 0x7F) {
        memory[a] = value;
        return;
    }
    if ((address & 0x1FFF) >= 0x0800) {
        ++unmappedWrites;
        return;
    }
    if (a >= 0x2000 && a <= 0x2003) {
        Z20Pia6821& p = pia[0];
        p.write(a & 3, value);
        // Register 2 is either the data or the direction register, and a write to either can
        // change the pins. Bits not set as outputs count as 0.
        if ((a & 3) == 2)
            writeLatch(static_cast<uint8_t>(p.ddrb & p.orb));
        if (p.ca2Chg) {
            ++speakerEdges;
            speakerLine = p.ca2;
            speaker.setLevel(p.ca2 != 0);
        }
        if (p.cb2Chg)
            drawLamps();
        return;
    }
    if (a >= 0x2004 && a <= 0x2007) {
        Z20Pia6821& p = pia[1];
        p.write(a & 3, value);
        if ((a & 3) == 0) {
            // Works out the real pin levels: output bits come from the PIA, the others from the
            // input as selected before this write. Bit 7 becomes the new select, and only when it
            // is 0 do bits 5-6 choose a reel. With those three bits as outputs, writing 0x40 gives
            // select 0 and reel 2.
            const uint8_t input = pia2aSelect ? pia2aBit7 : portAInput();
            const uint8_t pins = static_cast<uint8_t>((~p.ddra & input) | (p.ddra & p.ora));
            pia2aSelect = pins >> 7;
            if (!pia2aSelect)
                reelSelect = (pins >> 5) & 3;
        }
        drawLamps();
        return;
    }
    ++unmappedWrites;
}

// Reads stored bytes without touching a PIA, so a debugger cannot disturb the board. Other
// addresses below 0x10000 give 0; higher ones give -1, which peekByte turns into 0xFF.
int32_t TMPU1::peek(uint32_t address)
{
    if (address > 0xFFFF)
        return -1;
    const uint32_t a = address & 0x7FFF;
    if (a <= 0x7F)
        return memory[a];
    if ((address & 0x1FFF) >= 0x0800)
        return memory[address & 0x1FFF];
    return 0;
}

uint8_t TMPU1::peekByte(uint32_t address)
{
    return static_cast<uint8_t>(peek(address));
}

void TMPU1::pokeByte(uint32_t address, uint8_t value)
{
    // Takes the normal bus path, so poking a PIA address drives the hardware, and a poke into ROM
    // is counted as unmapped and changes nothing.
    board.write(static_cast<uint16_t>(address), value);
}

int TMPU1::disassemble(uint32_t address, char* text, int size)
{
    std::string line;
    const int length = disassemble6800(
        static_cast<uint16_t>(address), line, false,
        [](void* user, uint16_t a) { return static_cast<TMPU1*>(user)->peekByte(a); }, this);
    if (text && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", line.c_str());
    return length;
}

void TMPU1::clearNvram()
{
    // RAM and the ROM image share this array, so only the first kRamSize bytes may be cleared.
    std::fill(memory.begin(), memory.begin() + kRamSize, 0);
}

// ---- outputs

bool TMPU1::effectsAllow(int group) const
{
    return fx && fx->sm && fx->groupActive(group);
}

void TMPU1::drawLamps()
{
    // Lamps 0-7 follow the second PIA's port B. The PIA control lines supply lamps 8-10, and the
    // two latched bits supply 11 and 12.
    lamps.setBits(static_cast<uint8_t>(pia[1].ddrb & pia[1].orb), 0, 8);
    const uint32_t more =
        static_cast<uint32_t>(pia[0].cb2 | pia[1].ca2 << 1 | pia[1].cb2 << 2 | lamp11 << 3 | lamp12 << 4);
    lamps.setBits(more, 8, 5);
}

// Bit 7 says which half of the outputs the other seven bits load, and the other half keeps its
// state. The low half carries motors and lockout, the high half payouts and meter bits 1-4; lamp
// and meter 0 positions depend on the variant. For example, 0x8A raises payout 0 and meter bit 1.
void TMPU1::writeLatch(uint8_t v)
{
    const bool high = (v & 0x80) != 0;
    if (high)
        triacHigh = v & 0x7F;
    else
        triacLow = v & 0x7F;

    uint8_t newLockout = lockout;
    std::array<uint8_t, 2> newPayout = payout;
    // Stays -1 for a high-half write, so the motor lines are left alone rather than read as off.
    int motors = -1;
    if (variant == 1 && v == 0) {
        // Everything off at once: the payout lines drop without counting.
        meterBits = 0;
        payout = {0, 0};
        newPayout = {0, 0};
    }
    if (!high) {
        motors = v & 0x0F;
        newLockout = (v >> 4) & 1;
        if (variant == 0) {
            lamp11 = (v >> 5) & 1;
            meterBits = static_cast<uint8_t>((meterBits & ~1) | ((v >> 6) & 1));
        } else {
            lamp11 = (v >> 6) & 1;
        }
    } else {
        if (variant == 0)
            lamp12 = v & 1;
        else
            meterBits = static_cast<uint8_t>((meterBits & ~1) | (v & 1));
        newPayout[0] = (v >> 1) & 1;
        newPayout[1] = (v >> 2) & 1;
        meterBits = static_cast<uint8_t>((meterBits & 1) | (((v >> 3) & 0x0F) << 1));
    }
    if (motors >= 0)
        for (int k = 0; k < 4; ++k)
            motorLine(k, (motors >> k) & 1);
    if (newLockout != lockout) {
        if (effectsAllow(Z20CabinetEffects::kTriacs))
            fx->sm->playEffect(newLockout ? kLockoutOnEvent : kLockoutOffEvent, kLockoutSlot);
        lockout = newLockout;
    }
    // Only a rising line counts as a payout, so a line held high over several latch writes pays
    // once.
    for (int i = 0; i < 2; ++i) {
        if (newPayout[i] && !payout[i]) {
            ++payouts[i];
            if (mpu1Log.on())
                std::printf("[mpu1] t=%.3f payout %s %u | reels %d %d %d %d (symbols %d %d %d %d)\n",
                            static_cast<double>(cycles64) / 1e6, i == 0 ? "cash" : "token", payouts[i],
                            reels[0].pos, reels[1].pos, reels[2].pos, reels[3].pos, reels[0].pos / 20 + 1,
                            reels[1].pos / 20 + 1, reels[2].pos / 20 + 1, reels[3].pos / 20 + 1);
            if (effectsAllow(Z20CabinetEffects::kTriacs))
                fx->sm->playEffect(i == 0 ? kCashEvent : kTokenEvent, i == 0 ? kCashSlot : kTokenSlot);
        }
        payout[i] = newPayout[i];
    }
    if (fx)
        meterBank.writeWithSounds(meterBits, *fx);
    else
        meterBank.write(meterBits);
    // Joins the halves into 14 bits, the high half in bits 7-13: high 0x0A with low 0x05 gives
    // 0x505.
    const uint16_t word = static_cast<uint16_t>(((triacHigh << 7) | triacLow) & 0x3FFF);
    if (triacBank.set(word))
        triac.write(word);
    drawLamps();
}

// ---- reels

void TMPU1::setVariant(uint8_t v)
{
    variant = v;
    // Cycles for one full turn, shared out over the reel's positions. A reel with maxPos 399 would
    // step every 2000 cycles in variant 0 and every 2600 in variant 1.
    const uint32_t turn = v == 1 ? 1040000u : 800000u;
    for (Mpu1EmReel& r : reels)
        r.stepCycles = static_cast<int32_t>(turn / (static_cast<uint32_t>(r.maxPos) + 1u));
}

void TMPU1::applySavedReelPositions(const std::vector<int32_t>* positions)
{
    if (!positions)
        return;
    // Entries outside a reel's range are skipped and leave that reel where it is; a short list
    // sets only the first reels.
    for (size_t k = 0; k < 4 && k < positions->size(); ++k) {
        const int32_t p = (*positions)[k];
        if (p >= 0 && p <= reels[k].maxPos)
            reels[k].pos = static_cast<uint16_t>(p);
    }
}

uint8_t TMPU1::portAInput() const
{
    // Gives the symbol number from 1 on a detent and 0 between detents. With a detentStep of 20,
    // position 40 reads as 3.
    const Mpu1EmReel& r = reels[reelSelect & 3];
    return r.onDetent() ? static_cast<uint8_t>(r.pos / r.detentStep + 1) : 0;
}

// Called on every low-half latch write, so a repeated level must change nothing. Switching off
// between detents only starts coasting, and moveReels completes the stop; switching on again while
// coasting resumes without a new start or a fresh timer.
void TMPU1::motorLine(int k, bool on)
{
    Mpu1EmReel& r = reels[static_cast<size_t>(k)];
    switch (r.state) {
    case Mpu1EmReel::kStopped:
        if (on) {
            ++r.starts;
            r.timer = r.stepCycles;
            r.state = Mpu1EmReel::kRunning;
            reelEvent(k, true);
        }
        break;
    case Mpu1EmReel::kRunning:
        if (!on) {
            if (r.onDetent()) {
                ++r.stops;
                r.timer = -1;
                r.state = Mpu1EmReel::kStopped;
                reelEvent(k, false);
            } else {
                r.state = Mpu1EmReel::kCoasting;
            }
        }
        break;
    default:
        if (on)
            r.state = Mpu1EmReel::kRunning;
        break;
    }
}

void TMPU1::moveReels(int32_t cycles)
{
    for (int k = 0; k < 4; ++k) {
        Mpu1EmReel& r = reels[static_cast<size_t>(k)];
        // A negative timer marks a stopped reel. Moving reels leave the loop below with a timer
        // above zero, so the two cannot be confused.
        if (r.timer < 0)
            continue;
        r.timer -= cycles;
        if (r.timer > 0)
            continue;
        for (;;) {
            r.move();
            if (r.state == Mpu1EmReel::kCoasting && r.onDetent()) {
                ++r.stops;
                r.state = Mpu1EmReel::kStopped;
                r.timer = -1;
                reelEvent(k, false);
                break;
            }
            // Adding the step, not reloading it, carries the overrun forward: a timer of 5 less 12
            // cycles is -7, and with a 2000-cycle step it becomes 1993. The loop repeats if one
            // call spans several steps.
            r.timer += r.stepCycles;
            if (r.timer > 0)
                break;
        }
    }
}

void TMPU1::reelEvent(int k, bool started)
{
    if (!started && mpu1Log.on()) {
        const Mpu1EmReel& r = reels[static_cast<size_t>(k)];
        std::printf("[mpu1] t=%.3f reel %d stopped at %d (symbol %d)\n", static_cast<double>(cycles64) / 1e6,
                    k, r.pos, r.detentStep ? r.pos / r.detentStep + 1 : 0);
    }
    if (!fx)
        return;
    // Callers change the reel's state first, so this count includes a reel just started and leaves
    // out one just stopped. One motor sound serves all reels: it starts with the first and ends
    // with the last.
    const int turning = static_cast<int>(std::count_if(
        reels.begin(), reels.end(), [](const Mpu1EmReel& r) { return r.state != Mpu1EmReel::kStopped; }));
    const bool active = fx->sm && fx->groupActive(Z20CabinetEffects::kReels);
    if (started) {
        if (turning == 1 && active)
            fx->sm->playEffect(kMotorOnEvent, kMotorSlot);
        return;
    }
    if (active)
        fx->sm->playEffect(kSolenoidOffEvent, kStopSlot + k);
    // Not tied to the group setting, so a motor sound already playing still ends if the group was
    // switched off meanwhile.
    if (turning == 0 && fx->sm)
        fx->sm->stopEffectSlot(kMotorSlot);
}

// ---- step

void TMPU1::setCoinLine(int i, bool high)
{
    Z20Pia6821& p = pia[static_cast<size_t>(i / 2)];
    if (i % 2 == 0)
        p.setCa1(high ? 1 : 0);
    else
        p.setCb1(high ? 1 : 0);
}

int32_t TMPU1::step()
{
    // Cycles pending in extra_cycles are read before execute and added, so every timer below
    // advances by both.
    const int32_t extra = board.regs.extra_cycles;
    const int32_t cycles = extra + board.execute();
    Total_cycles += static_cast<uint32_t>(cycles);
    cycles64 += static_cast<uint64_t>(cycles);
    moveReels(cycles);

    // After a reset pia2aBit7 stays 0x80 for kPowerUpBit cycles, then drops to 0 until the next
    // reset.
    if (bit7Left > 0) {
        bit7Left -= cycles;
        if (bit7Left <= 0) {
            bit7Left = 0;
            pia2aBit7 = 0;
        }
    }

    const uint8_t now = matrix[1] & 0x0F;
    const uint8_t prev = coinLast;
    coinLast = now;
    for (int i = 0; i < 4; ++i) {
        // A switch closing starts a pulse of fixed length, so holding it neither lengthens the
        // pulse nor adds coins. Closing it again during the pulse counts another coin and restarts
        // the time.
        if ((now >> i & 1) && !(prev >> i & 1)) {
            coinLeft[static_cast<size_t>(i)] = kCoinPulse;
            ++coins;
            setCoinLine(i, true);
        } else if (coinLeft[static_cast<size_t>(i)] > 0) {
            coinLeft[static_cast<size_t>(i)] -= cycles;
            if (coinLeft[static_cast<size_t>(i)] <= 0) {
                coinLeft[static_cast<size_t>(i)] = 0;
                setCoinLine(i, false);
            }
        }
    }

    meterTickLeft -= cycles;
    if (meterTickLeft <= 0) {
        meterTickLeft += kMeterTick;
        if (fx)
            meterBank.tickWithSounds(*fx);
        else
            meterBank.tick();
    }

    nmiLeft -= cycles;
    if (nmiLeft <= 0) {
        nmiLeft += kNmiPeriod;
        board.takeInterrupt(0xFFFC);
        ++nmis;
    }

    if (!(board.regs.cc & mc6800::CC_I) && (irqWord & 0x0F)) {
        board.takeInterrupt(0xFFF8);
        ++irqs;
    }

    speaker.clock(cycles);
    return cycles;
}

void TMPU1::resetBoard()
{
    board.reset();
    irqWord = 0;
    for (int n = 0; n < 2; ++n) {
        // A fresh PIA loses its id, its irqWord pointer and its idle-high CA2 and CB2 inputs, so
        // all are set again as in the constructor.
        Z20Pia6821 fresh{};
        fresh.id = static_cast<uint8_t>(n);
        fresh.irqWord = &irqWord;
        fresh.ca2in = fresh.cb2in = 1;
        pia[static_cast<size_t>(n)] = fresh;
    }
    pia2aSelect = 0;
    reelSelect = 0;
    pia2aBit7 = 0x80;
    bit7Left = kPowerUpBit;
    nmiLeft = kFirstNmi;
    coinLeft = {};
    meterTickLeft = 0;
    // Takes the switches as they stand, so one already closed at reset is not counted as a coin.
    coinLast = matrix[1] & 0x0F;
    drawLamps();
}

// ---- ROMs

std::optional<Mpu1Set> TMPU1::findSet(std::string_view name)
{
    for (const Mpu1Set& s : kSets)
        if (name == s.name)
            return s;
    return std::nullopt;
}

void TMPU1::say(const std::string& line)
{
    if (printLines)
        std::fputs(line.c_str(), stderr);
    std::string text = line;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    messages.push_back(std::move(text));
}

void TMPU1::load_intelhex()
{
    // Without a list, placeRoms still runs, clearing the ROM area and reporting that nothing was
    // placed.
    loadRoms(ROMList ? *ROMList : std::vector<std::string>{});
}

void TMPU1::loadRoms(const std::vector<std::string>& files)
{
    std::vector<std::vector<uint8_t>> images;
    for (const std::string& path : files) {
        std::vector<uint8_t> data;
        if (!readRomFile(path, kMaxRomFile, data)) {
            say(format("  MPU1: ROM %s not found\n", vorn::printable(path).c_str()));
            continue;
        }
        images.push_back(std::move(data));
    }
    placeRoms(images);
}

void TMPU1::placeRoms(const std::vector<std::vector<uint8_t>>& read)
{
    // Images repeated to fill a larger chip fold back to one copy.
    std::vector<std::vector<uint8_t>> images;
    std::vector<uint32_t> crcs;
    for (const auto& im : read) {
        std::vector<uint8_t> f(
            im.begin(), im.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(im.size(), kMaxRomFile)));
        // Halves the image while both halves match: four equal 0x800 copies in a 0x2000 file
        // shrink to 0x800. The CRC is taken afterwards, so an overfilled chip still matches its
        // single-copy entry.
        while (f.size() > 512 && f.size() % 2 == 0 &&
               std::equal(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(f.size() / 2),
                          f.begin() + static_cast<std::ptrdiff_t>(f.size() / 2)))
            f.resize(f.size() / 2);
        crcs.push_back(romCrc32(f));
        images.push_back(std::move(f));
    }
    std::fill(memory.begin() + 0x800, memory.end(), 0);
    romSize = 0;

    int mask = -1;
    for (size_t i = 0; i < images.size() && mask < 0; ++i)
        if (crcs[i] == kMpuMaskRomCrc && images[i].size() == kMaskSize)
            mask = static_cast<int>(i);
    std::vector<size_t> game;
    for (size_t i = 0; i < images.size(); ++i)
        if (static_cast<int>(i) != mask)
            game.push_back(i);

    // Clips at the end of the image; `at` must not exceed kImageSize or the subtraction wraps.
    // romSize counts bytes written, so an image placed twice counts twice.
    auto copyTo = [&](const std::vector<uint8_t>& im, uint32_t at, size_t count) {
        const size_t n = std::min({count, im.size(), static_cast<size_t>(kImageSize - at)});
        std::copy_n(im.begin(), n, memory.begin() + at);
        romSize += static_cast<int32_t>(n);
    };
    auto placeInOrder = [&](bool skipMask) {
        uint32_t p = 0x0800;
        for (size_t i : game) {
            // Steps over the mask ROM at 0x1000. Two 0x800 game images land at 0x0800 and 0x1800,
            // the second replacing the mask ROM's upper copy; with only one, that copy stays and
            // supplies the vectors.
            if (skipMask && p == 0x1000)
                p = 0x1800;
            if (p < kImageSize)
                copyTo(images[i], p, images[i].size());
            p += static_cast<uint32_t>(images[i].size());
        }
    };
    if (mask >= 0) {
        copyTo(images[static_cast<size_t>(mask)], 0x1000, kMaskSize);
        copyTo(images[static_cast<size_t>(mask)], 0x1800, kMaskSize);
        placeInOrder(true);
    } else if (game.size() == 1) {
        const std::vector<uint8_t>& im = images[game[0]];
        if (im.size() > kMaskSize) {
            const size_t n = std::min<size_t>(im.size(), 0x1800);
            // An image of up to 0x1800 bytes is placed to end at the top of memory, where the
            // vectors are read.
            copyTo(im, static_cast<uint32_t>(kImageSize - n), n);
        } else {
            copyTo(im, 0x1000, im.size());
            copyTo(im, 0x1800, im.size());
        }
    } else if (game.size() >= 2) {
        placeInOrder(false);
    }

    // A name already set is kept along with its variant. Otherwise the count, order and CRCs of
    // the game ROMs must all match; with no match the current variant stays.
    if (setName.empty()) {
        for (const Mpu1Set& s : kSets) {
            if (s.crcs.size() != game.size())
                continue;
            bool same = true;
            for (size_t i = 0; i < game.size() && same; ++i)
                same = s.crcs[i] == crcs[game[i]];
            if (same) {
                setName = s.name;
                setVariant(s.variant);
                break;
            }
        }
    }
    say(format(
        "  MPU1: %d ROM file(s), %d bytes placed, mask ROM %s, ROM set %s (%s), reset vector %02X%02X\n",
        static_cast<int>(images.size()), romSize, mask >= 0 ? "scm39199" : "none",
        setName.empty() ? "not matched" : setName.c_str(), variant == 1 ? "mpu1_lg" : "mpu1", memory[0x1FFE],
        memory[0x1FFF]));
}
