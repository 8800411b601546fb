// The reel band model on records and BMP bytes built here: which records become reels and with
// what band, the stored BMP coding and its hostile headers, and when a changed layout is stale.
#include "editors/reelband/reelband.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace toolreel;

namespace {

// Pixel i is seed + i * 0x01020304, wrapping at 32 bits, so neighbouring pixels differ in every
// channel, alpha included. A swapped, shifted or turned pixel therefore shows up in a comparison,
// and a test can rebuild the same picture from its size and seed.
Img32 bandPicture(int w, int h, std::uint32_t seed)
{
    Img32 img;
    img.setSize(w, h, 0);
    for (std::size_t i = 0; i < img.pixels.size(); ++i)
        img.pixels[i] = seed + static_cast<std::uint32_t>(i) * 0x01020304u;
    return img;
}

// Stores v low byte first, so 0x0102 at offset 2 becomes 02 01 00 00. There is no bounds check:
// the caller's buffer must already reach at + 4.
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The tests fill this by position, so the order of the fields is part of every case table:
// {kReelType, 0, 16, 0, 0, 0, 9} sets filter to 9. The defaults mean that a tag is left out, not
// that it is written with that value; picW of 0 leaves out the picture.
struct Rec {
    int type;
    int number;
    int count = INT_MIN; // INT_MIN leaves the count tag out
    int picW = 0, picH = 0;
    int group = 0;
    int filter = -1, mode = -1;
};

// The serial does two jobs: it becomes the record id and it seeds the picture. A test that knows
// the serial can thus rebuild the expected pixels with bandPicture.
tamb::LayoutRecord makeReelRecord(const Rec& r, std::uint32_t serial)
{
    tamb::RecTags t = tamb::RecTags::make(r.type, 10, 10, 40, 100, r.number);
    if (r.group)
        tamb::setTagInt(t.base, 61, r.group);
    // The symbol count sits under tag 4 in a kReelType record and under tag 1 in the other types
    // used here.
    if (r.count != INT_MIN)
        tamb::setTagInt(t.typeTags, r.type == kReelType ? 4 : 1, r.count);
    if (r.picW > 0) {
        const std::vector<std::uint8_t> bmp = encodeBmp(bandPicture(r.picW, r.picH, serial));
        tamb::setTag(t.typeTags, pictureTag(r.type), tamb::Bytes(bmp.begin(), bmp.end()));
    }
    if (r.filter >= 0)
        tamb::setTagInt(t.typeTags, 23, r.filter);
    if (r.mode >= 0)
        tamb::setTagInt(t.typeTags, 31, r.mode);
    std::optional<tamb::LayoutRecord> rec = tamb::encodeRecord(t);
    EXPECT_TRUE(rec.has_value());
    // A failed encoding is reported by the expectation above, and the empty record then lets the
    // test run on without reading an empty optional.
    tamb::LayoutRecord out = rec.value_or(tamb::LayoutRecord{});
    out.id = serial;
    return out;
}

// Serials run from 100 in the order of recs, so the first record is 100, the second 101. Tests
// below rely on this both for expected serials and for picture seeds.
std::vector<tamb::LayoutRecord> layoutOf(const std::vector<Rec>& recs)
{
    std::vector<tamb::LayoutRecord> out;
    std::uint32_t serial = 100;
    for (const Rec& r : recs)
        out.push_back(makeReelRecord(r, serial++));
    return out;
}

} // namespace

