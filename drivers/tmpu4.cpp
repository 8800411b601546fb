/*
 * Builds and runs the MPU4 machine around a board object: it loads ROM images, answers the
 * debugger's peek, poke and disassembly calls, and hands the host its wiring. Configuration comes
 * first, because the scramble flag it sets decides how loadRoms treats the bytes; load_intelhex
 * and then hard_reset follow. The board shares its digit, meter and triac records with the host
 * through plain pointers, and the wiring's callbacks reach back into the same board. The free
 * functions do the real work, so a driver that holds the board beside others can use them too.
 */
#include "drivers/tmpu4.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "base/files.h"
#include "base/textformat.h"
#include "devices/coinentry.h"
#include "drivers/mpu4rom.h"
#include "drivers/powerfail.h"

namespace {

// The disassembler fetches through its processor's read; this one reads the board without side
// effects, so listing code never clears a PIA flag or pops a FIFO.
class PeekCpu final : public mc6809 {
public:
    explicit PeekCpu(MPU4_20& board) : board_(board) {}
    ~PeekCpu() = default;
    // Reads through the page now selected, so an address in paged ROM is listed from the bank the
    // program would see at this moment.
    uint8_t read(uint16_t address) override { return board_.peek(address, board_.page); }
    void write(uint16_t, uint8_t) override {}

private:
    MPU4_20& board_;
};

// Opto window of a layout reel type.
void optoWindow(int type, int32_t& start, int32_t& end)
{
    // Indexed by reel type, with row 0 as the default. Type 6 gives (118, 2), a start above its
    // end, so code using a window cannot assume that start is the smaller number.
    static constexpr int32_t k[11][2] = {{6, 8},   {4, 6}, {1, 4},  {0, 4}, {6, 10}, {0, 2},
                                         {118, 2}, {2, 4}, {2, 14}, {4, 8}, {0, 7}};
    // Types outside 1 to 10, zero and negatives included, take row 0: type 11 gives the window (6,
    // 8).
    const int i = type >= 1 && type <= 10 ? type : 0;
    start = k[i][0];
    end = k[i][1];
}

} // namespace

// The board is given addresses of this object's own members, so a driver must stay where it was
// constructed; a copy's board would still write into the first object's records.
TMPU4_20::TMPU4_20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList)
    : TSystem(fileStem, basePath, romList)
{
    board_type = 2;
    board.wire(this);
    board.seg7 = seg7.digits.data();
    board.meterOut = &meter.state;
    board.triacOut = &triac.value;
    for (Z20Mpu5Hopper& h : board.hopper) {
        h.cfgOn = 20;
        h.cfgGap = 150;
        h.cfgStart = 150;
        h.cfgBlock = 1;
    }
    Suspended = false;
}

TMPU4_20::~TMPU4_20() = default;

// Works in three passes: measure every file, choose from the end of the list which ones reach the
// ROM area, then read just those. Unreadable files are reported and skipped rather than stopping
// the load. The result is what loadRomImages reports, with 0 meaning nothing was loaded;
// `messages` may be null.
uint32_t MPU4_20::loadRomFiles(const std::vector<std::string>& files, std::vector<std::string>* messages)
{
    auto note = [&](std::string text) {
        if (messages)
            messages->push_back(std::move(text));
    };
    // The images are laid from the last one down and only the ROM area is kept, so the sizes are
    // taken first and only the files that land in the area are read: a game naming the same
    // image a hundred thousand times costs one ROM area, not a hundred thousand images.
    std::vector<uint64_t> sizes(files.size(), 0);
    std::vector<bool> readable(files.size(), false);
    uint64_t total = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string name = vorn::printable(vorn::fileNameOf(files[i]));
        vorn::RegularFile f = vorn::openRegularFile(files[i]);
        if (!f.ok()) {
            note(f.error == ENOENT
                     ? vorn::formatText("ROM file \"%s\" is missing; it is skipped", name.c_str())
                     : vorn::formatText("ROM file \"%s\" %s; it is skipped", name.c_str(),
                                        f.problem().c_str()));
            // The file keeps size 0 and stays marked unreadable, so it adds nothing to the total
            // and takes no room in the selection below.
            continue;
        }
        std::fclose(f.file);
        readable[i] = true;
        sizes[i] = f.size;
        if (f.size == 0) {
            note(vorn::formatText("ROM file \"%s\" is empty", name.c_str()));
        } else if (f.size % 0x800 != 0) {
            note(vorn::formatText("ROM file \"%s\" has an unusual size of %" PRIu64
                                  " bytes (not a whole number of 2 KiB); it is loaded as it is",
                                  name.c_str(), f.size));
        }
        total += f.size;
    }
    if (total > kRomLimit)
        note(vorn::formatText("the ROM images hold %" PRIu64 " bytes; only the first 512 KiB are loaded",
                              total));
    std::vector<bool> needed(files.size(), false);
    uint64_t room = kRomLimit;
    // Walks back from the last file until the area is full. With three files of 256 KiB and an
    // area of 512 KiB, room falls to 256 KiB and then 0, so the first file is never read.
    for (size_t i = files.size(); i-- > 0 && room > 0;) {
        if (!readable[i])
            continue;
        needed[i] = true;
        // The min stops the unsigned count from wrapping when a file is larger than the room left:
        // 600 KiB against 512 KiB leaves 0.
        room -= std::min(room, sizes[i]);
    }
    std::vector<std::vector<uint8_t>> images;
    // Goes forward again so that the images reach loadRomImages in list order, which decides where
    // each one lies.
    for (size_t i = 0; i < files.size(); ++i) {
        if (!needed[i])
            continue;
        std::vector<uint8_t> data;
        uint64_t whole = 0;
        // One byte past the ROM area tells a cut file from one that fits exactly.
        if (!vorn::readFileHead(files[i], uint64_t{kRomLimit} + 1, data, whole))
            continue;
        if (data.size() > kRomLimit)
            data.resize(kRomLimit);
        images.push_back(std::move(data));
    }
    const uint32_t loaded = loadRomImages(images);
    if (loaded == 0)
        note(files.empty() ? "the game names no ROM image" : "no ROM image could be read");
    return loaded;
}

