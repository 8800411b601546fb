// The reel band editor's entries, views and symbol cells on layouts built here, through a window
// made offscreen on a host that lends the test's layout.
#include "editors/reel/reeleditorimpl.h"
#include "layout/layout.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <gtest/gtest.h>

#include <climits>
#include <optional>

using namespace toolreel;

namespace {

// One layout record to build. A count of INT_MIN means no count tag is written, which differs from
// 0, a count that is written and read back. A picW of 0 means no picture, whatever picH holds.
struct Rec {
    int type;
    int number;
    int count = INT_MIN;
    int picW = 0, picH = 0;
};

// Each pixel carries its own position, so a copied row can be traced to its source: (79, 300)
// becomes 0xFF012C4F. Columns from 256 on run into the row bits, so values are unique only in
// pictures up to 256 wide.
Img32 reelTestPicture(int w, int h)
{
    Img32 img;
    img.setSize(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.pixel(x, y) =
                0xFF000000u | static_cast<std::uint32_t>(y) << 8 | static_cast<std::uint32_t>(x);
    return img;
}

// The count goes into tag 4 for kReelType and tag 1 for the other types. If encoding fails, an
// empty record is returned rather than an error, so a bad Rec shows up only later, in the
// expectations.
tamb::LayoutRecord reelTestRecord(const Rec& r)
{
    tamb::RecTags t = tamb::RecTags::make(r.type, 10, 10, 40, 100, r.number);
    if (r.count != INT_MIN)
        tamb::setTagInt(t.typeTags, r.type == kReelType ? 4 : 1, r.count);
    if (r.picW > 0) {
        const std::vector<std::uint8_t> bmp = toolreel::encodeBmp(reelTestPicture(r.picW, r.picH));
        tamb::setTag(t.typeTags, pictureTag(r.type), tamb::Bytes(bmp.begin(), bmp.end()));
    }
    return tamb::encodeRecord(t).value_or(tamb::LayoutRecord{});
}

// The host's lambdas capture this, so a Rig must stay where it was built; a copy or move would
// leave them pointing at the old object. The editor is declared after the layout and is therefore
// destroyed before it.
struct Rig {
    tamb::Layout layout;
    std::uint32_t nextSerial = 1;
    int numbered = 0;
    std::optional<ReelEditor> editor;

    explicit Rig(const std::vector<Rec>& recs)
    {
        for (const Rec& r : recs)
            layout.records.push_back(reelTestRecord(r));
        ReelEditor::Host h;
        h.layout = [this] { return &layout; };
        // Only records with id 0 get a serial, so repeated calls leave earlier ids alone. Serials
        // start at 1 because 0 marks an unnumbered record.
        h.numberRecords = [this] {
            ++numbered;
            for (tamb::LayoutRecord& r : layout.records)
                if (r.id == 0)
                    r.id = nextSerial++;
        };
        editor.emplace(nullptr, std::move(h));
    }
    ReelEditor::Impl& d() { return editor->impl(); }
};

} // namespace

TEST(ReelBandModel, StripsAndCaptionsStandInLoadOrder)
{
    // The numbers come as 2, 2, 1 but are expected as 1, 2, 2a: sorted by number, with a letter on
    // the repeat. No count or picture is given, so the 16 rows and 80 x 56 cells below are what
    // the editor falls back on.
    Rig rig({{kReelType, 2}, {kReelType, 2}, {kReelType, 1}});
    rig.editor->show();
    ReelEditor::Impl& d = rig.d();
    ASSERT_EQ(d.reels.size(), 3u);
    const char* names[] = {"1", "2", "2a"};
    // Strips are 30 wide with a gap of 2, hence steps of 32. The 20 wide caption is centred by its
    // offset of 5.
    const int xs[] = {30, 62, 94};
    for (std::size_t k = 0; k < 3; ++k) {
        const ReelEntry& e = *d.reels[k];
        EXPECT_EQ(e.caption->text(), QLatin1String(names[k]));
        EXPECT_EQ(e.strip->geometry(), QRect(xs[k], 26, 30, 21 * 16));
        EXPECT_EQ(e.caption->geometry(), QRect(xs[k] + 5, 1, 20, 24));
        EXPECT_EQ(e.symbolWidth, 80);
        EXPECT_EQ(e.symbolHeight, 56);
        EXPECT_EQ(d.reelByStrip.value(e.strip), &e);
        EXPECT_FALSE(e.strip->pixmap().isNull()) << "the strip shows its band";
    }
    // Row numbers 1 to 16 left of the strips; 1 to 9 at x 12, from 10 at x 4.
    ASSERT_EQ(d.rowLabels.size(), 16u);
    EXPECT_EQ(d.rowLabels[0]->pos(), QPoint(12, 25));
    EXPECT_EQ(d.rowLabels[9]->pos(), QPoint(4, 25 + 21 * 9));
    EXPECT_EQ(d.rowLabels[15]->text(), QStringLiteral("16"));
    EXPECT_FALSE(d.hasUnappliedEdits());
    EXPECT_EQ(d.signature.size(), 3u);
    EXPECT_GE(rig.numbered, 1);
}

TEST(ReelBandModel, HorizontalBandsHaveRedCaptionsAndFlipReelsStay)
{
    // Both pictures are wider than tall, but only the band type is turned: 896 x 80 is held as 80
    // x 896, while the flip reel keeps its width of 40.
    Rig rig({{kBandReelType, 0, 16, 896, 80}, {kFlipReelType, 1, 4, 40, 20}, {kReelType, 2}});
    rig.editor->show();
    ReelEditor::Impl& d = rig.d();
    ASSERT_EQ(d.reels.size(), 3u);
    const ReelEntry& band = *d.reels[0];
    EXPECT_TRUE(band.horizontal);
    EXPECT_EQ(band.band.width, 80);
    EXPECT_EQ(band.band.height, 896);
    EXPECT_EQ(band.caption->palette().color(QPalette::Active, QPalette::WindowText), QColor(255, 0, 0));
    const ReelEntry& flip = *d.reels[1];
    EXPECT_FALSE(flip.horizontal);
    EXPECT_EQ(flip.band.width, 40);
    EXPECT_EQ(flip.band.stretchFilter, 2);
    EXPECT_EQ(flip.caption->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 0, 0));
    EXPECT_EQ(d.reels[2]->band.stretchFilter, 6);
}

