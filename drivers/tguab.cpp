/*
 * Emulates a 68000 video board by running one processor instruction at a time and then letting the
 * devices catch up. The processor's bus accesses arrive at the read and write methods, which
 * decode the address into ROM, RAM, the TMS34061, the palette or the byte-wide I/O. cycles64 is
 * the shared clock: it moves only after an instruction has executed, so device accesses made
 * during the instruction see the time at its start. Video position, sound timestamps and floppy
 * progress all derive from it. The constructor wires the parts together, and hard_reset brings
 * clock and devices back to a common start.
 */
#include "drivers/tguab.h"

#include "base/diagswitch.h"
#include "drivers/chunkedfill.h"
#include "drivers/romfiles.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace {

vorn::DiagSwitch guabSoundLog("TAMB_GUABSND", vorn::EnvMeaning::Set);

constexpr uint32_t kPortBase = 0x0C0000;
constexpr uint32_t kPaletteData = 0x100001;
constexpr uint32_t kPaletteAddress = 0x100003;
constexpr uint32_t kTmsBase = 0x800000;
// Exclusive end of the TMS34061 range, the same address at which the RAM at kRam1 begins.
constexpr uint32_t kTmsEnd = 0xB10000;
constexpr uint32_t kRam0 = 0x080000;
constexpr uint32_t kRam1 = 0xB10000;
constexpr uint32_t kRam2 = 0xB80000;
constexpr uint32_t kRom1 = 0x040000;
// The two values differ in bit 7 alone, which is therefore the busy flag the program sees on port
// 3.
constexpr uint8_t kSoundBusyLine = 0xFF;
constexpr uint8_t kSoundReadyLine = 0x7F;

// Decides which word writes are split into two bytes and which addresses pokeByte may change.
bool inRam(uint32_t a)
{
    return (a >= kRam0 && a < kRam0 + TGUAB::kRam0Size) || (a >= kRam1 && a < kRam1 + TGUAB::kRam1Size) ||
           (a >= kRam2 && a < kRam2 + TGUAB::kRam2Size);
}

// Video clocks of a frame: 7,864,320 a second against the 8 MHz processor clock.
uint64_t videoClock(uint64_t cycles)
{
    // 7,864,320 / 8,000,000 reduces to 3072 / 3125, so 3125 cycles give exactly 3072 clocks.
    // Callers pass the running total, not a difference, so the rounding down never accumulates.
    return cycles * 3072 / 3125;
}

} // namespace

// ---- palette

void Ef9369::writeData(uint8_t value)
{
    // Address bits 1-4 pick the entry and bit 0 the half. Address 5 is entry 2, second half: blue
    // in the low nibble and the marker in bit 4.
    const int i = (address >> 1) & 15;
    if (address & 1) {
        cc[i] = value & 15;
        m[i] = (value >> 4) & 1;
    } else {
        ca[i] = value & 15;
        cb[i] = value >> 4;
    }
    // Wraps from 31 to 0, so 32 writes in a row fill the whole palette from any starting address.
    address = static_cast<uint8_t>((address + 1) & 31);
}

// Unlike a write, a read leaves the address where it is, which lets peek use this method too.
uint8_t Ef9369::readData() const
{
    const int i = (address >> 1) & 15;
    return (address & 1) ? static_cast<uint8_t>((m[i] << 4) | cc[i])
                         : static_cast<uint8_t>((cb[i] << 4) | ca[i]);
}

uint32_t Ef9369::argb(int i) const
{
    // Multiplying by 17 repeats the nibble: 0 stays 0, 10 (0xA) becomes 170 (0xAA) and 15 becomes
    // 255. The index must be 0 to 15.
    return 0xFF000000u | uint32_t(ca[i] * 17) << 16 | uint32_t(cb[i] * 17) << 8 | uint32_t(cc[i] * 17);
}

// ---- the processor's bus

uint8_t GUAB_CPU::busReadProgram8(uint32_t address, uint32_t)
{
    // The first ROM half and the RAM at kRam2 are answered directly, with the same bytes read8
    // would give. Other addresses take the full decode, where a read can advance a device.
    address &= 0xFFFFFF;
    if (address < 0x10000)
        return wired->rom[address];
    if (address >= kRam2 && address < kRam2 + TGUAB::kRam2Size)
        return wired->ram2[address - kRam2];
    return wired->read8(address);
}

