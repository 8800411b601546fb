#pragma once
// The program's one network client: blocking HTTP(S) requests and downloads on the caller's
// worker thread. Certificates are always verified; nothing survives between calls.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>

class QSslCertificate;

struct HttpResult {
    std::int32_t status = 0; // 0 when no answer arrived
    QByteArray body;         // httpRequest only
    QString error;           // empty when the transport step succeeded
};

// One request (method "GET", "POST"); headers are "Name: value" lines without line ends. The
// answer's body is cut at maxBytes without a mark; a failure while reading the body shows only
// as a short body.
[[nodiscard]] HttpResult httpRequest(const QString& method, const QString& address,
                                     const QStringList& headers, const QByteArray& body,
                                     std::int32_t timeoutMs, std::uint64_t maxBytes);

// The same, broken off within a twentieth of a second once *abandon becomes true (status 0).
[[nodiscard]] HttpResult httpRequest(const QString& method, const QString& address,
                                     const QStringList& headers, const QByteArray& body,
                                     std::int32_t timeoutMs, std::uint64_t maxBytes,
                                     const std::atomic<bool>* abandon);

// progress(received, total or -1) returns false to stop.
using HttpProgress = std::function<bool(std::int64_t, std::int64_t)>;
// One GET into filePath; every status but 200 fails. On any failure the file does not survive.
[[nodiscard]] HttpResult httpDownload(const QString& address, const QString& filePath, std::int32_t timeoutMs,
                                      std::int64_t maxBytes, const HttpProgress& progress = {});

// The error line for a failed step: the words of the network error code (or the step and
// " failed"), then "; network error " and the code.
QString describeHttpError(const QString& step, int networkError);

// A server's text or a transport line fit to show: 240 characters at most, on one line.
QString cleanServerText(const QString& text);

namespace httptest {
// Trusts one more certificate authority for every later request of this process, beside the
// system's. For the tests' own local server only; no setting or environment reaches it.
void addCertificateAuthority(const QList<QSslCertificate>& authority);
} // namespace httptest
