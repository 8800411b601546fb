// The Cabinet's touch input: touch points pressing layout buttons, the touch overlay's buttons,
// the pan and pinch gestures of the touch shell and the touch trackball.
#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "base/files.h"
#include "base/trackball.h"
#include "layout/layout.h"
#include "machine/host/machineapi.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/keyslog.h"

#include "ui/cabinet/overlaybutton.h"
#include <QDir>
#include <QKeyEvent>

#include <QPointingDevice>
#include <QTimer>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Turns touch points into button presses, overlay taps, view gestures and trackball movement.
// event offers each touch event to panGesture and pinchGesture first; if neither takes it, its
// points go one by one to the overlay, the ticket strip, the trackball and the layout buttons.
// heldButtons links a finger to the button it holds, so whatever takes a finger over must release
// that hold. The overlay has a single owner, overlayPointer, and its taps hold a button for a
// short time by timer. Trackball movement gathers in shared counters until touchTrackballPoll
// collects it.
bool isTouch(QEvent::Type t)
{
    return t == QEvent::TouchBegin || t == QEvent::TouchUpdate || t == QEvent::TouchEnd ||
           t == QEvent::TouchCancel;
}

double manhattan(QPointF d)
{
    return std::abs(d.x()) + std::abs(d.y());
}

} // namespace

// exchange reads and zeroes each counter in one step, so what a drag adds in the meantime is kept
// for the next poll. The result is the number of axis movements, not the distance, which goes into
// totalX and totalY.
int32_t touchTrackballPoll()
{
    TrackballState& s = trackballState();
    const int x = s.touchX.exchange(0), y = s.touchY.exchange(0), moves = s.touchMoves.exchange(0);
    s.totalX += x;
    s.totalY += y;
    if (s.logging && moves)
        std::fprintf(stderr, "[TRACKBALL] touch %d %d (%d moves)\n", x, y, moves);
    return moves;
}

bool Cabinet::event(QEvent* e)
{
    // Tab belongs to the machine front (its hooks light the reels or pick a component): it does
    // not move the focus on.
    if (e->type() == QEvent::KeyPress && !pictureMode) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
            !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(k);
            return k->isAccepted();
        }
    }
    if (pictureMode || !isTouch(e->type()))
        return QWidget::event(e);
    auto* te = static_cast<QTouchEvent*>(e);
    const bool cancel = e->type() == QEvent::TouchCancel;
    const QPointingDevice* device = te->pointingDevice();
    if (keysLogLive())
        for (const QEventPoint& p : te->points())
            std::fprintf(stderr, "[touch] type=%d zid=%d id=%d state=%d at %.0f,%.0f in %dx%d\n",
                         static_cast<int>(e->type()), device ? static_cast<int>(device->type()) : -1, p.id(),
                         static_cast<int>(p.state()), p.position().x(), p.position().y(), width(), height());
    // Edit mode and devices other than a touch screen, such as touchpads, get the widget's default
    // handling.
    if (editMode || !device || device->type() != QInputDevice::DeviceType::TouchScreen)
        return QWidget::event(e);
    // A gesture takes the whole event, so releases in it do not reach the loop below. That is why
    // both gestures let go of the touch holds when they start.
    if (panGesture(te) || pinchGesture(te)) {
        te->accept();
        return true;
    }
    for (const QEventPoint& p : te->points()) {
        // The base sets touch keys apart from lower keys in heldButtons; releaseTouchHolds tells
        // them apart by it.
        const int k = p.id() + kTouchKeyBase;
        const QPointF wp = p.position();
        if (cancel || p.state() == QEventPoint::Released) {
            if (overlayRelease(k, cancel))
                continue;
            trackballTouches.erase(k);
            if (auto it = heldButtons.find(k); it != heldButtons.end()) {
                // The hold is copied because the erase destroys the entry it lies in.
                const BtnHold hold = it->second;
                heldButtons.erase(it);
                btnUp(hold);
            }
        } else if (p.state() == QEventPoint::Updated) {
            // overlayMove claims its finger even before it counts as a drag, so a finger on an
            // overlay button does not roll the trackball.
            if (!overlayMove(k, wp) && touchTrackball)
                trackballDrag(k, wp);
        } else if (p.state() == QEventPoint::Pressed) {
            if (overlayPress(k, wp) || tearTicketAt(windowToLayout(wp)))
                continue;
            // The same finger may also press a button below; trackballDrag lets that button go
            // once the finger starts to roll.
            if (touchTrackball)
                trackballTouches[k] = TrackballTouch{wp, wp, false, 0.0, 0.0};
            // A touch id seen again without its release must not leave its switch closed.
            if (auto it = heldButtons.find(k); it != heldButtons.end()) {
                const BtnHold old = it->second;
                heldButtons.erase(it);
                btnUp(old);
            }
            const int i = buttonAt(windowToLayout(wp));
            if (i >= 0)
                btnDown(static_cast<std::size_t>(i), heldButtons[k]);
        }
    }
    // A cancel need not list each finger that is still down, so whatever touch still holds is let
    // go here.
    if (cancel) {
        if (overlayPointer != kNoPointer && overlayPointer >= kTouchKeyBase)
            overlayRelease(overlayPointer, true);
        trackballTouches.clear();
        releaseTouchHolds();
    }
    te->accept();
    return true;
}

