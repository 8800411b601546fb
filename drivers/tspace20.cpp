/*
 * Runs the second-generation machine around a SPACE board and wires it to a host. configureSpace20
 * stores the options, fits the reels, prepares the sound streams, loads the program and hands out
 * hooks that point into the driver, so the driver must outlive the wiring. From then on step is
 * the clock: it runs the board, adds its cycles to a 64-bit total and, at fixed step counts,
 * copies the lamps and queues changed display records for nextFrame. mixSound passes the same
 * total to the streams. The other functions format status lines and find the reel controller's
 * program by size and CRC-32.
 */
#include "drivers/tspace20.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "base/files.h"
#include "drivers/romcrc.h"

TSPACE20::TSPACE20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList)
    : TSystem(fileStem, basePath, romList)
{
    board_type = 14;
    board.parent = this;
    Suspended = false;
    sound.level = 255;
    sound.master = kObjectVolume;
}

TSPACE20::~TSPACE20() = default;

namespace {

// The size is compared first, so the CRC is computed just for images of 2048 bytes.
bool isReelControllerImage(const std::vector<uint8_t>& image)
{
    return image.size() == TSPACE20::kReelControllerSize && romCrc32(image) == TSPACE20::kReelControllerCrc;
}

} // namespace

// Listed ahead of a 32 KiB program, the controller's 2 KiB would take the top of the map and push
// the program's start from 0x8000 down to 0x7800, so it is filtered out before packing. The flag
// is cleared first and thus describes the latest load.
uint32_t TSPACE20::loadRomImages(const std::vector<std::vector<uint8_t>>& images)
{
    std::vector<std::vector<uint8_t>> program;
    reelControllerProgram = false;
    for (const auto& image : images) {
        if (isReelControllerImage(image))
            reelControllerProgram = true;
        else
            program.push_back(image);
    }
    return placeRomsAtTop(board.memory, program);
}

void TSPACE20::load_intelhex()
{
    const std::vector<std::string> files = ROMList ? *ROMList : std::vector<std::string>{};
    loadRomImages(readRomImages(files, 0x10000));
}

// cycles64 is not cleared here, so seconds() goes on counting across resets, and this method
// leaves queued display records in the ring.
void TSPACE20::hard_reset()
{
    board.hardReset();
    board.cycleTotal = 0;
    lampSteps = frameSteps = 0;
}

uint8_t TSPACE20::peekByte(uint32_t address)
{
    return board.peek(address);
}

void TSPACE20::pokeByte(uint32_t address, uint8_t value)
{
    board.poke(address, value);
}

int TSPACE20::disassemble(uint32_t address, char* text, int size)
{
    return board.disassembleInto(address, text, size);
}

void TSPACE20::clearNvram()
{
    std::fill_n(board.memory.begin(), kNvramSize, uint8_t{0});
}

// Records past the sixth are ignored, and a reel with no record keeps the steps it had. A start
// position is used when it is 0 to 95; a missing option counts as -1, fails that test and leaves
// the position alone.
void TSPACE20::configureReels(const std::vector<Z20LayoutReel>& records, const std::vector<int32_t>& options)
{
    const size_t count = std::min<size_t>(records.size(), kReelRecords);
    for (size_t i = 0; i < count; ++i) {
        const Z20LayoutReel& r = records[i];
        if (!r.present) {
            reelSteps[i] = 0;
            continue;
        }
        // The board's reel model turns 96 steps a revolution whatever the record says.
        reelSteps[i] = reels::kSteps;
        board.reels.flag[i] = static_cast<uint8_t>(r.type & 3);
        const int32_t start = i < options.size() ? options[i] : -1;
        if (start >= 0 && start < reels::kSteps) {
            board.reels.pos[i] = start;
            board.reels.reelpos[i] = static_cast<uint8_t>(start);
        }
    }
}

