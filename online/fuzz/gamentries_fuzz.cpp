// Any bytes as a .gam named in a problem report: every entry has a key without blanks and a
// value without blanks at its ends, and no entry is made from an empty line.
#include "online/problemreport.h"

#include <QByteArray>
#include <QTemporaryFile>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QTemporaryFile file;
    if (!file.open())
        return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    const problemreport::GamEntries entries = problemreport::readGamEntries(file.fileName());
    qsizetype lines = 1;
    for (size_t i = 0; i < size; ++i)
        lines += data[i] == '\n';
    if (entries.size() > lines)
        std::abort();
    for (const auto& [key, value] : entries) {
        if (key.isEmpty() || key.trimmed() != key || value.trimmed() != value)
            std::abort();
        for (const QChar c : key)
            if (c.isSpace())
                std::abort();
    }
    return 0;
}
