/*
 * Runs a 68000 board with two PIC microcontrollers, a VGA chip, a DUART with a datapak on its
 * channel A, and sampled sound. Each step() executes one instruction, hands its cycles to the
 * other devices, and raises interrupts last, so the next instruction sees the result. Bus accesses
 * made during the instruction go through a page table built from the programmed chip-select and
 * DRAM registers, then to memory, a device or a fixed window. The PICs talk to the 68000 through
 * one-byte latches and to lamps, meters, switches and the speech chip through port callbacks. Any
 * code that changes the select registers must rebuild the table.
 */
#include "drivers/tmaygaym2.h"

#include "drivers/chunkedfill.h"
#include "drivers/maygaym2diag.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

// These fixed windows are tried only after no chip-select or DRAM entry has claimed the address,
// so a programmed entry that overlaps one hides it.
constexpr uint32_t kVgaIoBase = 0x2F0000;
constexpr uint32_t kVgaMemBase = 0x300000;
constexpr uint32_t kVgaMemAperture = kVgaMemBase >> 20; // the window's megabyte, set in SR07
constexpr uint32_t kDataBase = 0x400000;
constexpr uint32_t kDataEnd = 0xC00000;
// With this pair CS0 answers the whole address space: the low word's size field (bits 4-7) is 0,
// so no address bit is compared, and its read bit and all four function-code bits are set. The
// reset vectors can therefore be fetched from ROM before the program has set up any select.
constexpr uint16_t kResetCsHigh = 1;
constexpr uint16_t kResetCsLow = 0xE60E;
constexpr uint16_t kResetIcr = 0x007F;
constexpr uint8_t kResetSystem = 4;
constexpr uint8_t kResetTimerVector = 0x0F;
constexpr uint8_t kDuartCounterReady = 0x08;
constexpr uint16_t kIcrTimer = 0x8000;
constexpr uint16_t kIcrSound = 0x0100;
constexpr uint16_t kIcrSoundLevel1 = 0x0001;
// The 68000's autovector for level 1 (24 + 1).
constexpr uint32_t kSoundVector = 25;
// The output stage: the speech chip's level through the volume chip's gain, at +18 dB.
constexpr double kOutputScale = 15.0 * 7.943282347242815;

// The I/O PIC's bus, its port A: an address in bits 0-4 and a strobe in bit 5.
constexpr uint8_t kIoStrobe = 0x20;
constexpr int kIoMeters = 4;
constexpr int kIoLampLow = 5;
constexpr int kIoLampHigh = 6;
constexpr int kIoColumn = 8;

// The sound PIC's port C lines.
constexpr uint8_t kSndTaken = 0x40;  // falls when the command byte is taken
constexpr uint8_t kSndStatus = 0x80; // rises with a status byte on port B

// The 68000 has 24 address lines; dropping the top byte also makes address + 2 wrap at the top of
// memory.
uint32_t address24(uint32_t a)
{
    return a & 0xFFFFFF;
}

// Tests one select register pair against an access. The high word holds the base in bits 1-15 and
// write enable in bit 0; the low word holds read enable in bit 15, function-code enables in bits
// 9, 10, 13 and 14, and the size in bits 4-7. A function code other than 1, 2, 5 or 6 skips the
// function-code test.
bool entryMatches(uint16_t high, uint16_t low, uint32_t address, uint32_t functionCode, bool write)
{
    if (write ? !(high & 1) : !(low & 0x8000))
        return false;
    uint16_t fcBit = 0;
    switch (functionCode) {
    case 1: fcBit = 1u << 9; break;
    case 2: fcBit = 1u << 10; break;
    case 5: fcBit = 1u << 13; break;
    case 6: fcBit = 1u << 14; break;
    default: break;
    }
    if (fcBit && !(low & fcBit))
        return false;
    const uint32_t k = (low >> 4) & 15;
    // The size code sets how many top address bits count: 15 gives mask 0xFFFE0000, a 128 KiB
    // window, and each step down doubles it, so 13 gives 0xFFF80000, 512 KiB. Code 0 compares
    // nothing.
    const uint32_t mask = k ? 0xFFFE0000u << (15 - k) : 0;
    const uint32_t base = uint32_t(high & 0xFFFE) << 16;
    // The decode sees the address sign-extended from bit 23.
    const uint32_t wide = (address & 0x800000) ? (address | 0xFF000000u) : address;
    // A base that is not aligned to its window size never matches. Because of the sign extension,
    // an entry for address 0x800000 must hold 0xFF80 in its high word, not 0x0080.
    return (base & ~mask) == 0 && (wide & mask) == base;
}

} // namespace

// ---- the processor's bus

uint8_t M2_CPU::busReadProgram8(uint32_t address, uint32_t)
{
    return wired->read8(address24(address));
}

uint16_t M2_CPU::busReadProgram16(uint32_t address, uint32_t)
{
    return wired->read16(address24(address));
}

uint32_t M2_CPU::busReadProgram32(uint32_t address, uint32_t)
{
    return uint32_t(wired->read16(address24(address))) << 16 | wired->read16(address24(address + 2));
}

uint16_t M2_CPU::busReadOpcode16(uint32_t address, uint32_t)
{
    return wired->read16(address24(address));
}

uint32_t TMAYGAYM2::read32(uint32_t address)
{
    // The low word is read before the high one, which matters where a read changes a device's
    // state.
    const uint16_t low = read16(address24(address + 2));
    return uint32_t(read16(address)) << 16 | low;
}