uint32_t TGUAB::read32(uint32_t address)
{
    // A separate statement fixes the order, since C++ does not say which operand of | is evaluated
    // first. The mask wraps the second word: a long at 0xFFFFFE takes its low half from address 0.
    const uint16_t low = read16((address + 2) & 0xFFFFFF);
    return uint32_t(read16(address)) << 16 | low;
}

void TGUAB::write32(uint32_t address, uint32_t value)
{
    write16(address, static_cast<uint16_t>(value >> 16));
    write16((address + 2) & 0xFFFFFF, static_cast<uint16_t>(value));
}

uint8_t GUAB_CPU::peek8(uint32_t address)
{
    return wired->peek(address & 0xFFFFFF);
}

// ---- construction and files

TGUAB::TGUAB(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList)
    : TSystem(fileStem, basePath, romList)
{
    // The bus methods reach the machine through this pointer, so it must be set before the
    // processor makes an access.
    board.wired = this;
    // Bytes that no image covers read as 0xFF.
    rom.fill(0xFF);
    ptm.reset(1720000);
    acia1.divBase = kAciaDivBase;
    acia2.divBase = kAciaDivBase;
    acia1.id = 1;
    acia2.id = 2;
    datapak.timeout = kDatapakGap;
    // The callback holds this object's address, as board.wired does, so the machine must stay
    // where it was constructed.
    datapak.replyCallback = [this](uint8_t byte) { datapakReply(byte); };
    tms.rowshift = 8;
    fdc.fmt = Wd1773::Format{};
    for (auto& p : ppi)
        p.dir.fill(0xFF);
    frame.assign(static_cast<size_t>(kWidth) * kHeight, 0xFF000000u);
}

TGUAB::~TGUAB() = default;

void TGUAB::run()
{
    while (!Terminated)
        step();
}

// Images come in pairs: even indexes fill the even addresses, odd indexes the odd ones. With
// 0x8000-byte images the first goes to 0, 2, 4 and so on, the second to 1, 3, 5, and the next pair
// starts at 0x10000. The step between pairs is twice the size of the odd-lane image.
void TGUAB::placeRomImages(const std::vector<std::vector<uint8_t>>& images)
{
    uint64_t pairBase = 0;
    for (size_t i = 0; i < images.size(); ++i) {
        const auto& image = images[i];
        const uint64_t lane = i & 1;
        for (size_t k = 0; k < image.size(); ++k) {
            const uint64_t at = pairBase + 2 * k + lane;
            // The rest of an image that runs beyond the ROM is dropped.
            if (at >= kRomSize)
                break;
            rom[at] = image[k];
        }
        if (lane == 1)
            pairBase += 2 * uint64_t{image.size()};
    }
}

std::vector<std::string> TGUAB::loadRoms(const std::vector<std::string>& files)
{
    // Only the first half of the ROM space can come from one lane file.
    std::vector<std::vector<uint8_t>> images;
    std::vector<std::string> lines = readRomFiles(files, kRomSize, "GUAB", images);
    placeRomImages(images);
    return lines;
}

void TGUAB::load_intelhex()
{
    for (const auto& l : loadRoms(ROMList ? *ROMList : std::vector<std::string>{}))
        std::fputs(l.c_str(), stderr);
}

