// The memory view over a fake slot: rows, bytes and characters as painted, address typing with a
// page, scrolling, the wheel and mouse selection, and the text helpers of the debugger windows.
#include "debugger/ui/formhelpers.h"
#include "debugger/ui/memview.h"
#include "faketarget.h"

#include "forms/form.h"
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

using debugui::MemView;

namespace {

// A host of 20 rows with its scroll bar, address edit and label, over a fake slot 0.
struct ViewRig {
    // Index 2 of the bytes is the space the view is built on. The values are ints, so that -1 can
    // stand for a byte that cannot be read.
    debugtest::FakeSpaces spaces;
    // Owns the four widgets below through their Qt parent, so none of them is deleted by hand.
    QWidget window;
    QLabel* host = new QLabel(QStringLiteral("host text"), &window);
    QScrollBar* bar = new QScrollBar(Qt::Vertical, &window);
    QLineEdit* edit = new QLineEdit(&window);
    QLabel* label = new QLabel(&window);
    MemView* view = nullptr;

    // A space of the given size and a view of the given columns. The view exists only from the
    // body on, since it needs the host at its final size and the spaces attached.
    explicit ViewRig(size_t spaceBytes = 0x10000, int columns = 16)
    {
        spaces.bytes[2].resize(spaceBytes);
        // A byte holds the low eight bits of its own address, so a painted value tells where it
        // was read.
        for (size_t i = 0; i < spaceBytes; ++i)
            spaces.bytes[2][i] = int(i & 0xFF);
        spaces.attach();
        // A column takes 24 pixels for the byte and 8 for its character, beside 88 for the address
        // and gaps. With 16 columns that is 88 + 512 + 16 = 616 wide; 20 rows of 15 make 300.
        host->setGeometry(0, 0, 88 + 32 * columns + 16, 20 * 15);
        view = new MemView(host, bar, edit, label, 2, 0);
        // The window is not shown here, so the layout is applied by hand to give the view the size
        // of its host before it is used.
        host->layout()->activate();
        view->setColumns(columns);
        view->setSlot(0);
    }
    // The body runs before the members are destroyed, so the slot is reset while the spaces and
    // the view still exist.
    ~ViewRig() { debugger::reset(); }

    debugtest::PaintRecord paint() { return debugtest::paintOf(view); }
    void press(int x, int y) { QTest::mousePress(view, Qt::LeftButton, {}, QPoint(x, y)); }
    // Built by hand so that the event says the left button is held, which makes it a drag. A move
    // has no button of its own, hence NoButton first. It is delivered before the call returns.
    void move(int x, int y)
    {
        QMouseEvent e(QEvent::MouseMove, QPointF(x, y), view->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                      Qt::LeftButton, {});
        QApplication::sendEvent(view, &e);
    }
    void release(int x, int y) { QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(x, y)); }
};

} // namespace

TEST(MemView, FillsItsHostAndShowsNothingWithoutASlot)
{
    ViewRig rig;
    // Building the view on the label empties its text and takes its frame away.
    EXPECT_TRUE(rig.host->text().isEmpty());
    EXPECT_EQ(rig.host->frameStyle(), 0);
    EXPECT_EQ(rig.view->height(), 300);
    // Slot -1 stands for no slot: the background is still filled white, but no text is painted
    // over it.
    rig.view->setSlot(-1);
    const auto log = rig.paint();
    EXPECT_TRUE(log.texts.empty());
    ASSERT_FALSE(log.fills.empty());
    EXPECT_EQ(log.fills.front().colour, QColor(Qt::white));
}

