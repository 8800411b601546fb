// The pictures and colours of the properties window: image fields read and stored, the image
// menu's rule and commands, the colour menu, the disc reel editor's hand-off and the pixel tools,
// with the tool windows replaced by fakes and the dialogs and clipboard driven by the test.
#include "ui/tests/propertiesfixture.h"

#include "editors/bmp32.h"
#include "editors/lookalike/imageconvert.h"
#include "forms/tabset.h"
#include "render/recimages.h"
#include "ui/designer/fields.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QProcess>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>

using propstest::PropsWindow;

namespace {

// A Lamp of 30 x 20 at (100, 40) after the extra type tags the cases set.
tamb::RecTags plainLamp()
{
    // The arguments are left, top, width, height. Many expectations below rest on these numbers:
    // stored pictures are compared with 30 x 20, and the lamp creator case expects a crop that
    // starts at x 100, y 40.
    return propstest::lampTags(100, 40, 30, 20);
}

QImage solid(int w, int h, QRgb c)
{
    // ARGB32 keeps straight alpha, so a colour such as 0x80FF0000 reads back bit for bit. A
    // premultiplied format would round the channels, and the exact pixel comparisons below would
    // fail.
    QImage i(w, h, QImage::Format_ARGB32);
    i.fill(c);
    return i;
}

tamb::Bytes bmp(const QImage& i)
{
    return imageToBmp32Bytes(i);
}

QImage decoded(const tamb::TagList& list, int tag)
{
    // A missing or empty tag gives a null image, whose size is 0 x 0. The cases that assert the
    // size before they read pixels therefore stop at a field that was not stored.
    const tamb::Bytes b = tamb::RecTags::bytes(list, tag);
    return b.empty() ? QImage() : imageFromBmpBytes(std::span<const std::uint8_t>(b.data(), b.size()));
}

QObject* control(PropsWindow& pw, const char* name)
{
    return pw.form().find(QLatin1String(name));
}

// Opens the image menu on a control as a right click does.
void openImageMenu(PropsWindow& pw, const char* name)
{
    QMenu* menu = pw.form().findMenu(QStringLiteral("ImageMenu"));
    ASSERT_NE(menu, nullptr);
    QObject* c = control(pw, name);
    ASSERT_NE(c, nullptr) << name;
    // The variant has to hold a plain QWidget*, whatever the control's real class, because a
    // variant is matched by its exact stored type. The property must be set before aboutToShow is
    // emitted, since the handler run by that signal works out which control was clicked.
    menu->setProperty("PopupComponent", QVariant::fromValue<QWidget*>(qobject_cast<QWidget*>(c)));
    // The menu is not popped up. Emitting the signal runs its handlers directly, and that settles
    // which items are visible and enabled and which control the commands act on, with no event
    // loop needed.
    Q_EMIT menu->aboutToShow();
}

void setClipboard(const char* mime, const QByteArray& data)
{
    // The clipboard takes ownership of the mime data, so it is not deleted here. With a null mime
    // the empty object still replaces the old contents, which is how a case withdraws what an
    // earlier one offered.
    auto* m = new QMimeData;
    if (mime)
        m->setData(QLatin1String(mime), data);
    QGuiApplication::clipboard()->setMimeData(m);
}

QString clipboardText(const char* mime)
{
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    // A format that is not on the clipboard gives empty bytes, so it cannot be told from one that
    // is present but empty.
    return m ? QString::fromLatin1(m->data(QLatin1String(mime))) : QString();
}

// Tries the interpreters in order and returns the first that can run "import PIL" with exit code
// 0. An empty string means that none could. A missing program, a crash and a failed import all
// just move the search on to the next candidate.
std::string pythonWithPil()
{
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        QProcess probe;
        probe.start(QLatin1String(candidate), {QStringLiteral("-c"), QStringLiteral("import PIL")});
        if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0)
            return candidate;
    }
    return {};
}

// A 3 x 2 RGBA picture written by Pillow as a 32-bit BMP with the alphas given (row-major from
// the top); top-down turns it into the negative-height form by hand.
tamb::Bytes pillowBmp(const std::string& python, const std::string& path, const std::vector<int>& alphas,
                      bool topDown)
{
    // Each pixel gets its own colour, so a swapped row or column shows up. Pixel 0 is (10, 200, 0)
    // and pixel 5, at column 2 of row 1, is (210, 50, 35).
    QString script =
        QStringLiteral("import sys\nfrom PIL import Image\nim = Image.new('RGBA', (3, 2))\n"
                       "a = [%1]\n"
                       "for i in range(6):\n"
                       "    im.putpixel((i % 3, i // 3), (10 + 40 * i, 200 - 30 * i, 7 * i, a[i]))\n"
                       "im.save(sys.argv[1], 'BMP')\n");
    QStringList a;
    for (int v : alphas)
        a << QString::number(v);
    script = script.arg(a.join(QLatin1Char(',')));
    QProcess run;
    // With -c, Python puts the first argument after the script into sys.argv[1], so the path needs
    // no quoting inside the script text.
    run.start(QString::fromStdString(python), {QStringLiteral("-c"), script, QString::fromStdString(path)});
    // EXPECT is used here because ASSERT returns without a value and so does not compile in a
    // function that returns bytes.
    EXPECT_TRUE(run.waitForFinished(20000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    std::ifstream in(path, std::ios::binary);
    tamb::Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A BMP starts with a 14-byte file header and a 40-byte info header. Anything shorter than 54
    // bytes has no complete header to check or patch, so it goes back as it is.
    if (b.size() < 54)
        return b;
    // Byte 28 is the low byte of the bits-per-pixel field. The row swap below counts on 4 bytes a
    // pixel.
    EXPECT_EQ(b[28], 32) << "Pillow wrote a 32-bit file";
    if (topDown) {
        // The little-endian offset of the pixel data, read from bytes 10 to 13 because the header
        // may be longer than 54 bytes. The top byte is cast first so that it is not shifted into
        // the sign bit of an int.
        const std::uint32_t off = b[10] | b[11] << 8 | b[12] << 16 | static_cast<std::uint32_t>(b[13]) << 24;
        // 3 pixels of 4 bytes make 12, already a multiple of 4, so the rows carry no padding.
        const std::size_t row = 12;
        // The first stored row is copied aside before the second overwrites it. Without the copy
        // both rows would end up the same.
        std::vector<std::uint8_t> r0(b.begin() + off, b.begin() + off + row);
        std::copy(b.begin() + off + row, b.begin() + off + 2 * row, b.begin() + off);
        std::copy(r0.begin(), r0.end(), b.begin() + off + row);
        // A negative height at offset 22 says that the first stored row is the top one. Together
        // with the swapped rows this describes the same picture as before, so the alphas still run
        // row by row from the top.
        const std::int32_t h = -2;
        std::memcpy(b.data() + 22, &h, 4);
    }
    return b;
}

} // namespace

// ---- image fields

TEST(ImageFields, PillowBitmapsRoundTripThroughAField)
{
    // The test fails, and is not skipped, on a machine without Pillow, so these file forms cannot
    // go unchecked by accident.
    const std::string python = pythonWithPil();
    ASSERT_FALSE(python.empty()) << "Pillow (python3-pil) is needed to make these fixtures";
    struct Case {
        const char* what;
        std::vector<int> alphas;
        bool topDown;
        bool ownAlpha; // the file's alpha comes through
    };
    // The file's alpha counts when it is mixed. Alphas that are all 0 must read as opaque, so that
    // row expects 255. For all 255 both readings agree. The fourth row repeats the first picture
    // with its rows stored the other way up and must give the same pixels.
    const Case cases[] = {
        {"mixed alpha", {255, 0, 128, 255, 255, 0}, false, true},
        {"all 0", {0, 0, 0, 0, 0, 0}, false, false},
        {"all 255", {255, 255, 255, 255, 255, 255}, false, false},
        {"top-down mixed", {255, 0, 128, 255, 255, 0}, true, true},
    };
    PropsWindow pw;
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tamb::Bytes file = pillowBmp(python, dir.file("p.bmp"), c.alphas, c.topDown);
        tamb::RecTags t = plainLamp();
        // Pillow's own bytes go into the record, not bytes from imageToBmp32Bytes, so the reader
        // is tested against a file that this program did not write.
        tamb::setTag(t.typeTags, 1, file);
        pw.showOnly({propstest::encoded(t)});
        ZidProperties& p = pw.props();
        QObject* on = control(pw, "OnImage1");
        const QImage read = p.controlImage(on);
        ASSERT_EQ(read.size(), QSize(3, 2));
        // The colours are compared under clear pixels too. In the mixed case pixel 1 has alpha 0
        // and must still read red 50 and green 170, so a reader that premultiplies would fail
        // here.
        for (int i = 0; i < 6; ++i) {
            const QRgb px = read.pixel(i % 3, i / 3);
            EXPECT_EQ(qRed(px), 10 + 40 * i) << i;
            EXPECT_EQ(qGreen(px), 200 - 30 * i) << i;
            EXPECT_EQ(qAlpha(px), c.ownAlpha ? c.alphas[static_cast<std::size_t>(i)] : 255) << i;
        }
        // Stored back and read again, nothing moves.
        p.setControlImage(on, read, false);
        // This read comes from the tag that setControlImage has just written, so it covers the
        // program's own encoder as well as its reader.
        const QImage again = p.controlImage(on);
        ASSERT_EQ(again.size(), read.size());
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(again.pixel(i % 3, i / 3), read.pixel(i % 3, i / 3)) << i;
        EXPECT_TRUE(p.pendingApply());
    }
}

