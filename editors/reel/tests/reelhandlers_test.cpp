// The Reel Editor's handlers on a host of the test's: popup answers and enabled states, the colour
// and bitmap clipboards, Rotate 180 and Mirror, Apply and Undo into the layout, loading bands and
// symbol files, the graphic editor's round trip, symbol placement, the Roll buttons, thumbnails,
// and dragging symbols with mouse events and the scripted "drag" command.
#include "editors/lookalike/vclctl.h"
#include "editors/reel/reeleditorimpl.h"
#include "forms/form.h"
#include "layout/layout.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <deque>
#include <optional>

using namespace toolreel;

namespace {

// A reel record; with a picture, that picture is its band as stored (a horizontal one wide).
tamb::LayoutRecord handlerReel(int type, int number, int count, const Img32* picture = nullptr)
{
    tamb::RecTags t = tamb::RecTags::make(type, 0, 0, 40, 100, number);
    // The symbol count sits under a different tag for each record type: 4 for a reel, 1 for the
    // other type used here.
    tamb::setTagInt(t.typeTags, type == kReelType ? 4 : 1, count);
    // Without a picture the record has no picture tag, and the editor shows a white 80x896 band.
    if (picture) {
        const std::vector<std::uint8_t> bytes = encodeBmp(*picture);
        tamb::setTag(t.typeTags, static_cast<std::uint8_t>(pictureTag(type)),
                     tamb::Bytes(bytes.begin(), bytes.end()));
    }
    return tamb::encodeRecord(t).value_or(tamb::LayoutRecord{});
}

// Fills the picture with an uneven pattern, so a shift, flip or turn shows up in a comparison. The
// 32-bit product loses its low byte and becomes the colour under a full alpha: with seed 1, pixel
// 1 is 0x9E3779B2 >> 8, which gives 0xFF9E3779.
Img32 handlerPicture(int w, int h, std::uint32_t seed)
{
    Img32 p;
    p.setSize(w, h, 0);
    for (std::size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u + seed) >> 8;
    return p;
}

// Plays the program around the editor: it owns the layout and notes what the editor asks of its
// host. The callbacks hold this, so a rig must not be moved once built; a test that needs to pass
// one around keeps it on the heap.
struct HandlerRig {
    tamb::Layout layout;
    std::uint32_t nextSerial = 1;
    int modified = 0, rebuilt = 0;
    // Record index and tag number, in the order the editor reported them.
    std::vector<std::pair<int, int>> tagsChanged;
    std::deque<int> answers; // the boxes' answers; empty answers the default
    QStringList boxes;       // "title: text" of every box shown
    // Points at the editor's working copy; the rig doesn't own it. It is null until the graphic
    // editor is first asked for.
    devtool::Bmp32* gePicture = nullptr;
    // Kept so that a test can call them when it likes, in the graphic editor's place.
    std::function<bool(bool)> geWrittenCb;
    std::function<void()> geClosedCb;
    std::vector<QImage> previews;
    // Declared last and so destroyed first, while the layout and the lists its callbacks write to
    // still exist.
    std::optional<ReelEditor> editor;

    explicit HandlerRig(std::vector<tamb::LayoutRecord> records)
    {
        layout.records = std::move(records);
        ReelEditor::Host h;
        h.layout = [this] { return &layout; };
        // An id of 0 means not numbered yet. Records that have an id keep it, which is how the
        // editor can find a record again after others have moved or gone.
        h.numberRecords = [this] {
            for (tamb::LayoutRecord& r : layout.records)
                if (r.id == 0)
                    r.id = nextSerial++;
        };
        h.markModified = [this] { ++modified; };
        h.rebuildCabinet = [this] { ++rebuilt; };
        h.tagChanged = [this](int index, std::uint8_t tag, const std::vector<std::uint8_t>&) {
            tagsChanged.emplace_back(index, tag);
        };
        // Opens nothing: the picture and the two callbacks are stored, and the test goes on as if
        // the window were up.
        h.openGraphicEditor = [this](devtool::Bmp32* p, std::function<bool(bool)> w,
                                     std::function<void()> c) {
            gePicture = p;
            geWrittenCb = std::move(w);
            geClosedCb = std::move(c);
        };
        // A bare QObject stands for the preview window. The parent owns it, so nobody here has to
        // delete it.
        h.previewWindow = [this](QWidget* parent, const QImage& image) -> QObject* {
            previews.push_back(image);
            return new QObject(parent);
        };
        editor.emplace(nullptr, std::move(h));
        // The box is noted before the answer is looked up, so a test sees it whichever way it was
        // answered. This can only be set after emplace, since d() reaches into the editor.
        d().messageBox = [this](int, const QString& title, const QString& text, int, int def) {
            boxes << title + QStringLiteral(": ") + text;
            if (answers.empty())
                return def;
            const int a = answers.front();
            answers.pop_front();
            return a;
        };
        editor->show();
    }
    ReelEditor::Impl& d() { return editor->impl(); }
    ReelEntry& reel(int i) { return *d().reels[static_cast<std::size_t>(i)]; }
    // Replies have parts separated by " || "; only the first, such as "Copy done", is kept.
    QString answer(const QString& command)
    {
        return editor->test(command).section(QStringLiteral(" || "), 0, 0);
    }
    // Picks the record lines out of the dump. Comparing two results tells whether the layout
    // itself has changed, apart from anything the editor holds unapplied.
    QString recLines()
    {
        const QStringList lines = editor->test(QStringLiteral("dump")).split(QStringLiteral(" | "));
        return lines.filter(QStringLiteral("rec ")).join(QLatin1Char('\n'));
    }
};

// Two blank reels, numbered 0 and 1. The bands are 896 rows high whatever the count, so 16 symbols
// are 56 rows each and 4 symbols are 224.
std::vector<tamb::LayoutRecord> twoReels(int count = 16)
{
    return {handlerReel(kReelType, 0, count), handlerReel(kReelType, 1, count)};
}

void writeHandlerImage(const QString& path, const QImage& image)
{
    // ASSERT_TRUE returns from this helper alone, so after a failed save the calling test still
    // runs on.
    ASSERT_TRUE(image.save(path)) << path.toStdString();
}

} // namespace