// False has two meanings: the file was missing or too large and fdc.image is untouched, or the
// image was loaded but is not kDiskSize bytes long. The line tells them apart.
bool TGUAB::loadDisk(const std::string& path, std::string& line)
{
    char text[700];
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        std::snprintf(text, sizeof text, "  GUAB: disk %s not found\n", path.c_str());
        line = text;
        return false;
    }
    // The stream was opened at its end, so the position is the file size.
    const std::streamoff end = in.tellg();
    if (end < 0 || static_cast<uint64_t>(end) > kDiskLimit) {
        std::snprintf(text, sizeof text,
                      "  GUAB: disk %s, %lld bytes - larger than any floppy image, not loaded\n",
                      path.c_str(), static_cast<long long>(end));
        line = text;
        return false;
    }
    in.seekg(0);
    std::vector<uint8_t> image;
    std::array<char, 0x10000> chunk{};
    // The last read usually comes up short and sets the fail state, yet gcount still reports the
    // bytes delivered, so they are appended before the loop ends. The limit is tested again here
    // because the file can grow after its size was taken.
    while (in) {
        in.read(chunk.data(), chunk.size());
        const auto got = static_cast<size_t>(in.gcount());
        image.insert(image.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
        if (image.size() > kDiskLimit)
            break;
    }
    if (image.size() > kDiskLimit) {
        std::snprintf(text, sizeof text, "  GUAB: disk %s grew past %llu bytes while read, not loaded\n",
                      path.c_str(), static_cast<unsigned long long>(kDiskLimit));
        line = text;
        return false;
    }
    const bool exact = image.size() == kDiskSize;
    std::snprintf(text, sizeof text, "  GUAB: disk %s, %u bytes%s\n", path.c_str(),
                  static_cast<unsigned>(image.size()), exact ? "" : " (not the guab format's size)");
    line = text;
    fdc.image = std::move(image);
    return exact;
}

// ---- memory map

uint8_t TGUAB::unmappedRead(uint32_t address)
{
    ++unmappedReads;
    lastUnR = address;
    return 0xFF;
}

// The mask ignores bit 18 and the low 16 bits, so it matches 0x000000-0x00FFFF and
// 0x040000-0x04FFFF, the two ROM halves. Writes there are dropped without being counted.
void TGUAB::unmappedWrite(uint32_t address)
{
    // Writes into the ROM areas are the program's own business.
    if ((address & 0xFFFB0000u) == 0)
        return;
    ++unmappedWrites;
    lastUnW = address;
}

uint8_t TGUAB::fdcRead(int reg)
{
    // The controller is brought up to the present first, so the register read reflects the time of
    // the access.
    fdc.runUntil(cycles64);
    switch (reg) {
    case 0: return fdc.readStatus();
    case 1: return fdc.track;
    case 2: return fdc.sector;
    default: return fdc.readData();
    }
}

void TGUAB::fdcWrite(int reg, uint8_t value)
{
    fdc.runUntil(cycles64);
    switch (reg) {
    case 0: fdc.writeCommand(value); break;
    case 1: fdc.writeTrackRegister(value); break;
    case 2: fdc.writeSectorRegister(value); break;
    default: fdc.writeData(value); break;
    }
}

uint8_t TGUAB::portRead(uint32_t address)
{
    // Bits 5-6 select the chip and bits 1-2 its register: 0x0C0065 is port 3, register 2.
    const int port = static_cast<int>((address >> 5) & 3);
    Z20Ppi8255& p = ppi[static_cast<size_t>(port)];
    // Inputs are refreshed only on this path, just before the read. Set matrix bits read as 0,
    // except that bits 5-7 of the first byte pass unchanged. matrix[3] is spread over two inputs:
    // its bits 2-3 join bits 0-1 of the first, its bits 0-1 become bits 6-7 of the third.
    if (port == 0) {
        p.in[0] = static_cast<uint8_t>((matrix[0] | ((matrix[3] >> 2) & 3)) ^ 0x1F);
        p.in[1] = static_cast<uint8_t>(~matrix[1]);
        p.in[2] = static_cast<uint8_t>(~((matrix[3] << 6) | matrix[2]));
    } else if (port == 3) {
        p.in[0] = snBusy > 0 ? kSoundBusyLine : kSoundReadyLine;
        p.in[2] = 0xFF;
    }
    return p.read(static_cast<int>((address >> 1) & 3));
}