// Pins the numbers that join a control to its stored picture: the control gives a slot, and the
// slot gives a type tag. The small text and file helpers are checked along with them.
TEST(ImageFields, SlotsTagsAndHelpers)
{
    PropsWindow pw;
    pw.showOnly({propstest::encoded(plainLamp())});
    ZidProperties& p = pw.props();
    // The page argument is an offset into the slots, not a page count. Mask2 is slot 18 on the
    // first page, as the gradient case shows, and 18 + 8 = 26 here. OffImage and BrightMask stay
    // at 1 and 31 on this page.
    p.showLampPage(8);
    QObject* mask2 = control(pw, "Mask2");
    EXPECT_EQ(p.imageSlot(mask2), 26);
    EXPECT_EQ(lampImageTag(26), 75);
    p.setControlImage(mask2, solid(30, 20, 0xFF808080u), false);
    EXPECT_EQ(decoded(p.shownRecord.typeTags, 75).size(), QSize(30, 20));
    EXPECT_EQ(p.imageSlot(control(pw, "OffImage")), 1);
    EXPECT_EQ(p.imageSlot(control(pw, "BrightMask")), 31);
    // The slots are not in tag order, so the tag cannot be computed from the slot. A tag of 0
    // means that no field exists, which holds for the gaps at 14 and 29 as well as for 0, -1 and
    // 99.
    const std::pair<int, int> tags[] = {{1, 3},   {5, 16}, {9, 57}, {13, 73}, {17, 17}, {24, 61}, {28, 77},
                                        {31, 90}, {14, 0}, {29, 0}, {0, 0},   {-1, 0},  {99, 0}};
    for (const auto& [slot, tag] : tags)
        EXPECT_EQ(lampImageTag(slot), tag) << slot;
    EXPECT_EQ(controlTag(nullptr), 0);
    // editText must drop the thousands comma, so "1,024" comes back as "1024". An edit that does
    // not exist gives an empty string.
    pw.find<QLineEdit>("PosWidth")->setText(QStringLiteral("1,024"));
    EXPECT_EQ(p.editText(QStringLiteral("PosWidth")), QStringLiteral("1024"));
    EXPECT_EQ(p.editText(QStringLiteral("NoSuchEdit")), QString());
    p.setEditNumber(QStringLiteral("PosWidth"), 77);
    EXPECT_EQ(pw.text("PosWidth"), QStringLiteral("77"));
    EXPECT_TRUE(ZidProperties::isLampOnImage(control(pw, "OnImage3")));
    EXPECT_FALSE(ZidProperties::isLampOnImage(mask2));
    EXPECT_FALSE(ZidProperties::isLampMask(nullptr));
    // Leading blanks and a minus sign are accepted, but the whole text has to be a number: "4a"
    // gives the fallback and not 4. The fallback is -7 so that it cannot be mistaken for a parsed
    // value in this list.
    const std::pair<const char*, int> numbers[] = {{"  12", 12}, {"x", -7}, {"", -7}, {"-3", -3}, {"4a", -7}};
    for (const auto& [text, want] : numbers)
        EXPECT_EQ(parseIntOr(QLatin1String(text), -7), want) << text;
    testsupport::TempDir dir;
    const QString png = QString::fromStdString(dir.file("b.png"));
    ASSERT_TRUE(solid(4, 3, 0x80FF0000u).save(png));
    // The file loader reports failure through the size: a missing file gives a bitmap of width 0,
    // so callers have to look at the width before they use the pixels.
    const devtool::Bmp32 b = bmp32FromImageFile(png);
    EXPECT_EQ(b.width, 4);
    EXPECT_EQ(b.height, 3);
    EXPECT_EQ(bmp32FromImageFile(QString::fromStdString(dir.file("none.png"))).width, 0);
}

TEST(ImageFields, StoringResizingAndRemoving)
{
    PropsWindow pw;
    tamb::RecTags t = plainLamp();
    // The overlay picture is tag 54 of the base tags, while the on, off and mask pictures are type
    // tags. A picture's tag number therefore says nothing without its list.
    tamb::setTag(t.base, 54, bmp(solid(30, 20, 0xFF00FF00u)));
    pw.showOnly({propstest::encoded(t)});
    ZidProperties& p = pw.props();
    QObject* on = control(pw, "OnImage1");

    p.setControlImage(on, solid(30, 20, 0xFF0000FFu), true);
    EXPECT_EQ(tamb::tagInt(p.shownRecord.base, 4, 0), 30) << "same size: nothing else";
    // Clears the edit mark left by the first store, so the pendingApply check further down speaks
    // for the second one.
    p.setEdited(false);
    // The last argument asks for the component to take the picture's size. Going from 30 x 20 to
    // 40 x 25 must change base tag 4, the width, and base tag 3, the height, and also the two
    // edits, so that the form and the record agree.
    p.setControlImage(on, solid(40, 25, 0xFF0000FFu), true);
    EXPECT_EQ(tamb::tagInt(p.shownRecord.base, 4, 0), 40);
    EXPECT_EQ(tamb::tagInt(p.shownRecord.base, 3, 0), 25);
    EXPECT_EQ(pw.text("PosWidth"), QStringLiteral("40"));
    EXPECT_EQ(pw.text("PosHeight"), QStringLiteral("25"));
    EXPECT_TRUE(p.pendingApply());

    // Storing a null image removes the tag altogether and leaves no empty one behind. This has to
    // work for a base tag, here, and for a type tag, just below.
    p.setControlImage(control(pw, "CombinedOverlay"), QImage(), false);
    EXPECT_EQ(tamb::findTag(p.shownRecord.base, 54), nullptr);
    p.setControlImage(on, QImage(), false);
    EXPECT_EQ(tamb::findTag(p.shownRecord.typeTags, 1), nullptr);

    // A control with no picture row says so and changes nothing.
    pw.statusTexts.clear();
    // A copy taken before the call, so that the whole list of type tags can be compared and not
    // just one tag.
    const tamb::RecTags before = p.shownRecord;
    p.storeImageField(control(pw, "Disc"), bmp(solid(2, 2, 0xFF000000u)));
    EXPECT_EQ(p.shownRecord.typeTags, before.typeTags);
    ASSERT_FALSE(pw.statusTexts.empty());
    EXPECT_EQ(pw.statusTexts.back(), QStringLiteral("Disc: the field of this image is not ported yet"));
}

