/*
 * Turns Qt's signal-driven network classes into plain calls that block until one request is over.
 * Both httpRequest and httpDownload check the address with readAddress, build an Exchange on the
 * stack, connect their readers to its reply and run its event loop; the reader runs once more
 * afterwards for what is still buffered. A caller's stop, a size limit and a time-out all end the
 * request by aborting the reply, which ends the loop. Separate calls share the list of extra
 * certificate authorities, kept under a mutex.
 */
#include "online/http.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <mutex>

namespace {

// Serves as the reply's buffer limit and as the largest single read, so a fast server is slowed
// down instead of filling the memory.
constexpr qint64 kChunk = 65536;

// Guards extraAuthorities(). As a function-local static it is built on first use, even when called
// during start-up.
std::mutex& authorityMutex()
{
    static std::mutex m;
    return m;
}

// Touch the list only with authorityMutex() held, since requests may run on several worker
// threads.
QList<QSslCertificate>& extraAuthorities()
{
    static QList<QSslCertificate> list;
    return list;
}

// The proxies the system names for each address (on Linux the http_proxy, https_proxy and
// no_proxy variables), as the report server is reached from behind a company proxy too.
class SystemProxies : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        return systemProxyForQuery(query);
    }
};

// One call's manager, request and reply, with a time-out that starts again whenever the
// server makes progress: a limit on each phase (connecting, the handshake, the headers, every
// stretch of the body), not on the whole transfer.
class Exchange {
public:
    // The request is under way when the constructor returns, but network events wait for the loop
    // in run(). Callers connect their handlers in between and so miss nothing.
    Exchange(const QString& method, const QUrl& url, const QStringList& headers, const QByteArray& body,
             std::int32_t timeoutMs)
    {
        QNetworkRequest request(url);
        request.setRawHeader("User-Agent", "VORN-Desktop");
        // A redirect is the caller's to judge: it comes back as its 3xx status.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        // The first colon splits the line: "X-Time: 10:30" gives the name X-Time and the value
        // 10:30. A line with no name before a colon is skipped without an error, and a caller's
        // User-Agent line replaces the one set above.
        for (const QString& line : headers) {
            const qsizetype colon = line.indexOf(QLatin1Char(':'));
            if (colon <= 0)
                continue;
            request.setRawHeader(line.left(colon).trimmed().toUtf8(), line.mid(colon + 1).trimmed().toUtf8());
        }
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        {
            // The lock covers only the copying of the list into this request's own configuration,
            // not the transfer.
            std::lock_guard lock(authorityMutex());
            if (!extraAuthorities().isEmpty())
                tls.addCaCertificates(extraAuthorities());
        }
        request.setSslConfiguration(tls);
        // The manager takes ownership of the factory. It has to be set before the request is sent,
        // or this request would not use it.
        manager_.setProxyFactory(new SystemProxies);
        reply_ = manager_.sendCustomRequest(request, method.toLatin1(), body);
        reply_->setReadBufferSize(kChunk);
        timer_.setSingleShot(true);
        // A time-out of zero or less becomes 1 ms, so it gives up almost at once and does not mean
        // "wait for ever".
        timer_.setInterval(std::max<std::int32_t>(timeoutMs, 1));
        // abort() by itself leaves a "cancelled" error in the reply; the flag is what lets error()
        // tell a time-out from a stop.
        QObject::connect(&timer_, &QTimer::timeout, reply_, [this] {
            timedOut_ = true;
            reply_->abort();
        });
        // Starting a running timer begins its interval anew. With 10000 ms, a body that brings a
        // piece every 9 seconds never times out, while 10 silent seconds end it.
        const auto progress = [this] { timer_.start(); };
        QObject::connect(reply_, &QNetworkReply::metaDataChanged, &timer_, progress);
        QObject::connect(reply_, &QNetworkReply::readyRead, &timer_, progress);
        QObject::connect(reply_, &QNetworkReply::uploadProgress, &timer_, progress);
        QObject::connect(reply_, &QNetworkReply::encrypted, &timer_, progress);
        QObject::connect(reply_, &QNetworkReply::finished, &loop_, &QEventLoop::quit);
        timer_.start();
    }
    ~Exchange()
    {
        timer_.stop();
        if (reply_->isRunning())
            reply_->abort();
        // Deleted here, while the timer and the loop its signals reach still exist. Left to its
        // parent manager_, which is declared first and destroyed last, it would outlive both.
        delete reply_;
    }

