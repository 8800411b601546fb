/*
 * Synthesizes YM2413 FM sound one sample per call. Register writes mostly store settings and raise
 * update bits; the next sample's updateSlot then looks up the derived values in the shared tables
 * before the envelope and phase steps use them. In a melodic channel the modulator's output bends
 * the carrier's phase, and in rhythm mode channels 6 to 8 play drums instead. The register array
 * keeps its previous value until a write has been handled, because key edges are found by
 * comparing old with new. Ym2413 wraps the same chip at 64000 Hz and gives silence when it has
 * none.
 */
#include "sound/core/z20ym2413.h"

#include <algorithm>
#include <new>

namespace {

const Ym2413Patch kNullPatch{};

// A 16-bit shift register: the bit fed in at the bottom is bit 15 XOR bit 12, so 0xFFFF becomes
// 0xFFFE. The seed must fit in 16 bits, or seed >> 15 would be more than one bit. A seed of 0
// stays 0, which makes the noise constant.
std::uint32_t nextNoise(std::uint32_t& seed)
{
    seed = ((seed >> 15) ^ ((seed >> 12) & 1)) | ((seed << 1) & 0xFFFF);
    return seed;
}

// Envelope phases run over 22 bits and their top seven, phase >> 15, are the attenuation step from
// 0 to 127. Reaching this bit means the stage has run out.
constexpr std::uint32_t kEgEnd = 1u << 22;

} // namespace

Z20Ym2413::Z20Ym2413() : Z20Ym2413(44100) {}

Z20Ym2413::Z20Ym2413(std::int32_t rate) : t_(&Ym2413Tables::forRate(rate))
{
    for (Ch& c : ch) {
        // updateSlot takes the level of a type 1 slot from its volume and that of a type 0 slot
        // from the patch's TL, so carriers follow the volume register and modulators the
        // instrument.
        c.car.type = 1;
        for (Slot* s : {&c.mod, &c.car}) {
            s->plfoAm = kLfoAmPos;
            s->plfoPm = kLfoPmPos;
        }
    }
    reset();
}

const Z20Ym2413::Patch& Z20Ym2413::patchOf(const Slot& s) const
{
    // Any position that does not name a patch (a damaged saved state included) plays the null patch.
    if (s.patch < kPatchBase)
        return kNullPatch;
    const std::uint32_t rel = s.patch - kPatchBase;
    // 19 instruments of two halves give 38 valid positions. Position 2160 gives rel 392 and idx 7,
    // which is patch[3][1].
    if (rel % kPatchSize != 0 || rel / kPatchSize >= 38)
        return kNullPatch;
    const std::uint32_t idx = rel / kPatchSize;
    return patch[idx / 2][idx % 2];
}

void Z20Ym2413::setPatch(Slot& s, int instrument, int half)
{
    s.patch = kPatchBase + static_cast<std::uint32_t>(instrument) * 2 * kPatchSize +
              static_cast<std::uint32_t>(half) * kPatchSize;
}

void Z20Ym2413::initSlots()
{
    still_ = 0;
    for (Ch& c : ch) {
        c.patch_number = 0;
        c.key_status = 0;
        int half = 0;
        for (Slot* s : {&c.mod, &c.car}) {
            setPatch(*s, 0, half++);
            s->update |= 31;
            s->output = {0, 0};
            s->sintbl = s->phase = s->dphase = s->pgout = 0;
            s->fnum = s->block = s->volume = s->sustine = 0;
            s->tll = s->rks = 0;
            s->eg_mode = Idle;
            s->eg_dphase = s->egout = 0;
            // The end of the envelope range: a slot released without having been keyed goes
            // straight to Finish on its next envelope step.
            s->eg_phase = 0x400000;
        }
    }
}

