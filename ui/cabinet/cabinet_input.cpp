// The Cabinet's input: layout buttons, keys, the mouse and touch points, the touch overlay's
// buttons, the touch gestures and the touch trackball. Every press becomes a switch press, a
// timed pulse, a keypad press or a coin or note action through MachineCalls.
#include "base/diagswitch.h"
#include "base/trackball.h"
#include "machine/host/settingsstore.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/coinbuttons.h"
#include "ui/cabinet/keyslog.h"
#include "ui/cabinet/overlaybutton.h"
#include "ui/cabinet/virtualkeys.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QTimer>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// The fallback applies when nothing is stored under the name. A stored value other than the three
// accepted spellings reads as false, even where the fallback is true, so "yes" or "TRUE" turns a
// flag off.
bool settingFlag(const char* name, bool fallback)
{
    std::string v;
    if (!vorn::settingsGet(name, v))
        return fallback;
    return v == "1" || v == "true" || v == "True";
}

// Falls back both when no value is stored and when the text is not a whole number: "12" gives 12,
// "12x" gives the fallback.
int settingInt(const char* name, int fallback)
{
    std::string v;
    if (!vorn::settingsGet(name, v))
        return fallback;
    bool ok = false;
    const int n = QString::fromStdString(v).toInt(&ok);
    return ok ? n : fallback;
}

// Keys that design mode keeps from the layout: Shift, Control, Alt, Caps Lock, Page Up, Page
// Down, keypad plus and minus.
bool isDesignKey(int vk)
{
    switch (vk) {
    case 16:
    case 17:
    case 18:
    case 20:
    case 33:
    case 34:
    case 107:
    case 109: return true;
    default: return false;
    }
}

// The switches whose long press turns the button into a latched switch.
bool isLatchSwitch(int sw)
{
    return sw == 7 || sw == 71 || sw == 83;
}

} // namespace

// ---- buttons

