// The reel band model below the window: BMP extent and coding, quarter turns, record reading.
#include "editors/reelband/reelband.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace toolreel {

namespace {

// 14 bytes of file header and 40 of info header; no shorter range is taken as a BMP.
constexpr std::size_t kBmpHeader = 54;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// Reads byte by byte, so neither alignment nor the host's byte order matters. The caller has
// checked that the bytes are there.
std::uint16_t bandLe16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t bandLe32(const std::uint8_t* p)
{
    // Each byte is widened before its shift; as an int, a top byte of 128 or more would be shifted
    // into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void bandPut16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v)
{
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Overwrites bytes in place, so out must already reach at + 4. 0xFF224466 is stored as 66 44 22
// FF.
void bandPut32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// What differs between the band types: the tag with the symbol count, the count when that tag is
// missing, and the size of the white default band.
struct BandKind {
    int countTag, countDefault, defaultWidth, defaultHeight;
};
// Callers pass band types only; whatever is not one of the first two gets the flip reel's values.
// The default heights divide evenly by the default counts: 896 = 16 x 56 and 5760 = 72 x 80.
BandKind bandKind(int type)
{
    if (type == kReelType)
        return {4, 16, 80, 896};
    if (type == kBandReelType)
        return {1, 16, 80, 896};
    return {1, 72, 56, 5760};
}

} // namespace

bool isBandType(int type)
{
    return type == kReelType || type == kBandReelType || type == kFlipReelType;
}

bool isReelType(int type)
{
    return isBandType(type) || type == kDiscReelType || type == kBonusReelType;
}

int pictureTag(int type)
{
    return type == kReelType ? 14 : type == kBandReelType ? 9 : 8;
}

std::uint64_t bmpExtent(const std::uint8_t* bytes, std::size_t length)
{
    // The length check comes before any field is read; the last one used ends at byte 33.
    if (!bytes || length < kBmpHeader || bytes[0] != 'B' || bytes[1] != 'M')
        return 0;
    // Width is kept unsigned so that a set top bit can be tested below, while height is signed
    // because a negative one marks a top-down picture.
    const std::uint32_t width = bandLe32(bytes + 18);
    const std::int32_t height = static_cast<std::int32_t>(bandLe32(bytes + 22));
    std::uint64_t size = bandLe32(bytes + 2);
    if (bandLe16(bytes + 28) == 32 && bandLe32(bytes + 30) == 0 && (width & 0x80000000u) == 0) {
        // Both factors fit 31 bits (|INT_MIN| is 2^31), so their product fits 64; the pixel bytes,
        // four times that, are compared without forming them.
        const std::uint64_t rows = height < 0 ? 0x1'0000'0000ull - static_cast<std::uint32_t>(height)
                                              : static_cast<std::uint64_t>(height);
        // For a height of -2 the subtraction above gives 0x100000000 - 0xFFFFFFFE = 2 rows.
        const std::uint64_t pixels = static_cast<std::uint64_t>(width) * rows;
        // With 70 bytes there is room for 16 / 4 = 4 pixels: 2 x 2 fits, 2 x 3 gives 0.
        if (pixels > (length - kBmpHeader) / 4)
            return 0;
        size = kBmpHeader + 4 * pixels;
    }
    // This mainly bounds the stored size field. A result is either 0 or at least 54, so a walker
    // that adds it moves forward or stops.
    if (size < kBmpHeader || size > length)
        return 0;
    return size;
}

std::size_t decodeBmp(const std::uint8_t* bytes, std::size_t length, Img32& out, BmpFallback fallback)
{
    const std::uint64_t size = bmpExtent(bytes, length);
    if (size == 0)
        return 0;
    // The extent is at most length, so the narrowing loses nothing.
    const auto n = static_cast<std::size_t>(size);
    Img32 image = Img32::fromBmp(bytes, n);
    if (image.isEmpty()) {
        // The fallback starts from a fresh picture, and whatever it leaves behind on failure is
        // dropped. Its pictures are made opaque here.
        image = Img32();
        if (fallback && fallback(bytes, n, image) && !image.isEmpty())
            image.forceOpaque();
        else
            image = Img32();
    }
    // out is replaced only now, after decoding has finished, and may be replaced by an empty
    // picture.
    out = std::move(image);
    return n;
}

std::vector<ScratchRecord> readScratchRecords(const std::uint8_t* bytes, std::size_t length,
                                              BmpFallback fallback)
{
    std::vector<ScratchRecord> out;
    std::size_t p = 0;
    // p never passes length, because used is at most length - p - 4, so the subtraction cannot
    // wrap. Fewer than 4 bytes left over are ignored.
    while (length - p >= 4) {
        ScratchRecord record;
        record.index = bandLe32(bytes + p);
        const std::size_t used = decodeBmp(bytes + p + 4, length - p - 4, record.picture, fallback);
        // Without an extent there is no telling where the next record would start, so the walk
        // ends and the index just read is dropped.
        if (used == 0)
            break;
        out.push_back(std::move(record));
        p += 4 + used;
    }
    return out;
}

std::vector<std::uint8_t> encodeBmp(const Img32& image)
{
    // An empty image becomes a bare 54-byte header of size 0 x 0, which bmpExtent still accepts.
    const std::uint32_t w = image.isEmpty() ? 0 : static_cast<std::uint32_t>(image.width);
    const std::uint32_t h = image.isEmpty() ? 0 : static_cast<std::uint32_t>(image.height);
    const std::size_t pixelBytes = std::size_t{4} * w * h;
    // Filling with zeros also sets the fields not written below, among them the compression field,
    // which bmpExtent needs to be 0.
    std::vector<std::uint8_t> out(kBmpHeader + pixelBytes, 0);
    out[0] = 'B';
    out[1] = 'M';
    bandPut32(out, 2, static_cast<std::uint32_t>(out.size()));
    bandPut32(out, 10, kBmpHeader);
    bandPut32(out, 14, 40);
    bandPut32(out, 18, w);
    // The negative height marks the rows as top-down: 2 is stored as 0xFFFFFFFE. Going through 64
    // bits makes the negation a signed one.
    bandPut32(out, 22, static_cast<std::uint32_t>(-static_cast<std::int64_t>(h)));
    bandPut16(out, 26, 1);
    bandPut16(out, 28, 32);
    bandPut32(out, 34, static_cast<std::uint32_t>(pixelBytes));
    std::size_t at = kBmpHeader;
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i, at += 4)
        bandPut32(out, at, image.pixels[i]);
    return out;
}

namespace {

// A quarter turn: source pixel (x, y) goes to at(x, y) of a picture of swapped size.
template <typename Place> void reelQuarterTurn(const Img32& source, Img32& target, Place at)
{
    // The turn is built in a separate picture and moved into target at the end, so target may be
    // the source itself.
    const int w = source.width, h = source.height;
    Img32 turned;
    turned.setSize(source.isEmpty() ? 0 : h, source.isEmpty() ? 0 : w, 0);
    if (!source.isEmpty())
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto [tx, ty] = at(x, y, w, h);
                turned.pixel(tx, ty) = source.pixel(x, y);
            }
    target = std::move(turned);
}

} // namespace

