// A program instance of a linked set for the set's tests: it loads a TESTRIG game and links as
// the program does, as a top box (no "-I") that starts itself once per Instance line, or as one
// of those slaves. Resume snapshots are played by files next to the game: "<game>.set" holds the
// set the machine resumed from, "<game>.saved" gets every set name it saved its part under.
//
// Environment: LINKPROBE_OUT (folder of the result files), LINKPROBE_TOP (the top box's script:
// "exchange" sends bytes, saves the set twice and quits; "wait" only runs until LINKPROBE_QUIT_MS),
// LINKPROBE_RAW (a game stem whose slave connects without a Hello and answers only Pause),
// LINKPROBE_STALL (a game stem whose slave waits 1.5 s before it links).
#include "base/diagswitch.h"
#include "link/linkframes.h"
#include "link/machinelink.h"
#include "machine/host/machineapi.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/testrig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

QString probeEnv(const char* name)
{
    const auto v = vorn::environmentText(name);
    return v ? QString::fromLocal8Bit(v->c_str()) : QString();
}

void probeWrite(const QString& name, const QByteArray& text, bool append = false)
{
    QFile f(probeEnv("LINKPROBE_OUT") + QLatin1Char('/') + name);
    if (f.open(append ? QIODevice::Append : QIODevice::WriteOnly))
        f.write(text);
}

QString probeArg(const QStringList& args, const QString& option)
{
    const int i = args.indexOf(option);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
}

