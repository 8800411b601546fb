#pragma once
// A file or folder nobody can write, root included (root passes the mode bits, so there it is
// also made immutable); undone when it goes. For the tests of failed writes.
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace edtest {

struct LockedPath {
    QString path;
    bool folder = false;
    bool immutable = false;
    explicit LockedPath(const QString& p) : path(p), folder(QFileInfo(p).isDir())
    {
        QFile::setPermissions(path, folder ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                           : QFileDevice::ReadOwner);
        if (!writable() && ::geteuid() != 0)
            return;
        immutable = std::system(("chattr +i '" + path.toStdString() + "' 2>/dev/null").c_str()) == 0;
    }
    ~LockedPath()
    {
        if (immutable)
            (void)std::system(("chattr -i '" + path.toStdString() + "'").c_str());
        QFile::setPermissions(path, folder ? QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner
                                           : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    LockedPath(const LockedPath&) = delete;
    LockedPath& operator=(const LockedPath&) = delete;
    // Whether a write still gets through: a new file in the folder, or the file opened to append.
    bool writable() const
    {
        if (!folder) {
            if (immutable)
                return false;
            QFile f(path);
            return f.open(QIODevice::Append);
        }
        const QString probe = path + QStringLiteral("/probe");
        const bool ok = QFile(probe).open(QIODevice::WriteOnly);
        QFile::remove(probe);
        return ok;
    }
};

} // namespace edtest
