/*
 * Paints the controls and plates of the desktop window by hand: caption, icon, tab and metal
 * buttons, LED meters, titled panels, the masthead, and the loading and hint plates. A widget
 * keeps a little state, its setters and hover handlers change that state and call update(), and
 * paintEvent then draws everything again from it. Fonts, glyphs, wells, bevels and screws come
 * from shared helpers, so what is kept here is mainly geometry and colour. Several sizes are
 * measured from text with the same font that paintEvent uses, and the two must be changed
 * together. LedMeter draws the cells that ledCells makes from its value.
 */
#include "shell/widgetkit.h"

#include "shell/glyphs.h"
#include "shell/look.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QWindow>

#include <algorithm>

namespace vorn {

namespace {

// The square cap carries a line half the pen width past each end point, so a 1.3 px stroke reaches
// 0.65 px further than its coordinates say.
QPen linePen(const QColor& c, double w)
{
    return QPen(QBrush(c), w, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// Both gradient ends share the same x, so the colour changes with height only. Pass the rectangle
// that will be painted: the stops are tied to its top and bottom, and beyond them the end colours
// simply continue.
QLinearGradient vertical(const QRectF& a, const QColor& top, const QColor& bottom)
{
    QLinearGradient g(a.topLeft(), a.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// Takes n off each side, so a 38 x 32 rectangle inset by 1 becomes 36 x 30. Outlines are drawn on
// such a rectangle because half of a stroke falls outside its path and would be cut off at the
// widget's edge.
QRectF inset(const QRectF& r, double n)
{
    return r.adjusted(n, n, -n, -n);
}

constexpr int leftAligned = Qt::AlignLeft | Qt::AlignVCenter;

// The colour is taken by value, so shared colours such as accentAmber keep their own alpha.
QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

} // namespace

// No focus policy here or on the other buttons below, so a click does not take the keyboard away
// from the widget that has it.
CaptionButton::CaptionButton(int k, QWidget* parent) : QAbstractButton(parent), kind(k)
{
    setFixedSize(30, 26);
    setFocusPolicy(Qt::NoFocus);
}

void CaptionButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r = rect();
    const QPointF c = r.center();
    if (underMouse())
        p.fillRect(r, kind == Close ? QColor(196, 30, 26) : QColor(255, 255, 255, 28));
    p.setPen(linePen(textBright, 1.3));
    p.setBrush(Qt::NoBrush);
    // Any kind other than Minimise and Close falls through to the last two branches, which choose
    // between the restore and the maximise symbol by the window's state at the time of painting.
    if (kind == Minimise) {
        p.drawLine(QPointF(c.x() - 6, c.y() + 4), QPointF(c.x() + 6, c.y() + 4));
    } else if (kind == Close) {
        p.drawLine(QPointF(c.x() - 6, c.y() - 6), QPointF(c.x() + 6, c.y() + 6));
        p.drawLine(QPointF(c.x() - 6, c.y() + 6), QPointF(c.x() + 6, c.y() - 6));
    } else if (window()->isMaximized()) {
        // The restore symbol is a full 9 x 9 square in front and, behind it, only the part of a
        // second one that stays visible. The polyline therefore starts and ends on the front
        // square's edges and leaves the hidden corner out.
        p.drawRect(QRectF(c.x() - 6, c.y() - 3, 9, 9));
        p.drawPolyline(QPolygonF({QPointF(c.x() - 3, c.y() - 3), QPointF(c.x() - 3, c.y() - 6),
                                  QPointF(c.x() + 6, c.y() - 6), QPointF(c.x() + 6, c.y() + 3),
                                  QPointF(c.x() + 3, c.y() + 3)}));
    } else {
        p.drawRect(QRectF(c.x() - 6, c.y() - 6, 12, 12));
    }
}

IconButton::IconButton(int g, const QString& tooltip, QWidget* parent, bool checkable)
    : QAbstractButton(parent), glyph(g)
{
    setToolTip(tooltip);
    setCheckable(checkable);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(38, 32);
}

void IconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF a = inset(rect(), 1);
    // A button held down looks the same as a checked one. The hover colour applies only to the
    // raised state.
    const bool active = isChecked() || isDown();
    if (active) {
        // Dark above and lighter below makes the face look sunk; the raised face has it the other
        // way round.
        p.setBrush(vertical(a, QColor(22, 24, 27), QColor(34, 36, 40)));
        p.setPen(linePen(QColor(168, 131, 82), 1.2));
    } else {
        p.setBrush(vertical(a, QColor(52, 55, 60), QColor(26, 28, 32)));
        p.setPen(linePen(underMouse() ? QColor(106, 110, 117) : QColor(62, 65, 71), 1.2));
    }
    p.drawRoundedRect(a, 3, 3);
    // The glyph box is centred on the face: on the 38 x 32 button the centre is (19, 16), so the
    // box runs from (10, 7) to (28, 25).
    QRectF square(0, 0, 18, 18);
    square.moveCenter(a.center());
    drawGlyph(p, glyph, square, active ? textBright : textDim);
}

namespace {
// Shared by sizeHint and paintEvent, so the width asked for always matches the text drawn.
QFont linkFont()
{
    QFont f = shellFont(14, 400, true, 0);
    f.setUnderline(true);
    return f;
}
} // namespace

LinkButton::LinkButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize LinkButton::sizeHint() const
{
    // The text's own advance plus 6 px to spare. The height does not depend on the text.
    return {QFontMetrics(linkFont()).horizontalAdvance(text()) + 6, 24};
}

void LinkButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(linkFont());
    p.setPen(underMouse() ? QColor(255, 216, 128) : accentAmber);
    p.drawText(QRectF(rect()), leftAligned, text());
}

TabButton::TabButton(const QString& t, QWidget* parent) : QAbstractButton(parent)
{
    setText(t);
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // Only the height is fixed; the width is left to the layout.
    setFixedHeight(32);
}

void TabButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF a = inset(rect(), 1);
    if (isChecked()) {
        p.setBrush(vertical(a, QColor(232, 42, 38), QColor(164, 16, 16)));
        p.setPen(linePen(QColor(255, 114, 98), 1));
    } else {
        p.setBrush(vertical(a, QColor(44, 47, 52), QColor(24, 26, 29)));
        p.setPen(linePen(underMouse() ? QColor(106, 110, 117) : QColor(58, 61, 66), 1));
    }
    p.drawRoundedRect(a, 3, 3);
    // The checked tab uses the heavier weight, which makes the same text wider. Leave room for it
    // when giving a tab its width.
    p.setFont(shellFont(15, isChecked() ? 600 : 400, true, 0));
    p.setPen(isChecked() ? QColor(Qt::white) : textBright);
    p.drawText(a, Qt::AlignCenter, text());
}

MetalButton::MetalButton(int g, const QString& caption, QWidget* parent, int s, const QString& key)
    : QAbstractButton(parent), glyph(g), style(s), keyText(key)
{
    setText(caption);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Compact buttons stack glyph, caption and key. The full-size ones put the glyph to the left and
// are 6 px taller when a key line has to fit under the caption.
QSize MetalButton::sizeHint() const
{
    if (compact)
        return {104, 70};
    return {136, keyText.isEmpty() ? 44 : 50};
}

void MetalButton::setCompact(bool on)
{
    if (compact == on)
        return;
    compact = on;
    // The size hint depends on the flag, so the layout has to be told. update() alone would
    // repaint in the new style at the old size.
    updateGeometry();
    update();
}

void MetalButton::enterEvent(QEnterEvent*)
{
    hover = true;
    update();
}

void MetalButton::leaveEvent(QEvent*)
{
    hover = false;
    update();
}

void MetalButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The widest glow stroke below is 6 px, and half of it lies outside the path, so 3 px of
    // margin is just enough to keep it within the widget.
    const QRectF a = inset(rect(), 3);
    const bool pressed = isDown() || (isCheckable() && isChecked());
    // The opacity holds for everything painted after it, so a disabled button fades as a whole,
    // glow and lamp included.
    if (!isEnabled())
        p.setOpacity(0.38);

    if (style == Red || style == Amber) {
        // Hover makes the glow stronger. The three strokes go from wide and faint to narrow and
        // strong, so they add up towards the edge: a red button under the mouse has base 110 and
        // gets alphas 27, 36 and 55, by integer division.
        const int base = style == Red ? (hover ? 110 : 70) : (hover ? 110 : 60);
        const QColor rgb = style == Red ? QColor(255, 40, 30) : accentAmber;
        p.setBrush(Qt::NoBrush);
        const std::pair<double, int> strokes[] = {{6, base / 4}, {4, base / 3}, {2, base / 2}};
        for (const auto& [w, alpha] : strokes) {
            p.setPen(linePen(withAlpha(rgb, alpha), w));
            p.drawRoundedRect(a, 4, 4);
        }
    }

    QColor top, bottom;
    // Red has its own pair of colours for pressed and raised; the other styles share the grey
    // ones. Hover brightens only the top colour of a raised grey button, since red shows it
    // through the glow alone.
    if (style == Red) {
        top = pressed ? QColor(184, 22, 20) : QColor(242, 58, 48);
        bottom = pressed ? QColor(122, 10, 10) : QColor(166, 14, 14);
    } else if (pressed) {
        top = QColor(24, 26, 29);
        bottom = QColor(36, 38, 42);
    } else {
        top = hover ? QColor(69, 72, 78) : QColor(59, 62, 68);
        bottom = QColor(26, 28, 32);
    }
    if (style == Red)
        p.setPen(linePen(QColor(255, 124, 108), 1.4));
    else if (style == Amber)
        p.setPen(linePen(accentAmber, 2));
    else
        p.setPen(QPen(QBrush(vertical(a, QColor(168, 131, 82), QColor(92, 68, 42))), 1.5, Qt::SolidLine,
                      Qt::SquareCap, Qt::BevelJoin));
    p.setBrush(vertical(a, top, bottom));
    p.drawRoundedRect(a, 4, 4);

    // Glyph and text move down 1 px while pressed, and the light line along the top edge is left
    // out, so the face seems to go in. Anything new drawn on the face should use the same offset,
    // except the lamp, which stays put.
    QPointF offset(0, 0);
    if (!pressed) {
        p.setPen(linePen(QColor(255, 255, 255, style == Red ? 70 : 34), 1));
        p.drawLine(QPointF(a.left() + 4, a.top() + 1.5), QPointF(a.right() - 4, a.top() + 1.5));
    } else {
        offset = QPointF(0, 1);
    }
    const QColor captionColour = style == Red ? QColor(Qt::white) : textBright;
    const QColor keyColour = style == Amber ? accentAmber : textDim;

    // Positions are counted from the top of the face and rely on the compact height of 70: glyph
    // at 8, caption at 38, key at 52. The branch returns early, so the lamp is drawn on full-size
    // buttons only.
    if (compact) {
        drawGlyph(p, glyph, QRectF(a.center().x() - 13, a.top() + 8, 26, 26).translated(offset),
                  captionColour);
        p.setFont(shellFont(13, 600, true, 2));
        p.setPen(captionColour);
        p.drawText(QRectF(a.left(), a.top() + 38, a.width(), 16).translated(offset), Qt::AlignCenter, text());
        if (!keyText.isEmpty()) {
            p.setFont(shellFont(11, 400, true, 4));
            p.setPen(keyColour);
            p.drawText(QRectF(a.left(), a.top() + 52, a.width(), 13).translated(offset), Qt::AlignCenter,
                       keyText);
        }
        return;
    }

    // The glyph leaves 8 px above and below, up to 26 px: a 44 px button has a 38 px face and a 22
    // px glyph, a 50 px one reaches the limit. The lower bound keeps a very flat button from
    // giving a negative size.
    const double g = std::max(0.0, std::min(26.0, a.height() - 16));
    const QRectF square(a.left() + 12, a.center().y() - g / 2, g, g);
    drawGlyph(p, glyph, square.translated(offset), style == Red ? QColor(255, 224, 216) : captionColour);
    const double glyphRight = square.right();
    // Text starts 10 px after the glyph and ends 4 px before the face's right edge, or 16 px with
    // a lamp. The lamp's left side is 15.5 px from that edge, so the two do not touch.
    const QRectF t(glyphRight + 10, a.top(), a.right() - glyphRight - 14 - (lamp ? 12 : 0), a.height());
    if (keyText.isEmpty()) {
        p.setFont(shellFont(style == Red ? 18 : 15, 600, true, 3));
        p.setPen(captionColour);
        p.drawText(t.translated(offset), leftAligned, text());
    } else {
        const QFont captionFont = shellFont(14.5, 600, true, 3);
        const QFont keyFont = shellFont(11.5, 400, true, 6);
        // With a key text the caption may hold several lines, split at newlines and drawn one by
        // one so that the key can follow directly below the last.
        const QStringList lines = text().split(QLatin1Char('\n'));
        const double h1 = QFontMetricsF(captionFont).height();
        const double h2 = QFontMetricsF(keyFont).height();
        // Caption lines, a 3 px gap and the key line are centred as one block. With line heights
        // of 20 and 16 a single caption line makes 39, so on a 44 px face it starts 2.5 px down.
        const double block = lines.size() * h1 + 3 + h2;
        double y = t.top() + (t.height() - block) / 2;
        p.setFont(captionFont);
        p.setPen(captionColour);
        for (const QString& line : lines) {
            p.drawText(QRectF(t.left(), y, t.width(), h1).translated(offset), leftAligned, line);
            y += h1;
        }
        p.setFont(keyFont);
        p.setPen(keyColour);
        p.drawText(QRectF(t.left(), y + 3, t.width(), h2).translated(offset), leftAligned, keyText);
    }
    // The lamp is painted whether lit or not; lit only picks the colours.
    if (lamp) {
        const QPointF c(a.right() - 11, a.center().y());
        QRadialGradient lampGlow(c, 6);
        lampGlow.setColorAt(0, lit ? QColor(255, 208, 96) : QColor(74, 64, 48));
        lampGlow.setColorAt(1, lit ? QColor(200, 122, 16) : QColor(30, 26, 20));
        p.setPen(linePen(QColor(0, 0, 0, 200), 1));
        p.setBrush(lampGlow);
        p.drawEllipse(c, 4.5, 4.5);
    }
}

// Returns exactly max(digits, 0) cells, right-aligned, which LedMeter relies on when it indexes
// them. A point or comma takes no cell but marks the one before it: "12.5" with 4 digits becomes a
// blank, 1, 2 with its point, and 5.
std::vector<LedCell> ledCells(const QString& value, int digits)
{
    std::vector<LedCell> cells;
    for (const QChar ch : value) {
        if (ch == QLatin1Char('.') || ch == QLatin1Char(',')) {
            // A point at the very start has no digit to sit on, so it gets a cell of its own.
            if (cells.empty())
                cells.push_back({});
            cells.back().point = true;
        } else if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) {
            cells.push_back({sevenSegmentTable[static_cast<size_t>(ch.unicode() - '0')], false});
        } else {
            // Letters match in either case. A character without a pattern, such as a space, still
            // takes up a cell with no segment lit, so the digits around it keep their places.
            const QChar up = ch.toUpper();
            const uint8_t pattern = up == QLatin1Char('-')   ? 64
                                    : up == QLatin1Char('A') ? 119
                                    : up == QLatin1Char('E') ? 121
                                    : up == QLatin1Char('L') ? 56
                                                             : 0;
            cells.push_back({pattern, false});
        }
    }
    const size_t n = static_cast<size_t>(std::max(digits, 0));
    // Too long a value loses its leading cells: "12345" on 4 digits shows 2345. Too short a one is
    // filled up with blanks on the left. The count is taken after points were merged, so "1.234"
    // still fits 4 digits.
    if (cells.size() > n)
        cells.erase(cells.begin(), cells.end() - static_cast<std::ptrdiff_t>(n));
    else
        cells.insert(cells.begin(), n - cells.size(), LedCell{});
    return cells;
}

