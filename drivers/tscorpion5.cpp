/*
 * Emulates a coin-operated reel machine's board around a ColdFire MCF5206e core, with a driver
 * that loads ROM images and keeps RAM and EEPROM files. Processor accesses arrive with a chip
 * select and are routed to ROM, RAM, serial chips, video chips or byte registers. The cycles an
 * instruction took go to clockDevices, which moves countdowns, feeds serial bytes and requests
 * interrupts. Batch stepping runs instructions inside a window where no device is due and hands
 * their cycles over later, so device accesses call handBack first. The board needs its parent
 * pointer before it executes.
 */
#include "drivers/tscorpion5.h"

#include "base/buswatch.h"
#include "base/diagswitch.h"
#include "base/files.h"
#include "sound/core/cabineteffects.h"
#include "sound/core/sample.h"
#include "sound/core/z20ymz280b.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kS5IoBlock1 = 0x010000, kS5IoBlock2 = 0x020000, kS5IoEnd = 0x013FF;
constexpr uint32_t kS5Ygv1Regs = 0x030000, kS5Ygv2Regs = 0x0B0000;
constexpr uint32_t kS5Duart2 = 0x800000;
constexpr uint32_t kS5YgvSelect = 0x130000;
// Entry i is i with its four bits in reverse order: 1 (0001) gives 8 (1000), 3 (0011) gives 12
// (1100).
constexpr uint8_t kS5Reverse4[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
// readIo puts bits 0-2 of this code in one register and bits 3-4 in another. The 96 of the last
// three entries has just bits 5 and 6 set, so those keys read the same as code 0.
constexpr uint8_t kS5StakeBits[10] = {0, 4, 2, 6, 1, 3, 7, 96, 96, 96};
constexpr uint8_t kS5TokenBits[10] = {0, 1, 3, 2, 176, 176, 176, 5, 1, 3};
// Bits 1 and 2 of a reel's phase nibble cross on their way to a four-phase reel.
constexpr uint8_t kS5ReelPhase[16] = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15};
constexpr int32_t kS5VfdFlash = 100000;
constexpr uint32_t kS5CcTalkTimeout = 2000000;
constexpr int32_t kS5DatapakGap = 1000000;
constexpr int32_t kS5HopperPeriod = 6666666;
constexpr int32_t kS5CoinGap = 400000;
constexpr int kS5EchoHoldChars = 3;
// Lamp numbers where the two 16-bit inhibit words are shown. The coin word fills 512 to 527, so
// the note word starts at 528.
constexpr int kS5CoinLamps = 512, kS5NoteLamps = 528;
constexpr int32_t kS5VfdResetFlash = 400000;

// The board's stop-bounce table: settle delays per reel kind, the bounce threshold, the
// highest profile, then profile 1's steps, offsets and durations.
constexpr std::array<int32_t, 16> kS5SettleTable = {1500000,
                                                    1500000,
                                                    1500000,
                                                    5,
                                                    1,
                                                    3,
                                                    Z20Reels::settleOffset(0.25f),
                                                    Z20Reels::settleOffset(-0.35f),
                                                    Z20Reels::settleOffset(0.0f),
                                                    0,
                                                    0,
                                                    45,
                                                    30,
                                                    0,
                                                    0,
                                                    0};

// Both ends are inclusive: 0x010000-0x0113FF and 0x020000-0x0213FF. Byte writes are checked
// against this; byte reads go to readIo, which sorts them by bits 16-23 of the offset instead.
bool s5IoWindow(uint32_t off)
{
    return (off >= kS5IoBlock1 && off <= kS5IoBlock1 + kS5IoEnd) ||
           (off >= kS5IoBlock2 && off <= kS5IoBlock2 + kS5IoEnd);
}

// Formats printf-style into a fixed buffer, so text past 299 characters is cut. The arguments pass
// through C varargs: hand over plain numbers and C strings, not std::string objects.
std::string s5Line(const char* fmt, auto... args)
{
    char text[300];
    std::snprintf(text, sizeof text, fmt, args...);
    return text;
}

} // namespace

// ---- the board ---------------------------------------------------------------------------------------

SCORPION5_20::SCORPION5_20(const MachineGlobals& table) : MachineEnv(table)
{
    vfd1.reset(kS5VfdFlash);
    vfd2.reset(kS5VfdFlash);
    alpha.reset(10000);
    reels.useSettleTable(kS5SettleTable);
    sec.hooks = statusHooks();
    // Each device goes to the front of the bus list: the note validator, built last, is served
    // first.
    hopper1 = std::make_unique<Z20CcTalkHopper>(bus, 0, 3, &hopperType[0]);
    hopper2 = std::make_unique<Z20CcTalkHopper>(bus, 1, 4, &hopperType[1]);
    coin = std::make_unique<Z20CcTalkCoin>(bus, 0, 2, &coinTable, &coinType);
    note = std::make_unique<Z20CcTalkNote>(bus, 0, 40, &noteTable, &noteType);
    // The DUARTs' crystal is 3.6864 MHz; their timing counts in processor cycles.
    for (Z20Duart68681* d : {&duart1, &duart2}) {
        // Processor cycles per crystal tick in 1/64ths, so that the fraction isn't lost. A 36.864
        // MHz processor clock would give 640, which is ten cycles a tick. The character time
        // depends on this value and is worked out again right after.
        d->s.clk64 = static_cast<int32_t>(uint64_t{kClock} * 64 / 3686400);
        d->updateCharTime();
    }
    bus.timeout = kS5CcTalkTimeout;
    datapak.timeout = kS5DatapakGap;
    // One wire: the ccTalk line's bytes come back to the receiver that sent them.
    duart1.transmit[0] = [this](uint8_t byte) {
        bus.receiveByte(byte, now());
        duart1.echo(0, byte, kS5EchoHoldChars);
    };
    // What the program sends on the second DUART's channel 1 is a request to the random number
    // source; rngFeed queues the answer on the same channel.
    duart2.transmit[1] = [this](uint8_t byte) { rngRequest(byte); };
    uart.transmitted[0] = [this](uint8_t byte) { datapak.receiveByte(byte, static_cast<int32_t>(now())); };
    // Replies reach the UART under protocol 1 and are dropped otherwise, though the datapak still
    // receives what the program sends.
    datapak.replyCallback = [this](uint8_t byte) {
        if (protocol == 1)
            uart.receive(0, byte);
    };
    // Each video chip shares the board's own vblank countdown through a pointer, so vblankLeft
    // must be changed in place and not moved.
    ygv1.boardVblank = &vblankLeft[0];
    ygv2.boardVblank = &vblankLeft[1];
    i2c.led = &led;
    sim.currentPc = [this] { return m68k_cpu.ppc; };
}

SCORPION5_20::~SCORPION5_20() = default;

// Chip select 0 is taken by its low 24 address bits, whatever its base register holds; the others
// count from their programmed base. An address below the base wraps to a huge offset, which the
// range checks then turn down.
uint32_t SCORPION5_20::offsetIn(uint32_t address, uint32_t cs) const
{
    return cs == 0 ? address & 0xFFFFFF : address - sim.cs[cs].base;
}

// Remembers the access before it is decoded, because busError takes no arguments and copies its
// details from here.
void SCORPION5_20::record(uint32_t address, uint32_t cs, int bits, char kind)
{
    accAddr = address;
    accCs = static_cast<int32_t>(cs);
    accSize = bits;
    accKind = kind;
}

// Counts and records a fault, but raises no processor exception here: the access still completes
// with the value its caller chose. With stopOnBusError set, stopReason becomes 4, and quietWindow
// then refuses to open a batch.
void SCORPION5_20::busError()
{
    ++busErrors;
    beAddr = accAddr;
    beCs = accCs;
    beSize = accSize;
    beKind = accKind;
    bePc = pc();
    if (stopOnBusError)
        stopReason = 4;
}

// In batch mode the devices lag behind the processor by the cycles not yet handed over. This
// brings them up to date and must come before a device is read or written. Plain ROM and RAM
// accesses skip it, which is where batching gains its speed.
void SCORPION5_20::handBack()
{
    if (batchMode)
        syncPendingCycles();
}

// Builds the value high byte first, as the processor expects: bytes 12 34 read as 0x1234. Bytes
// past the end of the image read as 0xFF.
uint32_t SCORPION5_20::romRead(uint32_t offset, int size) const
{
    uint32_t v = 0;
    for (int i = 0; i < size; ++i) {
        const uint32_t at = offset + static_cast<uint32_t>(i);
        v = v << 8 | (at < kRomBytes ? rom[at] : 0xFF);
    }
    return v;
}

