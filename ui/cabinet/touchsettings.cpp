/*
 * Keeps the touch front end's per-game settings in an ini store and works out which files on disk
 * belong to a game. Settings pass through touchSettings() under keys from overlayKey(), which hash
 * the game's path relative to gamesFolder(), so a game renamed inside that folder no longer finds
 * its old values. Game files are read as lines of key and value by touchEachKeyLine(), the base of
 * both gamFileValue() and readGameHeader(). Tile pictures lie beside the game file, and the JPEG
 * is taken before the PNG.
 */
#include "ui/cabinet/touchsettings.h"

#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "machine/host/settingsstore.h"
#include "render/cp1252.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointF>
#include <QSettings>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>

namespace touchui {

namespace {

// Each name is the tail of an overlay key. A name left out here would keep its setting after
// forgetOverlaySettings().
const char* const kTouchOverlayNames[] = {"exit", "coin", "note", "tbleft", "tbright", "pan", "zoom"};

QString touchDecode1252(const QByteArray& bytes)
{
    return QString::fromStdU16String(cp1252ToUtf16(std::string_view(bytes.constData(), bytes.size())));
}

// Every "key value" line of the file, in order; a line without a space (or starting with one)
// gives nothing.
template <typename F> void touchEachKeyLine(const QString& file, F&& f)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return;
    const QByteArray all = in.readAll();
    for (const QByteArray& raw : all.split('\n')) {
        // Trimming drops the carriage return of Windows line ends, and also the space behind a key
        // without a value, so such a line is skipped below.
        const QByteArray line = raw.trimmed();
        const int space = line.indexOf(' ');
        if (space < 1)
            continue;
        // The callback returns false to end the walk, which is how gamFileValue() stops at the
        // first match.
        if (!f(line.left(space), line.mid(space + 1).trimmed()))
            return;
    }
}

double touchNumberOrZero(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Text that does not parse becomes 0. loadZoom() clamps afterwards, so an unreadable zoom ends
    // up as 0.35 and an unreadable offset as 0.
    return ok ? v : 0.0;
}

} // namespace

bool touchUiRequested()
{
    return vorn::touchUiRequested();
}

QString gamesFolder()
{
    // The environment text is decoded in the local 8-bit encoding, the stored setting below as
    // UTF-8.
    if (const auto env = vorn::environmentText("TAMB_GAMES"); env && !env->empty())
        return QString::fromLocal8Bit(env->c_str());
    std::string value;
    if (vorn::settingsGet("gamesFolder", value) && !value.empty())
        return QString::fromStdString(value);
    return {};
}

QSettings& touchSettings()
{
    static std::mutex lock;
    static std::unique_ptr<QSettings> store;
    static QString storePath;
    const QString path = QString::fromStdString(vorn::userDataDir()) + QStringLiteral("touch.ini");
    // The lock covers making and replacing the store. A later call that finds another user data
    // folder destroys the old store, so callers should fetch the reference anew rather than keep
    // it.
    const std::lock_guard<std::mutex> guard(lock);
    if (!store || storePath != path) {
        if (store)
            store->sync();
        store = std::make_unique<QSettings>(path, QSettings::IniFormat);
        storePath = path;
    }
    return *store;
}

