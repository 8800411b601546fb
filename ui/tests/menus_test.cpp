/*
 * These tests drive a main window through its menu items, popups, design hooks and mode switches,
 * then check the state it is left in. Items are looked up by form name and triggered directly. The
 * window is either bare or comes from a rig with a game loaded, and questions are answered by
 * replaced neighbour callbacks so that no dialog waits for a user. Tests of the designer write
 * encoded records straight into the cabinet's layout and must then call refreshAfterRecordEdit,
 * and rebuildScreenWindows too when they add a screen. Settings and flags that reach beyond one
 * window are put back by the test that changed them.
 */
#include "hostfakes.h"
#include "windowfixture.h"

#include "base/testsupport/scopedenv.h"
#include "ui/fontcheckform.h"
#include "ui/tools/configform.h"
#include "ui/tools/effectsform.h"

#include "layout/rectags.h"
#include "machine/host/generalsettings.h"
#include "ui/commandline.h"
#include "ui/screenwindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QWindow>

namespace {

QAction* menusTestAction(const MainWindow& w, const char* name)
{
    return w.formAction(QLatin1String(name));
}

// Compares the whole caption and looks only at the menu's direct entries, not into submenus.
// Hidden entries are found too. The result is null when either the menu or the caption is unknown.
QAction* menusTestPopupItem(const MainWindow& w, const char* menu, const char* caption)
{
    QMenu* m = w.mainForm->findMenu(QLatin1String(menu));
    if (!m)
        return nullptr;
    for (QAction* a : m->actions())
        if (a->text() == QLatin1String(caption))
            return a;
    return nullptr;
}

QColor menusTestPanelFill(const MainWindow& w)
{
    // A panel without the property yields an invalid colour, which equals QColor(); the tests use
    // that for "no fill". The panel itself must exist, as the pointer is used unchecked.
    return w.mainForm->find(QStringLiteral("MeterPanel"))->property("vclFill").value<QColor>();
}

// A record layout whose lamp records use the numbers 0 to count-1, twelve to a record.
void menusTestFillLamps(Cabinet& cab, int count)
{
    cab.layout.records.clear();
    // A count of 14 gives two records: 0 to 11, then 12 and 13 followed by ten unset slots. A
    // count of 0 gives no record at all.
    for (int first = 0; first < count; first += 12) {
        // -2 marks a slot without a lamp, so a last record that is not full claims no numbers
        // beyond count-1.
        std::vector<int> slots(12, -2);
        for (int k = 0; k < 12 && first + k < count; ++k)
            slots[std::size_t(k)] = first + k;
        tamb::RecTags t = tamb::RecTags::make(4, 1, 1, 4, 4, first);
        t.setLampSlots(slots);
        auto rec = tamb::encodeRecord(t);
        // A failed ASSERT leaves only this helper; the calling test goes on with the records
        // stored so far.
        ASSERT_TRUE(rec);
        cab.layout.records.push_back(*rec);
    }
    // The records were changed behind the cabinet's back, so it has to be told before a test
    // relies on them.
    cab.refreshAfterRecordEdit(false);
}

} // namespace