TEST(MemView, AddressTextWithAPageMovesTheFirstRow)
{
    ViewRig rig;
    // Setting the text is enough, no Return is needed. The part before the colon is the page. The
    // row starts at the very address typed, so 0x1234 leaves a column offset of 4 from the
    // multiple of 16.
    rig.edit->setText(QStringLiteral("8:1234"));
    EXPECT_EQ(rig.view->page, 8);
    EXPECT_EQ(rig.view->columnOffset, 4);
    EXPECT_EQ(rig.view->topAddress, 0x1234u);
    EXPECT_EQ(rig.paint().textAt(0, 0, 8), QStringLiteral("00001234"));
    // One step of the bar is one row of 16 bytes and the offset of 4 is kept: 0x1234 becomes
    // 0x1244. The view then writes the address back into the edit without a page.
    rig.bar->setValue(rig.bar->value() + 1);
    EXPECT_EQ(rig.view->topAddress, 0x1244u);
    EXPECT_EQ(rig.edit->text(), QStringLiteral("1244"));
    EXPECT_EQ(rig.view->page, 8) << "the view's own edit text keeps the page";
    EXPECT_EQ(rig.paint().textAt(0, 0, 8), QStringLiteral("00001244"));

    // A page that is no hex number counts as page 0, and the address behind the colon is still
    // used.
    rig.edit->setText(QStringLiteral("zz:20"));
    EXPECT_EQ(rig.view->page, 0);
    EXPECT_EQ(rig.view->topAddress, 0x20u);
}

TEST(MemView, ShortSpaceDrawsItsRowsAndNoMore)
{
    ViewRig rig(100);
    const auto log = rig.paint();
    // Seven rows fit into the 20 on show, so there is nothing to scroll.
    EXPECT_EQ(rig.bar->maximum(), 0);
    // 100 bytes in 16 columns: six full rows and one of four bytes.
    EXPECT_EQ(log.textAt(0, 6 * 15, 8), QStringLiteral("00000060"));
    EXPECT_TRUE(log.textAt(0, 7 * 15, 8).isEmpty());
    // The last byte is at 6 * 16 + 3 = 99, which is 0x63 and holds that value. The cell after it
    // stays empty.
    EXPECT_EQ(log.textAt(80 + 24 * 3, 6 * 15, 2), QStringLiteral("63"));
    EXPECT_TRUE(log.textAt(80 + 24 * 4, 6 * 15, 2).isEmpty());
    // The address band ends with the last row, at 105 pixels, and does not run down to the bottom
    // of the view.
    EXPECT_TRUE(log.filled(QRectF(0, 0, 66, 7 * 15), QColor(210, 252, 180)));
    EXPECT_EQ(rig.view->lastShown, 99u);
}

TEST(MemView, EmptySpaceDrawsNoRows)
{
    ViewRig rig(0);
    const auto log = rig.paint();
    EXPECT_TRUE(log.texts.empty());
    EXPECT_EQ(rig.bar->maximum(), 0);
}

TEST(MemView, BytesAndCharacters)
{
    // The hex text shows the byte as it is; the character is taken from the low seven bits. 0xC1
    // is therefore "C1" beside 0x41, an "A".
    struct Case {
        const char* name;
        int value;
        const char* hex;
        const char* ch;
    };
    const Case cases[] = {
        {"high bit dropped for the character", 0xC1, "C1", "A"},
        {"delete is a dot", 0x7F, "7F", "."},
        {"control is a dot", 0x0A, "0A", "."},
        {"plain letter", 0x61, "61", "a"},
        {"unreadable", -1, "--", "."},
    };
    ViewRig rig(64);
    // Overwrites the first five bytes of row 0 before the first paint.
    for (size_t i = 0; i < std::size(cases); ++i)
        rig.spaces.bytes[2][i] = cases[i].value;
    const auto log = rig.paint();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(log.textAt(80 + 24 * int(i), 0, 2), QLatin1String(cases[i].hex));
        // The characters start behind the 16 byte cells, at x 88 + 384 = 472, and are 8 pixels
        // apart.
        EXPECT_EQ(log.textAt(88 + 24 * 16 + 8 * int(i), 0, 1), QLatin1String(cases[i].ch));
    }
}

