#include "link/windowwire.h"

#include <QDataStream>
#include <QIODevice>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>

#include <cstdio>
#include <cstring>

#ifdef __linux__
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace wlink {

QByteArray encodeMessage(std::uint8_t type, std::int32_t sender, std::int32_t code, std::int64_t value,
                         const QByteArray& payload)
{
    QByteArray out(kHeaderSize, '\0');
    char* p = out.data();
    qToLittleEndian<std::int32_t>(kMinLength + static_cast<std::int32_t>(payload.size()), p);
    p[4] = static_cast<char>(type);
    qToLittleEndian<std::int32_t>(sender, p + 5);
    qToLittleEndian<std::int32_t>(code, p + 9);
    qToLittleEndian<std::int64_t>(value, p + 13);
    out += payload;
    return out;
}

Taken takeMessages(QByteArray& input)
{
    Taken t;
    qsizetype at = 0;
    while (input.size() - at >= 4) {
        const char* p = input.constData() + at;
        const auto length = qFromLittleEndian<std::int32_t>(p);
        if (length < kMinLength || length > kMaxLength) {
            t.invalid = true;
            input.clear();
            return t;
        }
        if (input.size() - at < static_cast<qsizetype>(length) + 4)
            break;
        Message m;
        m.type = static_cast<std::uint8_t>(p[4]);
        m.sender = qFromLittleEndian<std::int32_t>(p + 5);
        m.code = qFromLittleEndian<std::int32_t>(p + 9);
        m.value = qFromLittleEndian<std::int64_t>(p + 13);
        m.payload = QByteArray(p + kHeaderSize, length - kMinLength);
        t.messages.push_back(std::move(m));
        at += static_cast<qsizetype>(length) + 4;
    }
    input.remove(0, at);
    return t;
}

QByteArray announcePayload(const AnnounceRecord& r)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << r.path << static_cast<qint64>(r.pid) << static_cast<quint8>(r.role) << static_cast<quint8>(r.netId);
    return out;
}

QByteArray gameStatsPayload(const GameStatsRecord& r)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << r.text << static_cast<qint32>(r.in) << static_cast<qint32>(r.out) << static_cast<qint32>(r.played);
    return out;
}

QByteArray geometryPayload(const QRect& rect, std::int32_t mode)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << rect << static_cast<qint32>(mode);
    return out;
}

QByteArray hostRectPayload(const QRect& rect)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << rect;
    return out;
}

bool readAnnounce(const QByteArray& payload, AnnounceRecord& r)
{
    QDataStream s(payload);
    AnnounceRecord v;
    qint64 pid = 0;
    quint8 role = 0, netId = 0;
    s >> v.path >> pid >> role >> netId;
    if (s.status() != QDataStream::Ok)
        return false;
    v.pid = pid;
    v.role = role;
    v.netId = netId;
    r = std::move(v);
    return true;
}

bool readGameStats(const QByteArray& payload, GameStatsRecord& r)
{
    QDataStream s(payload);
    GameStatsRecord v;
    qint32 in = 0, out = 0, played = 0;
    s >> v.text >> in >> out >> played;
    if (s.status() != QDataStream::Ok)
        return false;
    v.in = in;
    v.out = out;
    v.played = played;
    r = std::move(v);
    return true;
}

bool readGeometry(const QByteArray& payload, QRect& rect, std::int32_t& mode)
{
    QDataStream s(payload);
    QRect r;
    qint32 m = 0;
    s >> r >> m;
    if (s.status() != QDataStream::Ok)
        return false;
    rect = r;
    mode = m;
    return true;
}

bool readHostRect(const QByteArray& payload, QRect& rect)
{
    QDataStream s(payload);
    QRect r;
    s >> r;
    if (s.status() != QDataStream::Ok)
        return false;
    rect = r;
    return true;
}

} // namespace wlink

namespace {

// The connecting process as the kernel names it; -1 where it cannot tell. A socket of another
// user gives uid mismatch through `sameUser`.
struct WirePeerCredentials {
    long long pid = -1;
    bool sameUser = true;
};

WirePeerCredentials wirePeerCredentials(QLocalSocket* socket)
{
    WirePeerCredentials c;
#ifdef __linux__
    ucred cred{};
    socklen_t size = sizeof cred;
    const auto fd = static_cast<int>(socket->socketDescriptor());
    if (fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && size == sizeof cred) {
        c.pid = cred.pid;
        c.sameUser = cred.uid == ::geteuid();
    } else {
        c.sameUser = false;
    }
#else
    (void)socket;
#endif
    return c;
}

} // namespace

WindowWire::WindowWire(long long pid) : ownPid(pid), name(serverName(pid)) {}

