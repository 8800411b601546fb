// Any bytes as a sheet's XML, as shared strings, and as the .xlsx file itself: each is read
// without a fault, no row is longer than the sheet has columns, and an import either gives
// machines with a name and a year in range or no machine and its message. The bytes are also
// packed as the only sheet of a workbook, so that the whole import sees them.
#include "library/machinedatabase.h"
#include "library/tests/xlsxfixture.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

void checkImport(const QString& path)
{
    std::vector<MachineRecord> machines;
    QString message;
    const bool found = readSpreadsheetMachines(path, machines, message);
    if (found != !machines.empty() || found != message.isEmpty())
        std::abort();
    for (const MachineRecord& m : machines) {
        if (m.name.isEmpty() || m.name != m.name.trimmed())
            std::abort();
        if (!m.year.isEmpty() && (m.year.size() != 4 || m.year.toInt() < 1950 || m.year.toInt() > 2050))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList shared = readSharedStrings(bytes);
    for (const QStringList& row : readSheetRows(bytes, shared))
        if (row.size() > 16384)
            std::abort();
    const QString raw = dir.filePath(QStringLiteral("raw.xlsx"));
    QFile f(raw);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort();
    f.close();
    checkImport(raw);
    const QString packed = dir.filePath(QStringLiteral("packed.xlsx"));
    QFile::remove(packed);
    if (!xlsxtest::writeArchive(packed, xlsxtest::workbook({bytes}, bytes)))
        std::abort();
    checkImport(packed);
    return 0;
}
