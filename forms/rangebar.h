#pragma once
// The scroll bar of the image views and of the cabinet's zoomed design view: a window of a given
// size scrolled over a range, with arrow buttons, a track and a proportional handle, auto-repeat,
// hot tracking, and the application style's look (or a classic look drawn here). Owned by its
// parent widget.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace dfm {

// Nearest integer, halves to the even neighbour (2.5 gives 2, 3.5 gives 4).
int roundHalfEven(double v);
// Thickness of a horizontal scroll bar in the application style.
int systemScrollBarHeight();
// An opaque colour of a VCL colour word: system colour for a negative value, else 0x00BBGGRR.
QColor vclColourToQColor(std::int32_t colour);

// Process-wide choice between the style's look and the classic look of the bars and size grips.
struct ScrollBarTheme {
    bool checked = false;
    bool themed = false;
};
ScrollBarTheme& scrollBarTheme();
// Chooses the look: the application style, unless the developer switch
// VORN_CLASSIC_SCROLLBARS asks for the classic frames or there is no application.
void loadScrollBarTheme();
// A size grip picture in the chosen look; `styleSource` gives the style and palette when themed.
QImage sizeGripImage(QSize size, const QWidget* styleSource);

class Gr32RangeBar : public QWidget {
    Q_OBJECT
public:
    enum Kind { Horizontal = 1, Vertical = 2 };
    // Zones along the bar.
    enum Zone { None = 0, FirstButton = 1, TrackBefore = 2, Handle = 3, TrackAfter = 4, SecondButton = 5 };

    Gr32RangeBar(int kind, QWidget* parent = nullptr);

    void setParams(int range, int window);
    void setPosition(float position);
    // Hides QWidget::setGeometry on purpose: owners place bars through it so that the window
    // follows the new length at once.
    void setGeometry(const QRect& rect);
    void setGeometry(int x, int y, int w, int h) { setGeometry(QRect(x, y, w, h)); }

    int length() const { return kind == Vertical ? height() : width(); }
    int thickness() const { return kind == Vertical ? width() : height(); }
    int buttonLength() const;
    // The handle along the bar as (start, length); length 0 when there is none.
    QPoint handleSpan() const;
    QRect handleRect() const;
    int zoneAt(QPoint p) const;
    // One auto-repeat or hot-tracking step; the timer's timeout runs it.
    void step();
    // The bar as painted.
    QImage renderImage();

    std::function<void()> onChange;
    std::function<void()> onUserChange;
    std::int32_t color = static_cast<std::int32_t>(0xFF000000u);
    int buttonSize = 0;
    int kind = Horizontal;
    bool showArrows = true;
    bool showHandleGrip = true;
    bool userChanging = false;
    int dragZone = None;
    int hotZone = None;
    QTimer timer;
    int timerState = 0; // 1 first delay, 2 repeating, 3 hot tracking
    int downX = 0, downY = 0;
    float dragStartPosition = 0;
    bool centered = true;
    int effectiveWindow = 0;
    int increment = 8;
    float position = 0;
    int range = 0;
    int window = 0;
    QSize lastSize;

    static constexpr int kFirstDelayMs = 600;
    static constexpr int kRepeatMs = 100;
    static constexpr int kHotTrackMs = 150;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool handleable() const { return effectiveWindow < range; }
    void clampPosition();
    void keepCentre(int oldWindow, int oldRange);
    void adjustWindow();
    void moveBy(float delta);
    void startHotTracking();

    QPoint mouse_{-1, -1}; // last mouse position seen, for the zone under the cursor
    bool mouseInside_ = false;
};

} // namespace dfm
