// The designer panel on a real main window and Cabinet: drops from its list, the Editor's record,
// reel and light-source callbacks, and the undo history through its toolbar.
#include "designer/panel.h"
#include "designer/placementeditor.h"
#include "render/reellamps.h"
#include "ui/tests/layoutfixture.h"

#include <QAction>
#include <QStatusBar>
#include <QToolBar>

using layouttest::LayoutWindow;

namespace {

// A fresh 400 by 300 layout is made first, then the window is shown, and the panel is opened last,
// so each test starts with the designer panel up over an empty layout. The helpers read back the
// cabinet's records and the status bar, so a test checks what an edit stored and not only what the
// panel shows.
struct PanelWindow : LayoutWindow {
    PanelWindow()
    {
        cab().newLayout(400, 300);
        w().show();
        w().openPlacement();
    }
    placement::Panel& panel() { return *w().placementPanel; }
    // Decodes the records afresh at each call and returns copies, so a result taken before an edit
    // does not follow it. A record that does not decode is left out without failing the test. A
    // lamp drop adds a record of type 4.
    std::vector<tamb::RecTags> recordsOfType(int type)
    {
        std::vector<tamb::RecTags> out;
        for (const tamb::LayoutRecord& r : cab().layout.records) {
            tamb::RecTags t;
            if (r.decode(t) && t.type == type)
                out.push_back(t);
        }
        return out;
    }
    // Appends the record straight to the layout, past the editor and its undo history, then
    // rebuilds the cabinet from the changed records. The result is the record's index, which
    // cells, reel and setReelLamp take. Numbers count from zero: reel 0 is "reel 1" in the status
    // text.
    int addReel(int number)
    {
        cab().layout.records.push_back(rigtest::reelRecord(number, 200, 50, 80, 150));
        rebuildAfterRecordChange(cab());
        return static_cast<int>(cab().layout.records.size()) - 1;
    }
    // A reel has fifteen cells, five rows for each of three lights, at light * 5 + row. The
    // payline is row 2, so its cells are 2, 7 and 12. A negative value means the cell has no lamp.
    std::array<std::int32_t, 15> cells(int record)
    {
        tamb::RecTags t;
        EXPECT_TRUE(cab().layout.records[static_cast<std::size_t>(record)].decode(t));
        return reellamps::fromRecTags(t).lamps;
    }
    QString status() { return w().statusBar()->currentMessage(); }
};

} // namespace

TEST(PlacementEditor, OpeningDocksThePanelOnce)
{
    PanelWindow f;
    placement::Panel* first = f.w().placementPanel;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(f.w().dockWidgetArea(first), Qt::RightDockWidgetArea);
    EXPECT_EQ(f.w().toolBarArea(first->toolBar()), Qt::TopToolBarArea);
    EXPECT_TRUE(f.cab().editMode);
    EXPECT_GT(f.cab().sidePanelWidth, 0);
    // Opening again while the panel is up must keep the same object, which the pointer taken above
    // proves.
    f.w().openPlacement();
    EXPECT_EQ(f.w().placementPanel, first);
    f.w().setEditMode(false);
    EXPECT_FALSE(first->isVisible()) << "leaving design mode hides the panel";
    EXPECT_EQ(f.cab().sidePanelWidth, 0);
}

TEST(PlacementEditor, LampRowDroppedOnTheLayout)
{
    PanelWindow f;
    // The drop goes through the cabinet's hook here, while later tests call the window's
    // placeDrop, so this test also covers the link between the two. The hook has to be set before
    // it can be called.
    ASSERT_TRUE(f.cab().placeDropHook);
    f.cab().placeDropHook(QStringLiteral("lamp:17"), QPoint(100, 120));
    const auto lamps = f.recordsOfType(4);
    ASSERT_EQ(lamps.size(), 1u);
    EXPECT_EQ(lamps[0].lampNumbers(), std::vector<int>{17});
    // The record holds a corner 8 up and left of the drop point: 100 - 8 = 92 and 120 - 8 = 112.
    // The -1 default makes a missing tag fail the comparison.
    EXPECT_EQ(tamb::tagInt(lamps[0].base, 1, -1), 92);
    EXPECT_EQ(tamb::tagInt(lamps[0].base, 2, -1), 112);
    EXPECT_EQ(f.status(), QStringLiteral("Lamp 17 placed"));
    EXPECT_EQ(f.panel().current(), 17);
    EXPECT_TRUE(f.panel().countLine()->text().startsWith(QStringLiteral("1 placed / 256")));
    // In turn: a negative number, a word for a number, no number, one part too many, and a kind
    // that a drop does not take.
    for (const char* bad : {"lamp:-1", "lamp:x", "lamp", "lamp:1:2", "reel:3"})
        f.cab().placeDropHook(QString::fromLatin1(bad), QPoint(10, 10));
    EXPECT_EQ(f.recordsOfType(4).size(), 1u) << "unusable texts place nothing";
}

