// Any bytes as a game list file: records are read without a fault, each of sixteen strings, the
// position only ever moves forward and stays inside the data, and a record read back after
// writing it is the same.
#include "library/gamerecord.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    int pos = 0;
    QStringList strings;
    while (pos < bytes.size()) {
        const int before = pos;
        const bool ok = gamemgr::readListRecord(bytes, pos, strings);
        if (pos < before || pos > bytes.size())
            std::abort();
        if (!ok)
            break;
        if (strings.size() != 16)
            std::abort();
        QByteArray again;
        gamemgr::appendListRecord(again, strings);
        int at = 0;
        QStringList back;
        if (!gamemgr::readListRecord(again, at, back) || back != strings || at != again.size())
            std::abort();
    }
    return 0;
}