TEST(MemView, AddressBeyondTheSpaceClampsTheScrollBar)
{
    ViewRig rig(0x100);
    // 0xFFFF0 / 16 is row 0xFFFF, far beyond the 16 rows of this space.
    rig.edit->setText(QStringLiteral("FFFF0"));
    EXPECT_EQ(rig.bar->value(), 0xFFFF) << "the row asked for raises the maximum";
    rig.paint();
    EXPECT_EQ(rig.bar->maximum(), 0) << "a paint takes the maximum back to what the space has";
    // Taking the bar back to 0 does not move the view: it is still at the address asked for, where
    // there are no bytes to draw.
    EXPECT_TRUE(rig.paint().texts.empty());
    rig.view->scrollBy(-120);
    EXPECT_EQ(rig.bar->value(), 0);
}

TEST(MemView, WheelScrollsTenthsOfItsDeltaWithinTheRange)
{
    ViewRig rig(0x1000);
    rig.paint();
    const int maximum = rig.bar->maximum();
    // 0x1000 bytes are 256 rows of 16. With 20 on show the last first row is 236.
    ASSERT_EQ(maximum, 0x100 - 20);
    // The delta is the angle, given as the fourth argument. -240 scrolls 240 / 10 = 24 rows down,
    // to address 384.
    QWheelEvent down(QPointF(100, 20), rig.view->mapToGlobal(QPointF(100, 20)), {}, QPoint(0, -240),
                     Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(rig.view, &down);
    EXPECT_TRUE(down.isAccepted());
    EXPECT_EQ(rig.bar->value(), 24);
    EXPECT_EQ(rig.view->topAddress, 24u * 16);
    // A tenth of this is 10000 rows, so the bar stops at its maximum, and at 0 on the way back.
    rig.view->scrollBy(-100000);
    EXPECT_EQ(rig.bar->value(), maximum);
    rig.view->scrollBy(100000);
    EXPECT_EQ(rig.bar->value(), 0);

    int given = 0;
    // The hook gets the delta as it came, -240, not the tenth of it.
    rig.view->onWheel = [&](int d) { given = d; };
    QApplication::sendEvent(rig.view, &down);
    EXPECT_EQ(given, -240);
    EXPECT_EQ(rig.bar->value(), 0) << "a wheel hook takes the scrolling over";
}

TEST(MemView, MouseSelection)
{
    ViewRig rig(0x1000);
    // The rows now start at 0x100, so y 0 to 14 is row 0x100, y 15 to 29 is row 0x110, and so on.
    rig.view->topAddress = 0x100;
    rig.paint();
    // Press and release at column 3: a bare position, nothing highlighted.
    rig.press(72 + 24 * 3 + 5, 20);
    rig.release(72 + 24 * 3 + 5, 20);
    // The cell that takes a click starts at x 72, 8 pixels left of its digits. x 149 gives (149 -
    // 72) / 24 = column 3, and y 20 is the second row: 0x113.
    const uint32_t s = 0x100 + 16 + 3;
    EXPECT_TRUE(rig.view->selActive);
    EXPECT_EQ(rig.view->selStart, s);
    EXPECT_EQ(rig.view->selLength, 0u);
    auto log = rig.paint();
    // With a length of 0 the label names the one address, without a range.
    EXPECT_EQ(rig.label->text(), QStringLiteral("Selection: ") + debugui::hexText(s, 1));
    for (const auto& f : log.fills)
        EXPECT_NE(f.colour, QColor(0, 255, 255));

    // Dragging to column 7 selects the four bytes before the pointer.
    rig.press(72 + 24 * 3 + 5, 20);
    // The column under the pointer is the end and is not included: columns 3 to 6 are selected.
    // The label names the last byte that is, 0x116.
    rig.move(72 + 24 * 7 + 5, 20);
    rig.release(72 + 24 * 7 + 5, 20);
    EXPECT_EQ(rig.view->selLength, 4u);
    log = rig.paint();
    EXPECT_EQ(rig.label->text(),
              QStringLiteral("Selection: %1 - %2").arg(debugui::hexText(s, 1), debugui::hexText(s + 3, 1)));
    const QColor cyan(0, 255, 255);
    // A selected byte with another after it is filled 25 wide, over the gap up to the next cell.
    // The last one is 17 wide, just its two digits.
    EXPECT_TRUE(log.filled(QRectF(80 + 24 * 3, 15, 25, 15), cyan)) << "joined to the next byte";
    EXPECT_TRUE(log.filled(QRectF(80 + 24 * 6, 15, 17, 15), cyan)) << "the last byte ends the band";
    EXPECT_TRUE(log.filled(QRectF(88 + 24 * 16 + 8 * 3, 15, 9, 15), cyan));
    EXPECT_FALSE(log.filled(QRectF(80 + 24 * 7, 15, 17, 15), cyan));

    // Presses left of the bytes or beyond the row's end change nothing.
    for (int x : {71, 10, 72 + 24 * 17 + 1}) {
        SCOPED_TRACE(x);
        rig.press(x, 40);
        rig.release(x, 40);
        EXPECT_EQ(rig.view->selStart, s);
        EXPECT_EQ(rig.view->selLength, 4u);
    }

    // A drag backwards selects from the pointer to the anchor; the right button does nothing.
    rig.press(72 + 24 * 8, 5);
    rig.move(72 + 24 * 2, 5);
    rig.release(72 + 24 * 2, 5);
    EXPECT_EQ(rig.view->selStart, 0x102u);
    EXPECT_EQ(rig.view->selLength, 6u);
    // x 200 is column 5, so the start would become 0x105 if this button selected.
    QTest::mousePress(rig.view, Qt::RightButton, {}, QPoint(200, 5));
    EXPECT_EQ(rig.view->selStart, 0x102u);
}

TEST(MemView, SelectRangeScrollsToTheAlignedRow)
{
    ViewRig rig(0x1000);
    // Unlike a typed address, which starts the row itself, the range is shown from the multiple of
    // 16 below it: 0x235 gives row 0x230, bar value 0x23 and no column offset.
    rig.view->selectRange(0x235, 3, true);
    EXPECT_EQ(rig.view->topAddress, 0x230u);
    EXPECT_EQ(rig.view->columnOffset, 0);
    EXPECT_EQ(rig.bar->value(), 0x23);
    EXPECT_EQ(rig.edit->text(), QStringLiteral("230"));
    rig.paint();
    EXPECT_EQ(rig.label->text(), QStringLiteral("Selection: 235 - 237"));
}

TEST(MemView, ColumnsKeepTheFirstAddress)
{
    // The host is sized for 32 columns, the widest case below.
    ViewRig rig(0x10000, 32);
    rig.edit->setText(QStringLiteral("1F08"));
    // 0x1F08 is a multiple of 8 but not of 16 or 32. The bar takes the row rounded down (993, 496,
    // 248) and the column offset carries the rest, so no change of width moves the first address.
    for (int n : {8, 16, 32}) {
        SCOPED_TRACE(n);
        rig.view->setColumns(n);
        EXPECT_EQ(rig.view->topAddress, 0x1F08u);
        EXPECT_EQ(rig.bar->value(), int(0x1F08 / n));
        const auto log = rig.paint();
        // Addresses are painted in small letters while hexText gives capitals.
        EXPECT_EQ(log.textAt(0, 15, 8), debugui::hexText(0x1F08 + uint32_t(n), 8).toLower());
    }
}

TEST(DebugTextHelpers, ParseHexAndHexText)
{
    // Characters that are no hex digits are skipped and the rest joined: "12:G4" is 0x124. Of nine
    // digits the first is shifted out at the top.
    const std::pair<const char*, uint32_t> parse[] = {
        {"12:G4", 0x124}, {"", 0}, {"ffFF", 0xFFFF}, {"1 2 3", 0x123}, {"123456789", 0x23456789}};
    for (const auto& [text, value] : parse) {
        SCOPED_TRACE(text);
        EXPECT_EQ(debugui::parseHex(QLatin1String(text)), value);
    }
    EXPECT_EQ(debugui::hexText(0x1A, 4), QStringLiteral("001A"));
    EXPECT_EQ(debugui::hexText(0x1A, 1), QStringLiteral("1A"));
    EXPECT_EQ(debugui::hexText(0, 1), QStringLiteral("0"));
    // The width is a minimum: a longer number is not cut.
    EXPECT_EQ(debugui::hexText(0xDEADBEEF, 2), QStringLiteral("DEADBEEF"));
}

TEST(DebugTextHelpers, FixedFontAdvancesEightPixels)
{
    // The x positions in the painting tests are multiples of this advance.
    const QFont f = debugui::fixedFont(15);
    EXPECT_TRUE(QFontInfo(f).fixedPitch());
    EXPECT_EQ(QFontMetrics(f).horizontalAdvance(QLatin1Char('0')), 8);
    // Rows are drawn as one text each: 64 characters must end where 64 cells do.
    EXPECT_EQ(QFontMetrics(f).horizontalAdvance(QString(64, QLatin1Char('W'))), 512);
}

TEST(DebugTextHelpers, MaskedAndPagedHex)
{
    struct Case {
        const char* text;
        int page;
        uint32_t value, mask;
    };
    // A star puts a zero digit into both the value and the mask, so "12*4" gives 0x1204 with mask
    // 0xFFFFFF0F. Text without a digit or star has mask 0. The page is not read in this table.
    const Case masked[] = {
        {"", -1, 0, 0},
        {"***", -1, 0, 0xFFFFF000},
        {"12*4", -1, 0x1204, 0xFFFFFF0F},
        {"ab", -1, 0xAB, 0xFFFFFFFF},
        {"1 - 2", -1, 0x12, 0xFFFFFFFF},
    };
    for (const auto& c : masked) {
        SCOPED_TRACE(c.text);
        const auto m = debugui::parseMaskedHex(QLatin1String(c.text));
        EXPECT_EQ(m.value, c.value);
        EXPECT_EQ(m.mask, c.mask);
    }
    // A page that cannot be read, or no page, gives -1 here, where the address edit of the view
    // takes 0. Nothing behind the colon leaves the mask at 0.
    const Case paged[] = {
        {"1F:80*0", 0x1F, 0x8000, 0xFFFFFF0F},
        {"xx:10", -1, 0x10, 0xFFFFFFFF},
        {" 3 :*", 3, 0, 0xFFFFFFF0},
        {"2000", -1, 0x2000, 0xFFFFFFFF},
        {"5:", 5, 0, 0},
    };
    for (const auto& c : paged) {
        SCOPED_TRACE(c.text);
        const auto m = debugui::parsePagedMask(QLatin1String(c.text));
        EXPECT_EQ(m.page, c.page);
        EXPECT_EQ(m.value, c.value);
        EXPECT_EQ(m.mask, c.mask);
    }
}

TEST(DebugTextHelpers, AddressToken)
{
    // Takes the first word and strips its leading zeros, but leaves one digit of "0000". A token
    // with a page keeps its zeros on both sides of the colon.
    const std::pair<const char*, const char*> cases[] = {
        {"  0012 LDA", "12"},       {"0000", "0"}, {"01:0200", "01:0200"},
        {"01:0200 NOP", "01:0200"}, {"", ""},      {"00A0", "A0"},
        {"\t0FF0  X", "FF0"},
    };
    for (const auto& [text, token] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(debugui::addressToken(QLatin1String(text)), QLatin1String(token));
    }
}

TEST(DebugTextHelpers, ComboIndexIfExact)
{
    EXPECT_EQ(debugui::comboIndexIfExact(nullptr), -1);
    QComboBox box;
    box.setEditable(true);
    EXPECT_EQ(debugui::comboIndexIfExact(&box), -1);
    box.addItems({QStringLiteral("1000"), QStringLiteral("2000"), QStringLiteral("3000")});
    box.setCurrentIndex(2);
    EXPECT_EQ(debugui::comboIndexIfExact(&box), 2);
    // Typing into an editable box does not move its current index, which stays at 2. The index
    // counts only while the text is still that of the entry.
    box.setEditText(QStringLiteral("30001"));
    EXPECT_EQ(box.currentIndex(), 2);
    EXPECT_EQ(debugui::comboIndexIfExact(&box), -1);
}

TEST(DebugTextHelpers, ChooseFileUsesAPresetOnce)
{
    debugui::FileChooser chooser;
    chooser.presetPath = QStringLiteral("/tmp/set.dbg");
    EXPECT_EQ(chooser.choose(nullptr, true, QStringLiteral("*.dbg"), QStringLiteral("dbg")),
              QStringLiteral("/tmp/set.dbg"));
    // The preset is used up by the first call, so it cannot answer a later one.
    EXPECT_TRUE(chooser.presetPath.isEmpty());
    // The next call shows a dialog; cancelling it gives the empty text.
    bool shown = false;
    // The call below blocks in the event loop of the dialog. The timer must be set before it,
    // fires inside that loop and cancels the dialog; otherwise the test would not end.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) {
                shown = true;
                d->reject();
            }
    });
    EXPECT_TRUE(chooser.choose(nullptr, false, QStringLiteral("*.dbg"), QString()).isEmpty());
    EXPECT_TRUE(shown);
}

