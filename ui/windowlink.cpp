/*
 * Keeps a table of the other running instances linked to this window and exchanges messages with
 * them over a WindowWire. Sends go out through sendWire; arrivals come in through handleWire,
 * which sorts them by type to a handler that updates the table or the link state, or calls one of
 * the callbacks the owner has set. Roles rest on the leading and following flags, leaderPid and
 * the expected peer count. Loops that send run over a copy of the table, because handlers may
 * change it meanwhile. A peer's row must exist before its geometry can be stored.
 */
#include "ui/windowlink.h"

#include "base/process.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdio>

long long currentProcessId()
{
    return static_cast<long long>(QCoreApplication::applicationPid());
}

WindowLink::WindowLink() = default;
WindowLink::~WindowLink() = default;

QString WindowLink::serverName(long long pid)
{
    return WindowWire::serverName(pid);
}

// Creates the wire on first use and connects its callbacks before anyone can listen or send
// through it. The lambdas capture this object, which owns the wire.
WindowWire& WindowLink::wire()
{
    if (!wireObject) {
        wireObject = std::make_unique<WindowWire>(currentProcessId());
        wireObject->received = [this](const wlink::Message& m) { handleWire(m); };
        wireObject->batchDone = [this] { batchDone(); };
    }
    return *wireObject;
}

bool WindowLink::listen(QString* error)
{
    return wire().listen(error);
}

bool WindowLink::sendWire(long long pid, std::uint8_t type, std::int32_t code, std::int64_t value,
                          const QByteArray& payload)
{
    return wire().send(pid, type, code, value, payload);
}

void WindowLink::sendMessage(long long pid, int code, int value)
{
    sendWire(pid, wlink::TypeMessage, code, value);
}

void WindowLink::sendGeometryToAll()
{
    if (!geometry)
        return;
    // Read once before the loop, so each peer is told the same rectangle and mode.
    const Geometry g = geometry();
    const QByteArray payload = wlink::geometryPayload(g.rect, g.mode);
    // Over a copy: a send may run the event loop, whose handlers change the table.
    const std::vector<Peer> to = peers;
    for (const Peer& p : to)
        sendWire(p.pid, wlink::TypeGeometry, 0, 0, payload);
}

void WindowLink::sendHostRect(long long pid, const QRect& rect, std::size_t hostWindow)
{
    // The window handle travels in the 64-bit value field and the rectangle in the payload;
    // handleWire casts the value back.
    sendWire(pid, wlink::TypeHostRect, 0, static_cast<std::int64_t>(hostWindow),
             wlink::hostRectPayload(rect));
}

bool WindowLink::sendMoveMessage(long long pid, int dx, int dy)
{
    // A move has no payload: dx rides in the code field and dy in the value field, and handleWire
    // unpacks them in that order.
    return sendWire(pid, wlink::TypeMove, dx, dy);
}

bool WindowLink::sendGameUpdateMessage(long long pid, const QString& path, int totalIn, int totalOut,
                                       int played)
{
    return sendWire(pid, wlink::TypeCopyData, wlink::RecordGameStats, 0,
                    wlink::gameStatsPayload({path, totalIn, totalOut, played}));
}

std::vector<long long> WindowLink::findPeers()
{
    std::vector<long long> found;
    const long long self = currentProcessId();
    for (std::uint32_t id : vorn::otherInstances()) {
        const long long pid = id;
        // Another instance counts as a peer only if the wire also reports a socket for it.
        if (pid != self && wire().peerSocket(pid))
            found.push_back(pid);
    }
    return found;
}

// Tells one process who this window is: path, role, link type and process id. Callbacks that are
// not set give an empty path and type 0.
void WindowLink::announce(long long pid)
{
    // 2 is a follower, 1 a leader, 0 neither; following wins if both flags are set.
    const int role = following ? 2 : leading ? 1 : 0;
    const int netId = linkType ? linkType() : 0;
    sendWire(pid, wlink::TypeCopyData, wlink::RecordAnnounce, 0,
             wlink::announcePayload({gamePath ? gamePath() : QString(), currentProcessId(),
                                     static_cast<std::uint8_t>(role), static_cast<std::uint8_t>(netId)}));
    // Sent after the announcement on purpose: the receiver adds a row for an unknown sender only
    // on the announcement, and handleGeometry ignores a sender that has no row.
    if (geometry) {
        const Geometry g = geometry();
        sendWire(pid, wlink::TypeGeometry, 0, 0, wlink::geometryPayload(g.rect, g.mode));
    }
}