TEST(MainMenu, ItemsCarryCaptionTagAndInitialVisibility)
{
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    struct Case {
        const char* name;
        const char* caption;
        int tag;
        bool visible;
    };
    // The captions keep their ampersands because QAction::text() returns the mnemonic marks as
    // well. The visibility is the item's own flag in a fresh window without a game and outside
    // design mode, so true does not mean that the menu holding the item is shown.
    const Case cases[] = {
        {"LoadGame1", "Load Game...", 0, true},
        {"RandomGame", "Random Game...", 0, true},
        {"QuitGame", "Exit Game", 0, true},
        {"CheckForUpdates1", "Check For Updates", 0, true},
        {"Preferences1", "Preferences", 0, true},
        {"H1", "&1", 0, false},
        {"H2", "&2", 1, false},
        {"H3", "&3", 2, false},
        {"H4", "&4", 3, false},
        {"H5", "&5", 4, false},
        {"H6", "&6", 5, false},
        {"H7", "&7", 6, false},
        {"H8", "&8", 7, false},
        {"H9", "&9", 8, false},
        {"H10", "1&0", 9, false},
        {"ExitWithoutSave1", "Exit No RAM Save", 0, true},
        {"Exit", "Exit", 0, true},
        {"GameManager1", "Game Manager", 0, true},
        {"EditMenu", "Edit Mode", 0, true},
        {"SnapToGrid", "Snap To / Show Grid", 0, false},
        {"LayoutGame1", "Layout / Game", 0, true},
        {"SaveGame1", "Save Game", 0, true},
        {"LoadLayout2", "Load Layout", 0, true},
        {"SaveLayout1", "Save Layout", 0, true},
        {"PublishLayout", "Publish Layout", 1, true},
        {"ClearPublished1", "UnPublish Layout", 0, false},
        {"ClearLayout", "New Layout", 0, true},
        {"HiddenFromManager", "Hide From Manager", 0, true},
        {"Platform", "ROM Loader", 0, false},
        {"GroupBrowser1", "Group Browser", 0, false},
        {"ReelEditor1", "Reel Symbol Editor", 0, false},
        {"CheckFonts1", "Check Fonts", 0, true},
        {"AutoPlay1", "Auto Play", 0, true},
        {"ComponentList1", "Component List", 0, false},
        {"LoadSoundROMs1", "Load Sound ROM(s)", 0, false},
        {"OKI1", "OKI (MPU4)", 0, true},
        {"NEC1", "NEC (IMPACT)", 1, true},
        {"YMZ1", "YMZ (S4)", 2, true},
        {"DSPMPU51", "DSP (MPU5)", 3, true},
        {"EMEditor1", "EM Editor", 0, true},
        {"GraphicEditor", "Graphic Editor", 0, true},
        {"PictureViewer", "Picture Viewer", 0, false},
        {"LampImageEditor1", "Lamp Mask/Export", 0, false},
        {"LampCreator1", "DX Lamp Creator", 0, false},
        {"Tools", "Misc Tools", 0, false},
        {"ReverseReels1", "ReverseReels", 0, false},
        {"ReverseReelsMPU51", "Reverse Reels (MPU5)", 0, true},
        {"ReverseReelsMPS21", "Reverse Reels (MPS2)", 0, true},
        {"ConvertAlpha", "Convert Alpha", 0, true},
        {"ConvertButtonstoLamps1", "Convert Buttons to Lamps", 0, true},
        {"ConsolidateLamps1", "Amalgamate Lamps", 0, true},
        {"UnpackBlendedLamps3", "Unpack Blended Lamps", 0, true},
        {"DeleteAllBorders", "Delete all Borders", 0, true},
        {"DeleteAllOverlays1", "Delete all Overlays", 0, true},
        {"DeleteOffScreenComps", "Delete off screen Comps", 0, true},
        {"DeleteUnusedBitmaps", "Delete Unused Bitmaps", 0, true},
        {"DeleteAllShortcuts1", "Delete all Shortcuts", 0, true},
        {"ClearAllLampNumbers", "Clear all Lamp Numbers", 0, true},
        {"RebaseLamps", "Rebase Lamps", 0, true},
        {"CopyOffImagestoBG", "Copy Off Images to BG", 0, true},
        {"CopyOnImagestoBG", "Copy On Images to BG", 1, true},
        {"SpriteViewer1", "Sprite Viewer", 0, true},
        {"EncodeMPU5Sample", "Encode MPU5 Sample", 0, false},
        {"OKISoundROMeditor1", "OKI Sound ROM editor", 0, false},
        {"MaygayM1FTU1", "Maygay M1 FTU", 0, false},
        {"SplitROM", "Unpack ROM (MPU5)", 0, true},
        {"MoveMux2Lamps1", "Move Mux2 Lamps", 0, false},
        {"A5VideoViewer1", "A5 Video Viewer", 0, true},
        {"Configuration", "Configuration", 0, true},
        {"MainBoard1", "Main Board", 0, true},
        {"DotMatrixBoard1", "Slave Board", 0, true},
        {"ClassicDebugger1", "Classic Debugger (Main Board)", 0, true},
        {"ClassicDebugger2", "Classic Debugger (Slave Board)", 0, true},
        {"GetFile1", "Get Game 1", 0, false},
        {"GetGame21", "Get Game 2", 0, false},
        {"GetGame31", "Get Game 3", 0, false},
        {"SendTrigger", "Send Trigger", 0, false},
        {"SendTrigger2", "Send Trigger 2", 1, false},
        {"Samples1", "Samples", 0, false},
        {"Effects1", "Effects", 0, true},
        {"SEC1", "SEC", 0, true},
        {"Notes1", "Notes", 0, true},
        {"Diag1", "Diag", 0, true},
        {"Window1", "Window", 0, true},
        {"FullScreen1", "Full Screen", 0, true},
        {"Cropped1", "Cropped", 0, true},
        {"OriginalSize", "Original Size", 0, true},
        {"Borderless1", "Borderless", 0, true},
        {"Normal", "Normal", 0, true},
        {"FullScreen2", "Full Screen", 0, true},
        {"FullScreenMax", "Full Screen Max", 0, true},
        {"FullScreenStretch1", "Full Screen Stretch", 0, true},
        {"SetCrop1", "Set Cropped Region", 0, true},
        {"ResetCrop1", "Reset Crop", 0, true},
        {"About1", "About", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAction* a = menusTestAction(w, c.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(a->property("Tag").toInt(), c.tag);
        EXPECT_EQ(a->isVisible(), c.visible);
    }
    QStringList titles;
    for (QAction* a : w.activeMenuBar()->actions())
        titles << a->text();
    // Only the first twelve titles are compared, so further entries after "About" do not matter.
    EXPECT_EQ(titles.mid(0, 12),
              (QStringList{"File", "Game Manager", "Design", "Configuration", "Debug", "Samples", "Effects",
                           "SEC", "Notes", "Diag", "Window", "About"}));
    // The separators of the File and Layout menus.
    for (const char* sep : {"N8", "N10", "N12", "N21"}) {
        SCOPED_TRACE(sep);
        QAction* a = menusTestAction(w, sep);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isSeparator());
    }
}

TEST(MainMenu, UnboundAndMissingTargetsSayWhy)
{
    // No update server: the item must not ask the real one.
    const testsupport::ScopedEnv noUpdates("VORN_UPDATE_URL", "");
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    QAction* samples = menusTestAction(w, "Samples1");
    ASSERT_NE(samples, nullptr);
    // The item starts hidden, as the table in the test above has it. Shown first, it is triggered
    // in a state in which a user could click it.
    samples->setVisible(true);
    samples->trigger();
    EXPECT_EQ(w.lastStatusText, QStringLiteral("Samples is not in this version yet"));
    EXPECT_EQ(w.lastStatusMs, 6000);

    // The configuration window is in this version: the item opens it, on no platform's page.
    w.lastStatusText.clear();
    // The status was emptied just before, so an empty text afterwards means that the item had
    // nothing to complain about.
    menusTestAction(w, "Configuration")->trigger();
    EXPECT_EQ(w.lastStatusText, QString());
    ASSERT_TRUE(w.configForm);
    EXPECT_TRUE(w.configForm->window()->isVisible());
    EXPECT_EQ(w.configForm->platform, 0);
    w.configForm->window()->close();

    struct Tool {
        const char* item;
        const char* text;
    };
    // So is the font check: the item opens its window with the layout's fonts.
    w.lastStatusText.clear();
    menusTestAction(w, "CheckFonts1")->trigger();
    EXPECT_EQ(w.lastStatusText, QString());
    // The form object may exist before its window is built, so both are checked before window() is
    // used. The same goes for the effects form below.
    ASSERT_TRUE(w.fontCheck && w.fontCheck->built());
    EXPECT_TRUE(w.fontCheck->window()->isVisible());
    w.fontCheck->window()->close();

    // And the sample player: the item opens it on the machine's effects.
    w.lastStatusText.clear();
    menusTestAction(w, "Effects1")->trigger();
    EXPECT_EQ(w.lastStatusText, QString());
    ASSERT_TRUE(w.effectsForm && w.effectsForm->built());
    EXPECT_TRUE(w.effectsForm->window()->isVisible());
    w.effectsForm->window()->close();

    // This test plugs no game manager into the window's hosts, so the item can only name itself in
    // the status line.
    const Tool tools[] = {{"GameManager1", "Game Manager is not available in this version"}};
    for (const Tool& t : tools) {
        SCOPED_TRACE(t.item);
        w.lastStatusText.clear();
        menusTestAction(w, t.item)->trigger();
        EXPECT_EQ(w.lastStatusText, QLatin1String(t.text));
        EXPECT_EQ(w.lastStatusMs, 6000);
    }
    menusTestAction(w, "CheckForUpdates1")->trigger();
    EXPECT_EQ(w.lastStatusText, QStringLiteral("Check For Updates: VORN has no update service yet"));
}

TEST(MainMenu, RipWizardToolsStayHiddenWithoutTheOption)
{
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    // Design mode is tried too because it shows the "Tools" menu, and these items must stay hidden
    // even then.
    for (bool design : {false, true}) {
        w.setEditMode(design);
        for (const char* name :
             {"EncodeMPU5Sample", "OKISoundROMeditor1", "MoveMux2Lamps1", "ReverseReels1"}) {
            SCOPED_TRACE(name);
            // A missing item must fail here as missing; it would otherwise be a null pointer in
            // the next line.
            ASSERT_NE(menusTestAction(w, name), nullptr);
            EXPECT_FALSE(menusTestAction(w, name)->isVisible());
        }
    }
    w.setEditMode(false);
}

TEST(MainMenu, RipWizardToolsShowWithTheOption)
{
    ripWizardTools() = true;
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    // The function returns a reference to a flag shared by all windows. It is set only while this
    // window is constructed, so the items staying visible afterwards shows that it is read at that
    // time, and later tests find it off.
    ripWizardTools() = false;
    for (const char* name : {"EncodeMPU5Sample", "OKISoundROMeditor1", "MoveMux2Lamps1", "ReverseReels1"}) {
        SCOPED_TRACE(name);
        QAction* a = menusTestAction(w, name);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isVisible());
    }
    EXPECT_FALSE(menusTestAction(w, "MaygayM1FTU1")->isVisible()) << "not one of the ROM tools";
    // Inside "Tools", so they are seen in design mode.
    w.setEditMode(true);
    EXPECT_TRUE(menusTestAction(w, "Tools")->isVisible());
    w.setEditMode(false);
}

