// The list file's records, the store folder's key and the paths of listed games.
#include "library/gamerecord.h"

#include "base/errorlog.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cstdlib>

namespace gamemgr {

GameListEntry listEntry(const GameRecord& record)
{
    const QStringList& s = record.strings;
    // value() gives an empty text when the list is short. The order must match the fields of
    // GameListEntry, which are filled by position.
    return {s.value(kName),    s.value(kRating),   s.value(kVersion), s.value(kSystem), s.value(kPlayed),
            s.value(kMoneyIn), s.value(kMoneyOut), s.value(kWip),     s.value(kDx),     s.value(kLinkType),
            s.value(kAgeDays), s.value(kStatus),   s.value(kPath)};
}

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

QString recordPath(const QString& path)
{
    QString p = path;
    // Replaced on every system, since QDir's own conversion leaves a backslash alone outside
    // Windows: "C:\Games\..\Reels" becomes "C:/Reels".
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(p);
}

QString samePathKey(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QString r = recordPath(path);
    // A relative path is resolved against the current folder, so its key changes with it. Letter
    // case is kept and counts.
    return QDir::isAbsolutePath(r) ? r : QDir::cleanPath(QDir::current().absoluteFilePath(r));
}

bool samePath(const QString& a, const QString& b)
{
    return !a.isEmpty() && !b.isEmpty() && samePathKey(a) == samePathKey(b);
}

// Turns a main folder into the name of its store folder: "/games/Club+1" gives "Club_1-" and ten
// hex digits. The hash covers the whole cleaned path, so folders whose last names come out alike
// still get keys of their own.
QString storeKey(const QString& mainFolder)
{
    QString p = recordPath(mainFolder);
    // A drive root keeps its separator, as it is written on the system that made the list.
    if (p.size() == 2 && p[1] == QLatin1Char(':') && p[0].isLetter())
        p += QLatin1Char('/');
    const QString data = recordPath(QString::fromLocal8Bit(vorn::userDataDir().c_str()));
    if (p.isEmpty() || p == data)
        return QStringLiteral("default");
    QString name = p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
    // A drive root, or "/" itself, has no name of its own.
    if (name.isEmpty())
        name = QStringLiteral("drive");
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                           u == ' ' || u == '_' || u == '.' || u == '(' || u == ')' || u == '-';
        if (!plain)
            c = QLatin1Char('_');
    }
    name.truncate(40);
    // The path as written: two folders whose names differ only in letter case are two folders.
    const QByteArray hash = QCryptographicHash::hash(p.toUtf8(), QCryptographicHash::Sha1).toHex();
    return name + QLatin1Char('-') + QString::fromLatin1(hash.left(10));
}

QString storeFolder(const QString& mainFolder)
{
    QString data = QString::fromLocal8Bit(vorn::userDataDir().c_str());
    data.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!data.endsWith(QLatin1Char('/')))
        data += QLatin1Char('/');
    return data + QStringLiteral("GameManager/") + storeKey(mainFolder) + QLatin1Char('/');
}

// Reads one record of sixteen texts, each a 16-bit count of UTF-16 units and then the units, low
// byte first. On false, pos and out can be left partway through the record, so neither may be used
// as a result.
bool readListRecord(const QByteArray& data, int& pos, QStringList& out)
{
    out.clear();
    const qint64 size = data.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    for (int i = 0; i < kRecordTexts; ++i) {
        if (pos < 0 || size - pos < 2)
            return false;
        // The bytes 02 00 41 00 42 00 give 2 units, "AB", and move pos on by 6 in all.
        const qint64 units = bytes[pos] | (bytes[pos + 1] << 8);
        pos += 2;
        if (size - pos < 2 * units)
            return false;
        QString text(qsizetype(units), Qt::Uninitialized);
        for (qint64 u = 0; u < units; ++u)
            text[qsizetype(u)] = QChar(char16_t(bytes[pos + 2 * u] | (bytes[pos + 2 * u + 1] << 8)));
        pos += int(2 * units);
        out.append(text);
    }
    return true;
}

void appendListRecord(QByteArray& data, const QStringList& strings)
{
    for (int i = 0; i < kRecordTexts; ++i) {
        // The count has only 16 bits, so kMaxListString must not exceed 65535, or the count would
        // no longer match the text.
        const QString text = strings.value(i).left(kMaxListString);
        const qsizetype units = text.size();
        data.append(char(units & 0xFF));
        data.append(char((units >> 8) & 0xFF));
        for (const QChar c : text) {
            data.append(char(c.unicode() & 0xFF));
            data.append(char(c.unicode() >> 8));
        }
    }
}

int ageInDays(const QString& path)
{
    const QDateTime modified = QFileInfo(path).lastModified();
    if (!modified.isValid())
        return 0;
    // A time in the future counts by its distance as well. Part days are dropped: 36 hours are
    // 129600000 ms and give 1.
    const qint64 ms = std::llabs(modified.msecsTo(QDateTime::currentDateTime()));
    return int(ms / 86400000);
}

namespace {

// The entry of folder whose name equals name ignoring case; the exact name first.
QString entryIgnoringCase(const QString& folder, const QString& name)
{
    if (QFileInfo::exists(folder + QLatin1Char('/') + name))
        return name;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return {};
}

} // namespace

// Finds the file here that a listed path means. A path in Windows form is searched for below base
// by its trailing parts; another is taken only as it stands. No match gives an empty text.
QString localGamePath(const QString& listed, const QString& base)
{
    if (listed.isEmpty())
        return {};
    const bool windows = listed.contains(QLatin1Char('\\')) ||
                         (listed.size() >= 2 && listed[1] == QLatin1Char(':') && listed[0].isLetter());
    if (!windows)
        return QFileInfo::exists(listed) ? recordPath(listed) : QString();
    if (base.isEmpty())
        return {};
    QStringList parts = recordPath(listed).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The drive letter means nothing below base, so "C:\Games\Reels\club.gam" leaves Games, Reels
    // and club.gam.
    if (!parts.isEmpty() && parts.first().endsWith(QLatin1Char(':')))
        parts.removeFirst();
    // Cleaning has resolved the inner ones, so a ".." left here would climb above root.
    if (parts.contains(QStringLiteral("..")) || parts.contains(QStringLiteral(".")))
        return {};
    const QString root = recordPath(base);
    // The longest tail first: "Reels\club.gam" below the list's folder before "club.gam".
    for (qsizetype first = 0; first < parts.size(); ++first) {
        // Each round drops one more leading folder: Games/Reels/club.gam, then Reels/club.gam,
        // then club.gam.
        QString at = root;
        bool found = true;
        for (qsizetype i = first; i < parts.size() && found; ++i) {
            const QString e = entryIgnoringCase(at, parts[i]);
            found = !e.isEmpty();
            // Built from the names as they are on disk, so the result has their letter case.
            at += QLatin1Char('/') + e;
        }
        if (found && QFileInfo(at).isFile())
            return at;
    }
    return {};
}

} // namespace gamemgr
