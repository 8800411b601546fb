/*
 * Links a top box process with the slave processes it starts, over local sockets. An instance
 * without a server name listens and starts one process per screen placement; one with a name
 * connects to that server. Bytes the machine sends go from the send hook through sendData() to the
 * sockets, and come back through readFrames() into linkReceive, with runLinked() exchanging them
 * between short slices. Control frames on the same sockets move state_ through pausing, saving and
 * resuming the set, and the per-socket answer maps tell the top box when the slaves have replied.
 */
#include "link/machinelink.h"

#include "base/diagswitch.h"
#include "machine/host/machineapi.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>

#ifdef __linux__
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {

MachineLink* processLink = nullptr;
// Raised before each listen, so a second game load in the same process gets a different server
// name.
int serverCounter = 0;

// The process's link trace: opened on the first line, never reopened.
struct LinkTraceFile {
    // Set on the first attempt even when no file results, so the environment is read once and a
    // failed open is not retried.
    bool opened = false;
    std::FILE* file = nullptr;
    bool started = false;
    uint32_t lastCycles = 0;
    double machineUs = 0.0;
};
LinkTraceFile& machineLinkTrace()
{
    static LinkTraceFile t;
    return t;
}

// What the system reports about the process at the other end of a socket. The defaults describe an
// unknown peer, and callers must test known before using the ids.
struct PeerCredentials {
    bool known = false;
    int64_t pid = 0;
    int64_t uid = -1;
};

// Asks the kernel through SO_PEERCRED, so the ids do not depend on anything the peer sends.
// Without Linux, or when the query fails, known stays false, which peerAllowed() and onConnected()
// treat as a refusal while peerCheck_ is set.
PeerCredentials machineLinkPeer(QLocalSocket* socket)
{
    PeerCredentials c;
#ifdef __linux__
    const qintptr fd = socket->socketDescriptor();
    if (fd < 0)
        return c;
    ucred cred{};
    socklen_t length = sizeof cred;
    if (getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0) {
        c.known = true;
        c.pid = cred.pid;
        c.uid = cred.uid;
    }
#else
    (void)socket;
#endif
    return c;
}

int64_t machineLinkOwnUid()
{
#ifdef __linux__
    return static_cast<int64_t>(getuid());
#else
    return -1;
#endif
}

} // namespace

// Binds the table of callables to the real machine. The rest of the class reaches the machine only
// through this table and tests each entry before calling it, so an entry may be left empty.
MachineLink::Machine MachineLink::defaultMachine()
{
    Machine m;
    m.runSlice = [](int32_t cycles) { machineapi::runSlice(cycles); };
    m.linkReceive = [](int channel, uint8_t data, uint16_t param) {
        machineapi::linkReceive(channel, data, param);
    };
    m.clockRate = [] { return machineapi::clockRate(); };
    m.totalCycles = [] { return machineapi::totalCycles(); };
    m.linkHookValue = [] { return machineapi::linkHookValue(); };
    m.atQuietMoment = [] { return machineapi::atQuietMoment(); };
    m.setSetHold = [](bool on) { machineapi::setSetHold(on); };
    m.releaseSetHold = [] { machineapi::releaseSetHold(); };
    m.linkedSetName = [] { return machineapi::linkedSetName(); };
    m.newSetName = [] { return machineapi::newSetName(); };
    m.saveResumeState = [](const std::string& name, std::string& error) {
        return machineapi::saveResumeState(name, error);
    };
    m.isGameLoaded = [] { return machineapi::isGameLoaded(); };
    m.isGameClosed = [] { return machineapi::isGameClosed(); };
    m.linkStatusText = [] { return machineapi::linkStatusText(); };
    m.screenPlacements = [] {
        std::vector<Machine::Placement> out;
        for (const ScreenPlacement& p : machineapi::screenPlacements())
            out.push_back({QString::fromStdString(p.gamePath), p.x, p.y, p.width, p.height, p.mode});
        return out;
    };
    m.gameFolder = [] {
        return QFileInfo(QString::fromStdString(machineapi::gameFilePath())).absolutePath();
    };
    m.setLinkSendHook = [](std::function<void(int, int, int, int)> hook) {
        machineapi::setLinkSendHook(std::move(hook));
    };
    // Zero stands for a failed start; startNextMachine() relies on that and records only positive
    // ids.
    m.startProcess = [](const QString& program, const QStringList& arguments) -> int64_t {
        qint64 pid = 0;
        return QProcess::startDetached(program, arguments, QString(), &pid) ? pid : 0;
    };
    return m;
}

