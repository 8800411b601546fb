/*
 * Checks how Z20SoundManager turns sound ROM images into 16-bit samples and a map from phrase
 * numbers to sample slots, for OKI phrase-table banks and uPD7759 banks. OkiRom and updBank build
 * the ROMs in memory, so the expected samples can be worked out by hand from the nibbles. The
 * tests pass images, a sound type and a rate of 16000 to loadSoundRomImages, then read the
 * manager's public fields: map[row * 256 + phrase] gives the slot, samples[slot] the decoded data
 * and its rate. A second load on the same manager replaces the counts of the first.
 */
#include "sound/core/soundmanager.h"

#include "testutil.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// An OKI phrase-table bank: the header word 00 02 20 00 at entry 1 passes the bank test.
struct OkiRom {
    Bytes b = Bytes(0x300, 0);
    OkiRom() { entry(1, 0, 0x220); }
    // Packs the rate code into the top two bits of a 24-bit big-endian value and the byte offset
    // below it: code 1 with offset 0x230 gives 0x400230, stored as 40 02 30. An offset of 0x400000
    // or more would spill into the code.
    void entry(int p, unsigned code, unsigned offset)
    {
        const std::uint32_t v = code << 22 | offset;
        b[4 * p] = static_cast<std::uint8_t>(v >> 16);
        b[4 * p + 1] = static_cast<std::uint8_t>(v >> 8);
        b[4 * p + 2] = static_cast<std::uint8_t>(v);
    }
    // Copies without a bounds check, so at + d.size() must stay within the 0x300 bytes.
    void data(unsigned at, Bytes d) { std::copy(d.begin(), d.end(), b.begin() + at); }
};

// A uPD7759 bank: last phrase number, the signature, the word offsets, then the phrases.
Bytes updBank(const std::vector<Bytes>& phrases, std::size_t size = 0)
{
    Bytes b(5 + 2 * phrases.size(), 0);
    // The byte holds the count minus one, so phrases must have 1 to 256 entries.
    b[0] = static_cast<std::uint8_t>(phrases.size() - 1);
    b[1] = 0x5A, b[2] = 0xA5, b[3] = 0x69, b[4] = 0x55;
    for (std::size_t p = 0; p < phrases.size(); ++p) {
        // Offsets count 16-bit words, so a phrase has to start on an even byte. With one phrase,
        // header and table take 7 bytes: one pad byte follows, word is 4 and the phrase starts at
        // byte 8.
        if (b.size() & 1)
            b.push_back(0);
        const std::size_t word = b.size() / 2;
        b[5 + 2 * p] = static_cast<std::uint8_t>(word >> 8);
        b[6 + 2 * p] = static_cast<std::uint8_t>(word);
        b.push_back(0xFF); // the byte skipped at a phrase start
        b.insert(b.end(), phrases[p].begin(), phrases[p].end());
    }
    if (size > b.size())
        b.resize(size, 0);
    return b;
}

const std::vector<std::int16_t>& data(const Z20SoundManager& m, int slot)
{
    return m.samples[static_cast<std::size_t>(slot)].data;
}

} // namespace