TEST(MainMenu, ExitNoRamSaveCancelledKeepsTheFormerFlag)
{
    for (bool before : {false, true}) {
        SCOPED_TRACE(before);
        windowtest::Boxes boxes;
        WindowNeighbours n = boxes.neighbours();
        // Answer 2 cancels the exit. The item asks for no saving, so a cancelled exit must put the
        // flag back to what it was: off stays off, and a flag that was already on must not be
        // cleared.
        n.confirmLeaveGame = [](MainWindow&, bool) { return 2; };
        MainWindow w(nullptr, nullptr, std::move(n));
        w.setNoSave(before);
        menusTestAction(w, "ExitWithoutSave1")->trigger();
        EXPECT_EQ(w.isNoSave(), before);
        w.setNoSave(false);
    }
}

TEST(MenuStates, DesignModeShowsItsItemsAndDisablesTheOthers)
{
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    const char* designOnly[] = {"SnapToGrid",       "Platform",       "GroupBrowser1",
                                "ReelEditor1",      "ComponentList1", "PictureViewer",
                                "LampImageEditor1", "LampCreator1",   "Tools"};
    // On comes first, so the second round tests the way back from design mode and not merely the
    // state of a new window.
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        w.setEditMode(on);
        EXPECT_EQ(w.mainCabinet->editMode, on);
        EXPECT_EQ(menusTestAction(w, "EditMenu")->isChecked(), on);
        EXPECT_EQ(menusTestAction(w, "GameManager1")->isEnabled(), !on);
        EXPECT_EQ(menusTestAction(w, "Window1")->isEnabled(), !on);
        for (const char* name : designOnly) {
            SCOPED_TRACE(name);
            EXPECT_EQ(menusTestAction(w, name)->isVisible(), on);
        }
        // Red marks design mode; outside it the fill is cleared again, which reads as an invalid
        // colour.
        EXPECT_EQ(menusTestPanelFill(w), on ? QColor(Qt::red) : QColor());
        // The hint may stand in the widget's flags or in those of its native window, and the
        // latter exists only once it has been created. In design mode neither may carry it.
        EXPECT_EQ(bool(w.windowFlags() & Qt::WindowMaximizeButtonHint) ||
                      (w.windowHandle() && (w.windowHandle()->flags() & Qt::WindowMaximizeButtonHint)),
                  !on);
    }
    // The menu item toggles.
    menusTestAction(w, "EditMenu")->trigger();
    EXPECT_TRUE(w.mainCabinet->editMode);
    menusTestAction(w, "EditMenu")->trigger();
    EXPECT_FALSE(w.mainCabinet->editMode);
}

