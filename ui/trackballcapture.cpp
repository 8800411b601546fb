// The mouse as the quiz machines' trackball: while a trackball layout runs in the active window
// the pointer is hidden and held in the window, and its motion becomes trackball motion.
#include "ui/trackballcapture.h"

#include "base/diagswitch.h"
#include "base/trackball.h"
#include "machine/host/settingsstore.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"
#include "ui/rawmouse.h"

#include <QCursor>
#include <QEvent>

#include <cstdio>
#include <cstdlib>

// Turns mouse motion into running totals in the one shared TrackballState record, and mouse clicks
// into presses of the layout's two trackball switches. Window activation and setupTrackball read
// the layout's header tags and start or end the capture. While it lasts, motion comes either from
// raw mouse input or from pointer moves measured against a centre point, and readMouseTrackball,
// installed as the capture callback, drains the source in use. The fields are order dependent:
// trackballLayout decides whether a capture may change at all, and rawInput decides whether
// pointer moves count.
int readMouseTrackball()
{
    TrackballState& s = trackballState();
    int x = 0, y = 0, reports = 0;
    if (s.rawInput) {
        const RawMouseMotion m = takeRawMouseMotion();
        x = m.x, y = m.y, reports = m.reports;
    } else {
        // Without raw input the pointer-warp method's motion is all there is.
        x = s.mouseX.exchange(0), y = s.mouseY.exchange(0), reports = s.mouseReports.exchange(0);
    }
    s.totalX += x;
    s.totalY += y;
    if (s.logging && reports != 0)
        std::fprintf(stderr, "[TRACKBALL] mouse %d %d (%d reports)\n", x, y, reports);
    return reports;
}

void trackballButtonsOf(const std::vector<unsigned char>& bytes, int out[2])
{
    // 255 means no switch, and trackballMouse tests for it before pressing anything. Both are set
    // first, so data of the wrong length leaves neither button assigned.
    out[0] = out[1] = 255;
    if (bytes.size() != 8)
        return;
    // Each switch is four bytes, lowest first: 0C 00 00 00 gives 12. The bytes are widened to
    // unsigned before shifting, so a top byte of 80 or more never shifts into an int's sign bit.
    for (int i = 0; i < 2; ++i) {
        const unsigned char* p = bytes.data() + 4 * i;
        out[i] =
            static_cast<int>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                             static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
    }
}

void MainWindow::readTrackballLayout()
{
    TrackballState& s = trackballState();
    const tamb::Bytes b = mainCabinet->layout.headerBytes(115);
    trackballButtonsOf(std::vector<unsigned char>(b.begin(), b.end()), s.buttons);
    s.trackballLayout = mainCabinet->layout.headerInt(116, 0);
}

// Qt lets only a visible widget grab the mouse, hence the first test. The second leaves a grab
// held by some other widget alone.
void MainWindow::clipCursorToWindow(bool on)
{
    // X11 can hold the pointer in the window through a grab; Wayland refuses, and the capture then
    // keeps the motion without holding the pointer.
    if (on && mainCabinet->isVisible())
        mainCabinet->grabMouse();
    else if (!on && QWidget::mouseGrabber() == mainCabinet)
        mainCabinet->releaseMouse();
}

void MainWindow::setTrackballCapture(bool on)
{
    TrackballState& s = trackballState();
    // When switching off, the layout is not read yet: the test below must see the value the
    // capture was started under, or a capture could stay on after a change to a layout without a
    // trackball.
    if (on)
        readTrackballLayout();
    // A layout without a trackball, and the touch shell, never capture the mouse.
    if (s.trackballLayout == 0 || vorn::touchUiRequested())
        return;
    s.captured = on;
    readTrackballLayout();
    s.captureCallback = on ? &readMouseTrackball : nullptr;
    if (s.logging)
        std::fprintf(stderr, "[TRACKBALL] capture %s\n", on ? "on" : "off");
    if (!on) {
        clipCursorToWindow(false);
        mainCabinet->unsetCursor();
        if (s.rawInput)
            stopRawMouse();
        s.rawInput = false;
        return;
    }
    clipCursorToWindow(true);
    mainCabinet->setCursor(Qt::BlankCursor);
    // A repeated call while raw input is running stops here, so the device is not registered
    // twice.
    if (s.rawInput)
        return;
    s.rawInput = registerRawMouse(windowHandle());
    if (s.rawInput)
        return;
    // No raw mouse input here: the pointer goes to the centre and comes back after every move.
    s.captureCentre = toTrackballPoint(mainCabinet->rect().center());
    const QPoint centre = mainCabinet->mapToGlobal(toQPoint(s.captureCentre));
    QCursor::setPos(centre);
    // Reading the position back shows whether the platform obeyed the move. trackballMouse depends
    // on it to choose between returning the pointer and moving the reference point.
    s.pointerWarps = QCursor::pos() == centre;
}