TEST(ReelEditorHandlers, PopupAnswersAndEnabledStates)
{
    HandlerRig rig(twoReels());
    // Reel 1 held horizontal: Convert is refused there, as without a reel.
    Img32 wide = handlerPicture(896, 80, 1);
    rig.layout.records[1] = handlerReel(kReelType, 1, 16, &wide);
    // The record was exchanged behind the editor's back, so the entries are dropped and read again
    // from the layout.
    rig.d().freeReels();
    rig.d().loadReels(false);
    ASSERT_TRUE(rig.reel(1).horizontal);
    struct Case {
        const char* command;
        const char* answer;
    };
    // The rows run in order on one rig and build on each other: the first GraphicEditor1 opens the
    // editor that disables the later ones. Reel 9 doesn't exist; its items answer as disabled,
    // whereas an unknown item name is reported as such.
    const Case cases[] = {
        {"popup:0:ConvertToHorizontal1", "ConvertToHorizontal1 done"},
        {"popup:1:ConvertToHorizontal1", "ConvertToHorizontal1 disabled"},
        {"popup:9:ConvertToHorizontal1", "ConvertToHorizontal1 disabled"},
        {"popup:0:Nope", "no item Nope"},
        {"popup:0:ScrollUp", "ScrollUp done"},
        {"popup:0:CopyToScratch", "CopyToScratch done"},
        {"popup:0:GraphicEditor1", "GraphicEditor1 done"},
        // The graphic editor is open now.
        {"popup:0:GraphicEditor1", "GraphicEditor1 disabled"},
        {"bigpopup:BigReel:GraphicEditor2", "GraphicEditor2 disabled"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rig.answer(QLatin1String(c.command)), QLatin1String(c.answer)) << c.command;
    EXPECT_EQ(rig.d().testPopup(QStringLiteral("NoSuchMenu"), nullptr, QStringLiteral("Copy")),
              QStringLiteral("no menu"));
    // Copy To Scratch took the reel's 16 symbols.
    EXPECT_TRUE(rig.editor->test(QStringLiteral("dump")).contains(QStringLiteral("scratchSlots=16")));

    // 16 symbols of 56 rows make 896, so this band is one row too long, and both scroll items have
    // to be refused.
    rig.reel(0).band.setSize(80, 897);
    EXPECT_EQ(rig.answer(QStringLiteral("popup:0:ScrollUp")), QStringLiteral("ScrollUp disabled"));
    EXPECT_EQ(rig.answer(QStringLiteral("popup:0:ScrollDown")), QStringLiteral("ScrollDown disabled"));
    // Empty pictures, but not null: a slot is taken as soon as it holds an object, whatever its
    // size.
    for (auto& slot : rig.d().scratchSlots)
        slot = std::make_unique<devtool::Bmp32>();
    EXPECT_EQ(rig.answer(QStringLiteral("popup:0:CopyToScratch")), QStringLiteral("CopyToScratch disabled"));
    // One free slot is enough to enable the item, although the reel has 16 symbols to copy.
    rig.d().scratchSlots[49].reset();
    EXPECT_EQ(rig.answer(QStringLiteral("popup:0:CopyToScratch")), QStringLiteral("CopyToScratch done"));
    EXPECT_TRUE(rig.d().scratchSlots[49]);
}

TEST(ReelEditorHandlers, ColourClipboardAndBorders)
{
    HandlerRig rig(twoReels());
    QWidget* panel = rig.d().control(QStringLiteral("DefaultBGColour"));
    ASSERT_NE(panel, nullptr);
    const QString mime = QStringLiteral("application/x-tamb-colour");
    // The panel's value has red in its low byte, and the clipboard text is alpha, red, green,
    // blue. So 0x123456 is red 56, green 34, blue 12 and is copied as "ff563412".
    struct Copy {
        std::uint32_t colour;
        const char* text;
    };
    for (const Copy& c : {Copy{0xC0C0C0, "ffc0c0c0"}, Copy{0, "ff000000"}, Copy{0x123456, "ff563412"}}) {
        vclctl::setColourRef(panel, c.colour);
        EXPECT_EQ(rig.answer(QStringLiteral("colourpopup:Copy1")), QStringLiteral("Copy1 done"));
        EXPECT_EQ(QApplication::clipboard()->mimeData()->data(mime), QByteArray(c.text)) << c.text;
    }
    struct Paste {
        const char* text;
        std::uint32_t colour;
    };
    // The same order read backwards: "80112233" gives 0x332211, with the alpha dropped. Text that
    // isn't a number gives 0, which is black, and does not leave the colour alone.
    for (const Paste& p : {Paste{"ff0000ff", 0xFF0000}, Paste{"80112233", 0x332211}, Paste{"zz", 0}}) {
        // A colour that none of the rows expects, so a paste that did nothing would be noticed.
        vclctl::setColourRef(panel, 0x777777);
        // Not deleted here, because the clipboard takes ownership of the data in setMimeData.
        auto* data = new QMimeData;
        data->setData(mime, p.text);
        QApplication::clipboard()->setMimeData(data);
        rig.editor->test(QStringLiteral("colourpopup:Paste1"));
        EXPECT_EQ(vclctl::colourRef(panel), p.colour) << p.text;
    }
    // Without the colour type on the clipboard the panel keeps its colour.
    QApplication::clipboard()->clear();
    vclctl::setColourRef(panel, 0x777777);
    rig.editor->test(QStringLiteral("colourpopup:Paste1"));
    EXPECT_EQ(vclctl::colourRef(panel), 0x777777u);

    rig.editor->test(QStringLiteral("text:BorderX=5"));
    // A leading $ marks a hexadecimal number, so $10 is 16.
    rig.editor->test(QStringLiteral("text:BorderY=$10"));
    EXPECT_EQ(rig.d().borderX, 5);
    EXPECT_EQ(rig.d().borderY, 16);
    // Text that is not a number sets the border to 0; the 5 entered before does not survive.
    rig.editor->test(QStringLiteral("text:BorderX=ab"));
    EXPECT_EQ(rig.d().borderX, 0);
}

TEST(ReelEditorHandlers, Rotate180AndMirrorEachMarkTheBandAndTheCloseQuestionApplies)
{
    for (const char* item : {"Rotate1801", "Flip1"}) {
        HandlerRig rig(twoReels(4));
        devtool::Bmp32& band = rig.reel(0).band;
        // Twelve pixels numbered by position, so the result shows where each one went.
        band.setSize(3, 4);
        for (std::uint32_t i = 0; i < 12; ++i)
            band.pixels[i] = i;
        rig.editor->test(QStringLiteral("popup:0:") + QLatin1String(item));
        // Pixel 3, the first of row 1, shows the difference: mirrored it receives 3 + 2 = 5, the
        // last of its own row; turned by 180 degrees it receives 11 - 3 = 8, the last of row 2.
        std::vector<std::uint32_t> want(12);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 3; ++x)
                want[static_cast<std::size_t>(y * 3 + x)] =
                    item == std::string("Flip1") ? static_cast<std::uint32_t>(y * 3 + 2 - x)
                                                 : static_cast<std::uint32_t>(11 - (y * 3 + x));
        EXPECT_EQ(band.pixels, want) << item;
        EXPECT_EQ(band.width, 3);
        EXPECT_EQ(band.height, 4);
        const QString dump = rig.editor->test(QStringLiteral("dump"));
        EXPECT_TRUE(dump.contains(QStringLiteral("apply=1 undo=1"))) << item;
        const QString before = rig.recLines();
        // Answers the question asked on closing with Yes, so closing applies the edit. The
        // modified count and the changed record lines confirm that it reached the layout.
        rig.d().confirmClose = [] { return int(QMessageBox::Yes); };
        rig.editor->test(QStringLiteral("close"));
        EXPECT_EQ(rig.modified, 1) << item;
        EXPECT_NE(rig.recLines(), before) << item;
    }
}

