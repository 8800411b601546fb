/*
 * Tests two FM chip models through register writes and the samples that follow. A write changes
 * patches, pitch or key state; each calcSamples call then advances the envelopes, phases and noise
 * by one sample, so the order of writes and renders matters. Z20Ym2413 is checked at 44100 Hz and
 * looked into directly, while Ym2413 is driven at 64000 Hz through writeAddress, writeData and
 * fill. Both rest on tables built per output rate, which are spot-checked first.
 */
#include "sound/core/ym2413tables.h"
#include "sound/core/z20ym2413.h"

#include "testutil.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>

#include <gtest/gtest.h>

namespace {

std::vector<int> render(Z20Ym2413& chip, int n)
{
    std::vector<int> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        out.push_back(chip.calcSamples());
    return out;
}

// A plain sine voice on channel 0: the user instrument with a silent modulator.
void sineVoice(Z20Ym2413& chip, int fnum, int block, int ml)
{
    // Both operators attack at the fastest rate and hold, so the tone stays level while it is
    // measured.
    chip.writeReg(0x00, 0x20);                                 // modulator: sustained, ML 0
    chip.writeReg(0x01, static_cast<std::uint8_t>(0x20 | ml)); // carrier: sustained
    chip.writeReg(0x02, 0x3F);                                 // modulator at the lowest level
    chip.writeReg(0x03, 0x00);
    chip.writeReg(0x04, 0xF0);
    chip.writeReg(0x05, 0xF0);
    chip.writeReg(0x06, 0x0F);
    chip.writeReg(0x07, 0x0F);
    chip.writeReg(0x30, 0x00); // user instrument, loudest
    chip.writeReg(0x10, static_cast<std::uint8_t>(fnum & 0xFF));
    // Written last because bit 4 is the key: patch and low pitch bits are then in place when the
    // note starts. fnum has 9 bits, so 400 in block 2 gives 0x90 in 0x10 and 0x10 | 4 | 1 = 0x15
    // here.
    chip.writeReg(0x20, static_cast<std::uint8_t>(0x10 | block << 1 | (fnum >> 8)));
}

} // namespace