MachineLink::MachineLink(QObject* parent) : QObject(parent), machine_(defaultMachine()) {}

// teardown() leaves socket_ alone, so the slave's own connection is closed here. Its signals are
// cut first, otherwise the abort could call onTopBoxLost on an object that is being destroyed.
MachineLink::~MachineLink()
{
    if (processLink == this)
        processLink = nullptr;
    teardown();
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
}

// Writes to stderr in the local encoding and adds no newline, so each caller ends its text with
// one.
void MachineLink::line(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

// Accepts eight digits, T, six digits, Z, a dash and sixteen hex digits. Only the shape is tested,
// not whether the digits form a real date. A slave checks a received name here before saving under
// it.
bool MachineLink::isSetName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{8}T[0-9]{6}Z-[0-9A-Fa-f]{16}$"));
    return pattern.match(name).hasMatch();
}

// Reverses the name built in gameLoaded(): "vorn-link-4321-2" splits into four parts and yields
// 4321. Any other shape, or a third part that is not a number, yields 0.
int64_t MachineLink::topBoxPidFromServerName(const QString& name)
{
    const QStringList parts = name.split(QLatin1Char('-'), Qt::KeepEmptyParts);
    if (parts.size() != 4 || parts[0] != QLatin1String("vorn") || parts[1] != QLatin1String("link"))
        return 0;
    bool ok = false;
    const qlonglong pid = parts[2].toLongLong(&ok, 10);
    return ok ? pid : 0;
}

QString MachineLink::listeningName() const
{
    return server_ ? server_->serverName() : QString();
}

// Gives -1 both for an index out of range and for a slave whose hello has not been read yet.
int MachineLink::netIdOf(int slave) const
{
    if (slave < 0 || slave >= slaveSockets_.size())
        return -1;
    return netIds_.value(slaveSockets_[slave], -1);
}

// ---- frames

QByteArray MachineLink::makeDataFrame(int kind, uint8_t data, uint16_t param)
{
    return linkframes::makeDataFrame(kind, data, param);
}

// A slave has one peer, so it writes to the top box and uses target only for the trace. The top
// box picks by net id: target 3 reaches slaves that announced 3, while target 0 reaches every
// connected slave with a non-zero id. A slave that has not said hello counts as id 0 and gets
// nothing either way.
void MachineLink::sendData(int kind, uint8_t data, uint16_t param, int target)
{
    const QByteArray frame = makeDataFrame(kind, data, param);
    trace('T', target != 0 ? target : kind, data);
    if (socket_) {
        if (socket_->state() == QLocalSocket::ConnectedState) {
            socket_->write(frame);
            ++framesSent_;
        }
        return;
    }
    for (QLocalSocket* s : slaveSockets_) {
        if (s->state() != QLocalSocket::ConnectedState)
            continue;
        const int id = netIds_.value(s, 0);
        if (target != 0 ? id != target : id == 0)
            continue;
        s->write(frame);
        ++framesSent_;
    }
}

// Drops the frame without a report when the socket is not connected or the payload is too long, so
// a caller that needs certainty must wait for the answer.
void MachineLink::sendControl(QLocalSocket* socket, uint8_t type, const QByteArray& payload)
{
    if (!socket || socket->state() != QLocalSocket::ConnectedState)
        return;
    const QByteArray frame = linkframes::makeControlFrame(type, payload);
    if (!frame.isEmpty())
        socket->write(frame);
}

