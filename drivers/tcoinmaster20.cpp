/*
 * Builds a Z80 machine on TLeastZ80: step executes the processor through the base class and cuts
 * the cycles it used into frames, while the loaders fill the program, character and question
 * memories. Frame length and screen size come from description(), so a change of board set reaches
 * the timing, the picture and the status line together. configureCoinmaster chooses that set,
 * clears the driver's outputs and hands the host callbacks and raw pointers into the driver, which
 * must therefore stay in place for as long as the returned wiring is used.
 */
#include "drivers/tcoinmaster20.h"

#include "drivers/acez80.h"
#include "drivers/romcrc.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t kCoinmasterBlack = 0xFF000000u;

} // namespace

TCOINMASTER20::TCOINMASTER20(std::string_view fileStem, std::string_view basePath,
                             std::vector<std::string>* programList, std::vector<std::string>* characterList,
                             std::vector<std::string>* questionList)
    : TLeastZ80(kCoinmaster20Map, fileStem, basePath, programList), characterFiles(characterList),
      questionFiles(questionList)
{
    // The processor works on the driver's own array through this raw pointer, so the array must
    // not move during the board's life.
    board.mem = mem.data();
    board_type = 36;
}

const CoinmasterBoardSet* TCOINMASTER20::findBoardSet(std::string_view)
{
    // No board set is described in this version: every game runs the generic board.
    return nullptr;
}

bool TCOINMASTER20::loadCharacterImages(const std::vector<std::vector<uint8_t>>& images)
{
    // An empty romError is the success signal. Each load overwrites it, so it only tells about the
    // latest one.
    romError = placeRomImages(images, character.data(), kCharacterSize, "character ROM",
                              "the COINMASTER board's character memory", characterBytes);
    return romError.empty();
}

bool TCOINMASTER20::loadQuestionImages(const std::vector<std::vector<uint8_t>>& images)
{
    romError = placeRomImages(images, question.data(), kQuestionSize, "question ROM",
                              "the COINMASTER board's question memory", questionBytes);
    return romError.empty();
}

void TCOINMASTER20::load_intelhex()
{
    TLeastZ80::load_intelhex();
    const std::vector<std::string> none;
    // A null file list counts as an empty one. The limit passed is one byte above the memory size,
    // 0x20001 here, so a full-size set stays below it. A refused set is printed at once, before
    // the question load reuses romError, and does not stop that load.
    if (!loadCharacterImages(
            readRomImages(characterFiles ? *characterFiles : none, uint64_t{kCharacterSize} + 1)))
        std::fprintf(stderr, "  COINMASTER: %s\n", romError.c_str());
    if (!loadQuestionImages(
            readRomImages(questionFiles ? *questionFiles : none, uint64_t{kQuestionSize} + 1)))
        std::fprintf(stderr, "  COINMASTER: %s\n", romError.c_str());
}

// Leaves the memories, the ROMs and the lamps as they are.
void TCOINMASTER20::clear()
{
    outputBits.fill(0);
    triac = 0;
    meters = 0;
    frames = 0;
    frameClock = 0;
    auxWord = 0;
}

int32_t TCOINMASTER20::step()
{
    const int32_t cycles = TLeastZ80::step();
    frameClock += cycles;
    if (const int32_t length = description().frameCycles; frameClock >= length) {
        // Subtracting the length instead of zeroing carries the overshoot on: with 64814 cycles to
        // a frame, a clock of 64820 leaves 6 for the next one, so the frame count does not drift
        // from the cycles run.
        frameClock -= length;
        ++frames;
    }
    return cycles;
}

// The result is an int so that -1 can mark an address outside the space, distinct from a stored
// 0xFF.
int TCOINMASTER20::peekSpace(uint32_t address, int space) const
{
    switch (space) {
    case 0: return address < 0x10000 ? board.peek(address) : -1;
    case 1: return address < kQuestionSize ? question[address] : -1;
    case 12: return address < kCharacterSize ? character[address] : -1;
    default: return -1;
    }
}

void TCOINMASTER20::pokeSpace(uint32_t address, uint8_t value, int space)
{
    // An address beyond its space, or an unknown space, is dropped silently.
    if (space == 0 && address <= 0xFFFF)
        pokeByte(address, value);
    else if (space == 1 && address < kQuestionSize)
        question[address] = value;
    else if (space == 12 && address < kCharacterSize)
        character[address] = value;
}

const uint32_t* TCOINMASTER20::frame(int& width, int& height)
{
    const CoinmasterBoardSet& s = description();
    width = s.width;
    height = s.height;
    // The picture is rebuilt on each call at the current size, and the returned pointer refers to
    // the driver's own buffer.
    pixels.assign(static_cast<size_t>(s.width) * static_cast<size_t>(s.height), kCoinmasterBlack);
    return pixels.data();
}

std::string coinmasterStatusLine(const TCOINMASTER20& d)
{
    const SYS1Z80& b = d.board;
    const Z80_Regs& r = b.regs;
    const CoinmasterBoardSet& s = d.description();
    // The PIAs, the CRTC and the question address latch are not emulated: they read as at
    // power-on.
    return wholeLine(
        "t=%.2fs PC=%04X SP=%04X IFF=%u IM=%u | %s frame=%d %dx%d | irq=%u frames=%u video=%d | "
        "strobe=%d | quest A=%05X reads=%u | meters=%02X triac=%04X | pia1 %02X/%02X %02X/%02X pia2 "
        "%02X/%02X %02X/%02X pia3 %02X/%02X %02X/%02X | crtc R1=%d R6=%d R9=%d R12/13=%02X%02X | "
        "rom w=%u unmapped r/w=%u/%u | loaded %X %X %X gal %u",
        d.seconds(), r.PC & 0xFFFF, r.SP & 0xFFFF, r.IFF1, r.IM, s.name, s.frameCycles, s.width, s.height, 0u,
        d.frames, 0, 0, 0u, 0u, unsigned{d.meters}, unsigned{d.triac}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, b.romWrites, b.unmappedReads, b.unmappedWrites, d.romBytes, d.characterBytes,
        d.questionBytes, 0u);
}

BoardWiring configureCoinmaster(TCOINMASTER20& driver, const CoinmasterOptions& o)
{
    BoardWiring w;
    TCOINMASTER20* d = &driver;
    w.run.clockRate = driver.map->clock;
    w.run.step = [d] { d->step(); };
    w.messages.push_back(
        "the COINMASTER board runs its processor and memory only; its I/O is not emulated in "
        "this version");
    // A null set makes description() fall back to kGeneric.
    driver.boardSet = o.variant.empty() ? nullptr : TCOINMASTER20::findBoardSet(o.variant);
    driver.clear();
    w.displays.lamps = &driver.lamps;
    w.displays.lampCount = TCOINMASTER20::kLampCount;
    w.outputs.bytes = driver.outputBits.data();
    w.outputs.triacPort = &driver.triac;
    // Read through a callback at each call, whereas the output bytes and the triac word are shared
    // by pointer.
    w.outputs.aux1 = [d] { return uint32_t{d->auxWord}; };
    w.persistence.nvram = driver.nvram();
    w.persistence.nvramLength = driver.nvramSize();
    w.reels.position = [](int) { return 0; };
    w.status.line = [d] { return formatAceVideoRegisters(d->board); };
    w.status.debug = [d] { return coinmasterStatusLine(*d); };
    w.sound.fill = [d](int16_t* out, int count) { d->sound.mix(out, count, d->cycles64); };
    w.displays.videoFrame = [d](int& width, int& height) { return d->frame(width, height); };
    driver.soundManager = o.soundManager;
    return w;
}
