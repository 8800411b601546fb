// The installer: the package downloaded into a ".part" file and checked against the signed size
// and digest, unpacked into a staging folder, the program's files swapped for the new ones with
// the old kept in a backup folder, the hand-over to the new build, and the roll back when that
// build does not come up. The new build finishes the hand-over at its start.
#include "online/updatecheck.h"

#include "base/buildinfo.h"
#include "base/errorlog.h"
#include "base/files.h"
#include "base/process.h"
#include "online/http.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace updatecheck {

namespace {

const QString kInstallTitle = QStringLiteral("VORN update");

// The lock guards writes to both members, and install takes its copy of the hook under it.
struct InstallOverrides {
    std::mutex lock;
    InstallLimits limits;
    std::function<void(const std::atomic<bool>&)> unpackHook;
};
InstallOverrides& installOverrides()
{
    // Built on first use, and the language makes that construction thread-safe, so the order in
    // which files are initialised does not matter.
    static InstallOverrides o;
    return o;
}

std::int32_t installCurrentBuild()
{
    return vorn::buildInfo().buildNumber;
}
QString installCurrentVersion()
{
    return QString::fromLatin1(vorn::buildInfo().version);
}

QByteArray installHostPath(const QString& path)
{
    return QFile::encodeName(path);
}

// A link counts even when its target is missing: isFile follows links and gives false for a
// dangling one. A real folder gives false.
bool installFileThere(const QString& path)
{
    return QFileInfo(path).isFile() || QFileInfo(path).isSymLink();
}

// One step on the same file system, replacing nothing but a file at the target. QFile::rename
// would fall back to a copy, which hides a failure and can leave two halves.
bool installMove(const QString& from, const QString& to)
{
    return std::rename(installHostPath(from).constData(), installHostPath(to).constData()) == 0;
}

void installMakeFolderOf(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
}

bool installCopy(const QString& from, const QString& to)
{
    // QFile::copy refuses an existing target, so the target is cleared first.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        return false;
    // The copy takes the source's mode, so the execute bit set during unpacking reaches the
    // program folder.
    QFile::setPermissions(to, QFile::permissions(from));
    return true;
}

bool installWriteAtomic(const QString& path, const QByteArray& bytes)
{
    return vorn::writeFileAtomic(installHostPath(path).toStdString(), bytes.constData(),
                                 static_cast<std::size_t>(bytes.size()));
}

// Only the names this installer makes: anything else in the program folder is the user's.
const QRegularExpression& installFolderPattern()
{
    // "previous-1.4.2-b57" and "failed-b58" match; "previous-notes" does not, because the "-b" and
    // digits are required and the pattern is anchored at both ends. finishAtStart deletes folders
    // on the strength of this match, so loosening it puts user folders at risk.
    static const QRegularExpression p(
        QStringLiteral("^(previous-[0-9A-Za-z.\\-]{1,24}-b[0-9]+|failed-b[0-9]+)$"));
    return p;
}

// The newest change anywhere in an entry: a staging folder fills below its top.
QDateTime tidyNewestChange(const QFileInfo& entry)
{
    QDateTime newest = entry.lastModified();
    // A link to a folder is not walked into, which keeps the scan inside the entry itself.
    if (entry.isDir() && !entry.isSymLink()) {
        QDirIterator it(entry.filePath(),
                        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            newest = std::max(newest, it.fileInfo().lastModified());
        }
    }
    return newest;
}

void tidyRemove(const QFileInfo& entry)
{
    // A link to a folder goes to QFile::remove, which deletes the link and leaves the folder it
    // points at.
    if (entry.isDir() && !entry.isSymLink())
        QDir(entry.filePath()).removeRecursively();
    else
        QFile::remove(entry.filePath());
}

void installWarn(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, kInstallTitle, text, QMessageBox::Ok);
}

// Looks for pid among the processes that otherInstances finds for programPath under /proc, so the
// answer depends on the program path as well as the number.
bool installProcessListed(qint64 pid, const QString& programPath)
{
    const std::vector<std::uint32_t> ids = vorn::otherInstances(
        "/proc", installHostPath(programPath).toStdString(), static_cast<std::uint32_t>(::getpid()));
    return std::find(ids.begin(), ids.end(), static_cast<std::uint32_t>(pid)) != ids.end();
}

} // namespace

const InstallLimits& installLimits()
{
    // Set by tests between installs only; read on the GUI and the worker thread.
    return installOverrides().limits;
}

