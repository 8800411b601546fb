#pragma once
// What the game loader takes from a game's layout: numbered header tags as machine options, the
// machine's reel table from the reel components, and the reading of the layout file itself.
#include <array>
#include <cstdint>
#include <string>

namespace tamb {
class Layout;

// The value of a 4-byte header tag, or fallback when the layout has none.
int tagValue(const Layout& layout, int tag, int fallback);
// Element index of an array header tag; fallback when the tag is absent or too short.
int tagArrayValue(const Layout& layout, int tag, int index, int fallback);
bool hasTag(const Layout& layout, int tag);
bool hasArrayTag(const Layout& layout, int tag);
} // namespace tamb

// One reel of the machine's reel table as the platform reel set-ups consume it; a table starts
// all zero (no reel present).
struct ReelEntry {
    std::uint8_t present = 0;
    std::int32_t opto = 0;
    std::int32_t steps = 0;
    std::int32_t stops = 0;
    std::int32_t stepsPerStop = 0;
    std::int32_t bounce = 0;
    std::uint8_t inverted = 0;
    std::int32_t kind = 0; // 0 reel, 1 disc, 2 band, 3 flip
};

// Fills table[0..n-1] from the layout's reels, then its disc, band and flip reels, so a disc
// reel wins over a reel of the same number. Numbers outside 0..n-1 are skipped.
void reelsFromLayout(const tamb::Layout& layout, ReelEntry* table, int n);

// Reads the layout file a game names: a layout container holding a z20 stream, or a bare z20
// stream. False (layout as it was) when neither reads.
bool readLoaderLayout(const std::string& path, tamb::Layout& layout);
