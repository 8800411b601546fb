// The user's side of the update service: the progress dialog that runs slow work on a worker
// thread, the user's check and its boxes, the check at start with its notice, the update dialog
// and the three settings behind them.
#include "online/updatecheck.h"

#include "base/buildinfo.h"
#include "base/diagswitch.h"
#include "machine/host/settingsstore.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace updatecheck {

namespace {

const QString kUpdateTitle = QStringLiteral("VORN update");
const QString kAtStartText = QStringLiteral("Check for a new version when VORN starts");

// The mutex and the opener it guards are function-local statics, built on first use, so neither
// depends on the order in which globals are set up. Hold this mutex for any access to
// browserOpener().
std::mutex& openerMutex()
{
    static std::mutex m;
    return m;
}
std::function<bool(const QUrl&)>& browserOpener()
{
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

// Copies the opener under the lock and calls the copy after the lock is released. An opener that
// itself called setBrowserOpener would otherwise wait forever on a mutex its own thread holds.
// With no opener set, the desktop's default browser gets the address.
void openInBrowser(const QUrl& url)
{
    std::function<bool(const QUrl&)> opener;
    {
        std::lock_guard lock(openerMutex());
        opener = browserOpener();
    }
    if (opener)
        opener(url);
    else
        QDesktopServices::openUrl(url);
}

// Local calendar date as year-month-day text. The once-a-day rule compares it for equality with
// the stored text, so the day changes at local midnight and a clock set back also counts as
// another day.
QString today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

QVariant readSetting(const char* key, const QVariant& fallback)
{
    return vorn::openSettings()->value(QLatin1String(key), fallback);
}
// Each write opens its own settings object and syncs it before returning, so the next readSetting,
// which opens another object, finds the new value.
void writeSetting(const char* key, const QVariant& value)
{
    std::unique_ptr<QSettings> s = vorn::openSettings();
    s->setValue(QLatin1String(key), value);
    s->sync();
}

std::int32_t currentBuild()
{
    return vorn::buildInfo().buildNumber;
}
QString currentVersion()
{
    return QString::fromLatin1(vorn::buildInfo().version);
}

// Reduces the server address to its host name for texts shown to the user; scheme, port and path
// are dropped.
QString hostOf(const QString& base)
{
    return QUrl(base).host(QUrl::FullyDecoded);
}

// Shared by the "latest version" box and the update dialog. The state is set before toggled is
// connected, so filling the box in does not write the setting; a later click saves at once, even
// if the dialog is then dismissed. The parent owns the box.
QCheckBox* atStartBox(QWidget* parent)
{
    auto* box = new QCheckBox(kAtStartText, parent);
    box->setChecked(checkAtStart());
    QObject::connect(box, &QCheckBox::toggled, box, [](bool on) { setCheckAtStart(on); });
    return box;
}

// The checks at start, each on a thread the program owns. At quit each is asked to stop, so a
// request still waiting on a slow server is broken off instead of outliving the program.
struct StartupThreads {
    // Guards the three fields below. The worker threads do not take it, so a check in progress
    // cannot block on it.
    std::mutex lock;
    std::vector<QThread*> threads;
    // Shared with each running check, which keeps its own reference. A thread that outlives the
    // wait at quit can therefore still read its flag after this field has been given a new one.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    // Set once the quit handler is connected, so that several checks do not connect it several
    // times.
    bool hooked = false;
};
StartupThreads& startupThreads()
{
    static StartupThreads* t = new StartupThreads; // outlives static teardown on purpose
    return *t;
}

// Raises the stop flag and takes the thread list under the lock, then waits with the lock
// released, so that runningStartupChecks is not held up meanwhile. A QThread may be deleted only
// after it has finished, hence the test on wait. The fresh flag at the end lets a later
// startupCheck in the same process begin unstopped.
void stopStartupChecks()
{
    StartupThreads& t = startupThreads();
    std::vector<QThread*> running;
    {
        std::lock_guard g(t.lock);
        t.stop->store(true);
        running.swap(t.threads);
    }
    for (QThread* thread : running) {
        // A thread still inside a request after a second is left to end on its own.
        if (thread->wait(1000))
            delete thread;
    }
    std::lock_guard g(t.lock);
    t.stop = std::make_shared<std::atomic<bool>>(false);
}

} // namespace

// Off unless the user has ticked the box: with no stored value, startupCheck returns before it
// makes any request.
bool checkAtStart()
{
    return readSetting("updateCheckAtStart", false).toBool();
}

void setCheckAtStart(bool on)
{
    writeSetting("updateCheckAtStart", on);
}

// Writes to standard error only while VORN_SHELL_DEBUG is set. The flush brings each line out at
// once, also when the stream goes to a pipe or a file.
void debugLog(const QString& text)
{
    if (!vorn::environmentText("VORN_SHELL_DEBUG"))
        return;
    std::fprintf(stderr, "[vorn] update: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Runs work on a new thread while a nested event loop keeps the window alive, and returns only
// when that thread has ended. Callers may therefore let work fill their local variables by
// reference and read them afterwards without a lock. False means Cancel was pressed, even if work
// reached its end; work has to look at the flag itself, since nothing here interrupts it.
bool busy(QWidget* parent, const QString& label, bool determinate, const Work& work)
{
    // A range of 0 to 1000 gives a bar in thousandths; a range of 0 to 0 makes Qt show a busy
    // indicator without a value.
    QProgressDialog dialog(label, QString(), 0, determinate ? 1000 : 0, parent);
    dialog.setObjectName(QStringLiteral("vornUpdateBusy"));
    dialog.setWindowTitle(kUpdateTitle);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    // Without these two, reaching the maximum would reset and hide the dialog although work may
    // still have steps to do after its last progress report.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"));
    cancelButton->setObjectName(QStringLiteral("vornUpdateCancel"));
    dialog.setCancelButton(cancelButton);
    std::atomic<bool> cancel{false};
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&cancel] { cancel = true; });
    QPointer<QProgressDialog> guarded(&dialog);
    // Called on the worker thread, where widgets must not be touched, so the value is queued to
    // the thread of qApp. Example: 3 MB done of 12 MB gives 3 * 1000 / 12 = 250. An unknown total
    // of 0 is dropped, which also avoids a division by zero. A queued call can arrive after busy
    // has returned; the guarded pointer is null by then and the call does nothing.
    const std::function<void(std::int64_t, std::int64_t)> progress = [guarded](std::int64_t done,
                                                                               std::int64_t total) {
        if (total <= 0)
            return;
        const auto value = static_cast<int>(done * 1000 / total);
        QMetaObject::invokeMethod(
            qApp,
            [guarded, value] {
                if (guarded)
                    guarded->setValue(value);
            },
            Qt::QueuedConnection);
    };
    QEventLoop loop;
    // The references captured here are to locals of this function and to the caller's work, which
    // is sound because the thread is waited for below before any of them goes away.
    QThread* thread = QThread::create([&work, &cancel, &progress] { work(cancel, progress); });
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    dialog.show();
    thread->start(QThread::InheritPriority);
    // A thread that is already done needs no loop. If it ends between this test and exec, nothing
    // is lost: finished comes from another thread, so quit is queued to this one and is delivered
    // once the loop runs.
    if (!thread->isFinished())
        loop.exec();
    thread->wait();
    delete thread;
    // Read first: closing a progress dialog counts as pressing its Cancel.
    const bool cancelled = cancel;
    dialog.close();
    return !cancelled;
}

// The user's own check. Every outcome but Cancel ends in a dialog or box, unlike the check at
// start, which is silent on failure. It also ignores updateSkipBuild, so a skipped version is
// offered again when asked for.
void check(QWidget* parent, const Host& host)
{
    const QString base = baseUrl();
    if (base.isEmpty())
        return;
    Manifest manifest;
    const bool finished =
        busy(parent, QStringLiteral("Asking ") + hostOf(base) + QStringLiteral(" for the latest version..."),
             false, [&](std::atomic<bool>& cancel, const auto&) { manifest = fetchManifest(base, cancel); });
    if (!finished)
        return;
    // Stored for failed checks too, so after any finished check by hand the check at start rests
    // for the remainder of the day.
    writeSetting("updateLastCheck", today());
    if (manifest.ok)
        debugLog(QStringLiteral("server has %1 build %2 (%3 bytes); this is build %4")
                     .arg(manifest.version)
                     .arg(manifest.build)
                     .arg(manifest.size)
                     .arg(currentBuild()));
    else
        debugLog(QStringLiteral("check failed: ") + manifest.error);
    // Build numbers decide, not version texts: with build 120 here, a server at 121 opens the
    // dialog, while 120 or 119 leads to the "latest version" box.
    if (manifest.ok && manifest.build > currentBuild()) {
        showUpdateDialog(parent, host, manifest);
        return;
    }
    if (manifest.ok) {
        QMessageBox box(QMessageBox::Information, kUpdateTitle,
                        QStringLiteral("You have the latest version: VORN Desktop %1 (build %2).")
                            .arg(currentVersion())
                            .arg(currentBuild()),
                        QMessageBox::Ok, parent);
        box.setCheckBox(atStartBox(&box));
        box.exec();
        return;
    }
    QMessageBox::warning(parent, kUpdateTitle, manifest.error, QMessageBox::Ok);
}

void startupCheck(QObject* mainWindow, const Host& host)
{
    const QString base = baseUrl();
    if (base.isEmpty() || !checkAtStart())
        return;
    // An address given through the environment lifts the once-a-day limit, so each start asks that
    // server.
    const bool everyStart = vorn::environmentText("VORN_UPDATE_URL").has_value();
    if (readSetting("updateLastCheck", QString()).toString() == today() && !everyStart)
        return;
    // Written before the request goes out, so a server that fails or hangs is not asked again at
    // the next start on the same day.
    writeSetting("updateLastCheck", today());
    const int skipped = readSetting("updateSkipBuild", 0).toInt();
    // A QPointer, because the window may be closed while the request is still running; showNotice
    // tests it on arrival.
    QPointer<QWidget> window(qobject_cast<QWidget*>(mainWindow));
    StartupThreads& t = startupThreads();
    std::lock_guard g(t.lock);
    if (!t.hooked && qApp) {
        t.hooked = true;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { stopStartupChecks(); });
    }
    // The thread gets its own reference to the flag, as t.stop may be replaced while it runs.
    const std::shared_ptr<std::atomic<bool>> stop = t.stop;
    QThread* thread = QThread::create([base, skipped, window, host, stop] {
        // The stop flag doubles as the cancel flag: at quit the answer is not wanted any more.
        const Manifest m = fetchManifest(base, *stop, stop.get());
        if (stop->load())
            return;
        if (m.ok)
            debugLog(QStringLiteral("at start: server has build %1; this is build %2")
                         .arg(m.build)
                         .arg(currentBuild()));
        else
            debugLog(QStringLiteral("at start: ") + m.error);
        // Only the exact skipped build stays quiet. With build 120 here and 130 skipped, the
        // server's 130 shows nothing but 131 shows the notice. The notice is a widget, so it is
        // queued to the application's thread.
        if (m.ok && m.build > currentBuild() && m.build != skipped)
            QMetaObject::invokeMethod(
                qApp, [m, window, host] { showNotice(m, window, host); }, Qt::QueuedConnection);
    });
    // Finished threads stay in the list until quit, where they are deleted; runningStartupChecks
    // therefore asks each one whether it still runs.
    t.threads.push_back(thread);
    thread->start();
}