TEST(ReelBandModel, RecordsOfEachTypeLoadWithTheirDefaults)
{
    struct Case {
        const char* name;
        // The expected fields after loads are compared only when loads is true; refused cases fill
        // them with zeros.
        Rec rec;
        bool loads;
        int count, filter, mode;
        bool horizontal;
        int w, h;
    };
    // The default bands differ by type: 80 x 896 goes with 16 symbols (16 * 56) and 56 x 5760 with
    // 72 (72 * 80). A filter of 9 falls back to the type's default 6, and a mode of 3 to 0, while
    // mode 0x101 is cut to its low byte, 1, before it is judged. Pictures wider than high are
    // turned and flagged horizontal, except on a flip reel, where 40 x 20 stays as it is.
    const Case cases[] = {
        {"reel without picture", {kReelType, 0}, true, 16, 6, 0, false, 80, 896},
        {"band reel without picture", {kBandReelType, 0}, true, 16, 0, 0, false, 80, 896},
        {"flip reel without picture", {kFlipReelType, 0}, true, 72, 2, 0, false, 56, 5760},
        {"reel filter out of range", {kReelType, 0, 16, 0, 0, 0, 9}, true, 16, 6, 0, false, 80, 896},
        {"reel filter kept", {kReelType, 0, 16, 0, 0, 0, 3}, true, 16, 3, 0, false, 80, 896},
        {"reel mode 3 is 0", {kReelType, 0, 16, 0, 0, 0, -1, 3}, true, 16, 6, 0, false, 80, 896},
        {"reel mode 2", {kReelType, 0, 16, 0, 0, 0, -1, 2}, true, 16, 6, 2, false, 80, 896},
        {"reel mode low byte 0x101", {kReelType, 0, 16, 0, 0, 0, -1, 0x101}, true, 16, 6, 1, false, 80, 896},
        {"wide band reel turned", {kBandReelType, 0, 16, 896, 80}, true, 16, 0, 0, true, 80, 896},
        {"wide reel turned", {kReelType, 0, 4, 40, 20}, true, 4, 6, 0, true, 20, 40},
        {"wide flip reel kept", {kFlipReelType, 0, 4, 40, 20}, true, 4, 2, 0, false, 40, 20},
        {"count 0", {kReelType, 0, 0}, false, 0, 0, 0, false, 0, 0},
        {"count -3", {kBandReelType, 0, -3}, false, 0, 0, 0, false, 0, 0},
        {"reel number 12", {kReelType, 12}, false, 0, 0, 0, false, 0, 0},
        {"reel number -1", {kReelType, -1}, false, 0, 0, 0, false, 0, 0},
        {"grouped", {kReelType, 0, 16, 0, 0, 4}, false, 0, 0, 0, false, 0, 0},
        {"lamp", {4, 0}, false, 0, 0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ReelRecord> got = readReelRecords(layoutOf({c.rec}));
        // This has to be an ASSERT: got[0] below would read past an empty vector if a loading case
        // gave no record.
        ASSERT_EQ(got.size(), c.loads ? 1u : 0u);
        if (!c.loads)
            continue;
        const ReelRecord& e = got[0];
        EXPECT_EQ(e.symbolCount, c.count);
        EXPECT_EQ(e.stretchFilter, c.filter);
        EXPECT_EQ(e.symbolMode, c.mode);
        EXPECT_EQ(e.horizontal, c.horizontal);
        EXPECT_EQ(e.band.width, c.w);
        EXPECT_EQ(e.band.height, c.h);
        EXPECT_EQ(e.serial, 100u);
    }
}

// The 6 x 3 picture comes back 3 wide and 6 high. Source pixel (x, y) lands at (2 - y, x), a
// clockwise quarter turn: the top left pixel (0, 0) moves to the top right, (2, 0).
TEST(ReelBandModel, DefaultBandsAreWhiteAndTurnedBandsKeepTheirPixels)
{
    const std::vector<ReelRecord> white = readReelRecords(layoutOf({{kReelType, 0}}));
    ASSERT_EQ(white.size(), 1u);
    for (std::uint32_t p : white[0].band.pixels)
        ASSERT_EQ(p, 0xFFFFFFFFu);
    const std::vector<ReelRecord> turned = readReelRecords(layoutOf({{kBandReelType, 0, 2, 6, 3}}));
    ASSERT_EQ(turned.size(), 1u);
    // The seed must equal the first serial that layoutOf gives out, 100, or the pixels will not
    // match.
    const Img32 source = bandPicture(6, 3, 100);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(turned[0].band.pixel(3 - 1 - y, x), source.pixel(x, y)) << x << "," << y;
}

// The flip reel stands last in the layout but has number 0, so it comes first with recordIndex 3.
// The two records numbered 2 keep their layout order, indices 0 and 1, and are told apart by
// occurrence, which counts from 1.
TEST(ReelBandModel, ReelsLoadByNumberThenRecordOrderWithOccurrences)
{
    const std::vector<ReelRecord> got =
        readReelRecords(layoutOf({{kReelType, 2}, {kReelType, 2}, {kReelType, 1}, {kFlipReelType, 0}}));
    ASSERT_EQ(got.size(), 4u);
    const int numbers[] = {0, 1, 2, 2}, occurrences[] = {1, 1, 1, 2};
    const std::size_t indices[] = {3, 2, 0, 1};
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].reelNumber, numbers[i]) << i;
        EXPECT_EQ(got[i].occurrence, occurrences[i]) << i;
        EXPECT_EQ(got[i].recordIndex, indices[i]) << i;
    }
}

