#pragma once
// Small sprite painters shared by the LED, matrix and alphanumeric renderers: a feathered disc
// painted straight into an image, and master-alpha blits of one image onto another. No Qt.
#include "render/core/img32.h"

#include <cstdint>

// Paints a filled disc of `radius` about (cx, cy) into `image`: pixels closer than
// radius - feather/2 become `argb`; pixels in the feather ring move toward it by their distance
// (all four bytes, alpha included); the rest stay. Pixels outside the image are skipped.
void drawSoftDisc(Img32& image, std::uint32_t argb, float cx, float cy, float radius, float feather);

// Draws `sprite` with its top-left corner at (x, y) through blendMasterAlpha at `opacity`
// (0..255), skipping pixels that fall outside `target`.
void blendSprite(const Img32& sprite, Img32& target, int x, int y, int opacity);

// The same over the whole target; nothing unless both images have the same size.
void blendSameSize(const Img32& top, Img32& target, int opacity);