void TMAYGAYM2::write32(uint32_t address, uint32_t value)
{
    write16(address, static_cast<uint16_t>(value >> 16));
    write16(address24(address + 2), static_cast<uint16_t>(value));
}

uint8_t M2_CPU::peek8(uint32_t address)
{
    return wired->peek(address24(address));
}

// ---- construction

TMAYGAYM2::TMAYGAYM2(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList)
    : TSystem(fileStem, basePath, romList)
{
    // The callbacks below capture this object's address, so the driver must stay where it was
    // constructed for as long as the devices live.
    board.wired = this;
    // Bytes that no ROM file fills read as 0xFF.
    rom.fill(0xFF);
    data.assign(kDataSize, 0xFF);
    duart.reset(1);
    duart.s.clk64 = kDuartClock64;
    duart.s.baud = {kPowerOnBaud, kPowerOnBaud};
    // Comes after the clock and both baud rates are set, so the character time is worked out from
    // the new values; hard_reset keeps the same order.
    duart.updateCharTime();
    duart.transmit[0] = [this](uint8_t byte) {
        ++txA;
        maygayM2SerialTrace(*this, "TX A", byte);
        datapak.receiveByte(byte, static_cast<int32_t>(cycles64));
    };
    datapak.timeout = kDatapakGap;
    datapak.replyCallback = [this](uint8_t byte) {
        // Replies reach the DUART's channel A only under protocol 1; under any other setting the
        // datapak still receives bytes but its answers are dropped.
        if (protocol != 1)
            return;
        ++rxA;
        maygayM2SerialTrace(*this, "datapak -> RX A", byte);
        duart.queueByte(0, byte);
    };
    iopic.ports.context = this;
    iopic.ports.out = [](void* c, int which, uint8_t v) { static_cast<TMAYGAYM2*>(c)->ioPortOut(which, v); };
    iopic.ports.in = [](void* c, int port) { return static_cast<TMAYGAYM2*>(c)->ioPortIn(port); };
    sndpic.ports.context = this;
    sndpic.ports.out = [](void* c, int which, uint8_t v) {
        static_cast<TMAYGAYM2*>(c)->soundPortOut(which, v);
    };
    sndpic.ports.in = [](void* c, int port) { return static_cast<TMAYGAYM2*>(c)->soundPortIn(port); };
    vol.reset();
    rebuildDecode();
    frame.assign(static_cast<size_t>(kWidth) * kHeight, CirrusGD5429::kBlackPixel);
}

TMAYGAYM2::~TMAYGAYM2() = default;

void TMAYGAYM2::run()
{
    // Terminated is looked at between instructions, so a stop request takes effect once the
    // current step is complete.
    while (!Terminated)
        step();
}

// ---- files

int TMAYGAYM2::dataSocket(std::string_view path)
{
    const size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Scans from the end of the file name, so the rightmost match wins: "game-u7.bin" gives 7. The
    // loop stops at index 1 because a separator must stand before the letter; a name that begins
    // with "u7" gives no socket.
    for (size_t i = name.size(); i-- > 1;) {
        const char c = name[i];
        if ((c != 'u' && c != 'U') || (name[i - 1] != '.' && name[i - 1] != '-'))
            continue;
        if (i + 1 >= name.size() || name[i + 1] < '0' || name[i + 1] > '9')
            continue;
        int n = 0;
        for (size_t k = i + 1; k < name.size() && name[k] >= '0' && name[k] <= '9'; ++k) {
            n = n * 10 + (name[k] - '0');
            // Leaving as soon as the number passes 12 also keeps a long run of digits from
            // overflowing n.
            if (n > 12)
                return -1;
        }
        return n >= 1 ? n : -1;
    }
    return -1;
}

namespace {

// The file's first `limit` bytes; false when it cannot be opened.
bool readFile(const std::string& path, std::vector<uint8_t>& out, uint64_t limit)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.clear();
    char chunk[65536];
    // A short read at the end of the file puts the stream in a failed state, which ends the loop;
    // gcount() then gives the bytes that did arrive.
    while (out.size() < limit && in) {
        const auto want = static_cast<std::streamsize>(std::min<uint64_t>(sizeof chunk, limit - out.size()));
        in.read(chunk, want);
        out.insert(out.end(), chunk, chunk + in.gcount());
    }
    return true;
}

// No program, data or sound file of this board comes near this; a longer one is cut here.
constexpr uint64_t kFileLimit = 64u << 20;

} // namespace

// Places each image by the socket number in its file name, so the order of the list does not
// matter. A file that fails is reported and skipped, the others still load, and the result is
// false.
bool TMAYGAYM2::loadDataRoms(const std::vector<std::string>& files)
{
    bool ok = true;
    std::vector<uint8_t> image;
    for (const auto& name : files) {
        const int n = dataSocket(name);
        if (n < 0) {
            std::fprintf(stderr, "  MAYGAYM2: data ROM %s: no socket U1-U12 in its name\n", name.c_str());
            ok = false;
            continue;
        }
        if (!readFile(name, image, kDataSize)) {
            std::fprintf(stderr, "  MAYGAYM2: data ROM %s not found\n", name.c_str());
            ok = false;
            continue;
        }
        // Sockets n and n + 6 share a span: U1-U6 supply the odd bytes and U7-U12 the even ones.
        // U8, for example, gives (8 - 1) % 6 = 1, the second span, lane 0, so its byte k lands at
        // span + 2k.
        const uint64_t base = uint64_t((n - 1) % 6) * kDataSocketSpan;
        const uint64_t lane = n <= 6 ? 1 : 0;
        for (size_t k = 0; k < image.size(); ++k) {
            const uint64_t at = base + 2 * uint64_t{k} + lane;
            if (at >= kDataSize)
                break;
            data[at] = image[k];
        }
        std::fprintf(stderr, "  MAYGAYM2: data ROM U%d %s, %u bytes\n", n, name.c_str(),
                     static_cast<unsigned>(image.size()));
    }
    return ok;
}