WindowWire::~WindowWire()
{
    for (QLocalSocket* s : std::as_const(outgoing)) {
        s->disconnect(this);
        s->abort();
        delete s;
    }
    outgoing.clear();
    const auto sockets = incoming.keys();
    incoming.clear();
    for (QLocalSocket* s : sockets) {
        s->disconnect(this);
        s->abort();
        delete s;
    }
    if (server)
        server->close();
}

QString WindowWire::serverName(long long pid)
{
    return QStringLiteral("vorn-window-%1").arg(pid);
}

bool WindowWire::listen(QString* error)
{
    if (server)
        return true;
    server = new QLocalServer(this);
    // Only this user's processes may connect; the peer's credentials are checked again per
    // connection, since the socket file's mode is not honoured everywhere.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(name);
    if (!server->listen(name)) {
        if (error)
            *error = server->errorString();
        delete server;
        server = nullptr;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, [this] { takeConnection(); });
    return true;
}

bool WindowWire::listening() const
{
    return server != nullptr;
}

int WindowWire::incomingCount() const
{
    return static_cast<int>(incoming.size());
}

void WindowWire::takeConnection()
{
    while (QLocalSocket* s = server->nextPendingConnection()) {
        const WirePeerCredentials cred = wirePeerCredentials(s);
        if (!cred.sameUser) {
            std::fprintf(stderr, "[wlink] %lld dropped a connection of another user\n", ownPid);
            s->abort();
            s->deleteLater();
            continue;
        }
        incoming.insert(s, Incoming{{}, cred.pid});
        connect(s, &QLocalSocket::readyRead, this, [this, s] { readMessages(s); });
        connect(s, &QLocalSocket::disconnected, this, [this, s] {
            if (incoming.remove(s))
                s->deleteLater();
        });
        if (s->bytesAvailable() > 0)
            readMessages(s);
    }
}

void WindowWire::dropIncoming(QLocalSocket* socket, const char* why)
{
    std::fprintf(stderr, "[wlink] %lld dropped a connection: %s\n", ownPid, why);
    incoming.remove(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void WindowWire::readMessages(QLocalSocket* socket)
{
    auto it = incoming.find(socket);
    if (it == incoming.end())
        return;
    QByteArray input = std::move(it->unread);
    it->unread.clear();
    input += socket->readAll();
    const long long peerPid = it->peerPid;
    wlink::Taken taken = wlink::takeMessages(input);
    std::vector<wlink::Message> messages;
    messages.reserve(taken.messages.size());
    bool forged = false;
    for (wlink::Message& m : taken.messages) {
        if (peerPid >= 0 && m.sender != peerPid) {
            forged = true;
            break;
        }
        messages.push_back(std::move(m));
    }
    if (forged)
        dropIncoming(socket, "the sender is not the connected process");
    else if (taken.invalid)
        dropIncoming(socket, "invalid message length");
    else
        it->unread = std::move(input);
    // The handlers may send, and so run the event loop of a connect: the socket is not touched
    // again below.
    for (const wlink::Message& m : messages)
        if (received)
            received(m);
    if (!messages.empty() && batchDone)
        batchDone();
}

QLocalSocket* WindowWire::peerSocket(long long pid)
{
    if (pid <= 0 || pid == ownPid)
        return nullptr;
    if (auto it = outgoing.find(pid); it != outgoing.end()) {
        QLocalSocket* s = it.value();
        if (s->state() == QLocalSocket::ConnectedState)
            return s;
        outgoing.erase(it);
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    auto* s = new QLocalSocket(this);
    s->connectToServer(serverName(pid), QIODevice::ReadWrite);
    if (!s->waitForConnected(wlink::kConnectMs)) {
        s->abort();
        s->deleteLater();
        return nullptr;
    }
    outgoing.insert(pid, s);
    return s;
}

bool WindowWire::send(long long pid, std::uint8_t type, std::int32_t code, std::int64_t value,
                      const QByteArray& payload)
{
    QLocalSocket* s = peerSocket(pid);
    if (!s)
        return false;
    s->write(wlink::encodeMessage(type, static_cast<std::int32_t>(ownPid), code, value, payload));
    s->flush();
    if (type == wlink::TypeMessage)
        std::fprintf(stderr, "[wlink] %lld -> %lld code %d wParam %lld\n", ownPid, pid, code,
                     static_cast<long long>(value));
    else if (type == wlink::TypeCopyData)
        std::fprintf(stderr, "[wlink] %lld -> %lld copydata %d (%d bytes)\n", ownPid, pid, code,
                     static_cast<int>(payload.size()));
    return true;
}
