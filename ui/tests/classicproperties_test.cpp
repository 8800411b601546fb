// The properties window on a classic layout, one made in code without component records: every
// kind of item shown from its typed list and applied back, the background, the bounds and font
// stored at once, Undo to the item as first shown, and a shape lamp given pictures becoming an
// image lamp.
#include "ui/tests/propertiesfixture.h"

#include "render/recimages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>

#include <array>
#include <functional>
#include <tuple>

using propstest::PropsWindow;

namespace {

// Fills a w by h image with one colour and returns it as BMP bytes, the form in which the fixture
// stores pictures. The colour is 0xAARRGGBB, so callers give an alpha of FF to get an opaque
// picture. The size matters as well as the colour: an 8 x 4 picture loaded as the background makes
// the layout 8 x 4.
tamb::Bytes classicPicture(int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(colour);
    return imageToBmpBytes(img);
}

// A background of 400 x 300 and one or more entries of every kind; the first shape lamp is too
// small to draw, so the cabinet gives it no slot.
tamb::Layout classicLayout()
{
    tamb::Layout l;
    l.width = 400, l.height = 300;
    l.backgroundColour = 0x123456;
    tamb::LayoutBitmap b;
    b.x = 5, b.y = 6, b.width = 30, b.height = 20;
    b.picture = classicPicture(30, 20, 0xFF00FF00);
    l.bitmaps.push_back(b);
    // The numbers differ from field to field, so a control wired to the wrong field shows up as a
    // wrong value. inverted is left at its default, and the show test expects its box unchecked.
    tamb::LayoutReel r;
    r.number = 2, r.x = 40, r.y = 10, r.width = 60, r.height = 120;
    r.stops = 16, r.steps = 96, r.offset = 3, r.optoFlag = 1, r.reelHeight = 90, r.winLines = 3;
    r.reversed = true, r.lampsShown = true, r.lamp1 = 30, r.lamp2 = 31, r.lamp3 = 32;
    l.reels.push_back(r);
    // This entry keeps list index and slot index apart. The drawable lamp after it is list entry 1
    // but slot 0, so code that mixes the two up would reach number 7 instead of number 12.
    tamb::LayoutLamp hidden;
    hidden.number = 7, hidden.x = 1, hidden.y = 1, hidden.width = 0, hidden.height = 0;
    l.lamps.push_back(hidden);
    tamb::LayoutLamp lamp;
    lamp.number = 12, lamp.x = 120, lamp.y = 20, lamp.width = 30, lamp.height = 25;
    // An outline width of 0 is what the window shows as NoOutline checked; there is no separate
    // flag for it in this fixture.
    lamp.shape = 4, lamp.outlineWidth = 0, lamp.onColour = 0xFFFF00, lamp.offColour = 0x303000;
    lamp.outlineColour = 0x0000FF, lamp.fontColour = 0x00FF00, lamp.fontName = "Old Font",
    lamp.fontHeight = 11;
    // The layout holds a line break as two characters, a backslash and an n. The window shows a
    // real newline and Apply turns it back into the two characters.
    lamp.caption = "Hold\\nNow";
    l.lamps.push_back(lamp);
    tamb::LayoutLampImage pictured;
    pictured.number = 40, pictured.x = 160, pictured.y = 20, pictured.width = 20, pictured.height = 20;
    pictured.onPicture = classicPicture(20, 20, 0xFFFF0000);
    pictured.offPicture = classicPicture(20, 20, 0xFF400000);
    l.lampImages.push_back(pictured);
    // A colour is stored here although hasColour is false. The window must not show 0x445566 for
    // it, and an Apply that leaves the background panel alone must keep both the flag and the
    // stored value.
    tamb::LayoutLabel label;
    label.x = 200, label.y = 20, label.width = 80, label.height = 20;
    label.fontColour = 0x112233, label.colour = 0x445566, label.hasColour = false, label.transparent = false;
    // The pound sign is the single Windows-1252 byte A3, which is not valid UTF-8 on its own.
    // Captions therefore need converting on their way to the window and back.
    label.fontName = "Label Font", label.fontHeight = 14, label.caption = "Win \xA3";
    l.labels.push_back(label);
    tamb::LayoutSevenSeg seg;
    seg.number = 5, seg.x = 300, seg.y = 20, seg.width = 20, seg.height = 30;
    seg.thickness = 4, seg.spacing = 2, seg.horizontalSpacing = 9, seg.verticalSpacing = 5, seg.slope = 7;
    // Unlike the other colours in this layout, the segment colours carry an alpha byte of FF. The
    // panels show them without it, and Apply has to put it back.
    seg.onColour = 0xFFFF0000, seg.offColour = 0xFF300000, seg.backgroundColour = 0xFF000000;
    seg.pointRight = false, seg.pointOn = true;
    l.sevenSegs.push_back(seg);
    tamb::LayoutButton button;
    button.switchNumber = 17, button.key = 'S', button.lamp = 50;
    button.x = 20, button.y = 200, button.width = 50, button.height = 30;
    // With hasOffColour false the stored 0 is not meant as black: the window shows the on colour,
    // 0xC0C0C0, in the off panel as well.
    button.onColour = 0xC0C0C0, button.offColour = 0, button.hasOffColour = false,
    button.fontColour = 0x010203;
    button.noPicture = true, button.caption = "Start", button.fontName = "Btn Font", button.fontHeight = 12;
    l.buttons.push_back(button);
    // A copy of the first button, changed in its key, place and caption. Key 127 lies just past
    // the range that the shortcut edit can show.
    tamb::LayoutButton coded = button;
    coded.key = 127, coded.x = 100, coded.caption = "Del";
    l.buttons.push_back(coded);
    // The alphanumeric display is one rectangle held in the layout itself, not an entry in a list,
    // so its index is 0 wherever a test asks for it.
    l.hasAlpha = true;
    l.alphaX = 10, l.alphaY = 250, l.alphaWidth = 200, l.alphaHeight = 20;
    return l;
}

// Wraps one properties window and its cabinet for a whole test. The table-driven tests call
// reset() before a case, then show() to pick an item, then the setters to act as the user. The
// setters find controls by object name and change them directly, so a case that depends on the
// edited state sets it through setEdited().
struct ClassicWindow {
    PropsWindow pw;
    ClassicWindow() { reset(); }
    // The layout made afresh, nothing picked or edited: the window shows the background.
    void reset()
    {
        // Edits and loaded pictures of the last case are dropped before the layout is replaced, so
        // they cannot count as waiting for the new one.
        props().setEdited(false);
        props().pendingImages.clear();
        // This assigns into the cabinet's existing layout, so a reference taken from layout()
        // stays usable. References to list entries must not be kept across it, since the lists are
        // replaced.
        cab().layout = classicLayout();
        cab().layoutModified = false;
        // The layout was changed directly, so the cabinet has to rebuild from it before show()
        // asks for slots.
        cab().refreshRenderers();
        cab().picked = false;
        EXPECT_TRUE(props().followSelection());
        // The edited flag and the status texts are cleared last, after the window has followed the
        // selection. Whatever the reset itself sets off is then not mistaken for the effect of a
        // case.
        pw.w().layoutEdited = false;
        pw.statusTexts.clear();
    }
    Cabinet& cab() { return pw.cab(); }
    ZidProperties& props() { return pw.props(); }
    tamb::Layout& layout() { return pw.cab().layout; }
    // Shows the entry at a list index as a design-mode pick of its slot would; -1 the background.
    bool show(int kind, int index)
    {
        // The kinds used here are -1 for the background, 0 bitmap, 1 reel, 2 shape lamp, 3 image
        // lamp, 4 label, 5 seven segment, 6 button and 8 the alpha display. The index is a list
        // index and must be turned into a slot before the cabinet can highlight it: show(2, 1)
        // highlights slot 0. Kind 8 has no list, so it goes to slot 0 directly.
        if (kind < 0) {
            cab().picked = false;
        } else if (!cab().highlightItem(kind, kind == 8 ? 0 : cab().slotOfListIndex(kind, index))) {
            // Returning false lets the caller's ASSERT_TRUE end the test here, instead of checking
            // values of whatever item was shown before.
            ADD_FAILURE() << "no slot for kind " << kind << " entry " << index;
            return false;
        }
        return props().followSelection();
    }
    QString title() { return props().window()->windowTitle(); }
    QString memo() { return pw.find<QPlainTextEdit>("ComponentText")->toPlainText(); }
    void setMemo(const QString& t)
    {
        // setPlainText emits textChanged just as typing does. Holding loading true around it marks
        // the change as a fill, and the former value is put back afterwards in case the flag was
        // already set.
        const bool was = props().loading;
        props().loading = true;
        pw.find<QPlainTextEdit>("ComponentText")->setPlainText(t);
        props().loading = was;
    }
    bool checked(const char* name) { return pw.find<QCheckBox>(name)->isChecked(); }
    void setChecked(const char* name, bool on) { pw.find<QCheckBox>(name)->setChecked(on); }
    // A panel keeps its colour in the dynamic property rgb. A property that was never set reads as
    // 0, the same as black, so expected colours other than 0 are the telling ones.
    std::uint32_t panel(const char* name) { return pw.find<QWidget>(name)->property("rgb").toUInt(); }
    void setPanel(const char* name, std::uint32_t rgb, bool picked)
    {
        // The colour and the changed mark are separate because Apply tells a picked colour from
        // one that is merely shown. Picking 0xF0F0F0 on a label that already shows 0xF0F0F0 still
        // gives the label a background.
        designer::setPanelColour(pw.find<QWidget>(name), rgb);
        pw.find<QWidget>(name)->setProperty("changed", picked);
    }
    // Whether the image field draws a picture: any pixel besides its checkerboard's.
    bool imageShown(const char* name)
    {
        auto* label = pw.find<QLabel>(name);
        if (!label || label->pixmap().isNull())
            return false;
        // Converting to RGB32 makes the alpha of the pixels read as FF, so they compare directly
        // with the two checkerboard colours. A picture made only of 0xC0C0C0 and white would count
        // as not shown; the fixture's pictures use other colours.
        const QImage drawn = label->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (const QRgb c = drawn.pixel(x, y); c != 0xFFC0C0C0u && c != 0xFFFFFFFFu)
                    return true;
        return false;
    }
    // Types into a bounds edit and raises its change as the form does.
    void typeBounds(const char* edit, const char* text)
    {
        // QLineEdit emits textEdited only for a user's typing and not for setText, so the signal
        // is raised by hand. A failed ASSERT_NE leaves this helper only; the calling test goes on.
        QLineEdit* e = pw.find<QLineEdit>(edit);
        ASSERT_NE(e, nullptr);
        e->setText(QLatin1String(text));
        Q_EMIT e->textEdited(e->text());
    }
};

} // namespace