// Same byte order as romRead, but bytes past the end read as 0, and each byte is checked so a read
// across the end is partly filled.
uint32_t SCORPION5_20::ramRead(uint32_t offset, int size) const
{
    uint32_t v = 0;
    for (int i = 0; i < size; ++i) {
        const uint32_t at = offset + static_cast<uint32_t>(i);
        v = v << 8 | (at < kRamBytes ? ram[at] : 0);
    }
    return v;
}

// Stores the high byte at the lowest address: for size 2 and 0x1234 the first shift is 8, which
// stores 0x12, then 0x34. Bytes past the end are dropped one by one.
void SCORPION5_20::ramWrite(uint32_t offset, int size, uint32_t value)
{
    for (int i = 0; i < size; ++i) {
        const uint32_t at = offset + static_cast<uint32_t>(i);
        if (at < kRamBytes)
            ram[at] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
    }
}

// Instruction-side reads are served from chip select 0 alone. From elsewhere they count as a bus
// error and answer with all bits set.
uint32_t SCORPION5_20::programRead(uint32_t a, uint32_t cs, int bytes)
{
    record(a, cs, 8 * bytes, 'i');
    if (cs == 0)
        return romRead(a & 0xFFFFFF, bytes);
    handBack();
    busError();
    // Four bytes need their own case, since shifting a 32-bit one by 32 places is undefined; two
    // bytes give 0xFFFF.
    return bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
}

uint8_t SCORPION5_20::busReadProgram8(uint32_t a, uint32_t cs)
{
    return static_cast<uint8_t>(programRead(a, cs, 1));
}

uint16_t SCORPION5_20::busReadProgram16(uint32_t a, uint32_t cs)
{
    return static_cast<uint16_t>(programRead(a, cs, 2));
}

uint32_t SCORPION5_20::busReadProgram32(uint32_t a, uint32_t cs)
{
    return programRead(a, cs, 4);
}

uint16_t SCORPION5_20::busReadOpcode16(uint32_t a, uint32_t cs)
{
    return busReadProgram16(a, cs);
}

// Registers sit on every second byte, so offset 0x1A is register 13. The input port is refreshed
// first, so a status or port read sees the reels' present position.
uint8_t SCORPION5_20::readDuart1(uint32_t offset, int bits)
{
    if (bits != 8) {
        busError();
        return 0;
    }
    if (offset >= 32)
        return 0xFF;
    updateDuart1Inputs();
    return duart1.readRegister(static_cast<int>(offset >> 1));
}

// Passes changes on to the change detector as the 68681 does: input bits 0-3 set delta bits 4-7,
// and those enabled in the low half of ACR also set bit 7 of ISR. From 0xC1 to 0xC3 the change is
// 0x02, so the delta gains 0x20, and ISR follows if ACR bit 1 is set. Bits 4 and 5 change the port
// without touching either.
void SCORPION5_20::updateDuart1Inputs()
{
    // The reels' optos sit on the input port, bits 6 and 7 held high.
    const auto ip = static_cast<uint8_t>((reels.optos & 0x3F) | 0xC0);
    const uint8_t changed = static_cast<uint8_t>(duart1.s.ip ^ ip);
    duart1.s.ip = ip;
    if (changed) {
        duart1.s.ipcrDelta = static_cast<uint8_t>(duart1.s.ipcrDelta | (changed & 0x0F) << 4);
        if (changed & duart1.s.acr & 0x0F)
            duart1.s.isr = static_cast<uint8_t>(duart1.s.isr | 0x80);
    }
}

// The 68681's output pins carry the complement of its output register, hence the inversion before
// the two nibbles drive reels 4 and 5. With fewer than five reels fitted, bit 4 also works
// auxiliary lamp 4, using the register's value as it stands.
void SCORPION5_20::duart1OutputChanged()
{
    const uint8_t op = duart1.s.op;
    if (reels.fitted < 5)
        setAux(4, op & 0x10);
    const auto inverted = static_cast<uint8_t>(~op);
    driveReel(4, inverted & 15);
    driveReel(5, inverted >> 4);
}

// Reels 0 to 3 share registers with other signals, so a repeated pattern is filtered out here;
// reels 4 and 5 pass each call on to the reel code. Kind 3 takes the raw pattern, while other
// kinds get it through kS5ReelPhase, where pattern 2 becomes phase 4.
void SCORPION5_20::driveReel(int r, uint8_t pattern)
{
    pattern &= 15;
    if (r < 4) {
        if (reelPat[static_cast<size_t>(r)] == pattern)
            return;
        reelPat[static_cast<size_t>(r)] = pattern;
    }
    if (reels.r[static_cast<size_t>(r)].kind == 3)
        reels.stepAlternating(r, pattern);
    else
        reels.step(r, kS5ReelPhase[pattern]);
}

// The choice is made afresh on each call, so don't keep the reference: an engine that appears
// later brings its own chip. The board's own chip is built at first use, even from const methods.
Z20Ymz280b& SCORPION5_20::ymz() const
{
    if (Sample* s = sampleEngine())
        return s->ymz;
    // Without an engine the program still drives and reads the chip: one of this board's own.
    if (!ownYmz)
        ownYmz = std::make_unique<Z20Ymz280b>();
    return *ownYmz;
}

// Puts the security device's data line on bit 1 and leaves the other pins as given: 0xFF with the
// line low becomes 0xFD.
uint8_t SCORPION5_20::readParallelPort(uint8_t in)
{
    return static_cast<uint8_t>((in & ~2u) | (sec.dataOut & 1) << 1);
}

// ---- serial peripherals ------------------------------------------------------------------------------

uint32_t SCORPION5_20::now() const
{
    // The driver attaches itself as parent after the board is built, so time reads as 0 until
    // then.
    return parent ? parent->Total_cycles : 0;
}

// A linear congruential generator modulo 2^32, on the shared seed if one is attached and on its
// own otherwise. The top byte is returned because the low bits of such a generator repeat after
// short periods. From seed 0 the first call leaves 1 and returns 0; the next leaves 0x08088406 and
// returns 8.
uint8_t Z20Sc5Rng::draw()
{
    uint32_t& seed = rng ? *rng : ownRng;
    seed = seed * 134775813u + 1u;
    return static_cast<uint8_t>(seed >> 24);
}

// Bytes other than these two are ignored. A request moves the sequence on by two draws, restarts
// the frame even if one was half sent, and lets the next four feeds send two bytes apiece.
void SCORPION5_20::rngRequest(uint8_t byte)
{
    if (byte != 0x20 && byte != 0x47)
        return;
    rng.draw();
    rng.draw();
    rng.idx = 0;
    rng.left = 4;
}

// Sends a nine-byte frame over and over: 04 03 02 01, four random bytes, 00. The random part is
// drawn when the frame begins, so it stays fixed until the frame is out. After a request, four
// calls send two bytes each, which makes eight, and the fifth call sends the closing 00.
void SCORPION5_20::rngFeed()
{
    auto feedOne = [this] {
        if (rng.idx == 0) {
            rng.buf[0] = 0x04;
            rng.buf[1] = 0x03;
            rng.buf[2] = 0x02;
            rng.buf[3] = 0x01;
            for (size_t i = 4; i < 8; ++i)
                rng.buf[i] = rng.draw();
            rng.buf[8] = 0x00;
        }
        duart2.queueByte(1, rng.buf[rng.idx]);
        rng.idx = rng.idx >= 8 ? 0 : static_cast<uint8_t>(rng.idx + 1);
    };
    feedOne();
    if (rng.left != 0) {
        --rng.left;
        feedOne();
    }
}

void SCORPION5_20::feedSerial()
{
    // quietWindow repeats this condition to know that a byte is due. Change both together, or a
    // batch will run past the moment the byte should be queued.
    if (duart2.s.rxEnabled[1] && !duart2.queueBusy(1) && !(duart2.s.op & 2))
        rngFeed();
    if (bus.ready) {
        const int ch = bus.readyBus == 1 ? 1 : 0;
        uint8_t byte = 0;
        // The order of the tests matters: the reply byte is taken from the bus only once the
        // channel has room, so none is lost while the queue is busy.
        if (!duart1.queueBusy(ch) && bus.nextReplyByte(byte))
            duart1.queueByte(ch, byte);
    }
}

// Applies the four low bits of desBits to coin, note and the two hoppers. Mode 3 loads the
// devices' keys first, so that they are in place when the devices are configured.
void SCORPION5_20::configureCcTalk(int mode)
{
    if (mode == 3)
        for (Z20CcTalkDevice* dev : bus.devices())
            dev->loadKeys();
    coin->configure(desBits & 1);
    note->configure(desBits & 2);
    hopper1->configure(kS5HopperPeriod, desBits & 4);
    hopper2->configure(kS5HopperPeriod, desBits & 8);
}