void Z20Ym2413::reset()
{
    f0 = f4 = 0;
    rythm_mode = 0;
    pm_phase = am_phase = 0;
    // 419430.4 is 6.4 * 65536 and 242483.2 is 3.7 * 65536. At clock / 72 samples a second the
    // 16-bit phases would thus wrap 6.4 and 3.7 times a second, before adjust is applied.
    pm_dphase = t_->adjust(419430.4 / (Ym2413Tables::kClock / 72.0));
    am_dphase = t_->adjust(242483.2 / (Ym2413Tables::kClock / 72.0));
    std::fill(reg.begin(), reg.begin() + 0x38, 0);
    initSlots();
    // Instrument 0, which registers 0 to 7 edit, is restored as well, so a custom patch does not
    // outlive a reset.
    for (int i = 0; i < 19; ++i) {
        patch[i][0] = t_->defaults[i][0];
        patch[i][1] = t_->defaults[i][1];
    }
}

// Redoes only the lookups whose bit is set in the slot or in its patch: 1 phase increment, 2
// envelope rate, 4 level, 8 key-scale rate, 16 waveform. The slot's bits are cleared here, but the
// patch's are left for calcSamples to clear, since other slots may share the patch.
void Z20Ym2413::updateSlot(Slot& s)
{
    const Patch& p = patchOf(s);
    const std::uint32_t u = s.update | p.update;
    if (!u)
        return;
    const int fnum = s.fnum & 511;
    const int block = s.block & 7;
    if (u & 1)
        s.dphase = t_->phaseIncrement[fnum][block][p.ML & 15];
    if (u & 4)
        s.tll = static_cast<std::uint32_t>(
            t_->level[fnum >> 5][block][(s.type == 1 ? s.volume : p.TL) & 63][p.KL & 3]);
    // The key-scale rate goes before the envelope rate, which depends on it.
    if (u & 8)
        s.rks = t_->keyScaleRate[fnum >> 8][block][p.KR & 1];
    if (u & 16)
        s.sintbl = static_cast<std::uint32_t>(p.WF & 1);
    if (u & 2) {
        const std::uint32_t rks = s.rks & 15;
        switch (s.eg_mode) {
        case Attack: s.eg_dphase = t_->attackRate[p.AR & 15][rks]; break;
        case Decay: s.eg_dphase = t_->decayRate[p.DR & 15][rks]; break;
        case Sustain: s.eg_dphase = t_->decayRate[p.RR & 15][rks]; break;
        case Release:
            // The channel's sustain bit comes first and gives the fixed rate 5. Otherwise a patch
            // with EG set releases at its own RR, and one without it at rate 7, because its RR
            // already served the Sustain stage.
            if (s.sustine)
                s.eg_dphase = t_->decayRate[5][rks];
            else if (p.EG)
                s.eg_dphase = t_->decayRate[p.RR & 15][rks];
            else
                s.eg_dphase = t_->decayRate[7][rks];
            break;
        default: s.eg_dphase = 0; break;
        }
    }
    s.update = 0;
}

std::uint32_t Z20Ym2413::envelope(Slot& s, bool tremolo)
{
    const Patch& p = patchOf(s);
    std::uint32_t value;
    switch (s.eg_mode) {
    case Attack:
        s.eg_phase += s.eg_dphase;
        if (s.eg_phase & kEgEnd) {
            s.eg_mode = Decay;
            s.eg_phase = 0;
            // The rate still belongs to the old stage. Bit 2 makes the next updateSlot load the
            // new one, which is why updateSlot has to run before envelope in each sample.
            s.update |= 2;
            value = 0;
        } else {
            value = static_cast<std::uint32_t>(t_->attackCurve[(s.eg_phase >> 15) & 127]);
        }
        break;
    case Decay: {
        s.eg_phase += s.eg_dphase;
        const std::uint32_t sl = t_->sustainLevel[static_cast<std::size_t>(p.SL & 15)];
        if (s.eg_phase >= sl) {
            // The step may overshoot, so the phase is pulled back to the exact sustain level
            // before it is held or decays further.
            s.eg_phase = sl;
            s.update |= 2;
            s.eg_mode = p.EG ? SusHold : Sustain;
        }
        value = s.eg_phase >> 15;
        break;
    }
    case SusHold:
        value = s.eg_phase >> 15;
        if (!p.EG) {
            s.update |= 2;
            s.eg_mode = Sustain;
        }
        break;
    case Sustain:
    case Release:
        s.eg_phase += s.eg_dphase;
        if (s.eg_phase < 0x400000) {
            value = s.eg_phase >> 15;
        } else {
            s.eg_mode = Finish;
            value = 127;
        }
        break;
    default: value = 127; break;
    }
    // Step 127 gives 127 * 2 + 1 = 255 even with a total level of 0, so a finished envelope
    // reaches the value that callers treat as silence.
    std::uint32_t e = value * 2 + s.tll + 1;
    if (tremolo && p.AM)
        e += static_cast<std::uint32_t>(lfoAm);
    s.egout = std::min<std::uint32_t>(e, 255);
    return s.egout;
}