TEST(Ym2413Tables, SpotValues)
{
    const Ym2413Tables& t = Ym2413Tables::forRate(44100);
    const Ym2413Tables& c = Ym2413Tables::forRate(64000);
    // One step is 0.1875 dB below 512: 16 steps are 3 dB, 512 x 0.708 = 362. The last entry is 0
    // so that full attenuation is really silent.
    EXPECT_EQ(t.linear[0], 512);
    EXPECT_EQ(t.linear[1], 501);
    EXPECT_EQ(t.linear[16], 362);
    EXPECT_EQ(t.linear[254], 2);
    EXPECT_EQ(t.linear[255], 0);
    EXPECT_EQ(t.vibrato[0], 256);
    EXPECT_EQ(t.vibrato[64], 258);
    EXPECT_EQ(t.vibrato[192], 253);
    EXPECT_EQ(t.tremolo[0], 12);
    EXPECT_EQ(t.tremolo[64], 25);
    EXPECT_EQ(t.tremolo[192], 0);
    EXPECT_EQ(t.attackCurve[0], 128);
    EXPECT_EQ(t.attackCurve[1], 127);
    EXPECT_EQ(t.attackCurve[2], 108);
    EXPECT_EQ(t.attackCurve[127], 0);
    // Sine entries are attenuation steps plus one. Entry 64 is sin 45 degrees, 3.01 dB / 0.1875 =
    // 16, stored as 17. The negative half has the same numbers with a minus sign, which a 0 at the
    // peak could not carry.
    EXPECT_EQ(t.fullSine[0], 256);
    EXPECT_EQ(t.fullSine[1], 204);
    EXPECT_EQ(t.fullSine[127], 1);
    EXPECT_EQ(t.fullSine[128], 1);
    EXPECT_EQ(t.fullSine[255], 256);
    EXPECT_EQ(t.fullSine[256 + 64], -17);
    EXPECT_EQ(t.halfSine[64], 17);
    EXPECT_EQ(t.halfSine[300], 256);
    // Level 1 is 3 dB, or 8 envelope steps shifted left by 15. Level 15 is 16 times that and not
    // 15 times.
    EXPECT_EQ(t.sustainLevel[1], 0x40000u);
    EXPECT_EQ(t.sustainLevel[15], 0x400000u);
    // The indexes are the top fnum bit, the block and the key-scale flag: with the flag 7 x 2 + 1
    // = 15, without it 7 / 2 = 3.
    EXPECT_EQ(t.keyScaleRate[1][7][1], 15u);
    EXPECT_EQ(t.keyScaleRate[1][7][0], 3u);
    EXPECT_EQ(t.level[15][7][0][3], static_cast<int>(42 / 0.1875));
    EXPECT_EQ(t.level[15][0][10][3], 40) << "t at or below 0 keeps the base";
    for (int v : t.vibrato)
        ASSERT_TRUE(v >= 253 && v <= 258);
    for (int v : t.tremolo)
        ASSERT_TRUE(v >= 0 && v <= 25);

    struct Dphase {
        int fnum, block, ml;
        std::uint32_t at44100, at64000;
    };
    for (const Dphase& d : {Dphase{256, 4, 1, 2309, 1591}, Dphase{511, 7, 15, 553030, 381072},
                            Dphase{1, 0, 0, 0, 0}, Dphase{172, 3, 2, 1551, 1069}}) {
        SCOPED_TRACE(d.fnum);
        // The increment is worked out at the chip's own 3579545 / 72 = 49715.9 Hz and then scaled:
        // 256 in block 4 at ML 1 is 2048, and 2048 x 49715.9 / 44100 = 2308.8, rounded to 2309.
        EXPECT_EQ(t.phaseIncrement[d.fnum][d.block][d.ml], d.at44100);
        EXPECT_EQ(c.phaseIncrement[d.fnum][d.block][d.ml], d.at64000);
    }
    EXPECT_EQ(t.attackRate[5][1], 1082u);
    EXPECT_EQ(c.attackRate[5][1], 746u);
    EXPECT_EQ(t.decayRate[7][2], 433u);
    EXPECT_EQ(c.decayRate[7][2], 298u);
    EXPECT_EQ(t.attackRate[15][3], 0x400000u);
    EXPECT_EQ(t.attackRate[0][3], 0u);

    Z20Ym2413 chip;
    // The vibrato and tremolo steps depend on the output rate too: fewer samples a second need a
    // larger step, 10 at 44100 Hz against 7 at 64000 Hz.
    EXPECT_EQ(chip.pm_dphase, 10u);
    EXPECT_EQ(chip.am_dphase, 5u);
    Ym2413 classic;
    ASSERT_NE(classic.chip(), nullptr);
    EXPECT_EQ(classic.chip()->pm_dphase, 7u);
    EXPECT_EQ(classic.chip()->am_dphase, 4u);
    EXPECT_EQ(chip.patch[1][0].ML, 1);
    EXPECT_EQ(chip.patch[1][1].TL, 0);
    EXPECT_EQ(chip.patch[3][0].TL, 0x19);
    EXPECT_EQ(chip.patch[3][0].KL, 2);
    EXPECT_EQ(chip.patch[16][0].FB, 0);
    // Slots hold the position of a patch as a number. Modulator and carrier patches lie in turn,
    // so the carrier of instrument 0 is one patch size past the base.
    EXPECT_EQ(chip.ch[4].car.patch, Z20Ym2413::kPatchBase + Z20Ym2413::kPatchSize);
    EXPECT_EQ(chip.ch[4].mod.plfoAm, 176u);
}

TEST(Z20Ym2413, SilentWithoutKeyOn)
{
    Z20Ym2413 chip;
    // Instrument 3 at full volume and a pitch are set, but no 0x20 register is written, so no key
    // bit is on.
    for (int r = 0x30; r <= 0x38; ++r)
        chip.writeReg(r, 0x30);
    for (int r = 0x10; r <= 0x18; ++r)
        chip.writeReg(r, 0xA0);
    for (int v : render(chip, 2000))
        ASSERT_EQ(v, 0);
}

