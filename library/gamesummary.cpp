// The quick reader: a word reader over the bytes of a game file and the handful of keys the list
// shows. Keys are compared byte for byte; the System entry must come first.
#include "library/gamesummary.h"

#include "base/files.h"
#include "library/gamerecord.h"
#include "machine/loader/gamefile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <iterator>
#include <string>

namespace gamemgr {

namespace {

// Turns the bytes of a game file into the short summary the list shows, and that summary into a
// record's texts. readGameSummary refuses the excluded game, loads the file and hands its bytes to
// summariseGameBytes, which walks them with GameFileTokens: one word is taken as the key, and the
// branch for it consumes the value, if it has one, so that the next word is a key again. The first
// problem found ends the walk and stays as the status. The table below serves both directions of
// the code page conversion, indexed by byte minus 0x80.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Space and the control characters 0x09 to 0x0D, which include the line feed; skipping blanks can
// therefore cross into the next line.
bool blank(unsigned char c)
{
    return c == 0x20 || (c >= 0x09 && c <= 0x0D);
}

// The words of a game file. atEnd is set whenever the position reaches the end of the data.
struct GameFileTokens {
    // Only a reference: the bytes must outlive the reader and stay unchanged while it runs, as pos
    // is an index into them.
    const QByteArray& data;
    qsizetype pos = 0;
    bool atEnd = false;

    unsigned char at(qsizetype i) const { return static_cast<unsigned char>(data[i]); }
    void noteEnd()
    {
        if (pos >= data.size())
            atEnd = true;
    }
    void skipBlanks()
    {
        while (pos < data.size() && blank(at(pos)))
            ++pos;
        noteEnd();
    }
    QByteArray nextWord()
    {
        skipBlanks();
        const qsizetype start = pos;
        while (pos < data.size() && !blank(at(pos)))
            ++pos;
        noteEnd();
        return data.mid(start, pos - start);
    }
    QByteArray toLineEnd()
    {
        skipBlanks();
        const qsizetype start = pos;
        while (pos < data.size() && at(pos) != 0x0A)
            ++pos;
        noteEnd();
        QByteArray v = data.mid(start, pos - start);
        // Consumes the line feed and any empty lines after it, so that atEnd is already set when
        // nothing but blanks remains. Blanks at the end of the value itself are kept.
        skipBlanks();
        return v;
    }
    void restOfLine(QString& target)
    {
        const QByteArray v = toLineEnd();
        if (!v.isEmpty())
            target = cp1252Text(v);
    }
    // Digits accumulate modulo 2^32, as the older reader's 32-bit arithmetic did.
    void readNumber(std::int32_t& target)
    {
        skipBlanks();
        const qsizetype start = pos;
        bool negative = false;
        if (pos < data.size() && (at(pos) == '+' || at(pos) == '-')) {
            negative = at(pos) == '-';
            ++pos;
        }
        std::uint32_t value = 0;
        bool digits = false;
        while (pos < data.size() && at(pos) >= '0' && at(pos) <= '9') {
            value = value * 10u + std::uint32_t(at(pos) - '0');
            digits = true;
            ++pos;
        }
        // Without a digit the target keeps its value and the position goes back before any sign,
        // so the same text is read next as a key.
        if (!digits) {
            pos = start;
            noteEnd();
            return;
        }
        // Negation in unsigned arithmetic cannot overflow: for "-12" the value 12 becomes
        // 4294967284, which the cast turns into -12.
        if (negative)
            value = 0u - value;
        target = static_cast<std::int32_t>(value);
        skipBlanks();
    }
};

} // namespace

// One byte gives exactly one UTF-16 unit, so the text can be sized up front and left
// uninitialised. Only 0x80 to 0x9F go through the table; other bytes are their own code point.
QString cp1252Text(const QByteArray& bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = QChar(b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : char16_t(b));
    }
    return out;
}

// Works on UTF-16 units, so a character stored as a surrogate pair becomes two question marks. A
// unit from 0x80 to 0x9F passes only if the table holds it: 0x81 gives byte 0x81, while 0x80 gives
// "?".
QByteArray cp1252Bytes(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += char(u);
            continue;
        }
        const char16_t* hit = std::find(std::begin(kCp1252High), std::end(kCp1252High), u);
        out += hit == std::end(kCp1252High) ? '?' : char(0x80 + (hit - std::begin(kCp1252High)));
    }
    return out;
}

QString payoutText(std::int64_t totalIn, std::int64_t totalOut)
{
    const double percent = totalIn == 0 ? 0.0 : double(totalOut) / double(totalIn) * 100.0;
    return QString::asprintf("%.2f", percent);
}

QString linkTypeText(int linkType)
{
    if (linkType == 1)
        return QStringLiteral("Master");
    // Widened to 64 bits first, since the lowest int minus one would overflow. Link type 3 gives
    // "Slave 2".
    if (linkType != 0)
        return QStringLiteral("Slave ") + QString::number(qint64(linkType) - 1);
    return {};
}

