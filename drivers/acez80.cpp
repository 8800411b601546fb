/*
 * Builds the three Z80 board drivers and connects them to the host. `makeAceZ80` picks the class
 * from the system name, its constructor points the board at the driver's own memory, and
 * `configureAceZ80` then fills a `BoardWiring` with pointers and closures through which the host
 * steps the processor and reads lamps, outputs, reels and sound. Those refer straight into the
 * driver, so it must stay alive and in place while the wiring is used.
 */
#include "drivers/acez80.h"

#include "drivers/romcrc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kAceBlack = 0xFF000000u;
constexpr uint32_t kVideoRomSize = 0x2000;

} // namespace

TACEVIDEO20::TACEVIDEO20(std::string_view fileStem, std::string_view basePath,
                         std::vector<std::string>* romList, std::vector<std::string>* videoRomList)
    : TLeastZ80(kAceVideoMap, fileStem, basePath, romList),
      frame(static_cast<size_t>(kFrameWidth) * kFrameHeight, kAceBlack), vidList(videoRomList)
{
    // The board works on this object's own arrays. The six registers at 0x6000 are backed by `nib`
    // instead of `mem`, which is why `pokeSpace` treats them apart.
    board.mem = mem.data();
    board.mapRegisters(0x6000, nib.data(), 6);
    board_type = 31;
}

bool TACEVIDEO20::loadVideoRomImages(const std::vector<std::vector<uint8_t>>& images)
{
    // An empty error text means success, so the result and `romError` cannot disagree.
    romError = placeRomImages(images, vidrom.data(), kVideoRomSize, "VIDROM",
                              "the ACEVIDEO board's video memory", videoRomBytes);
    return romError.empty();
}

void TACEVIDEO20::load_intelhex()
{
    TLeastZ80::load_intelhex();
    // A null list counts as an empty one. A failed video load is printed and kept in `romError`,
    // but does not stop the caller.
    const std::vector<std::string> files = vidList ? *vidList : std::vector<std::string>{};
    if (!loadVideoRomImages(readRomImages(files, uint64_t{kVideoRomSize} + 1)))
        std::fprintf(stderr, "  ACEVIDEO: %s\n", romError.c_str());
}

// Space 2 is the battery-backed memory counted from 0, so address 0x10 reads `mem[0x2010]`. Spaces
// 0 and 1 both show the processor's view. The result is -1 for an unknown space or an address
// beyond the end of space 2 or 9, which no byte value can be mistaken for.
int TACEVIDEO20::peekSpace(uint32_t address, int space) const
{
    if (space == 2)
        return address < 0x100 ? mem[0x2000 + address] : -1;
    if (space == 9)
        return address < kVideoRomSize ? vidrom[address] : -1;
    return space == 0 || space == 1 ? board.peek(address) : -1;
}

// Uses the same spaces as `peekSpace`; writes outside them are dropped.
void TACEVIDEO20::pokeSpace(uint32_t address, uint8_t value, int space)
{
    if (space == 2) {
        if (address < 0x100)
            mem[0x2000 + address] = value;
    } else if (space == 9) {
        if (address < kVideoRomSize)
            vidrom[address] = value;
    } else if (space == 0 || space == 1) {
        // The registers hold four bits each, so writing 0xAB to 0x6003 leaves 0x0B in `nib[3]`.
        if (address >= 0x6000 && address <= 0x6005)
            nib[address & 7] = value & 0x0F;
        else
            pokeByte(address, value);
    }
}

// Playback goes on across calls through `samplesTaken`. With samples 5 and 9, a first call for
// four gives 5, 9, 9, 9; holding the last value avoids a jump to zero when the vector runs out. A
// null buffer uses up no samples.
void TACEVIDEO20::fillSamples(int16_t* out, int count)
{
    if (!out)
        return;
    for (int i = 0; i < count; ++i) {
        if (samplesTaken < samples.size())
            lastSample = samples[samplesTaken++];
        out[i] = lastSample;
    }
}