void TGUAB::portWrite(uint32_t address, uint8_t value)
{
    const int port = static_cast<int>((address >> 5) & 3);
    Z20Ppi8255& p = ppi[static_cast<size_t>(port)];
    p.write(static_cast<int>((address >> 1) & 3), value);
    // Two chips with three 8-bit outputs give the 48 lamps. Chip 2, output 1 starts at lamp 24 + 8
    // = 32.
    if (port == 1 || port == 2) {
        for (int i = 0; i < 3; ++i)
            if (p.changed[static_cast<size_t>(i)] || p.written[static_cast<size_t>(i)])
                lamps.setBits(p.out[static_cast<size_t>(i)], 24 * (port - 1) + 8 * i, 8);
    } else if (port == 3) {
        // The data byte is stored before the control byte is handled, because a strobe sends
        // whatever soundBuffer holds.
        if (p.written[0])
            soundBuffer = p.out[0];
        if (p.written[1])
            soundControl(p.out[1]);
        if (p.written[2])
            ++watchdogWrites;
    }
}

// The tone chip gets a byte only when bit 0 goes from 0 to 1; holding it high sends nothing more.
// The program must therefore write the data first, then raise the strobe, and lower it before the
// next byte.
void TGUAB::soundControl(uint8_t value)
{
    const bool strobe = value & 1;
    if (strobe && !soundLatch) {
        sn.write(soundBuffer);
        ++sndWrites;
        // step counts this down, and portRead reports busy while it is above zero.
        snBusy = kSoundBusy;
        const int r = sn.latched & 7;
        // Even registers below 6 hold the tone periods of channels 0 to 2, and the following
        // register holds the attenuation, where 15 is silence. A period of 254 logs 2,000,000 /
        // (254 x 32), about 246.1 Hz.
        if (guabSoundLog.on() && (r & 1) == 0 && r < 6) {
            const int ch = r / 2;
            const int period = sn.periodCopy[static_cast<size_t>(ch)];
            const int atten = sn.reg[static_cast<size_t>(r + 1)] & 15;
            if (atten != 15 && period != 0)
                std::fprintf(stderr, "[guabsnd] t=%.3f ch%d period %d atten %d -> %.1f Hz at 2 MHz\n",
                             static_cast<double>(cycles64) / kClock, ch, period, atten,
                             2000000.0 / (period * 32));
        }
    }
    soundLatch = strobe;
    // The disk runs up to now under the old side before bit 3 selects the new one.
    fdc.runUntil(cycles64);
    fdc.side = (value >> 3) & 1;
}

int TGUAB::tmsAccess(uint32_t address, bool word, bool write, uint16_t value)
{
    // Address bits 20-21 give the function, so 0x800000 is function 0 and 0xB00000 function 3.
    // Functions 0 and 2 take the column from address bits 1-8, the other two from the even offset
    // within the range.
    const int function = static_cast<int>((address >> 20) & 3);
    const uint32_t row = (address >> 8) & 0xFF;
    const uint32_t column =
        (function == 0 || function == 2) ? (address >> 1) & 0xFF : (address & ~1u) - kTmsBase;
    tms.beamLine = static_cast<int32_t>((videoClock(cycles64) / 512) & 0xFF);
    if (word) {
        if (write) {
            tms.write(column, row, function, static_cast<uint8_t>(value >> 8));
            tms.write(column | 1, row, function, static_cast<uint8_t>(value));
            return 0;
        }
        const int high = tms.read(column, row, function);
        const int low = tms.read(column | 1, row, function);
        return ((high & 0xFF) << 8) | (low & 0xFF);
    }
    // Puts back the low address bit that the column calculation removed, so odd bytes are reached.
    const uint32_t c = column | (address & 1);
    if (write) {
        tms.write(c, row, function, static_cast<uint8_t>(value));
        return 0;
    }
    return tms.read(c, row, function) & 0xFF;
}

// The result is an int so that -1 can mean "no memory here" without clashing with a stored 0xFF.
// Address 0x040010 maps to rom[0x10010].
int TGUAB::memoryByte(uint32_t a) const
{
    if (a < 0x10000)
        return rom[a];
    if (a >= kRom1 && a < kRom1 + 0x10000)
        return rom[a - kRom1 + 0x10000];
    if (a >= kRam0 && a < kRam0 + kRam0Size)
        return ram0[a - kRam0];
    if (a >= kRam1 && a < kRam1 + kRam1Size)
        return ram1[a - kRam1];
    if (a >= kRam2 && a < kRam2 + kRam2Size)
        return ram2[a - kRam2];
    return -1;
}

