/*
 * Joins a 6809 main board and a dot-matrix board into one machine: it ties their serial channels
 * together, places the ROM images, fits the reels and shares out processor time. DUART channel 1
 * carries bytes to and from the dot board, and channel 0 serves the datapak. The number of dot ROM
 * bytes placed decides whether the host's step interleaves both boards or runs the main board
 * alone. Two cycle budgets and two weighted clocks, kept between calls, hold the boards together
 * in time.
 */
#include "drivers/tm1a.h"
#include "drivers/peekcpu.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "base/debuggate.h"
#include "base/diagswitch.h"
#include "base/files.h"

namespace {

vorn::DiagSwitch m1aLog("TAMB_M1A_LOG", vorn::EnvMeaning::Set);

// Keeps the bit pattern of a real, not its rounded value, so that reals and integers can share one
// int32_t table.
constexpr int32_t f(float v)
{
    return std::bit_cast<int32_t>(v);
}

// Stop time by reel kind, bounce threshold, highest profile, then the one bounce profile: frames,
// five offsets (reals, in steps) and five durations in settle ticks.
constexpr std::array<int32_t, 27> kSettleTable = {90000, 90000, 90000, 5,  1, 3, f(0.25f), f(-0.3f), 0,
                                                  0,     0,     24,    16, 0, 0, 0,        0,        0,
                                                  0,     0,     0,     0,  0, 0, 0,        0,        0};

using PeekCpu = PeekCpu6809<TM1A>;

// Returns false only when the file cannot be opened. An empty file or a short read still succeeds,
// and the buffer then holds just the bytes that arrived, at most cap.
bool readFile(const std::string& path, uint64_t cap, std::vector<uint8_t>& out)
{
    vorn::RegularFile file = vorn::openRegularFile(path);
    if (!file.ok())
        return false;
    out.assign(static_cast<size_t>(std::min(file.size, cap)), 0);
    const size_t n = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), file.file);
    out.resize(n);
    std::fclose(file.file);
    return true;
}

// A file that cannot be opened leaves no gap in the result, so the images after it move up one
// place. The loaders place images by their order, which makes this matter.
std::vector<std::vector<uint8_t>> readAll(const std::vector<std::string>& files, uint64_t cap)
{
    std::vector<std::vector<uint8_t>> images;
    for (const std::string& path : files) {
        std::vector<uint8_t> data;
        if (readFile(path, cap, data))
            images.push_back(std::move(data));
    }
    return images;
}

} // namespace

TM1A::TM1A(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList)
    : TSystem(fileStem, basePath, romList)
{
    board_type = 6;
    board.parent = this;
    board.hopper.number = 1;
    board.hopper.coinTicks = 40;
    board.hopper.gapTicks = 150;
    // The hopper draws from the board's own random seed through this pointer, so both advance one
    // sequence and the board must stay at its address.
    board.hopper.seed = &board.rng.seed;
    board.hopper.reset();
    board.z20reels.animTable = kSettleTable.data();
    board.z20reels.animTableLen = static_cast<int32_t>(kSettleTable.size());
    board.z20reels.hasAnimTable = 1;
    // The callbacks hold a bare pointer to this object, which is why the destructor takes them
    // down again.
    board.duart.transmit[0] = [this](uint8_t byte) { serialTxA(byte); };
    board.duart.transmit[1] = [this](uint8_t byte) {
        if (m1aLog.on()) [[unlikely]]
            std::fprintf(stderr, "[M1A] t=%.4f Serial Tx2 %02x -> dot matrix\n", board.now / 2000000.0, byte);
        dot.serialIn(byte);
    };
    dot.serialOut = [this](uint8_t byte) {
        if (m1aLog.on()) [[unlikely]]
            std::fprintf(stderr, "[M1A] t=%.4f dot matrix -> RX B %02x\n", board.now / 2000000.0, byte);
        board.duart.queueByte(1, byte);
    };
    board.datapak.replyCallback = [this](uint8_t byte) {
        // The datapak collects bytes under every protocol, but its answers reach the 68681 channel
        // only under protocol 1 and are otherwise dropped uncounted.
        if (board.protocol != 1)
            return;
        ++board.rxA;
        if (m1aLog.on()) [[unlikely]]
            std::fprintf(stderr, "[M1A] t=%.4f datapak -> RX A %02x\n", board.now / 2000000.0, byte);
        board.duart.queueByte(0, byte);
    };
    board.datapak.timeout = 50000;
    Suspended = false;
}