bool TMAYGAYM2::loadIoPic(const std::string& path)
{
    std::vector<uint8_t> image;
    if (!readFile(path, image, kFileLimit)) {
        std::fprintf(stderr, "  MAYGAYM2: I/O PIC %s not found\n", path.c_str());
        // While this flag is false runIoPic returns at once, so the machine can run without the
        // I/O PIC's program.
        picLoaded = false;
        return false;
    }
    picLoaded = iopic.loadProgram(image.data(), image.size());
    std::fprintf(stderr, "  MAYGAYM2: I/O PIC %s, %u bytes, configuration %04X%s\n", path.c_str(),
                 static_cast<unsigned>(image.size()), iopic.config,
                 picLoaded ? "" : " - too short for 2K words");
    return picLoaded;
}

bool TMAYGAYM2::loadSoundPic(const std::string& path)
{
    std::vector<uint8_t> image;
    if (!readFile(path, image, kFileLimit)) {
        std::fprintf(stderr, "  MAYGAYM2: sound PIC %s not found\n", path.c_str());
        // Clearing the flag also stops the sound PIC's clock, its level 1 interrupt and its bit in
        // the interrupt status.
        sndLoaded = false;
        return false;
    }
    sndLoaded = sndpic.loadProgram(image.data(), image.size());
    std::fprintf(stderr, "  MAYGAYM2: sound PIC %s, %u bytes, configuration %03X%s\n", path.c_str(),
                 static_cast<unsigned>(image.size()), sndpic.config,
                 sndLoaded ? "" : " - too short for 512 words");
    return sndLoaded;
}

bool TMAYGAYM2::loadSoundRoms(const std::vector<std::string>& files)
{
    // The images are joined in list order, so each file's offset depends on the sizes of those
    // before it. A missing file ends the load, since everything after it would land at the wrong
    // address.
    oki.rom.clear();
    std::vector<uint8_t> image;
    for (const auto& name : files) {
        if (!readFile(name, image, kFileLimit)) {
            std::fprintf(stderr, "  MAYGAYM2: sound ROM %s not found\n", name.c_str());
            return false;
        }
        oki.rom.insert(oki.rom.end(), image.begin(), image.end());
    }
    std::fprintf(stderr, "  MAYGAYM2: sound ROMs %d file(s), %u bytes\n", static_cast<int>(files.size()),
                 static_cast<unsigned>(oki.rom.size()));
    return true;
}

void TMAYGAYM2::loadProgram(const std::vector<std::string>& files)
{
    if (files.size() != 2)
        std::fprintf(stderr, "  MAYGAYM2: %d ROM lines (the program is one pair, u28 then u27)\n",
                     static_cast<int>(files.size()));
    std::vector<uint8_t> image;
    // The first file fills the even addresses, the high byte of each big-endian word, and the
    // second the odd ones. Swapping them swaps the bytes of every instruction. A missing file
    // leaves its lane as it was, and files after the second are not read.
    for (size_t lane = 0; lane < std::min<size_t>(files.size(), 2); ++lane) {
        if (!readFile(files[lane], image, kRomHalf)) {
            std::fprintf(stderr, "  MAYGAYM2: ROM %s not found\n", files[lane].c_str());
            continue;
        }
        for (size_t k = 0; k < image.size(); ++k)
            rom[2 * k + lane] = image[k];
        std::fprintf(stderr, "  MAYGAYM2: program %s, %u bytes\n", files[lane].c_str(),
                     static_cast<unsigned>(image.size()));
    }
}

void TMAYGAYM2::load_intelhex()
{
    // Without a ROM list the loader gets an empty one, which it reports and then loads nothing.
    loadProgram(ROMList ? *ROMList : std::vector<std::string>{});
}

// ---- address decode

void TMAYGAYM2::rebuildDecode()
{
    // The table has one pair of rows, read then write, for each function code here; code 0 stands
    // for an access that no function-code bit restricts. A 64 KiB page is fine enough because the
    // smallest window an entry can describe is 128 KiB, so one test at the page's start holds for
    // the whole page.
    static constexpr uint32_t kRowCodes[5] = {1, 2, 5, 6, 0};
    for (size_t row = 0; row < 5; ++row)
        for (int write = 0; write < 2; ++write)
            for (uint32_t page = 0; page < 256; ++page)
                decodePages[row * 2 + size_t(write)][page] =
                    decodeSlow(page << 16, kRowCodes[row], write != 0);
}

