#pragma once
// The one mapping from layout coordinates to widget coordinates that drawing and hit-testing
// share, the size a cabinet asks its window for and the fitting of that window. Plain functions
// over a record of the inputs, so that every regime can be checked without a widget.
#include <QRectF>
#include <QSize>

#include <array>

// Layout point p appears at (offsetX + p.x * scaleX, offsetY + p.y * sy), sy = scaleY or scaleX
// when scaleY is 0.
struct ViewMapping {
    double scaleX = 1.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
    double scaleY = 0.0;
    double sy() const { return scaleY == 0.0 ? scaleX : scaleY; }
};

struct ViewInputs {
    int widgetWidth = 0, widgetHeight = 0;
    int layoutWidth = 0, layoutHeight = 0;
    bool pictureMode = false;
    double pictureScale = 1.0;
    int screenIndex = 0;
    bool editMode = false;
    bool designZoom = false; // edit mode, a zoom level, component records, not a picture
    int zoomLevel = 0;
    int zoomBar = 0;        // zoom bar thickness while design zoom is active
    int barX = 0, barY = 0; // zoom bar positions
    int viewMode = 0;       // 0 aspect fit, 1 stretch over the widget, 2 stretch into viewRect
    QRectF viewRect;
    bool cropEnabled = false;
    QRectF cropRect;
    bool portraitFit = false;
    double panFraction = 0.0;
    bool userZoomEnabled = false;
    double userZoom = 1.0, userShiftX = 0.0, userShiftY = 0.0;
};

namespace cabinetview {

inline constexpr std::array<int, 8> kZoomTable = {1, 2, 3, 4, 5, 6, 10, 20};
inline constexpr int kMaxZoomLevel = 7;
// Chrome reserved for menus, tool bar and status bar of a window not shown yet.
inline constexpr int kUnshownChrome = 70;

int zoomFactor(int level);
bool portraitFitActive(const ViewInputs& v);
QRectF layoutSourceRect(const ViewInputs& v);
QRectF layoutViewRect(const ViewInputs& v);
QPointF zoomOrigin(const ViewInputs& v);
ViewMapping viewMapping(const ViewInputs& v);
QPointF windowToLayout(const ViewInputs& v, QPointF p);
// The size a cabinet wants: the layout's, 840 x 620 without one.
QSize naturalSize(int layoutWidth, int layoutHeight);
// The host window's new size: never larger than the natural size, shrunk to the available area
// less the frame, the chrome and the side panel.
QSize fitWindowSize(QSize natural, QSize available, int chrome, int frameW, int frameH, int sidePanelWidth);
// A zoom step (+1, -1, 0 off): the new level, or the old one when refused.
int steppedZoom(int level, int step);

} // namespace cabinetview
