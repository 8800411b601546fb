#pragma once
// The framed well the running machine's view sits in: inside its frame, edge to edge when the
// shell's chrome is hidden, or as its own part of a linked set's whole picture.
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

namespace vorn {

class LoadingPlate;

class Bezel : public QWidget {
public:
    explicit Bezel(QWidget* parent);

    // Where a rectangle of the canvas lands inside the bezel.
    QRect machineRect(const QRect& r) const;
    QRect screenRectFor(const QRect& r) const;
    void placeMachine();
    void setMachineWidget(QWidget* view);
    void setBezelActive(bool face);
    void setEdgeToEdge(bool on);
    void setMachineRects(const QRect& canvasRect, const QRect& viewRect, bool fit);
    void setMessage(const QString& text);
    void showLoading(const QString& text);
    // The logo height of the face for a well of this width.
    static double logoHeight(double wellWidth);

    std::function<void()> placed;
    QWidget* machine = nullptr;
    LoadingPlate* loadingPlate = nullptr;
    bool edgeToEdge = false;
    bool faceShown = false;
    bool fitted = false;
    QString message;
    QRect canvas;
    QRect view;

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    QRectF area() const;
    void applyMachineVisibility();
};

} // namespace vorn
