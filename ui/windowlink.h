#pragma once
// The window link of this program instance: the window messages that pass between the instances
// of a linked set (who leads, forwarded keys, library requests, moves, geometry and the embedding
// of the followers' windows in the leader's display area). This build carries no sockets between
// instances; the link keeps its state, its peer table and the fifteen callbacks the main window
// gives it, dispatches the messages a transport hands it and sends through virtual operations that
// a transport (or a test) overrides. Owned by the main window.
#include <QRect>
#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

class WindowLink {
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
    };

    // Message codes of type-1 messages.
    enum Code {
        Linked = 1,
        Member = 2,
        Unlinked = 3,
        Join = 5,
        Key = 6,
        Library = 7,
        RandomGame = 8,
        Close = 9,
        ResetReload = 10,
        StayOnTop = 19,
        Reset = 20,
    };

    virtual ~WindowLink() = default;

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

    // ---- state
    bool leading = false;
    bool following = false;
    // The two state bytes the main window reads: linked as a follower of another instance's
    // window ("Game Linked" until "Game Unlinked"), and the link's other active flag.
    bool linkedFollower = false;
    bool otherActive = false;
    long long leaderPid = 0;
    int expected = 0;
    std::vector<Peer> peers;

    // ---- transport: this build has none; a transport or a test overrides these
    // Opens the local server "vorn-window-" + process id; false with the reason when it cannot.
    virtual bool listen(QString* error);
    virtual void sendMessage(long long pid, int code, int value);
    virtual void sendGeometry();
    virtual void sendHostRect(long long pid, const QRect& rect, std::size_t hostWindow);

    // ---- incoming messages, as a transport hands them over
    // A type-1 message. Codes outside the table are ignored: they come from another process.
    void handleMessage(long long from, int code, int value);
    // A type-5 host rectangle: a valid one on no part of the virtual desktop is ignored, an empty one
    // releases.
    void handleHostRect(long long from, const QRect& rect, std::size_t hostWindow, const QRect& desktop);
    // The end of one batch of messages read from a socket.
    void batchDone();

    // "window %1 %2 master-window %3 expected %4 table %5:" plus one entry per peer.
    QString stateText() const;
    void resetState();
    // Clears leading and following, tells every peer, empties the table; true when there were peers.
    bool unlink();
    Peer* peer(long long pid);
    bool everyPeerGeometryKnown() const;

    static QString serverName(long long pid);
};

// This program's process id.
long long currentProcessId();
