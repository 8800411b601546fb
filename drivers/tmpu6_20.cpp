// The MPU6 board: memory map, FPGA registers, GPIO and I2C devices, ROM and RAM loading, the step
// and the batch runner on the ColdFire 5372 core.
#include "drivers/tmpu6_20.h"

#include "base/buswatch.h"
#include "base/diagswitch.h"
#include "base/files.h"
#include "base/statushooks.h"
#include "sound/core/sample.h"
#include "sound/core/z20mpu5snd.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

// The board's reel settle table: stop times by reel kind, bounce threshold, one bounce profile
// of three frames (offsets 0.2, -0.25 and 0 of a step, shown 50, 25 and 0 reel ticks).
const std::array<int32_t, 16> kBounceTable{
    3500000, 3500000, 3500000, 5, 1, 3, Z20Reels::settleOffset(0.2f), Z20Reels::settleOffset(-0.25f), 0, 0,
    0,       50,      25,      0, 0, 0};

// The percentage key's four bits as the FPGA wires them: reversed.
constexpr std::array<uint8_t, 16> kReversedNibble{0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

// The game's sound routine, which reads the SSI interrupt status; the channel table's address
// follows it.
constexpr std::array<uint8_t, 24> kSoundRoutine{0x20, 0x7C, 0xFC, 0x0B, 0xC0, 0x14, 0x20, 0x10,
                                                0x08, 0x00, 0x00, 0x0C, 0x67, 0x00, 0x00, 0xE2,
                                                0x78, 0x04, 0x42, 0x82, 0x42, 0x83, 0x47, 0xF9};
// The PIT wait loop after its `movea.l #0xFC08x004,a0`.
constexpr std::array<uint8_t, 34> kPitLoop{
    0x30, 0x10, 0x02, 0x80, 0x00, 0x00, 0xFF, 0xFF, 0x22, 0x41, 0x93, 0xC0, 0x4A, 0x89, 0x6C, 0x0E, 0x55,
    0x88, 0x30, 0x10, 0x02, 0x80, 0x00, 0x00, 0xFF, 0xFF, 0x43, 0xF1, 0x08, 0x01, 0xB4, 0x89, 0x6E, 0xD8};

// Gates the two stderr lines in secControl that mark the SEC being reset and enabled.
vorn::DiagSwitch gSecLog("SEC_LOG", vorn::EnvMeaning::Set);

// Both hoppers get this value again at each hard reset and each RESET instruction, through
// configureCcTalk.
constexpr int32_t kMpu6HopperPeriod = 13333333;
constexpr int32_t kMpu6DatapakGap = 2000000;

// Reads a big-endian number of up to four bytes, the 68k's own order: bytes 12 34 with size 2 give
// 0x1234.
uint32_t be(const uint8_t* p, int size)
{
    uint32_t v = 0;
    for (int i = 0; i < size; ++i)
        v = v << 8 | p[i];
    return v;
}

} // namespace

// ---- the note recycler's record ---------------------------------------------------------------------------

std::string Mpu6RecyclerRecord::format() const
{
    // One line of text: the tag, eight numbers in the order parse takes them, then the notes. The
    // eighth number is the note count, which tells parse how many follow. Three notes of 4 on
    // route 2, value 500, enabled, channel 1, level 3, capacity 30, none dispensed, give "RC1 2
    // 500 1 1 3 30 0 3 4 4 4".
    std::string s = "RC1 " + std::to_string(route) + " " + std::to_string(value) + " " +
                    (enabled ? "1" : "0") + " " + std::to_string(channel) + " " + std::to_string(level) +
                    " " + std::to_string(capacity) + " " + std::to_string(dispensed) + " " +
                    std::to_string(notes.size());
    for (uint8_t n : notes)
        s += " " + std::to_string(n);
    s += "\n";
    return s;
}