// Lets go of the buttons held by touch and of an overlay press by touch, the latter as cancelled
// so that it does not count as a tap. Holds under lower keys stay.
void Cabinet::releaseTouchHolds()
{
    for (auto it = heldButtons.begin(); it != heldButtons.end();) {
        if (it->first >= kTouchKeyBase) {
            const BtnHold hold = it->second;
            // erase returns the next entry; the old iterator is no longer valid after it.
            it = heldButtons.erase(it);
            btnUp(hold);
        } else {
            ++it;
        }
    }
    if (overlayPointer != kNoPointer && overlayPointer >= kTouchKeyBase)
        overlayRelease(overlayPointer, true);
}

// ---- overlay

bool Cabinet::overlayPress(int k, QPointF p)
{
    // One finger at a time owns the overlay. A second one is turned away here and can still press
    // a layout button.
    if (overlayPointer != kNoPointer)
        return false;
    // Where overlay buttons overlap, the first in this order wins.
    touchui::OverlayButton* const order[] = {overlayCoinButton, overlayNoteButton, overlayTrackballButtons[0],
                                             overlayTrackballButtons[1], overlayExitButton};
    touchui::OverlayButton* hit = nullptr;
    for (touchui::OverlayButton* b : order)
        if (b && b->isVisible() && b->geometry().contains(p.toPoint())) {
            hit = b;
            break;
        }
    if (!hit)
        return false;
    if (keysLogLive())
        std::fprintf(stderr, "[overlay] %s down\n", qPrintable(hit->name()));
    overlayPointer = k;
    overlayPressed = hit;
    overlayPressPos = p;
    overlayButtonStart = hit->pos();
    overlayMoved = false;
    overlayClock.start();
    overlayPressMs = inputClockMs();
    hit->pressed = true;
    // The trackball buttons work like real switches, closed from the press until the release or
    // the start of a drag. Coin and note wait for the release.
    for (int t = 0; t < 2; ++t)
        if (hit == overlayTrackballButtons[static_cast<std::size_t>(t)])
            pressSwitch(trackballSwitches[static_cast<std::size_t>(t)]);
    if (hit == overlayExitButton) {
        if (!exitLongPressTimer) {
            exitLongPressTimer = new QTimer(this);
            exitLongPressTimer->setSingleShot(true);
            exitLongPressTimer->setInterval(500);
            connect(exitLongPressTimer, &QTimer::timeout, this, [this] {
                // The press is cleared before the hook runs, so lifting the finger afterwards
                // finds no overlay owner and does not count as an exit tap.
                if (overlayPressed)
                    overlayPressed->pressed = false;
                overlayPointer = kNoPointer;
                overlayPressed = nullptr;
                overlayMoved = false;
                if (exitHook)
                    exitHook();
            });
        }
        exitLongPressTimer->start();
    }
    return true;
}

bool Cabinet::overlayMove(int k, QPointF p)
{
    if (overlayPointer == kNoPointer || k != overlayPointer || !overlayPressed)
        return false;
    const QPointF d = p - overlayPressPos;
    // From 12 pixels, summed over both axes, the press becomes a drag and stays one: 7 across and
    // 5 down are enough. A drag ends the exit hold and opens a trackball switch at once, which is
    // why overlayRelease skips the switch after a move.
    if (!overlayMoved && manhattan(d) >= 12) {
        overlayMoved = true;
        if (exitLongPressTimer)
            exitLongPressTimer->stop();
        for (int t = 0; t < 2; ++t)
            if (overlayPressed == overlayTrackballButtons[static_cast<std::size_t>(t)])
                releaseSwitch(trackballSwitches[static_cast<std::size_t>(t)]);
    }
    // The offset is taken from where the button stood at the press, so rounding does not add up
    // from event to event.
    if (overlayMoved)
        touchui::moveClamped(overlayPressed, overlayButtonStart + d.toPoint());
    return true;
}

