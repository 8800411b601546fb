/*
 * Paints a scroll bar and turns mouse and timer events into a position held between 0 and range -
 * effectiveWindow. Presses and timer ticks act through step(), while a drag goes straight from
 * mouseMoveEvent; both end in setPosition, which clamps, repaints and runs the callbacks.
 * handleSpan supplies the handle's geometry to the hit test and the classic picture, and the drag
 * arithmetic inverts it. One QTimer serves the first delay, the repeat and hot tracking, with
 * timerState telling them apart.
 */
#include "forms/rangebar.h"

#include "base/diagswitch.h"
#include "render/syscolours.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSizeGrip>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace dfm {

namespace {

const vorn::DiagSwitch kClassicScrollBars("VORN_CLASSIC_SCROLLBARS", vorn::EnvMeaning::Set);

// Indices for sysColour. sizeGripImage also puts kBtnFace in the low byte of a colour word with
// 0xFF on top, so the numbers must suit both uses.
enum SysIndex {
    kScrollBar = 0,
    kWindowFrame = 6,
    kBtnFace = 15,
    kBtnShadow = 16,
    kBtnText = 18,
    kBtnHighlight = 20,
    k3DDkShadow = 21,
    k3DLight = 22
};

QRgb sysRgb(int index)
{
    return colorRefToArgb(sysColour(index));
}

// The classic frames of the older program's scroll bars, drawn pixel by pixel.
class ClassicPainter {
public:
    explicit ClassicPainter(QImage& img) : img_(img) {}

    void fill(const QRect& r, QRgb c)
    {
        // Clipping happens here because the rows are then written through raw pointers.
        const QRect a = r.intersected(img_.rect());
        for (int y = a.top(); y <= a.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(img_.scanLine(y));
            for (int x = a.left(); x <= a.right(); ++x)
                row[x] = c;
        }
    }
    void plot(int x, int y, QRgb c)
    {
        if (img_.rect().contains(x, y))
            reinterpret_cast<QRgb*>(img_.scanLine(y))[x] = c;
    }
    // One ring: top and left in tl, bottom and right (over the corners) in br.
    void ring(const QRect& r, QRgb tl, QRgb br)
    {
        // The top and left strips stop one pixel short, which leaves the top-right and bottom-left
        // corners to br.
        fill(QRect(r.left(), r.top(), r.width() - 1, 1), tl);
        fill(QRect(r.left(), r.top(), 1, r.height() - 1), tl);
        fill(QRect(r.left(), r.bottom(), r.width(), 1), br);
        fill(QRect(r.right(), r.top(), 1, r.height()), br);
    }
    // A raised edge of two rings with the face inside.
    void raisedEdge(const QRect& r)
    {
        if (r.width() <= 0 || r.height() <= 0)
            return;
        fill(r, sysRgb(kBtnFace));
        ring(r, sysRgb(k3DLight), sysRgb(k3DDkShadow));
        if (r.width() > 2 && r.height() > 2)
            ring(r.adjusted(1, 1, -1, -1), sysRgb(kBtnHighlight), sysRgb(kBtnShadow));
    }
    // An arrow button: raised, or flat and pushed with the arrow one pixel down and right; an
    // inactive arrow is embossed.
    void arrowButton(const QRect& r, int direction, bool pushed, bool inactive)
    {
        if (r.width() <= 0 || r.height() <= 0)
            return;
        if (pushed) {
            fill(r, sysRgb(kBtnFace));
            ring(r, sysRgb(kBtnShadow), sysRgb(kBtnShadow));
        } else {
            raisedEdge(r);
        }
        const int shift = pushed ? 1 : 0;
        // The highlight copy goes first and the shadow copy covers it except along the lower right
        // rim. An inactive arrow ignores the pushed shift.
        if (inactive) {
            arrow(r.translated(1, 1), direction, sysRgb(kBtnHighlight));
            arrow(r, direction, sysRgb(kBtnShadow));
        } else {
            arrow(r.translated(shift, shift), direction, sysRgb(kBtnText));
        }
    }
    // A solid triangle pointing left (0), right (1), up (2) or down (3).
    void arrow(const QRect& r, int direction, QRgb c)
    {
        // Row i is 2 * i + 1 pixels wide, and `along` centres the rows on the button. A 16 by 16
        // button gives 4 rows of 1, 3, 5 and 7 pixels with `along` from -2 to 1; right and down
        // arrows flip its sign to put the tip on the other side.
        const int rows = std::max(1, std::min(r.width(), r.height()) / 4);
        const int cx = r.left() + (r.width() - 1) / 2, cy = r.top() + (r.height() - 1) / 2;
        for (int i = 0; i < rows; ++i) {
            const int along = i - rows / 2;
            for (int k = -i; k <= i; ++k) {
                switch (direction) {
                case 0: plot(cx + along, cy + k, c); break;
                case 1: plot(cx - along, cy + k, c); break;
                case 2: plot(cx + k, cy + along, c); break;
                default: plot(cx + k, cy - along, c); break;
                }
            }
        }
    }
    // The track dither: button highlight where x and y differ in parity, `other` elsewhere.
    void dither(const QRect& r, QRgb other)
    {
        // If both colours agree apart from alpha the pattern could not show, so a plain fill does.
        const QRgb hi = sysRgb(kBtnHighlight);
        if ((hi & 0xFFFFFF) == (other & 0xFFFFFF)) {
            fill(r, hi);
            return;
        }
        const QRect a = r.intersected(img_.rect());
        for (int y = a.top(); y <= a.bottom(); ++y)
            for (int x = a.left(); x <= a.right(); ++x)
                plot(x, y, ((x ^ y) & 1) ? hi : other);
    }
    // Three groups of diagonal ridges in the bottom-right corner.
    void sizeGrip(const QRect& r)
    {
        fill(r, sysRgb(kBtnFace));
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                // d numbers the diagonals from the corner pixel: 1, 5 and 9 are highlight, 2, 3,
                // 6, 7, 10 and 11 shadow, and 4, 8 and 12 keep the face colour as gaps.
                const int d = (r.right() - x) + (r.bottom() - y);
                if (d == 0 || d > 12)
                    continue;
                const int m = d % 4;
                if (m == 1)
                    plot(x, y, sysRgb(kBtnHighlight));
                else if (m == 2 || m == 3)
                    plot(x, y, sysRgb(kBtnShadow));
            }
        }
    }

