/*
 * Measures the sound chips and the voice mixer one at a time. Each benchmark sets up its own chip
 * or mixer before timing, then advances it in fixed batches, and the item count is the batch size
 * times the iterations. Chip state carries on from one iteration to the next instead of being
 * reset. Items are clocks, output samples or calls depending on the benchmark, so their rates
 * cannot be compared directly.
 */
#include "sound/core/ay8910.h"
#include "sound/core/corestream.h"
#include "sound/core/soundmanager.h"
#include "sound/core/upd7759.h"
#include "sound/core/z20ay8913.h"
#include "sound/core/z20sn76496.h"
#include "sound/core/z20ym2413.h"

#include <benchmark/benchmark.h>

#include <vector>

// One AY clock of the per-clock model: an MPU4 needs 1.72 million a machine second.
static void BM_Z20Ay8913Step(benchmark::State& state)
{
    Z20Ay8913 ay;
    const std::uint8_t regs[14] = {0x40, 0x01, 0x90, 0x00, 0x13, 0x02, 0x07,
                                   0x30, 0x0F, 0x10, 0x0C, 0x20, 0x00, 0x0E};
    for (int r = 0; r < 14; ++r)
        ay.writeRegister(r, regs[r]);
    long changes = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i)
            changes += ay.step();
    }
    // Using the sum keeps the compiler from dropping the steps as work without a result.
    benchmark::DoNotOptimize(changes);
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_Z20Ay8913Step);

// A machine second of the AY feeding its sample stream, as a board does.
static void BM_Z20Ay8913IntoStream(benchmark::State& state)
{
    Z20Ay8913 ay;
    ay.writeRegister(0, 0x40);
    ay.writeRegister(7, 0x3E);
    ay.writeRegister(8, 0x0F);
    Z20CoreStream s;
    s.core.init(64000, 1720000);
    // Clock time since the start, never reset, because the stream is given absolute times both for
    // level changes and for the end of each block.
    std::uint64_t t = 0;
    std::vector<std::int32_t> out(1280);
    for (auto _ : state) {
        // One pass is 20 ms: 34,400 / 1,720,000 s of clocks and 1,280 / 64,000 s of samples.
        // Change either count or rate and the others must follow, or the stream is asked for more
        // or less time than the chip has run.
        for (int i = 0; i < 34400; ++i, ++t) {
            if (ay.step())
                s.setLevel(t, ay.level);
        }
        s.mixInto(out.data(), 1280, t);
    }
    state.SetItemsProcessed(state.iterations() * 34400);
}
BENCHMARK(BM_Z20Ay8913IntoStream);

// The same chip clocked the way the 1 and 2 MHz boards clock it, a few cycles per instruction
// through run; arg 1 plays a tone and noise, arg 0 leaves the chip silent as after a reset.
static void BM_Z20Ay8913RunInSlices(benchmark::State& state)
{
    Z20Ay8913 ay;
    if (state.range(0)) {
        const std::uint8_t regs[14] = {0x40, 0x01, 0x90, 0x00, 0x13, 0x02, 0x07,
                                       0x30, 0x0F, 0x10, 0x0C, 0x20, 0x00, 0x0E};
        for (int r = 0; r < 14; ++r)
            ay.writeRegister(r, regs[r]);
    }
    long changes = 0;
    for (auto _ : state) {
        for (int i = 0; i < 256; ++i)
            ay.run(2 + (i & 3), [&changes](std::int32_t) { ++changes; });
    }
    benchmark::DoNotOptimize(changes);
    // The slices are 2, 3, 4 and 5 clocks in turn, 3.5 on average, so 256 of them make 896 clocks.
    // The division comes last because 7 / 2 by itself would be cut to 3.
    state.SetItemsProcessed(state.iterations() * 256 * 7 / 2);
}
BENCHMARK(BM_Z20Ay8913RunInSlices)->Arg(0)->Arg(1);

static void BM_Ay8910Update(benchmark::State& state)
{
    Ay8910 ay;
    ay.writeRegister(0, 0x40);
    ay.writeRegister(2, 0x90);
    ay.writeRegister(6, 0x07);
    ay.writeRegister(7, 0x30);
    ay.writeRegister(8, 0x0F);
    ay.writeRegister(9, 0x10);
    ay.writeRegister(13, 0x0E);
    std::vector<std::int16_t> out(640);
    for (auto _ : state) {
        ay.update(out.data(), 640);
        benchmark::DoNotOptimize(out.data());
    }
    // Items here are output samples, not chip clocks as in the per-clock benchmarks above.
    state.SetItemsProcessed(state.iterations() * 640);
}
BENCHMARK(BM_Ay8910Update);