TMAYGAYM2::Select TMAYGAYM2::decodeSlow(uint32_t address, uint32_t functionCode, bool write) const
{
    // Where entries overlap, the lowest-numbered chip select wins, and any chip select wins over
    // DRAM. The casts rely on the enumerators following register order.
    for (size_t i = 0; i < sim.csHigh.size(); ++i)
        if (entryMatches(sim.csHigh[i], sim.csLow[i], address, functionCode, write))
            return static_cast<Select>(i);
    for (size_t i = 0; i < sim.drHigh.size(); ++i)
        if (entryMatches(sim.drHigh[i], sim.drLow[i], address, functionCode, write))
            return static_cast<Select>(static_cast<size_t>(Select::Dram0) + i);
    return Select::None;
}

uint16_t TMAYGAYM2::interruptStatus() const
{
    // The word is worked out from the devices' present state and not latched, so a bit falls as
    // soon as its source is served. The timer and sound bits also need their enable in the ICR;
    // the DUART's bit does not.
    uint16_t v = 0;
    if ((sim.icr & kIcrTimer) && (duart.s.isr & kDuartCounterReady))
        v |= 0x8000;
    if (duart.interruptPending())
        v |= 0x0080;
    if (sndLoaded && (sim.icr & kIcrSound) && sndFull)
        v |= 0x0100;
    return v;
}

namespace {

// The internal block's register offset: 0x800-0xFBF mirror the top 64 bytes.
uint32_t internalOffset(uint32_t address)
{
    uint32_t a = address & 0xFFF;
    // For example 0x805 becomes 0xFC5 and 0x83E becomes 0xFFE.
    if (a >= 0x800 && a < 0xFC0)
        a = 0xFC0 | (a & 0x3F);
    return a;
}

int duartRegister(uint32_t a)
{
    // The registers sit on odd addresses, so 1, 3 and 5 give 0, 1 and 2, and the set repeats every
    // 32 bytes. Callers must pass an odd offset; an even one such as 0 would underflow.
    return a < 0x7E0 ? static_cast<int>(((a & 0x1F) - 1) >> 1) : static_cast<int>((a - 0x7E1) >> 1);
}

uint8_t registerByte(uint16_t word, uint32_t a)
{
    // The block is big-endian: the even address holds the high byte.
    return (a & 1) ? static_cast<uint8_t>(word) : static_cast<uint8_t>(word >> 8);
}

} // namespace

uint8_t TMAYGAYM2::internalRead(uint32_t address)
{
    const uint32_t a = internalOffset(address);
    if (a < 0x800)
        return (a & 1) ? duart.readRegister(duartRegister(a)) : 0;
    if (a == 0xFF5) {
        // Bit 7 of the port B pins comes from the I/O PIC's port C, and runIoPic is what refreshes
        // it. A direction bit of 1 makes the pin an output, which reads back the data register.
        runIoPic();
        return static_cast<uint8_t>((pbPins & ~sim.pbddr) | (sim.pbddr & sim.pbdat));
    }
    if (a == 0xFFE) {
        const uint8_t v = sim.system;
        // Reading this register clears its bit 7, and the caller gets the value from before. The
        // debugger's peek() must not come through here.
        sim.system &= 0x7F;
        return v;
    }
    return peek(address);
}

void TMAYGAYM2::internalWrite(uint32_t address, uint8_t value)
{
    const uint32_t a = internalOffset(address);
    if (a < 0x800) {
        if (a & 1)
            duart.writeRegister(duartRegister(a), value);
        return;
    }
    switch (a) {
    case 0xFF0: sim.padat = value; break;
    case 0xFF1: sim.pbdat = value; break;
    case 0xFF2: sim.paddr = value; break;
    case 0xFF3: sim.pbddr = value; break;
    case 0xFFA: sim.icr = static_cast<uint16_t>((sim.icr & 0x00FF) | value << 8); break;
    case 0xFFB: sim.icr = static_cast<uint16_t>((sim.icr & 0xFF00) | value); break;
    case 0xFFC: sim.refresh = value; break;
    case 0xFFD: sim.busTimeout = value; break;
    // Bits 4 and 7 keep their state whatever is written; only bits 0-2, the DUART's interrupt
    // level, and bit 6 are taken.
    case 0xFFE: sim.system = static_cast<uint8_t>((sim.system & 0x90) | (value & 0x47)); break;
    case 0xFFF: sim.timerVector = value; break;
    default: break; // chip-select and DRAM registers take only words
    }
}

uint8_t TMAYGAYM2::decodedRead(Select s, uint32_t address)
{
    switch (s) {
    case Select::Cs0: return rom[address & (kRomSize - 1)];
    case Select::Cs1: return sram[address & (kSramSize - 1)];
    case Select::Cs2:
        ++cs2Reads;
        // The PIC is wired to the low half of the bus. An even address reads 0xFF and does not
        // disturb its latch.
        if (!(address & 1))
            return 0xFF;
        runIoPic();
        return iopic.hostRead();
    case Select::Cs3: {
        ++cs3Reads;
        if (!(address & 1))
            return 0xFF;
        runSoundPic();
        const uint8_t v = sndStatus;
        // Reading the status byte drops the sound PIC's level 1 request. The byte itself stays and
        // would read the same again.
        sndFull = 0;
        ++sndStatusReads;
        maygayM2SoundTrace(*this, false, v);
        return v;
    }
    case Select::Dram0: return dram[address & (kDramSize - 1)];
    case Select::Internal: return internalRead(address);
    case Select::None:
        // The VGA is advanced in batches, so the cycles still owed must be given to it before an
        // access can see or change its state. The I/O window maps straight to port numbers:
        // 0x2F03C4 is port 0x3C4.
        if (address >= kVgaIoBase && address < kDataBase)
            catchUpVga();
        if (address >= kVgaIoBase && address < kVgaMemBase)
            return vga.ioRead(address & 0xFFFF);
        if (address >= kVgaMemBase && address < kDataBase) {
            uint8_t v = 0xFF;
            vga.memRead(kVgaMemAperture, address - kVgaMemBase, v);
            return v;
        }
        if (address >= kDataBase && address < kDataEnd)
            return data[address - kDataBase];
        break;
    default: break;
    }
    ++unmappedReads;
    lastUnR = address;
    lastUnRpc = board.m68k_cpu.ppc & 0xFFFFFF;
    traceUnmapped(s, address, false, 0);
    return 0xFF;
}

