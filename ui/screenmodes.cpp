// The screen modes of the main window: one operation changes frame, chrome and placement and
// remembers what it needs to come back to the normal window.
#include "ui/screenmodes.h"

#include "base/files.h"
#include "layout/rectags.h"
#include "machine/host/generalsettings.h"
#include "render/recimages.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

#include <QDir>
#include <QRandomGenerator>

#include <cmath>
#include <cstdio>

// QRect::bottom() and right() are inclusive, hence the + 1 and - 1. At most one side is cut: a
// virtual desktop of 3840x1080 at the origin with a primary available area of 1920x1040 becomes
// 3840x1040, because 1040 < 1080 takes the first branch and the width is not looked at.
QRect screenTargetRectOf(const ScreenAreas& areas, bool wholeDesktop, int mode)
{
    if (!wholeDesktop)
        return mode < 3 ? areas.available : areas.geometry;
    QRect r = areas.virtualGeometry;
    if (mode < 3) {
        const QRect& p = areas.primaryAvailable;
        if (p.height() < r.bottom() + 1)
            r.setBottom(p.height() - 1);
        else if (p.width() < r.right() + 1)
            r.setRight(p.width() - 1);
    }
    return r;
}

QRect enlargedViewRect(QSize target, QSize screen, double aspect, bool portraitFront)
{
    const int W = target.width(), H = target.height();
    int w = 0, h = 0;
    if (aspect <= 0.0)
        aspect = 1.0;
    // A portrait front fills the height first, a landscape one the width, and the other side
    // follows from aspect. In a 1920x1080 target on a screen of that size, aspect 0.75 gives
    // 810x1080 at x 555; a landscape 1.6 would need a height of 1200, so it falls back to
    // 1728x1080 at x 96.
    if (portraitFront) {
        w = static_cast<int>(std::floor(H * aspect));
        h = H;
        if (w > screen.width()) {
            w = screen.width();
            h = static_cast<int>(W / aspect);
        }
    } else {
        h = static_cast<int>(std::ceil(W / aspect));
        w = W;
        if (h > screen.height()) {
            h = H;
            w = static_cast<int>(H * aspect);
        }
    }
    return QRect((W - w) / 2, (H - h) / 2, w, h);
}

FittedWindow fitFullScreenWindow(const QRect& area, const QRect& screen, const QRect& frame, QSize client,
                                 int chrome, double aspect)
{
    if (aspect <= 0.0)
        aspect = 1.0;
    // fw and fh are what the window frame adds around the client. With a 1920x1040 area, a frame
    // of 816x639 around 800x600, chrome 61 and aspect 1.5, they are 16 and 39, cw is (1040 - 61 -
    // 39) * 1.5 = 1410, and the outer size becomes 1426x1040.
    const int fw = frame.width() - client.width();
    const int fh = frame.height() - client.height();
    const int cw = static_cast<int>(std::floor((area.height() - chrome - fh) * aspect));
    int W = fw + cw;
    int H = area.height();
    if (screen.width() < cw) {
        W = area.width();
        H = static_cast<int>(std::ceil((area.width() - fw) / aspect)) + chrome + fh;
    }
    // The window grows about its old horizontal centre and is then pushed back inside the area: a
    // frame at left 100 widened from 816 to 1426 would start at -205 and is moved to the area's
    // left edge.
    int x = frame.left() - (W - frame.width()) / 2;
    if (x + W > area.right() + 1)
        x = area.right() + 1 - W;
    else if (x < area.left())
        x = area.left();
    const int y = std::max(area.top(), area.top() + (area.height() - H) / 2);
    // The position is that of the outer frame but the size is without it, which is what
    // QWidget::move and resize expect from the caller in setScreenMode.
    return {QPoint(x, y), QSize(W - fw, H - fh)};
}

QScreen* windowScreen(const QWidget* widget)
{
    if (widget)
        if (QScreen* s = widget->screen())
            return s;
    return QGuiApplication::primaryScreen();
}