int runningStartupChecks()
{
    StartupThreads& t = startupThreads();
    std::lock_guard g(t.lock);
    int n = 0;
    for (QThread* thread : t.threads)
        n += thread->isRunning() ? 1 : 0;
    return n;
}

// Must run on the GUI thread. The box does not block the main window and deletes itself on
// closing, so it is made with new and no pointer to it is kept.
void showNotice(const Manifest& manifest, const QPointer<QWidget>& window, const Host& host)
{
    if (!window)
        return;
    auto* box = new QMessageBox(
        QMessageBox::Information, kUpdateTitle,
        QStringLiteral("VORN Desktop %1 is available. You have %2.").arg(manifest.version, currentVersion()),
        QMessageBox::NoButton, window);
    box->setObjectName(QStringLiteral("vornUpdateNotice"));
    QPushButton* see = box->addButton(QStringLiteral("See what is new..."), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Not now"), QMessageBox::RejectRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    QObject::connect(see, &QPushButton::clicked, box, [manifest, window, host] {
        if (!window)
            return;
        // showUpdateDialog runs its own event loop, so it is started from a timer after the click
        // handler has returned. With the window as context, the timer is dropped if the window is
        // destroyed first.
        QTimer::singleShot(0, window, [manifest, window, host] {
            if (window)
                showUpdateDialog(window, host, manifest);
        });
    });
    box->show();
}