void TMAYGAYM2::decodedWrite(Select s, uint32_t address, uint8_t value)
{
    switch (s) {
    case Select::Cs0: return;
    case Select::Cs1: sram[address & (kSramSize - 1)] = value; return;
    case Select::Cs2:
        ++cs2Writes;
        cs2Last = value;
        if (address & 1) {
            runIoPic();
            const uint32_t overruns = iopic.overruns;
            iopic.hostWrite(value);
            maygayM2LinkTrace(*this, value, overruns);
        }
        return;
    case Select::Cs3:
        ++cs3Writes;
        if (address & 1) {
            runSoundPic();
            // The new byte replaces the last one even if the PIC has not taken it. sndReady shows
            // on the PIC's port C until the PIC drops its "taken" line.
            sndIn = value;
            sndReady = 1;
            ++sndCmds;
            maygayM2SoundTrace(*this, true, value);
        }
        return;
    case Select::Dram0: dram[address & (kDramSize - 1)] = value; return;
    case Select::Internal: internalWrite(address, value); return;
    case Select::None:
        if (address >= kVgaIoBase && address < kDataBase)
            catchUpVga();
        if (address >= kVgaIoBase && address < kVgaMemBase) {
            maygayM2VgaIoTrace(*this, address & 0xFFFF, value);
            vga.ioWrite(address & 0xFFFF, value);
            return;
        }
        if (address >= kVgaMemBase && address < kDataBase) {
            // A byte write drives both lanes of the word.
            const uint32_t offset = (address - kVgaMemBase) & ~1u;
            maygayM2VramTrace(*this, offset, value);
            vga.memWrite(kVgaMemAperture, offset, value);
            vga.memWrite(kVgaMemAperture, offset + 1, value);
            ++vramByteWrites;
            return;
        }
        // Writes to the data ROMs are dropped and not counted as unmapped.
        if (address >= kDataBase && address < kDataEnd)
            return;
        break;
    default: break;
    }
    ++unmappedWrites;
    lastUnW = address;
    lastUnWpc = board.m68k_cpu.ppc & 0xFFFFFF;
    traceUnmapped(s, address, true, value);
}

uint8_t TMAYGAYM2::read8(uint32_t address)
{
    address = address24(address);
    return decodedRead(decode(address, board.m68k_cpu.fc, false), address);
}

uint16_t TMAYGAYM2::read16(uint32_t address)
{
    address = address24(address) & ~1u;
    const Select s = decode(address, board.m68k_cpu.fc, false);
    // Memory is stored in bus order, high byte first, so words are put together by hand whatever
    // the host's byte order.
    auto word = [](const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); };
    switch (s) {
    case Select::Cs0: return word(&rom[address & (kRomSize - 1)]);
    case Select::Cs1: return word(&sram[address & (kSramSize - 1)]);
    case Select::Dram0: return word(&dram[address & (kDramSize - 1)]);
    case Select::None:
        if (address >= kDataBase && address < kDataEnd)
            return word(&data[address - kDataBase]);
        break;
    default: break;
    }
    // All else is read as two bytes, high first, so a device on the odd address sees exactly one
    // access. A word read of the sound PIC gives 0xFF in the high byte and the status in the low.
    const uint8_t high = decodedRead(s, address);
    return static_cast<uint16_t>(high << 8 | decodedRead(s, address + 1));
}

void TMAYGAYM2::write8(uint32_t address, uint8_t value)
{
    address = address24(address);
    decodedWrite(decode(address, board.m68k_cpu.fc, true), address, value);
}

void TMAYGAYM2::write16(uint32_t address, uint16_t value)
{
    address = address24(address) & ~1u;
    const Select s = decode(address, board.m68k_cpu.fc, true);
    const auto high = static_cast<uint8_t>(value >> 8);
    const auto low = static_cast<uint8_t>(value);
    switch (s) {
    case Select::Cs1:
        sram[address & (kSramSize - 1)] = high;
        sram[(address + 1) & (kSramSize - 1)] = low;
        return;
    case Select::Dram0:
        dram[address & (kDramSize - 1)] = high;
        dram[(address + 1) & (kDramSize - 1)] = low;
        return;
    case Select::Internal: {
        const uint32_t a = internalOffset(address);
        if (a >= 0xFC0 && a < 0xFE0) {
            // Each entry takes four bytes, high word first: 0xFC6 is the low word of entry 1. The
            // decode changes after each word, so between the two writes the old half is in force
            // together with the new.
            const size_t i = (a - 0xFC0) >> 2;
            (a & 2 ? sim.csLow : sim.csHigh)[i] = value;
            rebuildDecode();
            return;
        }
        if (a >= 0xFE0 && a < 0xFE8) {
            const size_t i = (a - 0xFE0) >> 2;
            (a & 2 ? sim.drLow : sim.drHigh)[i] = value;
            rebuildDecode();
            return;
        }
        break;
    }
    case Select::None:
        if (address >= kVgaMemBase && address < kDataBase) {
            // Words must go to the VGA from here. Split into byte writes, each half would be
            // copied to both lanes and the second would overwrite the first.
            catchUpVga();
            maygayM2VramTrace(*this, address - kVgaMemBase, high);
            vga.memWrite(kVgaMemAperture, address - kVgaMemBase, high);
            vga.memWrite(kVgaMemAperture, address - kVgaMemBase + 1, low);
            return;
        }
        break;
    default: break;
    }
    decodedWrite(s, address, high);
    decodedWrite(s, address + 1, low);
}