bool Cabinet::overlayRelease(int k, bool cancelled)
{
    if (overlayPointer == kNoPointer || k != overlayPointer)
        return false;
    if (exitLongPressTimer)
        exitLongPressTimer->stop();
    // Copies for the steps below, since the shared press state is cleared before a tap acts.
    touchui::OverlayButton* b = overlayPressed;
    const bool moved = overlayMoved;
    overlayPointer = kNoPointer;
    overlayPressed = nullptr;
    overlayMoved = false;
    if (!b)
        return true;
    b->pressed = false;
    for (int t = 0; t < 2; ++t)
        if (b == overlayTrackballButtons[static_cast<std::size_t>(t)] && !moved)
            releaseSwitch(trackballSwitches[static_cast<std::size_t>(t)]);
    // A drag keeps its new place and is not a tap, even if the touch was cancelled.
    if (moved) {
        b->rememberPosition();
        return true;
    }
    if (cancelled)
        return true;
    if (b == overlayCoinButton) {
        overlayCoinTap();
    } else if (b == overlayNoteButton) {
        if (!b->dimmed)
            overlayNoteTap();
    } else if (b == overlayExitButton) {
        // In refill mode a single tap ends it; otherwise taps are counted and judged when the
        // timer runs out.
        if (refillMode) {
            refillModeOff();
        } else {
            ++exitTaps;
            if (!exitTapTimer) {
                exitTapTimer = new QTimer(this);
                exitTapTimer->setSingleShot(true);
                exitTapTimer->setInterval(1000);
                connect(exitTapTimer, &QTimer::timeout, this, [this] {
                    const int n = exitTaps;
                    exitTaps = 0;
                    // Only exactly three or five taps have an effect; four do nothing.
                    if (n != 3 && n != 5)
                        return;
                    // Five taps turn on key 0 and then key 2 if there is one. Three taps turn on
                    // key 2 alone, and so do five where key 0 is missing. If that leaves no key to
                    // turn, the mode stays off.
                    const bool door = n == 5 && hasCabinetKey(0);
                    const bool refill = hasCabinetKey(2);
                    if (keysLogLive())
                        std::fprintf(stderr, "[overlay] refill mode: door %d refill %d\n", door, refill);
                    if (door) {
                        setCabinetKey(0, true);
                        if (refill)
                            setCabinetKey(2, true);
                    } else if (!refill) {
                        return;
                    } else {
                        setCabinetKey(2, true);
                    }
                    refillMode = true;
                    if (overlayExitButton)
                        overlayExitButton->setCaption(QStringLiteral("Exit\nRefill"));
                });
            }
            // Each tap restarts the timer, so the count is judged one second after the last tap,
            // not after the first.
            exitTapTimer->start();
        }
    }
    return true;
}

void Cabinet::overlayCoinTap()
{
    const int i = coinButtonIndex();
    if (keysLogLive())
        std::fprintf(stderr, "[overlay] coin tap -> btns[%d]\n", i);
    // A tap during the previous hold is ignored; it would overwrite the holds that still have to
    // be released.
    if (i < 0 || !overlayCoinHolds.empty())
        return;
    std::vector<std::size_t> press;
    // Buttons sharing shortcut 48 are pressed together: if the coin button is 2 and button 5 has
    // the same shortcut, both go down.
    if (buttonSlots[static_cast<std::size_t>(i)].shortcut == 48) {
        for (std::size_t j = 0; j < buttonSlots.size(); ++j)
            if (buttonSlots[j].shortcut == 48)
                press.push_back(j);
    } else {
        press.push_back(static_cast<std::size_t>(i));
    }
    // The list gets its final size before the first press, so the entries handed to btnDown do not
    // move while they are filled.
    overlayCoinHolds.assign(press.size(), BtnHold{});
    for (std::size_t j = 0; j < press.size(); ++j)
        btnDown(press[j], overlayCoinHolds[j]);
    const int generation = loadGeneration;
    QTimer::singleShot(120, this, [this, generation] {
        // The list is emptied even if another game was loaded, or later coin taps would be
        // refused. Only the releases are skipped then, as the holds belong to the former buttons.
        std::vector<BtnHold> holds;
        holds.swap(overlayCoinHolds);
        if (generation != loadGeneration)
            return;
        for (const BtnHold& h : holds)
            btnUp(h);
    });
}