bool summariseGameBytes(QByteArray data, const QString& gamePath, GameFileSummary& out)
{
    out = GameFileSummary{};
    // Ctrl-Z is the old end-of-text mark; it and what follows are dropped before any word is read.
    const qsizetype ctrlZ = data.indexOf('\x1A');
    if (ctrlZ >= 0)
        data.truncate(ctrlZ);
    // toLineEnd stops at the line feed alone, so a carriage return left here would end up in file
    // names and texts.
    data.replace("\r\n", "\n");
    out.ageDays = ageInDays(gamePath);
    const QFileInfo info(gamePath);
    const std::string folder = (info.absolutePath() + QLatin1Char('/')).toLocal8Bit().toStdString();

    // The named file as the loader finds it (letter case ignored inside the game's folder), so
    // that "OK" means the game loads.
    auto present = [&](const QByteArray& value) {
        const std::string path =
            resolveGameFile(folder, std::string_view(value.constData(), size_t(value.size())));
        return vorn::isRegularFile(path);
    };
    auto pathValue = [](const QByteArray& raw) {
        const std::string n = vorn::normalizePath(std::string_view(raw.constData(), size_t(raw.size())));
        return QByteArray(n.data(), qsizetype(n.size()));
    };

    GameFileTokens t{data};
    bool haveSystem = false, haveRom = false, haveLayout = false;
    while (!t.atEnd) {
        const QByteArray key = t.nextWord();
        // Reaching the end while reading a word ends the walk: the word is either empty, after
        // trailing blanks, or has nothing behind it, and is not treated as a key.
        if (t.atEnd)
            break;
        if (!haveSystem && key != "System") {
            out.status = QStringLiteral("SYSTEM entry missing");
            break;
        }
        if (key == "System") {
            haveSystem = true;
            out.system = cp1252Text(t.nextWord());
        } else if (key == "ROM" || key == "Layout" || key == "Sound") {
            const QByteArray value = pathValue(t.toLineEnd());
            const QString text = cp1252Text(value);
            haveRom = haveRom || key == "ROM";
            haveLayout = haveLayout || key == "Layout";
            // Leaving the loop keeps this as the reported problem; entries further down are not
            // read. A Layout is tested for existence before its suffix.
            if (!present(value)) {
                out.status = text + QStringLiteral(" missing");
                break;
            }
            if (key == "Layout") {
                const QString suffix = QFileInfo(text).suffix().toLower();
                if (suffix != QLatin1String("kpw") && suffix != QLatin1String("tzk")) {
                    out.status = text + QStringLiteral(" unsupported format");
                    break;
                }
            }
        } else if (key == "TotalIn") {
            t.readNumber(out.totalIn);
        } else if (key == "TotalOut") {
            t.readNumber(out.totalOut);
        } else if (key == "Played") {
            t.readNumber(out.played);
        } else if (key == "Game") {
            out.name = cp1252Text(t.toLineEnd());
        } else if (key == "Version") {
            t.restOfLine(out.version);
        } else if (key == "Tags") {
            t.restOfLine(out.tags);
        } else if (key == "Rating") {
            t.readNumber(out.rating);
            // Only the upper end is limited; summaryStrings shows a negative rating as an empty
            // text.
            if (out.rating > 5)
                out.rating = 5;
        } else if (key == "WIP" || key == "DX" || key == "LoTech") {
            std::int32_t n = 0;
            t.readNumber(n);
            QString& flag = key == "WIP" ? out.wip : key == "DX" ? out.dx : out.loTech;
            if (n != 0)
                flag = QStringLiteral("Yes");
        } else if (key == "Hidden") {
            out.hidden = true;
        } else if (key == "LinkType") {
            std::int32_t n = 0;
            t.readNumber(n);
            out.linkType = linkTypeText(n);
        } else {
            // An unknown key's line must still be consumed, or its words would be read as keys.
            QString skipped;
            t.restOfLine(skipped);
        }
    }
    if (out.hidden)
        return false;
    if (out.name.isEmpty())
        out.name = info.completeBaseName();
    // Layout is asked first, so a file with neither entry reports the Layout. A problem found
    // during the walk is not overwritten.
    if (haveSystem && out.status == QLatin1String("OK")) {
        if (!haveLayout)
            out.status = QStringLiteral("Layout entry missing");
        else if (!haveRom)
            out.status = QStringLiteral("ROM entry missing");
    }
    return true;
}

bool readGameSummary(const QString& gamePath, const QString& excludedPath, GameFileSummary& out)
{
    out = GameFileSummary{};
    if (!excludedPath.isEmpty() && samePath(excludedPath, gamePath))
        return false;
    std::string bytes;
    if (!vorn::readWholeFile(gamePath.toLocal8Bit().toStdString(), bytes, kGameFileLimit))
        return false;
    return summariseGameBytes(QByteArray(bytes.data(), qsizetype(bytes.size())), gamePath, out);
}

QStringList summaryStrings(const GameFileSummary& s, const QString& gamePath)
{
    // The order must follow RecordText, as the manager reads these texts by index: the play count
    // is the fifth, kPlayed being 4.
    return {s.name,
            s.rating < 0 ? QString() : QString::number(s.rating),
            s.version,
            s.system,
            QString::number(s.played),
            QString::number(s.totalIn),
            QString::number(s.totalOut),
            payoutText(s.totalIn, s.totalOut),
            s.wip,
            s.dx,
            s.linkType,
            s.loTech,
            s.tags,
            QString::asprintf("%i", s.ageDays),
            s.status,
            recordPath(gamePath)};
}

} // namespace gamemgr
