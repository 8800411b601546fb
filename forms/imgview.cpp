/*
 * Shows an image-sized content widget inside a scrollable viewport with two range bars, a zoom,
 * several fitting modes and a resize grip in the corner. The setters store a value and then pass
 * it on: displayedSize turns image size, zoom and mode into a size, updateRanges gives that to the
 * bars, and updateOffsets turns the bar positions into the offsets from which imageRect places the
 * content. Ranges therefore have to be refreshed before offsets. The view paints just the
 * background and the corner; the picture comes from the content widget. The last functions put
 * such a view in place of a form's image label.
 */
#include "forms/imgview.h"

#include "forms/form.h"
#include "render/syscolours.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace dfm {

namespace {

std::int32_t vclOf(const QColor& c)
{
    // Red goes in the lowest byte and alpha is dropped, so red 255, green 128, blue 0 gives
    // 0x0080FF.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(c.blue()) << 16 |
                                     static_cast<std::uint32_t>(c.green()) << 8 |
                                     static_cast<std::uint32_t>(c.red()));
}

} // namespace

Gr32ImgView::Viewport::Viewport(Gr32ImgView* v) : QWidget(v), view(v)
{
    // Qt no longer clears the area before painting, so paintBackground has to fill every pixel of
    // the rectangle it gets.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Gr32ImgView::Viewport::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    view->paintBackground(p, event->rect());
}

Gr32ImgView::Gr32ImgView(QWidget* parent) : QWidget(parent)
{
    resize(192, 192);
    // Without tracking, moves would arrive only while a button is held, and the grip cursor could
    // not follow a hovering mouse.
    setMouseTracking(true);
    viewport = new Viewport(this);
    hBar = new Gr32RangeBar(Gr32RangeBar::Horizontal, this);
    vBar = new Gr32RangeBar(Gr32RangeBar::Vertical, this);
    hBar->onUserChange = [this] { barMoved(hBar); };
    vBar->onUserChange = [this] { barMoved(vBar); };
    scaleMode = Scale;
    layoutViewport();
    hBar->centered = vBar->centered = centered;
    updateRanges();
    updateOffsets();
    scrollToCenter(imageSize.isValid() ? imageSize.width() / 2 : 0,
                   imageSize.isValid() ? imageSize.height() / 2 : 0);
    // Until this is set layoutBars returns at once, so the calls above, scrollToCenter included,
    // leave the bars unplaced; the single call below then lays them out with ranges and offsets
    // known.
    layoutReady = true;
    layoutBars();
}

void Gr32ImgView::barMoved(Gr32RangeBar* bar)
{
    // Code that moves both bars sets suppressScroll and updates the offsets itself afterwards, so
    // onScroll is not raised for those moves.
    if (suppressScroll)
        return;
    bar->update();
    updateOffsets();
    if (onScroll)
        onScroll();
    update();
}

int Gr32ImgView::barThickness() const
{
    if (!barsVisible())
        return 0;
    return scrollBarSize > 0 ? scrollBarSize : systemScrollBarHeight();
}

bool Gr32ImgView::barsVisible() const
{
    if (scrollBarVisibility == 1)
        return false;
    // Both bars show as soon as either direction overflows; they are never shown singly. The test
    // reads the bars' current widths and heights, so its answer can change once they are resized.
    if (scrollBarVisibility == 2)
        return hBar->effectiveWindow + vBar->width() < hBar->range ||
               vBar->effectiveWindow + hBar->height() < vBar->range;
    return true;
}

QRect Gr32ImgView::viewRect() const
{
    const int t = barThickness();
    return {0, 0, std::max(width() - t, 0), std::max(height() - t, 0)};
}

QRect Gr32ImgView::cornerRect() const
{
    const int t = barThickness();
    return {width() - t, height() - t, t, t};
}

// Size in view pixels at which the image is shown, before any offset. It is 0 by 0 without an
// image or while the view has no area, which also keeps the divisions in fit away from zero.
QSize Gr32ImgView::displayedSize() const
{
    if (!imageSize.isValid() || imageSize.isEmpty() || width() <= 0 || height() <= 0)
        return {0, 0};
    const QSize V = viewRect().size();
    const int iw = imageSize.width(), ih = imageSize.height();
    const QSize scaled(roundHalfEven(static_cast<double>(iw) * scaleX),
                       roundHalfEven(static_cast<double>(ih) * scaleY));
    auto fit = [&] {
        const float fx = static_cast<float>(V.width()) / static_cast<float>(iw);
        const float fy = static_cast<float>(V.height()) / static_cast<float>(ih);
        // The smaller factor wins so that the whole image fits. A 300x100 image in a 200x200 view
        // has factors 0.67 and 2, and becomes 200x67.
        if (fx < fy)
            return QSize(V.width(), roundHalfEven(static_cast<double>(fx) * ih));
        return QSize(roundHalfEven(static_cast<double>(fy) * iw), V.height());
    };
    QSize d;
    switch (scaleMode) {
    case Normal: d = imageSize; break;
    case Stretch: d = V; break;
    case Resize: d = fit(); break;
    case Optimal: d = (iw > V.width() || ih > V.height()) ? fit() : imageSize; break;
    case OptimalScaled:
        d = (scaled.width() > V.width() || scaled.height() > V.height()) ? fit() : scaled;
        break;
    case Fixed: d = fixedSize.isValid() ? fixedSize : QSize(0, 0); break;
    default: d = scaled; break;
    }
    return {std::max(d.width(), 0), std::max(d.height(), 0)};
}