// Without a note button the tap goes out as action 32 and its result is returned. With one, a tap
// during the 120 ms hold returns true but adds no second press.
bool Cabinet::overlayNoteTap()
{
    const int i = noteButtonIndex();
    if (keysLogLive())
        std::fprintf(stderr, "[overlay] note tap -> btns[%d]%s\n", i, i < 0 ? " (ccTalk note 3)" : "");
    if (i < 0)
        return buttonAction(32, 0, 0, {});
    if (overlayNoteHold.buttonIndex >= 0)
        return true;
    btnDown(static_cast<std::size_t>(i), overlayNoteHold);
    const int generation = loadGeneration;
    QTimer::singleShot(120, this, [this, generation] {
        const BtnHold h = overlayNoteHold;
        overlayNoteHold = BtnHold{};
        if (generation == loadGeneration)
            btnUp(h);
    });
    return true;
}

void Cabinet::refillModeOff()
{
    if (keysLogLive())
        std::fprintf(stderr, "[overlay] refill mode off\n");
    // Key 2 goes off before key 0, the reverse of how the five taps turn them on. Key 1 goes off
    // as well, although the taps do not turn it on.
    for (int type : {2, 0, 1})
        if (hasCabinetKey(type))
            setCabinetKey(type, false);
    clearRefillState();
}

// Resets the mode without touching the cabinet keys; refillModeOff turns those off first. Stopping
// the timer keeps taps already counted from starting the mode later.
void Cabinet::clearRefillState()
{
    if (exitTapTimer)
        exitTapTimer->stop();
    exitTaps = 0;
    refillMode = false;
    if (overlayExitButton)
        overlayExitButton->setCaption(QStringLiteral("Exit"));
}

// Also logs the text, so each call adds a log entry. The reason is the last load error, so call
// this before another load is tried; with no reason the text ends at the path.
QString gameLoadErrorText(const QString& path)
{
    QString text = QStringLiteral("cannot load ") + QDir::toNativeSeparators(path);
    const std::string reason = machineapi::lastLoadError();
    if (!reason.empty())
        text += QStringLiteral(": ") + QString::fromStdString(vorn::printable(reason));
    vorn::logError(text.toStdString());
    return text;
}

// ---- gestures

bool Cabinet::panGesture(QTouchEvent* te)
{
    // True means that the pan owns the event. It starts when three or more fingers have all moved
    // 12 pixels the same way, and goes on with fewer fingers until the last is lifted or the touch
    // is cancelled.
    const bool cancel = te->type() == QEvent::TouchCancel;
    int n = 0;
    double sum = 0;
    for (const QEventPoint& p : te->points())
        if (p.state() != QEventPoint::Released) {
            ++n;
            sum += p.position().x();
        }
    const double m = n ? sum / n : 0.0;
    if (panState.active) {
        if (n == 0 || cancel) {
            panState = PanState{};
            if (keysLogLive())
                std::fprintf(stderr, "[pan] end at %.3f\n", panFraction);
            if (panEndHook)
                panEndHook(panFraction);
            return true;
        }
        // A finger added or lifted shifts the mean by itself: fingers at 100, 200 and 300 have
        // mean 200, and without the last one 150. Starting again from the current fraction keeps
        // the view from jumping.
        if (n != panState.fingers) {
            panState.fingers = n;
            panState.startMean = m;
            panState.startFraction = panFraction;
        }
        // over is the part of the drawn width that does not fit. With 1500 drawn in a window of
        // 1000, moving the fingers 100 to the left adds 100 / 500 = 0.2 to the fraction. If the
        // layout fits, there is nothing to pan and no division by zero.
        const double over = layoutWidth * viewMapping().scaleX - width();
        if (over > 0) {
            panFraction = std::clamp(panState.startFraction - (m - panState.startMean) / over, 0.0, 1.0);
            update();
        }
        return true;
    }
    if (!cabinetview::portraitFitActive(viewInputs()) || cancel || n < 3) {
        panState.armed = false;
        panState.startX.clear();
        return false;
    }
    if (!panState.armed) {
        panState.armed = true;
        panState.armedAtMs = inputClockMs();
        panState.startX.clear();
    }
    // For the first 300 ms the start positions follow the fingers, so a hand still settling does
    // not start a pan.
    const bool settling = inputClockMs() - panState.armedAtMs < 300;
    int right = 0, left = 0, known = 0;
    for (const QEventPoint& p : te->points()) {
        if (p.state() == QEventPoint::Released)
            continue;
        auto it = panState.startX.find(p.id());
        if (settling || it == panState.startX.end()) {
            panState.startX[p.id()] = p.position().x();
            continue;
        }
        ++known;
        const double dx = p.position().x() - it->second;
        right += dx >= 12 ? 1 : 0;
        left += dx <= -12 ? 1 : 0;
    }
    // A finger that came down later has only just got its start position, so it is not yet known
    // and holds the pan back until it has moved too.
    if (known != n || (right != n && left != n))
        return false;
    panState.active = true;
    panState.fingers = n;
    panState.startMean = m;
    panState.startFraction = panFraction;
    panState.startX.clear();
    if (keysLogLive())
        std::fprintf(stderr, "[pan] start with %d fingers at %.3f\n", n, panFraction);
    // The fingers may have pressed buttons as they landed, and the pan takes their releases from
    // now on.
    releaseTouchHolds();
    return true;
}

