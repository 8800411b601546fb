// Records and pictures read from a stream are views into its buffer: they must stay inside it,
// keep it alive, and rebuilding in place must give what a read of the written stream gives.
#include "layout/layout.h"

#include "builders.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace testz20;
using tamb::Layout;

namespace {

// A Background with a picture, a Bitmap (picture and extra picture), a Lamp with on and off
// pictures and a Label; the Label is what a record without pictures looks like.
Bytes pictureStream()
{
    Stream s;
    s.header(10, le32s({7})).endHeader();
    s.record(1, baseOf(0, 0, 640, 480, 0).end().i(1, 0x102030).blob(3, bmp(4, 4, 24, 0, 1)).end());
    s.record(11,
             baseOf(5, 5, 8, 8, 0).blob(54, bmp(2, 2, 32, 0, 2)).end().blob(2, bmp(3, 3, 24, 0, 3)).end());
    s.record(4,
             baseOf(20, 20, 8, 8, 3).end().blob(1, bmp(2, 2, 24, 0, 4)).blob(3, bmp(2, 2, 24, 0, 5)).end());
    s.record(10, baseOf(40, 40, 30, 10, 0).end().end());
    return s.bytes();
}

bool inside(const tamb::SharedBytes& view, const Bytes& buffer)
{
    return view.empty() ||
           (view.data() >= buffer.data() && view.data() + view.size() <= buffer.data() + buffer.size());
}

// Every view the layout holds, by name.
std::vector<std::pair<std::string, tamb::SharedBytes>> views(const Layout& L)
{
    std::vector<std::pair<std::string, tamb::SharedBytes>> out;
    for (std::size_t i = 0; i < L.records.size(); ++i)
        out.emplace_back("record " + std::to_string(i), L.records[i].props);
    out.emplace_back("background", L.backgroundPicture);
    for (const auto& b : L.bitmaps) {
        out.emplace_back("bitmap picture", b.picture);
        out.emplace_back("bitmap extra", b.extraPicture);
    }
    for (const auto& l : L.lampImages) {
        out.emplace_back("lamp on", l.onPicture);
        out.emplace_back("lamp off", l.offPicture);
    }
    for (const auto& d : L.lampDetails) {
        out.emplace_back("detail off", d.offPicture);
        for (const auto& p : d.onPicture)
            out.emplace_back("detail on", p);
    }
    return out;
}

TEST(Z20Views, PicturesAndRecordsAreViewsThatKeepTheStreamAlive)
{
    auto stream = std::make_shared<const Bytes>(pictureStream());
    std::weak_ptr<const Bytes> watch = stream;
    tamb::SharedBytes lampOn;
    {
        Layout L;
        ASSERT_TRUE(tamb::parseZ20(stream, L));
        ASSERT_EQ(L.records.size(), 4u);
        ASSERT_EQ(L.bitmaps.size(), 1u);
        ASSERT_EQ(L.lampImages.size(), 1u);
        EXPECT_EQ(L.backgroundPicture, bmp(4, 4, 24, 0, 1));
        EXPECT_EQ(L.bitmaps[0].picture, bmp(3, 3, 24, 0, 3));
        EXPECT_EQ(L.bitmaps[0].extraPicture, bmp(2, 2, 32, 0, 2));
        EXPECT_EQ(L.lampImages[0].onPicture, bmp(2, 2, 24, 0, 4));
        EXPECT_EQ(L.lampImages[0].offPicture, bmp(2, 2, 24, 0, 5));
        for (const auto& [name, view] : views(L)) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(inside(view, *stream)) << "a view, not a copy";
        }
        lampOn = L.lampImages[0].onPicture;
        EXPECT_EQ(L.encode(), *stream);
    }
    EXPECT_FALSE(watch.expired());
    {
        const auto keep = watch.lock();
        EXPECT_TRUE(inside(lampOn, *keep));
    }
    // The caller lets go of the stream: the picture alone keeps its bytes.
    stream.reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(lampOn, bmp(2, 2, 24, 0, 4));
    lampOn.clear();
    EXPECT_TRUE(watch.expired()) << "the last view frees the stream";
}

