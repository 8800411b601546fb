// The installer end to end in temporary folders: a program folder and a user data folder of the
// test's own, the package served by the local HTTPS server, the information signed by a test
// key, and a tiny "new build" under the program's name that comes up, dies at once or runs on
// without a word. Then the swap and its undo on their own, and the finish at the next start.
#include "online/tests/updatefixture.h"

#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tools.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using updatecheck::Manifest;
using namespace updatetestkit;

namespace {

// Read once from the build record of the test program itself; the offered build, the folder names
// and the expected messages are derived from these two values, so no number has to be changed at a
// release.
const std::int32_t kInstallThisBuild = vorn::buildInfo().buildNumber;
const QString kInstallThisVersion = QString::fromLatin1(vorn::buildInfo().version);

// Every file below a folder with its bytes, by relative path.
std::map<QString, QByteArray> installFilesBelow(const QString& folder)
{
    // The map is ordered by path, so two snapshots can be compared with == whatever order the
    // folder is walked in. Hidden files are included so that a leftover dot file shows as a
    // difference; an empty folder does not show.
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(folder).relativeFilePath(path)] = readAll(path);
    }
    return files;
}

// Answers every message box with OK and keeps its text; clicks Cancel on the progress dialog
// whose label starts with cancelLabel.
class BoxCatcher {
public:
    // The calls under test block the test body in event loops of their own, so the boxes are
    // answered from a timer that fires inside those loops. The timer is also the context of the
    // connection, which therefore ends with it.
    explicit BoxCatcher(QString cancelLabel = {}) : cancelLabel_(std::move(cancelLabel))
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { look(); });
        timer_.start();
    }
    QStringList texts;
    bool cancelled = false;

private:
    void look()
    {
        // A tick answers at most one message box and then returns; a further box is met 20 ms
        // later. The texts are therefore listed in the order in which the boxes were answered.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                EXPECT_EQ(box->windowTitle(), QStringLiteral("VORN update"));
                texts << box->text();
                box->done(QMessageBox::Ok);
                return;
            }
            auto* progress = qobject_cast<QProgressDialog*>(w);
            // The test for an empty label is needed because every string starts with the empty
            // one: without it a plain BoxCatcher would cancel the first progress dialog it saw.
            // The cancelled flag keeps it to one press.
            if (progress && !cancelLabel_.isEmpty() && !cancelled &&
                progress->labelText().startsWith(cancelLabel_)) {
                if (auto* cancel = progress->findChild<QPushButton*>(QStringLiteral("vornUpdateCancel"))) {
                    cancel->click();
                    cancelled = true;
                }
            }
        }
    }
    QString cancelLabel_;
    QTimer timer_;
};

// Counts what the installer asks of the window, so that a test can tell how far an install got.
// The callbacks keep a pointer to this object, so it must outlive the Host it hands out.
struct FakeHost {
    bool allowClose = true;
    int closes = 0, hides = 0, shows = 0, quits = 0;
    updatecheck::Host host()
    {
        updatecheck::Host h;
        h.closeGame = [this] {
            ++closes;
            return allowClose;
        };
        h.hide = [this] { ++hides; };
        h.show = [this] { ++shows; };
        h.closeAndQuit = [this] { ++quits; };
        // The count includes the running copy: the table of reasons further down accepts 1 and
        // refuses 2.
        h.otherInstances = [] { return 1; };
        return h;
    }
};

// Sets a file's or folder's modification time to that many seconds ago.
void tidyAgeBy(const QString& path, int seconds)
{
    timeval now{};
    ::gettimeofday(&now, nullptr);
    // The microseconds are set to zero, so the real age is the given seconds plus a fraction. An
    // entry aged by 300 is thus already at or just past a limit of 300 when it is looked at.
    const timeval then{now.tv_sec - seconds, 0};
    const timeval times[2] = {then, then};
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0) << path.toStdString();
}

// Ages the contents and the folder itself. Setting the times of a file does not change the
// modification time of the folder around it, so the ages given here stay as they are until
// something is added or removed.
void tidyAgeTree(const QString& folder, int seconds)
{
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        tidyAgeBy(it.next(), seconds);
    tidyAgeBy(folder, seconds);
}

// The fields not set here keep the defaults of InstallLimits. The grace of 600 ms must stay well
// below the wait of 2500 ms, or a dead build could not be told from one that merely stays silent;
// a slice of 50 ms gives about fifty looks in that time.
updatecheck::InstallLimits installShortLimits()
{
    updatecheck::InstallLimits l;
    l.waitMs = 2500;
    l.sliceMs = 50;
    l.goneAfterMs = 600;
    return l;
}

} // namespace