bool SCORPION5_20::insertCoin(int c)
{
    const auto t = static_cast<int32_t>(now());
    // The unsigned difference holds when the cycle counter wraps: from 0xFFFFFF00 to 0x100 it is
    // 0x200. A coin 400000 cycles or less after the last one is refused and doesn't restart the
    // gap; one that passes does, whatever the coin device then answers.
    if (static_cast<uint32_t>(t) - static_cast<uint32_t>(lastCoin) <= static_cast<uint32_t>(kS5CoinGap))
        return false;
    lastCoin = t;
    return coin->insertCoin(c);
}

bool SCORPION5_20::insertNote(int n)
{
    note->insertNote(n);
    return true;
}

// RAM is tested before the devices within chip select 2, and it skips handBack because its
// contents don't depend on device time. The debugger's watch is called last, once the value is
// known.
uint8_t SCORPION5_20::busReadData8(uint32_t a, uint32_t cs)
{
    record(a, cs, 8, 'R');
    const uint32_t off = offsetIn(a, cs);
    uint8_t v = 0xFF;
    switch (cs) {
    case 0: v = static_cast<uint8_t>(romRead(off, 1)); break;
    case 1:
        handBack();
        v = readDuart1(off, 8);
        break;
    case 2:
        if (off < kRamBytes) {
            v = ram[off];
        } else {
            handBack();
            // The second DUART's sixteen registers repeat every 32 bytes through this 64 KiB
            // range; what is left of chip select 2 goes to readIo.
            v = off >= kS5Duart2 && off <= kS5Duart2 + 0xFFFF
                    ? duart2.readRegister(static_cast<int>((off >> 1) & 15))
                    : readIo(off);
        }
        break;
    case 3:
        handBack();
        v = selectedYgv().readVram8(off);
        break;
    case 8: break;
    default:
        handBack();
        busError();
        break;
    }
    vorn::busWatchRead(0, 1, a, v, pc());
    return v;
}

// Serves 16-bit and 32-bit reads. The first DUART has byte registers, so a wide read of chip
// select 1 falls to the default case and is a bus error.
uint32_t SCORPION5_20::wideRead(uint32_t a, uint32_t cs, int bytes)
{
    record(a, cs, 8 * bytes, 'R');
    const uint32_t off = offsetIn(a, cs);
    uint32_t v = 0;
    switch (cs) {
    case 0: v = romRead(off, bytes); break;
    case 2:
        if (off < kRamBytes) {
            v = ramRead(off, bytes);
        } else {
            handBack();
            if (off >= kS5Ygv1Regs && off < kS5Ygv1Regs + 0x80)
                v = ygv1.readRegister(off - kS5Ygv1Regs);
            else if (off >= kS5Ygv2Regs && off < kS5Ygv2Regs + 0x80)
                v = ygv2.readRegister(off - kS5Ygv2Regs);
            else if (bytes == 4)
                busError(); // a 16-bit read there answers 0 quietly
        }
        break;
    case 3: {
        handBack();
        Z20Ygv& y = selectedYgv();
        // Reads video memory a byte at a time with the first byte ending up highest, the same
        // order as ramRead.
        for (uint32_t i = 0; i < static_cast<uint32_t>(bytes); ++i)
            v = v << 8 | y.readVram8(off + i);
        break;
    }
    case 8: break;
    default:
        handBack();
        busError();
        break;
    }
    // A register read may return more than 16 bits; a word access keeps the low half.
    if (bytes == 2)
        v &= 0xFFFF;
    vorn::busWatchRead(0, bytes, a, v, pc());
    return v;
}

uint16_t SCORPION5_20::busReadData16(uint32_t a, uint32_t cs)
{
    return static_cast<uint16_t>(wideRead(a, cs, 2));
}

uint32_t SCORPION5_20::busReadData32(uint32_t a, uint32_t cs)
{
    return wideRead(a, cs, 4);
}

// The watch is told before the write takes effect. RAM writes return at once, without bringing the
// devices up to date; everything after handBack may act on a device and needs the correct time.
void SCORPION5_20::busWrite8(uint32_t a, uint8_t v, uint32_t cs)
{
    record(a, cs, 8, 'W');
    vorn::busWatchWrite(0, 1, a, v, pc());
    const uint32_t off = offsetIn(a, cs);
    if (cs == 2 && off < kRamBytes) {
        ram[off] = v;
        return;
    }
    handBack();
    switch (cs) {
    case 1:
        if (off < 32) {
            duart1.writeRegister(static_cast<int>(off >> 1), v);
            if (duart1.s.op_changed) {
                // The flag is cleared before the reels and the lamp are driven, so one change of
                // the output port is acted on once.
                duart1.s.op_changed = 0;
                duart1OutputChanged();
            }
        } else {
            busError();
        }
        return;
    case 2:
        // These ranges don't overlap, so their order has no effect. Byte access to a video chip's
        // registers covers 0x90 bytes, while wideWrite accepts 0x100.
        if (s5IoWindow(off))
            writeIo(off, v);
        else if (off >= kS5Ygv1Regs && off < kS5Ygv1Regs + 0x90)
            ygv1.writeRegister8(off - kS5Ygv1Regs, v);
        else if (off >= kS5Ygv2Regs && off < kS5Ygv2Regs + 0x90)
            ygv2.writeRegister8(off - kS5Ygv2Regs, v);
        else if (off >= kS5Duart2 && off < kS5Duart2 + 0x30)
            duart2.writeRegister(static_cast<int>((off >> 1) & 15), v);
        else if (off >= kS5YgvSelect && off < kS5YgvSelect + 0x10)
            ygvSelect = v;
        else {
            ++unmapped;
            busError();
        }
        return;
    case 3: selectedYgv().writeVram8(off, v); return;
    case 8: return;
    default: busError(); return;
    }
}

// Wide writes are accepted by RAM, the video chips' registers and video memory. The byte I/O
// windows and both DUARTs have no wide form and end in a bus error; chip select 8 is ignored.
void SCORPION5_20::wideWrite(uint32_t a, uint32_t v, uint32_t cs, int bytes)
{
    record(a, cs, 8 * bytes, 'W');
    vorn::busWatchWrite(0, bytes, a, v, pc());
    const uint32_t off = offsetIn(a, cs);
    if (cs == 2 && off < kRamBytes) {
        ramWrite(off, bytes, v);
        return;
    }
    handBack();
    Z20Ygv* regs = nullptr;
    uint32_t reg = 0;
    if (cs == 2 && off >= kS5Ygv1Regs && off < kS5Ygv1Regs + 0x100) {
        regs = &ygv1;
        reg = off - kS5Ygv1Regs;
    } else if (cs == 2 && off >= kS5Ygv2Regs && off < kS5Ygv2Regs + 0x100) {
        regs = &ygv2;
        reg = off - kS5Ygv2Regs;
    }
    if (regs) {
        if (bytes == 2)
            regs->writeRegister16(reg, static_cast<uint16_t>(v));
        else
            regs->writeRegister32(reg, v);
    } else if (cs == 3) {
        Z20Ygv& y = selectedYgv();
        if (bytes == 2)
            y.writeVram16(off, static_cast<uint16_t>(v), pc(), ygvSelect ? 1 : 0);
        else if (y.writeVram32(off, v, pc()))
            pushFrame(y);
    } else if (cs != 8) {
        busError();
    }
}

void SCORPION5_20::busWrite16(uint32_t a, uint16_t v, uint32_t cs)
{
    wideWrite(a, v, cs, 2);
}

void SCORPION5_20::busWrite32(uint32_t a, uint32_t v, uint32_t cs)
{
    wideWrite(a, v, cs, 4);
}

// Looks at memory without disturbing the machine. Finding the chip select can charge clocks, so
// the count is put back, and device registers answer 0xFF instead of being read, since a read can
// change them: one I/O address, for example, clears the tick.
uint8_t SCORPION5_20::peek8(uint32_t address)
{
    const uint32_t saved = num_clks;
    const uint32_t cs = chipSelect(address, 0);
    num_clks = saved;
    const uint32_t off = cs < 8 ? offsetIn(address, cs) : 0;
    switch (cs) {
    case 0: return static_cast<uint8_t>(romRead(off, 1));
    case 2: return off < kRamBytes ? ram[off] : 0xFF;
    case 3: return selectedYgv().peekVram(off);
    case 8: return sram[address & 0x1FFF];
    default: return 0xFF;
    }
}