// A point in a gap between monitors belongs to no screen; the widget's own screen then answers,
// and after that the primary one.
QScreen* screenAtPoint(const QWidget* widget, QPoint point)
{
    if (QScreen* s = QGuiApplication::screenAt(point))
        return s;
    return windowScreen(widget);
}

// Rectangles whose screen cannot be found stay null, so callers see zero sizes, not stale ones.
ScreenAreas screenAreasOf(QWidget* widget)
{
    ScreenAreas a;
    if (QScreen* s = windowScreen(widget)) {
        a.geometry = s->geometry();
        a.available = s->availableGeometry();
        a.virtualGeometry = s->virtualGeometry();
    }
    if (QScreen* p = QGuiApplication::primaryScreen())
        a.primaryAvailable = p->availableGeometry();
    return a;
}

QRect screenTargetRect(QWidget* widget, int mode)
{
    return screenTargetRectOf(screenAreasOf(widget), vorn::readSettingFlag("UseWholeDesktop") != 0, mode);
}

QRect nativeFrameRect(QWidget* widget)
{
    // Qt's frame geometry is what the window system reported for the decorated window.
    return widget ? widget->frameGeometry() : QRect();
}

// Position and size are truncated separately, so the right edge can fall a pixel short: x 10 and
// width 10 at scale 1.25 without offset give 12 and 12, ending at 24 where the exact edge is 25.
// Without a Cabinet the rectangle comes back unchanged.
QRect layoutRectToWidget(const Cabinet* cabinet, const QRect& r)
{
    if (!cabinet)
        return r;
    const ViewMapping m = cabinet->viewMapping();
    const double sy = m.sy();
    return QRect(static_cast<int>(r.x() * m.scaleX + m.offsetX), static_cast<int>(r.y() * sy + m.offsetY),
                 static_cast<int>(r.width() * m.scaleX), static_cast<int>(r.height() * sy));
}

// ---------------------------------------------------------------------------------------------

double MainWindow::layoutAspect() const
{
    QRect r(0, 0, mainCabinet->layoutWidth, mainCabinet->layoutHeight);
    if (mainCabinet->cropEnabled && !mainCabinet->cropRect.isEmpty())
        r = mainCabinet->cropRect;
    return r.height() > 0 ? double(r.width()) / r.height() : 1.0;
}

// Moves and sizes the window so that the Cabinet inside it covers r, given in global pixels. The
// present distance between window and Cabinet is carried over: with 60 pixels of bars above the
// Cabinet, the window starts 60 above r and is taller by the same bars. In the shell's normal mode
// the window is left alone.
void MainWindow::placeCabinetAt(const QRect& r)
{
    if (shell && screenMode == 0)
        return;
    const QPoint cabinetTopLeft = mainCabinet->mapToGlobal(QPoint(0, 0));
    const QRect g = geometry();
    const QPoint topLeft = r.topLeft() + (g.topLeft() - cabinetTopLeft);
    const QSize size = r.size() + (g.size() - mainCabinet->size());
    setGeometry(QRect(topLeft, size));
}

// Returns the index of the first matching header; headers that fail to convert are passed over,
// and -1 means no match.
int MainWindow::findScreenRecord(int screenNumber) const
{
    const auto& records = mainCabinet->layout.records;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].type != tamb::kScreenHeaderType)
            continue;
        tamb::ScreenHeader h;
        if (records[i].toScreenHeader(h) && h.number == screenNumber)
            return static_cast<int>(i);
    }
    return -1;
}

void MainWindow::showChrome(bool on)
{
    if (shell) {
        if (meterToolBar)
            meterToolBar->hide();
        statusBar()->hide();
        return;
    }
    // Changing a window flag makes Qt hide the window, so a window that was visible has to be
    // shown again at the end. The flag is touched only when the frame really has to change, which
    // spares that hide and show.
    const bool wasVisible = isVisible();
    if (windowFlags().testFlag(Qt::FramelessWindowHint) == on)
        setWindowFlag(Qt::FramelessWindowHint, !on);
    if (QMenuBar* bar = menuBar())
        bar->setVisible(on);
    if (meterToolBar)
        meterToolBar->setVisible(on && meterPanelShown);
    statusBar()->setVisible(on);
    if (wasVisible && !isVisible())
        show();
}