TEST(MenuStates, PublishedLayoutDisablesLampExport)
{
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    // The header is written before design mode is entered, because the item's state is checked as
    // that switch leaves it. Only flags of 0 leave the export enabled. Leaving design mode at the
    // end of the round makes the next entry a real change.
    for (int flags : {0, 1, 2, 3}) {
        SCOPED_TRACE(flags);
        w.mainCabinet->layout.setHeaderInt(150, flags);
        w.setEditMode(true);
        EXPECT_EQ(menusTestAction(w, "LampImageEditor1")->isEnabled(), flags == 0);
        w.setEditMode(false);
    }
}

TEST(MenuStates, DesignModeFromBorderlessFullScreenReturnsToTheNormalWindow)
{
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    // The full screen state and a half-drawn crop selection are set by hand, without going through
    // the window's own mode change. Entering design mode has to clear the mode number, the
    // frameless flag and the selection together.
    w.screenMode = 3;
    w.setWindowFlag(Qt::FramelessWindowHint, true);
    w.cropSelecting = true;
    w.cropDrag = QRect(10, 10, 40, 30);
    w.setEditMode(true);
    EXPECT_EQ(w.screenMode, 0);
    EXPECT_FALSE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(w.cropSelecting);
    EXPECT_TRUE(w.cropDrag.isNull()) << "the selection's rectangle goes with it";
    EXPECT_TRUE(w.mainCabinet->editMode);
    w.setEditMode(false);
}

TEST(GameLifeCycle, ExitGameEndsNormalUncroppedAndEmpty)
{
    windowtest::RigWindow rig;
    MainWindow& w = *rig.window;
    // Everything set here differs from the state of an empty window, so the checks after exitGame
    // see a real reset and not values that were never touched.
    w.screenMode = 1;
    w.mainCabinet->cropEnabled = true;
    w.mainCabinet->cropRect = QRect(5, 5, 50, 50);
    w.croppedGeometry = QRect(30, 40, 200, 150);
    w.layoutEdited = true;
    w.windowLink->following = true;
    w.windowLink->leaderPid = 99;
    hostfakes::FakeManager library;
    w.hosts.gameManager = [&library]() -> GameManagerSlot* { return &library; };
    QAction* hide = menusTestAction(w, "HiddenFromManager");
    // With a game loaded the item checks itself. The end of the test repeats the trigger without a
    // game, where it must stay unchecked.
    hide->trigger();
    EXPECT_TRUE(hide->isChecked());
    w.setHiddenFromManager(false);

    w.exitGame();
    // The library got the game's record while it was still running.
    ASSERT_EQ(library.updates.size(), 1u);
    EXPECT_EQ(library.updates[0].path, QString::fromStdString(rig.game.game));
    EXPECT_FALSE(w.windowLink->following);
    EXPECT_EQ(w.windowLink->leaderPid, 0);
    EXPECT_EQ(w.screenMode, 0);
    EXPECT_FALSE(w.mainCabinet->cropEnabled);
    EXPECT_TRUE(w.mainCabinet->cropRect.isEmpty());
    EXPECT_TRUE(w.croppedGeometry.isEmpty());
    // 1024 x 768 is the size of the empty layout that follows a game; the next test recognises an
    // emptied window by the same width.
    EXPECT_EQ(w.mainCabinet->layout.width, 1024);
    EXPECT_EQ(w.mainCabinet->layout.height, 768);
    EXPECT_FALSE(hide->isChecked());
    EXPECT_FALSE(w.layoutEdited);
    EXPECT_FALSE(w.isGameLoaded());

    // Without a game the item changes nothing.
    hide->trigger();
    EXPECT_FALSE(hide->isChecked());
}

TEST(GameLifeCycle, NewLayoutAsksAsExitGame)
{
    for (const char* item : {"QuitGame", "ClearLayout"}) {
        for (int answer : {2, 1}) {
            SCOPED_TRACE(std::string(item) + " answer " + std::to_string(answer));
            // Each call adds its askExit value, so comparing with a single true checks two things
            // at once: the question came exactly once, and it came with askExit set.
            std::vector<bool> asked;
            WindowNeighbours n;
            n.confirmLeaveGame = [&](MainWindow&, bool askExit) {
                asked.push_back(askExit);
                return answer;
            };
            // A new rig each round, because answer 1 unloads the game.
            windowtest::RigWindow rig(std::move(n));
            menusTestAction(*rig.window, item)->trigger();
            EXPECT_EQ(asked, std::vector<bool>{true});
            EXPECT_EQ(rig.window->isGameLoaded(), answer == 2);
            if (answer == 1)
                EXPECT_EQ(rig.window->mainCabinet->layout.width, 1024);
        }
    }
}

