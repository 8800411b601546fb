#pragma once
// The printed ticket strip hanging from a cabinet's ticket slot: it grows while the machine
// prints, swings as a damped pendulum, and tears off on a tap, the torn piece falling out of
// view. Owned by the Cabinet by value; set up again with every layout.
#include "layout/nativelayout.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

class QPainter;

// One torn-off piece in flight.
struct TornPiece {
    int first = 0, last = 0;
    QImage picture, shadow;
    double x = 0, y = 0, angle = 0;
    double speedX = 0, speedY = 0, spin = 0;
};

struct TicketDispenser {
    TicketNumberStyle style;
    QImage picture, shadow;
    int ticketWidthPx = 1, ticketHeightPx = 1;
    double ticketLength = 0;
    bool feeding = false;
    double fed = 0, torn = 0;
    unsigned printed = 0;
    int ticketNumber = 1;
    double angle = 0, angularSpeed = 0;
    double lastTime = -1.0;
    double floorY = 1e9;
    std::vector<TornPiece> pieces;
    std::map<std::int64_t, QImage> numberImages;
    std::mt19937 random{12345};
    // The last rendered strip: its pictures and what they show.
    QImage stripCache, stripShadowCache;
    int cacheFirst = 0, cacheLast = -1;
    std::int64_t cacheBase = 0;

    // Back to a fresh dispenser, then the ticket picture of a section and its shadow, at two
    // pixels per layout unit; false (and no picture) without a strip width, a picture name or a
    // picture that loads.
    bool setup(const TicketNumberStyle& section, const QString& picturePath);
    void step(unsigned printedCount, double fraction, int number, double time);
    bool hitStrip(QPointF layoutPoint) const;
    bool tearOff();
    void drawStrip(QPainter& p, const QRectF& area);
    // The strip of tickets first .. last (newest on top) and its shadow.
    std::pair<QImage, QImage> renderStrip(int first, int last, std::int64_t base);
    QImage ticketImage(std::int64_t number);
    // The prefix and the digits printed on ticket number n.
    static QString numberText(std::int64_t n, int digits);
    double uniform(double lo, double hi);
};
