// Any bytes as the portable library's file: a load never faults, a valid document is taken whole,
// and anything else is kept aside while the file becomes a valid library again.
#include "library/portablelibrary.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool valid = PortableLibrary::parse(bytes).ok();
    QTemporaryDir dir;
    if (!dir.isValid())
        return 0;
    const QString file = dir.filePath(QStringLiteral("portable.json"));
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return 0;
    }
    PortableLibrary lib(file);
    lib.load();
    if (!lib.writable())
        std::abort();
    if (valid != lib.message().isEmpty())
        std::abort();
    QFile back(file);
    if (!back.open(QIODevice::ReadOnly) || !PortableLibrary::parse(back.readAll()).ok())
        std::abort();
    const int copies = int(QDir(dir.path()).entryList({QStringLiteral("portable.json.damaged-*")}).size());
    if (copies != (valid ? 0 : 1))
        std::abort();
    return 0;
}