TEST(ReelEditorHandlers, BitmapClipboardCarriesABandPixelForPixel)
{
    HandlerRig rig(twoReels(4));
    // Written through the base type, so size and pixels change and the fields Bmp32 adds stay. As
    // this bypasses the editor's own loading, adoptNewBand is called by hand next.
    static_cast<Img32&>(rig.reel(0).band) = handlerPicture(80, 224, 7);
    rig.d().adoptNewBand(rig.reel(0));
    QApplication::clipboard()->clear();
    const devtool::Bmp32 before = rig.reel(1).band;
    EXPECT_EQ(rig.answer(QStringLiteral("popup:1:Paste")), QStringLiteral("Paste disabled"));
    rig.d().testPopup(QStringLiteral("ImageMenu"), rig.reel(1).strip, QString());
    // The handler is called directly, past the disabled menu item: with no bitmap on the clipboard
    // it must leave both the band and the edited state alone.
    rig.d().pasteIntoBand();
    EXPECT_EQ(static_cast<const Img32&>(rig.reel(1).band), static_cast<const Img32&>(before));
    EXPECT_FALSE(rig.d().hasUnappliedEdits());

    EXPECT_EQ(rig.answer(QStringLiteral("popup:0:Copy")), QStringLiteral("Copy done"));
    ASSERT_TRUE(clipboardHasBitmap());
    // The editor's own type is the sole format offered, so no general image format goes onto the
    // clipboard with it.
    EXPECT_EQ(QApplication::clipboard()->mimeData()->formats(),
              QStringList{QStringLiteral("application/x-tamb-bitmap")});
    EXPECT_EQ(rig.answer(QStringLiteral("popup:1:Paste")), QStringLiteral("Paste done"));
    EXPECT_EQ(static_cast<const Img32&>(rig.reel(1).band), static_cast<const Img32&>(rig.reel(0).band));
    // The pasted band is 224 rows high and the reel has 4 symbols, so a symbol is now 56 rows. On
    // the blank band it was 224, so the paste has to work the height out again.
    EXPECT_EQ(rig.reel(1).symbolHeight, 56);
    EXPECT_TRUE(rig.d().hasUnappliedEdits());
    // The preview's menu pastes too, and Preview shows the pasted picture.
    EXPECT_EQ(rig.answer(QStringLiteral("bigpopup:BigReel:Paste2")), QStringLiteral("Paste2 done"));
    EXPECT_EQ(static_cast<const Img32&>(rig.d().preview), static_cast<const Img32&>(rig.reel(0).band));
    EXPECT_EQ(rig.answer(QStringLiteral("bigpopup:BigReel:Preview1")), QStringLiteral("Preview1 done"));
    ASSERT_EQ(rig.previews.size(), 1u);
    // The size of the whole pasted band, not of a single symbol.
    EXPECT_EQ(rig.previews[0].size(), QSize(80, 224));
}

TEST(ReelEditorHandlers, GraphicEditorTakesTheCopyBackAndIgnoresAGoneEditor)
{
    Img32 wide = handlerPicture(896, 80, 3);
    // A band 896 wide and 80 high, stored wide, which makes the editor hold the reel as
    // horizontal.
    auto rig = std::make_unique<HandlerRig>(
        std::vector<tamb::LayoutRecord>{handlerReel(kBandReelType, 0, 16, &wide)});
    ASSERT_TRUE(rig->reel(0).horizontal);
    rig->editor->test(QStringLiteral("popup:0:GraphicEditor1"));
    ASSERT_NE(rig->gePicture, nullptr);
    // The graphic editor sees the band as stored: wide.
    EXPECT_EQ(static_cast<const Img32&>(*rig->gePicture), wide);
    EXPECT_TRUE(rig->editor->test(QStringLiteral("dump")).contains(QStringLiteral("ge=1")));
    rig->gePicture->pixel(0, 0) = 0xFF00FF00u;
    // With the editor alive the call with true succeeds and the one with false is refused. The
    // band below carries the change, so the refusal did not take it back.
    EXPECT_TRUE(rig->geWrittenCb(true));
    EXPECT_FALSE(rig->geWrittenCb(false));
    // Held turned clockwise: stored (0, 0) lands at (79, 0).
    EXPECT_EQ(rig->reel(0).band.width, 80);
    EXPECT_EQ(rig->reel(0).band.pixel(79, 0), 0xFF00FF00u);
    EXPECT_TRUE(rig->reel(0).horizontal);
    EXPECT_TRUE(rig->d().hasUnappliedEdits());
    // Closing clears geOpen; the menu item is disabled while it is set, so the second opening
    // below depends on this call.
    rig->geClosedCb();
    EXPECT_FALSE(rig->d().geOpen);

    rig->editor->test(QStringLiteral("popup:0:GraphicEditor1"));
    // Copies, as the graphic editor would hold them. They outlive the ReelEditor, which goes in
    // the reset below.
    auto written = rig->geWrittenCb;
    auto closed = rig->geClosedCb;
    devtool::Bmp32* picture = rig->gePicture;
    rig->editor.reset();
    // Once the editor is gone the callbacks have no band to write to; they must notice this and
    // refuse instead of reaching into a destroyed object.
    EXPECT_FALSE(written(true));
    EXPECT_FALSE(written(false));
    closed();
    // The working copy stays valid while the graphic editor holds the callback.
    picture->pixel(0, 0) = 1;
    EXPECT_EQ(picture->width, 896);
}