private:
    // Borrowed: the image must outlive the painter and have 32-bit pixels, because fill and plot
    // cast its rows to QRgb.
    QImage& img_;
};

} // namespace

int roundHalfEven(double v)
{
    // NaN and infinities become 0. The clamp comes before the cast because converting a double
    // outside int's range is undefined; nearbyint rounds halves to even in the default rounding
    // mode.
    if (!std::isfinite(v))
        return 0;
    const double r = std::nearbyint(std::clamp(v, -2147483648.0, 2147483647.0));
    return static_cast<int>(r);
}

int systemScrollBarHeight()
{
    if (QStyle* s = QApplication::style())
        return s->pixelMetric(QStyle::PM_ScrollBarExtent);
    return 16;
}

QColor vclColourToQColor(std::int32_t colour)
{
    return QColor::fromRgb(vclColourToArgb(colour));
}

ScrollBarTheme& scrollBarTheme()
{
    static ScrollBarTheme theme;
    return theme;
}

void loadScrollBarTheme()
{
    ScrollBarTheme& t = scrollBarTheme();
    t.checked = true;
    // The cast gives null without an application object and also for one that is no QApplication,
    // so the style is asked for only after that test.
    t.themed = !kClassicScrollBars.on() && qobject_cast<QApplication*>(QCoreApplication::instance()) &&
               QApplication::style() != nullptr;
}

QImage sizeGripImage(QSize size, const QWidget* styleSource)
{
    if (size.isEmpty())
        return {};
    QImage img(size, QImage::Format_RGB32);
    img.fill(0u);
    if (!scrollBarTheme().checked)
        loadScrollBarTheme();
    // initFrom and style() need a widget, so without a style source the classic grip is drawn even
    // when the theme is on.
    if (scrollBarTheme().themed && styleSource) {
        img.fill(vclColourToQColor(static_cast<std::int32_t>(0xFF000000u | kBtnFace)));
        QPainter p(&img);
        QStyleOptionSizeGrip opt;
        opt.initFrom(styleSource);
        opt.rect = img.rect();
        opt.corner = Qt::BottomRightCorner;
        styleSource->style()->drawControl(QStyle::CE_SizeGrip, &opt, &p, styleSource);
    } else {
        ClassicPainter(img).sizeGrip(img.rect());
    }
    return img;
}