QRect Gr32ImgView::imageRect() const
{
    if (!imageSize.isValid() || imageSize.isEmpty())
        return {};
    const QSize d = displayedSize();
    return {roundHalfEven(offsetX), roundHalfEven(offsetY), d.width(), d.height()};
}

QPoint Gr32ImgView::controlToBitmap(QPoint p) const
{
    const QRect r = imageRect();
    if (!imageSize.isValid() || imageSize.isEmpty() || r.isEmpty())
        return p;
    // The ratio comes from the rectangle actually shown, so it holds in every scale mode. With a
    // 100 pixel wide image shown 200 wide at x 10, point 61 gives 51 / 2 = 25.5, cut to 25. The
    // result is not limited to the image, so points beyond it give coordinates outside.
    const float rx = static_cast<float>(r.width()) / static_cast<float>(imageSize.width());
    const float ry = static_cast<float>(r.height()) / static_cast<float>(imageSize.height());
    return {static_cast<int>(std::trunc((p.x() - r.x()) / rx)),
            static_cast<int>(std::trunc((p.y() - r.y()) / ry))};
}

void Gr32ImgView::layoutBars()
{
    if (!layoutReady || width() <= 0 || height() <= 0)
        return;
    // Thickness and visibility are both read before the bars move, because barsVisible may depend
    // on their present size; reading one after setGeometry could make the two disagree.
    const int t = barThickness();
    const bool shown = barsVisible();
    hBar->setGeometry(QRect(0, height() - t, std::max(width() - t, 0), t));
    vBar->setGeometry(QRect(width() - t, 0, t, std::max(height() - t, 0)));
    hBar->setVisible(shown);
    vBar->setVisible(shown);
    hBar->update();
    vBar->update();
    layoutViewport();
}

void Gr32ImgView::layoutViewport()
{
    const QRect v = viewRect();
    if (viewport->geometry() != v)
        viewport->setGeometry(v);
    viewport->update();
    if (!content)
        return;
    const QRect r = imageRect();
    // With no image, or one scaled to nothing, the content is hidden and keeps its last geometry.
    if (r.isEmpty()) {
        content->hide();
        return;
    }
    if (content->geometry() != r)
        content->setGeometry(r);
    content->show();
}

void Gr32ImgView::updateRanges()
{
    // The margin counts on both sides and grows with the horizontal zoom. An overSize of 10 at
    // zoom 2 adds 40, so an image shown 400 wide gets a range of 440.
    const int m2 = roundHalfEven(static_cast<double>(overSize) * 2 * scaleX);
    const QSize d = displayedSize();
    hBar->setParams(m2 + d.width(), hBar->window);
    vBar->setParams(m2 + d.height(), vBar->window);
}

void Gr32ImgView::updateOffsets()
{
    // Fixed mode keeps the offsets as they are, so moving the bars does not shift the image there.
    if (scaleMode != Fixed) {
        const int m = roundHalfEven(static_cast<double>(overSize) * scaleX);
        const QSize d = displayedSize();
        const QRect v = viewRect();
        // Each axis decides for itself. With margin 20 and an image 400 wide, a 500 wide view has
        // room for 440 and the offset is 50; a 300 wide view scrolls instead, and bar position 100
        // gives 20 - 100 = -80.
        if (centered && 2 * m + d.width() < v.width())
            offsetX = static_cast<float>((v.width() - d.width()) * 0.5);
        else
            offsetX = static_cast<float>(m) - hBar->position;
        if (centered && 2 * m + d.height() < v.height())
            offsetY = static_cast<float>((v.height() - d.height()) * 0.5);
        else
            offsetY = static_cast<float>(m) - vBar->position;
    }
    layoutViewport();
}

void Gr32ImgView::applyCentering()
{
    hBar->centered = vBar->centered = centered;
    updateRanges();
    updateOffsets();
    if (centered && imageSize.isValid())
        scrollToCenter(imageSize.width() / 2, imageSize.height() / 2);
    else
        scrollToCenter(0, 0);
}