// One window walks through the whole table without a reset between the rows. A value left over
// from the item before would therefore be caught wherever the next row checks the same control.
TEST(ClassicProperties, ShowsEveryKindFromItsList)
{
    ClassicWindow cw;
    PropsWindow& pw = cw.pw;
    EXPECT_EQ(cw.props().shownKind, -1) << "nothing picked: the background";
    // A row names controls and the values expected in them; an empty list means that nothing of
    // that sort is checked for the row. rect is the text of x, y, width and height in that order,
    // and memo is UTF-8.
    struct ShowCase {
        int kind, index;
        const char* title;
        const char* page;
        const char* rect[4];
        std::vector<std::pair<const char*, const char*>> edits;
        std::vector<std::pair<const char*, bool>> checks;
        std::vector<std::pair<const char*, std::uint32_t>> panels;
        std::vector<std::pair<const char*, bool>> images;
        const char* memo;
    };
    // Some expected values differ from the stored ones on purpose. The segment's on colour
    // 0xFFFF0000 appears as 0xFF0000. The label's background appears as 0xF0F0F0, not as its
    // unused 0x445566. Shape lamps and image lamps share the Lamp page and title, but each is
    // numbered by its own list, so kind 2 gives Lamp 1 and kind 3 gives Lamp 0.
    const ShowCase cases[] = {
        {-1,
         -1,
         "Properties - Background",
         "Background",
         {"0", "0", "400", "300"},
         {},
         {},
         {{"BackgroundColour", 0x123456}},
         {{"BackgroundImage", false}},
         ""},
        {0,
         0,
         "Properties - Bitmap 0",
         "Bitmap",
         {"5", "6", "30", "20"},
         {},
         {{"BitmapTransparent", false}},
         {},
         {{"BitmapImage", true}},
         ""},
        {1,
         0,
         "Properties - Reel 0",
         "Reel",
         {"40", "10", "60", "120"},
         {{"ReelNumber", "2"},
          {"ReelStops", "16"},
          {"ReelSteps", "96"},
          {"ReelOffset", "3"},
          {"ReelOptoFlag", "1"},
          {"ReelHeight", "90"},
          {"ReelWinLines", "3"},
          {"ReelLamp1", "30"},
          {"ReelLamp3", "32"}},
         {{"ReelReversed", true}, {"ReelInverted", false}, {"ReelLamps", true}},
         {},
         {},
         ""},
        // The lamp at list index 1 is the cabinet's slot 0: the window names the list entry.
        {2,
         1,
         "Properties - Lamp 1",
         "Lamp",
         {"120", "20", "30", "25"},
         {{"Number1", "12"}},
         {{"NoOutline", true}, {"Graphic", false}},
         {{"LampColour1", 0xFFFF00},
          {"LampColourOff", 0x303000},
          {"LampOutlineColour", 0x0000FF},
          {"LampTextColour", 0x00FF00}},
         {{"OnImage1", false}},
         "Hold\nNow"},
        {3,
         0,
         "Properties - Lamp 0",
         "Lamp",
         {"160", "20", "20", "20"},
         {{"Number1", "40"}},
         {{"Graphic", true}},
         {},
         {{"OnImage1", true}, {"OffImage", true}},
         ""},
        {4,
         0,
         "Properties - Label 0",
         "Label",
         {"200", "20", "80", "20"},
         {},
         {{"LabelTransparent", false}},
         {{"LabelTextColour", 0x112233}, {"LabelBackgroundColour", 0xF0F0F0}},
         {},
         "Win \u00A3"},
        {5,
         0,
         "Properties - Seven Segment 0",
         "SevenSegment",
         {"300", "20", "20", "30"},
         {{"SegmentNumber", "5"},
          {"SegmentThickness", "4"},
          {"SegmentSpacing", "2"},
          {"SegmentHorzSpacing", "9"},
          {"SegmentVertSpacing", "5"},
          {"SegmentSlope", "7"}},
         {{"SegmentDPRight", false}, {"SegmentDPOn", true}, {"Segment16", false}},
         {{"SegmentOnColour", 0xFF0000}, {"SegmentOffColour", 0x300000}},
         {},
         ""},
        {6,
         0,
         "Properties - Button 0",
         "Button",
         {"20", "200", "50", "30"},
         {{"ButtonNumber", "17"}, {"ButtonShortcut", "S"}, {"ButtonNumber1", "50"}},
         {{"ButtonGraphic", false}, {"ButtonLock", false}},
         {{"ButtonColour1", 0xC0C0C0}, {"ButtonColourOff", 0xC0C0C0}, {"ButtonTextColour", 0x010203}},
         {},
         "Start"},
        // A shortcut code outside 33 to 126 shows an empty edit.
        {6,
         1,
         "Properties - Button 1",
         "Button",
         {"100", "200", "50", "30"},
         {{"ButtonShortcut", ""}},
         {},
         {},
         {},
         "Del"},
        {8, 0, "Properties - Alpha 0", "Alpha", {"10", "250", "200", "20"}, {}, {}, {}, {}, ""},
    };
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(c.title);
        // A failed show ends the test, because the checks below would read the page of the
        // previous row.
        ASSERT_TRUE(cw.show(c.kind, c.index));
        EXPECT_EQ(cw.props().shownKind, c.kind);
        EXPECT_EQ(cw.props().shownIndex, c.index);
        EXPECT_EQ(cw.title(), QLatin1String(c.title));
        EXPECT_EQ(pw.currentPage(), QLatin1String(c.page));
        const char* const pos[] = {"PosX", "PosY", "PosWidth", "PosHeight"};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(pw.text(pos[k]), QLatin1String(c.rect[k])) << pos[k];
        for (const auto& [name, text] : c.edits)
            EXPECT_EQ(pw.text(name), QLatin1String(text)) << name;
        for (const auto& [name, on] : c.checks)
            EXPECT_EQ(cw.checked(name), on) << name;
        for (const auto& [name, rgb] : c.panels)
            EXPECT_EQ(cw.panel(name), rgb) << name;
        for (const auto& [name, shown] : c.images)
            EXPECT_EQ(cw.imageShown(name), shown) << name;
        // The expected text is decoded from UTF-8 while the layout holds the pound sign as one
        // byte, so a match shows that the window converted the caption from the layout's own
        // encoding.
        EXPECT_EQ(cw.memo(), QString::fromUtf8(c.memo));
        EXPECT_FALSE(cw.props().pendingApply()) << "showing edits nothing";
    }
    ASSERT_TRUE(cw.show(4, 0));
    EXPECT_EQ(pw.find<QLabel>("FontName")->text(), QStringLiteral("Label Font 14px"));
    ASSERT_TRUE(cw.show(2, 1));
    // The combo box index is the shape number itself, with no offset: shape 4 is entry 4.
    EXPECT_EQ(pw.find<QComboBox>("LampShape")->currentIndex(), 4);
    // A record takes the form's own title again.
    pw.showOnly({propstest::encoded(propstest::lampTags(10, 10, 20, 20))});
    // Kind 9 stands for an item that has a component record. The title was "Properties - Lamp 1"
    // just before, so the check fails if the name of the classic item sticks.
    EXPECT_EQ(cw.props().shownKind, 9);
    EXPECT_EQ(cw.title(), QStringLiteral("Properties"));
}