int32_t TSPACE20::step()
{
    const uint32_t before = board.cycleTotal;
    board.step();
    // Unsigned 32-bit subtraction gives the right count even when the board's total wraps: from
    // 0xFFFFFFF0 to 0x10 is 0x20 cycles.
    const uint32_t ran = board.cycleTotal - before;
    cycles64 += ran;
    if (++lampSteps >= kLampMirrorSteps) {
        lampSteps = 0;
        // The lamps are packed 32 to a word, lamp first + k in bit k. 264 lamps make eight full
        // words and a last one of 8 bits, hence the two limits.
        for (int first = 0; first < kLampCount; first += 32) {
            uint32_t bits = 0;
            for (int k = 0; k < 32 && first + k < kLampCount; ++k)
                if (board.lamps.lamp[static_cast<size_t>(first + k)] != 0)
                    bits |= 1u << k;
            lamps.setBits(bits, first, std::min(32, kLampCount - first));
        }
    }
    if (++frameSteps >= kFrameLookSteps) {
        frameSteps = 0;
        const uint8_t* record = board.memory.data() + kFrameRecordBase;
        // A record is queued when it differs from the last one queued, so an unchanged display
        // takes no slot. A record that comes and goes between two looks is not seen.
        if (!std::equal(lastFrame.begin(), lastFrame.end(), record)) {
            std::copy_n(record, kFrameBytes, lastFrame.begin());
            // A full ring drops the oldest record: the display wants the newest.
            if (frameWrite - frameRead >= kFrameRecords)
                ++frameRead;
            // Both counters run freely and their remainder picks the slot. With 16 written and
            // none read, frameRead moves to 1 and the new record takes slot 0, which held the
            // oldest. Since 16 divides 2^32, the slots stay in order when a counter wraps.
            frames[frameWrite % kFrameRecords] = lastFrame;
            ++frameWrite;
            ++framesQueued;
        }
    }
    return static_cast<int32_t>(ran);
}

// record must have room for kFrameBytes. A null pointer returns false without using up a record.
bool TSPACE20::nextFrame(uint8_t* record)
{
    if (!record || frameRead == frameWrite)
        return false;
    const auto& f = frames[frameRead % kFrameRecords];
    std::copy(f.begin(), f.end(), record);
    ++frameRead;
    return true;
}

// Adds to what out already holds, so the caller decides what the sound is mixed over.
void TSPACE20::mixSound(float* out, int count, int rate)
{
    if (!out || count <= 0)
        return;
    mixA.resize(static_cast<size_t>(count));
    mixB.resize(static_cast<size_t>(count));
    board.ay1.update(mixA.data(), count);
    board.ay2.update(mixB.data(), count);
    for (int i = 0; i < count; ++i)
        out[i] += static_cast<float>(mixA[static_cast<size_t>(i)] + mixB[static_cast<size_t>(i)]);
    sound.mixVoices(out, count, rate);
    // Mixed in passes through a fixed buffer, so that a request of any size is written whole.
    std::array<int32_t, 1024> sum{};
    for (int done = 0; done < count;) {
        const int n = std::min(count - done, static_cast<int>(sum.size()));
        // Both streams share sum, so it is cleared for each pass. A request for 2500 samples takes
        // passes of 1024, 1024 and 452.
        std::fill_n(sum.begin(), n, 0);
        for (Z20CoreStream& s : streams)
            if (s.core.clock > 0)
                s.mixInto(sum.data(), n, cycles64);
        for (int i = 0; i < n; ++i)
            out[done + i] += static_cast<float>(sum[static_cast<size_t>(i)]);
        done += n;
    }
}

std::string space20Registers(const SPACE& b)
{
    char line[64];
    std::snprintf(line, sizeof line, "%02x %02x %04X %04X %02X", b.a(), b.b(), b.regs.x & 0xFFFF,
                  b.regs.s & 0xFFFF, b.regs.cc);
    return line;
}