TEST(SoundRomsOki, PhraseTableDecode)
{
    OkiRom rom;
    // 0x82 announces two data bytes, read high nibble first; the closing 0x00 has bit 7 clear and
    // ends the phrase.
    rom.data(0x220, {0x82, 0x70, 0x0F, 0x00});
    rom.entry(2, 1, 0x230);
    rom.data(0x230, {0x81, 0x00, 0x00});
    rom.entry(3, 3, 0x230); // undefined rate code: keeps the entry before
    rom.entry(6, 2, 0x240); // data without a block header: empty
    // The offset lies past the 0x300-byte image: the phrase is expected empty, yet still loaded
    // and mapped.
    rom.entry(7, 0, 0x5000);
    Z20SoundManager m;
    m.loadSoundRomImages({rom.b}, 0, 16000);
    EXPECT_EQ(m.okiBanks, 1);
    EXPECT_EQ(m.count, 120);
    EXPECT_EQ(m.level, 255);
    // The signal starts at -2 and is scaled by 15. Code 7 at step 16 adds 16 + 8 + 4 + 2 = 30,
    // giving 28 and 420. The two 0 codes add 34 / 8 = 4 and 31 / 8 = 3, giving 480 and 525. Code
    // 15 at step 28 takes away 52, giving -17 and -255.
    EXPECT_EQ(data(m, 1), (std::vector<std::int16_t>{420, 480, 525, -255})) << "codes 7, 0, 0, 15";
    EXPECT_EQ(data(m, 2), (std::vector<std::int16_t>{0, 30}));
    EXPECT_EQ(m.okiPred, -2) << "reset for phrase 6, whose data has no block header";
    EXPECT_EQ(m.okiIdx, 0);

    struct Want {
        int phrase;
        std::size_t samples;
        int rate;
        int divisor;
    };
    for (const Want& w :
         {Want{0, 4, 16000, 8}, Want{1, 4, 16000, 8}, Want{2, 2, 12800, 10}, Want{3, 2, 12800, 10},
          Want{5, 0, 16000, 8}, Want{6, 0, 8000, 16}, Want{7, 0, 16000, 8}}) {
        SCOPED_TRACE(w.phrase);
        const auto& s = m.samples[static_cast<std::size_t>(w.phrase)];
        EXPECT_EQ(s.data.size(), w.samples);
        EXPECT_EQ(s.rate, w.rate);
        EXPECT_EQ(s.divisor, w.divisor);
        EXPECT_EQ(s.clock, 128000);
        EXPECT_EQ(s.loaded, 1);
        EXPECT_EQ(m.map[static_cast<std::size_t>(w.phrase)], w.phrase);
    }
    EXPECT_EQ(data(m, 0), std::vector<std::int16_t>(4, 0));
    EXPECT_EQ(m.samples[2].clock / m.samples[2].divisor, 12800);
}

TEST(SoundRomsOki, FirstUndefinedRateCodeGetsTheNominalRate)
{
    OkiRom rom;
    rom.entry(1, 3, 0x220);
    rom.data(0x220, {0x81, 0x11});
    Z20SoundManager m;
    m.loadSoundRomImages({rom.b}, 0, 16000);
    EXPECT_EQ(m.samples[1].rate, 16000) << "a phrase at rate 0 would play forever";
    EXPECT_EQ(m.samples[1].divisor, 8);
}

TEST(SoundRomsOki, TonePhrases)
{
    Z20SoundManager m;
    m.loadSoundRomImages({OkiRom().b}, 0, 16000);
    struct Tone {
        int phrase;
        std::size_t length;
        double hz;
    };
    for (const Tone& t :
         {Tone{112, 1024, 2000}, Tone{115, 8000, 2000}, Tone{116, 1024, 1000}, Tone{119, 8000, 1000}}) {
        SCOPED_TRACE(t.phrase);
        const int slot = m.map[static_cast<std::size_t>(t.phrase)];
        EXPECT_EQ(slot, t.phrase);
        const auto& s = data(m, slot);
        ASSERT_EQ(s.size(), t.length);
        EXPECT_EQ(*std::max_element(s.begin(), s.end()), 8191);
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(s[static_cast<std::size_t>(i)], 0);
            EXPECT_EQ(s[s.size() - 1 - static_cast<std::size_t>(i)], 0);
        }
        // The 20 silent samples at both ends are cut off, so the zero crossings measured come from
        // the tone alone.
        const std::vector<std::int16_t> body(s.begin() + 20, s.end() - 20);
        EXPECT_NEAR(soundtest::measuredFrequency(body, 16000), t.hz, t.hz * 0.005);
        EXPECT_EQ(m.samples[static_cast<std::size_t>(slot)].rate, 16000);
    }
}

