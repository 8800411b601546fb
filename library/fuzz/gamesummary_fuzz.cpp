// Any bytes as a game file for the quick reader: it reads them without a fault, a listed game has
// a status and its sixteen texts, a rating never above 5, and a "Hidden" game is never listed.
#include "library/gamesummary.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    gamemgr::GameFileSummary s;
    const QString path = QStringLiteral("/nonexistent-folder/fuzz.gam");
    const bool listed = gamemgr::summariseGameBytes(bytes, path, s);
    if (listed) {
        if (s.status.isEmpty() || s.rating > 5 || s.hidden)
            std::abort();
        if (gamemgr::summaryStrings(s, path).size() != 16)
            std::abort();
    } else if (!s.hidden) {
        std::abort();
    }
    return 0;
}
