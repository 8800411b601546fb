#include "windowfixture.h"

#include "ui/cabinet/cabinet.h"
#include "ui/neighbours.h"

#include <QRect>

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

TEST(RecentGames, PositionAndLoadModeLines)
{
    struct Case {
        const char* name;
        bool keep;
        bool withShell;
        int screenMode;
        QRect normal; // the shell's rectangle, invalid for none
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
        for (const char* line : {"Position", "LoadMode", "DisplayPosition"})
            ASSERT_TRUE(w.setGameSetting(line, ""));
        w.shell = c.withShell ? &shell : nullptr;
        w.screenMode = c.screenMode;
        w.normalGeometry = c.normal;
        w.keepLinkedPosition = c.keep;
        w.loadMode = c.loadMode;
        w.linkedPosition = QPoint(-7, -7);
        w.resize(500, 400);
        w.show();
        windowtest::settle();
        w.geometryChanged = c.geometryChanged; // after the window's own first moves
        w.saveWindowSettings();

        const std::string position = w.gameSetting("Position");
        EXPECT_EQ(!position.empty(), c.position) << position;
        if (c.position) {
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
        w.shell = nullptr;
    }
}