LedMeter::LedMeter(const QString& l, int d, QWidget* parent) : QWidget(parent), label(l), digits(d)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LedMeter::sizeHint() const
{
    // Four digits ask for 92 px. paintEvent keeps 8 px free at each end and shares out the rest,
    // so each digit is then 19 px wide.
    return {std::max(digits, 0) * 17 + 24, label.isEmpty() ? 38 : 60};
}

void LedMeter::setValue(const QString& v)
{
    // A meter may be given the same value again and again; only a real change costs a repaint.
    if (v == value)
        return;
    value = v;
    update();
}

void LedMeter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A label takes 20 px at the top and the well starts 2 px below it, which is where the
    // difference between the two heights in sizeHint goes.
    const int d = label.isEmpty() ? 0 : 20;
    if (d) {
        p.setFont(shellFont(15, 600, true, 2));
        p.setPen(textBright);
        p.drawText(QRectF(4, 0, width() - 4, 20), leftAligned, label);
    }
    const QRectF b(0, d + 2, width(), height() - d - 2);
    if (b.width() <= 0 || b.height() <= 0)
        return;
    drawWell(p, b, 3);
    // Must come before the division by digits. The empty well stays visible.
    if (digits <= 0)
        return;
    const std::vector<LedCell> cells = ledCells(value, digits);
    const double w = (b.width() - 16) / digits;
    for (int i = 0; i < digits; ++i) {
        const LedCell& c = cells[static_cast<size_t>(i)];
        drawSevenSegmentDigit(p, QRectF(b.left() + 8 + i * w, b.top() + 6, w, b.height() - 12), c.segments,
                              c.point, true);
    }
}