std::int64_t Cabinet::inputClockMs() const
{
    // btnUp subtracts two readings of this clock to get the length of a hold, so it must run
    // forward steadily; a wall clock that is set back could make a long press look short. A hook,
    // when present, replaces the steady clock for both readings.
    if (inputClockHook)
        return inputClockHook();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A button without the lockout flag is never locked. With a lockout lamp set, that lamp alone
// decides: dark means locked. Otherwise one lit lamp among the button's own is enough to unlock
// it, and a lockout button with no lamp numbers of zero or more stays locked.
bool Cabinet::isLocked(const ButtonSlot& b)
{
    if (!b.lockout)
        return false;
    if (b.lockoutLamp >= 0)
        return !lampOn(b.lockoutLamp);
    for (int lamp : b.lamps)
        if (lamp >= 0 && lampOn(lamp))
            return false;
    return true;
}

// Returns the first slot containing the point, so where buttons overlap the lower index wins. Left
// and top edges belong to a button, right and bottom do not: x 10 with width 20 covers 10 up to
// just below 30, and two adjoining buttons never both match. The layout bounds are checked only
// once the layout has a size.
int Cabinet::buttonAt(QPointF p) const
{
    if (layoutWidth > 0 && layoutHeight > 0 &&
        (p.x() < 0 || p.y() < 0 || p.x() >= layoutWidth || p.y() >= layoutHeight))
        return -1;
    for (std::size_t i = 0; i < buttonSlots.size(); ++i) {
        const ButtonSlot& b = buttonSlots[i];
        if (p.x() >= b.x && p.x() < b.x + b.width && p.y() >= b.y && p.y() < b.y + b.height)
            return static_cast<int>(i);
    }
    return -1;
}

// Presses button i and fills hold with what btnUp needs to undo it. The hold is cleared first and
// filled just before a keypad or switch press; a refused press, an accepted coin or a pulse
// returns with it empty, as there is nothing to release.
void Cabinet::btnDown(std::size_t i, BtnHold& hold)
{
    hold = BtnHold{};
    if (i >= buttonSlots.size())
        return;
    const ButtonSlot& b = buttonSlots[i];
    const int sw = b.switchNumber;
    const bool locked = isLocked(b);
    if (keysLogLive())
        std::fprintf(stderr, "[btn] click sw=%d lockout=%d locked=%d coin=%d idx=%d\n", sw, b.lockout, locked,
                     b.coin, b.coinIndex);
    const bool coinCode = b.coin && b.coinIndex >= 0;
    // A coin-code button goes on even when locked, because its lock travels with the coin as the
    // veto and is judged there. Other locked buttons stop here with a sound and a repaint.
    if (locked && !coinCode) {
        playButtonSound(true);
        update();
        return;
    }
    if (coinCode) {
        // The machine may ask the veto later (its coin entry waits on sounds); on a worker's
        // machine it asks under the machine's lock, which a live lamp read would take again.
        std::function<bool()> veto;
        if (runsOnWorker()) {
            veto = [locked] { return locked; };
        } else {
            QPointer<Cabinet> self(this);
            const int sl = b.switchNumber;
            // This callback can outlive the press, so it checks that the Cabinet still exists and
            // that slot i still carries the same switch before reading the lamps. If either has
            // changed it answers false, meaning no veto.
            veto = [self, i, sl] {
                return self && i < self->buttonSlots.size() && self->buttonSlots[i].switchNumber == sl &&
                       self->isLocked(self->buttonSlots[i]);
            };
        }
        // When the action is not taken, control falls through to the switch handling below, so the
        // button then acts through its switch number.
        if (buttonAction(b.coinIndex, b.coinArg1, b.coinArg2, std::move(veto))) {
            if (keysLogLive())
                std::fprintf(stderr, "[btn] coin index %d taken by the board's coin path\n", b.coinIndex);
            ++coinsIn;
            update();
            return;
        }
        if (keysLogLive())
            std::fprintf(stderr, "[btn] coin index %d not taken by the board's coin path: switch %d\n",
                         b.coinIndex, sw);
    } else if (b.coin) {
        // insertCoin adds to coinsIn itself, so only the coinEntry branch counts here; counting
        // after both would record one coin twice.
        if (coinEntry(7))
            ++coinsIn;
        else
            insertCoin(0);
        update();
        return;
    }
    // A coin switch gets a timed pulse whose length does not depend on how long the button is
    // held, so no hold is recorded.
    if (sw >= 0 && isCoinSwitch(sw)) {
        pulseSwitch(sw);
        update();
        return;
    }
    hold = BtnHold{static_cast<int>(i), sw, inputClockMs(), false};
    // A latched button skips the keypad path: btnUp leaves the latch alone for keypad holds, so a
    // button pressed that way could not be unlatched.
    if (sw >= 0 && !b.latched && isKeypadKeyActive(sw)) {
        hold.keypad = true;
        keypadPress(sw);
    } else {
        pressSwitch(sw);
    }
    playButtonSound(true);
    update();
}

// Ends a hold made by btnDown. Callers take the hold out of their own records first or own it
// outright, so one press is released once.
void Cabinet::btnUp(const BtnHold& h)
{
    const std::int64_t held = inputClockMs() - h.pressTimeMs;
    if (keysLogLive() && h.buttonIndex >= 0)
        std::fprintf(stderr, "[btn] release sw=%d held=%lld ms\n", h.switchNumber,
                     static_cast<long long>(held));
    // A hold made before the buttons were rebuilt may point at another button now: it then
    // only opens the switch it closed.
    const bool valid = h.buttonIndex >= 0 && static_cast<std::size_t>(h.buttonIndex) < buttonSlots.size() &&
                       buttonSlots[static_cast<std::size_t>(h.buttonIndex)].switchNumber == h.switchNumber;
    if (!valid) {
        if (h.switchNumber >= 0) {
            setSwitch(h.switchNumber, false);
            update();
        }
        return;
    }
    ButtonSlot& b = buttonSlots[static_cast<std::size_t>(h.buttonIndex)];
    const int s = b.switchNumber;
    // A hold of 450 ms or more flips the latch. For switch 71, a 500 ms press latches it and the
    // switch stays closed after release; a later 200 ms press leaves it latched and closed;
    // another 500 ms press unlatches it and opens the switch.
    if (isLatchSwitch(s) && held >= 450 && !h.keypad)
        b.latched = !b.latched;
    if (!h.keypad) {
        if (b.latched)
            setSwitch(s, true);
        else
            releaseSwitch(s);
    }
    // The release sound is left out while the button stays latched, since its switch has not
    // opened.
    if (!b.latched)
        playButtonSound(false);
    update();
}

int Cabinet::coinSwitchFor(int n)
{
    // The machines here take coins through their coin-code hooks; none keeps a table of coin
    // switches by coin index yet.
    (void)n;
    return -1;
}

// Inserts coin n through the machine's coin hook, or failing that by pulsing a coin switch. With
// no hook and no switch for n it returns before coinsIn is raised, so a coin that went nowhere is
// not counted.
void Cabinet::insertCoin(int n)
{
    if (hasCoinHook()) {
        // The qualified name matters: a plain insertCoin here would call this method again without
        // end. The offset makes coin 0 arrive as 7, the number btnDown hands to coinEntry.
        MachineCalls::insertCoin(n + 7);
    } else {
        const int sw = coinSwitchFor(n);
        if (sw < 0)
            return;
        pulseSwitch(sw);
    }
    ++coinsIn;
}

// Clicks the first non-coin button carrying this switch and lets it go 150 ms later. True means
// such a button was found, not that the press was accepted: a locked one also returns true.
bool Cabinet::clickSwitch(int sw)
{
    for (std::size_t i = 0; i < buttonSlots.size(); ++i) {
        if (buttonSlots[i].switchNumber != sw || buttonSlots[i].coin)
            continue;
        auto hold = std::make_shared<BtnHold>();
        btnDown(i, *hold);
        // The shared hold keeps the press data alive until the timer fires, after this function
        // has returned. Passing this as the timer's context drops the release if the Cabinet is
        // destroyed first. At 150 ms the hold stays well under the 450 ms that flips a latch.
        if (hold->buttonIndex >= 0)
            QTimer::singleShot(150, this, [this, hold] { btnUp(*hold); });
        return true;
    }
    return false;
}

// Here n counts coin buttons, not slots. With slots plain, coin, plain, coin, asking for n = 1
// clicks slot 3.
bool Cabinet::clickCoinButton(int n)
{
    if (n < 0)
        return false;
    int seen = 0;
    for (std::size_t i = 0; i < buttonSlots.size(); ++i) {
        // The order of the two tests matters: seen is raised only when the slot is a coin button,
        // because the second test is skipped for the others.
        if (!buttonSlots[i].coin || seen++ != n)
            continue;
        auto hold = std::make_shared<BtnHold>();
        btnDown(i, *hold);
        if (hold->buttonIndex >= 0)
            QTimer::singleShot(300, this, [this, hold] { btnUp(*hold); });
        return true;
    }
    return false;
}

// The slot's own caption wins. An empty one is replaced by the decoded caption of the layout
// button it came from, and stays empty when the layout index is out of range.
QString Cabinet::buttonCaption(const ButtonSlot& b) const
{
    if (!b.caption.isEmpty() || b.layoutIndex < 0 ||
        static_cast<std::size_t>(b.layoutIndex) >= layout.buttons.size())
        return b.caption;
    return decodeLayoutText(layout.buttons[static_cast<std::size_t>(b.layoutIndex)].caption);
}

int Cabinet::coinButtonIndex()
{
    // The search gets captions through buttonCaption instead of reading the slot's field, so a
    // slot whose caption is still in the layout can be matched too.
    return coinbuttons::coinButton(
        buttonSlots, systemName(), [this](int sw) { return isCoinSwitch(sw); },
        [this](const ButtonSlot& b) { return buttonCaption(b); });
}

int Cabinet::noteButtonIndex()
{
    return coinbuttons::noteButton(
        buttonSlots, [this](int sw) { return isCoinSwitch(sw); },
        [this](const ButtonSlot& b) { return buttonCaption(b); });
}

bool Cabinet::hasNoteInput()
{
    return noteButtonIndex() >= 0 || hasNoteValidator();
}

// A note validator in the machine decides when there is one. Without it, having a note button in
// the layout is enough to accept notes.
bool Cabinet::noteAccepted()
{
    if (hasNoteValidator())
        return MachineCalls::noteAccepted(3);
    return noteButtonIndex() >= 0;
}

// ---- keys

int Cabinet::eventVirtualKey(const QKeyEvent* event) const
{
    // A nonzero synthetic code overrides whatever the event carries. Next comes the native code on
    // Windows, and last the translation from the Qt key, which needs the keypad modifier to tell
    // keypad keys from their twins on the main block.
    if (const int vk = vkeys::syntheticKeyCode)
        return vk;
#ifdef Q_OS_WIN
    if (event->nativeVirtualKey())
        return static_cast<int>(event->nativeVirtualKey());
#endif
    return vkeys::fromQtKey(event->key(), event->modifiers().testFlag(Qt::KeypadModifier));
}

// Offers Shift with C, P, R, S or T to the hook, for presses and releases alike; the hook's answer
// decides whether the key is used up. Control held as well rules the shortcut out, and
// auto-repeats are left out so a held key does not fire it again.
bool Cabinet::shiftKeyShortcut(QKeyEvent* event, bool pressed)
{
    if (!shiftKeyHook || event->isAutoRepeat())
        return false;
    const Qt::KeyboardModifiers m = event->modifiers();
    if (!m.testFlag(Qt::ShiftModifier) || m.testFlag(Qt::ControlModifier))
        return false;
    const int key = event->key();
    if (key != Qt::Key_C && key != Qt::Key_P && key != Qt::Key_R && key != Qt::Key_S && key != Qt::Key_T)
        return false;
    return shiftKeyHook(key, pressed);
}

void Cabinet::keyPressEvent(QKeyEvent* event)
{
    if (pictureMode) {
        event->ignore();
        return;
    }
    // In normal play this hook sees the key before everything else and can swallow it; in design
    // mode it is not asked about presses.
    if (!editMode && keyEventHook && keyEventHook(event, true))
        return;
    // An installed key hook replaces the built-in order below: the Shift shortcuts, pickKey and
    // designKey are not tried here. What the hook declines goes to the layout, and what the layout
    // declines goes to unhandledKeyHook.
    if (keyPressHook) {
        if (keyPressHook(event))
            return;
        const bool skipped = editMode && isDesignKey(eventVirtualKey(event));
        if (skipped || !hotKeyDown(event)) {
            if (unhandledKeyHook)
                unhandledKeyHook(event);
            else
                event->ignore();
        }
        return;
    }
    if (shiftKeyShortcut(event, true) || pickKey(event))
        return;
    // Only a result of 1 from designKey ends the handling; with another result the key may still
    // reach the layout.
    if (recordDesignActive() && designKey(event) == 1)
        return;
    // Their releases never reach the layout in design mode, so their presses must not either:
    // a switch closed by one would stay closed.
    if (editMode && isDesignKey(eventVirtualKey(event))) {
        event->ignore();
        return;
    }
    if (!hotKeyDown(event))
        event->ignore();
}

void Cabinet::keyReleaseEvent(QKeyEvent* event)
{
    // While a key is held, repeat releases can arrive between repeat presses. Acting on them would
    // open the switch although the key is still down.
    if (pictureMode || event->isAutoRepeat()) {
        event->ignore();
        return;
    }
    // The result is not used: this hook can swallow a press but not a release, so a switch closed
    // earlier can still be opened further down.
    if (keyEventHook)
        keyEventHook(event, false);
    if (keyReleaseHook && keyReleaseHook(event))
        return;
    // Without the window's hook the Cabinet ends a lasso itself when Shift is let go.
    if (!keyReleaseHook && event->key() == Qt::Key_Shift && editMode && lassoMode && lassoActive) {
        finishLasso();
        return;
    }
    if (!keyReleaseHook && shiftKeyShortcut(event, false))
        return;
    if (editMode && isDesignKey(eventVirtualKey(event)))
        return;
    // A key the layout does not use goes on to the window, as its press did.
    const int v = eventVirtualKey(event);
    // This must be worked out before hotKeyUp, which removes the key from coinKeysDown; afterwards
    // a coin key mapped only there would look unused.
    const bool used = coinKeysDown.count(v) || keySwitchMap.count(v) || keySwitchMap.count(event->key()) ||
                      keyButtonMap.count(v);
    hotKeyUp(event);
    if (!used)
        event->ignore();
}

// True means the key belongs to the layout, even when nothing was pressed because the button is
// locked or the event is a repeat. The caller passes on only keys that return false.
bool Cabinet::hotKeyDown(QKeyEvent* event)
{
    const int v = eventVirtualKey(event);
    auto sit = keySwitchMap.find(v);
    if (sit == keySwitchMap.end())
        sit = keySwitchMap.find(event->key());
    const auto bit = keyButtonMap.find(v);
    if (sit == keySwitchMap.end() && bit == keyButtonMap.end())
        return false;
    // Tested after the lookup so that repeats of layout keys are used up here while repeats of
    // other keys still go on to the window.
    if (event->isAutoRepeat())
        return true;
    if (bit != keyButtonMap.end() && bit->second >= 0 &&
        static_cast<std::size_t>(bit->second) < buttonSlots.size()) {
        const ButtonSlot& b = buttonSlots[static_cast<std::size_t>(bit->second)];
        if (b.coin && b.coinIndex >= 0) {
            const bool locked = isLocked(b);
            if (buttonAction(b.coinIndex, b.coinArg1, b.coinArg2, [locked] { return locked; })) {
                ++coinsIn;
                // Remembered so that the release ends in hotKeyUp without opening a switch: the
                // coin path closed none.
                coinKeysDown.insert(v);
                return true;
            }
        }
        // Reached when the button has no coin code or its coin was not taken. The lock then stops
        // the key from pressing the switch, yet the key still counts as used.
        if (isLocked(b))
            return true;
    }
    if (sit == keySwitchMap.end())
        return true;
    const int sw = sit->second;
    if (keysLogLive())
        std::fprintf(stderr, "[key] DOWN vk=0x%02x -> sw=%d CLOSE\n", v, sw);
    if (isKeypadKeyActive(sw))
        keypadPress(sw);
    else
        pressSwitch(sw);
    return true;
}

void Cabinet::hotKeyUp(QKeyEvent* event)
{
    const int v = eventVirtualKey(event);
    auto sit = keySwitchMap.find(v);
    if (sit == keySwitchMap.end())
        sit = keySwitchMap.find(event->key());
    if (coinKeysDown.erase(v))
        return;
    if (sit == keySwitchMap.end())
        return;
    const int sw = sit->second;
    if (keysLogLive())
        std::fprintf(stderr, "[key] UP   vk=0x%02x -> sw=%d OPEN\n", v, sw);
    // A keypad press is complete when the key goes down, so its release has no switch to open.
    if (!isKeypadKeyActive(sw))
        releaseSwitch(sw);
}

// Does the work of hotKeyDown and hotKeyUp for a bare key code. There is no event, so the switch
// map is searched by virtual code alone, and keys that match nothing are dropped silently.
void Cabinet::pressVk(int v, bool down)
{
    const auto sit = keySwitchMap.find(v);
    const int sw = sit == keySwitchMap.end() ? -1 : sit->second;
    if (keysLogLive())
        std::fprintf(stderr, "[key] autoplay vk=0x%02x %s sw=%d\n", v, down ? "DOWN" : "UP", sw);
    if (!down) {
        // The coin record is erased first, whatever else is true of the key, so a later release of
        // the same key is not mistaken for a coin's.
        if (!coinKeysDown.erase(v) && sit != keySwitchMap.end() && !isKeypadKeyActive(sw))
            releaseSwitch(sw);
        return;
    }
    const auto bit = keyButtonMap.find(v);
    if (bit != keyButtonMap.end() && bit->second >= 0 &&
        static_cast<std::size_t>(bit->second) < buttonSlots.size()) {
        const ButtonSlot& b = buttonSlots[static_cast<std::size_t>(bit->second)];
        if (b.coin && b.coinIndex >= 0) {
            const bool locked = isLocked(b);
            if (buttonAction(b.coinIndex, b.coinArg1, b.coinArg2, [locked] { return locked; })) {
                ++coinsIn;
                coinKeysDown.insert(v);
                return;
            }
        }
        if (isLocked(b))
            return;
    }
    if (sit == keySwitchMap.end())
        return;
    if (isKeypadKeyActive(sw))
        keypadPress(sw);
    else
        pressSwitch(sw);
}

// ---- mouse

void Cabinet::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    // Both hooks receive every press, move and release ahead of the Cabinet, with 0 for a press, 2
    // for a move and 1 for a release. Either can use the event up.
    if (pointerHook && pointerHook(event, 0))
        return;
    if (pointerCaptureHook && pointerCaptureHook(event, 0))
        return;
    const QPointF wp = event->position();
    const QPointF lp = windowToLayout(wp);
    const Qt::MouseButton button = event->button();

    if (button == Qt::LeftButton && !editMode && !pictureMode && settingFlag("DragReels", false)) {
        const int x = static_cast<int>(lp.x()), y = static_cast<int>(lp.y());
        auto inside = [x, y](int rx, int ry, int rw, int rh) {
            return x >= rx && x < rx + rw && y >= ry && y < ry + rh;
        };
        // The loops run to the end instead of stopping at the first hit, so among overlapping
        // reels the last one listed is taken, and a band reel is preferred to a fancy reel.
        int found = -1;
        for (const FancyReelEntry& e : fancyReels)
            if (e.draw && e.draw->ready && inside(e.x, e.y, e.w, e.h))
                found = e.number;
        for (const BandReelEntry& e : bandReels)
            if (e.draw && e.draw->ready && inside(e.x, e.y, e.w, e.h))
                found = e.number;
        if (found >= 0) {
            reelDrag = found;
            reelDragGrab = QPoint(x, y);
            return;
        }
    }
    if (button == Qt::MiddleButton) {
        if (!pictureMode)
            setMiddleClickSwitch(true);
        if (editMode && recordDesignActive()) {
            if (zoomLevel != 0)
                centreZoomOn(lp);
            return;
        }
        if (!editMode)
            return;
    }
    if (button == Qt::RightButton && !editMode) {
        // The magnifier needs a hook that agrees; with no hook installed it does not open. It
        // stays up until the right button is released.
        if (!pictureMode && !magnifierShown && magnifierAllowedHook && magnifierAllowedHook())
            showMagnifier(wp, magnifierSizeHook ? magnifierSizeHook() : 300,
                          settingInt("MagnifierScale2", 10));
        return;
    }
    if (editMode) {
        if (devicePress(event, lp))
            return;
        if (recordDesignActive()) {
            recPress(event, lp);
            return;
        }
    }
    if (button != Qt::LeftButton)
        return;
    if (keysLogLive())
        std::fprintf(stderr, "[mouse] press at %.0f,%.0f\n", wp.x(), wp.y());
    if (editMode || pictureMode)
        return;
    // The order of these checks decides what lies on top: overlay buttons, then tickets, then the
    // touch screen, then layout buttons. The overlay is tested in window coordinates, the rest in
    // layout coordinates.
    if (overlayPress(kMouseKey, wp))
        return;
    if (tearTicketAt(lp))
        return;
    if (touchScreenPointer(lp, true))
        return;
    // A press without its release (a lost grab) must not leave its switch closed.
    if (auto it = heldButtons.find(kMouseKey); it != heldButtons.end()) {
        // The hold is copied before the erase, which destroys the map's entry.
        const BtnHold old = it->second;
        heldButtons.erase(it);
        btnUp(old);
    }
    const int i = buttonAt(lp);
    if (i >= 0)
        btnDown(static_cast<std::size_t>(i), heldButtons[kMouseKey]);
}

