// The volume window: a bar and a percentage over the main window that the volume keys and the
// shell's "sound" control bring up, gone a second after the last change. Every change is passed
// to the linked windows as volume keys, so that linked machines follow.
#include "ui/volumewindow.h"

#include "forms/form.h"
#include "forms/layouter.h"
#include "ui/cabinet/virtualkeys.h"

#include <QEnterEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kMaxVolume = 200;
constexpr int kVolumeShownMs = 1000;
constexpr int kWheelStep = 5;
// A key's step: 0 to 200 % in forty presses.
constexpr int kKeyStep = 5;
// Windows virtual-key codes. The keypad keys work alone, the main-row keys only together with
// Shift, as stepVolumeByKey tests.
constexpr int kKeypadPlus = 107, kKeypadMinus = 109, kMainPlus = 187, kMainMinus = 189;
const QColor kPaper(255, 249, 173);
const QColor kShellWindow(26, 28, 32), kShellText(232, 232, 230);

// Null when there is no form, or when the form has no label of that name, so callers test the
// result before painting or measuring.
QLabel* volumeBar(dfm::Form* form)
{
    return form ? qobject_cast<QLabel*>(form->find(QStringLiteral("Bar1"))) : nullptr;
}

} // namespace

// Opens the window, or only refreshes the one already open, so repeated volume changes reuse a
// single window and restart its countdown.
void MainWindow::volumeWindow()
{
    if (volumeForm) {
        refreshVolumeWindow();
        return;
    }
    auto form = std::make_unique<dfm::Form>(QStringLiteral("TVolumeForm"), this, false);
    // A form that built no window is dropped here, leaving volumeForm null and the next call free
    // to try again.
    if (!form->window)
        return;
    volumeForm = std::move(form);
    QWidget* w = volumeForm->window;
    w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, kPaper);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    volumeForm->bindEvent(QStringLiteral("FormKeyDown"), [this](const dfm::Event& e) { volumeKey(e); });
    volumeTimer = new QTimer(w);
    volumeTimer->setSingleShot(true);
    volumeTimer->setInterval(kVolumeShownMs);
    connect(volumeTimer, &QTimer::timeout, this, [this] {
        if (!volumeForm)
            return;
        QWidget* window = volumeForm->window;
        // The timer is a child of the window, so its pointer is cleared before the window goes.
        // The window is removed with deleteLater because this code runs inside that timer's own
        // timeout signal.
        volumeTimer = nullptr;
        volumeForm.reset();
        if (window) {
            window->hide();
            window->deleteLater();
        }
    });
    const QRect frame = frameGeometry();
    const QPoint centre = frame.center();
    w->move(centre.x() - w->width() / 2, centre.y() - w->height() / 2);
    // Styled before the refresh below, which is what first shows the window. It must also follow
    // the assignment of volumeForm, since the style code looks up the bar through it.
    if (shell)
        volumeShellStyle(w);
    refreshVolumeWindow();
}

// Repaints bar and label from the current volume, restarts the countdown and brings the window to
// the front. It does nothing when no window is open; it never creates one.
void MainWindow::refreshVolumeWindow()
{
    if (!volumeForm || !volumeForm->window)
        return;
    const int v = std::clamp(volume(), 0, kMaxVolume);
    if (QLabel* bar = volumeBar(volumeForm.get())) {
        const int w = std::max(bar->width(), 1), h = std::max(bar->height(), 1);
        QImage picture(w, h, QImage::Format_RGB32);
        picture.fill(shell ? QColor(11, 12, 14) : kPaper);
        QPainter p(&picture);
        // The fill starts one pixel in and leaves one for the right edge: a bar 202 wide at volume
        // 50 gets 50 * 200 / 200 = 50 pixels. The frame is drawn afterwards because the fill
        // covers the top and bottom rows.
        p.fillRect(QRect(1, 0, v * (w - 2) / kMaxVolume, h),
                   shell ? QColor(242, 178, 60) : QColor(0, 255, 0));
        p.setPen(shell ? QColor(90, 95, 102) : QColor(Qt::black));
        p.setBrush(Qt::NoBrush);
        p.drawRect(0, 0, w - 1, h - 1);
        p.end();
        bar->setPixmap(QPixmap::fromImage(picture));
    }
    if (QObject* label = volumeForm->find(QStringLiteral("VolumeLabel")))
        dfm::setLabelText(label, QString::number(v) + QStringLiteral("%"));
    // Starting a running timer begins its interval anew, so the second counts from the latest
    // refresh.
    if (volumeTimer)
        volumeTimer->start();
    QWidget* w = volumeForm->window;
    w->show();
    w->raise();
    w->activateWindow();
}

