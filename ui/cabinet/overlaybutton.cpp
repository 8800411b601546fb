#include "ui/cabinet/overlaybutton.h"

#include "machine/host/settingsstore.h"

#include <QPainter>
#include <QPointF>
#include <QSettings>

#include <algorithm>

namespace touchui {

OverlayButton::OverlayButton(const QString& label, const QString& settingsKey, QWidget* parent)
    : QWidget(parent), label_(label), key_(settingsKey)
{
    // The Cabinet routes presses on the button itself, by geometry.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(72, 72);
}

void OverlayButton::setCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

void OverlayButton::setPressedLook(bool on)
{
    if (pressed_ != on) {
        pressed_ = on;
        update();
    }
}

void OverlayButton::setDimmed(bool on)
{
    if (dimmed_ != on) {
        dimmed_ = on;
        update();
    }
}

void OverlayButton::dragTo(QPoint p)
{
    const QWidget* parent = parentWidget();
    if (parent) {
        p.setX(std::clamp(p.x(), 0, std::max(0, parent->width() - width())));
        p.setY(std::clamp(p.y(), 0, std::max(0, parent->height() - height())));
    }
    move(p);
}

bool OverlayButton::rememberPosition() const
{
    const QWidget* parent = parentWidget();
    if (key_.isEmpty() || !parent)
        return false;
    const double dx = std::max(1, parent->width() - width());
    const double dy = std::max(1, parent->height() - height());
    auto settings = vorn::openSettings();
    if (!settings)
        return false;
    settings->setValue(key_, QPointF(x() / dx, y() / dy));
    settings->sync();
    return settings->status() == QSettings::NoError;
}

bool OverlayButton::restorePosition()
{
    const QWidget* parent = parentWidget();
    auto settings = key_.isEmpty() || !parent ? nullptr : vorn::openSettings();
    if (!settings || !settings->contains(key_))
        return false;
    const QPointF f = settings->value(key_).toPointF();
    const double dx = std::max(1, parent->width() - width());
    const double dy = std::max(1, parent->height() - height());
    dragTo(QPoint(qRound(std::clamp(f.x(), 0.0, 1.0) * dx), qRound(std::clamp(f.y(), 0.0, 1.0) * dy)));
    return true;
}

void OverlayButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor face = dimmed_ ? QColor(110, 110, 110, 170)
                                : (pressed_ ? QColor(240, 200, 60, 220) : QColor(30, 30, 40, 190));
    p.setPen(QPen(dimmed_ ? QColor(150, 150, 150) : QColor(235, 235, 235), 2));
    p.setBrush(face);
    p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    p.setPen(dimmed_ ? QColor(180, 180, 180) : Qt::white);
    const QString text = caption_.isEmpty() ? label_ : caption_;
    p.drawText(rect(), Qt::AlignCenter, text);
}

} // namespace touchui
