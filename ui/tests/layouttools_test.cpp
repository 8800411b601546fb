// The design tools over the whole layout, each reached through its item of the real main
// window's menus on a small layout made here: the grid window, the title of an extra screen,
// unpacking blended lamps and the font check.
#include "machine/host/settingsstore.h"
#include "render/recimages.h"
#include "ui/fontcheckform.h"
#include "ui/screenwindow.h"
#include "ui/tests/layoutfixture.h"

#include "base/testsupport/scopedenv.h"

#include <QCheckBox>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A main window in design mode over a Background of 400 x 300 and these records.
struct ToolsWindow {
    // The order of these two members matters: they are destroyed in reverse, so the window goes
    // before the directory that holds its layout file.
    testsupport::TempDir dir;
    std::unique_ptr<layouttest::LayoutWindow> lw;

    explicit ToolsWindow(const std::vector<tamb::RecTags>& records = {})
    {
        tamb::Layout l;
        // The blank layout brings its Background as record 0, so the records given here stand from
        // index 1 on and count() is one more than their number.
        l.makeBlank(400, 300, 0x101010);
        for (const tamb::RecTags& t : records) {
            std::string why;
            // A record that can't be encoded fails the test with its reason and is left out, which
            // moves every later record down by one index.
            std::optional<tamb::LayoutRecord> r = tamb::encodeRecord(t, &why);
            EXPECT_TRUE(r.has_value()) << why;
            if (r)
                l.records.push_back(std::move(*r));
        }
        const std::string path = dir.file("layout.kpw");
        EXPECT_TRUE(layouttest::writeKpw(path, l));
        lw = std::make_unique<layouttest::LayoutWindow>(path);
        // The tests start from a known state: design mode on, nothing selected or hovered, and the
        // edited flag down, so that a raised flag afterwards comes from the tool under test.
        w().setEditMode(true);
        cab().refreshAfterRecordEdit(false);
        cab().selection.clear();
        cab().picked = false;
        w().layoutEdited = false;
    }
    MainWindow& w() { return lw->w(); }
    Cabinet& cab() { return lw->cab(); }
    std::size_t count() { return cab().layout.records.size(); }
    tamb::RecTags tags(std::size_t i)
    {
        // The index is tested before the decode, so one past the end only fails the expectation.
        // The caller then gets default tags and the test runs on.
        tamb::RecTags t;
        EXPECT_TRUE(i < count() && cab().layout.records[i].decode(t)) << i;
        return t;
    }
    // Triggers the item of the menu (a popup, or the main menu bar when null) with the handler.
    void trigger(const char* menu, const char* handler)
    {
        // Without a menu name the search starts at the form's root and covers the whole tree,
        // popups included. The same happens when no direct child of the root has the given name.
        const dfm::Node* from = w().mainForm->root.get();
        if (menu)
            for (const dfm::Node& n : w().mainForm->root->children)
                if (n.name == menu)
                    from = &n;
        // The popup is never opened here, so its signal is sent by hand. Whatever is connected to
        // it gets to run before the item is triggered, as it would for a user.
        if (QMenu* m = menu ? w().mainForm->findMenu(QLatin1String(menu)) : nullptr)
            Q_EMIT m->aboutToShow();
        // A depth-first walk with its own stack. The first item whose OnClick names the handler is
        // triggered and ends the walk, so two items sharing a handler within one menu can't both
        // fire.
        std::vector<const dfm::Node*> stack{from};
        while (!stack.empty()) {
            const dfm::Node* n = stack.back();
            stack.pop_back();
            if (const std::string* h = n->findProp("OnClick"); h && *h == handler) {
                // The assertion leaves only this helper, not the calling test, which goes on to
                // its own checks.
                auto* a = qobject_cast<QAction*>(w().mainForm->find(QString::fromStdString(n->name)));
                ASSERT_NE(a, nullptr) << n->name;
                a->trigger();
                return;
            }
            // Children are pushed last to first, so that the first one is popped next and the
            // items are met in the order the form lists them.
            for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
                stack.push_back(&*it);
        }
        ADD_FAILURE() << "no item " << handler;
    }
    std::vector<layouttest::Box>& boxes() { return lw->asked.boxes; }
};

template <class T> T* toolsChild(QWidget* window, const char* name)
{
    T* found = window ? window->findChild<T*>(QLatin1String(name)) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The text goes in as key presses, so the edit's own limits apply and its window sees each change
// as it would a user's. Typing "105" into an edit that holds two digits leaves "10". The old text
// is removed first, so the edit is empty for a moment.
void toolsType(QWidget* window, const char* edit, const QString& text)
{
    auto* e = toolsChild<QLineEdit>(window, edit);
    if (!e)
        return;
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, text);
}

