// The lines the window writes into its game's file: the layout's title and version, and where
// the window and its cropped view stood, so that the next load puts them back.
#include "machine/host/settingsstore.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"
#include "ui/screenmodes.h"

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

QString headerText(const Cabinet& cabinet, int tag)
{
    const std::string raw = cabinet.layout.headerString(tag);
    return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
}

QRect relativeToScreen(const QRect& r, const QWidget* window)
{
    QScreen* s = screenAtPoint(window, r.topLeft());
    const QPoint origin = s ? s->geometry().topLeft() : QPoint();
    return QRect(r.topLeft() - origin, r.size());
}

} // namespace

unsigned int layoutSeed()
{
    // Read every time: the setting is this installation's and may be set by hand to its old
    // value, whose leading digits count (none gives 0, which stays as it is).
    std::string stored;
    if (vorn::settingsGet("LayoutSeed", stored) && !stored.empty())
        return static_cast<unsigned int>(std::strtoul(stored.c_str(), nullptr, 10) & 0xFFFFFFFFu);
    // A run that stores no settings keeps the number it drew for the rest of the process.
    static std::atomic<long long> unstored{-1};
    if (const long long kept = unstored.load(); kept >= 0)
        return static_cast<unsigned int>(kept);
    const std::uint64_t r = QRandomGenerator::global()->generate();
    const auto seed = static_cast<unsigned int>((r * 2147483647ull) >> 32);
    if (!vorn::settingsSet("LayoutSeed", std::to_string(seed)))
        unstored = seed;
    return seed;
}

QString gameLineText(const QString& text)
{
    // The loader refuses a game file whose line holds a NUL, and a line break would start a line
    // of its own.
    QString out = text;
    for (QChar& c : out)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            c = QLatin1Char(' ');
    while (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

void MainWindow::snapshotPlacement()
{
    PlacementSnapshot s;
    const Cabinet& c = *mainCabinet;
    const QString preferred = headerText(c, 44);
    s.title = gameLineText(
        !preferred.isEmpty() && !preferred.startsWith(QLatin1Char(' ')) ? preferred : headerText(c, 12));
    s.version = gameLineText(headerText(c, 13));
    s.crop = c.cropRect;
    if (croppedGeometry.isValid())
        s.croppedWindow = relativeToScreen(croppedGeometry, this);
    QRect display;
    if (screenMode != 0 || c.cropEnabled) {
        display = frameGeometry();
    } else {
        const QRect view = c.layoutViewRect().toRect();
        display = QRect(c.mapToGlobal(view.topLeft()), view.size());
    }
    s.display = relativeToScreen(display, this);
    s.displayChanged = geometryChanged;
    s.seed = layoutSeed();
    s.instancesValid = instanceLines(s.instances);
    if (keepLinkedPosition) {
        // With the shell in a windowed mode the window's frame is the shell's: the place is where
        // the layout is shown. Otherwise it is the cabinet's own top-left.
        QRect r = frameGeometry();
        QPoint at = c.mapToGlobal(QPoint(0, 0));
        if (shell && (screenMode == 0 || screenMode == 1)) {
            if (normalGeometry.isValid()) {
                r = normalGeometry;
            } else {
                const QRectF view = c.layoutViewRect();
                const QPoint corner(int(std::lround(view.x())), int(std::lround(view.y())));
                r = QRect(c.mapToGlobal(corner),
                          QSize(int(std::lround(view.width())), int(std::lround(view.height()))));
            }
            at = r.topLeft();
        }
        linkedPosition = at;
        s.keepPosition = true;
        s.position = QRect(at, r.size());
    }
    s.loadMode = loadMode;
    s.hadTitle = layoutHadTitle;
    s.hadVersion = layoutHadVersion;
    std::lock_guard<std::mutex> lock(placementMutex_);
    placement_ = s;
}

MainWindow::PlacementSnapshot MainWindow::placementSnapshot() const
{
    std::lock_guard<std::mutex> lock(placementMutex_);
    return placement_;
}

void MainWindow::saveWindowSettings()
{
    // On the GUI thread the copy is made fresh; elsewhere the last one is used.
    if (QThread::currentThread() == thread())
        snapshotPlacement();
    const PlacementSnapshot s = placementSnapshot();
    if (s.instancesValid)
        setGameSettingLines("Instance", s.instances);
    // An empty value removes the line: a title taken out of the layout leaves the game file too.
    if (!s.title.isEmpty() || s.hadTitle)
        setGameSetting("Game", s.title.toLatin1().toStdString());
    if (!s.version.isEmpty() || s.hadVersion)
        setGameSetting("Version", s.version.toLatin1().toStdString());
    if (s.keepPosition)
        setGameSetting("Position", QStringLiteral("%1 %2 %3 %4")
                                       .arg(s.position.x())
                                       .arg(s.position.y())
                                       .arg(s.position.width())
                                       .arg(s.position.height())
                                       .toStdString());
    // A window that keeps its linked position is placed by that line, not by where it was shown.
    if (s.displayChanged && !s.keepPosition)
        setGameSetting("DisplayPosition", QStringLiteral("%1 %2 %3 %4 %5")
                                              .arg(s.display.x())
                                              .arg(s.display.y())
                                              .arg(s.display.width())
                                              .arg(s.display.height())
                                              .arg(s.seed)
                                              .toStdString());
    if (s.crop.isEmpty()) {
        setGameSetting("CroppedPosition", std::string());
    } else {
        const QRect w = s.croppedWindow;
        setGameSetting("CroppedPosition", QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                                              .arg(s.crop.x())
                                              .arg(s.crop.y())
                                              .arg(s.crop.x() + s.crop.width())
                                              .arg(s.crop.y() + s.crop.height())
                                              .arg(w.x())
                                              .arg(w.y())
                                              .arg(w.width())
                                              .arg(w.height())
                                              .arg(s.seed)
                                              .toStdString());
    }
    if (s.loadMode >= 0)
        setGameSetting("LoadMode", std::to_string(s.loadMode));
}
