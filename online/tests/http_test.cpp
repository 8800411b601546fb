/*
 * Runs the HTTP calls over real sockets and checks the status, body, error text and file that each
 * leaves behind. The HttpTransport tests share two local HTTPS servers started once for the suite,
 * and two of them read the server's request log to see what was really sent. That log is a file
 * that gathers requests, so a test that counts them clears it before it sends. The text test needs
 * no server. The proxy test sets up its own listener and turns the proxy variables towards it for
 * as long as it runs.
 */
#include "base/testsupport/scopedenv.h"
#include "online/http.h"
#include "online/tests/localserver.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>

#include <thread>

namespace {

// Both pointers lead into the suite's shared object, which outlives each test and is deleted in
// TearDownTestSuite, so nothing is freed here.
class HttpTransport : public onlinetest::ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // A failed assertion or a skip in the base only returns from the base's SetUp, so this one
        // has to look for it before it goes on.
        if (HasFatalFailure() || IsSkipped())
            return;
        stranger_ = &servers_->stranger;
        dir_ = &servers_->dir;
    }
    onlinetest::LocalServer* stranger_ = nullptr;
    QTemporaryDir* dir_ = nullptr;
};

TEST_F(HttpTransport, AnswersComeBackWithStatusAndBody)
{
    struct Case {
        const char* path;
        int status;
        QByteArray body;
    };
    // An error status is still an answer: 404 and 500 bring their body and leave the error empty.
    // The /big body is 4096 bytes, the same number the call passes last, so a body of just that
    // size must come back whole.
    const Case cases[] = {
        {"/status/200", 200, "answer 200"},   {"/status/404", 404, "answer 404"},
        {"/status/500", 500, "answer 500"},   {"/redirect", 301, "moved"}, // returned, not followed
        {"/big", 200, QByteArray(4096, 'x')}, {"", 404, "no such page"},   // no path: asked for as "/"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared for each case, so that a log of one line proves one request: a redirect that was
        // followed or a silent second try would add another.
        server_->clearRequests();
        const HttpResult r = httpRequest("GET", server_->url(c.path), {}, {}, 15000, 4096);
        const QByteArrayList log = server_->requests();
        ASSERT_EQ(log.size(), 1);
        // The closing quote is part of the search, so a longer path cannot match. For the empty
        // path the text looked for is "path": "/".
        EXPECT_TRUE(log[0].contains(QByteArray(R"("path": ")") + (*c.path ? c.path : "/") + '"'))
            << log[0].toStdString();
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    }
}

TEST_F(HttpTransport, SendsTheAgentAndHeadersFromAWorkerThread)
{
    server_->clearRequests();
    // The answer must be in place before the worker sends; its body "{}" is what r.body is
    // compared with below.
    server_->setAnswers(R"({"upload": {"status": 200, "body": "{}"}})");
    HttpResult r;
    std::thread worker([&] {
        r = httpRequest("POST", server_->url("/upload"), {"Content-Type: application/zip", "X-Test: one two"},
                        "abc", 15000, 4096);
    });
    // The worker writes r without a lock, so r may be read only after the join.
    worker.join();
    const QByteArrayList log = server_->requests();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(R"(["User-Agent", "VORN-Desktop"])")) << log[0].toStdString();
    EXPECT_TRUE(log[0].contains(R"(["X-Test", "one two"])")) << log[0].toStdString();
    // Three bytes is the size of the body "abc" as the server counted it.
    EXPECT_TRUE(log[0].contains(R"("length": 3)")) << log[0].toStdString();
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{}");
    EXPECT_TRUE(r.error.isEmpty());
}

TEST_F(HttpTransport, FailuresSayWhatWentWrong)
{
    // Listening without a port number lets the system pick a free one; closing the probe then
    // leaves an address where nothing answers.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    struct Case {
        const char* name;
        QString address;
        std::int32_t timeoutMs;
        const char* words;
    };
    // Only the stalling case has to wait its time out, so it gets 1000 ms. The stranger would
    // answer 200, but its authority is never added to the transport's, so the request must end at
    // the certificate check.
    const Case cases[] = {
        {"closed port", QStringLiteral("https://127.0.0.1:%1/").arg(closedPort), 15000,
         "no connection could be made to it; network error "},
        {"stalling server", server_->url("/stall"), 1000, "it took too long to answer; network error "},
        {"another authority", stranger_->url("/status/200"), 15000,
         "the secure connection could not be checked; network error "},
        {"not an address", QStringLiteral("ftp://127.0.0.1/x"), 15000,
         "reading the address failed; network error "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer clock;
        clock.start();
        const HttpResult r = httpRequest("GET", c.address, {}, {}, c.timeoutMs, 4096);
        // The spare second allows for slow machines: the stalling case has to end before 2000 ms.
        EXPECT_LT(clock.elapsed(), c.timeoutMs + 1000);
        // Status 0 means that no HTTP answer came, which tells these failures from a 404 or 500.
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.body.isEmpty());
        // Only the beginning is compared, as what follows "network error " is not fixed by this
        // test.
        EXPECT_TRUE(r.error.startsWith(QLatin1String(c.words))) << r.error.toStdString();
    }
}