void Z20Ym2413::phaseStep(Slot& s)
{
    const Patch& p = patchOf(s);
    // lfoPm is a factor in 256ths: 256 leaves the increment as it is, and 257 with a dphase of
    // 5120 gives 5140.
    const std::uint32_t inc = p.PM ? (static_cast<std::uint32_t>(lfoPm) * s.dphase) >> 8 : s.dphase;
    s.phase = (s.phase + inc) & 0x3FFFF;
    s.pgout = s.phase >> 9;
}

void Z20Ym2413::rhythmPhaseStep(Slot& s)
{
    if (!patchOf(s).PM)
        s.phase = (s.phase + s.dphase) & 0x3FFFF;
    s.pgout = s.phase >> 9;
}

std::int32_t Z20Ym2413::wave(const Slot& s, std::uint32_t index, std::uint32_t e) const
{
    // The sign of the table entry becomes the sign of the sample, and its size is added to the
    // envelope as attenuation. With e = 10, an entry of 5 reads linear[14] and an entry of -5
    // gives -linear[16]. Sums past the table stop at 255.
    const std::int32_t w = (s.sintbl ? t_->halfSine : t_->fullSine)[index & 511];
    const std::int32_t ei = static_cast<std::int32_t>(e);
    if (w >= 1)
        return t_->linear[static_cast<std::size_t>(std::min(ei + w - 1, 255))];
    return -t_->linear[static_cast<std::size_t>(std::min(ei - w + 1, 255))];
}

std::int32_t Z20Ym2413::modulator(Slot& s)
{
    updateSlot(s);
    const std::uint32_t e = envelope(s, true);
    phaseStep(s);
    std::int32_t o = 0;
    if (e < 255) {
        std::uint32_t index = s.pgout;
        const int fb = patchOf(s).FB & 7;
        if (fb != 0) {
            // Feedback shifts the phase by the mean of the last two outputs. Outputs 100 and 60
            // give a sum of 160, which FB 5 shifts right by 2 to 40 table steps. The final mask
            // also wraps negative results into the table.
            const std::int32_t sum = ((s.output[0] + s.output[1]) >> 1) * 2;
            index = static_cast<std::uint32_t>(static_cast<std::int32_t>(s.pgout) + (sum >> (7 - fb))) & 511;
        }
        o = wave(s, index, e);
    }
    // The history moves on even when the slot is silent, so old feedback dies out after two
    // samples.
    s.output[1] = s.output[0];
    s.output[0] = o;
    return o;
}

std::int32_t Z20Ym2413::carrier(Slot& s, std::int32_t m)
{
    updateSlot(s);
    const std::uint32_t e = envelope(s, true);
    phaseStep(s);
    if (e >= 255)
        return 0;
    // A cycle is 512 steps and m counts four of them, so m = 64 moves the carrier by half a cycle.
    return wave(s, static_cast<std::uint32_t>(static_cast<std::int32_t>(s.pgout) + 4 * m) & 511, e);
}