std::string toolsSetting(const char* name)
{
    std::string v;
    return vorn::settingsGet(name, v) ? v : std::string("<none>");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The grid window

TEST(DesignGridTitle, TheGridWindowSetsSpacingsAndKeepsThemOnZero)
{
    // The grid the window stores would show in every later window of the shared test settings.
    struct ForgetTheGrid {
        // Being a destructor, this also runs when an assertion ends the test early. The object is
        // declared ahead of the window and so outlives it: the keys are removed after the window
        // is gone.
        ~ForgetTheGrid()
        {
            auto s = vorn::openSettings();
            for (const char* key : {"XGrid", "YGrid", "ShowGrid", "SnapToGrid"})
                s->remove(QLatin1String(key));
            s->sync();
        }
    } forget;
    ToolsWindow tw;
    Cabinet& c = tw.cab();
    c.writesSettings = true;
    // The two spacings differ, and so do the two flags, so a window that swapped X with Y or one
    // box with the other would fail the checks below.
    c.gridX = 7;
    c.gridY = 9;
    c.showGrid = false;
    c.snapToGrid = true;
    tw.trigger(nullptr, "SnapToGridClick");
    // A QPointer turns null once its widget is destroyed, which is how the check after closing can
    // tell a deleted window from a hidden one.
    QPointer<QWidget> win = tw.w().snapWindow;
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Snap To Grid"));
    EXPECT_TRUE(win->isVisible());
    EXPECT_EQ(win->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(toolsChild<QLineEdit>(win, "X")->text(), QStringLiteral("7"));
    EXPECT_EQ(toolsChild<QLineEdit>(win, "Y")->text(), QStringLiteral("9"));
    EXPECT_FALSE(toolsChild<QCheckBox>(win, "ShowGrid1")->isChecked());
    EXPECT_TRUE(toolsChild<QCheckBox>(win, "SnapToGrid1")->isChecked());

    // One change made in the window and the grid expected after it. The steps share one window and
    // run in order, so each starts from what the one before it left.
    struct Step {
        const char* name;
        std::function<void()> act;
        int gridX, gridY;
        bool show, snap;
    };
    const Step steps[] = {
        {"X = 0 keeps the spacings, the boxes count",
         [&] {
             // Two changes in one step: the 0 must leave the spacing at 7, while the click must
             // still take ShowGrid from false to true. A zero therefore doesn't block the boxes.
             toolsType(win, "X", QStringLiteral("0"));
             toolsChild<QCheckBox>(win, "ShowGrid1")->click();
         },
         7, 9, true, true},
        {"unparsable X counts as 0", [&] { toolsType(win, "X", QStringLiteral("a")); }, 7, 9, true, true},
        {"10 and 20, two digits at most",
         [&] {
             // The third digit is refused, so "105" ends as 10. Both spacings are valid now, so 7
             // and 9 give way to 10 and 20.
             toolsType(win, "X", QStringLiteral("105"));
             toolsType(win, "Y", QStringLiteral("20"));
         },
         10, 20, true, true},
        {"snap off", [&] { toolsChild<QCheckBox>(win, "SnapToGrid1")->click(); }, 10, 20, true, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(c.gridX, s.gridX);
        EXPECT_EQ(c.gridY, s.gridY);
        EXPECT_EQ(c.showGrid, s.show);
        EXPECT_EQ(c.snapToGrid, s.snap);
        // Each step is checked twice, in the cabinet and in the stored settings, so a value kept
        // only in memory would fail here.
        EXPECT_EQ(toolsSetting("XGrid"), std::to_string(s.gridX));
        EXPECT_EQ(toolsSetting("YGrid"), std::to_string(s.gridY));
        EXPECT_EQ(toolsSetting("ShowGrid"), s.show ? "true" : "false");
        EXPECT_EQ(toolsSetting("SnapToGrid"), s.snap ? "true" : "false");
    }
    EXPECT_FALSE(tw.w().layoutEdited) << "the grid is no part of the layout";
    win->close();
    // A deferred delete waits for an event loop, and none runs here. Sending those events by hand
    // makes the deletion happen before the pointer is looked at.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(win.isNull()) << "deleted when closed";
    // A new window each time, showing the grid as it now is.
    tw.trigger(nullptr, "SnapToGridClick");
    ASSERT_NE(tw.w().snapWindow, nullptr);
    // 10 is what the third step left, not the 7 the first window opened with.
    EXPECT_EQ(toolsChild<QLineEdit>(tw.w().snapWindow, "X")->text(), QStringLiteral("10"));
    tw.w().snapWindow->close();
}

// ---------------------------------------------------------------------------------------------
// The screen title

namespace {

// A window with extra screens 1 and 2 (titled "One" and "Two") and their windows open.
struct TitledScreens : ToolsWindow {
    TitledScreens()
    {
        // The base constructor has already opened the window, so these records are added straight
        // to its layout, as records 1 and 2, and the screen windows have to be rebuilt to match.
        for (int n = 1; n <= 2; ++n) {
            tamb::ScreenHeader h;
            h.number = n;
            h.width = 320;
            h.height = 240;
            h.title = n == 1 ? u"One" : u"Two";
            cab().layout.records.push_back(tamb::LayoutRecord::fromScreenHeader(h));
        }
        w().rebuildScreenWindows();
        // Cleared again after the rebuild, so the tests see only edits made through the dialog.
        w().layoutEdited = false;
    }
    QString title(const Cabinet& c, int number)
    {
        const int index = w().findScreenRecord(number);
        tamb::ScreenHeader h;
        if (index < 0 || std::size_t(index) >= c.layout.records.size() ||
            !c.layout.records[std::size_t(index)].toScreenHeader(h))
            return QStringLiteral("<none>");
        return QString::fromStdU16String(h.title);
    }
    // The dialog's item from the cabinet of screen s (0 the main one), the dialog answered by
    // typing text (null: left as shown) and Apply; whether a dialog came up.
    bool edit(int s, const QString* text, QString* shown = nullptr)
    {
        bool asked = false;
        // Queued before the item is triggered, because a dialog that waits for its answer keeps
        // the trigger from returning, and only a timer already set can then reach it.
        QTimer::singleShot(0, [&] {
            QWidget* d = w().screenTitleDialog;
            // With no dialog up there is nothing to answer, and asked stays false.
            if (!d)
                return;
            asked = true;
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Screen Title"));
            EXPECT_EQ(toolsChild<QLabel>(d, "DIPNumber")->text(), QStringLiteral("Title"));
            EXPECT_EQ(toolsChild<QLineEdit>(d, "Label")->maxLength(), 100);
            // Read before any typing, so the caller gets the title the dialog opened with.
            if (shown)
                *shown = toolsChild<QLineEdit>(d, "Label")->text();
            if (text)
                toolsType(d, "Label", *text);
            toolsChild<QAbstractButton>(d, "Apply")->click();
        });
        // Screen windows are kept from index 0, so screen 1 is screens[0]; 0 stands for the main
        // cabinet.
        Cabinet* on = s == 0 ? w().mainCabinet : w().screens[std::size_t(s - 1)].cabinet;
        w().withCabinet(on, [&] { trigger("NewMenu", "EditScreenTitleClick"); });
        // When no dialog came up the timer is still pending. It must fire here, while the locals
        // it captured by reference still exist, and not after the return.
        QCoreApplication::processEvents();
        return asked;
    }
};

} // namespace

// The first pass retypes the title unchanged, the second renames screen 1, and the last asks from
// the main screen. Only the second may mark the layout as edited.
TEST(DesignGridTitle, TheScreenTitleReachesEveryOpenScreenWindow)
{
    TitledScreens ts;
    ASSERT_EQ(ts.w().screens.size(), 2u);
    const QString unchanged = QStringLiteral("One");
    QString shown;
    EXPECT_TRUE(ts.edit(1, &unchanged, &shown));
    EXPECT_EQ(shown, QStringLiteral("One"));
    EXPECT_FALSE(ts.w().layoutEdited) << "the same title is no edit";

    const QString renamed = QStringLiteral("Top Box");
    EXPECT_TRUE(ts.edit(1, &renamed));
    EXPECT_TRUE(ts.w().layoutEdited);
    EXPECT_EQ(ts.title(*ts.w().mainCabinet, 1), renamed);
    // Each screen window's cabinet has records of its own to look at, so the new title is checked
    // in every one of them, along with screen 2's title, which must not change.
    for (const MainWindow::ScreenWin& s : ts.w().screens) {
        EXPECT_EQ(ts.title(*s.cabinet, 1), renamed);
        EXPECT_EQ(ts.title(*s.cabinet, 2), QStringLiteral("Two"));
    }
    EXPECT_EQ(ts.title(*ts.w().mainCabinet, 2), QStringLiteral("Two"));

    // Screen 0 has no title: no dialog, nothing changes.
    ts.w().layoutEdited = false;
    // The flag was raised by the rename and has just been lowered, so the check after the call
    // speaks for this call alone.
    const std::size_t records = ts.count();
    EXPECT_FALSE(ts.edit(0, &renamed));
    EXPECT_FALSE(ts.w().layoutEdited);
    EXPECT_EQ(ts.count(), records);
    EXPECT_EQ(ts.title(*ts.w().mainCabinet, 1), renamed);
}

// ---------------------------------------------------------------------------------------------
// Unpacking blended lamps

namespace {

constexpr int kLampX = 50, kLampY = 40, kLampW = 20, kLampH = 20;

// Declared ahead of its definition because toolsMaskedOut builds on it.
tamb::RecTags toolsBlended(const std::vector<int>& lamps, const std::vector<QRect>& masks);

// A lamp's picture in one colour, its bottom-left pixel black (the colour a transparent lamp
// keys out).
QImage toolsPicture(QRgb colour)
{
    QImage i(kLampW, kLampH, QImage::Format_ARGB32);
    i.fill(colour);
    i.setPixel(0, kLampH - 1, 0xFF000000u);
    return i;
}

// A black mask of the lamp's size, white in the rectangle.
QImage toolsMask(const QRect& lit)
{
    QImage m(kLampW, kLampH, QImage::Format_ARGB32);
    m.fill(0xFF000000u);
    // QRect's bottom and right are the last row and column inside it, hence the inclusive bounds.
    // QRect(2, 2, 5, 4) lights x 2 to 6 and y 2 to 5, which is 20 pixels.
    for (int y = lit.top(); y <= lit.bottom(); ++y)
        for (int x = lit.left(); x <= lit.right(); ++x)
            m.setPixel(x, y, 0xFFFFFFFFu);
    return m;
}

// Lamps 10 and 11: lamp 10's mask lights only where its picture is transparent.
tamb::RecTags toolsMaskedOut()
{
    // Lamp 10's mask is white for x 0 to 9 and its picture is made transparent over just those
    // columns, so no pixel is both lit and opaque. Lamp 11 keeps a 3 x 3 patch at (14, 4) and is
    // the only one left to unpack.
    tamb::RecTags t = toolsBlended({10, 11}, {QRect(0, 0, 10, kLampH), QRect(14, 4, 3, 3)});
    QImage picture = toolsPicture(0xFFFF0000u);
    for (int y = 0; y < kLampH; ++y)
        for (int x = 0; x < 10; ++x)
            picture.setPixel(x, y, 0x00000000u);
    // Tag 2 is the first lamp's picture, so this replaces the plain red one that toolsBlended put
    // there.
    tamb::setImage(t, 2, picture, true);
    return t;
}

// A blended lamp with the lamp numbers, an OnImage per lamp (red, green, blue, ...) and the masks
// given (a null rectangle: no mask for that lamp).
tamb::RecTags toolsBlended(const std::vector<int>& lamps, const std::vector<QRect>& masks)
{
    // The list must not be empty, since its first lamp also becomes the component's number, and it
    // may hold at most the 12 lamps there are slots for.
    tamb::RecTags t = tamb::RecTags::make(4, kLampX, kLampY, kLampW, kLampH, lamps.front());
    // Slots beyond the lamps given keep -2. The lamps {10, 11} make 10, 11 and then ten times -2.
    std::vector<int> slots(12, -2);
    for (std::size_t i = 0; i < lamps.size(); ++i)
        slots[i] = lamps[i];
    t.setLampSlots(slots);
    tamb::setTagByte(t.typeTags, 7, 1);
    // Tag 23 is what makes this a blended lamp. A test that wants a lamp the tool must pass over
    // sets it back to 0.
    tamb::setTagByte(t.typeTags, 23, 1);
    static const QRgb kColours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    // Lamp i has its picture in tag i + 2 and its mask in tag i + 17, so the third lamp uses 4 and
    // 19. The colours repeat after three lamps.
    for (std::size_t i = 0; i < lamps.size(); ++i)
        tamb::setImage(t, int(i) + 2, toolsPicture(kColours[i % 3]), true);
    for (std::size_t i = 0; i < masks.size(); ++i)
        if (!masks[i].isNull())
            tamb::setImage(t, int(i) + 17, toolsMask(masks[i]), true);
    // Lock, inhibit, button, coin and effect, for the first new lamp.
    for (int tag : {41, 74, 24, 73, 72}) {
        // These tags aren't all of one width, so the width known for the tag picks the setter.
        if (tamb::scalarTagWidth(4, tag, true) == 1)
            tamb::setTagByte(t.base, tag, 1);
        else
            tamb::setTagInt(t.base, tag, 1);
    }
    return t;
}

QRect toolsRect(const tamb::RecTags& t)
{
    // The height is tag 3 and the width tag 4, so the two are read in swapped order to fit QRect.
    // A missing tag reads as -1 and can't pass for a real size.
    return QRect(tamb::tagInt(t.base, 1, -1), tamb::tagInt(t.base, 2, -1), tamb::tagInt(t.base, 4, -1),
                 tamb::tagInt(t.base, 3, -1));
}

} // namespace

TEST(UnpackBlendedLamps, EachLampBecomesALampOfItsOwn)
{
    struct Made {
        // What one new lamp must look like, in layout coordinates: the source's position plus the
        // corner of the lamp's mask.
        int lamp;
        QRect rect;
        QRgb colour; // of the picture's first pixel
        // Whether the lock, inhibit, button, coin and effect tags came along. They follow the
        // source's first lamp: when that lamp yields nothing, as in the last case, no new lamp
        // gets them.
        bool keptTags;
    };
    struct Case {
        const char* name;
        tamb::RecTags source;
        int unpacked;
        std::vector<Made> made;
    };
    const QRect full(0, 0, kLampW, kLampH);
    // The first case has a single lamp with nothing to cut away, so it must not be touched. In the
    // second, lamp 11's mask at (10, 3) of size 6 x 6 on a source at (50, 40) must give the
    // rectangle (60, 43, 6, 6).
    const Case cases[] = {
        {"one lamp lit everywhere stays", toolsBlended({10}, {full}), 0, {}},
        {"three masked lamps",
         toolsBlended({10, 11, 12}, {QRect(2, 2, 5, 4), QRect(10, 3, 6, 6), QRect(1, 12, 8, 5)}),
         1,
         {{10, QRect(kLampX + 2, kLampY + 2, 5, 4), 0xFFFF0000u, true},
          {11, QRect(kLampX + 10, kLampY + 3, 6, 6), 0xFF00FF00u, false},
          {12, QRect(kLampX + 1, kLampY + 12, 8, 5), 0xFF0000FFu, false}}},
        {"three lamps without masks, lamp 1 kept",
         toolsBlended({10, 11, 12}, {}),
         1,
         {{10, QRect(kLampX, kLampY, kLampW, kLampH), 0xFFFF0000u, true},
          {11, QRect(kLampX, kLampY, kLampW, kLampH), 0xFF00FF00u, false},
          {12, QRect(kLampX, kLampY, kLampW, kLampH), 0xFF0000FFu, false}}},
        {"a mask black under the picture yields nothing",
         toolsMaskedOut(),
         1,
         {{11, QRect(kLampX + 14, kLampY + 4, 3, 3), 0xFF00FF00u, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two components the tool must leave alone although they are selected: a lamp with several
        // lamp numbers but the blend flag off, and a button.
        tamb::RecTags notBlended = toolsBlended({20, 21}, {});
        tamb::setTagByte(notBlended.typeTags, 23, 0);
        const tamb::RecTags button = tamb::RecTags::make(5, 200, 100, 40, 30, 3);
        // The records are now the Background at 0, the source at 1, the unblended lamp at 2 and
        // the button at 3.
        ToolsWindow tw({c.source, notBlended, button});
        // A copy, since the tool changes the layout's own records and the checks need them as they
        // were.
        const std::vector<tamb::LayoutRecord> before = tw.cab().layout.records;
        tw.cab().setSelection({1, 2, 3});
        tw.trigger("GroupMenu", "UnpackBlendedLamp1Click");
        ASSERT_EQ(tw.boxes().size(), 1u);
        EXPECT_EQ(tw.boxes()[0].title, QStringLiteral("Unpack Blended Lamps"));
        EXPECT_EQ(tw.boxes()[0].text, QStringLiteral("%1 Lamp(s) Unpacked").arg(c.unpacked));
        EXPECT_EQ(tw.boxes()[0].icon, int(QMessageBox::Information));
        EXPECT_TRUE(tw.cab().selection.empty());
        EXPECT_EQ(tw.w().layoutEdited, c.unpacked > 0);
        if (c.unpacked == 0) {
            ASSERT_EQ(tw.count(), before.size());
            for (std::size_t i = 0; i < before.size(); ++i)
                EXPECT_EQ(tw.cab().layout.records[i].type, before[i].type) << i;
            tamb::RecTags was;
            ASSERT_TRUE(before[1].decode(was));
            EXPECT_EQ(tw.tags(1), was) << "left exactly as it was";
            continue;
        }
        // The source goes; the others stay in order and the new lamps follow them.
        ASSERT_EQ(tw.count(), 3 + c.made.size());
        // With record 1 gone the unblended lamp moves from 2 to 1 and the button from 3 to 2, so
        // the first new lamp stands at 3.
        tamb::RecTags untouched;
        ASSERT_TRUE(before[2].decode(untouched));
        EXPECT_EQ(tw.tags(1), untouched) << "LampBlend off";
        EXPECT_EQ(tw.tags(2).type, 5);
        for (std::size_t k = 0; k < c.made.size(); ++k) {
            SCOPED_TRACE(k);
            const Made& m = c.made[k];
            const tamb::RecTags t = tw.tags(3 + k);
            EXPECT_EQ(t.type, 4);
            EXPECT_EQ(toolsRect(t), m.rect);
            // The new lamp's number sits in the first slot, and the list still has all 12 slots.
            EXPECT_EQ(t.lampSlots(12)[0], m.lamp);
            EXPECT_EQ(t.lampNumbers().size(), 12u);
            EXPECT_EQ(tamb::tagInt(t.base, 28, -1), 1);
            EXPECT_EQ(tamb::tagInt(t.base, 5, -1), m.lamp);
            EXPECT_EQ(tamb::tagInt(t.typeTags, 23, 0), 1) << "still a blended lamp";
            EXPECT_EQ(tamb::tagInt(t.typeTags, 7, 0), 1);
            EXPECT_EQ(tamb::tagInt(t.typeTags, 9, 0), 1) << "transparent";
            const QImage picture = tamb::image(t, 2);
            ASSERT_FALSE(picture.isNull());
            // The picture is cut down to the lit rectangle and not merely moved there.
            EXPECT_EQ(picture.size(), m.rect.size());
            // The top middle is clear of the black bottom-left pixel that toolsPicture sets.
            // Setting the alpha bits on the value read leaves only the colour to compare.
            EXPECT_EQ(picture.pixel(picture.width() / 2, 0) | 0xFF000000u, m.colour);
            for (int tag : {41, 74, 24, 73, 72})
                EXPECT_EQ(tamb::findTag(t.base, tag) != nullptr, m.keptTags) << tag;
            const QImage mask = tamb::image(t, 17);
            // A lamp of the full 20 x 20 can only come from the case without masks here, so its
            // size tells whether a mask is due.
            EXPECT_EQ(mask.isNull(), m.rect.size() == QSize(kLampW, kLampH)) << "masked lamps keep their cut";
            if (!mask.isNull()) {
                EXPECT_EQ(mask.size(), m.rect.size());
                // The mask is cropped along with the picture, so its first pixel is the corner of
                // the lit area and must be white, whatever its alpha.
                EXPECT_EQ(mask.pixel(0, 0) & 0xFFFFFFu, 0xFFFFFFu);
            }
        }
        // The index and renderers follow: each new lamp is found where it stands.
        for (std::size_t k = 0; k < c.made.size(); ++k) {
            // Looked up through the cabinet's index and not the record, so an index left over from
            // before the records moved would fail.
            QRect r;
            EXPECT_TRUE(MainWindow::indexedRect(tw.cab(), int(3 + k), r));
            EXPECT_EQ(r, c.made[k].rect);
        }
    }
}

TEST(UnpackBlendedLamps, TheHoveredLampAndEveryComponent)
{
    // The two lamps of a shrink to 4 x 4 patches, while the three of b, which have no masks, keep
    // the full size. The results can so be traced to their source.
    const tamb::RecTags a = toolsBlended({10, 11}, {QRect(0, 0, 4, 4), QRect(8, 8, 4, 4)});
    const tamb::RecTags b = toolsBlended({30, 31, 32}, {});
    const tamb::RecTags button = tamb::RecTags::make(5, 200, 100, 40, 30, 3);

    // Nothing selected: the hovered lamp alone, from the properties popup.
    {
        ToolsWindow tw({a, button, b});
        // Record 3 is b: the Background is 0, a is 1 and the button is 2.
        tw.cab().highlightItem(9, 3);
        tw.trigger("PropertiesMenu", "UnpackBlendedLamp1Click");
        ASSERT_EQ(tw.boxes().size(), 1u);
        EXPECT_EQ(tw.boxes()[0].text, QStringLiteral("1 Lamp(s) Unpacked"));
        // The Background, a and the button stay, and b gives way to lamps 30, 31 and 32.
        ASSERT_EQ(tw.count(), 3u + 3u);
        EXPECT_EQ(tw.tags(1), a) << "not hovered, not touched";
        EXPECT_FALSE(tw.cab().picked) << "the hover is cleared";
    }
    // Nothing selected or hovered: nothing, and the box says so.
    {
        ToolsWindow tw({a});
        // The constructor left the selection empty and the hover off, so the tool has no lamp to
        // work on.
        tw.trigger("GroupMenu", "UnpackBlendedLamp1Click");
        ASSERT_EQ(tw.boxes().size(), 1u);
        EXPECT_EQ(tw.boxes()[0].text, QStringLiteral("0 Lamp(s) Unpacked"));
        EXPECT_EQ(tw.count(), 2u);
        EXPECT_FALSE(tw.w().layoutEdited);
    }
    // Every component: both lamps go, the new lamps come after the button; a record that does
    // not decode stays as it is.
    {
        ToolsWindow tw({a, button, b});
        // Built from raw bytes and pushed straight into the layout, because the records given to
        // the constructor must be encodable from tags.
        tamb::LayoutRecord broken;
        broken.type = 4;
        broken.props = tamb::Bytes{61, 0, 0, 0, 0, 1, 0xFF};
        tw.cab().layout.records.push_back(broken);
        // Only the button is selected, yet both lamps must be unpacked: this item works on the
        // whole layout and not on the selection.
        tw.cab().setSelection({2});
        tw.trigger(nullptr, "UnpackBlendedLamps3Click");
        ASSERT_EQ(tw.boxes().size(), 1u);
        EXPECT_EQ(tw.boxes()[0].text, QStringLiteral("2 Lamp(s) Unpacked"));
        // Five records lose the two lamps, which leaves the Background, the button and the
        // undecodable record. Two lamps from a and three from b follow at 3 to 7, in the order of
        // their sources and then of their slots.
        ASSERT_EQ(tw.count(), 3u + 2u + 3u);
        EXPECT_EQ(tw.tags(1).type, 5) << "the button moved up to where the first lamp was";
        EXPECT_EQ(tw.cab().layout.records[2].props.size(), broken.props.size());
        const std::vector<int> lamps = {10, 11, 30, 31, 32};
        for (std::size_t k = 0; k < lamps.size(); ++k)
            EXPECT_EQ(tw.tags(3 + k).lampSlots(12)[0], lamps[k]) << k;
        EXPECT_EQ(toolsRect(tw.tags(3)), QRect(kLampX, kLampY, 4, 4));
        EXPECT_EQ(toolsRect(tw.tags(4)), QRect(kLampX + 8, kLampY + 8, 4, 4));
        EXPECT_EQ(tw.cab().selection, std::vector<int>{2}) << "the selection is left to selection mode";
        EXPECT_TRUE(tw.w().layoutEdited);
    }
}

// ---------------------------------------------------------------------------------------------
// The font check

namespace {

tamb::Bytes toolsFontValue(const QString& name)
{
    // The length in front counts the encoded bytes, which may be more than the characters. The
    // name "Abc" gives 3, 0, 0, 0, its three bytes and the ten that follow, 17 in all.
    const QByteArray local = name.toLocal8Bit();
    tamb::Bytes v;
    tamb::appendLe32(v, std::uint32_t(local.size()));
    v.insert(v.end(), local.begin(), local.end());
    // Size, style and colour after the name.
    v.insert(v.end(), {10, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    return v;
}

// A component with a caption font (and a caption when captioned) and, for a lamp, lamp text
// font 1 with its text.
tamb::RecTags toolsFonted(int type, int number, const QString& captionFont, bool captioned,
                          const QString& lampFont = {}, int screen = 0)
{
    // The number also sets the place: steps of 30 with a width of 25 keep components with
    // different numbers apart, such as x = 40 for number 1 and 70 for number 2.
    tamb::RecTags t = tamb::RecTags::make(type, 10 + number * 30, 10, 25, 25, number);
    tamb::setTagInt(t.base, 61, screen);
    if (!captionFont.isEmpty())
        tamb::setTag(t.base, 39, toolsFontValue(captionFont));
    // Independent of the font, so a component can have a caption font that no caption uses.
    if (captioned)
        t.updateCaption(QStringLiteral("Go"));
    if (!lampFont.isEmpty()) {
        // The lamp font always comes with a text that uses it. The 3 in front of that text counts
        // UTF-16 units and not its six bytes.
        tamb::setTag(t.typeTags, 25, toolsFontValue(lampFont));
        // Lamp text 1, UTF-16: "Win".
        tamb::setTag(t.typeTags, 38, tamb::Bytes{3, 0, 0, 0, 'W', 0, 'i', 0, 'n', 0});
    }
    return t;
}

struct FontWindow : ToolsWindow {
    std::vector<std::pair<int, std::string>> logged;
    explicit FontWindow(const std::vector<tamb::RecTags>& records) : ToolsWindow(records)
    {
        // The log is redirected into this object. The handler holds its address, so a FontWindow
        // must stay where it was built.
        w().neighbours.dataWindowLog = [this](int category, const std::string& text) {
            logged.emplace_back(category, text);
        };
    }
    FontCheckForm& check() { return *w().fontCheck; }
    QStringList lines()
    {
        auto* list = qobject_cast<QPlainTextEdit*>(check().form()->find(QStringLiteral("FontList")));
        // Empty parts are dropped, so a line break at the end adds no line and an empty list gives
        // none.
        return list ? list->toPlainText().split(u'\n', Qt::SkipEmptyParts) : QStringList{};
    }
    bool shown() { return check().window() && check().window()->isVisible(); }
};

QString toolsInstalledFont()
{
    const QStringList families = QFontDatabase::families();
    EXPECT_FALSE(families.isEmpty()) << "the check needs one installed font";
    // value(0) gives an empty name when there are no families, which the caller can test for,
    // where indexing would go out of range.
    return families.value(0);
}

} // namespace

TEST(FontCheck, InstalledMissingAndUncountedFonts)
{
    const QString installed = toolsInstalledFont();
    ASSERT_FALSE(installed.isEmpty());
    const QString missing = QStringLiteral("Zendry No Such Face");
    struct Case {
        const char* name;
        std::vector<tamb::RecTags> records;
        bool shownSilently;
        QStringList lines;
        // Two different numbers: reports counts the log lines of the menu's check, and count is
        // what missingCount() returns. A missing caption font without a caption is reported once
        // but counts 0, so it doesn't open the window by itself.
        int reports, count;
    };
    // The second case gives one missing font to three components: a single line in the list, but
    // three reports and a count of 3. In the last case the missing font belongs to screen 1, and
    // the check from the main screen doesn't even list it.
    const Case cases[] = {
        {"every font installed",
         {toolsFonted(4, 1, installed, true, installed), toolsFonted(5, 2, installed, true)},
         false,
         {installed + QStringLiteral(" - OK")},
         0,
         0},
        {"one missing font on three components",
         {toolsFonted(5, 1, missing, true), toolsFonted(5, 2, missing, true),
          toolsFonted(4, 3, {}, false, missing), toolsFonted(5, 4, installed, true)},
         true,
         {missing + QStringLiteral(" - Missing"), installed + QStringLiteral(" - OK")},
         3,
         3},
        {"a caption font without a caption",
         {toolsFonted(5, 1, missing, false)},
         false,
         {missing + QStringLiteral(" - Missing")},
         1,
         0},
        {"another screen's components are not checked",
         {toolsFonted(5, 1, missing, true, {}, 1), toolsFonted(5, 2, installed, true)},
         false,
         {installed + QStringLiteral(" - OK")},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontWindow fw(c.records);
        ASSERT_TRUE(fw.check().built());
        EXPECT_EQ(fw.check().window()->windowTitle(), QStringLiteral("Layout Font Check"));
        EXPECT_TRUE(fw.check().window()->windowFlags() & Qt::WindowStaysOnTopHint);
        // The step after a game loads: silent, open only for a missing font in use.
        fw.check().refresh(false);
        EXPECT_EQ(fw.shown(), c.shownSilently);
        EXPECT_TRUE(fw.logged.empty());
        EXPECT_EQ(fw.check().missingCount(), c.count);
        EXPECT_EQ(fw.lines(), c.lines);
        // The menu's check: reported, always shown.
        fw.trigger(nullptr, "CheckFonts1Click");
        EXPECT_TRUE(fw.shown());
        EXPECT_EQ(fw.lines(), c.lines) << "a fresh list, one line per font";
        // The same count as after the silent check, so a second check starts from zero and doesn't
        // add to the first.
        EXPECT_EQ(fw.check().missingCount(), c.count);
        // The log was still empty after the silent check, so all of these lines come from the
        // menu's check.
        ASSERT_EQ(int(fw.logged.size()), c.reports);
        for (const auto& [category, text] : fw.logged) {
            EXPECT_EQ(category, 176);
            EXPECT_TRUE(text.starts_with("Component Number ")) << text;
            EXPECT_TRUE(text.ends_with(" Font \"Zendry No Such Face\" Missing")) << text;
        }
        // OK only hides the window. The form stays built and can be shown again.
        toolsChild<QAbstractButton>(fw.check().window(), "okButton")->click();
        EXPECT_FALSE(fw.shown());
        EXPECT_TRUE(fw.check().built()) << "kept when closed";
    }
}

TEST(FontCheck, ReportLinesNameTheComponentAndItsType)
{
    const QString missing = QStringLiteral("Zendry No Such Face");
    FontWindow fw({toolsFonted(5, 7, missing, true), toolsFonted(4, 9, {}, false, missing)});
    // A record that does not decode is passed over.
    tamb::LayoutRecord broken;
    broken.type = 5;
    broken.props = tamb::Bytes{61, 0, 0, 0, 0, 39, 0xFF, 0xFF};
    // Put right after the Background and ahead of both components, so the check has to get past it
    // to reach any font at all.
    fw.cab().layout.records.insert(fw.cab().layout.records.begin() + 1, broken);
    fw.trigger(nullptr, "CheckFonts1Click");
    ASSERT_EQ(fw.logged.size(), 2u);
    EXPECT_EQ(fw.logged[0].second, "Component Number 7 Type " + std::string(tamb::componentTypeName(5)) +
                                       " Font \"Zendry No Such Face\" Missing");
    EXPECT_EQ(fw.logged[1].second, "Component Number 9 Type " + std::string(tamb::componentTypeName(4)) +
                                       " Font \"Zendry No Such Face\" Missing");
    // The missing line is red, the OK lines are not.
    auto* list = qobject_cast<QPlainTextEdit*>(fw.check().form()->find(QStringLiteral("FontList")));
    ASSERT_NE(list, nullptr);
    // Both components lack the same font, so they share one line, and it is the first.
    const QTextBlock first = list->document()->firstBlock();
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(first.begin().fragment().charFormat().foreground().color(), QColor(Qt::red));

    // An OK line is drawn in its own font while Show Font is checked, else in the list's.
    const QString installed = toolsInstalledFont();
    FontWindow shown({toolsFonted(5, 1, installed, true)});
    auto fontOfFirstLine = [](FontWindow& f) {
        auto* l = qobject_cast<QPlainTextEdit*>(f.check().form()->find(QStringLiteral("FontList")));
        return l ? l->document()->firstBlock().begin().fragment().charFormat().fontFamilies().toStringList()
                 : QStringList{QStringLiteral("<none>")};
    };
    shown.trigger(nullptr, "CheckFonts1Click");
    EXPECT_EQ(fontOfFirstLine(shown), QStringList{installed});
    // The line had its own font before this click, so the box starts out checked and the click
    // turns it off. The text of the line must stay the same.
    toolsChild<QCheckBox>(shown.check().window(), "ShowFont")->click();
    EXPECT_EQ(shown.lines(), QStringList{installed + QStringLiteral(" - OK")});
    EXPECT_TRUE(fontOfFirstLine(shown).isEmpty());
}

TEST(FontCheck, FontFilesAndTheLoadedFontsBox)
{
    testsupport::TempDir data;
    // Set before the window is made, so that everything it looks up in the user data directory
    // comes from this test's own one.
    testsupport::ScopedEnv env("VORN_USER_DATA_DIR", data.path());
    const QString fonts = QString::fromStdString(data.path()) + QStringLiteral("/Fonts");
    // A folder whose name ends like a font file: the ending alone must not get it listed.
    ASSERT_TRUE(QDir().mkpath(fonts + QStringLiteral("/inner.ttf")));
    // Created out of order, with one ending in capitals and one file of another kind. The expected
    // list is sorted by name, takes "c.FON" whatever its case and leaves out "notes.txt".
    for (const char* name : {"b.otf", "a.ttf", "c.FON", "notes.txt"}) {
        QFile f(fonts + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    FontWindow fw({toolsFonted(5, 1, toolsInstalledFont(), true)});
    const QStringList expected = {fonts + QStringLiteral("/a.ttf"), fonts + QStringLiteral("/b.otf"),
                                  fonts + QStringLiteral("/c.FON")};
    EXPECT_EQ(fw.w().fontFiles(), expected) << "plain files of the three kinds, no folder";
    fw.trigger(nullptr, "CheckFonts1Click");
    EXPECT_EQ(toolsChild<QLabel>(fw.check().window(), "FontCount")->text(), QStringLiteral("3"));
    auto* loaded = toolsChild<QCheckBox>(fw.check().window(), "LoadedFonts");
    // The first click swaps the font lines for the files' paths, the second brings the font lines
    // back.
    loaded->click();
    EXPECT_EQ(fw.lines(), expected);
    loaded->click();
    ASSERT_EQ(fw.lines().size(), 1);
    EXPECT_TRUE(fw.lines()[0].endsWith(QStringLiteral(" - OK")));
    // Show Font redraws the list unless the files are listed.
    loaded->click();
    // The click before this one has brought the files back, and toggling Show Font must not
    // replace them with the font lines.
    toolsChild<QCheckBox>(fw.check().window(), "ShowFont")->click();
    EXPECT_EQ(fw.lines(), expected);
}

TEST(FontCheck, TheGameLoadedStepChecksSilently)
{
    const struct {
        const char* name;
        bool missingFont;
    } cases[] = {{"fonts installed", false}, {"a font missing", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FontWindow fw({toolsFonted(
            5, 1, c.missingFont ? QStringLiteral("Zendry No Such Face") : toolsInstalledFont(), true)});
        // Tested before the call, since the handler has to be set for the next line to run at all.
        ASSERT_TRUE(fw.cab().onGameLoaded);
        fw.cab().onGameLoaded();
        // Only a missing font that is in use opens the window; with all fonts installed, loading a
        // game leaves it hidden.
        EXPECT_EQ(fw.shown(), c.missingFont);
        EXPECT_TRUE(fw.logged.empty()) << "nothing reported without the menu";
        EXPECT_EQ(fw.check().missingCount(), c.missingFont ? 1 : 0);
    }
}
