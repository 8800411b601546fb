// The main window's side of linked play between program instances: the window link's callbacks,
// the toasts, the geometry it reports, the embedding of the followers' windows in the leader's
// display area, and the machine link's start with the link clock and the Instance lines.
#include "base/files.h"
#include "forms/form.h"
#include "link/machinelink.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kToastMs = 2000;
constexpr int kGeometryAnnounceMs = 150;
constexpr int kLinkArrangeMs = 30;
// About 0.78, so the window behind shows through a little.
constexpr double kToastOpacity = 200.0 / 255.0;

QRect virtualDesktop()
{
    // Without any screen the result is an empty rectangle.
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->virtualGeometry() : QRect();
}

// The machine's clock resumes without owing the time it stood.
void resumeCabinetClock(Cabinet* c)
{
    if (!c)
        return;
    c->tickClock.restart();
    c->clock.restart(0);
}

int roundHalfAway(double v)
{
    // Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
    return static_cast<int>(std::lround(v));
}

} // namespace

void MainWindow::linkSetup()
{
    // An existing link object is kept and only its callbacks are set again. They are all in place
    // before listen() below, so the first message finds them.
    if (!windowLink)
        windowLink = std::make_unique<WindowLink>();
    WindowLink& l = *windowLink;
    l.gamePath = [this] {
        // An empty path stands for no game, whether none was loaded or it has been closed.
        if (!isGameLoaded() || isGameClosed())
            return QString();
        return QString::fromLocal8Bit(gameFilePath().c_str());
    };
    l.linkType = [this] { return linkType(); };
    l.toast = [this](const QString& text) { showToast(text); };
    l.forwardedKey = [this](int key, int modifiers) { typeForwardedKey(key, modifiers); };
    l.library = [this](int request) {
        switch (request) {
        // Request 0 brings up the library: without the shell through screen mode 6, with it by
        // leaving any mode above 1 and then focusing the search. Requests 1 and 2 hide and show
        // the window, and other numbers are ignored.
        case 0:
            if (!shell) {
                setScreenMode(6);
            } else {
                if (screenMode > 1)
                    setScreenMode(0);
                shell->focusSearch();
            }
            break;
        case 1: hide(); break;
        case 2: show(); break;
        default: break;
        }
    };
    l.randomGame = [this] { randomGame(); };
    l.closeWindow = [this] { close(); };
    l.resetReload = [this] {
        if (!isGameLoaded())
            return;
        resetDrift();
        runCommand(12);
        // The clocks restart after the command, so the time it took is not owed either.
        resumeCabinetClock(cabinet);
    };
    l.stayOnTop = [this](bool on) {
        // Qt hides a window when its flags change, so it is shown again, but only if it was
        // visible before.
        const bool wasVisible = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        if (wasVisible)
            show();
    };
    l.reset = [this] {
        if (!isGameLoaded())
            return;
        runCommand(5);
        resumeCabinetClock(cabinet);
    };
    l.moved = [this](int dx, int dy) { move(pos() + QPoint(dx, dy)); };
    l.meters = [this](const QString& path, int in, int out, int played) {
        // A peer may name any file: only a game the library lists takes its meters.
        if (!linkHooks.libraryHasGame || !linkHooks.libraryHasGame(path) || !linkHooks.updateMeters)
            return;
        linkHooks.updateMeters(path, in, out, played);
    };
    l.geometry = [this] { return linkGeometry(); };
    l.hostRect = [this](const QRect& rect, std::size_t host) { embedInHost(rect, host); };
    l.batchRead = [this] { scheduleLinkedScreens(); };

    // The touch shell, which would not listen, is not in this build. A transport that cannot
    // listen is told once per process.
    QString error;
    static bool told = false;
    // listen() stands first in the condition, so it is tried on each call and only the message is
    // held back. A failure does not stop the setup.
    if (!l.listen(&error) && !told) {
        told = true;
        std::fprintf(stderr, "[wlink] cannot listen on %s: %s\n",
                     WindowLink::serverName(currentProcessId()).toLocal8Bit().constData(),
                     error.toLocal8Bit().constData());
    }
}

void MainWindow::typeForwardedKey(int vk, int modifiers)
{
    QWidget* volume = nullptr;
    if (linkHooks.volumeWindow)
        volume = linkHooks.volumeWindow();
    else if (volumeForm)
        volume = volumeForm->window;
    // An open volume window takes the forwarded keys; otherwise they go to the main cabinet. A
    // volumeWindow hook, when set, decides alone, even if it returns null.
    QWidget* receiver = volume && volume->isVisible() ? volume : static_cast<QWidget*>(mainCabinet);
    if (linkHooks.sendKey)
        linkHooks.sendKey(receiver, vk, modifiers);
    else
        sendSyntheticKey(receiver, vk, modifiers);
}