TEST(DesignPopups, KindsOpenTheirMenus)
{
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    // The position in this array is the kind passed to the hook: 0 opens GroupMenu, 1
    // PropertiesMenu and 2 NewMenu.
    const char* names[] = {"GroupMenu", "PropertiesMenu", "NewMenu"};
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        w.lastPopupMenu.clear();
        ASSERT_TRUE(w.mainCabinet->designMenuHook);
        w.mainCabinet->designMenuHook(QPoint(20, 20), kind);
        EXPECT_EQ(w.lastPopupMenu, QLatin1String(names[kind]));
        QMenu* m = w.mainForm->findMenu(QLatin1String(names[kind]));
        ASSERT_NE(m, nullptr);
        // The menu is still open after the hook has returned, so the hook must not wait for a
        // choice. It is closed by hand before the next kind opens its own.
        EXPECT_TRUE(m->isVisible());
        m->close();
    }
    // The popups carry their first items and the designer's handlers.
    ASSERT_NE(menusTestPopupItem(w, "NewMenu", "Paste"), nullptr);
    ASSERT_NE(menusTestPopupItem(w, "PropertiesMenu", "Delete"), nullptr);
    ASSERT_NE(menusTestPopupItem(w, "GroupMenu", "Alignment"), nullptr);
    // Delete Screen on the main layout leaves the window alone.
    w.show();
    QAction* del = menusTestPopupItem(w, "NewMenu", "Delete Screen");
    ASSERT_NE(del, nullptr);
    EXPECT_FALSE(del->isVisible());
    // The item is triggered although it is hidden, so the window's staying open does not rest on
    // the hidden item alone.
    del->trigger();
    EXPECT_TRUE(w.isVisible());
}

TEST(DesignPopups, LassoModeColoursTheMeterPanel)
{
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    w.setEditMode(true);
    w.mainCabinet->setLassoMode(true);
    EXPECT_EQ(menusTestPanelFill(w), QColor(Qt::yellow));
    w.mainCabinet->setLassoMode(false);
    // Leaving lasso mode returns to the red of design mode, which is still on, and not to an empty
    // fill.
    EXPECT_EQ(menusTestPanelFill(w), QColor(Qt::red));
    w.setEditMode(false);
}

TEST(DesignPopups, LassoLampTakesTheLowestFreeNumber)
{
    struct Case {
        int used;
        QSize size;
        int expected; // lamp number, -1 nothing added
    };
    // With 623 lamps the numbers 0 to 622 are taken and 623 is the last one to give; with 624
    // nothing is free and no record is added. The last two rows fail on size: 6 x 6 is accepted,
    // but one side of 5 is enough to refuse the cut.
    const Case cases[] = {
        {0, {6, 6}, 0}, {623, {6, 6}, 623}, {624, {6, 6}, -1}, {0, {5, 6}, -1}, {0, {6, 5}, -1}};
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    Cabinet& cab = *w.mainCabinet;
    QString refused;
    // Keeps the text of a refused cut, so that a failed count below can print the reason.
    cab.designMessageHook = [&refused](const QString& text) { refused = text; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.used);
        SCOPED_TRACE(c.size.width());
        // The helper makes no record for 0, so it gets 1 here and the block below replaces that
        // record.
        menusTestFillLamps(cab, c.used == 0 ? 1 : c.used);
        if (c.used == 0) { // one record whose lamp slots are all unset
            tamb::RecTags t = tamb::RecTags::make(4, 1, 1, 4, 4, 0);
            t.setLampSlots(std::vector<int>(12, -2));
            cab.layout.records.assign(1, *tamb::encodeRecord(t));
            cab.refreshAfterRecordEdit(false);
        }
        w.setEditMode(true);
        cab.setLassoMode(true);
        // Cleared after both mode switches, so only the cut itself can set it.
        w.layoutEdited = false;
        const std::size_t before = cab.layout.records.size();
        QImage picture(c.size, QImage::Format_ARGB32);
        picture.fill(Qt::green);
        cab.lassoCutHook(QRect(QPoint(10, 10), c.size), picture);
        if (c.expected < 0) {
            EXPECT_EQ(cab.layout.records.size(), before);
            EXPECT_FALSE(w.layoutEdited);
        } else {
            ASSERT_EQ(cab.layout.records.size(), before + 1) << refused.toStdString();
            tamb::RecTags added;
            ASSERT_TRUE(cab.layout.records.back().decode(added));
            EXPECT_EQ(added.type, 4);
            // front() on an empty list is undefined, so the list is checked first.
            ASSERT_FALSE(added.lampNumbers().empty());
            EXPECT_EQ(added.lampNumbers().front(), c.expected);
            // A lamp cut with the lasso has 1 in this type tag, while the band cut at the end of
            // the test leaves it 0.
            EXPECT_EQ(tamb::tagInt(added.typeTags, 9, 0), 1);
            EXPECT_TRUE(w.layoutEdited);
        }
        cab.setLassoMode(false);
        w.setEditMode(false);
    }
    // Outside lasso mode a cut adds nothing, also over the background.
    w.setEditMode(true);
    // Lasso mode is off here, so this band cut must leave the count alone. The same call is
    // repeated below with the mode on.
    const std::size_t before = cab.layout.records.size();
    cab.bandCutHook(QRect(10, 10, 20, 20));
    EXPECT_EQ(cab.layout.records.size(), before);
    cab.setLassoMode(true);
    menusTestFillLamps(cab, 3);
    cab.bandCutHook(QRect(10, 10, 20, 20));
    // Three lamps fit into one record, so two records mean that the cut added one. It takes number
    // 3, the first after 0, 1 and 2.
    ASSERT_EQ(cab.layout.records.size(), 2u);
    tamb::RecTags added;
    ASSERT_TRUE(cab.layout.records.back().decode(added));
    EXPECT_EQ(added.lampNumbers().front(), 3);
    EXPECT_EQ(tamb::tagInt(added.typeTags, 9, 0), 0);
    w.setEditMode(false);
}

