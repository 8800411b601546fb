#pragma once
// A board's program learns that the power is going from a mains-derived input (an AC sense or a
// zero-crossing signal): when it stops moving, the program saves what it must while the power
// supply's reservoir keeps the logic alive. Powering a machine down runs that time here, so the
// RAM file holds what the program itself wrote on its way down.
#include <cstdint>
#include <functional>

class TSystem;

// How long the logic runs on after the mains has gone: long enough for a program that waits for
// several missing mains cycles before it believes the power has gone, and then saves.
inline constexpr int kPowerFailHoldUpMs = 200;

// Runs the machine for the hold-up time at clockHz, calling holdMains before every step so that
// the mains-derived input stays where it is (empty: the caller has stopped it already). True when
// the time ran out; false when the steps stopped advancing the machine's cycle count.
bool runPowerFail(TSystem& driver, int32_t clockHz, const std::function<void()>& holdMains,
                  const std::function<void()>& step);