// Creating the layout with this as its parent installs it on the panel, which then owns it.
// Contents added to it start below the title, since the top margin grows from 14 to 46 when there
// is one.
Panel::Panel(const QString& t, int g, QWidget* parent)
    : QWidget(parent), title(t), glyph(g), layout(new QVBoxLayout(this))
{
    layout->setContentsMargins(14, title.isEmpty() ? 14 : 46, 14, 14);
    layout->setSpacing(8);
}

void Panel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    drawMetalPanel(p, rect(), true);
    if (title.isEmpty())
        return;
    p.setRenderHint(QPainter::Antialiasing, true);
    drawGlyph(p, glyph, QRectF(22, 13, 22, 22), textBright);
    p.setFont(shellFont(22, 600, true, 4));
    // The dark copy goes first and 1 px lower, so the light title painted over it keeps a shadow
    // along its lower edges.
    p.setPen(QColor(0, 0, 0, 180));
    p.drawText(QRectF(52, 12, width() - 80, 28), leftAligned, title);
    p.setPen(QColor(220, 221, 222));
    p.drawText(QRectF(52, 11, width() - 80, 28), leftAligned, title);
}

Plate::Plate(bool maker, const QString& t, QWidget* parent) : QWidget(parent), makerPlate(maker), text(t) {}