TEST(ReelBandModel, EncodedBandsDecodeToTheSamePixelsAndAlpha)
{
    Img32 img = bandPicture(7, 5, 0x00112233u);
    // White with alpha 0 and black with alpha 0x80 would be lost by a coder that drops alpha,
    // forces it opaque or premultiplies the colours.
    img.pixels[3] = 0x00FFFFFFu;
    img.pixels[4] = 0x80000000u;
    const std::vector<std::uint8_t> bytes = encodeBmp(img);
    ASSERT_EQ(bytes.size(), 54u + 4 * 7 * 5);
    Img32 back;
    EXPECT_EQ(decodeBmp(bytes.data(), bytes.size(), back, nullptr), bytes.size());
    EXPECT_EQ(back.width, 7);
    EXPECT_EQ(back.height, 5);
    EXPECT_EQ(back.pixels, img.pixels);
}

// The return value is the number of bytes the picture takes up, which a walk over pictures adds to
// its position. For 32 bits it comes from width and height: 54 + 3 * 2 * 4 = 78, whatever the size
// field says.
TEST(ReelBandModel, DecodedExtentFollowsTheHeaderNotTheSizeField)
{
    const Img32 img = bandPicture(3, 2, 5);
    std::vector<std::uint8_t> wrong = encodeBmp(img);
    put32(wrong, 2, 9999);                       // a size field far past the picture
    wrong.insert(wrong.end(), {'B', 'M', 0, 0}); // the next picture of a walk
    Img32 out;
    EXPECT_EQ(decodeBmp(wrong.data(), wrong.size(), out, nullptr), 54u + 24);
    EXPECT_EQ(out.pixels, img.pixels);

    // A 24-bit picture is measured by its size field: 2 x 2 pixels, rows padded to 8 bytes.
    std::vector<std::uint8_t> rgb(54 + 16 + 10, 0);
    // The buffer runs 10 bytes past the 70 that the size field names, so returning the buffer
    // length instead of the measured size would fail.
    rgb[0] = 'B';
    rgb[1] = 'M';
    put32(rgb, 2, 54 + 16);
    put32(rgb, 10, 54);
    put32(rgb, 14, 40);
    put32(rgb, 18, 2);
    put32(rgb, 22, 2);
    rgb[26] = 1;
    rgb[28] = 24;
    rgb[54] = 0xFF; // bottom-left pixel blue
    Img32 rgbOut;
    EXPECT_EQ(decodeBmp(rgb.data(), rgb.size(), rgbOut, nullptr), 54u + 16);
    ASSERT_EQ(rgbOut.width, 2);
    // With a positive height the rows are stored bottom up, so the first stored pixel is (0, 1),
    // not (0, 0). Its bytes run blue, green, red, and the missing alpha is filled in as 0xFF.
    EXPECT_EQ(rgbOut.pixel(0, 1), 0xFF0000FFu);
}