void MainWindow::setupTrackball()
{
    TrackballState& s = trackballState();
    // The old capture ends before the new layout is read, while trackballLayout still holds the
    // value that allows the release.
    if (s.captured && s.trackballLayout != 0 && !vorn::touchUiRequested())
        setTrackballCapture(false);
    readTrackballLayout();
    std::string stored;
    int resolution = 1;
    if (vorn::settingsGet("TrackballResolution", stored))
        resolution = std::atoi(stored.c_str());
    // Text that is no number becomes 0 in atoi, and a stored value may be negative; both fall back
    // to 1. A stored 2 gives 2 here and 1000 in resolution500.
    if (resolution <= 0)
        resolution = 1;
    s.resolution = resolution;
    s.resolution500 = resolution * 500;
    static const vorn::DiagSwitch trackballLog("TAMB_TRACKBALL_LOG", vorn::EnvMeaning::Set);
    s.logging = trackballLog.on();
    if (s.trackballLayout != 0)
        std::fprintf(stderr, "[TRACKBALL] layout: No Cursor, buttons %d / %d, resolution %d\n", s.buttons[0],
                     s.buttons[1], resolution);
    else
        s.captureCallback = nullptr;
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !mainCabinet)
        return;
    TrackballState& s = trackballState();
    readTrackballLayout();
    if (isActiveWindow()) {
        if (s.trackballLayout != 0 && !vorn::touchUiRequested())
            s.captureCallback = &readMouseTrackball;
        // In edit mode the callback is installed but the pointer stays free, since editing needs
        // the mouse.
        if (!mainCabinet->editMode)
            setTrackballCapture(true);
    } else if (s.trackballLayout != 0) {
        if (!vorn::touchUiRequested())
            s.captureCallback = nullptr;
        setTrackballCapture(false);
    }
}

// Kind 2 is a move, 0 a press, and any other value is handled as a release. True means the capture
// has used the event, even when the button has no switch.
bool MainWindow::trackballMouse(int kind, Qt::MouseButton button, QPoint p)
{
    TrackballState& s = trackballState();
    if (!s.captured)
        return false;
    if (kind == 2) {
        const QPoint centre = toQPoint(s.captureCentre);
        // Raw input already counts this motion, so counting the pointer as well would double it. A
        // move exactly at the centre is what returning the pointer produces, and carries no
        // motion.
        if (s.rawInput || p == centre)
            return true;
        const QPoint d = p - centre;
        s.mouseX += d.x();
        s.mouseY += d.y();
        // One report is counted for each axis that moved: a step of (3, 0) adds 1 and (3, -2) adds
        // 2.
        s.mouseReports += (d.x() != 0) + (d.y() != 0);
        // If the pointer cannot be moved back, the last point becomes the new reference. With the
        // reference at 100, moves to 103 and then 105 count 3 and 2, not 3 and 5.
        if (s.pointerWarps)
            QCursor::setPos(mainCabinet->mapToGlobal(centre));
        else
            s.captureCentre = toTrackballPoint(p);
        return true;
    }
    const int index = button == Qt::LeftButton ? 0 : button == Qt::RightButton ? 1 : -1;
    if (index >= 0 && s.buttons[index] != 255) {
        if (kind == 0)
            pressSwitch(s.buttons[index]);
        else
            releaseSwitch(s.buttons[index]);
    }
    return true;
}

bool MainWindow::trackballKey(int key, Qt::KeyboardModifiers modifiers, bool pressed)
{
    TrackballState& s = trackballState();
    // In a screen mode Escape first leaves the mode (the window's function keys); the next one
    // gives the mouse back.
    if (pressed && key == Qt::Key_Escape && s.captured && screenMode == 0) {
        if (s.trackballLayout != 0)
            setTrackballCapture(false);
        return true;
    }
    // Only presses are left out while Shift is held. Releases are still recorded, or an arrow let
    // go with Shift down would stay held.
    if (pressed && (modifiers & Qt::ShiftModifier))
        return false;
    const std::uint8_t held = pressed ? 1 : 0;
    switch (key) {
    case Qt::Key_Left: s.left = held; break;
    case Qt::Key_Up: s.up = held; break;
    case Qt::Key_Right: s.right = held; break;
    case Qt::Key_Down: s.down = held; break;
    default: break;
    }
    return false;
}