// An image tool can deliver its result long after it was opened. takeEditedImage may store that
// result while the generation, the control and the record it was opened for still hold, and must
// drop it otherwise.
TEST(ImageFields, EditedResultsTakenOnlyWhileCurrent)
{
    PropsWindow pw;
    pw.showOnly({propstest::encoded(plainLamp()), propstest::encoded(plainLamp())});
    ZidProperties& p = pw.props();
    const Img32 picture = img32FromQImage(solid(30, 20, 0xFF123456u));
    // Six numbers, stored as 32-bit little-endian values in this order, which makes 24 bytes. The
    // fifth, 0x00FFFFFF, becomes FF FF FF 00.
    const ZidProperties::MaskSettings settings{3, 4, 20, 5, 0x00FFFFFF, 0x00000000};

    // Set by hand in place of opening the image menu, because takeEditedImage needs a live control
    // there.
    p.imageMenuControl = control(pw, "BrightMask");
    // Slot 31 leads to tag 90 for the picture, and its settings go to tag 104. The two must be
    // written together, since the tag for the settings depends on the slot as well.
    p.takeEditedImage(p.generation, picture, 31, &settings);
    EXPECT_EQ(decoded(p.shownRecord.typeTags, 90).pixel(0, 0), 0xFF123456u);
    EXPECT_EQ(
        tamb::RecTags::bytes(p.shownRecord.typeTags, 104),
        (tamb::Bytes{3, 0, 0, 0, 4, 0, 0, 0, 20, 0, 0, 0, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0}));

    // Each entry breaks one of the three conditions and leaves the other two alone, so a dropped
    // check makes its own row fail.
    struct Late {
        const char* what;
        std::function<void(PropsWindow&)> make;
    };
    const Late lates[] = {
        {"generation", [](PropsWindow& w) { w.props().generation += 1; }},
        {"control gone", [](PropsWindow& w) { w.props().imageMenuControl = nullptr; }},
        {"no record", [](PropsWindow& w) { w.props().shownKind = 0; }},
    };
    for (const Late& l : lates) {
        SCOPED_TRACE(l.what);
        // Shows a fresh record for every row. It undoes what the row before changed, and it clears
        // tag 1 and the edit mark for the checks at the end.
        pw.showOnly({propstest::encoded(plainLamp())});
        p.imageMenuControl = control(pw, "OnImage1");
        // Read after the record is shown and before the condition is broken, as a tool would
        // remember it on opening. Read any later, the "generation" row would compare equal and
        // test nothing.
        const std::uint64_t opened = p.generation;
        l.make(pw);
        // Slot 2 is OnImage1's, so a result that was wrongly accepted would appear in tag 1. The
        // null settings stand for a tool that has none to keep.
        p.takeEditedImage(opened, picture, 2, nullptr);
        EXPECT_EQ(tamb::findTag(p.shownRecord.typeTags, 1), nullptr);
        EXPECT_FALSE(p.pendingApply());
    }
}

// ---- the image menu's rule

namespace {

// Every name here is checked for every control in the rule test. An item added to the menu has to
// be added here too, or its state goes untested.
const char* const kImageItems[] = {"GraphicEditor1",
                                   "LoadBitmap1",
                                   "LoadImageandResize1",
                                   "LoadImageandMask1",
                                   "LoadOverlay1",
                                   "Split1",
                                   "SaveBitmap1",
                                   "ResizeComponent",
                                   "ResizeBitmap",
                                   "Copy1",
                                   "Paste1",
                                   "PasteColour",
                                   "FillWithColour",
                                   "Preview1",
                                   "MaskWith",
                                   "RemoveTransparency",
                                   "Transparency1",
                                   "CreateOverlay",
                                   "ExtractBackground",
                                   "ExtractFromLampCreator1",
                                   "CaptureAll",
                                   "DefaultBitmap",
                                   "CreateLampMask1",
                                   "DiscReelEditor",
                                   "CreateGradientMask1",
                                   "Clear1"};

// Finds an item of the image menu by name. For an item that opens a submenu the name may sit on
// the submenu and not on its action, so both are compared. The action is returned in either case,
// because that is what carries the visible and enabled state.
QAction* imageItem(PropsWindow& pw, const char* name)
{
    QMenu* menu = pw.form().findMenu(QStringLiteral("ImageMenu"));
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String(name) ||
            (a->menu() && a->menu()->objectName() == QLatin1String(name)))
            return a;
    return nullptr;
}

} // namespace

// Opens the menu on one control after another and compares the state of all the items with a
// table. The state is worked out on opening, from the control, the lamp's flags, its pictures and
// the clipboard, so all of these are set up first.
TEST(ImageMenu, RuleForEachKindOfControl)
{
    // Plain sets no flag tags. GraphicTransparent sets type tags 7 and 9, and Blend sets tag 23 on
    // top of them. PlainNoOff is Plain without the off picture, which leaves OffImage empty.
    enum Setup { Plain, Blend, GraphicTransparent, PlainNoOff };
    // An item named in neither set must be both visible and enabled, so leaving a name out is a
    // claim too.
    struct Case {
        const char* what;
        Setup setup;
        const char* control;
        bool clipboard; // colour and bitmap offered
        int onWidth;    // width of the lamp's first on picture
        std::set<std::string> disabled;
        std::set<std::string> hidden;
    };
    const std::set<std::string> tools = {"CreateLampMask1", "DiscReelEditor", "CreateGradientMask1"};
    // Two rows are easy to misread. The blend lamp's Mask1 keeps both paste items disabled
    // although the clipboard offers both formats. The graphic transparent lamp has MaskWith
    // enabled, and its 60-pixel picture over a 30-pixel component still leaves ResizeComponent
    // disabled.
    const Case cases[] = {
        {"on image",
         Plain,
         "OnImage1",
         false,
         30,
         {"ResizeComponent", "Paste1", "PasteColour", "MaskWith", "CreateOverlay", "ExtractFromLampCreator1",
          "DefaultBitmap"},
         tools},
        {"Combined",
         Plain,
         "Combined",
         false,
         30,
         {"GraphicEditor1", "LoadBitmap1", "SaveBitmap1", "ResizeComponent", "ResizeBitmap", "Copy1",
          "Paste1", "PasteColour", "MaskWith", "RemoveTransparency", "Transparency1", "CreateOverlay",
          "ExtractBackground", "ExtractFromLampCreator1", "CaptureAll", "DefaultBitmap", "Clear1"},
         {"LoadImageandResize1", "LoadImageandMask1", "Split1", "CreateLampMask1", "DiscReelEditor",
          "CreateGradientMask1"}},
        {"blend lamp's Mask1",
         Blend,
         "Mask1",
         true,
         30,
         {"LoadBitmap1", "ResizeComponent", "ResizeBitmap", "Copy1", "Paste1", "PasteColour",
          "FillWithColour", "MaskWith", "RemoveTransparency", "Transparency1", "CreateOverlay",
          "ExtractBackground", "ExtractFromLampCreator1", "CaptureAll", "DefaultBitmap"},
         {"LoadImageandResize1", "LoadImageandMask1", "Split1", "DiscReelEditor"}},
        {"Mask from on a graphic transparent lamp, twice as wide",
         GraphicTransparent,
         "OnImage1",
         true,
         60,
         {"ResizeComponent", "CreateOverlay", "ExtractFromLampCreator1", "DefaultBitmap"},
         {"Split1", "CreateLampMask1", "DiscReelEditor", "CreateGradientMask1"}},
        {"empty field",
         PlainNoOff,
         "OffImage",
         false,
         30,
         {"SaveBitmap1", "ResizeComponent", "Copy1", "Paste1", "PasteColour", "Preview1", "MaskWith",
          "RemoveTransparency", "CreateOverlay", "ExtractFromLampCreator1", "DefaultBitmap", "Clear1"},
         tools},
        {"CombinedOverlay",
         Plain,
         "CombinedOverlay",
         false,
         30,
         {"ResizeComponent", "ResizeBitmap", "Paste1", "PasteColour", "MaskWith", "RemoveTransparency",
          "ExtractFromLampCreator1", "DefaultBitmap"},
         {"LoadImageandResize1", "LoadImageandMask1", "Split1", "CreateLampMask1", "DiscReelEditor",
          "CreateGradientMask1"}},
    };
    PropsWindow pw;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tamb::RecTags t = plainLamp();
        tamb::setTag(t.typeTags, 1, bmp(solid(c.onWidth, 20, 0xFFFF0000u)));
        // Without tag 3 the OffImage field has no picture, which is the whole point of the "empty
        // field" row.
        if (c.setup != PlainNoOff)
            tamb::setTag(t.typeTags, 3, bmp(solid(30, 20, 0xFF000000u)));
        tamb::setTag(t.typeTags, 17, bmp(solid(30, 20, 0xFFFFFFFFu)));
        tamb::setTag(t.base, 54, bmp(solid(30, 20, 0x80FFFFFFu)));
        if (c.setup == Blend || c.setup == GraphicTransparent) {
            tamb::setTagByte(t.typeTags, 7, 1);
            tamb::setTagByte(t.typeTags, 9, 1);
        }
        if (c.setup == Blend)
            tamb::setTagByte(t.typeTags, 23, 1);
        pw.showOnly({propstest::encoded(t)});
        // Both formats go into one object, because a second setMimeData would replace the first.
        // The bytes "png" are no real picture, yet Paste1 is expected to be enabled in the graphic
        // transparent row: the rule goes by the format on offer and does not decode it.
        if (c.clipboard) {
            auto* m = new QMimeData;
            m->setData(QStringLiteral("application/x-tamb-colour"), "ff00ff");
            m->setData(QStringLiteral("application/x-tamb-bitmap"), "png");
            QGuiApplication::clipboard()->setMimeData(m);
        } else {
            // Withdraws what an earlier row left on the clipboard. Otherwise Paste1 and
            // PasteColour could be enabled in rows that expect them disabled.
            setClipboard(nullptr, {});
        }
        openImageMenu(pw, c.control);
        for (const char* item : kImageItems) {
            QAction* a = imageItem(pw, item);
            ASSERT_NE(a, nullptr) << item;
            const bool visible = c.hidden.count(item) == 0;
            EXPECT_EQ(a->isVisible(), visible) << item;
            // A hidden item cannot be triggered, so Qt reports it disabled.
            EXPECT_EQ(a->isEnabled(), visible && c.disabled.count(item) == 0) << item;
        }
        // The commands act on this remembered control and not on the focus, so opening the menu
        // has to update it each time.
        EXPECT_EQ(pw.props().imageMenuControl.data(), control(pw, c.control));
    }
}