TEST(Z20Views, MovedAndCopiedStreamsReadAlike)
{
    const Bytes bytes = pictureStream();
    Layout copied, moved, raw;
    ASSERT_TRUE(tamb::parseZ20(bytes, copied));
    ASSERT_TRUE(tamb::parseZ20(Bytes(bytes), moved));
    ASSERT_TRUE(tamb::parseZ20(bytes.data(), bytes.size(), raw));
    for (const Layout* L : {&copied, &moved, &raw}) {
        EXPECT_EQ(L->encode(), bytes);
        for (const auto& [name, view] : views(*L)) {
            SCOPED_TRACE(name);
            if (!view.empty())
                EXPECT_FALSE(inside(view, bytes)) << "a copied stream is never viewed in the caller's buffer";
        }
        ASSERT_EQ(L->lampImages.size(), 1u);
        EXPECT_EQ(L->lampImages[0].offPicture, bmp(2, 2, 24, 0, 5));
    }
}

// A file cut anywhere, held in a buffer of exactly its size: whatever is read stays inside
// the buffer, and the part that no longer fits becomes the tail instead of being read.
TEST(Z20Views, TruncatedStreamsNeverViewPastTheirBuffer)
{
    const Bytes whole = pictureStream();
    const std::size_t headerEnd = 12 + 8;
    for (std::size_t cut = headerEnd; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        const auto stream =
            std::make_shared<const Bytes>(whole.begin(), whole.begin() + static_cast<long>(cut));
        Layout L;
        tamb::parseZ20(stream, L);
        for (const auto& [name, view] : views(L)) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(inside(view, *stream));
        }
        EXPECT_EQ(L.encode(), *stream) << "nothing lost: the cut record is kept as the tail";
        EXPECT_LT(L.records.size(), 4u);
    }
}

// A picture whose BMP size field claims more than its record holds: the record is kept
// unread, and no view reaches into the next record.
TEST(Z20Views, PictureLongerThanItsRecordIsNotRead)
{
    Bytes wide = bmp(1, 1, 32);
    wide[21] = 0x04; // width 0x04000001: 4 x width x height + 54 is far past the record
    struct Case {
        const char* name;
        Bytes picture;
    } cases[] = {
        {"size field past the record", bmp(2, 2, 24, 4096)},
        {"size field past the stream", bmp(2, 2, 24, 0x7FFFFFF0)},
        {"32-bit size from a huge width", wide},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stream s;
        s.endHeader();
        s.record(11, baseOf(0, 0, 4, 4, 0).end().blob(2, c.picture).end());
        s.record(10, baseOf(0, 0, 4, 4, 0).end().end());
        const auto stream = std::make_shared<const Bytes>(s.bytes());
        Layout L;
        EXPECT_TRUE(tamb::parseZ20(stream, L));
        EXPECT_EQ(L.records.size(), 2u);
        EXPECT_TRUE(L.bitmaps.empty());
        EXPECT_EQ(L.labels.size(), 1u);
        for (const auto& [name, view] : views(L))
            EXPECT_TRUE(inside(view, *stream)) << name;
    }
}

void expectSameDocument(const Layout& a, const Layout& b)
{
    ASSERT_EQ(a.records.size(), b.records.size());
    for (std::size_t i = 0; i < a.records.size(); ++i) {
        EXPECT_EQ(a.records[i].type, b.records[i].type) << i;
        EXPECT_EQ(a.records[i].props, b.records[i].props) << i;
    }
    EXPECT_EQ(a.headerRaw, b.headerRaw);
    EXPECT_EQ(a.tail, b.tail);
    EXPECT_EQ(a.headerIntMap, b.headerIntMap);
    EXPECT_EQ(a.headerIntListMap, b.headerIntListMap);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.backgroundPicture, b.backgroundPicture);
    EXPECT_EQ(a.labels.size(), b.labels.size());
    EXPECT_EQ(a.bitmaps.size(), b.bitmaps.size());
    EXPECT_EQ(a.lampDetails.size(), b.lampDetails.size());
    EXPECT_EQ(a.lampImages.size(), b.lampImages.size());
    EXPECT_EQ(a.buttons.size(), b.buttons.size());
    for (std::size_t i = 0; i < std::min(a.labels.size(), b.labels.size()); ++i)
        EXPECT_EQ(a.labels[i].x, b.labels[i].x) << i;
}

