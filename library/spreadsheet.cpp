// The import of the machine database from an .xlsx: the archive through minizip, its XML parts
// streamed by local name (no external entity is ever resolved), the first sheet with "Name" and
// "Manufacturer" columns turned into machines. Outside files: every size the archive claims is
// checked before anything is extracted.
#include "library/machinedatabase.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <unzip.h>

#include <cmath>
#include <memory>

namespace {

const QString kNotASpreadsheet =
    QStringLiteral("This is not a spreadsheet VORN can read (an .xlsx file is needed).");
const QString kNoMachineSheet =
    QStringLiteral("No sheet with \"Name\" and \"Manufacturer\" columns was found in that spreadsheet.");

// Members larger than this are refused before extraction: no part of a real machine list comes
// near it, and a lying header could otherwise ask for any amount of memory.
constexpr quint64 kMaxMemberBytes = quint64(256) << 20;
// Deflate gives at most about 1032 bytes for one; an entry claiming more is forged.
constexpr quint64 kMaxDeflateRatio = 1100;
constexpr quint64 kRatioSlack = 64 * 1024;
// Columns A to XFD; a reference past it names no cell.
constexpr int kSheetColumns = 16384;
// Cells kept over all rows of one sheet: a few rows each reaching column XFD would otherwise
// fill memory from a small part. Past it the sheet reads as if its XML ended there.
constexpr qint64 kMaxSheetCells = qint64(1) << 24;

struct ZipCloser {
    void operator()(void* zip) const { unzClose(zip); }
};
using ZipHandle = std::unique_ptr<void, ZipCloser>;

enum class MemberRead { Ok, Missing, Refused };

bool memberSizesSane(const unz_file_info64& info)
{
    if (info.uncompressed_size > kMaxMemberBytes)
        return false;
    if (info.compression_method == 0)
        return info.uncompressed_size == info.compressed_size;
    return info.uncompressed_size <= info.compressed_size * kMaxDeflateRatio + kRatioSlack;
}

// Every entry of the central directory claims a size and ratio a real spreadsheet can have.
bool archiveSane(unzFile zip)
{
    for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        if (!memberSizesSane(info))
            return false;
    }
    return true;
}

// One member by its full path; missing or broken members read as empty bytes.
MemberRead extractMember(unzFile zip, const QString& name, QByteArray& out)
{
    out.clear();
    if (name.isEmpty() || unzLocateFile(zip, name.toUtf8().constData(), 1) != UNZ_OK)
        return MemberRead::Missing;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return MemberRead::Missing;
    if (!memberSizesSane(info))
        return MemberRead::Refused;
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return MemberRead::Missing;
    QByteArray bytes(qsizetype(info.uncompressed_size), Qt::Uninitialized);
    qsizetype at = 0;
    bool ok = true;
    while (at < bytes.size()) {
        const int n = unzReadCurrentFile(zip, bytes.data() + at,
                                         unsigned(std::min<qsizetype>(bytes.size() - at, 1 << 20)));
        if (n <= 0) {
            ok = false;
            break;
        }
        at += n;
    }
    // More data than the entry declared is as broken as less.
    char extra;
    if (ok && unzReadCurrentFile(zip, &extra, 1) != 0)
        ok = false;
    if (unzCloseCurrentFile(zip) != UNZ_OK)
        ok = false;
    if (ok)
        out = bytes;
    return MemberRead::Ok;
}

// "B7" -> 1; letters past XFD give kSheetColumns (no cell); not a capital letter first: -1.
int referenceColumn(const QString& ref)
{
    if (ref.isEmpty() || ref.at(0) < QLatin1Char('A') || ref.at(0) > QLatin1Char('Z'))
        return -1;
    qint64 n = 0;
    for (const QChar c : ref) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            break;
        n = n * 26 + (c.unicode() - 'A' + 1);
        if (n > kSheetColumns)
            return kSheetColumns;
    }
    return int(n - 1);
}

struct SheetColumns {
    int name = -1, manufacturer = -1, type = -1, platform = -1, year = -1, cabinet = -1;
};

