// Taps made for the user by the shells: the coin button pressed and let go again, and the hold
// of the touch overlay's exit button.
#include "base/diagswitch.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/keyslog.h"

#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// A hold of this long ends the exit button's press.
constexpr double kExitHoldMs = 500.0;
// The key '0' as a button's shortcut: a coin on it stands for every button on that key.
constexpr int kZeroKey = 48;

} // namespace

double Cabinet::exitHoldShare(bool pressedOnExit, bool moved, std::int64_t heldMs)
{
    if (!pressedOnExit || moved)
        return -1.0;
    return std::min(1.0, static_cast<double>(std::max<std::int64_t>(heldMs, 0)) / kExitHoldMs);
}

double Cabinet::exitHoldProgress() const
{
    const bool onExit = overlayPointer != kNoPointer && overlayPressed && overlayPressed == overlayExitButton;
    return exitHoldShare(onExit, overlayMoved, inputClockMs() - overlayPressMs);
}

bool Cabinet::tapCoin()
{
    if (!tapHeld.empty())
        return false;
    const int coin = coinButtonIndex();
    if (coin < 0)
        return false;
    std::vector<std::size_t> pressed;
    if (buttonSlots[static_cast<std::size_t>(coin)].shortcut == kZeroKey) {
        for (std::size_t i = 0; i < buttonSlots.size(); ++i)
            if (buttonSlots[i].shortcut == kZeroKey)
                pressed.push_back(i);
    } else {
        pressed.push_back(static_cast<std::size_t>(coin));
    }
    for (std::size_t i : pressed) {
        if (keysLogOnce())
            std::fprintf(stderr, "[overlay] coin tap -> btns[%d]\n", static_cast<int>(i));
        BtnHold hold;
        btnDown(i, hold);
        if (hold.buttonIndex < 0 && hold.switchNumber < 0)
            continue;
        tapHeld.push_back(hold);
    }
    const int generation = loadGeneration;
    QTimer::singleShot(kCoinTapMs, this, [this, generation] {
        std::vector<BtnHold> taken;
        taken.swap(tapHeld);
        // A game loaded since the tap has other buttons: what the tap held is simply dropped.
        if (generation != loadGeneration)
            return;
        for (const BtnHold& h : taken)
            btnUp(h);
    });
    return true;
}