// Takes back what format wrote, all or nothing: the members are assigned only after the tag, the
// eight numbers and the listed notes have passed, so a false return leaves the record as it was.
// Text after the last note is not looked at.
bool Mpu6RecyclerRecord::parse(std::string_view text)
{
    size_t at = 0;
    // Gives the next run of characters between blanks, or an empty view at the end of the text,
    // which number() turns into a failure.
    auto word = [&]() -> std::string_view {
        while (at < text.size() &&
               (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
            ++at;
        const size_t start = at;
        while (at < text.size() &&
               !(text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
            ++at;
        return text.substr(start, at - start);
    };
    auto number = [&](int64_t low, int64_t high, int64_t& out) {
        const std::string_view w = word();
        if (w.empty())
            return false;
        int64_t v = 0;
        const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
        // The whole word has to be a number within range: "12x" stops short of the word's end, and
        // a value too big for 64 bits comes back with an error code.
        if (r.ec != std::errc{} || r.ptr != w.data() + w.size() || v < low || v > high)
            return false;
        out = v;
        return true;
    };
    if (word() != "RC1")
        return false;
    std::array<int64_t, 8> v{};
    constexpr int64_t kIntLow = INT32_MIN, kIntHigh = INT32_MAX;
    // The limits match the width of the member each number goes to, so the narrowing casts further
    // down lose nothing. The last one bounds the note loop by kMaxNotes.
    if (!number(0, 255, v[0]) || !number(0, 65535, v[1]) || !number(0, 1, v[2]) || !number(0, 255, v[3]) ||
        !number(kIntLow, kIntHigh, v[4]) || !number(kIntLow, kIntHigh, v[5]) ||
        !number(kIntLow, kIntHigh, v[6]) || !number(0, kMaxNotes, v[7]))
        return false;
    std::vector<uint8_t> stored;
    for (int64_t i = 0; i < v[7]; ++i) {
        int64_t n = 0;
        if (!number(0, 255, n))
            return false;
        stored.push_back(static_cast<uint8_t>(n));
    }
    route = static_cast<uint8_t>(v[0]);
    value = static_cast<uint16_t>(v[1]);
    enabled = v[2] != 0;
    channel = static_cast<uint8_t>(v[3]);
    level = static_cast<int32_t>(v[4]);
    capacity = static_cast<int32_t>(v[5]);
    dispensed = static_cast<int32_t>(v[6]);
    notes = std::move(stored);
    return true;
}

// ---- construction -----------------------------------------------------------------------------------------

MPU6_20::MPU6_20(const MachineGlobals& table) : MachineEnv(table)
{
    for (auto& u : uart5372)
        u.inputClock = kClock;
    // The callbacks and replies_ hold this board's address, so the object must stay where it was
    // built.
    uartByteSink = [this](int n, uint8_t byte) { coreUartTx(n, byte); };
    ssiFrameSink = [this](int16_t l, int16_t r, bool enabled, uint64_t time) {
        ssiFrame(l, r, enabled, time);
    };
    reels.useSettleTable(kBounceTable);
    sec.counters = secCounters();
    sec.texts = reinterpret_cast<uint8_t*>(secStrings());
    replies_.board = this;
    // The lazy clock of the block runner advances these as it absorbs instructions; the batch's
    // own total it is handed by runBlocks.
    boardTotal = &cycles64;
    // Housekeeping drains these two accumulators, one reel or sound tick at a time.
    boardCounter[0] = reinterpret_cast<uint32_t*>(&reelAcc);
    boardCounter[1] = reinterpret_cast<uint32_t*>(&soundAcc);
    boardInstrStart = &reels.now;
    bus.lamp = &lamps;
    bus.led = &led;
    bus.flash = &nodeFlash;
    bus.replySink = &replies_;
    bus.matrix = switchMatrix();
    bus.matrixSize = 32;
    for (size_t i = 0; i < 3; ++i) {
        bus.display[i].cursor = 15;
        bus.display[i].digits = 16;
    }
    // Each device goes to the front of the bus list: the note validator, built last, is served
    // first.
    hopper1 = std::make_unique<Z20CcTalkHopper>(ccBus, 0, 3, &hopperType[0]);
    hopper2 = std::make_unique<Z20CcTalkHopper>(ccBus, 1, 4, &hopperType[1]);
    coin = std::make_unique<Z20CcTalkCoin>(ccBus, 0, 2, &coinTable, &coinType);
    note = std::make_unique<Z20CcTalkNote>(ccBus, 0, 40, &noteTable, &noteType);
    datapak.timeout = kMpu6DatapakGap;
    datapak.replyCallback = [this](uint8_t byte) { datapakReply(byte); };
    const Mpu6DevSwitches& process = Mpu6DevSwitches::process();
    // With sound snooping on, dacOn is 0: write() then passes byte and word writes to the core's
    // SRAM to the snooping path, and memoryWindow keeps the sound table out of direct writes.
    dacOn = !process.snoopSound;
    sound = sampleEngine();
    useSwitches(process);
    mspDev = process.mspDev;
    i2cLog = process.i2cLog;
    noQuietSteps = process.noQuietSteps;
}

MPU6_20::~MPU6_20() = default;

// Answers from the Barbus devices go back to core UART 0, the port whose transmitted frames
// perStepDevices hands to barbusFrame.
void MPU6_20::ReplyToUart::barbusReply(const uint8_t* frame, int length)
{
    ++board->barbusReplies;
    board->feedUartFrame(0, frame, static_cast<size_t>(length));
}

// ---- memory map -------------------------------------------------------------------------------------------

uint64_t MPU6_20::readOffset(uint32_t a, uint32_t cs) const
{
    // The array mem holds the program ROM from 0 and the RAM from kRomSize. Both RAM chip selects
    // start at that same offset, so they are two views of one store. csSize serves as an address
    // mask. The default lies past the array, which sends readMem to its byte-by-byte path.
    switch (cs) {
    case kCsRom: return a & csSize[kCsRom];
    case kCsRam1: return uint64_t{kRomSize} + (a & csSize[kCsRam1]);
    case kCsRam2: return uint64_t{kRomSize} + (a & csSize[kCsRam2]);
    default: return uint64_t{kMemSize} + 1;
    }
}

// The quick path needs the whole access inside the array. One that straddles the end is put
// together byte by byte, so that the part still inside keeps its real contents.
uint32_t MPU6_20::readMem(uint64_t offset, int size) const
{
    if (offset + static_cast<uint64_t>(size) <= kMemSize)
        return be(mem.data() + offset, size);
    uint32_t v = 0;
    for (int i = 0; i < size; ++i)
        v = v << 8 | memByte(offset + static_cast<uint64_t>(i));
    return v;
}

// Stores the most significant byte first: 0x1234 with size 2 puts 0x12 at offset and 0x34 after
// it. Bytes past the array go to memZero, which is set back to 0 straight away.
void MPU6_20::writeMem(uint64_t offset, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i) {
        const auto b = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
        const uint64_t o = offset + static_cast<uint64_t>(i);
        if (o < kMemSize) {
            mem[o] = b;
        } else {
            memZero = b;
            memZero = 0;
        }
    }
}

// Counts the fault and keeps the details of the latest one; the processor gets no exception from
// here. In kind, small letters are reads (b, w, l, and i for an opcode fetch) and capitals are
// writes. The run is asked to stop only when stopOnBusError is set.
void MPU6_20::busError(uint32_t address, uint32_t cs, char kind)
{
    ++busErrors;
    beAddr = address;
    bePc = m68k_cpu.ppc;
    beCs = static_cast<int32_t>(cs);
    beKind = kind;
    if (stopOnBusError)
        stopReason = 4;
}

// Accesses the FPGA code has no register for are counted apart from bus errors and do not stop the
// machine.
void MPU6_20::fpgaUnrecognised(uint32_t address, char kind)
{
    ++fpgaUnknown;
    fuAddr = address;
    fuKind = kind;
}

// Serves fetches from program space. Only the ROM and the two RAM selects have contents here: the
// SRAM select reads as 0, and the FPGA or an unmapped address counts as a bus error. Data reads
// differ, as readData returns 0 for an unmapped address without an error. The range test relies on
// the three select numbers being consecutive.
uint32_t MPU6_20::readProgram(uint32_t a, uint32_t cs, int size, char kind)
{
    if (cs == kCsSram)
        return 0;
    if (cs >= kCsRom && cs <= kCsRam2)
        return readMem(readOffset(a, cs), size);
    busError(a, cs, kind);
    return 0;
}

uint8_t MPU6_20::busReadProgram8(uint32_t a, uint32_t cs)
{
    return static_cast<uint8_t>(readProgram(a, cs, 1, 'b'));
}

uint16_t MPU6_20::busReadProgram16(uint32_t a, uint32_t cs)
{
    return static_cast<uint16_t>(readProgram(a, cs, 2, 'w'));
}

uint32_t MPU6_20::busReadProgram32(uint32_t a, uint32_t cs)
{
    return readProgram(a, cs, 4, 'l');
}

uint16_t MPU6_20::busReadOpcode16(uint32_t a, uint32_t cs)
{
    return static_cast<uint16_t>(readProgram(a, cs, 2, 'i'));
}

// The watch is called last so that it sees the value the processor gets. FPGA registers are a byte
// wide: a word or long read is noted as unrecognised and returns 0.
uint32_t MPU6_20::readData(uint32_t a, uint32_t cs, int size, char kind)
{
    uint32_t v = 0;
    if (cs >= kCsRom && cs <= kCsRam2) {
        v = readMem(readOffset(a, cs), size);
    } else if (cs == kCsFpga) {
        fpgaSync();
        if (size == 1)
            v = fpgaRead8(a);
        else
            fpgaUnrecognised(a, kind);
    }
    vorn::busWatchRead(0, size, a, v, m68k_cpu.ppc);
    return v;
}

uint8_t MPU6_20::busReadData8(uint32_t a, uint32_t cs)
{
    return static_cast<uint8_t>(readData(a, cs, 1, 'b'));
}

uint16_t MPU6_20::busReadData16(uint32_t a, uint32_t cs)
{
    return static_cast<uint16_t>(readData(a, cs, 2, 'w'));
}

uint32_t MPU6_20::busReadData32(uint32_t a, uint32_t cs)
{
    return readData(a, cs, 4, 'l');
}

void MPU6_20::write(uint32_t a, uint32_t v, uint32_t cs, int size)
{
    vorn::busWatchWrite(0, size, a, v, m68k_cpu.ppc);
    // Indexed by the access size in bytes, so entries 0 and 3 are just fillers.
    static constexpr char kKinds[5] = {0, 'B', 'W', 0, 'L'};
    switch (cs) {
    case kCsSram:
        // The core stores the value itself after this; the snooping path only watches.
        if (!dacOn && size == 1)
            snoopSoundByte(a, static_cast<uint8_t>(v));
        else if (!dacOn && size == 2)
            snoopSoundWord(a, static_cast<uint16_t>(v));
        break;
    case kCsRom: busError(a, cs, kKinds[size]); break;
    case kCsRam1:
        // A byte write decodes the battery RAM's full 512 KiB whatever the chip select says.
        writeMem(uint64_t{kRomSize} + (a & (size == 1 ? 0x7FFFFu : csSize[kCsRam1])), v, size);
        break;
    case kCsRam2:
        // The second RAM select does the same with 128 KiB: 0x1FFFF + 1 is 131072 bytes.
        writeMem(uint64_t{kRomSize} + (a & (size == 1 ? 0x1FFFFu : csSize[kCsRam2])), v, size);
        break;
    case kCsFpga: fpgaWrite(a, v, size); break;
    default: break;
    }
}

void MPU6_20::busWrite8(uint32_t a, uint8_t v, uint32_t cs)
{
    write(a, v, cs, 1);
}

void MPU6_20::busWrite16(uint32_t a, uint16_t v, uint32_t cs)
{
    write(a, v, cs, 2);
}

void MPU6_20::busWrite32(uint32_t a, uint32_t v, uint32_t cs)
{
    write(a, v, cs, 4);
}

// Offers the core direct pointers for one 32 KiB page, so that its accesses need not come through
// readData and write. Whatever is offered must reach the same bytes as those two would, so any
// change to their decoding has to be made here as well.
void MPU6_20::memoryWindow(uint32_t cs, uint32_t pageBase, PageEntry& e)
{
    // A direct pointer would go round busWatchRead and busWatchWrite, so none is offered for a
    // direction that has a watch set.
    const bool reads = vorn::busWatch.readWatch[0] == 0, writes = vorn::busWatch.writeWatch[0] == 0;
    switch (cs) {
    case kCsSram:
        if (reads)
            e.read = sram5372.data();
        if (writes) {
            e.write32 = e.write16 = e.write8 = sram5372.data();
            // The sound table's writes must reach the snooping path.
            if (!dacOn) {
                e.protectFirst = soundBase;
                e.protectEnd = soundBase + 0x340;
            }
        }
        break;
    case kCsRom: {
        const uint64_t o = pageBase & csSize[kCsRom];
        // The mask must cover all 15 low address bits, or the page would not be one unbroken run
        // in the array. The 3 extra bytes allow for a long read that starts on the page's last
        // byte.
        if (reads && (csSize[kCsRom] & 0x7FFF) == 0x7FFF && o + 0x8003 <= kMemSize)
            e.read = mem.data() + o;
        break;
    }
    case kCsRam1:
    case kCsRam2: {
        const uint64_t o = uint64_t{kRomSize} + (pageBase & csSize[cs]);
        if ((csSize[cs] & 0x7FFF) == 0x7FFF && o + 0x8003 <= kMemSize) {
            if (reads)
                e.read = mem.data() + o;
            if (writes)
                e.write32 = e.write16 = mem.data() + o;
        }
        // Byte writes get their own pointer because write() decodes them with a fixed mask. If the
        // RAM1 mask were 0x3FFFF, page 0x40000 would take words at RAM offset 0 but bytes at
        // 0x40000. A single byte cannot run over the page's end, so 0x8000 is room enough.
        const uint64_t o8 = uint64_t{kRomSize} + (pageBase & (cs == kCsRam1 ? 0x7FFFFu : 0x1FFFFu));
        if (writes && o8 + 0x8000 <= kMemSize)
            e.write8 = mem.data() + o8;
        break;
    }
    default: break;
    }
}

// ---- FPGA -------------------------------------------------------------------------------------------------

void MPU6_20::fpgaSync()
{
    // Called before an FPGA register is read or written and at the RESET instruction, so the
    // core's own sync comes before the board's registers are touched.
    syncOnIoWrite();
}

// Returns the row picked by keySel, which portOutput6 takes from port 6. The lines read inverted,
// a set key bit as 0, and bit 6 is held high for the four known rows. Stake key 3 gives ~3 & 7 =
// 4, so 0x44. With no line selected, or several at once, the result is 0xFF.
uint8_t MPU6_20::keyRow() const
{
    switch (keySel) {
    case 1: return static_cast<uint8_t>(~jackpotKey() | 0x40);
    case 2: return static_cast<uint8_t>((~stakeKey() & 7) | 0x40);
    case 4: {
        // A percentage code of 16 or more has no wiring on the key plug: it reads as code 0.
        const uint8_t code = keyByte(2);
        // Code 3, for example, is wired as 12 (0x0C), and its inverse reads as 0xF3.
        return static_cast<uint8_t>(~(code < 16 ? kReversedNibble[code] : 0) | 0x40);
    }
    case 8: return static_cast<uint8_t>(~switchMatrix()[0] | 0x40);
    default: return 0xFF;
    }
}

uint8_t MPU6_20::fpgaRead8(uint32_t a)
{
    const uint32_t r = a - kFpgaBase;
    switch (r) {
    // The program sees the SEC's reset flag in bit 1.
    case 0x04: return static_cast<uint8_t>(2 * secResetFlag);
    case 0x09: return 8;
    case 0x0A: return keyRow();
    case 0x0B: return irqStatus;
    default: break;
    }
    // The four serial ports' status (2) and receive (4) registers.
    if (r >= 0x10 && r < 0x50 && ((r & 0xF) == 2 || (r & 0xF) == 4))
        return uarts.read(static_cast<int>((r - 0x10) >> 4), static_cast<int>(r & 0xF));
    fpgaUnrecognised(a, 'b');
    return 0;
}

// Bit 5 holds the SEC in reset, and bit 6 drives a line that is kept inverted in secLineLow.
// secResetFlag goes up only when an enabled SEC is reset and comes down when bit 5 is released, so
// the program can read the reset back at offset 0x04.
void MPU6_20::secControl(uint8_t value)
{
    if (value & 0x20) {
        if (sec.enabled && gSecLog.on()) {
            std::fputs("[SEC reset]\n", stderr);
        }
        if (sec.enabled)
            secResetFlag = 1;
        sec.enabled = 0;
        // Runs on each write with bit 5 set, even if the SEC is already disabled, and passes on
        // the clock level it has now.
        sec.reset(sec.clk);
    } else if (!sec.enabled) {
        sec.enabled = 1;
        secResetFlag = 0;
        if (gSecLog.on())
            std::fputs("[SEC enabled]\n", stderr);
    }
    last08 = value;
    secLineLow = (value & 0x40) == 0 ? 1 : 0;
}

// The interrupt mask at offset 0x06 is the one register taken as a word; the others are bytes, and
// any other size is noted as unrecognised.
void MPU6_20::fpgaWrite(uint32_t a, uint32_t value, int size)
{
    fpgaSync();
    const uint32_t r = a - kFpgaBase;
    const char kind = size == 1 ? 'B' : size == 2 ? 'W' : 'L';
    if (size == 2 && r == 0x06) {
        irqMask = static_cast<uint16_t>(value);
        return;
    }
    if (size != 1) {
        fpgaUnrecognised(a, kind);
        return;
    }
    const auto v = static_cast<uint8_t>(value);
    switch (r) {
    // These offsets are accepted without effect, so that writes to them do not count as
    // unrecognised.
    case 0x00:
    case 0x09:
    case 0x0C:
    case 0x0D:
    case 0x50: return;
    // Bit 6 is the level of the SEC's clock line, passed on together with the machine's cycle
    // count.
    case 0x02: sec.clockIn((v >> 6) & 1, static_cast<int32_t>(parent ? parent->Total_cycles : 0)); return;
    case 0x03: last03 = v; return;
    case 0x08: secControl(v); return;
    default: break;
    }
    // The serial ports' mode (0), control (1), transmit (3) and option (5) registers.
    if (r >= 0x10 && r < 0x50) {
        const uint32_t k = r & 0xF;
        if (k == 0 || k == 1 || k == 3 || k == 5) {
            const int n = static_cast<int>((r - 0x10) >> 4);
            if (k == 3)
                ++uartTxW[static_cast<size_t>(n)];
            uarts.write(n, static_cast<int>(k), v);
            return;
        }
    }
    fpgaUnrecognised(a, kind);
}

// ---- GPIO and the I2C clock -------------------------------------------------------------------------------

void MPU6_20::portOutput6(uint8_t pins, uint8_t, int)
{
    // Pins 2 to 7 select the key row. Pins at 0x10 give 4, the percentage key in keyRow.
    keySel = static_cast<uint8_t>((pins >> 2) & 0x3F);
}

void MPU6_20::portOutput9(uint8_t pins, uint8_t changed, int)
{
    // A rising bit 4 strobes the LCD: its data on port 6's pins 0-5, moved up two places, its
    // register select on port 10's bit 5.
    if (!(pins & changed & 0x10))
        return;
    // The cast drops what pins 6 and 7 would add: 0x4E moved up two places is 0x138, and 0x38 goes
    // to the LCD.
    const auto data = static_cast<uint8_t>(gpio.pins[6] << 2);
    const int rs = (gpio.pins[10] >> 5) & 1;
    lcd.write(data, rs, parent ? parent->Total_cycles : static_cast<uint32_t>(cycles64));
}

void MPU6_20::portOutput10(uint8_t pins, uint8_t changed, int)
{
    // Only a change of bit 1 is reported, as 32 for high and 0 for low.
    if (!(changed & 2))
        return;
    StatusHooks* hooks = statusHooks();
    if (hooks && hooks->statusByte)
        hooks->statusByte(pins & 2 ? 32 : 0);
}

void MPU6_20::mbusWriteData(uint8_t address, uint8_t index, uint8_t data)
{
    if (address != kClockAddress)
        return;
    const double t = static_cast<double>(cycles64) / kClock;
    if (i2cLog)
        std::fprintf(stderr, "[i2c %.4f] write idx %d %02X\n", t, index, data);
    // The byte at index 2 sets the register pointer. Other bytes are data for the register it
    // points to, and the pointer moves on by one after each, here and in mbusReadData.
    if (index == 2) {
        i2cPtr = data;
        return;
    }
    // Registers 12 to 15 collect a new time, low byte first: 78 56 34 12 make 0x12345678. It takes
    // effect only with the write to register 15, so that one has to come last.
    if (!mspDev && i2cPtr >= 12 && i2cPtr <= 15) {
        mspReg[i2cPtr - 12] = data;
        if (i2cPtr == 15) {
            const uint32_t value = uint32_t{mspReg[0]} | uint32_t{mspReg[1]} << 8 |
                                   uint32_t{mspReg[2]} << 16 | uint32_t{mspReg[3]} << 24;
            // The clock is stored as a distance from the host's time, so it runs on by itself and
            // nothing has to count seconds. Register 16 adds the same terms back when the program
            // reads the time.
            mspClockOffset = int64_t{value} - hostTime() - static_cast<int64_t>(kSecondsTo1970);
            if (i2cLog)
                std::fprintf(stderr, "[i2c %.4f] clock set %08X (offset %lld s)\n", t, value,
                             static_cast<long long>(mspClockOffset));
        }
    }
    ++i2cPtr;
}

void MPU6_20::mbusReadData(uint8_t address, uint8_t, uint8_t& data)
{
    if (address != kClockAddress && address != (kClockAddress | 1))
        return;
    const uint32_t reg = i2cPtr;
    switch (reg) {
    case 0:
    case 1: data = 0x55; break;
    case 16:
        // Reading register 16 fixes the whole time in i2cClock, and registers 17 to 19 return the
        // rest of that value. The four bytes therefore belong together even if a second passes
        // between the reads, provided that 16 is read first.
        i2cClock = static_cast<uint64_t>(mspClockOffset + hostTime() + static_cast<int64_t>(kSecondsTo1970));
        data = static_cast<uint8_t>(i2cClock);
        break;
    case 17:
    case 18:
    case 19: data = static_cast<uint8_t>(i2cClock >> (8 * (reg - 16))); break;
    case 24: data = mspDev ? 0x55 : 0xDD; break;
    case 25:
    case 33: data = mspDev ? 0x55 : 2; break;
    case 32: data = mspDev ? 0x67 : 0x66; break;
    case 40: data = static_cast<uint8_t>(door | switchMatrix()[2]); break;
    default: data = 0; break;
    }
    if (i2cLog)
        std::fprintf(stderr, "[i2c %.4f] read reg %02X -> %02X\n", static_cast<double>(cycles64) / kClock,
                     reg, data);
    ++i2cPtr;
}

// ---- interrupts, reset ------------------------------------------------------------------------------------

// The FPGA's serial ports raise their levels on the external request lines: a port whose status
// shows a byte received or an empty holding register ORs its status into the FPGA's and sets the
// bit of its level.
void MPU6_20::computeInterruptLines(uint8_t& status, uint32_t& request) const
{
    // The FPGA's own low six status bits are kept and the top two are built afresh from the ports.
    // In the request word, bits 1 to 3 are cleared and built again in the same way: a port on
    // level 2 with either status bit up sets bit 2, which is 4.
    status = irqStatus & 0x3F;
    request = intc[0].ipr[1] & ~0x0Eu;
    for (const Z20Mpu6Uarts::Uart& p : uarts.u) {
        if (p.status & 0xC0) {
            status |= p.status;
            request |= 1u << (p.level & 3);
        }
    }
}

// Works out the lines without storing them. If they differ from what is stored, the next
// updateInterruptLines would change something, so runBatch must not begin a quiet stretch.
bool MPU6_20::interruptLinesSettled() const
{
    uint8_t status = 0;
    uint32_t request = 0;
    computeInterruptLines(status, request);
    return status == irqStatus && request == intc[0].ipr[1];
}

// The members are handed over as outputs while computeInterruptLines also reads them. That works
// because it reads each one just once, in the statement that first assigns it. A later read there
// would see a half-built value.
void MPU6_20::updateInterruptLines()
{
    computeInterruptLines(irqStatus, intc[0].ipr[1]);
}

// Hands the option bits in desBits to the devices: bit 0 coin acceptor, bit 1 note validator, bits
// 2 and 3 the two hoppers. Called at both kinds of reset, so a change to desBits takes effect at
// the next one.
void MPU6_20::configureCcTalk()
{
    if (hopper1)
        hopper1->configure(kMpu6HopperPeriod, desBits & 4);
    if (hopper2)
        hopper2->configure(kMpu6HopperPeriod, desBits & 8);
    if (coin)
        coin->configure(desBits & 1);
    if (note)
        note->configure(desBits & 2);
}

void MPU6_20::hardReset()
{
    // The core goes first, and the board's own state is then cleared on top of it.
    mcf5372::reset();
    for (size_t i = 0; i < 3; ++i) {
        Z20AstraAlpha& d = bus.display[i];
        d.cursor = 15;
        d.shift = 0;
        d.bits = 0;
        d.digits = 16;
        d.resetArg = 0;
        d.lastClk = 0;
        d.chars.fill(0);
        d.brightness = 0;
        d.enabled = 1;
        d.changed = 1;
        // Counts on across resets where the other members go back to a fixed value.
        ++d.changes;
    }
    // Only the transfer state is cleared; the timeout and the reply callback from the constructor
    // stay.
    datapak.type = 0;
    datapak.buf.fill(0);
    datapak.replyPos = datapak.replyLeft = 0;
    datapak.acked = 0;
    datapak.count = 0;
    datapak.sum = 0;
    datapak.timer = 0;
    datapak.lastByte = 0;
    datapak.idle = 1;
    pakFlag = 0;
    lcd.hardReset();
    sec.reset(sec.clk);
    sec.counters = secCounters();
    sec.texts = reinterpret_cast<uint8_t*>(secStrings());
    lamps.reset(true);
    led.reset(true);
    configureCcTalk();
    reelAcc = soundAcc = 0;
    uarts.clearTransfers();
    irqStatus = 0;
    keySel = 0;
    irqMask = 0;
}

void MPU6_20::onResetOpcode()
{
    // The RESET instruction resets the devices outside the processor and not the processor itself,
    // so only the serial transfers and the ccTalk devices start afresh. Memory, lamps and displays
    // are kept.
    fpgaSync();
    uarts.clearTransfers();
    configureCcTalk();
}

// ---- ROM and RAM ------------------------------------------------------------------------------------------

uint32_t MPU6_20::loadRom(const std::vector<std::string>& files, std::vector<std::string>* problems)
{
    // Only the ROM part is cleared; the battery RAM behind it keeps its contents.
    std::fill(mem.begin(), mem.begin() + kRomSize, 0);
    uint32_t count = 0;
    // A single file is one plain image. From two files on they are taken as pairs, the first of
    // each pair holding the even bytes and the second the odd ones.
    const bool interleaved = files.size() >= 2;
    for (size_t i = 0; i < files.size(); ++i) {
        std::string bytes, problem;
        // A file larger than the whole array cannot be a program of this board.
        if (!vorn::readWholeFile(files[i], bytes, kMemSize, &problem)) {
            if (problems)
                problems->push_back("  MPU6: " + files[i] + " " + problem);
            continue;
        }
        uint64_t stored = 0;
        if (interleaved) {
            // Files 0 and 1 start at 0x100000 and 0x100001, files 2 and 3 at 0x200000 and
            // 0x200001. The place depends on the position in the list, so a file that could not be
            // read does not shift the ones after it.
            const uint64_t base = (i / 2 + 1) * uint64_t{0x100000} + (i & 1);
            for (size_t j = 0; j < bytes.size(); ++j) {
                const uint64_t o = base + 2 * uint64_t{j};
                if (o >= kRomSize)
                    break;
                mem[o] = static_cast<uint8_t>(bytes[j]);
                ++stored;
            }
        } else {
            stored = std::min<uint64_t>(bytes.size(), kRomSize - kRomBase);
            std::memcpy(mem.data() + kRomBase, bytes.data(), stored);
        }
        if (stored < bytes.size() && problems)
            problems->push_back("  MPU6: " + files[i] + " is larger than the program ROM; " +
                                std::to_string(bytes.size() - stored) + " bytes left out");
        count += static_cast<uint32_t>(stored);
    }
    // Has to run before the snooping engine is loaded, because it sets the romEnd that the engine
    // is given.
    scanRom(count);
    if (Z20Mpu5Snd* e = snoopEngine()) {
        e->loadRom(mem.data(), kMemSize, std::min<uint32_t>(romEnd, kMemSize), Z20Mpu5Snd::kMaxChannels);
        // The machine mixes and saves its engine only when the ROM holds tunes.
        if (!e->tunes.empty())
            romHoldsSamples() = 1;
    }
    return count;
}

void MPU6_20::scanRom(uint32_t bytes)
{
    romEnd = kRomBase + bytes;
    // Brings the program's first 1 KiB down to address 0. That is the size of a full vector table,
    // 256 entries of four bytes, and the processor looks for it there at reset.
    std::memcpy(mem.data(), mem.data() + kRomBase, 1024);
    soundBase = 0;
    // Tries every byte position and takes the first match. The bounds leave room for the 24 bytes
    // of code and the four address bytes behind them; without a match soundBase stays 0.
    for (uint64_t i = kRomBase; i + 0x18 < romEnd && i + 0x1C <= kMemSize; ++i) {
        if (std::memcmp(mem.data() + i, kSoundRoutine.data(), kSoundRoutine.size()) == 0) {
            soundBase = be(mem.data() + i + 24, 4);
            break;
        }
    }
    fastWait = FastWait{};
    // Opcodes lie on even addresses, hence the steps of 2. A match is 0x28 bytes long: six of the
    // address load and the 34 of kPitLoop.
    for (uint64_t i = kRomBase; i + 0x28 <= romEnd && i + 0x28 <= kMemSize; i += 2) {
        const uint8_t* p = mem.data() + i;
        if (p[0] == 0x20 && p[1] == 0x7C && p[2] == 0xFC && p[3] == 0x08 && (p[4] & 0x3F) == 0 &&
            p[5] == 0x04 && std::memcmp(p + 6, kPitLoop.data(), kPitLoop.size()) == 0) {
            fastWait.head = static_cast<uint32_t>(i);
            // The mask on the fifth byte admits 0x00, 0x40, 0x80 and 0xC0, which choose the timer:
            // 0x40 gives 0xFC084004.
            fastWait.pitAddr = 0xFC080004u | uint32_t{p[4]} << 8;
            break;
        }
    }
    // Page entries made earlier may carry the old soundBase as their protected range, so they have
    // to be built again.
    flushPageTable();
}

bool MPU6_20::loadRam(const std::string& base, std::string* problem)
{
    // Clearing first means that a missing file, or one shorter than the RAM, leaves zeros and not
    // the contents of an earlier game.
    std::fill(mem.begin() + kRomSize, mem.end(), 0);
    std::string bytes, why;
    const std::string path = base + ".ram";
    // Having no saved RAM is a normal start and not a failure.
    if (vorn::fileExists(path.c_str(), nullptr) != 0)
        return true;
    // The size limit is what keeps the copy below within the array.
    if (!vorn::readWholeFile(path, bytes, kRamSize, &why)) {
        if (problem)
            *problem = path + " " + why;
        return false;
    }
    std::memcpy(mem.data() + kRomSize, bytes.data(), bytes.size());
    return true;
}

// ---- the Barbus -------------------------------------------------------------------------------------------

void MPU6_20::barbusFrame(const uint8_t* frame, int length)
{
    // A frame is 0x7F, then an address byte with the type in its top four bits and the id in bits
    // 1 to 3. Address 0x96 is type 9, id 3, and so slot 9 * 8 + 3 = 75.
    if (length < 3 || frame[0] != 0x7F)
        return;
    ++barbusMsgs;
    const int type = frame[1] >> 4, id = (frame[1] >> 1) & 7;
    // The copy is cut to the buffer's length and padded with zeros, so a short frame has no stray
    // bytes behind it.
    std::array<uint8_t, kBarbusFrameBytes> buffer{};
    const int n = std::min(length, kBarbusFrameBytes);
    std::memcpy(buffer.data(), frame, static_cast<size_t>(n));
    const bool mux = type == 0 || type == 8, reel = type == 1 || type == 9;
    const int number = type * 8 + id;
    if ((mux || reel) && !bus.byNumber[static_cast<size_t>(number)]) {
        // The first unit built for an id keeps the slot: a later Mux or reel frame of the other
        // kind reaches it.
        Z20BarbusDevice* existing =
            mux ? muxUnit[static_cast<size_t>(id)] : reelUnit[static_cast<size_t>(id)];
        if (existing) {
            bus.byNumber[static_cast<size_t>(number)] = existing;
        } else {
            // The unit is built further down by bus.unit, so its first lamp and options must be in
            // place beforehand.
            bus.firstLamp = muxLampNext;
            bus.tag51 = tag51;
        }
    }
    // One AWDS unit answers every id.
    if (type == 10 && awdsUnit)
        bus.byNumber[static_cast<size_t>(number)] = awdsUnit;
    bus.tag72 = tag72;
    bus.jumpers = jumpers;
    // bus.unit can build a device on first use. Comparing the number of units before and after
    // shows whether it did, and the new one is then the last in the list.
    const size_t unitsBefore = bus.units.size();
    if (type != 14 && type != 15 && !bus.unit(number)) {
        ++nodeUnknown;
        nodeUnknownAddr = frame[1];
    }
    if (bus.units.size() > unitsBefore) {
        busUnits = static_cast<uint32_t>(bus.units.size());
        // bus.units owns the device; muxUnit, reelUnit and awdsUnit only point to it.
        Z20BarbusDevice* made = bus.units.back().get();
        if (mux) {
            muxUnit[static_cast<size_t>(id)] = made;
            // Only a type 0 Mux takes up a lamp range, and the next one begins behind it: 192
            // lamps on with tag51 set, 128 without.
            if (type == 0)
                muxLampNext += tag51 ? 192 : 128;
        } else if (reel) {
            reelUnit[static_cast<size_t>(id)] = static_cast<Z20Reel5*>(made);
        } else if (type == 10) {
            awdsUnit = made;
            if (awdsMade)
                awdsMade(awdsData());
        }
    }
    bus.handleFrame(buffer.data(), n, cycles64);
}

bool MPU6_20::reelUnitLampWord(int unit, int row, uint32_t& word) const
{
    // Leaves word alone and returns false unless the slot holds a unit numbered 9 with at least
    // one reel and row is 0 to 2.
    if (unit < 0 || unit >= static_cast<int>(reelUnit.size()) || row < 0 || row > 2)
        return false;
    const Z20Reel5* u = reelUnit[static_cast<size_t>(unit)];
    if (!u || u->unitNum != 9 || u->count < 1)
        return false;
    word = static_cast<uint32_t>(u->rec[0].lampLev[static_cast<size_t>(row)]);
    return true;
}

const uint8_t* MPU6_20::awdsData() const
{
    // The cast gives null both when no unit has been built and when it is of another class, so one
    // test covers the two.
    const auto* awds = dynamic_cast<const Z20Awds*>(awdsUnit);
    return awds ? awds->data.data() : nullptr;
}

bool MPU6_20::awdsStatus(uint8_t& c1, uint32_t& state) const
{
    const auto* awds = dynamic_cast<const Z20Awds*>(awdsUnit);
    if (!awds)
        return false;
    c1 = awds->c1;
    state = awds->updates;
    return true;
}

bool MPU6_20::inputToNodeButton(int input, int& node, int& button)
{
    int u = 0, base = 0;
    if (input >= 480 && input <= 503) {
        u = input - 480;
    } else if (input >= 504 && input <= 527) {
        u = input - 504;
        base = 5;
    } else {
        return false;
    }
    // Each block of 24 inputs is three buttons by eight columns, of which the first five are
    // nodes. Input 490 is u = 10: node 2, button 1. Input 513 is u = 9 in the second block: node 1
    // + 5 = 6, button 1.
    if ((u & 7) >= 5)
        return false;
    node = (u & 7) + base;
    button = u >> 3;
    return true;
}

void MPU6_20::reelTick()
{
    // The machine-wide number of the unit's first reel. An empty slot still takes one number: with
    // three reels in slot 0 and nothing in slot 1, slot 2 starts at 4.
    int base = 0;
    for (size_t s = 0; s < reelUnit.size(); ++s) {
        Z20Reel5* unit = reelUnit[s];
        if (!unit) {
            ++base;
            continue;
        }
        unit->tick();
        unit->stepPrograms();
        const int count = std::clamp(unit->count, 0, Z20Reel5::kReels);
        for (int i = 0; i < count; ++i) {
            Z20Reel5::Reel& r = unit->rec[static_cast<size_t>(i)];
            const int g = base + i;
            if (!r.changed || g >= Z20Reels::kReels)
                continue;
            reels.step(g, r.phase & 0x0F);
            const Z20Reels::Reel& br = reels.r[static_cast<size_t>(g)];
            const auto bit = static_cast<uint8_t>(8 << i);
            // The home position spans the end of the band: on a reel of 96 steps it covers 95, 0,
            // 1 and 2. The opto bit starts at bit 3 for the unit's first reel.
            if (br.pos < 3 || br.pos > br.steps - 2) {
                r.atHome = 1;
                unit->optoSet |= bit;
                unit->optoClr &= static_cast<uint8_t>(~bit);
            } else {
                r.atHome = 0;
                unit->optoClr |= bit;
            }
        }
        base += count;
    }
    if (reels.active) {
        if (fx)
            reels.settleTickWithSounds(reelBounce != 0, *fx);
        else
            reels.settleTick(reelBounce != 0);
    }
}

// ---- stepping ---------------------------------------------------------------------------------------------

bool MPU6_20::uartFrameReady() const
{
    // A Barbus frame is complete when UART 0 has sent something new and bit 0 of uop is clear
    // again.
    const Uart& u = uart5372[0];
    return u.change && !(u.uop & 1);
}

void MPU6_20::housekeeping()
{
    // The period is subtracted and not zeroed, so the cycles left over count towards the next tick
    // and the average rate holds. At most one tick runs per call. The reel test is "greater than"
    // and the sound test in effect "at least"; idleBudget repeats both limits and must follow any
    // change here.
    if (reelAcc > kReelTick) {
        reelAcc -= kReelTick;
        reelTick();
    }
    if (soundAcc > kSoundTick - 1) {
        soundAcc -= kSoundTick;
        soundTick();
    }
    if (diagHash_)
        diag_->hashTick();
    if (diagStep_)
        diag_->beforeStep();
}

// The device on each FPGA serial port. Port 0 has none, and hopper 2 is not on any of them.
Z20CcTalkDevice* MPU6_20::uartDevice(int n) const
{
    switch (n) {
    case 1: return coin.get();
    case 2: return hopper1.get();
    case 3: return note.get();
    default: return nullptr;
    }
}

void MPU6_20::ccTalkTraffic()
{
    // Hopper 1, the note validator, then the coin acceptor, as the board's service runs them.
    static constexpr std::array<int, 3> kOrder{2, 3, 1};
    const uint32_t t = parent ? parent->Total_cycles : static_cast<uint32_t>(cycles64);
    // All sent bytes are delivered before any reply is fetched, so a device that is ready at once
    // can begin its answer in the same call.
    for (int n : kOrder) {
        Z20Mpu6Uarts::Uart& p = uarts.u[static_cast<size_t>(n)];
        if (!p.txDone)
            continue;
        ++ccTx[static_cast<size_t>(n)];
        if (switches_->ccRaw)
            std::fprintf(stderr, "[cc%d %.4f] %02X\n", n, static_cast<double>(cycles64) / kClock, p.txOut);
        // One wire: the sender hears its own byte before any reply.
        uarts.receive(n, p.txOut);
        if (Z20CcTalkDevice* dev = uartDevice(n))
            dev->receiveByte(p.txOut, t);
        p.txDone = 0;
    }
    for (int n : kOrder) {
        Z20CcTalkDevice* dev = uartDevice(n);
        Z20Mpu6Uarts::Uart& p = uarts.u[static_cast<size_t>(n)];
        // A running rxTimer means the previous byte is still on its way, so a port takes one byte
        // at a time.
        if (!dev || !dev->isReady() || p.rxTimer != 0)
            continue;
        ++ccRx[static_cast<size_t>(n)];
        p.rxNext = dev->nextReplyByte();
        // A port never given a rate still takes the byte, at the next tick.
        p.rxTimer = std::max(p.charTime, 1);
        // Without this bit nothing might tick the ports, since uarts.tick is called only while act
        // is non-zero.
        uarts.act |= 1u << (4 + n);
    }
}

void MPU6_20::perStepDevices(uint32_t cycles)
{
    // The clock moves first, so that everything below works and logs with the time after the
    // instruction.
    cycles64 += cycles;
    if (diagStep_)
        diag_->afterStep(cycles);
    reels.now = parent ? parent->Total_cycles : static_cast<uint32_t>(cycles64);
    if (coin && coin->r.inhibitChanged) {
        coin->r.inhibitChanged = 0;
        lamps.setBits(coin->r.effInhibit, kCoinLamps, 16);
    }
    if (note && note->r.inhibitChanged) {
        note->r.inhibitChanged = 0;
        lamps.setBits(note->r.effInhibit, kNoteLamps, 16);
    }
    // Comes before the ports are ticked, so a status change made by that tick reaches the
    // interrupt lines only at the next call. serialBusy checks for just this case.
    updateInterruptLines();
    if (uarts.act)
        uarts.tick(cycles);
    reelAcc += static_cast<int32_t>(cycles);
    soundAcc += static_cast<int32_t>(cycles);
    if (uartFrameReady()) {
        Uart& u = uart5372[0];
        u.change = 0;
        // The switches are fetched again for each frame, so that the devices answer with the
        // present state of the buttons.
        bus.matrix = switchMatrix();
        barbusFrame(u.txLog.data(), std::min<int>(u.frameLen, static_cast<int>(u.txLog.size())));
    }
    if (datapak.timer != 0)
        datapak.tick(static_cast<int32_t>(std::min<uint32_t>(cycles, INT32_MAX)));
    ccTalkTraffic();
    if (ccBus.pending || ccBus.eventFlags)
        ccBus.tick(static_cast<int32_t>(std::min<uint32_t>(cycles, INT32_MAX)));
    // The reply waits in pakByte until this point and goes out on core UART 2 only under protocol
    // 1.
    if (pakFlag && protocol == 1) {
        pushUartByte(2, pakByte);
        pakFlag = 0;
    }
}

uint32_t MPU6_20::step()
{
    // Ticks that are due run before the instruction, and the devices get its cycles afterwards.
    // The caller adds the returned cycles to its total, as runBatch does.
    housekeeping();
    const uint32_t c = execute();
    perStepDevices(c);
    return c;
}

// True when perStepDevices would have something to do at its next call, whatever the time. The
// tests mirror the conditions there and in ccTalkTraffic; work added to those needs a test here,
// or a quiet stretch would hold it up.
bool MPU6_20::serialBusy() const
{
    if ((coin && coin->r.inhibitChanged) || (note && note->r.inhibitChanged) || uartFrameReady())
        return true;
    for (int n = 1; n <= 3; ++n) {
        const Z20Mpu6Uarts::Uart& p = uarts.u[static_cast<size_t>(n)];
        const Z20CcTalkDevice* dev = uartDevice(n);
        if (p.txDone || (dev && dev->isReady() && p.rxTimer == 0))
            return true;
    }
    if (pakFlag && protocol == 1)
        return true;
    for (const Z20Mpu6Uarts::Uart& p : uarts.u) {
        if ((p.status & 0xC0) && !((intc[0].ipr[1] >> (p.level & 3)) & 1))
            return true;
        if (uarts.act && (p.mode & 0x40) && !(p.status & 0x40))
            return true;
    }
    // A device in state 1 is merely waiting out its reply delay, which serialBudget turns into a
    // time limit.
    for (const Z20CcTalkDevice* dev : ccBus.devices())
        if (dev->r.evPending[2] || dev->r.state > 1)
            return true;
    return false;
}

// The cycles left until the first running serial timer ends. Timers at 0 or below are not running
// and are passed over: 900, 0 and 400 give 400. With none running the result is UINT32_MAX, which
// sets no limit.
uint32_t MPU6_20::serialBudget() const
{
    uint64_t m = UINT32_MAX;
    auto least = [&m](int64_t v) {
        if (v > 0)
            m = std::min<uint64_t>(m, static_cast<uint64_t>(v));
    };
    if (uarts.act)
        for (const Z20Mpu6Uarts::Uart& p : uarts.u) {
            least(p.txTimer);
            least(p.rxTimer);
        }
    if (datapak.timer != 0)
        least(datapak.timer);
    for (const Z20CcTalkDevice* dev : ccBus.devices())
        if (dev->r.state == 1)
            least(dev->r.replyDelay);
    return static_cast<uint32_t>(m);
}

uint32_t MPU6_20::idleBudget()
{
    if (serialBusy())
        return 0;
    // Starts from a ceiling of 1048576 cycles and is cut down by whatever comes first: the end of
    // the slice, a reel or sound tick, or a serial timer. A result of 0 rules out a quiet stretch.
    uint64_t m = 0x100000;
    if (sliceEnd != UINT64_MAX)
        m = std::min<uint64_t>(m, sliceEnd > cycles64 ? sliceEnd - cycles64 : 0);
    // These are the limits of housekeeping. With reelAcc at kReelTick one more cycle is needed,
    // and likewise with soundAcc at kSoundTick - 1.
    const int64_t reel = int64_t{kReelTick} + 1 - reelAcc, sound = int64_t{kSoundTick} - soundAcc;
    m = std::min<uint64_t>(m, static_cast<uint64_t>(std::max<int64_t>(reel, 0)));
    m = std::min<uint64_t>(m, static_cast<uint64_t>(std::max<int64_t>(sound, 0)));
    m = std::min<uint64_t>(m, serialBudget());
    return static_cast<uint32_t>(m);
}

// Moves only the device timers that perStepDevices moves. Frames, inhibit lamps and interrupt
// lines are left out, so it suits stretches in which serialBusy has found none of these due.
void MPU6_20::advanceDevices(uint32_t ticks)
{
    const auto c = static_cast<int32_t>(std::min<uint32_t>(ticks, INT32_MAX));
    if (uarts.act)
        uarts.tick(ticks);
    if (datapak.timer != 0)
        datapak.tick(c);
    if (ccBus.pending || ccBus.eventFlags)
        ccBus.tick(c);
}

bool MPU6_20::insertCoin(int n)
{
    if (coin)
        coin->insertCoin(n);
    return true;
}

bool MPU6_20::insertNote(int n)
{
    if (note)
        note->insertNote(n);
    return true;
}

void MPU6_20::coreUartTx(int n, uint8_t byte)
{
    // UART 0 is the Barbus and UART 2 the datapak; bytes on UART 1 are counted and, if asked for,
    // logged.
    if (n < 0 || n > 2)
        return;
    ++coreTx[static_cast<size_t>(n)];
    if (n == 0) {
        // The Barbus is half-duplex: the board hears its own bytes.
        pushUartByte(0, byte);
        return;
    }
    if (switches_->uart1Log)
        std::fprintf(stderr, "[uart%d %.4f] %02X\n", n, static_cast<double>(cycles64) / kClock, byte);
    if (n == 2)
        datapak.receiveByte(
            byte, static_cast<int32_t>(parent ? parent->Total_cycles : static_cast<uint32_t>(cycles64)));
}

void MPU6_20::datapakReply(uint8_t byte)
{
    pakByte = byte;
    pakFlag = 1;
}

int MPU6_20::lcdChar(int position) const
{
    // Positions run through two rows of 16: position 20 is row 1, column 4. Outside 0 to 31 the
    // answer is -1.
    if (position < 0 || position >= 32)
        return -1;
    return static_cast<int>(lcd.cell(position / 16, position % 16) & 0xFF);
}

uint8_t MPU6_20::inspect8(uint32_t a) const
{
    // Looks at memory with no effect on the machine: no watch, no error count, no FPGA access. The
    // core's SRAM comes before the chip selects when bit 0 of rambar enables it and the address
    // lies in its 32 KiB.
    if ((rambar & 1) && (a >> 15) == (rambar >> 15))
        return sram5372[a & (kSramSize - 1)];
    const int n = chipSelectIndex(a);
    if (n < 0 || n > 2)
        return 0;
    // Chip select indexes count from 0 while the numbers readOffset expects start one higher,
    // hence the + 1.
    return memByte(readOffset(a, static_cast<uint32_t>(n + 1)));
}

void MPU6_20::useSwitches(const Mpu6DevSwitches& switches)
{
    // The switches are kept by address and not copied, so they must outlive their use by the
    // board. The two flags spare the per-instruction path a look at the switches, and diag_ exists
    // whenever either is set.
    switches_ = &switches;
    diagStep_ = switches.wanted();
    diagHash_ = switches.hashInterval > 0;
    if (diagStep_ || diagHash_ || switches.speedLog || switches.qtrace.on)
        diag_ = std::make_unique<Mpu6Diagnostics>(*this, switches);
    else
        diag_.reset();
}

void MPU6_20::runBatch(uint32_t start, uint32_t budget, int32_t& steps, uint32_t& total)
{
    auto k = static_cast<uint32_t>(steps);
    if (diagStep_) {
        // The diagnostics look at every instruction: no block runs, no quiet stretches.
        while (total - start < budget && ++k <= 3999999)
            total += step();
        steps = static_cast<int32_t>(std::min<uint32_t>(k, INT32_MAX));
        return;
    }
    beginBatch();
    while (total - start < budget) {
        // Leaves by break and not by return, since endBatch has to follow beginBatch.
        if (++k > 3999999)
            break;
        if (diag_) {
            diag_->passTrace();
            diag_->speedTick();
        }
        uint32_t r = 0;
        const int code = runBlocks(start, budget, k, total, r, false);
        if (code == kBlocksBatchOver)
            break;
        if (code == kBlocksSingle)
            continue;
        // The block runner has already carried out the instruction, which took r cycles, so only
        // its completion and the devices' share are left. In the last branch a whole step is still
        // to be done, as in step() but with the pending peripheral cycles settled first.
        if (code == kBlocksFinishStep) {
            runPendingPeripheralCycles();
            finishStep(r);
            perStepDevices(r);
        } else {
            runPendingPeripheralCycles();
            housekeeping();
            r = execute();
            perStepDevices(r);
        }
        ++syncs;
        // The quiet decision: only when nothing of the board needs a look between instructions.
        quiet = 0;
        if (!m68k_cpu.stopped && !noQuietSteps && interruptSourcesSettled() && interruptLinesSettled()) {
            // The stretch may last until the core's next event or the board's, whichever is
            // sooner. If either is 0, quiet stays 0 and the next pass looks again.
            const uint32_t l = ticksToNextEvent(), m = idleBudget();
            uint64_t h = std::min(l, m);
            // A quiet stretch never runs past the next state hash.
            if (diagHash_) {
                const uint64_t due = diag_->nextHashCycle();
                h = due > cycles64 ? std::min<uint64_t>(h, due - cycles64) : 0;
            }
            if (l && m && h) {
                hz = static_cast<uint32_t>(h);
                maskSnapshot = m68k_cpu.int_mask;
                quiet = 1;
            }
        }
        total += r;
    }
    endBatch();
    steps = static_cast<int32_t>(std::min<uint32_t>(k, INT32_MAX));
}

// ---- the driver -------------------------------------------------------------------------------------------

TMPU6_20::TMPU6_20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList,
                   const MachineGlobals& table)
    : TSystem(fileStem, basePath, romList), MachineEnv(table), board(table)
{
    board_type = 16;
    // From here on the board takes its device time from this object's Total_cycles; without a
    // parent it falls back on its own cycles64.
    board.parent = this;
}

void TMPU6_20::load_intelhex()
{
    loadProblems.clear();
    // Without a list the board loads no files, which leaves the program ROM cleared.
    board.loadRom(ROMList ? *ROMList : std::vector<std::string>{}, &loadProblems);
}

int TMPU6_20::disassemble(uint32_t address, char* text, int size)
{
    std::string line;
    const uint32_t n = board.disassemble(address, line);
    // Text longer than the buffer is cut, with room kept for the closing zero.
    if (text && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", line.c_str());
    return static_cast<int>(n);
}

void TMPU6_20::clearNvram()
{
    // Clears the RAM in memory only; the saved .ram file is not touched here.
    std::fill(board.mem.begin() + MPU6_20::kRomSize, board.mem.end(), 0);
}