TEST(ReelEditorApply, HorizontalBandReelIsStoredWideAndUndoKeepsTheLayoutAsApplied)
{
    Img32 wide = handlerPicture(896, 80, 5);
    HandlerRig rig({handlerReel(kReelType, 0, 16), handlerReel(kBandReelType, 1, 16, &wide)});
    ReelEntry& band = rig.reel(1);
    ASSERT_TRUE(band.horizontal);
    ASSERT_EQ(band.band.width, 80);
    ASSERT_EQ(band.band.height, 896);
    // Direct writes to the pixels do not mark anything as edited, hence the markEdited call that
    // follows.
    band.band.pixel(0, 0) = 0xFFABCDEFu;
    rig.reel(0).band.pixel(0, 0) = 0xFF010203u;
    rig.d().markEdited();
    const QString before = rig.recLines();
    rig.editor->test(QStringLiteral("click:Apply"));
    EXPECT_NE(rig.recLines(), before);
    // Two reels were applied, but the layout is marked and the cabinet rebuilt once for the whole
    // Apply.
    EXPECT_EQ(rig.modified, 1);
    EXPECT_EQ(rig.rebuilt, 1);
    // From the last entry to the first.
    EXPECT_EQ(rig.tagsChanged, (std::vector<std::pair<int, int>>{{1, 9}, {0, 14}}));
    tamb::RecTags tags;
    ASSERT_TRUE(rig.layout.records[1].decode(tags));
    const tamb::RecTagEntry* pic = tamb::findTag(tags.typeTags, 9);
    ASSERT_NE(pic, nullptr);
    // Headers and four bytes a pixel: 54 + 286720 = 286774 bytes.
    ASSERT_EQ(pic->value.size(), 54u + 896u * 80u * 4u);
    // Puts four bytes together, lowest first, and returns them signed, because the height read
    // with it below is negative.
    auto le32 = [&](std::size_t at) {
        return static_cast<std::int32_t>(pic->value[at] | pic->value[at + 1] << 8 | pic->value[at + 2] << 16 |
                                         static_cast<std::uint32_t>(pic->value[at + 3]) << 24);
    };
    EXPECT_EQ(le32(18), 896);
    // A negative height means that the rows run from the top down, so stored pixel (x, y) is found
    // at 54 + (y * 896 + x) * 4. For (0, 79) that is byte 283190.
    EXPECT_EQ(le32(22), -80);
    // Held (0, 0) is stored (0, 79): the last pixel row's first pixel.
    EXPECT_EQ(static_cast<std::uint32_t>(le32(54 + 79 * 896 * 4)), 0xFFABCDEFu);
    EXPECT_FALSE(rig.d().hasUnappliedEdits());

    const QString applied = rig.recLines();
    // Marks an edit again after Apply has cleared the state; the Undo click needs something to
    // undo.
    rig.d().markEdited();
    rig.editor->test(QStringLiteral("click:Undo"));
    EXPECT_EQ(static_cast<const Img32&>(rig.reel(1).band), static_cast<const Img32&>(rig.reel(1).savedBand));
    // The applied colour is gone from the band: Undo goes back to the saved band, which Apply has
    // not replaced, while the layout keeps what was applied.
    EXPECT_NE(rig.reel(1).band.pixel(0, 0), 0xFFABCDEFu);
    EXPECT_EQ(rig.recLines(), applied);
}

TEST(ReelEditorApply, GoneAndRetypedRecordsAreSkipped)
{
    HandlerRig rig(
        {handlerReel(kReelType, 0, 4), handlerReel(kReelType, 1, 4), handlerReel(kReelType, 2, 4)});
    for (int i = 0; i < 3; ++i)
        rig.reel(i).band.fill(0xFF112233u);
    rig.d().markEdited();
    // Record 0 goes; record 1 becomes a BandReel with the same serial.
    const std::uint32_t keptSerial = rig.layout.records[1].id;
    tamb::LayoutRecord retyped = handlerReel(kBandReelType, 1, 4);
    // The same id with another type: finding the record by id is not enough, and Apply has to
    // check the type too.
    retyped.id = keptSerial;
    rig.layout.records[1] = retyped;
    // Moves the remaining records down by one. The third reel's record is now at index 1, which is
    // the index expected below.
    rig.layout.records.erase(rig.layout.records.begin());
    rig.d().apply();
    EXPECT_EQ(rig.tagsChanged, (std::vector<std::pair<int, int>>{{1, 14}}));
    tamb::RecTags tags;
    ASSERT_TRUE(rig.layout.records[0].decode(tags));
    // The retyped record received neither the reel's picture tag, 14, nor its own, 9.
    EXPECT_EQ(tamb::findTag(tags.typeTags, 14), nullptr);
    EXPECT_EQ(tamb::findTag(tags.typeTags, 9), nullptr);
    EXPECT_EQ(rig.modified, 1);
    EXPECT_EQ(rig.rebuilt, 1);
}