TM1A::~TM1A()
{
    // Cuts the links between the boards before the members are destroyed, so that no late byte
    // calls into a half-destroyed machine.
    dot.serialOut = nullptr;
    board.duart.transmit = {};
    board.attachEffects(nullptr);
}

void TM1A::serialTxA(uint8_t byte)
{
    ++board.txA;
    if (m1aLog.on()) [[unlikely]]
        std::fprintf(stderr, "[M1A] t=%.4f TX A %02x (pos %u)\n", board.now / 2000000.0, byte,
                     static_cast<unsigned>(board.datapak.count));
    // The shared collector bounds every message by its own buffer.
    board.datapak.receiveByte(byte, static_cast<int32_t>(board.now));
}

// ---- ROMs

uint32_t TM1A::loadRomImages(const std::vector<std::vector<uint8_t>>& images)
{
    // Clears the whole array, the battery RAM at its bottom included, so saved RAM has to be
    // restored after the ROMs are loaded.
    std::fill(board.memory.begin(), board.memory.end(), uint8_t{0});
    uint64_t sum = 0;
    for (const auto& im : images)
        sum += im.size();
    // A set smaller than 64 KiB is pushed up to end at 0xFFFF, where the 6809 fetches its vectors:
    // one 0x8000 image starts at 0x8000. A larger set starts at 0.
    uint64_t a = sum < 0x10000 ? 0x10000 - sum : 0;
    uint32_t placed = 0;
    // The last image in the list goes lowest. Two images of 0x8000 give the last one at 0 and
    // again at 0x8000, then the first one at 0x10000 and again at 0x18000.
    for (auto it = images.rbegin(); it != images.rend() && a < 0x20000; ++it) {
        const uint64_t n = std::min<uint64_t>(it->size(), 0x20000 - a);
        std::copy_n(it->begin(), n, board.memory.begin() + static_cast<std::ptrdiff_t>(a));
        // A mirrored copy is not counted, so the result is the number of distinct bytes placed.
        placed += static_cast<uint32_t>(n);
        // A small ROM shows again in the next window of the same size, as the board's partial
        // address decoding gives it.
        if (n < 0x10000 && a + 2 * n <= 0x80000) {
            std::copy_n(it->begin(), n, board.memory.begin() + static_cast<std::ptrdiff_t>(a + n));
            a += 2 * n;
        } else {
            a += n;
        }
    }
    return placed;
}

// The dot board's ROM is loaded along with the main one, but the result counts the main board's
// bytes alone.
uint32_t TM1A::loadRoms(const std::vector<std::string>& files)
{
    const uint32_t placed = loadRomImages(readAll(files, 0x20000));
    loadDotRom();
    return placed;
}

void TM1A::load_intelhex()
{
    loadRoms(ROMList ? *ROMList : std::vector<std::string>{});
}

// Uses the main board's placement, ending at 0xFFFF with the last image lowest, but makes no
// mirror copies. The count left in codeBytes also switches the interleave on; at zero the host
// steps the main board alone.
uint32_t TM1A::loadDotImages(const std::vector<std::vector<uint8_t>>& images)
{
    std::fill(dot.code.begin(), dot.code.end(), uint8_t{0});
    dot.codeBytes = 0;
    uint64_t sum = 0;
    for (const auto& im : images)
        sum += im.size();
    uint64_t a = sum < 0x10000 ? 0x10000 - sum : 0;
    for (auto it = images.rbegin(); it != images.rend() && a < 0x10000; ++it) {
        const uint64_t n = std::min<uint64_t>(it->size(), 0x10000 - a);
        std::copy_n(it->begin(), n, dot.code.begin() + static_cast<std::ptrdiff_t>(a));
        a += n;
        dot.codeBytes += static_cast<uint32_t>(n);
    }
    return dot.codeBytes;
}

uint32_t TM1A::loadDotRom()
{
    return loadDotImages(readAll(dotRoms, 0x10000));
}