void rotateClockwise(const Img32& source, Img32& target)
{
    // In a 3 x 2 source, (0, 0) goes to (1, 0) and (2, 1) to (0, 2) of a 2 x 3 picture.
    reelQuarterTurn(source, target, [](int x, int y, int, int h) { return std::pair{h - 1 - y, x}; });
}

void rotateCounterClockwise(const Img32& source, Img32& target)
{
    // The same 3 x 2 source sends (0, 0) to (0, 2) and (2, 1) to (1, 0), which undoes the
    // clockwise turn.
    reelQuarterTurn(source, target, [](int x, int y, int w, int) { return std::pair{y, w - 1 - x}; });
}

std::vector<ReelRecord> readReelRecords(const std::vector<tamb::LayoutRecord>& records, BmpFallback fallback)
{
    std::vector<ReelRecord> out;
    // One pass over all records per reel number gives the order by number and, within a number, by
    // record. A number outside 0 to 9 matches no pass.
    for (int n = 0; n <= 9; ++n) {
        int made = 0;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const tamb::LayoutRecord& r = records[i];
            const int type = static_cast<int>(r.type);
            if (!isBandType(type) || r.group() != 0)
                continue;
            tamb::RecTags tags;
            // A record without tag 5 counts as reel 0.
            if (!r.decode(tags) || tamb::tagInt(tags.base, 5, 0) != n)
                continue;
            const BandKind kind = bandKind(type);
            const int count = tamb::tagInt(tags.typeTags, kind.countTag, kind.countDefault);
            // Skipping happens before made is raised, so a rejected record does not use up an
            // occurrence number.
            if (count <= 0)
                continue;
            ReelRecord e;
            // This is a position in the list passed in, so it holds only while that list is
            // unchanged; serial carries the record's own id.
            e.recordIndex = i;
            e.serial = r.id;
            e.type = type;
            e.reelNumber = n;
            e.occurrence = ++made;
            e.symbolCount = count;
            Img32 picture;
            if (const tamb::RecTagEntry* t = tamb::findTag(tags.typeTags, pictureTag(type));
                t && !t->value.empty())
                decodeBmp(t->value.data(), t->value.size(), picture, fallback);
            // Reached with no picture tag, an empty one, or bytes that could not be decoded; the
            // reel is kept with a blank band.
            if (picture.isEmpty())
                picture.setSize(kind.defaultWidth, kind.defaultHeight, kWhite);
            if (type == kReelType) {
                const int filter = tamb::tagInt(tags.typeTags, 23, 6);
                // A filter outside 0 to 6 becomes 6, the same as a missing tag.
                e.stretchFilter = filter >= 0 && filter <= 6 ? filter : 6;
                // Only the low byte counts: 257 gives mode 1, while 3 gives 0.
                const int mode = tamb::tagInt(tags.typeTags, 31, 0) & 0xFF;
                e.symbolMode = static_cast<std::uint8_t>(mode == 1 || mode == 2 ? mode : 0);
            } else {
                e.stretchFilter = type == kBandReelType ? 0 : 2;
            }
            // A band wider than high is held turned: 896 x 80 becomes 80 x 896. A square one stays
            // as it is, and a flip reel is never turned.
            if (type != kFlipReelType && picture.height < picture.width) {
                rotateClockwise(picture, e.band);
                e.horizontal = true;
            } else {
                e.band = std::move(picture);
            }
            out.push_back(std::move(e));
        }
    }
    return out;
}

