// The group payload reader: where the records start, where the walk ends, and hostile picture
// headers that must not send it outside the bytes.
#include "layout/groupfile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

// Writes v low byte first over the four bytes from `at`. There is no range check, so at + 4 must
// lie within b. The tests use it to overwrite one field of a finished payload.
void putGroupLe32(tamb::Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

tamb::LayoutRecord groupTestRecord(std::uint32_t type, std::size_t props)
{
    tamb::LayoutRecord r;
    r.type = type;
    // The fill is the low byte of the type, so comparing props also reveals bytes taken from a
    // neighbouring record.
    r.props.assign(props, static_cast<std::uint8_t>(type));
    return r;
}

// A payload with a w x h picture (pixels zero) and the records.
tamb::Bytes groupTestPayload(int w, int h, const std::vector<tamb::LayoutRecord>& records)
{
    tamb::Bytes out = tamb::groupRectBytes(100, 40, 80, 50);
    const tamb::Bytes header = tamb::groupPictureHeader(w, h);
    out.insert(out.end(), header.begin(), header.end());
    out.resize(out.size() + std::size_t(w) * std::size_t(h) * 4, 0);
    for (const auto& r : records)
        tamb::appendGroupRecord(out, r);
    return out;
}

} // namespace

TEST(GroupPayload, HeaderAndRecordsRoundTrip)
{
    const tamb::Bytes payload =
        groupTestPayload(3, 2, {groupTestRecord(4, 12), groupTestRecord(29, 0), groupTestRecord(27, 5)});
    // 16 rectangle bytes and 54 picture header bytes make 70, then the pixels take 3 * 2 * 4 = 24.
    // A record costs 8 bytes plus its props, so 12, 0 and 5 give 20, 8 and 13.
    ASSERT_EQ(payload.size(), 70u + 24 + 20 + 8 + 13);
    EXPECT_EQ(std::memcmp(payload.data() + 16, "BM", 2), 0);
    tamb::GroupPayload g;
    ASSERT_TRUE(tamb::parseGroupPayload(payload, g));
    EXPECT_EQ(g.left, 100);
    EXPECT_EQ(g.top, 40);
    EXPECT_EQ(g.right, 180);
    EXPECT_EQ(g.bottom, 90);
    EXPECT_EQ(g.recordsOffset, 94u);
    ASSERT_EQ(g.records.size(), 3u);
    EXPECT_EQ(g.records[0].type, 4u);
    EXPECT_EQ(g.records[0].props.size(), 12u);
    EXPECT_EQ(g.records[1].props.size(), 0u);
    EXPECT_EQ(g.records[2].type, 27u);
    EXPECT_EQ(g.records[2].props, tamb::Bytes(5, 27));
    EXPECT_EQ(g.records[2].id, 0u);
}

TEST(GroupPayload, WalkEndsAtBadLengths)
{
    struct Case {
        const char* name;
        std::uint32_t secondLength; // length word of the second record
        std::size_t kept;
    };
    const Case cases[] = {
        {"length below 8 ends the walk", 7, 1},
        {"length zero ends the walk", 0, 1},
        {"record past the end ends the walk", 1000, 1},
        {"well formed", 8 + 6, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tamb::Bytes payload =
            groupTestPayload(1, 1, {groupTestRecord(4, 4), groupTestRecord(5, 6), groupTestRecord(6, 2)});
        // The 1 x 1 picture puts the first record at 74. It takes 8 + 4 = 12 bytes, and 4 more
        // step over the second record's type word. A length counts its own 8-byte head, so 8 + 6
        // is the true value here.
        putGroupLe32(payload, 74 + 12 + 4, c.secondLength);
        tamb::GroupPayload g;
        ASSERT_TRUE(tamb::parseGroupPayload(payload, g));
        EXPECT_EQ(g.records.size(), c.kept);
        EXPECT_EQ(g.records[0].type, 4u);
    }
}

TEST(GroupPayload, HostilePictureSizes)
{
    struct Case {
        const char* name;
        std::uint32_t width;
        std::int32_t height;
        bool records;
    };
    // In the fourth case 2^31 * 2^30 * 4 is 2^63, one more than a signed 64-bit value holds. A
    // height of -1 counts as one row, so there the record is still found.
    const Case cases[] = {
        {"height INT_MIN", 1, INT_MIN, false},
        {"huge width", 0xFFFFFFFFu, 1, false},
        {"both huge", 0xFFFFFFFFu, INT_MAX, false},
        {"product wraps 64 bits", 0x80000000u, -0x40000000, false},
        {"zero width reads pixels as a zero length", 0, 5, false},
        {"negative height as its size", 1, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tamb::Bytes payload = groupTestPayload(1, 1, {groupTestRecord(4, 4)});
        putGroupLe32(payload, 34, c.width);
        putGroupLe32(payload, 38, static_cast<std::uint32_t>(c.height));
        tamb::GroupPayload g;
        ASSERT_TRUE(tamb::parseGroupPayload(payload, g));
        EXPECT_EQ(!g.records.empty(), c.records);
        // Adding up the records from their start gives the furthest byte the walk used, which must
        // not pass the payload's end.
        std::uint64_t end = g.recordsOffset;
        for (const auto& r : g.records)
            end += r.props.size() + 8;
        EXPECT_LE(end, payload.size());
    }
}

TEST(GroupPayload, ShortPayloadIsNoGroup)
{
    for (std::size_t n : {std::size_t{0}, std::size_t{16}, std::size_t{69}}) {
        SCOPED_TRACE(n);
        tamb::GroupPayload g;
        EXPECT_FALSE(tamb::parseGroupPayload(tamb::Bytes(n, 0), g));
        EXPECT_TRUE(g.records.empty());
    }
    tamb::GroupPayload g;
    // 70 bytes, the rectangle and picture header alone, are enough. Zero bytes pass too, so the
    // "BM" mark is not a condition for success.
    EXPECT_TRUE(tamb::parseGroupPayload(tamb::Bytes(70, 0), g));
    EXPECT_TRUE(g.records.empty());
}
