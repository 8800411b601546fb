#pragma once
// The update service's checking half: the signed update information on the update server, the
// user's check with its dialogs, and the quiet check at start. Nothing here installs anything;
// "Update now" hands over to the installer, which this build does not have yet.
#include <QByteArray>
#include <QPointer>
#include <QString>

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

// For tests only, each empty to go back: the key the signatures are checked with, the program
// file name the release rule looks at, the built-in server address, and what opens a page in the
// browser.
namespace updatetest {
void setPublicKey(const QString& hex);
void setProgramFileName(const QString& name);
void setBuiltInAddress(const QString& address);
void setBrowserOpener(std::function<bool(const QUrl&)> opener);
} // namespace updatetest

} // namespace updatecheck