uint8_t* SCORPION5_20::provideFetchPage(uint32_t page, uint32_t cs)
{
    // The limit keeps 515 bytes from the pointer inside the 16 MiB image: 0xFFFDFD + 515 =
    // 0x1000000. Pages further on, or outside chip select 0, get no pointer.
    const uint32_t off = page & 0xFFFFFF;
    return cs == 0 && off <= 0xFFFDFD ? rom.data() + off : nullptr;
}

// Hands out direct pointers so that plain memory can skip the bus functions. RAM gets all three;
// ROM gets the read pointer alone, which leaves writes to the bus functions, where they are
// reported.
void SCORPION5_20::provideDataPage(uint32_t page, uint32_t cs, uint8_t*& read, uint8_t*& word, uint8_t*& byte,
                                   bool& watched)
{
    read = word = byte = nullptr;
    watched = false;
    // The debugger sees every access while it watches: no page pointers then.
    if (vorn::busWatch.readWatch[0] != 0 || vorn::busWatch.writeWatch[0] != 0)
        return;
    if (cs == 2) {
        const uint32_t off = page - sim.cs[2].base;
        // Testing the offset alone first also catches a page below the base: its offset wraps to a
        // huge number, and adding 515 could wrap it back to a small one.
        if (off <= 0xFFFF && off + 515 <= kRamBytes)
            read = word = byte = ram.data() + off;
    } else if (cs == 0 && (page & 0xFFFFFF) < 0xFFFDFE) {
        read = rom.data() + (page & 0xFFFFFF);
    }
}

// ---- the byte I/O registers --------------------------------------------------------------------------

uint8_t SCORPION5_20::readIo(uint32_t offset)
{
    const uint8_t* m = switchMatrix();
    // With 12 bits kept, the registers repeat every 0x1000 bytes within a block.
    const uint32_t block = offset >> 16 & 0xFF, low = offset & 0xFFF;
    if (block == 1) {
        if (low < 0x80) {
            const uint8_t a = dip1, b = dip2;
            uint8_t k = 0;
            // DIP switches are spread over the top three bits of rows 0 to 6, above the five door
            // and matrix switches. The row is returned inverted, so a closed switch reads 0: with
            // dip1 = 1 and nothing else closed, row 0 gives k = 0x20 and reads 0xDF.
            switch (low >> 4 & 7) {
            case 0: k = static_cast<uint8_t>(a << 5 & 0xE0); break;
            case 1: k = a & 0xE0; break;
            case 2: k = static_cast<uint8_t>(b << 3 & 0xE0); break;
            case 3: k = b >> 2 & 0x20; break;
            case 4: k = static_cast<uint8_t>((a & 0x18) << 2); break;
            case 5: k = static_cast<uint8_t>((b & 3) << 5 | (a & 0x80)); break;
            case 6: k = static_cast<uint8_t>(((b & 0xF0) << 3 & 0xFF) | (b & 0x60)); break;
            default: break;
            }
            return static_cast<uint8_t>(~(((door | m[12]) & 0x1F) | k));
        }
        if (low < 0x100) {
            busError();
            return 0;
        }
        if (low == 0x244) {
            Z20Ymz280b& chip = ymz();
            // Reading back the sample ROM moves the address on by one per read. Without a ROM, or
            // past its end, the answer is 0 and the address stays where it is.
            if (!chip.haveRom || chip.readAddr >= chip.rom.size())
                return 0;
            return chip.rom[chip.readAddr++];
        }
        if (low == 0x246)
            return ymz().readStatus();
        if ((low & 0xF00) == 0xA00)
            return 0xFF;
        busError();
        return 0xFF;
    }
    if (block == 2) {
        const uint8_t stake = stakeKey(), jackpot = jackpotKey();
        // Four rows of upper switches, with the percentage, jackpot and stake keys merged in. A
        // key number outside its table adds nothing.
        const uint8_t e[4] = {m[8],
                              static_cast<uint8_t>(m[9] | (percentKey < 16 ? kS5Reverse4[percentKey] : 0)),
                              static_cast<uint8_t>(m[10] | jackpot),
                              static_cast<uint8_t>(m[11] | (stake < 10 ? kS5StakeBits[stake] : 0))};
        // An upper row's bits 0-2 appear in bits 5-7 here, and its bits 3-4 in bits 5-6 of the
        // register 0x40 higher. Percentage key 1 is code 8, bit 3 of the second row, so it shows
        // at 0x50 as 0x20, which reads 0xDF once inverted. The sums act as ORs, as the fields
        // don't overlap.
        if (low < 0x40) {
            const uint32_t p = low >> 4 & 3;
            return static_cast<uint8_t>(~((m[p] & 0x1F) + (e[p] << 5)));
        }
        if (low < 0x80) {
            const uint32_t p = 4 + (low >> 4 & 3);
            return static_cast<uint8_t>(~((m[p] & 0x1F) + ((e[p - 4] << 2) & 0x60)));
        }
        if (low >= 0x240 && low <= 0x24F)
            return static_cast<uint8_t>((m[20] < 10 ? kS5TokenBits[m[20]] : 0) | (m[15] & 1) << 2);
        // Reading here acknowledges the strobe timer. Until the program does so, tick keeps
        // interruptWanted true.
        if ((low >= 0x290 && low <= 0x29F) || (low >= 0x2B0 && low <= 0x2BF)) {
            tick = 0;
            return 0xFF;
        }
        // The strobe position is in bits 3-6, and both low bits are set while a tick waits: strobe
        // 5 with a tick reads 0x80 + 0x28 + 3 = 0xAB.
        if (low >= 0x2E0 && low <= 0x2EF)
            return static_cast<uint8_t>(((strobe << 3) | 0x80) + (tick ? 3 : 0));
        busError();
        return 0xFF;
    }
    ++unmapped;
    busError();
    return 0xFF;
}

// Records the wanted state and starts a delay; clockDevices copies it to the display when the
// delay runs out. A further change starts the delay again, and a repeated value doesn't, so a lamp
// rewritten steadily with the same value still lights.
void SCORPION5_20::setAux(int bit, bool on)
{
    const uint8_t bits =
        static_cast<uint8_t>(on ? i2c.auxPending | 1u << bit : i2c.auxPending & ~(1u << bit));
    if (bits == i2c.auxPending)
        return;
    i2c.auxPending = bits;
    i2c.auxRequested = bits;
    i2c.ledCountdown = kAuxDebounce;
}

void SCORPION5_20::writeLampMask(int index, uint8_t value)
{
    if (index >= 0 && index < 32)
        lamps.mask[static_cast<size_t>(index)] = value;
}