// Peeks at all waiting bytes and removes them frame by frame, in stream order. With skipControl it
// stops in front of a control frame and leaves it, and whatever follows it, on the socket for a
// later call.
void MachineLink::readFrames(QLocalSocket* socket, bool skipControl)
{
    while (socket && socket->bytesAvailable() >= static_cast<qint64>(linkframes::kHeaderSize)) {
        const QByteArray bytes = socket->peek(socket->bytesAvailable());
        std::size_t offset = 0;
        bool handedControl = false;
        while (!handedControl) {
            linkframes::Frame f;
            std::size_t used = 0;
            const auto r =
                linkframes::readFrame(bytes.constData() + offset,
                                      static_cast<std::size_t>(bytes.size()) - offset, skipControl, f, used);
            // An incomplete frame or a skipped control frame is still on the socket here, since
            // only the peeked copy was looked at.
            if (r != linkframes::ReadResult::Frame)
                break;
            // Taken off the socket before it acts, so a handler that reads again starts behind it.
            socket->skip(static_cast<qint64>(used));
            offset += used;
            if (f.control) {
                handleControl(socket, f.type, f.payload);
                handedControl = true; // the handler may have read the socket: look again
            } else if (f.kind == linkframes::kHello) {
                // Only the top box keeps net ids; a hello that reaches a slave is taken and
                // ignored.
                if (!socket_)
                    netIds_[socket] = f.data;
            } else if (f.kind >= 11 && f.kind <= 18) {
                // Kinds 11 to 18 become channels 1 to 8, so kind 13 arrives on channel 3. Other
                // data kinds are consumed without effect.
                ++framesReceived_;
                trace('R', f.kind, f.data);
                if (machine_.linkReceive)
                    machine_.linkReceive(f.kind - 10, f.data, f.param);
            }
        }
        // No control frame ran, so the peeked copy is used up as far as it can be; a partial frame
        // waits for more bytes.
        if (!handedControl)
            return;
        // The handler may have closed the link.
        if (socket != socket_ && !slaveSockets_.contains(socket))
            return;
    }
}

// Moves bytes both ways without blocking: the waits have a limit of zero and only let the socket
// do its pending work. This keeps the link going while runLinked() runs slices and no event loop
// turns. The state is tested again at the end because the waits can discover a disconnect.
void MachineLink::exchange(QLocalSocket* s, bool withControl)
{
    if (!s || s->state() != QLocalSocket::ConnectedState)
        return;
    s->flush();
    if (s->bytesToWrite() > 0)
        s->waitForBytesWritten(0);
    if (s->bytesAvailable() < static_cast<qint64>(linkframes::kHeaderSize))
        s->waitForReadyRead(0);
    if (s->state() == QLocalSocket::ConnectedState)
        readFrames(s, !withControl);
}

void MachineLink::pumpSockets(bool withControl)
{
    // The waits in exchange() can emit readyRead. While this flag is set those slots do nothing,
    // otherwise they would read with control frames allowed in the middle of a slice loop.
    pumping_ = true;
    exchange(socket_, withControl);
    // A copy: a control frame may close a slave.
    const QVector<QLocalSocket*> slaves = slaveSockets_;
    for (QLocalSocket* s : slaves) {
        // An earlier slave's frame may have removed this one, so the copied pointer is used only
        // if it is still listed.
        if (slaveSockets_.contains(s))
            exchange(s, withControl);
    }
    pumping_ = false;
}

// Runs the cycles in steps of one millisecond of machine time, exchanging bytes after each so that
// they arrive with little delay. At a rate of 8000000 the step is 8000, so 20000 cycles run as
// 8000, 8000 and 4000. With no known rate the whole amount is one step.
void MachineLink::runLinked(int32_t cycles)
{
    const int32_t rate = machine_.clockRate ? machine_.clockRate() : 0;
    // The product is formed in 64 bits, because rate times 1000 would overflow 32 bits for rates
    // above about two million.
    int32_t step = rate > 0 ? static_cast<int32_t>(static_cast<int64_t>(rate) * 1000 / 1000000) : cycles;
    // A rate below 1000 rounds down to zero, and a zero step would keep the loop from ever ending.
    if (step < 1)
        step = 1;
    int32_t remaining = cycles;
    while (remaining > 0) {
        const int32_t n = std::min(step, remaining);
        if (machine_.runSlice)
            machine_.runSlice(n);
        remaining -= n;
        // The process has one link, this one; its sockets are the ones exchanged.
        pumpSockets(false);
    }
    // Control frames act only here, after all slices are done, because handling a Pause runs the
    // machine itself and would otherwise do so inside the loop.
    pumpSockets(true);
}

