#include "ui/rawmouse.h"

#include "base/atomicfield.h"

#include <QGuiApplication>
#include <QWindow>

#include <cmath>
#include <cstring>

#if defined(ZENDRY_RAW_MOUSE_XI2)
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#endif

namespace {

// Written by the interface thread's event filter, taken by the board's poll on the machine's
// worker.
vorn::AtomicField<int> rawX = 0, rawY = 0, rawReports = 0;
vorn::AtomicField<int> xiOpcode = -1; // -1: nothing registered
// Sub-pixel motion carried to the next event, on the interface thread only.
double carryX = 0.0, carryY = 0.0;

constexpr int kGenericEvent = 35;
constexpr int kXiRawMotion = 17;

std::uint16_t read16(const unsigned char* p)
{
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

std::uint32_t read32(const unsigned char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

void accumulateRawMouse(int dx, int dy)
{
    rawX += dx;
    rawY += dy;
    rawReports += (dx != 0) + (dy != 0);
}

RawMouseMotion takeRawMouseMotion()
{
    RawMouseMotion m;
    m.x = rawX.exchange(0);
    m.y = rawY.exchange(0);
    m.reports = rawReports.exchange(0);
    return m;
}

bool rawMouseRegistered()
{
    return xiOpcode.load() >= 0;
}

bool rawMotionOfXcbEvent(const void* event, std::size_t size, int opcode, double* dx, double* dy)
{
    // The event: type, extension, sequence, length, event type, device, time, detail, source,
    // mask length in words, flags, padding (32 bytes); the full sequence word; the valuator mask;
    // then a 32.32 fixed-point value per set bit, accelerated, and the same again unaccelerated.
    const auto* p = static_cast<const unsigned char*>(event);
    if (!p || size < 36 || (p[0] & 0x7F) != kGenericEvent || p[1] != opcode || read16(p + 8) != kXiRawMotion)
        return false;
    const std::size_t maskWords = read16(p + 22);
    const std::size_t maskEnd = 36 + 4 * maskWords;
    if (maskWords == 0 || maskEnd > size)
        return false;
    const unsigned char* mask = p + 36;
    std::size_t set = 0;
    for (std::size_t i = 0; i < 4 * maskWords; ++i)
        for (int b = 0; b < 8; ++b)
            set += (mask[i] >> b) & 1;
    const std::size_t rawStart = maskEnd + 8 * set;
    if (rawStart + 8 * set > size)
        return false;
    double axes[2] = {0.0, 0.0};
    std::size_t k = 0; // index among the set bits
    for (int axis = 0; axis < static_cast<int>(8 * 4 * maskWords); ++axis) {
        if (!((mask[axis / 8] >> (axis % 8)) & 1))
            continue;
        if (axis < 2) {
            const unsigned char* v = p + rawStart + 8 * k;
            const auto integral = static_cast<std::int32_t>(read32(v));
            axes[axis] = integral + read32(v + 4) / 4294967296.0;
        }
        ++k;
    }
    if (dx)
        *dx = axes[0];
    if (dy)
        *dy = axes[1];
    return true;
}

bool takeNativeRawMouseEvent(const void* event)
{
    const int opcode = xiOpcode.load();
    double dx = 0.0, dy = 0.0;
    // Qt's xcb events are read whole; the event's own length word says how far.
    const auto* p = static_cast<const unsigned char*>(event);
    if (opcode < 0 || !p || (p[0] & 0x7F) != kGenericEvent)
        return false;
    const std::size_t size = 36 + 4 * static_cast<std::size_t>(read32(p + 4));
    if (!rawMotionOfXcbEvent(event, size, opcode, &dx, &dy))
        return false;
    carryX += dx;
    carryY += dy;
    const int wx = static_cast<int>(std::trunc(carryX)), wy = static_cast<int>(std::trunc(carryY));
    carryX -= wx;
    carryY -= wy;
    accumulateRawMouse(wx, wy);
    return true;
}

#if defined(ZENDRY_RAW_MOUSE_XI2)

namespace {

Display* x11Display()
{
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->display() : nullptr;
}

void selectRawMotion(Display* d, bool on)
{
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on)
        XISetMask(bits, XI_RawMotion);
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof bits;
    mask.mask = bits;
    XISelectEvents(d, DefaultRootWindow(d), &mask, 1);
    // A round trip: motion that follows the capture at once is already selected.
    XSync(d, False);
}

} // namespace

bool registerRawMouse(QWindow* window)
{
    Display* d = window ? x11Display() : nullptr;
    if (!d)
        return false;
    int opcode = 0, firstEvent = 0, firstError = 0;
    if (!XQueryExtension(d, "XInputExtension", &opcode, &firstEvent, &firstError))
        return false;
    // The toolkit has announced its own version of the extension on this connection already; the
    // server refuses a lower one, and answers a higher one with the version in force.
    int major = XI_2_Major, minor = XI_2_Minor;
    if (XIQueryVersion(d, &major, &minor) != Success)
        return false;
    selectRawMotion(d, true);
    carryX = carryY = 0.0;
    takeRawMouseMotion();
    xiOpcode = opcode;
    return true;
}

void stopRawMouse()
{
    if (xiOpcode.exchange(-1) < 0)
        return;
    if (Display* d = x11Display())
        selectRawMotion(d, false);
}

#else

bool registerRawMouse(QWindow*)
{
    // No raw motion source on this platform.
    return false;
}

void stopRawMouse()
{
    xiOpcode = -1;
}

#endif