void SCORPION5_20::writeIo(uint32_t offset, uint8_t value)
{
    // Each register is 16 bytes wide, and the six bits kept make the set repeat every 0x400 bytes.
    const uint32_t n = offset >> 4 & 0x3F;
    const bool even = (strobe & 1) == 0;
    // Digit or lamp column of the strobe's pair written by registers 0x20-0x23: the first two
    // only on an even strobe, the last two one pair on.
    const int pairBase = even ? 2 * strobe + 2 : 2 * strobe;
    if (offset < kS5IoBlock2) {
        if (n < 0x18) {
            const int digit = static_cast<int>(n & 15), bank = n >= 0x10 ? 1 : 0;
            if (ledMode == 1)
                led.writeWordLatched(value, digit, bank);
            else
                led.writeSegments(digit, bank, value, ledMode);
            return;
        }
        if (n < 0x20) {
            const auto digit = static_cast<int>(n & 15);
            led.writeSegments(digit, 1, value, ledMode);
            if (ledMode == 1)
                led.writeWordLatched(value, digit, 1);
            return;
        }
        switch (n) {
        case 0x20:
        case 0x21:
            if (even)
                led.writeDimMask(2 * strobe + static_cast<int>(n - 0x20), value);
            break;
        case 0x22:
        case 0x23: led.writeDimMask(pairBase + static_cast<int>(n - 0x22), value); break;
        case 0x24:
            // Bit 1 of the offset picks the sound chip's data or address port.
            if (offset & 2)
                ymz().writeData(value);
            else
                ymz().writeAddress(value);
            break;
        // This reel's pattern starts at bit 1; driveReel masks off what lies above it.
        case 0x2F: driveReel(2, value >> 1); break;
        case 0x30: {
            // A falling edge of bit 0 or bit 1 is stamped with the cycle count. Bit 0 low also
            // holds the ccTalk bus in reset, and the bus is told just when the bit changes.
            const uint8_t changed = static_cast<uint8_t>((vcn ^ value) & 3);
            if ((changed & 1) && !(value & 1))
                vcnTime = static_cast<int32_t>(parent ? parent->Total_cycles : 0);
            if ((changed & 2) && !(value & 2))
                hi2Time = static_cast<int32_t>(parent ? parent->Total_cycles : 0);
            if (changed & 1)
                bus.setHwReset(!(value & 1));
            vcn = value;
            setAux(0, value & 4);
            break;
        }
        case 0x31: setAux(1, value == 0x4D); break;
        case 0x33: {
            // Reel 1's pattern is split over two writes. Register 0x33 of the other block stores
            // the low two bits without moving the reel; this write adds bits 4-5 as the high two
            // and moves it. A 0x30 there and a 0x10 here give 3 | 4 = 7.
            const auto pattern = static_cast<uint8_t>((reel1Bits & 3) | ((value >> 2) & 12));
            driveReel(1, pattern);
            reel1Bits = pattern;
            driveReel(3, value & 15);
            break;
        }
        case 0x36: led.writeBrightness(strobe, value); break;
        // Registers the program writes that have no effect here; listing them keeps them out of
        // the unmapped count.
        case 0x28:
        case 0x2A:
        case 0x2C:
        case 0x38:
        case 0x39: break;
        default: ++unmapped; break;
        }
        return;
    }
    if (n < 0x20) {
        lamps.writeRowColumn(static_cast<int>(n & 15), n >= 0x10 ? 1 : 0, value);
        return;
    }
    switch (n) {
    case 0x20:
    case 0x21:
        if (even)
            writeLampMask(2 * strobe + static_cast<int>(n - 0x20), value);
        break;
    case 0x22:
    case 0x23: writeLampMask(pairBase + static_cast<int>(n - 0x22), value); break;
    case 0x2F: writeVfdControl(value); break;
    case 0x30: writeSecControl(value); break;
    case 0x31: setAux(2, value == 0x4D); break;
    case 0x33:
        driveReel(0, value & 15);
        reel1Bits = (value >> 4) & 3;
        break;
    case 0x36: lamps.writeColumn(strobe, value); break;
    case 0x28:
    case 0x29:
    case 0x2A:
    case 0x2B:
    case 0x2C:
    case 0x35:
    case 0x37:
    case 0x38:
    case 0x39: break;
    default: ++unmapped; break;
    }
}

// Bits 0 to 2 work the security device and bit 3 an auxiliary lamp. Comparing with the last value
// means that a lamp change alone doesn't reach the device as a new line state.
void SCORPION5_20::writeSecControl(uint8_t value)
{
    if (value == lastSecCtl)
        return;
    const uint8_t changed = value ^ lastSecCtl;
    if (changed & 7) {
        const bool secLog = vorn::environmentSet("SEC_LOG");
        if (value & 4) {
            if (!sec.enabled) {
                sec.enabled = 1;
                sec.dataOut = 0;
                if (secLog)
                    std::fprintf(stderr, "[SEC enabled]\n");
            }
        } else {
            // With the enable line low, the device is reset but keeps its present clock level, so
            // the reset itself doesn't look like a clock edge. The lines are still passed on
            // below, after the enable state is settled.
            if (sec.enabled) {
                sec.dataOut = 1;
                if (secLog)
                    std::fprintf(stderr, "[SEC reset]\n");
            }
            sec.enabled = 0;
            sec.reset(sec.clk);
        }
        sec.receiveByte(value >> 1 & 1, value & 1, static_cast<int32_t>(parent ? parent->Total_cycles : 0));
    }
    if (changed & 8)
        setAux(3, value & 8);
    lastSecCtl = value;
}

void SCORPION5_20::vfdByte(uint8_t byte)
{
    if (alphaType == 1) {
        betcom.writeByte(byte);
        return;
    }
    vfd1.write(byte);
    if (alpha.enabled)
        alpha.writeData(byte);
}

// One register drives two serial displays: bits 0-2 are clock, data and run for the first, bits
// 3-5 the same for the second. Bits enter on a falling clock, inverted and highest first: in run
// mode, 0x05 followed by 0x04 shifts in a 1. For alphaType 1 the clock and run lines have the
// opposite sense, so they are flipped before anything is compared.
void SCORPION5_20::writeVfdControl(uint8_t w)
{
    const auto v = static_cast<uint8_t>(alphaType == 1 ? w ^ 5 : w);
    if (v == lastVfdCtl)
        return;
    const uint8_t changed = v ^ lastVfdCtl;
    if (changed & 7) {
        const int clk = v & 1;
        if (v & 4) {
            shift.inReset = 1;
            if (clk != shift.clk && clk == 0) {
                shift.shift = static_cast<uint8_t>(shift.shift << 1 | ((v >> 1 & 1) ^ 1));
                if (++shift.count == 8) {
                    shift.count = 0;
                    shift.byte = shift.shift;
                    shift.ready = 1;
                }
            }
        } else {
            // Dropping the run line throws away a partly received byte, so the next one starts at
            // its first bit.
            if (shift.inReset) {
                shift.count = 0;
                shift.shift = 0;
                shift.ready = 0;
                shift.resetSeen = 1;
            }
            shift.inReset = 0;
        }
        shift.clk = clk;
        // The displays are switched on or reset on a change of the run line, before a finished
        // byte is delivered below. Each reset is tied to a running flag and so happens once per
        // drop.
        if (changed & 4) {
            if (v & 4) {
                vfd1Running = 1;
                betcom.running = 1;
                alpha.enabled = 1;
                alpha.line = 0;
            } else {
                if (vfd1Running) {
                    vfd1.reset(vfd1.clock);
                    vfd1Running = 0;
                }
                if (alpha.enabled) {
                    alpha.enabled = 0;
                    alpha.reset(alpha.clock);
                }
                if (betcom.running)
                    betcom.reset();
            }
        }
        if (shift.ready) {
            shift.ready = 0;
            vfdByte(shift.byte);
        }
    }
    if (changed & 0x38) {
        const int clk = v >> 3 & 1;
        if (!(v & 0x20)) {
            if (vfd2Running) {
                vfd2.reset(vfd2.clock);
                vfd2Running = 0;
                vfd2Count = 0;
                vfd2Shift = 0;
            }
        } else {
            if (!vfd2Running) {
                vfd2Running = 1;
                // Taking the present level as the old one keeps the first write after a reset from
                // counting as a falling edge.
                vfd2Clk = clk;
            }
            if (clk != vfd2Clk && clk == 0) {
                vfd2Shift = static_cast<uint8_t>(vfd2Shift << 1 | ((v >> 4 & 1) ^ 1));
                if (++vfd2Count == 8) {
                    vfd2Count = 0;
                    vfd2.write(vfd2Shift);
                }
            }
        }
        vfd2Clk = clk;
    }
    lastVfdCtl = v;
}

// ---- I2C ---------------------------------------------------------------------------------------------

void SCORPION5_20::mbusAddressByte(uint8_t address, uint8_t, bool& ack)
{
    // The low bit of an I2C address byte tells read from write; it is masked so that 0xA0 and 0xA1
    // name the same device.
    ack = i2c.addressByte(static_cast<uint8_t>(address & 0xFE));
}

void SCORPION5_20::mbusStop(uint8_t address, uint8_t)
{
    i2c.stop(static_cast<uint8_t>(address & 0xFE));
}

void SCORPION5_20::mbusWriteData(uint8_t address, uint8_t index, uint8_t data)
{
    i2c.writeData(static_cast<uint8_t>(address & 0xFE), index, data);
}

void SCORPION5_20::mbusReadData(uint8_t address, uint8_t index, uint8_t& data)
{
    i2c.readData(static_cast<uint8_t>(address & 0xFE), index, data);
}

// ---- stepping ----------------------------------------------------------------------------------------

