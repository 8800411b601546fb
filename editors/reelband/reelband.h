#pragma once
// The reel band editor's model below its window: how a band picture is stored in a reel record
// (a complete 32-bit top-down BMP), how a horizontal band is held (turned a quarter turn
// clockwise), which records of a layout are edited and in what order, and the checksums of the
// editor's state dump. Plain data, no Qt widgets; any thread.
#include "layout/rectags.h"
#include "render/core/img32.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace toolreel {

// Component types: the three that carry a band, and the two further reel kinds whose edits in the
// properties window also make the editor reload.
constexpr int kReelType = 3, kDiscReelType = 6, kBandReelType = 8, kBonusReelType = 39, kFlipReelType = 45;

bool isBandType(int type);
// The five reel types.
bool isReelType(int type);
// The type tag holding the band picture: 14 Reel, 9 BandReel, 8 any other (FlipReel).
int pictureTag(int type);

// The bytes one BMP at the start of the range occupies: for a 32-bit uncompressed one with a
// width below 2^31, 54 + 4 x width x |height| whatever its size field says, else the size field.
// 0 when the range holds no BMP header or the size is 53 or less or more than the bytes there.
std::uint64_t bmpExtent(const std::uint8_t* bytes, std::size_t length);

// Reads a picture from BMP bytes the renderers' reader refuses; false when it cannot (the picture
// is then emptied by the caller). The window layer hands in Qt's reader.
using BmpFallback = bool (*)(const std::uint8_t* bytes, std::size_t length, Img32& out);

// Decodes the BMP at the start of the range into out and returns the bytes it occupies, or 0 with
// out unchanged. A BMP that neither reader takes empties out and still returns its size, so a
// walker over concatenated pictures steps over it. Never reads past length.
std::size_t decodeBmp(const std::uint8_t* bytes, std::size_t length, Img32& out, BmpFallback fallback);
// A 54-byte header and the pixels top-down as little-endian ARGB words.
std::vector<std::uint8_t> encodeBmp(const Img32& image);

// One record of a scratchpad file: a little-endian 32-bit slot index as stored (the reader does
// not bound it) and the BMP after it.
struct ScratchRecord {
    std::uint32_t index = 0;
    Img32 picture;
};
// The records in file order, up to the first index with no BMP after it (the file ends there).
std::vector<ScratchRecord> readScratchRecords(const std::uint8_t* bytes, std::size_t length,
                                              BmpFallback fallback);

// Source pixel (x, y) of a W x H picture lands at (H - 1 - y, x) clockwise and at (y, W - 1 - x)
// counter-clockwise. target may be source.
void rotateClockwise(const Img32& source, Img32& target);
void rotateCounterClockwise(const Img32& source, Img32& target);

// One reel record as the editor takes it, before it becomes an entry with its views.
struct ReelRecord {
    std::size_t recordIndex = 0;
    std::uint32_t serial = 0;
    int type = 0;
    int reelNumber = 0;
    int occurrence = 1;
    int symbolCount = 0;
    int stretchFilter = 0;
    std::uint8_t symbolMode = 0;
    bool horizontal = false;
    Img32 band; // as held: horizontal bands already turned
};

// The ungrouped, decodable records of the band types with reel numbers 0 to 9 and a symbol count
// of 1 or more, reel number by reel number and in record order within one number, with their
// bands decoded (a missing or unusable picture gives the type's white default).
std::vector<ReelRecord> readReelRecords(const std::vector<tamb::LayoutRecord>& records,
                                        BmpFallback fallback = nullptr);

struct ReelSignature {
    std::uint32_t serial = 0;
    int type = 0;
    int reelNumber = 0;
    bool operator==(const ReelSignature&) const = default;
};
// Every ungrouped, decodable record of the five reel types, in record order.
std::vector<ReelSignature> reelSignature(const std::vector<tamb::LayoutRecord>& records);
// The editor's loaded reels no longer match the layout: a band record was added, renumbered or
// removed.
bool signatureStale(const std::vector<ReelSignature>& loaded, const std::vector<ReelSignature>& current);

// h = h x 31 + item modulo 2^32 over the pixels (row order from the top) or over the bytes.
std::uint32_t pixelChecksum(const Img32& image);
std::uint32_t byteChecksum(const std::uint8_t* bytes, std::size_t length);

} // namespace toolreel
