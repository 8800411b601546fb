#include "machine/desktop/rawmouse.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>
#include <memory>

namespace vorn {

namespace {

struct Accumulator {
    bool active = false;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t events = 0;
};

Accumulator& acc()
{
    static Accumulator a;
    return a;
}

// The window system gives no raw reports to Qt programs here: successive pointer positions of
// the window's mouse moves stand in for them.
class MotionFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove) {
            QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            if (hasLast_) {
                RawInputMessage m;
                m.dx = at.x() - last_.x();
                m.dy = at.y() - last_.y();
                handleRawInput(&m);
            }
            last_ = at;
            hasLast_ = true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPoint last_;
    bool hasLast_ = false;
};

struct Registration {
    QPointer<QWindow> window;
    std::unique_ptr<MotionFilter> filter;
};

Registration& registration()
{
    static Registration r;
    return r;
}

void unregister()
{
    Registration& r = registration();
    if (r.window && r.filter)
        r.window->removeEventFilter(r.filter.get());
    r.filter.reset();
    r.window.clear();
}

} // namespace

bool startRawMouse(QWindow* window)
{
    if (!window)
        return false;
    unregister();
    Registration& r = registration();
    r.filter = std::make_unique<MotionFilter>();
    r.window = window;
    window->installEventFilter(r.filter.get());
    acc() = {true, 0, 0, 0};
    return true;
}

bool handleRawInput(const RawInputMessage* message)
{
    Accumulator& a = acc();
    if (!a.active || !message || message->message != kRawInputMessage)
        return false;
    if (!message->readable || !message->fromMouse)
        return false;
    if (message->absolute)
        return true;
    if (message->dx != 0) {
        a.dx += message->dx;
        ++a.events;
    }
    if (message->dy != 0) {
        a.dy += message->dy;
        ++a.events;
    }
    return true;
}

std::int32_t takeRawMouseMotion(std::int32_t& dx, std::int32_t& dy)
{
    Accumulator& a = acc();
    dx = a.dx;
    dy = a.dy;
    std::int32_t events = a.events;
    a.dx = a.dy = a.events = 0;
    return events;
}

void stopRawMouse()
{
    if (!acc().active)
        return;
    unregister();
    acc() = {};
}

bool rawMouseActive()
{
    return acc().active;
}

} // namespace vorn
