/*
 * Turns ROM files and the layout's reel table into state the emulated devices can run from. The
 * functions keep no state of their own: each writes into the device, buffer or table it is handed.
 * Sound loading first identifies a set by its first file, then decides from that whether the
 * sample engine decodes it. The file loaders skip what they cannot open instead of stopping, while
 * the phrase table works on images already in memory, joining them before it looks for the bank.
 */
#include "machine/loader/romhelpers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/files.h"
#include "devices/reels.h"
#include "sound/core/corestream.h"
#include "sound/core/sample.h"
#include "sound/core/z20ymz280b.h"

// A null table leaves the bank with nothing fitted. Skipped entries keep their slot, so reel i in
// the bank is always entry i of the table.
void setupReelBank(Z20Reels& reels, const ReelEntry* table, int count, int reelType, int drawOffset,
                   const std::array<std::int32_t, 10>* reelOptions)
{
    reels.fittedMask = 0;
    reels.fitted = 0;
    if (!table)
        return;
    for (int i = 0; i < count && i < Z20Reels::kReels; ++i) {
        const ReelEntry& e = table[i];
        if (!e.present || e.steps <= 0)
            continue;
        Z20Reels::Reel& r = reels.r[static_cast<std::size_t>(i)];
        ++reels.fitted;
        reels.fittedMask |= 1u << i;
        r.steps = e.steps;
        r.stops = e.stops;
        r.optoType = e.opto;
        r.invert = e.inverted != 0 ? 1 : 0;
        r.bounce = static_cast<float>(e.bounce);
        r.kind = e.kind;
        // A negative value means the table gives no scale, and the reel keeps the one it has.
        if (e.stepsPerStop >= 0)
            r.scale = e.stepsPerStop;
        r.offset = e.kind == 3 ? 0 : drawOffset; // a flip reel draws from its own origin
        // Runs after the table values are stored and before the position is worked out, so the
        // lines below use the steps and offset as it leaves them.
        configureReelType(reelType, r);
        if (reelOptions) {
            std::int32_t p = (*reelOptions)[static_cast<std::size_t>(i)];
            if (p >= 0) {
                p %= r.steps; // a REEL line beyond the band still lands on the reel
                r.pos = p;
                r.phase = p & 7;
                const std::uint32_t steps = static_cast<std::uint32_t>(r.steps);
                // The drawn position runs opposite to the step position. With 96 steps, p = 10 and
                // offset 3 this is (192 - 10 + 3) % 96 = 89. Starting from two full turns keeps
                // the unsigned sum from wrapping for a moderately negative offset.
                r.dispPos = static_cast<std::int32_t>(
                    (2u * steps - static_cast<std::uint32_t>(p) + static_cast<std::uint32_t>(r.offset)) %
                    steps);
            }
        }
        // Comes last because the opto state must match the reel's final position and type.
        reels.updateOpto(r, i);
    }
}

void initSoundStream(Z20CoreStream& stream, std::int32_t sampleRate, std::int32_t clock)
{
    stream.core.init(sampleRate, clock);
}

// Byte 0 is read but not compared. A readable file shorter than five bytes cannot match the header
// and counts as Oki.
SoundRomSet soundRomSetKind(const std::vector<std::string>& files)
{
    if (files.empty())
        return SoundRomSet::None;
    vorn::RegularFile f = vorn::openRegularFile(files.front());
    if (!f.ok())
        return SoundRomSet::None;
    std::uint8_t head[5] = {};
    const std::size_t n = std::fread(head, 1, sizeof head, f.file);
    std::fclose(f.file);
    if (n == 5 && head[1] == 0x5A && head[2] == 0xA5 && head[3] == 0x69 && head[4] == 0x55)
        return SoundRomSet::Upd7759;
    return SoundRomSet::Oki;
}

// The engine is cleared first, so samples of an earlier game are gone even when this set is not
// decoded here.
SoundRomSet loadSoundRoms(Sample& engine, const std::vector<std::string>& files, int soundType)
{
    engine.clear();
    const SoundRomSet kind = soundRomSetKind(files);
    if (kind == SoundRomSet::Oki && soundType != 7)
        engine.loadRoms(files, 15, 16000);
    return kind;
}

int countLoadedSamples(const Sample& engine)
{
    return static_cast<int>(
        std::count_if(engine.Length.begin(), engine.Length.end(), [](std::int32_t n) { return n > 0; }));
}

// Needs 64 KB at memory; bytes below the first file's start are left as they were. Two passes are
// needed because the start address depends on the total size. Two files of 0x4000 bytes start at
// 0x8000: the second listed fills 0x8000-0xBFFF, the first 0xC000-0xFFFF.
bool loadSlaveRomImage(std::uint8_t* memory, const std::vector<std::string>& files)
{
    constexpr std::uint64_t kSpace = 0x10000;
    std::uint64_t total = 0;
    for (const auto& name : files) {
        vorn::RegularFile f = vorn::openRegularFile(name);
        if (f.ok()) {
            total += f.size;
            std::fclose(f.file);
        }
    }
    // A set of 64 KB or more starts at 0, and the limit on each read keeps it inside the image.
    std::uint64_t address = total < kSpace ? kSpace - total : 0;
    bool any = false;
    for (auto it = files.rbegin(); it != files.rend() && address < kSpace; ++it) {
        vorn::RegularFile f = vorn::openRegularFile(*it);
        if (!f.ok())
            continue;
        const std::size_t got =
            std::fread(memory + address, 1, static_cast<std::size_t>(kSpace - address), f.file);
        std::fclose(f.file);
        address += got;
        any = any || got > 0;
    }
    return any;
}

