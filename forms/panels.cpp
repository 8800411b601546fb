/*
 * Paints panels, bevels, shapes and status bars with plain QPainter calls. The paint handlers read
 * the public fields and the palette anew on each paint, so whoever changes a field of a visible
 * control must also call update(), as the setter functions at the end do. Those setters take a
 * plain QObject and ignore objects of another type. Kinds of bevel and figure arrive as the names
 * used in form texts.
 */
#include "forms/panels.h"

#include <QPainter>
#include <QVariant>

namespace dfm {

VclPanel::VclPanel(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

// Works from the outside in: r starts as the whole widget and shrinks by the border and by each
// bevel ring, and the caption is aligned in what remains. With a border, two bevels and bevelWidth
// 2, that is 1 + 2 + 2 = 5 pixels less on each side.
void VclPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    QRect r(0, 0, width(), height());
    // The background colour comes from a dynamic property; without a valid one nothing is filled
    // here and the widget's normal background shows.
    QVariant fill = property("vclFill");
    if (fill.isValid()) {
        QColor c = fill.value<QColor>();
        if (c.isValid())
            p.fillRect(rect(), c);
    }
    if (bordered) {
        p.setPen(pal.color(QPalette::WindowText));
        // An outline from a one-pixel pen covers one pixel more than the rectangle's size, so the
        // - 1 keeps the right and bottom edges inside the widget.
        p.drawRect(QRect(0, 0, width() - 1, height() - 1));
        r.adjust(1, 1, -1, -1);
    }
    for (int kind : {bevelOuter, bevelInner}) {
        if (kind == 0)
            continue;
        const QColor light = pal.color(QPalette::Light), dark = pal.color(QPalette::Dark);
        // Light from the top left makes kind 1 look raised; any other non-zero kind is drawn as
        // lowered.
        const QColor topLeft = kind == 1 ? light : dark, bottomRight = kind == 1 ? dark : light;
        for (int i = 0; i < bevelWidth; ++i) {
            p.setPen(topLeft);
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            // Drawn second, so the shared bottom-left and top-right corner pixels take this
            // colour.
            p.setPen(bottomRight);
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
            r.adjust(1, 1, -1, -1);
        }
    }
    if (!caption.isEmpty()) {
        p.setPen(pal.color(QPalette::WindowText));
        p.drawText(r, int(alignment), caption);
    }
}

VclBevel::VclBevel(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

// Draws with two palette colours, dark first for a lowered look and swapped for a raised one. A
// shape name not listed here paints nothing.
void VclBevel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor first = palette().color(QPalette::Dark), second = palette().color(QPalette::Light);
    if (raised)
        std::swap(first, second);
    const int w = width(), h = height();
    const QRect r(QPoint(0, 0), QPoint(w - 2, h - 2));
    auto line = [&](const QColor& c, int x1, int y1, int x2, int y2) {
        p.setPen(c);
        p.drawLine(x1, y1, x2, y2);
    };
    if (shape == QLatin1String("bsBox")) {
        line(first, r.left(), r.top(), r.right(), r.top());
        line(first, r.left(), r.top(), r.left(), r.bottom());
        line(second, r.left(), r.bottom(), r.right(), r.bottom());
        line(second, r.right(), r.top(), r.right(), r.bottom());
    } else if (shape == QLatin1String("bsFrame")) {
        p.setBrush(Qt::NoBrush);
        p.setPen(first);
        // Two outlines shifted by one pixel form a groove or ridge: at width 50 the first covers
        // columns 0 to 48 and the second 1 to 49.
        p.drawRect(QRect(QPoint(0, 0), QPoint(w - 2, h - 2)).adjusted(0, 0, -1, -1));
        p.setPen(second);
        p.drawRect(QRect(QPoint(1, 1), QPoint(w - 1, h - 1)).adjusted(0, 0, -1, -1));
    } else if (shape == QLatin1String("bsTopLine")) {
        // For the single edges, two neighbouring one-pixel lines in the two colours give the same
        // groove effect along one side.
        line(first, 0, 0, w, 0);
        line(second, 0, 1, w, 1);
    } else if (shape == QLatin1String("bsBottomLine")) {
        line(first, 0, h - 2, w, h - 2);
        line(second, 0, h - 1, w, h - 1);
    } else if (shape == QLatin1String("bsLeftLine")) {
        line(first, 0, 0, 0, h);
        line(second, 1, 0, 1, h);
    } else if (shape == QLatin1String("bsRightLine")) {
        line(first, w - 2, 0, w - 2, h);
        line(second, w - 1, 0, w - 1, h);
    }
}

VclShape::VclShape(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

// Insets the figure by half the pen, because the pen is centred on the outline and would otherwise
// be cut off at the widget's edge. At width 65 and pen 3, x is 1 and the returned width 62; the
// outline runs from column 1 to 63 and the pen covers 0 to 64.
QRect VclShape::figureRect() const
{
    int x = penWidth / 2, y = penWidth / 2;
    const int e = penWidth > 0 ? 1 : 0;
    int sw = width() - penWidth + e, sh = height() - penWidth + e;
    if (shape == QLatin1String("stSquare") || shape == QLatin1String("stRoundSquare") ||
        shape == QLatin1String("stCircle")) {
        // Equal-sided figures use the shorter side and are centred: 100 by 60 with pen 1 gives a
        // rectangle at x 20, y 0, 59 by 59.
        const int s = std::min(sw, sh);
        x += (sw - s) / 2;
        y += (sh - s) / 2;
        sw = sh = s;
    }
    return QRect(x, y, sw - 1, sh - 1);
}

// A quarter of the shorter side, where the + 1 undoes the - 1 of figureRect: 100 by 60 with pen 1
// gives 60 * 0.25 = 15.
qreal VclShape::cornerRadius() const
{
    const QRect f = figureRect();
    return std::min(f.width() + 1, f.height() + 1) * 0.25;
}

void VclShape::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Width 0 needs NoPen, since a QPen of width 0 still draws a one-pixel line.
    if (penWidth > 0)
        p.setPen(QPen(penColour, penWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    else
        p.setPen(Qt::NoPen);
    p.setBrush(brushClear ? QBrush(Qt::NoBrush) : QBrush(brushColour));
    const QRect f = figureRect();
    // Names that match neither test, including unknown ones, are drawn as a plain rectangle.
    if (shape == QLatin1String("stEllipse") || shape == QLatin1String("stCircle"))
        p.drawEllipse(f);
    else if (shape == QLatin1String("stRoundRect") || shape == QLatin1String("stRoundSquare"))
        p.drawRoundedRect(f, cornerRadius(), cornerRadius());
    else
        p.drawRect(f);
}

VclStatusBar::VclStatusBar(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

void VclStatusBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const int w = width(), h = height();
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(0, 0, w, 0);
    p.setPen(pal.color(QPalette::WindowText));
    const int flags = Qt::AlignLeft | Qt::AlignVCenter;
    // The simple text also serves as the fallback when there are no panels.
    if (simplePanel || panelTexts.isEmpty()) {
        p.drawText(QRect(QPoint(4, 2), QPoint(w - 5, h - 1)), flags, simpleText);
        return;
    }
    int x = 0;
    for (qsizetype i = 0; i < panelTexts.size(); ++i) {
        // The last panel takes whatever width is left, and a panel without a width entry gets 50.
        // For widths 100 and 60, three panels and a bar 400 wide, they start at 0, 100 and 160,
        // and the last is 240 wide.
        const int pw = i == panelTexts.size() - 1 ? w - x : (i < panelWidths.size() ? panelWidths[i] : 50);
        p.drawText(QRect(x + 4, 2, pw - 8, h - 2), flags, panelTexts[i]);
        x += pw;
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(x - 1, 3, x - 1, h - 2);
        // Back to the text colour, or the next panel's text would be drawn in the separator's
        // colour.
        p.setPen(pal.color(QPalette::WindowText));
    }
}

// "bvSpace" counts as no bevel. Empty or unknown text gives the fallback, so a caller can pass the
// control's default.
int bevelKind(const QString& text, int fallback)
{
    if (text == QLatin1String("bvNone") || text == QLatin1String("bvSpace"))
        return 0;
    if (text == QLatin1String("bvRaised"))
        return 1;
    if (text == QLatin1String("bvLowered"))
        return 2;
    return fallback;
}

// The new colour stays unseen while brushClear is set, since the figure is then not filled.
void setShapeColour(QObject* object, const QColor& colour)
{
    if (auto* s = qobject_cast<VclShape*>(object)) {
        s->brushColour = colour;
        s->update();
    }
}

// An index outside the existing panels is ignored; the list never grows here. In simple mode the
// text is stored but not shown.
void setStatusPanelText(QObject* object, int panel, const QString& text)
{
    auto* s = qobject_cast<VclStatusBar*>(object);
    if (!s || panel < 0 || panel >= s->panelTexts.size())
        return;
    s->panelTexts[panel] = text;
    s->update();
}

} // namespace dfm
