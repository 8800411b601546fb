#pragma once
// Game pictures: the file beside a game that is its picture, and PictureCache, which hands the
// library views scaled pictures without ever making them wait: a miss returns at once and the
// picture is decoded at the shown size on a pool of at most two threads. One cache per process
// (pictureCache), used on the user-interface thread only; tests make their own.
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <functional>

// The game's picture file, or "" when it has none: base.jpg, .bmp, .png; then base_1 to base_10
// with those three and base1 to base10 with .bmp and .png; then the game path + ".jpg" or ".png".
// Names are matched ignoring letter case within the game's folder (one listing of it). Any
// thread.
QString gamePicturePath(const QString& gamePath);
bool hasGamePicture(const QString& gamePath);

class PictureCache : public QObject {
public:
    PictureCache() = default;
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // Called after every stored picture and every forget (the views repaint).
    void setOnChanged(std::function<void()> changed) { onChanged_ = std::move(changed); }
    // The picture at that size when it is cached (null for a game without a readable picture);
    // otherwise a null pixmap, with one load queued for it.
    QPixmap thumbnail(const QString& gamePath, const QSize& size);
    bool isCached(const QString& gamePath, const QSize& size) const;
    // Forgets every size of the game (its picture was just written, say).
    void forgetGame(const QString& gamePath);

    // Loads started so far: a test sees that a miss queues one load only.
    int loadsStarted() const { return loadsStarted_; }

private:
    void deliver(const QString& key, quint64 load, const QImage& image, qreal ratio);

    std::function<void()> onChanged_;
    QHash<QString, QPixmap> done_;
    // Key -> the load under way for it: a load that a forget overtook stores nothing, even
    // when the same key was asked again meanwhile.
    QHash<QString, quint64> pending_;
    quint64 nextLoad_ = 0;
    int loadsStarted_ = 0;
};

// The process's picture cache, made on the first call.
PictureCache& pictureCache();
