#pragma once
// What the main window asks of its Cabinets for input: which machine widget the touch shell's
// coin and note controls act on, and the forwarding of the window's keys to its main Cabinet.
// The main window keeps the Cabinets; these functions only choose among them.
#include <QPointer>

#include <vector>

class Cabinet;
class QKeyEvent;

namespace machinewidget {

// Without an in-process linked set, the main Cabinet. With one: the station Cabinet last
// focused while it still exists, else the first station with note input, else the main Cabinet.
Cabinet* active(Cabinet* mainCabinet, bool linkedSet, const std::vector<QPointer<Cabinet>>& stations,
                const QPointer<Cabinet>& lastFocused);

// Hands a key press or release of the main window to the same handler of its main Cabinet;
// false when there is none or it did not take the key.
bool forwardKey(Cabinet* mainCabinet, QKeyEvent* event);

} // namespace machinewidget
