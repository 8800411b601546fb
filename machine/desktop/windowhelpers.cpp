/*
 * Confines the pointer to a window, changes window flags and owners, reads window rectangles and
 * turns virtual-key codes into key names, all through Qt. Confinement is the one part that keeps
 * state between calls: a single process-wide clip ties a window to the event filter that pushes
 * the pointer back, and starting a new clip ends the previous one. The other helpers work directly
 * on their arguments and answer false, or an empty name, when they cannot do so.
 */
#include "machine/desktop/windowhelpers.h"

#include "base/errorlog.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <array>
#include <atomic>
#include <memory>

namespace vorn {

namespace {

// exchange returns the old value, so just the first call with a given flag logs. Each helper
// passes its own static flag, and so has its own single message.
void notAvailable(std::atomic<bool>& said, const char* what)
{
    if (!said.exchange(true))
        logError(std::string(what) + ": not available on this platform (" +
                 QGuiApplication::platformName().toStdString() + ")");
}

// With the mouse grabbed the window sees every move, also outside it; moves that leave the
// frame put the pointer back on its edge.
class ClampFilter : public QObject {
public:
    explicit ClampFilter(QWindow* w) : window_(w) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove && window_) {
            // Global coordinates, to match frameGeometry, which is also measured on the screen and
            // includes the title bar and borders.
            QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            QRect frame = window_->frameGeometry();
            // QRect's right and bottom are the last pixels inside: with left 100 and width 200, x
            // is held to 100..299.
            QPoint inside(std::clamp(at.x(), frame.left(), frame.right()),
                          std::clamp(at.y(), frame.top(), frame.bottom()));
            // Moving the pointer can cause another move event; that one is already inside, so the
            // correction does not repeat itself.
            if (inside != at)
                QCursor::setPos(window_->screen(), inside);
        }
        // The base class answers false, so the window still receives each event.
        return QObject::eventFilter(watched, event);
    }

private:
    // Becomes null when the window is destroyed, which the check in eventFilter relies on.
    QPointer<QWindow> window_;
};

// The window is only watched, not owned; the filter belongs to the clip.
struct Clip {
    QPointer<QWindow> window;
    std::unique_ptr<ClampFilter> filter;
};

Clip& clip()
{
    static Clip c;
    return c;
}

// Takes the filter off the window before destroying it. With no clip active, or with its window
// already gone, only the leftovers are cleared, so it can be called at any time.
void releaseClip()
{
    Clip& c = clip();
    if (c.window) {
        c.window->setMouseGrabEnabled(false);
        if (c.filter)
            c.window->removeEventFilter(c.filter.get());
    }
    c.filter.reset();
    c.window.clear();
}

struct VirtualKey {
    int code;
    int key; // Qt key with keypad modifier where it applies
};

// Virtual-key codes of the keys a cabinet can be played with, and their Qt keys.
constexpr VirtualKey kVirtualKeys[] = {
    {0x08, Qt::Key_Backspace},
    {0x09, Qt::Key_Tab},
    {0x0C, Qt::Key_Clear},
    {0x0D, Qt::Key_Return},
    {0x10, Qt::Key_Shift},
    {0x11, Qt::Key_Control},
    {0x12, Qt::Key_Alt},
    {0x13, Qt::Key_Pause},
    {0x14, Qt::Key_CapsLock},
    {0x1B, Qt::Key_Escape},
    {0x20, Qt::Key_Space},
    {0x21, Qt::Key_PageUp},
    {0x22, Qt::Key_PageDown},
    {0x23, Qt::Key_End},
    {0x24, Qt::Key_Home},
    {0x25, Qt::Key_Left},
    {0x26, Qt::Key_Up},
    {0x27, Qt::Key_Right},
    {0x28, Qt::Key_Down},
    {0x2C, Qt::Key_Print},
    {0x2D, Qt::Key_Insert},
    {0x2E, Qt::Key_Delete},
    {0x2F, Qt::Key_Help},
    {0x5B, Qt::Key_Meta},
    {0x5C, Qt::Key_Meta},
    {0x5D, Qt::Key_Menu},
    {0x6A, (Qt::KeypadModifier | Qt::Key_Asterisk).toCombined()},
    {0x6B, (Qt::KeypadModifier | Qt::Key_Plus).toCombined()},
    {0x6C, (Qt::KeypadModifier | Qt::Key_Comma).toCombined()},
    {0x6D, (Qt::KeypadModifier | Qt::Key_Minus).toCombined()},
    {0x6E, (Qt::KeypadModifier | Qt::Key_Period).toCombined()},
    {0x6F, (Qt::KeypadModifier | Qt::Key_Slash).toCombined()},
    {0x90, Qt::Key_NumLock},
    {0x91, Qt::Key_ScrollLock},
    {0xA0, Qt::Key_Shift},
    {0xA1, Qt::Key_Shift},
    {0xA2, Qt::Key_Control},
    {0xA3, Qt::Key_Control},
    {0xA4, Qt::Key_Alt},
    {0xA5, Qt::Key_Alt},
    {0xBA, Qt::Key_Semicolon},
    {0xBB, Qt::Key_Equal},
    {0xBC, Qt::Key_Comma},
    {0xBD, Qt::Key_Minus},
    {0xBE, Qt::Key_Period},
    {0xBF, Qt::Key_Slash},
    {0xC0, Qt::Key_QuoteLeft},
    {0xDB, Qt::Key_BracketLeft},
    {0xDC, Qt::Key_Backslash},
    {0xDD, Qt::Key_BracketRight},
    {0xDE, Qt::Key_Apostrophe},
};

