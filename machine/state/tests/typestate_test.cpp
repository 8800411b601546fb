// Every saved sound chip and peripheral type on its own: populated by a short script, saved,
// loaded into a fresh object and saved again with equal bytes; driven on by the same script,
// both give equal outputs. Their field lists are the committed ones.
#include "devices/alpha.h"
#include "devices/bfmdotvfd.h"
#include "devices/cctalk.h"
#include "devices/coinentry.h"
#include "devices/duart68681.h"
#include "devices/firstgen.h"
#include "devices/firstgen_other.h"
#include "devices/hoppers.h"
#include "devices/ppi8255.h"
#include "devices/reels.h"
#include "devices/scc8530.h"
#include "devices/sec.h"
#include "drivers/mpu4oki.h"
#include "machine/state/devices_generated.h"
#include "machine/state/extras_generated.h"
#include "machine/state/peripherals_generated.h"
#include "machine/state/snapshotcodecheck.h"
#include "machine/state/sound_generated.h"
#include "machine/state/tests/roundtrip.h"
#include "machine/state/tests/stateschema.h"
#include "sound/core/cabineteffects.h"
#include "sound/core/sample.h"
#include "sound/core/soundmanager.h"
#include "sound/core/upd7759.h"
#include "sound/core/wavrec.h"
#include "sound/core/z20sn76496.h"
#include "sound/core/z20ym2413.h"
#include "sound/core/z20ymz280b.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Outputs = std::vector<std::int64_t>;

// Builds a fresh object (wired as its owner wires it), drives it by SCRIPT, saves it, loads the
// bytes into a second fresh object and compares both, then drives both on by DRIVE.
template <class T>
void expectTypeRoundTrip(const std::string& golden, const std::function<std::unique_ptr<T>()>& build,
                         const std::function<void(T&)>& script, const std::function<Outputs(T&)>& drive)
{
    // Here build() runs four times: for the object driven first, for the one loaded into, and for
    // two throwaway ones whose bytes stand for the untouched state. A builder with shared storage
    // has to allow for that many.
    std::unique_ptr<T> a = build();
    script(*a);
    const statetest::Saved s = statetest::saveObject(*a);
    ASSERT_EQ(s.error, "");
    // If the script left the object as built, the later comparisons would also hold for a load
    // that stored nothing, so the saved bytes must differ from a fresh object's.
    EXPECT_NE(statetest::saveObject(*build()).bytes, s.bytes) << "the script changed nothing";
    std::unique_ptr<T> b = build();
    // The Check pass comes first, on an object still in its built state. It has to accept the
    // bytes, and the next comparison shows it wrote none of them into the object; the Load pass
    // after it does the storing.
    ASSERT_EQ(statetest::readObject(SnapshotArchive::Check, *b, s), "");
    EXPECT_EQ(statetest::saveObject(*b).bytes, statetest::saveObject(*build()).bytes)
        << "the check pass stores nothing";
    ASSERT_EQ(statetest::readObject(SnapshotArchive::Load, *b, s), "");
    EXPECT_EQ(statetest::saveObject(*b).bytes, s.bytes);
    // The two objects are driven one after the other, not interleaved, so a sink they share must
    // be cleared by DRIVE itself.
    const Outputs outA = drive(*a);
    const Outputs outB = drive(*b);
    EXPECT_EQ(outA, outB);
    // Looks for two neighbouring outputs that differ: {0, 0, 1} passes, while {5, 5, 5} or an
    // empty list reaches the end and fails. Constant outputs would be equal for both objects
    // whatever the load had restored.
    EXPECT_NE(std::adjacent_find(outA.begin(), outA.end(), std::not_equal_to<>()), outA.end())
        << "the outputs compared show nothing";
    // After the drive the whole saved state is compared once more, which catches a difference that
    // did not reach the outputs.
    EXPECT_EQ(statetest::saveObject(*a).bytes, statetest::saveObject(*b).bytes);
    EXPECT_EQ(
        statetest::goldenDifference(golden + ".schm", statetest::schemaText(statetest::describeObject(*a))),
        "");
}

// One register write takes two steps in this order: the address write selects the register that
// the data write then fills.
void ymzReg(Z20Ymz280b& y, int r, int v)
{
    y.writeAddress(static_cast<std::uint8_t>(r));
    y.writeData(static_cast<std::uint8_t>(v));
}

// A PCM8 ramp ROM, key enable on and channel N keyed on START..END, looping.
void ymzKeyOn(Z20Ymz280b& y, int n, std::uint32_t start, std::uint32_t end)
{
    ymzReg(y, 0xFF, 0x90);
    ymzReg(y, 0xFE, 0xFF);
    ymzReg(y, 0x02 + 4 * n, 255);
    ymzReg(y, 0x03 + 4 * n, 8);
    ymzReg(y, 0x00 + 4 * n, 0xC0);
    // Sends the 24-bit addresses one byte at a time, highest first, in register groups 0x20 apart.
    // For start 0x100 the bytes are 0x00, 0x01 and 0x00, and for channel 1 they go to 0x24, 0x44
    // and 0x64. Registers 0x21 and 0x22 get the same two addresses as 0x20 and 0x23, so the loop
    // covers the whole range.
    for (int k = 0; k < 3; ++k) {
        const int shift = 16 - 8 * k;
        ymzReg(y, 0x20 + 0x20 * k + 4 * n, static_cast<int>((start >> shift) & 0xFF));
        ymzReg(y, 0x23 + 0x20 * k + 4 * n, static_cast<int>((end >> shift) & 0xFF));
        ymzReg(y, 0x21 + 0x20 * k + 4 * n, static_cast<int>((start >> shift) & 0xFF));
        ymzReg(y, 0x22 + 0x20 * k + 4 * n, static_cast<int>((end >> shift) & 0xFF));
    }
    // The key-on write comes last, so the channel starts with its pitch, level and addresses
    // already in place.
    ymzReg(y, 0x01 + 4 * n, 0x80 | 0x40 | 0x10);
}