// Writes one line per byte: wall clock microseconds, machine microseconds, direction, number and
// the byte in hex. Does nothing unless TAMB_LINK_TRACE names a folder in which the file can be
// opened.
void MachineLink::trace(char direction, int number, uint8_t data)
{
    LinkTraceFile& t = machineLinkTrace();
    if (!t.opened) {
        t.opened = true;
        if (const auto folder = vorn::environmentText("TAMB_LINK_TRACE")) {
            const QByteArray path = QByteArray(folder->c_str()) + "/" +
                                    QByteArray::number(QCoreApplication::applicationPid()) + ".trace";
            t.file = std::fopen(path.constData(), "w");
        }
    }
    if (!t.file)
        return;
    const uint32_t now = machine_.totalCycles ? machine_.totalCycles() : 0;
    // The first line sets the starting point, so machine time counts from 0.0 there.
    if (!t.started) {
        t.started = true;
        t.lastCycles = now;
    }
    const int32_t rate = machine_.clockRate ? machine_.clockRate() : 0;
    // The unsigned difference survives a wrap of the 32-bit counter: from 4294967290 to 10 gives
    // 16 cycles, which is 16 microseconds at a rate of 1000000.
    t.machineUs +=
        static_cast<double>(static_cast<uint32_t>(now - t.lastCycles)) * 1000000.0 / (rate > 0 ? rate : 1);
    t.lastCycles = now;
    const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    std::fprintf(t.file, "%lld %.1f %c %d %02X\n", static_cast<long long>(wall), t.machineUs, direction,
                 number, data);
}

// ---- the set

void MachineLink::gameLoaded(QPoint origin, const QString& layoutArgument)
{
    processLink = this;
    ++gameLoads_;
    if (machine_.setLinkSendHook)
        machine_.setLinkSendHook([this](int kind, int data, int param, int target) {
            sendData(kind, static_cast<uint8_t>(data), static_cast<uint16_t>(param), target);
        });
    // No server name means this is the top box. The previous set is taken down first, which also
    // returns state_ to Idle, so a load without placements ends with no server at all.
    if (serverName_.isEmpty()) {
        teardown();
        const std::vector<Machine::Placement> placements =
            machine_.screenPlacements ? machine_.screenPlacements() : std::vector<Machine::Placement>{};
        if (placements.empty())
            return;
        placementCount_ = static_cast<int>(placements.size());
        setName_ = machine_.linkedSetName ? QString::fromStdString(machine_.linkedSetName()) : QString();
        // A set name from the machine means it came up from a saved set, and the slaves must prove
        // they did too before anything runs on.
        if (!setName_.isEmpty()) {
            state_ = Resuming;
            if (!setTimer_) {
                setTimer_ = new QTimer(this);
                setTimer_->setSingleShot(true);
                connect(setTimer_, &QTimer::timeout, this, [this] {
                    failResume(QStringLiteral("not every machine reported within the time allowed"));
                });
            }
            // Ten seconds for each machine and ten more: three placements allow 40 seconds.
            setTimer_->start((placementCount_ + 1) * 10000);
        }
        ++serverCounter;
        const QString name =
            QStringLiteral("vorn-link-%1-%2").arg(QCoreApplication::applicationPid()).arg(serverCounter);
        server_ = new QLocalServer(this);
        // Only this user's processes may connect.
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        // A socket file left behind by a process that ended abruptly would make listen() fail.
        QLocalServer::removeServer(name);
        if (!server_->listen(name)) {
            line(QStringLiteral("[link] cannot listen on %1: %2\n").arg(name, server_->errorString()));
            delete server_;
            server_ = nullptr;
            // Has an effect only while a resume is under way; a plain boot simply goes on without
            // a link.
            failResume(QStringLiteral("the link cannot be opened"));
            return;
        }
        connect(server_, &QLocalServer::newConnection, this, [this] { acceptConnections(); });
        const QString folder = machine_.gameFolder ? machine_.gameFolder() : QDir::currentPath();
        for (const Machine::Placement& p : placements) {
            // Absolute and cleaned, so that a path never reads as an option of the slave.
            const QString path =
                QDir::toNativeSeparators(QDir::cleanPath(QDir(folder).absoluteFilePath(p.path)));
            QStringList args{path};
            if (!layoutArgument.isEmpty())
                args << layoutArgument;
            // Placements are relative to the origin: origin x 100 and placement x 20 give -X 120.
            // Any mode but 2 is passed as 0.
            args << QStringLiteral("-X") << QString::number(origin.x() + p.x) << QStringLiteral("-Y")
                 << QString::number(origin.y() + p.y) << QStringLiteral("-W") << QString::number(p.width)
                 << QStringLiteral("-H") << QString::number(p.height) << QStringLiteral("-Mode")
                 << QString::number(p.mode == 2 ? 2 : 0) << QStringLiteral("-I") << name
                 << QStringLiteral("-NoHistory") << QStringLiteral("-Slave");
            if (!setName_.isEmpty())
                args << QStringLiteral("-LinkSet") << setName_;
            // Only queued here; startNextMachine() launches them one at a time.
            pendingStarts_.push_back({path, args});
        }
        startNextMachine();
        return;
    }
    // From here on this is a slave. A further game load keeps the connection it already has.
    if (socket_)
        return;
    setName_ = setArgument_;
    state_ = setName_.isEmpty() ? Idle : Resuming;
    socket_ = new QLocalSocket(this);
    // The handlers are attached before connectToServer(), so no signal of the attempt is missed.
    connect(socket_, &QLocalSocket::readyRead, this, [this] {
        if (!pumping_)
            readFrames(socket_, false);
    });
    connect(socket_, &QLocalSocket::disconnected, this, [this] {
        if (onTopBoxLost)
            onTopBoxLost();
    });
    connect(socket_, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError) {
        // Covers a connection that was never made. An error on a socket that is still connected
        // does not count as losing the top box.
        if (socket_->state() != QLocalSocket::ConnectedState && onTopBoxLost)
            onTopBoxLost();
    });
    connect(socket_, &QLocalSocket::connected, this, [this] { onConnected(); });
    socket_->connectToServer(serverName_, QIODevice::ReadWrite);
}

