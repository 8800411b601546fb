#pragma once
// The displays the Cabinet draws itself from the machine's frame queues (DotMatrix, plasma and Ace
// matrix), with the feed that drains the queues once per painted frame and hands every frame in
// order to this Cabinet's entries and to those of its extra screens. Owned by the Cabinet by value;
// rebuilt with the other renderers after every load and layout edit.
#include "layout/layouttypes.h"
#include "render/core/img32.h"
#include "render/dotalphadraw.h"
#include "render/dotlcddraw.h"
#include "render/leddraw.h"
#include "ui/cabinet/displaypainters.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tamb {
struct Layout;
}

// A 21-row by 72-dot matrix: dot pitch a, dot size b, the last frame's 189 bytes.
struct DotMatrixRecord {
    static constexpr int kFrameBytes = 189;
    std::int32_t number = 0, x = 0, y = 0;
    Img32 picture;
    std::uint32_t onColour = 0xFFFF0000, offColour = 0xFF000000;
    std::int32_t pitch = 7, dotSize = 5;
    std::array<std::uint8_t, kFrameBytes> last{};
};

// The 128 by 32 dot plasma panel: pitch p, gap q, the last frame's 512 bytes.
struct PlasmaRecord {
    static constexpr int kFrameBytes = 512;
    std::int32_t number = 0, x = 0, y = 0;
    Img32 picture;
    std::uint32_t onColour = 0xFFFF8D1C, offColour = 0xFF000000;
    std::int32_t pitch = 5, gap = 1;
    std::array<std::uint8_t, kFrameBytes> last{};
};

// The 21-cell Ace matrix: a strip of pre-drawn 8-dot runs per byte value, pitch t, margin o, run
// length L, and the last column bytes and fades of every cell.
struct AceMatrixRecord {
    static constexpr int kFrameBytes = 256;
    static constexpr int kCells = 21;
    std::int32_t number = 0, x = 0, y = 0;
    Img32 picture, strip;
    std::int32_t pitch = 7, margin = 2, run = 7;
    bool mirrored = false, turned = false;
    std::array<std::uint8_t, kCells * 8> columns{};
    std::array<std::int32_t, kCells> fades{};
};

DotMatrixRecord makeDotMatrix(const tamb::LayoutDotMatrix& e);
PlasmaRecord makePlasma(const tamb::LayoutPlasma& e);
AceMatrixRecord makeAceMatrix(const tamb::LayoutAceMatrix& e);

// Each redraws only what differs from the stored copy and returns the number of bytes, dots or
// columns drawn (0 for a frame equal to the last one).
int updateDotMatrix(DotMatrixRecord& r, const std::uint8_t* frame);
int updatePlasma(PlasmaRecord& r, const std::uint8_t* frame);
int updateAceMatrix(AceMatrixRecord& r, const std::uint8_t* frame);

// What the feed reads of the machine: each answers false when there is no further frame (the
// queued kinds) or no state (the others). An unset one is a machine without the device.
struct DisplayFrameSource {
    std::function<bool(int row, DotAlphaFrame&)> dotAlphaFrame;
    std::function<bool(std::uint8_t*)> igtVfdFrame; // 384 bytes
    std::function<bool(std::uint8_t*, bool&)> plasmaFrame;
    std::function<bool(std::uint8_t*)> epochMatrixFrame; // 1025 bytes
    std::function<bool(EpochAlphaFrame&)> epochAlphaFrameA, epochAlphaFrameB;
    std::function<bool(DotLcdFrame&)> dotLcdFrame;
    std::function<bool(std::uint8_t*)> dotMatrixFrame;
    std::function<bool(std::uint8_t*)> proconnFrame; // 80 codes
    std::function<bool(std::uint8_t*)> aceMatrixFrame;
    std::function<bool()> hasDotMatrixHook;
    std::function<bool(std::uint8_t*)> astraFrame;        // 48 bytes
    std::function<bool(std::uint8_t*)> maygayFrame;       // 245 bytes
    std::function<bool(std::uint8_t*)> bfmColourLedFrame; // 384 LED bytes, then 6 control bytes
};

// A display drawn by its own renderer, at its place in the layout.
template <typename Draw> struct RendererEntry {
    std::int32_t number = 0, x = 0, y = 0;
    std::shared_ptr<Draw> draw;
};
// An Epoch alpha display: the counters last seen from each of the two sources.
struct EpochAlphaEntry : RendererEntry<EpochAlphaDraw> {
    std::array<std::uint32_t, 2> textCount{}, brightnessCount{};
    std::uint32_t userCount = 0;
};

struct DisplayFeeds {
    std::vector<RendererEntry<DotAlphaDraw>> dotAlphas;
    std::vector<IgtVfdRecord> igtVfds;
    std::vector<PlasmaRecord> plasmaDisplays;
    std::vector<RendererEntry<EpochMatrixDraw>> epochMatrices;
    std::vector<EpochAlphaEntry> epochAlphas;
    std::vector<RendererEntry<DotLcdDraw>> dotLcds;
    std::vector<DotMatrixRecord> dotMatrices;
    std::vector<ProconnRecord> proconnMatrices;
    std::vector<AceMatrixRecord> aceMatrices;
    std::vector<AstraRecord> astraMatrices;
    std::vector<MaygayRecord> maygayMatrices;
    std::vector<RendererEntry<BfmColourLedDraw>> bfmColourLeds;
    // Frames applied since construction, per kind, for the status and the tests.
    std::int64_t plasmaFrames = 0, dotMatrixFrames = 0, aceFrames = 0;

    static constexpr int kBfmColourLedFrameBytes = 390;
    static constexpr int kBfmColourLedControl = 384;

    void build(const std::vector<tamb::LayoutPlasma>& plasma, const std::vector<tamb::LayoutDotMatrix>& dots,
               const std::vector<tamb::LayoutAceMatrix>& ace);
    // Every fed display kind of a layout.
    void build(const tamb::Layout& layout);
    void clear();
    bool empty() const;
    // Drains every queue of a kind this front shows, applying each frame here and then to every
    // feed that mirrors(), asked afresh per frame. A kind without entries is not asked at all.
    // Only a live front (not a picture or an extra screen) reads the machine, except for the
    // Epoch alpha and DotLCD states, which every front reads for itself.
    void drain(const DisplayFrameSource& machine, const std::function<std::vector<DisplayFeeds*>()>& mirrors,
               bool live = true);

    // The most frames taken in one drain: a queue that never ends cannot hang the paint.
    static constexpr int kMaxFramesPerPaint = 4096;
};
