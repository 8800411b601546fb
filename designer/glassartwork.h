#pragma once
// A machine's front glass as the layout designer builds a layout from it: the glass art, the glass
// with every lamp off, the transmission mask, the blackout overlay, the opening index map and the
// lists of openings, reel windows and buttons. It comes either from a glass picture and its
// "last black" (black where light is stopped, clear where it passes), derived here, or from a
// prepared artwork package, read ready-made. The main window holds one record by value; all of
// it runs on the GUI thread.
#include <QImage>
#include <QJsonObject>
#include <QRect>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

struct GlassOpening {
    std::int32_t index = 0; // 1 and up
    QRect bounds;           // inclusive corners, artwork pixels
    QString id;
};

struct ArtworkReel {
    QString id;
    QString title;
    QRect bounds;
    std::int32_t stops = 0;
    QString bandAsset; // path of the reel band picture, empty when none
};

struct ArtworkButton {
    QString id;
    QString title;
    std::int32_t tambIndex = -1; // the button's index in TAMB's layouts, -1 when none
    QString decalAsset;          // path of the decal picture, empty when none
};

struct RegionInfo {
    QRect bounds; // (minimum x, minimum y) to (maximum x, maximum y), both inclusive
    std::int32_t pixelCount = 0;
    bool touchesBorder = false;
};

struct GlassArtwork {
    bool ok = false;
    QString folder; // the package folder, or the absolute folder of the glass picture
    QString error;
    QImage art;          // RGBA8888
    QImage off;          // every lamp off, RGBA8888
    QImage transmission; // white where light passes, black where it is stopped, RGBA8888
    QImage blackout;     // opaque outside the openings, clear inside them, RGBA8888
    QImage openings;     // index map: red = n & 0xFF, green = n >> 8, blue and alpha 255; 0 outside
    QString artPath;
    QString transmissionPath;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::map<std::int32_t, GlassOpening> openingMap;
    std::vector<ArtworkReel> reels; // reading order
    std::vector<ArtworkButton> buttons;
    QRect topCrop;
    QRect lowerCrop;
    QRect coinCutout;
    QString cabinetId;
    bool derived = false;
    QImage workGlass;     // the glass at working size composited onto black, RGB32
    QImage workLastBlack; // white openings on black at working size, RGB32
};

// The longer side of a derived artwork: larger glass is halved until it fits.
constexpr int kGlassWorkingSide = 3000;
// The index map holds 16 bits of opening number.
constexpr int kMaxGlassOpenings = 65535;
// Pictures read for artwork whose decoded size would pass this are refused unread.
constexpr qint64 kMaxArtworkPictureBytes = qint64{512} << 20;

GlassArtwork glassArtworkFromPictures(const QString& glassPath, const QString& lastBlackPath);
// The one picture beside the glass that can be its last black; empty for none or several.
QString findLastBlackPicture(const QString& glassPath);
// 4-connected regions of the non-zero mask pixels; entry 0 is a dummy so region n is entry n.
std::vector<RegionInfo> labelRegions(const std::uint8_t* mask, std::int32_t width, std::int32_t height,
                                     std::vector<std::int32_t>& labels);
// a before b: an upper row first, else left to right within a row.
bool reelReadingOrder(const QRect& a, const QRect& b);
// Reel windows in reading order. The pairwise order above is no strict weak ordering for windows
// of very different heights, so the windows are grouped into rows first (top to bottom) and each
// row is then ordered by its left edges.
void sortReelWindows(std::vector<QRect>& windows);

// A glass and last black pair ("glass|lastblack") or a package folder.
GlassArtwork loadGlassArtwork(const QString& source);
GlassArtwork readPreparedArtwork(const QString& folder);
// The top-level object of a JSON file; empty with error set when it cannot be read or parsed.
QJsonObject readJsonObject(const QString& path, QString& error);
// The folder's picture of that name as RGBA8888; false with error "missing <name>" (or "missing
// glass art" for no name). A name that leaves the folder is missing.
bool loadPackagePicture(const QString& folder, const QString& name, QImage& picture, QString& error);
// A picture file read only when its decoded size stays under kMaxArtworkPictureBytes.
QImage readArtworkPicture(const QString& path);
// The path of name inside folder; empty for an empty name, an absolute one or one that leaves it.
QString pathInsideFolder(const QString& folder, const QString& name);
