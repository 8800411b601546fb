#pragma once
// What the game loader takes from a game's layout: numbered header tags as machine options, the
// machine's reel table from the reel components.
#include <array>
#include <cstdint>
#include <string>

#include "machine/loader/reelentry.h"

namespace tamb {
class Layout;

// The value of a 4-byte header tag, or fallback when the layout has none.
int tagValue(const Layout& layout, int tag, int fallback);
// Element index of an array header tag; fallback when the tag is absent or too short.
int tagArrayValue(const Layout& layout, int tag, int index, int fallback);
bool hasTag(const Layout& layout, int tag);
bool hasArrayTag(const Layout& layout, int tag);
} // namespace tamb

// Fills table[0..n-1] from the layout's reels, then its disc, band and flip reels, so a disc
// reel wins over a reel of the same number. Numbers outside 0..n-1 are skipped.
void reelsFromLayout(const tamb::Layout& layout, ReelEntry* table, int n);