// Reads without side effects, for the debugger: nothing is run, cleared or counted. It decodes as
// supervisor data (function code 5), whatever the processor is doing at the time.
uint8_t TMAYGAYM2::peek(uint32_t address) const
{
    address = address24(address);
    const Select s = decode(address, 5, false);
    switch (s) {
    case Select::Cs0: return rom[address & (kRomSize - 1)];
    case Select::Cs1: return sram[address & (kSramSize - 1)];
    case Select::Cs2: return (address & 1) ? iopic.pspOut : 0xFF;
    case Select::Cs3: return (address & 1) ? sndStatus : 0xFF;
    case Select::Dram0: return dram[address & (kDramSize - 1)];
    case Select::Internal: {
        const uint32_t a = internalOffset(address);
        if (a < 0x800)
            return (a & 1) ? 0xFF : 0; // reading a DUART register moves it
        if (a >= 0xFC0 && a < 0xFE0) {
            const size_t i = (a - 0xFC0) >> 2;
            return registerByte((a & 2) ? sim.csLow[i] : sim.csHigh[i], a);
        }
        if (a >= 0xFE0 && a < 0xFE8) {
            const size_t i = (a - 0xFE0) >> 2;
            return registerByte((a & 2) ? sim.drLow[i] : sim.drHigh[i], a);
        }
        switch (a) {
        case 0xFF0: return sim.padat;
        case 0xFF1: return sim.pbdat;
        case 0xFF2: return sim.paddr;
        case 0xFF3: return sim.pbddr;
        case 0xFF4: return static_cast<uint8_t>((paPins & ~sim.paddr) | (sim.paddr & sim.padat));
        case 0xFF5: return static_cast<uint8_t>((pbPins & ~sim.pbddr) | (sim.pbddr & sim.pbdat));
        case 0xFF8:
        case 0xFF9: return registerByte(interruptStatus(), a);
        case 0xFFA:
        case 0xFFB: return registerByte(sim.icr, a);
        case 0xFFC: return sim.refresh;
        case 0xFFD: return sim.busTimeout;
        case 0xFFE: return sim.system;
        case 0xFFF: return sim.timerVector;
        default: return 0xFF;
        }
    }
    case Select::None:
        // Shows video memory as a flat array, without the chip's own read modes, and only while
        // SR07's upper four bits place the aperture at this megabyte.
        if (address >= kVgaMemBase && address < kDataBase)
            return (vga.seq.data[0x07] >> 4) == kVgaMemAperture
                       ? vga.vram[(address - kVgaMemBase) & CirrusGD5429::kVramMask]
                       : 0xFF;
        if (address >= kDataBase && address < kDataEnd)
            return data[address - kDataBase];
        return 0xFF;
    default: return 0xFF;
    }
}

// ---- the microcontrollers

void TMAYGAYM2::catchUpVga()
{
    // During an instruction vgaPending covers only the instructions before it, so the chip stands
    // at the start of the current one.
    if (vgaPending == 0)
        return;
    vga.advance(static_cast<uint64_t>(vgaPending), kClock);
    vgaPending = 0;
}

void TMAYGAYM2::runIoPic()
{
    if (!picLoaded)
        return;
    // picAcc holds time in units both clocks divide exactly: step() adds 68000 cycles times the
    // PIC's clock and this takes off PIC cycles times the 68000's. Nothing is rounded, and an
    // overshoot stays as a negative balance for the next call. Cycles are added after an
    // instruction ends, so a bus access finds the PIC where the previous step left it.
    while (picAcc > 0) {
        const uint16_t from = iopic.PC;
        picAcc -= int64_t{iopic.step()} * kClock;
        if (iopic.PC == 0 && from != 0)
            maygayM2PicResetTrace(*this, from);
    }
    // Port C's pins are all high on this board: an input reads 1, an output its latch.
    const uint8_t c7 = (iopic.tris[2] & 0x80) ? 0x80 : (iopic.latch[2] & 0x80);
    pbPins = static_cast<uint8_t>((pbPins & 0x7F) | c7);
}

