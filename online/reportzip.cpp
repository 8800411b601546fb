/*
 * Builds the report's zip in memory. makeReportZip collects the report text and as much of the
 * error log's end as the limit allows, and storedZip writes each entry with its header, then the
 * directory, then the end record. Since nothing is compressed, the archive's size follows from the
 * sizes of its parts, and the limit can be kept by arithmetic before the zip exists.
 */
#include "online/problemreport.h"

#include "base/files.h"

#include <QFile>

#include <zlib.h>

namespace problemreport {

namespace {

// Low byte first, as zip requires; put32 does the same with its halves, so 0x04034B50 comes out as
// 50 4B 03 04.
void put16(QByteArray& out, quint32 v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

void put32(QByteArray& out, quint32 v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

quint32 crcOf(const QByteArray& bytes)
{
    return quint32(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

constexpr quint32 kNamesAreUtf8 = 0x0800;
constexpr quint32 kVersion = 20;

// The log's note when its start was cut to fit the server's size: exactly 72 bytes.
constexpr char kCutNote[] = "(the log's earlier lines are left out: a sent report has a size limit)\r\n";

} // namespace

QByteArray storedZip(const QList<ZipEntry>& entries, const QDateTime& stamp)
{
    const QDate d = stamp.date();
    const QTime t = stamp.time();
    // Hours start at bit 11 and minutes at bit 5, and seconds are stored halved: 14:35:50 is 28672
    // + 1120 + 25 = 29817. An odd second is rounded down.
    const quint32 dosTime = quint32(t.hour() * 2048 + t.minute() * 32 + t.second() / 2);
    // Years count from 1980 and start at bit 9, months at bit 5. Earlier years become 0, since a
    // negative number would spoil the other fields.
    const quint32 dosDate =
        quint32((d.year() <= 1980 ? 0 : d.year() - 1980) * 512 + d.month() * 32 + d.day());
    QByteArray out;
    QByteArray directory;
    for (const ZipEntry& e : entries) {
        const QByteArray name = e.name.toUtf8();
        const quint32 crc = crcOf(e.bytes);
        // Taken before the header is written: the directory record must point at the header's
        // first byte.
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034B50);
        put16(out, kVersion);
        put16(out, kNamesAreUtf8);
        // Method 0, stored; hence the packed and unpacked sizes below are the same number.
        put16(out, 0);
        put16(out, dosTime);
        put16(out, dosDate);
        put32(out, crc);
        put32(out, quint32(e.bytes.size()));
        put32(out, quint32(e.bytes.size()));
        put16(out, quint32(name.size()));
        put16(out, 0);
        out += name;
        out += e.bytes;

        // Collected on the side, because the directory must follow the last entry's data in the
        // archive.
        put32(directory, 0x02014B50);
        put16(directory, kVersion);
        put16(directory, kVersion);
        put16(directory, kNamesAreUtf8);
        put16(directory, 0);
        put16(directory, dosTime);
        put16(directory, dosDate);
        put32(directory, crc);
        put32(directory, quint32(e.bytes.size()));
        put32(directory, quint32(e.bytes.size()));
        put16(directory, quint32(name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory += name;
    }
    const quint32 directoryAt = quint32(out.size());
    out += directory;
    put32(out, 0x06054B50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint32(entries.size()));
    put16(out, quint32(entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, directoryAt);
    put16(out, 0);
    return out;
}

QByteArray makeReportZip(const Context& context, const QString& whatHappened, bool sent, std::int32_t limit)
{
    QString text = buildReportText(context, whatHappened, sent);
    // Done before the size is measured below, as each line grows by one byte.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QList<ZipEntry> entries{{QStringLiteral("report.txt"), text.toUtf8()}};
    std::string raw;
    if (!context.errorLogPath.isEmpty() &&
        vorn::readWholeFile(QFile::encodeName(context.errorLogPath).toStdString(), raw)) {
        // The home folder is hidden before the cut, so the sizes are those of the final text and
        // the cut cannot leave half a home path that would no longer be recognised.
        QByteArray log =
            hideHomeFolder(QString::fromUtf8(raw.data(), qsizetype(raw.size())), reportHomeFolder()).toUtf8();
        const bool limited = limit >= 1;
        // The 1024 bytes cover the zip's own records: two entries with these names need 224.
        const qint64 room = limited ? qint64(limit) - entries.front().bytes.size() - 1024 : 0;
        if (limited && room >= 0 && room < log.size()) {
            // The 120 bytes make room for the 72-byte note. With limit 65536, a report of 4000 and
            // a log of 100000 bytes, room is 60512 and keep 60392, so the search for a line end
            // starts at 39608.
            const qint64 keep = room - 120 > 0 ? room - 120 : 0;
            const qint64 start = log.size() - keep;
            // Starting after the next LF drops the partial line and avoids beginning inside a
            // UTF-8 character; without an LF the cut stays at start.
            const qsizetype lf = log.indexOf('\n', start);
            log = QByteArray(kCutNote) + (lf >= 0 ? log.mid(lf + 1) : log.mid(start));
        }
        // With 200 bytes or less the log is left out altogether. This also catches a negative
        // room, where the cut above was skipped.
        if (!log.isEmpty() && (!limited || room > 200))
            entries.append({QStringLiteral("vorn_errors.log"), log});
    }
    return storedZip(entries);
}

} // namespace problemreport