    QNetworkReply* reply() const { return reply_; }
    void run()
    {
        // A reply stopped before run() has already sent its finished signal, so entering the loop
        // would wait for a quit that never comes.
        if (!reply_->isFinished())
            loop_.exec();
        timer_.stop();
    }
    void stop()
    {
        // Set before the abort, because abort() emits signals before it returns and a handler
        // called from within must already see the stop.
        stopped_ = true;
        reply_->abort();
    }
    bool stopped() const { return stopped_; }
    int status() const
    {
        // The attribute is missing until an answer's status has arrived, so 0 means "no answer
        // yet" to the callers.
        const QVariant v = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return v.isValid() ? v.toInt() : 0;
    }
    // The network error of the reply, the time-out counted as such.
    int error() const { return timedOut_ ? int(QNetworkReply::TimeoutError) : int(reply_->error()); }

private:
    QNetworkAccessManager manager_;
    QEventLoop loop_;
    QTimer timer_;
    QNetworkReply* reply_ = nullptr;
    bool timedOut_ = false;
    bool stopped_ = false;
};

// The address as the transport takes it, or an error line.
bool readAddress(const QString& address, QUrl& url, QString& error)
{
    // Strict mode refuses a malformed address instead of repairing it into one the caller did not
    // write.
    url = QUrl(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        error = describeHttpError(QStringLiteral("reading the address"), QNetworkReply::ProtocolUnknownError);
        return false;
    }
    // User name and password parts are never sent.
    url.setUserInfo(QString());
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    return true;
}

} // namespace

// The step is used only for codes without words of their own: a cancelled request gives "the
// request failed; network error 5", while a name that was not found leaves the step out.
QString describeHttpError(const QString& step, int networkError)
{
    QString words;
    switch (networkError) {
    case QNetworkReply::ConnectionRefusedError:
        words = QStringLiteral("no connection could be made to it");
        break;
    case QNetworkReply::HostNotFoundError:
        words = QStringLiteral("its name was not found - is this PC online?");
        break;
    case QNetworkReply::TimeoutError: words = QStringLiteral("it took too long to answer"); break;
    case QNetworkReply::SslHandshakeFailedError:
        words = QStringLiteral("the secure connection could not be checked");
        break;
    case QNetworkReply::RemoteHostClosedError: words = QStringLiteral("the connection was broken off"); break;
    default: words = step + QStringLiteral(" failed"); break;
    }
    return words + QStringLiteral("; network error ") + QString::number(unsigned(networkError));
}

QString cleanServerText(const QString& text)
{
    // Cutting first bounds the work on a huge answer. Line ends then become blanks and runs of
    // blanks shrink to one, so the result may be shorter than 240.
    QString t = text.left(240);
    for (QChar& c : t)
        if (!c.isPrint())
            c = QLatin1Char(' ');
    return t.simplified();
}

HttpResult httpRequest(const QString& method, const QString& address, const QStringList& headers,
                       const QByteArray& body, std::int32_t timeoutMs, std::uint64_t maxBytes)
{
    return httpRequest(method, address, headers, body, timeoutMs, maxBytes, nullptr);
}

HttpResult httpRequest(const QString& method, const QString& address, const QStringList& headers,
                       const QByteArray& body, std::int32_t timeoutMs, std::uint64_t maxBytes,
                       const std::atomic<bool>* abandon)
{
    HttpResult r;
    QUrl url;
    if (!readAddress(address, url, r.error))
        return r;
    Exchange x(method, url, headers, body, timeoutMs);
    // Looked at a few times a second: a caller that gave up need not wait for a slow server.
    QTimer watch;
    if (abandon) {
        watch.setInterval(50);
        // The handler runs on the calling thread inside the loop of run(), so the atomic flag is
        // all that crosses threads.
        QObject::connect(&watch, &QTimer::timeout, x.reply(), [&x, abandon] {
            if (abandon->load() && !x.stopped())
                x.stop();
        });
        watch.start();
        // A flag that is already set stops the reply here, and run() then returns without waiting
        // for the first tick.
        if (abandon->load())
            x.stop();
    }
    const auto take = [&] {
        while (std::uint64_t(r.body.size()) < maxBytes && x.reply()->bytesAvailable() > 0) {
            // Never asks for more than still fits: with maxBytes 100000, a first read of 65536
            // leaves room for 34464, and the body ends at exactly 100000.
            const qint64 room =
                qint64(std::min<std::uint64_t>(maxBytes - std::uint64_t(r.body.size()), kChunk));
            const QByteArray piece = x.reply()->read(room);
            if (piece.isEmpty())
                break;
            r.body += piece;
        }
        // The rest is not read.
        if (std::uint64_t(r.body.size()) >= maxBytes && !x.stopped() && x.reply()->isRunning())
            x.stop();
    };
    QObject::connect(x.reply(), &QNetworkReply::readyRead, x.reply(), take);
    x.run();
    // The reply can finish with bytes still in its buffer, so they are fetched before the result
    // is made up.
    take();
    r.status = x.status();
    // Once an answer arrived, a failure while reading its body shows only as a short body.
    if (r.status == 0)
        r.error = describeHttpError(QStringLiteral("the request"), x.error());
    return r;
}