TEST(PlacementEditor, LampDroppedOnAReelRow)
{
    PanelWindow f;
    const int reel = f.addReel(0);
    // The middle of the reel from addReel: 200 + 80 / 2 across and 50 + 150 / 2 down, which falls
    // in the payline row.
    const QPoint payline(240, 50 + 75);
    f.w().placeDrop(QStringLiteral("lamp:12"), payline);
    std::array<std::int32_t, 15> c = f.cells(reel);
    EXPECT_EQ(c[2], 12);
    for (std::size_t k = 0; k < 15; ++k)
        if (k != 2)
            EXPECT_LT(c[k], 0) << k;
    EXPECT_EQ(f.status(), QStringLiteral("Lamp 12 on reel 1, Payline"));
    EXPECT_EQ(f.panel().selectedReelRecord(), reel);
    // Further drops on the same row take its next free light, five cells on each time: 2, then 7,
    // then 12.
    f.w().placeDrop(QStringLiteral("lamp:13"), payline);
    f.w().placeDrop(QStringLiteral("lamp:14"), payline);
    c = f.cells(reel);
    EXPECT_EQ(c[7], 13);
    EXPECT_EQ(c[12], 14);
    // The whole property set is kept, so the refused fourth drop is shown to leave the entire
    // record alone and not just its lamp cells.
    const auto before = f.cab().layout.records[static_cast<std::size_t>(reel)].props;
    f.w().placeDrop(QStringLiteral("lamp:15"), payline);
    EXPECT_EQ(f.status(), QStringLiteral("Reel 1, Payline: all three lights are taken - use the reel grid"));
    EXPECT_TRUE(f.cab().layout.records[static_cast<std::size_t>(reel)].props == before);
    EXPECT_TRUE(f.recordsOfType(4).empty()) << "a drop on a reel makes no lamp";
}

TEST(PlacementEditor, SetReelLampMovesAndNoOps)
{
    PanelWindow f;
    const int reel = f.addReel(1);
    placement::Editor e = f.w().makePlacementEditor();
    e.setReelLamp(reel, 3, 12);
    EXPECT_EQ(f.cells(reel)[3], 12);
    // A lamp sits in one cell of a reel at a time: giving lamp 12 to cell 9 takes it out of cell
    // 3, which is then written as -2.
    e.setReelLamp(reel, 9, 12);
    EXPECT_EQ(f.cells(reel)[3], -2);
    EXPECT_EQ(f.cells(reel)[9], 12);
    // Setting what a cell already holds must neither rewrite the record nor add a step, or the
    // user would press Undo and see nothing happen.
    const std::size_t steps = f.w().undoStates.size();
    const auto before = f.cab().layout.records[static_cast<std::size_t>(reel)].props;
    e.setReelLamp(reel, 9, 12);
    EXPECT_TRUE(f.cab().layout.records[static_cast<std::size_t>(reel)].props == before);
    EXPECT_EQ(f.w().undoStates.size(), steps) << "no change, no undo step";
    // Passing -1 clears the cell, and the stored value is -2, the same as for a cell whose lamp
    // has moved away.
    e.setReelLamp(reel, 9, -1);
    EXPECT_EQ(f.cells(reel)[9], -2);
    // Cells run from 0 to 14 and the reel is the last record, so both calls point one past the
    // end. They must be ignored, and all fifteen cells stay empty.
    e.setReelLamp(reel, 15, 4);
    e.setReelLamp(reel + 1, 0, 4);
    for (std::int32_t v : f.cells(reel))
        EXPECT_LT(v, 0);
    const placement::Editor::Reel r = e.reel(reel);
    EXPECT_TRUE(r.valid);
    // This is the stored number, counted from zero, and not the one shown in the status text.
    EXPECT_EQ(r.reelNumber, 1);
    EXPECT_FALSE(e.reel(reel + 1).valid);
}

TEST(PlacementEditor, SourceOnAnOlderLayoutIsNotValid)
{
    PanelWindow f;
    placement::Editor e = f.w().makePlacementEditor();
    // A source that is not valid still carries the defaults that a newly dropped light source
    // gets, with -1 for no output.
    const placement::Editor::Source s = e.source(0);
    EXPECT_FALSE(s.valid);
    EXPECT_EQ(s.output, -1);
    EXPECT_EQ(s.brightness, 1.0);
    EXPECT_EQ(s.spread, 22.0);
    EXPECT_EQ(s.fill, 0.15);
    // Six digits here; a light source in the layout stores the same colour with its top byte set,
    // 0xFFFFF4E0.
    EXPECT_EQ(s.colour, 0xFFF4E0);
    EXPECT_FALSE(e.isNativeLayout());
    EXPECT_TRUE(e.sourcesWithOutput(3).empty());
}