std::int32_t Z20Ym2413::cymbal(Slot& s, std::int32_t sine, std::uint32_t n)
{
    updateSlot(s);
    const std::int32_t e = static_cast<std::int32_t>(envelope(s, false));
    rhythmPhaseStep(s);
    if (e > 254)
        return 0;
    const std::int32_t w = t_->fullSine[(s.pgout + static_cast<std::uint32_t>(sine & 127) * 4) & 511];
    const std::int32_t ni = static_cast<std::int32_t>(n);
    // This part keeps its sign whatever the wave does; only the second, noisier part follows the
    // sign of w. With e = 10, w = 20 and n = 8 the result is linear[40] + linear[69].
    const std::int32_t base = t_->linear[static_cast<std::size_t>(std::min(4 * e, 255))];
    if (w >= 1)
        return base + t_->linear[static_cast<std::size_t>(std::min(w + e + ni + 31, 255))];
    return base - t_->linear[static_cast<std::size_t>(std::min(e - w + ni + 33, 255))];
}

std::int32_t Z20Ym2413::snare(Slot& s)
{
    updateSlot(s);
    const std::int32_t e = static_cast<std::int32_t>(envelope(s, false));
    rhythmPhaseStep(s);
    if (e >= 255)
        return 0;
    const std::int32_t w = t_->fullSine[s.pgout & 511];
    // whitenoise is 0 to 31, so noise adds up to 62 steps of attenuation. The wave counts for only
    // a quarter: w = 41, e = 10 and whitenoise 5 read linear[30].
    const std::int32_t noise = 2 * static_cast<std::int32_t>(whitenoise);
    if (w >= 1)
        return t_->linear[static_cast<std::size_t>(std::min(e + ((w - 1) >> 2) + noise, 255))];
    return -t_->linear[static_cast<std::size_t>(std::min(e + ((1 - w) >> 2) + noise, 255))];
}

// A slot never keyed since the reset, with nothing pending and no phase step: its envelope
// holds it at full attenuation (output 0) and a sample moves none of its fields. A channel of
// two such slots stays so until the next register write.
bool Z20Ym2413::stillSlot(const Slot& s) const
{
    return s.eg_mode == Idle && s.dphase == 0 && s.egout == 255 && s.pgout == (s.phase >> 9) &&
           (s.update | patchOf(s).update) == 0;
}