bool WindowLink::ready() const
{
    // Only a leader can be unready, namely while its table does not hold exactly the expected
    // number of peers.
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
    // A key that came from a peer is not sent out again while its callback runs; otherwise linked
    // windows would pass the same key back and forth without end.
    if (handlingForwardedKey)
        return;
    // The key takes the low 16 bits and the modifiers sit above: key 107 with modifiers 1 becomes
    // 65536 + 107 = 65643.
    const int value = (modifiers << 16) | (key & 0xFFFF);
    const std::vector<Peer> to = peers;
    for (const Peer& p : to)
        sendMessage(p.pid, Key, value);
}

void WindowLink::broadcast(int code, int value)
{
    const std::vector<Peer> to = peers;
    for (const Peer& p : to)
        sendMessage(p.pid, code, value);
}

void WindowLink::moveAll(int dx, int dy)
{
    const std::vector<Peer> to = peers;
    for (const Peer& p : to)
        sendMoveMessage(p.pid, dx, dy);
}

// Rebuilds the table from the instances running now, losing what was known of earlier peers:
// roles, paths and geometry stay unset until they announce themselves. Returns the number found.
int WindowLink::discover()
{
    peers.clear();
    for (long long pid : findPeers())
        if (pid != currentProcessId() && !peer(pid))
            peers.push_back(Peer::of(pid));
    return static_cast<int>(peers.size());
}

// Makes all peers known to one another. With this process 10 and peers 20 and 30, process 20
// receives the code with 10, then Member 10 and Member 30; process 30 receives the code with 10,
// then Member 20 and Member 10. Each Member makes its receiver ask the named process for an
// announcement.
void WindowLink::introduceAll(int code)
{
    const long long self = currentProcessId();
    const std::vector<Peer> to = peers;
    for (const Peer& i : to) {
        sendMessage(i.pid, code, static_cast<int>(self));
        // A peer need not be told about itself, so its own place in the list is used to name this
        // process.
        for (const Peer& j : to)
            sendMessage(i.pid, Member, static_cast<int>(j.pid == i.pid ? self : j.pid));
    }
}

void WindowLink::linkAll(int code)
{
    introduceAll(code);
}

bool WindowLink::sendGameStats(const QString& path, int totalIn, int totalOut, int played)
{
    // A window that unlinked itself keeps the master's id but no longer reports to it.
    if (!following || leaderPid == 0)
        return false;
    return sendGameUpdateMessage(leaderPid, path, totalIn, totalOut, played);
}

bool WindowLink::linkedTo(long long pid) const
{
    // Needed before the comparison below: leaderPid is 0 when there is no leader, so a pid of 0
    // would otherwise match it.
    if (pid <= 0)
        return false;
    if (pid == leaderPid)
        return true;
    return std::any_of(peers.begin(), peers.end(), [pid](const Peer& p) { return p.pid == pid; });
}

// Unpacks a message by type. Geometry and host rectangles whose payload cannot be read are dropped
// here without reaching their handlers.
void WindowLink::handleWire(const wlink::Message& m)
{
    switch (m.type) {
    case wlink::TypeMessage: handleMessage(m.sender, m.code, m.value); break;
    case wlink::TypeCopyData: handleCopyData(m.sender, m.code, m.payload); break;
    case wlink::TypeMove: handleMove(m.sender, m.code, static_cast<int>(m.value)); break;
    case wlink::TypeGeometry: {
        QRect rect;
        std::int32_t mode = 0;
        if (wlink::readGeometry(m.payload, rect, mode))
            handleGeometry(m.sender, rect, mode);
        break;
    }
    case wlink::TypeHostRect: {
        QRect rect;
        if (!wlink::readHostRect(m.payload, rect))
            break;
        // The virtual geometry spans all the screens of the desktop. Without a primary screen an
        // empty rectangle is passed, which switches off the off-desktop test in handleHostRect.
        QScreen* primary = QGuiApplication::primaryScreen();
        handleHostRect(m.sender, rect, static_cast<std::size_t>(m.value),
                       primary ? primary->virtualGeometry() : QRect());
        break;
    }
    default:
        // A newer or foreign sender's type: nothing here knows it.
        break;
    }
}