void Plate::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r = rect();
    const QRectF a = inset(r, 1);
    p.fillRect(r, QColor(0, 0, 0, 150));
    drawSteelPlate(p, a);
    for (const QPointF& c : {QPointF(a.left() + 7, a.top() + 7), QPointF(a.right() - 7, a.top() + 7),
                             QPointF(a.left() + 7, a.bottom() - 7), QPointF(a.right() - 7, a.bottom() - 7)})
        drawScrew(p, c, 3.2);
    // A plain plate carries just its text in the middle. The maker's plate goes on to draw the
    // wordmark, the flag and the text below them.
    if (!makerPlate) {
        p.setFont(shellFont(18, 700, true, 6));
        drawEtchedText(p, a, Qt::AlignCenter, text, QColor(24, 25, 27));
        return;
    }
    QFont wide(shellFontFamily(false), -1, -1, false);
    wide.setPixelSize(34);
    wide.setWeight(QFont::Bold);
    wide.setLetterSpacing(QFont::PercentageSpacing, 98);
    wide.setHintingPreference(QFont::PreferVerticalHinting);
    // The word is built as a path at the origin, slanted, and only then moved into place by its
    // measured bounds, because the slant changes them. The negative shear moves higher points to
    // the right: 30 px above the baseline gives 6 px.
    QPainterPath word;
    word.addText(0, 0, wide, QStringLiteral("VORN"));
    word = QTransform().shear(-0.2, 0).map(word);
    const QRectF wb = word.boundingRect();
    word.translate(a.left() + 30 - wb.left(), a.top() + 36 - wb.bottom());
    p.setPen(Qt::NoPen);
    // Light copy first and 1 px lower, dark word on top, which makes the letters look cut into the
    // steel.
    p.setBrush(QColor(255, 255, 255, 140));
    p.drawPath(word.translated(0, 1));
    p.setBrush(QColor(22, 23, 25));
    p.drawPath(word);
    // Placed from the bounds of the word after its move, so the flag follows the word's real width
    // in whatever font is found.
    drawUnionFlag(p, QRectF(word.boundingRect().right() + 10, a.top() + 15, 24, 15));
    p.setFont(shellFont(10.5, 700, true, 6));
    drawEtchedText(p, QRectF(a.left(), a.top() + 42, a.width(), 18), Qt::AlignCenter, text,
                   QColor(24, 25, 27));
}