void SCORPION5_20::clockDevices(uint32_t cycles)
{
    // Moves the devices on by the cycles of one instruction, the last one of a window when
    // batching. Total_cycles still holds the time before that instruction: the callers add to it
    // afterwards, which is why reels.now adds the cycles itself. A countdown added here also needs
    // a bound in quietWindow.
    const auto n = static_cast<int32_t>(cycles);
    if (parent)
        parent->runCycles += cycles;
    strobeAcc += n;
    frameAcc += n;
    if (i2c.ledCountdown > 0) {
        i2c.ledCountdown -= n;
        if (i2c.ledCountdown <= 0) {
            i2c.ledCountdown = 0;
            // 0xFF: nothing shown since the reset, so every bit is applied.
            const uint8_t changed = i2c.auxApplied == 0xFF
                                        ? 0x1F
                                        : static_cast<uint8_t>((i2c.auxPending ^ i2c.auxApplied) & 0x1F);
            for (int b = 0; b < 5; ++b) {
                if (!(changed >> b & 1))
                    continue;
                const bool on = i2c.auxPending >> b & 1;
                led.segOn[static_cast<size_t>(kAuxSegment + b)] = on;
                led.segLev[static_cast<size_t>(kAuxSegment + b)] = on ? 255 : 0;
                ++led.changes;
            }
            i2c.auxApplied = static_cast<uint8_t>(i2c.auxPending & 0x1F);
        }
    }
    reels.now = static_cast<uint32_t>(parent ? parent->Total_cycles + cycles : 0);
    vfd1.flashTick(n);
    alpha.flashTick(n);
    if (coin->r.inhibitChanged) {
        coin->r.inhibitChanged = 0;
        lamps.setBits(coin->r.effInhibit, kS5CoinLamps, 16);
    }
    if (note->r.inhibitChanged) {
        note->r.inhibitChanged = 0;
        lamps.setBits(note->r.effInhibit, kS5NoteLamps, 16);
    }
    Z20Ygv* chips[2] = {&ygv1, &ygv2};
    for (Z20Ygv* y : chips)
        if (y->enabled && y->tick(n))
            pushFrame(*y);
    // Both DUARTs tick before the feed, so a queue that has just emptied gets its next byte in the
    // same step.
    duart1.tick(n);
    duart2.tick(n);
    tickSerial(n);
    feedSerial();
    for (int i = 0; i < 2; ++i) {
        if (!chips[i]->enabled)
            continue;
        vblankLeft[static_cast<size_t>(i)] -= n;
        if (vblankLeft[static_cast<size_t>(i)] < 1) {
            chips[i]->vblank = 1;
            // Adding the period, rather than setting it, keeps the overshoot: a countdown of 3
            // less 10 cycles gives -7, so the next interval is 7 cycles shorter and the rate
            // doesn't drift.
            vblankLeft[static_cast<size_t>(i)] += kVblankCycles;
        }
    }
    // One strobe step at most per call, with the remainder carried over. The sixteen positions
    // wrap round.
    if (strobeAcc >= kTickCycles) {
        tick = 1;
        strobe = (strobe + 1) & 15;
        strobeAcc -= kTickCycles;
    }
    // The request is repeated on each step for as long as a source stays set, so the program has
    // to clear the source and not just take the interrupt.
    if (interruptWanted()) {
        if (!requestModuleInterrupt(sim.regs[0x17]))
            ++interrupts;
    }
    if (i2c.watchdog > 0) {
        i2c.watchdog -= n;
        // The reset is left to the next execute or turn of runBatched, so the processor isn't
        // reset in the middle of clocking the devices.
        if (i2c.watchdog < 1)
            stopReason = 5;
    }
}

// Takes over cycles already run inside a quiet window. The auxiliary lamp, render and watchdog
// countdowns stop at 1 instead of expiring, because clockDevices does the work that belongs to
// their end: with 50 left and 60 cycles passed, 1 remains and the next clockDevices call finishes
// it.
void SCORPION5_20::onPendingCycles(uint32_t cycles)
{
    const auto n = static_cast<int32_t>(cycles);
    // The cycles run back to back are the machine's from here on: a device reached after them
    // sees them in the machine's time.
    if (parent) {
        parent->runCycles += cycles;
        parent->Total_cycles += cycles;
    }
    strobeAcc += n;
    frameAcc += n;
    if (i2c.ledCountdown > 0)
        i2c.ledCountdown = std::max(1, i2c.ledCountdown - n);
    Z20Ygv* chips[2] = {&ygv1, &ygv2};
    for (int i = 0; i < 2; ++i) {
        Z20Ygv& y = *chips[i];
        if (!y.enabled)
            continue;
        if (y.busyCountdown > 0) {
            y.busyCountdown -= n;
            if (y.busyCountdown <= 0)
                y.busy = 0;
        }
        for (auto& c : y.renderCountdown)
            if (c > 0)
                c = std::max(1, c - n);
        vblankLeft[static_cast<size_t>(i)] -= n;
    }
    duart1.tick(n);
    duart2.tick(n);
    tickSerial(n);
    if (i2c.watchdog > 0)
        i2c.watchdog = std::max(1, i2c.watchdog - n);
}

bool SCORPION5_20::interruptWanted() const
{
    // Bit 4 of the low half of the interrupt mask register blocks this level. The five sources
    // share one request, and the program must ask the devices which of them it was.
    const bool imrClear = (sim.regs[0x37] & 0x10) == 0;
    return imrClear &&
           (tick || duart1.interruptPending() || ygv1.vblank || ygv2.vblank || duart2.interruptPending());
}

// ---- batch stepping ----------------------------------------------------------------------------------

namespace {

// Lowers the window to the given number of cycles; zero or less closes it. The comparison is made
// in 64 bits so that duartQuiet's INT64_MAX isn't cut to a small number.
void windowMin(uint32_t& w, int64_t cycles)
{
    const uint64_t c = cycles > 0 ? static_cast<uint64_t>(cycles) : 0;
    if (c < w)
        w = static_cast<uint32_t>(c);
}

// The cycles before a DUART can change anything a program sees without being asked: none while
// it shifts, holds or delivers a byte, else its counter's run to zero.
int64_t duartQuiet(const Z20Duart68681& d)
{
    if (d.s.flags & 0x3F)
        return 0;
    // The counter runs in 1/64ths of a cycle. Dividing rounds down, so the window ends no later
    // than the count does: 1000 gives 15 cycles.
    if (d.s.flags & Z20Duart68681::kCounterRunning)
        return d.s.counter / 64;
    return INT64_MAX;
}

} // namespace

// Works out how many cycles can run before a device has to act, or 0 when the next instruction
// needs a full step. The early tests catch work that is due now, and the rest take the smallest
// countdown. A device timer left out here would expire late inside a batch. Each refusal is
// counted by reason for speedLog.
uint32_t SCORPION5_20::quietWindow()
{
    auto none = [this](QuietReason r) {
        ++reasons[static_cast<size_t>(r)];
        return 0u;
    };
    if (stopReason || m68k_cpu.stopped)
        return none(kStoppingOrStopped);
    const uint32_t modules = cyclesUntilModuleEvent();
    if (modules == 0)
        return none(kModulesBusy);
    if (coin->r.inhibitChanged || note->r.inhibitChanged)
        return none(kLampWord);
    if (duart2.s.rxEnabled[1] && !duart2.queueBusy(1) && !(duart2.s.op & 2))
        return none(kResponderReady);
    if (bus.ready && !duart1.queueBusy(bus.readyBus == 1 ? 1 : 0))
        return none(kReplyWaiting);
    if (interruptWanted())
        return none(kInterruptPending);
    uint32_t w = modules;
    windowMin(w, kFrameCycles - frameAcc);
    windowMin(w, kTickCycles - strobeAcc);
    if (i2c.ledCountdown > 0)
        windowMin(w, i2c.ledCountdown);
    if (vfd1.flashLeft != 0)
        windowMin(w, vfd1.flashLeft);
    if (alpha.flashLeft != 0)
        windowMin(w, alpha.flashLeft);
    const Z20Ygv* chips[2] = {&ygv1, &ygv2};
    for (int i = 0; i < 2; ++i) {
        const Z20Ygv& y = *chips[i];
        if (!y.enabled)
            continue;
        // Countdowns at 0 are idle, not due, so they are left out; passing them on would close the
        // window for good.
        if (y.busyCountdown > 0)
            windowMin(w, y.busyCountdown);
        for (int32_t c : y.renderCountdown)
            if (c > 0)
                windowMin(w, c);
        windowMin(w, vblankLeft[static_cast<size_t>(i)]);
    }
    windowMin(w, duartQuiet(duart1));
    windowMin(w, duartQuiet(duart2));
    // An idle ccTalk bus puts no bound on the window. A waiting event closes it, and a busy device
    // limits it to its reply delay or its next event.
    if (bus.pending || bus.eventFlags) {
        if (bus.eventFlags)
            windowMin(w, 0);
        for (const Z20CcTalkDevice* dev : bus.devices()) {
            if (dev->r.evPending[2])
                windowMin(w, 0);
            if (!dev->busy())
                continue;
            if (dev->r.replyDelay > 0)
                windowMin(w, dev->r.replyDelay);
            if (dev->r.state & ~cctalk::kReplyTimed)
                windowMin(w, dev->cyclesToNextEvent());
        }
    }
    if (datapak.timer != 0)
        windowMin(w, datapak.timer);
    if (i2c.watchdog > 0)
        windowMin(w, i2c.watchdog);
    if (w == 0)
        return none(kNotPositive);
    return w;
}