// A row shows an item, changes controls, applies, and then looks at the layout. The checks after
// expect() hold for all rows alike: nothing is left waiting, Undo is offered, the main window is
// told, and the item stays picked.
TEST(ClassicProperties, ApplyWritesEachKindBack)
{
    // edit acts on the window after the item is shown, and expect gets the layout after Apply. An
    // ASSERT inside expect returns from that lambda only, so the common checks still run after it
    // fails.
    struct ApplyCase {
        const char* name;
        int kind, index;
        std::function<void(ClassicWindow&)> edit;
        std::function<void(const tamb::Layout&)> expect;
    };
    // At 8 x 4 this picture differs in size from the fixture's own ones, so comparing byte counts
    // is enough to tell a kept picture from a replaced one. The lambdas capture it by reference,
    // so it must outlive the table.
    const tamb::Bytes green = classicPicture(8, 4, 0xFF00FF00);
    const ApplyCase cases[] = {
        {"bitmap: transparent and a loaded picture", 0, 0,
         [&](ClassicWindow& cw) {
             cw.setChecked("BitmapTransparent", true);
             // Pending pictures are keyed by the name of the image control. Putting one in
             // directly has the same effect as loading it from the image menu, which has its own
             // test below.
             cw.props().pendingImages[QStringLiteral("BitmapImage")] = green;
         },
         [&](const tamb::Layout& l) {
             EXPECT_TRUE(l.bitmaps[0].transparent);
             EXPECT_EQ(tamb::Bytes(l.bitmaps[0].picture.begin(), l.bitmaps[0].picture.end()), green);
         }},
        {"bitmap: no picture loaded keeps its own", 0, 0, [](ClassicWindow&) {},
         [](const tamb::Layout& l) {
             EXPECT_EQ(l.bitmaps[0].picture.size(), classicLayout().bitmaps[0].picture.size());
         }},
        {"reel: every field, stops 0 and steps 1 become 1", 1, 0,
         [](ClassicWindow& cw) {
             // The texts probe the limits of the fields. Stops of 0 are raised to 1 and steps of 1
             // stay 1, while an offset of -5 is taken as it is. Lamp 600 and lamp -2 are accepted,
             // but 624 is refused and the reel keeps lamp 32.
             for (const auto& [name, text] : {std::pair{"ReelNumber", "4"}, std::pair{"ReelStops", "0"},
                                              std::pair{"ReelSteps", "1"}, std::pair{"ReelOffset", "-5"},
                                              std::pair{"ReelOptoFlag", "0"}, std::pair{"ReelHeight", "100"},
                                              std::pair{"ReelWinLines", "5"}, std::pair{"ReelLamp1", "600"},
                                              std::pair{"ReelLamp2", "-2"}, std::pair{"ReelLamp3", "624"}})
                 cw.props().setEditText(QLatin1String(name), QLatin1String(text));
             cw.setChecked("ReelReversed", false);
             cw.setChecked("ReelInverted", true);
             cw.setChecked("ReelLamps", false);
         },
         [](const tamb::Layout& l) {
             const tamb::LayoutReel& r = l.reels[0];
             EXPECT_EQ(r.number, 4);
             EXPECT_EQ(r.stops, 1);
             // One control feeds two fields here. Stops, steps and inverted each have a machine
             // counterpart that Apply must write with the same value, or the two would disagree.
             EXPECT_EQ(r.machineStops, 1);
             EXPECT_EQ(r.steps, 1);
             EXPECT_EQ(r.machineSteps, 1);
             EXPECT_EQ(r.offset, -5);
             EXPECT_EQ(r.optoFlag, 0);
             EXPECT_EQ(r.reelHeight, 100);
             EXPECT_EQ(r.winLines, 5);
             EXPECT_FALSE(r.reversed);
             EXPECT_TRUE(r.inverted);
             EXPECT_TRUE(r.machineInverted);
             EXPECT_FALSE(r.lampsShown);
             EXPECT_EQ(r.lamp1, 600);
             EXPECT_EQ(r.lamp2, -2);
             EXPECT_EQ(r.lamp3, 32) << "no lamp 624: kept";
         }},
        {"reel: empty and text that is no number keep", 1, 0,
         [](ClassicWindow& cw) {
             // For number edits, text that gives no number means no change, not 0: stops stay at
             // 16 and steps at 96. The comma in "1,0" is removed before the number is read, so it
             // gives 10.
             cw.props().setEditText(QStringLiteral("ReelStops"), QString());
             cw.props().setEditText(QStringLiteral("ReelSteps"), QStringLiteral("many"));
             cw.props().setEditText(QStringLiteral("ReelNumber"), QStringLiteral("1,0"));
         },
         [](const tamb::Layout& l) {
             EXPECT_EQ(l.reels[0].stops, 16);
             EXPECT_EQ(l.reels[0].steps, 96);
             EXPECT_EQ(l.reels[0].number, 10) << "commas dropped";
         }},
        {"shape lamp: fields, outline on again, caption lines", 2, 1,
         [](ClassicWindow& cw) {
             cw.props().setEditText(QStringLiteral("Number1"), QStringLiteral("99"));
             cw.setPanel("LampColour1", 0x010101, true);
             cw.setPanel("LampColourOff", 0x020202, true);
             cw.setPanel("LampTextColour", 0x030303, true);
             cw.setPanel("LampOutlineColour", 0x040404, true);
             cw.pw.find<QComboBox>("LampShape")->setCurrentIndex(7);
             // The fixture's lamp has an outline width of 0, so unchecking NoOutline has no former
             // width to return to. Apply gives it a width of 1.
             cw.setChecked("NoOutline", false);
             cw.setMemo(QStringLiteral("Two\nLines"));
         },
         [](const tamb::Layout& l) {
             // The size is asserted before the entry at 1 is read, because a lamp that wrongly
             // became an image lamp would have left this list.
             ASSERT_EQ(l.lamps.size(), 2u);
             const tamb::LayoutLamp& s = l.lamps[1];
             EXPECT_EQ(s.number, 99);
             EXPECT_EQ(s.onColour, 0x010101u);
             EXPECT_EQ(s.offColour, 0x020202u);
             EXPECT_EQ(s.fontColour, 0x030303u);
             EXPECT_EQ(s.outlineColour, 0x040404u);
             EXPECT_EQ(s.shape, 7);
             EXPECT_EQ(s.outlineWidth, 1);
             EXPECT_EQ(s.caption, "Two\\nLines");
         }},
        {"shape lamp: Graphic without a picture stays a shape; lamp 624 refused", 2, 1,
         [](ClassicWindow& cw) {
             // Checking Graphic does not convert the lamp by itself; that takes an on picture. The
             // other edits of the same Apply are still judged one by one, so NoOutline is stored
             // while number 624 is dropped.
             cw.setChecked("Graphic", true);
             cw.setChecked("NoOutline", true);
             cw.props().setEditText(QStringLiteral("Number1"), QStringLiteral("624"));
         },
         [](const tamb::Layout& l) {
             ASSERT_EQ(l.lamps.size(), 2u);
             EXPECT_EQ(l.lampImages.size(), 1u);
             EXPECT_EQ(l.lamps[1].outlineWidth, 0);
             EXPECT_EQ(l.lamps[1].number, 12);
         }},
        {"image lamp: number and pictures", 3, 0,
         [&](ClassicWindow& cw) {
             cw.props().setEditText(QStringLiteral("Number1"), QStringLiteral("-2"));
             cw.props().pendingImages[QStringLiteral("OffImage")] = green;
         },
         [&](const tamb::Layout& l) {
             EXPECT_EQ(l.lampImages[0].number, -2);
             EXPECT_EQ(tamb::Bytes(l.lampImages[0].offPicture.begin(), l.lampImages[0].offPicture.end()),
                       green);
             // Only the off picture was pending, so the on picture must keep the size it has in a
             // layout made afresh.
             EXPECT_EQ(l.lampImages[0].onPicture.size(), classicLayout().lampImages[0].onPicture.size());
         }},
        {"label: background panel left alone keeps no background", 4, 0,
         [](ClassicWindow& cw) {
             cw.setPanel("LabelTextColour", 0x0A0B0C, true);
             cw.setChecked("LabelTransparent", true);
             cw.setMemo(QStringLiteral("Collect"));
         },
         [](const tamb::Layout& l) {
             const tamb::LayoutLabel& s = l.labels[0];
             // Text colour, transparency and caption are all stored, yet the 0xF0F0F0 standing in
             // the background panel is not: it was shown but never picked.
             EXPECT_EQ(s.fontColour, 0x0A0B0Cu);
             EXPECT_FALSE(s.hasColour);
             EXPECT_EQ(s.colour, 0x445566);
             EXPECT_TRUE(s.transparent);
             EXPECT_EQ(s.caption, "Collect");
         }},
        {"label: a background picked, even the colour shown", 4, 0,
         [](ClassicWindow& cw) { cw.setPanel("LabelBackgroundColour", 0xF0F0F0, true); },
         [](const tamb::Layout& l) {
             EXPECT_TRUE(l.labels[0].hasColour);
             EXPECT_EQ(l.labels[0].colour, 0xF0F0F0);
             EXPECT_EQ(l.labels[0].caption, "Win \xA3")
                 << "an unchanged caption keeps its Windows-1252 bytes";
         }},
        {"seven segment: alpha forced, digit 64 refused", 5, 0,
         [](ClassicWindow& cw) {
             // Digit 64 is refused and the number stays 5, but the rest of the edits in the same
             // Apply are stored. A slope of 0 is a proper value here and is not raised to 1 as a
             // reel's stops are.
             for (const auto& [name, text] :
                  {std::pair{"SegmentNumber", "64"}, std::pair{"SegmentThickness", "6"},
                   std::pair{"SegmentSpacing", "3"}, std::pair{"SegmentHorzSpacing", "11"},
                   std::pair{"SegmentVertSpacing", "8"}, std::pair{"SegmentSlope", "0"}})
                 cw.props().setEditText(QLatin1String(name), QLatin1String(text));
             cw.setPanel("SegmentOnColour", 0x00FF00, true);
             cw.setPanel("SegmentBackgroundColour", 0x000010, true);
             for (const char* box : {"SegmentDPRight", "SegmentDPOff", "Segment16", "DigitAlpha"})
                 cw.setChecked(box, true);
             cw.setChecked("SegmentDPOn", false);
         },
         [](const tamb::Layout& l) {
             const tamb::LayoutSevenSeg& s = l.sevenSegs[0];
             EXPECT_EQ(s.number, 5);
             EXPECT_EQ(s.thickness, 6);
             EXPECT_EQ(s.spacing, 3);
             EXPECT_EQ(s.horizontalSpacing, 11);
             EXPECT_EQ(s.verticalSpacing, 8);
             EXPECT_EQ(s.slope, 0);
             // The panel gave 0x00FF00 and the stored colour has FF put on top. The off colour was
             // not picked and must come through with its alpha unchanged.
             EXPECT_EQ(s.onColour, 0xFF00FF00u);
             EXPECT_EQ(s.offColour, 0xFF300000u);
             EXPECT_EQ(s.backgroundColour, 0xFF000010u);
             EXPECT_TRUE(s.pointRight && s.pointOff && s.sixteenSegments && s.digitAlpha);
             EXPECT_FALSE(s.pointOn);
         }},
        {"button: q is Q, off colour as on keeps no off colour, Graphic without a picture", 6, 0,
         [](ClassicWindow& cw) {
             cw.props().setEditText(QStringLiteral("ButtonShortcut"), QStringLiteral("q"));
             cw.props().setEditText(QStringLiteral("ButtonNumber"), QStringLiteral("3"));
             cw.props().setEditText(QStringLiteral("ButtonNumber1"), QStringLiteral("61"));
             cw.setPanel("ButtonColour1", 0x00FF00, true);
             // The same colour is picked for on and off. A button without an off colour already
             // shows its on colour in both panels, so equal colours are stored as having none,
             // with hasOffColour false.
             cw.setPanel("ButtonColourOff", 0x00FF00, true);
             cw.setChecked("ButtonGraphic", true);
             cw.setChecked("ButtonLock", true);
             cw.setMemo(QStringLiteral("Go"));
         },
         [](const tamb::Layout& l) {
             const tamb::LayoutButton& b = l.buttons[0];
             EXPECT_EQ(b.key, 'Q');
             EXPECT_EQ(b.switchNumber, 3);
             EXPECT_EQ(b.lamp, 61);
             EXPECT_EQ(b.onColour, 0x00FF00u);
             EXPECT_FALSE(b.hasOffColour);
             EXPECT_TRUE(b.noPicture) << "no on picture: still drawn as a shape";
             EXPECT_TRUE(b.lock);
             EXPECT_EQ(b.caption, "Go");
         }},
        {"button: empty shortcut, an off colour, Graphic with a picture", 6, 0,
         [&](ClassicWindow& cw) {
             // An empty shortcut is a real value and clears the key to 0, whereas an empty number
             // edit keeps the old number.
             cw.props().setEditText(QStringLiteral("ButtonShortcut"), QString());
             cw.setPanel("ButtonColourOff", 0x400000, true);
             cw.setChecked("ButtonGraphic", true);
             cw.props().pendingImages[QStringLiteral("ButtonOnImage1")] = green;
         },
         [&](const tamb::Layout& l) {
             const tamb::LayoutButton& b = l.buttons[0];
             EXPECT_EQ(b.key, 0);
             EXPECT_TRUE(b.hasOffColour);
             EXPECT_EQ(b.offColour, 0x400000u);
             EXPECT_FALSE(b.noPicture);
             EXPECT_EQ(tamb::Bytes(b.onPicture.begin(), b.onPicture.end()), green);
         }},
        {"button: Graphic unchecked draws a shape again", 6, 0,
         [&](ClassicWindow& cw) {
             // A picture is pending, yet the unchecked box decides how the button is drawn:
             // noPicture ends up true.
             cw.props().pendingImages[QStringLiteral("ButtonOnImage1")] = green;
             cw.setChecked("ButtonGraphic", false);
         },
         [](const tamb::Layout& l) { EXPECT_TRUE(l.buttons[0].noPicture); }},
        {"background: colour and size, a width of 0 is 1", -1, -1,
         [](ClassicWindow& cw) {
             // Here the size edits are used, because no picture is pending. The width of 0 is
             // raised to 1 and the height of 250 is stored as typed.
             cw.setPanel("BackgroundColour", 0x654321, true);
             cw.props().setEditText(QStringLiteral("PosWidth"), QStringLiteral("0"));
             cw.props().setEditText(QStringLiteral("PosHeight"), QStringLiteral("250"));
         },
         [](const tamb::Layout& l) {
             EXPECT_EQ(l.backgroundColour, 0x654321u);
             EXPECT_EQ(l.width, 1);
             EXPECT_EQ(l.height, 250);
             EXPECT_FALSE(l.hasBackgroundPicture);
         }},
        {"background: a loaded picture sizes the layout; colour and size edits unused", -1, -1,
         [&](ClassicWindow& cw) {
             // The loaded picture takes precedence over both other edits: the width becomes the
             // picture's 8 and not 999, and the colour stays at 0x123456 although another one was
             // picked.
             cw.setPanel("BackgroundColour", 0x654321, true);
             cw.props().setEditText(QStringLiteral("PosWidth"), QStringLiteral("999"));
             cw.props().pendingImages[QStringLiteral("BackgroundImage")] = green;
         },
         [&](const tamb::Layout& l) {
             EXPECT_EQ(l.backgroundColour, 0x123456u);
             EXPECT_EQ(l.width, 8);
             EXPECT_EQ(l.height, 4);
             EXPECT_TRUE(l.hasBackgroundPicture);
             EXPECT_EQ(tamb::Bytes(l.backgroundPicture.begin(), l.backgroundPicture.end()), green);
         }},
        {"background: a picture that does not decode keeps the size", -1, -1,
         [](ClassicWindow& cw) {
             // Three bytes are too few for a bitmap, so there is no size to take from them. The
             // layout stays 400 x 300, but the bytes still count as its background picture.
             cw.props().pendingImages[QStringLiteral("BackgroundImage")] = {'B', 'M', 1};
         },
         [](const tamb::Layout& l) {
             EXPECT_EQ(l.width, 400);
             EXPECT_EQ(l.height, 300);
             EXPECT_TRUE(l.hasBackgroundPicture);
         }},
    };
    ClassicWindow cw;
    for (const ApplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        cw.reset();
        ASSERT_TRUE(cw.show(c.kind, c.index));
        c.edit(cw);
        // The setters do not all raise the signals that typing would, so the edited state is set
        // here. Apply has to clear it again, which the check on pendingApply() confirms.
        cw.props().setEdited(true);
        cw.props().applyProperties();
        c.expect(cw.layout());
        EXPECT_TRUE(cw.props().pendingImages.empty());
        EXPECT_FALSE(cw.props().pendingApply());
        EXPECT_TRUE(cw.pw.enabled("Undo"));
        EXPECT_TRUE(cw.cab().layoutModified);
        EXPECT_TRUE(cw.pw.w().layoutEdited) << "the main window knows the layout changed";
        // The streamed message is evaluated only when the check fails, and then the list has at
        // least one entry, so front() is never called on an empty one.
        EXPECT_TRUE(cw.pw.statusTexts.empty()) << cw.pw.statusTexts.front().toStdString();
        // The background is not a pick, so only items in the cabinet can be checked for a
        // highlight. pickedListIndex() gives the index in the list again, so lamp 1 is expected as
        // 1 and not as slot 0.
        if (c.kind >= 0) {
            EXPECT_TRUE(cw.cab().picked);
            EXPECT_EQ(cw.cab().pickKind, c.kind);
            EXPECT_EQ(cw.cab().pickedListIndex(), c.index) << "the item stays highlighted";
        }
    }
}