TEST_F(HttpTransport, DownloadsLeaveTheFileOnlyWhenWhole)
{
    struct Case {
        const char* path;
        std::int64_t maxBytes;
        bool stopAtOnce;
        const char* error;
    };
    // The same 200000-byte file is fetched twice: once to its end, and once with a callback that
    // returns false, which must end it as "stopped". The two size cases differ in path and limit
    // but must give the same words.
    const Case cases[] = {
        {"/dl/ok", 300000, false, ""},
        {"/dl/declared-big", 2000, false, "the file is larger than expected"},
        {"/dl/grow", 100000, false, "the file is larger than expected"},
        {"/dl/short", 300000, false, "the download broke off"},
        {"/dl/ok", 300000, true, "stopped"},
        {"/status/404", 300000, false, "the server answered 404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QString file = dir_->path() + "/download.bin";
        std::int64_t calls = 0;
        std::int64_t lastTotal = 0;
        const HttpResult r =
            httpDownload(server_->url(c.path), file, 15000, c.maxBytes, [&](std::int64_t, std::int64_t t) {
                ++calls;
                lastTotal = t;
                return !c.stopAtOnce;
            });
        EXPECT_EQ(r.error, QLatin1String(c.error));
        EXPECT_TRUE(r.body.isEmpty());
        // The cases share one file name, so this check means something only because a successful
        // case removes its file at the end.
        if (*c.error) {
            EXPECT_FALSE(QFileInfo::exists(file));
            continue;
        }
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(lastTotal, 200000);
        // 200000 / 65536 is a little over 3, so pieces of that size need at least 4 calls.
        EXPECT_GE(calls, 4); // streamed in pieces of at most 64 KiB
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray got = f.readAll();
        ASSERT_EQ(got.size(), 200000);
        bool same = true;
        // The pattern repeats every 251 bytes, and 65536 leaves a remainder of 25 when divided by
        // 251, so a lost or swapped 64 KiB piece would show. The cast is needed because char may
        // be signed, and values above 127 would then compare as negative.
        for (int i = 0; i < got.size(); ++i)
            same = same && quint8(got[i]) == i % 251;
        EXPECT_TRUE(same);
        f.close();
        QFile::remove(file);
    }
}

TEST(HttpText, CleanServerTextMakesOneShortLine)
{
    struct Case {
        const char* name;
        QString in;
        QString out;
    };
    QString longText;
    for (int i = 0; i < 30; ++i)
        longText += QStringLiteral("line %1 \r\n").arg(i, 2, 10, QLatin1Char('0'));
    // Runs of blanks and control characters become one blank, and none stay at the ends. The blank
    // after \x7f also ends the escape; without it the c would be read as another hex digit.
    const Case cases[] = {
        {"blanks and controls", QStringLiteral("  a\tb\x01\x7f c \n"), QStringLiteral("a b c")},
        {"empty", QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cleanServerText(c.in), c.out);
    }
    ASSERT_EQ(longText.size(), 300);
    const QString cleaned = cleanServerText(longText);
    EXPECT_LE(cleaned.size(), 240);
    EXPECT_FALSE(cleaned.contains(QLatin1Char('\n')) || cleaned.contains(QLatin1Char('\r')));
    // Cutting a long text can leave a blank at the end, so the result must equal its own trimmed
    // form.
    EXPECT_EQ(cleaned, cleaned.trimmed());
    EXPECT_TRUE(cleaned.startsWith(QLatin1String("line 00 line 01")));
}

} // namespace

// The system's proxy settings are followed; no_proxy keeps an address away from the proxy.
TEST(HttpProxy, RequestsGoThroughTheSystemProxyUnlessExempted)
{
    QTcpServer proxy;
    ASSERT_TRUE(proxy.listen(QHostAddress::LocalHost));
    QByteArray seen;
    // These handlers run on the test's own thread, so they can answer only while the request under
    // test lets Qt events be processed.
    QObject::connect(&proxy, &QTcpServer::newConnection, &proxy, [&] {
        QTcpSocket* s = proxy.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, s, [&seen, s] {
            // The request head may arrive in pieces; the refusal is sent only once the blank line
            // that ends it has come.
            seen += s->readAll();
            if (seen.contains("\r\n\r\n")) {
                s->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
                s->disconnectFromHost();
            }
        });
    });
    const QByteArray address = "http://127.0.0.1:" + QByteArray::number(proxy.serverPort());
    const testsupport::ScopedEnv http("http_proxy", address.constData());
    const testsupport::ScopedEnv https("https_proxy", address.constData());
    struct Case {
        const char* name;
        const char* noProxy; // nullptr: unset
        bool throughProxy;
    };
    const Case cases[] = {
        {"no exemption", nullptr, true},
        {"exempted host", "reports.invalid", false},
    };
    // Both cases fail with status 0, so only the bytes in seen tell which way the request went.
    // The name ends in .invalid, which is reserved and never resolves, so the exempted case
    // reaches no real host.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        const testsupport::ScopedEnv exempt("no_proxy", c.noProxy);
        const HttpResult r = httpRequest("GET", "https://reports.invalid/r/", {}, {}, 5000, 4096);
        EXPECT_EQ(r.status, 0);
        EXPECT_FALSE(r.error.isEmpty());
        if (c.throughProxy)
            EXPECT_TRUE(seen.startsWith("CONNECT reports.invalid:443 HTTP/1.1\r\n")) << seen.toStdString();
        else
            EXPECT_TRUE(seen.isEmpty()) << seen.toStdString();
    }
}