// The ROM is static, so it outlives the chips given its address, and both objects of a round trip
// play the same bytes. The mask keeps values within 0 to 127: index 18 gives 126 and index 19
// gives 133 & 0x7F = 5.
const std::vector<std::uint8_t>& typeStateYmzRom()
{
    static const std::vector<std::uint8_t> rom = [] {
        std::vector<std::uint8_t> r(4096);
        for (std::size_t i = 0; i < r.size(); ++i)
            r[i] = static_cast<std::uint8_t>((i * 7) & 0x7F);
        return r;
    }();
    return rom;
}

// The buffer starts at zero, so the result holds just what this one call mixed. The samples are
// returned as 64-bit values to fit the common Outputs type.
Outputs ymzMix(Z20Ymz280b& y, int n)
{
    std::vector<std::int32_t> b(static_cast<std::size_t>(n));
    y.mix(b.data(), n, 44100);
    return {b.begin(), b.end()};
}

// A uPD7759 ROM with one phrase of a few ADPCM blocks.
const std::vector<std::uint8_t>& typeStateUpdRom()
{
    // The start entry holds 0x0020, which counts in words: doubled plus one it gives 0x41, the
    // offset the phrase data is copied to below. Moving the data means changing r[5] and r[6] with
    // it.
    static const std::vector<std::uint8_t> rom = [] {
        std::vector<std::uint8_t> r(0x200, 0);
        r[0] = 0; // one phrase
        r[5] = 0; // start 0x41
        r[6] = 0x20;
        const std::uint8_t data[] = {0x00, 0x5F, 0x17, 0x35, 0x71, 0x9A, 0x3C,
                                     0x5F, 0x22, 0x44, 0x66, 0x88, 0x00};
        std::memcpy(r.data() + 0x41, data, sizeof data);
        return r;
    }();
    return rom;
}

// Clock, gain and ROM are set here and not by the script, so the chip that is loaded into has the
// same surroundings as the one that was saved.
std::unique_ptr<UPD7759> buildUpd()
{
    auto u = std::make_unique<UPD7759>();
    u->cpuHz_ = 640000;
    u->gain_ = 1.0;
    u->installRom(typeStateUpdRom().data(), typeStateUpdRom().size());
    return u;
}

// Times are absolute, not increments: step i runs the chip to from + 37 * i. A caller that goes on
// must pass the time the last run ended at. The script's 60 steps from 100 end at 2320, which is
// the start given to the drive. The number of queued stream steps is recorded with the sample and
// state.
Outputs runUpd(UPD7759& u, std::uint64_t from, int steps)
{
    Outputs out;
    for (int i = 1; i <= steps; ++i) {
        u.runTo(from + 37ull * static_cast<std::uint64_t>(i));
        out.push_back(u.sample_);
        out.push_back(u.state_);
        out.push_back(static_cast<std::int64_t>(u.stream.steps.size()));
    }
    return out;
}

std::unique_ptr<Z20SoundManager> buildManager()
{
    auto m = std::make_unique<Z20SoundManager>();
    // Both managers of a round trip get the same sample data from here, so their mixes can be
    // compared. Adding the sample number makes the two phrases differ: the first value is -1995
    // for sample 5 and -1994 for sample 6. The subtraction is done in an unsigned type and wraps;
    // the cast to 16 bits brings back the negative value.
    for (int s : {5, 6}) {
        auto& d = m->samples[static_cast<std::size_t>(s)];
        d.data.resize(700);
        for (std::size_t i = 0; i < d.data.size(); ++i)
            d.data[i] = static_cast<std::int16_t>((i * 97 + static_cast<std::size_t>(s)) % 4000 - 2000);
        d.rate = 8000;
        d.loaded = 1;
    }
    auto& fx = m->fxSamples[2];
    fx.data.assign(300, 1200);
    fx.rate = 16000;
    fx.loaded = 1;
    return m;
}

// Scales the mixed floats by 65536 and cuts them to integers, so 0.5 becomes 32768. Differences
// too small to change the integer are not seen by this comparison.
Outputs mixManager(Z20SoundManager& m, int n)
{
    std::vector<float> out(static_cast<std::size_t>(n), 0.0f);
    m.mixVoices(out.data(), n, 16000);
    Outputs o;
    for (float f : out)
        o.push_back(static_cast<std::int64_t>(f * 65536.0f));
    return o;
}