TEST(ClassicProperties, UndoAfterApplyRestoresTheItemAsFirstShown)
{
    ClassicWindow cw;
    ZidProperties& p = cw.props();
    ASSERT_TRUE(cw.show(4, 0));
    // Two Applies in a row without picking the item again. Undo has to skip "First" and return to
    // the caption from before both, so the copy it uses must not be renewed by the second Apply.
    for (const char* caption : {"First", "Second"}) {
        cw.setMemo(QLatin1String(caption));
        p.applyProperties();
        EXPECT_EQ(cw.layout().labels[0].caption, caption);
    }
    // This goes through the form's own click handler, while the background part below calls undo()
    // directly.
    cw.pw.dispatch("UndoClick", "Undo");
    // The caption must come back as its original byte A3. A round trip through the window's text
    // that ended in UTF-8 would give two bytes and fail here.
    EXPECT_EQ(cw.layout().labels[0].caption, "Win \xA3");
    EXPECT_EQ(cw.memo(), QStringLiteral("Win \u00A3"));
    // There is one step of Undo: once the item is back as first shown, nothing is left to undo.
    EXPECT_FALSE(cw.pw.enabled("Undo"));

    // The background: its colour, picture and size come back, and the cabinet follows.
    ASSERT_TRUE(cw.show(-1, -1));
    p.pendingImages[QStringLiteral("BackgroundImage")] = classicPicture(8, 4, 0xFFFF0000);
    p.applyProperties();
    // Makes sure that the picture really changed the size from 400 to 8; otherwise the checks
    // after Undo would pass without Undo doing anything.
    ASSERT_EQ(cw.layout().width, 8);
    p.undo();
    EXPECT_EQ(cw.layout().width, 400);
    EXPECT_EQ(cw.layout().height, 300);
    EXPECT_FALSE(cw.layout().hasBackgroundPicture);
    // The edit must be filled again from the restored layout, or the next Apply would write the
    // stale width back.
    EXPECT_EQ(cw.pw.text("PosWidth"), QStringLiteral("400"));
}