void Cabinet::mouseMoveEvent(QMouseEvent* event)
{
    if (pointerHook && pointerHook(event, 2))
        return;
    if (pointerCaptureHook && pointerCaptureHook(event, 2))
        return;
    const QPointF wp = event->position();
    const QPointF lp = windowToLayout(wp);
    if (magnifierShown) {
        magnifierCentre = wp;
        update();
    }
    if (reelDrag >= 0) {
        dragReelTo(lp);
        return;
    }
    if (pointerPosHook && !pictureMode) {
        if (editMode && zoomLevel != 0) {
            pointerPosHook(static_cast<int>(wp.x()), static_cast<int>(wp.y()));
        } else {
            // Only the view's offset is taken off, so the position reported is in window pixels
            // from the layout's corner, not in layout units.
            const ViewMapping m = viewMapping();
            pointerPosHook(static_cast<int>(wp.x() - m.offsetX), static_cast<int>(wp.y() - m.offsetY));
        }
    }
    if (overlayMove(kMouseKey, wp))
        return;
    // Once a touch has started on the screen, moves keep going to it even past its edge, so a drag
    // does not fall through to other handling.
    if (touchScreenCaptured) {
        touchScreenPointer(lp, true);
        return;
    }
    if (!editMode)
        return;
    if (deviceMove(event, lp))
        return;
    if (recordDesignActive())
        designMove(event, lp);
}

