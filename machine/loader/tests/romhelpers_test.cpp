/*
 * Exercises the loader's helpers in isolation: reel banks set up from table entries, a sound
 * stream's buffer sizes, ROM and sample images laid into memory, speech phrase tables, companion
 * files and the wrapping of a link callback. The tests build small tables, byte images or files in
 * a temporary folder, call one helper and compare the fields or memory it filled. Where a helper
 * can fail or be given nothing, the result for that is checked too.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "devices/reels.h"
#include "machine/loader/romhelpers.h"
#include "settingsfixture.h"
#include "sound/core/corestream.h"
#include "sound/core/z20ymz280b.h"

namespace {

// Fills a present reel of 16 stops with its opto at 0; only the values that the cases vary are
// parameters.
ReelEntry reel(int steps, int kind = 0, int stepsPerStop = 1)
{
    ReelEntry e;
    e.present = 1;
    e.opto = 0;
    e.steps = steps;
    e.stops = 16;
    e.stepsPerStop = stepsPerStop;
    e.bounce = 1;
    e.kind = kind;
    return e;
}

TEST(ReelBank, FitsPresentReelsWithSteps)
{
    std::array<ReelEntry, 12> table{};
    for (auto& e : table)
        e = reel(96);
    table[2].steps = 0;   // present without steps: not fitted
    table[4].present = 0; // absent
    Z20Reels reels;
    // The bank has ten places although the table has twelve entries, so the count passed in does
    // not bound the result. In the mask 0x3EB bits 2 and 4 are clear and the other eight of bits 0
    // to 9 are set.
    setupReelBank(reels, table.data(), 12, 5, 3, nullptr);
    EXPECT_EQ(reels.fitted, 8); // reels 0-9 but 2 and 4; 10 and 11 are beyond the bank
    EXPECT_EQ(reels.fittedMask, 0x3EBu);
}

TEST(ReelBank, StartPositionsAndDrawOffsets)
{
    struct Case {
        const char* name;
        ReelEntry entry;
        int drawOffset;
        std::int32_t option;
        int pos, phase, draw, offset, scale;
    };
    // With an option, the position is taken modulo the steps, the phase is the position modulo 8,
    // and the drawn place runs backwards: 96 - 3 + 5 = 98, which wraps to 2. The flip reel drops
    // the offset: 432 - 10 = 422. Without an option the drawn place stays 0 even though the offset
    // 5 is stored. A steps-per-stop of -1 ends as scale 1, while 4 is kept.
    const Case cases[] = {
        {"REEL 3 on 96 steps, offset 5", reel(96), 5, 3, 3, 3, 2, 5, 1},
        {"flip reel ignores the offset", reel(432, 3, -1), 5, 10, 10, 2, 422, 0, 1},
        {"no option keeps the place", reel(96), 5, -1, 0, 0, 0, 5, 1},
        {"steps per stop taken", reel(200, 0, 4), 0, 199, 199, 7, 1, 0, 4},
        {"a position beyond the band wraps onto it", reel(96), 0, 96 * 3 + 5, 5, 5, 91, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Z20Reels reels;
        std::array<std::int32_t, 10> options{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
        // -1 means no REEL option, so only the first reel is given a start position.
        options[0] = c.option;
        setupReelBank(reels, &c.entry, 1, 5, c.drawOffset, &options);
        const Z20Reels::Reel& r = reels.r[0];
        EXPECT_EQ(r.pos, c.pos);
        EXPECT_EQ(r.phase, c.phase);
        EXPECT_EQ(r.dispPos, c.draw);
        EXPECT_EQ(r.offset, c.offset);
        EXPECT_EQ(r.scale, c.scale);
        EXPECT_EQ(r.steps, c.entry.steps);
    }
}

TEST(SoundStream, BufferOfAQuarterSecond)
{
    Z20CoreStream s;
    initSoundStream(s, 64000, 1000000);
    // A quarter second at 64000 samples is 16000, and the buffer holds 64 more. The frame length
    // is a hundredth of the 1000000 clock, and 1280 is twice the 640 samples of that time.
    EXPECT_EQ(s.core.buf.size, 16064);
    EXPECT_EQ(s.core.buf.length, 250);
    EXPECT_EQ(s.core.buf.factor, 4194); // 64000 / 1e6 x 65536, rounded
    EXPECT_EQ(s.core.frameLen, 10000);
    EXPECT_EQ(s.core.out.size(), 1280u);
}

TEST(SlaveRom, FilesLieBackToBackAtTheTop)
{
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        std::vector<std::size_t> sizes;
        // (address, file index) probes: the byte there is the file's fill value 0x10 + index.
        std::vector<std::pair<std::size_t, int>> probes;
    };
    // The first file lies highest and later ones below it, the lowest starting at 0x10000 less the
    // total, but never under 0. Two files of 0x4000 therefore start at 0x8000 with B below A.
    // Three of 0x8000 would start below zero, so the last lies at 0, the second at 0x8000, and the
    // first falls off the top.
    const Case cases[] = {
        {"A then B", {0x4000, 0x4000}, {{0x8000, 1}, {0xBFFF, 1}, {0xC000, 0}, {0xFFFF, 0}, {0x7FFF, -1}}},
        {"a set larger than the space",
         {0x8000, 0x8000, 0x8000},
         {{0x0000, 2}, {0x7FFF, 2}, {0x8000, 1}, {0xFFFF, 1}}},
        {"a missing file adds nothing", {0x1000, 0}, {{0xF000, 0}, {0xFFFF, 0}, {0xEFFF, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> files;
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            const std::string name = dir.file(std::string(c.name) + std::to_string(i));
            // A size of 0 leaves the file unwritten, yet its name is still passed on, which makes
            // it the missing file.
            if (c.sizes[i])
                writeText(name, std::string(c.sizes[i], static_cast<char>(0x10 + i)));
            files.push_back(name);
        }
        // 0xEE is no file's fill value, so a byte the load left alone can be told from one it
        // wrote.
        std::vector<std::uint8_t> memory(0x10000, 0xEE);
        EXPECT_TRUE(loadSlaveRomImage(memory.data(), files));
        for (const auto& [address, file] : c.probes)
            EXPECT_EQ(memory[address], file < 0 ? 0xEE : 0x10 + file) << std::hex << address;
    }
    // When not one file can be read the load reports failure instead of success with nothing
    // loaded.
    std::vector<std::uint8_t> memory(0x10000, 0);
    EXPECT_FALSE(loadSlaveRomImage(memory.data(), {dir.file("none")}));
}

// Makes a zeroed image carrying the mark that the bank test looks for in bytes 5 to 7. These bytes
// belong to phrase entry 1, and the size must be at least 8.
std::vector<std::uint8_t> bankImage(std::size_t size)
{
    std::vector<std::uint8_t> m(size, 0);
    m[5] = 0x22; // low five bits 2
    m[6] = ' ';
    m[7] = 0;
    return m;
}

// Writes entry k as three bytes, high byte first, at 4 * k. The fourth byte is left alone, so
// writing entry 1 keeps the mark's zero in byte 7. The top two bits choose the rate and the rest
// is the address: 0x400700 is rate 10 at 0x700.
void putPhrase(std::vector<std::uint8_t>& m, int k, std::uint32_t d)
{
    m[4 * static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(d >> 16);
    m[4 * static_cast<std::size_t>(k) + 1] = static_cast<std::uint8_t>(d >> 8);
    m[4 * static_cast<std::size_t>(k) + 2] = static_cast<std::uint8_t>(d);
}

TEST(Msm6376, PhraseTable)
{
    std::vector<std::uint8_t> first(100, 0xAA); // fails the bank test
    std::vector<std::uint8_t> bank = bankImage(0x3000);
    putPhrase(bank, 1, 0x002220); // the bank mark's own bytes; 8, data at 0x2220: 0x80 0x81 -> valid
    putPhrase(bank, 2, 0x400700); // 10, data at 0x700: 0x80 0x05 -> invalid (bit 7 clear first)
    putPhrase(bank, 3, 0x800000); // 16, address 0 -> invalid
    putPhrase(bank, 4, 0xC00610); // keeps 16, data at 0x610: 0xFF -> valid
    putPhrase(bank, 5, 0x1FFFFF); // beyond the memory -> invalid
    bank[0x2220] = 0x80;
    bank[0x2221] = 0x81;
    bank[0x700] = 0x80;
    bank[0x701] = 0x05;
    bank[0x610] = 0xFF;
    Msm6376PhraseTable t;
    // The short images carry the mark as well, so a bank start of 100 shows that the first match
    // wins. Phrase addresses count from there, not from the start of the joined memory.
    t.build({first, bank, bankImage(16), bankImage(16), bankImage(16)});
    ASSERT_TRUE(t.bankFound);
    EXPECT_EQ(t.bankStart, 100u);
    EXPECT_EQ(t.memory.size(), 100u + 0x3000 + 32); // only four images are taken
    struct Probe {
        int k;
        std::uint32_t address;
        int rate;
        bool valid;
    };
    // Entries 0, 112 and 119 are all zero and count as valid at rate 8, while entry 3 also has
    // address 0 but is refused. Entry 4 takes its 16 from entry 3, so the order of the entries
    // matters.
    const Probe probes[] = {{0, 0, 8, true},   {1, 0x2220, 8, true}, {2, 0x700, 10, false},
                            {3, 0, 16, false}, {4, 0x610, 16, true}, {5, 0x1FFFFF, 8, false},
                            {112, 0, 8, true}, {119, 0, 8, true}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.k);
        EXPECT_EQ(t.phrases[static_cast<std::size_t>(p.k)].address, p.address);
        EXPECT_EQ(t.phrases[static_cast<std::size_t>(p.k)].rateCode, p.rate);
        EXPECT_EQ(t.phrases[static_cast<std::size_t>(p.k)].valid, p.valid);
    }

    Msm6376PhraseTable none;
    none.build({first});
    EXPECT_FALSE(none.bankFound);
    EXPECT_FALSE(none.phrases[0].valid);
}

TEST(RomFiles, TailsSpeechHeadersAndYmzMemory)
{
    testsupport::TempDir dir;
    writeText(dir.file("game.eep"), "0123456789");
    std::uint8_t buf[4] = {9, 9, 9, 9};
    EXPECT_EQ(readFileTail(dir.file("game"), "eep", buf, 4), 4);
    EXPECT_EQ(std::string(buf, buf + 4), "6789");
    std::uint8_t big[16] = {};
    // A file shorter than the buffer is read whole to the front, and the return value tells how
    // many bytes count.
    EXPECT_EQ(readFileTail(dir.file("game"), "eep", big, 16), 10);
    EXPECT_EQ(std::string(big, big + 10), "0123456789");
    // A file that cannot be read gives -1 and leaves the buffer as it was, so the '6' of the
    // earlier read is still there.
    EXPECT_EQ(readFileTail(dir.file("game"), "rtc", buf, 4), -1);
    EXPECT_EQ(buf[0], '6');
    // Companion files and sound ROMs that are pipes or folders are not read (a pipe would wait
    // for a writer forever).
    ASSERT_EQ(::mkfifo(dir.file("game.rpk").c_str(), 0644), 0);
    std::filesystem::create_directory(dir.file("game.msp"));
    EXPECT_EQ(readFileTail(dir.file("game"), "rpk", buf, 4), -1);
    EXPECT_EQ(readFileTail(dir.file("game"), "msp", buf, 4), -1);
    EXPECT_EQ(buf[0], '6');
    EXPECT_EQ(soundRomSetKind({dir.file("game.rpk")}), SoundRomSet::None);

    // The length is given because the text starts with a zero byte, where a plain C string would
    // end.
    writeText(dir.file("speech.bin"), std::string("\x00\x5A\xA5\x69\x55\x01", 6));
    writeText(dir.file("oki.bin"), std::string("\x00\x00\x00\x00\x00\x01", 6));
    EXPECT_EQ(soundRomSetKind({dir.file("speech.bin")}), SoundRomSet::Upd7759);
    EXPECT_EQ(soundRomSetKind({dir.file("oki.bin"), dir.file("speech.bin")}), SoundRomSet::Oki);
    EXPECT_EQ(soundRomSetKind({dir.file("missing.bin")}), SoundRomSet::None);
    EXPECT_EQ(soundRomSetKind({}), SoundRomSet::None);

    Z20Ymz280b chip;
    // The missing file takes up no room: 10 bytes and 6 bytes make 16, so byte 10 is the first of
    // oki.bin and byte 15 its last.
    loadYmz280bSamples(chip, {dir.file("game.eep"), dir.file("missing"), dir.file("oki.bin")}, 2);
    EXPECT_EQ(chip.rom.size(), 16u);
    EXPECT_EQ(chip.rom[10], 0);
    EXPECT_EQ(chip.rom[15], 1);
    EXPECT_TRUE(chip.haveRom);
    EXPECT_EQ(chip.panMode, 2);
    // An empty list clears the samples of the load before, along with the flag that says there are
    // any.
    loadYmz280bSampleRom(chip, {});
    EXPECT_TRUE(chip.rom.empty());
    EXPECT_FALSE(chip.haveRom);
}

TEST(LinkSender, WrapsTheFourValueSender)
{
    std::vector<int> got;
    LinkSender3 three;
    wrapLinkSender(three, [&](int a, int b, int c, int d) { got = {a, b, c, d}; });
    ASSERT_TRUE(static_cast<bool>(three));
    three(1, 0x55, 7);
    EXPECT_EQ(got, (std::vector<int>{1, 0x55, 7, 0}));
    // Wrapping an empty sender must leave an empty one, or a caller testing it would believe a
    // link is there.
    wrapLinkSender(three, {});
    EXPECT_FALSE(static_cast<bool>(three));
}

} // namespace