Gr32RangeBar::Gr32RangeBar(int k, QWidget* parent)
    : QWidget(parent), kind(k == Vertical ? Vertical : Horizontal)
{
    // renderImage covers the whole widget, so Qt need not erase it first. Mouse tracking delivers
    // the moves without a button that hot tracking depends on.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    resize(100, 16);
    QObject::connect(&timer, &QTimer::timeout, this, [this] { step(); });
    centered = true;
}

void Gr32RangeBar::clampPosition()
{
    // Upper bound first, so that a window covering the range leaves the position at 0.
    const float upper = static_cast<float>(range - effectiveWindow);
    position = std::min(position, upper);
    position = std::max(position, 0.0f);
}

// Keeps the middle of the window at the same fraction of the range when a size changes. With old
// range 200, window 100 and position 20 the middle is 70 / 200 = 0.35; a new range of 400 gives
// 400 * 0.35 - 50 = 90. A window that covered the old range counts as 0.5. The new sizes must be
// stored before the call, and the caller clamps afterwards because the result can lie out of
// bounds.
void Gr32RangeBar::keepCentre(int oldWindow, int oldRange)
{
    if (!centered || effectiveWindow >= range)
        return;
    const double r = (oldWindow < oldRange && oldRange != 0) ? (oldWindow * 0.5 + position) / oldRange : 0.5;
    position = static_cast<float>(range * r - effectiveWindow * 0.5);
}

void Gr32RangeBar::setParams(int newRange, int newWindow)
{
    newRange = std::max(newRange, 0);
    newWindow = std::max(newWindow, 0);
    if (newRange == range && newWindow == effectiveWindow)
        return;
    const int oldWindow = effectiveWindow, oldRange = range;
    range = newRange;
    window = newWindow;
    // A window of 0 stands for the bar's own length. The position may change below without
    // onChange being called.
    effectiveWindow = window > 0 ? window : length();
    keepCentre(oldWindow, oldRange);
    clampPosition();
    update();
}

void Gr32RangeBar::setPosition(float p)
{
    // A position that is no number would stick in every comparison below.
    if (!std::isfinite(p) || p == position)
        return;
    // Comparing after the clamp means that pushing further against an end neither repaints nor
    // calls back. The new position is in place before the callbacks run.
    const float old = position;
    position = p;
    clampPosition();
    if (position == old)
        return;
    update();
    if (onChange)
        onChange();
    if (userChanging && onUserChange)
        onUserChange();
}

void Gr32RangeBar::setGeometry(const QRect& r)
{
    QWidget::setGeometry(r);
    // Qt may hold back the resize event of a hidden widget, so the window is adjusted here too;
    // when the event does come, lastSize makes the second call return at once.
    adjustWindow();
}

void Gr32RangeBar::resizeEvent(QResizeEvent*)
{
    adjustWindow();
}

void Gr32RangeBar::adjustWindow()
{
    if (size() == lastSize)
        return;
    lastSize = size();
    if (centered) {
        const int oldWindow = effectiveWindow;
        effectiveWindow = window > 0 ? window : length();
        keepCentre(oldWindow, range);
    }
    clampPosition();
}

int Gr32RangeBar::buttonLength() const
{
    if (!showArrows)
        return 0;
    // An automatic button is as long as the bar is thick, up to 32. If two would leave no room
    // between them each gets half the bar, and below 2 pixels they vanish: thickness 16 gives 16
    // on a bar of 100, 15 on one of 30 and 0 on one of 3.
    const int a = buttonSize != 0 ? buttonSize : std::min(thickness(), 32);
    const int b = 2 * a < length() ? a : length() / 2;
    return b < 2 ? 0 : b;
}

QPoint Gr32RangeBar::handleSpan() const
{
    const int bl = buttonLength();
    const int track = length() - 2 * bl;
    if (track <= 17)
        return {bl, 0};
    if (effectiveWindow >= range)
        return {bl, track};
    // The handle takes the share of the track that the window has of the range. On a track of 68,
    // range 200 and window 100 make it 34 long. Range 1000 would make it 7, so it is fixed at 17
    // and the position is spread over the other 51 pixels: position 900 lands 51 in, flush with
    // the end. range exceeds effectiveWindow here, so neither divisor is zero.
    const int h = roundHalfEven(static_cast<double>(effectiveWindow) * track / range);
    if (h <= 16)
        return {bl + roundHalfEven(position * static_cast<double>(track - 17) / (range - effectiveWindow)),
                17};
    return {bl + roundHalfEven(position * static_cast<double>(track) / range), h};
}