bool sameWord(const QString& cell, const char* word)
{
    return cell.trimmed().compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// The header row among the first six and the columns it names; false when none has both
// "Name" and "Manufacturer".
bool findHeader(const std::vector<QStringList>& rows, std::size_t& header, SheetColumns& cols)
{
    const std::size_t look = std::min<std::size_t>(rows.size(), 6);
    for (std::size_t r = 0; r < look; ++r) {
        SheetColumns c;
        const QStringList& row = rows[r];
        for (int j = 0; j < row.size(); ++j) {
            if (sameWord(row[j], "Name"))
                c.name = j;
            if (sameWord(row[j], "Manufacturer"))
                c.manufacturer = j;
        }
        if (c.name < 0 || c.manufacturer < 0)
            continue;
        for (int j = 0; j < row.size(); ++j) {
            const QString cell = row[j].trimmed();
            if (sameWord(cell, "Type"))
                c.type = j;
            else if (sameWord(cell, "Platform"))
                c.platform = j;
            else if (sameWord(cell, "Year"))
                c.year = j;
            else if (cell.startsWith(QLatin1String("Primary Cabinet"), Qt::CaseInsensitive))
                c.cabinet = j;
            else if (sameWord(cell, "Cabinet") && c.cabinet < 0)
                c.cabinet = j;
        }
        header = r;
        cols = c;
        return true;
    }
    return false;
}

QString cellAt(const QStringList& row, int column)
{
    return column >= 0 && column < row.size() ? row[column].trimmed() : QString();
}

// A year, a date serial (days after 30 December 1899) or nothing; only 1950 to 2050 is kept.
QString sheetYear(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return {};
    qint64 year;
    if (v > 3000) {
        // Any serial past this lies beyond the years kept, and QDate is not asked about it.
        if (v > 1e7)
            return {};
        year = QDate(1899, 12, 30).addDays(qint64(v)).year();
    } else {
        if (v < 1950 || v >= 2051)
            return {};
        year = qint64(v);
    }
    return year >= 1950 && year <= 2050 ? QString::number(year) : QString();
}

QString sheetCabinet(const QString& text)
{
    if (text.compare(QLatin1String("Not Set"), Qt::CaseInsensitive) == 0 ||
        text.startsWith(QLatin1String("N/A")))
        return {};
    return text;
}

// The relationship targets of the workbook, by id, as archive paths.
QHash<QString, QString> readRelationships(const QByteArray& xml)
{
    QHash<QString, QString> map;
    QXmlStreamReader r(xml);
    while (!r.atEnd() && !r.hasError()) {
        if (r.readNext() != QXmlStreamReader::StartElement || r.name() != QLatin1String("Relationship"))
            continue;
        const QXmlStreamAttributes a = r.attributes();
        QString target = a.value(QLatin1String("Target")).toString();
        target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
        map.insert(a.value(QLatin1String("Id")).toString(), target);
    }
    return map;
}

QStringList readSheetPaths(const QByteArray& xml, const QHash<QString, QString>& rels)
{
    QStringList paths;
    QXmlStreamReader r(xml);
    while (!r.atEnd() && !r.hasError()) {
        if (r.readNext() != QXmlStreamReader::StartElement || r.name() != QLatin1String("sheet"))
            continue;
        for (const QXmlStreamAttribute& a : r.attributes())
            if (a.name() == QLatin1String("id"))
                paths.append(rels.value(a.value().toString()));
    }
    return paths;
}

} // namespace

QStringList readSharedStrings(const QByteArray& xml)
{
    enum { Outside, Inside, Phonetic } state = Outside;
    QStringList list;
    QString current;
    QXmlStreamReader r(xml);
    while (!r.atEnd() && !r.hasError()) {
        const QXmlStreamReader::TokenType token = r.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (r.name() == QLatin1String("si")) {
                current.clear();
                state = Inside;
            } else if (r.name() == QLatin1String("rPh")) {
                state = Phonetic;
            } else if (r.name() == QLatin1String("t") && state == Inside) {
                current += r.readElementText(QXmlStreamReader::IncludeChildElements);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (r.name() == QLatin1String("rPh")) {
                state = Inside;
            } else if (r.name() == QLatin1String("si")) {
                list.append(current);
                state = Outside;
            }
        }
    }
    return list;
}