// Fits at most ten reels from the layout. An absent reel, or one without steps, keeps its bit
// clear in fittedMask and its other fields as they were; the step test also guards the modulo
// below.
void TM1A::configureReels(const std::vector<Z20LayoutReel>& reels, const std::vector<int32_t>& saved)
{
    Z20Reels& bank = board.z20reels;
    bank.fitted = 0;
    bank.fittedMask = 0;
    for (size_t i = 0; i < 10 && i < reels.size(); ++i) {
        const Z20LayoutReel& rec = reels[i];
        if (!rec.present || rec.steps <= 0)
            continue;
        Z20Reels::Reel& rl = bank.r[i];
        ++bank.fitted;
        bank.fittedMask |= 1u << i;
        rl.optoType = rec.type;
        rl.steps = rec.steps;
        rl.stops = rec.stops;
        if (rec.f20 >= 0)
            rl.f20 = rec.f20;
        rl.f88 = rec.f88;
        rl.invert = rec.invert;
        rl.kind = rec.kind;
        rl.offset = rl.kind == 3 ? 0 : 1;
        static constexpr int32_t kWindow[5][2] = {{0, 2}, {2, 4}, {4, 6}, {0, 4}, {6, 10}};
        // The pairs are the start and end of the opto window by type. A type outside 0-4 leaves
        // the window the reel already had.
        if (rec.type >= 0 && rec.type <= 4) {
            rl.optoStart = kWindow[rec.type][0];
            rl.optoEnd = kWindow[rec.type][1];
        }
        if (i < saved.size() && saved[i] >= 0) {
            // A saved position is folded into one turn, so it stays valid when the layout now has
            // fewer steps. A negative one means nothing was saved.
            const int32_t p = saved[i] % rl.steps;
            rl.pos = p;
            rl.phase = p & 7;
            // The drawn position runs against the mechanical one: with 48 steps, offset 1 and p =
            // 5 it is (96 + 1 - 5) % 48 = 44. Adding two turns keeps the dividend positive, and
            // the 64-bit sum cannot overflow.
            rl.dispPos = static_cast<int32_t>((2 * int64_t{rl.steps} + rl.offset - p) % rl.steps);
        }
        if (!bank.optoFreeze)
            bank.updateOpto(rl, static_cast<int>(i));
    }
    if (m1aLog.on()) [[unlikely]] {
        for (size_t i = 0; i < 10; ++i) {
            const Z20Reels::Reel& rl = bank.r[i];
            std::fprintf(
                stderr,
                "[M1A] reel %d present %d opto type %d steps %d invert %d window %d-%d pos %d saved %d\n",
                static_cast<int>(i), (bank.fittedMask >> i) & 1, rl.optoType, rl.steps, rl.invert,
                rl.optoStart, rl.optoEnd, rl.pos, i < saved.size() ? saved[i] : -1);
        }
    }
    // Starts the remembered input from the optos just computed, with unfitted reels masked out.
    // The byte has room for reels 0 to 7.
    board.lastIp = static_cast<uint8_t>(bank.optosInv & bank.fittedMask);
}

// ---- run

int32_t TM1A::stepInterleaved()
{
    // Without a debugger the gate's two questions per processor are left out altogether.
    return dbgGate ? interleave<true>() : interleave<false>();
}

// Each call steps the processor that is behind, or both when they are level, and returns the main
// board's cycles; that is 0 when only the dot board ran. Gated is a template argument so that the
// plain run pays nothing for the debugger.
template <bool Gated> int32_t TM1A::interleave()
{
    // Done once, on the first call. With slices of 20000 and 10000 the common multiple is 20000
    // and the weights are 1 and 2, so one dot cycle lasts as long as two main cycles.
    if (dsSliceM == 0) [[unlikely]] {
        dsSliceM = 20000;
        dsSliceD = 10000;
        const int32_t lcm = std::lcm(dsSliceM, dsSliceD);
        dsWM = lcm / dsSliceM;
        dsWD = lcm / dsSliceD;
    }
    // A new slice opens when both budgets are spent. They are added to, not set, so cycles an
    // instruction ran over are paid back in the next slice.
    if (dsBudgetM <= 0 && dsBudgetD <= 0) {
        dsBudgetM += dsSliceM;
        dsBudgetD += dsSliceD;
        dsTimeM = dsTimeD = 0;
    }
    int32_t c = 0;
    // The main board runs when the dot board has caught up, or when the dot board has no budget
    // left and could never catch up.
    if (dsBudgetM > 0 && (dsTimeD >= dsTimeM || dsBudgetD <= 0)) {
        if (Gated && !dbgGate->beforeStep(0)) {
            // When the gate holds the processor, one cycle is still charged. Otherwise budget and
            // time would stand still and the other board would stop as well.
            ++Total_cycles;
            c = 1;
        } else {
            c = board.step();
            if (c <= 0) [[unlikely]] {
                c = 1;
                ++Total_cycles;
            }
            if (Gated)
                dbgGate->afterStep(0, static_cast<uint32_t>(c));
        }
        dsBudgetM -= c;
        dsTimeM += int64_t{c} * dsWM;
    }
    // This test sees the main board's new time: after a main step of 4 cycles the dot board is 4
    // behind, and 2 of its cycles make them level.
    if (dsBudgetD > 0 && (dsTimeD <= dsTimeM || dsBudgetM <= 0)) {
        int32_t d;
        if (Gated && !dbgGate->beforeStep(1)) {
            d = 1;
        } else {
            d = dot.step();
            if (Gated)
                dbgGate->afterStep(1, static_cast<uint32_t>(d));
        }
        dsBudgetD -= d;
        dsTimeD += int64_t{d} * dsWD;
    }
    return c;
}