// Acts on one coded message in two passes: the first switch turns away certain codes from
// processes not linked here, the second carries the code out. What the value means depends on the
// code: a process id for Announce, Linked, Member, Drop and Join, a packed key for Key, a small
// mode number for Library and StayOnTop.
void WindowLink::handleMessage(long long from, int code, long long value)
{
    const long long self = currentProcessId();
    std::fprintf(stderr, "[wlink] %lld <- %lld code %d wParam %lld\n", self, from, code, value);
    switch (code) {
    case Key:
    case Library:
    case Close:
    case ResetReload:
    case StayOnTop:
    case Reset:
        // These act on the window: a process outside the link cannot send them.
        if (!linkedTo(from)) {
            std::fprintf(stderr, "[wlink] %lld ignored code %d from %lld, which is not linked here\n", self,
                         code, from);
            return;
        }
        break;
    default: break;
    }
    switch (code) {
    case Announce:
        // The reply goes to the process named in the value, which need not be the sender.
        if (value != self)
            announce(value);
        break;
    case Linked:
        // The flags are set before the announcement below, so that the record sent to the leader
        // already carries role 2.
        linkedFollower = true;
        following = true;
        leaderPid = value;
        if (toast)
            toast(QStringLiteral("Game Linked"));
        if (value != self)
            announce(value);
        break;
    // Asks the named process to announce itself here; its reply is what adds it to this table.
    case Member: sendMessage(value, Announce, static_cast<int>(self)); break;
    case Unlinked:
        // Ends the whole link, not only the tie to the sender: the table is emptied and both roles
        // are given up.
        peers.clear();
        leading = following = linkedFollower = false;
        if (toast)
            toast(QStringLiteral("Game Unlinked"));
        leaderPid = 0;
        break;
    case Drop: {
        auto it = std::find_if(peers.begin(), peers.end(), [value](const Peer& p) { return p.pid == value; });
        if (it != peers.end())
            peers.erase(it);
        break;
    }
    case Join: {
        Peer p = Peer::of(value);
        p.role = 2;
        peers.push_back(p);
        // The introductions wait for the last expected follower: with three expected, the first
        // two joins only add rows and the third sets off the round in which all learn of each
        // other.
        if (static_cast<int>(peers.size()) == expected)
            introduceAll(Announce);
        break;
    }
    case Key:
        if (forwardedKey) {
            // The earlier value is restored rather than false, so a forwarded key handled inside
            // another one does not lift the guard while the outer callback is still running.
            const bool outer = handlingForwardedKey;
            handlingForwardedKey = true;
            // Undoes the packing of forwardKey, keeping three modifier bits: 65643 gives key 107
            // and modifiers 1.
            forwardedKey(static_cast<int>(value & 0xFFFF), static_cast<int>((value >> 16) & 0x7));
            handlingForwardedKey = outer;
        }
        break;
    case Library:
        // Value 0 is a request that a follower ignores; any other window acts on it itself and
        // then passes it to its peers as 1. Values 1 and 2 go straight to the callback, so the
        // broadcast is not repeated by those who receive it.
        if (value == 0) {
            if (following)
                break;
            if (library)
                library(0);
            broadcast(Library, 1);
        } else if ((value == 1 || value == 2) && library) {
            library(static_cast<int>(value));
        }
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
        // The value is inverted: 0 calls the callback with true and 1 with false. A leader ignores
        // the message, as do windows given any other value.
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

// Handles the two record kinds: an announcement fills in the sender's table row, game statistics
// go to the meters callback. A payload that cannot be read changes nothing.
void WindowLink::handleCopyData(long long from, int record, const QByteArray& payload)
{
    const long long self = currentProcessId();
    if (record == wlink::RecordAnnounce) {
        wlink::AnnounceRecord r;
        if (!wlink::readAnnounce(payload, r))
            return;
        std::fprintf(stderr, "[wlink] %lld <- %lld copydata 0: role %d NetId %d pid %lld path %s\n", self,
                     from, r.role, r.netId, static_cast<long long>(r.pid), r.path.toLocal8Bit().constData());
        // The row is found by the sender's id, so a repeated announcement updates it instead of
        // adding a second one. The id stated inside the record is only kept beside it as
        // reportedPid.
        Peer* p = peer(from);
        if (!p) {
            peers.push_back(Peer::of(from));
            p = &peers.back();
        }
        p->gamePath = r.path;
        p->role = r.role;
        p->netId = r.netId;
        p->reportedPid = r.pid;
    } else if (record == wlink::RecordGameStats) {
        wlink::GameStatsRecord r;
        if (!wlink::readGameStats(payload, r))
            return;
        std::fprintf(stderr, "[wlink] %lld <- %lld copydata 1: in %d out %d played %d %s\n", self, from, r.in,
                     r.out, r.played, r.text.toLocal8Bit().constData());
        if (meters)
            meters(r.text, r.in, r.out, r.played);
    }
}

void WindowLink::handleMove(long long from, int dx, int dy)
{
    if (!linkedTo(from))
        return;
    if (moved)
        moved(dx, dy);
}

void WindowLink::handleGeometry(long long from, const QRect& rect, int mode)
{
    // Only existing rows are updated; geometry from a process without a row is discarded.
    for (Peer& p : peers)
        if (p.pid == from) {
            p.rect = rect;
            p.mode = mode;
            p.geometryKnown = true;
        }
}

void WindowLink::handleHostRect(long long from, const QRect& rect, std::size_t hostWindow,
                                const QRect& desktop)
{
    std::fprintf(stderr, "[wlink] %lld <- %lld host %d,%d %dx%d\n", currentProcessId(), from, rect.x(),
                 rect.y(), rect.width(), rect.height());
    if (!linkedTo(from))
        return;
    // Wayland gives a client neither another client's window as owner nor a place of its own.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        static bool told = false;
        if (!told) {
            told = true;
            std::fprintf(stderr,
                         "[wlink] %lld keeps its own window: Wayland places no window inside another\n",
                         currentProcessId());
        }
        return;
    }
    // A valid rectangle wholly outside the desktop is ignored, leaving the present placement as it
    // is. An invalid one skips this test and goes on to the callback.
    if (rect.isValid() && desktop.isValid() && !desktop.intersects(rect))
        return;
    // An invalid rectangle, such as one of size 0 by 0, reaches the callback as an empty rectangle
    // with window 0, so the callback never gets a host window without a usable place.
    if (hostRect)
        hostRect(rect.isValid() ? rect : QRect(), rect.isValid() ? hostWindow : 0);
}

void WindowLink::batchDone()
{
    if (batchRead)
        batchRead();
}

QString WindowLink::tableText() const
{
    const char* role = leading ? "master" : following ? "slave" : "unlinked";
    QString s = QStringLiteral("window %1 %2 master-window %3 expected %4 table %5:")
                    .arg(currentProcessId())
                    .arg(QLatin1String(role))
                    .arg(leaderPid)
                    .arg(expected)
                    .arg(peers.size());
    // The path is filled in last because a later arg() would replace any "%1" occurring within it.
    for (const Peer& p : peers)
        s += QStringLiteral(" [%1 role %2 NetId %3 pid %4 %5]")
                 .arg(p.pid)
                 .arg(p.role)
                 .arg(p.netId)
                 .arg(p.reportedPid)
                 .arg(p.gamePath);
    return s;
}

QString WindowLink::geometryText() const
{
    QString s;
    // Peers that have not yet sent geometry are left out, so the text is empty when none has.
    for (const Peer& p : peers)
        if (p.geometryKnown)
            s += QStringLiteral(" peer %1 at %2,%3 %4x%5")
                     .arg(p.pid)
                     .arg(p.rect.x())
                     .arg(p.rect.y())
                     .arg(p.rect.width())
                     .arg(p.rect.height());
    return s;
}

// Clears the link state on this side only and sends nothing; unlinkAll is the one that tells the
// peers.
void WindowLink::resetState()
{
    leading = following = linkedFollower = otherActive = false;
    leaderPid = 0;
    expected = 0;
    peers.clear();
}

// Gives up both roles first, then tells each peer, and returns whether there were any. On
// receiving Unlinked a peer empties its own table too.
bool WindowLink::unlinkAll()
{
    const bool had = !peers.empty();
    leading = following = false;
    const std::vector<Peer> to = peers;
    for (const Peer& p : to)
        sendMessage(p.pid, Unlinked, static_cast<int>(currentProcessId()));
    peers.clear();
    expected = 0;
    return had;
}

// The pointer leads into the vector, so it holds only until a row is added or removed; don't keep
// it across a send, which may run handlers that do either.
WindowLink::Peer* WindowLink::peer(long long pid)
{
    auto it = std::find_if(peers.begin(), peers.end(), [pid](const Peer& p) { return p.pid == pid; });
    return it == peers.end() ? nullptr : &*it;
}

bool WindowLink::everyPeerGeometryKnown() const
{
    // True for an empty table as well, so it does not by itself show that any peer exists.
    return std::all_of(peers.begin(), peers.end(), [](const Peer& p) { return p.geometryKnown; });
}
