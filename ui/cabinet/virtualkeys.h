#pragma once
// Windows virtual-key codes, the key codes of layouts and of the autoplay, from Qt's key codes:
// the native key of an event here is an X keysym (or nothing offscreen), so the code is made
// from the Qt key and its keypad flag with a United Kingdom / United States keyboard in mind.
namespace vkeys {

// The virtual-key code of a Qt key (Qt::Key) pressed on the keypad or not; 0 when it has none.
int fromQtKey(int qtKey, bool keypad);

// The code the main window sets while it delivers a key event it made itself (0 when none).
int synthesisedKey();
void setSynthesisedKey(int vk);

// Sets the synthesised key for one scope and restores the previous one after it.
class SynthesisedKeyScope {
public:
    explicit SynthesisedKeyScope(int vk) : previous_(synthesisedKey()) { setSynthesisedKey(vk); }
    ~SynthesisedKeyScope() { setSynthesisedKey(previous_); }
    SynthesisedKeyScope(const SynthesisedKeyScope&) = delete;
    SynthesisedKeyScope& operator=(const SynthesisedKeyScope&) = delete;

private:
    int previous_;
};

} // namespace vkeys