// Descrambling works on the board's memory after the images are placed and depends on
// board.scramble, so the configuration must have run before this. The messages of an earlier load
// are dropped first.
bool TMPU4_20::loadRoms(const std::vector<std::string>& files)
{
    romMessages_.clear();
    const uint32_t loaded = board.loadRomFiles(files, &romMessages_);
    mpu4Descramble(board.memory, board.scramble);
    for (const std::string& m : romMessages_)
        std::fprintf(stderr, "  MPU4 ROM: %s\n", m.c_str());
    return loaded != 0;
}

void TMPU4_20::load_intelhex()
{
    // A null ROMList counts as an empty list. The outcome is not returned here; it stays in
    // romMessages.
    loadRoms(ROMList ? *ROMList : std::vector<std::string>{});
}

void TMPU4_20::hard_reset()
{
    board.reset();
}

uint32_t TMPU4_20::getPC()
{
    return board.pc;
}

uint8_t TMPU4_20::peekByte(uint32_t address)
{
    // The address is cut to 16 bits, so 0x12345 reads the same byte as 0x2345.
    return board.peek(static_cast<uint16_t>(address), board.page);
}

void TMPU4_20::pokeByte(uint32_t address, uint8_t value)
{
    board.poke(static_cast<uint16_t>(address), value);
}

int TMPU4_20::disassemble(uint32_t address, char* text, int size)
{
    return mpu4Disassemble(board, address, text, size);
}

int mpu4Disassemble(MPU4_20& board, uint32_t address, char* text, int size)
{
    PeekCpu cpu(board);
    // The processor's disassembler is given no length, so it writes into a buffer of its own full
    // size; the caller's text is then cut to `size` and always terminated. With null text or a
    // size of 0 the instruction length is still returned.
    char line[mc6809::disassemblyBufferSize];
    const int length = cpu.disassemble(static_cast<uint16_t>(address), line);
    if (text && size > 0) {
        std::snprintf(text, static_cast<size_t>(size), "%s", line);
    }
    return length;
}

void TMPU4_20::clearNvram()
{
    // Only the first kRamSize bytes are cleared, the same bytes the wiring offers as NVRAM; the
    // rest of the memory array is left alone.
    std::fill_n(board.memory.begin(), MPU4_20::kRamSize, uint8_t{0});
}

bool TMPU4_20::reelLampCell(int lamp, int& reel, int& row)
{
    return mpu4ReelLampCell(lamp, reel, row);
}

bool mpu4ReelLampCell(int lamp, int& reel, int& row)
{
    // As unsigned, a negative lamp becomes a huge number and fails the row test. Lamp 17 gives
    // reel 1 (17 & 7) and row 2 (17 >> 3), while 7, 15 and 23 belong to no reel. On false, `reel`
    // and `row` are left untouched.
    const unsigned n = static_cast<unsigned>(lamp);
    if ((n >> 3) >= 3 || (n & 7) >= 7)
        return false;
    reel = static_cast<int>(n & 7);
    row = static_cast<int>(n >> 3);
    return true;
}