// Shows the dialog modally and acts on the button only after exec has returned, so install and the
// browser start with the dialog already closed.
void showUpdateDialog(QWidget* parent, const Host& host, const Manifest& manifest)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("vornUpdateDialog"));
    dialog.setWindowTitle(kUpdateTitle);
    dialog.resize(640, 520);
    auto* layout = new QVBoxLayout(&dialog);

    // The date is optional in the manifest. The head label is rich text, so texts from the server
    // are escaped before they go in; the change log below is set as plain text and needs no
    // escaping.
    const QString dated = manifest.date.isEmpty() ? QString()
                                                  : QStringLiteral(" (") + manifest.date.toHtmlEscaped() +
                                                        QStringLiteral(", build ") +
                                                        QString::number(manifest.build) + QLatin1Char(')');
    auto* head =
        new QLabel(QStringLiteral("<b>VORN Desktop %1</b> is available%2. You have %3 (build %4).")
                       .arg(manifest.version.toHtmlEscaped(), dated, currentVersion().toHtmlEscaped())
                       .arg(currentBuild()),
                   &dialog);
    head->setTextFormat(Qt::RichText);
    head->setWordWrap(true);
    layout->addWidget(head);
    layout->addWidget(new QLabel(QStringLiteral("What is new:"), &dialog));
    auto* notes = new QPlainTextEdit(&dialog);
    notes->setObjectName(QStringLiteral("vornUpdateNotes"));
    notes->setReadOnly(true);
    notes->setPlainText(manifest.notes.isEmpty() ? QStringLiteral("(no change log was given)")
                                                 : manifest.notes);
    notes->setMinimumHeight(220);
    layout->addWidget(notes, 1);

    const QString base = baseUrl();
    // Decided once, when the dialog opens: the same answer picks the explanation, enables "Update
    // now" and is tested again before install is called.
    const QString reason = installBlocker(manifest, host);
    auto* say = new QLabel(&dialog);
    say->setObjectName(QStringLiteral("vornUpdateSay"));
    say->setTextFormat(Qt::RichText);
    say->setWordWrap(true);
    if (reason.isEmpty())
        say->setText(
            QStringLiteral("<b>Update now</b> downloads %1 MB from %2, checks it against VORN's signature, "
                           "closes the game you are playing (saved, as Exit Game does), replaces the "
                           "program's files and starts the new version. Your games, settings and library "
                           "are not touched, and the version you have now is kept in a folder beside the "
                           "program. Nothing is installed unless you press it.")
                .arg(QString::number(static_cast<double>(manifest.size) / 1048576.0, 'f', 1),
                     hostOf(base).toHtmlEscaped()));
    else
        say->setText(reason.toHtmlEscaped() +
                     QStringLiteral(" <b>Download page</b> opens it in your browser."));
    layout->addWidget(say);
    QCheckBox* atStart = atStartBox(&dialog);
    atStart->setObjectName(QStringLiteral("vornUpdateAtStart"));
    layout->addWidget(atStart);

    auto* buttons = new QDialogButtonBox(&dialog);
    auto add = [&](const QString& text, QDialogButtonBox::ButtonRole role, const char* name) {
        QPushButton* b = buttons->addButton(text, role);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    QPushButton* now = add(QStringLiteral("Update now"), QDialogButtonBox::ActionRole, "vornUpdateNow");
    QPushButton* page = add(QStringLiteral("Download page"), QDialogButtonBox::ActionRole, "vornUpdatePage");
    QPushButton* skip =
        add(QStringLiteral("Skip this version"), QDialogButtonBox::ActionRole, "vornUpdateSkip");
    QPushButton* later = add(QStringLiteral("Not now"), QDialogButtonBox::RejectRole, "vornUpdateLater");
    // When installing is blocked, "Download page" becomes the default button, so Enter does not
    // land on a disabled one.
    const bool canInstall = reason.isEmpty();
    now->setEnabled(canInstall);
    (canInstall ? now : page)->setDefault(true);
    // Buttons with the action role do not close a dialog by themselves, so each ends it with its
    // own code: 1 install, 2 download page, 3 skip. "Not now", Escape and the window's close
    // button give 0, which does nothing below.
    QObject::connect(now, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(1); });
    QObject::connect(page, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(2); });
    QObject::connect(skip, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(3); });
    QObject::connect(later, &QPushButton::clicked, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    const int result = dialog.exec();
    if (result == 1 && canInstall)
        install(parent, host, manifest);
    else if (result == 2)
        openInBrowser(QUrl(base + QStringLiteral("download.html")));
    else if (result == 3)
        writeSetting("updateSkipBuild", manifest.build);
}

namespace updatetest {
// An empty function restores the desktop's own browser.
void setBrowserOpener(std::function<bool(const QUrl&)> opener)
{
    std::lock_guard lock(openerMutex());
    browserOpener() = std::move(opener);
}
} // namespace updatetest

} // namespace updatecheck