TEST(ClassicProperties, ShapeLampWithAPictureBecomesAnImageLamp)
{
    // on and off say which pictures are pending when Apply runs, and converts says whether the
    // shape lamp is expected to move to the image lamps. The on picture decides that; the off
    // picture alone does not.
    struct ConvertCase {
        const char* name;
        bool on, off;
        bool converts;
    };
    const ConvertCase cases[] = {
        {"on picture only: off is a copy", true, false, true},
        {"on and off pictures", true, true, true},
        {"off picture only: stays a shape", false, true, false},
    };
    const tamb::Bytes on = classicPicture(30, 25, 0xFFFFFF00), off = classicPicture(30, 25, 0xFF202000);
    ClassicWindow cw;
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE(c.name);
        cw.reset();
        ZidProperties& p = cw.props();
        ASSERT_TRUE(cw.show(2, 1));
        if (c.on)
            p.pendingImages[QStringLiteral("OnImage1")] = on;
        if (c.off)
            p.pendingImages[QStringLiteral("OffImage")] = off;
        // Graphic is never checked here, so the pending on picture is by itself enough to convert
        // the lamp.
        p.applyProperties();
        const tamb::Layout& l = cw.layout();
        if (!c.converts) {
            EXPECT_EQ(l.lamps.size(), 2u);
            EXPECT_EQ(p.shownKind, 2);
            EXPECT_EQ(cw.title(), QStringLiteral("Properties - Lamp 1"));
            continue;
        }
        ASSERT_EQ(l.lamps.size(), 1u) << "the shape lamp left its list";
        // Entry 1 was removed and the undrawn lamp 7 is the one left, which shows that the list
        // index was used for the removal and not slot 0.
        EXPECT_EQ(l.lamps[0].number, 7);
        ASSERT_EQ(l.lampImages.size(), 2u);
        // The new lamp goes to the end of the image lamps, after number 40, and so becomes entry 1
        // there. That it was also entry 1 among the shape lamps is chance, and it is why the title
        // reads "Lamp 1" both before and after.
        const tamb::LayoutLampImage& made = l.lampImages[1];
        EXPECT_EQ(made.number, 12);
        EXPECT_EQ(std::tuple(made.x, made.y, made.width, made.height), std::tuple(120, 20, 30, 25));
        EXPECT_EQ(tamb::Bytes(made.onPicture.begin(), made.onPicture.end()), on);
        // An image lamp needs both pictures. When no off picture was loaded, the on picture is
        // stored for both states.
        EXPECT_EQ(tamb::Bytes(made.offPicture.begin(), made.offPicture.end()), c.off ? off : on);
        EXPECT_EQ(p.shownKind, 3);
        EXPECT_EQ(p.shownIndex, 1);
        EXPECT_EQ(cw.title(), QStringLiteral("Properties - Lamp 1"));
        EXPECT_TRUE(cw.checked("Graphic"));
        EXPECT_TRUE(cw.imageShown("OnImage1"));
        // The cabinet's pick has to move to the new kind and index too, since the old pick
        // referred to an entry that has left its list.
        EXPECT_EQ(cw.cab().pickKind, 3);
        EXPECT_EQ(cw.cab().pickedListIndex(), 1);
        // The undo copy is now the image lamp's: Undo keeps it an image lamp, as made.
        cw.props().setEditText(QStringLiteral("Number1"), QStringLiteral("77"));
        p.applyProperties();
        // The entry is looked up again instead of being read through made, because a reference
        // into the list might not outlast a change to it.
        ASSERT_EQ(l.lampImages[1].number, 77);
        p.undo();
        EXPECT_EQ(l.lampImages[1].number, 12);
        EXPECT_EQ(l.lampImages.size(), 2u);
    }
}