// A slave that connects but never says Hello: it answers Pause and nothing else.
int runRawSlave(QCoreApplication& app, const QString& server)
{
    QLocalSocket s;
    s.connectToServer(server);
    if (!s.waitForConnected(3000))
        return 3;
    QObject::connect(&s, &QLocalSocket::readyRead, &s, [&s] {
        while (s.bytesAvailable() >= 4) {
            const QByteArray head = s.read(4);
            const int length = static_cast<uint8_t>(head[2]) | (static_cast<uint8_t>(head[3]) << 8);
            if (length > 0)
                s.read(length);
            if (static_cast<uint8_t>(head[0]) == linkframes::kControlMark && head[1] == linkframes::Pause) {
                s.write(linkframes::makeControlFrame(linkframes::Paused, {}));
                s.flush();
            }
        }
    });
    QObject::connect(&s, &QLocalSocket::disconnected, &app, &QCoreApplication::quit);
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 2;
    const QString game = args[0];
    const QString stem = QFileInfo(game).completeBaseName();
    const QString server = probeArg(args, QStringLiteral("-I"));
    const qint64 pid = QCoreApplication::applicationPid();
    probeWrite(QStringLiteral("argv-%1-%2.txt").arg(stem).arg(pid), args.join(QLatin1Char('\n')).toUtf8());
    if (!server.isEmpty() && probeEnv("LINKPROBE_STALL") == stem)
        QThread::msleep(1500);
    if (!server.isEmpty() && probeEnv("LINKPROBE_RAW") == stem)
        return runRawSlave(app, server);

    installGameLoader();
    installTestRig();
    machineapi::setSavingAllowed(true);
    if (!machineapi::loadGame(game.toStdString()))
        return 4;

    auto skipResume = std::make_shared<bool>(false);
    MachineLink link;
    MachineLink::Machine face = MachineLink::defaultMachine();
    face.linkedSetName = [game, skipResume]() -> std::string {
        QFile f(game + QStringLiteral(".set"));
        if (*skipResume || !f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll().trimmed().toStdString();
    };
    face.saveResumeState = [game](const std::string& name, std::string&) {
        QFile f(game + QStringLiteral(".saved"));
        if (!f.open(QIODevice::Append))
            return false;
        f.write(QByteArray::fromStdString(name) + "\n");
        return true;
    };
    link.setMachine(face);

    auto writeSlaveLog = [&link, stem, pid] {
        QByteArray text;
        if (TTestRig* rig = testRigOf(defaultMachine()))
            for (const TTestRig::Received& r : rig->received)
                text += QByteArray::number(r.channel) + ' ' + QByteArray::number(r.data, 16) + '\n';
        probeWrite(QStringLiteral("received-%1-%2.txt").arg(stem).arg(pid), text);
        probeWrite(QStringLiteral("state-%1-%2.txt").arg(stem).arg(pid), QByteArray::number(link.state()));
    };
    if (!server.isEmpty()) {
        link.setServerName(server);
        link.setSetArgument(probeArg(args, QStringLiteral("-LinkSet")));
        link.onTopBoxLost = [writeSlaveLog] {
            writeSlaveLog();
            QCoreApplication::quit();
        };
    }
    link.onSetNotResumed = [&link, game, skipResume] {
        *skipResume = true;
        machineapi::loadGame(game.toStdString());
        link.gameLoaded(QPoint(100, 50), probeEnv("LINKPROBE_LAYOUT"));
    };
    link.gameLoaded(QPoint(100, 50), server.isEmpty() ? probeEnv("LINKPROBE_LAYOUT") : QString());

    // The link clock: 1 ms of machine time every millisecond.
    QTimer clock;
    clock.setTimerType(Qt::PreciseTimer);
    QObject::connect(&clock, &QTimer::timeout, &link,
                     [&link] { link.runLinked(std::max(1, machineapi::clockRate() / 1000)); });
    clock.start(1);

    // A slave sends one byte once it is linked: 0x60 + its NetId, to the top box.
    QTimer script;
    bool sent = false;
    int phase = 0;
    QElapsedTimer since;
    since.start();
    QObject::connect(&script, &QTimer::timeout, &link, [&] {
        TTestRig* rig = testRigOf(defaultMachine());
        if (!rig)
            return;
        if (!server.isEmpty()) {
            if (!sent && link.statusText().startsWith(QStringLiteral("linked machine (connected)"))) {
                sent = true;
                rig->toSend.push_back({13, 0x60 + rig->netId, 0, 0});
            }
            return;
        }
        const QString top = probeEnv("LINKPROBE_TOP");
        if (top != QLatin1String("exchange") && top != QLatin1String("save"))
            return;
        if (phase == 0) {
            const bool hellos = link.netIdOf(0) >= 0 && link.netIdOf(1) >= 0;
            if (link.slaveCount() == 2 && (hellos || top == QLatin1String("save"))) {
                phase = 1;
                since.restart();
                if (top == QLatin1String("exchange")) {
                    rig->toSend.push_back({11, 0x51, 0, 1});
                    rig->toSend.push_back({12, 0x52, 0, 0});
                }
            }
            return;
        }
        if (phase == 1) {
            if ((top == QLatin1String("exchange") && rig->received.size() < 2 && since.elapsed() < 3000) ||
                since.elapsed() < 300)
                return;
            phase = 2;
            probeWrite(QStringLiteral("status.txt"), link.statusText().toUtf8());
            QByteArray got;
            for (const TTestRig::Received& r : rig->received)
                got += QByteArray::number(r.channel) + ' ' + QByteArray::number(r.data, 16) + '\n';
            probeWrite(QStringLiteral("received-top.txt"), got);
            const bool first = link.saveSet();
            QElapsedTimer again;
            again.start();
            const bool second = link.saveSet();
            probeWrite(QStringLiteral("save.txt"), QByteArray(first ? "1" : "0") + (second ? " 1" : " 0") +
                                                       ' ' + QByteArray::number(again.elapsed()));
            QTimer::singleShot(200, &app, &QCoreApplication::quit);
        }
    });
    script.start(10);
    const int quitMs = probeEnv("LINKPROBE_QUIT_MS").toInt();
    QTimer::singleShot(quitMs > 0 ? quitMs : 20000, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    if (server.isEmpty())
        probeWrite(QStringLiteral("top-end.txt"), link.statusText().toUtf8());
    return rc;
}
