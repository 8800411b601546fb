// Where a loaded game puts the window: the game's own DisplayPosition and CroppedPosition lines,
// the command line's placement and screen mode, and the pictures around the layout.
#include "machine/host/generalsettings.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"
#include "ui/screenmodes.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// The values are x, y, width, height and seed, with x and y relative to the screen. On a screen
// starting at x = 1920, a stored 100 becomes 2020. An empty rectangle means there is no usable
// position.
QRect displayPositionRect(const std::vector<int>& d, int seed, bool ignoreStored, const QRect& screen)
{
    // A position saved on another installation (another seed) is not this one's to use.
    if (d.size() <= 4 || d[4] != seed || ignoreStored || d[2] <= 0 || d[3] <= 0)
        return {};
    QRect r(screen.x() + d[0], screen.y() + d[1], d[2], d[3]);
    // A window wholly off the screen, as after a change of monitor, moves to its top left corner
    // with its size kept; a partly visible one stays.
    if (!r.intersects(screen))
        r.moveTopLeft(screen.topLeft());
    return r;
}

// The factor 1.0 prevents enlarging. A 1600 x 1200 layout in 1920 x 900 gets min(0.75, 1.2, 1.0) =
// 0.75, so 1200 x 900.
QSize scaledNaturalSize(QSize natural, QSize available)
{
    if (natural.width() <= 0 || natural.height() <= 0)
        return natural;
    const double s = std::min(
        {double(available.height()) / natural.height(), double(available.width()) / natural.width(), 1.0});
    return QSize(static_cast<int>(std::lround(natural.width() * s)),
                 static_cast<int>(std::lround(natural.height() * s)));
}

// Negative means not given, while 0 is a real choice: -1, 0, 3 gives 0.
int chosenScreenMode(int launchMode, int loadMode, int settingMode)
{
    if (launchMode >= 0)
        return launchMode;
    if (loadMode >= 0)
        return loadMode;
    return settingMode;
}

void MainWindow::applyDisplaySettings()
{
    displaySettingsPending = false;
    geometryChanged = false;
    // Marks the geometry changes below as restoring; the timer at the end clears it.
    restoringGeometry = true;
    croppedGeometry = QRect();
    mainCabinet->cropRect = QRect();
    mainCabinet->cropEnabled = false;
    if (screenMode != 0)
        setScreenMode(0);
    tilePicture = randomFolderImage("DefaultTiles");
    backdropPicture = randomFolderImage("DefaultBackdrops");
    const int seed = layoutSeed();
    const std::vector<int> d = gameSettingInts("DisplayPosition");
    normalGeometry = QRect();

    QScreen* own = windowScreen(this);
    if (positionGiven) {
        QScreen* s = screenAtPoint(this, linkedPosition);
        const QSize available = s ? s->availableGeometry().size() : QSize();
        const QSize size = sizeGiven ? linkedSize : scaledNaturalSize(mainCabinet->naturalSize(), available);
        normalGeometry = QRect(linkedPosition, size);
    } else {
        const QRect g = own ? own->geometry() : QRect();
        normalGeometry =
            displayPositionRect(d, seed, vorn::readSettingFlag("IgnoreLayoutSizePosition") != 0, g);
    }
    // Without a valid rectangle the window stays where it is.
    if (normalGeometry.isValid())
        setGeometry(normalGeometry);

    const std::vector<int> c = gameSettingInts("CroppedPosition");
    // Values 0 to 3 are the crop's left, top, right and bottom, and 4 to 7 the cropped window's x,
    // y, width and height. Edges 10, 20, 650, 500 give a crop of 640 x 480.
    if (c.size() > 7) {
        mainCabinet->cropRect = QRect(QPoint(c[0], c[1]), QSize(c[2] - c[0], c[3] - c[1]));
        const QRect g = own ? own->geometry() : QRect();
        if (c[6] > 0 && c[7] > 0)
            croppedGeometry = QRect(g.x() + c[4], g.y() + c[5], c[6], c[7]);
        if (vorn::readSettingFlag("LoadCropped") != 0 && !mainCabinet->cropRect.isEmpty())
            setCropped(true);
    }

    const std::string loadLine = gameSetting("LoadMode");
    // An empty line must become -1, since atoi would give 0 and override the ScreenMode setting.
    loadMode = loadLine.empty() ? -1 : std::atoi(loadLine.c_str());
    const int m = chosenScreenMode(launchScreenMode, loadMode, vorn::readSettingFlag("ScreenMode"));
    // Modes above 5 match neither branch. The second one picks mode 2 only if the launch gave no
    // mode.
    if (m >= 1 && m <= 5)
        setScreenMode(m);
    else if (m <= 0 && launchScreenMode < 0 && leadingLinkedSet && !screenPlacements().empty())
        setScreenMode(2);
    if (shell)
        shell->refresh();
    // The delay keeps the flag set for move and resize events that arrive after this function
    // returns.
    QTimer::singleShot(200, this, [this] { restoringGeometry = false; });
}