// Bounds edits are written to the layout as they are typed and fonts as they are chosen, both with
// Undo on offer. The background's size is the exception and waits for Apply.
TEST(ClassicProperties, BoundsAndFontAreStoredAtOnce)
{
    struct BoundsCase {
        const char* name;
        int kind, index;
        const char* edit;
        const char* text;
        // Both are x, y, width and height: before is the fixture's rectangle, which Undo must
        // bring back, and want is the one expected right after typing.
        std::array<std::int32_t, 4> before, want;
    };
    const BoundsCase cases[] = {
        {"x of a bitmap", 0, 0, "PosX", "70", {5, 6, 30, 20}, {70, 6, 30, 20}},
        {"a reel's width of 0 is 1", 1, 0, "PosWidth", "0", {40, 10, 60, 120}, {40, 10, 1, 120}},
        {"text that is no number keeps", 2, 1, "PosY", "up", {120, 20, 30, 25}, {120, 20, 30, 25}},
        {"a button's height", 6, 0, "PosHeight", "44", {20, 200, 50, 30}, {20, 200, 50, 44}},
        {"the alpha display", 8, 0, "PosX", "33", {10, 250, 200, 20}, {33, 250, 200, 20}},
    };
    ClassicWindow cw;
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE(c.name);
        cw.reset();
        ASSERT_TRUE(cw.show(c.kind, c.index));
        // Typing alone has to do the work, as no Apply follows. A width of 0 is stored as 1, and
        // "up" leaves y at 20.
        cw.typeBounds(c.edit, c.text);
        std::array<std::int32_t, 4> got{};
        ASSERT_TRUE(cw.props().componentRect(&got[0], &got[1], &got[2], &got[3]));
        EXPECT_EQ(got, c.want);
        EXPECT_FALSE(cw.props().pendingApply()) << "nothing waits for Apply";
        // This also holds for the row whose text is no number: Undo is offered although the
        // rectangle has not changed.
        EXPECT_TRUE(cw.pw.enabled("Undo"));
        EXPECT_TRUE(cw.pw.statusTexts.empty()) << cw.pw.statusTexts.front().toStdString();
        EXPECT_TRUE(cw.cab().picked);
        EXPECT_EQ(cw.cab().pickWidth, c.want[2]) << "the cabinet was rebuilt and highlights the item";
        cw.props().undo();
        ASSERT_TRUE(cw.props().componentRect(&got[0], &got[1], &got[2], &got[3]));
        EXPECT_EQ(got, c.before) << "Undo puts the rectangle back";
        EXPECT_EQ(cw.pw.text("PosX"), QString::number(c.before[0]));
    }

    // A layout without a display of its own shows the one the cabinet placed; moving it makes
    // it the layout's, and Undo gives it back to the cabinet.
    {
        cw.reset();
        // The layout gives up its display and the rectangle is zeroed, so a later value can come
        // only from the cabinet or from the edit.
        cw.layout().hasAlpha = false;
        cw.layout().alphaX = cw.layout().alphaY = cw.layout().alphaWidth = cw.layout().alphaHeight = 0;
        cw.cab().refreshRenderers();
        // Set after the refresh, since a refresh may place the display itself and overwrite it.
        cw.cab().alphaRect = QRect(50, 260, 120, 16);
        ASSERT_TRUE(cw.show(8, 0));
        EXPECT_EQ(cw.pw.text("PosWidth"), QStringLiteral("120"));
        // Only y is typed, but the whole rectangle must move into the layout: x 50, width 120 and
        // height 16 come from the cabinet's rectangle and not from the zeros stored before.
        cw.typeBounds("PosY", "270");
        EXPECT_TRUE(cw.layout().hasAlpha);
        EXPECT_EQ(std::tuple(cw.layout().alphaX, cw.layout().alphaY, cw.layout().alphaWidth,
                             cw.layout().alphaHeight),
                  std::tuple(50, 270, 120, 16));
        EXPECT_EQ(cw.cab().alphaRect, QRect(50, 270, 120, 16)) << "the cabinet draws it from the layout now";
        cw.props().undo();
        EXPECT_FALSE(cw.layout().hasAlpha);
    }

    // The background's size waits for Apply.
    {
        cw.reset();
        // reset() has left the background showing, so no show() is needed before typing its width.
        cw.typeBounds("PosWidth", "500");
        EXPECT_EQ(cw.layout().width, 400);
        EXPECT_TRUE(cw.props().pendingApply());
        // The background has no item rectangle, even while its size is being edited, so there is
        // no result to collect here.
        EXPECT_FALSE(cw.props().componentRect(nullptr, nullptr, nullptr, nullptr));
        cw.props().applyProperties();
        EXPECT_EQ(cw.layout().width, 500);
    }

    // The font of a label, through the dialog; Undo puts back the font the item was taken with.
    struct FontCase {
        const char* name;
        int kind, index;
        QFont answer;
        // The height expected in the layout, in pixels, whichever unit the chosen font uses.
        int pixels;
        bool bold;
    };
    QFont pixelFont(QStringLiteral("DejaVu Sans"));
    pixelFont.setPixelSize(20);
    pixelFont.setBold(true);
    QFont pointFont(QStringLiteral("DejaVu Serif"));
    // The layout stores pixels, so a point size has to be converted. At 96 dots per inch, 12
    // points are 12 * 96 / 72 = 16 pixels, the value expected for this font.
    pointFont.setPointSize(12);
    const FontCase fonts[] = {
        {"label, pixel size and bold", 4, 0, pixelFont, 20, true},
        {"shape lamp, point size", 2, 1, pointFont, 16, false},
        {"button", 6, 0, pixelFont, 20, true},
    };
    for (const FontCase& c : fonts) {
        SCOPED_TRACE(c.name);
        cw.reset();
        ASSERT_TRUE(cw.show(c.kind, c.index));
        QFont start;
        // Takes the place of the font dialog: it notes the font offered at the start, answers with
        // the row's font and returns true for accepted. It captures locals of this pass by
        // reference, so it must be replaced before a prompt is raised again; the next pass and the
        // checks below do that.
        cw.props().fontPrompt = [&](const QFont& s, QFont& out) {
            start = s;
            out = c.answer;
            return true;
        };
        cw.pw.dispatch("FontClick", "Font");
        const tamb::Layout& l = cw.layout();
        // Reads the layout afresh at each call and returns copies, so one lambda serves both after
        // the change and after Undo.
        const auto fontOf = [&]() -> std::tuple<std::string, int, bool> {
            if (c.kind == 4)
                return {l.labels[0].fontName, l.labels[0].fontHeight, l.labels[0].fontBold};
            if (c.kind == 2)
                return {l.lamps[1].fontName, l.lamps[1].fontHeight, l.lamps[1].fontBold};
            return {l.buttons[0].fontName, l.buttons[0].fontHeight, l.buttons[0].fontBold};
        };
        // Taken from a newly made layout, because the one in the window already holds the chosen
        // font by now.
        const std::tuple<std::string, int, bool> before = [&] {
            const tamb::Layout o = classicLayout();
            if (c.kind == 4)
                return std::tuple{o.labels[0].fontName, o.labels[0].fontHeight, o.labels[0].fontBold};
            if (c.kind == 2)
                return std::tuple{o.lamps[1].fontName, o.lamps[1].fontHeight, o.lamps[1].fontBold};
            return std::tuple{o.buttons[0].fontName, o.buttons[0].fontHeight, o.buttons[0].fontBold};
        }();
        // The dialog must open on the item's own font. QFont keeps the requested family name even
        // when no such font is installed, so a made-up name like "Old Font" can be compared.
        EXPECT_EQ(start.family().toStdString(), std::get<0>(before));
        EXPECT_EQ(start.pixelSize(), std::get<1>(before));
        EXPECT_EQ(fontOf(), std::tuple(c.answer.family().toStdString(), c.pixels, c.bold));
        EXPECT_FALSE(cw.props().pendingApply());
        EXPECT_TRUE(cw.pw.enabled("Undo"));
        if (c.kind == 4)
            EXPECT_EQ(cw.pw.find<QLabel>("FontName")->text(),
                      QStringLiteral("%1 %2px").arg(c.answer.family()).arg(c.pixels));
        cw.props().undo();
        EXPECT_EQ(fontOf(), before);
    }

    // Cancelled, or an item without a font: nothing.
    cw.reset();
    ASSERT_TRUE(cw.show(4, 0));
    cw.props().fontPrompt = [](const QFont&, QFont&) { return false; };
    cw.props().pickFont();
    EXPECT_EQ(cw.layout().labels[0].fontName, "Label Font");
    // A cancelled dialog must not take an undo copy either, so the button stays disabled.
    EXPECT_FALSE(cw.pw.enabled("Undo"));
    ASSERT_TRUE(cw.show(1, 0));
    bool asked = false;
    // The assignment is also the return value: the flag records that the prompt was raised, and
    // the prompt would answer accepted.
    cw.props().fontPrompt = [&](const QFont&, QFont&) { return asked = true; };
    cw.props().pickFont();
    EXPECT_FALSE(asked) << "a reel has no font";
}

