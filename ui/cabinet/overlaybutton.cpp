/*
 * Paints translucent controls over a parent widget and keeps each button at a place given as
 * fractions of the parent's free room, so that it survives a resize. A parent resize reaches
 * relayout through the event filter, and relayout turns the remembered fractions, or the default
 * position, into a size and a clamped move. Both widgets run a 33 ms timer whose poll compares the
 * current state with what the last paintEvent recorded, so paintEvent must record the values it
 * drew. Places are read from and written to the touch settings under a key made of game path and
 * button name.
 */
#include "ui/cabinet/overlaybutton.h"

#include "ui/cabinet/touchsettings.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSettings>

#include <algorithm>

namespace touchui {

namespace {

// Mouse events pass through to whatever lies beneath, and Qt fills no background, so the parent
// shows through wherever paintEvent leaves pixels unpainted.
void overlayPaintAttributes(QWidget* w)
{
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->setAttribute(Qt::WA_NoSystemBackground);
    w->setAttribute(Qt::WA_TranslucentBackground);
}

QColor overlayAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

} // namespace

// The upper bound is raised to 0 when the widget is larger than its parent, because std::clamp
// needs its low bound not above its high one; such a widget ends up at 0. With a parent 800 wide
// and a widget 100 wide, x = 750 becomes 700. Without a parent the point comes back unchanged.
QPoint clampIntoParent(const QWidget* widget, QPoint point)
{
    const QWidget* parent = widget ? widget->parentWidget() : nullptr;
    if (!parent)
        return point;
    return {std::clamp(point.x(), 0, std::max(0, parent->width() - widget->width())),
            std::clamp(point.y(), 0, std::max(0, parent->height() - widget->height()))};
}

void moveClamped(QWidget* widget, QPoint point)
{
    if (widget)
        widget->move(clampIntoParent(widget, point));
}

OverlayButton::OverlayButton(QWidget* parent, const QString& name, const QString& caption, QColor colour,
                             DefaultPosition defaultPosition)
    : QWidget(parent), name_(name), caption_(caption), colour_(colour),
      defaultPosition_(std::move(defaultPosition))
{
    overlayPaintAttributes(this);
    // The parent's resize events reach eventFilter only through this installation; without it the
    // button would keep its old size and place.
    if (parent)
        parent->installEventFilter(this);
    connect(&repaintTimer_, &QTimer::timeout, this, [this] { poll(); });
    repaintTimer_.start(33);
    // At this point relative_ is still (-1, -1), so the default position applies until setGame
    // finds a stored place. The round flag is also still false, so a caller that sets it later
    // needs another relayout to get the round size.
    relayout();
    raise();
    show();
}

OverlayButton::~OverlayButton() = default;

void OverlayButton::setGame(const QString& gamePath)
{
    gamePath_ = gamePath;
    const QVariant v = touchSettings().value(overlayKey(gamePath, name_));
    // A negative x marks that no place is stored, which sends relayout to the default position.
    relative_ = v.isValid() ? v.toPointF() : QPointF(-1.0, -1.0);
    relayout();
}

void OverlayButton::setCaption(const QString& text)
{
    caption_ = text;
    update();
}

// The inverse of the placing in relayout: with a parent 1000 wide, a button 100 wide and x = 450,
// the fraction is 450 / 900 = 0.5. Without a game the place is kept in memory but not stored.
void OverlayButton::rememberPosition()
{
    const QWidget* parent = parentWidget();
    if (!parent)
        return;
    const int freeX = parent->width() - width(), freeY = parent->height() - height();
    // Free room below 2 pixels is taken as 1, so a button as large as its parent does not divide
    // by zero or by a negative number.
    relative_ = QPointF(x() / double(freeX < 2 ? 1 : freeX), y() / double(freeY < 2 ? 1 : freeY));
    if (!gamePath_.isEmpty())
        touchSettings().setValue(overlayKey(gamePath_, name_), relative_);
}

void OverlayButton::relayout()
{
    const QWidget* parent = parentWidget();
    if (!parent)
        return;
    // A button scales with the shorter side of the parent but not below a base of 96. A shorter
    // side of 1080 gives about 154.3, so a round button is 123 x 123 and a rectangular one 138 x
    // 92.
    const double s = std::max(96.0, std::min(parent->width(), parent->height()) / 7.0);
    const QSize size = round ? QSize(int(s * 0.8), int(s * 0.8)) : QSize(int(s - 16), int(s * 0.6));
    // The resize comes before moveClamped, which reads the widget's own width and height to find
    // the limits.
    resize(size);
    QPoint at;
    if (relative_.x() >= 0) {
        // Adding 0.5 before the cut to int rounds to the nearest pixel, so repeated layouts do not
        // drift towards the top left.
        at = QPoint(int(std::max(0, parent->width() - size.width()) * relative_.x() + 0.5),
                    int(std::max(0, parent->height() - size.height()) * relative_.y() + 0.5));
    } else if (defaultPosition_) {
        at = defaultPosition_(parent->size(), size);
    }
    moveClamped(this, at);
}

// Qt has already given the parent its new geometry when the resize event arrives, so relayout can
// read it here. The event is passed on, not swallowed.
bool OverlayButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

// The caption is not compared here, since setCaption asks for its own repaint.
void OverlayButton::poll()
{
    const double p = progress ? progress() : -1.0;
    if (p != paintedProgress_ || pressed != paintedPressed_ || dimmed != paintedDimmed_)
        update();
}

void OverlayButton::paintEvent(QPaintEvent*)
{
    ++paints_;
    const double p = progress ? progress() : -1.0;
    // Recorded before the round branch can return early; otherwise poll would see a difference on
    // every tick and repaint without end.
    paintedProgress_ = p;
    paintedPressed_ = pressed;
    paintedDimmed_ = dimmed;
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    if (round) {
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        const QColor base = pressed ? colour_.lighter(125) : colour_;
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(0, 0, 0, 170));
        g.drawEllipse(r);
        QRectF inner = r.adjusted(r.width() * 0.08, r.height() * 0.08, -r.width() * 0.08, -r.height() * 0.08);
        QRadialGradient grad(inner.center() - QPointF(inner.width() * 0.18, inner.height() * 0.22),
                             inner.width() * 0.75);
        grad.setColorAt(0, overlayAlpha(base.lighter(165), 235));
        grad.setColorAt(0.55, overlayAlpha(base, 230));
        grad.setColorAt(1, overlayAlpha(base.darker(200), 235));
        g.setBrush(grad);
        // A pressed round button moves its face down by 1.5 pixels while the dark rim stays in
        // place.
        g.drawEllipse(pressed ? inner.translated(0, 1.5) : inner);
        g.setBrush(Qt::NoBrush);
        g.setPen(QPen(QColor(255, 255, 255, 70), 1.2));
        g.drawEllipse(inner.adjusted(2, 2, -2, -2));
        return;
    }
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(r, 6, 6);
    const QColor c = dimmed ? QColor(88, 90, 96) : (pressed ? colour_.lighter(130) : colour_);
    QLinearGradient grad(r.topLeft(), r.bottomLeft());
    grad.setColorAt(0, overlayAlpha(c.lighter(150), 225));
    grad.setColorAt(0.5, overlayAlpha(c, 220));
    grad.setColorAt(1, overlayAlpha(c.darker(190), 225));
    g.fillPath(shape, grad);
    // Zero already counts as a running fill: the bar has no width yet, but the caption below
    // switches to its dark colour.
    if (p >= 0) {
        g.save();
        // The clip keeps the bar inside the rounded corners; restore lifts it again so that the
        // outlines drawn next are not cut.
        g.setClipPath(shape);
        g.fillRect(QRectF(r.left(), r.top(), r.width() * std::min(p, 1.0), r.height()),
                   QColor(242, 178, 60, 235));
        g.restore();
    }
    g.setPen(QPen(QColor(0, 0, 0, 200), 2.5));
    g.drawPath(shape);
    g.setPen(QPen(QColor(255, 255, 255, 80), 1.2));
    g.drawRoundedRect(r.adjusted(2, 2, -2, -2), 5, 5);
    g.setPen(QPen(QColor(255, 255, 255, 120), 1));
    g.drawLine(QPointF(r.left() + 6, r.top() + 2), QPointF(r.right() - 6, r.top() + 2));
    QFont f;
    f.setFamilies({QStringLiteral("Bahnschrift"), QStringLiteral("Avenir Next Condensed"),
                   QStringLiteral("Helvetica Neue")});
    f.setWeight(QFont::Bold);
    f.setLetterSpacing(QFont::PercentageSpacing, 104);
    const bool twoLines = caption_.contains(QLatin1Char('\n'));
    // Two-line captions get a smaller share of the height so that both lines fit. With r 90 high,
    // one line is 32 pixels and two lines are 24 each.
    f.setPixelSize(twoLines ? std::max(13, int(r.height() * 0.27)) : std::max(16, int(r.height() * 0.36)));
    g.setFont(f);
    const QString text = caption_.toUpper();
    g.setPen(QColor(0, 0, 0, 150));
    g.drawText(r.translated(0, 1.5), Qt::AlignCenter, text);
    g.setPen(p >= 0 ? QColor(20, 20, 24) : (dimmed ? QColor(160, 162, 168) : QColor(Qt::white)));
    g.drawText(r, Qt::AlignCenter, text);
}