TEST(DesignPopups, TestPressOfANonButtonDoesNothing)
{
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    menusTestFillLamps(*w.mainCabinet, 3);
    // Three lamps make a single record, so 0 is a lamp while -1 and 5 lie outside the list. None
    // of them may press anything.
    for (int record : {-1, 0, 5}) {
        SCOPED_TRACE(record);
        w.testPress(record);
        // An entry without a button is allowed: a negative buttonIndex means that nothing is
        // really held.
        EXPECT_TRUE(w.mainCabinet->heldButtons.empty() ||
                    w.mainCabinet->heldButtons.begin()->second.buttonIndex < 0);
    }
}

TEST(DesignPopups, ADesignClickOnAButtonPressesItOnItsOwnCabinet)
{
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    Cabinet& cab = *w.mainCabinet;
    cab.layout.records.clear();
    // Record 0 becomes a lamp and record 1 a button, both at the same place and size, so only the
    // type can decide which one is pressed.
    for (int type : {4, 5}) {
        auto rec = tamb::encodeRecord(tamb::RecTags::make(type, 100, 100, 40, 30, 0));
        ASSERT_TRUE(rec);
        cab.layout.records.push_back(*rec);
    }
    cab.refreshAfterRecordEdit(false);
    // Leaves the cabinet with one button slot covering the same rectangle as the records. The
    // switch number is chosen per cabinet, 9 and later 12, so the held number tells which cabinet
    // took the press.
    const auto pressWith = [](Cabinet& c, int switchNumber) {
        c.buttonSlots.clear();
        ButtonSlot b;
        b.switchNumber = switchNumber;
        b.x = 100, b.y = 100, b.width = 40, b.height = 30;
        c.buttonSlots.push_back(b);
    };
    // Gives the switch number held by the mouse, or -1 when the mouse holds nothing.
    const auto held = [](const Cabinet& c) {
        const auto it = c.heldButtons.find(Cabinet::kMouseKey);
        return it == c.heldButtons.end() ? -1 : it->second.switchNumber;
    };
    pressWith(cab, 9);
    ASSERT_TRUE(cab.componentPressedHook) << "bound with the design hooks";
    cab.componentPressedHook(0);
    EXPECT_EQ(held(cab), -1) << "a lamp is no button";
    cab.componentPressedHook(1);
    EXPECT_EQ(held(cab), 9);
    cab.componentPressedHook(1);
    EXPECT_EQ(held(cab), 9) << "a second press lets the first go and holds again";
    // Emptied so that the -1 expected of the main cabinet further down shows that the press on the
    // extra screen did not reach it.
    cab.heldButtons.clear();

    // An extra screen's click presses on that screen's Cabinet, and the current one comes back.
    tamb::ScreenHeader h;
    h.number = 1;
    h.width = 640;
    h.height = 480;
    cab.layout.records.push_back(tamb::LayoutRecord::fromScreenHeader(h));
    tamb::RecTags onScreen = tamb::RecTags::make(5, 100, 100, 40, 30, 0);
    tamb::setTagInt(onScreen.base, 61, 1);
    auto rec = tamb::encodeRecord(onScreen);
    ASSERT_TRUE(rec);
    cab.layout.records.push_back(*rec);
    cab.refreshAfterRecordEdit(false);
    // The screen's window and cabinet are made from the header record, so this must run after the
    // records are in place. The reference taken below is good only until closeScreenWindows.
    w.rebuildScreenWindows();
    ASSERT_EQ(w.screens.size(), 1u);
    Cabinet& screen = *w.screens[0].cabinet;
    pressWith(screen, 12);
    ASSERT_TRUE(screen.componentPressedHook);
    // The index counts through the whole layout: lamp 0, button 1, screen header 2, and the extra
    // screen's button 3.
    screen.componentPressedHook(3);
    EXPECT_EQ(held(screen), 12);
    EXPECT_EQ(held(cab), -1);
    EXPECT_EQ(w.cabinet, w.mainCabinet);
    screen.heldButtons.clear();
    w.closeScreenWindows();
}

TEST(DesignPopups, LassoCursorIsACrossWithAGap)
{
    const QCursor cursor = designCrossCursor();
    EXPECT_EQ(cursor.hotSpot(), QPoint(15, 15));
    const QImage image = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(32, 32));
    // Each bar is 3 pixels thick, 14 to 16, with arms at 2 to 11 and 19 to 28. That leaves 12 to
    // 18 clear around the hot spot at 15, with the arms starting 4 pixels from it on either side.
    auto inBar = [](int x, int y) {
        const bool arm = (x >= 2 && x <= 11) || (x >= 19 && x <= 28);
        const bool armV = (y >= 2 && y <= 11) || (y >= 19 && y <= 28);
        return (y >= 14 && y <= 16 && arm) || (x >= 14 && x <= 16 && armV);
    };
    // Wrong pixels are counted, so a shifted cross gives one failure with a number instead of
    // hundreds of them.
    int wrong = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            wrong += (qAlpha(image.pixel(x, y)) != 0) != inBar(x, y);
    EXPECT_EQ(wrong, 0);
}

