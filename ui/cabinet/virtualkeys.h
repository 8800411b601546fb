#pragma once
// Windows virtual-key codes, the key codes of layouts and of the autoplay, from Qt's key codes:
// the native key of an event here is an X keysym (or nothing offscreen), so the code is made
// from the Qt key and its keypad flag with a United Kingdom / United States keyboard in mind.
// The reverse, used to type a virtual key into a widget, is kept here beside it.
#include <QString>

namespace vkeys {

// The virtual-key code of a Qt key (Qt::Key) pressed on the keypad or not; 0 when it has none.
int fromQtKey(int qtKey, bool keypad);

// The Qt key a synthetic press of virtual key vk is sent as, and whether it is a keypad key;
// 0 for a code that is not typed that way.
int toQtKey(int vk, bool* keypad);

// The name of virtual key vk as the keyboard labels it ("A", "F5", "Space", "Num+"); empty for
// a code without one.
QString keyNameText(int vk);

// The code of the key the main window is delivering itself (0 when none): every handler that
// decides on virtual-key codes takes it in place of the event's own while it is set.
extern int syntheticKeyCode;

// Sets syntheticKeyCode for one scope and restores the previous one after it, so a nested send
// puts the outer code back.
class SyntheticKeyScope {
public:
    explicit SyntheticKeyScope(int vk) : previous_(syntheticKeyCode) { syntheticKeyCode = vk; }
    ~SyntheticKeyScope() { syntheticKeyCode = previous_; }
    SyntheticKeyScope(const SyntheticKeyScope&) = delete;
    SyntheticKeyScope& operator=(const SyntheticKeyScope&) = delete;

private:
    int previous_;
};

} // namespace vkeys
