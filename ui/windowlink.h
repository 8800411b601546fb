#pragma once
// The window link of this program instance: the window messages that pass between the instances
// of a linked set (who leads, forwarded keys, library requests, moves, geometry and the embedding
// of the followers' windows in the leader's display area). The link keeps its state, its peer
// table and the fifteen callbacks the main window gives it, dispatches the messages its wire reads
// and sends over the wire through virtual operations that a test may override. It is also the
// port through which the keys, the Game Manager host, the shell and the volume window reach the
// linked windows. Owned by the main window.
#include "link/windowwire.h"
#include "ui/hosts.h"

#include <QRect>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class WindowLink : public LinkPort {
public:
    struct Geometry {
        QRect rect;
        // 2 when the window shows its layout in a screen mode of its own or as part of a linked
        // display, else 0.
        int mode = 0;
    };
    struct Peer {
        long long pid = 0;
        QString gamePath;
        int role = 0;
        int netId = 0;
        QRect rect;
        int mode = 0;
        bool geometryKnown = false;
        // The process id inside the peer's announce.
        long long reportedPid = 0;
        // A new entry for that process, which reports itself under the same id until it announces.
        static Peer of(long long pid)
        {
            Peer p;
            p.pid = pid;
            p.reportedPid = pid;
            return p;
        }
    };

    // Message codes of type-1 messages.
    enum Code {
        Announce = 0,
        Linked = 1,
        Member = 2,
        Unlinked = 3,
        Drop = 4,
        Join = 5,
        Key = 6,
        Library = 7,
        RandomGame = 8,
        Close = 9,
        ResetReload = 10,
        StayOnTop = 19,
        Reset = 20,
    };

    WindowLink();
    ~WindowLink() override;
    WindowLink(const WindowLink&) = delete;
    WindowLink& operator=(const WindowLink&) = delete;

    // ---- the main window's callbacks, in the order of the link's callback members
    std::function<QString()> gamePath;                                            // 1
    std::function<int()> linkType;                                                // 2
    std::function<void(const QString&)> toast;                                    // 3
    std::function<void(int key, int modifiers)> forwardedKey;                     // 4
    std::function<void(int)> library;                                             // 5
    std::function<void()> randomGame;                                             // 6
    std::function<void()> closeWindow;                                            // 7
    std::function<void()> resetReload;                                            // 8
    std::function<void(bool)> stayOnTop;                                          // 9
    std::function<void()> reset;                                                  // 10
    std::function<void(int dx, int dy)> moved;                                    // 11
    std::function<void(const QString& path, int in, int out, int played)> meters; // 12
    std::function<Geometry()> geometry;                                           // 13
    std::function<void(const QRect& rect, std::size_t hostWindow)> hostRect;      // 14
    std::function<void()> batchRead;                                              // 15

    // ---- state (leading, following and the expected number of followers are the port's)
    // The two state bytes the main window reads: linked as a follower of another instance's
    // window ("Game Linked" until "Game Unlinked"), and the link's other active flag.
    bool linkedFollower = false;
    bool otherActive = false;
    long long leaderPid = 0;
    std::vector<Peer> peers;

    // ---- transport over the wire; a test may override these
    // Opens the local server "vorn-window-" + process id once; false with the reason when it cannot.
    virtual bool listen(QString* error);
    // Every send below goes through this one; false when the window could not be reached.
    virtual bool sendWire(long long pid, std::uint8_t type, std::int32_t code, std::int64_t value,
                          const QByteArray& payload = {});
    // A type-1 message to one window.
    void sendMessage(long long pid, int code, int value) override;
    // This window's geometry (type 4) to every peer; nothing without the geometry callback.
    virtual void sendGeometryToAll();
    virtual void sendHostRect(long long pid, const QRect& rect, std::size_t hostWindow);
    // A type-3 move message to one window; false when that window cannot be reached.
    virtual bool sendMoveMessage(long long pid, int dx, int dy);
    // A type-2 game update to one window; false when it did not go.
    virtual bool sendGameUpdateMessage(long long pid, const QString& path, int totalIn, int totalOut,
                                       int played);
    // The process ids of the other running instances of the program that answer a connection.
    virtual std::vector<long long> findPeers();
    // This window's game, process id, role and link position (copydata record 0), then its
    // geometry, to one process.
    void announce(long long pid);

    // ---- the port the keys, the Game Manager host, the shell and the volume window use
    // Ready unless this window leads and not every expected follower has joined.
    bool ready() const override;
    // A window that leads a set and waits for its followers.
    bool topBox() const override;
    bool tableEmpty() const override;
    long long leaderProcess() const override;
    // Code 6 to every peer; nothing while a key that a peer forwarded is being handled, so that
    // forwarded keys do not travel on.
    void forwardKey(int key, int modifiers) override;
    void broadcast(int code, int value) override;
    void moveAll(int dx, int dy) override;
    // Empties the peer table and fills it with the instances that answer; their number.
    int discover() override;
    // To each peer: the code with this process's id, then code 2 once per member of the table with
    // that member's id (this process's id standing in for the receiving peer's own).
    void linkAll(int code) override;
    // A follower's totals go to its leader, who keeps the list; elsewhere nothing goes.
    bool sendGameStats(const QString& path, int totalIn, int totalOut, int played) override;

    // ---- incoming messages, as the wire hands them over
    // One message read from the wire, by its type; unknown types are ignored.
    void handleWire(const wlink::Message& m);
    // A type-1 message. Codes outside the table are ignored: they come from another process. What
    // acts on the window is taken only from the master or a table member.
    void handleMessage(long long from, int code, long long value);
    // Record 0 updates or adds the sender's table entry, record 1 reaches the meters callback; a
    // record cut short changes nothing.
    void handleCopyData(long long from, int record, const QByteArray& payload);
    void handleMove(long long from, int dx, int dy);
    void handleGeometry(long long from, const QRect& rect, int mode);
    // A type-5 host rectangle: a valid one on no part of the virtual desktop is ignored, an empty one
    // releases.
    void handleHostRect(long long from, const QRect& rect, std::size_t hostWindow, const QRect& desktop);
    // The master or a member of the table.
    bool linkedTo(long long pid) const;
    // The end of one batch of messages read from a socket.
    void batchDone();

    // "window %1 %2 master-window %3 expected %4 table %5:" plus one entry per peer.
    QString tableText() const;
    // " peer PID at X,Y WxH" for each peer whose geometry has come: the table's entries leave it out.
    QString geometryText() const;
    void resetState();
    // Clears leading and following, tells every peer, empties the table; true when there were peers.
    bool unlinkAll() override;
    Peer* peer(long long pid);
    bool everyPeerGeometryKnown() const;

    static QString serverName(long long pid);

private:
    WindowWire& wire();
    void introduceAll(int code);

    bool handlingForwardedKey = false;
    std::unique_ptr<WindowWire> wireObject;
};

// This program's process id.
long long currentProcessId();