// Rebuilding derives the lists from the records in place when the written stream would read
// back to the same records, and otherwise reads the written stream: either way the result is
// what a read of the written stream gives.
TEST(LayoutDocument, RebuildGivesWhatAReadOfTheWrittenStreamGives)
{
    const Bytes label = baseOf(7, 7, 5, 5, 0).end().end().bytes();
    struct Case {
        const char* name;
        std::function<void(Layout&)> edit;
    } cases[] = {
        {"unchanged", [](Layout&) {}},
        {"a record edited",
         [&](Layout& L) { L.records[3].props = baseOf(9, 9, 5, 5, 0).end().end().bytes(); }},
        {"a readable record in the tail", [&](Layout& L) { L.tail = Stream().record(10, label).bytes(); }},
        {"an empty record ends the walk", [&](Layout& L) { L.records[1].props.clear(); }},
        {"a record of another group",
         [&](Layout& L) { L.records[3].props = baseOf(1, 1, 1, 1, 0, 2).end().end().bytes(); }},
        {"a record that does not start with 61 or 1",
         [&](Layout& L) { L.records[2].props = Props().i(2, 0).end().end().bytes(); }},
        {"a header without its 0 word", [&](Layout& L) { L.headerRaw.resize(L.headerRaw.size() - 4); }},
        {"a header tag added", [&](Layout& L) { L.setHeaderInt(40, 3); }},
        {"no component decodes",
         [&](Layout& L) {
             for (auto& r : L.records)
                 r.props = baseOf(0, 0, 1, 1, 0, 5).end().end().bytes();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layout L;
        ASSERT_TRUE(tamb::parseZ20(pictureStream(), L));
        L.records[0].id = 41;
        c.edit(L);
        Layout expected;
        const bool reads = tamb::parseZ20(L.encode(), expected);
        ASSERT_TRUE(L.rebuild());
        if (reads) {
            expectSameDocument(L, expected);
        } else {
            EXPECT_TRUE(L.labels.empty() && L.bitmaps.empty() && L.lampDetails.empty());
            EXPECT_EQ(L.records.size(), 4u) << "the records are kept";
        }
        if (L.records.size() == 4u)
            EXPECT_EQ(L.records[0].id, 41u) << "run-time state survives";
    }
}

TEST(LayoutDocument, RebuildUsesTheListsMemoryAgain)
{
    Layout L;
    ASSERT_TRUE(tamb::parseZ20(pictureStream(), L));
    const auto* details = L.lampDetails.data();
    const auto* records = L.records.data();
    L.records[3].props = baseOf(12, 13, 5, 5, 0).end().end().bytes();
    ASSERT_TRUE(L.rebuild());
    EXPECT_EQ(L.lampDetails.data(), details);
    EXPECT_EQ(L.records.data(), records);
    ASSERT_EQ(L.labels.size(), 1u);
    EXPECT_EQ(L.labels[0].x, 12) << "the edit is read";
    ASSERT_EQ(L.lampImages.size(), 1u);
    EXPECT_EQ(L.lampImages[0].onPicture, bmp(2, 2, 24, 0, 4));
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(LayoutDocument, CopiedStreamsReuseTheLastBuffer)
{
    const Bytes bytes = pictureStream();
    const std::uint8_t* first = nullptr;
    {
        Layout L;
        ASSERT_TRUE(tamb::parseZ20(bytes, L));
        first = L.records[0].props.data();
    }
    Layout again;
    ASSERT_TRUE(tamb::parseZ20(bytes, again));
    EXPECT_EQ(again.records[0].props.data(), first) << "the freed buffer is taken again";
    Layout alongside;
    ASSERT_TRUE(tamb::parseZ20(bytes, alongside));
    EXPECT_NE(alongside.records[0].props.data(), first) << "a buffer still in use is not";
    EXPECT_EQ(again.encode(), bytes);
    EXPECT_EQ(alongside.encode(), bytes);
}
#endif

} // namespace