void Cabinet::mouseReleaseEvent(QMouseEvent* event)
{
    if (pointerHook && pointerHook(event, 1))
        return;
    if (pointerCaptureHook && pointerCaptureHook(event, 1))
        return;
    const QPointF lp = windowToLayout(event->position());
    const Qt::MouseButton button = event->button();
    if (touchScreenCaptured && button == Qt::LeftButton) {
        touchScreenPointer(lp, false);
        return;
    }
    if (button == Qt::MiddleButton && !pictureMode)
        setMiddleClickSwitch(false);
    if (button == Qt::RightButton && !editMode && magnifierShown) {
        hideMagnifier();
        return;
    }
    if (button == Qt::LeftButton && reelDrag >= 0) {
        // Scroll distances are measured from where the machine has the drum, so a scroll of zero
        // puts the reel back there when the drag ends.
        for (FancyReelEntry& e : fancyReels)
            if (e.number == reelDrag && e.draw && e.draw->ready)
                e.draw->scrollBy(0);
        for (BandReelEntry& e : bandReels)
            if (e.number == reelDrag && e.draw && e.draw->ready)
                reelDragTo(*e.draw, e.draw->lastPosition);
        reelDrag = -1;
        update();
        return;
    }
    if (editMode) {
        if (button == Qt::LeftButton && deviceDrag) {
            const int device = deviceDrag;
            const QRect now = techDeviceRect(device);
            deviceDrag = 0;
            deviceResizing = false;
            // A click that leaves the device where it was does not report the layout as edited.
            if (now != deviceStartRect && layoutEditedHook)
                layoutEditedHook();
            return;
        }
        if (recordDesignActive())
            designRelease(event, lp);
    }
    if (overlayRelease(kMouseKey, false))
        return;
    if (button != Qt::LeftButton)
        return;
    if (auto it = heldButtons.find(kMouseKey); it != heldButtons.end()) {
        const BtnHold hold = it->second;
        heldButtons.erase(it);
        btnUp(hold);
    }
}