// Every phrase is present and no channel is busy.
struct TypeStatePlayer final : Z20OkiCtl::SamplePort {
    // The answers are constant and the player keeps no state, so what the controller does depends
    // on its own fields, and one player can serve both objects.
    bool phrasePresent(int32_t) override { return true; }
    bool channelBusy(int32_t) override { return false; }
    void play(int32_t, int32_t, int32_t, int32_t) override {}
};

TEST(TypeState, EachTypeRoundTripsAndRunsOnAlike)
{
    // Each entry pairs a type's name with a closure that runs its whole round trip. A fatal
    // assertion inside the helper leaves just the helper, so the loop below still goes on to the
    // next type, and the trace names the one that failed.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"Z20SN76496",
         [] {
             expectTypeRoundTrip<Z20SN76496>(
                 "Z20SN76496", [] { return std::make_unique<Z20SN76496>(); },
                 [](Z20SN76496& p) {
                     // A byte with its top bit set selects a register and gives its low four bits;
                     // one without it supplies the upper six. So 0x8E then 0x0F sets tone 0 to
                     // 0x0FE. The last byte, 0xC7, selects tone 2 with no second byte after it, so
                     // the save is made with a register selection left standing.
                     for (std::uint8_t b : {0x8E, 0x0F, 0x92, 0xA5, 0x03, 0xB4, 0xE5, 0xF1, 0xC7})
                         p.write(b);
                     for (int i = 0; i < 3000; ++i)
                         p.clock();
                 },
                 [](Z20SN76496& p) {
                     Outputs o;
                     for (int i = 0; i < 4000; ++i) {
                         p.clock();
                         o.push_back(p.out);
                     }
                     return o;
                 });
         }},
        {"Z20Ym2413",
         [] {
             expectTypeRoundTrip<Z20Ym2413>(
                 "Z20Ym2413", [] { return std::make_unique<Z20Ym2413>(); },
                 [](Z20Ym2413& y) {
                     y.writeReg(0x0E, 0x3F); // rhythm mode: the noise runs
                     // Pitch and instrument are written before register 0x20, whose value 0x1C
                     // carries the key-on bit. The last write to 0x0E then leaves rhythm mode on
                     // with the drum keys released, so the save holds decaying drums beside a held
                     // note.
                     y.writeReg(0x10, 0x80);
                     y.writeReg(0x30, 0x30);
                     y.writeReg(0x20, 0x1C);
                     y.writeReg(0x0E, 0x20);
                     for (int i = 0; i < 700; ++i)
                         y.calcSamples();
                 },
                 [](Z20Ym2413& y) {
                     Outputs o;
                     // A second channel is keyed after the save, so the loaded chip must also
                     // react to new writes as the first one does, not just play out what was
                     // already sounding.
                     y.writeReg(0x11, 0x40);
                     y.writeReg(0x21, 0x18);
                     for (int i = 0; i < 2000; ++i)
                         o.push_back(y.calcSamples());
                     return o;
                 });
         }},
        {"UPD7759",
         [] {
             expectTypeRoundTrip<UPD7759>(
                 "UPD7759", buildUpd,
                 [](UPD7759& u) {
                     // The phrase number has to be on the data lines before the start pulse. The
                     // sixty steps leave the chip at time 2320.
                     u.runTo(100);
                     u.setData(0);
                     u.startPulse();
                     runUpd(u, 100, 60);
                 },
                 [](UPD7759& u) { return runUpd(u, 100 + 37 * 60, 400); });
         }},
        {"Z20Ymz280b",
         [] {
             expectTypeRoundTrip<Z20Ymz280b>(
                 "Z20Ymz280b",
                 [] {
                     auto y = std::make_unique<Z20Ymz280b>();
                     y->setRom(typeStateYmzRom().data(), typeStateYmzRom().size());
                     return y;
                 },
                 [](Z20Ymz280b& y) {
                     // Keys a loop from 0x100 to 0x300, well inside the 4096-byte ROM, so this
                     // channel gives the outputs something to show beside the silent one.
                     ymzKeyOn(y, 0, 0x100, 0x300);
                     ymzKeyOn(y, 3, 0x2000, 0x2400); // beyond the ROM: a silent tune
                     ymzMix(y, 300);
                 },
                 [](Z20Ymz280b& y) {
                     Outputs o = ymzMix(y, 2000);
                     o.push_back(y.readStatus());
                     return o;
                 });
         }},
        {"Sample",
         [] {
             expectTypeRoundTrip<Sample>(
                 "Sample",
                 [] {
                     auto s = std::make_unique<Sample>();
                     // Index 3 is filled in three places that have to agree: 900 samples of 16
                     // bits, a Length of 900 * 2 = 1800 bytes, and the rate.
                     s->pcm[3].assign(900, 0);
                     for (std::size_t i = 0; i < 900; ++i)
                         s->pcm[3][i] = static_cast<std::int16_t>(i * 31 % 2000);
                     s->Length[3] = 1800;
                     s->rates[3] = 16000;
                     s->ymz.setRom(typeStateYmzRom().data(), typeStateYmzRom().size());
                     return s;
                 },
                 [](Sample& s) {
                     // The 200 frames mixed here last about 9 ms at 22050 Hz, while the sample's
                     // 900 values last about 56 ms at 16000 Hz, so the save falls in the middle of
                     // it. The drive's 3000 frames, about 136 ms, run past that length.
                     s.play(3, 1);
                     ymzKeyOn(s.ymz, 1, 0x40, 0x240);
                     std::vector<std::int32_t> b(200);
                     s.mix(b.data(), 200, 22050);
                 },
                 [](Sample& s) {
                     std::vector<std::int32_t> b(3000);
                     s.mix(b.data(), 3000, 22050);
                     Outputs o(b.begin(), b.end());
                     // Emptying the queue adds the finished sample numbers to the outputs, so both
                     // their order and their count must match.
                     int v = -1;
                     while (s.popFinished(v))
                         o.push_back(v);
                     return o;
                 });
         }},
        {"Z20SoundManager",
         [] {
             expectTypeRoundTrip<Z20SoundManager>(
                 "Z20SoundManager", buildManager,
                 [](Z20SoundManager& m) {
                     m.playPhrase(5, 0, 1, 8000, 0);
                     m.playPhrase(6, 1, 0, 11025, 3);
                     // Index 2 is the effect sample that buildManager filled. The record's voice
                     // and serial are read after startSample() to fill the effect slot, so the
                     // slot line has to stay below the call.
                     z20em::WavRec r;
                     r.index = 2;
                     r.loop = 1;
                     m.startSample(r);
                     m.fxSlot[4][0] = {r.voice, r.serial};
                     mixManager(m, 300);
                 },
                 [](Z20SoundManager& m) {
                     // Stopping effect slot 4 between the two mixes makes the loaded manager find
                     // the effect's voice again through its restored slot. The frames before and
                     // after the stop are joined and compared together.
                     Outputs o = mixManager(m, 500);
                     m.stopEffectSlot(4);
                     const Outputs more = mixManager(m, 1500);
                     o.insert(o.end(), more.begin(), more.end());
                     return o;
                 });
         }},
        {"Z20CabinetEffects",
         [] {
             expectTypeRoundTrip<Z20CabinetEffects>(
                 "Z20CabinetEffects", [] { return std::make_unique<Z20CabinetEffects>(); },
                 [](Z20CabinetEffects& f) {
                     f.mask = 0x1B;
                     f.autoplay = true;
                     f.autoplayNoFx = 2;
                 },
                 [](Z20CabinetEffects& f) {
                     // There is nothing to step in this type: the drive puts questions to it and
                     // compares the answers together with the mask.
                     return Outputs{f.groupActive(Z20CabinetEffects::kReels),
                                    f.groupActive(Z20CabinetEffects::kCoinsNotes), f.mask};
                 });
         }},
        {"Z20Duart68681",
         [] {
             // The transmit callback is wired by the builder, and every object built here reports
             // into this one vector.
             auto sent = std::make_shared<Outputs>();
             expectTypeRoundTrip<Z20Duart68681>(
                 "Z20Duart68681",
                 [sent] {
                     auto d = std::make_unique<Z20Duart68681>();
                     d->reset(0);
                     d->transmit[0] = [sent](std::uint8_t b) { sent->push_back(b); };
                     return d;
                 },
                 [](Z20Duart68681& d) {
                     // Command 0x10 sets the channel's mode pointer back to the first mode
                     // register. The two writes to register 0 that follow then land in the first
                     // and the second mode register in turn, so their order matters.
                     d.writeRegister(2, 0x10); // mode pointer
                     d.writeRegister(0, 0x13);
                     d.writeRegister(0, 0x07);
                     d.writeRegister(1, 0xCC); // 19200 baud
                     d.writeRegister(5, 0x03); // interrupts on
                     d.writeRegister(2, 0x05); // tx and rx on
                     d.queueByte(0, 0x41);
                     d.queueByte(0, 0x42);
                     d.writeRegister(3, 0x55);
                     d.tick(300);
                 },
                 [sent](Z20Duart68681& d) {
                     // Without the clear, the bytes sent by the first object, and by the script
                     // before it, would be counted among the second object's outputs.
                     sent->clear();
                     Outputs o;
                     d.writeRegister(3, 0x66);
                     // The status is read first, and the receive register just when bit 0 reports
                     // a byte. The output list therefore also differs in length if the two objects
                     // receive at different times.
                     for (int i = 0; i < 40; ++i) {
                         d.tick(97);
                         o.push_back(d.readRegister(1));
                         o.push_back(d.readRegister(5));
                         if (d.readRegister(1) & 1)
                             o.push_back(d.readRegister(3));
                     }
                     o.insert(o.end(), sent->begin(), sent->end());
                     return o;
                 });
         }},
        {"Z20Mpu5Hopper",
         [] {
             expectTypeRoundTrip<Z20Mpu5Hopper>(
                 "Z20Mpu5Hopper",
                 [] {
                     auto h = std::make_unique<Z20Mpu5Hopper>();
                     h->cfgOn = 20;
                     h->cfgGap = 30;
                     h->cfgStart = 5;
                     return h;
                 },
                 [](Z20Mpu5Hopper& h) {
                     // The 37 ticks are fewer than the 55 that the three configured values add up
                     // to, so the save is made with the counting still under way. The 300 ticks of
                     // the drive then go well beyond them.
                     h.setMotor(true);
                     for (int i = 0; i < 37; ++i)
                         h.tick();
                 },
                 [](Z20Mpu5Hopper& h) {
                     Outputs o;
                     for (int i = 0; i < 300; ++i) {
                         h.tick();
                         o.push_back(h.optic);
                         o.push_back(h.counter);
                     }
                     return o;
                 });
         }},
        {"Z20OkiCtl",
         [] {
             expectTypeRoundTrip<Z20OkiCtl>(
                 "Z20OkiCtl",
                 [] {
                     auto o = std::make_unique<Z20OkiCtl>();
                     // Static, so the pointer stored in each controller stays valid for as long as
                     // the controllers live.
                     static TypeStatePlayer player;
                     o->player = &player;
                     o->rate = 8000;
                     return o;
                 },
                 [](Z20OkiCtl& o) {
                     o.reset();
                     // The phrase number must be set before the control write that starts it. The
                     // second control write raises ST again, leaving it ready for another falling
                     // edge.
                     o.setData(0x05);
                     o.control(0x02); // ST falls with OE high: channel 0 starts phrase 5
                     o.control(0x03);
                     o.narTick(100);
                 },
                 [](Z20OkiCtl& o) {
                     Outputs out;
                     for (int i = 0; i < 50; ++i) {
                         o.narTick(40);
                         out.push_back(o.nar);
                         out.push_back(o.notBusy);
                     }
                     return out;
                 });
         }},
        {"Z20CoinMech",
         [] {
             auto matrices = std::make_shared<std::vector<std::array<std::uint8_t, 32>>>();
             // The reserve keeps emplace_back() from moving the arrays, because each mech holds a
             // raw pointer into its own. The helper builds four objects, within the eight
             // reserved; more than eight builds could leave the earlier pointers dangling.
             matrices->reserve(8);
             expectTypeRoundTrip<Z20CoinMech>(
                 "Z20CoinMech",
                 [matrices] {
                     auto c = std::make_unique<Z20CoinMech>();
                     matrices->emplace_back();
                     c->matrix = matrices->back().data();
                     c->configure(5, 20, 15, 30);
                     return c;
                 },
                 [](Z20CoinMech& c) {
                     c.insertCoin(0x1C, 1);
                     for (int i = 0; i < 7; ++i)
                         c.tick();
                 },
                 [](Z20CoinMech& c) {
                     // The matrix is the machine's: its bytes are compared once the pulse under
                     // way has let go of them.
                     Outputs o;
                     // The first object's matrix may still carry the pulse of the coin from the
                     // script, while the second object's begins as zeros, so this loop records
                     // just the state and the countdown.
                     for (int i = 0; i < 80; ++i) {
                         c.tick();
                         o.push_back(c.state);
                         o.push_back(c.countdown);
                     }
                     // A new coin starts from a settled mech in both objects, so from here on
                     // matrix byte 5, the position given to configure(), can be compared too.
                     c.insertCoin(0x0B, 2);
                     for (int i = 0; i < 120; ++i) {
                         c.tick();
                         o.push_back(c.matrix[5]);
                         o.push_back(c.state);
                     }
                     return o;
                 });
         }},
        {"Z20HopperB",
         [] {
             expectTypeRoundTrip<Z20HopperB>(
                 "Z20HopperB",
                 [] {
                     auto h = std::make_unique<Z20HopperB>();
                     h->cfgOn = 12;
                     h->cfgGap = 25;
                     h->cfgStart = 4;
                     h->cfgEdge = 3;
                     return h;
                 },
                 [](Z20HopperB& h) {
                     // The 23 ticks are fewer than the configured values add up to, so the save
                     // catches the hopper part way through its timing.
                     h.setMotor(true);
                     for (int i = 0; i < 23; ++i)
                         h.tick();
                 },
                 [](Z20HopperB& h) {
                     Outputs o;
                     for (int i = 0; i < 200; ++i) {
                         h.tick();
                         o.push_back(h.optic);
                         o.push_back(h.coinsOut);
                     }
                     return o;
                 });
         }},
        {"Z20BfmDotVfd",
         [] {
             expectTypeRoundTrip<Z20BfmDotVfd>(
                 "Z20BfmDotVfd",
                 [] {
                     auto v = std::make_unique<Z20BfmDotVfd>();
                     v->reset(20000);
                     v->setEnabled(true);
                     return v;
                 },
                 [](Z20BfmDotVfd& v) {
                     for (char ch : std::string("HELLO"))
                         v.write(static_cast<std::uint8_t>(ch));
                     v.publish();
                 },
                 [](Z20BfmDotVfd& v) {
                     Outputs o;
                     for (char ch : std::string(" WORLD 12"))
                         o.push_back(v.write(static_cast<std::uint8_t>(ch)));
                     for (int i = 0; i < 20; ++i) {
                         o.push_back(v.flashTick(5000));
                         o.push_back(v.publish());
                     }
                     // The shown picture is added whole after the last publish, so the comparison
                     // covers what is displayed and not just the return values.
                     o.insert(o.end(), v.shown.begin(), v.shown.end());
                     return o;
                 });
         }},
        {"SerialLink",
         [] {
             expectTypeRoundTrip<SerialLink>(
                 "SerialLink", [] { return std::make_unique<SerialLink>(); },
                 [](SerialLink& l) {
                     // The transmit fields are set by hand and two bits are received, so the save
                     // is made with both directions part way through a byte.
                     l.txData = 0xA5;
                     l.txStep = 1;
                     l.timer = 40;
                     l.transmitStep();
                     l.receive(0);
                     l.receive(1);
                 },
                 [](SerialLink& l) {
                     Outputs o;
                     for (int i = 0; i < 30; ++i) {
                         o.push_back(l.tick());
                         l.transmitStep();
                         // Feeds the receiver the repeating bits 1, 0, 0, so the received data
                         // keeps changing during the drive.
                         l.receive(i % 3 == 0);
                         o.push_back(l.out);
                         o.push_back(l.rxData);
                     }
                     return o;
                 });
         }},
        {"Z20CcTalkRegs",
         [] {
             expectTypeRoundTrip<Z20CcTalkRegs>(
                 "Z20CcTalkRegs",
                 [] {
                     auto r = std::make_unique<Z20CcTalkRegs>();
                     // The drive reads the object as raw bytes, so its whole storage, any padding
                     // included, starts from a known zero.
                     std::memset(r.get(), 0, sizeof *r);
                     return r;
                 },
                 [](Z20CcTalkRegs& r) {
                     auto* bytes = reinterpret_cast<std::uint8_t*>(&r);
                     // The pattern runs 5, 18, 31 and wraps at index 20, where 265 becomes 9. The
                     // loaded object started as zeros, so a byte missing from the field list would
                     // stay 0 there and differ from the pattern.
                     for (std::size_t i = 0; i < sizeof r; ++i)
                         bytes[i] = static_cast<std::uint8_t>(i * 13 + 5);
                 },
                 [](Z20CcTalkRegs& r) {
                     const auto* bytes = reinterpret_cast<const std::uint8_t*>(&r);
                     return Outputs(bytes, bytes + sizeof r);
                 });
         }},
    };
    for (const auto& [name, run] : cases) {
        SCOPED_TRACE(name);
        run();
    }
}