TEST(ClassicProperties, ComponentRectAndPendingImages)
{
    ClassicWindow cw;
    ZidProperties& p = cw.props();
    // The values start at -1, which no item here has, so a call that returns false can be seen to
    // have left x alone.
    std::int32_t x = -1, y = -1, w = -1, h = -1;
    EXPECT_FALSE(p.componentRect(&x, &y, &w, &h)) << "the background has none";
    EXPECT_EQ(x, -1);
    ASSERT_TRUE(cw.show(3, 0));
    ASSERT_TRUE(p.componentRect(&x, &y, &w, &h));
    EXPECT_EQ(std::tuple(x, y, w, h), std::tuple(160, 20, 20, 20));
    // An entry no longer in its list has none.
    p.shownIndex = 5;
    // There is a single image lamp, so index 5 is past the end of the list. The index has to be
    // checked against the list before an entry is read.
    EXPECT_FALSE(p.componentRect(&x, &y, &w, &h));

    // takePendingImage() writes to its argument only when a picture is pending under that name.
    // Otherwise it returns false and the caller's bytes stay, which is how an item keeps its own
    // picture on Apply.
    tamb::SharedBytes bytes = tamb::Bytes{1, 2, 3};
    EXPECT_FALSE(p.takePendingImage(QStringLiteral("OnImage1"), bytes));
    EXPECT_EQ(bytes.size(), 3u) << "nothing pending: kept";
    p.pendingImages[QStringLiteral("OnImage1")] = {9, 8};
    EXPECT_TRUE(p.takePendingImage(QStringLiteral("OnImage1"), bytes));
    EXPECT_EQ(tamb::Bytes(bytes.begin(), bytes.end()), (tamb::Bytes{9, 8}));
}

