#pragma once
// The displays the Cabinet draws itself from the machine's frame queues (DotMatrix, plasma and Ace
// matrix), with the feed that drains the queues once per painted frame and hands every frame in
// order to this Cabinet's entries and to those of its extra screens. Owned by the Cabinet by value;
// rebuilt with the other renderers after every load and layout edit.
#include "layout/layouttypes.h"
#include "render/core/img32.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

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

// What the feed reads of the machine: each answers false when there is no further frame.
struct DisplayFrameSource {
    std::function<bool(std::uint8_t*, bool&)> plasmaFrame;
    std::function<bool(std::uint8_t*)> dotMatrixFrame;
    std::function<bool(std::uint8_t*)> aceMatrixFrame;
    std::function<bool()> hasDotMatrixHook;
};

struct DisplayFeeds {
    std::vector<PlasmaRecord> plasmaDisplays;
    std::vector<DotMatrixRecord> dotMatrices;
    std::vector<AceMatrixRecord> aceMatrices;
    // Frames applied since construction, per kind, for the status and the tests.
    std::int64_t plasmaFrames = 0, dotMatrixFrames = 0, aceFrames = 0;

    void build(const std::vector<tamb::LayoutPlasma>& plasma, const std::vector<tamb::LayoutDotMatrix>& dots,
               const std::vector<tamb::LayoutAceMatrix>& ace);
    void clear();
    bool empty() const { return plasmaDisplays.empty() && dotMatrices.empty() && aceMatrices.empty(); }
    // Drains every queue of a kind this front shows, applying each frame here and then to every
    // feed that mirrors(), asked afresh per frame. A kind without entries is not asked at all.
    void drain(const DisplayFrameSource& machine, const std::function<std::vector<DisplayFeeds*>()>& mirrors);

    // The most frames taken in one drain: a queue that never ends cannot hang the paint.
    static constexpr int kMaxFramesPerPaint = 4096;
};