void MainWindow::applyBackgroundTransparency(bool allowed)
{
    const std::uint32_t t8 = mainCabinet->backgroundColour(8, 0);
    const std::uint32_t t15 = mainCabinet->backgroundColour(15, 0);
    const std::uint32_t key = mainCabinet->backgroundColour(9, 0) & 0xFFFFFFu;
    const bool on = allowed && (t8 != 0 || t15 != 0);
    setColourKeyTransparency(on, key);
    // The alpha byte keeps a black key apart from no key: key 0 is stored as 0xFF000000, while 0
    // stands for off. The fill depends on the value for 15 alone, although either value turns the
    // transparency on.
    mainCabinet->backgroundKeyColour = on && t15 != 0 ? (key | 0xFF000000u) : 0;
    mainCabinet->update();
}

void MainWindow::setColourKeyTransparency(bool on, std::uint32_t key)
{
    colourKeyOn = on;
    colourKey = key;
    // X11 and Wayland windows have no colour key: the key fill is still drawn by the Cabinet.
    if (on && !colourKeyNoticeGiven) {
        colourKeyNoticeGiven = true;
        std::fprintf(stderr,
                     "This window system has no colour-keyed windows; the key colour is filled instead\n");
    }
}

void MainWindow::setScreenMode(int mode)
{
    // Mode 7 is resolved before previousScreenMode is overwritten below, so repeated requests swap
    // between two modes: after going from 0 to 3, the first 7 returns to 0 and the next to 3.
    if (mode == 7)
        mode = previousScreenMode;
    if (mode == screenMode || mode < 0 || mode > 6)
        return;
    const int old = screenMode;
    previousScreenMode = old;

    // What to come back to.
    if (shell && old == 2) {
        borderlessRect = QRect(mainCabinet->mapToGlobal(QPoint(0, 0)), mainCabinet->size());
    } else if (old == 0) {
        // These places must be read before chrome, frame or geometry change. layoutScreenRect is
        // the drawn layout in global pixels, so modes 2 and 3 can put the front exactly where it
        // was; moves among the borderless modes keep the value taken on leaving mode 0.
        normalGeometry = geometry();
        const QRectF v = mainCabinet->layoutViewRect();
        const QPoint origin = mainCabinet->mapToGlobal(QPoint(0, 0));
        layoutScreenRect =
            QRect(origin.x() + static_cast<int>(std::round(v.x())),
                  origin.y() + static_cast<int>(std::round(v.y())), static_cast<int>(std::round(v.width())),
                  static_cast<int>(std::round(v.height())));
        if (shell && borderlessRect.isValid())
            layoutScreenRect = borderlessRect;
    }
    if (shell) {
        // Read before showNormal() below, which would lose the answer that the return to mode 0
        // needs.
        if (old == 0)
            wasMaximized = isMaximized();
        if (mode >= 2 && mode <= 5 && isMaximized())
            showNormal();
    }
    screenMode = mode;

    if (old == 6) {
        if (neighbours.hideGameManager)
            neighbours.hideGameManager(*this);
        setTrackballCapture(true);
    }
    // Taken before the switch resizes the window: mode 4 judges portrait or landscape by the
    // front's former shape, and afterwards the Cabinet would have the shape of the screen.
    const QSize cabinetSize = mainCabinet->size();

    switch (mode) {
    case 0:
        applyBackgroundTransparency(false);
        mainCabinet->viewMode = 0;
        surroundPicture = QImage();
        surroundTiled = false;
        showChrome(true);
        // In the shell mode 1 is itself the maximized window, so coming back from it goes to the
        // normal size even if the window was maximized before; the other modes restore the
        // maximized state.
        if (shell && old != 1 && wasMaximized) {
            showMaximized();
            show();
            break;
        }
        if (shell && isMaximized())
            showNormal();
        if (normalGeometry.isValid()) {
            if (normalGeometry.size() != size()) {
                restoringSize_ = normalGeometry.size();
                // A window system that never reports that size must not keep the aspect off.
                QTimer::singleShot(1000, this, [this] { restoringSize_ = QSize(); });
            }
            setGeometry(normalGeometry);
        }
        show();
        break;
    case 1:
        if (shell) {
            showMaximized();
        } else if (old == 6) {
            show();
        } else {
            const FittedWindow f =
                fitFullScreenWindow(screenTargetRect(this, 1), screenAreasOf(this).geometry, frameGeometry(),
                                    size(), height() - mainCabinet->height(), layoutAspect());
            move(f.topLeft);
            resize(f.size);
            show();
        }
        break;
    case 2:
        mainCabinet->viewMode = 1;
        surroundPicture = QImage();
        surroundTiled = false;
        showChrome(false);
        setGeometry(layoutScreenRect.isValid() ? layoutScreenRect : geometry());
        show();
        applyBackgroundTransparency(true);
        break;
    case 3:
    case 4:
    case 5: {
        applyBackgroundTransparency(false);
        showChrome(false);
        const QRect t = screenTargetRect(this, mode);
        setGeometry(t);
        show();
        mainCabinet->viewMode = 2;
        if (mode == 3) {
            // The view rectangle is relative to the window, which now starts at t: a layout at
            // global (2020, 150) on a target starting at (1920, 0) is drawn at (100, 150) and so
            // does not move on the screen.
            mainCabinet->viewRect = layoutScreenRect.translated(-t.topLeft());
        } else if (mode == 5) {
            mainCabinet->viewRect = QRect(0, 0, t.width(), t.height());
            surroundPicture = QImage();
            surroundTiled = false;
            // The stretched front covers the whole window, so this leaves before a surround is
            // chosen.
            break;
        } else {
            mainCabinet->viewRect =
                enlargedViewRect(t.size(), screenAreasOf(this).geometry.size(), layoutAspect(),
                                 cabinetSize.height() > cabinetSize.width());
        }
        chooseSurroundPicture();
        break;
    }
    case 6:
        setTrackballCapture(false);
        if (neighbours.showGameManager)
            neighbours.showGameManager(*this);
        hide();
        break;
    default: break;
    }

    if (shell)
        shell->setChromeVisible(mode < 2 || mode > 5);
    // The hint comes only on entering modes 2 to 5 from outside them; going from 2 to 3 does not
    // repeat it.
    if (shell && mode >= 2 && mode <= 5 && !(old >= 2 && old <= 5))
        QTimer::singleShot(250, this, [this] { showScreenModeHint(); });

    // The Cabinet draws the surround itself, behind the layout.
    mainCabinet->widgetBackground = surroundPicture;
    mainCabinet->widgetBackgroundTiled = surroundTiled;
    mainCabinet->update();
    updateWindowTitle();
    if (mode != 6) {
        activateWindow();
        mainCabinet->setFocus(Qt::OtherFocusReason);
    }
    // Linked windows learn the new geometry; a leader re-arranges its followers.
    scheduleGeometryAnnounce();
    scheduleLinkedScreens();
}

