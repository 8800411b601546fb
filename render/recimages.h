#pragma once
// Pictures inside component records as the editors see them: the BMP forms the records store
// (32-bit with alpha, or 32-bit RGB through Qt's writer), reading them back with their alpha,
// and the image slots and transparency of a decoded record. GUI thread only.
#include "layout/rectags.h"

#include <QImage>

#include <span>

// Qt's BMP writer over the image as 32-bit RGB: no alpha survives.
tamb::Bytes imageToBmpBytes(const QImage& image);
// A 32-bit uncompressed BMP, rows bottom-up, pixels blue, green, red, alpha: the alpha survives.
tamb::Bytes imageToBmp32Bytes(const QImage& image);
// Qt's BMP reader; a complete 32-bit uncompressed picture whose fourth bytes hold real alpha
// (neither all 0 nor all 0xFF) comes back as ARGB with that alpha.
QImage imageFromBmpBytes(std::span<const std::uint8_t> bytes);

namespace tamb {

// The picture of the record's image slot; null when the slot has no tag, the tag is absent or
// its bytes are no picture.
QImage image(const RecTags& tags, int slot);
// Stores the picture in the slot's tag (a null image removes the tag); nothing for a slot
// without a tag.
void setImage(RecTags& tags, int slot, const QImage& picture, bool withAlpha);
// Switches a lamp's transparent flag (type tag 9) and re-encodes pictures 1 to 13: opaque when
// off; when on, every pixel of a picture's bottom-left colour becomes fully transparent.
void setTransparent(RecTags& tags, bool on, bool withAlpha);

} // namespace tamb