std::string TMPU4_20::tagLine() const
{
    const MPU4_20& b = board;
    return vorn::formatText(
        "  z20 MPU4 tags: Reel %d Hopper %d LED %d Extender %d Sound %d LVD %d AuxInvert %d "
        "DoorInvert %d Page(59) %d NoSense(72) %d NoPcKey(82) %d Scramble(83) %d "
        "AlphaSwap(112) %d AyBus2(128) %d NoVolPot(138) %d Protocol %d\n",
        b.reelType, b.hopperType, b.ledType, b.extenderType, b.soundType, b.lvdType, b.auxInvert,
        b.doorInvert, b.pageCfg, b.noSense, b.noPcKey, b.scramble, b.alphaSwap, b.ayBus2, b.noVolPot,
        b.protocol);
}

void applyMpu4ReelSpecs(Z20Reels& bank, const std::vector<Mpu4ReelSpec>& specs,
                        void (*window)(int type, int32_t& start, int32_t& end), bool negativeBounce)
{
    // The fitted reels are counted afresh, so applying a second list does not add to the first. A
    // gap in the list keeps its place: steps of 96, 0, 96 fit reels 0 and 2 and leave reel 1 with
    // its old settings.
    bank.fittedMask = 0;
    bank.fitted = 0;
    for (int n = 0; n < Z20Reels::kReels && n < static_cast<int>(specs.size()); ++n) {
        const Mpu4ReelSpec& s = specs[static_cast<size_t>(n)];
        if (s.steps <= 0)
            continue;
        Z20Reels::Reel& r = bank.r[static_cast<size_t>(n)];
        ++bank.fitted;
        bank.fittedMask |= r.bit;
        r.optoType = s.optoType;
        r.steps = s.steps;
        r.stops = s.stops;
        r.invert = s.invert ? 1 : 0;
        r.kind = s.kind;
        if (negativeBounce || s.bounce >= 0)
            r.f88 = s.bounce;
        r.offset = 0;
        window(s.optoType, r.optoStart, r.optoEnd);
        if (s.position >= 0) {
            // The shown position runs opposite to the motor position. A saved 100 on a 96-step
            // reel gives pos 4, phase 4 and dispPos (192 + 0 - 4) % 96 = 92.
            r.pos = s.position % r.steps;
            r.phase = r.pos & 7;
            r.dispPos = (2 * r.steps + r.offset - r.pos) % r.steps;
        }
        // The opto is worked out last because it follows from the window and position just set; a
        // caller that wants it frozen must set optoFreeze before this function.
        if (!bank.optoFreeze)
            bank.updateOpto(r, n);
    }
}

BoardWiring configureMpu4(TMPU4_20& driver, const Mpu4Options& options)
{
    return configureMpu4Board(driver.board, driver, driver.seg7, driver.meter, driver.triac, options,
                              [&driver] { return driver.tagLine(); });
}