// Requires a known peer of the same user. The top box then accepts only process ids it recorded
// when starting its machines, and a slave only the id contained in the server name. With
// peerCheck_ off, every peer passes.
bool MachineLink::peerAllowed(QLocalSocket* socket) const
{
    if (!peerCheck_)
        return true;
    const PeerCredentials c = machineLinkPeer(socket);
    if (!c.known)
        return false;
    if (c.uid != machineLinkOwnUid())
        return false;
    if (socket_)
        return c.pid == topBoxPidFromServerName(serverName_);
    return std::find(startedPids_.begin(), startedPids_.end(), c.pid) != startedPids_.end();
}

// One signal may stand for several waiting connections, so the queue is emptied. Each accepted
// slave also triggers the next start, which brings the machines up in the order of their
// placements unless one is slow to connect.
void MachineLink::acceptConnections()
{
    while (server_ && server_->hasPendingConnections()) {
        QLocalSocket* s = server_->nextPendingConnection();
        if (!peerAllowed(s)) {
            const PeerCredentials c = machineLinkPeer(s);
            line(QStringLiteral(
                     "[link] a connection from process %1 is refused: this top box did not start it\n")
                     .arg(c.known ? QString::number(c.pid) : QStringLiteral("unknown")));
            s->abort();
            s->deleteLater();
            continue;
        }
        slaveSockets_.push_back(s);
        connect(s, &QLocalSocket::readyRead, this, [this, s] {
            if (!pumping_)
                readFrames(s, false);
        });
        connect(s, &QLocalSocket::disconnected, this, [this, s] { slaveGone(s); });
        startNextMachine();
    }
}

// Forgets the slave in the list and in every map, so that its old answers no longer count.
// Deletion is deferred because pumpSockets() or waitForAnswers() may still hold the pointer
// further up the stack.
void MachineLink::slaveGone(QLocalSocket* s)
{
    if (!slaveSockets_.contains(s))
        return;
    slaveSockets_.removeAll(s);
    netIds_.remove(s);
    resumeAnswers_.remove(s);
    pausedAnswers_.remove(s);
    saveAnswers_.remove(s);
    s->disconnect(this);
    s->deleteLater();
    if (state_ == Resuming)
        failResume(QStringLiteral("a machine closed before the set was up"));
}

// Starts machines until one succeeds, then leaves the rest to the next accepted connection or to a
// five second timer, whichever comes first. A machine that cannot be started is reported and
// passed over.
void MachineLink::startNextMachine()
{
    // A call caused by a connection must cancel the pending timeout, or the timer would start a
    // further machine too early.
    if (startTimer_)
        startTimer_->stop();
    const QString program = program_.isEmpty() ? QCoreApplication::applicationFilePath() : program_;
    while (!pendingStarts_.isEmpty()) {
        const PendingStart next = pendingStarts_.takeFirst();
        const int64_t pid = machine_.startProcess ? machine_.startProcess(program, next.arguments) : 0;
        if (pid <= 0) {
            line(QStringLiteral("[link] cannot start a machine for %1\n").arg(next.path));
            if (state_ == Resuming)
                failResume(QStringLiteral("a machine could not be started"));
            continue;
        }
        startedPids_.push_back(pid);
        if (!pendingStarts_.isEmpty()) {
            if (!startTimer_) {
                startTimer_ = new QTimer(this);
                startTimer_->setSingleShot(true);
                connect(startTimer_, &QTimer::timeout, this, [this] { startNextMachine(); });
            }
            startTimer_->start(5000);
        }
        return;
    }
}

