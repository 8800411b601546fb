// Output reads of the machine object: what the renderers poll while painting.
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "devices/lamps.h"
#include "machine/base/diagswitch.h"
#include "machine/host/machinehost.h"

namespace {

vorn::DiagSwitch vfdLog("MPU4_VFDLOG");

void logClassicText(const ClassicAlpha& a)
{
    static std::mutex lock;
    static std::string printed;
    char text[17];
    for (int i = 0; i < 16; ++i) {
        const int c = a.chars[i] & 63;
        text[i] = static_cast<char>(c < 32 ? c + 64 : c);
    }
    text[16] = '\0';
    std::lock_guard<std::mutex> g(lock);
    if (printed != text) {
        printed = text;
        std::fprintf(stderr, "[VFD] |%s|\n", text);
    }
}

} // namespace

// ---- alphanumeric displays

int MachineHost::alphaChar(int position)
{
    if (position < 0 || position > 15)
        return 0;
    if (alphaChars) {
        int c = alphaChars[position] & 0x7F;
        if (c == 0)
            c = 32;
        return c & 63;
    }
    if (alphaDeviceChar) {
        const int c = alphaDeviceChar(position);
        if (c >= 0)
            return c & 63;
    }
    for (const uint8_t* chars : altAlphaChars) {
        if (chars)
            return chars[position] & 63;
    }
    if (alpha) {
        if (position == 0 && vfdLog.on())
            logClassicText(*alpha);
        return alpha->chars[position] & 63;
    }
    return 0;
}

bool MachineHost::alphaIsDotVfd() const
{
    return alpha && alpha->type == 1;
}

int MachineHost::alphaDisplayCount() const
{
    if (systemName_ == "MPU5")
        return 9;
    return secondAlphaChars ? 2 : 1;
}

int MachineHost::alphaBrightness() const
{
    if (alphaDeviceBrightness)
        return alphaDeviceBrightness();
    return -2;
}

bool MachineHost::alphaIsClassicOnly() const
{
    const bool others =
        alphaChars || alphaDeviceChar ||
        std::any_of(altAlphaChars.begin(), altAlphaChars.end(), [](auto* p) { return p != nullptr; });
    return alpha && !others;
}

int MachineHost::plutoKind() const
{
    return systemName_ == "PLUTO5" ? 2 : 0;
}

// ---- lamps

void MachineHost::drainLampRing()
{
    if (!lampModel)
        return;
    auto apply = [this](int n, int on, int level) {
        if (n < 0 || n >= 640)
            return;
        lampShown.on[n] = on != 0 ? 1 : 0;
        lampShown.level[n] = static_cast<uint8_t>(std::clamp(level, 0, 255));
        ++lampShown.sequence;
        lampShown.last[n] = {static_cast<int32_t>(lampShown.sequence), lampShown.on[n], lampShown.level[n]};
        if (lampChangesWanted) {
            if (lampChanges.size() > kMaxLampChanges) {
                lampChanges.clear();
                lampChangesOverflow = true;
            }
            lampChanges.push_back({n, lampShown.on[n], lampShown.level[n]});
        }
    };
    const bool whole = lampModel->drainRing([&](const Z20Lamps::Rec& r) { apply(r.num, r.on, r.level); });
    if (whole)
        return;
    // The writer lapped the ring: the entries are gone, so take every lamp's present state and
    // report the lamps whose shown state it changes.
    const int count = std::min(lampModelCount, Z20Lamps::kLamps);
    for (int n = 0; n < count; ++n) {
        const Z20Lamps::Lamp& l = lampModel->lamp[n];
        const int on = l.state == 1 ? 1 : 0;
        const int level = std::clamp(lampModel->levels ? l.level : 0, 0, 255);
        if (lampShown.on[n] != on || lampShown.level[n] != level)
            apply(n, on, level);
    }
}

bool MachineHost::lampOn(int lamp)
{
    if (isModelLamp(lamp)) {
        drainLampRing();
        return lampShown.on[lamp] != 0;
    }
    if (lampArray && lamp >= 0 && lamp < 640)
        return lampArray->on[lamp] != 0;
    return false;
}

int MachineHost::lampBright(int lamp) const
{
    return lampArray && lamp >= 0 && lamp < 640 ? lampBrightness[lamp] : 0;
}

int MachineHost::lampLevel(int lamp)
{
    if (isModelLamp(lamp)) {
        drainLampRing();
        return lampShown.on[lamp] ? lampShown.level[lamp] : 0;
    }
    return lampOn(lamp) ? 255 : 0;
}