TaglinePlate::TaglinePlate(QWidget* parent)
    : QWidget(parent), title(QStringLiteral("FRUIT MACHINE EMULATION"))
{
    setMinimumWidth(0);
    setMaximumWidth(380);
    setFixedHeight(60);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Mouse events pass through to the widget underneath, so the plate does not block clicks meant
    // for what lies behind it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(title);
}

// Tries sizes from 19 down to 13.5 in half steps and returns the first in which the text fits.
// Letter spacing shrinks in proportion, from 18 at size 19 to about 12.8 at 13.5. If none fits the
// answer is size 13, and paintEvent then shortens the text with an ellipsis.
QFont TaglinePlate::titleFont(const QString& t, int width)
{
    for (double s = 19; s >= 13.5; s -= 0.5) {
        const QFont f = shellFont(s, 400, true, s * 18 / 19);
        if (QFontMetricsF(f).horizontalAdvance(t) <= width)
            return f;
    }
    return shellFont(13, 400, true, 13.0 * 18 / 19);
}

void TaglinePlate::paintEvent(QPaintEvent*)
{
    // Too narrow for readable text, so not even the frame is drawn.
    if (width() < 150)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF a = inset(rect(), 0.5);
    drawWell(p, a, 4);
    p.setPen(linePen(QColor(46, 49, 54), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(inset(a, 3), 3, 3);
    // The 28 px are the margins of both text lines, 16 on the left and 12 on the right. At the
    // full width of 380 the face is 379 and the room 351. Change these numbers together with the
    // adjusted() calls below.
    const int room = static_cast<int>(a.width()) - 28;
    const QFont tf = titleFont(title, room);
    p.setFont(tf);
    p.setPen(QColor(201, 203, 207));
    p.drawText(a.adjusted(16, 4, -12, 2 - a.height() / 2), leftAligned,
               QFontMetrics(tf).elidedText(title, Qt::ElideRight, room));
    const QFont sf = shellFont(14, 400, true, 10);
    p.setFont(sf);
    p.setPen(QColor(154, 158, 164));
    const QString sub =
        subtitle.isEmpty() ? QStringLiteral("LAYOUTS  \u00B7  ROMS  \u00B7  PLAY  \u00B7  MANAGE") : subtitle;
    p.drawText(a.adjusted(16, a.height() / 2 - 2, -12, -4), leftAligned,
               QFontMetrics(sf).elidedText(sub, Qt::ElideRight, room));
}

LogoArea::LogoArea(QWidget* parent) : QWidget(parent)
{
    setFixedSize(430, 72);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LogoArea::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF a = inset(rect(), 0.5);
    // Painted from back to front. The second fill is 2 px smaller on each side and leaves a dark
    // rim; the bevel comes after the texture so that the texture does not cover it.
    p.fillRect(a, QColor(12, 13, 15));
    p.fillRect(inset(a, 2), QColor(21, 22, 25));
    drawTextureOverlay(p, inset(a, 2), 0.5);
    drawBevel(p, a, Qt::black, QColor(68, 72, 79), 1.5);
    drawWordmark(p, QPointF(a.left() + 18, a.center().y() - 25), 50, QStringLiteral("DESKTOP"));
}

// One shared pair of functions, made at the first call and handed out by reference, so a caller
// can replace them for the whole program. Either may be emptied, so test it before calling, as
// Masthead does.
SystemWindowMoves& systemWindowMoves()
{
    static SystemWindowMoves moves{[](QWindow* w) { return w->startSystemMove(); },
                                   [](QWindow* w, Qt::Edges edges) { return w->startSystemResize(edges); }};
    return moves;
}

Masthead::Masthead(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(92);
}

void Masthead::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        // The window system takes over the drag from here, so no mouse movement is followed in
        // this class. windowHandle() is null until the native window exists. The press is accepted
        // in either case and does not go on to the parent.
        if (QWindow* w = window()->windowHandle(); w && systemWindowMoves().move)
            systemWindowMoves().move(w);
        e->accept();
        return;
    }
    QWidget::mousePressEvent(e);
}

