// The user's side of the update check, offscreen and by object names: the latest-version box,
// the update dialog's texts and buttons, the check at start counted in the local server's
// requests, the notice, and a quit while a check waits on a stalled server.
#include "online/tests/modalscript.h"
#include "online/tests/updatefixture.h"

#include "base/testsupport/scopedenv.h"
#include "machine/host/settingsstore.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using updatecheck::Manifest;
using namespace updatetestkit;
using onlinetest::ModalScript;
using onlinetest::named;

namespace {

// An invalid QVariant, as `{}` gives, removes the key instead of storing an empty value, so the
// program falls back to its own default. SetUp and TearDown rely on this to bring a key back to
// its unset state.
void setSetting(const char* key, const QVariant& value)
{
    auto s = vorn::openSettings();
    if (value.isValid())
        s->setValue(QLatin1String(key), value);
    else
        s->remove(QLatin1String(key));
    s->sync();
}
// Opens the store anew for each read, so a test sees what the program wrote last. A missing key
// gives an invalid QVariant, which reads as false or as an empty string.
QVariant setting(const char* key)
{
    return vorn::openSettings()->value(QLatin1String(key));
}

// Builds the manifest by hand, so neither the parser nor the signature check takes part. The
// version text is the same for each build; tests say "newer" through the build number alone.
Manifest offered(std::int32_t build, const QString& date = QStringLiteral("2026-12-01"))
{
    Manifest m;
    m.ok = true;
    m.version = QStringLiteral("9.8.7");
    m.build = build;
    m.date = date;
    // The dialog shows this as 11.8 MB: 12345678 / 1048576 is about 11.77.
    m.size = 12345678;
    m.file = "VORN-Desktop-9.8.7-" + updatecheck::systemName() + ".zip";
    // The digest is held as 32 raw bytes, not as the 64 hexadecimal digits of the server's
    // document.
    m.sha256 = QByteArray(32, '\x11');
    m.notes = QStringLiteral("Faster reels.");
    return m;
}

// Tests offer builds relative to this number, such as kThisBuild + 1, so they keep their meaning
// when the program's own build number rises.
const std::int32_t kThisBuild = vorn::buildInfo().buildNumber;

// The update dialog opened with the manifest; look runs inside it, then the click named.
void runDialog(const Manifest& m, const std::function<void(QWidget*)>& look, const char* click)
{
    // The script has to stand before the dialog opens, because showUpdateDialog does not return
    // until the dialog is closed. Returning false leaves a window that is not the update dialog
    // alone.
    ModalScript script({[&](QWidget* w) {
        if (w->objectName() != QLatin1String("vornUpdateDialog"))
            return false;
        look(w);
        // The click comes after look, since it ends the dialog whose widgets look reads.
        named<QPushButton>(w, click)->click();
        return true;
    }});
    updatecheck::showUpdateDialog(nullptr, {}, m);
    // If the dialog never opened, the expectations inside look would never run and the test would
    // pass without having checked them; this catches that.
    EXPECT_TRUE(script.done());
}

// Waits for the checks at start to end and for what they posted to arrive.
void settleStartupChecks()
{
    // Events must be processed while waiting, as the checks post their results to this thread. The
    // 20 s limit keeps a check that does not end from hanging the whole test run.
    QElapsedTimer t;
    t.start();
    while (updatecheck::runningStartupChecks() > 0 && t.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // The count can reach zero while a posted result is still queued. Several rounds also deliver
    // events that were posted by the ones before.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Returns the first visible notice, or null when there is none. Visibility is part of the test
// because a closed box may still exist for a while as a top-level widget.
QWidget* notice()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("vornUpdateNotice") && w->isVisible())
            return w;
    return nullptr;
}

// Searches again after each close rather than walking a stored list, whose pointers could be stale
// once events have run.
void closeNotices()
{
    while (QWidget* n = notice()) {
        n->close();
        QApplication::processEvents();
    }
}

} // namespace