QString gameId(const QString& gamePath)
{
    // With an empty games folder QDir stands for the working directory, and the id then depends on
    // where the program runs.
    const QString rel = QDir(gamesFolder()).relativeFilePath(QFileInfo(gamePath).absoluteFilePath());
    return QString::fromLatin1(QCryptographicHash::hash(rel.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString overlayKey(const QString& gamePath, const QString& name)
{
    return QStringLiteral("overlay/") + gameId(gamePath) + QLatin1Char('_') + name;
}

double loadPan(const QString& gamePath)
{
    const QVariant v = touchSettings().value(overlayKey(gamePath, QStringLiteral("pan")));
    // -1 lies outside the stored range, so the caller can tell a pan that was never set from a
    // stored 0.
    if (!v.isValid())
        return -1.0;
    return std::clamp(v.toDouble(), 0.0, 1.0);
}

void savePan(const QString& gamePath, double value)
{
    touchSettings().setValue(overlayKey(gamePath, QStringLiteral("pan")), std::clamp(value, 0.0, 1.0));
}

ZoomSetting loadZoom(const QString& gamePath)
{
    const QString text = touchSettings().value(overlayKey(gamePath, QStringLiteral("zoom"))).toString();
    const QStringList parts = text.split(QLatin1Char(','));
    // A missing key gives a null string. Anything but three parts also falls back to the default,
    // while "9,0.5,x" is accepted and becomes zoom 4, x 0.5, y 0.
    if (text.isNull() || parts.size() != 3)
        return {};
    return {std::clamp(touchNumberOrZero(parts[0]), 0.35, 4.0),
            std::clamp(touchNumberOrZero(parts[1]), -4.0, 4.0),
            std::clamp(touchNumberOrZero(parts[2]), -4.0, 4.0)};
}

void saveZoom(const QString& gamePath, const ZoomSetting& setting)
{
    const QString key = overlayKey(gamePath, QStringLiteral("zoom"));
    if (setting == ZoomSetting{}) {
        touchSettings().remove(key);
        return;
    }
    // QString::number writes a decimal point in every locale, so the comma is free to separate the
    // parts. It keeps six significant digits: 1.2345678 is stored as 1.23457.
    touchSettings().setValue(key, QStringLiteral("%1,%2,%3")
                                      .arg(QString::number(setting.zoom, 'g'),
                                           QString::number(setting.x, 'g'), QString::number(setting.y, 'g')));
}

void forgetOverlaySettings(const QString& gamePath)
{
    QSettings& s = touchSettings();
    for (const char* name : kTouchOverlayNames)
        s.remove(overlayKey(gamePath, QString::fromLatin1(name)));
}

QString tileJpegPath(const QString& gamePath)
{
    return gamePath + QStringLiteral(".jpg");
}

QString tilePngPath(const QString& gamePath)
{
    return gamePath + QStringLiteral(".png");
}

QString tilePicturePath(const QString& gamePath)
{
    if (QFileInfo::exists(tileJpegPath(gamePath)))
        return tileJpegPath(gamePath);
    if (QFileInfo::exists(tilePngPath(gamePath)))
        return tilePngPath(gamePath);
    return {};
}

bool hasTilePicture(const QString& gamePath)
{
    return !tilePicturePath(gamePath).isEmpty();
}

bool saveTilePicture(const QString& file, const QImage& image)
{
    if (image.isNull())
        return false;
    QImage out = image.width() > 680 ? image.scaledToWidth(680, Qt::SmoothTransformation) : image;
    out = out.convertToFormat(QImage::Format_RGB32);
    // Written beside the picture and moved over it: a tile never shows half a file.
    const QString part = file + QStringLiteral(".part");
    // The format is named because the ".part" suffix gives Qt nothing to choose one from.
    if (!out.save(part, "JPG", 85)) {
        QFile::remove(part);
        return false;
    }
    // Replaced in one step: an older picture stays whole until the new one is there.
    std::error_code error;
    // QFile::rename refuses an existing target, whereas this call replaces it.
    std::filesystem::rename(std::filesystem::path(part.toStdU16String()),
                            std::filesystem::path(file.toStdU16String()), error);
    if (error) {
        QFile::remove(part);
        return false;
    }
    return true;
}

bool saveTilePictureIfMissing(const QString& gamePath, const QImage& image)
{
    // A PNG blocks the save too, because a new JPEG would be shown in its place.
    if (image.isNull() || hasTilePicture(gamePath))
        return false;
    return saveTilePicture(tileJpegPath(gamePath), image);
}

bool deleteTilePictures(const QString& gamePath)
{
    bool any = false;
    for (const QString& f : {tileJpegPath(gamePath), tilePngPath(gamePath)})
        if (QFileInfo::exists(f) && QFile::remove(f))
            any = true;
    return any;
}

QString gamFileValue(const QString& file, const QString& key)
{
    const QByteArray k = key.toLatin1();
    QString value;
    touchEachKeyLine(file, [&](const QByteArray& name, const QByteArray& v) {
        // The comparison is case-sensitive: a "ram" line does not answer for "RAM".
        if (name != k)
            return true;
        value = touchDecode1252(v);
        return false;
    });
    return value;
}

GameHeader readGameHeader(const QString& gamePath)
{
    GameHeader h;
    h.path = gamePath;
    touchEachKeyLine(gamePath, [&](const QByteArray& name, const QByteArray& v) {
        if (name == "Game")
            h.title = touchDecode1252(v);
        else if (name == "System")
            h.system = touchDecode1252(v);
        // The walk never stops early, so the last "Game" or "System" line wins, unlike in
        // gamFileValue().
        return true;
    });
    // Without a title the file name serves, cut at its last dot only: "Big_Win.v2.gam" ends up as
    // "Big Win.v2" after the replacement below.
    if (h.title.isEmpty())
        h.title = QFileInfo(gamePath).completeBaseName();
    h.title.replace(QLatin1Char('_'), QLatin1Char(' '));
    return h;
}

QString findInFolder(const QString& folder, const QString& name)
{
    QString want = name;
    want.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Only the last component is kept, so the result stays inside the folder: "C:\Data\Pot.RAM" is
    // looked up as "Pot.RAM". A name ending in a slash leaves nothing to look for.
    want = want.mid(want.lastIndexOf(QLatin1Char('/')) + 1);
    if (want.isEmpty())
        return {};
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& n : names)
        if (n.compare(want, Qt::CaseInsensitive) == 0)
            return dir.filePath(n);
    return {};
}

QStringList ramFiles(const QString& gamePath, const QString& folder)
{
    // A RAM line naming anything but a RAM, clock or EEPROM file is not taken: the game file
    // must never be able to send a ROM or another game's file to the bin.
    QString ram;
    const QString line = gamFileValue(gamePath, QStringLiteral("RAM"));
    const QString suffix = QFileInfo(line).suffix().toLower();
    if (!line.isEmpty() &&
        (suffix == QLatin1String("ram") || suffix == QLatin1String("rtc") || suffix == QLatin1String("eep")))
        ram = findInFolder(folder, line);
    // Without a usable RAM line, or when its file is not in the folder, the game's own name is
    // tried there. The last resort is a path beside the game file, which is not checked for
    // existence.
    if (ram.isEmpty()) {
        const QFileInfo gi(gamePath);
        const QString own = gi.completeBaseName() + QStringLiteral(".ram");
        ram = findInFolder(folder, own);
        if (ram.isEmpty())
            ram = QDir(gi.absolutePath()).filePath(own);
    }
    const int dot = ram.lastIndexOf(QLatin1Char('.'));
    // Only a dot behind the last slash starts a suffix, so a dot in a folder name does not cut the
    // path. The ".rtc" and ".eep" names are derived, not looked up, and may name files that do not
    // exist.
    const QString stem = dot > ram.lastIndexOf(QLatin1Char('/')) ? ram.left(dot) : ram;
    return {ram, stem + QStringLiteral(".rtc"), stem + QStringLiteral(".eep")};
}

QStringList stateFiles(const QString& gamePath)
{
    return {gamePath + QStringLiteral(".qsnap")};
}

} // namespace touchui