void Masthead::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The callback is optional, and calling an empty one would throw.
    if (e->button() == Qt::LeftButton && doubleClicked)
        doubleClicked();
    QWidget::mouseDoubleClickEvent(e);
}

void Masthead::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF r = rect();
    p.fillRect(r, edgeBlack);
    // The face is 2 px shorter than the widget, which leaves the black fill showing as a line
    // along the bottom.
    const QRectF face = r.adjusted(0, 0, 0, -2);
    p.fillRect(face, QColor(28, 30, 34));
    drawTextureOverlay(p, face, 0.75);
    drawBevel(p, r.adjusted(1, 1, -1, -3), bevelLight, QColor(8, 9, 10), 1.2);
    drawScrew(p, QPointF(13, 13), 4.6);
    // 15 px from the widget's bottom is 13 px from the face's, the same distance as the upper
    // screw has from the top.
    drawScrew(p, QPointF(13, r.bottom() - 15), 4.6);
}

MeterBox::MeterBox(QWidget* parent) : QWidget(parent) {}

void MeterBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF a = QRectF(rect()).adjusted(0, 0, -1, -1);
    p.fillRect(a, QColor(11, 12, 14));
    drawBevel(p, a, Qt::black, QColor(64, 68, 74), 1.2);
    p.setPen(linePen(QColor(46, 49, 54), 1));
    // Separators are worked out from the children's places at paint time, so they follow a meter
    // that is hidden or resized. The children also include objects that are not widgets, such as a
    // layout, which the cast filters out.
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || !w->isVisible())
            continue;
        // QRect's right() is the last pixel inside: a meter at x 8, 92 wide, ends at 99 and gets
        // its line at 104.5. A child that ends less than 9 px before the box's right end gets
        // none.
        const int right = w->geometry().right();
        if (right + 8 < width())
            p.drawLine(QPointF(right + 5.5, 6), QPointF(right + 5.5, height() - 6));
    }
}