void MainWindow::showToast(const QString& text)
{
    // The timer's callback holds a share of this pointer, which keeps the form alive after the
    // method returns until the callback resets it.
    auto form = std::make_shared<std::unique_ptr<dfm::Form>>(
        std::make_unique<dfm::Form>(QStringLiteral("TINFOFORM"), this, false));
    QWidget* w = (*form)->window;
    if (!w) {
        form->reset();
        return;
    }
    w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The notice must not take the focus, or keys meant for the game would go to it.
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setWindowOpacity(kToastOpacity);
    QPalette pal = w->palette();
    pal.setColor(QPalette::All, QPalette::Window, QColor(255, 249, 173));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    if (auto* label = qobject_cast<QLabel*>((*form)->find(QStringLiteral("Label"))))
        label->setText(text);
    const QPoint centre = frameGeometry().center();
    w->move(centre - QPoint(w->width() / 2, w->height() / 2));
    w->show();
    // linkReady() reports false while this window is visible. A later toast takes its place here,
    // and the earlier one is still closed by its own timer.
    toastWindow = w;
    std::fprintf(stderr, "[wlink] toast '%s'\n", text.toLocal8Bit().constData());
    // A coarse timer may fire up to 5% early; the notice promises its whole two seconds.
    QTimer::singleShot(kToastMs, Qt::PreciseTimer, this, [form, guard = QPointer<QWidget>(w)] {
        // The guard is null if the widget has already been destroyed. With this window as the
        // timer's context, the callback does not run at all once the main window is gone.
        if (guard) {
            guard->hide();
            guard->deleteLater();
        }
        form->reset();
    });
}

QRect MainWindow::displayRect()
{
    // A valid stored rectangle wins. Otherwise the cabinet's layout view is used, with its corner
    // mapped to the desktop and its size only rounded.
    if (normalGeometry.isValid())
        return normalGeometry;
    const QRectF r = mainCabinet->layoutViewRect();
    const QPoint topLeft(roundHalfAway(r.x()), roundHalfAway(r.y()));
    const QSize size(static_cast<int>(std::lround(r.width())), static_cast<int>(std::lround(r.height())));
    return QRect(mainCabinet->mapToGlobal(topLeft), size);
}

WindowLink::Geometry MainWindow::linkGeometry()
{
    WindowLink::Geometry g;
    g.rect = QRect(mainCabinet->mapToGlobal(QPoint(0, 0)), mainCabinet->size());
    g.mode = screenMode >= 2 && screenMode <= 5 ? 2 : 0;
    // While embedded, the place and mode from before the embedding are reported. The current
    // rectangle was set by the leader, and sending it back would feed the leader's own placement
    // into its next arrangement.
    if (embeddedInHost) {
        g.rect = hostGeometry;
        g.mode = savedScreenMode >= 2 && savedScreenMode <= 5 ? 2 : 0;
    } else if (shell && (screenMode == 0 || screenMode == 1) && windowLink &&
               (windowLink->leading || windowLink->following)) {
        g.rect = displayRect();
        g.mode = 2;
    }
    return g;
}

void MainWindow::scheduleGeometryAnnounce()
{
    if (!windowLink || !(windowLink->leading || windowLink->following))
        return;
    // The timer is created on first use. Each further call restarts it, so a run of moves sends
    // one message, 150 ms after the last. Its callback tests the link again, since that may have
    // ended meanwhile.
    if (!geometryAnnounceTimer) {
        geometryAnnounceTimer = new QTimer(this);
        geometryAnnounceTimer->setSingleShot(true);
        geometryAnnounceTimer->setInterval(kGeometryAnnounceMs);
        connect(geometryAnnounceTimer, &QTimer::timeout, this, [this] {
            if (windowLink && (windowLink->leading || windowLink->following))
                windowLink->sendGeometryToAll();
        });
    }
    geometryAnnounceTimer->start();
}

void MainWindow::scheduleLinkedScreens()
{
    if (!shell || !windowLink)
        return;
    const bool inProcess = linkHooks.inProcessSetOpen && linkHooks.inProcessSetOpen();
    // peersEmbedded counts even when this window no longer leads, because the followers still have
    // to be released.
    if (!windowLink->leading && !peersEmbedded && !inProcess)
        return;
    if (!linkArrangeTimer) {
        linkArrangeTimer = new QTimer(this);
        linkArrangeTimer->setSingleShot(true);
        linkArrangeTimer->setInterval(kLinkArrangeMs);
        connect(linkArrangeTimer, &QTimer::timeout, this, [this] {
            // Which arrangement applies is decided when the timer fires, so a set opened or closed
            // during the delay is treated by its state then.
            if (linkHooks.inProcessSetOpen && linkHooks.inProcessSetOpen()) {
                if (linkHooks.arrangeInProcessSet)
                    linkHooks.arrangeInProcessSet();
            } else {
                arrangeLinkedScreens();
            }
        });
    }
    linkArrangeTimer->start();
}