void Cabinet::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!editMode)
        return;
    // Qt delivers this event in place of the second press of a double click. Record design has to
    // see that press, so it is handed on as an ordinary one.
    if (recordDesignActive()) {
        mousePressEvent(event);
        return;
    }
    const QPointF lp = windowToLayout(event->position());
    const std::vector<ItemRect> items = itemRects();
    // Searched from the end, so where items overlap the one listed last is picked.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (QRectF(it->x, it->y, it->width, it->height).contains(lp)) {
            highlightItem(it->kind, it->id);
            if (componentsChangedHook)
                componentsChangedHook();
            if (itemPropertiesHook)
                itemPropertiesHook();
            else
                editProperties();
            return;
        }
}

void Cabinet::leaveEvent(QEvent* event)
{
    if (pointerPosHook && !pictureMode)
        pointerPosHook(-1, -1);
    QWidget::leaveEvent(event);
}

void Cabinet::wheelEvent(QWheelEvent* event)
{
    const int dy = event->angleDelta().y();
    // The hook gets the direction alone, not the distance: an angle of 120 gives 1 and -240 gives
    // -1.
    if (!pictureMode && dy != 0 && wheelHook)
        wheelHook(dy > 0 ? 1 : -1);
    if (pictureMode || (editMode && !recordDesignActive())) {
        QWidget::wheelEvent(event);
        return;
    }
    if (editMode) {
        // The sign is the reverse of wheelHook's: an angle of 120 gives a zoom step of -1.
        const int step = dy > 0 ? -1 : 1;
        if (zoomStepHook)
            zoomStepHook(step);
        else
            setZoom(step);
    }
    event->accept();
}

