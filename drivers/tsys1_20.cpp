/*
 * Drives two kinds of Z80 machine, SYS1 and PROCONN, on one shared base. makeSys1Family picks the
 * class from the system's name; configureSys1Family then wires the hooks both use and asks the
 * driver's real type for the lamp count, options, reels and debug line. The hooks hold pointers to
 * the driver, which must outlive them. For PROCONN, placeProconnSpeech lays out checked speech
 * pages and completeSound gives the driver's speech data to the chip.
 */
#include "drivers/tsys1_20.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The speech chip's own clock and the clock its processor runs at.
constexpr uint32_t kProconnSpeechHz = 640000;
constexpr uint32_t kProconnCpuHz = 3686400;
// Compared with bytes 1 to 4 of a speech page read low byte first, so a valid page holds 5A A5 69
// 55 there.
constexpr uint32_t kProconnSpeechHeader = 0x5569A55A;
// The SYS1 board's view ends with its NVRAM.
constexpr uint32_t kSys1ViewEnd = 0x87FF;

} // namespace

TSys1Family::TSys1Family(const Z80BoardMap& m, std::string_view fileStem, std::string_view basePath,
                         std::vector<std::string>* romList)
    : TLeastZ80(m, fileStem, basePath, romList)
{
}

int TSys1Family::fitReels(int most, const std::vector<Z20LayoutReel>& records,
                          const std::vector<int32_t>& reelOptions)
{
    return fitLayoutReels(reels, most, records, reelOptions);
}

TSYS1_20::TSYS1_20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList)
    : TSys1Family(kSys1Z80Map, fileStem, basePath, romList)
{
    // The board works in the driver's own mem through this pointer, so that storage must not move
    // while the board runs.
    board.mem = mem.data();
    board_type = 6;
}

void TSYS1_20::configureReels(const std::vector<Z20LayoutReel>& records,
                              const std::vector<int32_t>& reelOptions)
{
    fitReels(kReelCount, records, reelOptions);
}

// Past the end of the view it gives empty text and length 0. Otherwise it passes on 8 bytes, more
// than the 4 of the longest Z80 instruction. A negative result from peek is replaced by 0xFF,
// which disassembles as RST 38h.
int TSYS1_20::disassemble(uint32_t address, char* text, int size)
{
    if (address > kSys1ViewEnd) {
        if (text && size > 0)
            text[0] = '\0';
        return 0;
    }
    uint8_t bytes[8];
    for (uint32_t i = 0; i < 8; ++i) {
        const int v = board.peek((address + i) & 0xFFFF);
        bytes[i] = static_cast<uint8_t>(v < 0 ? 0xFF : v);
    }
    return disassembleZ80Bytes(bytes, address, text, size);
}

TPROCONN20::TPROCONN20(std::string_view fileStem, std::string_view basePath,
                       std::vector<std::string>* romList)
    : TSys1Family(kProconn20Map, fileStem, basePath, romList)
{
    board.mem = mem.data();
    board_type = 15;
}

void TPROCONN20::configureReels(const std::vector<Z20LayoutReel>& records,
                                const std::vector<int32_t>& reelOptions)
{
    fitReels(kReelCount, records, reelOptions);
}

void TPROCONN20::hard_reset()
{
    TSys1Family::hard_reset();
    upd.restart();
}

// Takes its own copy, so the caller's vector may go afterwards. A null pointer or a length other
// than kCharRom counts as no ROM: the copy is zeroed and the LCD gets a null pointer instead of a
// blank font.
void TPROCONN20::setCharacterRom(const std::vector<uint8_t>* rom)
{
    charRomLoaded = rom && rom->size() == kCharRom;
    if (charRomLoaded)
        std::copy(rom->begin(), rom->end(), charRom.begin());
    else
        charRom.fill(0);
    lcd.cgRom = charRomLoaded ? charRom.data() : nullptr;
}

// Call it again whenever speech changes, since its pointer and length are handed over here. Empty
// speech is passed as null with length 0.
void TPROCONN20::completeSound()
{
    upd.chipHz_ = kProconnSpeechHz;
    upd.cpuHz_ = kProconnCpuHz;
    upd.installRom(speech.empty() ? nullptr : speech.data(), speech.size());
    upd.restart();
}