TEST(SoundRomsOki, BanksAcrossFiles)
{
    OkiRom a, b, c;
    b.data(0x220, {0x81, 0x77});
    Bytes noHeader(64, 0x11);
    struct Case {
        const char* name;
        std::vector<Bytes> files;
        int soundType;
        int banks;
        int count;
    };
    // A bank counts 120 slots: 112 phrases and 8 tones. The short file has 00 02 20 at bytes 4 to
    // 6 but ends before the header word's fourth byte.
    const Case cases[] = {
        {"one bank", {a.b}, 0, 1, 120},
        {"two banks", {a.b, noHeader, b.b}, 0, 2, 240},
        {"at most two banks", {a.b, b.b, c.b}, 0, 2, 240},
        {"no bank header", {noHeader}, 0, 0, 0},
        {"sound type 7 loads no OKI phrases", {a.b}, 7, 0, 0},
        {"short file", {Bytes{0, 0, 0, 0, 0, 2, 0x20}}, 0, 0, 0},
        {"no files", {}, 0, 0, 0},
        {"empty file", {Bytes{}}, 0, 0, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        Z20SoundManager m;
        m.loadSoundRomImages(t.files, t.soundType, 16000);
        EXPECT_EQ(m.okiBanks, t.banks);
        EXPECT_EQ(m.count, t.count);
    }
    Z20SoundManager m;
    m.loadSoundRomImages({a.b, noHeader, b.b}, 0, 16000);
    // The phrases of both banks come first, then eight tones per bank: phrase 1 of the second bank
    // is 112 + 1 = 113, the first tone is 2 * 112 = 224, the last 224 + 8 + 7 = 239.
    EXPECT_EQ(m.map[256 + 1], 113);
    EXPECT_EQ(data(m, 113).size(), 2u);
    EXPECT_EQ(m.map[112], 224);
    EXPECT_EQ(m.map[256 + 119], 239);

    // The bank test also accepts the header word at offset 8.
    Bytes at8(16, 0);
    at8[9] = 0x02, at8[10] = 0x20;
    m.loadSoundRomImages({at8}, 0, 16000);
    EXPECT_EQ(m.okiBanks, 1);
}

TEST(SoundRomsUpd, OneBankPhrasesAndCommands)
{
    std::vector<Bytes> phrases(10, Bytes{0x81, 0x00, 0x11, 0x00});
    phrases[0] = {0x43, 0x00}; // rate 40000, 256 zero nibbles... and data past it
    // 256 nibbles fill bytes 1 to 128; byte 129 is the 0 that ends the phrase.
    phrases[0].resize(2 + 128, 0x00);
    phrases[0][1] = 0x77;
    phrases[1] = {0x05, 0x00};                   // 24 zero samples at the carried rate
    phrases[2] = {0x89, 0x02, 0x77, 0x80, 0x00}; // 3 nibbles 7, 7, 8 at 16000
    phrases[3] = {0x00};                         // nothing: 128 zero samples
    phrases[4] = {0xC1, 0x3F, 0x01, 0x17, 0x00}; // repeat twice: 2 nibbles, rate 2500
    Z20SoundManager m;
    m.loadSoundRomImages({updBank(phrases)}, 0, 16000);
    EXPECT_EQ(m.count, 11);
    EXPECT_EQ(m.bankMaskByte, 0);
    for (int p = 0; p < 10; ++p)
        EXPECT_EQ(m.map[static_cast<std::size_t>(p)], p + 1) << p;
    EXPECT_TRUE(data(m, 0).empty());
    EXPECT_EQ(m.samples[1].rate, 40000);
    EXPECT_EQ(data(m, 1).size(), 256u);
    EXPECT_EQ(data(m, 1)[0], 1280);
    EXPECT_EQ(data(m, 2), std::vector<std::int16_t>(24, 0));
    EXPECT_EQ(m.samples[2].rate, 40000);
    EXPECT_EQ(data(m, 3), (std::vector<std::int16_t>{1280, 3712, 3712}));
    EXPECT_EQ(m.samples[3].rate, 16000);
    EXPECT_EQ(data(m, 4), std::vector<std::int16_t>(128, 0));
    EXPECT_EQ(m.samples[5].rate, 2500);
    // Nibbles 1 and 7 first add 0 and 10, in units of 128. The step state they leave makes the
    // second pass add 1 and 15, so the sums are 0, 10, 11 and 26.
    EXPECT_EQ(data(m, 5), (std::vector<std::int16_t>{0, 1280, 1408, 3328}))
        << "the repeat decodes its block again with the state carried on";
    EXPECT_EQ(m.samples[5].divisor, 0);
    EXPECT_EQ(m.samples[5].clock, 0);
}

TEST(SoundRomsUpd, RateCodes)
{
    for (int c : {0, 1, 9, 63}) {
        SCOPED_TRACE(c);
        Z20SoundManager m;
        m.loadSoundRomImages({updBank({{static_cast<std::uint8_t>(0x80 | c), 0x00, 0x70, 0x00}})}, 0, 16000);
        EXPECT_EQ(m.samples[1].rate, 160000 / (c + 1));
    }
}

TEST(SoundRomsUpd, BanksRowsAndBounds)
{
    // Padded to 0x20000 bytes, the bank size, so that images joined end to end put the next
    // signature where the next bank begins.
    const Bytes one = updBank({{0x81, 0x00, 0x10, 0x00}}, 0x20000);
    const Bytes two = updBank({{0x81, 0x00, 0x10, 0x00}, {0x00}}, 0x20000);
    {
        SCOPED_TRACE("two banks from two files: bank 1 is row 4");
        Z20SoundManager m;
        m.loadSoundRomImages({one, two}, 0, 16000);
        EXPECT_EQ(m.map[0], 1);
        EXPECT_EQ(m.map[4 * 256 + 0], 2);
        EXPECT_EQ(m.map[4 * 256 + 1], 3);
        EXPECT_EQ(m.count, 4);
        EXPECT_EQ(m.bankMaskByte, 1);
    }
    {
        SCOPED_TRACE("two banks from one file: row 1");
        Bytes both = one;
        both.insert(both.end(), two.begin(), two.end());
        Z20SoundManager m;
        m.loadSoundRomImages({both}, 0, 16000);
        EXPECT_EQ(m.map[256 + 1], 3);
        EXPECT_EQ(m.bankMaskByte, 1);
    }
    {
        SCOPED_TRACE("a bank without the signature ends the decoding");
        Z20SoundManager m;
        m.loadSoundRomImages({one, Bytes(0x20000, 0x33), two}, 0, 16000);
        EXPECT_EQ(m.map[0], 1);
        EXPECT_EQ(m.samples[1].loaded, 1);
        // The first bank's map entry and sample stay in place; just the count and the mask are
        // left at 0.
        EXPECT_EQ(m.count, 0);
        EXPECT_EQ(m.bankMaskByte, 0);
    }
    {
        SCOPED_TRACE("more banks than map rows stop at the eighth");
        std::vector<Bytes> files(9, one);
        Bytes all;
        for (const Bytes& f : files)
            all.insert(all.end(), f.begin(), f.end());
        Z20SoundManager m;
        m.loadSoundRomImages({all}, 0, 16000);
        EXPECT_EQ(m.count, 9);
        EXPECT_EQ(m.bankMaskByte, 3);
        EXPECT_EQ(m.map[7 * 256], 8);
    }
    {
        SCOPED_TRACE("more phrases than 8-bit slot numbers stop at slot 255");
        const Bytes big = updBank(std::vector<Bytes>(200, Bytes{0x81, 0x00, 0x10, 0x00}), 0x20000);
        Bytes all = big;
        all.insert(all.end(), big.begin(), big.end());
        Z20SoundManager m;
        m.loadSoundRomImages({all}, 0, 16000);
        EXPECT_EQ(m.count, 256);
        // Slot 0 is the empty one, so the first bank takes slots 1 to 200 and phrase p of the
        // second takes 201 + p. Phrase 54 gets slot 255, and phrase 55 stays mapped to 0.
        EXPECT_EQ(m.map[256 + 54], 255);
        EXPECT_EQ(m.map[256 + 55], 0);
        EXPECT_EQ(m.samples[256].loaded, 0);
        EXPECT_EQ(m.bankMaskByte, 1);
    }
}

TEST(SoundRomsUpd, OffsetsPastTheDataAndFiles)
{
    Bytes rom = updBank({{0x81, 0x00, 0x10, 0x00}, {0x40}});
    rom[5] = 0xFF, rom[6] = 0xFF; // phrase 0 starts far past the data
    Z20SoundManager m;
    m.loadSoundRomImages({rom}, 0, 16000);
    EXPECT_EQ(data(m, 1), std::vector<std::int16_t>(128, 0));
    EXPECT_EQ(data(m, 2).size(), 256u) << "a block cut by the end of the data reads zero nibbles";

    const auto dir = soundtest::tempFolder();
    soundtest::writeFile(dir / "a.bin", updBank({{0x81, 0x00, 0x10, 0x00}}));
    m.loadSoundRoms({(dir / "a.bin").string(), (dir / "missing.bin").string()}, 0, 16000);
    EXPECT_EQ(m.count, 2);
    m.loadSoundRoms({(dir / "missing.bin").string()}, 0, 16000);
    EXPECT_EQ(m.count, 0);
    m.loadSoundRoms({}, 0, 16000);
    EXPECT_EQ(m.count, 0);
}