std::vector<QStringList> readSheetRows(const QByteArray& xml, const QStringList& shared)
{
    std::vector<QStringList> rows;
    QStringList row;
    int column = -1;
    QString type, text;
    qint64 cells = 0;
    QXmlStreamReader r(xml);
    while (!r.atEnd() && !r.hasError()) {
        const QXmlStreamReader::TokenType token = r.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = r.name();
            if (name == QLatin1String("row")) {
                row.clear();
                column = -1;
            } else if (name == QLatin1String("c")) {
                const QXmlStreamAttributes a = r.attributes();
                const QString ref = a.value(QLatin1String("r")).toString();
                column = ref.isEmpty() ? std::min(column + 1, kSheetColumns) : referenceColumn(ref);
                type = a.value(QLatin1String("t")).toString();
                text.clear();
            } else if (name == QLatin1String("v")) {
                text = r.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (name == QLatin1String("t") && type == QLatin1String("inlineStr")) {
                text += r.readElementText(QXmlStreamReader::IncludeChildElements);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (r.name() == QLatin1String("c") && column >= 0 && column < kSheetColumns) {
                QString value = text;
                if (type == QLatin1String("s")) {
                    bool ok = false;
                    int index = text.toInt(&ok);
                    if (!ok)
                        index = 0;
                    value = index >= 0 && index < shared.size() ? shared[index] : QString();
                }
                if (column >= row.size()) {
                    cells += column + 1 - row.size();
                    if (cells > kMaxSheetCells)
                        break;
                    while (row.size() <= column)
                        row.append(QString());
                }
                row[column] = value;
            } else if (r.name() == QLatin1String("row")) {
                rows.push_back(row);
            }
        }
    }
    return rows;
}

bool readSpreadsheetMachines(const QString& path, std::vector<MachineRecord>& machines, QString& message)
{
    machines.clear();
    const ZipHandle zip(unzOpen64(QFile::encodeName(QDir::toNativeSeparators(path)).constData()));
    if (!zip || !archiveSane(zip.get())) {
        message = kNotASpreadsheet;
        return false;
    }
    bool refused = false;
    auto member = [&](const QString& name) {
        QByteArray bytes;
        if (extractMember(zip.get(), name, bytes) == MemberRead::Refused)
            refused = true;
        return bytes;
    };
    const QStringList shared = readSharedStrings(member(QStringLiteral("xl/sharedStrings.xml")));
    const QHash<QString, QString> rels =
        readRelationships(member(QStringLiteral("xl/_rels/workbook.xml.rels")));
    const QStringList sheets = readSheetPaths(member(QStringLiteral("xl/workbook.xml")), rels);
    for (const QString& sheet : sheets) {
        if (refused)
            break;
        const std::vector<QStringList> rows = readSheetRows(member(sheet), shared);
        std::size_t header = 0;
        SheetColumns c;
        if (!findHeader(rows, header, c))
            continue;
        for (std::size_t i = header + 1; i < rows.size(); ++i) {
            const QStringList& row = rows[i];
            MachineRecord m;
            m.name = cellAt(row, c.name);
            if (m.name.isEmpty())
                continue;
            m.type = cellAt(row, c.type);
            m.platform = cellAt(row, c.platform);
            m.manufacturer = cellAt(row, c.manufacturer);
            m.year = sheetYear(cellAt(row, c.year));
            m.cabinet = sheetCabinet(cellAt(row, c.cabinet));
            machines.push_back(std::move(m));
        }
        if (!machines.empty())
            break;
    }
    if (refused) {
        machines.clear();
        message = kNotASpreadsheet;
        return false;
    }
    if (machines.empty()) {
        message = kNoMachineSheet;
        return false;
    }
    message.clear();
    return true;
}

QString MachineDatabase::importSpreadsheet(const QString& path, int* count)
{
    std::vector<MachineRecord> machines;
    QString message;
    if (!readSpreadsheetMachines(path, machines, message))
        return message;
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    replaceMachines(std::move(machines), QFileInfo(path).fileName(), now);
    if (count)
        *count = this->count();
    if (!save())
        return QStringLiteral("The machine database was read but could not be kept in ") +
               QDir::toNativeSeparators(libraryFolder()) + QStringLiteral(".");
    return {};
}
