#pragma once
// The wire of the window link: the messages that pass between the main windows of program
// instances over local sockets, and the transport that carries them. Each process listens on a
// server named after its process id and sends over outgoing sockets it keeps per receiving
// process. Owned by the window link of the main window; everything runs on the GUI thread.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace wlink {

// The length field counts the 17 header bytes after it plus the payload.
constexpr int kHeaderSize = 21;
constexpr std::int32_t kMinLength = 17;
constexpr std::int32_t kMaxLength = 1048576;
// How long a send waits for a peer's server to accept.
constexpr int kConnectMs = 1000;

enum Type : std::uint8_t {
    TypeMessage = 1,
    TypeCopyData = 2,
    TypeMove = 3,
    TypeGeometry = 4,
    TypeHostRect = 5,
};

enum Record : std::int32_t {
    RecordAnnounce = 0,
    RecordGameStats = 1,
};

struct Message {
    std::uint8_t type = 0;
    std::int32_t sender = 0;
    std::int32_t code = 0;
    std::int64_t value = 0;
    QByteArray payload;
};

[[nodiscard]] QByteArray encodeMessage(std::uint8_t type, std::int32_t sender, std::int32_t code,
                                       std::int64_t value, const QByteArray& payload = {});

// Takes every whole message from the front of the input, leaving a partial one in it. An invalid
// length empties the input and sets `invalid`; the messages before it are still returned.
struct Taken {
    std::vector<Message> messages;
    bool invalid = false;
};
Taken takeMessages(QByteArray& input);

struct AnnounceRecord {
    QString path;
    std::int64_t pid = 0;
    std::uint8_t role = 0;
    std::uint8_t netId = 0;
};
struct GameStatsRecord {
    QString text;
    std::int32_t in = 0;
    std::int32_t out = 0;
    std::int32_t played = 0;
};

[[nodiscard]] QByteArray announcePayload(const AnnounceRecord& r);
[[nodiscard]] QByteArray gameStatsPayload(const GameStatsRecord& r);
[[nodiscard]] QByteArray geometryPayload(const QRect& rect, std::int32_t mode);
[[nodiscard]] QByteArray hostRectPayload(const QRect& rect);
// False when the payload is cut short (the stream's status is not Ok); the record is then
// untouched.
bool readAnnounce(const QByteArray& payload, AnnounceRecord& r);
bool readGameStats(const QByteArray& payload, GameStatsRecord& r);
bool readGeometry(const QByteArray& payload, QRect& rect, std::int32_t& mode);
bool readHostRect(const QByteArray& payload, QRect& rect);

} // namespace wlink

// The local-socket transport of the window link of one process.
class WindowWire : public QObject {
public:
    // `ownPid` goes into every header and names the server.
    explicit WindowWire(long long ownPid);
    ~WindowWire() override;

    static QString serverName(long long pid);

    // Starts the server once, reachable by this user only; false with the server's error text.
    bool listen(QString* error);
    bool listening() const;

    // The cached or a new connected socket to that process's server; null for pids of 0 or less,
    // the own pid, or a server that does not accept within kConnectMs.
    QLocalSocket* peerSocket(long long pid);
    // One message to one process; false when it could not be reached.
    bool send(long long pid, std::uint8_t type, std::int32_t code, std::int64_t value,
              const QByteArray& payload = {});

    // Every whole message read, in order, then `batchDone` once per read that gave any.
    std::function<void(const wlink::Message&)> received;
    std::function<void()> batchDone;

    // Connections taken but not yet dropped (for tests and diagnostics).
    int incomingCount() const;

private:
    void takeConnection();
    void readMessages(QLocalSocket* socket);
    void dropIncoming(QLocalSocket* socket, const char* why);

    long long ownPid;
    QString name;
    QLocalServer* server = nullptr;
    QHash<long long, QLocalSocket*> outgoing;
    struct Incoming {
        QByteArray unread;
        // The peer process named by the socket's credentials; -1 where the system gives none.
        long long peerPid = -1;
    };
    QHash<QLocalSocket*, Incoming> incoming;
};
