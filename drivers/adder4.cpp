/*
 * Runs a 68340 over chip-selected ROM, RAM, registers, video RAM and a one-byte latch, and makes a
 * 640 by 480 picture from them. The bus callbacks reduce to readByte and writeByte, which pick the
 * device by chip select. step advances the frame position, and entry into blanking captures the
 * picture that renderFrame later colours. linkWrite fills the latch the program reads, and
 * linkStatus returns two port A pins the other way. loadVideoRoms has to come before the first
 * step, since an empty ROM reads as 0xFF.
 */
#include "drivers/adder4.h"

#include "base/buswatch.h"
#include "base/debuggate.h"
#include "base/diagswitch.h"

#include <algorithm>
#include <fstream>
#include <iterator>

Adder4::Adder4()
{
    sim40.syncrClock = true;
    sim40.cpu_hz = kClock;
}

Adder4::~Adder4()
{
    if (linkLog)
        std::fclose(linkLog);
}

bool Adder4::loadVideoRoms(const std::vector<std::string>& files, std::string* error)
{
    std::vector<std::vector<uint8_t>> parts;
    for (const std::string& f : files) {
        std::ifstream in(f, std::ios::binary | std::ios::ate);
        if (!in) {
            if (error)
                *error = "cannot open VIDROM file " + f;
            return false;
        }
        // The size is checked before anything is read: an image past 4 MB fails unread.
        const std::streamoff size = in.tellg();
        if (size < 0 || static_cast<uint64_t>(size) > kMaxRom) {
            if (error)
                *error = "VIDROM file " + f + " is larger than 4 MB";
            return false;
        }
        in.seekg(0);
        parts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<uint8_t> image;
    if (parts.size() == 1) {
        image = std::move(parts[0]);
    } else {
        // Three files A, B and C of 4 bytes give 16 bytes: A and B interleaved in the first 8,
        // then C on the odd bytes of the next 8, whose even bytes stay 0xFF.
        for (size_t i = 0; i < parts.size(); i += 2) {
            const std::vector<uint8_t>& odd = parts[i];
            const std::vector<uint8_t>* even = i + 1 < parts.size() ? &parts[i + 1] : nullptr;
            const size_t longer = std::max(odd.size(), even ? even->size() : size_t{0});
            const size_t at = image.size();
            if (at + 2 * longer > kMaxRom) {
                if (error)
                    *error = "the VIDROM image is larger than 4 MB";
                return false;
            }
            image.resize(at + 2 * longer, 0xFF);
            for (size_t k = 0; k < odd.size(); ++k)
                image[at + 2 * k + 1] = odd[k];
            for (size_t k = 0; even && k < even->size(); ++k)
                image[at + 2 * k] = (*even)[k];
        }
    }
    // A power-of-two size lets readByte wrap addresses with a mask: a 3 MB image grows to 4 MB
    // with mask 0x3FFFFF, the added part reading 0xFF. An empty file list ends as one 0xFF byte
    // with mask 0.
    size_t size = 1;
    while (size < image.size())
        size <<= 1;
    if (size > kMaxRom) {
        if (error)
            *error = "the VIDROM image is larger than 4 MB";
        return false;
    }
    image.resize(size, 0xFF);
    // The members change only after the checks have passed, so a failed load leaves the earlier
    // ROM and mask in place.
    rom = std::move(image);
    romMask = static_cast<uint32_t>(size - 1);
    return true;
}

void Adder4::reset()
{
    sim40.reset();
    std::fill(ram.begin(), ram.end(), uint8_t{0});
    crtc.fill(0);
    dacIndex = 0;
    dacPhase = 0;
    dacMask = 0xFF;
    latch = 0;
    dot = 0;
    vblank = 0;
    mc68340::reset();
}

uint32_t Adder4::step()
{
    if (dbgGate && !dbgGate->beforeStep(kDebugSlot))
        return 1;
    const uint32_t n = mc68340::execute();
    // The remainder carries into the next frame: 419,990 plus 14 cycles becomes 4. Comparing blank
    // with the old vblank captures once on entry, not on each step inside blanking.
    dot = (dot + n) % kFrameCycles;
    const uint8_t blank = dot >= kBlankStart ? 1 : 0;
    if (blank && !vblank) {
        vblank = 1;
        captureFrame();
        ++frameSeq;
    }
    vblank = blank;
    if (dbgGate)
        dbgGate->afterStep(kDebugSlot, n);
    return n;
}

uint8_t Adder4::portAPins() const
{
    // A pin reads 0 only when it is an output whose data bit is 0; inputs read 1. Direction 0x30
    // with data 0x10 gives 0xDF, which linkStatus turns into 0xFD.
    const uint8_t ddr = sim40.sim40[sim40_module::kDdrAIndex];
    const uint8_t data = sim40.sim40[sim40_module::kPortAIndex];
    return static_cast<uint8_t>(~(ddr & ~data));
}

uint8_t Adder4::linkStatus() const
{
    return static_cast<uint8_t>(((portAPins() >> 4) & 3) | 0xFC);
}

void Adder4::logLink(uint8_t byte)
{
    // The environment is looked up at the first byte only, so a failed open is not retried.
    if (!linkLogChecked) {
        linkLogChecked = true;
        if (const auto path = vorn::environmentText("VORN_AD4_LINKLOG"); path && !path->empty())
            linkLog = std::fopen(path->c_str(), "ab");
    }
    if (!linkLog)
        return;
    const uint8_t c = byte & 0x7F;
    if (c == 0x0A || (c >= 0x20 && c <= 0x7E)) {
        std::fputc(c, linkLog);
        if (c == 0x0A)
            std::fflush(linkLog);
    } else {
        std::fprintf(linkLog, "<%02X>", c);
    }
}

void Adder4::linkWrite(uint8_t byte)
{
    ++sc4Writes;
    latch = byte;
    logLink(byte);
}

uint32_t Adder4::base(uint32_t cs) const
{
    switch (cs) {
    case 2: return sim40.cs1baaddr;
    case 3: return sim40.cs2baaddr;
    case 4: return sim40.cs3baaddr;
    default: return sim40.cs0baaddr;
    }
}

uint8_t Adder4::readByte(uint32_t a, uint32_t cs, bool peek)
{
    // The subtraction is unsigned, so an address below the base wraps to a huge offset and fails
    // the range tests.
    const uint32_t o = a - base(cs);
    switch (cs) {
    case 1: return rom.empty() ? 0xFF : rom[a & romMask];
    case 2: return o < kRamSize ? ram[o] : 0xFF;
    case 3:
        // Register 10 returns the blanking flag in bit 7 instead of the byte last written to it.
        if (o < 64)
            return o == 10 ? (vblank ? 0x80 : 0) : crtc[o];
        if (o >= 0x200000 && o < 0x400000)
            return vram[o - 0x200000];
        break;
    case 4:
        if (!peek)
            ++latchReads;
        return latch;
    default: break;
    }
    if (!peek)
        ++unmapped;
    return 0xFF;
}

void Adder4::writeByte(uint32_t a, uint8_t v, uint32_t cs)
{
    const uint32_t o = a - base(cs);
    switch (cs) {
    case 1: return;
    case 2:
        if (o < kRamSize)
            ram[o] = v;
        return;
    case 3:
        if (o < 64) {
            crtc[o] = v;
            if (o == 40) {
                dacMask = v;
            } else if (o == 44) {
                dacIndex = v;
                dacPhase = 0;
            } else if (o == 46) {
                // Three writes fill one colour, then the 8-bit index moves on, wrapping from 255
                // to 0. The highest slot is 255 * 3 + 2 = 767, the last of pal.
                pal[dacIndex * 3u + dacPhase] = v;
                if (++dacPhase == 3) {
                    dacPhase = 0;
                    ++dacIndex;
                }
            }
            return;
        }
        if (o >= 0x200000 && o < 0x400000) {
            // A 0xFF byte is see-through unless port A pin 0 is an output driven low.
            if (v == 0xFF && (portAPins() & 1)) {
                ++transparentSkips;
                return;
            }
            vram[o - 0x200000] = v;
            return;
        }
        ++unmapped;
        return;
    case 4: return;
    default: ++unmapped; return;
    }
}

void Adder4::captureFrame()
{
    for (size_t i = 0; i < 256; ++i) {
        const uint32_t r = pal[3 * i] & 0x3Fu, g = pal[3 * i + 1] & 0x3Fu, b = pal[3 * i + 2] & 0x3Fu;
        // Six-bit levels stretch to eight bits: 63 becomes 255 and 32 becomes 129.
        shownColour[i] = (r * 255 / 63) << 16 | (g * 255 / 63) << 8 | (b * 255 / 63);
    }
    const uint32_t split = static_cast<uint32_t>((crtc[15] & 3) << 8 | crtc[14]);
    const uint32_t startA = (static_cast<uint32_t>(crtc[18] & 15) << 16 | crtc[17] << 8 | crtc[16]) * 2;
    const uint32_t startB = (static_cast<uint32_t>(crtc[21] & 15) << 16 | crtc[20] << 8 | crtc[19]) * 2;
    uint32_t stride = static_cast<uint32_t>(crtc[23] << 8 | crtc[22]) * 2;
    if (stride == 0)
        stride = 640;
    // This is how many source bytes span the row: register 4 at 79 gives 640, one per pixel; at 39
    // it gives 320, so each byte covers two pixels.
    const uint32_t stepX = std::min<uint32_t>((crtc[4] + 1u) * 8u, 640u);
    const int doubling = crtc[25] & 1;
    for (uint32_t y = 0; y < kHeight; ++y) {
        const uint32_t s = y >> doubling;
        // The split counts source lines, after doubling: with doubling on and a split of 100, rows
        // 0 to 199 follow startA and row 200 begins at startB.
        const uint32_t line = s < split ? s * stride + startA : (s - split) * stride + startB;
        uint8_t* out = &shown[y * kWidth];
        for (uint32_t x = 0; x < kWidth; ++x)
            out[x] = static_cast<uint8_t>(vram[(line + x * stepX / 640) & 0x1FFFFF] & dacMask);
    }
}

const std::vector<uint32_t>& Adder4::renderFrame()
{
    // Only captured data is read, so repeated calls between captures give the same picture; each
    // call overwrites the returned buffer.
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = shownColour[shown[i]];
    return frame;
}

uint8_t Adder4::busReadProgram8(uint32_t a, uint32_t cs)
{
    return readByte(a, cs);
}

uint16_t Adder4::busReadProgram16(uint32_t a, uint32_t cs)
{
    // The high byte sits at the lower address, and both bytes use the same chip select.
    return static_cast<uint16_t>(readByte(a, cs) << 8 | readByte(a + 1, cs));
}

uint32_t Adder4::busReadProgram32(uint32_t a, uint32_t cs)
{
    return static_cast<uint32_t>(busReadProgram16(a, cs)) << 16 | busReadProgram16(a + 2, cs);
}

uint16_t Adder4::busReadOpcode16(uint32_t a, uint32_t cs)
{
    return busReadProgram16(a, cs);
}

uint8_t Adder4::busReadData8(uint32_t a, uint32_t cs)
{
    const uint8_t v = readByte(a, cs);
    vorn::busWatchRead(kDebugSlot, 1, a, v, m68k_cpu.ppc);
    return v;
}

uint16_t Adder4::busReadData16(uint32_t a, uint32_t cs)
{
    const uint16_t v = busReadProgram16(a, cs);
    vorn::busWatchRead(kDebugSlot, 2, a, v, m68k_cpu.ppc);
    return v;
}

uint32_t Adder4::busReadData32(uint32_t a, uint32_t cs)
{
    const uint32_t v = busReadProgram32(a, cs);
    vorn::busWatchRead(kDebugSlot, 4, a, v, m68k_cpu.ppc);
    return v;
}

void Adder4::busWrite8(uint32_t a, uint8_t v, uint32_t cs)
{
    // The watch is told before the store, so it also sees writes that writeByte drops.
    vorn::busWatchWrite(kDebugSlot, 1, a, v, m68k_cpu.ppc);
    writeByte(a, v, cs);
}

void Adder4::busWrite16(uint32_t a, uint16_t v, uint32_t cs)
{
    vorn::busWatchWrite(kDebugSlot, 2, a, v, m68k_cpu.ppc);
    writeByte(a, static_cast<uint8_t>(v >> 8), cs);
    writeByte(a + 1, static_cast<uint8_t>(v), cs);
}

void Adder4::busWrite32(uint32_t a, uint32_t v, uint32_t cs)
{
    vorn::busWatchWrite(kDebugSlot, 4, a, v, m68k_cpu.ppc);
    for (uint32_t i = 0; i < 4; ++i)
        writeByte(a + i, static_cast<uint8_t>(v >> (24 - 8 * i)), cs);
}

uint8_t Adder4::peek8(uint32_t address)
{
    // The peek flag keeps latchReads and unmapped from counting this read.
    return readByte(address, chipSelect(address, 5), true);
}