void Cabinet::dragReelTo(QPointF lp)
{
    const int x = static_cast<int>(lp.x()), y = static_cast<int>(lp.y());
    for (FancyReelEntry& e : fancyReels) {
        // A band of no length cannot be scrolled (800 / 0 would divide by zero).
        if (e.number != reelDrag || !e.draw || !e.draw->ready || e.draw->bandLength <= 0)
            continue;
        // The renderer draws the scroll from where the machine has the drum, so each move hands
        // it the whole distance from the grab; in floating point, as 800 pixels a band length
        // leaves a fraction of a step per pixel.
        const int along = e.draw->horizontal ? reelDragGrab.x() - x : reelDragGrab.y() - y;
        // With a band length of 400, dragging 100 pixels scrolls 50, and a single pixel scrolls
        // 0.5, which whole-number division would turn into 0.
        double scroll = along * static_cast<double>(e.draw->bandLength) / 800.0;
        if (e.draw->reversed)
            scroll = -scroll;
        e.draw->scrollBy(static_cast<float>(scroll));
    }
    for (BandReelEntry& e : bandReels) {
        if (e.number != reelDrag || !e.draw || !e.draw->ready)
            continue;
        // Pixels of drag per reel step. With 24 steps it is 50, so 120 pixels upward moves 2 steps
        // and 49 pixels moves none. Above 1200 steps the division gives 0, which is raised to 1
        // because the next division uses it.
        int step = e.draw->steps > 0 ? 1200 / e.draw->steps : 1;
        if (step == 0)
            step = 1;
        int delta = (reelDragGrab.y() - y) / step;
        if (e.draw->reversed)
            delta = -delta;
        reelDragTo(*e.draw, e.draw->lastPosition + delta);
    }
    update();
}