void TMAYGAYM2::ioPortOut(int which, uint8_t value)
{
    if (which != 0)
        return;
    const bool strobeFell = (ioPrevA & kIoStrobe) && !(value & kIoStrobe);
    // Kept even when no strobe falls, because ioPortIn takes its address from here.
    ioPrevA = value;
    // Data is taken on the strobe's falling edge, and only while all of port B is set to output.
    // The PIC must therefore put the byte on port B before it drops the strobe.
    if (!strobeFell || iopic.tris[1] != 0)
        return;
    const int address = value & 31;
    const uint8_t d = iopic.latch[1];
    ioOut[static_cast<size_t>(address)] = d;
    ++ioWrites;
    if (address == kIoMeters) {
        ++meterWrites;
        maygayM2MeterTrace(*this, d & 31);
        if (meterBank.write(d & 31))
            meter.setOutputLevel(meterBank.last);
    } else if (address == kIoColumn) {
        // Writing the column is what commits the lamps, so both lamp bytes must be latched first.
        // Column 3, for example, sets lamps 48-55 from the low byte and 56-63 from the high one.
        const int c = d & 15;
        lampCol[static_cast<size_t>(c)] = static_cast<uint16_t>(ioOut[kIoLampLow] | ioOut[kIoLampHigh] << 8);
        lamps.setBits(ioOut[kIoLampLow], 16 * c, 8);
        lamps.setBits(ioOut[kIoLampHigh], 16 * c + 8, 8);
        ++lampColumns;
    }
}

uint8_t TMAYGAYM2::ioPortIn(int port)
{
    // The board drives port B only while the strobe is low and the PIC has made the whole port an
    // input; otherwise the pins read high.
    if (port != 1 || (ioPrevA & kIoStrobe) || iopic.tris[1] != 0xFF)
        return 0xFF;
    ++ioReads;
    switch (ioPrevA & 31) {
    case 16:
    case 26: return 0;
    // Bit 6 reads 1 while any of the five meter lines is on, which lets the PIC's program see that
    // a meter is being driven.
    case 17: return (ioOut[kIoMeters] & 31) ? 0x40 : 0;
    case 18:
    // The switch row is the one chosen by the last column write, so lamps and switches are scanned
    // by the same column number.
    case 19: return matrix[ioOut[kIoColumn] & 15];
    default: return 0xFF;
    }
}

void TMAYGAYM2::runSoundPic()
{
    if (!sndLoaded)
        return;
    while (sndAcc > 0)
        sndAcc -= int64_t{sndpic.step()} * kClock;
}

void TMAYGAYM2::soundPortOut(int which, uint8_t value)
{
    if (which == 0) {
        // Data goes first, so the clock call sees the bit from the same port write.
        oki.sd = (value >> 1) & 1;
        oki.writeClock(value & 1);
        vol.lines((value >> 2) & 1, (value >> 3) & 1);
        return;
    }
    if (which != 2)
        return;
    // Both handshake lines act on edges, so sndPrevC must hold the previous value until the end. A
    // falling "taken" line clears the waiting command, and a rising status line copies port B,
    // which the PIC must have loaded beforehand.
    if ((sndPrevC & kSndTaken) && !(value & kSndTaken))
        sndReady = 0;
    if (!(sndPrevC & kSndStatus) && (value & kSndStatus)) {
        sndStatus = sndpic.latch[1];
        sndFull = 1;
        ++sndIrqs;
    }
    oki.ch = (value >> 3) & 1;
    oki.writeStrobe((value >> 2) & 1);
    sndPrevC = value;
}

uint8_t TMAYGAYM2::soundPortIn(int port)
{
    switch (port) {
    case 0: return vol.dataLow() ? 0xF7 : 0xFF;
    // The command byte is on the port only while the PIC holds its "taken" line low.
    case 1: return (sndPrevC & kSndTaken) ? 0xFF : sndIn;
    case 2: {
        // Bits 0, 1 and 4 are live and the rest are fixed. Bit 0 means both voices are idle, bit 1
        // that the selected voice's output is negative, and bit 4 that a command waits: idle with
        // a command waiting reads 0xEC + 1 + 16 = 0xFD.
        uint8_t v = 0xEC;
        if (!oki.voice[0].playing && !oki.voice[1].playing)
            v |= 1;
        if (sndReady)
            v |= 16;
        if (oki.voice[oki.ch ? 0 : 1].out < 0)
            v |= 2;
        return v;
    }
    default: return 0xFF;
    }
}

void TMAYGAYM2::soundOutput(int32_t level)
{
    // The level is usually unchanged from one instruction to the next, so the gain is worked out
    // again only after a new level or a volume write.
    if (level == sndLevel && vol.volumeWrites == sndVolWrites)
        return;
    sndLevel = level;
    sndVolWrites = vol.volumeWrites;
    const double out = level * kOutputScale * vol.gain();
    // With a gain of 1 the scale is about 119.15, so level 100 gives 11915, and levels from 276 up
    // are held at 32767.
    const auto v = static_cast<int32_t>(std::lround(std::clamp(out, -32768.0, 32767.0)));
    if (v != sndOutLevel) {
        sndOutLevel = v;
        sndOut.setLevel(cycles64, v);
    }
}

// ---- the step

void TMAYGAYM2::interrupts()
{
    // Runs after each instruction and asks again for as long as a source is active, so a request
    // that the processor's mask holds back is not lost.
    const bool timer = (sim.icr & kIcrTimer) && (duart.s.isr & kDuartCounterReady);
    if (timer && !timerIrqPrev) {
        // A new edge: the core must take level 7 again even though it is still in its handler.
        board.nmiInService = 0;
        board.raiseInterrupt(7, sim.timerVector);
    } else if (timer && (board.m68k_cpu.int_mask & 7) < 7) {
        board.raiseInterrupt(7, sim.timerVector);
    }
    timerIrqPrev = timer;
    if (sndLoaded && sndFull && (sim.icr & kIcrSound) && (sim.icr & kIcrSoundLevel1))
        board.raiseInterrupt(1, kSoundVector);
    // Level 0 in the system register turns the DUART's interrupt off. The vector is the one the
    // program wrote to the DUART.
    if ((sim.system & 7) && duart.interruptPending())
        board.raiseInterrupt(sim.system & 7u, duart.s.ivr);
}