// Each test starts with the three update settings unset and with a browser opener that records
// addresses instead of opening them. The local server comes from ServerTest. Whatever a test
// overrides in the update check is process-wide, so TearDown has to put it back.
class UpdateCheck : public onlinetest::ServerTest {
protected:
    void SetUp() override
    {
        // The base class goes first, as publish() and the tests need its server.
        ServerTest::SetUp();
        for (const char* key : {"updateCheckAtStart", "updateLastCheck", "updateSkipBuild"})
            setSetting(key, {});
        // The opener captures this fixture, so it must be taken out again in TearDown before the
        // fixture is destroyed. Returning true reports the page as opened.
        updatecheck::updatetest::setBrowserOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override
    {
        // The settings are the test run's shared ones: a check at start left on would reach later
        // program starts.
        for (const char* key : {"updateCheckAtStart", "updateLastCheck", "updateSkipBuild"})
            setSetting(key, {});
        updatecheck::updatetest::setBrowserOpener({});
        updatecheck::updatetest::setPublicKey({});
        updatecheck::updatetest::setProgramFileName({});
        updatecheck::updatetest::setProgramFolder({});
        // The record is a number, so it is reset with -1 where the text overrides take an empty
        // value.
        updatecheck::updatetest::setReleaseRecord(-1);
        updatecheck::updatetest::setBuiltInAddress({});
        // A notice left on the screen would be found by notice() in the next test.
        closeNotices();
    }
    // Signed information offering build on the local server under /files/<folder>/.
    QString publish(const char* folder, std::int32_t build)
    {
        // Without a key nothing can be signed, and the empty address would make a poor test;
        // callers therefore assert key.ready before they publish.
        if (!key.ready)
            return {};
        updatecheck::updatetest::setPublicKey(key.publicHex);
        const QString name = "update/" + updatecheck::systemName() + ".json";
        const QString files = servers_->dir.path() + "/files/" + folder + "/";
        // The bytes are made once and used for both the file and the signature, because the
        // signature covers the exact bytes and not the JSON's meaning.
        const QByteArray document = bytesOf(goodDocument(build));
        writeAll(files + name, document);
        // The signature lies beside the information under the same name with .sig added: folder
        // "newer" gives /files/newer/update/<system>.json and the same path ending in .json.sig.
        writeAll(files + name + ".sig", key.sign(document).toLatin1());
        return server_->url(QStringLiteral("/files/") + folder + "/");
    }
    // The closing quote in the pattern matters: a recorded request ends its path with one, so
    // .json is counted and .json.sig is not. A check that fetches both files therefore counts
    // once.
    int informationRequests() const
    {
        int n = 0;
        for (const QByteArray& r : server_->requests())
            n += r.contains(".json\"") ? 1 : 0;
        return n;
    }
    // Made with the fixture, so each test signs with a fresh key pair; ready stays false when
    // openssl could not make it.
    SigningKey key;
    std::vector<QUrl> opened;
};

// Offering the running build itself is not an update, so the check ends in a message box instead
// of the update dialog. The box's check box must write its setting at each click, before the box
// is closed.
TEST_F(UpdateCheck, TheLatestVersionBoxAndItsCheckBox)
{
    ZENDRY_REQUIRE_TOOLS("openssl");
    ASSERT_TRUE(key.ready);
    testsupport::ScopedEnv url("VORN_UPDATE_URL");
    url.set(publish("same", kThisBuild).toLocal8Bit().constData());
    QString text;
    ModalScript script({[&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            return false;
        text = box->text();
        EXPECT_EQ(box->windowTitle(), QStringLiteral("VORN update"));
        QCheckBox* atStart = box->checkBox();
        EXPECT_NE(atStart, nullptr);
        if (atStart) {
            EXPECT_EQ(atStart->text(), QStringLiteral("Check for a new version when VORN starts"));
            EXPECT_FALSE(atStart->isChecked());
            atStart->click();
            EXPECT_TRUE(setting("updateCheckAtStart").toBool());
            atStart->click();
            EXPECT_FALSE(setting("updateCheckAtStart").toBool());
            // Third click: off, on, off, on. The setting is left on so that the expectation after
            // the box has closed can show that it lasts.
            atStart->click();
        }
        box->accept();
        return true;
    }});
    updatecheck::check(nullptr, {});
    EXPECT_TRUE(script.done());
    EXPECT_EQ(text, QStringLiteral("You have the latest version: VORN Desktop %1 (build %2).")
                        .arg(QLatin1String(vorn::buildInfo().version))
                        .arg(kThisBuild));
    EXPECT_TRUE(setting("updateCheckAtStart").toBool());
    // A check the user asks for records the day too, not just the one at start.
    EXPECT_EQ(setting("updateLastCheck").toString(), QDate::currentDate().toString(Qt::ISODate));
}

TEST_F(UpdateCheck, AFailedCheckShowsItsWordsAndANewerBuildTheDialog)
{
    testsupport::ScopedEnv url("VORN_UPDATE_URL");
    url.set(server_->url("/status/503/").toLocal8Bit().constData());
    QString warning;
    {
        // The braces around this script end it before the second one is made, so the two never
        // wait for windows at the same time.
        ModalScript script({[&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box)
                return false;
            warning = box->text();
            box->accept();
            return true;
        }});
        updatecheck::check(nullptr, {});
        EXPECT_TRUE(script.done());
    }
    EXPECT_EQ(warning, QStringLiteral("The update server answered 503."));