// Takes a point in image pixels and moves the bars so that it lands mid-view. At zoom 2 with
// margin 20 and a 300 wide view, x 100 asks for 200 - 150 + 20 = 70; the offset is then -50, and
// the point appears at -50 + 200 = 150.
void Gr32ImgView::scrollToCenter(int x, int y)
{
    suppressScroll = true;
    layoutBars();
    const QRect v = viewRect();
    const int m = roundHalfEven(static_cast<double>(overSize) * scaleX);
    // Both axes use the horizontal zoom, as the views always have.
    hBar->setPosition(static_cast<float>(scaleX * x - v.width() * 0.5 + m));
    vBar->setPosition(static_cast<float>(scaleX * y - v.height() * 0.5 + m));
    suppressScroll = false;
    updateOffsets();
}

void Gr32ImgView::setImageSize(QSize size)
{
    // Every empty size becomes the one invalid QSize, so a repeated clear counts as unchanged and
    // isValid is enough to ask whether there is an image.
    if (size.width() <= 0 || size.height() <= 0)
        size = QSize();
    if (size == imageSize)
        return;
    imageSize = size;
    layoutViewport();
    updateRanges();
    if (centered)
        scrollToCenter(imageSize.isValid() ? imageSize.width() / 2 : 0,
                       imageSize.isValid() ? imageSize.height() / 2 : 0);
    else
        updateOffsets();
}

void Gr32ImgView::setScale(float scale)
{
    // A zoom that is no number would poison every size below; keep the one in use.
    if (std::isnan(scale))
        return;
    // Zero and negative zooms end up at 0.001.
    scale = std::max(scale, 0.001f);
    if (scale == scaleX && scale == scaleY)
        return;
    scaleX = scaleY = scale;
    updateRanges();
    updateOffsets();
}

void Gr32ImgView::setScaleMode(int mode)
{
    if (mode != scaleMode) {
        scaleMode = mode;
        layoutViewport();
    }
    // Runs even when the mode is unchanged, so each call also resets the scroll position.
    applyCentering();
}

void Gr32ImgView::setCentered(bool on)
{
    centered = on;
    applyCentering();
}

void Gr32ImgView::setCheckerboard(bool on, int size, std::int32_t colour1, std::int32_t colour2)
{
    checkerboard = on;
    checkerSize = std::max(size, 1);
    checkerColor1 = colour1;
    checkerColor2 = colour2;
    viewport->update();
}

void Gr32ImgView::setBackgroundColor(std::int32_t colour)
{
    backgroundColor = colour;
    viewport->update();
}

// The widget becomes a child of the viewport, which then owns it. Qt hides a widget when its
// parent changes; layoutViewport shows it again if there is an image rectangle to fill.
void Gr32ImgView::setContentWidget(QWidget* widget)
{
    if (widget == content)
        return;
    content = widget;
    if (widget)
        widget->setParent(viewport);
    layoutViewport();
}

void Gr32ImgView::setScrollBarVisibility(int visibility)
{
    if (visibility == scrollBarVisibility)
        return;
    scrollBarVisibility = visibility;
    update();
}

void Gr32ImgView::setSizeGrip(int grip)
{
    if (grip == sizeGrip)
        return;
    sizeGrip = grip;
    update();
}

// Positive values raise the bar positions, which moves the image left and up. On an axis where the
// image is centred with room to spare, the offset ignores the bar.
void Gr32ImgView::scrollBy(int dx, int dy)
{
    suppressScroll = true;
    hBar->setPosition(hBar->position + static_cast<float>(dx));
    vBar->setPosition(vBar->position + static_cast<float>(dy));
    suppressScroll = false;
    updateOffsets();
    update();
}

void Gr32ImgView::setRangeBars(float h, float v)
{
    suppressScroll = true;
    hBar->setPosition(h);
    vBar->setPosition(v);
    suppressScroll = false;
    updateOffsets();
    update();
}

void Gr32ImgView::paintBackground(QPainter& p, const QRect& area) const
{
    if (!checkerboard) {
        p.fillRect(area, vclColourToQColor(backgroundColor));
        return;
    }
    const int s = std::max(checkerSize, 1);
    const QColor c1 = vclColourToQColor(checkerColor1), c2 = vclColourToQColor(checkerColor2);
    // Starts at the cell border at or before the area, also for negative coordinates: with cells
    // of 8, left 20 starts at 16 and left -3 at -8. Cells are counted from the viewport's origin,
    // so partial repaints join up and the pattern stays put while scrolling.
    const int x0 = area.left() - ((area.left() % s) + s) % s, y0 = area.top() - ((area.top() % s) + s) % s;
    for (int y = y0; y <= area.bottom(); y += s) {
        for (int x = x0; x <= area.right(); x += s) {
            // Rounds the cell index down rather than toward zero, so x -8 is cell -1 and colours
            // keep alternating across the origin. Cell 2, 1 has an odd xor and takes the second
            // colour.
            const int cx = x >= 0 ? x / s : -((-x + s - 1) / s), cy = y >= 0 ? y / s : -((-y + s - 1) / s);
            p.fillRect(QRect(x, y, s, s).intersected(area), ((cx ^ cy) & 1) ? c2 : c1);
        }
    }
}