TEST(GameLifeCycle, LoadCallsTheHooksInOrder)
{
    windowtest::RigWindow rig;
    Cabinet& cab = *rig.window->mainCabinet;
    std::vector<std::string> calls;
    auto wrap = [&calls](std::function<void()>& hook, const char* name) {
        // The capture copies the old hook before the new one replaces it, so the window's own work
        // still runs after the name is noted. An empty hook is only noted.
        hook = [&calls, name, inner = hook] {
            calls.push_back(name);
            if (inner)
                inner();
        };
    };
    // This hook takes the path, so it does not fit wrap; it is replaced outright and runs nothing
    // else.
    cab.onGameLoading = [&calls](const std::string&) { calls.push_back("loading"); };
    wrap(cab.onLeavingGame, "leaving");
    wrap(cab.onLayoutLoaded, "layout");
    wrap(cab.onGameLoaded, "game");
    wrap(cab.onGameLoadFinished, "done");
    ASSERT_TRUE(cab.loadGame(rig.game.game, false));
    EXPECT_EQ(calls, (std::vector<std::string>{"loading", "leaving", "layout", "game", "done"}));
    // The loaded game heads the recent games and its item shows.
    EXPECT_EQ(samePathKey(rig.window->recentGames.value(0)),
              samePathKey(QString::fromStdString(rig.game.game)));
    EXPECT_TRUE(rig.window->formAction(QStringLiteral("H1"))->isVisible());
}

namespace {

// The widget point that shows a layout point, found by search (the view may scale and centre).
QPoint menusTestWidgetPoint(const Cabinet& cab, QPointF layoutPoint)
{
    QPoint best;
    double bestDistance = 1e9;
    // Tries each pixel of the widget and keeps the one whose layout point is nearest, measured as
    // the sum of the x and y distances. On a tie the first one stays, reading row by row. A widget
    // without size gives 0,0.
    for (int y = 0; y < cab.height(); ++y)
        for (int x = 0; x < cab.width(); ++x) {
            const QPointF l = cab.windowToLayout(QPointF(x, y));
            const double d = std::abs(l.x() - layoutPoint.x()) + std::abs(l.y() - layoutPoint.y());
            if (d < bestDistance) {
                bestDistance = d;
                best = QPoint(x, y);
            }
        }
    return best;
}

} // namespace