int Z20Ym2413::calcSamples()
{
    pm_phase = (pm_phase + pm_dphase) & 0xFFFF;
    lfoPm = t_->vibrato[pm_phase >> 8];
    am_phase = (am_phase + am_dphase) & 0xFFFF;
    lfoAm = t_->tremolo[am_phase >> 8];
    whitenoise = nextNoise(seed_) >> 11;

    std::int32_t melody = 0;
    const int melodic = rythm_mode ? 6 : 9;
    for (int c = 0; c < melodic; ++c) {
        Ch& k = ch[static_cast<std::size_t>(c)];
        if (mask[static_cast<std::size_t>(c)] || k.car.eg_mode == Finish)
            continue;
        const std::uint32_t bit = 1u << c;
        if ((still_ & bit) && !evaluateStill_)
            continue;
        melody += carrier(k.car, modulator(k.mod));
        // Both stored modulator outputs must be 0 too, or the next sample would still shift the
        // feedback history.
        if (stillSlot(k.mod) && stillSlot(k.car) && k.mod.output[0] == 0 && k.mod.output[1] == 0)
            still_ |= bit;
    }

    std::int32_t rhythm = 0;
    if (rythm_mode && !mask[9]) {
        Ch& bd = ch[6];
        Ch& hs = ch[7];
        Ch& tc = ch[8];
        // Taken before channel 8's modulator steps further down, so both cymbal calls use its
        // phase from the previous sample.
        const std::int32_t sine = t_->fullSine[(tc.mod.pgout & 63) * 8];
        if (!mask[6] && bd.car.eg_mode != Finish)
            rhythm += carrier(bd.car, modulator(bd.mod));
        if (!mask[7]) {
            if (hs.mod.eg_mode != Finish)
                rhythm += cymbal(hs.mod, sine, whitenoise * 4);
            if (hs.car.eg_mode != Finish)
                rhythm += snare(hs.car);
        }
        {
            // The tom's phase advances even when it is muted or finished, because the sine above
            // is read from it and the cymbals would otherwise lose their motion.
            Slot& tom = tc.mod;
            updateSlot(tom);
            const bool play = !mask[8] && tom.eg_mode != Finish;
            if (play)
                envelope(tom, false);
            rhythmPhaseStep(tom);
            if (play && tom.egout < 255) {
                const std::int32_t w = (tom.sintbl ? t_->halfSine : t_->fullSine)[tom.pgout & 511];
                const std::int32_t e = static_cast<std::int32_t>(tom.egout);
                if (w >= 1)
                    rhythm += t_->linear[static_cast<std::size_t>(std::min(w + e + 3, 255))];
                else
                    rhythm -= t_->linear[static_cast<std::size_t>(std::min(e - w + 5, 255))];
            }
        }
        if (!mask[8] && tc.car.eg_mode != Finish)
            rhythm += cymbal(tc.car, sine, whitenoise * 2);
    }

    // Only now has every channel been passed, so slots sharing the user patch have had their turn
    // to see its bits. writeReg raises patch bits on instrument 0 alone.
    patch[0][0].update = 0;
    patch[0][1].update = 0;

    // The limits are checked before the final shift: 0x1FFFF >> 2 is 0x7FFF and -0x20000 >> 2 is
    // -0x8000. At master volume 128, a melody of 400 alone gives 128 * 200 = 25600 and a sample of
    // 6400.
    const std::int32_t v = masterVolume * ((melody >> 1) + ((rhythm * 2 * rythmVolume) >> 6));
    if (v > 0x1FFFF)
        return 0x7FFF;
    if (v < -0x20000)
        return -0x8000;
    return v >> 2;
}

void Z20Ym2413::startSlot(Slot& s)
{
    s.update |= 2;
    s.eg_mode = Attack;
    s.eg_phase = 0;
    s.phase = 0;
}

void Z20Ym2413::releaseSlot(Slot& s)
{
    // Attack runs through a curve while release reads the phase directly. Storing the curve's
    // current value as the phase lets the release start at the level being heard instead of
    // jumping.
    if (s.eg_mode == Attack)
        s.eg_phase = static_cast<std::uint32_t>(t_->attackCurve[(s.eg_phase >> 15) & 127]) << 15;
    s.eg_mode = Release;
    s.update |= 2;
}

void Z20Ym2413::keyOn(int c)
{
    Ch& k = ch[static_cast<std::size_t>(c)];
    // The flags hold the key state from before the write, which writeReg works out first. A key
    // that is already down therefore does not restart its envelope.
    if (!slot_on_flag[static_cast<std::size_t>(2 * c)])
        startSlot(k.mod);
    if (!slot_on_flag[static_cast<std::size_t>(2 * c + 1)])
        startSlot(k.car);
    k.key_status = 1;
}

void Z20Ym2413::keyOff(int c)
{
    Ch& k = ch[static_cast<std::size_t>(c)];
    // Only the carrier is released; the modulator's envelope keeps running and shapes the tone
    // while the carrier fades.
    if (slot_on_flag[static_cast<std::size_t>(2 * c + 1)])
        releaseSlot(k.car);
    k.key_status = 0;
}