// YM2413 samples per second with nine melodic channels playing.
static void BM_Z20Ym2413Samples(benchmark::State& state)
{
    Z20Ym2413 chip;
    // The write to 0x20 + c carries the key-on bit and comes last, so each channel starts with its
    // instrument and pitch in place. Both differ by channel: c = 0 gets 0x10 and 0x40, c = 8 gets
    // 0x90 and 0xC0.
    for (int c = 0; c < 9; ++c) {
        chip.writeReg(0x30 + c, static_cast<std::uint8_t>((c + 1) << 4));
        chip.writeReg(0x10 + c, static_cast<std::uint8_t>(0x40 + 16 * c));
        chip.writeReg(0x20 + c, 0x19);
    }
    int sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < 441; ++i)
            sum += chip.calcSamples();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 441);
}
BENCHMARK(BM_Z20Ym2413Samples);

static void BM_Z20Ym2413Rhythm(benchmark::State& state)
{
    Z20Ym2413 chip;
    // Six channels only, because rhythm mode takes the last three of the nine for the drums.
    for (int c = 0; c < 6; ++c) {
        chip.writeReg(0x30 + c, 0x30);
        chip.writeReg(0x10 + c, 0x80);
        chip.writeReg(0x20 + c, 0x19);
    }
    chip.writeReg(0x0E, 0x3F);
    int sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < 441; ++i)
            sum += chip.calcSamples();
        // Releases the five drum keys while staying in rhythm mode, then strikes them again.
        // Without this the drums would die away and later passes would measure a quieter chip.
        chip.writeReg(0x0E, 0x20);
        chip.writeReg(0x0E, 0x3F);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 441);
}
BENCHMARK(BM_Z20Ym2413Rhythm);

// 16 machine and 16 effect voices at 64 kHz from 16 kHz phrases, mixed in 10 ms blocks.
static void BM_MixVoices32At64k(benchmark::State& state)
{
    Z20SoundManager m;
    Z20SoundManager::SampleData& s = m.samples[1];
    s.data.resize(1 << 16);
    // The cast wraps the product into 16 bits, giving a sawtooth: i = 885 gives 32745 and i = 886
    // gives -32754.
    for (std::size_t i = 0; i < s.data.size(); ++i)
        s.data[i] = static_cast<std::int16_t>(i * 37);
    s.rate = 16000;
    s.loaded = 1;
    for (int v = 0; v < 16; ++v) {
        m.playPhrase(1, v % 8, 1, 0, 0);
        Z20SoundManager::Voice& fx = m.fxVoice[static_cast<std::size_t>(v)];
        fx = m.voice[static_cast<std::size_t>(v)];
        fx.vol = 127;
    }
    // Machine voices still idle after the calls above take a copy of effect voice 0.
    for (auto& v : m.voice)
        if (v.state == 0) {
            v = m.fxVoice[0];
        }
    std::vector<float> out(640);
    for (auto _ : state) {
        // Each block starts from silence, so nothing mixed in the last pass carries over.
        std::fill(out.begin(), out.end(), 0.0f);
        m.mixVoices(out.data(), 640, 64000);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 640);
}
BENCHMARK(BM_MixVoices32At64k);

static void BM_Z20SN76496Clock(benchmark::State& state)
{
    Z20SN76496 sn;
    // Order matters: a byte with its top bit set selects a register, and one without it continues
    // the register selected just before, so 0x10 belongs to 0x80 and 0x08 to 0xA5.
    for (std::uint8_t b : {0x80, 0x10, 0x90, 0xA5, 0x08, 0xB2, 0xE5, 0xF1})
        sn.write(b);
    long changes = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i)
            changes += sn.clock();
    }
    benchmark::DoNotOptimize(changes);
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_Z20SN76496Clock);

// The uPD7759 brought up to the processor cycle every few cycles, as boards do per instruction.
static void BM_UPD7759RunTo(benchmark::State& state)
{
    std::vector<std::uint8_t> rom(0x20000, 0x77);
    rom[0] = 0;
    rom[5] = 0;
    rom[6] = 0x20;
    UPD7759 u;
    u.cpuHz_ = 2000000;
    u.installRom(rom.data(), rom.size());
    // The data value is set before the start pulse, so it is in place when the chip starts.
    u.setData(0);
    u.startPulse();
    std::uint64_t t = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            t += 3;
            u.runTo(t);
        }
        // Nothing in this loop takes the steps out of the stream, so the list is emptied once it
        // passes 100,000 entries to keep memory bounded. The check runs once per 1,000 calls.
        if (u.stream.steps.size() > 100000)
            u.stream.steps.clear();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_UPD7759RunTo);
