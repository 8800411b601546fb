#pragma once
// Relative motion of trackballs and mice, summed between two takes by the cabinet view. One
// process-wide accumulator, used from the user-interface thread only.
#include <cstdint>

class QWindow;

namespace vorn {

constexpr std::uint32_t kRawInputMessage = 255;

// One raw input report as the window system hands it on.
struct RawInputMessage {
    std::uint32_t message = kRawInputMessage;
    bool readable = true;  // the report's data could be read
    bool fromMouse = true; // and it came from a mouse, not a keyboard or other device
    bool absolute = false; // a tablet or touch screen reports positions, not motion
    std::int32_t dx = 0;
    std::int32_t dy = 0;
};

// Starts collecting motion for the window: its mouse moves become relative reports. False for
// no window. Zeroes the sums.
bool startRawMouse(QWindow* window);
// Sums one report; true when it was consumed (collecting, a readable mouse report).
bool handleRawInput(const RawInputMessage* message);
// The motion and the number of non-zero axis movements since the last take; zeroes them.
std::int32_t takeRawMouseMotion(std::int32_t& dx, std::int32_t& dy);
void stopRawMouse();
bool rawMouseActive();

} // namespace vorn