TEST(PlacementEditor, LampOnAnOwnLayoutBecomesALightSource)
{
    PanelWindow f;
    // This flag alone sends the drop to the native layout's list of lights instead of to a type 4
    // record.
    f.cab().nativeLayoutActive = true;
    f.w().placeDrop(QStringLiteral("lamp:21"), QPoint(30, 40));
    ASSERT_EQ(f.cab().nativeLayout.lamps.size(), 1u);
    const NativeLampLight& l = f.cab().nativeLayout.lamps[0];
    EXPECT_EQ(l.output, 21);
    // A light source keeps the drop point itself, without the shift by 8 that a lamp record gets.
    EXPECT_EQ(l.x, 30);
    EXPECT_EQ(l.y, 40);
    EXPECT_EQ(l.brightness, 1.0);
    EXPECT_EQ(l.spread, 22.0);
    EXPECT_EQ(l.fill, 0.15);
    EXPECT_EQ(l.colour, 0xFFFFF4E0u);
    EXPECT_EQ(l.domain, 0);
    EXPECT_EQ(l.filter, 0);
    EXPECT_TRUE(f.recordsOfType(4).empty());
    EXPECT_EQ(f.panel().selectedSourceIndex(), 0);
    EXPECT_EQ(f.status(), QStringLiteral("Lamp 21 placed as a light source"));
}

TEST(PlacementEditor, DigitBecomesSegmentLampsInTheFilesWiring)
{
    PanelWindow f;
    testsupport::TempDir dir;
    QFile names(QString::fromStdString(dir.file("g.placement.tsv")));
    ASSERT_TRUE(names.open(QIODevice::WriteOnly));
    // The segments are listed from bit 0 up: g is bit 0, f is bit 1 and so on to a on bit 6. The
    // empty last entry leaves bit 7, the point, without a lamp.
    names.write("ledwiring\tg,f,e,d,c,b,a,\n");
    names.close();
    // The wiring file is found by the game's base name in the same folder; the test makes no
    // g.gam. The file is closed first so that its text is on disk when it is read.
    f.panel().setGame(dir.file("g.gam"), {});
    f.w().placeDrop(QStringLiteral("digit:2"), QPoint(50, 60));
    const auto lamps = f.recordsOfType(4);
    ASSERT_EQ(lamps.size(), 7u) << "the point is not wired";
    EXPECT_EQ(f.status(), QStringLiteral("LED digit 2 placed as 7 segment lamps (LED 16..23)"));
    // Segment a comes first, at 4,0 from the point, on LED 2 * 8 + 6 in this wiring.
    EXPECT_EQ(lamps[0].lampNumbers(), std::vector<int>{22});
    EXPECT_EQ(tamb::tagInt(lamps[0].base, 1, -1), 54);
    EXPECT_EQ(tamb::tagInt(lamps[0].base, 2, -1), 60);
    // The records follow the segments from a on, not the LED numbers, so the numbers are compared
    // as a set. LED 23 is missing from it because the point is not wired.
    std::set<int> leds;
    for (const auto& t : lamps) {
        EXPECT_NE(tamb::tagInt(t.typeTags, 36, 0), 0) << "an LED lamp";
        leds.insert(t.lampNumbers().front());
    }
    EXPECT_EQ(leds, (std::set<int>{16, 17, 18, 19, 20, 21, 22}));
    f.panel().refresh();
    EXPECT_EQ(f.w().makePlacementEditor().placedNumbers(1), leds);
}

TEST(PlacementEditor, ThirtyOneEditsThirtyUndosThroughTheToolbar)
{
    PanelWindow f;
    QAction* undo = nullptr;
    QAction* redo = nullptr;
    for (QAction* a : f.panel().toolBar()->actions()) {
        if (a->text() == QStringLiteral("Undo"))
            undo = a;
        if (a->text() == QStringLiteral("Redo"))
            redo = a;
    }
    ASSERT_TRUE(undo && redo);
    // The lamps land at x 10, 18 and so on up to 250, inside the 400 wide layout and with no reel
    // under them, so each drop adds one record and one undo step.
    for (int i = 0; i < 31; ++i)
        f.w().placeDrop(QStringLiteral("lamp:%1").arg(i), QPoint(10 + i * 8, 100));
    ASSERT_EQ(f.recordsOfType(4).size(), 31u);
    // The tick brings the two buttons' enabled state up to date, so it is called by hand before
    // each check of them.
    f.panel().liveTick();
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    // The history holds thirty steps, so the oldest was dropped when the 31st was added. The last
    // trigger finds nothing to undo, and 31 - 30 = 1 lamp stays.
    for (int i = 0; i < 31; ++i)
        undo->trigger();
    EXPECT_EQ(f.recordsOfType(4).size(), 1u) << "thirty steps kept";
    f.panel().liveTick();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());
    redo->trigger();
    EXPECT_EQ(f.recordsOfType(4).size(), 2u);
}