Field::Field(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(30);
    setMinimumWidth(120);
}

void Field::setText(const QString& t)
{
    if (t == text)
        return;
    text = t;
    update();
}

void Field::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF r = rect();
    drawWell(p, r.adjusted(0, 1, 0, -1), 3);
    const QFont f = shellFont(14.5, 400, true, 0);
    p.setFont(f);
    p.setPen(textBright);
    const QRectF area = r.adjusted(10, 0, -8, 0);
    // Shortening in the middle keeps both ends of the text readable, which for a path means its
    // start and the file name. The lower bound stops a very narrow field from passing on a
    // negative width.
    p.drawText(
        area, leftAligned,
        QFontMetrics(f).elidedText(text, Qt::ElideMiddle, static_cast<int>(std::max(0.0, area.width()))));
}

LoadingPlate::LoadingPlate(QWidget* parent) : QWidget(parent)
{
    // Qt no longer clears the background before painting, so paintEvent has to cover every pixel
    // itself. The gradient over the whole rect does that and must stay.
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

void LoadingPlate::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    QLinearGradient g(QPointF(0, 0), QPointF(0, h));
    g.setColorAt(0, QColor(22, 24, 32));
    g.setColorAt(1, QColor(8, 8, 12));
    p.fillRect(rect(), g);
    QFont f = p.font();
    f.setPointSize(26);
    f.setWeight(QFont::Bold);
    p.setFont(f);
    p.setPen(QColor(232, 232, 242));
    p.drawText(QRect(0, h / 2 - 90, w, 60), Qt::AlignCenter, text);
    f.setPointSize(12);
    f.setWeight(QFont::Normal);
    p.setFont(f);
    p.setPen(QColor(150, 160, 182));
    p.drawText(QRect(0, h / 2 - 18, w, 28), Qt::AlignCenter, QStringLiteral("Loading\u2026"));
    // The track is a third of the width, centred, and the blue part a fixed quarter of it: at 1200
    // px the track starts at 400 and is 400 long, with 100 in blue.
    const int x0 = (w - w / 3) / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 44, 56));
    p.drawRoundedRect(QRect(x0, h / 2 + 34, w / 3, 8), 4, 4);
    p.setBrush(QColor(78, 158, 240));
    p.drawRoundedRect(QRect(x0, h / 2 + 34, w / 12, 8), 4, 4);
}

