// Any bytes as an update package: what is unpacked stays inside the staging folder's one top
// folder, every listed name passes the name rules and is a plain file there, and a refusal
// lists nothing and leaves no staging folder (an empty one when the bytes are no zip at all).
#include "online/updatecheck.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 0;
    const QString package = dir.path() + QStringLiteral("/p.zip");
    QFile file(package);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    const QString staging = dir.path() + QStringLiteral("/staged/");
    QString root, error;
    const QStringList files = updatecheck::unpackPackage(package, staging, root, error);
    if (!error.isEmpty()) {
        if (!files.isEmpty())
            std::abort();
        const bool unreadable = error == QStringLiteral("the package is not a zip that can be read");
        if (unreadable != QFileInfo(staging).isDir())
            std::abort();
        return 0;
    }
    if (files.isEmpty() || root.isEmpty() || !updatecheck::checkEntryName(root).isEmpty())
        std::abort();
    const QString top = QDir::cleanPath(staging + root);
    for (const QString& f : files) {
        const QFileInfo info(staging + root + QLatin1Char('/') + f);
        if (!updatecheck::checkEntryName(root + QLatin1Char('/') + f).isEmpty() || !info.isFile() ||
            info.isSymLink() || !QDir::cleanPath(info.absoluteFilePath()).startsWith(top + QLatin1Char('/')))
            std::abort();
    }
    return 0;
}