bool proconnSpeechPageValid(const std::vector<uint8_t>& image, uint64_t at)
{
    // Testing at against the size first keeps the unsigned subtraction from wrapping. Five bytes
    // are needed: one that is not looked at and four of header.
    if (at > image.size() || image.size() - at < 5)
        return false;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t{image[at + 1 + static_cast<uint64_t>(i)]} << (8 * i);
    return v == kProconnSpeechHeader;
}

// Copies pages to slots 0, step, 2 x step and so on, and stops at the first one without a valid
// header, so pages after it are not placed. step is 4 for exactly two pages from two files unless
// tag84 is 2; page 1 then lands in slot 4. Returns the pages copied, 0 for an empty image.
int placeProconnSpeech(const std::vector<uint8_t>& image, int fileCount, int tag84, std::vector<uint8_t>& rom,
                       int& step)
{
    const uint64_t page = TPROCONN20::kSpeechPage;
    // Rounded up so that a partial last page counts: two and a half pages give 3.
    const uint64_t pages = (image.size() + page - 1) / page;
    step = tag84 != 2 && pages == 2 && fileCount == 2 ? 4 : 1;
    int copied = 0;
    uint64_t slot = 0;
    for (uint64_t k = 0; k < pages; ++k) {
        const uint64_t from = k * page;
        if (!proconnSpeechPageValid(image, from))
            break;
        const uint64_t length = std::min<uint64_t>(page, image.size() - from);
        const uint64_t to = slot * page;
        // Grows rom just as far as this page needs. With step 4 and an empty rom, the second page
        // leaves slots 1 to 3 filled with 0xFF.
        if (rom.size() < to + length)
            rom.resize(static_cast<size_t>(to + length), 0xFF);
        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(from), static_cast<std::ptrdiff_t>(length),
                    rom.begin() + static_cast<std::ptrdiff_t>(to));
        ++copied;
        slot += static_cast<uint64_t>(step);
    }
    return copied;
}

std::string sys1StatusLine(const TSYS1_20& d)
{
    const SYS1Z80& b = d.board;
    const Z80_Regs& r = b.regs;
    const auto& p = d.reels.r;
    // irq, nmi, io, strobe, steps and dp are constant zeros, so a 0 there says nothing about the
    // machine. unmapped adds reads and writes together.
    return wholeLine(
        "t=%.2fs PC=%04X SP=%04X IFF=%u IM=%u | irq=%u nmi=%u io=%u | strobe=%d reels %d %d %d %d "
        "optos=%02X steps=%u | meters=%02X triac=%04X | dp=%u romw=%u unmapped=%u | type %d "
        "stepper %d",
        d.seconds(), r.PC & 0xFFFF, r.SP & 0xFFFF, r.IFF1, r.IM, 0u, 0u, 0u, 0, p[0].pos, p[1].pos, p[2].pos,
        p[3].pos, d.reels.optos & 0xFFu, 0u, unsigned{d.meters}, unsigned{d.triac}, 0u, b.romWrites,
        b.unmappedReads + b.unmappedWrites, d.Sys1ReelType, d.SYS1Stepper);
}

