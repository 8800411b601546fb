// A linked set of real processes: the probe program runs as a top box with two Instance lines
// and starts itself twice; its result files and its standard error are read afterwards.
#include "base/testsupport/tempdir.h"
#include "link/machinelink.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <set>
#include <string>

namespace {

// Runs the link as separate processes and judges it by what they leave behind: the argv, received,
// state and save files in one folder, the saved files beside the games, and the top box's standard
// error. ProbeSet lays out the game files, launches the top box with its orders in environment
// variables, and kills what is left over at the end. A test calls start, then finish, and only
// then reads topErr. Slaves can outlive the top box, so their last files are waited for, not read
// straight after finish. The first test follows a set that works, the second sets that fail.
struct ProbeSet {
    testsupport::TempDir dir;
    QString folder = QString::fromStdString(dir.path());
    // Built from folder, which is built from dir, so these three members must stay in this order.
    QString out = folder + QStringLiteral("/out");
    QProcess top;
    QString topErr;

    ProbeSet()
    {
        QDir().mkpath(out);
        // The first test follows these numbers into the slaves' arguments: a's X 10 and Y 20
        // arrive there as 110 and 70, b's X 330 as 430, so the window origin in that run is (100,
        // 50).
        write(QStringLiteral("top.gam"), "System TESTRIG\nTestNetId 0\n"
                                         "Instance \"a.gam\" -X 10 -Y 20 -Mode 2 -W 300 -H 200\n"
                                         "Instance \"b.gam\" -X 330 -Y 20 -Mode 1 -W 310 -H 210\n");
        write(QStringLiteral("a.gam"), "System TESTRIG\nTestNetId 1\n");
        write(QStringLiteral("b.gam"), "System TESTRIG\nTestNetId 2\n");
    }
    // This body runs before the members are destroyed, so the processes are gone before dir, and
    // with it the folder they write to, is. The top box goes first, as it is the one that starts
    // further machines.
    ~ProbeSet()
    {
        if (top.state() != QProcess::NotRunning) {
            top.kill();
            top.waitForFinished(2000);
        }
        endEveryProcess();
    }
    // Returns void because ASSERT_TRUE needs it. A failed open ends only this function: the caller
    // goes on with the failure recorded.
    void write(const QString& name, const QByteArray& text) const
    {
        QFile f(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QString read(const QString& name) const
    {
        QFile f(out + QLatin1Char('/') + name);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
    }
    // The files "<prefix>-<stem>-<pid>.txt" of the result folder.
    QStringList files(const QString& prefix, const QString& stem) const
    {
        // QDir::Time puts the newest first and Reversed turns that round, so index 0 is the oldest
        // file. The resume test relies on it to tell a machine's first start from its second.
        return QDir(out).entryList({prefix + QLatin1Char('-') + stem + QStringLiteral("-*.txt")}, QDir::Files,
                                   QDir::Time | QDir::Reversed);
    }
    // For "argv-a-4242.txt" the last dash section is "4242.txt" and its part before the dot gives
    // 4242. An empty name gives 0.
    static qint64 pidOf(const QString& file)
    {
        return file.section(QLatin1Char('-'), -1).section('.', 0, 0).toLongLong();
    }
    void start(const QStringList& env)
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("LINKPROBE_OUT"), out);
        // Each entry is cut at its first equals sign only, so a value may hold further ones:
        // "LINKPROBE_TOP=wait" becomes the variable LINKPROBE_TOP with the value "wait".
        for (const QString& kv : env)
            e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        top.setProcessEnvironment(e);
        top.start(QStringLiteral(ZENDRY_LINK_PROBE), {folder + QStringLiteral("/top.gam")});
        ASSERT_TRUE(top.waitForStarted(3000));
    }
    // Standard error is collected in one piece after the wait, so topErr stays empty until this
    // has been called.
    void finish(int ms = 12000)
    {
        EXPECT_TRUE(top.waitForFinished(ms)) << "the top box did not end";
        topErr = QString::fromLocal8Bit(top.readAllStandardError());
    }
    // Polls with plain sleeps and runs no event loop, which is enough because the conditions look
    // at files written by other processes. The condition is tested before the clock, so one that
    // already holds succeeds at once.
    bool waitFor(const std::function<bool()>& done, int ms = 8000) const
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms)
                return false;
            QThread::msleep(10);
        }
        return true;
    }
    // The slaves are children of the top box, not of this test, so QProcess cannot end them. Their
    // process ids come from the argv files instead.
    void endEveryProcess() const
    {
        for (const QString& f : QDir(out).entryList({QStringLiteral("argv-*.txt")}, QDir::Files)) {
            const qint64 pid = pidOf(f);
            // Only a probe still running: the number may be another process's by now.
            QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
            // A pid of 0 must not get through, since kill would then signal the test's own process
            // group.
            if (pid > 0 && cmd.open(QIODevice::ReadOnly) && cmd.readAll().contains("link_probe"))
                ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
    }
};