// ---- the image menu's commands

TEST(ImageMenu, LoadImageAndMaskOnPageTwo)
{
    PropsWindow pw;
    pw.showOnly({propstest::encoded(plainLamp())});
    ZidProperties& p = pw.props();
    p.showLampPage(4);
    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.file("lamp.png"));
    QImage picture = solid(30, 20, 0xFF00FF00u);
    // One pixel of alpha 0x40 in an otherwise opaque picture is enough to show how the mask is
    // made from the alpha.
    picture.setPixel(0, 0, 0x4000FF00u);
    ASSERT_TRUE(picture.save(path));
    std::vector<QString> asked;
    // Stands in for the file dialog. It notes title, filter and mode in one string and answers
    // with the same path each time, so the second command below loads that file again.
    p.filePrompt = [&](const QString& title, const QString& filter, bool save) {
        asked.push_back(title + QLatin1Char('|') + filter + (save ? QStringLiteral("|save") : QString()));
        return path;
    };
    openImageMenu(pw, "OnImage2");
    imageItem(pw, "LoadImageandMask1")->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], QStringLiteral("Open|Images (*.bmp *.jpg *.png)"));
    // On this page OnImage2 stores into tag 55 and its mask into tag 59. On the first page the
    // same control uses tag 2, as the paste test shows, so a command that ignored the page would
    // write the wrong lamp's picture.
    const QImage on = decoded(p.shownRecord.typeTags, 55);
    ASSERT_EQ(on.size(), QSize(30, 20));
    EXPECT_EQ(qAlpha(on.pixel(0, 0)), 0x40);
    const QImage mask = decoded(p.shownRecord.typeTags, 59);
    ASSERT_EQ(mask.size(), QSize(30, 20));
    // The mask is opaque grey at the level of the picture's alpha: 0x40 gives 0xFF404040, and the
    // opaque pixels give white. The on picture keeps its own alpha besides.
    EXPECT_EQ(mask.pixel(0, 0), 0xFF404040u);
    EXPECT_EQ(mask.pixel(5, 5), 0xFFFFFFFFu);
    // Loading with a mask also switches the lamp's flags. The fallback of -1 tells a missing tag
    // from a stored 0, so tag 8 has to be present with the value 0.
    for (const auto& [tag, want] : {std::pair{9, 1}, std::pair{23, 1}, std::pair{7, 1}, std::pair{8, 0}})
        EXPECT_EQ(tamb::tagInt(p.shownRecord.typeTags, tag, -1), want) << tag;
    EXPECT_TRUE(p.pendingApply());

    // A file that does not load says so and changes nothing.
    const tamb::RecTags before = p.shownRecord;
    pw.statusTexts.clear();
    // Opening for writing cuts the file to zero bytes, and the temporary QFile closes it at the
    // end of the statement. The path still exists, so it is the decoding that fails and not the
    // opening.
    ASSERT_TRUE(QFile(path).open(QIODevice::WriteOnly));
    imageItem(pw, "LoadBitmap1")->trigger();
    EXPECT_EQ(p.shownRecord.typeTags, before.typeTags);
    ASSERT_EQ(pw.statusTexts.size(), 1u);
    EXPECT_TRUE(pw.statusTexts[0].endsWith(QStringLiteral("could not be read as a picture")));
}

// The same command has two meanings, chosen by the control when the menu opens: a bitmap's picture
// is painted white at its old size, while a lamp's mask is removed together with the settings of
// the tool that drew it.
TEST(ImageMenu, ClearWhitensOrRemoves)
{
    PropsWindow pw;
    tamb::RecTags bitmap = tamb::RecTags::make(11, 10, 10, 4, 3, 0);
    tamb::setTag(bitmap.typeTags, 2, bmp(solid(4, 3, 0x80123456u)));
    tamb::RecTags lamp = plainLamp();
    tamb::setTag(lamp.typeTags, 17, bmp(solid(30, 20, 0xFFFFFFFFu)));
    // The mask settings that go with Mask1: the numbers 5, 6, 7 and 8, followed by two colours.
    // The values are all different, so the check at the end shows exactly which of them were
    // reset.
    tamb::setTag(lamp.typeTags, 92, tamb::Bytes{5, 0, 0, 0, 6,    0,    0,    0, 7,    0,    0,    0,
                                                8, 0, 0, 0, 0x11, 0x22, 0x33, 0, 0x44, 0x55, 0x66, 0});
    pw.showOnly({propstest::encoded(bitmap), propstest::encoded(lamp)});
    ZidProperties& p = pw.props();
    openImageMenu(pw, "BitmapImage");
    EXPECT_FALSE(p.clearRemoves);
    imageItem(pw, "Clear1")->trigger();
    const QImage white = decoded(p.shownRecord.typeTags, 2);
    ASSERT_EQ(white.size(), QSize(4, 3));
    // The last pixel of the 4 x 3 picture. It had alpha 0x80 before, so clearing makes it opaque
    // as well as white.
    EXPECT_EQ(white.pixel(3, 2), 0xFFFFFFFFu);

    // Drops the edit mark left by the first Clear1 before the window moves on. Items count from 1,
    // so show(2) brings up the lamp.
    pw.props().setEdited(false);
    pw.show(2);
    openImageMenu(pw, "Mask1");
    EXPECT_TRUE(p.clearRemoves);
    imageItem(pw, "Clear1")->trigger();
    EXPECT_EQ(tamb::findTag(p.shownRecord.typeTags, 17), nullptr);
    // The four numbers go to zero but the two colours stay, and the tag keeps its 24 bytes.
    // Removing the tag outright would lose the colours.
    EXPECT_EQ(tamb::RecTags::bytes(p.shownRecord.typeTags, 92),
              (tamb::Bytes{0, 0, 0, 0, 0,    0,    0,    0, 0,    0,    0,    0,
                           0, 0, 0, 0, 0x11, 0x22, 0x33, 0, 0x44, 0x55, 0x66, 0}));
}