// Files are joined without gaps, so an unreadable one adds nothing and those after it move down.
void loadYmz280bSampleRom(Z20Ymz280b& chip, const std::vector<std::string>& files)
{
    chip.resetVoices();
    chip.tunes.clear();
    std::vector<std::uint8_t> memory;
    for (const auto& name : files) {
        std::string bytes;
        if (vorn::readWholeFile(name, bytes))
            memory.insert(memory.end(), bytes.begin(), bytes.end());
    }
    chip.setRom(memory.data(), memory.size());
    chip.haveRom = !files.empty();
}

void loadYmz280bSamples(Z20Ymz280b& chip, const std::vector<std::string>& files, int panMode)
{
    loadYmz280bSampleRom(chip, files);
    chip.panMode = panMode;
}

namespace {
// The minimum of 12 covers index 11, the last byte the check at offset 9 reads. The mask ignores
// the top three bits of the byte before the space.
bool marksBank(const std::vector<std::uint8_t>& m)
{
    if (m.size() < 12 || m[0] != 0 || m[1] != 0 || m[2] != 0 || m[3] != 0)
        return false;
    auto triple = [&](std::size_t at) { return (m[at] & 0x1F) == 2 && m[at + 1] == ' ' && m[at + 2] == 0; };
    return triple(5) || triple(9);
}
} // namespace

// Can be called again: all results of an earlier build are reset first. Phrase addresses count
// from the start of the marked image, so its offset in the joined memory is kept as bankStart.
void Msm6376PhraseTable::build(const std::vector<std::vector<std::uint8_t>>& images)
{
    memory.clear();
    bankFound = false;
    bankStart = 0;
    phrases.fill(Phrase{});
    for (std::size_t i = 0; i < images.size() && i < 4; ++i) {
        const std::size_t before = memory.size();
        memory.insert(memory.end(), images[i].begin(), images[i].end());
        if (!bankFound && marksBank(images[i])) {
            bankFound = true;
            bankStart = before;
        }
    }
    if (!bankFound)
        return;
    // Kept outside the loop because an entry of 0xC00000 or more matches no range and takes the
    // rate of the entry before it.
    std::uint8_t rate = 8;
    for (std::size_t k = 0; k < 112; ++k) {
        const std::size_t at = bankStart + 4 * k;
        std::uint32_t d = 0;
        // An entry past the end of memory reads as 0, which gives rate 8 and, except for entry 0,
        // an invalid phrase.
        if (at + 3 <= memory.size())
            d = static_cast<std::uint32_t>(memory[at]) << 16 |
                static_cast<std::uint32_t>(memory[at + 1]) << 8 | memory[at + 2];
        if (d < 0x400000)
            rate = 8;
        else if (d >> 22 == 1)
            rate = 10;
        else if (d >= 0x800000 && d <= 0xBFFFFF)
            rate = 16;
        Phrase& p = phrases[k];
        // The top bits choose the rate and the low 21 the address: 0x412345 gives rate 10 and
        // address 0x12345.
        p.rateCode = rate;
        p.address = d & 0x1FFFFF;
        if (k == 0) {
            p.valid = true;
            continue;
        }
        bool valid = false;
        if (p.address != 0 && bankStart + p.address < memory.size()) {
            // The phrase must open with a run of bytes with bit 7 set, one of them carrying data.
            for (std::size_t j = bankStart + p.address; j < memory.size() && (memory[j] & 0x80); ++j) {
                if (memory[j] & 0x7F) {
                    valid = true;
                    break;
                }
            }
        }
        p.valid = valid;
    }
    // The last eight slots have no table entry and are marked valid at address 0 with rate 8.
    for (std::size_t k = 112; k < kPhrases; ++k)
        phrases[k] = Phrase{0, 8, true};
}

// For a 10-byte file and a length of 4 it seeks to offset 6. A failed seek returns 0, distinct
// from the -1 of a file that does not open.
long readFileTail(const std::string& basePath, const std::string& extension, std::uint8_t* buffer,
                  std::size_t length)
{
    // A companion file that is a pipe or a device is not read: it would block or never end.
    vorn::RegularFile f = vorn::openRegularFile(basePath + "." + extension);
    if (!f.ok())
        return -1;
    long got = 0;
    const std::uint64_t take = std::min<std::uint64_t>(f.size, length);
    if (::fseeko(f.file, static_cast<off_t>(f.size - take), SEEK_SET) == 0)
        got = static_cast<long>(std::fread(buffer, 1, static_cast<std::size_t>(take), f.file));
    std::fclose(f.file);
    return got;
}

// An empty sender must give an empty target. A lambda around it would look callable and throw
// std::bad_function_call when used.
void wrapLinkSender(LinkSender3& target, const LinkSender4& sender)
{
    if (!sender) {
        target = nullptr;
        return;
    }
    target = [sender](int port, int byte, int extra) { sender(port, byte, extra, 0); };
}