TEST(PlacementEditor, LoadArtworkAsksForTheLastBlackWhenNoneLiesBeside)
{
    PanelWindow f;
    std::vector<QString> read;
    // Stands in for the real loader: it notes the path asked for and returns empty artwork, so the
    // paths below need not exist.
    f.w().designer.loadGlassArtwork = [&read](const QString& path) {
        read.push_back(path);
        return GlassArtwork{};
    };
    f.w().designer.findLastBlackPicture = [](const QString&) { return QString(); };
    placement::Editor e = f.w().makePlacementEditor();
    // The answers for the file dialogs, used in order: the glass picture first, then its last
    // black.
    f.asked.files = {QStringLiteral("/art/glass.png"), QStringLiteral("/art/black.png")};
    e.loadArtwork();
    ASSERT_EQ(f.asked.captions.size(), 2u);
    EXPECT_EQ(f.asked.captions[0],
              QStringLiteral("Load artwork: the glass picture (or a package's prepared-assets.json)"));
    EXPECT_EQ(
        f.asked.captions[1],
        QStringLiteral("The last black for glass.png (black where light is stopped, clear where it passes)"));
    // The two pictures reach the loader as one text, joined by a bar with the glass first.
    EXPECT_EQ(read, std::vector<QString>{QStringLiteral("/art/glass.png|/art/black.png")});
    // The captions are cleared but the list of loads is not, so it stands at two entries after the
    // package and must still do so after the cancel.
    f.asked.captions.clear();
    f.asked.files = {QStringLiteral("/pkg/prepared-assets.json")};
    e.loadArtwork();
    EXPECT_EQ(f.asked.captions.size(), 1u) << "a package needs no last black";
    // For a package the loader is given the folder and not the file that was picked.
    EXPECT_EQ(read.back(), QStringLiteral("/pkg"));
    // An empty name is what a cancelled file dialog returns.
    f.asked.files = {QString()};
    e.loadArtwork();
    EXPECT_EQ(read.size(), 2u) << "a cancel reads nothing";
}

TEST(PlacementEditor, ButtonCaptionsAndStepButtons)
{
    PanelWindow f;
    auto button = [](int sw, int lamp, const char* caption, bool coin = false) {
        ButtonSlot b;
        b.switchNumber = sw;
        b.lamp = lamp;
        b.caption = QString::fromLatin1(caption);
        b.coin = coin ? 1 : 0;
        return b;
    };
    // The rows cover the cases that matter: switch 7 twice, once without a lamp; lamp 12 on two
    // switches; blanks and a line break in captions; an empty caption; and a coin button.
    f.cab().buttonSlots = {
        button(7, -1, "  Take\n Win "), button(7, 12, "Hold  1"), button(3, 12, "Other"),
        button(5, -1, "Test"),          button(2, -1, ""),        button(9, 4, "Coin", true)};
    const placement::Editor e = f.w().makePlacementEditor();
    // Captions are keyed by lamp, so rows with lamp -1 drop out. The first row with a lamp wins,
    // hence "Hold 1" and not "Other" for 12, and runs of blanks shrink to one. Coin buttons count
    // here.
    EXPECT_EQ(e.buttonCaptions(),
              (std::map<int, QString>{{12, QStringLiteral("Hold 1")}, {4, QStringLiteral("Coin")}}));
    // One entry for each switch, without coin buttons: those with a lamp come first, then those
    // without, each group by switch number. For switch 7 the row with a lamp wins over the earlier
    // one without.
    const std::vector<std::pair<int, QString>> expected{{3, QStringLiteral("Other")},
                                                        {7, QStringLiteral("Hold 1")},
                                                        {2, QString()},
                                                        {5, QStringLiteral("Test")}};
    EXPECT_EQ(e.stepButtons(), expected);
    EXPECT_FALSE(e.pressButton(11)) << "no button on that switch";
}

TEST(PlacementEditor, DisplayIsDotsForEveryDrawnDisplay)
{
    PanelWindow f;
    const placement::Editor editor = f.w().makePlacementEditor();
    const auto& dots = editor.displayIsDots;
    ASSERT_TRUE(dots);
    EXPECT_FALSE(dots()) << "the rig's text display has characters to read";
    f.cab().dotVfdRectSet = true;
    EXPECT_TRUE(dots()) << "a dot VFD on the layout";
    // Lowered again so that the video screen alone has to turn the answer. The same callback is
    // asked each time, so it must read the cabinet when called and not when the editor was made.
    f.cab().dotVfdRectSet = false;
    f.cab().videoFeeds.videoScreens.emplace_back();
    EXPECT_TRUE(dots()) << "a video screen";
}