void MainWindow::arrangeLinkedScreens()
{
    if (!shell || !windowLink)
        return;
    WindowLink& l = *windowLink;
    // Each peer's place must be known because the area is the union of all of them. As long as one
    // is missing, the code below takes the release path.
    const bool embed =
        l.leading && (screenMode == 0 || screenMode == 1) && !l.peers.empty() && l.everyPeerGeometryKnown();
    if (embed) {
        const QRect own = displayRect();
        QRect area = own;
        // An own area of 800 by 600 at (0, 0) and a peer of the same size at (0, -600) give an
        // area of 800 by 1200 at (0, -600).
        for (const WindowLink::Peer& p : l.peers)
            area = area.united(p.rect);
        if (linkHooks.setLinkedArea)
            linkHooks.setLinkedArea(area, own);
        const auto host = static_cast<std::size_t>(winId());
        for (const WindowLink::Peer& p : l.peers)
            l.sendHostRect(p.pid, linkHooks.mapLinkedRect ? linkHooks.mapLinkedRect(p.rect) : p.rect, host);
        peersEmbedded = true;
        return;
    }
    if (peersEmbedded) {
        // An invalid rectangle with host 0 is the release message: embedInHost() restores the
        // follower on it. Clearing peersEmbedded afterwards keeps it from being sent again on each
        // later call.
        for (const WindowLink::Peer& p : l.peers)
            l.sendHostRect(p.pid, QRect(), 0);
    }
    peersEmbedded = false;
    if (linkHooks.setLinkedArea)
        linkHooks.setLinkedArea(QRect(), QRect());
}

void MainWindow::embedInHost(const QRect& rect, std::size_t host)
{
    auto setOwner = [this](std::size_t owner, bool topmost) {
        ownerWindow = owner;
        if (linkHooks.setWindowOwner) {
            linkHooks.setWindowOwner(owner, topmost);
            return;
        }
        // Changing the flag hides the window and can recreate the native one, so it is shown again
        // if needed and the owner is attached last.
        const bool wasVisible = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
        if (wasVisible)
            show();
        setOwnerHandle(owner);
    };
    if (rect.isValid()) {
        if (!embeddedInHost) {
            // This must run while embeddedInHost is still false, as linkGeometry() would otherwise
            // return hostGeometry itself. Only the first valid rectangle saves the state; later
            // ones just move the window.
            hostGeometry = linkGeometry().rect;
            savedWindowRect = geometry();
            savedScreenMode = screenMode;
            embeddedInHost = true;
            if (screenMode != 2)
                setScreenMode(2);
        }
        if (geometry() != rect)
            setGeometry(rect);
        setOwner(host, false);
        return;
    }
    if (!embeddedInHost)
        return;
    // The flag is cleared first, so linkGeometry() reports the window's real place again during
    // and after the restoring.
    embeddedInHost = false;
    // The host often goes away together with a top box whose slave has just closed its window:
    // the screen mode's own show() must not bring that window back.
    const bool shown = isVisible();
    setOwner(0, windowLink && windowLink->following);
    if (savedScreenMode != screenMode)
        setScreenMode(savedScreenMode);
    // If the mode was already 2 before embedding, no mode switch puts the window back, so its
    // saved rectangle is set by hand.
    if (savedScreenMode == 2)
        setGeometry(savedWindowRect);
    if (!shown)
        hide();
    scheduleGeometryAnnounce();
}

void MainWindow::setOwnerHandle(std::size_t owner)
{
    // Only X11 lets a window of one process own a window of another; elsewhere the follower keeps
    // its own window, placed by the rectangle alone.
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    QWindow* own = windowHandle();
    // The link to the old owner is cut before its handle is deleted, so the window does not keep a
    // deleted parent. With owner 0 the method ends after this release.
    if (own)
        own->setTransientParent(nullptr);
    if (ownerHandle)
        delete ownerHandle.data();
    if (owner == 0 || !x11 || !own)
        return;
    ownerHandle = QWindow::fromWinId(static_cast<WId>(owner));
    if (ownerHandle)
        own->setTransientParent(ownerHandle);
}

bool MainWindow::linkReady() const
{
    if (toastWindow && toastWindow->isVisible())
        return false;
    const LinkPort* link = linkPort();
    // Without a link there is nothing to wait for, so that counts as ready.
    return !link || link->ready();
}

LinkPort* MainWindow::linkPort() const
{
    return hosts.linkPort ? hosts.linkPort : windowLink.get();
}