TEST(ImageMenu, SaveBitmapNamesAndFailures)
{
    PropsWindow pw;
    tamb::RecTags t = plainLamp();
    tamb::setTag(t.typeTags, 1, bmp(solid(30, 20, 0xFF0000FFu)));
    pw.showOnly({propstest::encoded(t)});
    ZidProperties& p = pw.props();
    testsupport::TempDir dir;
    QString answer;
    // The answer is captured by reference, so one prompt serves the whole test and each step just
    // changes the string.
    p.filePrompt = [&](const QString&, const QString&, bool) { return answer; };
    openImageMenu(pw, "OnImage1");
    struct Case {
        const char* typed;
        const char* written;
    };
    // ".bmp" is added unless the name already ends with it in any letter case. Another extension
    // is kept and not replaced, so "z.png" becomes "z.png.bmp".
    const Case cases[] = {{"x.BMP", "x.BMP"}, {"y", "y.bmp"}, {"z.png", "z.png.bmp"}};
    for (const Case& c : cases) {
        answer = QString::fromStdString(dir.file(c.typed));
        imageItem(pw, "SaveBitmap1")->trigger();
        const QString written = QString::fromStdString(dir.file(c.written));
        EXPECT_TRUE(QFile::exists(written)) << c.typed;
        EXPECT_EQ(QImage(written).size(), QSize(30, 20)) << c.typed;
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("x.BMP.bmp"))));

    // A folder that cannot be written keeps the old file and says so. Root writes into any
    // folder: there the folder is one that cannot hold a file at all.
    const std::string ro = dir.file("ro");
    std::filesystem::create_directory(ro);
    const QString old = QString::fromStdString(ro + "/old.bmp");
    ASSERT_TRUE(solid(2, 2, 0xFF00FF00u).save(old));
    // The permission bits do not hold root back, and the tests may run as root in a container, so
    // the failure has to be brought about in a second way there.
    const bool root = ::geteuid() == 0;
    if (root) {
        // A path that runs through a regular file cannot be created by anyone, root included.
        std::ofstream(dir.file("plain")) << "x";
        answer = QString::fromStdString(dir.file("plain") + "/old.bmp");
    } else {
        // Read and execute let files in the folder be opened but not created or renamed. The old
        // file itself stays writable, so writing over it in place would succeed. The failure
        // expected below therefore calls for a save that first makes its new file beside the old
        // one.
        std::filesystem::permissions(ro,
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        answer = old;
    }
    pw.statusTexts.clear();
    imageItem(pw, "SaveBitmap1")->trigger();
    // The rights are given back before the first ASSERT, which may leave the test. Without them
    // neither the folder listing check nor the clean-up of the temporary folder could be relied
    // on.
    std::filesystem::permissions(ro, std::filesystem::perms::owner_all);
    ASSERT_EQ(pw.statusTexts.size(), 1u);
    EXPECT_TRUE(pw.statusTexts[0].startsWith(QStringLiteral("Could not save")));
    const QImage kept(old);
    EXPECT_EQ(kept.size(), QSize(2, 2));
    EXPECT_EQ(kept.pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(QDir(QString::fromStdString(ro)).entryList(QDir::Files).size(), 1) << "no temporary left";
}

TEST(ImageMenu, ClipboardFillDefaultAndPreview)
{
    PropsWindow pw;
    tamb::RecTags t = plainLamp();
    // An opaque picture with a single translucent pixel at (2, 3). It is followed through copy,
    // paste and preview to show that the alpha survives each of them.
    QImage picture = solid(30, 20, 0xFF0000FFu);
    picture.setPixel(2, 3, 0x20FF0000u);
    tamb::setTag(t.typeTags, 1, bmp(picture));
    tamb::RecTags reel = tamb::RecTags::make(3, 200, 100, 20, 60, 0);
    pw.showOnly({propstest::encoded(t), propstest::encoded(reel)});
    ZidProperties& p = pw.props();

    // Copy then Paste.
    openImageMenu(pw, "OnImage1");
    imageItem(pw, "Copy1")->trigger();
    // The menu is opened again for two reasons: Paste1 is enabled or disabled on opening, after
    // Copy1 has filled the clipboard, and the opening also moves the target to OnImage2.
    openImageMenu(pw, "OnImage2");
    ASSERT_TRUE(imageItem(pw, "Paste1")->isEnabled());
    imageItem(pw, "Paste1")->trigger();
    const QImage pasted = decoded(p.shownRecord.typeTags, 2);
    ASSERT_EQ(pasted.size(), QSize(30, 20));
    EXPECT_EQ(pasted.pixel(2, 3), 0x20FF0000u);
    EXPECT_EQ(pasted.pixel(0, 0), 0xFF0000FFu);

    // Paste Colour: hex text makes an opaque picture of the component's size; other text is refused.
    setClipboard("application/x-tamb-colour", "c0c0c0");
    openImageMenu(pw, "OnImage3");
    imageItem(pw, "PasteColour")->trigger();
    // (29, 19) is the last pixel of a 30 x 20 picture, so this checks the size as well as the
    // colour. The six digits carry no alpha, and the result is opaque.
    EXPECT_EQ(decoded(p.shownRecord.typeTags, 15).pixel(29, 19), 0xFFC0C0C0u);
    pw.statusTexts.clear();
    // Not hexadecimal, so nothing may be stored. The refusal has to be reported once in the status
    // line.
    setClipboard("application/x-tamb-colour", "zz9");
    openImageMenu(pw, "OnImage4");
    imageItem(pw, "PasteColour")->trigger();
    EXPECT_EQ(tamb::findTag(p.shownRecord.typeTags, 16), nullptr);
    EXPECT_EQ(pw.statusTexts.size(), 1u);

    // Fill With Colour.
    std::vector<QColor> starts;
    // Stands in for the colour dialog: returning true means accepted, and the choice goes out
    // through the second argument. The starting colour is recorded because the empty field must
    // offer white.
    p.colourPrompt = [&](const QColor& start, QColor& out) {
        starts.push_back(start);
        out = QColor(0x10, 0x20, 0x30);
        return true;
    };
    // The menu was not opened again after the refused paste, so this still acts on OnImage4, whose
    // tag is 16.
    imageItem(pw, "FillWithColour")->trigger();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0], QColor(Qt::white));
    EXPECT_EQ(decoded(p.shownRecord.typeTags, 16).pixel(0, 0), 0xFF102030u);

    // Preview hands the picture to the preview slot.
    std::vector<QImage> previews;
    p.imageTools.preview = [&](const QImage& i) { previews.push_back(i); };
    openImageMenu(pw, "OnImage1");
    imageItem(pw, "Preview1")->trigger();
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0].pixel(2, 3), 0x20FF0000u);

    // Default reads the program folder's DefaultMasks.
    testsupport::TempDir folder;
    // The default picture is found by the control's name: ReelLampMask reads
    // DefaultMasks/ReelLampMask.bmp.
    std::filesystem::create_directory(folder.file("DefaultMasks"));
    ASSERT_TRUE(solid(20, 60, 0xFF777777u)
                    .save(QString::fromStdString(folder.file("DefaultMasks/ReelLampMask.bmp"))));
    // Set before the menu is opened below, because DefaultBitmap is enabled at that moment.
    p.imageTools.programFolder = QString::fromStdString(folder.path());
    p.setEdited(false);
    pw.show(2);
    openImageMenu(pw, "ReelLampMask");
    ASSERT_TRUE(imageItem(pw, "DefaultBitmap")->isEnabled());
    imageItem(pw, "DefaultBitmap")->trigger();
    // Tag 15 belongs to the reel here. In a lamp the same number holds OnImage3, so type tags mean
    // something only together with the record's type.
    EXPECT_EQ(decoded(p.shownRecord.typeTags, 15).pixel(10, 30), 0xFF777777u);
}

TEST(ImageMenu, CanvasCapRefusesTooLargePictures)
{
    PropsWindow pw;
    tamb::RecTags t = plainLamp();
    // Base tag 4 is the width. A filled picture takes the component's size, so Paste Colour would
    // have to make one of 20000 x 20 here, and it must refuse before anything is stored.
    tamb::setTagInt(t.base, 4, 20000);
    pw.showOnly({propstest::encoded(t)});
    ZidProperties& p = pw.props();
    setClipboard("application/x-tamb-colour", "ff0000");
    openImageMenu(pw, "OnImage1");
    pw.statusTexts.clear();
    imageItem(pw, "PasteColour")->trigger();
    EXPECT_EQ(tamb::findTag(p.shownRecord.typeTags, 1), nullptr);
    ASSERT_EQ(pw.statusTexts.size(), 1u);
    EXPECT_TRUE(pw.statusTexts[0].contains(QStringLiteral("too large")));

    // A pasted picture past the cap is refused from its header, before it is decoded.
    QImage wide(Cabinet::kMaxLayoutSide + 1, 1, QImage::Format_ARGB32);
    // One pixel past the limit on one side and a single pixel high, so the picture is too large
    // for the rule but costs the test next to no memory.
    wide.fill(0xFF00FF00u);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(wide.save(&buffer, "PNG"));
    setClipboard("application/x-tamb-bitmap", png);
    openImageMenu(pw, "OnImage1");
    pw.statusTexts.clear();
    imageItem(pw, "Paste1")->trigger();
    EXPECT_EQ(tamb::findTag(p.shownRecord.typeTags, 1), nullptr);
    ASSERT_EQ(pw.statusTexts.size(), 1u);
    EXPECT_TRUE(pw.statusTexts[0].contains(QStringLiteral("too large")));
    // Bytes that are no PNG change nothing either.
    setClipboard("application/x-tamb-bitmap", "not a picture");
    openImageMenu(pw, "OnImage1");
    imageItem(pw, "Paste1")->trigger();
    EXPECT_EQ(tamb::findTag(p.shownRecord.typeTags, 1), nullptr);
}

// ---- the colour menu

namespace {

void openColourMenu(PropsWindow& pw, const char* panel)
{
    QMenu* menu = pw.form().findMenu(QStringLiteral("ColourMenu"));
    ASSERT_NE(menu, nullptr);
    // The colour menu learns its panel through the same property as the image menu learns its
    // control, again as a plain QWidget* and again before the signal.
    menu->setProperty("PopupComponent", QVariant::fromValue<QWidget*>(pw.find<QWidget>(panel)));
    Q_EMIT menu->aboutToShow();
}

void colourItem(PropsWindow& pw, const char* name)
{
    QMenu* menu = pw.form().findMenu(QStringLiteral("ColourMenu"));
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String(name)) {
            a->trigger();
            return;
        }
    // A name that matches no action fails the test. Otherwise a misspelt name would trigger
    // nothing, and checks that expect no change would still pass.
    ADD_FAILURE() << name;
}

