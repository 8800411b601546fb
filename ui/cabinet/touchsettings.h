#pragma once
// What the touch front end keeps of its own: whether it is on, where the games are, per game the
// places of the overlay buttons and the zoom and pan of the machine view, and the tile pictures
// beside the games. Also which files on disk belong to a game, so that the game menu removes
// exactly those. GUI thread, except that the store is made safely from any thread.
#include <QImage>
#include <QString>
#include <QStringList>

class QSettings;

namespace touchui {

struct GameHeader {
    QString path, title, system;
};

// The machine view's zoom factor and its offsets in view widths and view heights.
struct ZoomSetting {
    double zoom = 1.0, x = 0.0, y = 0.0;
    bool operator==(const ZoomSetting&) const = default;
};

bool touchUiRequested();
// TAMB_GAMES when set and not empty, else the main settings' "gamesFolder"; empty for neither.
QString gamesFolder();
// The touch store: "touch.ini" in the user data folder (made again when that folder moves).
QSettings& touchSettings();
// The 32 hex digits of the MD5 of the game's path relative to the games folder.
QString gameId(const QString& gamePath);
QString overlayKey(const QString& gamePath, const QString& name);

// The stored pan limited to 0..1, or -1 without one.
double loadPan(const QString& gamePath);
void savePan(const QString& gamePath, double value);
ZoomSetting loadZoom(const QString& gamePath);
// (1, 0, 0) removes the key: the default is never stored.
void saveZoom(const QString& gamePath, const ZoomSetting& setting);
void forgetOverlaySettings(const QString& gamePath);

QString tileJpegPath(const QString& gamePath);
QString tilePngPath(const QString& gamePath);
// The ".jpg" picture, else the ".png" one, else empty.
QString tilePicturePath(const QString& gamePath);
bool hasTilePicture(const QString& gamePath);
// Pictures are kept at most 680 pixels wide, as JPEG at quality 85.
bool saveTilePicture(const QString& file, const QImage& image);
bool saveTilePictureIfMissing(const QString& gamePath, const QImage& image);
bool deleteTilePictures(const QString& gamePath);

// The value of the first "key value" line of a game file (Windows-1252), empty without one.
QString gamFileValue(const QString& file, const QString& key);
GameHeader readGameHeader(const QString& gamePath);
// The file of the folder named like name's last component, ignoring case; empty for none.
QString findInFolder(const QString& folder, const QString& name);
// RAM, clock and EEPROM file of the game.
QStringList ramFiles(const QString& gamePath, const QString& folder);
QStringList stateFiles(const QString& gamePath);

} // namespace touchui
