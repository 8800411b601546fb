#pragma once
// What the update tests share: a P-256 key pair made with openssl at test time (its public point
// becomes the key the program checks against), documents signed with it in the r||s form the
// server publishes, and update information written as files of the local server.
#include "online/tests/localserver.h"
#include "online/updatecheck.h"

#include "base/buildinfo.h"
#include "base/errorlog.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace updatetestkit {

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// One DER INTEGER of an ECDSA signature as 32 big-endian bytes.
inline QByteArray derInteger(const QByteArray& der, int& at)
{
    if (at + 2 > der.size() || der[at] != 0x02)
        return {};
    const int length = static_cast<unsigned char>(der[at + 1]);
    QByteArray v = der.mid(at + 2, length);
    at += 2 + length;
    while (v.size() > 32 && v.startsWith('\0'))
        v.remove(0, 1);
    return QByteArray(32 - v.size(), '\0') + v;
}

struct SigningKey {
    QTemporaryDir dir;
    QString publicHex; // X||Y
    bool ready = false;

    SigningKey()
    {
        const QString d = dir.path();
        ready = onlinetest::runOpenssl(
                    d, {"ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", "key.pem"}) &&
                onlinetest::runOpenssl(d, {"ec", "-in", "key.pem", "-pubout", "-conv_form", "uncompressed",
                                           "-outform", "DER", "-out", "pub.der"});
        const QByteArray der = readAll(d + "/pub.der");
        ready = ready && der.size() >= 65 && der.at(der.size() - 65) == 0x04;
        if (ready)
            publicHex = QString::fromLatin1(der.right(64).toHex());
    }
    // The signature document: r||s as 128 hexadecimal digits.
    QString sign(const QByteArray& document) const
    {
        const QString d = dir.path();
        if (!writeAll(d + "/doc.bin", document) ||
            !onlinetest::runOpenssl(d, {"dgst", "-sha256", "-sign", "key.pem", "-out", "sig.der", "doc.bin"}))
            return {};
        const QByteArray der = readAll(d + "/sig.der");
        if (der.size() < 8 || der[0] != 0x30)
            return {};
        int at = 2;
        const QByteArray r = derInteger(der, at), s = derInteger(der, at);
        return r.size() == 32 && s.size() == 32 ? QString::fromLatin1((r + s).toHex()) : QString();
    }
};

// A document that passes every check, offering the given build.
inline QJsonObject goodDocument(std::int32_t build)
{
    const QString system = updatecheck::systemName();
    return QJsonObject{{"v", 1},
                       {"platform", system},
                       {"version", "9.8.7"},
                       {"build", build},
                       {"date", "2026-12-01"},
                       {"file", "VORN-Desktop-9.8.7-" + system + ".zip"},
                       {"size", 12345678},
                       {"sha256", QString(64, QLatin1Char('a'))},
                       {"notes", "Faster reels."}};
}

inline QByteArray bytesOf(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

inline int errorLogLines(const char* containing)
{
    const QByteArray log = readAll(QString::fromStdString(vorn::errorLogPath()));
    int n = 0;
    for (const QByteArray& line : log.split('\n'))
        n += line.contains(containing) ? 1 : 0;
    return n;
}

// Zips written by Python's zipfile, each from a list of entries (see makezip.py), in one run of
// Python; false when it failed.
inline bool makeZips(const QList<std::pair<QString, QJsonArray>>& zips)
{
    QStringList args{QStringLiteral(ONLINE_MAKE_ZIP)};
    for (const auto& [path, entries] : zips) {
        const QString spec = path + QStringLiteral(".spec.json");
        if (!writeAll(spec, QJsonDocument(entries).toJson(QJsonDocument::Compact)))
            return false;
        args << path << spec;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(ONLINE_PYTHON), args);
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    for (const auto& zip : zips)
        QFile::remove(zip.first + QStringLiteral(".spec.json"));
    return ok;
}

inline bool makeZip(const QString& path, const QJsonArray& entries)
{
    return makeZips({{path, entries}});
}

inline QJsonObject textEntry(const QString& name, const QString& text)
{
    return QJsonObject{{"name", name}, {"text", text}};
}

} // namespace updatetestkit