// The remaining generated types, driven by their boards: their field lists and a save, load and
// save again of a default object with equal bytes.
template <class T> void expectRecordFieldList(const std::string& golden)
{
    // Both objects are default ones, so the equal bytes at the end show that the load is accepted
    // and leaves the values as they were. It is the committed list that pins the layout: a member
    // added to the visitor fails here until the list is updated.
    auto a = std::make_unique<T>();
    EXPECT_EQ(
        statetest::goldenDifference(golden + ".schm", statetest::schemaText(statetest::describeObject(*a))),
        "");
    const statetest::Saved s = statetest::saveObject(*a);
    ASSERT_EQ(s.error, "");
    auto b = std::make_unique<T>();
    ASSERT_EQ(statetest::readObject(SnapshotArchive::Load, *b, s), "");
    EXPECT_EQ(statetest::saveObject(*b).bytes, s.bytes);
}

TEST(TypeState, BoardRecordsHaveTheCommittedFieldLists)
{
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"Z20Scc8530", [] { expectRecordFieldList<Z20Scc8530>("Z20Scc8530"); }},
        {"Z20Ppi8255", [] { expectRecordFieldList<Z20Ppi8255>("Z20Ppi8255"); }},
        {"Z20Sec", [] { expectRecordFieldList<Z20Sec>("Z20Sec"); }},
        {"Z20Hopper", [] { expectRecordFieldList<Z20Hopper>("Z20Hopper"); }},
        {"lamps", [] { expectRecordFieldList<lamps>("lamps"); }},
        {"reels", [] { expectRecordFieldList<reels>("reels"); }},
        {"hopper", [] { expectRecordFieldList<hopper>("hopper"); }},
        {"OutputLevel", [] { expectRecordFieldList<OutputLevel>("OutputLevel"); }},
    };
    for (const auto& [name, run] : cases) {
        SCOPED_TRACE(name);
        run();
    }
}