QRect Gr32RangeBar::handleRect() const
{
    const QPoint s = handleSpan();
    if (s.y() <= 0)
        return {};
    return kind == Vertical ? QRect(0, s.x(), width(), s.y()) : QRect(s.x(), 0, s.y(), height());
}

int Gr32RangeBar::zoneAt(QPoint p) const
{
    if (!rect().contains(p))
        return None;
    const int along = kind == Vertical ? p.y() : p.x();
    const int len = length(), bl = buttonLength();
    if (along < bl)
        return FirstButton;
    if (along >= len - bl)
        return SecondButton;
    QPoint s = handleSpan();
    // Without a handle the track is split at the middle of the bar, so each half still counts as a
    // track zone.
    if (s.y() <= 0)
        s = {len / 2, 0};
    if (along >= s.x() && along < s.x() + s.y())
        return Handle;
    if (along > 0 && along < s.x())
        return TrackBefore;
    if (along >= s.x() + s.y() && along < len - 1)
        return TrackAfter;
    return None;
}

void Gr32RangeBar::startHotTracking()
{
    timer.start(kHotTrackMs);
    timerState = 3;
}

void Gr32RangeBar::moveBy(float delta)
{
    setPosition(position + delta);
}

// Runs for timer ticks and directly from mousePressEvent. It first moves the timer on to its next
// state, then acts on the pressed zone. Buttons repeat wherever the pointer has gone, but the
// track pages only while the pointer is still beyond the handle on the pressed side, so the handle
// stops on reaching it.
void Gr32RangeBar::step()
{
    if (timerState == 1) {
        timer.setInterval(kRepeatMs);
        timerState = 2;
    } else if (timerState == 3) {
        if (!mouseInside_ || !rect().contains(mouse_)) {
            timer.stop();
            hotZone = None;
            update();
        }
    }
    userChanging = true;
    const int under = zoneAt(mouse_);
    const float before = position;
    switch (dragZone) {
    case FirstButton:
    case SecondButton:
        moveBy(dragZone == FirstButton ? -static_cast<float>(increment) : static_cast<float>(increment));
        // At an end of the range the button has nothing left to move, so the fast repeat gives way
        // to the slower hot tracking tick.
        if (position == before && timerState != 3)
            startHotTracking();
        break;
    case TrackBefore:
        if (under == FirstButton || under == TrackBefore)
            moveBy(-static_cast<float>(effectiveWindow));
        break;
    case TrackAfter:
        if (under == TrackAfter || under == SecondButton)
            moveBy(static_cast<float>(effectiveWindow));
        break;
    default: break;
    }
    userChanging = false;
}

void Gr32RangeBar::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    mouse_ = p;
    mouseInside_ = true;
    if (!handleable()) {
        dragZone = None;
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    dragZone = zoneAt(p);
    update();
    downX = p.x();
    downY = p.y();
    timer.setInterval(kFirstDelayMs);
    if (timer.isActive())
        timer.start();
    // This step must run before timerState becomes 1. Otherwise it would use up that state, and
    // the later ticks would never switch from 600 to 100 ms.
    step();
    timerState = 1;
    timer.start(kFirstDelayMs);
    // A drag needs no repeat. The position at the press is kept as the base for mouseMoveEvent.
    if (dragZone == Handle) {
        startHotTracking();
        dragStartPosition = position;
    }
}

void Gr32RangeBar::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    mouse_ = p;
    mouseInside_ = true;
    if (event->buttons() == Qt::NoButton) {
        if (isEnabled() && handleable()) {
            const int z = zoneAt(p);
            if (z != hotZone) {
                hotZone = z;
                if (z != None)
                    startHotTracking();
                update();
            }
        }
        return;
    }
    if (dragZone != Handle || !handleable())
        return;
    const int d = kind == Vertical ? p.y() - downY : p.x() - downX;
    const int usable = length() - 2 * buttonLength();
    // A track too short for a handle has nothing to drag; it also keeps the divisions sound.
    if (usable <= 17)
        return;
    double next;
    // Inverts handleSpan, with the same test for the fixed handle. Reckoning from the press
    // instead of the last move keeps rounding errors from adding up. On a track of 68, a drag of
    // 17 pixels is 50 units for range 200 and window 100, but 900 * 17 / 51 = 300 for range 1000.
    if (roundHalfEven(static_cast<double>(usable) * effectiveWindow / range) > 16)
        next = dragStartPosition + static_cast<double>(range) * d / usable;
    else
        next = dragStartPosition +
               roundHalfEven(static_cast<double>(range - effectiveWindow) * d / (usable - 17));
    userChanging = true;
    setPosition(static_cast<float>(next));
    userChanging = false;
}