// Returns the path with a trailing slash, which callers rely on when they append file names
// directly. The folder is created on each call if it is missing.
QString updatesDir()
{
    const QString dir = QDir::fromNativeSeparators(QString::fromLocal8Bit(vorn::userDataDir().c_str()));
    const QString updates =
        (dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/')) + QStringLiteral("updates/");
    QDir().mkpath(updates);
    return updates;
}

// The file the new build writes to say it is running and the old build polls for. The build number
// in the name keeps markers of different updates apart.
QString startedMarker(std::int32_t build)
{
    return updatesDir() + QStringLiteral("started-b%1.txt").arg(build);
}

// Runs inside busy and reports through error alone. The ".part" file is left behind on failure or
// cancel; install deletes it. A cancel returns with error still empty, so the caller must tell it
// from success by the result of busy.
void downloadPackage(const QString& address, const QString& partPath, const Manifest& manifest,
                     QString& error, std::atomic<bool>& cancel,
                     const std::function<void(std::int64_t, std::int64_t)>& progress)
{
    const HttpResult r =
        httpDownload(address, QDir::toNativeSeparators(partPath), installLimits().downloadTimeoutMs,
                     manifest.size, [&](std::int64_t received, std::int64_t) {
                         // The total passed on is the signed size, not the one the transfer
                         // reports, so the second argument of the callback is left unnamed.
                         if (progress)
                             progress(received, manifest.size);
                         return !cancel.load();
                     });
    // Tested before r.error, so that a transfer the user stopped is not reported as a failed one.
    if (cancel)
        return;
    if (!r.error.isEmpty()) {
        error = QStringLiteral("The download did not finish: ") + cleanServerText(r.error) + QLatin1Char('.');
        return;
    }
    // The checks below run in order and stop at the first failure: a file of the wrong size is not
    // hashed at all.
    QFile part(partPath);
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // Hashed from the file as it streams through: the package is never held in memory.
    const bool same = part.open(QIODevice::ReadOnly) && part.size() == manifest.size &&
                      digest.addData(&part) && digest.result() == manifest.sha256;
    if (!same)
        error =
            QStringLiteral("The downloaded package is not the one VORN signed for (its size or checksum is "
                           "different). It was deleted.");
}

// Moves each existing file into backup, then copies the new one to its place. On the first failure
// it undoes the files handled so far and returns false with the reason in error. source, program
// and backup must end in a slash, since names are simply appended.
bool swapIn(const QString& source, const QStringList& files, const QString& program, const QString& backup,
            QString& error)
{
    // undoSwap takes a file found in backup as the one to restore, so leftovers of an earlier
    // attempt have to go before the first move.
    QDir(backup).removeRecursively();
    QStringList handled;
    for (const QString& name : files) {
        const QString target = program + name;
        const QString aside = backup + name;
        installMakeFolderOf(target);
        // exists follows links and is false for a dangling one, hence the second test: such a link
        // is moved aside as well.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
            installMakeFolderOf(aside);
            if (!installMove(target, aside)) {
                error = QStringLiteral("a file of the program could not be moved aside: ") + name;
                // The current name is not in handled yet. Its move failed, so the old file is
                // still in place and must not be treated as a new one and deleted.
                undoSwap(handled, program, backup);
                return false;
            }
        }
        // Recorded before the copy, so that a copy that stops halfway is also cleaned up by
        // undoSwap.
        handled.push_back(name);
        // Copied, not renamed: staging lies under the user data folder, which may be on another
        // file system, where rename fails.
        if (!installCopy(source + name, target)) {
            error = QStringLiteral("a new file could not be put in place: ") + name;
            undoSwap(handled, program, backup);
            return false;
        }
    }
    return true;
}

// Walks the names backwards. A name with a file in backup gets that file back; one without had
// nothing there before the swap, so the new file is deleted. With handled {a, b} and only a in
// backup, b is removed and a is renamed back. Returns the names whose old file is still in backup.
QStringList undoSwap(const QStringList& handled, const QString& program, const QString& backup)
{
    QStringList notRestored;
    for (auto it = handled.crbegin(); it != handled.crend(); ++it) {
        const QString target = program + *it;
        const QString aside = backup + *it;
        if (installFileThere(aside)) {
            // The rename replaces the new file in one step; it is removed first only when that
            // fails, so that the old one is never lost on the way.
            if (!installMove(aside, target))
                notRestored.push_back(*it);
        } else {
            QFile::remove(target);
        }
    }
    // With any name left over, backup holds the only copy of that old file, so the folder must
    // stay.
    if (notRestored.isEmpty())
        QDir(backup).removeRecursively();
    // Back to the order of the package, since the loop collected the names in reverse.
    std::reverse(notRestored.begin(), notRestored.end());
    return notRestored;
}

