#pragma once
// The online tests' own HTTPS server: a certificate authority and a server certificate for
// 127.0.0.1 made with openssl in a temporary folder, and testserver.py serving on a free port.
// A second authority, never trusted, signs the certificate of a "stranger" server.
#include "base/testsupport/tools.h"
#include "online/http.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace onlinetest {

inline bool runOpenssl(const QString& dir, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Makes "<name>-ca.pem" and "<name>-server.pem"/"<name>-server.key" in dir.
inline bool makeCertificates(const QString& dir, const QString& name)
{
    const QString ca = name + QStringLiteral("-ca");
    const QString srv = name + QStringLiteral("-server");
    QFile ext(dir + QStringLiteral("/ext.cnf"));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n");
    ext.close();
    return runOpenssl(dir,
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                       "-keyout", ca + ".key", "-out", ca + ".pem", "-days", "2", "-subj",
                       "/CN=Zendry test authority " + name, "-addext", "basicConstraints=critical,CA:TRUE",
                       "-addext", "keyUsage=critical,keyCertSign,cRLSign"}) &&
           runOpenssl(dir, {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                            "-keyout", srv + ".key", "-out", srv + ".csr", "-subj", "/CN=127.0.0.1"}) &&
           runOpenssl(dir, {"x509", "-req", "-in", srv + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
                            "-CAcreateserial", "-out", srv + ".pem", "-days", "2", "-extfile", "ext.cnf"});
}

class LocalServer {
public:
    // tls false: plain http. cert/key empty with tls: the server's certificate from dir/name.
    bool start(const QString& dir, const QString& name, bool tls)
    {
        dir_ = dir;
        QStringList args{QStringLiteral(ONLINE_TEST_SERVER), dir};
        if (tls)
            args << dir + "/" + name + "-server.pem" << dir + "/" + name + "-server.key";
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(ONLINE_PYTHON), args);
        if (!process_.waitForStarted(10000))
            return false;
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(10000))
                return false;
        const QByteArray line = process_.readLine().trimmed();
        if (!line.startsWith("PORT "))
            return false;
        port_ = line.mid(5).toInt();
        scheme_ = tls ? QStringLiteral("https") : QStringLiteral("http");
        return port_ > 0;
    }
    ~LocalServer()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    QString url(const QString& path, const QString& host = QStringLiteral("127.0.0.1")) const
    {
        return scheme_ + "://" + host + ":" + QString::number(port_) + path;
    }
    int port() const { return port_; }
    // The requests so far, one JSON object a line.
    QByteArrayList requests() const
    {
        QFile f(dir_ + QStringLiteral("/requests.jsonl"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QByteArrayList lines = f.readAll().split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }
    void clearRequests() const { QFile::remove(dir_ + QStringLiteral("/requests.jsonl")); }
    void setAnswers(const QByteArray& json) const
    {
        QFile f(dir_ + QStringLiteral("/answers.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json);
    }

private:
    QProcess process_;
    QString dir_;
    QString scheme_;
    int port_ = 0;
};

// The trusted server and the stranger, started once for a test suite; the trusted authority is
// added to the transport's.
struct SuiteServers {
    QTemporaryDir dir;
    LocalServer server;
    LocalServer stranger;
    bool ready = false;
    static SuiteServers* start()
    {
        auto* s = new SuiteServers;
        if (!testsupport::missingTool({"openssl", ONLINE_PYTHON}).empty())
            return s;
        s->ready = makeCertificates(s->dir.path(), "trusted") && makeCertificates(s->dir.path(), "stranger");
        if (!s->ready)
            return s;
        httptest::addCertificateAuthority(QSslCertificate::fromPath(s->dir.path() + "/trusted-ca.pem"));
        s->ready = s->server.start(s->dir.path(), "trusted", true) &&
                   s->stranger.start(s->dir.path(), "stranger", true);
        return s;
    }
};

} // namespace onlinetest

// The tools the local server needs; missing ones skip on a developer machine and fail in CI.
#define ONLINE_REQUIRE_SERVER_TOOLS() ZENDRY_REQUIRE_TOOLS("openssl", ONLINE_PYTHON)

namespace onlinetest {

// A test suite against the local servers, started once for the suite.
class ServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { servers_ = SuiteServers::start(); }
    static void TearDownTestSuite()
    {
        delete servers_;
        servers_ = nullptr;
    }
    void SetUp() override
    {
        ONLINE_REQUIRE_SERVER_TOOLS();
        ASSERT_TRUE(servers_->ready) << "the local HTTPS server did not start";
        server_ = &servers_->server;
        server_->clearRequests();
    }
    static inline SuiteServers* servers_ = nullptr;
    LocalServer* server_ = nullptr;
};

} // namespace onlinetest