void Cabinet::showMagnifier(QPointF p, int size, int scale)
{
    magnifierShown = true;
    magnifierCentre = p;
    magnifierRadius = size / 2;
    magnifierScale = scale;
    magnifierFill = backgroundFillColour;
    setCursor(Qt::BlankCursor);
    update();
}

void Cabinet::hideMagnifier()
{
    // Without this test, hiding a magnifier that is not shown would also clear a cursor set
    // elsewhere, such as the resize cursor from deviceMove.
    if (!magnifierShown)
        return;
    magnifierShown = false;
    unsetCursor();
    update();
}

QRect Cabinet::touchScreenArea()
{
    if (touchScreenRect.width() > 0 && touchScreenRect.height() > 0)
        return touchScreenRect;
    // A layout without a video screen of its own is covered by the machine's picture (see
    // paintContent), and the screen being touched is that picture.
    if (pictureMode || !videoFeeds.empty() || layoutWidth <= 0 || layoutHeight <= 0)
        return {};
    // The frame's size serves just to prove there is a picture to touch; the area returned is the
    // layout's, and an empty rectangle means no touch screen.
    int fw = 0, fh = 0;
    if (!videoFrame(fw, fh) || fw <= 0 || fh <= 0)
        return {};
    return QRect(0, 0, layoutWidth, layoutHeight);
}

