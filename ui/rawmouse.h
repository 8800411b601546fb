#pragma once
// Raw relative mouse motion for the trackball capture: the pointer's own movement, before the
// desktop accelerates or clips it. Under X11 it comes from the input extension's raw motion
// events on the root window, which the window's native event filter passes here; elsewhere (or
// without the extension) registering fails and the capture falls back to warping the pointer.
#include <cstddef>
#include <cstdint>

class QWindow;

struct RawMouseMotion {
    int x = 0, y = 0, reports = 0;
};

// Starts raw motion for the window's display; false when this platform has none.
bool registerRawMouse(QWindow* window);
void stopRawMouse();
bool rawMouseRegistered();
// Adds one relative movement to the totals; each axis that moved counts as a report.
void accumulateRawMouse(int dx, int dy);
// The totals since the last call, zeroed in the same step.
RawMouseMotion takeRawMouseMotion();

// The relative motion of an X input raw motion event as Qt's xcb platform hands it to a native
// event filter (the generic event of the extension with major opcode xiOpcode, its full sequence
// word after the first 32 bytes); size is the bytes that may be read. False for any other event
// or one that does not hold its axes.
bool rawMotionOfXcbEvent(const void* event, std::size_t size, int xiOpcode, double* dx, double* dy);
// The native event filter's part: a raw motion event of the registered extension is taken into
// the totals (true); everything else is left alone (false).
bool takeNativeRawMouseEvent(const void* event);
