#pragma once
// The renderers' 32-bit image and a QImage, both ways: ARGB words, not premultiplied, rows from
// the top, so every pixel keeps its alpha.
#include "render/core/img32.h"

#include <QImage>

// A null image when the picture has no area.
[[nodiscard]] QImage bitmapToQImage(const Img32& image);
// Empty (0 x 0) for a null image.
[[nodiscard]] Img32 img32FromQImage(const QImage& image);
