// The update package: a zip of one top folder, unpacked through minizip's reader into a staging
// folder before anything of the program is touched. Every name must be a plain relative path a
// Windows folder could hold too, the package must stay within the size of a release, and the
// program file keeps its execute bit from the archive.
#include "online/updatecheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unzip.h>

#include <memory>

namespace updatecheck {

namespace {

constexpr int kPackageNameBytes = 512;
constexpr int kPackageReadChunk = 65536;
constexpr unsigned kPackageMadeOnUnix = 3;

struct PackageZipClose {
    void operator()(void* zip) const { unzClose(zip); }
};

// Writes the current entry to path; false when minizip refuses it, the data runs past its
// declared size or its checksum does not match.
bool extractPackageEntry(unzFile zip, const QString& path, std::uint64_t declared)
{
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    QFile out(path);
    bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    std::uint64_t written = 0;
    QByteArray buffer(kPackageReadChunk, Qt::Uninitialized);
    while (ok) {
        const int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        written += static_cast<std::uint64_t>(n);
        ok = written <= declared && out.write(buffer.constData(), n) == n;
    }
    // Closing the entry is where minizip compares the checksum.
    const int closed = unzCloseCurrentFile(zip);
    out.close();
    return ok && closed == UNZ_OK && written == declared && out.error() == QFileDevice::NoError;
}

} // namespace

QString checkEntryName(const QString& name)
{
    if (name.isEmpty() || name.size() > installLimits().maxNameLength)
        return QStringLiteral("an empty or over-long name");
    if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')) ||
        name.startsWith(QLatin1Char('/')))
        return QStringLiteral("a name that is not a plain relative path");
    for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".") || part == QLatin1String("..") || part.endsWith(QLatin1Char(' ')) ||
            part.endsWith(QLatin1Char('.')))
            return QStringLiteral("a name that leaves its folder");
        for (const QChar c : part)
            if (c.unicode() < 0x20 || QStringLiteral("<>\"|?*").contains(c))
                return QStringLiteral("a name Windows cannot hold");
    }
    return {};
}

QStringList unpackPackage(const QString& package, const QString& staging, QString& root, QString& error)
{
    QDir(staging).removeRecursively();
    QDir().mkpath(staging);
    const std::unique_ptr<void, PackageZipClose> zip(unzOpen64(QFile::encodeName(package).constData()));
    if (!zip) {
        error = QStringLiteral("the package is not a zip that can be read");
        return {};
    }
    const InstallLimits& limits = installLimits();
    QStringList files;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK)
        error = QStringLiteral("the package's list of files cannot be read");
    std::uint64_t total = 0;
    for (ZPOS64_T i = 0; error.isEmpty() && i < global.number_entry; ++i) {
        unz_file_info64 info{};
        char raw[kPackageNameBytes + 1] = {};
        if ((i > 0 && unzGoToNextFile(zip.get()) != UNZ_OK) ||
            unzGetCurrentFileInfo64(zip.get(), &info, raw, kPackageNameBytes, nullptr, 0, nullptr, 0) !=
                UNZ_OK) {
            error = QStringLiteral("the package's list of files cannot be read");
            break;
        }
        const QString name = QString::fromUtf8(raw); // up to the first zero byte
        const bool folder = name.endsWith(QLatin1Char('/'));
        const QString judged = folder ? name.chopped(1) : name;
        QString reason = checkEntryName(judged);
        // The mode a Unix packer stored: a link could point anywhere once unpacked.
        const unsigned mode =
            (info.version >> 8) == kPackageMadeOnUnix ? unsigned(info.external_fa >> 16) : 0;
        if (reason.isEmpty() && S_ISLNK(mode))
            reason = QStringLiteral("a name that is not a plain relative path");
        if (!reason.isEmpty()) {
            error = QStringLiteral("the package holds ") + reason;
            break;
        }
        const qsizetype slash = name.indexOf(QLatin1Char('/'));
        const QString top = name.left(slash);
        if (root.isEmpty())
            root = top;
        if (slash < 0 || top != root) {
            error = QStringLiteral("the package is not one folder of files");
            break;
        }
        // Doubled "/" are dropped: the list names each file once, as the file system does.
        const QString relative = name.mid(slash + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts).join('/');
        if (folder || S_ISDIR(mode)) {
            QDir().mkpath(staging + root + QLatin1Char('/') + relative);
            continue;
        }
        total += info.uncompressed_size;
        if (global.number_entry > static_cast<ZPOS64_T>(limits.maxEntries) ||
            total > static_cast<std::uint64_t>(limits.maxUnpackedBytes)) {
            error = QStringLiteral("the package is larger than an VORN release is");
            break;
        }
        const QString target = staging + root + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(target).path());
        if (relative.isEmpty() || !extractPackageEntry(zip.get(), target, info.uncompressed_size)) {
            error = QStringLiteral("a file of the package could not be unpacked: ") + name;
            break;
        }
        if (mode & 0777)
            QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner |
                                         ((mode & S_IXUSR) ? QFile::ExeOwner : QFile::Permissions()) |
                                         ((mode & S_IRGRP) ? QFile::ReadGroup : QFile::Permissions()) |
                                         ((mode & S_IXGRP) ? QFile::ExeGroup : QFile::Permissions()) |
                                         ((mode & S_IROTH) ? QFile::ReadOther : QFile::Permissions()) |
                                         ((mode & S_IXOTH) ? QFile::ExeOther : QFile::Permissions()));
        files.push_back(relative);
    }
    if (error.isEmpty() && files.isEmpty())
        error = QStringLiteral("the package is empty");
    if (!error.isEmpty()) {
        QDir(staging).removeRecursively();
        files.clear();
    }
    return files;
}

} // namespace updatecheck