// Looser than readReelRecords: it also takes the disc and bonus types and checks neither the reel
// number's range nor the symbol count.
std::vector<ReelSignature> reelSignature(const std::vector<tamb::LayoutRecord>& records)
{
    std::vector<ReelSignature> out;
    for (const tamb::LayoutRecord& r : records) {
        const int type = static_cast<int>(r.type);
        if (!isReelType(type) || r.group() != 0)
            continue;
        tamb::RecTags tags;
        if (!r.decode(tags))
            continue;
        out.push_back({r.id, type, tamb::tagInt(tags.base, 5, 0)});
    }
    return out;
}

bool signatureStale(const std::vector<ReelSignature>& loaded, const std::vector<ReelSignature>& current)
{
    if (loaded.empty() && !current.empty())
        return true;
    // A serial that is new, or known under another reel number, makes the loaded state stale, for
    // any of the five types.
    for (const ReelSignature& c : current)
        if (std::none_of(loaded.begin(), loaded.end(), [&c](const ReelSignature& l) {
                return l.serial == c.serial && l.reelNumber == c.reelNumber;
            }))
            return true;
    // Removal counts for band types only; a disc or bonus reel that has gone does not ask for a
    // reload. Serials are enough here, as renumbering was caught above.
    for (const ReelSignature& l : loaded)
        if (isBandType(l.type) && std::none_of(current.begin(), current.end(),
                                               [&l](const ReelSignature& c) { return c.serial == l.serial; }))
            return true;
    return false;
}

std::uint32_t pixelChecksum(const Img32& image)
{
    // Unsigned arithmetic wraps by definition. Pixels 1 and 2 give 1 x 31 + 2 = 33, and an empty
    // image gives 0.
    std::uint32_t h = 0;
    if (!image.isEmpty())
        for (std::uint32_t p : image.pixels)
            h = h * 31u + p;
    return h;
}

std::uint32_t byteChecksum(const std::uint8_t* bytes, std::size_t length)
{
    // With length 0 the pointer is never read and the result is 0.
    std::uint32_t h = 0;
    for (std::size_t i = 0; i < length; ++i)
        h = h * 31u + bytes[i];
    return h;
}

} // namespace toolreel