void Z20Ym2413::setRhythmMode(int on)
{
    rythm_mode = on;
    for (int c = 6; c < 9; ++c) {
        Ch& k = ch[static_cast<std::size_t>(c)];
        // Rhythm mode gives channels 6 to 8 instruments 16 to 18. Leaving it restores the numbers
        // in the high nibbles of registers 0x36 to 0x38.
        const int instrument = on ? 10 + c : (reg[static_cast<std::size_t>(0x30 + c)] >> 4);
        k.patch_number = instrument;
        setPatch(k.mod, instrument, 0);
        setPatch(k.car, instrument, 1);
    }
    // In rhythm mode these two modulators sound by themselves, so they take their level from a
    // volume, as carriers do.
    ch[7].mod.type = on ? 1 : 0;
    ch[8].mod.type = on ? 1 : 0;
    for (int c = 6; c < 9; ++c) {
        for (Slot* s : {&ch[static_cast<std::size_t>(c)].mod, &ch[static_cast<std::size_t>(c)].car}) {
            releaseSlot(*s);
            s->update |= 31;
        }
    }
}

void Z20Ym2413::writeReg(int r, std::uint8_t v)
{
    // Any write may set a resting channel moving, so each one has to be evaluated again.
    still_ = 0;
    if (r < 0 || r >= 0x40)
        return;
    Patch* user = patch[0];
    const auto setFlags = [](Patch& p, std::uint8_t b) {
        p.AM = (b >> 7) & 1;
        p.PM = (b >> 6) & 1;
        p.EG = (b >> 5) & 1;
        p.KR = (b >> 4) & 1;
        p.ML = b & 15;
    };
    switch (r) {
    case 0x00:
    case 0x01:
        setFlags(user[r], v);
        user[r].update |= 31;
        break;
    case 0x02:
        user[0].KL = (v >> 6) & 3;
        user[0].TL = v & 63;
        user[0].update |= 4;
        break;
    case 0x03:
        user[1].KL = (v >> 6) & 3;
        user[1].WF = (v >> 4) & 1;
        user[0].WF = (v >> 3) & 1;
        user[0].FB = v & 7;
        // 20 is 4 + 16: KL changes the level and WF the waveform. FB needs no bit because
        // modulator reads it from the patch in each sample.
        user[1].update |= 20;
        user[0].update |= 16;
        break;
    case 0x04:
    case 0x05:
        user[r - 4].AR = (v >> 4) & 15;
        user[r - 4].DR = v & 15;
        user[r - 4].update |= 2;
        break;
    case 0x06:
    case 0x07:
        user[r - 6].SL = (v >> 4) & 15;
        user[r - 6].RR = v & 15;
        user[r - 6].update |= 2;
        break;
    case 0x0E: {
        const std::uint8_t o = reg[0x0E];
        if (((v >> 5) & 1) != rythm_mode)
            setRhythmMode((v >> 5) & 1);
        if (rythm_mode) {
            // A slot counts as already on if its drum bit or its channel's melodic key bit was set
            // before this write.
            slot_on_flag[12] = slot_on_flag[13] = (reg[0x26] | o) & 0x10;
            slot_on_flag[15] = (o & 8) | (reg[0x27] & 0x10);
            slot_on_flag[14] = (o & 1) | (reg[0x27] & 0x10);
            slot_on_flag[16] = (o & 4) | (reg[0x28] & 0x10);
            slot_on_flag[17] = (o & 2) | (reg[0x28] & 0x10);
            if (v & 0x10) {
                if (!slot_on_flag[12]) {
                    startSlot(ch[6].mod);
                    startSlot(ch[6].car);
                }
                ch[6].key_status = 1;
            } else {
                keyOff(6);
            }
            const struct {
                int bit;
                int flag;
                Slot* slot;
            } drums[4] = {{0x08, 15, &ch[7].car},
                          {0x04, 16, &ch[8].mod},
                          {0x02, 17, &ch[8].car},
                          {0x01, 14, &ch[7].mod}};
            // Only edges act. With no melodic key held, going from 0x20 to 0x28 starts channel 7's
            // carrier, and writing 0x28 again leaves it running.
            for (const auto& d : drums) {
                const bool on = slot_on_flag[static_cast<std::size_t>(d.flag)] != 0;
                if ((v & d.bit) && !on)
                    startSlot(*d.slot);
                else if (!(v & d.bit) && on)
                    releaseSlot(*d.slot);
            }
        }
        break;
    }
    default:
        if (r >= 0x10 && r <= 0x18) {
            const int c = r - 0x10;
            Ch& k = ch[static_cast<std::size_t>(c)];
            const int fnum = v + 256 * (reg[static_cast<std::size_t>(0x20 + c)] & 1);
            for (Slot* s : {&k.mod, &k.car}) {
                s->fnum = fnum;
                // 13 is 1 + 4 + 8, the three lookups that are indexed by fnum and block.
                s->update |= 13;
            }
        } else if (r >= 0x20 && r <= 0x28) {
            const int c = r - 0x20;
            Ch& k = ch[static_cast<std::size_t>(c)];
            const std::uint8_t old = reg[static_cast<std::size_t>(r)];
            for (Slot* s : {&k.mod, &k.car}) {
                s->fnum = (v & 1) * 256 + reg[static_cast<std::size_t>(0x10 + c)];
                s->block = (v >> 1) & 7;
                s->update |= 13;
            }
            std::int32_t modFlag = old & 0x10;
            std::int32_t carFlag = old & 0x10;
            if (c >= 6 && (reg[0x0E] & 0x20)) {
                const std::uint8_t rh = reg[0x0E];
                if (c == 6) {
                    modFlag |= rh & 0x10;
                    carFlag |= rh & 0x10;
                } else if (c == 7) {
                    carFlag |= rh & 0x08;
                    modFlag |= rh & 0x01;
                } else {
                    modFlag |= rh & 0x04;
                    carFlag |= rh & 0x02;
                }
            }
            slot_on_flag[static_cast<std::size_t>(2 * c)] = modFlag;
            slot_on_flag[static_cast<std::size_t>(2 * c + 1)] = carFlag;
            if (v & 0x10)
                keyOn(c);
            else
                keyOff(c);
            // The sustain bit selects the release rate, so a change must reload the rate even in
            // the middle of a note.
            if ((old ^ v) & 0x20) {
                for (Slot* s : {&k.mod, &k.car}) {
                    s->sustine = (v >> 5) & 1;
                    s->update |= 2;
                }
            }
        } else if (r >= 0x30 && r <= 0x38) {
            const int c = r - 0x30;
            Ch& k = ch[static_cast<std::size_t>(c)];
            if (!rythm_mode || r <= 0x35) {
                k.patch_number = v >> 4;
                setPatch(k.mod, v >> 4, 0);
                setPatch(k.car, v >> 4, 1);
                k.mod.update |= 31;
                k.car.update |= 31;
            } else if (r == 0x37 || r == 0x38) {
                k.mod.volume = (v >> 4) * 4;
                k.mod.update |= 4;
            }
            k.car.volume = (v & 15) * 4;
            k.car.update |= 4;
        }
        break;
    }
    // Stored last, since the cases above compare the new value with the old one.
    reg[static_cast<std::size_t>(r)] = v;
}

namespace {

struct ClassicChip : Z20Ym2413 {
    ClassicChip() : Z20Ym2413(64000) {}
};

} // namespace

Ym2413::Ym2413() : chip_(new (std::nothrow) ClassicChip) {}

Ym2413::~Ym2413()
{
    // The base destructor is not virtual, so the pointer is cast back to the type that was
    // created; a null pointer is harmless here.
    delete static_cast<ClassicChip*>(chip_);
}

void Ym2413::reset()
{
    if (chip_)
        chip_->reset();
}

void Ym2413::writeData(std::uint8_t value)
{
    if (chip_)
        chip_->writeReg(address, value);
}

void Ym2413::fill(std::int16_t* out, int count)
{
    if (!out)
        return;
    for (int i = 0; i < count; ++i)
        out[i] = chip_ ? static_cast<std::int16_t>(chip_->calcSamples()) : 0;
}

std::uint32_t Ym2413::noiseSeed() const
{
    return chip_ ? chip_->noiseSeed() : 0xFFFF;
}