int32_t TMAYGAYM2::step()
{
    const auto c = static_cast<int32_t>(board.execute());
    picAcc += int64_t{c} * kIoPicClock;
    runIoPic();
    if (sndLoaded) {
        sndAcc += int64_t{c} * kSoundPicClock;
        runSoundPic();
        // Runs before cycles64 moves on, so a change of level is stamped with the time at which
        // this instruction began.
        soundOutput(oki.clock(static_cast<uint64_t>(c), kClock));
    }
    Total_cycles += static_cast<uint32_t>(c);
    cycles64 += static_cast<uint64_t>(c);
    duart.tick(c);
    if (datapak.timer != 0)
        datapak.tick(c);
    meterAcc += c;
    if (meterAcc >= kMeterTick) {
        // The remainder is kept, so the meter tick does not drift. At most one tick is given per
        // step.
        meterAcc -= kMeterTick;
        if (meterBank.tick())
            meter.setOutputLevel(meterBank.last);
    }
    vgaPending += c;
    // Advancing the VGA in batches saves work. An access to the chip forces the same catch-up
    // earlier.
    if (vgaPending >= kVgaBatch)
        catchUpVga();
    if (vga.frameDone) {
        vga.frameDone = false;
        vga.render(frame, frameW, frameH);
        ++frames;
    }
    interrupts();
    return c;
}

void TMAYGAYM2::renderSound(int16_t* out, int count)
{
    fillInChunks(out, count, kRenderChunk, mixScratch,
                 [this](int32_t* buffer, int n) { sndOut.mixInto(buffer, n, cycles64); });
}

void TMAYGAYM2::stateLoaded()
{
    // The page table is derived from the select registers, so it has to be rebuilt once a saved
    // state has replaced them. Painting then brings the picture into line with the restored video
    // memory.
    rebuildDecode();
    paintFrame();
}

void TMAYGAYM2::paintFrame()
{
    vga.render(frame, frameW, frameH);
}

const uint32_t* TMAYGAYM2::picture(int& width, int& height) const
{
    width = frameW;
    height = frameH;
    // The pointer is to the driver's own buffer, which the next render overwrites.
    return frame.data();
}

// ---- reset and the driver operations

void TMAYGAYM2::hard_reset()
{
    cycles64 = 0;
    Total_cycles = 0;
    Last_cycles = 0;
    pixPrev = 0;
    frames = 0;
    timerIrqPrev = false;
    sim.csHigh.fill(0);
    sim.csLow.fill(0);
    sim.drHigh.fill(0);
    sim.drLow.fill(0);
    sim.csHigh[0] = kResetCsHigh;
    sim.csLow[0] = kResetCsLow;
    sim.padat = sim.paddr = sim.pbddr = 0;
    sim.icr = kResetIcr;
    sim.system = kResetSystem;
    sim.timerVector = kResetTimerVector;
    // The selects must be back at their reset values and the table rebuilt before board.reset() at
    // the end, because the processor fetches its stack pointer and start address through them.
    // SRAM and DRAM are left alone here; clearNvram is what wipes them.
    rebuildDecode();
    duart.reset(1);
    duart.s.clk64 = kDuartClock64;
    duart.s.baud = {kPowerOnBaud, kPowerOnBaud};
    duart.updateCharTime();
    datapak.type = 0;
    datapak.count = 0;
    datapak.buf.fill(0);
    datapak.replyPos = datapak.replyLeft = 0;
    datapak.timer = 0;
    datapak.idle = 1;
    clearMeterPulses(meterBank);
    meter.reset();
    meterAcc = 0;
    vga.reset();
    vgaPending = 0;
    iopic.reset();
    picAcc = 0;
    sndpic.reset();
    oki.reset();
    vol.reset();
    sndAcc = 0;
    sndIn = 0;
    sndStatus = 0xFF;
    sndReady = 0;
    sndPrevC = 0xFF;
    sndLevel = 0;
    sndFull = 0;
    // Set before the reset below, which is to bring the processor up as a plain 68000.
    board.resetCpuMode = mc68000::kModel68000;
    board.reset();
}

uint32_t TMAYGAYM2::getPC()
{
    return board.m68k_cpu.pc;
}

uint8_t TMAYGAYM2::peekByte(uint32_t address)
{
    return peek(address);
}

void TMAYGAYM2::pokeByte(uint32_t address, uint8_t value)
{
    // Unlike peekByte this is a real bus write: it decodes with the processor's current function
    // code, can set off device actions, and is dropped on ROM.
    write8(address, value);
}

int TMAYGAYM2::disassemble(uint32_t address, char* text, int size)
{
    std::string line;
    const uint32_t length = board.disassemble(address, line);
    // A null buffer is allowed and gives only the instruction's length; text that is too long is
    // cut and still terminated.
    if (text && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", line.c_str());
    return static_cast<int>(length);
}

void TMAYGAYM2::clearNvram()
{
    sram.fill(0);
    dram.fill(0);
}