// The returned wiring holds raw pointers and callbacks into the board, the driver and the display
// records, so all of them must outlive it and stay in place. `tagLine` is used only during the
// call.
BoardWiring configureMpu4Board(MPU4_20& b, TSystem& driver, led& seg7, meters& meter,
                               latchWithChangeMask& triac, const Mpu4Options& options,
                               const std::function<std::string()>& tagLine)
{
    // Configuration from the layout's header tags; without a layout the board keeps its own.
    if (options.layoutTag) {
        const auto& tag = options.layoutTag;
        // A tag the layout lacks falls back to 0, which replaces the board's constructed value.
        b.reelType = tag(6, 0);
        b.hopperType = tag(7, 0);
        b.ledType = tag(9, 0);
        b.extenderType = tag(10, 0);
        b.soundType = tag(14, 0);
        b.lvdType = tag(22, 0);
        b.auxInvert = tag(23, 0);
        b.doorInvert = tag(26, 0);
        b.pageCfg = tag(59, 0);
        b.noSense = tag(72, 0);
        b.noPcKey = tag(82, 0);
        b.scramble = tag(83, 0);
        b.alphaSwap = tag(112, 0);
        b.ayBus2 = tag(128, 0);
        b.noVolPot = tag(138, 0);
    }
    // Set before the tag line is printed, since that line shows it.
    b.protocol = options.protocol;
    if (options.printTags && tagLine) {
        std::fputs(tagLine().c_str(), stderr);
        std::fflush(stderr);
    }

    // Reels: with a non-zero reel type the opto multiplexer is the only opto path.
    b.reels.optoFreeze = b.reelType;
    if (options.reelSetup)
        options.reelSetup(b.reels);
    else if (!options.reels.empty())
        applyMpu4ReelSpecs(b.reels, options.reels, optoWindow, true);

    // Sound ROMs on the board's own sound manager.
    b.sm.clockOpt = options.layoutTag ? options.layoutTag(163, 128000) : 128000;
    // The default clock of 128000 gives a rate of 16000.
    const int okiRate = b.sm.clockOpt / 8;
    const bool haveSound = !options.soundRoms.empty() || !options.soundRomImages.empty();
    if (!options.soundRoms.empty())
        b.sm.loadSoundRoms(options.soundRoms, b.soundType, okiRate);
    else if (!options.soundRomImages.empty())
        b.sm.loadSoundRomImages(options.soundRomImages, b.soundType, okiRate);
    b.oki.bwbMode = b.sm.okiBanks;
    // The player is attached when the options list sound ROMs, whether or not they loaded; without
    // any, the OKI has no player.
    b.oki.player = haveSound ? &b.okiPort : nullptr;
    b.sm.master = 100;

    // Inputs and the coin mechanism.
    b.attachInputs(options.switchMatrix, options.dips);
    b.attachCoinMech(options.coinMech);
    b.setSampleRate(options.outputRate);

    BoardWiring w;
    w.run.clockRate = MPU4_20::kClock;
    w.persistence.ramFileTail = true;
    w.persistence.clearNvramOnFreshStart = true;
    // The callbacks below capture these pointers by value, because they run long after this
    // function's locals are gone.
    MPU4_20* d = &b;
    TSystem* sys = &driver;
    w.displays.ledBlock = seg7.digits.data();
    // The host reads the meter record as raw bytes from its start, so the field order in `meters`
    // is part of this interface.
    w.outputs.bytes = reinterpret_cast<const uint8_t*>(&meter);
    w.outputs.triacPort = &triac.value;
    w.persistence.nvram = b.memory.data();
    w.persistence.nvramLength = static_cast<int32_t>(MPU4_20::kRamSize);
    w.reels.position = [d](int reel) {
        return reel >= 0 && reel < Z20Reels::kReels ? d->reels.r[static_cast<size_t>(reel)].dispPos : 0;
    };
    w.run.step = [d] { d->step(); };
    // Power-down goes on stepping the same board, with the mains sense held through the first
    // callback.
    w.persistence.powerDown = [d, sys] {
        return runPowerFail(
            *sys, MPU4_20::kClock, [d] { d->holdMainsSense(); }, [d] { d->step(); });
    };
    w.displays.lamps = &b.lamps;
    w.displays.lampCount = 288;
    w.displays.ledDigits = b.led.segs.data();
    w.displays.ledOn = b.led.segOn.data();
    w.displays.ledValue = b.led.segLev.data();
    w.displays.alphaChar = [d](int position) -> int {
        if (position < 0 || position >= Z20AstraAlpha::kCells)
            return -1;
        // A cell never written reads as a space.
        const int32_t c = d->alpha.shown[static_cast<size_t>(position)] & 0xFF;
        return c == 0 ? 32 : c;
    };
    w.displays.alphaBrightness = [d] { return d->alphaRecBright; };
    w.displays.lampRoute = [](int lamp, int& reel, int& row) { return mpu4ReelLampCell(lamp, reel, row); };
    w.reels.steps = [d](int reel) {
        if (reel < 0 || reel >= Z20Reels::kReels || !(d->reels.fittedMask & (1u << reel)))
            return 0;
        return d->reels.r[static_cast<size_t>(reel)].steps;
    };
    // Returns -1 for a reel that is not fitted, where `position` above checks only the range and
    // still gives that reel's dispPos.
    w.reels.drawPosition = [d](int reel) {
        if (reel < 0 || reel >= Z20Reels::kReels || !(d->reels.fittedMask & (1u << reel)))
            return -1;
        return d->reels.r[static_cast<size_t>(reel)].dispPos;
    };
    w.reels.device = [d] { return &d->reels; };
    w.inputs.coinInsert = [d](int coin) { return d->insertCoin(coin); };
    // Only port bits whose direction bit is set are reported; the others read 0. An output
    // register of 0xF5 with direction 0x0F gives 0x05.
    w.outputs.aux1 = [d] { return static_cast<uint32_t>(d->ic5.ora & d->ic5.ddra); };
    w.outputs.aux2 = [d] { return static_cast<uint32_t>(d->ic5.orb & d->ic5.ddrb); };
    w.sound.fill = [d](int16_t* samples, int count) { d->pullSamples(samples, count); };
    w.sound.mix = [d](float* out, int count, int) { d->mixSamples(out, count); };
    w.status.line = [d] { return d->statusLine(); };
    w.status.debug = [d] { return d->debugStatus(); };
    // Buttons on coin switches are held at least as long as the coin pulse of 120 ms less the
    // 30 ms the matrix bit leads it.
    w.run.minHold = [](int) { return 90; };
    return w;
}