// The package is signed, served and fetched as in real use, while the updatetest setters point the
// installer at the temporary program folder. Those settings belong to the process and not to the
// fixture, so whatever SetUp sets has to be taken back in TearDown.
class UpdateInstall : public onlinetest::ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // A fatal failure or a skip in the base class returns from its SetUp only, so it has to be
        // asked for here before the rest relies on the server.
        if (HasFatalFailure() || IsSkipped())
            return;
        ZENDRY_REQUIRE_TOOLS("openssl", ONLINE_PYTHON);
        ASSERT_TRUE(key.ready);
        userData.set(user.path().toLocal8Bit().constData());
        debug.set("1");
        // Ends with a slash because the paths below it are made by plain joining, as the
        // installer's own functions expect of their folders.
        program = folders.path() + "/program/";
        updatecheck::updatetest::setPublicKey(key.publicHex);
        updatecheck::updatetest::setProgramFolder(program);
        // The name and the release record together make this count as a release. With the test
        // program's own name, or a record of 0, installBlocker would take it for a developer's
        // build.
        updatecheck::updatetest::setProgramFileName(QStringLiteral("VORN"));
        updatecheck::updatetest::setReleaseRecord(1);
        updatecheck::updatetest::setInstallLimits(installShortLimits());
        ASSERT_TRUE(writeAll(program + "VORN", "old program"));
        ASSERT_TRUE(writeAll(program + "lib/old.so", "old lib"));
        ASSERT_TRUE(writeAll(program + "keep.txt", "the user's"));
        // Taken after the three old files are written and before anything is installed; the tests
        // of refusal, cancel and roll back compare the program folder with this snapshot.
        before = installFilesBelow(program);
        // The installer's folder names, rebuilt here: version 1.1 with build 6 gives
        // "previous-1.1-b6/". The backup carries the running build's number, the failed folder the
        // number of the offered one.
        backup = program + QStringLiteral("previous-%1-b%2/").arg(kInstallThisVersion).arg(kInstallThisBuild);
        failed = program + QStringLiteral("failed-b%1/").arg(offeredBuild);
    }
    void TearDown() override
    {
        // The new build of a test that came up is ended here, by the id it wrote.
        const QByteArray pid = readAll(folders.path() + "/newbuild.pid").trimmed();
        // A missing or unreadable number converts to 0. It must not reach kill, where 0 means the
        // whole process group of the test and a negative number means another group.
        if (pid.toInt() > 0)
            ::kill(pid.toInt(), SIGKILL);
        // Empty values, and -1 for the record, bring back the real settings. googletest runs
        // TearDown after a failed SetUp too, so a half-made fixture does not leave its settings to
        // the next test.
        updatecheck::updatetest::setPublicKey({});
        updatecheck::updatetest::setProgramFolder({});
        updatecheck::updatetest::setProgramFileName({});
        updatecheck::updatetest::setReleaseRecord(-1);
        updatecheck::updatetest::setInstallLimits({});
        updatecheck::updatetest::setUnpackHook({});
    }

    // The release package: the new build with its instructions, a changed library, a file the
    // old program did not have, and filler up to the least size an update may have.
    QJsonArray releaseEntries(const char* mode, bool withProgram = true) const
    {
        // The names lie below one top folder, which unpacking takes off again:
        // "VORN-Desktop-9.8.7/lib/old.so" lands at "lib/old.so". Without the program entry the
        // package is still well formed but has nothing to start.
        const QString root = QStringLiteral("VORN-Desktop-9.8.7/");
        QJsonArray entries{QJsonObject{{"name", root}, {"folder", true}}};
        if (withProgram)
            entries.append(QJsonObject{{"name", root + "VORN"}, {"copy", ONLINE_NEW_BUILD}});
        // Three lines for the new build: how to behave, where to write its marker and where to
        // write its process id. The three values are filled in by one call, so a percent sign in a
        // temporary path is not taken for a placeholder.
        entries.append(
            textEntry(root + "mode.txt",
                      QStringLiteral("%1\n%2\n%3\n")
                          .arg(QLatin1String(mode),
                               user.path() + QStringLiteral("/updates/started-b%1.txt").arg(offeredBuild),
                               folders.path() + "/newbuild.pid")));
        entries.append(textEntry(root + "lib/old.so", "new lib"));
        entries.append(textEntry(root + "lib/added.dat", "added"));
        entries.append(QJsonObject{{"name", root + "filler.bin"}, {"bytes", 1100000}});
        return entries;
    }

    // Publishes the package and its signed information under /files/<folder>/ (the signature
    // names the served bytes unless signedBytes says otherwise) and fetches the information as
    // the check does.
    Manifest publish(const QString& folder, const QJsonArray& entries, const QByteArray& signedBytes = {},
                     bool slow = false)
    {
        const QString files = servers_->dir.path() + "/files/" + folder + "/";
        const QString name = "VORN-Desktop-9.8.7-" + updatecheck::systemName() + ".zip";
        const QString zip = files + "downloads/" + name;
        QDir().mkpath(files + "downloads");
        EXPECT_TRUE(makeZip(zip, entries));
        // Size and checksum in the information come from these bytes while the zip on the server
        // stays as it is. Passing other bytes therefore gives a valid signature over a package
        // that is not the one served.
        const QByteArray bytes = signedBytes.isEmpty() ? readAll(zip) : signedBytes;
        QJsonObject doc = goodDocument(offeredBuild);
        doc["size"] = static_cast<qint64>(bytes.size());
        doc["sha256"] =
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        // The same byte array is written to disk and signed. Turning the object into text a second
        // time for one of the two could give other bytes, and the signature would no longer fit.
        const QByteArray document = bytesOf(doc);
        const QString info = "update/" + updatecheck::systemName() + ".json";
        writeAll(files + info, document);
        writeAll(files + info + ".sig", key.sign(document).toLatin1());
        // The slow route leads to the same files and differs in the address alone, so the package
        // and its information are made the same way for both.
        base =
            server_->url((slow ? QStringLiteral("/slow/files/") : QStringLiteral("/files/")) + folder + "/");
        // Has to be set before baseUrl() is asked two lines further down, so that the information
        // is fetched from this test's folder.
        url.set(base.toLocal8Bit().constData());
        std::atomic<bool> cancel{false};
        const Manifest m = updatecheck::fetchManifest(updatecheck::baseUrl(), cancel);
        // An ASSERT cannot be used in a function that returns a value, so a failed fetch is only
        // noted here and the callers assert on ok before they install.
        EXPECT_TRUE(m.ok) << m.error.toStdString();
        return m;
    }

    QString updates() const { return user.path() + "/updates/"; }
    QStringList updatesEntries() const
    {
        // Hidden entries are listed as well, so a forgotten temporary file makes the comparison
        // fail. The names come sorted, and a folder that does not exist gives an empty list.
        return QDir(updates()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    SigningKey key;
    // Declared before the environment variables and so destroyed after them: the folders still
    // exist while the variables are being taken back.
    QTemporaryDir folders, user;
    testsupport::ScopedEnv userData{"VORN_USER_DATA_DIR"};
    testsupport::ScopedEnv debug{"VORN_SHELL_DEBUG"};
    testsupport::ScopedEnv url{"VORN_UPDATE_URL"};
    QString program, backup, failed, base;
    std::map<QString, QByteArray> before;
    const std::int32_t offeredBuild = kInstallThisBuild + 1;
    FakeHost fake;
};

TEST_F(UpdateInstall, ANewBuildThatComesUpTakesOverThroughTheDialog)
{
    const Manifest m = publish("up", releaseEntries("A"));
    ASSERT_TRUE(m.ok);
    bool cancelSeen = false;
    // Holds the worker at the start of unpacking until the press of Cancel has set the flag, so
    // that the press falls into this step however fast the machine is. The bound of five seconds
    // ends the wait if the press does not come, and cancelSeen then stays false.
    updatecheck::updatetest::setUnpackHook([&](const std::atomic<bool>& cancel) {
        QElapsedTimer t;
        t.start();
        while (!cancel && t.elapsed() < 5000)
            QThread::msleep(10);
        cancelSeen = cancel;
    });
    BoxCatcher boxes(QStringLiteral("Unpacking"));
    // "Update now" of the dialog is what starts the install.
    QTimer clicker;
    clicker.setInterval(20);
    // The dialog blocks the test body, so its button is pressed from a timer. Looking for the
    // dialog by its object name leaves the progress dialogs, which are modal too, to BoxCatcher.
    QObject::connect(&clicker, &QTimer::timeout, &clicker, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->objectName() == QLatin1String("vornUpdateDialog")) {
            auto* now = w->findChild<QPushButton*>(QStringLiteral("vornUpdateNow"));
            EXPECT_TRUE(now->isEnabled());
            EXPECT_TRUE(now->isDefault());
            now->click();
        }
    });
    clicker.start();
    updatecheck::showUpdateDialog(nullptr, fake.host(), m);

    EXPECT_TRUE(cancelSeen) << "Cancel was pressed while unpacking";
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
    EXPECT_EQ(fake.closes, 1);
    EXPECT_EQ(fake.hides, 1);
    EXPECT_EQ(fake.quits, 1);
    EXPECT_EQ(fake.shows, 0);
    EXPECT_EQ(readAll(program + "VORN"), readAll(ONLINE_NEW_BUILD));
    // The new program is started straight from this place, so the copy must carry the right to be
    // run as well as the right bytes.
    EXPECT_TRUE(QFileInfo(program + "VORN").permissions() & QFile::ExeOwner);
    EXPECT_EQ(readAll(program + "lib/old.so"), QByteArray("new lib"));
    EXPECT_EQ(readAll(program + "lib/added.dat"), QByteArray("added"));
    EXPECT_EQ(readAll(program + "keep.txt"), QByteArray("the user's"));
    // The backup holds just the two files the package replaced. keep.txt is not in the package and
    // was not moved; mode.txt, added.dat and filler.bin had no older file to keep.
    const std::map<QString, QByteArray> kept = installFilesBelow(backup);
    EXPECT_EQ(kept, (std::map<QString, QByteArray>{{"VORN", "old program"}, {"lib/old.so", "old lib"}}));

    // This record is what finishAtStart reads when the new build starts: "to" says which build it
    // is meant for, and "backup" names the folder to spare from the tidy and to show to the user.
    const QJsonObject pending = QJsonDocument::fromJson(readAll(updates() + "pending.json")).object();
    EXPECT_EQ(pending.value("from").toInt(), kInstallThisBuild);
    EXPECT_EQ(pending.value("to").toInt(), offeredBuild);
    EXPECT_EQ(pending.value("version").toString(), QStringLiteral("9.8.7"));
    EXPECT_EQ(pending.value("backup").toString(), backup);
    // The marker was seen and removed, as were the package and the staging folder.
    EXPECT_EQ(updatesEntries(), QStringList{"pending.json"});
}