// Checks first that the server is the process named in the server name, run by the same user, and
// sends nothing if it is not.
void MachineLink::onConnected()
{
    if (peerCheck_) {
        const PeerCredentials c = machineLinkPeer(socket_);
        if (!c.known || c.uid != machineLinkOwnUid() || c.pid != topBoxPidFromServerName(serverName_)) {
            line(QStringLiteral("[link] %1 is not served by the top box that started this machine\n")
                     .arg(serverName_));
            socket_->abort();
            return;
        }
    }
    const int id = machine_.linkHookValue ? machine_.linkHookValue() : 0;
    const QByteArray hello = makeDataFrame(linkframes::kHello, static_cast<uint8_t>(id & 0xFF), 0);
    // The hello goes out before the resume answer, and since the stream keeps its order the top
    // box knows the net id by the time it counts the answer.
    socket_->write(hello);
    if (state_ == Resuming) {
        // The set this machine actually came up from must equal the one it was told to join;
        // booting normally therefore answers "0".
        const bool same =
            machine_.linkedSetName && QString::fromStdString(machine_.linkedSetName()) == setName_;
        sendControl(socket_, linkframes::ResumeResult, same ? QByteArray("1") : QByteArray("0"));
    }
}

void MachineLink::releaseHold()
{
    if (machine_.releaseSetHold)
        machine_.releaseSetHold();
}

// Walks a copy, because waiting for the write can report a disconnect and slaveGone() then changes
// the list. A positive wait pushes the bytes out while no event loop runs.
void MachineLink::sendToAllSlaves(uint8_t type, const QByteArray& payload, int writeWaitMs)
{
    for (QLocalSocket* s : QVector<QLocalSocket*>(slaveSockets_)) {
        sendControl(s, type, payload);
        if (writeWaitMs > 0 && s->state() == QLocalSocket::ConnectedState)
            s->waitForBytesWritten(writeWaitMs);
    }
}

// Splits by role: a slave obeys Pause, SavePart and Run from the top box, while the top box
// records the answers of its slaves. A frame from a socket that is no longer listed is ignored.
void MachineLink::handleControl(QLocalSocket* socket, uint8_t type, const QByteArray& payload)
{
    if (socket_ && socket == socket_) {
        switch (type) {
        case linkframes::Pause:
            // Bytes the machine sends while running to its quiet moment are written before the
            // Paused frame, so the top box receives them before it sees the answer.
            pauseAtQuietMoment();
            state_ = Stopped;
            sendControl(socket_, linkframes::Paused, QByteArray());
            socket_->flush();
            break;
        case linkframes::SavePart: {
            const QString name = QString::fromUtf8(payload);
            std::string error;
            bool ok = false;
            if (!isSetName(name)) {
                error = "the set name is not valid";
            } else {
                setName_ = name;
                ok = machine_.saveResumeState && machine_.saveResumeState(name.toStdString(), error);
            }
            if (!ok)
                line(QStringLiteral("[link] this machine's part of the set not saved: %1\n")
                         .arg(QString::fromStdString(error)));
            // Set whether or not the save worked; the result travels in the answer, where "0"
            // makes the top box report the set as incomplete.
            state_ = Saved;
            sendControl(socket_, linkframes::SaveResult, ok ? QByteArray("1") : QByteArray("0"));
            socket_->flush();
            break;
        }
        case linkframes::Run:
            releaseHold();
            state_ = Idle;
            break;
        default: break;
        }
        return;
    }
    if (!slaveSockets_.contains(socket))
        return;
    switch (type) {
    case linkframes::Paused: pausedAnswers_[socket] = 1; break;
    case linkframes::SaveResult: saveAnswers_[socket] = payload == "1" ? 1 : 0; break;
    case linkframes::ResumeResult: {
        // Answers that arrive after the resume has failed or finished change nothing.
        if (state_ != Resuming)
            break;
        const bool yes = payload == "1";
        resumeAnswers_[socket] = yes ? 1 : 0;
        if (!yes) {
            failResume(QStringLiteral("a machine did not resume from the set"));
            break;
        }
        int ones = 0;
        for (int v : resumeAnswers_)
            ones += v == 1 ? 1 : 0;
        // With two placements, the first "1" leaves ones at 1 and everybody held; the second makes
        // it 2 and the whole set is let go.
        if (pendingStarts_.isEmpty() && ones >= placementCount_) {
            if (setTimer_)
                setTimer_->stop();
            sendToAllSlaves(linkframes::Run, QByteArray(), 0);
            releaseHold();
            state_ = Idle;
            line(QStringLiteral("[link] linked set %1 resumed: the top box and its %2 machines run\n")
                     .arg(setName_)
                     .arg(ones));
        }
        break;
    }
    default: break;
    }
}

