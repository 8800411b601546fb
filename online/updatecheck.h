#pragma once
// The update service: the signed update information on the update server, the user's check with
// its dialogs, the quiet check at start, and the installer that swaps in a new build, hands over
// to it and puts the old files back when it does not come up.
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>

class QObject;
class QUrl;
class QWidget;

namespace updatecheck {

// The five callbacks the window lends an update check, in its order; each may be empty.
struct Host {
    std::function<bool()> closeGame;
    std::function<void()> hide;
    std::function<void()> show;
    std::function<void()> closeAndQuit;
    std::function<int()> otherInstances;
};

struct Manifest {
    bool ok = false;
    bool unverified = false; // the signature could not be checked here: shown, never installed
    QString error;
    QString version;
    QString date;
    QString file;
    QString notes;
    std::int32_t build = 0;
    std::int64_t size = 0;
    QByteArray sha256;
};

// The build record's system name, "linux-x64" here: it names the information file.
QString systemName();
// The update server's base address ending with "/", or empty when checking is off.
QString baseUrl();
// At most two requests of 15 s each; worker threads only. cancel is read after each request.
Manifest fetchManifest(const QString& base, const std::atomic<bool>& cancel);
// The same, with each request broken off once *abandon is set (the check at start, at quit).
Manifest fetchManifest(const QString& base, const std::atomic<bool>& cancel,
                       const std::atomic<bool>* abandon);
Manifest parseManifest(const QByteArray& document);
// 1 a valid signature under the update key, 0 not (or unreadable), -1 when this system cannot
// check P-256 signatures at all.
int verifySignature(const QByteArray& document, const QString& signatureText);
// key X||Y (64 bytes), a SHA-256 digest (32) and r||s (64).
int verifyP256(const QByteArray& key, const QByteArray& digest, const QByteArray& signature);
// Why this copy may not install the update itself; empty when it may.
QString installBlocker(const Manifest& manifest, const Host& host);

// Runs work on a worker thread behind a window-modal progress dialog; false when the user
// pressed Cancel. work(cancel, progress(done, total)).
using Work =
    std::function<void(std::atomic<bool>& cancel, const std::function<void(std::int64_t, std::int64_t)>&)>;
bool busy(QWidget* parent, const QString& label, bool determinate, const Work& work);

// The user's check.
void check(QWidget* parent, const Host& host);
// The check at start: returns at once; a newer build is announced by a notice on the window.
void startupCheck(QObject* mainWindow, const Host& host);
void showNotice(const Manifest& manifest, const QPointer<QWidget>& window, const Host& host);
void showUpdateDialog(QWidget* parent, const Host& host, const Manifest& manifest);
bool checkAtStart();
void setCheckAtStart(bool on);
void debugLog(const QString& text);

// Checks at start still running; they are stopped when the application quits.
int runningStartupChecks();

// The installer's limits and times; tests shorten them.
struct InstallLimits {
    int maxEntries = 5000;                   // files and folders of a package
    std::int64_t maxUnpackedBytes = 1 << 30; // the files' declared sizes added up
    int maxNameLength = 240;                 // characters of an entry name
    int downloadTimeoutMs = 30000;
    int waitMs = 120000;    // how long the old build waits for the new one's marker
    int sliceMs = 300;      // the event loop's turn while it waits
    int goneAfterMs = 3000; // before this a new build that is not listed is not yet gone
    int markerAgeS = 300;   // a started marker older than this is tidied away
    int busyAgeS = 600;     // an entry changed this recently may belong to a running install
};
const InstallLimits& installLimits();

// "updates/" in the user data folder, made on every call; ends with "/".
QString updatesDir();
// The program file's folder, "/" separators and a trailing "/".
QString programDir();
// The running program's file name, "VORN" in a release.
QString programFileName();
// The file a new build writes once it is up: "started-b<build>.txt" in updatesDir.
QString startedMarker(std::int32_t build);

// Why an entry name of a package is refused; empty when it is a plain relative path.
QString checkEntryName(const QString& name);
// Unpacks the package (one top folder) into staging (ending with "/"); returns the files below
// the top folder in archive order and sets root to the top folder's name. On a refusal the list is
// empty, error says why and staging is gone (left empty when the archive cannot be read at all).
QStringList unpackPackage(const QString& package, const QString& staging, QString& root, QString& error);

// The download step: the package into partPath, then its size and SHA-256 against the signed
// information, hashed from the file. Sets error on a failure; a cancel leaves error empty.
void downloadPackage(const QString& address, const QString& partPath, const Manifest& manifest,
                     QString& error, std::atomic<bool>& cancel,
                     const std::function<void(std::int64_t, std::int64_t)>& progress);
// Moves each listed file of the program folder into backup and copies the new one from source
// (each folder ending with "/"). On a failure everything handled is put back and false returned.
bool swapIn(const QString& source, const QStringList& files, const QString& program, const QString& backup,
            QString& error);
// These return the names of the old program that could not be put back; backup is removed only
// when that list is empty, so that no old file is ever lost.
QStringList undoSwap(const QStringList& handled, const QString& program, const QString& backup);
QStringList rollBack(const QStringList& files, const QString& program, const QString& backup,
                     const QString& failed);
// "Update now": download, check, unpack, close the game, swap, start the new build and quit, or
// put everything back when the new build does not come up.
void install(QWidget* parent, const Host& host, const Manifest& manifest);
// At start: completes a hand-over meant for this build and tidies the updates folder.
void finishAtStart(QWidget* mainWindow);

// For tests only, each empty to go back: the key the signatures are checked with, the program
// file name the release rule looks at, the built-in server address, and what opens a page in the
// browser.
namespace updatetest {
void setPublicKey(const QString& hex);
void setProgramFileName(const QString& name);
void setBuiltInAddress(const QString& address);
void setBrowserOpener(std::function<bool(const QUrl&)> opener);
// The program folder the installer works on (empty: the program's own).
void setProgramFolder(const QString& folder);
// 1: the build record counts as a clean release, 0: as a developer's, -1: the real record.
void setReleaseRecord(int release);
void setInstallLimits(const InstallLimits& limits);
// Runs at the start of the unpacking work with the progress dialog's cancel flag.
void setUnpackHook(std::function<void(const std::atomic<bool>&)> hook);
} // namespace updatetest

} // namespace updatecheck