void TM1A::hard_reset()
{
    board.reset();
    dot.resetBoard();
    // Zero budgets make the next call open a fresh slice with both clocks level.
    dsBudgetM = dsBudgetD = 0;
    dsTimeM = dsTimeD = 0;
}

// ---- host and debugger operations

uint32_t TM1A::getPC()
{
    return board.pc & 0xFFFF;
}

int32_t TM1A::peek(uint32_t address) const
{
    if (address > 0x1FFFF)
        return -1;
    return board.memory[address];
}

// Above the two ROM pages peek gives -1, which reads here as 0xFF.
uint8_t TM1A::peekByte(uint32_t address)
{
    return static_cast<uint8_t>(peek(address));
}

// Writes straight into the array, ROM included, and reaches up to 0x7FFFF, further than peek does.
void TM1A::pokeByte(uint32_t address, uint8_t value)
{
    if (address <= 0x7FFFF)
        board.memory[address] = value;
}

int TM1A::disassemble(uint32_t address, char* text, int size)
{
    PeekCpu cpu(*this);
    char buf[mc6809::disassemblyBufferSize] = {};
    const int n = cpu.disassemble(static_cast<uint16_t>(address), buf);
    if (size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", buf);
    return n;
}

void TM1A::clearNvram()
{
    std::fill_n(board.memory.begin(), M1A::kRamSize, uint8_t{0});
}

// Lamps 10-21 and 24-29 light reels 0-5, three rows each: lamp 17 is reel 2, row 1. Lamps 22 and
// 23 set a cell but return false; for other lamps the outputs stay untouched.
bool TM1A::reelLampCell(int lamp, int& reel, int& row)
{
    if (lamp >= 10 && lamp <= 21) {
        reel = (lamp - 10) / 3;
        row = (lamp - 10) % 3;
        return true;
    }
    if (lamp == 22 || lamp == 23) {
        reel = 0;
        row = 4;
        return false;
    }
    if (lamp >= 24 && lamp <= 29) {
        reel = (lamp - 12) / 3;
        row = (lamp - 24) % 3;
        return true;
    }
    return false;
}

std::string TM1A::statusLine() const
{
    char buf[512];
    std::snprintf(
        buf, sizeof buf,
        "t=%.2fs PC=%04X srsel=%d | nmi=%u firq=%u irq=%u carry=%u | enable=%02X vmm=%d wd=%d | duart "
        "isr=%02X imr=%02X op=%02X | udi=%03X | hopper motor=%d optic=%d | tx A=%lu rx A=%lu | lamps w=%u "
        "| unmapped r=%u w=%u",
        Total_cycles / 2000000.0, static_cast<unsigned>(board.pc & 0xFFFF), board.srsel, board.nmiTaken,
        board.firqTaken, board.irqTaken, board.carrySum, board.enable, board.vmm, board.watchdog,
        board.duart.s.isr, board.duart.s.imr, board.duart.s.op, board.udi, board.hopper.motor,
        board.hopper.coinInOptic, static_cast<unsigned long>(board.txA),
        static_cast<unsigned long>(board.rxA), board.lampWrites, board.unmappedReads, board.unmappedWrites);
    return buf;
}
