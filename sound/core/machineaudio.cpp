/*
 * Turns machine cycles into blocks of 16-bit mono sound and delivers them. Effects are mixed ahead
 * into a float queue by mixHostVoices, and renderAudio later drains that queue while adding the
 * driver streams, the sampled-sound engine and the test voices. pumpAudio calls renderAudio and
 * passes the block to the dump and then to a sink or the output, while idleAudio plays the test
 * voices by wall-clock time when no block has gone to the output lately. The two paths share the
 * scratch buffers and lastAudioTime, so they must not run at the same time.
 */
#include "sound/core/machineaudio.h"

#include "base/diagswitch.h"
#include "base/files.h"
#include "sound/core/effecttable.h"
#include "sound/core/sample.h"
#include "sound/core/wavdump.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

bool anyVoicePlaying(const Z20SoundManager& sm)
{
    for (const auto& v : sm.voice)
        if (v.state)
            return true;
    for (const auto& v : sm.fxVoice)
        if (v.state)
            return true;
    return false;
}

bool envSet(const char* name)
{
    return vorn::environmentSet(name);
}

} // namespace

Z20MachineAudio::Z20MachineAudio() = default;

// The returned pointer stays owned by this object and is valid until the next call, which builds a
// new pair.
Z20CabinetEffects* Z20MachineAudio::setupEffects(const Z20SettingReader& read, const Z20EffectsSetup& setup,
                                                 std::function<double()> timeSource)
{
    hostSm = std::make_unique<Z20SoundManager>();
    hostFx = std::make_unique<Z20CabinetEffects>();
    // The read position and the cycle remainder belong to the old queue, so they are cleared
    // together with it.
    hostSmOut.clear();
    hostSmRd = 0;
    hostSmCyc = 0;
    // The effects reach their voices through the manager, so it is attached before the settings
    // are loaded.
    hostFx->attach(hostSm.get());
    hostSm->master = 100;
    loadEffectSettings(*hostFx, read, setup);
    audioMuted = hostSm->muted != 0;
    hostSm->clearEffects();
    if (envSet("TAMB_FX_LOG")) {
        // Index means an event for the kind "effect" and a sample for kinds starting with "wav";
        // other kinds or an index outside the table log an empty name. The time source is captured
        // by copy because the hook outlives this call.
        hostSm->logHook = [timeSource](const char* kind, int index, const std::string& detail) {
            std::string name;
            const std::string k = kind ? kind : "";
            if (k == "effect" && index >= 0 && index < kFxEventCount)
                name = kFxEventTable[static_cast<std::size_t>(index)].name;
            else if (k.rfind("wav", 0) == 0 && index >= 0 && index < kFxSampleCount)
                name = kFxSampleTable[static_cast<std::size_t>(index)].name;
            std::fprintf(stderr, "[FX] t=%9.4f %-10s %2d %-18s %s\n", timeSource ? timeSource() : 0.0,
                         k.c_str(), index, name.c_str(), detail.c_str());
        };
    }
    return hostFx.get();
}

// Works in steps of 10 ms of machine time and carries the cycles left over to the next call. At a
// clock of 1000000 and 64000 Hz, each 10000 cycles add 640 samples to the queue.
void Z20MachineAudio::mixHostVoices(int cycles, std::int64_t clock)
{
    if (!hostSm || clock <= 0)
        return;
    hostSmCyc += cycles;
    const std::int64_t frame = clock / 100;
    const int perFrame = audioRate / 100;
    if (frame <= 0 || perFrame <= 0)
        return;
    while (hostSmCyc >= frame) {
        hostSmCyc -= static_cast<std::int32_t>(frame);
        const std::size_t at = hostSmOut.size();
        hostSmOut.resize(at + static_cast<std::size_t>(perFrame), 0.0f);
        hostSm->mixVoices(hostSmOut.data() + at, perFrame, audioRate);
    }
    // At most six steps (60 ms, or 3840 samples at 64000 Hz) may wait unread. Beyond that the
    // reader jumps forward and the oldest sound is dropped, so effects do not lag further and
    // further behind the machine.
    const std::uint64_t keep = 6ull * static_cast<std::uint64_t>(perFrame);
    const std::uint64_t unread = hostSmOut.size() - std::min<std::uint64_t>(hostSmRd, hostSmOut.size());
    if (unread > keep)
        hostSmRd = hostSmOut.size() - keep;
    // The consumed front is cut off only after more than a second of it has gathered, which bounds
    // the queue without moving its contents on every call.
    if (hostSmRd > static_cast<std::uint64_t>(audioRate)) {
        hostSmOut.erase(hostSmOut.begin(), hostSmOut.begin() + static_cast<std::ptrdiff_t>(hostSmRd));
        hostSmRd = 0;
    }
}