    // The 503 half needs no signature, so openssl is asked for only from here on.
    ZENDRY_REQUIRE_TOOLS("openssl");
    ASSERT_TRUE(key.ready);
    url.set(publish("newer", kThisBuild + 1).toLocal8Bit().constData());
    // Skips exactly the build on offer. The check at start would stay quiet about it, but a check
    // the user asked for must still show the dialog.
    setSetting("updateSkipBuild", kThisBuild + 1);
    bool dialogSeen = false;
    ModalScript script({[&](QWidget* w) {
        if (w->objectName() != QLatin1String("vornUpdateDialog"))
            return false;
        dialogSeen = true;
        named<QPushButton>(w, "vornUpdateLater")->click();
        return true;
    }});
    updatecheck::check(nullptr, {});
    EXPECT_TRUE(dialogSeen) << "the skipped build plays no part in the user's check";
}

// Three manifests go through the dialog, one for each button that leaves it without updating:
// page, skip and later. The build offered rises each time, so a stored skip can be traced to the
// dialog that wrote it.
TEST_F(UpdateCheck, TheUpdateDialogsTexts)
{
    testsupport::ScopedEnv url("VORN_UPDATE_URL");
    // Nothing is fetched from this address, as the manifest is handed over directly. The dialog
    // takes the host name in its text and the base of the download page from it.
    url.set("https://updates.example/vorn/");
    // A clean release in a program folder it may write.
    QTemporaryDir programFolder;
    updatecheck::updatetest::setProgramFolder(programFolder.path());
    updatecheck::updatetest::setProgramFileName(QStringLiteral("VORN"));
    updatecheck::updatetest::setReleaseRecord(1);
    const QString version = QString::fromLatin1(vorn::buildInfo().version);
    runDialog(
        offered(kThisBuild + 1),
        [&](QWidget* w) {
            EXPECT_EQ(w->windowTitle(), QStringLiteral("VORN update"));
            EXPECT_EQ(w->size(), QSize(640, 520));
            // The heading is found by position, as the first label in the dialog, so a label added
            // before it would break these lookups.
            const QList<QLabel*> labels = w->findChildren<QLabel*>();
            ASSERT_FALSE(labels.isEmpty());
            EXPECT_EQ(labels[0]->text(),
                      QStringLiteral("<b>VORN Desktop 9.8.7</b> is available (2026-12-01, build %1). "
                                     "You have %2 (build %3).")
                          .arg(kThisBuild + 1)
                          .arg(version)
                          .arg(kThisBuild));
            EXPECT_EQ(named<QPlainTextEdit>(w, "vornUpdateNotes")->toPlainText(),
                      QStringLiteral("Faster reels."));
            const QString say = named<QLabel>(w, "vornUpdateSay")->text();
            EXPECT_TRUE(
                say.startsWith(QStringLiteral("<b>Update now</b> downloads 11.8 MB from updates.example, ")))
                << say.toStdString();
            // Nothing stands in the way: "Update now" is offered first.
            EXPECT_TRUE(named<QPushButton>(w, "vornUpdateNow")->isEnabled());
            // The default button follows what is possible: "Update now" when nothing blocks the
            // installation, otherwise the download page, as the unverified case below shows.
            EXPECT_TRUE(named<QPushButton>(w, "vornUpdateNow")->isDefault());
            EXPECT_FALSE(named<QPushButton>(w, "vornUpdatePage")->isDefault());
            EXPECT_EQ(named<QCheckBox>(w, "vornUpdateAtStart")->text(),
                      QStringLiteral("Check for a new version when VORN starts"));
        },
        "vornUpdatePage");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://updates.example/vorn/download.html")));

    // A manifest may come without a date or notes. The heading then leaves the date out and the
    // notes box shows a fixed sentence instead of staying empty.
    Manifest bare = offered(kThisBuild + 2, QString());
    bare.notes.clear();
    runDialog(
        bare,
        [&](QWidget* w) {
            EXPECT_EQ(w->findChildren<QLabel*>()[0]->text(),
                      QStringLiteral("<b>VORN Desktop 9.8.7</b> is available. You have %1 (build %2).")
                          .arg(version)
                          .arg(kThisBuild));
            EXPECT_EQ(named<QPlainTextEdit>(w, "vornUpdateNotes")->toPlainText(),
                      QStringLiteral("(no change log was given)"));
        },
        "vornUpdateSkip");
    EXPECT_EQ(setting("updateSkipBuild").toInt(), kThisBuild + 2);

    // Marks information whose signature could not be checked. The dialog must then not install by
    // itself, whatever else is in order.
    Manifest unverified = offered(kThisBuild + 3);
    unverified.unverified = true;
    runDialog(
        unverified,
        [&](QWidget* w) {
            EXPECT_EQ(named<QLabel>(w, "vornUpdateSay")->text(),
                      QStringLiteral(
                          "This edition of VORN cannot check an update's signature, so it does not install "
                          "one itself. <b>Download page</b> opens it in your browser."));
            EXPECT_FALSE(named<QPushButton>(w, "vornUpdateNow")->isEnabled());
            EXPECT_TRUE(named<QPushButton>(w, "vornUpdatePage")->isDefault());
        },
        "vornUpdateLater");
    // Build + 3 was on offer here, so a value still at + 2 shows that the later button did not
    // touch the skip.
    EXPECT_EQ(setting("updateSkipBuild").toInt(), kThisBuild + 2) << "Not now writes nothing";
    EXPECT_EQ(opened.size(), 1u);

    // A program file of any other name is a developer's build.
    updatecheck::updatetest::setProgramFileName(QStringLiteral("zendry"));
    EXPECT_EQ(updatecheck::installBlocker(offered(kThisBuild + 1), {}),
              QStringLiteral("This is a developer's build (zendry), which an update does not replace."));
    updatecheck::updatetest::setProgramFileName(QStringLiteral("vorn"));
    // The file name is set back to an accepted one first, so that the count of other instances is
    // the reason reported and not the developer's build.
    updatecheck::Host two;
    two.otherInstances = [] { return 2; };
    EXPECT_EQ(updatecheck::installBlocker(offered(kThisBuild + 1), two),
              QStringLiteral("Another VORN window is open from the same folder: close it first."));
}