// Undoes a swap that completed, so it takes the full list of files. Unlike undoSwap it keeps the
// new files, moving them into failed so they can be looked at afterwards. Returns the names whose
// old file could not be moved back.
QStringList rollBack(const QStringList& files, const QString& program, const QString& backup,
                     const QString& failed)
{
    QDir(failed).removeRecursively();
    QStringList notRestored;
    for (const QString& name : files) {
        const QString target = program + name;
        if (installFileThere(target)) {
            installMakeFolderOf(failed + name);
            // When the new file cannot be kept it is deleted, as clearing the place for the old
            // file matters more.
            if (!installMove(target, failed + name))
                QFile::remove(target);
        }
        // A name without a file in backup was new in this update; moving it to failed above was
        // all it needed.
        const QString aside = backup + name;
        if (installFileThere(aside) && !installMove(aside, target))
            notRestored.push_back(name);
    }
    if (notRestored.isEmpty())
        QDir(backup).removeRecursively();
    return notRestored;
}

// Runs the whole update in order: download, unpack, close the game, swap, start the new build,
// wait for its marker. Until swapIn the program folder is untouched, so earlier failures only
// clean up the updates folder. After swapIn it ends either in closeAndQuit or in rollBack. It
// pumps events while it waits, so other GUI code can run before it returns.
void install(QWidget* parent, const Host& host, const Manifest& manifest)
{
    if (!manifest.ok)
        return;
    const QString updates = updatesDir();
    const QString package = updates + manifest.file;
    const QString part = package + QStringLiteral(".part");
    const QString address = baseUrl() + QStringLiteral("downloads/") + manifest.file;

    QString error;
    const bool downloaded = busy(
        parent,
        QStringLiteral("Downloading VORN Desktop %1 (%2 MB)...")
            .arg(manifest.version, QString::number(static_cast<double>(manifest.size) / 1048576.0, 'f', 1)),
        true, [&](std::atomic<bool>& cancel, const auto& progress) {
            downloadPackage(address, part, manifest, error, cancel, progress);
        });
    // Two different endings: a false downloaded is the user's cancel and gets no message, while a
    // filled error is shown with the reason.
    if (!downloaded || !error.isEmpty()) {
        QFile::remove(part);
        if (!downloaded) {
            debugLog(QStringLiteral("download: cancelled"));
            return;
        }
        installWarn(parent, error + QStringLiteral("\n\nNothing was changed."));
        debugLog(QStringLiteral("download: ") + error);
        return;
    }
    QFile::remove(package);
    installMove(part, package);

    const QString staging = updates + QStringLiteral("staged-b%1/").arg(manifest.build);
    QString root;
    QStringList files;
    std::function<void(const std::atomic<bool>&)> hook;
    {
        // The hook is copied under the lock and called without it, so a long-running hook does not
        // block setUnpackHook.
        std::lock_guard g(installOverrides().lock);
        hook = installOverrides().unpackHook;
    }
    // Its Cancel stops nothing: the unpacking is short and leaves the program as it was anyway.
    busy(parent, QStringLiteral("Unpacking the new version..."), false,
         [&](std::atomic<bool>& cancel, const auto&) {
             if (hook)
                 hook(cancel);
             files = unpackPackage(package, staging, root, error);
         });
    const QString program = programFileName();
    // Checked only when unpacking gave no error, so that its reason is not overwritten. The names
    // are relative to the package's top folder, so the program must lie directly in it: "bin/x"
    // does not match "x".
    if (error.isEmpty() && std::none_of(files.cbegin(), files.cend(), [&](const QString& f) {
            return f.compare(program, Qt::CaseInsensitive) == 0;
        }))
        error = QStringLiteral("the package has no ") + program;
    if (!error.isEmpty()) {
        QDir(staging).removeRecursively();
        QFile::remove(package);
        installWarn(parent, QStringLiteral("The package could not be used: ") + error +
                                QStringLiteral(".\n\nNothing was changed."));
        debugLog(QStringLiteral("unpack: ") + error);
        return;
    }
    // The last point at which the update can stop with the program folder unchanged. A host
    // without closeGame counts as having agreed.
    if (host.closeGame && !host.closeGame()) {
        QDir(staging).removeRecursively();
        return;
    }

    const QString folder = programDir();
    const QString source = staging + root + QLatin1Char('/');
    // Version 1.4.2, build 57 gives "previous-1.4.2-b57/". It lies inside the program folder so
    // that moving files there is normally a rename on one file system, which installMove depends
    // on. The name must fit installFolderPattern, or finishAtStart would not clear it after a
    // later update.
    const QString backup =
        folder + QStringLiteral("previous-%1-b%2/").arg(installCurrentVersion()).arg(installCurrentBuild());
    if (!swapIn(source, files, folder, backup, error)) {
        // swapIn has undone what it did; a name it could not put back is still in the backup.
        QStringList notRestored;
        // swapIn returns only a bool, so the names are worked out from what is still in backup.
        // When everything went back, undoSwap has removed that folder and the list stays empty.
        for (const QString& name : files)
            if (installFileThere(backup + name))
                notRestored.push_back(name);
        QString text = QStringLiteral("The update could not be put in place: ") + error;
        if (notRestored.isEmpty()) {
            text += QStringLiteral(".\n\nVORN ") + installCurrentVersion() + QStringLiteral(" is as it was.");
        } else {
            text +=
                QStringLiteral(".\n\nThese files of VORN %1 could not be put back: %2. They are kept in\n%3")
                    .arg(installCurrentVersion(), notRestored.join(QStringLiteral(", ")),
                         QDir::toNativeSeparators(backup));
            vorn::logError(("update: swap failed; files not put back (" +
                            notRestored.join(QStringLiteral(", ")) + "), kept in " + backup)
                               .toStdString());
        }
        installWarn(parent, text);
        debugLog(QStringLiteral("swap: ") + error);
        return;
    }

    const QString pending = updates + QStringLiteral("pending.json");
    // finishAtStart reads this in the new build: "to" tells it that the update is its own and
    // "backup" which folder to spare. It must therefore be on disk before the launch.
    const QJsonObject record{{"from", installCurrentBuild()},
                             {"to", manifest.build},
                             {"version", manifest.version},
                             {"backup", backup}};
    installWriteAtomic(pending, QJsonDocument(record).toJson(QJsonDocument::Indented));
    const QString marker = startedMarker(manifest.build);
    // A marker left by an earlier attempt at the same build would be taken for a successful start
    // in the loop below.
    QFile::remove(marker);
    if (host.hide)
        host.hide();

    const InstallLimits& limits = installLimits();
    const QString newProgram = folder + program;
    qint64 pid = 0;
    // A detached process outlives this one, which is needed because the old build quits after the
    // hand-over.
    const bool launched = QProcess::startDetached(newProgram, {}, folder, &pid);
    bool up = false;
    // A launch that failed outright counts as gone, so the loop is skipped and the roll back
    // follows.
    bool gone = !launched;
    QElapsedTimer waited;
    waited.start();
    while (launched) {
        if (waited.elapsed() >= limits.waitMs)
            break;
        // A short local event loop instead of a sleep: it keeps timers and windows of this process
        // served between two looks at the marker.
        QEventLoop slice;
        QTimer::singleShot(limits.sliceMs, &slice, &QEventLoop::quit);
        slice.exec();
        // Looked at before the process list, so a build that wrote its marker and has already
        // exited still counts as up.
        if (QFileInfo::exists(marker)) {
            up = true;
            break;
        }
        // The first goneAfterMs are a grace period, since a process just started may not be listed
        // yet.
        if (waited.elapsed() > limits.goneAfterMs && !installProcessListed(pid, newProgram)) {
            gone = true;
            break;
        }
    }
    debugLog(QStringLiteral("hand-over to build %1: launched %2 up %3 gone %4 after %5 ms")
                 .arg(manifest.build)
                 .arg(launched ? 1 : 0)
                 .arg(up ? 1 : 0)
                 .arg(gone ? 1 : 0)
                 .arg(waited.elapsed()));

    // A build that is still listed when waitMs runs out is taken as slow, not failed: launched 1,
    // up 0, gone 0 comes in here. Rolling back then would pull the files from under a running
    // program. pending.json is left alone, because that build may still have to read it.
    if (up || (launched && !gone)) {
        QFile::remove(marker);
        QDir(staging).removeRecursively();
        QFile::remove(package);
        if (host.closeAndQuit)
            host.closeAndQuit();
        return;
    }

    const QString failed = folder + QStringLiteral("failed-b%1/").arg(manifest.build);
    const QStringList notRestored = rollBack(files, folder, backup, failed);
    // Without this, a later start would find the record of an update that was undone.
    QFile::remove(pending);
    QDir(staging).removeRecursively();
    QFile::remove(package);
    const QString failedShown =
        QDir::toNativeSeparators(folder + QStringLiteral("failed-b%1").arg(manifest.build));
    if (notRestored.isEmpty()) {
        vorn::logError(QStringLiteral("update: build %1 did not start; build %2 put back")
                           .arg(manifest.build)
                           .arg(installCurrentBuild())
                           .toStdString());
    } else {
        vorn::logError(
            QStringLiteral("update: build %1 did not start; build %2 not fully put back (%3), kept in %4")
                .arg(manifest.build)
                .arg(installCurrentBuild())
                .arg(notRestored.join(QStringLiteral(", ")), backup)
                .toStdString());
    }
    if (host.show)
        host.show();
    if (notRestored.isEmpty())
        installWarn(
            parent,
            QStringLiteral("VORN Desktop %1 did not start, so the update was undone: VORN %2 is back as it "
                           "was.\n\nThe files that did not start are in\n%3")
                .arg(manifest.version, installCurrentVersion(), failedShown));
    else
        installWarn(
            parent,
            QStringLiteral("VORN Desktop %1 did not start, so the update was undone, but these files of "
                           "VORN %2 could not be put back: %3. They are kept in\n%4\n\nThe files that did "
                           "not start are in\n%5")
                .arg(manifest.version, installCurrentVersion(), notRestored.join(QStringLiteral(", ")),
                     QDir::toNativeSeparators(backup), failedShown));
}