void TFirstGenZ80::initPods()
{
    lampArray.fill(0);
    legacyDisplay.fill(0);
    outputBits.fill(0);
    auxPort = 0;
    // Only the position is cleared, so the steps and opto window set by `configureReel` survive a
    // reset.
    for (ReelEntry& r : reels)
        r.position = 0;
    // The alpha display exists only in the Proconn class, so the base has to ask for that type
    // before clearing it.
    if (auto* p = dynamic_cast<TProconn*>(this))
        p->alphaDisplay.fill(0);
}

void TFirstGenZ80::hard_reset()
{
    initPods();
    TLeastZ80::hard_reset();
}

int TFirstGenZ80::reelPosition(int reel) const
{
    // The negative test comes first because the cast would turn -1 into a huge index.
    if (reel < 0 || static_cast<size_t>(reel) >= reels.size())
        return 0;
    return reels[static_cast<size_t>(reel)].position;
}

TACE1::TACE1(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList)
    : TFirstGenZ80(kAce1Map, fileStem, basePath, romList)
{
    board.mem = mem.data();
    board_type = 6;
}

// Sets up the table entry but leaves `position` alone, so a reel can be reconfigured without
// moving it.
void TACE1::configureReel(int reel, int steps, int second, int flag, int optoType)
{
    if (reel < 0 || static_cast<size_t>(reel) >= reels.size())
        return;
    ReelEntry& r = reels[static_cast<size_t>(reel)];
    r.steps = steps > 0 ? steps : 96;
    r.second = second;
    r.flag = static_cast<uint8_t>(flag);
    r.optoType = optoType;
    r.fixed = 0;
    r.configured = true;
    // The type selects the inclusive range of opto positions: type 2 gives 1 to 4, and any type
    // other than 1, 2 or 3 gives 6 to 8.
    switch (optoType) {
    case 1: r.optoFrom = 4, r.optoTo = 6; break;
    case 2: r.optoFrom = 1, r.optoTo = 4; break;
    case 3: r.optoFrom = 0, r.optoTo = 4; break;
    default: r.optoFrom = 6, r.optoTo = 8; break;
    }
}

TProconn::TProconn(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList)
    : TFirstGenZ80(kProconnMap, fileStem, basePath, romList)
{
    board.mem = mem.data();
    board_type = 15;
}

std::string formatAceVideoRegisters(const z80cpu& cpu)
{
    const Z80_Regs& r = cpu.regs;
    char line[48];
    // The masks hold each field to its width, so the text is always 25 characters and fits the
    // buffer. An AF of 0x12AB starts the line with "12 ab".
    std::snprintf(line, sizeof line, "%02x %02x %04x %04x %04X %04X", (r.AF >> 8) & 0xFF, r.AF & 0xFF,
                  r.BC & 0xFFFF, r.DE & 0xFFFF, r.HL & 0xFFFF, r.SP & 0xFFFF);
    return line;
}

std::string aceVideoStatusLine(const TACEVIDEO20& d)
{
    const SYS1Z80& b = d.board;
    const Z80_Regs& r = b.regs;
    const auto& n = d.nib;
    // `frameSerial` starts at 1, so one is taken off to show a frame count from 0. The five
    // "counted" figures are constant zeros.
    std::string line =
        wholeLine("t=%.2fs PC=%04X SP=%04X IFF=%u IM=%u | irq req=%u taken=%u outs=%u | col=%d vbl=%d "
                  "frames=%u | tone period=%d chg=%u | meters=%03X counted %u %u %u %u %u | triac=%02X | nib "
                  "%X%X%X%X%X%X%X%X | unmapped r/w=%u/%u | reload other=%u | colours",
                  d.seconds(), r.PC & 0xFFFF, r.SP & 0xFFFF, r.IFF1, r.IM, d.irqRequests, d.irqTaken, d.outs,
                  d.column, d.vbl, d.frameSerial - 1, d.tonePeriod, d.toneChanges, unsigned{d.meterBits}, 0u,
                  0u, 0u, 0u, 0u, unsigned{d.triac}, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7],
                  b.unmappedReads, b.unmappedWrites, d.reloadOther);
    // The list grows with the colours drawn and is never cut.
    for (size_t v = 0; v < d.colourUse.size(); ++v) {
        if (d.colourUse[v] == 0)
            continue;
        // The longest item is a space, two hex digits, a colon and ten decimal digits, 14
        // characters in all, so 24 bytes are enough.
        char item[24];
        std::snprintf(item, sizeof item, " %X:%u", static_cast<unsigned>(v), d.colourUse[v]);
        line += item;
    }
    return line;
}

