#pragma once
// The cabinet profile a system layout may name, and its fit around the layout. A profile is a
// folder with a "cabinet.json" and, usually, a picture of the cabinet; its glass openings are
// rectangles in the picture's pixels. The fit maps the layout's top glass, lower glass, deck and
// strip into those openings and draws the cabinet with the layout inside. Held by the Cabinet by
// value.
#include "layout/nativelayout.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <vector>

class QPainter;

// "cabinet.json":
//   {"id": "oak", "label": "Oak upright", "picture": "cabinet.png", "size": [w, h],
//    "colour": "#rrggbb", "top": [x, y, w, h], "lower": [...], "deck": [...], "strip": [...]}
// "id" and "top" are needed; "size" only without a picture (the picture's size wins otherwise).
// An opening seen at an angle is given by its four corners instead, clockwise from the top-left:
// [[x, y], [x, y], [x, y], [x, y]], a convex shape; its rectangle is then the shape's bounds.
// "colour" is the cabinet's own colour, used for a cabinet without a picture.
struct CabinetProfile {
    QString id, label, folder;
    QString pictureName;
    QImage picture;
    QSizeF size;
    QColor colour;
    QRectF top, lower, deck, strip;
    // The openings' corners, clockwise from the top-left; empty for one given as a rectangle.
    QPolygonF topShape, lowerShape, deckShape, stripShape;
    bool loaded = false;

    static constexpr int kMaxSide = 16384;

    // The folder's "cabinet.json" and its picture: false with an error text when either does not
    // read, the picture lies outside the folder or the file does not describe a cabinet.
    static bool read(const QString& folder, CabinetProfile& out, QString* error);
    // The file alone (no picture loaded), for lists of profiles.
    static bool readHeader(const QString& folder, CabinetProfile& out, QString* error);
    // The checks of read on the file's text, picture not loaded; name is the file's name for the
    // messages. Without a picture the profile is loaded here; with one, read loads it.
    static bool parse(const QByteArray& text, const QString& name, const QString& folder, CabinetProfile& out,
                      QString* error);
};

// The folders searched for profiles, in order: those set, else the user data folder's "cabinets".
QStringList cabinetProfileRoots();
void setCabinetProfileRoots(const QStringList& roots);
// The first folder named after the profile under the roots that holds a "cabinet.json"; empty
// when there is none, and for a name that is not a plain folder name (a shared package must not
// send the search elsewhere on the disk).
QString findCabinetProfileFolder(const QString& name);

struct CabinetFit {
    // One part of the layout shown through one opening of the cabinet.
    struct Part {
        QRectF layout;  // layout units, inside the layout
        QRectF opening; // cabinet picture pixels: the bounds of shape
        // The four corners the layout part's corners land on, clockwise from the top-left, and
        // the perspective taking layout units to cabinet pixels.
        QPolygonF shape;
        QTransform toOpening;
    };

    bool valid = false;
    // The fitted cabinet picture's size, and where setViewSize put it: view = offset + scale * p.
    QSizeF size;
    double scale = 1.0;
    QPointF offset;
    QSize layoutSize;
    std::vector<Part> parts;
    // What the last fit was handed: the profile's id and the buttons on the deck and beneath it.
    QString profileId;
    std::vector<QRectF> deckButtons, beneathButtons;
    QImage glassArt;
    QImage cabinet;
    QColor photographed;

    bool fitted() const { return valid; }
    void clear() { *this = CabinetFit(); }
    // False with "no cabinet" without a loaded profile, a profile name or a top glass, and with
    // "the top glass does not map onto the cabinet" (or the lower glass's, or the deck's line)
    // when a part the layout has finds no opening or lies off the layout.
    bool fit(const CabinetProfile& profile, const NativeLayout& section, QSize layoutSize,
             const std::vector<QRectF>& deck, const std::vector<QRectF>& beneath, const QImage& art,
             const QRectF& glassRect, QString* error);
    // The whole cabinet into a view of that size, centred.
    void setViewSize(QSizeF view);
    // Layout units per cabinet pixel across the openings: the cabinet at this scale shows the
    // layout at about its own size.
    double layoutScale() const;
    // Pixels per layout unit worth drawing the layout at for the current view: 1 to 2.5 in
    // quarters.
    double pictureScale() const;
    // The cabinet, then the layout picture (drawn at pictureScale units) into its openings.
    void draw(QPainter& p, const QImage& layoutPicture, double pictureScale) const;
    bool mapFromLayout(QPointF layoutPoint, QPointF* viewPoint) const;
    // A view point through the openings back to the layout; false off the glass.
    bool mapToLayout(QPointF viewPoint, QPointF* layoutPoint) const;
    // The paint colour; invalid = as photographed.
    QColor paint() const { return paint_; }
    void setPaint(const QColor& colour);

private:
    QColor paint_;
    mutable QImage painted_;
    mutable QColor paintedWith_;
    QRectF openingBox() const;
    QRectF layoutBox() const;
    const QImage& paintedCabinet() const;
};
