#pragma once
// An on/off rocker switch with a small lamp and a caption underneath, toggled by a left click.
#include <QColor>
#include <QWidget>

#include <functional>

namespace dfm {

class ZcLightOnOff : public QWidget {
    Q_OBJECT
public:
    explicit ZcLightOnOff(QWidget* parent = nullptr);

    // The lamp's corner pixels (both inclusive) in the current size and state.
    QRect lampRect() const;

    bool on = false;
    int scale = 1;
    QString caption;
    QColor faceColour{240, 240, 240};
    QColor onColour{0, 255, 0};
    QColor offColour{0, 128, 0};
    QColor highlightColour{255, 255, 255};
    QColor shadowColour{160, 160, 160};
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

bool isLightOn(QObject* object);
void setLightState(QObject* object, bool on);

} // namespace dfm