// Only the first failure counts, since it takes state_ out of Resuming. The follow-up waits for
// the event loop because this is called from inside socket handlers and from gameLoaded(), which
// still use the sockets.
void MachineLink::failResume(const QString& reason)
{
    if (state_ != Resuming)
        return;
    state_ = NotResumed;
    if (setTimer_)
        setTimer_->stop();
    line(QStringLiteral("[link] linked set %1 not resumed: %2 - the set boots\n").arg(setName_, reason));
    QTimer::singleShot(0, this, [this, g = generation_] {
        // teardown() raises generation_, so a follow-up queued for an earlier set does not touch
        // the one loaded since.
        if (g == generation_)
            afterFailedResume();
    });
}

// A handler in onSetNotResumed takes over completely, with the hold and the state left as they
// are. Without one, the slaves and then the top box are released and run on from where they stand.
void MachineLink::afterFailedResume()
{
    if (state_ != NotResumed)
        return;
    if (onSetNotResumed) {
        onSetNotResumed();
        return;
    }
    sendToAllSlaves(linkframes::Run, QByteArray(), 0);
    releaseHold();
    state_ = Idle;
}

// Runs the machine a millisecond at a time until it reports a quiet moment, for at most 2000 steps
// or about two seconds of machine time. The hold is set afterwards even if no such moment came.
void MachineLink::pauseAtQuietMoment()
{
    const int32_t rate = machine_.clockRate ? machine_.clockRate() : 0;
    const int32_t n = rate / 1000;
    if (n > 0 && machine_.runSlice) {
        for (int i = 0; i < 2000; ++i) {
            if (machine_.atQuietMoment && machine_.atQuietMoment())
                break;
            machine_.runSlice(n);
        }
    }
    if (machine_.setSetHold)
        machine_.setSetHold(true);
}

// Blocks until each listed slave has an entry in answers, whatever its value. The entries are made
// by handleControl() during readFrames(), so answers must be the member map that the awaited frame
// fills, cleared before the request is sent. With no slaves it succeeds at once.
bool MachineLink::waitForAnswers(QMap<QLocalSocket*, int>& answers, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        bool all = true;
        for (QLocalSocket* s : QVector<QLocalSocket*>(slaveSockets_)) {
            if (answers.contains(s))
                continue;
            // An unanswered slave that is disconnected can no longer reply, so the wait ends
            // early.
            if (s->state() != QLocalSocket::ConnectedState)
                return false;
            readFrames(s, false);
            if (!answers.contains(s))
                all = false;
        }
        if (all)
            return true;
        if (timer.elapsed() >= limitMs)
            return false;
        for (QLocalSocket* s : QVector<QLocalSocket*>(slaveSockets_)) {
            // Waits on each silent slave in turn, so a round with three of them takes up to about
            // 15 ms and the limit can be overrun by that much.
            if (!answers.contains(s) && s->state() == QLocalSocket::ConnectedState)
                s->waitForReadyRead(5);
        }
    }
}