TEST(ReelEditorApply, LoadImagesPlacesFilesByTheirNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto path = [&dir](const char* name) { return dir.filePath(QLatin1String(name)); };
    // Exactly the size of one symbol on a blank 16-symbol band, so no question about the size gets
    // in the way.
    QImage red(80, 56, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    for (const char* n :
         {"x-013.bmp", "name-100.bmp", "name-925.bmp", "nodash.bmp", "fruit-105a.bmp", "a-512b.bmp"})
        writeHandlerImage(path(n), red);
    // A file that exists and has a fitting name but no picture inside; this is the one case that
    // brings up a box.
    QFile broken(path("bad-002.bmp"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();

    // Reel number 1 appears twice. The second one has occurrence 2, which the letter 'a' in a file
    // name refers to.
    HandlerRig rig(
        {handlerReel(kReelType, 0, 16), handlerReel(kReelType, 1, 16), handlerReel(kReelType, 1, 16)});
    ASSERT_EQ(rig.reel(2).occurrence, 2);
    const std::uint32_t white = 0xFFFFFFFFu, redPixel = 0xFFFF0000u;
    rig.editor->test(QStringLiteral("file:") + QStringList{path("x-013.bmp"), path("name-100.bmp"),
                                                           path("name-925.bmp"), path("nodash.bmp"),
                                                           path("fruit-105a.bmp"), path("bad-002.bmp")}
                                                   .join(QLatin1Char('|')));
    rig.editor->test(QStringLiteral("menu:LoadImages1"));
    // x-013 goes to reel 0, symbol 13, index 12. fruit-105a goes to the second reel 1, symbol 5,
    // index 4, and must leave the first reel 1 white. Symbol 00, reel 9 and a name without a dash
    // place nothing.
    struct Cell {
        int reel, symbol;
        std::uint32_t pixel;
    };
    // Samples the middle of the cell: for symbol index 12 that is row 56 * 12 + 28 = 700.
    for (const Cell& c : {Cell{0, 12, redPixel}, Cell{0, 0, white}, Cell{0, 1, white}, Cell{1, 4, white},
                          Cell{2, 4, redPixel}, Cell{1, 0, white}})
        EXPECT_EQ(rig.reel(c.reel).band.pixel(40, 56 * c.symbol + 28), c.pixel) << c.reel << " " << c.symbol;
    EXPECT_TRUE(rig.d().hasUnappliedEdits());
    // One box in all, for the unreadable file; names that fit no reel or symbol are passed over
    // without a word.
    EXPECT_EQ(rig.boxes, QStringList{QStringLiteral("Warning: Cannot read ") +
                                     QDir::toNativeSeparators(path("bad-002.bmp"))});
    EXPECT_EQ(bandFolder(), QDir::toNativeSeparators(dir.path() + QLatin1Char('/')));

    // Into one reel: the name's reel and occurrence are not looked at.
    rig.editor->test(QStringLiteral("file:") + path("a-512b.bmp"));
    rig.editor->test(QStringLiteral("popup:0:LoadImages2"));
    // The last two digits are still used: 12 is index 11, sampled at row 644. The 5 and the 'b'
    // are ignored, so the picture lands on the reel whose menu was used.
    EXPECT_EQ(rig.reel(0).band.pixel(40, 56 * 11 + 28), redPixel);
    EXPECT_EQ(rig.reel(1).band.pixel(40, 56 * 11 + 28), white);
}

TEST(ReelEditorApply, LoadBandReadsPicturesAndRefusesWhatItCannotRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage clear(80, 896, QImage::Format_ARGB32);
    // Blue with an alpha of 0, to show whether transparency survives the loading. JPEG has no
    // alpha, so there the band comes out opaque.
    clear.fill(QColor(0, 0, 255, 0));
    writeHandlerImage(dir.filePath(QStringLiteral("clear.png")), clear);
    writeHandlerImage(dir.filePath(QStringLiteral("clear.jpg")), clear);
    // The same picture under the longer suffix: .jpg is read, .jpeg is refused.
    writeHandlerImage(dir.filePath(QStringLiteral("clear.jpeg")), clear);
    // 900 rows for 16 symbols leave 56.25 each. The band is taken all the same, with a warning.
    QImage odd(80, 900, QImage::Format_ARGB32);
    odd.fill(QColor(0, 255, 0));
    writeHandlerImage(dir.filePath(QStringLiteral("odd.bmp")), odd);
    QFile broken(dir.filePath(QStringLiteral("broken.bmp")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Begins with the right two letters, so checking the signature alone would not be enough to
    // refuse it.
    broken.write(QByteArray("BM") + QByteArray(60, '\x7f'));
    broken.close();

    struct Case {
        const char* file;
        bool changes;
        std::uint32_t pixel; // band (0, 0) afterwards
        const char* box;     // the box's text, "" for none
    };
    const QString gone = dir.filePath(QStringLiteral("missing.bmp"));
    const Case cases[] = {
        {"clear.png", true, 0x000000FFu, ""},
        {"clear.jpg", true, 0xFF000000u, ""}, // only the alpha is asserted for JPEG
        {"odd.bmp", true, 0xFF00FF00u, "Band size is not a round multiple of symbol size!"},
        {"clear.jpeg", false, 0xFFFFFFFFu, "Cannot read "},
        {"broken.bmp", false, 0xFFFFFFFFu, "Cannot read "},
        {"missing.bmp", false, 0xFFFFFFFFu, "Cannot read "},
    };
    for (const Case& c : cases) {
        // A fresh rig for each file, so the edited state and the boxes belong to this load.
        HandlerRig rig(twoReels());
        const QString file = dir.filePath(QLatin1String(c.file));
        rig.editor->test(QStringLiteral("file:") + file);
        rig.editor->test(QStringLiteral("popup:0:LoadBand2"));
        const ReelEntry& e = rig.reel(0);
        EXPECT_EQ(rig.d().hasUnappliedEdits(), c.changes) << c.file;
        // JPEG may shift the colours slightly, so the exact pixel is not compared.
        if (std::string(c.file) == "clear.jpg")
            EXPECT_EQ(e.band.pixel(0, 0) >> 24, 0xFFu) << c.file;
        else
            EXPECT_EQ(e.band.pixel(0, 0), c.pixel) << c.file;
        // Holds after refusals as well as for the odd size, so the symbol height can be divided
        // by.
        EXPECT_GT(e.symbolHeight, 0) << c.file;
        // A warning about a file that could not be read ends with its path, while the one about
        // the size stands alone; changes tells the two apart.
        if (!*c.box)
            EXPECT_TRUE(rig.boxes.isEmpty()) << c.file;
        else
            EXPECT_EQ(rig.boxes.value(0), QStringLiteral("Warning: ") + QLatin1String(c.box) +
                                              (c.changes ? QString() : QDir::toNativeSeparators(file)))
                << c.file;
        if (!c.changes)
            EXPECT_EQ(e.band.height, 896) << c.file;
        (void)gone;
    }
}

TEST(ReelSymbolPlacement, ScratchPictureLandsCentredOrAsksAboutTheSize)
{
    devtool::Bmp32 pic;
    static_cast<Img32&>(pic) = handlerPicture(70, 56, 9);
    {
        HandlerRig rig(twoReels());
        ReelEntry& e = rig.reel(0);
        ASSERT_EQ(e.symbolHeight, 56);
        rig.d().scratchSlots[0] = std::make_unique<devtool::Bmp32>(pic);
        // A strip shows each symbol 21 pixels high, so y = 67 falls on symbol 3, which begins at
        // band row 3 * 56 = 168.
        EXPECT_EQ(rig.answer(QStringLiteral("drag:Scratch:1,1:col0:5,") + QString::number(3 * 21 + 4)),
                  QStringLiteral("dropped"));
        EXPECT_TRUE(rig.boxes.isEmpty());
        // 70 columns on a band of 80 leave 5 on either side, so the picture covers columns 5 to
        // 74; the columns next to it stay white.
        EXPECT_EQ(e.band.pixel(5, 168), pic.pixel(0, 0));
        EXPECT_EQ(e.band.pixel(74, 223), pic.pixel(69, 55));
        EXPECT_EQ(e.band.pixel(4, 168), 0xFFFFFFFFu);
        EXPECT_EQ(e.band.pixel(75, 168), 0xFFFFFFFFu);
        EXPECT_TRUE(rig.d().hasUnappliedEdits());
    }
    struct Case {
        int w, h, borderY, answer;
        int bandW, bandH, symW, symH;
        bool horizontal;
        const char* question; // "" when none is asked
    };
    // The first picture is the one that was placed without a question above; here a BorderY of 2
    // is enough to make the sizes differ. With Yes, the band becomes 16 symbols of the new size:
    // 16 * 60 = 960 rows. The 40x60 picture makes the reel horizontal, held turned as 60x40
    // symbols and 640 rows.
    const Case cases[] = {
        {70, 56, 2, QMessageBox::No, 80, 896, 80, 56, false,
         "Symbol size 70x56 <> Band symbol size 80x56, Resize Band?"},
        {70, 56, 2, QMessageBox::Cancel, 80, 896, 80, 56, false,
         "Symbol size 70x56 <> Band symbol size 80x56, Resize Band?"},
        {100, 60, 0, QMessageBox::Yes, 100, 960, 100, 60, false,
         "Symbol size 100x60 <> Band symbol size 80x56, Resize Band?"},
        {40, 60, 0, QMessageBox::Yes, 60, 640, 60, 40, true,
         "Symbol size 40x60 <> Band symbol size 80x56, Resize Band?"},
    };
    for (const Case& c : cases) {
        HandlerRig rig(twoReels());
        rig.editor->test(QStringLiteral("text:BorderY=") + QString::number(c.borderY));
        devtool::Bmp32 p;
        static_cast<Img32&>(p) = handlerPicture(c.w, c.h, 4);
        rig.d().scratchSlots[0] = std::make_unique<devtool::Bmp32>(p);
        const devtool::Bmp32 before = rig.reel(0).band;
        // Queued before the drag, because the question comes up inside it.
        rig.answers.push_back(c.answer);
        // y = 25 lies in the second cell of 21, so the target is symbol 1.
        rig.editor->test(QStringLiteral("drag:Scratch:1,1:col0:5,25"));
        const ReelEntry& e = rig.reel(0);
        EXPECT_EQ(rig.boxes, QStringList{QStringLiteral("Size Difference: ") + QLatin1String(c.question)})
            << c.w;
        EXPECT_EQ(e.band.width, c.bandW) << c.w;
        EXPECT_EQ(e.band.height, c.bandH) << c.w;
        EXPECT_EQ(e.symbolWidth, c.symW) << c.w;
        EXPECT_EQ(e.symbolHeight, c.symH) << c.w;
        EXPECT_EQ(e.horizontal, c.horizontal) << c.w;
        // Cancel leaves band and state as they were. No still places the picture but keeps the
        // band's size, so it counts as an edit.
        if (c.answer == QMessageBox::Cancel) {
            EXPECT_EQ(static_cast<const Img32&>(e.band), static_cast<const Img32&>(before));
            EXPECT_FALSE(rig.d().hasUnappliedEdits());
        } else {
            EXPECT_TRUE(rig.d().hasUnappliedEdits());
        }
        if (c.answer == QMessageBox::Yes && !c.horizontal)
            EXPECT_EQ(e.band.pixel(0, 60), p.pixel(0, 0)) << c.w; // slot 1 at row 60, unstretched
        // Clockwise, the stored top-left pixel goes to the right edge, column 59, and slot 1
        // starts at row 40.
        if (c.horizontal)
            EXPECT_EQ(e.band.pixel(59, 40), p.pixel(0, 0)) << c.w; // turned clockwise into slot 1
    }
}

TEST(ReelSymbolPlacement, ScratchDropsRollsAndThumbnails)
{
    HandlerRig rig(twoReels());
    ReelEntry& e = rig.reel(0);
    static_cast<Img32&>(e.band) = handlerPicture(80, 896, 11);
    struct Drop {
        int x, y;
        int slot; // -1: nothing changes
    };
    // Scratch cells are numbered across two columns: x = 31 is column 1, so row 24 gives slot 24 *
    // 2 + 1 = 49, the last. Row 25 is below the last slot; that drop is still answered with
    // "dropped" but must fill nothing.
    for (const Drop& d : {Drop{31, 24 * 21 + 3, 49}, Drop{0, 0, 0}, Drop{31, 25 * 21 + 1, -1}}) {
        const int filled =
            static_cast<int>(std::count_if(rig.d().scratchSlots.begin(), rig.d().scratchSlots.end(),
                                           [](const auto& s) { return s != nullptr; }));
        // Starts at y = 42, which is symbol 2 of the strip.
        EXPECT_EQ(rig.answer(QStringLiteral("drag:col0:3,%1:Scratch:%2,%3").arg(2 * 21).arg(d.x).arg(d.y)),
                  QStringLiteral("dropped"));
        const int now =
            static_cast<int>(std::count_if(rig.d().scratchSlots.begin(), rig.d().scratchSlots.end(),
                                           [](const auto& s) { return s != nullptr; }));
        if (d.slot < 0) {
            EXPECT_EQ(now, filled);
            continue;
        }
        const auto& slot = rig.d().scratchSlots[static_cast<std::size_t>(d.slot)];
        ASSERT_TRUE(slot) << d.slot;
        EXPECT_EQ(static_cast<const Img32&>(*slot), static_cast<const Img32&>(rig.d().extractSymbol(2, e)));
    }
    // Slot 49's thumbnail stands in the last cell of the strip.
    devtool::Bmp32 thumb;
    drawThumbnail(rig.d().extractSymbol(2, e), thumb);
    // Corners, edges and middle are compared, which would reveal a thumbnail that is shifted or
    // cut off.
    for (int y : {0, 27, 55})
        for (int x : {0, 40, 79})
            EXPECT_EQ(rig.d().scratchStrip.pixel(80 + x, 24 * 56 + y), thumb.pixel(x, y)) << x << "," << y;

    // RollDown steps the preview window one row through the band it came from, wrapping.
    EXPECT_EQ(rig.answer(QStringLiteral("drag:col0:3,1:BigReel:5,5")), QStringLiteral("dropped"));
    // The band's last row, so one step down has to come round to 0.
    rig.d().previewTop = 895;
    QAbstractButton* down = nullptr;
    for (QAbstractButton* b :
         rig.editor->window()->findChildren<QAbstractButton*>(QStringLiteral("RollDown")))
        down = b;
    ASSERT_NE(down, nullptr);
    down->click();
    EXPECT_EQ(rig.d().previewTop, 0);
    // With the window at row 0 the preview shows band rows 0 to 55, its first and last row
    // included.
    for (int y : {0, 55})
        EXPECT_EQ(rig.d().preview.pixel(7, y), e.band.pixel(7, y)) << y;
    // Without a dragged reel RollUp does nothing, ScrollLeft rolls the pixels.
    rig.d().dragReel = nullptr;
    const Img32 held = rig.d().preview;
    // Direction 0 is up, which needs the reel the preview came from. Direction 2 works on the
    // preview's own pixels: column 0 comes round to column 79 and the others move one to the left.
    rig.d().rollPreview(0);
    EXPECT_EQ(static_cast<const Img32&>(rig.d().preview), held);
    rig.d().rollPreview(2);
    EXPECT_EQ(rig.d().preview.pixel(79, 3), held.pixel(0, 3));
    EXPECT_EQ(rig.d().preview.pixel(0, 3), held.pixel(1, 3));

    struct Thumb {
        int w, h;
        devtool::Rect drawn;
    };
    // The picture keeps its proportions on the 80x56 cell. 160x56 is wider than the cell and fills
    // its width, leaving white above and below; 40x80 is scaled by 0.7 to 28 columns, which start
    // at (80 - 28) / 2 = 26.
    for (const Thumb& t : {Thumb{160, 56, {0, 14, 80, 41}}, Thumb{40, 80, {26, 0, 54, 56}}}) {
        devtool::Bmp32 pic, thumb;
        pic.setSize(t.w, t.h);
        pic.fill(0xFF000000u);
        drawThumbnail(pic, thumb);
        // Starts inside out, so the first pixel that isn't white sets all four sides. right and
        // bottom lie one past the last such pixel.
        int left = 80, top = 56, right = 0, bottom = 0;
        for (int y = 0; y < 56; ++y)
            for (int x = 0; x < 80; ++x)
                if (thumb.pixel(x, y) != 0xFFFFFFFFu) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x + 1);
                    bottom = std::max(bottom, y + 1);
                }
        EXPECT_EQ(devtool::Rect(left, top, right, bottom), t.drawn) << t.w << "x" << t.h;
    }
}

TEST(ReelSymbolPlacement, DragsOnlyToAnotherCellAndOnlyTheirOwn)
{
    HandlerRig rig(twoReels());
    ReelEditor::Impl& d = rig.d();
    QLabel* strip = rig.reel(0).strip;
    static_cast<Img32&>(rig.reel(0).band) = handlerPicture(80, 896, 2);
    // The scripted drag: same row refused, the next row and the other scratch column accepted.
    EXPECT_EQ(rig.answer(QStringLiteral("drag:col0:3,22:col0:9,41")), QStringLiteral("not accepted"));
    // With 21 pixels to a symbol, y = 22 and y = 41 are both symbol 1, while 43 is symbol 2.
    EXPECT_EQ(rig.answer(QStringLiteral("drag:col0:3,22:col0:9,43")), QStringLiteral("dropped"));
    // Nothing has been put into the scratchpad here, so these two answers depend on the cells
    // alone.
    EXPECT_EQ(rig.answer(QStringLiteral("drag:Scratch:3,22:Scratch:33,22")), QStringLiteral("dropped"));
    EXPECT_EQ(rig.answer(QStringLiteral("drag:Scratch:3,22:Scratch:13,30")), QStringLiteral("not accepted"));
    EXPECT_EQ(rig.answer(QStringLiteral("drag:col0:3,22:col9:9,43")), QStringLiteral("bad target"));
    // A band without pixels has no symbol to pick up, so the drag doesn't start at all.
    rig.reel(1).band.setSize(0, 0);
    EXPECT_EQ(rig.answer(QStringLiteral("drag:col1:3,22:col0:9,43")), QStringLiteral("no drag"));

    // Mouse events: a press on the strip and the first move start the editor's drag, inside
    // which the drops arrive.
    QStringList seen;
    // Takes the place of running the real drag, which would wait for the mouse. The drops are
    // delivered from inside it because the editor knows its drag source only for that long.
    d.execDrag = [&](QDrag& drag) {
        seen << QString::fromLatin1(drag.mimeData()->data(QLatin1String(kReelDragMime)));
        // The press was at y = 30, symbol 1. A drop at 30 is on the same symbol and refused; one
        // at 50 is on symbol 2.
        for (int y : {30, 50}) {
            QDropEvent drop(QPointF(5, y), Qt::CopyAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
            // Starts from refused, so an accepted event can only be the filter's doing.
            drop.ignore();
            const bool consumed = d.eventFilter(strip, &drop);
            seen << (drop.isAccepted() ? QStringLiteral("accepted") : QStringLiteral("ignored"));
            // Both drops are consumed, the refused one too: being handled and being accepted are
            // separate answers.
            EXPECT_TRUE(consumed) << y;
        }
    };
    QTest::mousePress(strip, Qt::LeftButton, Qt::NoModifier, QPoint(5, 30));
    EXPECT_EQ(d.pressTarget.data(), strip);
    // A move reports no button of its own; the held left button is given in the buttons argument,
    // which is what makes it a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(6, 31), strip->mapToGlobal(QPointF(6, 31)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip, &move);
    EXPECT_EQ(seen,
              (QStringList{QStringLiteral("1"), QStringLiteral("ignored"), QStringLiteral("accepted")}));
    // Both are cleared when the drag returns, so a later move can't start another drag from the
    // old press.
    EXPECT_EQ(d.pressTarget.data(), nullptr);
    EXPECT_EQ(d.dragSource.data(), nullptr);
    QTest::mouseRelease(strip, Qt::LeftButton, Qt::NoModifier, QPoint(6, 31));

    // A drag of the type from elsewhere has no source here: neither accepted nor consumed.
    QMimeData foreign;
    // The type and data match the editor's own drag; what differs is that no drag of the editor is
    // under way.
    foreign.setData(QLatin1String(kReelDragMime), "1");
    QDragEnterEvent enter(QPoint(5, 50), Qt::CopyAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(d.eventFilter(strip, &enter));
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 50), Qt::CopyAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    EXPECT_FALSE(d.eventFilter(strip, &drop));
    EXPECT_FALSE(drop.isAccepted());

    // A refused press (an empty band) starts no drag on the move.
    seen.clear();
    QLabel* empty = rig.reel(1).strip;
    QTest::mousePress(empty, Qt::LeftButton, Qt::NoModifier, QPoint(5, 30));
    // The press left no target behind, which is why the move below has nothing to start from.
    EXPECT_EQ(d.pressTarget.data(), nullptr);
    QMouseEvent move2(QEvent::MouseMove, QPointF(6, 31), empty->mapToGlobal(QPointF(6, 31)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(empty, &move2);
    EXPECT_TRUE(seen.isEmpty());
    QTest::mouseRelease(empty, Qt::LeftButton, Qt::NoModifier, QPoint(6, 31));

    // Entering a strip makes it the wheel's reel; the wheel over a strip is consumed, over the
    // preview it is not.
    QEvent enterStrip(QEvent::Enter);
    // Returning false lets the label have the event as well; the filter merely takes note of the
    // reel.
    EXPECT_FALSE(d.eventFilter(strip, &enterStrip));
    EXPECT_EQ(d.wheelReel, &rig.reel(0));
    QWheelEvent wheel(QPointF(5, 5), strip->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    EXPECT_TRUE(d.eventFilter(strip, &wheel));
    // The very same event: the answer depends on the widget it is meant for.
    EXPECT_FALSE(d.eventFilter(d.bigReelLabel(), &wheel));
    QEvent leaveStrip(QEvent::Leave);
    EXPECT_FALSE(d.eventFilter(strip, &leaveStrip));
    EXPECT_EQ(d.wheelReel, nullptr);
}

TEST(ReelSymbolPlacement, PreviewAndOverlayTakeDropsFilesAndRolls)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A picture on a green key: its bottom-left pixel.
    QImage keyed(4, 3, QImage::Format_ARGB32);
    keyed.fill(QColor(0, 255, 0));
    // The one pixel that isn't the key colour, and off centre, so each roll moves it to a place
    // that can be told apart.
    keyed.setPixelColor(1, 0, QColor(200, 0, 0));
    writeHandlerImage(dir.filePath(QStringLiteral("keyed.png")), keyed);

    HandlerRig rig(twoReels());
    ReelEditor::Impl& d = rig.d();
    rig.editor->test(QStringLiteral("file:") + dir.filePath(QStringLiteral("keyed.png")));
    EXPECT_EQ(rig.answer(QStringLiteral("bigpopup:Overlay:MenuItem1")), QStringLiteral("MenuItem1 done"));
    ASSERT_EQ(d.overlay.width, 4);
    EXPECT_EQ(d.overlay.drawMode, 1);
    // Key pixels keep their green but lose their alpha; the red pixel stays opaque.
    EXPECT_EQ(d.overlay.pixel(0, 0), 0x0000FF00u);
    EXPECT_EQ(d.overlay.pixel(1, 0), 0xFFC80000u);
    // The overlay belongs to no reel, so loading one gives Apply nothing to do.
    EXPECT_FALSE(d.hasUnappliedEdits());
    // The overlay's pixel rolls: 0 up, 1 down, 2 left, 3 right.
    struct Roll {
        int direction, x, y; // where the red pixel goes
    };
    // Each row starts where the one before ended: right to (2, 0), left back to (1, 0), up over
    // the top edge to the last row, 2, and down again to row 0.
    for (const Roll& r : {Roll{3, 2, 0}, Roll{2, 1, 0}, Roll{0, 1, 2}, Roll{1, 1, 0}}) {
        d.rollOverlay(r.direction);
        EXPECT_EQ(d.overlay.pixel(r.x, r.y), 0xFFC80000u) << r.direction;
    }

    // A strip symbol onto the preview, then the overlay dropped over it blends across the whole.
    static_cast<Img32&>(rig.reel(0).band) = handlerPicture(80, 896, 21);
    EXPECT_EQ(rig.answer(QStringLiteral("drag:col0:3,22:BigReel:5,5")), QStringLiteral("dropped"));
    EXPECT_EQ(static_cast<const Img32&>(d.preview),
              static_cast<const Img32&>(d.extractSymbol(1, rig.reel(0))));
    // Symbol 1 starts at band row 56; rolling the preview goes on from there.
    EXPECT_EQ(d.previewTop, 56);
    const Img32 under = d.preview;
    EXPECT_EQ(rig.answer(QStringLiteral("drag:Overlay:1,1:BigReel:5,5")), QStringLiteral("dropped"));
    EXPECT_EQ(d.preview.width, 80);
    // Both corners lie under keyed-out pixels of the stretched overlay, so they must show the
    // symbol unchanged.
    EXPECT_EQ(d.preview.pixel(0, 0), under.pixel(0, 0));
    EXPECT_EQ(d.preview.pixel(79, 55), under.pixel(79, 55));
    // The red pixel must have left its mark somewhere, or the unchanged corners above would prove
    // nothing.
    EXPECT_NE(static_cast<const Img32&>(d.preview), under);
    // Add Overlay draws it at its own size in the top-left corner.
    d.preview = devtool::Bmp32();
    // Larger than the 4x3 overlay, so an overlay stretched to fit would put its red in the wrong
    // place.
    d.preview.setSize(6, 6);
    d.preview.fill(0xFF0000FFu);
    EXPECT_EQ(rig.answer(QStringLiteral("bigpopup:BigReel:AddOverlay1")), QStringLiteral("AddOverlay1 done"));
    EXPECT_EQ(d.preview.pixel(1, 0), 0xFFC80000u);
    // (0, 0) is under a key pixel and (5, 5) is outside the overlay; both keep the blue.
    EXPECT_EQ(d.preview.pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(d.preview.pixel(5, 5), 0xFF0000FFu);
    // Clear on the overlay's menu empties it.
    EXPECT_EQ(rig.answer(QStringLiteral("bigpopup:Overlay:Clear2")), QStringLiteral("Clear2 done"));
    EXPECT_TRUE(d.overlay.isEmpty());
}

TEST(ReelSymbolPlacement, ScratchCopiesAndLoadsAndOneReelsUndo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Twice the size of a strip cell in both directions, so the thumbnail has to be scaled down to
    // fit.
    QImage blue(160, 112, QImage::Format_ARGB32);
    blue.fill(QColor(0, 0, 255));
    writeHandlerImage(dir.filePath(QStringLiteral("s-001.png")), blue);

    HandlerRig rig(twoReels(4));
    ReelEditor::Impl& d = rig.d();
    // Copy To Scratch fills from the slot after the one filled last.
    d.scratchSlots[1] = std::make_unique<devtool::Bmp32>();
    rig.editor->test(QStringLiteral("popup:0:CopyToScratch"));
    // Slot 1 was taken beforehand, so the four symbols go to 0, 2, 3 and 4, and slot 5 stays free.
    for (int s : {0, 2, 3, 4})
        EXPECT_TRUE(d.scratchSlots[static_cast<std::size_t>(s)]) << s;
    EXPECT_FALSE(d.scratchSlots[5]);
    // Four symbols on a band of 896 rows are 224 rows each; a slot keeps a symbol at its full
    // size.
    EXPECT_EQ(d.scratchSlots[2]->height, 224);
    rig.editor->test(QStringLiteral("scratchpopup:Clear3"));
    EXPECT_TRUE(std::none_of(d.scratchSlots.begin(), d.scratchSlots.end(),
                             [](const auto& s) { return s != nullptr; }));
    EXPECT_EQ(d.scratchStrip.pixel(40, 28), 0xFFFFFFFFu);
    // The search starts at 48 and, after slot 49, goes round to 0 and 1.
    d.lastScratchFilled = 47;
    rig.editor->test(QStringLiteral("popup:0:CopyToScratch"));
    for (int s : {48, 49, 0, 1})
        EXPECT_TRUE(d.scratchSlots[static_cast<std::size_t>(s)]) << s;

    // Load Symbols: the first free slot, its cell of the strip stretched over.
    rig.editor->test(QStringLiteral("scratchpopup:Clear3"));
    rig.editor->test(QStringLiteral("file:") + dir.filePath(QStringLiteral("s-001.png")) +
                     QStringLiteral("|") + dir.filePath(QStringLiteral("gone.png")));
    EXPECT_EQ(rig.answer(QStringLiteral("scratchpopup:LoadBitmaps1")), QStringLiteral("LoadBitmaps1 done"));
    ASSERT_TRUE(d.scratchSlots[0]);
    EXPECT_EQ(d.scratchSlots[0]->width, 160);
    ASSERT_TRUE(d.scratchSlots[1]);
    // The file that is missing still takes a slot, with an empty picture in it, so slot 1 is no
    // longer free.
    EXPECT_TRUE(d.scratchSlots[1]->isEmpty());
    EXPECT_EQ(d.scratchStrip.pixel(0, 0), 0xFF0000FFu);
    // 160x112 halves exactly to the 80x56 cell, so the blue reaches its last corner and stops
    // before the next cell.
    EXPECT_EQ(d.scratchStrip.pixel(79, 55), 0xFF0000FFu);
    EXPECT_EQ(d.scratchStrip.pixel(80, 0), 0xFFFFFFFFu);

    // Undo of one reel: Apply stays offered for the other, the whole Undo does not.
    rig.reel(0).band.fill(1);
    rig.reel(1).band.fill(2);
    // One mark covers both bands filled above, so undoing one reel has to leave the other's edit
    // waiting to be applied.
    d.markEdited();
    rig.editor->test(QStringLiteral("popup:0:Undo1"));
    EXPECT_EQ(rig.reel(0).band.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(rig.reel(1).band.pixel(0, 0), 2u);
    EXPECT_TRUE(rig.editor->test(QStringLiteral("dump")).contains(QStringLiteral("apply=1 undo=0")));
}