TEST(ReelBandModel, HostileHeadersReturnZeroAndLeaveThePicture)
{
    struct Case {
        const char* name;
        std::uint32_t width;
        std::int32_t height;
        std::uint16_t bits;
        std::uint32_t sizeField;
        std::size_t length;
    };
    // The large sizes are chosen to break careless arithmetic. A width of 2^31 times 4 bytes is
    // 2^33, which is 0 in 32 bits and would make the picture seem to fit, and INT_MIN cannot be
    // negated in an int. The 1 x 3 case needs 54 + 12 = 66 bytes but has 62.
    const Case cases[] = {
        {"width 2^31 takes the size field past the end", 0x80000000u, 1, 32, 1u << 30, 64},
        {"width 2^31 - 1, height INT_MIN", 0x7FFFFFFFu, INT_MIN, 32, 54, 64},
        {"height INT_MIN", 1, INT_MIN, 32, 58, 64},
        {"pixels one word past the end", 1, 3, 32, 66, 62},
        {"24-bit size past the end", 2, 2, 24, 200, 100},
        {"size field below a header", 2, 2, 24, 53, 100},
        {"fewer than 54 bytes", 0, 0, 32, 0, 53},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Exactly length bytes on the heap, so a read past them is caught by the address checker.
        std::vector<std::uint8_t> b(std::max<std::size_t>(c.length, 54), 0);
        b[0] = 'B';
        b[1] = 'M';
        put32(b, 2, c.sizeField);
        put32(b, 10, 54);
        put32(b, 14, 40);
        put32(b, 18, c.width);
        put32(b, 22, static_cast<std::uint32_t>(c.height));
        b[26] = 1;
        b[28] = static_cast<std::uint8_t>(c.bits);
        b.resize(c.length);
        // Shrinking b by resize keeps its old capacity, so a copy is taken to get a block of the
        // shorter length.
        std::vector<std::uint8_t> exact(b);
        exact.shrink_to_fit();
        // The picture starts out filled, because an empty one could not show that a refused header
        // had cleared it.
        Img32 out = bandPicture(2, 2, 77);
        const Img32 before = out;
        EXPECT_EQ(decodeBmp(exact.data(), exact.size(), out, nullptr), 0u);
        EXPECT_EQ(out, before);
    }
    // At 60 bytes the text is long enough for a header, so it is the missing BM mark that gets it
    // refused, not its length.
    const std::string notBmp(60, 'x');
    Img32 out;
    EXPECT_EQ(decodeBmp(reinterpret_cast<const std::uint8_t*>(notBmp.data()), notBmp.size(), out, nullptr),
              0u);
}

TEST(ReelBandModel, UndecodablePicturesAreSteppedOverEmpty)
{
    // A well-measured BMP that no reader takes (bit depth 7): its bytes are consumed, the picture
    // emptied, and in a record it gives the white default band.
    std::vector<std::uint8_t> b(54 + 8, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, static_cast<std::uint32_t>(b.size()));
    put32(b, 18, 2);
    put32(b, 22, 1);
    b[28] = 7;
    Img32 out = bandPicture(2, 2, 1);
    // A nonzero return with an empty picture differs from the refusals above, which return 0 and
    // leave the picture alone: here a walk can go on to the next picture, 62 bytes further.
    EXPECT_EQ(decodeBmp(b.data(), b.size(), out, nullptr), b.size());
    EXPECT_TRUE(out.isEmpty());
}

// For the 4 x 3 source, pixel (3, 0) goes to (2, 3) clockwise and to (0, 0) counterclockwise.
TEST(ReelBandModel, QuarterTurnsMapPixelsAndUndoEachOther)
{
    const Img32 src = bandPicture(4, 3, 9);
    Img32 cw, ccw;
    rotateClockwise(src, cw);
    rotateCounterClockwise(src, ccw);
    ASSERT_EQ(cw.width, 3);
    ASSERT_EQ(cw.height, 4);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(cw.pixel(3 - 1 - y, x), src.pixel(x, y));
            EXPECT_EQ(ccw.pixel(y, 4 - 1 - x), src.pixel(x, y));
        }
    // Source and target are the same object here, so the turns must not overwrite pixels they have
    // yet to read.
    Img32 inPlace = src;
    rotateClockwise(inPlace, inPlace);
    rotateCounterClockwise(inPlace, inPlace);
    EXPECT_EQ(inPlace, src);
}