HttpResult httpDownload(const QString& address, const QString& filePath, std::int32_t timeoutMs,
                        std::int64_t maxBytes, const HttpProgress& progress)
{
    HttpResult r;
    QUrl url;
    if (!readAddress(address, url, r.error))
        return r;
    // The file is the bytes as sent: a body the network layer unpacked would not match its
    // announced length.
    Exchange x(QStringLiteral("GET"), url, {QStringLiteral("Accept-Encoding: identity")}, {}, timeoutMs);
    QFile file(filePath);
    bool headersRead = false;
    bool fileMade = false;
    bool bodyDone = false;
    std::int64_t total = -1;
    std::int64_t received = 0;
    // Keeps the first error, since the abort it causes would otherwise be reported in its place.
    // bodyDone is what ends the reading in take().
    const auto fail = [&](const QString& error) {
        if (r.error.isEmpty())
            r.error = error;
        bodyDone = true;
        if (x.reply()->isRunning())
            x.stop();
    };
    const auto headers = [&] {
        // Reached from two signals and from take(), so it must act once only, and not before a
        // status is there.
        if (headersRead || x.status() == 0)
            return;
        headersRead = true;
        r.status = x.status();
        bool ok = false;
        const qint64 length = x.reply()->rawHeader("Content-Length").trimmed().toLongLong(&ok);
        // With no usable length, as in a chunked answer, total stays -1 and the limit is enforced
        // by counting in take().
        total = ok ? length : -1;
        if (r.status != 200)
            return fail(QStringLiteral("the server answered ") + QString::number(r.status));
        if (total > maxBytes)
            return fail(QStringLiteral("the file is larger than expected"));
        // Opened only after the status and the announced length have passed, so a refused answer
        // does not truncate a file already at filePath.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(QStringLiteral("the file could not be made: ") + filePath);
        fileMade = true;
    };
    const auto take = [&] {
        headers();
        while (!bodyDone && fileMade && x.reply()->bytesAvailable() > 0) {
            const QByteArray chunk = x.reply()->read(kChunk);
            if (chunk.isEmpty())
                break;
            received += chunk.size();
            // Counted before writing, so the piece that crosses the limit never reaches the disk;
            // a file of exactly maxBytes passes.
            if (received > maxBytes)
                return fail(QStringLiteral("the file is larger than expected"));
            if (file.write(chunk) != chunk.size())
                return fail(QStringLiteral("the file could not be written (is the disk full?)"));
            if (progress && !progress(received, total))
                return fail(QStringLiteral("stopped"));
        }
    };
    QObject::connect(x.reply(), &QNetworkReply::metaDataChanged, x.reply(), headers);
    QObject::connect(x.reply(), &QNetworkReply::readyRead, x.reply(), take);
    x.run();
    take();
    if (!headersRead && r.error.isEmpty())
        r.error = describeHttpError(QStringLiteral("the request"), x.error());
    // A server that closes the connection ends the body; a short one is caught below.
    else if (r.error.isEmpty() && x.error() != QNetworkReply::NoError &&
             x.error() != QNetworkReply::RemoteHostClosedError)
        r.error = describeHttpError(QStringLiteral("the download"), x.error());
    if (fileMade) {
        // Writes are buffered, so a full disk may show only at this point. The result is kept
        // because it is judged after the close.
        const bool flushed = file.flush();
        file.close();
        if ((!flushed || file.error() != QFileDevice::NoError) && r.error.isEmpty())
            r.error = QStringLiteral("the file could not be written");
        // With 1000 bytes announced and 700 received, a closed connection passes the check above
        // and is caught here. With total -1 there is nothing to compare.
        if (r.error.isEmpty() && total >= 0 && received != total)
            r.error = QStringLiteral("the download broke off");
        // Comes after the close, as Windows does not delete a file that is still open.
        if (!r.error.isEmpty())
            QFile::remove(filePath);
    }
    return r;
}

// Counts for requests started afterwards; one already running has its own copy of the list.
void httptest::addCertificateAuthority(const QList<QSslCertificate>& authority)
{
    std::lock_guard lock(authorityMutex());
    extraAuthorities() += authority;
}