uint8_t TGUAB::read8(uint32_t a)
{
    if (const int v = memoryByte(a); v >= 0)
        return static_cast<uint8_t>(v);
    if (a >= kTmsBase && a < kTmsEnd)
        return static_cast<uint8_t>(tmsAccess(a, false, false, 0));
    if (a >= kPortBase && a < kPortBase + 0x100) {
        // The devices sit on odd addresses. Even ones read as 0xFF and are not counted as
        // unmapped.
        if (!(a & 1))
            return 0xFF;
        // The offset loses its low bit to become a register number: 0xC5 is timer register (5 >>
        // 1) = 2.
        const uint32_t o = a - kPortBase;
        if (o < 0x80)
            return portRead(a);
        if (o <= 0x83)
            return acia1.read(static_cast<int>((o - 0x80) >> 1));
        if (o >= 0xA1 && o <= 0xA3)
            return acia2.read(static_cast<int>((o - 0xA0) >> 1));
        if (o >= 0xC1 && o <= 0xCF)
            return ptm.read(static_cast<int>((o - 0xC0) >> 1));
        if (o >= 0xE1 && o <= 0xE7)
            return fdcRead(static_cast<int>((o - 0xE0) >> 1));
        return unmappedRead(a);
    }
    if (a == kPaletteData)
        return ef.readData();
    if (a == kPaletteAddress || a == kPaletteAddress - 1)
        return 0xFF;
    return unmappedRead(a);
}

// The TMS34061 handles a word as one access. Elsewhere it is two byte reads, so a word at 0x0C0080
// has 0xFF in its high half and the serial port's register in its low half.
uint16_t TGUAB::read16(uint32_t a)
{
    if (a >= kTmsBase && a < kTmsEnd)
        return static_cast<uint16_t>(tmsAccess(a, true, false, 0));
    return static_cast<uint16_t>(read8(a) << 8 | read8((a + 1) & 0xFFFFFF));
}

void TGUAB::write8(uint32_t a, uint8_t v)
{
    if (a >= kRam0 && a < kRam0 + kRam0Size) {
        ram0[a - kRam0] = v;
    } else if (a >= kRam1 && a < kRam1 + kRam1Size) {
        ram1[a - kRam1] = v;
    } else if (a >= kRam2 && a < kRam2 + kRam2Size) {
        ram2[a - kRam2] = v;
    } else if (a >= kTmsBase && a < kTmsEnd) {
        // An even I/O address fails this test and ends in the last branch as an unmapped write,
        // whereas an even read is not counted.
        tmsAccess(a, false, true, v);
    } else if (a >= kPortBase && a < kPortBase + 0x100 && (a & 1)) {
        const uint32_t o = a - kPortBase;
        if (o < 0x80)
            portWrite(a, v);
        else if (o <= 0x83)
            acia1.write(static_cast<int>((o - 0x80) >> 1), v);
        else if (o >= 0xA1 && o <= 0xA3)
            acia2.write(static_cast<int>((o - 0xA0) >> 1), v);
        else if (o >= 0xC1 && o <= 0xCF)
            ptm.write(static_cast<int>((o - 0xC0) >> 1), v);
        else if (o >= 0xE1 && o <= 0xE7)
            fdcWrite(static_cast<int>((o - 0xE0) >> 1), v);
        else
            unmappedWrite(a);
    } else if (a == kPaletteData) {
        ef.writeData(v);
    } else if (a == kPaletteAddress) {
        // The mask keeps the address within 0 to 31.
        ef.address = v & 31;
    } else {
        unmappedWrite(a);
    }
}

// RAM stores both bytes. Outside RAM and the TMS34061 the high byte is discarded: a word written
// to 0x100000 arrives as its low byte at 0x100001, the palette data.
void TGUAB::write16(uint32_t a, uint16_t v)
{
    if (a >= kTmsBase && a < kTmsEnd) {
        tmsAccess(a, true, true, v);
    } else if (inRam(a)) {
        write8(a, static_cast<uint8_t>(v >> 8));
        write8((a + 1) & 0xFFFFFF, static_cast<uint8_t>(v));
    } else {
        // The I/O is on the low byte lane only.
        write8((a | 1) & 0xFFFFFF, static_cast<uint8_t>(v));
    }
}