TEST(DesignPopups, RightClickOpensNewMenuOrPropertiesMenu)
{
    windowtest::RigWindow rig;
    MainWindow& w = *rig.window;
    Cabinet& cab = *w.mainCabinet;
    // The click point is searched in the widget's real geometry, so the window has to be sized,
    // shown and settled before the search.
    w.resize(400, 400);
    w.show();
    windowtest::settle();
    w.setEditMode(true);
    struct Case {
        QPointF at;
        const char* menu;
        bool highlighted;
    };
    // The first lamp record stands at 10,10 (20 x 20); 190,140 is empty space.
    const Case cases[] = {{{20, 20}, "PropertiesMenu", true}, {{190, 140}, "NewMenu", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        w.lastPopupMenu.clear();
        const QPoint p = menusTestWidgetPoint(cab, c.at);
        QTest::mousePress(&cab, Qt::RightButton, Qt::NoModifier, p);
        QTest::mouseRelease(&cab, Qt::RightButton, Qt::NoModifier, p);
        EXPECT_EQ(w.lastPopupMenu, QLatin1String(c.menu));
        if (c.highlighted) {
            EXPECT_TRUE(cab.picked);
            EXPECT_EQ(cab.pickKind, 9);
            // The pick must be the record that componentAt finds at the same layout point, so the
            // menu and the highlight speak of the same component.
            EXPECT_EQ(cab.pickNumber, cab.componentAt(c.at, true));
            tamb::RecTags lamp;
            ASSERT_TRUE(cab.layout.records.at(std::size_t(cab.pickNumber)).decode(lamp));
            EXPECT_EQ(lamp.type, 4);
        }
        if (QMenu* m = w.mainForm->findMenu(QLatin1String(c.menu)))
            m->close();
    }
    w.setEditMode(false);
}

namespace {

// Keeps the paths passed to addGame, so that a test can see both which game was reported and how
// often.
struct LifeCycleLibrary : hostfakes::FakeManager {
    QStringList added;
    void addGame(const QString& path) override { added << path; }
};

// Turns the snapshot reminder on for one scope. As the destructor turns it off, this also happens
// when a failed ASSERT leaves the test early.
struct ReminderOn {
    ReminderOn() { vorn::writeSettingInt("SnapShotReminders", 1); }
    ~ReminderOn() { vorn::writeSettingInt("SnapShotReminders", 0); }
};

} // namespace

TEST(GameLifeCycle, ALoadTakesUpTheNewGame)
{
    ReminderOn reminders;
    // A picture run loads games the same way but must leave no trace in the user's lists, so each
    // check below either holds for both runs or turns on this flag.
    for (bool pictureRun : {false, true}) {
        SCOPED_TRACE(pictureRun);
        windowtest::RigWindow rig;
        MainWindow& w = *rig.window;
        const QString game = QString::fromLocal8Bit(w.gameFilePath().c_str());
        LifeCycleLibrary library;
        w.hosts.gameManager = [&library]() -> GameManagerSlot* { return &library; };
        hostfakes::FakeMachineDebugger* debugger = nullptr;
        // The window asks this slot for a debugger when it opens one. The pointer is kept so that
        // the test can count how often the processor list was filled: once on opening, once more
        // after the load.
        w.hosts.makeMachineDebugger = [&debugger](MainWindow& window) -> MachineDebuggerSlot* {
            debugger = new hostfakes::FakeMachineDebugger(&window);
            return debugger;
        };
        w.openMachineDebugger();
        ASSERT_NE(debugger, nullptr);
        ASSERT_EQ(debugger->filled, 1);
        // What the previous game left: a link, glass artwork, a designer panel and its history.
        w.windowLink->leading = true;
        w.windowLink->peers.push_back({});
        w.glassArtwork.ok = true;
        w.artworkScale = 0.5;
        w.artworkOverlay = QImage(4, 4, QImage::Format_ARGB32);
        std::vector<QImage> overlays;
        QStringList panel;
        // The designer panel is only pretended to exist; the hooks beside it collect what the
        // window sends, in order.
        w.designer.panelExists = [] { return true; };
        w.designer.setArtworkOverlay = [&overlays](const QImage& image) { overlays.push_back(image); };
        w.designer.setGame = [&panel](const QString& path, const QString& names) {
            panel << QStringLiteral("game ") + path + QStringLiteral(" names ") + names;
        };
        w.designer.setArtworkStatus = [&panel](const QString& text) { panel << text; };
        w.undoStates.resize(2);
        // Emptied so that an entry found later can only come from the load below.
        w.recentGames.clear();
        w.picturesRunning = pictureRun;

        ASSERT_TRUE(w.mainCabinet->loadGame(rig.game.game, false));
        w.picturesRunning = false;

        EXPECT_FALSE(w.windowLink->leading);
        EXPECT_TRUE(w.windowLink->peers.empty());
        EXPECT_EQ(library.added, QStringList{game});
        // A picture run's games are not the user's: no recent game, no snapshot reminder.
        EXPECT_EQ(w.recentGames.isEmpty(), pictureRun);
        // The timer may not have been created in a picture run, so the pointer is checked before
        // it is asked.
        EXPECT_EQ(w.snapReminderTimer && w.snapReminderTimer->isActive(), !pictureRun);
        EXPECT_FALSE(w.glassArtwork.ok);
        EXPECT_EQ(w.artworkScale, 0.0);
        EXPECT_TRUE(w.artworkOverlay.isNull());
        // Exactly one call, with a null image: the old game's overlay is taken off the panel once
        // and nothing is put in its place.
        ASSERT_EQ(overlays.size(), 1u);
        EXPECT_TRUE(overlays[0].isNull());
        // The first text ends after "names " because the list of names is empty for the new game.
        // The status must follow it, as the list compares order too.
        EXPECT_EQ(panel, (QStringList{QStringLiteral("game ") + game + QStringLiteral(" names "),
                                      QStringLiteral("No artwork loaded")}));
        EXPECT_TRUE(w.undoStates.empty());
        EXPECT_EQ(debugger->filled, 2) << "the visible debugger lists the new machine's processors";
        // The display settings are not applied inside the load: the mark is still set when it
        // returns and goes once the event loop has run in settle().
        EXPECT_TRUE(w.displaySettingsPending);
        windowtest::settle();
        EXPECT_FALSE(w.displaySettingsPending);

        // The game that goes takes its reminder with it.
        if (!pictureRun) {
            // The hook is called directly to stand for the game's leaving. A picture run is left
            // out, since it may have no timer to look at.
            w.mainCabinet->onLeavingGame();
            EXPECT_FALSE(w.snapReminderTimer->isActive());
        }
    }
}

TEST(MenuStates, ExtraScreensDesignWithTheMainOne)
{
    windowtest::RigWindow rig;
    MainWindow& w = *rig.window;
    tamb::ScreenHeader h;
    h.number = 1;
    h.width = 320;
    h.height = 240;
    w.mainCabinet->layout.records.push_back(tamb::LayoutRecord::fromScreenHeader(h));
    w.mainCabinet->refreshAfterRecordEdit(false);
    w.rebuildScreenWindows();
    ASSERT_EQ(w.screens.size(), 1u);
    Cabinet& screen = *w.screens[0].cabinet;
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        // Moving the window makes the stored corner out of date, so the check after the switch
        // holds only if setEditMode reads the position again. Both directions are tested.
        w.screens[0].window->move(w.screens[0].window->pos() + QPoint(7, 3));
        w.setEditMode(on);
        EXPECT_EQ(screen.editMode, on);
        // The stored point is the corner of the cabinet on the desktop, not that of the window's
        // frame.
        EXPECT_EQ(w.screens[0].topLeft, screen.mapToGlobal(QPoint(0, 0)));
    }
    w.closeScreenWindows();
}

TEST(MenuStates, PublishFlagsLockTheOpenNotes)
{
    struct Case {
        int flags;
        bool design;
        bool readOnly;
    };
    // Outside design mode the notes are read-only whatever the flags. While designing, 0 and 1
    // leave them open and 2 and 3 lock them. So 1 allows editing the notes although it already
    // disables the lamp export.
    const Case cases[] = {{0, false, true}, {0, true, false}, {1, true, false},
                          {2, true, true},  {3, true, true},  {1, false, true}};
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    w.mainCabinet->newLayout(300, 200);
    w.notesOpen();
    ASSERT_TRUE(w.notesForm && w.notesForm->window);
    auto* notes = qobject_cast<QPlainTextEdit*>(w.notesForm->find(QStringLiteral("Notes")));
    ASSERT_NE(notes, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + (c.design ? " designing" : " playing"));
        w.mainCabinet->layout.setHeaderInt(150, c.flags);
        // The opposite mode comes first so that the second call is a real change. The notes are
        // shown between the two, because the switch under test has to find them open.
        w.setEditMode(!c.design);
        w.notesForm->window->show();
        w.setEditMode(c.design);
        EXPECT_EQ(notes->isReadOnly(), c.readOnly);
        // Hidden outside design mode, where a hidden action counts as disabled.
        if (c.design)
            EXPECT_EQ(menusTestAction(w, "LampImageEditor1")->isEnabled(), c.flags == 0);
    }
    w.notesForm->window->close();
    w.setEditMode(false);
}