// The bar starts hidden, but its timer keeps running, and that is how poll can bring it back when
// progress reaches 0 or more.
TileHoldBar::TileHoldBar(QWidget* parent, std::function<double()> progress)
    : QWidget(parent), progress_(std::move(progress))
{
    overlayPaintAttributes(this);
    connect(&repaintTimer_, &QTimer::timeout, this, [this] { poll(); });
    repaintTimer_.start(33);
    hide();
}

void TileHoldBar::poll()
{
    const double p = progress_ ? progress_() : -1.0;
    if (p < 0) {
        if (isVisible())
            hide();
        return;
    }
    if (!isVisible()) {
        show();
        // Siblings may have been stacked above the bar while it was hidden, so it is raised each
        // time it appears.
        raise();
    }
    if (p != painted_)
        update();
}

void TileHoldBar::paintEvent(QPaintEvent*)
{
    ++paints_;
    const double p = progress_ ? progress_() : -1.0;
    painted_ = p;
    // Progress is asked for again here and may have ended since the last poll; then nothing is
    // drawn and the next poll hides the bar.
    if (p < 0)
        return;
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(6, 6, -6, -6);
    QPainterPath clip;
    clip.addRoundedRect(r, 3, 3);
    g.setClipPath(clip);
    const double w = r.width() * std::min(p, 1.0);
    g.fillRect(QRectF(r.left(), r.top(), w, r.height()), QColor(242, 178, 60, 70));
    // The lowest 10 pixels repeat the fill almost opaque, over the faint tint that covers the full
    // height.
    g.fillRect(QRectF(r.left(), r.bottom() - 10, w, 10), QColor(242, 178, 60, 235));
}

} // namespace touchui