// Works in 64 bits and clamps only at the end, so a loud mix that volume or gain brings back into
// range is not clipped first. Mute overrides the volume, and the percentage truncates toward zero.
void Z20MachineAudio::applyLevels(std::int32_t* mix, std::int16_t* out, int n) const
{
    const float gain = outputGain.load(std::memory_order_relaxed);
    for (int i = 0; i < n; ++i) {
        std::int64_t v = mix[i];
        if (audioMuted)
            v = 0;
        else if (volumePercent != 100)
            v = v * volumePercent / 100;
        if (gain != 1.0f)
            v = static_cast<std::int64_t>(static_cast<double>(v) * gain);
        out[i] = static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767));
    }
}

// The driver's cycle count sets how many samples are due, and renderCycle remembers how far the
// sound has got. Effects and test voices alone do not make it render: without a hook or sampled
// sound it returns 0 and leaves renderCycle alone.
int Z20MachineAudio::renderAudio(std::int16_t* out, int maxCount, std::uint32_t cycleCount,
                                 std::int64_t clock)
{
    if (!renderHookA && !renderHookB && !postMixHook && !sampledSound())
        return 0;
    if (clock <= 0)
        clock = 1000000;
    const std::int32_t old = renderCycle;
    // Cycle counts wrap at 32 bits; the difference is taken modulo 2^32.
    const std::int64_t d = static_cast<std::int32_t>(cycleCount - static_cast<std::uint32_t>(old));
    renderCycle = static_cast<std::int32_t>(cycleCount);
    // A count that stood still, went back or jumped by over a quarter second renders nothing. As
    // renderCycle already holds the new count, the next call starts from there instead of catching
    // up.
    if (d <= 0 || d > clock / 4)
        return 0;
    std::int64_t n = d * audioRate / clock;
    if (n <= 0) {
        // Too few cycles for one sample: the old position is put back so that they add up over
        // several calls.
        renderCycle = old;
        return 0;
    }
    // Advances only by the cycles the whole samples stand for. At a clock of 1000000, 100 cycles
    // give 6 samples worth 93 cycles, and the other 7 count toward the next call. When the block
    // is too small, renderCycle stays at the new count and the excess is dropped.
    if (n <= kBlock && n <= maxCount)
        renderCycle = static_cast<std::int32_t>(static_cast<std::uint32_t>(old) +
                                                static_cast<std::uint32_t>(n * clock / audioRate));
    else
        n = std::min<std::int64_t>({n, kBlock, std::max(maxCount, 0)});
    const int count = static_cast<int>(n);
    if (count <= 0)
        return 0;

    if (renderHookA)
        renderHookA(bufA_.data(), count);
    else
        std::fill_n(bufA_.begin(), count, 0);
    if (renderHookB)
        renderHookB(bufB_.data(), count);
    else
        std::fill_n(bufB_.begin(), count, 0);
    for (int i = 0; i < count; ++i)
        mix_[static_cast<std::size_t>(i)] =
            std::int32_t(bufA_[static_cast<std::size_t>(i)]) + bufB_[static_cast<std::size_t>(i)];

    if (sampledSound()) {
        engine->mix(mix_.data(), count, audioRate);
        int ev = 0;
        // Finished events are drained even with no hook set, so they do not pile up for a hook
        // installed later.
        while (engine->popFinished(ev))
            if (sampleEventHook)
                sampleEventHook(ev);
    }
    if (hostSm) {
        // If the queue runs short, the rest of the block simply gets no effects; rendering does
        // not wait for them.
        for (int i = 0; i < count && hostSmRd < hostSmOut.size(); ++i)
            mix_[static_cast<std::size_t>(i)] += static_cast<std::int32_t>(hostSmOut[hostSmRd++]);
    }
    if (anyVoicePlaying(testVoices)) {
        std::fill_n(float_.begin(), count, 0.0f);
        testVoices.mixVoices(float_.data(), count, audioRate);
        for (int i = 0; i < count; ++i)
            mix_[static_cast<std::size_t>(i)] +=
                static_cast<std::int32_t>(float_[static_cast<std::size_t>(i)]);
    }
    if (postMixHook)
        postMixHook(mix_.data(), count, audioRate);
    applyLevels(mix_.data(), out, count);
    return count;
}