// A stored receive count past the SCC's three-byte FIFO is refused before loading.
TEST(TypeState, SccReceiveCountIsRangeChecked)
{
    Z20Scc8530 a;
    // Saves the highest count that is allowed and then raises the stored byte to 4, one past it.
    // The target's own count of 2 differs from both, so a value stored by mistake would show.
    a.ch[1].rxCount = 3;
    statetest::Saved s = statetest::saveObject(a);
    std::size_t offset = 0;
    std::size_t width = 0;
    ASSERT_TRUE(statetest::fieldAt(s, "ch[1].rxCount", offset, width));
    s.bytes[offset] = 4;
    Z20Scc8530 b;
    b.ch[1].rxCount = 2;
    EXPECT_EQ(statetest::readObject(SnapshotArchive::Check, b, s), "value out of range for this system");
    EXPECT_EQ(b.ch[1].rxCount, 2);
}

// The ccTalk key members are plain byte arrays in the field list.
TEST(TypeState, CcTalkKeysArePlainByteArrays)
{
    Z20CcTalkRegs r{};
    const auto schema = statetest::describeObject(r);
    // The count makes sure all three names were met: for a renamed member the checks inside the
    // loop would simply not run.
    int found = 0;
    for (const auto& e : schema) {
        if (e.path == "desKey" || e.path == "desKeyCopy" || e.path == "bnvKey") {
            ++found;
            EXPECT_EQ(e.kind, SnapshotArchive::KU8) << e.path;
            EXPECT_EQ(e.form, SnapshotArchive::Fixed) << e.path;
            EXPECT_EQ(e.count, e.path == "bnvKey" ? 6u : 8u) << e.path;
        }
    }
    EXPECT_EQ(found, 3);
}

} // namespace