// A readable font that differs from the others in the tests by its colour alone. The colour is in
// 0x00BBGGRR order, the reverse of the RGB values used for the panels.
designer::FontField font(std::int32_t colour)
{
    designer::FontField f;
    f.read = true;
    f.name = QStringLiteral("Arial");
    f.size = 10;
    f.colour = colour;
    return f;
}

} // namespace

TEST(ColourMenu, CopyPasteRoundTrip)
{
    PropsWindow pw;
    pw.showOnly({propstest::encoded(plainLamp())});
    ZidProperties& p = pw.props();
    // Copy is expected to take the colour that the panel shows. The value is grey with equal
    // channels, so this test does not depend on the channel order; the font case further down
    // does.
    designer::setPanelColour(pw.find<QWidget>("LampColour1"), 0xC0C0C0);
    openColourMenu(pw, "LampColour1");
    colourItem(pw, "Copy");
    EXPECT_EQ(clipboardText("application/x-tamb-colour"), QStringLiteral("ffc0c0c0"));
    openColourMenu(pw, "LampColour2");
    colourItem(pw, "Paste");
    designer::PropertyDescriptor row;
    // The descriptor gives the tag that the control writes to, and entry 0 is the one for the
    // first page. Looking it up keeps the tag number out of the test.
    ASSERT_TRUE(designer::findDescriptor(4, "LampColour2", row));
    EXPECT_EQ(static_cast<std::uint32_t>(tamb::tagInt(p.shownRecord.typeTags, row.pageTags[0], 0)),
              0xFFC0C0C0u);
    // The panel's rgb property has no alpha, while the record stores the same colour with 0xFF on
    // top.
    EXPECT_EQ(pw.find<QWidget>("LampColour2")->property("rgb").toUInt(), 0xC0C0C0u);
    // Text that is no number is refused.
    setClipboard("application/x-tamb-colour", "blue");
    // Clears the mark left by the good paste. Only then does a false pendingApply show that the
    // refused text counted as no edit.
    p.setEdited(false);
    openColourMenu(pw, "LampColour2");
    colourItem(pw, "Paste");
    EXPECT_EQ(static_cast<std::uint32_t>(tamb::tagInt(p.shownRecord.typeTags, row.pageTags[0], 0)),
              0xFFC0C0C0u);
    EXPECT_FALSE(p.pendingApply());
}

TEST(ColourMenu, DefaultsByTypeAndTag)
{
    struct Case {
        int type;
        const char* panel;
        std::uint32_t rgb;
    };
    // The default hangs on the type and the field. Two rows expect yellow, the off colour follows
    // the system's button face, and the outline is black. The button face is masked to 24 bits
    // because the panel's property holds no top byte.
    const Case cases[] = {
        {4, "LampColour2", 0xFFFF00},
        {4, "LampColourOff", tamb::buttonFaceColour() & 0xFFFFFF},
        {4, "LampOutlineColour", 0x000000},
        {38, "RGBColour3", 0xFFFF00},
    };
    PropsWindow pw;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        tamb::RecTags t = c.type == 4 ? plainLamp() : tamb::RecTags::make(c.type, 10, 10, 20, 20, 0);
        pw.showOnly({propstest::encoded(t)});
        // An unlikely colour is set first, so the panel cannot pass by already showing the
        // default.
        designer::setPanelColour(pw.find<QWidget>(c.panel), 0x010203);
        openColourMenu(pw, c.panel);
        colourItem(pw, "Default");
        EXPECT_EQ(pw.find<QWidget>(c.panel)->property("rgb").toUInt(), c.rgb);
        designer::PropertyDescriptor row;
        ASSERT_TRUE(designer::findDescriptor(c.type, c.panel, row));
        EXPECT_EQ(
            static_cast<std::uint32_t>(tamb::tagInt(pw.props().shownRecord.typeTags, row.pageTags[0], 0)),
            c.rgb | 0xFF000000u);
    }
    // The text colour goes into the font of the text tab shown, as 0x00BBGGRR.
    tamb::RecTags t = plainLamp();
    // Two fonts start out equally white, so that a colour written into the wrong one can be seen.
    tamb::setTag(t.base, 39, designer::fontToBytes(font(0x00FFFFFF)));
    tamb::setTag(t.typeTags, 26, designer::fontToBytes(font(0x00FFFFFF)));
    pw.showOnly({propstest::encoded(t)});
    auto* tabs = pw.find<dfm::VclTabSet>("TextTab");
    ASSERT_NE(tabs, nullptr);
    // The tab is chosen before the paste because it decides which font receives the colour.
    tabs->setTabIndex(2);
    setClipboard("application/x-tamb-colour", "ff112233");
    openColourMenu(pw, "LampTextColour");
    colourItem(pw, "Paste");
    designer::FontField f;
    // The pasted ff112233 is red 11, green 22, blue 33. Turned round and without its alpha it is
    // 0x00332211. The font of tab 0 must still be white.
    ASSERT_TRUE(designer::readFont(pw.props().shownRecord, 2, f));
    EXPECT_EQ(f.colour, 0x00332211);
    ASSERT_TRUE(designer::readFont(pw.props().shownRecord, 0, f));
    EXPECT_EQ(f.colour, 0x00FFFFFF);
    // Default is triggered without opening the menu again, so it works on the same panel and tab.
    // Black is 0 in either channel order.
    colourItem(pw, "Default");
    ASSERT_TRUE(designer::readFont(pw.props().shownRecord, 2, f));
    EXPECT_EQ(f.colour, 0);
}

TEST(ColourMenu, ModifierPreviewsAndEditsOnlyOnApply)
{
    PropsWindow pw;
    pw.showOnly({propstest::encoded(plainLamp())});
    ZidProperties& p = pw.props();
    designer::PropertyDescriptor row;
    ASSERT_TRUE(designer::findDescriptor(4, "LampColour2", row));
    // 0 stands for a cancelled colour tool and 1 for an accepted one. The number is also added to
    // the colour, so the second round cannot pass on the value left by the first.
    for (const int result : {0, 1}) {
        SCOPED_TRACE(result);
        p.setEdited(false);
        QWidget* seen = nullptr;
        // Calls back once while it is still open, as a live preview does, and then returns its
        // result. The target it was given is kept to show that it got the panel that was clicked.
        p.imageTools.modifyColour = [&](QWidget* target, std::function<void(std::uint32_t)> cb, QWidget*) {
            seen = target;
            cb(0x00123456u + static_cast<std::uint32_t>(result));
            return result;
        };
        openColourMenu(pw, "LampColour2");
        colourItem(pw, "ModifyColour");
        EXPECT_EQ(seen, pw.find<QWidget>("LampColour2"));
        // The previewed colour is in the record after both results, 0xFF123456 and then
        // 0xFF123457. What the result decides is whether this counts as an edit waiting to be
        // applied.
        EXPECT_EQ(static_cast<std::uint32_t>(tamb::tagInt(p.shownRecord.typeTags, row.pageTags[0], 0)),
                  0xFF123456u + static_cast<std::uint32_t>(result));
        EXPECT_EQ(p.pendingApply(), result == 1);
    }
}

// ---- the disc reel editor

