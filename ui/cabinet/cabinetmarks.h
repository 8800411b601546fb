#pragma once
// What the Cabinet draws of its own over or instead of the machine front: the ball unit, the
// magnifier and the boot screen. Free functions over what they draw, so that they are checked
// without a machine.
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>

class QPainter;

// Hole numbers of the ball unit's twelve cells, four columns by three rows.
inline constexpr std::array<int, 12> kBallUnitHoles{7, 4, 9, 8, 12, 1, 11, 2, 5, 10, 3, 6};

struct BallUnitGeometry {
    int cellWidth = 0, cellHeight = 0;
    double ballRadius = 0;
    bool drawable() const { return cellWidth > 0 && cellHeight > 0; }
    QRect hole(const QRect& unit, int cell) const;
    QPointF cellCentre(const QRect& unit, int cell) const;
};
BallUnitGeometry ballUnitGeometry(const QRect& unit);
// restCell below 0 with flying false: no ball.
void paintBallUnit(QPainter& p, const QRect& unit, int restCell, bool flying, QPointF ball);

// The magnifier's square in device pixels, and the square of the frame it enlarges.
struct MagnifierGeometry {
    QRect square;
    int inset = 0;
    double magnification() const
    {
        const int n = square.width();
        return n - 2 * inset > 0 ? static_cast<double>(n) / (n - 2 * inset) : 0.0;
    }
};
MagnifierGeometry magnifierGeometry(QPointF centre, int radius, int strength, double devicePixelRatio);
void paintMagnifier(QImage& frame, QPointF centre, int radius, int strength, const QColor& fill);

// The boot progress block at an elapsed time: left end at 0, right end at 700 ms.
QRect bootBlockRect(QSize widget, std::int64_t elapsedMs);
void paintBootScreen(QPainter& p, QSize widget, const QString& title, std::int64_t elapsedMs);