TEST(ClassicProperties, ImageMenuLoadsIntoPendingImagesForApply)
{
    ClassicWindow cw;
    ZidProperties& p = cw.props();
    ASSERT_TRUE(cw.show(0, 0));
    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.file("picture.png"));
    // PNG is lossless, so the colour can be compared exactly after the trip through file, window
    // and layout.
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(0xFF00FF00u);
    ASSERT_TRUE(picture.save(path));
    QString title, filter;
    // Takes the place of the file dialog: it records the title and filter it was given and answers
    // with the test's file. The third argument is not looked at.
    p.filePrompt = [&](const QString& t, const QString& f, bool) {
        title = t;
        filter = f;
        return path;
    };
    QMenu* menu = cw.pw.form().findMenu(QStringLiteral("ImageMenu"));
    ASSERT_NE(menu, nullptr);
    // The menu learns from this property which image it was opened on, and the picture is then
    // filed under that control's name, BitmapImage. It must be set before the menu is shown.
    menu->setProperty("PopupComponent", QVariant::fromValue<QWidget*>(cw.pw.find<QWidget>("BitmapImage")));
    // The menu is never opened on screen, so the signal that opening it would raise is sent by
    // hand.
    Q_EMIT menu->aboutToShow();
    QAction* load = nullptr;
    // The action is found by its object name, so the test does not depend on the text of the menu.
    for (QAction* a : menu->actions())
        if (a->objectName() == QStringLiteral("LoadBitmap1"))
            load = a;
    ASSERT_NE(load, nullptr);
    load->trigger();
    EXPECT_EQ(title, QStringLiteral("Load Bitmap"));
    EXPECT_EQ(filter, QStringLiteral("Images (*.bmp *.png *.jpg *.jpeg *.gif)"));
    // Loading only puts the picture aside. It reaches the layout with applyProperties() below, and
    // until then the window reports something to apply.
    ASSERT_EQ(p.pendingImages.count(QStringLiteral("BitmapImage")), 1u);
    EXPECT_TRUE(p.pendingApply());
    p.applyProperties();
    const tamb::Bytes stored(cw.layout().bitmaps[0].picture.begin(), cw.layout().bitmaps[0].picture.end());
    // The file was a PNG, but the stored bytes are read back as a BMP, so the picture must have
    // been converted on its way in.
    const QImage back = imageFromBmpBytes(std::span<const std::uint8_t>(stored.data(), stored.size()));
    ASSERT_EQ(back.size(), QSize(8, 4));
    // The far corner of the 8 x 4 picture, to show that it arrived in full.
    EXPECT_EQ(back.pixel(7, 3), 0xFF00FF00u);
    EXPECT_TRUE(p.pendingImages.empty());
}