// The server's requests are never reset within the test, so each expected count is a running
// total: 0 with default settings, 1 for the first check, still 1 for the second start, then 2 and
// 3 with the address in the environment.
TEST_F(UpdateCheck, TheCheckAtStartFetchesAtMostOnceADay)
{
    ZENDRY_REQUIRE_TOOLS("openssl");
    ASSERT_TRUE(key.ready);
    QWidget window;
    // The address goes in as the built-in one because naming a server in the environment lifts the
    // once-a-day limit this test is about.
    updatecheck::updatetest::setBuiltInAddress(publish("start", kThisBuild + 5));
    testsupport::ScopedEnv url("VORN_UPDATE_URL");
    url.set(nullptr);

    updatecheck::startupCheck(&window, {});
    settleStartupChecks();
    EXPECT_EQ(informationRequests(), 0) << "default settings fetch nothing";

    setSetting("updateCheckAtStart", true);
    updatecheck::startupCheck(&window, {});
    settleStartupChecks();
    EXPECT_EQ(informationRequests(), 1);
    ASSERT_NE(notice(), nullptr) << "a newer build is announced";
    EXPECT_EQ(qobject_cast<QMessageBox*>(notice())->text(),
              QStringLiteral("VORN Desktop 9.8.7 is available. You have %1.")
                  .arg(QLatin1String(vorn::buildInfo().version)));
    closeNotices();
    // The first check stored today's date in updateLastCheck, which is what stops this one before
    // it reaches the server.
    updatecheck::startupCheck(&window, {});
    settleStartupChecks();
    EXPECT_EQ(informationRequests(), 1) << "the second start of the day fetches nothing";

    // With the server named in the environment every start looks; the skipped build is quiet.
    url.set(updatecheck::baseUrl().toLocal8Bit().constData());
    // The skip equals the build offered, which silences the notice but not the fetch: the count
    // still rises to 2.
    setSetting("updateSkipBuild", kThisBuild + 5);
    updatecheck::startupCheck(&window, {});
    settleStartupChecks();
    EXPECT_EQ(informationRequests(), 2);
    EXPECT_EQ(notice(), nullptr);
    // One below the build offered, so + 5 counts as newer than what the user skipped.
    setSetting("updateSkipBuild", kThisBuild + 4);
    updatecheck::startupCheck(&window, {});
    settleStartupChecks();
    EXPECT_EQ(informationRequests(), 3);
    EXPECT_NE(notice(), nullptr) << "a build above the skipped one is announced again";
    closeNotices();

    // A failed fetch still counts the day.
    url.set(nullptr);
    // Today's date is still stored from the checks above. Left there, it would stop this check and
    // also satisfy the expectation below without any fetch.
    setSetting("updateLastCheck", {});
    updatecheck::updatetest::setBuiltInAddress(server_->url("/status/500/"));
    updatecheck::startupCheck(&window, {});
    settleStartupChecks();
    EXPECT_EQ(setting("updateLastCheck").toString(), QDate::currentDate().toString(Qt::ISODate));
    // A failure at start stays silent; the error words are for the check the user asks for.
    EXPECT_EQ(notice(), nullptr);
}