void MainWindow::volumeKey(const dfm::Event& e)
{
    if (!e.qevent || e.qevent->type() != QEvent::KeyPress)
        return;
    auto* k = static_cast<QKeyEvent*>(e.qevent);
    // A nonzero synthetic code takes precedence over the code derived from the Qt event.
    const int vk = vkeys::syntheticKeyCode
                       ? vkeys::syntheticKeyCode
                       : vkeys::fromQtKey(k->key(), k->modifiers().testFlag(Qt::KeypadModifier));
    const bool shift = k->modifiers().testFlag(Qt::ShiftModifier);
    if (!stepVolumeByKey(vk, shift))
        return;
    // The key is the volume window's: it must not travel on to the main window as well.
    k->accept();
    // The modifiers go along because a main-row plus or minus means a volume step only with Shift.
    if (LinkPort* link = linkPort())
        link->forwardKey(vk, packedModifiers(k->modifiers()));
}

// Returns whether the key is a volume key, not whether the volume moved: at 200 a plus still
// returns true, so it is still accepted and forwarded. Steps stop at the ends, 198 going to 200
// and 3 to 0.
bool MainWindow::stepVolumeByKey(int vk, bool shift)
{
    const int v = volume();
    int next;
    if (vk == kKeypadPlus || (vk == kMainPlus && shift))
        next = std::min(v + kKeyStep, kMaxVolume);
    else if (vk == kKeypadMinus || (vk == kMainMinus && shift))
        next = std::max(v - kKeyStep, 0);
    else
        return false;
    setVolume(next);
    refreshVolumeWindow();
    return true;
}

void MainWindow::volumeShellStyle(QWidget* window)
{
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, kShellWindow);
    pal.setColor(QPalette::WindowText, kShellText);
    window->setPalette(pal);
    for (QLabel* l : window->findChildren<QLabel*>()) {
        QPalette lp = l->palette();
        lp.setColor(QPalette::WindowText, kShellText);
        l->setPalette(lp);
    }
    // One filter, owned by the window, serves both window and bar. The bar is looked up at each
    // event since volumeForm can be reset while the window still awaits deletion.
    auto* filter = new FnFilter(window, [this](QObject* watched, QEvent* event) {
        QLabel* bar = volumeBar(volumeForm.get());
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(event);
            if (!bar || watched != bar || !(m->buttons() & Qt::LeftButton))
                return false;
            const double x = m->position().x();
            // The inverse of the painted fill: in a bar 202 wide, x = 101 gives 100 * 200 / 200 =
            // 100. A drag beyond either end gives a value out of range, which setVolumeFromBar
            // clamps.
            const double value = (x - 1.0) * kMaxVolume / std::max(bar->width() - 2, 1);
            setVolumeFromBar(static_cast<int>(std::lround(value)));
            // Must come after the volume change, whose refresh starts the timer again. While the
            // pointer is over the window the countdown stays off until the Leave event.
            if (volumeTimer)
                volumeTimer->stop();
            return true;
        }
        case QEvent::Wheel: {
            const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
            setVolumeFromBar(volume() + (dy > 0 ? kWheelStep : -kWheelStep));
            if (volumeTimer)
                volumeTimer->stop();
            return true;
        }
        case QEvent::Enter:
            if (volumeTimer)
                volumeTimer->stop();
            return false;
        case QEvent::Leave:
            if (volumeTimer)
                volumeTimer->start();
            return false;
        default: return false;
        }
    });
    window->installEventFilter(filter);
    if (QLabel* bar = volumeBar(volumeForm.get())) {
        bar->installEventFilter(filter);
        bar->setCursor(Qt::PointingHandCursor);
    }
}

void MainWindow::setVolumeFromBar(int value)
{
    value = std::clamp(value, 0, kMaxVolume);
    const int old = volume();
    // Compared after clamping, so dragging on past an end counts as no change and neither repaints
    // nor sends keys.
    if (value == old)
        return;
    setVolume(value);
    refreshVolumeWindow();
    if (LinkPort* link = linkPort())
        for (int i = 0; i < std::abs(value - old); ++i)
            link->forwardKey(value > old ? kKeypadPlus : kKeypadMinus, 0);
}