bool Cabinet::pinchGesture(QTouchEvent* te)
{
    const bool cancel = te->type() == QEvent::TouchCancel;
    std::vector<const QEventPoint*> live;
    for (const QEventPoint& p : te->points())
        if (p.state() != QEventPoint::Released)
            live.push_back(&p);
    // A size under 2 counts as 1, so the shifts, kept as fractions of the window, do not divide by
    // zero.
    const double W = width() < 2 ? 1.0 : width(), H = height() < 2 ? 1.0 : height();
    auto find = [&live](int id) -> const QEventPoint* {
        for (const QEventPoint* p : live)
            if (p->id() == id)
                return p;
        return nullptr;
    };
    if (pinch.active) {
        const QEventPoint* a = find(pinch.id1);
        const QEventPoint* b = find(pinch.id2);
        if (!cancel && a && b) {
            const QPointF d = a->position() - b->position();
            const double dist = std::hypot(d.x(), d.y());
            const QPointF c = (a->position() + b->position()) / 2;
            // Zoom follows the finger distance: from 200 to 300 pixels apart, a start zoom of 1.0
            // becomes 1.5.
            userZoom = std::clamp(std::max(dist, 1.0) * pinch.startZoom / pinch.startDistance, 0.35, 4.0);
            // Keeps the layout point that was between the fingers between them. With start zoom 1,
            // no shift and the middle at 400, zoom 1.5 gives 400 - 600 = -200 pixels, or -0.2 in a
            // window 1000 wide.
            userShiftX = (c.x() - userZoom * (pinch.startCentreX - pinch.startShiftX) / pinch.startZoom) / W;
            userShiftY = (c.y() - userZoom * (pinch.startCentreY - pinch.startShiftY) / pinch.startZoom) / H;
            update();
        } else {
            endPinch();
        }
        return true;
    }
    if (!userZoomEnabled || editMode || cabinetFit.valid) {
        pinch.tracking = false;
        return false;
    }
    if (live.size() != 2 || cancel) {
        pinch.tracking = false;
        return false;
    }
    const QPointF d = live[0]->position() - live[1]->position();
    const double dist = std::hypot(d.x(), d.y());
    const bool same = pinch.tracking && find(pinch.id1) && find(pinch.id2);
    // Two fingers are only watched until their distance has changed by 24 pixels, so holding two
    // buttons at once stays two presses.
    if (same && std::abs(dist - pinch.startDistance) >= 24) {
        pinch.active = true;
        // The distance is taken anew, so the pixels spent on reaching the threshold do not make
        // the zoom jump.
        pinch.startDistance = std::max(dist, 1.0);
        const QPointF c = (live[0]->position() + live[1]->position()) / 2;
        pinch.startCentreX = c.x();
        pinch.startCentreY = c.y();
        pinch.startZoom = userZoom;
        pinch.startShiftX = W * userShiftX;
        pinch.startShiftY = H * userShiftY;
        if (keysLogLive())
            std::fprintf(stderr, "[pinch] start at zoom %.2f\n", userZoom);
        releaseTouchHolds();
        return true;
    }
    // A new pair of fingers starts a new measurement. For the same pair the first distance stays,
    // so a slow pinch still adds up to the threshold.
    if (!same) {
        pinch.tracking = true;
        pinch.id1 = live[0]->id();
        pinch.id2 = live[1]->id();
        pinch.startDistance = dist;
    }
    return false;
}

