#pragma once
// Process helpers that need no window system: other running copies of the program and the
// kind of a session-end message.
#include <cstdint>
#include <string_view>
#include <vector>

namespace vorn {

// Ids of all running processes whose program file name equals this program's (compared
// without regard to case); the own id is always in the list.
std::vector<std::uint32_t> otherInstances();
// The same over a given process table folder and own program path (for tests).
std::vector<std::uint32_t> otherInstances(std::string_view procFolder, std::string_view ownPath,
                                          std::uint32_t ownId);

// A window-system message as the desktop layer hands it on: message number and its two words.
struct WindowMessage {
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};
constexpr std::uint32_t kQueryEndSession = 17;
constexpr std::uint32_t kEndSession = 22;
constexpr std::uint32_t kPowerBroadcast = 536;
constexpr std::uintptr_t kPowerSuspend = 4;

// 2: the session ends (query, or an end whose wParam is non-zero); 1: the machine suspends;
// 0: anything else, also no message.
int sessionEndKind(const WindowMessage* message);

} // namespace vorn