std::string space20StatusLine(const TSPACE20& d)
{
    const SPACE& b = d.board;
    const m6800_Regs& r = b.regs;
    // The status line's bad count is messages less matches, so 10 messages with 9 matched show as
    // bad=1.
    uint32_t commands = 0, matched = 0;
    for (size_t i = 0; i < b.reelMessages.size(); ++i) {
        commands += static_cast<uint32_t>(b.reelMessages[i]);
        matched += static_cast<uint32_t>(b.reelMatched[i]);
    }
    const auto pos = [&b](int n) { return static_cast<int>(b.reels.reelpos[static_cast<size_t>(n)]); };
    // The on-chip timer's compare, overflow and input-capture interrupts, the second IRQ line, the
    // datapak and the serial probe have no source on this board: they read 0.
    char line[700];
    std::snprintf(line, sizeof line,
                  "t=%.2fs PC=%04X S=%04X CC=%02X wait=%u | irq nmi/1/oci/cmi/2/sci %u/%u/%u/%u/%u/%u toi=%u "
                  "rx!rie=%u | rp5cr=%02X tcsr1=%02X tcsr2=%02X tcsr3=%02X trcsr=%02X p2=%02X p5=%02X | "
                  "ram=%d pia orb=%02X ca2=%u cb2=%u | reels %d %d %d %d %d %d optos=%02X ctl cmds=%u "
                  "bad=%u unk=%u moving=%X | meters=%02X triac=%04X | snd plays=%u objs=%d | dp=%u wd=%u "
                  "ser?=%u dmd=%u",
                  d.seconds(), r.pc & 0xFFFF, r.s & 0xFFFF, r.cc, unsigned{r.wai_state}, b.nmis, 0u, 0u, 0u,
                  b.frameIrqs, b.sciIrqs, 0u, 0u, r.ram_ctrl, r.tcsr, r.tcsr2, r.tcsr3, r.sci_trcsr1,
                  r.port2_data, r.port5_data, (r.ram_ctrl & 0x40) ? 1 : 0, b.pia.orb, unsigned{b.pia.ca2},
                  unsigned{b.pia.cb2}, pos(0), pos(1), pos(2), pos(3), pos(4), pos(5), b.reels.optos,
                  commands, commands - matched, 0u, b.moving, b.z20meters.last & 0xFF, b.triacValue,
                  static_cast<unsigned>(d.sound.plays), d.sound.count, 0u, b.watchdog > 0 ? 1u : 0u, 0u,
                  d.framesQueued);
    return line;
}

// crc is written on success alone, so callers must test the result before reading it, as the &&
// chains below do.
bool spaceFileCrc(const std::string& path, uint64_t size, uint32_t& crc)
{
    std::vector<uint8_t> bytes;
    uint64_t onDisk = 0;
    // One byte past the size asked tells a longer file from one of the right length.
    if (!readRomFile(path, size + 1, bytes, &onDisk) || onDisk != size || bytes.size() != size)
        return false;
    crc = romCrc32(bytes);
    return true;
}

// The folder is searched only when Carry On is among the files and the controller is not. A match
// there sets found and controller; missing is set when the search ends without one, which includes
// a folder that cannot be listed.
SpaceReelControllerCheck checkSpaceReelController(const std::vector<std::string>& romFiles,
                                                  const std::string& gameFolder)
{
    SpaceReelControllerCheck c;
    if (romFiles.empty())
        return c;
    for (const std::string& path : romFiles) {
        uint32_t crc = 0;
        if (spaceFileCrc(path, TSPACE20::kCarryOnSize, crc) && crc == TSPACE20::kCarryOnCrc)
            c.carryOn = true;
        if (spaceFileCrc(path, TSPACE20::kReelControllerSize, crc) && crc == TSPACE20::kReelControllerCrc)
            c.controller = true;
    }
    if (!c.carryOn || c.controller)
        return c;
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(gameFolder.empty() ? "." : gameFolder, ec), end; !ec && it != end;
         it.increment(ec))
        entries.push_back(it->path());
    // Name order: a folder with several copies always gives the same one.
    std::sort(entries.begin(), entries.end());
    for (const fs::path& p : entries) {
        uint32_t crc = 0;
        if (spaceFileCrc(p.string(), TSPACE20::kReelControllerSize, crc) &&
            crc == TSPACE20::kReelControllerCrc) {
            c.found = p.string();
            c.controller = true;
            return c;
        }
    }
    c.missing = true;
    return c;
}