void Cabinet::endPinch()
{
    pinch = PinchState{};
    const double W = width() < 2 ? 1.0 : width(), H = height() < 2 ? 1.0 : height();
    // A zoom close to 1, such as 0.95 or 1.05, snaps back to the plain view without shift.
    if (std::abs(userZoom - 1.0) < 0.06) {
        userZoom = 1.0;
        userShiftX = userShiftY = 0.0;
    } else {
        const ViewMapping m = viewMapping();
        const double left = m.offsetX, right = m.offsetX + layoutWidth * m.scaleX;
        const double top = m.offsetY, bottom = m.offsetY + layoutHeight * m.sy();
        // Brings a layout pushed almost out of the window back to the 80 pixel margin. In a window
        // 1000 wide, a left edge at 950 gives cx = 920 - 950 = -30, which changes the shift by
        // -0.03.
        double cx = 0, cy = 0;
        if (left > W - 80)
            cx = (W - 80) - left;
        else if (right < 80)
            cx = 80 - right;
        if (top > H - 80)
            cy = (H - 80) - top;
        else if (bottom < 80)
            cy = 80 - bottom;
        userShiftX += cx / W;
        userShiftY += cy / H;
    }
    if (keysLogLive())
        std::fprintf(stderr, "[pinch] end at zoom %.2f shift %.3f %.3f\n", userZoom, userShiftX, userShiftY);
    update();
    if (pinchEndHook)
        pinchEndHook(userZoom, userShiftX, userShiftY);
}

// ---- touch trackball

void Cabinet::setupTouchTrackball()
{
    // 255 stands for no switch here: it stays unless list 115 holds at least two numbers, and it
    // keeps the matching overlay button hidden.
    trackballSwitches = {255, 255};
    if (auto it = layout.headerIntListMap.find(115);
        it != layout.headerIntListMap.end() && it->second.size() >= 2)
        trackballSwitches = {it->second[0], it->second[1]};
    const auto on = layout.headerIntMap.find(116);
    touchTrackball = on != layout.headerIntMap.end() && on->second != 0;
    trackballTouches.clear();
    TrackballState& s = trackballState();
    // Movement not yet polled must not carry over into the new setup.
    s.touchX = s.touchY = s.touchMoves = 0;
    s.logging = vorn::environmentSet("TAMB_TRACKBALL_LOG");
    s.captureCallback = touchTrackball ? &touchTrackballPoll : nullptr;
    for (int t = 0; t < 2; ++t)
        if (touchui::OverlayButton* b = overlayTrackballButtons[static_cast<std::size_t>(t)])
            b->setVisible(touchTrackball && trackballSwitches[static_cast<std::size_t>(t)] != 255);
}

void Cabinet::trackballDrag(int k, QPointF p)
{
    auto it = trackballTouches.find(k);
    if (it == trackballTouches.end())
        return;
    TrackballTouch& t = it->second;
    // Below 12 pixels the touch is still a press and t.last stays at the start, so the first
    // rolling step covers the whole way from there. The button under the finger is let go at that
    // moment.
    if (!t.moved) {
        if (manhattan(p - t.start) < 12)
            return;
        t.moved = true;
        if (auto h = heldButtons.find(k); h != heldButtons.end()) {
            const BtnHold hold = h->second;
            heldButtons.erase(h);
            btnUp(hold);
        }
    }
    const QPointF d = p - t.last;
    t.last = p;
    // Whole counts go out and the rest is carried, so slow drags lose nothing: three moves of 1
    // pixel give 1, 1 and 2 counts and leave 0.2. trunc treats both directions alike.
    t.carryX += d.x() * 1.4;
    t.carryY += d.y() * 1.4;
    const int wx = static_cast<int>(std::trunc(t.carryX));
    const int wy = static_cast<int>(std::trunc(t.carryY));
    t.carryX -= wx;
    t.carryY -= wy;
    TrackballState& s = trackballState();
    s.touchX += wx;
    s.touchY += wy;
    s.touchMoves += (wx != 0 ? 1 : 0) + (wy != 0 ? 1 : 0);
}