bool MachineHost::isModelLamp(int lamp) const
{
    return lampModel && lamp >= 0 && lamp < lampModelCount && lamp < 640;
}

bool MachineHost::takeLampChanges(LampChangeList& out)
{
    drainLampRing();
    lampChangesWanted = true;
    out.clear();
    out.swap(lampChanges);
    const bool overflow = lampChangesOverflow;
    lampChangesOverflow = false;
    return overflow;
}

void MachineHost::sampleLampBrightness()
{
    if (!lampArray)
        return;
    const uint16_t largest = *std::max_element(lampArray->onTime.begin(), lampArray->onTime.end());
    if (largest == 0)
        return;
    for (size_t n = 0; n < 640; ++n) {
        lampBrightness[n] = static_cast<uint8_t>(std::min(lampArray->onTime[n] * 255 / largest, 255));
        lampArray->onTime[n] = 0;
    }
}

bool MachineHost::lampRoute(int lamp, int& a, int& b)
{
    return lampRouteHook && lampRouteHook(lamp, a, b);
}

int MachineHost::reelLamp(int column, int row) const
{
    if (!driver_)
        return -1;
    const int f = globals.intEntry(39);
    const int c = globals.intEntry(40);
    const int r = globals.intEntry(41);
    for (int lamp = 0; lamp < 256; ++lamp) {
        const int64_t rowInWindow = int64_t{lamp / 8} - f;
        const int64_t col = int64_t{lamp % 8} - c;
        const int64_t shownRow = rowInWindow + r;
        if (rowInWindow >= 0 && rowInWindow < 3 && col >= 0 && col < 7 && col == column && shownRow >= 0 &&
            shownRow < 3 && shownRow == row)
            return lamp;
    }
    return -1;
}

bool MachineHost::platformFeature(int bit) const
{
    if (bit < 1 || bit > 3)
        return false;
    return (platformFlags[static_cast<size_t>(platformIndex())] >> (bit - 1)) & 1;
}

// ---- LEDs

int MachineHost::ledLevel(int led) const
{
    if (ledValue && ledOn && led >= 0 && led < 512 && ledOn[led])
        return static_cast<int>(ledValue[led] & 0xFF);
    return 255;
}

int MachineHost::ledColour(int led) const
{
    if (ledValue && ledOn && led >= 0 && led < 512 && ledOn[led])
        return static_cast<int>(ledValue[led]);
    return 255;
}

bool MachineHost::ledIsOn(int led) const
{
    if (led < 0 || led >= 512)
        return false;
    if (ledOn)
        return ledOn[led] != 0;
    return led < 320 && ((ledDigit(led / 8) >> (led % 8)) & 1);
}

int MachineHost::ledDigit(int digit) const
{
    if (ledDigits)
        return digit >= 0 && digit < 64 ? ledDigits[digit] : 0;
    if (ledBlock)
        return digit >= 0 && digit < 40 ? ledBlock[digit] : 0;
    return 0;
}

void MachineHost::ledDigitRows(int digit, uint8_t* rows8) const
{
    if (digit >= 0 && digit < 64) {
        if (ledRowsHook && ledRowsHook(digit, rows8))
            return;
        if (ledDigits || (ledBlock && digit < 40)) {
            std::fill(rows8, rows8 + 8, static_cast<uint8_t>(ledDigit(digit)));
            return;
        }
    }
    std::fill(rows8, rows8 + 8, uint8_t{255});
}

// ---- reels

int MachineHost::reelPosition(int reel) const
{
    return reelPositionHook && reel >= 0 && reel <= 9 ? reelPositionHook(reel) : 0;
}

int MachineHost::reelDrawPosition(int reel) const
{
    return reelDrawPositionHook && reel >= 0 && reel <= 9 ? reelDrawPositionHook(reel) : -1;
}

int MachineHost::reelSteps(int reel) const
{
    return reelStepsHook && reel >= 0 && reel <= 9 ? reelStepsHook(reel) : 0;
}

// ---- video and frame displays

const uint32_t* MachineHost::videoFrame(int& width, int& height) const
{
    width = height = 0;
    if (!videoFrameHook)
        return nullptr;
    const uint32_t* p = videoFrameHook(width, height);
    if (!p)
        width = height = 0;
    return p;
}

bool MachineHost::videoQuery(int index, void* a, void* b, void* c) const
{
    return driver_ && videoQueryHook && videoQueryHook(index, a, b, c);
}