void Gr32RangeBar::mouseReleaseEvent(QMouseEvent* event)
{
    // With this point stored, the next tick can end hot tracking if the button came up outside the
    // bar.
    mouse_ = event->position().toPoint();
    dragZone = None;
    update();
    startHotTracking();
}

void Gr32RangeBar::leaveEvent(QEvent*)
{
    mouseInside_ = false;
    timer.stop();
    hotZone = None;
    update();
}

void Gr32RangeBar::wheelEvent(QWheelEvent* event)
{
    // An ignored event travels on to the parent widget, which can then scroll.
    event->ignore();
}

void Gr32RangeBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

QImage Gr32RangeBar::renderImage()
{
    QImage img(size(), QImage::Format_RGB32);
    if (img.isNull())
        return img;
    img.fill(0u);
    if (!scrollBarTheme().checked)
        loadScrollBarTheme();
    const bool enabled = isEnabled() && handleable();
    const bool vertical = kind == Vertical;
    const int len = length(), bl = buttonLength();
    auto span = [&](int start, int n) {
        return vertical ? QRect(0, start, width(), n) : QRect(start, 0, n, height());
    };
    if (scrollBarTheme().themed) {
        QStyleOptionSlider opt;
        opt.initFrom(this);
        opt.orientation = vertical ? Qt::Vertical : Qt::Horizontal;
        if (!vertical)
            opt.state |= QStyle::State_Horizontal;
        if (!enabled)
            opt.state &= ~QStyle::State_Enabled;
        opt.minimum = 0;
        // Qt styles commonly size the handle as pageStep / (maximum - minimum + pageStep): range
        // 200 and window 100 become maximum 100 and page 100, half the track. Only the look comes
        // from the style; zoneAt keeps to this class's own geometry.
        opt.maximum = std::max(range - effectiveWindow, 0);
        opt.pageStep = std::max(effectiveWindow, 1);
        opt.singleStep = increment;
        opt.sliderPosition = opt.sliderValue = static_cast<int>(std::lround(position));
        opt.subControls = QStyle::SC_All;
        if (!showArrows)
            opt.subControls &= ~(QStyle::SC_ScrollBarAddLine | QStyle::SC_ScrollBarSubLine);
        // Indexed by Zone, so the order must follow that enum.
        static constexpr QStyle::SubControl kZones[] = {QStyle::SC_None,
                                                        QStyle::SC_ScrollBarSubLine,
                                                        QStyle::SC_ScrollBarSubPage,
                                                        QStyle::SC_ScrollBarSlider,
                                                        QStyle::SC_ScrollBarAddPage,
                                                        QStyle::SC_ScrollBarAddLine};
        const int active = dragZone != None ? dragZone : hotZone;
        opt.activeSubControls = kZones[std::clamp(active, 0, 5)];
        if (dragZone != None)
            opt.state |= QStyle::State_Sunken;
        else if (hotZone != None)
            opt.state |= QStyle::State_MouseOver;
        QPainter p(&img);
        style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &p, this);
        return img;
    }
    ClassicPainter cp(img);
    if (showArrows && bl > 0) {
        cp.arrowButton(span(0, bl), vertical ? 2 : 0, dragZone == FirstButton, !enabled);
        cp.arrowButton(span(len - bl, bl), vertical ? 3 : 1, dragZone == SecondButton, !enabled);
    }
    const QPoint h = handleSpan();
    int split1 = h.x(), split2 = h.x() + h.y();
    // With both splits at the middle the two track parts meet and leave no unpainted gap.
    if (!enabled || h.y() <= 0)
        split1 = split2 = len / 2;
    const QRgb other = vclColourToQColor(color).rgb();
    const QRect before = span(bl, split1 - bl), after = span(split2, len - bl - split2);
    if (dragZone == TrackBefore)
        cp.fill(before, sysRgb(kWindowFrame));
    else
        cp.dither(before, other);
    if (dragZone == TrackAfter)
        cp.fill(after, sysRgb(kWindowFrame));
    else
        cp.dither(after, other);
    if (enabled && h.y() > 0)
        cp.raisedEdge(span(h.x(), h.y()));
    return img;
}

void Gr32RangeBar::paintEvent(QPaintEvent*)
{
    const QImage img = renderImage();
    QPainter p(this);
    p.drawImage(0, 0, img);
}

} // namespace dfm