// Matches the shape of "20261219T101010Z-00000000000000aa": eight digits, T, six digits, Z and a
// dash, then 16 lower-case hexadecimal digits.
const QRegularExpression& setNamePattern()
{
    static const QRegularExpression p(QStringLiteral("[0-9]{8}T[0-9]{6}Z-[0-9a-f]{16}"));
    return p;
}

} // namespace

TEST(LinkedSet, TopBoxStartsTwoSlavesExchangesBytesAndSavesTheSet)
{
    ProbeSet set;
    const QString traceFolder = set.folder + QStringLiteral("/trace");
    QDir().mkpath(traceFolder);
    set.start({QStringLiteral("LINKPROBE_TOP=exchange"),
               QStringLiteral("LINKPROBE_LAYOUT=") + set.folder + QStringLiteral("/lay.kpw"),
               QStringLiteral("TAMB_LINK_TRACE=") + traceFolder});
    set.finish();
    ASSERT_EQ(set.files(QStringLiteral("argv"), QStringLiteral("a")).size(), 1) << set.topErr.toStdString();
    ASSERT_EQ(set.files(QStringLiteral("argv"), QStringLiteral("b")).size(), 1);
    const QString topArgv = set.files(QStringLiteral("argv"), QStringLiteral("top")).value(0);
    const qint64 topProcess = ProbeSet::pidOf(topArgv);
    // The name ends in 1 because this is the first server of that top box process; the resume test
    // sees the same process reach 2.
    const QString server = QStringLiteral("vorn-link-%1-1").arg(topProcess);

    struct Slave {
        const char* stem;
        QStringList argv;
        const char* received;
    };
    const QString lay = set.folder + QStringLiteral("/lay.kpw");
    // The arguments are compared in full and in order. The byte for NetId 1 is heard on channel 1
    // by a alone, and the broadcast of kind 12 on channel 2 by both. b's Mode 1 from the game file
    // is expected as 0, while a's Mode 2 stays 2.
    const Slave slaves[] = {
        {"a",
         {set.folder + QStringLiteral("/a.gam"), lay, "-X", "110", "-Y", "70", "-W", "300", "-H", "200",
          "-Mode", "2", "-I", server, "-NoHistory", "-Slave"},
         "1 51\n2 52\n"},
        {"b",
         {set.folder + QStringLiteral("/b.gam"), lay, "-X", "430", "-Y", "70", "-W", "310", "-H", "210",
          "-Mode", "0", "-I", server, "-NoHistory", "-Slave"},
         "2 52\n"},
    };
    for (const Slave& s : slaves) {
        SCOPED_TRACE(s.stem);
        const QString argvFile = set.files(QStringLiteral("argv"), QString::fromLatin1(s.stem)).value(0);
        EXPECT_EQ(set.read(argvFile).split(QLatin1Char('\n')), s.argv);
        // The slave writes what it heard when it loses its top box.
        ASSERT_TRUE(set.waitFor(
            [&] { return !set.files(QStringLiteral("state"), QString::fromLatin1(s.stem)).isEmpty(); }));
        EXPECT_EQ(set.read(set.files(QStringLiteral("received"), QString::fromLatin1(s.stem)).value(0)),
                  QString::fromLatin1(s.received));
        EXPECT_EQ(set.read(set.files(QStringLiteral("state"), QString::fromLatin1(s.stem)).value(0)),
                  QString::number(MachineLink::Saved));
    }
    // Slave bytes reach the top box only: kind 13 is channel 3.
    const QStringList topGot =
        set.read(QStringLiteral("received-top.txt")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Compared as a set because the two slaves are separate processes and either byte may come in
    // first.
    EXPECT_EQ(std::set<QString>(topGot.begin(), topGot.end()), (std::set<QString>{"3 61", "3 62"}));
    // Three bytes sent: one to NetId 1, plus the broadcast counted once for each of the two
    // slaves. The two received are one from each slave.
    EXPECT_EQ(set.read(QStringLiteral("status.txt")),
              QStringLiteral("top box: 2 of 2 machines connected, bytes sent 3 received 2; "));

    // Saved at once, then true again without pausing anyone.
    const QStringList save = set.read(QStringLiteral("save.txt")).split(QLatin1Char(' '));
    ASSERT_EQ(save.size(), 3);
    EXPECT_EQ(save[0], QStringLiteral("1"));
    EXPECT_EQ(save[1], QStringLiteral("1"));
    EXPECT_LT(save[2].toInt(), 50);
    const QRegularExpressionMatch saved =
        QRegularExpression(
            QStringLiteral("\\[link\\] linked set (\\S+) saved: the top box and its 2 machines\n"))
            .match(set.topErr);
    ASSERT_TRUE(saved.hasMatch()) << set.topErr.toStdString();
    const QString name = saved.captured(1);
    EXPECT_TRUE(setNamePattern().match(name).hasMatch()) << name.toStdString();
    // All three games must carry the name printed by the top box, which shows that the parts were
    // saved as one set.
    for (const char* g : {"top", "a", "b"}) {
        QFile f(set.folder + QStringLiteral("/%1.gam.saved").arg(QLatin1String(g)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << g;
        EXPECT_EQ(QString::fromUtf8(f.readAll()), name + QLatin1Char('\n')) << g;
    }

    // The top box's trace: its first line at machine time 0.0, every line in the trace format.
    QFile trace(traceFolder + QStringLiteral("/%1.trace").arg(topProcess));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromLatin1(trace.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 4); // two sends (one a broadcast), two receipts
    // Five fields, as in "7 0.0 T 1 51": a whole number, the machine time with one decimal, the
    // direction, a number that may be negative, and the byte as two upper-case hexadecimal digits.
    const QRegularExpression format(QStringLiteral("^[0-9]+ [0-9]+\\.[0-9] [TR] -?[0-9]+ [0-9A-F]{2}$"));
    for (const QString& l : lines)
        EXPECT_TRUE(format.match(l).hasMatch()) << l.toStdString();
    EXPECT_EQ(lines[0].section(QLatin1Char(' '), 1, 1), QStringLiteral("0.0")) << lines[0].toStdString();
    // Dropping the first two fields leaves text such as "T 1 51", free of the times. The broadcast
    // is one trace line here although it counts as two bytes sent.
    QStringList what;
    for (const QString& l : lines)
        what << l.section(QLatin1Char(' '), 2);
    // Sent to NetId 1, broadcast (kind 12), and each slave's byte.
    EXPECT_EQ(what.filter(QRegularExpression(QStringLiteral("^T "))), (QStringList{"T 1 51", "T 12 52"}));
    EXPECT_EQ(what.filter(QRegularExpression(QStringLiteral("^R "))).size(), 2);
}

TEST(LinkedSet, AResumeThatFailsMakesTheWholeSetBoot)
{
    // The top box and its slaves resume from set S: a slave killed while the set comes up, a
    // slave whose part belongs to another set, a slave that never says Hello (the save then).
    struct Case {
        const char* name;
        const char* setOfB; // empty: no resume
        QStringList env;
        bool killA;
        const char* line;
    };
    const char* s = "20261219T101010Z-00000000000000aa";
    const Case cases[] = {
        {"killed during the resume",
         s,
         {"LINKPROBE_TOP=wait", "LINKPROBE_QUIT_MS=2500", "LINKPROBE_STALL=b"},
         true,
         "[link] linked set 20261219T101010Z-00000000000000aa not resumed: a machine closed before the set "
         "was up - "
         "the set boots\n"},
        {"another set",
         "20261219T101010Z-00000000000000bb",
         {"LINKPROBE_TOP=wait", "LINKPROBE_QUIT_MS=1200"},
         false,
         "[link] linked set 20261219T101010Z-00000000000000aa not resumed: a machine did not resume from the "
         "set - "
         "the set boots\n"},
        {"no Hello",
         "",
         {"LINKPROBE_TOP=save", "LINKPROBE_RAW=b"},
         false,
         "[link] the linked set is not saved as one (not every machine is linked): it boots next time\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so one case's result files and processes are gone before the
        // next one starts.
        ProbeSet set;
        // The top box and a always belong to set s; only b's file varies. In the killed case all
        // three agree, so the lost machine is the only thing that can stop the resume.
        if (*c.setOfB) {
            set.write(QStringLiteral("top.gam.set"), s);
            set.write(QStringLiteral("a.gam.set"), s);
            set.write(QStringLiteral("b.gam.set"), c.setOfB);
        }
        set.start(c.env);
        // SIGKILL leaves a no chance to send an answer, so the top box learns of it only from the
        // closed connection. The kill has to come before finish, while the set is still coming up.
        if (c.killA) {
            // a has linked once b, the next one, starts; b waits before it links.
            ASSERT_TRUE(set.waitFor(
                [&] { return !set.files(QStringLiteral("argv"), QStringLiteral("b")).isEmpty(); }));
            ::kill(static_cast<pid_t>(
                       ProbeSet::pidOf(set.files(QStringLiteral("argv"), QStringLiteral("a")).value(0))),
                   SIGKILL);
        }
        set.finish();
        EXPECT_NE(set.topErr.indexOf(QLatin1String(c.line)), -1) << set.topErr.toStdString();
        if (*c.setOfB) {
            EXPECT_EQ(set.topErr.indexOf(QLatin1String(" resumed: the top box")), -1)
                << set.topErr.toStdString();
            // The top box booted and started a fresh set on its second server, without a set name.
            const QStringList again = set.files(QStringLiteral("argv"), QStringLiteral("a"));
            ASSERT_EQ(again.size(), 2) << set.topErr.toStdString();
            const QStringList argv = set.read(again.value(1)).split(QLatin1Char('\n'));
            const qint64 topPid =
                ProbeSet::pidOf(set.files(QStringLiteral("argv"), QStringLiteral("top")).value(0));
            EXPECT_TRUE(argv.contains(QStringLiteral("vorn-link-%1-2").arg(topPid)))
                << argv.join(' ').toStdString();
            EXPECT_FALSE(argv.contains(QStringLiteral("-LinkSet")));
            // The first start must have carried the set name; otherwise its absence from the
            // second would prove nothing.
            const QStringList first =
                set.read(set.files(QStringLiteral("argv"), QStringLiteral("a")).value(0)).split('\n');
            EXPECT_TRUE(first.contains(QStringLiteral("-LinkSet")));
        } else {
            // Both save attempts answer 0, so asking again does not turn an incomplete set into a
            // saved one.
            EXPECT_EQ(set.read(QStringLiteral("save.txt")).left(3), QStringLiteral("0 0"));
        }
    }
}