ScreenModeHint screenModeHintOf(bool escapeFree, bool following)
{
    if (escapeFree)
        return {true, QStringLiteral("ESC"),
                following ? QStringLiteral("back to VORN Desktop")
                          : QStringLiteral("back to VORN Desktop  -  or click the top-left corner")};
    if (following)
        return {};
    return {true, QString(), QStringLiteral("Click the top-left corner to return to VORN Desktop")};
}

void MainWindow::showScreenModeHint()
{
    // Checked again because the call comes from a timer: the mode may have changed in the 250 ms
    // since it was started.
    if (!shell || screenMode < 2 || screenMode > 5)
        return;
    const bool escapeFree = !mainCabinet->keySwitchMap.count(27) && !mainCabinet->keyButtonMap.count(27);
    lastScreenModeHint = screenModeHintOf(escapeFree, false);
    // The shell hides the status bar, so the way back is a plate of its own over the machine.
    if (lastScreenModeHint.shown)
        shell->showHint(frameGeometry(), lastScreenModeHint.keyText, lastScreenModeHint.message);
}

namespace {

// A flag or number tag of a record: present and, when it holds bytes, not all of them 0.
bool tagOn(const tamb::TagList& list, int tag)
{
    const tamb::RecTagEntry* e = tamb::findTag(list, tag);
    if (!e)
        return false;
    // A tag without bytes is on by its presence alone. With bytes, 00 00 is off and 00 01 is on,
    // whatever the byte order.
    if (e->value.empty())
        return true;
    for (auto b : e->value)
        if (b != 0)
            return true;
    return false;
}

} // namespace

