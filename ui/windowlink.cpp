#include "ui/windowlink.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

long long currentProcessId()
{
    return static_cast<long long>(QCoreApplication::applicationPid());
}

QString WindowLink::serverName(long long pid)
{
    return QStringLiteral("vorn-window-%1").arg(pid);
}

bool WindowLink::listen(QString* error)
{
    if (error)
        *error = QStringLiteral("linked play between program instances is not in this build");
    return false;
}

void WindowLink::sendMessage(long long, int, int) {}

void WindowLink::sendGeometry() {}

void WindowLink::sendHostRect(long long, const QRect&, std::size_t) {}

bool WindowLink::sendMoveMessage(long long, int, int)
{
    return false;
}

bool WindowLink::sendGameUpdateMessage(long long, const QString&, int, int, int)
{
    return false;
}

std::vector<long long> WindowLink::findPeers()
{
    return {};
}

bool WindowLink::ready() const
{
    return !(leading && static_cast<int>(peers.size()) != expected);
}

bool WindowLink::topBox() const
{
    return leading && expected > 0;
}

bool WindowLink::tableEmpty() const
{
    return peers.empty();
}

long long WindowLink::leaderProcess() const
{
    return leaderPid;
}

void WindowLink::forwardKey(int key, int modifiers)
{
    if (handlingForwardedKey)
        return;
    const int value = (modifiers << 16) | (key & 0xFFFF);
    for (const Peer& p : peers)
        sendMessage(p.pid, Key, value);
}

void WindowLink::broadcast(int code, int value)
{
    for (const Peer& p : peers)
        sendMessage(p.pid, code, value);
}

void WindowLink::sendMove(int dx, int dy)
{
    for (const Peer& p : peers)
        sendMoveMessage(p.pid, dx, dy);
}

int WindowLink::discoverPeers()
{
    peers.clear();
    for (long long pid : findPeers())
        if (pid != currentProcessId() && !peer(pid))
            peers.push_back(Peer{pid, {}, 0, 0, {}, 0, false});
    return static_cast<int>(peers.size());
}

void WindowLink::announce(int code)
{
    const long long self = currentProcessId();
    for (const Peer& to : peers) {
        sendMessage(to.pid, code, static_cast<int>(self));
        for (const Peer& member : peers)
            sendMessage(to.pid, Member, static_cast<int>(member.pid == to.pid ? self : member.pid));
    }
}

bool WindowLink::sendGameUpdate(const QString& path, int totalIn, int totalOut, int played)
{
    if (!following || leaderPid == 0)
        return false;
    return sendGameUpdateMessage(leaderPid, path, totalIn, totalOut, played);
}

void WindowLink::handleMessage(long long from, int code, int value)
{
    switch (code) {
    case Linked:
        linkedFollower = true;
        following = true;
        leaderPid = from;
        if (toast)
            toast(QStringLiteral("Game Linked"));
        break;
    case Unlinked:
        linkedFollower = false;
        following = false;
        if (toast)
            toast(QStringLiteral("Game Unlinked"));
        break;
    case Key:
        if (forwardedKey) {
            const bool outer = handlingForwardedKey;
            handlingForwardedKey = true;
            forwardedKey(value & 0xFFFF, (value >> 16) & 0x7);
            handlingForwardedKey = outer;
        }
        break;
    case Library:
        if (library && value >= 0 && value <= 2)
            library(value);
        break;
    case RandomGame:
        if (!following && randomGame)
            randomGame();
        break;
    case Close:
        if (closeWindow)
            closeWindow();
        break;
    case ResetReload:
        if (resetReload)
            resetReload();
        break;
    case StayOnTop:
        if (!leading && (value == 0 || value == 1) && stayOnTop)
            stayOnTop(value == 0);
        break;
    case Reset:
        if (reset)
            reset();
        break;
    default:
        // Another process's message with a code of no meaning here.
        break;
    }
}

void WindowLink::handleHostRect(long long from, const QRect& rect, std::size_t hostWindow,
                                const QRect& desktop)
{
    std::fprintf(stderr, "[wlink] %lld <- %lld host %d,%d %dx%d\n", currentProcessId(), from, rect.x(),
                 rect.y(), rect.width(), rect.height());
    if (rect.isValid() && desktop.isValid() && !desktop.intersects(rect))
        return;
    if (hostRect)
        hostRect(rect.isValid() ? rect : QRect(), rect.isValid() ? hostWindow : 0);
}

void WindowLink::batchDone()
{
    if (batchRead)
        batchRead();
}

QString WindowLink::stateText() const
{
    const char* role = leading ? "master" : following ? "slave" : "unlinked";
    QString s = QStringLiteral("window %1 %2 master-window %3 expected %4 table %5:")
                    .arg(currentProcessId())
                    .arg(QLatin1String(role))
                    .arg(leaderPid)
                    .arg(expected)
                    .arg(peers.size());
    for (const Peer& p : peers)
        s += QStringLiteral(" [%1 role %2 NetId %3 pid %4 %5]")
                 .arg(p.gamePath)
                 .arg(p.role)
                 .arg(p.netId)
                 .arg(p.pid)
                 .arg(p.geometryKnown ? QStringLiteral("%1,%2 %3x%4")
                                            .arg(p.rect.x())
                                            .arg(p.rect.y())
                                            .arg(p.rect.width())
                                            .arg(p.rect.height())
                                      : QStringLiteral("-"));
    return s;
}

void WindowLink::resetState()
{
    leading = following = linkedFollower = otherActive = false;
    leaderPid = 0;
    expected = 0;
    peers.clear();
}

bool WindowLink::unlink()
{
    const bool had = !peers.empty();
    for (const Peer& p : peers)
        sendMessage(p.pid, Unlinked, static_cast<int>(currentProcessId()));
    leading = following = false;
    peers.clear();
    expected = 0;
    return had;
}

WindowLink::Peer* WindowLink::peer(long long pid)
{
    auto it = std::find_if(peers.begin(), peers.end(), [pid](const Peer& p) { return p.pid == pid; });
    return it == peers.end() ? nullptr : &*it;
}

bool WindowLink::everyPeerGeometryKnown() const
{
    return std::all_of(peers.begin(), peers.end(), [](const Peer& p) { return p.geometryKnown; });
}
