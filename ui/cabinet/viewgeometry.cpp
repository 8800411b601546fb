/*
 * Works out how layout pixels map to widget pixels, as scales and offsets computed afresh from the
 * ViewInputs. viewMapping() is the centre: it takes the first mode that applies, with the other
 * functions supplying the rectangles and origins, and windowToLayout() inverts its result, so a
 * hit test matches what was drawn with the same inputs. The last functions choose a window size
 * and step the zoom level.
 */
#include "ui/cabinet/viewgeometry.h"

#include <algorithm>
#include <cmath>

namespace cabinetview {

int zoomFactor(int level)
{
    return kZoomTable[static_cast<std::size_t>(std::clamp(level, 0, kMaxZoomLevel))];
}

bool portraitFitActive(const ViewInputs& v)
{
    // The aspect ratios are compared by cross-multiplying, which avoids a division. A 1000 by 800
    // layout in a 400 by 800 widget gives 800000 against 368000, so the fit is active.
    return v.portraitFit && v.layoutWidth > 0 && v.layoutHeight > 0 && v.widgetHeight > v.widgetWidth &&
           static_cast<double>(v.layoutWidth) * v.widgetHeight >
               static_cast<double>(v.layoutHeight) * 1.15 * v.widgetWidth;
}

QRectF layoutSourceRect(const ViewInputs& v)
{
    if (v.cropEnabled && !v.cropRect.isEmpty())
        return v.cropRect;
    return QRectF(0, 0, v.layoutWidth, v.layoutHeight);
}

QRectF layoutViewRect(const ViewInputs& v)
{
    if (v.viewMode == 2)
        return v.viewRect;
    if (v.viewMode == 1)
        return QRectF(0, 0, v.widgetWidth, v.widgetHeight);
    const QRectF src = layoutSourceRect(v);
    if (src.width() <= 0 || src.height() <= 0)
        return QRectF(0, 0, v.widgetWidth, v.widgetHeight);
    const double s = std::min(v.widgetWidth / src.width(), v.widgetHeight / src.height());
    return QRectF((v.widgetWidth - src.width() * s) * 0.5, (v.widgetHeight - src.height() * s) * 0.5,
                  src.width() * s, src.height() * s);
}

QPointF zoomOrigin(const ViewInputs& v)
{
    const double z = zoomFactor(v.zoomLevel);
    const double w = v.widgetWidth - v.zoomBar, h = v.widgetHeight - v.zoomBar;
    // A layout smaller than the room left by the zoom bar is centred, otherwise the bar position
    // moves it. With z 1, width 600 and room 980, x is 190.
    const double x = z * v.layoutWidth < w ? (w - z * v.layoutWidth) / 2 : -v.barX;
    const double y = z * v.layoutHeight < h ? (h - z * v.layoutHeight) / 2 : -v.barY;
    return QPointF(x, y);
}

ViewMapping viewMapping(const ViewInputs& v)
{
    const double W = v.widgetWidth, H = v.widgetHeight;
    const bool sized = v.layoutWidth > 0 && v.layoutHeight > 0;
    if (v.pictureMode)
        return {v.pictureScale, 0, 0, 0};
    if (v.screenIndex > 0) {
        if (!v.editMode && sized)
            return {W / v.layoutWidth, 0, 0, H / v.layoutHeight};
        return {1, 0, 0, 0};
    }
    if (v.designZoom) {
        const QPointF o = zoomOrigin(v);
        return {static_cast<double>(zoomFactor(v.zoomLevel)), o.x(), o.y(), 0};
    }
    if (!sized)
        return {1, 0, 0, 0};
    if (!v.editMode && (v.viewMode != 0 || v.cropEnabled)) {
        const QRectF src = layoutSourceRect(v), dst = layoutViewRect(v);
        const double sx = dst.width() / src.width(), sy = dst.height() / src.height();
        // The offsets put the source's corner on the target's corner. Scales that are practically
        // equal are reported as a fourth value of 0, as in the uniform modes.
        return {sx, dst.x() - sx * src.x(), dst.y() - sy * src.y(), std::abs(sy - sx) < 1e-9 ? 0.0 : sy};
    }
    double s = 0, ox = 0, oy = 0;
    if (portraitFitActive(v)) {
        s = H / v.layoutHeight;
        // The height fills the widget and the pan picks the visible part of the overflow. At scale
        // 1 a width of 1000 in 400 overflows by 600, so a pan of 0.5 gives -300.
        ox = -(v.layoutWidth * s - W) * v.panFraction;
    } else {
        s = std::min(W / v.layoutWidth, H / v.layoutHeight);
        ox = (W - v.layoutWidth * s) * 0.5;
        oy = (H - v.layoutHeight * s) * 0.5;
    }
    if (v.userZoomEnabled && !v.editMode &&
        (v.userZoom != 1.0 || v.userShiftX != 0.0 || v.userShiftY != 0.0)) {
        // The fitted offset is scaled along with the layout, then shifted by a share of the
        // widget. With W 400, offset 0, zoom 2 and shift -0.5 it becomes -200, which keeps the
        // middle in place.
        ox = W * v.userShiftX + v.userZoom * ox;
        oy = H * v.userShiftY + v.userZoom * oy;
        s *= v.userZoom;
    }
    return {s, ox, oy, 0};
}

QPointF windowToLayout(const ViewInputs& v, QPointF p)
{
    const ViewMapping m = viewMapping(v);
    return QPointF((p.x() - m.offsetX) / m.scaleX, (p.y() - m.offsetY) / m.sy());
}

QSize naturalSize(int layoutWidth, int layoutHeight)
{
    return QSize(layoutWidth == 0 ? 840 : layoutWidth, layoutHeight == 0 ? 620 : layoutHeight);
}

QSize fitWindowSize(QSize natural, QSize available, int chrome, int frameW, int frameH, int sidePanelWidth)
{
    const double availW = available.width() - frameW, availH = available.height() - frameH;
    const double nw = std::max(1, natural.width()), nh = std::max(1, natural.height());
    // Chrome and side panel do not scale, so they come off first, and the 1.0 prevents enlarging.
    // A natural 1000 by 1000 with 900 available in height and chrome 100 gives 0.8, hence 800 by
    // 900 without a panel.
    const double s = std::min({1.0, (availH - chrome) / nh, (availW - sidePanelWidth) / nw});
    const int w = std::min(static_cast<int>(availW), static_cast<int>(std::lround(s * nw)) + sidePanelWidth);
    const int h = std::min(static_cast<int>(availH), static_cast<int>(std::lround(s * nh)) + chrome);
    return QSize(w, h);
}

int steppedZoom(int level, int step)
{
    if ((step > 0 && level >= kMaxZoomLevel) || (step < 0 && level < 1))
        return level;
    // A step of 0 is the reset to level 0.
    return step == 0 ? 0 : level + step;
}

} // namespace cabinetview