// Called at start in any build. It first completes a hand-over if pending.json names this build,
// then clears old entries from the updates folder.
void finishAtStart(QWidget* mainWindow)
{
    const QString updates = updatesDir();
    const QString pendingPath = updates + QStringLiteral("pending.json");
    QFile pending(pendingPath);
    if (pending.open(QIODevice::ReadOnly)) {
        const QJsonObject record = QJsonDocument::fromJson(pending.readAll()).object();
        pending.close();
        // Deleted before it is judged, so a record is used once at most, whatever it holds.
        QFile::remove(pendingPath);
        // A damaged file parses to an empty object, and a missing "to" reads as 0.
        const std::int32_t to = record.value(QLatin1String("to")).toInt(0);
        if (to == installCurrentBuild()) {
            // Written ahead of the folder clean-up, because the old build is polling for it and
            // its waiting time is limited.
            installWriteAtomic(startedMarker(to), QByteArrayLiteral("started\n"));
            debugLog(QStringLiteral("started after an update from build %1")
                         .arg(record.value(QLatin1String("from")).toInt(0)));
            const QString folder = programDir();
            // cleanPath drops the trailing slash that install stored, so the comparison with the
            // cleaned entry paths below can match. Without it the fresh backup would be deleted
            // with the older ones.
            const QString backup = QDir::cleanPath(record.value(QLatin1String("backup")).toString());
            const QFileInfoList entries =
                QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
            for (const QFileInfo& entry : entries)
                if (installFolderPattern().match(entry.fileName()).hasMatch() &&
                    QDir::cleanPath(folder + entry.fileName()) != backup)
                    QDir(entry.filePath()).removeRecursively();
            // Created on the heap and shown without blocking, so start-up goes on;
            // WA_DeleteOnClose frees it when the user closes it.
            auto* box = new QMessageBox(
                QMessageBox::Information, kInstallTitle,
                QStringLiteral(
                    "VORN Desktop is now version %1 (build %2).\n\nThe version you had is kept in\n%3\n"
                    "until the next update; you can delete that folder.")
                    .arg(installCurrentVersion())
                    .arg(installCurrentBuild())
                    .arg(QDir::toNativeSeparators(backup)),
                QMessageBox::Ok, mainWindow);
            box->setObjectName(QStringLiteral("vornUpdateDone"));
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setModal(false);
            box->show();
        }
    }

    // An entry changed in the last minutes may be another copy's install still running.
    const InstallLimits& limits = installLimits();
    const QDateTime now = QDateTime::currentDateTime();
    const QFileInfoList entries =
        QDir(updates).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        // A time stamp ahead of the clock gives a negative age, which stays below both limits, so
        // the entry is kept.
        const qint64 age = tidyNewestChange(entry).secsTo(now);
        // Markers have an age limit of their own, as another process may still be waiting for one.
        if (entry.fileName().startsWith(QLatin1String("started-b"))) {
            if (age >= limits.markerAgeS)
                tidyRemove(entry);
        } else if (age >= limits.busyAgeS) {
            tidyRemove(entry);
        }
    }
}

namespace updatetest {
void setInstallLimits(const InstallLimits& limits)
{
    std::lock_guard g(installOverrides().lock);
    installOverrides().limits = limits;
}
// The hook is called within the unpacking step, just before unpackPackage, and gets that step's
// cancel flag. An empty function switches it off.
void setUnpackHook(std::function<void(const std::atomic<bool>&)> hook)
{
    std::lock_guard g(installOverrides().lock);
    installOverrides().unpackHook = std::move(hook);
}
} // namespace updatetest

} // namespace updatecheck