TEST_F(UpdateInstall, ANewBuildThatDiesIsRolledBack)
{
    const Manifest m = publish("dies", releaseEntries("B"));
    ASSERT_TRUE(m.ok);
    // Counted before the install and compared as a difference, because other tests of the same run
    // may have written such lines to the log already.
    const int logged = errorLogLines("did not start");
    BoxCatcher boxes;
    QElapsedTimer t;
    t.start();
    updatecheck::install(nullptr, fake.host(), m);
    // The build dies at once, yet for the first 600 ms a process that is not listed may simply not
    // be listed yet. A shorter run would mean that the installer had given up on a build that was
    // still starting.
    EXPECT_GE(t.elapsed(), installShortLimits().goneAfterMs)
        << "a build that is gone is noticed only after the grace";

    ASSERT_EQ(boxes.texts.size(), 1);
    // The message names the folder without its closing slash, hence chopped(1): "/failed-b7/"
    // becomes "/failed-b7".
    EXPECT_EQ(boxes.texts[0],
              QStringLiteral("VORN Desktop 9.8.7 did not start, so the update was undone: VORN %1 is "
                             "back as it was.\n\nThe files that did not start are in\n%2")
                  .arg(kInstallThisVersion, QDir::toNativeSeparators(failed.chopped(1))));
    EXPECT_EQ(fake.hides, 1);
    EXPECT_EQ(fake.shows, 1) << "the window is shown again";
    EXPECT_EQ(fake.quits, 0);
    // The old files are back byte for byte; the new ones, the added file too, are in the failed folder.
    std::map<QString, QByteArray> now = installFilesBelow(program);
    std::map<QString, QByteArray> inFailed;
    // Splits one snapshot into the program proper and the failed folder. The cut is the length of
    // the folder name: "failed-b7/" has 10 characters, so "failed-b7/VORN" becomes "VORN". erase
    // returns the next position, so the iterator is stepped on in the other branch alone.
    for (auto it = now.begin(); it != now.end();) {
        if (it->first.startsWith(QStringLiteral("failed-b"))) {
            inFailed[it->first.mid(failed.size() - program.size())] = it->second;
            it = now.erase(it);
        } else {
            ++it;
        }
    }
    EXPECT_EQ(now, before);
    // VORN, mode.txt, lib/old.so, lib/added.dat and filler.bin: the package's folder entry is not
    // a file and does not count.
    EXPECT_EQ(inFailed.size(), 5u);
    EXPECT_EQ(inFailed["VORN"], readAll(ONLINE_NEW_BUILD));
    EXPECT_EQ(inFailed["lib/added.dat"], QByteArray("added"));
    EXPECT_EQ(inFailed["lib/old.so"], QByteArray("new lib"));
    EXPECT_FALSE(QFileInfo::exists(backup));
    EXPECT_TRUE(updatesEntries().isEmpty()) << updatesEntries().join(',').toStdString();
    EXPECT_EQ(errorLogLines("did not start"), logged + 1);
    EXPECT_EQ(errorLogLines(QStringLiteral("update: build %1 did not start; build %2 put back")
                                .arg(offeredBuild)
                                .arg(kInstallThisBuild)
                                .toUtf8()
                                .constData()),
              1);
}