// A part that is no number still keeps its place, so later positions do not shift: "10  20 x 5"
// gives 10, 20, 0, 5.
std::vector<int> gameSettingIntsOf(const std::string& value)
{
    std::vector<int> out;
    const QStringList parts =
        QString::fromLocal8Bit(value.c_str()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& p : parts)
        out.push_back(p.toInt(nullptr, 10));
    return out;
}

std::vector<int> MainWindow::gameSettingInts(const std::string& name)
{
    return gameSettingIntsOf(gameSetting(name));
}

QImage randomFolderImage(const QString& folder)
{
    QDir dir(folder);
    const QStringList files = dir.entryList(
        {QStringLiteral("*.bmp"), QStringLiteral("*.jpg"), QStringLiteral("*.png")}, QDir::Files);
    // Must come before the draw, since an empty list has no index to pick. A picked file that Qt
    // cannot read also ends as a null image.
    if (files.isEmpty())
        return {};
    const int pick =
        static_cast<int>(QRandomGenerator::global()->bounded(static_cast<quint32>(files.size())));
    return QImage(dir.filePath(files[pick]));
}

QImage randomFolderImage(const char* name)
{
    return randomFolderImage(QString::fromStdString(vorn::programFolder()) + QLatin1Char('/') +
                             QLatin1String(name));
}

// Tries the sources in order: the tile picture if the layout asks for it, the layout's own
// picture, then the tile and backdrop settings. If none applies the surround stays null. It only
// sets the two members; setScreenMode hands them to the Cabinet afterwards.
void MainWindow::chooseSurroundPicture()
{
    surroundPicture = QImage();
    surroundTiled = false;
    QImage border;
    bool decoded = false;
    tamb::RecTags tags;
    if (const int index = backgroundComponentIndex(*mainCabinet);
        index >= 0 && index < static_cast<int>(mainCabinet->layout.records.size()))
        decoded = mainCabinet->layout.records[static_cast<std::size_t>(index)].decode(tags);
    if (decoded)
        if (const auto* bmp = tamb::findTag(tags.typeTags, 12); bmp && !bmp->value.empty())
            border = imageFromBmpBytes(bmp->value);
    if (vorn::readSettingFlag("IgnoreLayoutBackgrounds") == 0) {
        // A layout that asks for tiles while no tile picture is loaded falls through to its own
        // picture, and from there to the settings.
        if (decoded && tagOn(tags.typeTags, 14) && !tilePicture.isNull()) {
            surroundPicture = tilePicture;
            surroundTiled = true;
            return;
        }
        if (!border.isNull()) {
            surroundPicture = border;
            surroundTiled = decoded && tagOn(tags.typeTags, 13);
            return;
        }
    }
    if (vorn::readSettingFlag("RandomTiles") != 0 && !tilePicture.isNull()) {
        surroundPicture = tilePicture;
        surroundTiled = true;
    } else if (vorn::readSettingFlag("RandomBackDrops") != 0 && !backdropPicture.isNull()) {
        surroundPicture = backdropPicture;
    }
}
