// Design zoom: eight fixed factors over a record layout in design mode, with a horizontal and a
// vertical bar that scroll the zoomed layout and a corner square between them.
#include "forms/rangebar.h"
#include "ui/cabinet/cabinet.h"

#include <QPalette>
#include <QResizeEvent>

#include <algorithm>

// Zooms a layout in design mode and keeps two scroll bars in step with it. setZoom changes the
// level, layoutZoomBars shows, places and scales the bars for it, and centreZoomOn scrolls to a
// layout point. All of this hangs on edit mode, a level of at least 1, layout records and no
// picture mode; otherwise the bars are hidden and take no room. The first setZoom that passes its
// limits creates the bars, so layoutZoomBars does nothing before that.
bool Cabinet::designZoomActive() const
{
    return editMode && zoomLevel >= 1 && !layout.records.empty() && !pictureMode;
}

int Cabinet::zoomBarThickness() const
{
    return designZoomActive() ? dfm::systemScrollBarHeight() : 0;
}

void Cabinet::setZoom(int step)
{
    // Step 0 always passes and turns the zoom off.
    if ((step > 0 && zoomLevel >= cabinetview::kMaxZoomLevel) || (step < 0 && zoomLevel < 1))
        return;
    if (!zoomBarH) {
        zoomBarH = new dfm::Gr32RangeBar(dfm::Gr32RangeBar::Horizontal, this);
        zoomBarV = new dfm::Gr32RangeBar(dfm::Gr32RangeBar::Vertical, this);
        zoomCorner = new QWidget(this);
        zoomCorner->setAutoFillBackground(true);
        zoomCorner->setBackgroundRole(QPalette::Button);
        for (dfm::Gr32RangeBar* bar : {zoomBarH, zoomBarV}) {
            bar->hide();
            bar->onChange = [this] { update(); };
        }
        zoomCorner->hide();
    }
    // The layout point in the middle of the viewport stays there.
    QPointF centre;
    // With the bar at 300, a viewport 800 wide and factor 2, the middle is (300 + 400) / 2 = 350.
    if (designZoomActive()) {
        const int z = cabinetview::zoomFactor(zoomLevel);
        centre = QPointF(static_cast<int>((zoomBarH->position + viewportWidth() / 2.0) / z),
                         static_cast<int>((zoomBarV->position + viewportHeight() / 2.0) / z));
    } else {
        const QPointF c = windowToLayout(QPointF(width() / 2.0, height() / 2.0));
        centre = QPointF(static_cast<int>(c.x()), static_cast<int>(c.y()));
    }
    // The level changes first, since layoutZoomBars takes visibility and factor from it.
    zoomLevel = step == 0 ? 0 : zoomLevel + step;
    layoutZoomBars();
    if (zoomLevel > 0)
        centreZoomOn(centre);
    update();
    if (zoomChangedHook)
        zoomChangedHook();
}

void Cabinet::layoutZoomBars()
{
    if (!zoomBarH || !zoomBarV || !zoomCorner)
        return;
    const bool shown = designZoomActive();
    zoomBarH->setVisible(shown);
    zoomBarV->setVisible(shown);
    zoomCorner->setVisible(shown);
    if (!shown)
        return;
    const int w = viewportWidth(), h = viewportHeight(), W = width(), H = height();
    zoomCorner->setGeometry(w, h, W - w, H - h);
    zoomCorner->raise();
    zoomBarH->setGeometry(0, h, std::max(w, 0), std::max(H - h, 0));
    zoomBarV->setGeometry(w, 0, std::max(W - w, 0), std::max(h, 0));
    const int z = cabinetview::zoomFactor(zoomLevel);
    zoomBarH->setParams(z * layoutWidth, zoomBarH->window);
    zoomBarV->setParams(z * layoutHeight, zoomBarV->window);
}

void Cabinet::centreZoomOn(QPointF p)
{
    // The bars need the range of the current factor before they are positioned. Point 350 at
    // factor 4 in a viewport 800 wide gives 1400 - 400 = 1000.
    layoutZoomBars();
    if (zoomBarH && zoomBarV) {
        const int z = cabinetview::zoomFactor(zoomLevel);
        zoomBarH->setPosition(static_cast<float>(z * p.x() - viewportWidth() / 2.0));
        zoomBarV->setPosition(static_cast<float>(z * p.y() - viewportHeight() / 2.0));
    }
    update();
}

void Cabinet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutZoomBars();
}