TEST(DiscReelHooks, SetupDoneAndLateResults)
{
    struct Opened {
        int w, h, stops;
        bool fresh;
    };
    PropsWindow pw;
    ZidProperties& p = pw.props();
    std::vector<Opened> opened;
    std::function<void(int, const QImage&)> done;
    // Keeps the callback and returns at once, so the test can deliver results later and more than
    // once, as a window that stays open would.
    p.imageTools.discReel = [&](int w, int h, int stops, bool fresh,
                                std::function<void(int, const QImage&)> d) {
        opened.push_back({w, h, stops, fresh});
        done = std::move(d);
    };
    tamb::RecTags disc = tamb::RecTags::make(6, 10, 10, 80, 60, 0);
    // A width of 0 and its own count of 20 in type tag 2. The test sets no such tag for the first
    // disc, which gets 12 stops.
    tamb::RecTags thin = tamb::RecTags::make(6, 10, 10, 0, 60, 0);
    tamb::setTagInt(thin.typeTags, 2, 20);
    pw.showOnly({propstest::encoded(disc), propstest::encoded(thin)});
    openImageMenu(pw, "Disc");
    ASSERT_TRUE(imageItem(pw, "DiscReelEditor")->isVisible());
    imageItem(pw, "DiscReelEditor")->trigger();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].w, 80);
    EXPECT_EQ(opened[0].h, 60);
    EXPECT_EQ(opened[0].stops, 12);
    EXPECT_TRUE(opened[0].fresh);
    // The first argument of the callback picks the field: 1 stores into tag 15 and 0 into tag 14.
    // Both results arrive after the menu was opened on Disc, so the clicked control does not
    // decide where they go.
    done(1, solid(80, 60, 0xFF00FF00u));
    EXPECT_EQ(decoded(p.shownRecord.typeTags, 15).pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(tamb::findTag(p.shownRecord.typeTags, 14), nullptr);
    done(0, solid(80, 60, 0xFFFF0000u));
    EXPECT_EQ(decoded(p.shownRecord.typeTags, 14).pixel(0, 0), 0xFFFF0000u);

    p.setEdited(false);
    pw.show(2);
    openImageMenu(pw, "Overlay");
    imageItem(pw, "DiscReelEditor")->trigger();
    ASSERT_EQ(opened.size(), 2u);
    // The record's width of 0 is raised to 1 on the way, so the editor is not asked for a picture
    // without columns.
    EXPECT_EQ(opened[1].w, 1);
    EXPECT_EQ(opened[1].stops, 20);
    EXPECT_FALSE(opened[1].fresh);
    {
        // The remembered control is a guarded pointer, so it turns null by itself when this object
        // is destroyed at the closing brace. The late result then finds no control and must be
        // dropped.
        QObject gone;
        p.imageMenuControl = &gone;
    }
    done(0, solid(1, 60, 0xFFFF0000u));
    EXPECT_EQ(tamb::findTag(p.shownRecord.typeTags, 14), nullptr);
    EXPECT_FALSE(p.pendingApply());
}

// ---- pixel tools and hand-offs