namespace {

// The six-reel controller as a board configures it: 96 steps, an opto window, one inverted reel.
std::unique_ptr<jpmreels> configuredReels()
{
    auto r = std::make_unique<jpmreels>();
    for (std::size_t i = 0; i < r->reels.size(); ++i) {
        auto& reel = r->reels[i];
        // One reel of another size shows that the limits are taken per reel: position 199 is valid
        // here, while 96 is already too far on a 96-step reel.
        reel.steps = i == 5 ? 200 : 96;
        reel.startopto = 2;
        reel.endopto = 90;
        reel.adjust = static_cast<std::int32_t>(i) * 3;
        reel.inverted = i == 2;
        reel.present = true;
    }
    return r;
}

// Every reel through the coil patterns in phase order, N half steps forward.
void stepAllReels(jpmreels& r, int halfSteps, int phase0)
{
    static constexpr int kPhases[8] = {1, 5, 4, 6, 2, 10, 8, 9};
    for (int k = 0; k < halfSteps; ++k) {
        // The same pattern goes into both halves of the byte, so the two reels of a pair move
        // together: 5 becomes 0x55. The index wraps after eight patterns, so a caller continues
        // smoothly by passing the number of half steps already made.
        const int p = kPhases[(phase0 + k) % 8];
        r.writePair01(static_cast<std::uint8_t>(p | p << 4));
        r.writePair23(static_cast<std::uint8_t>(p | p << 4));
        r.writePair45(static_cast<std::uint8_t>(p | p << 4));
    }
}

Outputs reelOutputs(jpmreels& r, int phase0)
{
    Outputs out;
    // After every half step the optos and each reel's two positions are recorded, so the
    // comparison shows the step at which two controllers part.
    for (int k = 0; k < 40; ++k) {
        stepAllReels(r, 1, phase0 + k);
        out.push_back(r.optos);
        for (const auto& reel : r.reels) {
            out.push_back(reel.pos);
            out.push_back(reel.reelpos);
        }
    }
    return out;
}

} // namespace