// Begins a batch with no cycles outstanding. The page cache is emptied so that pointers from
// outside the batch aren't carried in, and the timer turns lazy: its cycles pile up in pending
// until they are needed.
void SCORPION5_20::enterBatch()
{
    batchMode = 1;
    pendingCycles = 0;
    stopFlag = 0;
    flushPageCache();
    timer.lazy = 1;
    timer.pending = 0;
    timer.nextEvent = timer.cyclesToNextEvent();
}

void SCORPION5_20::leaveBatch()
{
    if (pendingCycles) {
        const uint32_t p = pendingCycles;
        // Cleared before the cycles are passed on, so they can't be counted twice. Timers and
        // devices must both get them, and syncTimers has to work off the timer's share before lazy
        // mode ends.
        pendingCycles = 0;
        timer.pending += p;
        onPendingCycles(p);
    }
    batchMode = 0;
    flushPageCache();
    syncTimers();
    timer.lazy = 0;
}

// Runs until the wanted cycles have passed or the step limit is reached, mixing single full steps
// with batches. The limit is tested between batches, so steps can end above it. Elapsed time is a
// difference from start, and a negative request runs nothing.
void SCORPION5_20::runBatched(uint32_t start, int32_t cycles, int32_t& steps)
{
    TSCORPION5_20& d = *parent;
    constexpr int32_t kStepLimit = 3999999;
    const auto want = static_cast<uint32_t>(std::max(cycles, 0));
    enterBatch();
    while (d.Total_cycles - start < want && steps <= kStepLimit) {
        if (stopReason == 5) {
            // The batch is closed round the reset so that outstanding cycles and the lazy timer
            // are settled on the old state, and the new batch starts from the reset one.
            leaveBatch();
            stopReason = 0;
            d.hard_reset();
            enterBatch();
        }
        const uint32_t window = quietWindow();
        if (window == 0) {
            execute();
            ++steps;
            ++fullSteps;
            continue;
        }
        batchBudget = window;
        pendingCycles = 0;
        uint64_t total = d.Total_cycles;
        auto st = static_cast<uint32_t>(steps);
        const uint32_t before = st;
        uint32_t last = 0;
        // The batch is limited by both the window and the cycles still wanted. Its last
        // instruction comes back separately in last, because the one that reaches the end of a
        // window must be clocked in full so that the due events happen.
        const bool ended = runBatch(total, want - (d.Total_cycles - start), st, total, 0xFFFFFFFF, last);
        steps = static_cast<int32_t>(std::min<uint32_t>(st, INT32_MAX));
        quietSteps += st - before;
        // The cycles no device access handed over yet: the devices count them now.
        if (pendingCycles) {
            const uint32_t p = pendingCycles;
            pendingCycles = 0;
            timer.pending += p;
            onPendingCycles(p);
        }
        // Without a proper end there is no last instruction to clock, so the loop just opens a new
        // window.
        if (!ended) {
            ++reasons[kEndedOtherwise];
            continue;
        }
        ++reasons[stopFlag ? kEndedByAccess : kWindowUsed];
        // The window's last instruction: the modules and every device see its cycles.
        clockPeripherals(last);
        // The same order as in execute: reels settle on the frame count from before this
        // instruction, then the devices are clocked, and Total_cycles moves last.
        if (frameAcc >= kFrameCycles) {
            frameAcc -= kFrameCycles;
            if (reels.active)
                settleReels();
        }
        clockDevices(last);
        d.Total_cycles += last;
    }
    leaveBatch();
    speedLog();
}

void SCORPION5_20::speedLog()
{
    static const bool on = vorn::environmentSet("TAMB_SC5_SPEEDLOG");
    // Prints at most once per emulated second, as kClock cycles are one second, and then clears
    // the counters, so each line covers its own interval.
    if (!on || !parent || parent->Total_cycles - speedLogAt < kClock)
        return;
    speedLogAt = parent->Total_cycles;
    std::fprintf(stderr, "[speed5 %.2f] quiet %llu full %llu |",
                 static_cast<double>(parent->runCycles) / kClock, static_cast<unsigned long long>(quietSteps),
                 static_cast<unsigned long long>(fullSteps));
    for (int i = 0; i < kReasons; ++i)
        if (reasons[static_cast<size_t>(i)])
            std::fprintf(stderr, " %d:%llu", i,
                         static_cast<unsigned long long>(reasons[static_cast<size_t>(i)]));
    std::fprintf(stderr, "\n");
    quietSteps = fullSteps = 0;
    reasons = {};
}

// Skips the bus and the datapak while they are idle. quietWindow uses the same tests, so they must
// agree.
void SCORPION5_20::tickSerial(int32_t n)
{
    if (bus.pending || bus.eventFlags)
        bus.tick(n);
    if (datapak.timer != 0)
        datapak.tick(n);
}

// One full step: a pending watchdog reset, the reels' frame work, one processor step, then the
// devices. Total_cycles moves after clockDevices, which relies on it still holding the earlier
// time. The parent must be set, as it is used without a test.
uint32_t SCORPION5_20::execute()
{
    TSCORPION5_20& d = *parent;
    if (stopReason == 5) {
        stopReason = 0;
        d.hard_reset();
    }
    if (frameAcc >= kFrameCycles) {
        frameAcc -= kFrameCycles;
        if (reels.active)
            settleReels();
    }
    const uint32_t cycles = mcf5206e::execute();
    clockDevices(cycles);
    d.Total_cycles += cycles;
    return cycles;
}

bool SCORPION5_20::settleReels()
{
    const bool bounce = reelBounce != 0;
    return fx ? reels.settleTickWithSounds(bounce, *fx) : reels.settleTick(bounce);
}

void SCORPION5_20::boardReset(int mode)
{
    i2c.watchdog = 0;
    reset();
    vfd1.reset(kS5VfdResetFlash);
    vfd2.reset(kS5VfdResetFlash);
    alpha.reset(kS5VfdResetFlash);
    betcom.reset();
    vfd1Running = vfd2Running = 0;
    vfd2Clk = vfd2Count = 0;
    vfd2Shift = 0;
    shift = Z20BfmVfdShift{};
    duart1.reset(1);
    duart2.reset(2);
    sec.counters = secCounters();
    sec.texts = reinterpret_cast<uint8_t*>(secStrings());
    sec.reset(0);
    configureCcTalk(mode);
    ygv1.reset(0, Z20Ygv::clampSize(ygvSize[0]), Z20Ygv::clampSize(ygvSize[1]));
    ygv2.reset(1, Z20Ygv::clampSize(ygvSize[2]), Z20Ygv::clampSize(ygvSize[3]));
    strobe = strobeAcc = 0;
    tick = 0;
    // Assigned in place: the video chips keep pointers to these two countdowns.
    vblankLeft = {};
    videoQueue.reset();
    vcnTime = hi2Time = 0;
    // Both lines start high, so a first write with either bit low counts as a falling edge and is
    // stamped.
    vcn = 3;
    ygvSelect = 0;
    ppIn = 1;
    i2c.resetState();
    datapak.type = 0;
    datapak.buf.fill(0);
    datapak.replyPos = datapak.replyLeft = 0;
    datapak.acked = 0;
    datapak.count = 0;
    datapak.timer = 0;
    datapak.lastByte = 0;
    datapak.pace = 40;
    datapak.idle = 1;
    ymz().reset();
    lamps.reset(true);
    led.reset(true);
}

bool SCORPION5_20::takeFrame(int& chip, const uint32_t*& pixels, int& frameWidth, int& frameHeight)
{
    Z20Ygv* const chips[2] = {&ygv1, &ygv2};
    return videoQueue.take(chips, chip, pixels, frameWidth, frameHeight);
}

std::string SCORPION5_20::statusText() const
{
    const double seconds = parent ? static_cast<double>(parent->runCycles) / kClock : 0.0;
    const char kind = busErrors ? beKind : '-';
    // Asks for the chip just when one exists already, because ymz() would otherwise build one
    // merely to print a status line.
    const uint32_t plays = ownYmz || sampleEngine() ? ymz().plays : 0;
    return s5Line("t=%.2fs PC=%08X | busErr=%u (last %c%d cs%d %08X pc %08X) unmapped=%u stop=%d | strobe=%d "
                  "imr=%04X | ygv en %d/%d frames=%u | led chg=%u alpha chg=%u | ymz plays=%u",
                  seconds, m68k_cpu.pc, busErrors, kind, beSize, beCs, beAddr, bePc, unmapped, stopReason,
                  strobe, sim.regs[0x36] << 8 | sim.regs[0x37], ygv1.enabled, ygv2.enabled,
                  static_cast<unsigned>(videoQueue.queued()), led.changes, alpha.changes, plays);
}