TEST(Z20Ym2413, ToneFrequencyOnRenderedOutput)
{
    struct Case {
        int fnum, block, ml;
    };
    for (const Case& c : {Case{256, 4, 1}, Case{172, 3, 2}, Case{400, 2, 1}, Case{300, 5, 1}}) {
        SCOPED_TRACE(c.fnum);
        Z20Ym2413 chip;
        sineVoice(chip, c.fnum, c.block, c.ml);
        const std::vector<int> out = render(chip, 44100);
        // Twice the real multiple, since ML 0 means one half; hence the division by 2 below. The
        // table ends at ML 3, so a case with a higher ml needs more entries.
        static constexpr int kMult[] = {1, 2, 4, 6};
        const double want = c.fnum * 3579545.0 / 72.0 * std::pow(2.0, c.block - 19) * kMult[c.ml] / 2.0;
        // The first 2000 samples, about 45 ms, are left out so that the start of the note does not
        // affect the mean.
        EXPECT_NEAR(soundtest::measuredFrequency(std::vector<int>(out.begin() + 2000, out.end()), 44100),
                    want, want * 0.005);
        EXPECT_GT(*std::max_element(out.begin(), out.end()), 1000);
    }
    // The first-generation model runs the same voice at 64000 Hz through its address latch.
    Ym2413 classic;
    // Used only as a record of the register values. They are copied in the order sineVoice writes
    // them, with the key-on register last.
    Z20Ym2413 regs;
    sineVoice(regs, 256, 4, 1);
    for (int r : {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x30, 0x10, 0x20}) {
        classic.writeAddress(static_cast<std::uint8_t>(r));
        classic.writeData(regs.reg[static_cast<std::size_t>(r)]);
    }
    std::vector<std::int16_t> out(64000);
    classic.fill(out.data(), 64000);
    const double want = 256 * 3579545.0 / 72.0 * std::pow(2.0, 4 - 19) * 2 / 2.0;
    EXPECT_NEAR(soundtest::measuredFrequency(std::vector<std::int16_t>(out.begin() + 3000, out.end()), 64000),
                want, want * 0.005);
}

TEST(Z20Ym2413, KeyOnOffRules)
{
    Z20Ym2413 chip;
    chip.writeReg(0x05, 0x20); // user carrier: slow attack
    chip.writeReg(0x30, 0x00);
    chip.writeReg(0x10, 0x80);
    // 0x18 is the key bit with block 4; the same value is written again later to show that only a
    // change of the key bit starts a note.
    chip.writeReg(0x20, 0x18);
    ASSERT_EQ(chip.ch[0].car.eg_mode, Z20Ym2413::Attack);
    render(chip, 300);
    const std::uint32_t phase = chip.ch[0].car.eg_phase;
    ASSERT_EQ(chip.ch[0].car.eg_mode, Z20Ym2413::Attack);
    ASSERT_GT(phase, 0u);
    chip.writeReg(0x20, 0x18); // key bit already set: no restart
    EXPECT_EQ(chip.ch[0].car.eg_phase, phase);
    const Ym2413Tables& t = Ym2413Tables::forRate(44100);
    chip.writeReg(0x20, 0x08); // key off during the attack
    EXPECT_EQ(chip.ch[0].car.eg_mode, Z20Ym2413::Release);
    // An attack phase counts progress, while a release phase counts attenuation. The curve
    // converts one to the other, indexed by the bits above the lower 15; without it the level
    // would jump at key off.
    EXPECT_EQ(chip.ch[0].car.eg_phase, static_cast<std::uint32_t>(t.attackCurve[phase >> 15]) << 15)
        << "the release starts from the level heard";
    const std::uint32_t released = chip.ch[0].car.eg_phase;
    chip.writeReg(0x20, 0x08); // key off again: nothing more is released
    EXPECT_EQ(chip.ch[0].car.eg_phase, released);
    chip.writeReg(0x20, 0x28); // sustain bit change
    EXPECT_EQ(chip.ch[0].car.sustine, 1);
    // Register numbers outside 0 to 0x3F are ignored. Masked to six bits, 0xFF and -1 would both
    // land on 0x3F, which is why that one is checked.
    for (int r : {0x40, 0xFF, -1})
        chip.writeReg(r, 0x55);
    EXPECT_EQ(chip.reg[0x3F], 0);
}

