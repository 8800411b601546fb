// The PLUTO5 dot VFD: 192 columns of 16 dots in two row groups, each column a byte read from the
// machine; only lit dots are drawn over the dark glass.
#include "ui/cabinet/cabinet.h"

#include <QPainter>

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
