/*
 * Draws a rocker switch from a few polygons and flips it on a left click. rockerGeometry works out
 * the measures afresh from width and scale for both lampRect and paintEvent, which keeps lamp and
 * rocker aligned. A click changes `on`, asks for a repaint and calls onClick; setLightState
 * changes it without that callback.
 */
#include "forms/rocker.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace dfm {

namespace {

struct Geometry {
    int s, sw, sh, x0, x1, g, p1, p2, q1, q2, e, f, m, v;
};

// The rocker is centred in the width w. For w 100 and scale 1 it is 25 by 40, from x0 37 to x1 62,
// with g 2, e 10, f 28, m 24 and v 16. The two face halves meet at row v when off and at row m
// when on; v and m add up to sh, so the on faces are the off faces upside down.
Geometry rockerGeometry(int w, int scale)
{
    Geometry k{};
    k.s = scale;
    k.sw = 10 * k.s + 15;
    k.sh = 10 * k.s + 30;
    k.x0 = (w - k.sw) / 2;
    k.x1 = k.x0 + k.sw;
    k.g = k.sw / 10;
    k.p1 = k.x0 + k.g;
    k.p2 = k.x0 + 2 * k.g;
    k.q1 = k.x1 - k.g;
    k.q2 = k.x1 - 2 * k.g;
    k.e = k.sh / 4;
    k.f = k.sh - k.e - 2 * k.s;
    k.m = k.e + k.f / 2;
    k.v = k.sh - k.f / 2 - k.e;
    return k;
}

} // namespace

ZcLightOnOff::ZcLightOnOff(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void ZcLightOnOff::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // The state flips before onClick runs, so the handler reads the new value.
    on = !on;
    update();
    if (onClick)
        onClick();
}

QRect ZcLightOnOff::lampRect() const
{
    const Geometry k = rockerGeometry(width(), scale);
    // Both lamps have the same size. For width 100 and scale 1 the lit one covers x 44 to 56 and y
    // 32 to 35, the unlit one x 42 to 54 and y 24 to 27.
    if (on)
        return QRect(QPoint(k.x0 + 4 * k.g - 1, k.sh - 6 * k.s - 2),
                     QPoint(k.x1 - 3 * k.g, k.sh - 4 * k.s - 1));
    return QRect(QPoint(k.x0 + 3 * k.g - 1, k.sh - 4 * k.s - 2 - k.e), QPoint(k.x1 - 4 * k.g, k.f - 1));
}

void ZcLightOnOff::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const Geometry k = rockerGeometry(width(), scale);
    const int s = k.s, sh = k.sh, x0 = k.x0, x1 = k.x1, p1 = k.p1, p2 = k.p2, q1 = k.q1, q2 = k.q2, e = k.e;
    auto poly = [&](const QColor& fill, std::initializer_list<QPoint> points) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(fill);
        p.drawPolygon(QPolygon(QList<QPoint>(points)));
    };
    // A disabled switch is one flat face without a lamp, so its state does not show.
    if (!isEnabled()) {
        poly(faceColour, {{x0, 0}, {x0, sh}, {x1, sh}, {x1, 0}});
    } else {
        if (!on) {
            poly(shadowColour, {{x1, 0}, {x1, sh}, {q2, sh - e}, {q1, k.v}, {q1, 2 * s}, {x1, 0}});
            poly(shadowColour, {{x1, sh}, {p2, sh}, {x0, sh - e}, {q2, sh - e}, {x1, sh}});
            poly(highlightColour, {{p2, 0}, {x1, 0}, {q1, 2 * s}, {p1, 2 * s}, {p2, 0}});
            poly(faceColour, {{p1, 2 * s}, {q1, 2 * s}, {q1, k.v}, {p1, k.v}, {p1, 2 * s}});
            poly(faceColour, {{p1, k.v}, {q1, k.v}, {q2, sh - e}, {x0, sh - e}, {p1, k.v}});
        } else {
            poly(shadowColour, {{x1, 0}, {x1, sh}, {q1, sh - 2 * s}, {q1, k.m}, {q2, e}, {x1, 0}});
            poly(shadowColour, {{p1, sh - 2 * s}, {q1, sh - 2 * s}, {x1, sh}, {p2, sh}, {p1, sh - 2 * s}});
            poly(highlightColour, {{p2, 0}, {x1, 0}, {q2, e}, {x0, e}, {p2, 0}});
            poly(faceColour, {{x0, e}, {q2, e}, {q1, k.m}, {p1, k.m}, {x0, e}});
            poly(faceColour, {{p1, k.m}, {q1, k.m}, {q1, sh - 2 * s}, {p1, sh - 2 * s}, {p1, k.m}});
        }
        poly(Qt::black, {{p2 - 1, sh - 1}, {p2 - 1, sh}, {x1, sh}, {x1, sh - 1}, {p2 - 1, sh - 1}});
        // A one-pixel outline covers the right and bottom pixels too, so the path is one pixel
        // smaller than the span of corner pixels.
        const QRect lamp = lampRect();
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(on ? onColour : offColour);
        p.drawRoundedRect(QRectF(lamp.left(), lamp.top(), lamp.width() - 1, lamp.height() - 1), 1.5, 1.5);
    }
    if (!caption.isEmpty()) {
        QFont bold = font();
        bold.setWeight(QFont::Bold);
        p.setFont(bold);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRect(0, sh + 1, width(), height() - sh - 1), Qt::AlignCenter, caption);
    }
}

bool isLightOn(QObject* object)
{
    // qobject_cast gives null for null and for other classes, which reads as off.
    auto* l = qobject_cast<ZcLightOnOff*>(object);
    return l && l->on;
}

void setLightState(QObject* object, bool on)
{
    if (auto* l = qobject_cast<ZcLightOnOff*>(object)) {
        l->on = on;
        l->update();
    }
}

} // namespace dfm
