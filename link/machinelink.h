#pragma once
// The machine link of one program instance in a linked set. A top box (a game with screen
// placements) listens on a local server "vorn-link-<pid>-<n>", starts one further instance of
// the program per placement, and exchanges link bytes with them as 4-byte frames; a slave holds
// one socket to its top box. The set is paused, saved and resumed as one over control frames.
// Runs on the GUI thread only: the sockets live there, and the linked machine runs there in
// 1 ms slices (runLinked) while the link clock is on.
#include "link/linkframes.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;
class QTimer;

class MachineLink : public QObject {
public:
    enum State : int32_t { Idle = 0, Resuming = 1, NotResumed = 2, Stopped = 3, Saved = 4 };

    // What the link asks of the process's default machine. Filled with the machineapi calls; a
    // test may put its own machine in their place.
    struct Machine {
        std::function<void(int32_t cycles)> runSlice;
        std::function<void(int channel, uint8_t data, uint16_t param)> linkReceive;
        std::function<int32_t()> clockRate;
        std::function<uint32_t()> totalCycles;
        std::function<int()> linkHookValue;
        std::function<bool()> atQuietMoment;
        std::function<void(bool)> setSetHold;
        std::function<void()> releaseSetHold;
        std::function<std::string()> linkedSetName;
        std::function<std::string()> newSetName;
        std::function<bool(const std::string& setName, std::string& error)> saveResumeState;
        std::function<bool()> isGameLoaded;
        std::function<bool()> isGameClosed;
        std::function<std::string()> linkStatusText;
        struct Placement {
            QString path;
            int x = 0, y = 0, width = 0, height = 0, mode = 0;
        };
        std::function<std::vector<Placement>()> screenPlacements;
        // The folder relative placement paths are taken from (the top box game's folder).
        std::function<QString()> gameFolder;
        std::function<void(std::function<void(int kind, int data, int param, int target)>)> setLinkSendHook;
        // Starts a slave; its process id, or 0 when it could not be started.
        std::function<int64_t(const QString& program, const QStringList& arguments)> startProcess;
    };
    static Machine defaultMachine();

    explicit MachineLink(QObject* parent = nullptr);
    ~MachineLink() override;
    MachineLink(const MachineLink&) = delete;
    MachineLink& operator=(const MachineLink&) = delete;

    // The host's callbacks: the slave lost its top box; a set resume failed.
    std::function<void()> onTopBoxLost;
    std::function<void()> onSetNotResumed;

    // From the command line: "-I" (a slave) and "-LinkSet".
    void setServerName(const QString& name) { serverName_ = name; }
    void setSetArgument(const QString& name) { setArgument_ = name; }
    const QString& serverName() const { return serverName_; }
    // The machine the link runs and reads (the default machine unless a test gives its own).
    void setMachine(Machine machine) { machine_ = std::move(machine); }

    // After every game load of the default machine: the top box window's origin and the layout
    // argument the host was started with.
    void gameLoaded(QPoint origin, const QString& layoutArgument);
    bool saveSet();
    QString statusText() const;
    // The cabinet's link clock: cycles in 1 ms slices with an exchange after each.
    void runLinked(int32_t cycles);
    static int64_t topBoxPidFromServerName(const QString& name);

    // Frames (GUI thread).
    void sendData(int kind, uint8_t data, uint16_t param, int target);
    static QByteArray makeDataFrame(int kind, uint8_t data, uint16_t param);
    void sendControl(QLocalSocket* socket, uint8_t type, const QByteArray& payload);
    void readFrames(QLocalSocket* socket, bool skipControl);
    void pumpSockets(bool withControl);
    void trace(char direction, int number, uint8_t data);

    // What the host and the tests read.
    State state() const { return state_; }
    const QString& setName() const { return setName_; }
    bool isTopBox() const { return server_ != nullptr; }
    bool isSlave() const { return !serverName_.isEmpty(); }
    // Machines started by this top box, and those still waiting to be started.
    int startedCount() const { return static_cast<int>(startedPids_.size()); }
    int pendingCount() const { return static_cast<int>(pendingStarts_.size()); }
    int slaveCount() const { return static_cast<int>(slaveSockets_.size()); }
    QString listeningName() const;
    uint32_t framesSent() const { return framesSent_; }
    uint32_t framesReceived() const { return framesReceived_; }
    // Calls of gameLoaded so far.
    int gameLoads() const { return gameLoads_; }
    // The NetId a slave socket announced; -1 without a Hello.
    int netIdOf(int slave) const;
    // The program the slaves run; this program's own file unless set.
    void setProgram(const QString& program) { program_ = program; }
    // The peers the top box accepts: only processes it started (on by default).
    void setPeerCheck(bool on) { peerCheck_ = on; }

    // Set names that a set may carry: "%Y%m%dT%H%M%SZ-" and 16 hexadecimal digits.
    static bool isSetName(const QString& name);

private:
    struct PendingStart {
        QString path;
        QStringList arguments;
    };

    void handleControl(QLocalSocket* socket, uint8_t type, const QByteArray& payload);
    void acceptConnections();
    void startNextMachine();
    void onConnected();
    void slaveGone(QLocalSocket* socket);
    void failResume(const QString& reason);
    void afterFailedResume();
    bool waitForAnswers(QMap<QLocalSocket*, int>& answers, int limitMs);
    void pauseAtQuietMoment();
    void teardown();
    void exchange(QLocalSocket* socket, bool withControl);
    void sendToAllSlaves(uint8_t type, const QByteArray& payload, int writeWaitMs);
    bool peerAllowed(QLocalSocket* socket) const;
    QString stateWord() const;
    void releaseHold();
    static void line(const QString& text);

    Machine machine_;
    QString program_;
    bool peerCheck_ = true;

    QVector<PendingStart> pendingStarts_;
    QTimer* startTimer_ = nullptr;
    State state_ = Idle;
    QString setName_;
    QTimer* setTimer_ = nullptr;
    QMap<QLocalSocket*, int> resumeAnswers_, pausedAnswers_, saveAnswers_;
    QString serverName_;
    QString setArgument_;
    QLocalServer* server_ = nullptr;
    QLocalSocket* socket_ = nullptr;
    bool pumping_ = false;
    QVector<QLocalSocket*> slaveSockets_;
    QMap<QLocalSocket*, int> netIds_;
    uint32_t framesSent_ = 0;
    uint32_t framesReceived_ = 0;
    std::vector<int64_t> startedPids_;
    int placementCount_ = 0;
    int gameLoads_ = 0;
    // Bumped by every teardown: a failed resume queued before it no longer acts.
    uint64_t generation_ = 0;
};
