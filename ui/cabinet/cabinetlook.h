#pragma once
// Cabinet profiles and their fit around a layout. A profile is one real cabinet front: a frame
// picture with transparent holes where the glasses are, the corners of its top glass, lower glass
// and button deck, the openings the glasses are seen through and its paint colour. The fit maps
// the layout's top and lower glass onto the profile's glasses in perspective, sets the deck
// buttons into the deck and the strip buttons into a panel below the cabinet. The Cabinet holds
// one fit by value and keeps the profiles it read.
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <vector>

class QPainter;

struct CabinetProfile {
    QString id;
    QString label;
    QString folder;
    QSizeF viewBox;
    QImage frame; // premultiplied ARGB, transparent where the glasses are
    QImage coin;  // null when the profile has none
    QColor colour;
    QPolygonF top;
    QPolygonF lower;
    QPolygonF deck;
    QPolygonF topOpening;
    QPolygonF lowerOpening;
    QPainterPath deckPath;
    bool valid = false;

    // Copies share the pictures and lists; a move leaves the source as a new profile.
    CabinetProfile() = default;
    CabinetProfile(const CabinetProfile&) = default;
    CabinetProfile& operator=(const CabinetProfile&) = default;
    CabinetProfile(CabinetProfile&& other) noexcept { swap(other); }
    CabinetProfile& operator=(CabinetProfile&& other) noexcept
    {
        CabinetProfile taken;
        taken.swap(other);
        swap(taken);
        return *this;
    }
    ~CabinetProfile() = default;
    void swap(CabinetProfile& other) noexcept;

    // Pictures larger than this on a side are not read, whatever their file says.
    static constexpr int kMaxSide = 16384;
};

struct CabinetEntry {
    QString id;    // the profile's folder name
    QString label; // the file's "label", else the folder name
};

constexpr const char* kCabinetFormat = "tamb-zendry-cabinet";
constexpr int kCabinetVersion = 1;
// A "cabinet.json" larger than this is not read nor listed.
constexpr qint64 kMaxCabinetFileBytes = qint64{1} << 20;

// The user data folder's "cabinets": the cabinet maker writes here.
QString userCabinetsFolder();
// The user's cabinets folder, then the base folder's, each once.
QStringList cabinetFolders();
// The id's folder in the first cabinets folder where it holds a "cabinet.json"; empty when none
// does, and for an id that is not a plain folder name (a shared layout must not send the search
// elsewhere on the disk).
QString findCabinetFolder(const QString& id);
// Reads the folder's "cabinet.json" and its pictures. On false, error says why and out is left
// partly filled with valid false.
bool readCabinetProfile(const QString& folder, CabinetProfile& out, QString& error);
// The same on the file's text: the checks after the file was read, the pictures loaded from the
// folder.
bool parseCabinetProfile(const QByteArray& text, const QString& folder, CabinetProfile& out, QString& error);
// Every profile whose "cabinet.json" has the right "format", a user's hiding an installed one of
// the same id, sorted by label.
std::vector<CabinetEntry> listCabinetProfiles();
// The deck outline text: M, L, Q and Z (either case, coordinates absolute); anything else
// separates numbers.
QPainterPath parseDeckPath(const QString& text);
// A picture file read only when its header says it is at most kMaxSide a side; null otherwise.
QImage readCabinetPicture(const QString& path);

// The corners of r: top-left, top-right, bottom-right, bottom-left.
QPolygonF rectCorners(const QRectF& r);
// The frame with its paint pixels (reddish-brown wood) moved from one colour to another;
// premultiplied ARGB.
QImage recolourPaint(const QImage& frame, const QColor& from, const QColor& to);
struct Hsv {
    double hue = 0; // 0 to 6
    double saturation = 0;
    double value = 0;
};
Hsv rgbToHsv(double red, double green, double blue);

// Three spaces meet here: layout units, view units (the profile's viewBox, extended below it for
// the strip panel) and widget pixels.
struct CabinetFit {
    CabinetProfile profile;
    QString profileName;
    QRectF topRect;
    QRectF lowerRect;
    QRectF deckRect;
    QRectF stripRect;
    QRectF coinRect;
    QColor layoutColour;
    std::vector<QRectF> deckButtons;
    std::vector<QRectF> stripButtons;
    QImage coinImage; // 2 pixels a layout unit, cut by the glass art's alpha
    QImage paintedFrame;
    // The paint in effect; named apart from paint(), which draws.
    QColor paintColour;
    QTransform view;
    QTransform topTransform;
    QTransform lowerTransform;
    QTransform deckTransform;
    QRectF stripPlace;
    double stripScale = 1.0;
    QSizeF viewSize;
    bool valid = false;

    void reset() { *this = CabinetFit(); }
    // Fails with "no cabinet", "the top glass does not map onto the cabinet", "the lower glass
    // does not map onto the cabinet" or "the deck does not map onto the cabinet".
    bool fit(const CabinetProfile& profile, const QString& profileName, const QRectF& topRect,
             const QRectF& lowerRect, const QRectF& deckRect, const QRectF& stripRect, const QRectF& coinRect,
             const QColor& layoutColour, const std::vector<QRectF>& deckButtons,
             const std::vector<QRectF>& stripButtons, const QImage& glassArt, const QRectF& glassRect,
             QString& error);
    // The paint in effect (the profile's own colour for an invalid one); recolours the frame.
    void setPaint(const QColor& colour);
    // viewSize into a widget of that size, centred.
    void setView(QSizeF widget);
    // Widget pixels a view unit at which the top glass shows the layout's top area at least at
    // its own size.
    double naturalScale() const;
    // Pixels a layout unit to render the layout at for the current view: 1 to 2.5 in quarters.
    double renderScale() const;
    // The glasses, the frame over them, the deck buttons and the strip panel, in widget pixels;
    // layoutImage is the layout rendered at scale pixels a unit.
    void paint(QPainter& painter, const QImage& layoutImage, double scale) const;
    // False off every glass and button.
    bool widgetToLayout(QPointF widget, QPointF& layout) const;
    // False where the point is not seen.
    bool layoutToWidget(QPointF layout, QPointF& widget) const;

private:
    QRectF shownStripButton(const QRectF& b) const;
};