TEST(Z20Ym2413, RhythmDrumsAndLevels)
{
    Z20Ym2413 chip;
    chip.writeReg(0x16, 0x20);
    // Block 2 and the top fnum bit without the key bit: in rhythm mode the drum is started from
    // 0x0E.
    chip.writeReg(0x26, 0x05);
    chip.writeReg(0x0E, 0x30); // rhythm mode with the bass drum
    EXPECT_EQ(chip.rythm_mode, 1);
    EXPECT_EQ(chip.ch[6].patch_number, 16);
    EXPECT_EQ(chip.ch[7].mod.type, 1);
    EXPECT_EQ(chip.ch[6].car.eg_mode, Z20Ym2413::Attack);
    render(chip, 50);
    const std::uint32_t phase = chip.ch[6].car.eg_phase;
    chip.writeReg(0x0E, 0x30); // the same drum bit again: started once
    EXPECT_EQ(chip.ch[6].car.eg_phase, phase);
    std::vector<int> out = render(chip, 2000);
    EXPECT_NE(*std::max_element(out.begin(), out.end()), 0) << "the bass drum sounds";

    // The low nibble is the level in units of 4, so 10 gives 40; the high 7 would pick an
    // instrument outside rhythm mode.
    chip.writeReg(0x36, 0x7A);
    EXPECT_EQ(chip.ch[6].car.volume, 40);
    EXPECT_EQ(chip.ch[6].patch_number, 16) << "0x36 changes only the bass-drum level in rhythm mode";
    // Both nibbles are levels here, the high one for the modulator slot and the low one for the
    // carrier slot: 5 x 4 = 20 and 10 x 4 = 40.
    chip.writeReg(0x37, 0x5A);
    EXPECT_EQ(chip.ch[7].mod.volume, 20);
    EXPECT_EQ(chip.ch[7].car.volume, 40);
    chip.writeReg(0x38, 0x3C);
    EXPECT_EQ(chip.ch[8].mod.volume, 12);
    EXPECT_EQ(chip.ch[8].car.volume, 48);

    chip.writeReg(0x0E, 0x2F); // snare, tom, cymbal, hi-hat; bass drum off
    EXPECT_EQ(chip.ch[7].car.eg_mode, Z20Ym2413::Attack);
    EXPECT_EQ(chip.ch[8].mod.eg_mode, Z20Ym2413::Attack);
    EXPECT_EQ(chip.ch[6].car.eg_mode, Z20Ym2413::Release);
    out = render(chip, 2000);
    int changes = 0;
    for (std::size_t i = 1; i < out.size(); ++i)
        changes += out[i] != out[i - 1];
    EXPECT_GT(changes, 100) << "the drums sound";

    chip.reset();
    EXPECT_EQ(chip.rythm_mode, 0);
    EXPECT_EQ(chip.ch[7].mod.type, 1) << "a reset leaves the rhythm modulators' type";
    // Rhythm mode has to be entered and left again, as it is the switch off that puts the
    // modulator type and the instrument back.
    chip.writeReg(0x0E, 0x20);
    chip.writeReg(0x0E, 0x00);
    EXPECT_EQ(chip.ch[7].mod.type, 0);
    EXPECT_EQ(chip.ch[7].patch_number, 0);
}

TEST(Z20Ym2413, OutputSaturates)
{
    Z20Ym2413 chip;
    // Nine identical notes start together and so add in phase; with the raised master volume the
    // sum must stop at the 16-bit ends and not wrap.
    for (int c = 0; c < 9; ++c) {
        chip.writeReg(0x30 + c, 0x30);
        chip.writeReg(0x10 + c, 0x80);
        chip.writeReg(0x20 + c, 0x1A);
    }
    chip.masterVolume = 4096;
    const std::vector<int> out = render(chip, 4000);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0x7FFF);
    EXPECT_EQ(*std::min_element(out.begin(), out.end()), -0x8000);
}

TEST(Z20Ym2413, UserInstrumentChangeReachesPlayingSlots)
{
    Z20Ym2413 chip;
    sineVoice(chip, 256, 4, 1);
    render(chip, 10);
    const std::uint32_t before = chip.ch[0].car.dphase;
    chip.writeReg(0x01, 0x22); // carrier ML 2
    // The write only marks the patch as changed. The next sample brings the slots up to date and
    // clears the mark; ML 2 is twice ML 1, so the increment doubles.
    EXPECT_NE(chip.patch[0][1].update, 0u);
    render(chip, 1);
    EXPECT_EQ(chip.patch[0][1].update, 0u);
    EXPECT_EQ(chip.ch[0].car.dphase, 2 * before);

    // A saved slot whose patch position names no patch plays the null patch.
    chip.ch[0].car.patch = 12345;
    chip.ch[0].mod.patch = 0;
    render(chip, 10);
}