TEST(ReelBandModel, SignatureStalenessFollowsAddedRenumberedAndRemovedBandRecords)
{
    const std::vector<ReelSignature> base = {{1, kReelType, 0}, {2, kDiscReelType, 1}, {3, kFlipReelType, 2}};
    struct Case {
        const char* name;
        std::vector<ReelSignature> loaded, current;
        bool stale;
    };
    // Removal is judged by type: losing the flip reel makes the loaded set stale, losing the disc
    // reel does not. An added record or a changed number is stale, and so is an empty loaded set
    // once reels exist.
    const Case cases[] = {
        {"same", base, base, false},
        {"nothing loaded, reels now", {}, base, true},
        {"nothing before, nothing now", {}, {}, false},
        {"record added",
         base,
         {{1, kReelType, 0}, {2, kDiscReelType, 1}, {3, kFlipReelType, 2}, {4, kReelType, 3}},
         true},
        {"renumbered", base, {{1, kReelType, 5}, {2, kDiscReelType, 1}, {3, kFlipReelType, 2}}, true},
        {"band record removed", base, {{1, kReelType, 0}, {2, kDiscReelType, 1}}, true},
        {"disc reel removed", base, {{1, kReelType, 0}, {3, kFlipReelType, 2}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(signatureStale(c.loaded, c.current), c.stale) << c.name;
    // The signature itself: the five reel types, ungrouped, with their numbers.
    const std::vector<tamb::LayoutRecord> recs = layoutOf(
        {{kReelType, 3}, {kDiscReelType, 1}, {kBonusReelType, 12}, {kReelType, 0, 16, 0, 0, 2}, {4, 0}});
    // Serials 103 (grouped) and 104 (type 4) drop out. The bonus reel stays with its number 12,
    // though the loader test above refuses a kReelType record with that number.
    const std::vector<ReelSignature> sig = reelSignature(recs);
    const std::vector<ReelSignature> want = {
        {100, kReelType, 3}, {101, kDiscReelType, 1}, {102, kBonusReelType, 12}};
    EXPECT_EQ(sig, want);
}

// The sum starts at 0 and each step multiplies by 31 and adds the next value, wrapping at 32 bits.
// Pixels {1, 2} give 1 * 31 + 2 = 33, and the bytes {1, 2, 255} give 33 * 31 + 255 = 1278, with
// 255 taken as unsigned.
TEST(ReelBandModel, ChecksumsMultiplyBy31)
{
    Img32 empty;
    EXPECT_EQ(pixelChecksum(empty), 0u);
    Img32 one;
    one.setSize(1, 1, 0xFFFFFFFFu);
    EXPECT_EQ(pixelChecksum(one), 0xFFFFFFFFu);
    Img32 two;
    two.setSize(2, 1, 0);
    two.pixels = {1, 2};
    EXPECT_EQ(pixelChecksum(two), 33u);
    const std::uint8_t bytes[] = {1, 2, 255};
    EXPECT_EQ(byteChecksum(bytes, 3), (1u * 31 + 2) * 31 + 255);
}

TEST(ReelBandModel, ScratchpadRecordsWalkToTheFirstIndexWithoutAPicture)
{
    // A record is a 32-bit index, low byte first, followed directly by its BMP. Index 70000 is
    // 0x11170, stored as 70 11 01 00, so a reader that took only 16 bits would get it wrong.
    const auto record = [](std::uint32_t index, const std::vector<std::uint8_t>& bmp) {
        std::vector<std::uint8_t> out = {
            static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8),
            static_cast<std::uint8_t>(index >> 16), static_cast<std::uint8_t>(index >> 24)};
        out.insert(out.end(), bmp.begin(), bmp.end());
        return out;
    };
    const std::vector<std::uint8_t> pic = encodeBmp(bandPicture(3, 2, 7));
    std::vector<std::uint8_t> two = record(70000, pic);
    const std::vector<std::uint8_t> second = record(5, pic);
    two.insert(two.end(), second.begin(), second.end());
    std::vector<std::uint8_t> trailing = two;
    trailing.insert(trailing.end(), {9, 0, 0, 0, 'B', 'M'}); // an index whose BMP is cut short
    // The walk ends without an error at the first index not followed by a whole picture, and the
    // records before it are kept. The cut-off case therefore gives the same two indices as the
    // case without the extra six bytes.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint32_t> indices;
    } cases[] = {
        {"empty", {}, {}},
        {"three bytes", {1, 2, 3}, {}},
        {"index alone", {4, 0, 0, 0}, {}},
        {"two records, the first index past the slots", two, {70000, 5}},
        {"a cut-off third", trailing, {70000, 5}},
    };
    for (const auto& c : cases) {
        const std::vector<ScratchRecord> got = readScratchRecords(c.bytes.data(), c.bytes.size(), nullptr);
        std::vector<std::uint32_t> indices;
        for (const ScratchRecord& r : got) {
            indices.push_back(r.index);
            EXPECT_EQ(r.picture.pixels, bandPicture(3, 2, 7).pixels) << c.name;
        }
        // This comparison also catches missing records, for which the loop above would check
        // nothing.
        EXPECT_EQ(indices, c.indices) << c.name;
    }
}