TEST(PixelTools, TransparencyKeysAndMasks)
{
    PropsWindow pw;
    ZidProperties& p = pw.props();
    // Set from Centre on 3 x 3: every pixel of the centre's RGB goes clear, whatever its alpha.
    QImage nine = solid(3, 3, 0xFF0000FFu);
    nine.setPixel(1, 1, 0xFF112233u);
    // The same RGB as the centre but half the alpha, so a comparison of whole pixels would miss
    // it.
    nine.setPixel(0, 0, 0x80112233u);
    tamb::RecTags t = plainLamp();
    tamb::setTag(t.typeTags, 1, bmp(nine));
    pw.showOnly({propstest::encoded(t)});
    openImageMenu(pw, "OnImage1");
    QMenu* trans = imageItem(pw, "Transparency1")->menu();
    ASSERT_NE(trans, nullptr);
    for (QAction* a : trans->actions())
        if (a->objectName() == QStringLiteral("SetTransC"))
            a->trigger();
    QImage out = decoded(p.shownRecord.typeTags, 1);
    ASSERT_EQ(out.size(), QSize(3, 3));
    EXPECT_EQ(qAlpha(out.pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0);
    EXPECT_EQ(out.pixel(2, 2), 0xFF0000FFu);

    // All On Images: corners clear in every on image clear the target's; a source of another
    // size takes no part.
    tamb::RecTags m = plainLamp();
    // Three on images are clear at (0, 0), and only the one in tag 2 is clear at (2, 2) as well. A
    // corner has to be clear in all the sources that count, so (0, 0) goes clear in the off image
    // and (2, 2) stays green.
    QImage cornered = solid(3, 3, 0xFFFF0000u);
    cornered.setPixel(0, 0, 0x00000000u);
    QImage onlyTwo = cornered;
    onlyTwo.setPixel(2, 2, 0x00000000u);
    tamb::setTag(m.typeTags, 1, bmp(cornered));
    tamb::setTag(m.typeTags, 2, bmp(onlyTwo));
    tamb::setTag(m.typeTags, 15, bmp(cornered));
    tamb::setTag(m.typeTags, 16, bmp(solid(4, 4, 0x00000000u)));
    tamb::setTag(m.typeTags, 3, bmp(solid(3, 3, 0xFF00FF00u)));
    // Type tags 7 and 9 are the flags of a graphic transparent lamp, as in the rule test, and
    // MaskWith has to be enabled on it.
    tamb::setTagByte(m.typeTags, 7, 1);
    tamb::setTagByte(m.typeTags, 9, 1);
    p.setEdited(false);
    pw.showOnly({propstest::encoded(m)});
    openImageMenu(pw, "OffImage");
    ASSERT_TRUE(imageItem(pw, "MaskWith")->isEnabled());
    // Called directly, without going through the submenu. 30 stands for all the on images, while
    // the 2 used further down is the slot of the first on image.
    p.maskFrom(30);
    out = decoded(p.shownRecord.typeTags, 3);
    EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0);
    EXPECT_EQ(out.pixel(2, 2), 0xFF00FF00u) << "on image 1 is not clear there";
    EXPECT_EQ(out.pixel(1, 1), 0xFF00FF00u);
    // On lamp page 2 the sources are still the first lamps' pictures.
    p.setEdited(false);
    // The same record is shown afresh, so the mask just made is gone and the next check cannot
    // pass on its result.
    pw.showOnly({propstest::encoded(m)});
    p.showLampPage(4);
    openImageMenu(pw, "OffImage");
    // Slot 2 still has to mean tag 1 here. Page two of this record has no pictures, so a source
    // shifted by the page would leave (0, 0) opaque.
    p.maskFrom(2);
    EXPECT_EQ(qAlpha(decoded(p.shownRecord.typeTags, 3).pixel(0, 0)), 0);

    // Remove Transparency fills only where the smaller off image overlaps.
    tamb::RecTags r = plainLamp();
    QImage clear = solid(3, 3, 0x00000000u);
    clear.setPixel(2, 2, 0xFF0000FFu); // one opaque pixel keeps the file's alpha
    tamb::setTag(r.typeTags, 1, bmp(clear));
    // The off image covers columns and rows 0 and 1. (1, 1) lies inside and takes its red, while
    // (2, 0) and (0, 2) lie outside and must stay clear.
    tamb::setTag(r.typeTags, 3, bmp(solid(2, 2, 0xFFFF0000u)));
    p.setEdited(false);
    pw.showOnly({propstest::encoded(r)});
    openImageMenu(pw, "OnImage1");
    imageItem(pw, "RemoveTransparency")->trigger();
    out = decoded(p.shownRecord.typeTags, 1);
    ASSERT_EQ(out.size(), QSize(3, 3));
    EXPECT_EQ(out.pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(qAlpha(out.pixel(2, 0)), 0);
    EXPECT_EQ(qAlpha(out.pixel(0, 2)), 0);
}

TEST(PixelTools, CaptureAndEditorHandOffs)
{
    PropsWindow pw;
    ZidProperties& p = pw.props();
    pw.showOnly({propstest::encoded(plainLamp()), propstest::encoded(plainLamp())});
    // The record has no overlay yet. CreateOverlay has to be offered for the empty field and make
    // a picture of the component's size.
    openImageMenu(pw, "CombinedOverlay");
    ASSERT_TRUE(imageItem(pw, "CreateOverlay")->isEnabled());
    imageItem(pw, "CreateOverlay")->trigger();
    EXPECT_EQ(decoded(p.shownRecord.base, 54).size(), QSize(30, 20));

    // The graphic editor's save-back after the window moved on answers false and stores nothing.
    devtool::Bmp32* handed = nullptr;
    std::function<bool(bool)> saveBack;
    // Keeps the bitmap's pointer and the save-back, and ignores the last callback. The save-back
    // can then be called after the window has gone on to another item.
    p.graphicEditorHook = [&](devtool::Bmp32* b, bool editable, std::function<bool(bool)> r,
                              std::function<void()>) {
        handed = b;
        EXPECT_TRUE(editable);
        saveBack = std::move(r);
    };
    openImageMenu(pw, "OnImage1");
    imageItem(pw, "GraphicEditor1")->trigger();
    ASSERT_NE(handed, nullptr);
    EXPECT_TRUE(saveBack(true));
    p.setEdited(false);
    pw.show(2);
    const tamb::RecTags other = p.shownRecord;
    // Asked to store, the late save-back refuses. Asked not to, it answers true, since nothing was
    // to be stored. Neither call may touch the second item's record or its edit mark.
    EXPECT_FALSE(saveBack(true));
    EXPECT_TRUE(saveBack(false));
    EXPECT_EQ(p.shownRecord.typeTags, other.typeTags);
    EXPECT_FALSE(p.pendingApply());

    // The lamp mask tool opens for the slot with the settings the record keeps, new or older.
    struct MaskOpen {
        int slot = 0;
        bool hasSettings = false;
        ZidProperties::MaskSettings settings{};
        std::uint64_t id = 0;
    };
    std::vector<MaskOpen> opens;
    ZidProperties::LampMaskHooks hooks;
    // Copies the settings during the call, because the pointer need not stay good after it. A null
    // pointer means that the record keeps none, and hasSettings tells that from settings that are
    // all zero.
    p.imageTools.lampMask = [&](const ZidProperties::LampMaskHooks& h, std::uint64_t id, int, int, int, int,
                                int slot, const ZidProperties::MaskSettings* s) {
        hooks = h;
        opens.push_back({slot, s != nullptr, s ? *s : ZidProperties::MaskSettings{}, id});
    };
    struct Case {
        const char* what;
        int tag;
        tamb::Bytes bytes;
        ZidProperties::MaskSettings want;
    };
    // Tag 94 holds six little-endian numbers in 24 bytes: 56 34 12 00 reads as 0x123456. The older
    // tag 44 has just the first four in 16 bytes, and the two colours are then 0.
    const Case cases[] = {
        {"tag 94",
         94,
         {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0x56, 0x34, 0x12, 0, 0x10, 0, 0, 0},
         {1, 2, 3, 4, 0x123456, 0x10}},
        {"older tag 44", 44, {9, 0, 0, 0, 8, 0, 0, 0, 7, 0, 0, 0, 6, 0, 0, 0}, {9, 8, 7, 6, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tamb::RecTags t = plainLamp();
        tamb::setTag(t.typeTags, c.tag, c.bytes);
        p.setEdited(false);
        pw.showOnly({propstest::encoded(t)});
        opens.clear();
        openImageMenu(pw, "Mask3");
        imageItem(pw, "CreateLampMask1")->trigger();
        ASSERT_EQ(opens.size(), 1u);
        // Mask3 on the first page. Its slot and its tag happen to share the number 19.
        EXPECT_EQ(opens[0].slot, 19);
        ASSERT_TRUE(opens[0].hasSettings);
        EXPECT_EQ(opens[0].settings, c.want);
    }
    // Its result comes back into the mask and the settings' tag; its lamp numbers are the record's.
    EXPECT_EQ(hooks.lampForMask(0), 10);
    // -1 is no mask of the lamp, and the answer for it is -2, which is not one of the numbers the
    // record holds.
    EXPECT_EQ(hooks.lampForMask(-1), -2);
    // Uses the id from the last opening, since a result under another generation would be dropped.
    // That record came with the older tag 44 alone, so finding 24 bytes in tag 94 shows that
    // settings are written back in the newer form.
    hooks.apply(opens[0].id, img32FromQImage(solid(30, 20, 0xFF808080u)), 19,
                ZidProperties::MaskSettings{1, 1, 9, 2, 0, 0});
    EXPECT_EQ(decoded(p.shownRecord.typeTags, 19).pixel(0, 0), 0xFF808080u);
    EXPECT_EQ(tamb::RecTags::bytes(p.shownRecord.typeTags, 94).size(), 24u);
}

// Works with the tools that the main window installs, where the other tests put their own in. It
// checks that the lamp mask tool does not outlive the item it was opened for.
TEST(PixelTools, MainWindowToolsFollowTheWindow)
{
    PropsWindow pw;
    ZidProperties& p = pw.props();
    // A reference, so the checks below ask the installed tools themselves and not copies of them.
    const ZidProperties::ImageTools& t = p.imageTools;
    EXPECT_TRUE(t.preview && t.modifyColour && t.lampMask && t.lampMaskVisible && t.lampMaskClose &&
                t.lampMaskHide && t.gradient && t.discReel)
        << "the main window lends every tool";
    tamb::RecTags lamp = plainLamp();
    tamb::setTag(lamp.typeTags, 19, bmp(solid(30, 20, 0xFF000000u)));
    pw.showOnly({propstest::encoded(lamp), propstest::encoded(plainLamp())});
    openImageMenu(pw, "Mask3");
    imageItem(pw, "CreateLampMask1")->trigger();
    EXPECT_TRUE(t.lampMaskVisible());
    // Taking another item closes it; the close rule hides it.
    p.setEdited(false);
    pw.show(2);
    EXPECT_FALSE(t.lampMaskVisible());
    // Opened a second time, because the step before has closed it and the closing of the window
    // needs a visible tool to act on.
    openImageMenu(pw, "Mask3");
    imageItem(pw, "CreateLampMask1")->trigger();
    ASSERT_TRUE(t.lampMaskVisible());
    // Closing the window must move the generation on by exactly one. takeEditedImage then turns
    // away a result from any tool opened before the close.
    const std::uint64_t before = p.generation;
    p.window()->close();
    EXPECT_FALSE(t.lampMaskVisible());
    EXPECT_EQ(p.generation, before + 1);
}

TEST(PixelTools, ExtractFromLampCreatorAndGradient)
{
    PropsWindow pw;
    ZidProperties& p = pw.props();
    pw.show(1);
    auto* action = qobject_cast<QAction*>(pw.w().mainForm->find(QStringLiteral("LampCreator1")));
    ASSERT_NE(action, nullptr);
    // The lamp creator comes into being through its menu command. Its sheets can be filled only
    // after that.
    action->trigger();
    ASSERT_TRUE(pw.w().lampCreator);
    devtool::Bmp32 sheet;
    sheet.setSize(400, 300);
    // Every pixel carries its own position, with x shifted into green and y in blue. In the part
    // that is read x runs from 100 to 129 and y from 40 to 59, so each fits its byte.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            sheet.pixel(x, y) =
                0xFF000000u | static_cast<std::uint32_t>(x) << 8 | static_cast<std::uint32_t>(y);
    pw.w().lampCreator->offSheet = sheet;
    openImageMenu(pw, "OffImage");
    ASSERT_TRUE(imageItem(pw, "ExtractFromLampCreator1")->isEnabled());
    // The command is offered for OffImage but not for OnImage3, even though the lamp creator is
    // open.
    openImageMenu(pw, "OnImage3");
    EXPECT_FALSE(imageItem(pw, "ExtractFromLampCreator1")->isEnabled());
    openImageMenu(pw, "OffImage");
    imageItem(pw, "ExtractFromLampCreator1")->trigger();
    const QImage off = decoded(p.shownRecord.typeTags, 3);
    ASSERT_EQ(off.size(), QSize(30, 20));
    EXPECT_EQ(off.pixel(0, 0), 0xFF000000u | 100u << 8 | 40u);
    // The last pixel comes from x = 100 + 29 = 129 and y = 40 + 19 = 59. The crop is therefore
    // taken at the component's own place and size, neither scaled nor shifted.
    EXPECT_EQ(off.pixel(29, 19), 0xFF000000u | 129u << 8 | 59u);
    // An empty sheet leaves the field alone.
    pw.w().lampCreator->onSheet = devtool::Bmp32();
    openImageMenu(pw, "OnImage1");
    const tamb::RecTags before = p.shownRecord;
    imageItem(pw, "ExtractFromLampCreator1")->trigger();
    EXPECT_EQ(p.shownRecord.typeTags, before.typeTags);

    // The gradient tool opens at the component's size for a field without a picture, and its
    // result lands in the slot it was opened for.
    std::vector<std::tuple<int, int, int>> opened;
    std::function<void(std::uint64_t, const Img32&, int)> apply;
    std::uint64_t id = 0;
    // Keeps the callback, the generation and the opening size and slot, so the result can be
    // handed back afterwards as the real tool would do it.
    p.imageTools.gradient = [&](std::function<void(std::uint64_t, const Img32&, int)> a, std::uint64_t gen,
                                int w, int h, int slot) {
        apply = std::move(a);
        id = gen;
        opened.emplace_back(w, h, slot);
    };
    openImageMenu(pw, "Mask2");
    imageItem(pw, "CreateGradientMask1")->trigger();
    ASSERT_EQ(opened.size(), 1u);
    // Mask2 has no picture here, so the size is the component's 30 x 20. Its slot is 18 on the
    // first page.
    EXPECT_EQ(opened[0], std::make_tuple(30, 20, 18));
    // The id given on opening is passed back unchanged, because a result under another generation
    // would not be stored.
    apply(id, img32FromQImage(solid(30, 20, 0xFF404040u)), 18);
    EXPECT_EQ(decoded(p.shownRecord.typeTags, 18).pixel(3, 3), 0xFF404040u);
}