// Ranges are computed and the rest is looked up; 0 means no key.
int qtKeyOf(int vk)
{
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return vk; // Qt's codes for these keys are their characters
    // 0x65, for example, gives Key_0 + 5 with the keypad modifier, the keypad's 5.
    if (vk >= 0x60 && vk <= 0x69)
        return Qt::KeypadModifier | (Qt::Key_0 + (vk - 0x60));
    // Covers F1 to F24: 0x72 gives Key_F1 + 2, which is F3.
    if (vk >= 0x70 && vk <= 0x87)
        return Qt::Key_F1 + (vk - 0x70);
    for (const auto& k : kVirtualKeys) {
        if (k.code == vk)
            return k.key;
    }
    return 0;
}

} // namespace

bool clipCursorToWindow(QWindow* window, bool on)
{
    static std::atomic<bool> said{false};
    if (!on) {
        // The window argument is not looked at here: switching off releases whichever window holds
        // the clip, and null will do.
        releaseClip();
        return true;
    }
    // Tested before the release below, so a call refused here leaves an existing clip in force.
    if (!window || !window->isVisible() || !window->frameGeometry().isValid())
        return false;
    // Needed even for the same window, whose old filter must come off before a new one replaces
    // it. If the grab then fails, no clip remains.
    releaseClip();
    if (!window->setMouseGrabEnabled(true)) {
        notAvailable(said, "cursor clipping");
        return false;
    }
    Clip& c = clip();
    c.window = window;
    c.filter = std::make_unique<ClampFilter>(window);
    window->installEventFilter(c.filter.get());
    return true;
}

bool setColourKeyTransparency(QWindow* window, bool on, std::uint32_t colour)
{
    static std::atomic<bool> said{false};
    (void)colour;
    if (!window)
        return false;
    if (!on)
        return true; // never layered here, so there is nothing to take off
    notAvailable(said, "colour-key transparency");
    return false;
}

bool setMaximizeBox(QWindow* window, bool on)
{
    if (!window)
        return false;
    Qt::WindowFlags f = window->flags();
    // Buttons are chosen one by one only with the customised frame; keep the usual ones.
    if (!(f & Qt::CustomizeWindowHint))
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
             Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint;
    // Comes after the customised set is added, which includes the maximise button, so that off can
    // clear it again. A window already customised has just this one bit changed.
    f.setFlag(Qt::WindowMaximizeButtonHint, on);
    window->setFlags(f);
    return true;
}

bool setOwnerTopmost(QWindow* window, QWindow* owner, bool topmost)
{
    if (!window)
        return false;
    // A null owner removes the tie to an earlier one.
    window->setTransientParent(owner);
    window->setFlag(Qt::WindowStaysOnTopHint, topmost);
    return true;
}

bool windowRect(QWindow* window, int& left, int& top, int& width, int& height)
{
    if (!window)
        return false;
    QRect r = window->frameGeometry();
    // On failure the four outputs are left untouched.
    if (!r.isValid())
        return false;
    left = r.left();
    top = r.top();
    width = r.width();
    height = r.height();
    return true;
}

bool windowSize(QWindow* window, int& width, int& height)
{
    int left = 0, top = 0;
    return windowRect(window, left, top, width, height);
}

std::string keyNameText(int virtualKey)
{
    // 0x41 gives "A" and 0x70 gives "F1"; the native form follows the platform's way of writing
    // keys.
    int key = qtKeyOf(virtualKey);
    if (key == 0)
        return {};
    return QKeySequence(key).toString(QKeySequence::NativeText).toStdString();
}

} // namespace vorn