uint8_t TGUAB::peek(uint32_t a) const
{
    if (const int v = memoryByte(a); v >= 0)
        return static_cast<uint8_t>(v);
    // Video memory is read from the array itself, since tms.read could change the chip's state.
    if (a >= 0xB00000 && a < kTmsEnd)
        return tms.vram[(a - 0xB00000) & Tms34061::kVramMask];
    // Shows the inputs as the last portRead left them. Serial, timer and floppy registers are not
    // looked up and give 0xFF.
    if (a >= kPortBase && a < kPortBase + 0x80 && (a & 1))
        return ppi[(a >> 5) & 3].read(static_cast<int>((a >> 1) & 3));
    if (a == kPaletteData)
        return ef.readData();
    return 0xFF;
}

// ---- step

void TGUAB::datapakReply(uint8_t byte)
{
    // Under any other protocol the reply is dropped.
    if (protocol == 1)
        acia1.receive(byte);
}

void TGUAB::renderFrame()
{
    paintFrame();
    ++frames;
}

void TGUAB::paintFrame()
{
    frame.resize(static_cast<size_t>(kWidth) * kHeight);
    // With this bit clear the picture is plain black, whatever the video memory holds.
    if (tms.regs[Tms34061::Control1] & 0x2000) {
        // The colours are converted once for the whole picture, so a palette change made partway
        // through a frame shows on all its lines.
        std::array<uint32_t, 16> pal{};
        for (int i = 0; i < 16; ++i)
            pal[static_cast<size_t>(i)] = ef.argb(i);
        for (int y = 0; y < kHeight; ++y) {
            uint32_t* row = frame.data() + static_cast<size_t>(y) * kWidth;
            // A line is 256 bytes of two pixels each, high nibble on the left: 0x3A paints colour
            // 3, then colour 10.
            const uint8_t* src = tms.vram.data() + static_cast<size_t>(y) * 256;
            for (int x = 0; x < kWidth / 2; ++x) {
                row[2 * x] = pal[src[x] >> 4];
                row[2 * x + 1] = pal[src[x] & 15];
            }
        }
    } else {
        std::fill(frame.begin(), frame.end(), 0xFF000000u);
    }
}

// Covers the video clocks after pixPrev up to and including now. Because the start is excluded and
// the end included, neighbouring calls neither miss an instant nor count it twice.
void TGUAB::video(uint64_t)
{
    const uint64_t v = videoClock(cycles64);
    if (tms.timerArmed) {
        const uint64_t at =
            512 * uint64_t(tms.timerLine & 0xFF) + uint64_t(std::clamp(tms.timerPixel, 0, 511));
        for (uint64_t f = pixPrev / kFrameClocks; f <= v / kFrameClocks; ++f) {
            const uint64_t instant = f * kFrameClocks + at;
            if (instant > pixPrev && instant <= v)
                tms.raiseVerticalInterrupt();
        }
    }
    // Crossing a multiple of 131,072 clocks ends a frame, which happens 60 times a second. One
    // call paints at most one picture.
    if (v / kFrameClocks != pixPrev / kFrameClocks)
        renderFrame();
    pixPrev = v;
    tms.beamLine = static_cast<int32_t>((v / 512) & 0xFF);
}

