// The dot VFDs drawn from machine bytes: the PLUTO5 one, 192 columns of 16 dots in two row groups
// with only its lit dots drawn over the dark glass, and the ACE one, 60 by 21 round dots.
#include "ui/cabinet/cabinet.h"

#include <QPainter>

#include <algorithm>

void Cabinet::drawPluto5Vfd(QPainter& p, const QRect& r)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.fillRect(r, QColor(4, 8, 10));
    p.setBrush(QColor(0, 255, 255));
    const double W = r.width(), H = r.height();
    const double dotW = W / 192 * 0.85, dotH = H * 0.0625 * 0.85;
    for (int g = 0; g < 2; ++g)
        for (int j = 0; j < 192; ++j) {
            const int v = vfdColumnByte(g, j);
            for (int k = 0; k < 8; ++k)
                if ((v >> k) & 1)
                    p.drawRect(QRectF(r.x() + j * W / 192, r.y() + (8 * g + k) * H * 0.0625, dotW, dotH));
        }
    p.restore();
}

void Cabinet::drawDotVfd(QPainter& p, const QRect& r)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.fillRect(r, QColor(12, 1, 1));
    const double a = r.width() / 60.0, b = r.height() / 21.0;
    const double c = std::min(a, b) * 0.82;
    const QColor lit(255, 40, 30), unlit(40, 8, 8);
    for (int row = 0; row < 21; ++row)
        for (int i = 0; i < 60; ++i) {
            const int v = dotVfdByte(row * 8 + i / 8);
            p.setBrush(v >= 0 && ((v >> (i % 8)) & 1) ? lit : unlit);
            p.drawEllipse(QRectF(r.x() + i * a + (a - c) / 2, r.y() + row * b + (b - c) / 2, c, c));
        }
    p.restore();
}
