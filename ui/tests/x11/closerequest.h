#pragma once
// A close request as a window manager sends it when the user picks Close in the system menu.
// Xlib's macros break Qt headers that follow it: include this header after every other.
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace x11test {

inline bool sendCloseRequest(QWidget* window)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = static_cast<Window>(window->winId());
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
    XSync(d, False);
    XCloseDisplay(d);
    return sent != 0;
}

} // namespace x11test