// Saves the set from the top box in a fixed order: stop itself, stop the slaves, save its own
// state, then have the slaves save theirs under the same name. It blocks throughout, up to several
// seconds.
bool MachineLink::saveSet()
{
    if (!serverName_.isEmpty() || !server_)
        return false;
    if (state_ == Saved)
        return true;
    if (state_ != Idle || !machine_.isGameLoaded || !machine_.isGameLoaded() ||
        (machine_.isGameClosed && machine_.isGameClosed()))
        return false;
    int hellos = 0;
    for (QLocalSocket* s : slaveSockets_)
        hellos += netIds_.contains(s) ? 1 : 0;
    // Each placement must have a started, connected slave that has said hello. An incomplete set
    // is still paused below, but not saved.
    const bool complete =
        pendingStarts_.isEmpty() && slaveSockets_.size() == placementCount_ && hellos == placementCount_;
    // The top box stops first, so its last bytes precede the Pause frame on each socket. Once all
    // Paused answers are in, the bytes the slaves sent before them have been delivered too and
    // belong to the snapshot.
    pauseAtQuietMoment();
    pausedAnswers_.clear();
    saveAnswers_.clear();
    sendToAllSlaves(linkframes::Pause, QByteArray(), 1000);
    const bool paused = waitForAnswers(pausedAnswers_, 5000);
    state_ = Stopped;
    if (!complete || !paused) {
        line(QStringLiteral("[link] the linked set is not saved as one (%1): it boots next time\n")
                 .arg(complete ? QStringLiteral("not every machine stopped")
                               : QStringLiteral("not every machine is linked")));
        return false;
    }
    const QString name = machine_.newSetName ? QString::fromStdString(machine_.newSetName()) : QString();
    std::string error;
    // The slaves are asked only after this has worked, so a failure here leaves them without a
    // part under this name.
    if (!machine_.saveResumeState || !machine_.saveResumeState(name.toStdString(), error)) {
        line(QStringLiteral("[link] the linked set is not saved: the top box's snapshot: %1\n")
                 .arg(QString::fromStdString(error)));
        return false;
    }
    setName_ = name;
    sendToAllSlaves(linkframes::SavePart, name.toUtf8(), 1000);
    const bool answered = waitForAnswers(saveAnswers_, 10000);
    // A timeout or a single "0" makes the whole set count as not saved.
    bool ok = answered;
    for (int v : saveAnswers_)
        ok = ok && v == 1;
    state_ = Saved;
    if (ok)
        line(QStringLiteral("[link] linked set %1 saved: the top box and its %2 machines\n")
                 .arg(name)
                 .arg(saveAnswers_.size()));
    else
        line(QStringLiteral(
                 "[link] linked set %1: not every machine saved its part (%2 answered) - it boots next "
                 "time\n")
                 .arg(name)
                 .arg(saveAnswers_.size()));
    return ok;
}

QString MachineLink::stateWord() const
{
    switch (state_) {
    case Resuming: return QStringLiteral("resuming");
    case NotResumed: return QStringLiteral("not resumed");
    case Stopped: return QStringLiteral("stopped for its save");
    case Saved: return QStringLiteral("saved");
    default: return QString();
    }
}

// Empty when there is neither a server name nor a server. For the top box the total counts the
// processes started so far, so with three placements it can read "1 of 2" while the third is still
// queued.
QString MachineLink::statusText() const
{
    QString text;
    if (!serverName_.isEmpty())
        text = QStringLiteral("linked machine (%1)")
                   .arg(socket_ && socket_->state() == QLocalSocket::ConnectedState
                            ? QStringLiteral("connected")
                            : QStringLiteral("not connected"));
    else if (server_)
        text = QStringLiteral("top box: %1 of %2 machines connected")
                   .arg(slaveSockets_.size())
                   .arg(startedPids_.size());
    else
        return QString();
    if (state_ != Idle)
        text += QStringLiteral(", set %1 %2").arg(stateWord(), setName_);
    text += QStringLiteral(", bytes sent %1 received %2; ").arg(framesSent_).arg(framesReceived_);
    if (machine_.linkStatusText)
        text += QString::fromStdString(machine_.linkStatusText());
    return text;
}

// Takes down the top box side and may be called when nothing is up. It does not touch socket_, so
// a slave keeps its connection.
void MachineLink::teardown()
{
    ++generation_;
    for (QLocalSocket* s : slaveSockets_) {
        // Cut before disconnecting, otherwise slaveGone() could run and change slaveSockets_
        // during this loop.
        s->disconnect(this);
        s->disconnectFromServer();
        s->deleteLater();
    }
    slaveSockets_.clear();
    netIds_.clear();
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
    startedPids_.clear();
    pendingStarts_.clear();
    if (startTimer_)
        startTimer_->stop();
    // The set's state is reset only for the top box; a slave's state_ and setName_ follow its
    // connection instead.
    if (serverName_.isEmpty()) {
        state_ = Idle;
        setName_.clear();
        resumeAnswers_.clear();
        pausedAnswers_.clear();
        saveAnswers_.clear();
        if (setTimer_)
            setTimer_->stop();
        placementCount_ = 0;
    }
}