void Gr32ImgView::resizeEvent(QResizeEvent*)
{
    layoutBars();
    update();
    updateRanges();
    updateOffsets();
    update();
}

void Gr32ImgView::paintEvent(QPaintEvent*)
{
    const QRect corner = cornerRect();
    // The corner is empty when the bars take no space; the viewport then covers the whole view.
    if (corner.isEmpty())
        return;
    QPainter p(this);
    if (gripShown())
        p.drawImage(corner.topLeft(), sizeGripImage(corner.size(), this));
    else if (barsVisible())
        p.fillRect(corner, vclColourToQColor(static_cast<std::int32_t>(0xFF00000Fu)));
}

void Gr32ImgView::mouseMoveEvent(QMouseEvent* event)
{
    const bool overGrip = gripShown() && cornerRect().contains(event->position().toPoint());
    // The view's own cursor, so that leaving the grip (or the view) gives the usual one back.
    if (overGrip && !gripCursor_) {
        setCursor(Qt::SizeFDiagCursor);
        gripCursor_ = true;
    } else if (!overGrip && gripCursor_) {
        unsetCursor();
        gripCursor_ = false;
    }
    if (!overGrip)
        QWidget::mouseMoveEvent(event);
}

void Gr32ImgView::mousePressEvent(QMouseEvent* event)
{
    const QPointF f = event->position();
    const QPoint p(static_cast<int>(std::lround(f.x())), static_cast<int>(std::lround(f.y())));
    if (!gripShown() || !cornerRect().contains(p)) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The window system takes over the drag from here, so no move handling is needed. The handle
    // is null until the top-level window has a native window.
    if (QWindow* w = window()->windowHandle())
        w->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
    event->accept();
}

void Gr32ImgView::changeEvent(QEvent* event)
{
    // A theme that has not been checked yet needs no reload. Clearing themed first keeps the old
    // style's answer out of the new load.
    if (event->type() == QEvent::StyleChange && scrollBarTheme().checked) {
        scrollBarTheme().themed = false;
        loadScrollBarTheme();
        update();
        hBar->update();
        vBar->update();
    }
    QWidget::changeEvent(event);
}

// The position in the table is the mode returned, so the order must match the mode constants;
// smOptimal gives 4. An unknown or missing name gives Normal.
int imgViewScaleMode(const QString& name)
{
    static const char* const kNames[] = {"smNormal", "smStretch", "smScale",
                                         "smResize", "smOptimal", "smOptimalScaled"};
    for (int i = 0; i < 6; ++i)
        if (name == QLatin1String(kNames[i]))
            return i;
    return Gr32ImgView::Normal;
}

// Swaps the label called name for a view in the same parent, carrying over its properties, look
// and event handlers. Returns null and leaves the label alone when the form lacks either a label
// or a node of that name. The label is deleted on success, so pointers to it must not be kept.
Gr32ImgView* replaceImageLabel(Form& form, const QString& name)
{
    auto* label = qobject_cast<QLabel*>(form.find(name));
    const Node* node = form.root ? form.root->findNode(name.toStdString()) : nullptr;
    if (!label || !node)
        return nullptr;
    auto* view = new Gr32ImgView(label->parentWidget());
    for (const QByteArray& prop : label->dynamicPropertyNames())
        view->setProperty(prop.constData(), label->property(prop.constData()));
    view->setFont(label->font());
    view->setGeometry(label->geometry());
    view->setToolTip(label->toolTip());
    view->setEnabled(label->isEnabled());
    // The label's own centring says what the form text asked for; its vclBitmapAlign has a
    // different default.
    view->setCentered((label->alignment() & Qt::AlignHCenter) != 0);
    view->setScaleMode(imgViewScaleMode(label->property("vclScaleMode").toString()));
    if (label->property("vclCheckerSize").isValid())
        view->setCheckerboard(true, label->property("vclCheckerSize").toInt(),
                              vclOf(label->property("vclCheckerOn").value<QColor>()),
                              vclOf(label->property("vclCheckerOff").value<QColor>()));
    // isHidden rather than isVisible: a label in a window not yet shown is not visible, though
    // nobody hid it.
    const bool visible = !label->isHidden();
    // The name is registered again for the view before the label goes, so lookups through the form
    // have a live object to find.
    form.registerObject(*node, view);
    form.wireEvents(*node, view);
    delete label;
    view->setVisible(visible);
    return view;
}

} // namespace dfm