// The order matters: the instruction runs first, the devices then advance by its cycles, and last
// their request lines are passed to the processor. Returns the cycles used.
int32_t TGUAB::step()
{
    const uint64_t before = cycles64;
    const int32_t c = static_cast<int32_t>(board.execute());
    Total_cycles += static_cast<uint32_t>(c);
    cycles64 += static_cast<uint64_t>(c);

    // The remainder is carried over: 5 left and 14 new cycles make 19, which is 2 timer clocks
    // with 3 kept.
    ptmAcc += c;
    if (ptmAcc >= kPtmDivide) {
        ptm.clock(ptmAcc / kPtmDivide);
        ptmAcc %= kPtmDivide;
    }
    // A byte whose transmission ends on the first port goes to the datapak. The second port is
    // timed as well, but its bytes go nowhere.
    if (!acia1.tdrEmpty && acia1.transmitTick(c))
        datapak.receiveByte(acia1.tdr, static_cast<int32_t>(cycles64));
    if (!acia2.tdrEmpty)
        acia2.transmitTick(c);
    if (datapak.timer != 0)
        datapak.tick(c);
    // This can fall below zero, which is harmless because both uses test for above zero.
    if (snBusy > 0)
        snBusy -= c;
    // The chip is clocked once per processor cycle, and each change of level is stamped with the
    // exact cycle inside the instruction.
    for (int32_t k = 0; k < c; ++k)
        if (sn.clock())
            snOut.setLevel(before + static_cast<uint64_t>(k), sn.out);
    fdc.runUntil(cycles64);
    video(before);

    // The second argument is the 68000 autovector, 24 plus the level. Requests are raised again
    // after each instruction for as long as the device holds its line.
    if (fdc.drq)
        board.raiseInterrupt(6, 30);
    if (tms.irqLine)
        board.raiseInterrupt(5, 29);
    if (acia1.irqAsserted())
        board.raiseInterrupt(4, 28);
    if (ptm.status & 0x80)
        board.raiseInterrupt(3, 27);
    return c;
}

void TGUAB::renderSound(int16_t* out, int count)
{
    // cycles64 passes the current time on the same scale as the stamps step gave to setLevel.
    fillInChunks(out, count, kRenderChunk, mixScratch,
                 [this](int32_t* buffer, int n) { snOut.mixInto(buffer, n, cycles64); });
}

// The pointer refers to the machine's own buffer, so the next painted frame overwrites what it
// shows.
const uint32_t* TGUAB::picture(int& width, int& height) const
{
    width = kWidth;
    height = kHeight;
    return frame.data();
}

// ---- reset and the driver operations

void TGUAB::hard_reset()
{
    // Only the clock and device state restart here. The three RAM areas and the palette colours
    // keep their contents.
    cycles64 = 0;
    Total_cycles = 0;
    Last_cycles = 0;
    board.resetCpuMode = mc68000::kModel68000;
    board.reset();
    for (auto& p : ppi) {
        // Replacing the whole chip clears its latches but also its direction bytes, so these are
        // set to 0xFF again as in the constructor.
        p = Z20Ppi8255{};
        p.dir.fill(0xFF);
    }
    ptm.reset(1000000);
    acia1.resetTransmitter();
    acia2.resetTransmitter();
    datapak.type = 0;
    datapak.count = 0;
    datapak.buf.fill(0);
    datapak.replyPos = datapak.replyLeft = 0;
    datapak.timer = 0;
    datapak.pace = 40;
    datapak.idle = 1;
    ef.address = 0;
    fdc.reset(0);
    sn.reset();
    sn.rate = kSnRate;
    // The sound stream's position restarts with cycles64, since level changes are stamped from
    // zero again.
    snOut.pos = 0;
    clearMeterPulses(meterBank);
    meter.reset();
    triac = latchWithChangeMask{};
    // Must return to zero together with cycles64, because video takes it as an earlier point on
    // the same clock.
    pixPrev = 0;
    soundBuffer = 0;
    soundLatch = false;
    snBusy = 0;
    ptmAcc = 0;
}

uint32_t TGUAB::getPC()
{
    return board.m68k_cpu.pc;
}

uint8_t TGUAB::peekByte(uint32_t address)
{
    return peek(address & 0xFFFFFF);
}

// Addresses outside the three RAM areas are ignored without notice, so a poke cannot alter ROM or
// trigger a device.
void TGUAB::pokeByte(uint32_t address, uint8_t value)
{
    address &= 0xFFFFFF;
    if (inRam(address))
        write8(address, value);
}

int TGUAB::disassemble(uint32_t address, char* text, int size)
{
    std::string line;
    const uint32_t length = board.disassemble(address, line);
    // Text that does not fit is cut and still terminated. A null buffer or zero size skips the
    // copy, and the instruction length is returned either way.
    if (text && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", line.c_str());
    return static_cast<int>(length);
}

// Clears all three RAM areas, so the program's working data goes as well.
void TGUAB::clearNvram()
{
    ram0.fill(0);
    ram1.fill(0);
    ram2.fill(0);
}