// The window is on the heap because the test deletes it between the click and the event that would
// open the dialog.
TEST_F(UpdateCheck, SeeWhatIsNewAfterTheWindowClosedDoesNothing)
{
    auto* window = new QWidget;
    updatecheck::showNotice(offered(kThisBuild + 1), window, {});
    QWidget* box = notice();
    ASSERT_NE(box, nullptr);
    // value(0) gives null for an empty list where indexing would be out of range, so the assertion
    // below can report it.
    auto* see = qobject_cast<QMessageBox*>(box)->buttons().value(0);
    ASSERT_NE(see, nullptr);
    EXPECT_EQ(see->text(), QStringLiteral("See what is new..."));
    bool dialogSeen = false;
    // Should the dialog open after all, it is noted and rejected at once, since a modal dialog
    // left open would block the test instead of failing it.
    ModalScript script({[&](QWidget* w) {
        if (w->objectName() == QLatin1String("vornUpdateDialog")) {
            dialogSeen = true;
            qobject_cast<QDialog*>(w)->reject();
        }
        return false;
    }});
    // The click asks for the dialog on the next turn of the event loop; the window goes first.
    see->click();
    delete window;
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(dialogSeen);
    EXPECT_EQ(notice(), nullptr);

    // After a window that is gone, the notice itself is not even shown.
    QPointer<QWidget> gone;
    updatecheck::showNotice(offered(kThisBuild + 1), gone, {});
    EXPECT_EQ(notice(), nullptr);
}

// The server takes the request but does not answer, so the check is still waiting when the program
// quits. Quitting has to end it rather than sit out the request's time limit.
TEST_F(UpdateCheck, QuittingWhileACheckWaitsOnAStalledServer)
{
    QWidget window;
    setSetting("updateCheckAtStart", true);
    testsupport::ScopedEnv url("VORN_UPDATE_URL");
    url.set(server_->url("/stall/").toLocal8Bit().constData());
    updatecheck::startupCheck(&window, {});
    EXPECT_EQ(updatecheck::runningStartupChecks(), 1);
    QElapsedTimer t;
    t.start();
    // The quit is timed to fall inside exec(), as a quit before the loop runs would have no
    // effect. The 100 ms also give the request time to get under way.
    QTimer::singleShot(100, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    // No events are processed between the end of exec() and this line, so the check must have
    // ended during the quit itself.
    EXPECT_EQ(updatecheck::runningStartupChecks(), 0) << "the check ended with the program";
    // The request's own limit is 15 s; quitting must not wait for it.
    EXPECT_LT(t.elapsed(), 5000);
    // Delivers anything the ended check may still have posted, so that a late notice would show up
    // here.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(notice(), nullptr);
}