void MachineHost::pollDualVideo()
{
    if (!dualVideoHook)
        return;
    int screen = -1, width = 0, height = 0;
    const uint32_t* pixels = nullptr;
    if (!dualVideoHook(screen, pixels, width, height))
        return;
    // A board's frame is at most a few megapixels; anything else is a wiring fault, not a frame.
    if (screen < 0 || screen > 1 || !pixels || width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return;
    VideoScreen& s = screens[static_cast<size_t>(screen)];
    s.pixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
    s.width = width;
    s.height = height;
    ++s.sequence;
}

const uint32_t* MachineHost::dualVideoFrame(int screen, int& width, int& height, uint32_t& sequence) const
{
    width = height = 0;
    sequence = 0;
    if (screen < 0 || screen > 1 || screens[static_cast<size_t>(screen)].pixels.empty())
        return nullptr;
    const VideoScreen& s = screens[static_cast<size_t>(screen)];
    width = s.width;
    height = s.height;
    sequence = s.sequence;
    return s.pixels.data();
}

void MachineHost::queueFrame(FrameKind kind, const uint8_t* data, size_t length)
{
    if (data)
        frames_[static_cast<size_t>(kind)].push(data, length);
}

bool MachineHost::matrixFrame(FrameKind kind, const std::function<bool(uint8_t*)>& hook, uint8_t* buffer,
                              size_t length)
{
    FrameCache& cache = frames_[static_cast<size_t>(kind)];
    if (!cache.take(buffer, length) && !(hook && hook(buffer)))
        return false;
    cache.store(buffer, length);
    return true;
}

bool MachineHost::aceMatrixFrame(uint8_t* buffer256)
{
    FrameCache& cache = frames_[static_cast<size_t>(FrameKind::Ace)];
    if (!cache.take(buffer256, 256) && !(aceMatrixHook && aceMatrixHook(buffer256)))
        return false;
    cache.last.assign(buffer256, buffer256 + 256);
    if (cache.any.size() != 168)
        cache.any.assign(168, 0);
    for (int k = 0; k < 21; ++k) {
        int group = buffer256[212 - k];
        if (group > 30)
            group = 20;
        const uint8_t* g = buffer256 + group * 8;
        const bool whole = buffer256[224 + k] != 0;
        for (int j = 0; j < 8; ++j) {
            const bool lit = whole || (j < 7 ? g[j] != 0 : (g[7] & 0x0F) != 0);
            if (lit)
                cache.any[static_cast<size_t>(8 * k + j)] = 1;
        }
    }
    return true;
}

bool MachineHost::dotMatrixFrame(uint8_t* buffer)
{
    return matrixFrame(FrameKind::DotMatrix, dotMatrixHook, buffer, 189);
}

bool MachineHost::astraMatrixFrame(uint8_t* buffer)
{
    return matrixFrame(FrameKind::AstraMatrix, astraMatrixHook, buffer, 48);
}

bool MachineHost::colourLedFrame(uint8_t* buffer)
{
    return matrixFrame(FrameKind::ColourLed, colourLedHook, buffer, 390);
}

bool MachineHost::maygayMatrixFrame(uint8_t* buffer)
{
    return matrixFrame(FrameKind::MaygayMatrix, maygayMatrixHook, buffer, 245);
}

// ---- counters and ports

void MachineHost::updateCounters(uint32_t& lamp, uint32_t& reel, uint32_t& led, uint32_t& alphaCount,
                                 uint32_t& sound) const
{
    lamp = reel = led = alphaCount = sound = 0;
    if (!driver_)
        return;
    lamp = driver_->lamp_updates;
    reel = driver_->reel_updates;
    led = driver_->led_updates;
    alphaCount = driver_->alpha_updates;
    sound = driver_->sound_updates;
}

uint32_t MachineHost::totalCycles() const
{
    return driver_ ? driver_->Total_cycles : 0;
}

int MachineHost::peekByte(uint32_t address) const
{
    return driver_ ? driver_->peekByte(address) : 0;
}

int MachineHost::triacPortValue() const
{
    return triacPort ? *triacPort : 0;
}

void MachineHost::clearSeen()
{
    triacSeen = 0;
    aux1Seen = 0;
}

int MachineHost::outputByte() const
{
    if (outputHook)
        return outputHook();
    return outputBytes ? outputBytes[1] : 0;
}

int MachineHost::auxNumber(int index) const
{
    return index >= 0 && index < 5 ? auxNumbers[static_cast<size_t>(index)] : -1;
}