// A window of its own, floating above the one it belongs to. It takes neither focus nor mouse, so
// keys and clicks go on to the program while it shows. Closing it also deletes it, so a plain
// pointer kept elsewhere is no longer valid after close().
HintPlate::HintPlate(QWidget* window, const QString& k, const QString& t)
    : QWidget(window,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      key(k), text(t)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("VORN Desktop - the way back"));
    // Measured with the same font that paintEvent uses for the key; the 24 px are 12 on each side
    // of it.
    if (!key.isEmpty())
        keyCapWidth = QFontMetrics(shellFont(14, 600, true, 4)).horizontalAdvance(key) + 24;
    const int textAdvance = QFontMetrics(shellFont(16, 400, true, 0)).horizontalAdvance(text);
    // With a key the width is 18 to the key cap, the cap, 12 of gap, the text and 22 after it,
    // which makes 52 besides cap and text. Without one it is 18 and 22 around the text. paintEvent
    // starts the text at matching places.
    resize(keyCapWidth > 0 ? keyCapWidth + textAdvance + 52 : textAdvance + 40, 46);
}

void HintPlate::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF a = inset(rect(), 1);
    p.setBrush(vertical(a, QColor(42, 45, 50, 240), QColor(18, 19, 22, 240)));
    p.setPen(linePen(QColor(168, 131, 82), 1.5));
    p.drawRoundedRect(a, 4, 4);
    double x = 18;
    if (keyCapWidth > 0) {
        // On the 46 px plate the cap is 28 high and has 9 px above and below.
        const QRectF cap(18, 9, keyCapWidth, a.height() - 16);
        p.setBrush(vertical(cap, QColor(80, 84, 91), QColor(38, 40, 45)));
        p.setPen(linePen(QColor(138, 141, 146), 1));
        p.drawRoundedRect(cap, 3, 3);
        p.setPen(Qt::white);
        p.setFont(shellFont(14, 600, true, 4));
        p.drawText(cap, Qt::AlignCenter, key);
        x = keyCapWidth + 30;
    }
    p.setPen(textBright);
    p.setFont(shellFont(16, 400, true, 0));
    p.drawText(QRectF(x, 0, a.width() - x, a.height()), leftAligned, text);
}

} // namespace vorn
