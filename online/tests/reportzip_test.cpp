/*
 * Examines the report zip from outside and inside: with unzip and Python's zipfile, and with a
 * small reader that walks the local headers. makeReportZip() is tested for its text and for how
 * much of the log it takes along, storedZip() for its exact bytes. The size tests derive their
 * limit from the length of the report text, so they keep working when that text changes.
 */
#include "base/testsupport/tools.h"
#include "online/problemreport.h"
#include "online/tests/reportfixture.h"

#include <QMap>
#include <QProcess>

namespace {

using onlinetest::ReportFixture;
using onlinetest::writeFile;

// Reads a little-endian number by starting at its highest byte: 50 4B 03 04 becomes 0x04034B50.
// The cast to quint8 keeps bytes from 0x80 up from being sign-extended.
quint32 le(const QByteArray& b, qsizetype at, int size)
{
    quint32 v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = v << 8 | quint8(b[at + i]);
    return v;
}

// The entries of a stored archive, read from its local headers, and the end record's count.
QMap<QString, QByteArray> entriesOf(const QByteArray& zip, quint32* endCount = nullptr)
{
    QMap<QString, QByteArray> out;
    qsizetype at = 0;
    // A local header has 30 fixed bytes, then the name, then the data. The walk ends at the first
    // record with another signature, which is the central directory. It relies on entries without
    // an extra field and with their size in the header.
    while (at + 30 <= zip.size() && le(zip, at, 4) == 0x04034B50) {
        const quint32 size = le(zip, at + 18, 4);
        const quint32 nameLength = le(zip, at + 26, 2);
        out.insert(QString::fromUtf8(zip.mid(at + 30, nameLength)), zip.mid(at + 30 + nameLength, size));
        at += 30 + nameLength + size;
    }
    // The end record is the last 22 bytes when the archive has no comment; its total entry count
    // is at offset 10.
    if (endCount && zip.size() >= 22)
        *endCount = le(zip, zip.size() - 22 + 10, 2);
    return out;
}

// Returns exactly the number of bytes asked for, which must be at least 1, ending in a line end.
// The lines are numbered and vary in length, so a cut is unlikely to fall on a line boundary by
// chance.
QByteArray linesOfLog(qsizetype bytes)
{
    QByteArray log;
    for (int i = 0; log.size() < bytes; ++i)
        log += "2026-01-01 problem number " + QByteArray::number(i) + QByteArray(i % 17, '.') + "\n";
    log.truncate(bytes - 1);
    return log + "\n";
}

// The size of report.txt as it is stored, with CRLF line ends and in UTF-8. It uses the sent
// wording and an empty description, as the limited cases do.
qsizetype sentReportBytes(const problemreport::Context& c)
{
    QString t = problemreport::buildReportText(c, QString(), true);
    t.replace('\n', QStringLiteral("\r\n"));
    return t.toUtf8().size();
}

TEST(ReportZip, CommonToolsReadIt)
{
    ZENDRY_REQUIRE_TOOLS("unzip", ONLINE_PYTHON);
    ReportFixture f;
    writeFile(f.log, "first line in " + f.home.toUtf8() + "/games\nsecond\n");
    const QString path = f.dir.path() + "/report.zip";
    writeFile(path, problemreport::makeReportZip(f.context(), "what\nhappened", false, 0));
    QProcess unzip;
    unzip.start("unzip", {"-t", path});
    ASSERT_TRUE(unzip.waitForFinished(10000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAll().toStdString();
    const char* script = "import sys, zipfile\n"
                         "z = zipfile.ZipFile(sys.argv[1])\n"
                         "assert z.testzip() is None\n"
                         "r = z.read('report.txt')\n"
                         "assert b'\\r\\n' in r and b'\\n' not in r.replace(b'\\r\\n', b'')\n"
                         "print(','.join(z.namelist()))\n"
                         "sys.stdout.write(z.read('vorn_errors.log').decode())\n";
    QProcess py;
    py.start(ONLINE_PYTHON, {"-c", script, path});
    ASSERT_TRUE(py.waitForFinished(10000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    // The log shows the home folder as "~", so the user name in its path is gone.
    EXPECT_EQ(py.readAllStandardOutput(), "report.txt,vorn_errors.log\nfirst line in ~/games\nsecond\n");
}

TEST(ReportZip, LogIsCutToTheServersRoom)
{
    ReportFixture f;
    const QByteArray note = "(the log's earlier lines are left out: a sent report has a size limit)\r\n";
    ASSERT_EQ(note.size(), 72);
    struct Case {
        const char* name;
        qsizetype logBytes; // -1: no log file
        bool limited;
        qint64 room;
        enum { Whole, Cut, None } log;
    };
    const Case cases[] = {
        {"saved: whole", 20000, false, 0, Case::Whole},
        {"sent, room 5000", 20000, true, 5000, Case::Cut},
        {"sent, room enough", 3000, true, 3000, Case::Whole},
        {"room 200", 20000, true, 200, Case::None},
        {"room negative", 20000, true, -300, Case::None},
        {"fits but room 190", 150, true, 190, Case::None},
        {"empty log", 0, false, 0, Case::None},
        {"no log file", -1, false, 0, Case::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(f.log);
        const QByteArray log = c.logBytes > 0 ? linesOfLog(c.logBytes) : QByteArray();
        if (c.logBytes >= 0)
            writeFile(f.log, log);
        const problemreport::Context ctx = f.context();
        // The limit is the report text plus 1024 bytes plus the room the case wants to leave for
        // the log. With room 3000 a log of 3000 bytes still fits whole, while with room 190 even
        // one of 150 bytes is left out.
        const qint64 limit = c.limited ? sentReportBytes(ctx) + 1024 + c.room : 0;
        quint32 count = 0;
        const QMap<QString, QByteArray> e =
            entriesOf(problemreport::makeReportZip(ctx, QString(), c.limited, std::int32_t(limit)), &count);
        ASSERT_TRUE(e.contains("report.txt"));
        EXPECT_EQ(count, quint32(e.size()));
        switch (c.log) {
        case Case::Whole: EXPECT_EQ(e.value("vorn_errors.log"), log); break;
        case Case::None:
            EXPECT_FALSE(e.contains("vorn_errors.log"));
            EXPECT_EQ(count, 1u);
            break;
        case Case::Cut: {
            const QByteArray got = e.value("vorn_errors.log");
            ASSERT_TRUE(got.startsWith(note));
            const QByteArray kept = got.mid(note.size());
            // With room 5000, at most 4880 bytes of log and the 72 of the note make 4952. The
            // lower bound leaves space for dropping a partial first line, which is 46 bytes at
            // most here.
            EXPECT_LE(kept.size(), 4880);
            EXPECT_GT(kept.size(), 4700);
            EXPECT_TRUE(log.endsWith(kept));
            EXPECT_EQ(log[log.size() - kept.size() - 1], '\n'); // whole lines only
            break;
        }
        }
    }
}

TEST(ReportZip, StoredArchiveLayout)
{
    const QByteArray zip = problemreport::storedZip({{"a.txt", "abc"}, {"\xc3\xa9.txt", ""}},
                                                    QDateTime(QDate(2026, 5, 17), QTime(13, 45, 59)));
    // Per entry a local header of 30 bytes with name and data, and a central one of 46 with the
    // name; then the end record of 22. The second name has 6 bytes because its accented letter
    // takes two in UTF-8.
    ASSERT_EQ(zip.size(), (30 + 5 + 3) + (30 + 6) + (46 + 5) + (46 + 6) + 22);
    // Bit 11 of the flags marks the names as UTF-8.
    EXPECT_EQ(le(zip, 6, 2), 0x0800u);
    // DOS time counts seconds in steps of two, so 59 is stored as 29. The date below counts years
    // from 1980, so 2026 is 46.
    EXPECT_EQ(le(zip, 10, 2), 13u * 2048 + 45 * 32 + 29);
    EXPECT_EQ(le(zip, 12, 2), 46u * 512 + 5 * 32 + 17);
    EXPECT_EQ(le(zip, 14, 4), 0x352441C2u); // CRC-32 of "abc"
    const qsizetype end = zip.size() - 22;
    EXPECT_EQ(le(zip, end, 4), 0x06054B50u);
    // Size of the central directory, 103 bytes, and then its offset, 74, which is the length of
    // the two local entries before it.
    EXPECT_EQ(le(zip, end + 12, 4), quint32(46 + 5 + 46 + 6));
    EXPECT_EQ(le(zip, end + 16, 4), quint32(38 + 36));
    EXPECT_EQ(le(zip, 38 + 36 + 46 + 5 + 42, 4), 38u); // the second entry's local header
    const auto e = entriesOf(zip);
    EXPECT_EQ(e.value("a.txt"), "abc");
    EXPECT_TRUE(e.contains(QString::fromUtf8("\xc3\xa9.txt")));
}

} // namespace