// The first-generation records on their own: the alpha display fed text, brightness and dot
// graphics, the hopper paying coins past its optos, the six reels stepped by coil patterns.
TEST(FirstGenDeviceState, EachRecordRoundTripsAndRunsOnAlike)
{
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"alpha",
         [] {
             expectTypeRoundTrip<alpha>(
                 "alpha", [] { return std::make_unique<alpha>(); },
                 [](alpha& a) {
                     const std::uint8_t text[] = {0xA0, 'H', 'E', 'L', 'L', 'O', ',', 0xE9, 0xC8,
                                                  // Dot columns from 20 on line 1, three bytes,
                                                  0xD4, 20, 0x83, 0x7F, 0x41, 0x22,
                                                  // then two characters drawn as dots from 60.
                                                  0xD3, 60, 0x02, 'A', 'B'};
                     // The length is passed on because zero is an ordinary byte in these streams,
                     // such as the start column 0 used in the drive below.
                     a.writeBytes(text, static_cast<int>(sizeof text));
                 },
                 [](alpha& a) {
                     // Uses the two dot commands again on the loaded display: 0x04 announces four
                     // dot bytes from column 100, and 0x01 one character drawn from column 0.
                     const std::uint8_t more[] = {0xD4, 100, 0x04, 1, 2, 3, 4, 0xD3, 0, 0x01, 'Z'};
                     a.writeBytes(more, static_cast<int>(sizeof more));
                     Outputs out(a.chs.begin(), a.chs.end());
                     // Every third column is enough here, since the helper compares the whole
                     // saved state after the drive.
                     for (int line = 0; line < 2; ++line)
                         for (int col = 0; col < alpha::kColumns; col += 3)
                             out.push_back(a.dot(line, col));
                     out.push_back(a.intensity);
                     out.push_back(a.display_changed);
                     return out;
                 });
         }},
        {"bfmhopper",
         [] {
             expectTypeRoundTrip<bfmhopper>(
                 "bfmhopper", [] { return std::make_unique<bfmhopper>(); },
                 [](bfmhopper& h) {
                     // Opto drive and motor are both on before the first tick. The sum in the loop
                     // below comes to 1920 ticks.
                     h.setOptoDrive(true);
                     h.setMotor(true);
                     // Past the start delay and into the second coin's pass.
                     for (int t = 0; t < 200 + 700 + 5 + 700 + 15 + 300; ++t)
                         h.tick();
                 },
                 [](bfmhopper& h) {
                     Outputs out;
                     for (int t = 0; t < 6000; ++t) {
                         h.tick();
                         // Takes a reading every 50 ticks, 120 in all. At tick 3000 the reading
                         // comes before the motor is switched off, so the second half of the run
                         // shows the hopper with its motor off.
                         if (t % 50 == 0) {
                             out.push_back(h.senseBits(0x30));
                             out.push_back(h.state);
                             out.push_back(h.timer);
                         }
                         if (t == 3000)
                             h.setMotor(false);
                     }
                     return out;
                 });
         }},
        {"jpmreels",
         [] {
             expectTypeRoundTrip<jpmreels>(
                 "jpmreels", [] { return configuredReels(); },
                 [](jpmreels& r) {
                     // Thirty-seven half steps end on pattern index 36 % 8 = 4. The drive starts
                     // at 37, index 5, so the coils go on in phase order without a jump. The three
                     // fields set below by hand get values that differ from each other.
                     stepAllReels(r, 37, 0);
                     r.x1 = 0x1234;
                     r.reply[3] = 0x55;
                     r.scaler = 7;
                 },
                 [](jpmreels& r) { return reelOutputs(r, 37); });
         }},
    };
    for (const auto& [name, run] : cases) {
        SCOPED_TRACE(name);
        run();
    }
}