TEST(DebugTextHelpers, RegisterPanelsForEveryKindRow)
{
    struct Row {
        std::vector<int> kinds, panels;
    };
    // Each row lists kinds that share the same panels. The panels are compared in order, so {11,
    // 9} is not {9, 11}. Kinds without panels, -1 among them, give an empty list.
    const Row rows[] = {
        {{1, 28}, {2, 7}},   {{2}, {4, 7, 8}},
        {{3, 32, 42}, {3}},  {{4, 7, 8, 12, 13, 102}, {4}},
        {{5}, {11, 9}},      {{6, 15, 23, 31, 34, 35, 36, 39, 44, 47}, {16}},
        {{9, 19}, {11}},     {{10}, {3, 7}},
        {{11}, {3, 7, 0}},   {{14, 17, 21, 22, 24, 40, 100}, {2}},
        {{16, 101}, {5}},    {{18, 37, 38}, {5, 6}},
        {{20}, {12}},        {{25, 30, 43, 46}, {14}},
        {{26, 27, 33}, {1}}, {{29}, {13}},
        {{45}, {10}},        {{0, 41, 48, 99, 103, -1}, {}},
    };
    for (const Row& row : rows)
        for (int kind : row.kinds) {
            SCOPED_TRACE(kind);
            EXPECT_EQ(debugui::registerPanels(kind), row.panels);
        }
}

TEST(DebugTextHelpers, PopupComponentIsTheWidgetTheMenuWasOpenedOn)
{
    debugui::ensureResources();
    dfm::Form form(QStringLiteral("THEXVIEWERFORM"), nullptr, false);
    ASSERT_TRUE(form.window);
    // A menu the form does not have and one that was not opened on anything both give null.
    EXPECT_EQ(debugui::popupComponent(form, "NoSuchMenu"), nullptr);
    EXPECT_EQ(debugui::popupComponent(form, "PopupMenu1"), nullptr);
    QMenu* menu = form.findMenu(QStringLiteral("PopupMenu1"));
    ASSERT_NE(menu, nullptr);
    QWidget* data = qobject_cast<QWidget*>(form.find(QStringLiteral("Data")));
    // The widget is kept as a property of the menu, set here by hand instead of opening it.
    menu->setProperty("PopupComponent", QVariant::fromValue<QWidget*>(data));
    EXPECT_EQ(debugui::popupComponent(form, "PopupMenu1"), data);
    // A property of another type gives null instead of a wrong pointer.
    menu->setProperty("PopupComponent", QVariant(42));
    EXPECT_EQ(debugui::popupComponent(form, "PopupMenu1"), nullptr);
    delete form.window.data();
}