// Each chip runs its own noise sequence: a second chip in the process, or one that ran before,
// does not move it.
TEST(Z20Ym2413, NoiseSeedIsEachChipsOwn)
{
    Z20Ym2413 alone;
    alone.calcSamples();
    const std::uint32_t afterOne = alone.noiseSeed();
    EXPECT_NE(afterOne, 0xFFFFu);

    Z20Ym2413 a, b;
    EXPECT_EQ(a.noiseSeed(), 0xFFFFu) << "a new chip starts afresh";
    a.calcSamples();
    b.calcSamples();
    EXPECT_EQ(a.noiseSeed(), afterOne);
    EXPECT_EQ(b.noiseSeed(), afterOne) << "the other chip did not step it";
    EXPECT_EQ(a.whitenoise, afterOne >> 11);
    a.reset();
    EXPECT_EQ(a.noiseSeed(), afterOne) << "a reset leaves the noise where it is";

    Ym2413 classic, classic2;
    classic.fill(nullptr, 0);
    std::int16_t out[3];
    classic.fill(out, 3);
    EXPECT_NE(classic.noiseSeed(), 0xFFFFu);
    EXPECT_EQ(classic2.noiseSeed(), 0xFFFFu);
}

// Channels that were never keyed are passed over; working them out instead gives the same samples
// and leaves every slot the same, through key-ons, releases, user patches, rhythm mode and writes
// to channels that stay silent.
TEST(Z20Ym2413, PassingOverStillChannelsChangesNothing)
{
    Z20Ym2413 quick, full;
    full.evaluateStillChannels(true);
    struct Write {
        int sample;
        int reg;
        std::uint8_t value;
    };
    // Keep the entries sorted by sample: the loop looks only at the next one, so an entry out of
    // order would hold back all those after it.
    const Write writes[] = {
        {0, 0x30, 0x10},   {0, 0x10, 0x80},   {0, 0x20, 0x18},   {50, 0x13, 0x40}, // ch 3: fnum only
        {80, 0x33, 0x25},  {120, 0x00, 0x21}, {120, 0x01, 0x61}, {130, 0x31, 0x05}, {130, 0x11, 0x90},
        {140, 0x21, 0x14}, {300, 0x20, 0x08}, {400, 0x16, 0x20}, {450, 0x0E, 0x20}, {460, 0x36, 0x11},
        {600, 0x0E, 0x3F}, {700, 0x0E, 0x00}, {800, 0x25, 0x10}, {900, 0x15, 0xC0}, {1200, 0x21, 0x04},
    };
    size_t next = 0;
    for (int n = 0; n < 3000; ++n) {
        while (next < std::size(writes) && writes[next].sample == n) {
            quick.writeReg(writes[next].reg, writes[next].value);
            full.writeReg(writes[next].reg, writes[next].value);
            ++next;
        }
        // Both chips step exactly once per turn, which keeps their shared timing and noise in
        // line.
        const int a = quick.calcSamples();
        const int b = full.calcSamples();
        ASSERT_EQ(a, b) << "sample " << n;
        // Slots are compared after every sample, so a difference in a silent channel shows where
        // it begins and not only once it can be heard.
        for (size_t c = 0; c < quick.ch.size(); ++c) {
            for (const auto& [q, f] : {std::pair{&quick.ch[c].mod, &full.ch[c].mod},
                                       std::pair{&quick.ch[c].car, &full.ch[c].car}}) {
                ASSERT_EQ(q->phase, f->phase) << "sample " << n << " channel " << c;
                ASSERT_EQ(q->pgout, f->pgout);
                ASSERT_EQ(q->eg_mode, f->eg_mode);
                ASSERT_EQ(q->eg_phase, f->eg_phase);
                ASSERT_EQ(q->output, f->output);
                ASSERT_EQ(q->dphase, f->dphase);
                ASSERT_EQ(q->tll, f->tll);
                ASSERT_EQ(q->egout, f->egout);
            }
        }
    }
}