bool Cabinet::touchScreenPointer(QPointF p, bool down)
{
    if (!acceptsAnalogInput())
        return false;
    const QRect area = touchScreenArea();
    if (area.width() <= 0 || area.height() <= 0)
        return false;
    // The position is sent as a fraction of the area: with left 100 and width 400, x = 300 gives
    // 0.5.
    const double fx = (p.x() - area.left()) / area.width();
    const double fy = (p.y() - area.top()) / area.height();
    // The bounds apply to the press that starts a touch. Later moves and the release go through
    // from outside, with fractions that may be below 0 or reach 1 and more.
    if (down && !touchScreenCaptured && (fx < 0 || fx >= 1 || fy < 0 || fy >= 1))
        return false;
    setAnalogInput(down ? 1 : 0, fx, fy);
    touchScreenCaptured = down;
    return true;
}

// ---- technician devices in design mode

QRect Cabinet::techDeviceRect(int device) const
{
    // The device number indexes the array directly, so it must be 1 to 3; other numbers read as an
    // empty rectangle here and are ignored by setTechDeviceRect.
    return device >= 1 && device <= 3 ? techDeviceRects[static_cast<std::size_t>(device)] : QRect();
}

void Cabinet::setTechDeviceRect(int device, const QRect& r)
{
    if (device >= 1 && device <= 3)
        techDeviceRects[static_cast<std::size_t>(device)] = r;
}

bool Cabinet::deviceHandleAt(int device, QPoint p) const
{
    if (device != 1 && device != 3)
        return false;
    const QRect r = techDeviceRect(device);
    // QRect's right() is left + width - 1, so a device at x 100 with width 50 has its handle from
    // 140 to 154. The 5 pixels outside the device match the margin devicePress adds; change them
    // together, or the outer part of the handle cannot be grabbed.
    return p.x() >= r.right() - 9 && p.x() <= r.right() + 5 && p.y() >= r.bottom() - 9 &&
           p.y() <= r.bottom() + 5;
}

bool Cabinet::devicePress(QMouseEvent* event, QPointF lp)
{
    const QPoint p = lp.toPoint();
    int hit = 0;
    // The ticket dispenser's slot joins with the ticket strip.
    if (techDeviceEnabled[1] && techDeviceRect(1).adjusted(-4, -4, 5, 5).contains(p))
        hit = 1;
    else if (techDeviceEnabled[3] && techDeviceRect(3).adjusted(-2, -2, 5, 5).contains(p))
        hit = 3;
    if (!hit) {
        if (deviceHover) {
            deviceHover = 0;
            update();
        }
        return false;
    }
    deviceHover = hit;
    update();
    if (event->button() == Qt::RightButton) {
        if (deviceMenuHook)
            deviceMenuHook(event->globalPosition().toPoint(), hit);
        return true;
    }
    // The grab point and starting rectangle are kept for the whole drag; deviceMove works from
    // them, and mouseReleaseEvent compares against the rectangle.
    if (event->button() == Qt::LeftButton) {
        deviceDrag = hit;
        deviceGrab = p;
        deviceStartRect = techDeviceRect(hit);
        deviceResizing = deviceHandleAt(hit, p);
    }
    return true;
}

bool Cabinet::deviceMove(QMouseEvent* event, QPointF lp)
{
    const QPoint p = lp.toPoint();
    if (deviceDrag) {
        const QPoint d = p - deviceGrab;
        QRect r = deviceStartRect;
        // Sizes are computed from the starting rectangle, not the last one, so the minimum of 40
        // by 30 leaves no error behind. From width 100, a drag of -80 gives 40, and moving back to
        // -50 gives 50.
        if (deviceResizing)
            r.setSize(QSize(std::max(40, deviceStartRect.width() + d.x()),
                            std::max(30, deviceStartRect.height() + d.y())));
        else
            r.translate(d);
        setTechDeviceRect(deviceDrag, r);
        update();
        return true;
    }
    // With the left button down and no device being dragged, the move belongs to the layout's own
    // design handling, so the handles are not tested.
    if (event->buttons().testFlag(Qt::LeftButton))
        return false;
    for (int device : {1, 3}) {
        if (techDeviceEnabled[static_cast<std::size_t>(device)] && deviceHandleAt(device, p)) {
            setCursor(Qt::SizeFDiagCursor);
            return true;
        }
    }
    return false;
}

bool keysLogOnce()
{
    // The switch object is built on the first call and kept for later ones, whereas keysLogLive
    // asks for the environment flag on each call.
    static const vorn::DiagSwitch on("TAMB_KEYS", vorn::EnvMeaning::Set);
    return on.on();
}

bool keysLogLive()
{
    return vorn::environmentFlag("TAMB_KEYS");
}