std::string proconnStatusLine(const TPROCONN20& d, std::optional<uint32_t> peek)
{
    const SYS1Z80& b = d.board;
    const Z80_Regs& r = b.regs;
    const auto& p = d.reels.r;
    // The interrupt, CTC, strobe, term, hi, neg and PIO fields are constant zeros; the reel,
    // sound, output and unmapped fields are live.
    std::string line = wholeLine(
        "t=%.2fs PC=%04X SP=%04X IFF=%u IM=%u | irq=%u ctc %02X/%02X/%02X/%02X vec=%02X | strobe=%d reels %d "
        "%d %d %d %d optos=%02X | snd starts=%u stops=%u busy=%d | meters=%02X triac=%04X | term=%u | hi "
        "reads=%u writes=%u unmapped r/w=%u/%u neg=%u | pio modes %d%d %d%d %d%d %d%d %d%d dir3A %02X",
        d.seconds(), r.PC & 0xFFFF, r.SP & 0xFFFF, r.IFF1, r.IM, 0u, 0, 0, 0, 0, 0, 0, p[0].pos, p[1].pos,
        p[2].pos, p[3].pos, p[4].pos, d.reels.optos & 0xFFu, d.speechStarts, d.speechStops,
        d.upd.busy() ? 1 : 0, unsigned{d.meters}, unsigned{d.triac}, 0u, 0u, 0u, b.unmappedReads,
        b.unmappedWrites, 0u, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    if (d.lcdFitted) {
        const Z20GraphicLcd& l = d.lcd;
        line += wholeLine(" | lcd data %u cmd %u ign %u disp %X mode %X gfx %04X/%u text %04X/%u", d.lcdData,
                          d.lcdCommands, d.lcdIgnored, unsigned{l.displayFlags}, unsigned{l.mode},
                          unsigned{l.graphicHome}, unsigned{l.graphicWidth}, unsigned{l.textHome},
                          unsigned{l.areaWidth});
    }
    if (peek) {
        // The offset wraps within 2 KiB of NVRAM: a peek of 0x7FE shows bytes 7FE and 7FF, then
        // 000 to 005.
        const uint32_t at = *peek & 0x7FF;
        const uint8_t* n = d.mem.data() + kProconn20Map.nvram.base;
        auto byte = [n, at](uint32_t i) { return unsigned{n[(at + i) & 0x7FF]}; };
        line += wholeLine(" | ram %03X: %02X %02X %02X %02X %02X %02X %02X %02X", at, byte(0), byte(1),
                          byte(2), byte(3), byte(4), byte(5), byte(6), byte(7));
    }
    return line;
}

// The match is exact, and an unknown name gives a null pointer that the caller has to test for.
std::unique_ptr<TSys1Family> makeSys1Family(std::string_view system, std::string_view fileStem,
                                            std::string_view basePath, std::vector<std::string>* romList)
{
    if (system == "ACE1" || system == "SYS1")
        return std::make_unique<TSYS1_20>(fileStem, basePath, romList);
    if (system == "PROCONN")
        return std::make_unique<TPROCONN20>(fileStem, basePath, romList);
    return nullptr;
}

BoardWiring configureSys1Family(TSys1Family& driver, const Sys1Options& o)
{
    BoardWiring w;
    TSys1Family* d = &driver;
    w.run.clockRate = driver.map->clock;
    w.run.step = [d] { d->step(); };
    w.messages.push_back(
        std::string("the ") + driver.map->system +
        " board runs its processor and memory only; its I/O is not emulated in this version");
    w.displays.lamps = &driver.lamps;
    w.displays.ledBlock = driver.legacyDisplay.data();
    w.displays.alphaChars = driver.alphaDisplay.data();
    w.displays.alphaBrightness = [d] { return d->alphaBrightness; };
    w.outputs.bytes = driver.outputBits.data();
    w.outputs.triacPort = &driver.triac;
    w.outputs.aux1 = [d] { return uint32_t{d->auxWord}; };
    w.persistence.nvram = driver.nvram();
    w.persistence.nvramLength = driver.nvramSize();
    w.persistence.ramFileTail = true;
    w.sound.fill = [d](int16_t* out, int count) { d->sound.mix(out, count, d->cycles64); };
    w.status.line = [d] { return formatZ80Registers(d->board); };
    driver.soundManager = o.soundManager;

    // The common hooks are in place by now; a driver of neither class would get no lamp count or
    // debug line here.
    if (auto* s = dynamic_cast<TSYS1_20*>(&driver)) {
        w.displays.lampCount = TSYS1_20::kLampCount;
        s->Sys1ReelType = o.tag55;
        s->SYS1Stepper = o.tag131;
        if (!o.reels.empty())
            s->configureReels(o.reels, o.reelOptions);
        w.status.debug = [s] { return sys1StatusLine(*s); };
    } else if (auto* p = dynamic_cast<TPROCONN20*>(&driver)) {
        w.displays.lampCount = TPROCONN20::kLampCount;
        p->ProconnType = o.tag75;
        p->ProconnDisplay = o.tag114;
        p->protocol = o.protocol;
        if (!o.reels.empty())
            p->configureReels(o.reels, o.reelOptions);
        // The program's 64 KiB fill the whole space: a fresh start must not find ROM bytes in
        // the NVRAM window they share.
        w.persistence.clearNvramOnFreshStart = true;
        // Copied out of o because the hook runs later, when the options may be gone.
        const std::optional<uint32_t> peek = o.peek;
        w.status.debug = [p, peek] { return proconnStatusLine(*p, peek); };
    }
    return w;
}
