/*
 * Adds a CRT controller, video RAM and a tile picture to an MPU4 board by answering on its bus.
 * Accesses that read and write do not claim are declined, with -1 or false. Each step runs the
 * board and hands its cycles to the controller; when vertical sync rises, the board takes an NMI
 * and the frame is redrawn from video RAM, tile bytes and palette. Tiles and palette are loaded
 * separately, and the wiring function at the end connects step and picture to the host.
 */
#include "drivers/tmpu4dealem.h"

#include "base/files.h"
#include "drivers/powerfail.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t kDealemBlack = 0xFF000000u;
constexpr uint16_t kCrtcIndex = 0x0800;
constexpr uint16_t kCrtcData = 0x0801;
constexpr uint16_t kAttributes = 0x1000;
constexpr uint16_t kCodes = 0x2000;
constexpr int kTileBytes = 32;
// The 6809's NMI, through the board's interrupt entry.
constexpr int32_t kNmi = 1;

struct Weights {
    std::array<double, 3> red{}, green{};
    std::array<double, 2> blue{};
};

const Weights& colourWeights()
{
    static const Weights w = [] {
        const std::vector<double> rg = computeResistorWeights({1000, 470, 220});
        const std::vector<double> b = computeResistorWeights({470, 220});
        double blueSum = b[0] + b[1], redSum = rg[0] + rg[1] + rg[2];
        // One scale serves all three channels, so their relative strength is kept. The red weights
        // sum to about 225.6 and the blue ones to about 221.8, so the scale is 255 / 225.6: full
        // red and green reach 255, full blue only 251.
        const double scale = 255.0 / std::max(blueSum, redSum);
        Weights out;
        for (size_t i = 0; i < 3; ++i)
            out.red[i] = out.green[i] = rg[i] * scale;
        for (size_t i = 0; i < 2; ++i)
            out.blue[i] = b[i] * scale;
        return out;
    }();
    return w;
}

// Adds the weights of the set bits and rounds to nearest. The scaling in colourWeights keeps the
// sum at 255 or below, so the result fits the eight bits dealemColour shifts it into.
template <size_t N> uint32_t channel(const std::array<double, N>& weights, unsigned bits)
{
    double sum = 0;
    for (size_t i = 0; i < N; ++i)
        if (bits & (1u << i))
            sum += weights[i];
    return static_cast<uint32_t>(sum + 0.5);
}

} // namespace

std::vector<double> computeResistorWeights(const std::vector<double>& ohms)
{
    constexpr double kPullDown = 1000.0;
    std::vector<double> out(ohms.size(), 0.0);
    for (size_t i = 0; i < ohms.size(); ++i) {
        // Each bit is taken as driven high alone, with the other resistors and the pull-down in
        // parallel to ground. For {470, 220}, bit 0 sees about 180 ohms below its 470, giving 255
        // * 180 / 650, or about 71; bit 1 gets about 151.
        double others = 1.0 / kPullDown;
        for (size_t j = 0; j < ohms.size(); ++j)
            if (j != i)
                others += 1.0 / ohms[j];
        const double gi = 1e-12 + 1.0 / ohms[i];
        const double w = 255.0 * (1.0 / others) / (1.0 / gi + 1.0 / others);
        out[i] = std::clamp(w, 0.0, 255.0);
    }
    return out;
}

uint32_t dealemColour(uint8_t prom)
{
    const Weights& w = colourWeights();
    const uint32_t r = channel(w.red, prom & 7u);
    const uint32_t g = channel(w.green, (prom >> 3) & 7u);
    const uint32_t b = channel(w.blue, (prom >> 6) & 3u);
    return kDealemBlack | r << 16 | g << 8 | b;
}

TMPU4DEALEM::TMPU4DEALEM(std::string_view fileStem, std::string_view basePath,
                         std::vector<std::string>* romList)
    : TMPU4_20(fileStem, basePath, romList)
{
    frame.fill(kDealemBlack);
    // The board and the controller's callback both keep this object's address, so the driver must
    // stay where it was constructed.
    board.ext = this;
    crtc.onVsync = [this](bool level) { onVsync(level); };
}

TMPU4DEALEM::~TMPU4DEALEM()
{
    board.ext = nullptr;
}

void TMPU4DEALEM::hard_reset()
{
    TMPU4_20::hard_reset();
    crtc.vsync = false;
    // A timer that is already running keeps its remaining cycles; a stopped one restarts with a
    // full line, but only when the controller has valid settings.
    if (!crtc.lineTimerOn && crtc.hasValid) {
        crtc.lineTimerOn = true;
        crtc.lineLeft = crtc.lineCycles();
    }
    crtc.cursorAddr = 0;
    crtc.lineAddress = 0;
}

int32_t TMPU4DEALEM::step()
{
    const int32_t cycles = board.step();
    crtc.clock(cycles);
    return cycles;
}

void TMPU4DEALEM::onVsync(bool level)
{
    // Only the rising level counts, giving one NMI and one render per vertical sync.
    if (!level)
        return;
    board.takeInterrupt(kNmi);
    ++nmis;
    renderFrame();
}

