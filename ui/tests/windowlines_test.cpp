/*
 * Checks what saveWindowSettings writes to the game's settings: the window's place and load mode
 * in one test, the title and version in the other. Each row builds its own rig window, puts known
 * values in the settings, sets the state the save looks at, saves and reads the lines back with
 * gameSetting. In the second test the order counts: onGameLoaded notes whether the layout has a
 * title and a version, and after that they are taken out, so that the save can tell a removed
 * title from one that was never there.
 */
#include "windowfixture.h"

#include "layout/layout.h"
#include "ui/cabinet/cabinet.h"
#include "ui/neighbours.h"

#include <QRect>

#include <cstring>
#include <string>

namespace {

// A shell that only says it is there: the window then takes its place from the shell's rectangle.
class LinesShell : public DesktopShell {
public:
    void takeMenuBar(QMenuBar*) override {}
    void placeCabinet(Cabinet*) override {}
    void setKeyState(const QString&, bool, bool) override {}
    void setNoteInput(bool, bool) override {}
    void setBezelActive(bool) override {}
    bool libraryShowing() const override { return false; }
    void setMeters(const QString&, const QString&, const QString&, const QString&, bool,
                   const QString&) override
    {
    }
    void refresh() override {}
};

} // namespace

// Position follows keepLinkedPosition whether or not the geometry changed, as the shell rows show.
// DisplayPosition needs a changed geometry and no kept position.
TEST(RecentGames, PositionAndLoadModeLines)
{
    struct Case {
        const char* name;
        bool keep;
        bool withShell;
        int screenMode;
        QRect normal; // the shell's rectangle, invalid for none
        // With -1 no line is written; 0 is a mode like the others and is written as "0".
        int loadMode;
        bool geometryChanged;
        bool position, display, load;
    };
    const Case cases[] = {
        {"nothing kept", false, false, 0, {}, -1, true, false, true, false},
        {"a kept position takes the cabinet's corner and stops DisplayPosition",
         true,
         false,
         0,
         {},
         -1,
         true,
         true,
         false,
         false},
        {"the shell's rectangle in a windowed mode",
         true,
         true,
         0,
         {100, 50, 640, 480},
         2,
         false,
         true,
         false,
         true},
        {"the shell in a full-screen mode: the cabinet's corner",
         true,
         true,
         2,
         {100, 50, 640, 480},
         0,
         false,
         true,
         false,
         true},
        {"a load mode alone", false, false, 0, {}, 3, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windowtest::RigWindow rig;
        MainWindow& w = *rig.window;
        LinesShell shell;
        // Blank first, so a line that is filled afterwards was written by this row.
        for (const char* line : {"Position", "LoadMode", "DisplayPosition"})
            ASSERT_TRUE(w.setGameSetting(line, ""));
        w.shell = c.withShell ? &shell : nullptr;
        w.screenMode = c.screenMode;
        w.normalGeometry = c.normal;
        w.keepLinkedPosition = c.keep;
        w.loadMode = c.loadMode;
        // A marker point: still there after a save that writes no Position, replaced by the
        // written corner otherwise.
        w.linkedPosition = QPoint(-7, -7);
        w.resize(500, 400);
        w.show();
        windowtest::settle();
        w.geometryChanged = c.geometryChanged; // after the window's own first moves
        w.saveWindowSettings();

        const std::string position = w.gameSetting("Position");
        EXPECT_EQ(!position.empty(), c.position) << position;
        if (c.position) {
            // With the shell, mode 0 takes its rectangle and gives "100 50 640 480". Mode 2 falls
            // back to the cabinet's corner on the screen with the size of the whole window frame,
            // which may exceed the 500 by 400 set above.
            const bool shellRect = c.withShell && c.screenMode <= 1;
            const QPoint at = shellRect ? c.normal.topLeft() : w.mainCabinet->mapToGlobal(QPoint(0, 0));
            const QSize size = shellRect ? c.normal.size() : w.frameGeometry().size();
            EXPECT_EQ(position, std::to_string(at.x()) + " " + std::to_string(at.y()) + " " +
                                    std::to_string(size.width()) + " " + std::to_string(size.height()));
            EXPECT_EQ(w.linkedPosition, at) << "the written point is the linked position from now on";
        } else {
            EXPECT_EQ(w.linkedPosition, QPoint(-7, -7));
        }
        EXPECT_EQ(!w.gameSetting("DisplayPosition").empty(), c.display);
        EXPECT_EQ(w.gameSetting("LoadMode"), c.load ? std::to_string(c.loadMode) : std::string());
        // The shell was declared after the rig and is destroyed first, so the window must let go
        // of it here.
        w.shell = nullptr;
    }
}

TEST(RecentGames, ATitleTakenOutOfTheLayoutLeavesTheGameFile)
{
    struct Case {
        const char* name;
        const char* title44;
        const char* title12;
        const char* version;
        bool hadTitle, hadVersion;
    };
    const Case cases[] = {
        {"tag 12", "", "Big Win", "1.2", true, true},
        {"tag 44 before 12", "Bigger", "Big Win", "", true, false},
        {"tag 44 starting with a blank does not count", " x", "", "", false, false},
        {"nothing", "", "", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the rig, so the hook's reference stays valid while the window is torn
        // down.
        int managerUpdates = 0;
        WindowNeighbours n;
        n.updateManagerGame = [&managerUpdates](MainWindow&) { ++managerUpdates; };
        windowtest::RigWindow rig(std::move(n));
        MainWindow& w = *rig.window;
        Cabinet& cab = *w.mainCabinet;
        const auto setText = [&cab](int tag, const char* text) {
            // strlen leaves out the closing zero, so an empty text stores no bytes.
            cab.layout.setHeaderBytes(tag, tamb::Bytes(text, text + std::strlen(text)));
        };
        setText(44, c.title44);
        setText(12, c.title12);
        setText(13, c.version);
        ASSERT_TRUE(cab.onGameLoaded);
        cab.onGameLoaded();
        EXPECT_EQ(w.layoutHadTitle, c.hadTitle);
        EXPECT_EQ(w.layoutHadVersion, c.hadVersion);
        // Old values in both lines show what the save did: in the second row Game comes back blank
        // while Version keeps its text.
        ASSERT_TRUE(w.setGameSetting("Game", "Old title"));
        ASSERT_TRUE(w.setGameSetting("Version", "Old version"));
        // The title and version are taken out in the editor; the game file follows only when the
        // layout had them.
        setText(44, "");
        setText(12, "");
        setText(13, "");
        w.saveWindowSettings();
        EXPECT_EQ(w.gameSetting("Game"), c.hadTitle ? std::string() : std::string("Old title"));
        EXPECT_EQ(w.gameSetting("Version"), c.hadVersion ? std::string() : std::string("Old version"));
        // Leaving the game tells the Game Manager.
        ASSERT_TRUE(cab.onLeavingGame);
        cab.onLeavingGame();
        EXPECT_EQ(managerUpdates, 1);
    }
}