BoardWiring configureSpace20(TSPACE20& driver, const Space20Options& o)
{
    SPACE& b = driver.board;
    if (o.switchMatrix)
        b.matrix = o.switchMatrix;
    if (o.dips)
        b.dips = o.dips;
    b.ay1.setClock(1000000);
    b.ay2.setClock(1000000);
    // Filled before configureReels is given them; options the game does not supply become -1,
    // which means no start position.
    for (size_t i = 0; i < driver.reelOptions.size(); ++i)
        driver.reelOptions[i] = i < o.reelOptions.size() ? o.reelOptions[i] : -1;
    driver.protocol = o.protocol;
    driver.aceExtender = o.aceExtender;
    driver.okiRate = o.okiRate;
    driver.soundType = o.soundType;
    // Without a layout the driver's reelSteps stay as they are, by default four reels of 96 steps
    // and two unfitted.
    if (!o.reels.empty())
        driver.configureReels(o.reels,
                              std::vector<int32_t>(driver.reelOptions.begin(), driver.reelOptions.end()));
    for (Z20CoreStream& s : driver.streams) {
        s.core.init(o.outputRate, SPACE::kClock);
        s.core.smVol = &driver.sound;
    }
    if (!o.romImages.empty())
        driver.loadRomImages(o.romImages);
    else if (o.loadNow)
        driver.load_intelhex();
    if (o.loadNow)
        driver.hard_reset();

    BoardWiring w;
    TSPACE20* d = &driver;
    SPACE* p = &b;
    w.run.clockRate = SPACE::kClock;
    w.displays.lamps = &driver.lamps;
    w.displays.lampCount = TSPACE20::kLampCount;
    w.displays.lampRoute = [d](int lamp, int& reel, int& row) { return d->reelLampCell(lamp, reel, row); };
    w.displays.ledBlock = b.led.digits.data();
    w.persistence.nvram = b.memory.data();
    w.persistence.nvramLength = TSPACE20::kNvramSize;
    w.persistence.ramFileTail = w.persistence.clearNvramOnFreshStart = true;
    w.outputs.triacPort = &b.triacValue;
    w.outputs.meterLines = [p] { return p->z20meters.last; };
    wireSpaceDisplays(w, b, TSPACE::kDefaultVfdBuffer);
    w.displays.aceMatrix = [d](uint8_t* record) { return d->nextFrame(record); };
    w.reels.position = [p](int reel) {
        return reel >= 0 && reel < TSPACE20::kReelRecords ? p->reels.reelpos[static_cast<size_t>(reel)] : 0;
    };
    w.reels.steps = [d](int reel) {
        return reel >= 0 && reel < TSPACE20::kReelRecords ? d->reelSteps[static_cast<size_t>(reel)] : 0;
    };
    // An unfitted reel gives -1 here, whereas the position hook gives the board's value for it
    // whatever its steps.
    w.reels.drawPosition = [d, p](int reel) {
        if (reel < 0 || reel >= TSPACE20::kReelRecords || d->reelSteps[static_cast<size_t>(reel)] == 0)
            return -1;
        return static_cast<int>(p->reels.reelpos[static_cast<size_t>(reel)]);
    };
    if (o.dips) {
        // The cabinet key is bit 7 of DIP bank 2: every press flips it.
        uint8_t* bank2 = &o.dips[1];
        // The hook ignores its argument and flips on each call: 0x05 becomes 0x85, then 0x05
        // again. It writes into the caller's DIP bytes, which must outlive the wiring.
        w.inputs.keySwitch = [bank2](bool) { *bank2 ^= 0x80; };
    }
    w.sound.mix = [d](float* out, int count, int rate) { d->mixSound(out, count, rate); };
    w.status.line = [p] { return space20Registers(*p); };
    w.status.debug = [d] { return space20StatusLine(*d); };
    w.run.step = [d] { d->step(); };
    return w;
}