int32_t TMPU4DEALEM::read(uint16_t address)
{
    // The index register reads as 0, and returning 0 rather than -1 still claims the access.
    if (address == kCrtcIndex)
        return 0;
    if (address == kCrtcData)
        return crtc.readRegister();
    return peek(address);
}

bool TMPU4DEALEM::write(uint16_t address, uint8_t value)
{
    if (address == kCrtcIndex) {
        crtc.selectRegister(value);
        return true;
    }
    if (address == kCrtcData) {
        crtc.writeRegister(value);
        return true;
    }
    if (address >= kVramBase && address < kVramBase + kVramSize) {
        vram[address - kVramBase] = value;
        return true;
    }
    return false;
}

// Covers video RAM only, so looking at memory this way does not touch the controller's registers.
int32_t TMPU4DEALEM::peek(uint16_t address)
{
    if (address >= kVramBase && address < kVramBase + kVramSize)
        return vram[address - kVramBase];
    return -1;
}

void TMPU4DEALEM::renderFrame()
{
    ++frames;
    // The render is already counted. Past this check gfx holds all 2048 tiles of 32 bytes, so an
    // 11-bit tile number cannot index beyond it.
    if (gfx.size() < kTileRomSize)
        return;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const int n = row * kColumns + column;
            const uint8_t attribute = vram[static_cast<size_t>(kAttributes - kVramBase + n)];
            const uint8_t code = vram[static_cast<size_t>(kCodes - kVramBase + n)];
            // Attribute 0x93 with code 0x25 selects tile 0x325, at byte 0x64A0, on background
            // colour 9. Attribute bit 3 is not used.
            const uint32_t tile = static_cast<uint32_t>((attribute & 7) << 8 | code);
            const uint32_t background = pal[attribute >> 4];
            const uint8_t* t = gfx.data() + tile * kTileBytes;
            for (int y = 0; y < 8; ++y, t += 4) {
                // Left to right: the low and high nibbles of bytes 1, 0, 3 and 2 of the row.
                const uint8_t order[4] = {t[1], t[0], t[3], t[2]};
                uint32_t* out = frame.data() + static_cast<size_t>(row * 8 + y) * kWidth + column * 8;
                for (int b = 0; b < 4; ++b) {
                    const unsigned lo = order[b] & 0x0Fu, hi = order[b] >> 4;
                    // Pixel value 0 shows the cell's background, so palette entry 0 appears only
                    // where the attribute's high nibble is 0.
                    out[b * 2] = lo ? pal[lo] : background;
                    out[b * 2 + 1] = hi ? pal[hi] : background;
                }
            }
        }
    }
}

bool TMPU4DEALEM::setTiles(const uint8_t* data, size_t size)
{
    // Starting from a full-sized zeroed buffer clears leftovers of an earlier, longer image and
    // gives renderFrame the size it checks for.
    gfx.assign(kTileRomSize, 0);
    const size_t n = std::min<size_t>(size, kTileRomSize);
    std::copy_n(data, n, gfx.begin());
    return n == kTileRomSize;
}

bool TMPU4DEALEM::setColourProm(const uint8_t* data, size_t size)
{
    // Refused before the palette is touched, so the previous colours stay.
    if (size < kPromMinimum)
        return false;
    for (size_t i = 0; i < pal.size(); ++i)
        pal[i] = dealemColour(data[i]);
    return true;
}

namespace {

// Up to `limit` bytes of a file; false when it cannot be opened.
bool readUpTo(const std::string& path, size_t limit, std::vector<uint8_t>& out)
{
    vorn::RegularFile f = vorn::openRegularFile(path);
    if (!f.ok())
        return false;
    // Sized to the limit for the read, then cut to what arrived; a short file is still a success
    // here, and the callers judge the length.
    out.resize(limit);
    const size_t n = std::fread(out.data(), 1, limit, f.file);
    std::fclose(f.file);
    out.resize(n);
    return true;
}

} // namespace

bool TMPU4DEALEM::loadTiles(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!readUpTo(path, kTileRomSize, bytes))
        return false;
    return setTiles(bytes.data(), bytes.size());
}

bool TMPU4DEALEM::loadColourProm(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!readUpTo(path, kPromRead, bytes))
        return false;
    return setColourProm(bytes.data(), bytes.size());
}

BoardWiring configureMpu4Dealem(TMPU4DEALEM& driver, const Mpu4Options& options)
{
    BoardWiring w = configureMpu4(driver, options);
    // The hooks below keep this raw pointer, so the driver must outlive the wiring. The picture
    // hook hands out the live frame, not a copy, and the next render overwrites it.
    TMPU4DEALEM* d = &driver;
    w.run.step = [d] { d->step(); };
    w.persistence.powerDown = [d] {
        return runPowerFail(
            *d, MPU4_20::kClock, [d] { d->board.holdMainsSense(); }, [d] { d->step(); });
    };
    w.displays.videoFrame = [d](int& width, int& height) -> const uint32_t* {
        width = TMPU4DEALEM::kWidth;
        height = TMPU4DEALEM::kHeight;
        return d->frame.data();
    };
    return w;
}