TEST(ReelBandModel, LayoutWithoutReelsGivesNoStripsOrRows)
{
    // Each record is left out for a different reason: a type that is no reel, a reel number of 12,
    // and an explicit count of 0.
    Rig rig({{4, 0}, {kReelType, 12}, {kReelType, 0, 0}});
    rig.editor->show();
    EXPECT_TRUE(rig.d().reels.empty());
    EXPECT_TRUE(rig.d().rowLabels.empty());
    EXPECT_FALSE(rig.d().hasUnappliedEdits());
    EXPECT_TRUE(rig.d().stripArea->findChildren<QLabel*>().isEmpty());
}

TEST(ReelBandModel, SymbolCellsInTheThreeModes)
{
    Rig rig({{kReelType, 0, 16, 80, 896}, {kReelType, 1, 4, 8, 40}, {kBandReelType, 2, 2, 12, 6}});
    rig.editor->show();
    ReelEditor::Impl& d = rig.d();
    ASSERT_EQ(d.reels.size(), 3u);
    ReelEntry& e = *d.reels[0];
    const Img32 src = reelTestPicture(80, 896);
    struct Case {
        int mode, index, height;
        // (result row, band row) pairs checked; -1 band row for a blank row
        std::vector<std::pair<int, int>> rows;
    };
    // With 16 symbols in 896 rows a symbol is 56 high. Mode 0 starts at index * 56, so 3 gives
    // 168. Mode 1 takes two symbols' height from half a symbol earlier: 5 * 56 - 28 = 252. Mode 2
    // starts at index * 112, so 8 gives 896, just past the end.
    const Case cases[] = {
        {0, 0, 56, {{0, 0}, {55, 55}}},
        {0, 3, 56, {{0, 168}, {55, 223}}},
        // Symbol 0 of mode 1: band rows 868 to 896, then 0 to 84.
        {1, 0, 112, {{0, 868}, {27, 895}, {28, 0}, {111, 83}}},
        {1, 5, 112, {{0, 252}, {111, 363}}},
        // The last symbol wraps at the bottom: rows 812 to 896, then 0 to 28.
        {1, 15, 112, {{0, 812}, {83, 895}, {84, 0}, {111, 27}}},
        // Mode 2: cells of two symbols; the ninth lies outside the band and stays blank.
        {2, 1, 112, {{0, 112}, {111, 223}}},
        {2, 8, 112, {{0, -1}, {111, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.index));
        e.symbolMode = static_cast<std::uint8_t>(c.mode);
        const devtool::Bmp32 cell = d.extractSymbol(c.index, e);
        ASSERT_EQ(cell.width, 80);
        ASSERT_EQ(cell.height, c.height);
        EXPECT_EQ(cell.stretchFilter, 6);
        EXPECT_EQ(cell.drawMode, 0);
        // Blank rows are expected as 0, which no source pixel can equal because the test picture
        // has full alpha.
        for (const auto& [row, bandRow] : c.rows)
            for (int x : {0, 79})
                EXPECT_EQ(cell.pixel(x, row), bandRow < 0 ? 0u : src.pixel(x, bandRow)) << "row " << row;
    }
    // Mode 2 with one symbol has no cell at all.
    ReelEntry& one = *d.reels[1];
    one.symbolCount = 1;
    one.symbolMode = 2;
    EXPECT_TRUE(d.extractSymbol(0, one).isEmpty());
    // A horizontal band's mode-0 symbol comes out upright: 12 x 6 held as 6 x 12, two symbols.
    ReelEntry& wide = *d.reels[2];
    ASSERT_TRUE(wide.horizontal);
    const devtool::Bmp32 upright = d.extractSymbol(1, wide);
    ASSERT_EQ(upright.width, 6);
    ASSERT_EQ(upright.height, 6);
    const Img32 wideSrc = reelTestPicture(12, 6);
    // The cell is square, so its size alone would not reveal a wrong turn; every pixel is
    // compared. Symbol 1 is the right half of the source, hence the 6 added to x.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(upright.pixel(x, y), wideSrc.pixel(6 + x, y)) << x << "," << y;
}

TEST(ReelBandModel, AdoptingABandTurnsAWideOneAndSizesTheCells)
{
    Rig rig({{kReelType, 0, 4}});
    rig.editor->show();
    ReelEntry& e = *rig.d().reels[0];
    // Assigning through Img32 replaces just that part of the band; fields added by the band's own
    // type keep their values. The orientation and cell size are brought up to date by
    // adoptNewBand.
    static_cast<Img32&>(e.band) = reelTestPicture(40, 10);
    rig.d().adoptNewBand(e);
    EXPECT_TRUE(e.horizontal);
    EXPECT_EQ(e.band.width, 10);
    EXPECT_EQ(e.band.height, 40);
    EXPECT_EQ(e.symbolWidth, 10);
    EXPECT_EQ(e.symbolHeight, 10);
    EXPECT_EQ(e.caption->palette().color(QPalette::Active, QPalette::WindowText), QColor(255, 0, 0));
    static_cast<Img32&>(e.band) = reelTestPicture(8, 30);
    rig.d().adoptNewBand(e);
    EXPECT_FALSE(e.horizontal);
    // 30 rows over 4 symbols is 7 by integer division, with two rows left over.
    EXPECT_EQ(e.symbolHeight, 7);
}

TEST(ReelBandModel, QtReaderTakesWhatTheRenderersRefuse)
{
    // A 16-bit BMP (5-5-5) is not the renderers' kind; Qt reads it and the result is opaque.
    std::vector<std::uint8_t> b(54 + 4, 0);
    // 54 header bytes are followed by one row of two 2-byte pixels, which needs no padding. Fields
    // are little-endian and all values here fit the low byte, so the remaining bytes stay zero.
    b[0] = 'B';
    b[1] = 'M';
    b[2] = static_cast<std::uint8_t>(b.size());
    b[10] = 54;
    b[14] = 40;
    b[18] = 2;
    b[22] = 1;
    b[26] = 1;
    b[28] = 16;
    b[54] = 0x1F; // first pixel blue
    Img32 out;
    EXPECT_EQ(toolreel::decodeBmp(b.data(), b.size(), out), b.size());
    ASSERT_EQ(out.width, 2);
    EXPECT_EQ(out.pixel(0, 0) & 0xFFFFFF00u, 0xFF000000u);
    // Widening five bits to eight may give 0xF8 or 0xFF for full blue, so only the lower bound is
    // checked.
    EXPECT_GE(out.pixel(0, 0) & 0xFFu, 0xF8u);
    EXPECT_EQ(out.pixel(1, 0), 0xFF000000u);
}

TEST(ReelBandModel, ViewsShowPicturesAndTheirSizes)
{
    Rig rig({{kReelType, 0}});
    rig.editor->show();
    ReelEditor::Impl& d = rig.d();
    // The picture is written straight into the model, so refreshViews must run before the labels
    // are read.
    d.preview.setSize(14, 28);
    d.preview.fill(0xFF00FF00u);
    d.refreshViews();
    auto* size = qobject_cast<QLabel*>(d.control(QStringLiteral("PreviewSize")));
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->text(), QStringLiteral("14 x 28"));
    const QImage shown = d.bigReelLabel()->pixmap().toImage();
    ASSERT_EQ(shown.size(), QSize(140, 132));
    // Fitted and centred: 66 x 132 in the middle, the checkerboard beside it.
    EXPECT_EQ(shown.pixel(70, 66) & 0xFFFFFF, 0x00FF00u);
    EXPECT_NE(shown.pixel(2, 2) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(qobject_cast<QLabel*>(d.control(QStringLiteral("OverlaySize")))->text(),
              QStringLiteral("0 x 0"));
}
