#pragma once
// The large buttons painted over a running machine in the touch shell (Exit, coin, note and the
// two trackball buttons), and the amber bar that fills over a held tile of the touch library.
// Neither takes input: the Cabinet under a button decides what a touch means and drives its
// state; the button paints it, sizes itself to its parent and remembers, per game, where it was
// dragged. Both poll their progress every 33 ms and repaint only when the picture would change.
#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace touchui {

class OverlayButton : public QWidget {
public:
    using DefaultPosition = std::function<QPoint(QSize parent, QSize button)>;

    OverlayButton(QWidget* parent, const QString& name, const QString& caption, QColor colour,
                  DefaultPosition defaultPosition);
    ~OverlayButton() override;

    // Fill fraction (above 1 counts as 1), below 0 for none; empty reads as none.
    std::function<double()> progress;
    bool pressed = false;
    bool round = false;
    bool dimmed = false;

    QString name() const { return name_; }
    QString caption() const { return caption_; }
    QString gamePath() const { return gamePath_; }
    QColor colour() const { return colour_; }
    QPointF relativePosition() const { return relative_; }
    // Paints made so far: the poll must not repaint a button whose picture did not change.
    int paintCount() const { return paints_; }

    // The game whose remembered place applies; relayouts.
    void setGame(const QString& gamePath);
    void setCaption(const QString& text);
    // After a drag: the place as fractions of the free room, stored for the game.
    void rememberPosition();
    void relayout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void poll();

    QString name_, caption_, gamePath_;
    QColor colour_;
    DefaultPosition defaultPosition_;
    QPointF relative_{-1.0, -1.0};
    QTimer repaintTimer_;
    double paintedProgress_ = -1.0;
    bool paintedPressed_ = false, paintedDimmed_ = false;
    int paints_ = 0;
};

// The point limited so that the widget stays inside its parent.
QPoint clampIntoParent(const QWidget* widget, QPoint point);
void moveClamped(QWidget* widget, QPoint point);

// The bar over a held tile: hidden while progress is below 0.
class TileHoldBar : public QWidget {
public:
    TileHoldBar(QWidget* parent, std::function<double()> progress);
    int paintCount() const { return paints_; }
    double paintedProgress() const { return painted_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void poll();

    std::function<double()> progress_;
    QTimer repaintTimer_;
    double painted_ = -1.0;
    int paints_ = 0;
};

} // namespace touchui
