#pragma once
// The scrollable, zoomable image view of the editors and tool windows. It does not draw the
// picture: the owner hands it an image size and a content widget, which the view places over the
// image rectangle inside its viewport; the view paints the surroundings (a colour or a
// transparency checkerboard) and scrolls with two range bars. Owned by its parent widget.
#include "forms/rangebar.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;

namespace dfm {

class Form;

class Gr32ImgView : public QWidget {
    Q_OBJECT
public:
    // The area left of and above the bars; paints the view's background.
    class Viewport : public QWidget {
    public:
        explicit Viewport(Gr32ImgView* view);
        Gr32ImgView* view;

    protected:
        void paintEvent(QPaintEvent* event) override;
    };

    enum ScaleMode {
        Normal = 0,
        Stretch = 1,
        Scale = 2,
        Resize = 3,
        Optimal = 4,
        OptimalScaled = 5,
        Fixed = 6
    };

    explicit Gr32ImgView(QWidget* parent = nullptr);

    void setImageSize(QSize size);
    void setScale(float scale);
    void setScaleMode(int mode);
    void setCentered(bool on);
    void setCheckerboard(bool on, int size, std::int32_t colour1, std::int32_t colour2);
    void setBackgroundColor(std::int32_t colour);
    void setContentWidget(QWidget* widget);
    void setScrollBarVisibility(int visibility);
    void setSizeGrip(int grip);
    void scrollBy(int dx, int dy);
    void setRangeBars(float h, float v);
    void scrollToCenter(int x, int y);
    QPoint controlToBitmap(QPoint p) const;
    QRect imageRect() const;

    int barThickness() const;
    bool barsVisible() const;
    // The viewport's rectangle: the widget less the bar thickness on both axes.
    QRect viewRect() const;
    QSize displayedSize() const;
    QRect cornerRect() const;
    bool gripShown() const { return sizeGrip == 2 || (sizeGrip == 0 && gripAllowed); }
    // Fills a rectangle of the viewport with the background or the checkerboard.
    void paintBackground(QPainter& p, const QRect& area) const;

    std::function<void()> onScroll;
    Gr32RangeBar* hBar = nullptr;
    Gr32RangeBar* vBar = nullptr;
    Viewport* viewport = nullptr;
    QPointer<QWidget> content;
    QSize imageSize;
    float scaleX = 1.0f, scaleY = 1.0f;
    int scaleMode = Scale;
    float offsetX = 0, offsetY = 0;
    QSize fixedSize;
    std::int32_t backgroundColor = static_cast<std::int32_t>(0xFF00000Fu);
    bool checkerboard = false;
    int checkerSize = 10;
    std::int32_t checkerColor1 = 0xC0C0C0, checkerColor2 = 0xFFFFFF;
    bool centered = true;
    int scrollBarSize = 0;
    int scrollBarVisibility = 0; // 0 always, 1 hidden, 2 only when needed
    int sizeGrip = 0;            // 0 automatic, 1 none, 2 always
    int overSize = 0;
    bool suppressScroll = false;
    bool gripAllowed = false;
    bool layoutReady = false;

    void layoutBars();
    void layoutViewport();
    void updateRanges();
    void updateOffsets();
    void applyCentering();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void barMoved(Gr32RangeBar* bar);
    bool gripCursor_ = false;
};

// The graphics32 scale mode names of form texts as view modes; smNormal (0) for others.
int imgViewScaleMode(const QString& name);

// Puts an image view in place of the picture label the builder made for `name`: same parent,
// geometry, visibility and layout properties, its scale mode, alignment and checkerboard taken
// from the label's vcl* properties, registered and wired under the same name. Null when the name
// is no label.
Gr32ImgView* replaceImageLabel(Form& form, const QString& name);

} // namespace dfm
