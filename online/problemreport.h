#pragma once
// The problem report: its text (report.txt), its zip, the report dialog and the upload to the
// report server. Nothing leaves the machine unless the player presses "Send to VORN".
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>

class QWidget;

namespace problemreport {

// What a problem report describes, filled by the main window's report command; read only.
struct Context {
    QString gamePath; // the running game's .gam, else the library's chosen one, else empty
    bool running = false;
    QString gameName; // as the running layout records it; may be empty
    QString system;
    QString layoutPath;
    QStringList missingFiles;
    QString versionInfo; // the build's version lines and "Qt: " with the Qt version
    QString errorLogPath;
    std::function<void(const QString&)> showInFolder; // may be absent
};

using GamEntries = QList<QPair<QString, QString>>;

// The report text with LF line ends; sent says whether it goes to the report server.
QString buildReportText(const Context& context, const QString& whatHappened, bool sent);
// The same with the clock and the System section given, for a text that does not depend on the
// moment or the PC.
QString buildReportText(const Context& context, const QString& whatHappened, bool sent, const QDateTime& made,
                        const QString& systemLines);
// "name   N bytes   CRC32 XXXXXXXX", or the name with "   (not found)" / "   (not read)".
QString fileSummaryLine(const QString& name, const QString& path);
GamEntries readGamEntries(const QString& path);
// The System section's lines, each ending with LF. GUI thread: it reads the screens.
QString systemSummary();
QString hideHomeFolder(const QString& text, const QString& folder);
// VORN_REPORT_HOME when set and not empty, else the user's home folder.
QString reportHomeFolder();

struct ZipEntry {
    QString name;
    QByteArray bytes;
};
// An archive of the entries, stored without compression, every entry stamped with one time.
QByteArray storedZip(const QList<ZipEntry>& entries, const QDateTime& stamp = QDateTime::currentDateTime());
// report.txt and, when it fits, the error log; limit below 1 means none. GUI thread.
QByteArray makeReportZip(const Context& context, const QString& whatHappened, bool sent, std::int32_t limit);

} // namespace problemreport

namespace problemreport {

struct UploadResult {
    bool ok = false;
    QString reference; // at most 16 characters
    QString message;   // why the report was not sent
    std::int32_t zipBytes = 0;
    std::int32_t bits = 0;
    std::int32_t workMs = 0;
    std::int64_t tries = 0;
};

// The report server's address, or empty when reports cannot be sent from here.
QString reportAddress();
// The zip for the largest size the server takes.
using ZipMaker = std::function<QByteArray(std::int32_t)>;
// Challenge, proof of work and POST; on the worker thread.
UploadResult upload(const QString& address, const ZipMaker& zipFor, const std::atomic<bool>& cancel);
// The first nonce whose SHA-256 over "token:nonce" starts with bits zero bits, in decimal; empty
// when cancelled. hashes, when given, follows the count of hashes made so far.
QByteArray proofOfWork(const QByteArray& token, int bits, const std::atomic<bool>& cancel,
                       std::atomic<std::int64_t>* hashes = nullptr);

// The report dialog; true when a report was sent or saved.
bool showDialog(QWidget* parent, const Context& context);
// Asks for a file name and writes the zip; true when it was written.
bool saveZip(QWidget* parent, const Context& context, const QString& whatHappened);
// 1 sent, 0 the player asked to save the zip instead, -1 not sent.
int sendZip(QWidget* parent, const Context& context, const QString& whatHappened, const QString& address);

} // namespace problemreport