// ---- the driver --------------------------------------------------------------------------------------

TSCORPION5_20::TSCORPION5_20(std::string_view fileStem, std::string_view basePath,
                             std::vector<std::string>* romList, const MachineGlobals& table)
    : TSystem(fileStem, basePath, romList), MachineEnv(table), board(table)
{
    board_type = 18;
    // The board keeps a plain pointer back to this object, so the driver must stay at one address
    // for as long as the board is used.
    board.parent = this;
    Suspended = false;
}

uint32_t TSCORPION5_20::step()
{
    return board.execute();
}

// A single file is copied straight in. Several files form byte-interleaved pairs: the first of a
// pair fills odd addresses, the second even ones, and each pair starts 1 MiB after the one before.
// Byte 5 of files[2] lands at 0x100000 + 1 + 10 = 0x10000B. The result counts bytes read,
// including those with no room in the image.
uint32_t TSCORPION5_20::loadRomFiles(const std::vector<std::string>& files)
{
    std::fill(board.rom.begin(), board.rom.end(), 0);
    uint32_t total = 0;
    const bool pairs = files.size() > 1;
    loadProblems.clear();
    for (size_t i = 0; i < files.size(); ++i) {
        std::vector<uint8_t> bytes;
        vorn::RegularFile f = vorn::openRegularFile(files[i]);
        if (!f.ok()) {
            loadProblems.push_back(
                s5Line("  Scorpion 5: ROM %s %s", vorn::printable(files[i]).c_str(), f.problem().c_str()));
            // The index still moves on past a file that can't be opened, so the later files keep
            // their places and the gap stays 0.
            continue;
        }
        // Bytes past the image are dropped anyway: read no more than could land.
        const uint64_t limit = SCORPION5_20::kRomBytes;
        bytes.resize(static_cast<size_t>(std::min<uint64_t>(f.size, limit)));
        const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f.file);
        std::fclose(f.file);
        if (f.size > limit)
            loadProblems.push_back(s5Line("  Scorpion 5: ROM %s is larger than 16 MiB; the rest is dropped",
                                          vorn::printable(files[i]).c_str()));
        total += static_cast<uint32_t>(got);
        if (!pairs) {
            std::copy_n(bytes.begin(), got, board.rom.begin());
            continue;
        }
        const uint64_t start = (i / 2) * 0x100000ull + ((i % 2) == 0 ? 1 : 0);
        for (size_t j = 0; j < got; ++j) {
            const uint64_t at = start + 2 * j;
            if (at >= SCORPION5_20::kRomBytes)
                break;
            board.rom[static_cast<size_t>(at)] = bytes[j];
        }
    }
    board.romSize = total;
    for (const auto& l : loadProblems)
        std::fprintf(stderr, "%s\n", l.c_str());
    return total;
}

// Loads the listed images as raw bytes; no hex text is parsed. Without a list the ROM is simply
// cleared.
void TSCORPION5_20::load_intelhex()
{
    loadRomFiles(ROMList ? *ROMList : std::vector<std::string>{});
}

void TSCORPION5_20::hard_reset()
{
    // Mode 0 configures the ccTalk devices without loading their keys, which configureCcTalk does
    // for mode 3 alone.
    board.boardReset(0);
}

int TSCORPION5_20::disassemble(uint32_t address, char* text, int size)
{
    std::string text1;
    const uint32_t n = board.disassemble(address, text1);
    // The text is cut to fit the caller's buffer and always terminated. The return value is the
    // same when no buffer is given.
    if (text && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", text1.c_str());
    return static_cast<int>(n);
}

// Puts the board's memory into its blank state: RAM to 0, both EEPROMs to 0xFF as erased parts
// read, and the ccTalk devices to their default keys and addresses. Files on disk are not touched
// here.
void TSCORPION5_20::clearNvram()
{
    std::fill(board.ram.begin(), board.ram.end(), 0);
    for (Z20CcTalkDevice* dev : board.bus.devices())
        dev->loadDefaultKeys();
    board.bus.restoreAddresses();
    board.i2c.eeprom.fill(0xFF);
    board.i2c.eeprom2.fill(0xFF);
}

// Returns the number of bytes read. The zero flag applies to a missing or empty file; a file
// shorter than the target leaves the rest of the target as it was, so the caller must clear it
// first if that matters.
size_t readNvramFile(const std::string& path, uint8_t* target, size_t size, bool zero,
                     std::vector<std::string>* problems)
{
    vorn::RegularFile f = vorn::openRegularFile(path);
    if (!f.ok() || f.size == 0) {
        if (f.ok())
            std::fclose(f.file);
        if (zero)
            std::memset(target, 0, size);
        return 0;
    }
    size_t take = size;
    if (f.size > size) {
        // A longer file keeps its newest bytes at the end: take those.
        std::fseek(f.file, static_cast<long>(f.size - size), SEEK_SET);
        if (problems)
            problems->push_back(s5Line("  Scorpion 5: %s holds %llu bytes, not %zu; its last %zu are used",
                                       vorn::printable(path).c_str(), static_cast<unsigned long long>(f.size),
                                       size, size));
    } else {
        take = static_cast<size_t>(f.size);
    }
    const size_t got = std::fread(target, 1, take, f.file);
    std::fclose(f.file);
    return got;
}

void TSCORPION5_20::loadEeproms(const std::string& base)
{
    std::vector<std::string> problems;
    readNvramFile(base + ".eep", board.i2c.eeprom.data(), board.i2c.eeprom.size(), true, &problems);
    readNvramFile(base + ".e2p", board.i2c.eeprom2.data(), board.i2c.eeprom2.size(), true, &problems);
    for (const auto& l : problems)
        std::fprintf(stderr, "%s\n", l.c_str());
    loadProblems.insert(loadProblems.end(), problems.begin(), problems.end());
}

void TSCORPION5_20::loadNvram(const std::string& gamePathWithoutExtension)
{
    // The base is kept with its dot, so the RAM file's name is the base plus "ram". A base that is
    // still empty tells saveNvramFiles that nothing was loaded.
    nvramBase = gamePathWithoutExtension + ".";
    std::vector<std::string> problems;
    // Cleared beforehand because a short file fills just the start of RAM.
    std::fill(board.ram.begin(), board.ram.end(), 0);
    readNvramFile(nvramBase + "ram", board.ram.data(), board.ram.size(), true, &problems);
    for (const auto& l : problems)
        std::fprintf(stderr, "%s\n", l.c_str());
    loadProblems.insert(loadProblems.end(), problems.begin(), problems.end());
    loadEeproms(gamePathWithoutExtension);
}

// Writes an EEPROM out only if its written flag is set, so an untouched file is left alone. A
// failure doesn't stop the second save; if both fail, problem names the later one.
bool TSCORPION5_20::saveEeproms(const std::string& base, std::string* problem)
{
    bool ok = true;
    auto save = [&](const char* ext, const uint8_t* bytes, size_t n) {
        const std::string path = base + ext;
        if (!vorn::writeFileAtomic(path, bytes, n)) {
            ok = false;
            if (problem)
                *problem = "cannot write " + path;
        }
    };
    if (board.i2c.eepromWritten)
        save(".eep", board.i2c.eeprom.data(), board.i2c.eeprom.size());
    if (board.i2c.eeprom2Written)
        save(".e2p", board.i2c.eeprom2.data(), board.i2c.eeprom2.size());
    return ok;
}

bool TSCORPION5_20::saveNvramFiles(std::string* problem)
{
    // With no game loaded there is no path to write to, and this counts as success.
    if (nvramBase.empty())
        return true;
    // saveEeproms adds extensions that bring their own dot, so the one at the end of nvramBase is
    // taken off. RAM is written on each save and is tried even when an EEPROM failed; its message
    // then replaces the earlier one.
    bool ok = saveEeproms(nvramBase.substr(0, nvramBase.size() - 1), problem);
    const std::string ramPath = nvramBase + "ram";
    if (!vorn::writeFileAtomic(ramPath, board.ram.data(), board.ram.size())) {
        ok = false;
        if (problem)
            *problem = "cannot write " + ramPath;
    }
    return ok;
}