void Z20MachineAudio::pumpAudio(bool hasDriver, std::uint32_t cycleCount, std::int64_t clock)
{
    if (!hasDriver || gameClosed)
        return;
    const int n = renderAudio(pump_.data(), kBlock, cycleCount, clock);
    // The dump comes before the choice of destination, so it records the block whether a sink, the
    // output or nothing takes it.
    if (!Z20WavDump::processPath().empty())
        dumpWav(pump_.data(), n);
    if (n > 0 && audioSink) {
        audioSink(pump_.data(), n);
        return;
    }
    if (audioOpenFlag && n > 0 && output.write) {
        output.write(pump_.data(), n);
        // This stamp holds idleAudio back for the next 40 ms.
        lastAudioTime = std::chrono::steady_clock::now();
    }
}

void Z20MachineAudio::idleAudio()
{
    const auto now = std::chrono::steady_clock::now();
    const auto prev = idlePrev_;
    const bool first = !idleStarted_;
    // Both are updated before any early return, so the interval below spans just the time since
    // the previous call and not a whole quiet period.
    idlePrev_ = now;
    idleStarted_ = true;
    if (now - lastAudioTime < std::chrono::milliseconds(40) || !anyVoicePlaying(testVoices))
        return;
    const bool open = output.isOpen && output.isOpen();
    if (!open && !envSet("TAMB_SHOT") && !envSet("TAMB_NOAUDIO") && output.open)
        audioOpenFlag = output.open(audioRate, 1);
    if (first)
        return;
    const std::int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(now - prev).count();
    std::int64_t n = us * audioRate / 1000000;
    if (n <= 0)
        return;
    // A late call renders at most one block, which is 64 ms at 64000 Hz; 10 ms since the last call
    // gives 640 samples.
    n = std::min<std::int64_t>(n, kBlock);
    const int count = static_cast<int>(n);
    std::fill_n(float_.begin(), count, 0.0f);
    // Mixed before the output is checked, so the test voices are rendered even when no output is
    // open.
    testVoices.mixVoices(float_.data(), count, audioRate);
    if (!(output.isOpen && output.isOpen()) || !output.write)
        return;
    for (int i = 0; i < count; ++i)
        mix_[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(float_[static_cast<std::size_t>(i)]);
    applyLevels(mix_.data(), pump_.data(), count);
    output.write(pump_.data(), count);
}

void Z20MachineAudio::openAudio(std::uint32_t cycleCount, const Z20SettingReader& read, bool processMachine)
{
    // Starts from the present count, so cycles run before opening are not rendered. This and the
    // mute setting apply even when the output is already open.
    renderCycle = static_cast<std::int32_t>(cycleCount);
    std::string muted;
    audioMuted = read && read("Muted", muted) && (muted == "1" || muted == "true" || muted == "True");
    if (audioOpenFlag || !processMachine)
        return;
    std::string dev;
    // The device must be chosen before the output is opened; text that is not a number selects
    // device 0.
    if (read && read("DefaultAudio", dev) && !dev.empty() && output.selectDevice)
        output.selectDevice(static_cast<int>(std::strtol(dev.c_str(), nullptr, 10)));
    if (!envSet("TAMB_SHOT") && !envSet("TAMB_NOAUDIO") && output.open)
        audioOpenFlag = output.open(audioRate, 1);
}

void Z20MachineAudio::dumpWav(const std::int16_t* samples, int count)
{
    const std::string& path = Z20WavDump::processPath();
    if (path.empty())
        return;
    Z20WavDump::process().append(path, audioRate, samples, count);
}

bool Z20MachineAudio::exportEffectSample(int index, int rate, const std::string& path)
{
    if (index < 0 || index >= kFxSampleCount || !hostFx || !hostFx->sm)
        return false;
    const Z20SoundManager::SampleData& s = hostFx->sm->fxSamples[static_cast<std::size_t>(index)];
    if (!s.loaded)
        return false;
    const std::uint64_t bytes = static_cast<std::uint64_t>(s.data.size()) * 2;
    // Checked before the size is narrowed to the header's 32-bit field. A rate below 1 means the
    // sample's own rate.
    if (bytes > Z20WavDump::kMaxDataBytes)
        return false;
    std::vector<std::uint8_t> file(44 + static_cast<std::size_t>(bytes));
    Z20WavDump::writeHeader(file.data(), rate >= 1 ? rate : s.rate, static_cast<std::uint32_t>(bytes));
    for (std::size_t i = 0; i < s.data.size(); ++i) {
        const auto v = static_cast<std::uint16_t>(s.data[i]);
        // Written low byte first, as WAV requires, whatever the byte order of the host.
        file[44 + 2 * i] = static_cast<std::uint8_t>(v);
        file[45 + 2 * i] = static_cast<std::uint8_t>(v >> 8);
    }
    // Written whole under a temporary name, so an export never leaves a torn file behind.
    return vorn::writeFileAtomic(path, file.data(), file.size());
}