QString MainWindow::windowStateLine() const
{
    // Without a window link, a temporary one supplies the table text, so the line keeps its shape.
    const QString linkText =
        windowLink ? windowLink->tableText() + windowLink->geometryText() : WindowLink().tableText();
    const bool toast = toastWindow && toastWindow->isVisible();
    return QStringLiteral("%1 toast %2 mode %3 volume %4 muted %5 position %6,%7 linked-pos %8,%9")
        .arg(linkText)
        .arg(toast ? 1 : 0)
        .arg(screenMode)
        .arg(const_cast<MainWindow*>(this)->volume())
        .arg(muted ? 1 : 0)
        .arg(x())
        .arg(y())
        .arg(linkedPosition.x())
        .arg(linkedPosition.y());
}

int MainWindow::linkType()
{
    // A nonzero hook value overrides the game's setting; 0 means no override.
    if (const int hook = linkHookValue(); hook != 0)
        return hook;
    // The leading decimal number of the game's "LinkType" line.
    const std::string line = gameSetting("LinkType");
    // Text after the number is ignored, so "2 abc" gives 2, and an empty line or one without a
    // leading number gives 0.
    return static_cast<int>(std::strtol(line.c_str(), nullptr, 10));
}

bool MainWindow::instanceLines(std::vector<std::string>& out)
{
    // Only a leader whose peers number exactly as expected, a count set in startMachineLink(),
    // gets lines. The lines are built in a local list, so out stays untouched whenever false is
    // returned.
    if (!windowLink || !windowLink->leading || windowLink->peers.empty() ||
        static_cast<int>(windowLink->peers.size()) != windowLink->expected)
        return false;
    const QString gameFile = QString::fromLocal8Bit(gameFilePath().c_str());
    const QDir base = QFileInfo(gameFile).absoluteDir();
    std::vector<std::string> lines;
    for (const WindowLink::Peer& p : windowLink->peers) {
        // One follower without a known place or game leaves the old lines as they are.
        if (!p.geometryKnown || p.gamePath.isEmpty())
            return false;
        // Places are stored relative to linkedPosition: a peer at (100, -600) with linkedPosition
        // (100, 0) is written as X 0, Y -600. Paths are relative to the folder of the leader's
        // game.
        lines.push_back(instanceLineText(base.relativeFilePath(p.gamePath), p.rect.topLeft() - linkedPosition,
                                         p.mode, p.rect.size())
                            .toLocal8Bit()
                            .toStdString());
    }
    out = std::move(lines);
    return true;
}

void MainWindow::writeInstanceLines()
{
    std::vector<std::string> lines;
    if (!instanceLines(lines))
        return;
    if (linkHooks.setInstanceLines)
        linkHooks.setInstanceLines(lines);
    else
        setGameSettingLines("Instance", lines);
}

QString instanceLineText(const QString& relativePath, QPoint offset, int mode, QSize size)
{
    QString path = relativePath;
    // A path games/top at offset (0, -600), mode 2 and 800 by 600 gives "games\top" -X 0 -Y -600
    // -Mode 2 -W 800 -H 600.
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QStringLiteral("\"%1\" -X %2 -Y %3 -Mode %4 -W %5 -H %6")
        .arg(path)
        .arg(offset.x())
        .arg(offset.y())
        .arg(mode)
        .arg(size.width())
        .arg(size.height());
}

void MainWindow::startMachineLink(MachineLink& link, const QString& layoutArgument)
{
    // A position already given wins over the game's own line. keepLinkedPosition is set here only
    // when that line supplied a usable position.
    if (!positionGiven) {
        const std::string line = gameSetting("Position");
        if (!line.empty() && linkedPositionOf(line, virtualDesktop(), linkedPosition)) {
            positionGiven = true;
            keepLinkedPosition = true;
        }
    }
    // With an in-process set open no machine link is started, but the position read above stays in
    // force.
    if (linkHooks.inProcessSetOpen && linkHooks.inProcessSetOpen())
        return;
    if (windowLink && (launchLeaderPid != 0 || launchFollowing)) {
        windowLink->leaderPid = launchLeaderPid;
        windowLink->following = windowLink->following || launchFollowing;
    }
    const bool leader = !(windowLink && windowLink->following) && hasScreenPlacements();
    link.gameLoaded(linkedPosition, layoutArgument);
    // The counts are read after gameLoaded(), which is given the position and so needs the step
    // above. Machines still pending count too, both for the link clock and for the number of peers
    // expected.
    const int machines = link.startedCount() + link.pendingCount();
    mainCabinet->setLinkClock(link.isSlave() || machines > 0);
    if (leader && windowLink) {
        windowLink->leading = true;
        windowLink->expected = machines;
    }
    // The join message goes out last, when this window's own link state is already set, and
    // carries the process id by which the leader can know it.
    if (windowLink && windowLink->leaderPid != 0)
        windowLink->sendMessage(windowLink->leaderPid, WindowLink::Join,
                                static_cast<int>(currentProcessId()));
}
