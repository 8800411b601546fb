// Finding a game's picture, and the cache that decodes pictures at their shown size on two
// pool threads and hands them back to the user-interface thread by queued calls.
#include "library/gamepicturecache.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace {

// The loader pool: the application object owns it, so that jobs still running at exit end
// with it.
QThreadPool& pictureLoaderPool()
{
    // thumbnail checks qGuiApp before it gets here, so the pool has an owner when it is made.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool(QCoreApplication::instance());
        p->setMaxThreadCount(2);
        return p;
    }();
    return *pool;
}

// The path comes first and '@' ends it, which forgetGame relies on to find every size:
// "club.gam@120x90".
QString pictureKey(const QString& gamePath, const QSize& size)
{
    return gamePath + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x') +
           QString::number(size.height());
}

// The image decoded at the size that fits the box (in device pixels), or null.
QImage loadPicture(const QString& gamePath, const QSize& size, qreal ratio)
{
    const QString picture = gamePicturePath(gamePath);
    if (picture.isEmpty())
        return {};
    QImageReader reader(picture);
    // A PNG that is named .jpg still decodes.
    reader.setDecideFormatFromContent(true);
    const QSize own = reader.size();
    const double boxW = std::max(1.0, std::round(size.width() * ratio));
    const double boxH = std::max(1.0, std::round(size.height() * ratio));
    // A 400x300 picture in a 200x100 box at ratio 2 has 400x200 device pixels to fit: the smaller
    // scale, 200/300, gives 267x200. When the size cannot be read beforehand, the picture is
    // decoded at its own size.
    if (own.isValid() && !own.isEmpty()) {
        const double scale = std::min(boxW / own.width(), boxH / own.height());
        reader.setScaledSize(QSize(std::max(1, int(std::lround(own.width() * scale))),
                                   std::max(1, int(std::lround(own.height() * scale)))));
    }
    return reader.read();
}

} // namespace

QString gamePicturePath(const QString& gamePath)
{
    if (gamePath.isEmpty())
        return {};
    const QFileInfo info(gamePath);
    const QString folder = info.absolutePath();
    const QString base = info.completeBaseName();
    // One listing of the folder: lower-cased name -> the names it stands for.
    QHash<QString, QString> byLower;
    QSet<QString> exact;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
    for (const QString& n : names) {
        exact.insert(n);
        // Of names that differ only in letter case, the last one listed stays here; exact still
        // holds them all.
        byLower.insert(n.toLower(), n);
    }
    auto find = [&](const QString& name) -> QString {
        if (exact.contains(name))
            return name;
        return byLower.value(name.toLower());
    };
    QStringList candidates;
    for (const char* s : {".jpg", ".bmp", ".png"})
        candidates << base + QLatin1String(s);
    // Each number is finished before the next: base_1.jpg, base_1.bmp, base_1.png, base1.bmp,
    // base1.png, then base_2.jpg.
    for (int n = 1; n <= 10; ++n) {
        const QString number = QString::number(n);
        for (const char* s : {".jpg", ".bmp", ".png"})
            candidates << base + QLatin1Char('_') + number + QLatin1String(s);
        for (const char* s : {".bmp", ".png"})
            candidates << base + number + QLatin1String(s);
    }
    for (const QString& c : candidates) {
        const QString found = find(c);
        if (!found.isEmpty())
            return folder + QLatin1Char('/') + found;
    }
    // The game path as it was given, with the picture's suffix after its own.
    const QString own = info.fileName();
    // "club.gam" is tried as club.gam.jpg here; the candidates above had only "club" as their
    // base. A name that differs in letter case is returned as it is on disk, behind the folder as
    // given.
    for (const char* s : {".jpg", ".png"}) {
        const QString found = find(own + QLatin1String(s));
        if (found.isEmpty())
            continue;
        if (found == own + QLatin1String(s))
            return gamePath + QLatin1String(s);
        return gamePath.left(gamePath.size() - own.size()) + found;
    }
    return {};
}

bool hasGamePicture(const QString& gamePath)
{
    return !gamePicturePath(gamePath).isEmpty();
}

QPixmap PictureCache::thumbnail(const QString& gamePath, const QSize& size)
{
    const QString key = pictureKey(gamePath, size);
    const auto cached = done_.constFind(key);
    // A stored null pixmap is a hit too, so a game without a picture is not searched for again
    // until forgetGame.
    if (cached != done_.cend())
        return cached.value();
    if (pending_.contains(key) || !qGuiApp)
        return {};
    const quint64 load = ++nextLoad_;
    pending_.insert(key, load);
    ++loadsStarted_;
    const qreal ratio = qGuiApp->devicePixelRatio();
    const QPointer<PictureCache> cache(this);
    pictureLoaderPool().start([cache, key, load, gamePath, size, ratio] {
        const QImage image = loadPicture(gamePath, size, ratio);
        // Queued to the application object, not the cache, because the cache may be gone by then.
        // The call runs on the user-interface thread, where the weak pointer can be tested and a
        // QPixmap made.
        QMetaObject::invokeMethod(
            qGuiApp,
            [cache, key, load, image, ratio] {
                if (cache)
                    cache->deliver(key, load, image, ratio);
            },
            Qt::QueuedConnection);
    });
    return {};
}

bool PictureCache::isCached(const QString& gamePath, const QSize& size) const
{
    return done_.contains(pictureKey(gamePath, size));
}

void PictureCache::forgetGame(const QString& gamePath)
{
    const QString prefix = gamePath + QLatin1Char('@');
    for (auto it = done_.begin(); it != done_.end();)
        it = it.key().startsWith(prefix) ? done_.erase(it) : std::next(it);
    // Dropping the pending entry lets the next thumbnail call start a new load, and makes the old
    // one's result unwanted in deliver.
    for (auto it = pending_.begin(); it != pending_.end();)
        it = it.key().startsWith(prefix) ? pending_.erase(it) : std::next(it);
    if (onChanged_)
        onChanged_();
}

void PictureCache::deliver(const QString& key, quint64 load, const QImage& image, qreal ratio)
{
    const auto it = pending_.constFind(key);
    // If load 7 was forgotten and load 8 queued for the same key, the arrival of 7 finds 8 here
    // and stores nothing.
    if (it != pending_.cend() && it.value() == load) {
        QPixmap pixmap = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
        // 240 pixels at ratio 2 are then drawn 120 wide.
        if (!pixmap.isNull())
            pixmap.setDevicePixelRatio(ratio);
        done_.insert(key, pixmap);
        pending_.remove(key);
    }
    if (onChanged_)
        onChanged_();
}

PictureCache& pictureCache()
{
    // Never deleted, so its pixmaps are not destroyed after the application object.
    static PictureCache* cache = new PictureCache;
    return *cache;
}
