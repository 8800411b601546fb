/*
 * Moves samples from the producer to an SDL playback device through a ring that the device's
 * callback drains. The state lives in a single process-wide Output object. Opening, closing and
 * selecting a device each hold the producer off, change the device and ring, then let the producer
 * back in. A reopening closes the device before the ring is reset, because the callback reads the
 * ring without passing the producer's gate. While no device is open, written samples are dropped
 * and the caller carries on.
 */
#include "sound/out/audiooutput.h"

#include "sound/out/audioring.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Output {
    bool deviceOpen = false;
    int outRate = 0;
    int outChannels = 1;
    int deviceIndex = 0;
    int actualRate = 0;
    bool listBuilt = false;
    std::vector<std::string> deviceNames;
    std::vector<std::string> deviceIds;
    AudioRing ring;
    SDL_AudioDeviceID device = 0;
    bool sdlReady = false;
    // The producer's gate: a reopening holds writes off and waits for one in progress to leave,
    // so that the ring is never replaced under a writer.
    std::atomic<bool> closing{false};
    std::atomic<int> writers{0};
};

Output& out()
{
    static Output o;
    return o;
}

void reportNoAudio(const char* why)
{
    static std::once_flag once;
    std::call_once(once, [why] { std::fprintf(stderr, "[audio] no audio: %s\n", why ? why : ""); });
}

bool initSdl()
{
    Output& o = out();
    if (o.sdlReady)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    o.sdlReady = true;
    return true;
}

void buildList()
{
    Output& o = out();
    if (o.listBuilt)
        return;
    // Set before SDL is tried, so the list is built once per process; if SDL cannot start, it
    // holds just the default entry.
    o.listBuilt = true;
    o.deviceNames = {"Default"};
    if (!initSdl())
        return;
    const int n = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < n; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        if (!name)
            continue;
        // Names and ids grow together after the default entry, which has no id, so list index n
        // belongs to deviceIds[n - 1]. A device without a name is left out of both, which keeps
        // them in step.
        o.deviceNames.emplace_back(name);
        o.deviceIds.emplace_back(name);
    }
}

void SDLCALL audioCallback(void* user, Uint8* stream, int len)
{
    auto* ring = static_cast<AudioRing*>(user);
    // SDL gives the length in bytes: 1024 bytes are 512 samples.
    ring->read(reinterpret_cast<std::int16_t*>(stream), len / static_cast<int>(sizeof(std::int16_t)));
}

void holdProducer()
{
    Output& o = out();
    // The flag must go up before the count is read. A writer does the reverse, raising the count
    // before reading the flag, and with sequentially consistent order at least one side sees the
    // other.
    o.closing.store(true, std::memory_order_seq_cst);
    while (o.writers.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
}

void releaseProducer()
{
    out().closing.store(false, std::memory_order_seq_cst);
}

void closeDevice()
{
    Output& o = out();
    if (o.device != 0) {
        SDL_CloseAudioDevice(o.device); // joins the callback thread
        o.device = 0;
    }
    o.deviceOpen = false;
}

bool openDevice()
{
    Output& o = out();
    if (!initSdl()) {
        reportNoAudio(SDL_GetError());
        return false;
    }
    buildList();
    // Mono: the callback reads one sample per frame; other channel counts are asked for as given.
    o.ring.reset(static_cast<std::size_t>(o.outRate > 0 ? o.outRate / 4 : 0), o.outRate);
    SDL_AudioSpec want{};
    want.freq = o.outRate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(o.outChannels > 0 ? o.outChannels : 1);
    want.samples = 512;
    want.callback = audioCallback;
    want.userdata = &o.ring;
    SDL_AudioSpec have{};
    // A null id asks SDL for the system default; it stays null for index 0.
    const char* id = nullptr;
    if (o.deviceIndex >= 1 && o.deviceIndex <= static_cast<int>(o.deviceIds.size()))
        id = o.deviceIds[static_cast<std::size_t>(o.deviceIndex - 1)].c_str();
    // With no allowed changes, SDL converts to the device's own format itself, so the callback
    // keeps getting 16-bit samples at the requested rate.
    const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(id, 0, &want, &have, 0);
    if (dev == 0) {
        reportNoAudio(SDL_GetError());
        return false;
    }
    o.device = dev;
    o.actualRate = have.freq;
    // SDL opens devices paused; the callback starts running here, after the ring has been reset.
    SDL_PauseAudioDevice(dev, 0);
    o.deviceOpen = true;
    return true;
}

} // namespace

bool audioOpen(int rate, int channels)
{
    Output& o = out();
    if (o.deviceOpen)
        return true;
    if (rate <= 0) {
        reportNoAudio("bad sample rate");
        return false;
    }
    o.outRate = rate;
    o.outChannels = channels;
    holdProducer();
    const bool ok = openDevice();
    releaseProducer();
    return ok;
}

void audioClose()
{
    Output& o = out();
    if (!o.deviceOpen)
        return;
    holdProducer();
    closeDevice();
    releaseProducer();
}

bool audioSelectDevice(int index)
{
    Output& o = out();
    buildList();
    if (index < 0 || index >= static_cast<int>(o.deviceNames.size()))
        index = 0;
    // Kept even while closed, so the next open uses it.
    o.deviceIndex = index;
    if (!o.deviceOpen)
        return true;
    holdProducer();
    closeDevice();
    const bool ok = openDevice();
    releaseProducer();
    return ok;
}

int audioDeviceCount()
{
    buildList();
    return static_cast<int>(out().deviceNames.size());
}

std::string audioDeviceName(int index)
{
    buildList();
    const Output& o = out();
    if (index < 0 || index >= static_cast<int>(o.deviceNames.size()))
        return {};
    return o.deviceNames[static_cast<std::size_t>(index)];
}

void audioWrite(const std::int16_t* samples, int count)
{
    Output& o = out();
    if (count <= 0 || !samples)
        return;
    // Counted before the gate is checked; checking first would let a reopening see no writers and
    // replace the ring under this write.
    o.writers.fetch_add(1, std::memory_order_seq_cst);
    if (!o.closing.load(std::memory_order_seq_cst) && o.deviceOpen) {
        // 120 ms of samples: 5760 at 48000 Hz, well inside the quarter-second ring of 12000.
        const std::uint64_t cap = static_cast<std::uint64_t>(o.actualRate) * 120 / 1000;
        o.ring.write(samples, count, cap);
    }
    o.writers.fetch_sub(1, std::memory_order_seq_cst);
}

int audioQueuedMs()
{
    const Output& o = out();
    if (!o.deviceOpen || o.ring.size() == 0 || o.outRate <= 0)
        return -1;
    // At 48000 Hz, 2400 queued samples give 50 ms.
    return static_cast<int>(o.ring.queued() * 1000 / static_cast<std::uint64_t>(o.outRate));
}

std::uint32_t audioUnderruns()
{
    return out().ring.underruns();
}

bool audioIsOpen()
{
    return out().deviceOpen;
}

int audioSelectedDevice()
{
    return out().deviceIndex;
}