TEST_F(UpdateInstall, ANewBuildRunningPastTheWaitWithoutAMarkerCountsAsStarted)
{
    const Manifest m = publish("quiet", releaseEntries("C"));
    ASSERT_TRUE(m.ok);
    BoxCatcher boxes;
    QElapsedTimer t;
    t.start();
    updatecheck::install(nullptr, fake.host(), m);
    // Neither a marker nor an end of the process is seen here, so the wait has to run its full
    // 2500 ms before the silent build is accepted.
    EXPECT_GE(t.elapsed(), installShortLimits().waitMs);
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_EQ(fake.quits, 1);
    EXPECT_EQ(fake.shows, 0);
    EXPECT_EQ(readAll(program + "lib/old.so"), QByteArray("new lib"));
    // The two replaced files stay in the backup and the record stays beside them, so the user can
    // still go back although the new build said nothing.
    EXPECT_EQ(installFilesBelow(backup).size(), 2u);
    EXPECT_EQ(updatesEntries(), QStringList{"pending.json"});
}

TEST_F(UpdateInstall, RefusalsBeforeTheSwapChangeNothing)
{
    const QString nothing = QStringLiteral("\n\nNothing was changed.");
    // The first two rows fail before the game is asked to close, so closes is 0. In the third the
    // package has been downloaded and unpacked when the close is refused: closes is 1, no box is
    // shown, and the zip stays in the updates folder while the staging folder does not.
    const struct {
        const char* label;
        bool tamper;
        bool withProgram;
        bool allowClose;
        QString message; // empty: none is shown
        int closes;
        QStringList left; // what stays in the updates folder
    } cases[] = {
        {"other bytes at the right size",
         true,
         true,
         true,
         "The downloaded package is not the one VORN signed for (its size or checksum is different). It was "
         "deleted." +
             nothing,
         0,
         {}},
        {"no program file",
         false,
         false,
         true,
         "The package could not be used: the package has no VORN." + nothing,
         0,
         {}},
        {"the game is not closed",
         false,
         true,
         false,
         {},
         1,
         {"VORN-Desktop-9.8.7-" + updatecheck::systemName() + ".zip"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row starts from an empty updates folder; otherwise a zip left by an earlier row
        // would show up in the list of what stays.
        QDir(updates()).removeRecursively();
        fake = FakeHost{};
        fake.allowClose = c.allowClose;
        QByteArray signedBytes;
        if (c.tamper) {
            // Signed for one package, served another of the same size.
            const QString scratch = folders.path() + "/signed.zip";
            ASSERT_TRUE(makeZip(scratch, releaseEntries("A", c.withProgram)));
            signedBytes = readAll(scratch);
        }
        // Gives each row a folder of its own on the server, with a name that can stand in an
        // address: "no program file" becomes "no-program-file".
        const QString folder = QString::fromLatin1(c.label).replace(' ', '-');
        const Manifest m = publish(folder, releaseEntries("A", c.withProgram), signedBytes);
        ASSERT_TRUE(m.ok);
        // With equal sizes the check of the size cannot be what refuses the package, so this row
        // really tests the checksum.
        if (c.tamper)
            ASSERT_EQ(readAll(servers_->dir.path() + "/files/" + folder + "/downloads/" + m.file).size(),
                      m.size)
                << "the served package has the signed size";
        BoxCatcher boxes;
        updatecheck::install(nullptr, fake.host(), m);
        EXPECT_EQ(boxes.texts, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(fake.closes, c.closes);
        // The counters only go up, so a sum of 0 proves that each of the three is 0.
        EXPECT_EQ(fake.hides + fake.shows + fake.quits, 0);
        EXPECT_EQ(installFilesBelow(program), before) << "the program folder is unchanged byte for byte";
        EXPECT_EQ(updatesEntries(), c.left);
    }
}

TEST_F(UpdateInstall, CancelDuringTheDownloadLeavesNoPartFile)
{
    // The slow route keeps the download going long enough for the timer of BoxCatcher to find the
    // dialog and press Cancel.
    const Manifest m = publish("slow", releaseEntries("A"), {}, true);
    ASSERT_TRUE(m.ok);
    BoxCatcher boxes(QStringLiteral("Downloading VORN Desktop 9.8.7 ("));
    testing::internal::CaptureStderr();
    updatecheck::install(nullptr, fake.host(), m);
    // The capture has to be ended before the expectations, or their own messages would be
    // swallowed with the log. The line looked for is debug output, which SetUp turned on.
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(boxes.cancelled);
    // A cancel is the user's own wish and not an error, so it is logged but no box is shown.
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_NE(err.find("[vorn] update: download: cancelled"), std::string::npos) << err;
    EXPECT_TRUE(updatesEntries().isEmpty()) << updatesEntries().join(',').toStdString();
    EXPECT_EQ(fake.closes, 0);
    EXPECT_EQ(installFilesBelow(program), before);
}

TEST_F(UpdateInstall, TheReasonsNotToInstall)
{
    Manifest m;
    m.ok = true;
    // The first row is the accepted case and each later row changes one thing in it, so a reason
    // that appears can be traced to that one change. An empty reason means that the install may go
    // ahead.
    const struct {
        const char* label;
        QString name;
        int release;
        QString folder;
        bool unverified;
        int copies;
        QString reason;
    } cases[] = {
        {"a release may", "VORN", 1, program, false, 1, {}},
        {"the name is compared without case", "vorn", 1, program, false, 1, {}},
        {"unverified", "VORN", 1, program, true, 1,
         "This edition of VORN cannot check an update's signature, so it does not install one itself."},
        {"another name", "zendry-dev", 1, program, false, 1,
         "This is a developer's build (zendry-dev), which an update does not replace."},
        {"a dirty or other channel's record", "VORN", 0, program, false, 1,
         "This is a developer's build (VORN), which an update does not replace."},
        {"a folder that cannot be written", "VORN", 1, folders.path() + "/missing", false, 1,
         "VORN's program folder cannot be written (" +
             QDir::toNativeSeparators(folders.path() + "/missing/") +
             "), so the update cannot be put there."},
        {"two copies", "VORN", 1, program, false, 2,
         "Another VORN window is open from the same folder: close it first."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        updatecheck::updatetest::setProgramFileName(c.name);
        updatecheck::updatetest::setReleaseRecord(c.release);
        updatecheck::updatetest::setProgramFolder(c.folder);
        m.unverified = c.unverified;
        // The other callbacks stay empty, which a Host allows; the decision has to be reached
        // without closing or hiding anything.
        updatecheck::Host host;
        host.otherInstances = [&c] { return c.copies; };
        EXPECT_EQ(updatecheck::installBlocker(m, host), c.reason);
    }
    EXPECT_TRUE(QDir(program).entryList(QDir::Files).contains("VORN"));
    // Finding out whether the folder can be written involves writing to it, so the snapshot is
    // compared once more after all rows.
    EXPECT_EQ(installFilesBelow(program), before) << "the probe leaves nothing behind";
}

// The swap and its undo on their own, in a program folder of old files.
class UpdateSwap : public ::testing::Test {
protected:
    // No server, key or setting is needed here, because swapIn and rollBack are given each folder
    // they work on as an argument.
    void SetUp() override
    {
        program = folders.path() + "/program/";
        backup = program + QStringLiteral("previous-%1-b%2/").arg(kInstallThisVersion).arg(kInstallThisBuild);
        failed = program + QStringLiteral("failed-b%1/").arg(kInstallThisBuild + 1);
        ASSERT_TRUE(writeAll(program + "VORN", "old program"));
        ASSERT_TRUE(writeAll(program + "lib/old.so", "old lib"));
    }
    QTemporaryDir folders;
    QString program, backup, failed;
};

// A failure in the middle of the list puts back every file
// handled so far and leaves no backup folder.
TEST_F(UpdateSwap, AFailureInTheMiddleOfTheSwapPutsEverythingBack)
{
    const QString source = folders.path() + "/source/";
    // The contents carry the name as well as old or new, "old sub/b" against "new sub/b", so a
    // file put back in the wrong place is noticed too.
    for (const char* name : {"a", "sub/b", "c", "x/y"})
        ASSERT_TRUE(writeAll(source + name, QByteArray("new ") + name));
    const auto makeOld = [&] {
        QDir(program).removeRecursively();
        for (const char* name : {"a", "sub/b", "c", "x/y"})
            ASSERT_TRUE(writeAll(program + name, QByteArray("old ") + name));
    };
    makeOld();
    // A folder made read-only stops the move aside, except for a user that may write anywhere:
    // there a name that is a file and a folder at once does.
    QFile::setPermissions(program + "sub", QFile::ReadOwner | QFile::ExeOwner);
    // Tries the block out instead of asking who the user is: root can write here all the same, and
    // the row that relies on the block is then passed over.
    const bool readOnlyHolds = !writeAll(program + "sub/probe", "p");
    QFile::remove(program + "sub/probe");
    QFile::setPermissions(program + "sub", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // In each row at least one file has been swapped before the failure and "c" comes after it. In
    // the second, x/y is moved first, so the backup already has a folder "x" when the name "x"
    // itself is to be moved there. In the third, "missing" has no old file to move aside, so the
    // copy is the step that fails.
    const struct {
        const char* label;
        QStringList files;
        bool readOnly;
        QString error;
    } cases[] = {
        {"a folder that is read-only",
         {"a", "sub/b", "c"},
         true,
         "a file of the program could not be moved aside: sub/b"},
        {"a file that is a folder too",
         {"a", "x/y", "x", "c"},
         false,
         "a file of the program could not be moved aside: x"},
        {"a new file that is missing",
         {"a", "sub/b", "missing", "c"},
         false,
         "a new file could not be put in place: missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.readOnly && !readOnlyHolds)
            continue; // the row after it shows the same with a failure this user meets too
        makeOld();
        const std::map<QString, QByteArray> old = installFilesBelow(program);
        if (c.readOnly)
            QFile::setPermissions(program + "sub", QFile::ReadOwner | QFile::ExeOwner);
        QString error;
        EXPECT_FALSE(updatecheck::swapIn(source, c.files, program, backup, error));
        // Given back before the next row, since makeOld could not empty a folder that is
        // read-only. For the rows that did not take the right away this changes nothing.
        QFile::setPermissions(program + "sub", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(installFilesBelow(program), old);
        EXPECT_FALSE(QFileInfo::exists(backup));
    }
}

// An old file that cannot be put back is named, and the backup that still holds it stays.
TEST_F(UpdateSwap, AnOldFileThatCannotBePutBackKeepsTheBackup)
{
    const QString source = folders.path() + "/source/";
    ASSERT_TRUE(writeAll(source + "VORN", "new program"));
    ASSERT_TRUE(writeAll(source + "lib/old.so", "new lib"));
    QString error;
    ASSERT_TRUE(updatecheck::swapIn(source, {"VORN", "lib/old.so"}, program, backup, error));
    EXPECT_EQ(readAll(backup + "lib/old.so"), QByteArray("old lib"));
    // The place of lib/old.so becomes a folder with contents: the old file cannot go back there.
    ASSERT_TRUE(QFile::remove(program + "lib/old.so"));
    ASSERT_TRUE(writeAll(program + "lib/old.so/inside", "blocker"));
    // The two files meet different ends in one call: VORN goes to the failed folder and its old
    // file returns, while lib/old.so is blocked. One blocked file must not keep the others from
    // being put back.
    const QStringList lost = updatecheck::rollBack({"VORN", "lib/old.so"}, program, backup, failed);
    EXPECT_EQ(lost, QStringList{"lib/old.so"});
    EXPECT_EQ(readAll(program + "VORN"), QByteArray("old program"));
    EXPECT_EQ(readAll(backup + "lib/old.so"), QByteArray("old lib"))
        << "the backup keeps what was not put back";
    EXPECT_EQ(readAll(failed + "VORN"), QByteArray("new program"));
}

class UpdateFinish : public ::testing::Test {
protected:
    void SetUp() override
    {
        userData.set(user.path().toLocal8Bit().constData());
        program = folders.path() + "/program/";
        QDir().mkpath(program);
        updatecheck::updatetest::setProgramFolder(program);
    }
    void TearDown() override
    {
        updatecheck::updatetest::setProgramFolder({});
        // Closes a notice that a test left open, for example after a failed assertion, so that the
        // next test does not find it among the top level windows.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("vornUpdateDone"))
                w->close();
        QApplication::processEvents();
    }
    QString updates() const { return user.path() + "/updates/"; }
    QStringList updatesEntries() const
    {
        return QDir(updates()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // Writes the record as an earlier build would have left it. Build 41 is a fixed number that
    // the log line can be searched for; "to" decides whether the running build takes the record as
    // its own.
    void writePending(std::int32_t to, const QString& backup)
    {
        const QJsonObject o{{"from", 41}, {"to", to}, {"version", "9.8.7"}, {"backup", backup}};
        ASSERT_TRUE(writeAll(updates() + "pending.json", QJsonDocument(o).toJson()));
    }
    // Searches below the window, so it also shows that the box belongs to the window given to
    // finishAtStart.
    QMessageBox* doneBox(QWidget& window) const
    {
        return window.findChild<QMessageBox*>(QStringLiteral("vornUpdateDone"));
    }
    QTemporaryDir folders, user;
    testsupport::ScopedEnv userData{"VORN_USER_DATA_DIR"};
    QString program;
};

TEST_F(UpdateFinish, ARecordForThisBuildCompletesTheHandOver)
{
    const testsupport::ScopedEnv debug("VORN_SHELL_DEBUG", "1");
    // "previous-notes" begins like a backup but has no version and build number after it, so it
    // must survive. Of the folders that do follow the installer's pattern, previous-1.0-b5 and
    // failed-b7 go and the one named in the record stays.
    for (const char* folder : {"previous-1.0-b5", "previous-1.1-b6", "failed-b7", "previous-notes", "mine"})
        ASSERT_TRUE(writeAll(program + folder + "/f", "x"));
    writePending(kInstallThisBuild, program + "previous-1.1-b6/");
    QWidget window;
    testing::internal::CaptureStderr();
    updatecheck::finishAtStart(&window);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("started after an update from build 41"), std::string::npos) << err;
    // This is the file the old build waits for before it quits, so writing it is what completes
    // the hand-over.
    EXPECT_EQ(readAll(updates() + QStringLiteral("started-b%1.txt").arg(kInstallThisBuild)),
              QByteArray("started\n"));
    EXPECT_EQ(updatesEntries(), QStringList{QStringLiteral("started-b%1.txt").arg(kInstallThisBuild)})
        << "the record is gone, the fresh marker survives the tidy";
    // Only the backup of the record is kept of the installer's folders; names it does not make stay.
    EXPECT_EQ(QDir(program).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList({"mine", "previous-1.1-b6", "previous-notes"}));
    QMessageBox* box = doneBox(window);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("VORN update"));
    EXPECT_EQ(box->text(),
              QStringLiteral("VORN Desktop is now version %1 (build %2).\n\nThe version you had is kept "
                             "in\n%3\nuntil the next update; you can delete that folder.")
                  .arg(kInstallThisVersion)
                  .arg(kInstallThisBuild)
                  .arg(QDir::toNativeSeparators(program + "previous-1.1-b6")));
    // The guarded pointer turns null when the box is destroyed, whereas the plain pointer would
    // then dangle and could not be asked.
    QPointer<QMessageBox> guarded(box);
    box->close();
    QApplication::processEvents();
    // processEvents does not carry out deferred deletions when no event loop is running, so they
    // are sent by hand; without this the box would still exist at the check.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guarded.isNull()) << "the box deletes itself when closed";
}

TEST_F(UpdateFinish, ARecordForAnotherBuildIsRemovedSilently)
{
    ASSERT_TRUE(writeAll(program + "previous-1.0-b5/f", "x"));
    // The record is meant for build +3, so the running build must not claim the update: it writes
    // no marker, shows no box and leaves the backup where it is.
    writePending(kInstallThisBuild + 3, program + "previous-1.0-b5/");
    QWidget window;
    updatecheck::finishAtStart(&window);
    EXPECT_TRUE(updatesEntries().isEmpty());
    EXPECT_EQ(doneBox(window), nullptr);
    EXPECT_TRUE(QFileInfo::exists(program + "previous-1.0-b5/f"));
}

TEST_F(UpdateFinish, TheTidyKeepsFreshMarkersAndWhatAnInstallMayBeUsing)
{
    const QString zip = "VORN-Desktop-9.8.7-" + updatecheck::systemName() + ".zip";
    // The default limits apply here: 300 seconds for markers and 600 for the rest. Markers of 290
    // and 300 seconds lie on either side of the first limit, and entries of 540 and 660 on either
    // side of the second, with some room for a slow run.
    const struct {
        QString name;
        bool folder;
        int age; // seconds since the last change
        bool stays;
    } cases[] = {
        {"started-b9.txt", false, 10, true},     {"started-b8.txt", false, 300, false},
        {"started-b7.txt", false, 290, true},    {zip, false, 660, false}, // left by a refused close
        {"staged-b9", true, 660, false},                                   // likewise
        {zip + ".part", false, 60, true},                                  // another copy may be downloading
        {"staged-b10", true, 60, true},                                    // or unpacking
        {"staged-b11", true, -1, true}, // its top is old, a file inside is new
        {"pending-notes.txt", false, 540, true},
    };
    for (const auto& c : cases) {
        const QString path = updates() + c.name;
        ASSERT_TRUE(writeAll(c.folder ? path + "/sub/f" : path, "x"));
        if (c.age >= 0) {
            if (c.folder)
                tidyAgeTree(path, c.age);
            else
                tidyAgeBy(path, c.age);
        } else {
            // The whole tree is aged first and the one file made recent afterwards; the other way
            // round the file would be aged again. The folder then looks an hour old from outside,
            // and the file of 60 seconds is what must save it.
            tidyAgeTree(path, 3600);
            tidyAgeBy(path + "/sub/f", 60);
        }
    }
    // There is no record here, so the tidy is the one thing to do and no window is needed for a
    // notice. All entries are in place before this single call, so the rows are also tested side
    // by side.
    updatecheck::finishAtStart(nullptr);
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(updates() + c.name), c.stays) << c.name.toStdString();
}