// Names are compared exactly, including case: "proconn" gives null. The caller must test for that
// before passing the driver to `configureAceZ80`.
std::unique_ptr<TLeastZ80> makeAceZ80(std::string_view system, std::string_view fileStem,
                                      std::string_view basePath, std::vector<std::string>* romList,
                                      std::vector<std::string>* videoRomList)
{
    if (system == "ACEVIDEO")
        return std::make_unique<TACEVIDEO20>(fileStem, basePath, romList, videoRomList);
    if (system == "ACE1" || system == "SYS1")
        return std::make_unique<TACE1>(fileStem, basePath, romList);
    if (system == "Proconn" || system == "ProConn" || system == "PROCONN")
        return std::make_unique<TProconn>(fileStem, basePath, romList);
    return nullptr;
}

BoardWiring configureAceZ80(TLeastZ80& driver, const AceZ80Options& o)
{
    BoardWiring w;
    w.run.clockRate = driver.map->clock;
    w.messages.push_back(
        std::string("the ") + driver.map->system +
        " board runs its processor and memory only; its I/O is not emulated in this version");
    // A driver without battery-backed memory returns null here, and the persistence fields keep
    // their defaults.
    if (uint8_t* n = driver.nvram()) {
        w.persistence.nvram = n;
        w.persistence.nvramLength = driver.nvramSize();
    }
    TLeastZ80* stepper = &driver;
    w.run.step = [stepper] { stepper->step(); };

    // The video board is wired completely here and returns early. It has no reels, so each
    // position reads 0, and `run.reset` is left unset.
    if (auto* v = dynamic_cast<TACEVIDEO20*>(&driver)) {
        w.displays.lamps = &v->lamps;
        w.displays.lampCount = TACEVIDEO20::kLampCount;
        w.outputs.bytes = v->outputBits.data();
        w.outputs.aux1 = [v] { return uint32_t{v->auxWord}; };
        w.reels.position = [](int) { return 0; };
        w.sound.fill = [v](int16_t* out, int count) { v->fillSamples(out, count); };
        w.status.line = [v] { return formatAceVideoRegisters(v->board); };
        w.status.debug = [v] { return aceVideoStatusLine(*v); };
        v->sampleRate = o.outputRate;
        v->soundManager = o.soundManager;
        return w;
    }
    // A driver of any other class keeps just the common wiring: clock rate, message, battery
    // memory and step.
    auto* f = dynamic_cast<TFirstGenZ80*>(&driver);
    if (!f)
        return w;
    // The host reads their lamps and displays from the classic records they keep.
    w.displays.ledBlock = f->legacyDisplay.data();
    w.outputs.bytes = f->outputBits.data();
    w.outputs.aux1 = [f] { return uint32_t{f->auxPort}; };
    w.reels.position = [f](int reel) { return f->reelPosition(reel); };
    // Clears the device records only; unlike `hard_reset`, it does not go on to the base class
    // reset.
    w.run.reset = [f] { f->initPods(); };
    if (auto* a = dynamic_cast<TACE1*>(f)) {
        // The host passes the inversion as a bool while the reel table stores a number, hence the
        // 1 or 0. Only ACE1 gets this hook; on Proconn the reel entries keep their defaults.
        w.reels.configure = [a](int reel, int steps, int second, bool inverted, int optoType) {
            a->configureReel(reel, steps, second, inverted ? 1 : 0, optoType);
        };
    } else if (auto* p = dynamic_cast<TProconn*>(f)) {
        w.displays.alphaChars = p->alphaDisplay.data();
    }
    return w;
}