// Values the records go on to use as positions or phases are refused in the check pass, and so
// are reels of other steps than the layout gave and bool bytes that are neither 0 nor 1: the
// object offered the snapshot keeps its own state.
TEST(FirstGenDeviceState, ValuesOutsideTheirRangeAreRefused)
{
    struct Case {
        const char* name;
        const char* path;
        std::int64_t value;
    };
    // The 96-step reels take positions 0 to 95, so 96 is the first one refused. The 199 on the
    // 200-step reel is the one entry that must be accepted.
    const Case reelCases[] = {
        {"a position past its reel's steps", "reels[1].pos", 96},
        {"a negative position", "reels[0].pos", -1},
        {"a drawn position past the steps", "reels[4].reelpos", 96},
        {"a position the 200-step reel has", "reels[5].pos", 199},
        {"a reel of other steps", "reels[3].steps", 48},
        {"a changed flag of 2", "changed", 2},
        {"an inverted flag of 2", "reels[2].inverted", 2},
    };
    for (const Case& c : reelCases) {
        SCOPED_TRACE(c.name);
        auto a = configuredReels();
        stepAllReels(*a, 11, 0);
        statetest::Saved s = statetest::saveObject(*a);
        std::size_t offset = 0, width = 0;
        ASSERT_TRUE(statetest::fieldAt(s, c.path, offset, width));
        // Overwrites the stored field with the first bytes of the 64-bit value, as many as the
        // field is wide. On a little-endian machine these are the low ones, so 96 and -1 keep
        // their value at any width up to eight bytes.
        std::memcpy(&s.bytes[offset], &c.value, width);
        auto b = configuredReels();
        // Three half steps against the snapshot's eleven put the target in a different state, so a
        // partly stored snapshot would change its bytes.
        stepAllReels(*b, 3, 0);
        const statetest::Saved before = statetest::saveObject(*b);
        // The accepted case is picked out by its name, so the text here and in the table must be
        // changed together. Even then the object's bytes must stay as they were, because a Check
        // pass does not store.
        const bool allowed = std::string(c.name) == "a position the 200-step reel has";
        EXPECT_EQ(statetest::readObject(SnapshotArchive::Check, *b, s),
                  allowed ? "" : "value out of range for this system");
        EXPECT_EQ(statetest::saveObject(*b).bytes, before.bytes);
    }

    // State 3 is the last one accepted and 4 the first refused, with 255 as the far end of the
    // byte. The target keeps its state 1 in each case, the accepted one included.
    for (const std::uint8_t state : {std::uint8_t{3}, std::uint8_t{4}, std::uint8_t{255}}) {
        SCOPED_TRACE(static_cast<int>(state));
        bfmhopper a;
        a.state = state;
        const statetest::Saved s = statetest::saveObject(a);
        bfmhopper b;
        b.state = 1;
        EXPECT_EQ(statetest::readObject(SnapshotArchive::Check, b, s),
                  state <= 3 ? "" : "value out of range for this system");
        EXPECT_EQ(b.state, 1);
    }
}

// The start-up check compares the records' sizes with this build like every other saved type's,
// so a stale visitor of one of them turns save states off instead of writing a torn snapshot.
TEST(FirstGenDeviceState, TheStartUpCheckHoldsTheirRows)
{
    for (const char* type : {"alpha", "bfmhopper", "jpmreels::rstruct", "jpmreels"}) {
        SCOPED_TRACE(type);
        // The row is looked up by the text of its name, not by pointer. It must be found before it
        // is used, hence the fatal assertion ahead of the size comparison.
        const auto& table = schemaSizeTable();
        const auto row = std::find_if(table.begin(), table.end(),
                                      [type](const SchemaSizeRow& r) { return std::string(r.name) == type; });
        ASSERT_NE(row, table.end());
        EXPECT_EQ(row->generatedSize, row->size);
    }
    // The string starts out filled, so finding it empty afterwards shows that the check clears it
    // and reports no type as mismatched.
    std::string list = "left over";
    EXPECT_TRUE(snapshotCodeMatchesBuild(list));
    EXPECT_EQ(list, "");
}
