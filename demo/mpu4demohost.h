#pragma once
// The demo machine attached to a machine host the way the game loader attaches an MPU4 game:
// the driver built by its configure function, the built image loaded, the host's outputs pointed
// at the board. For the tests and benchmarks of the whole machine without a game folder.
#include <string>

class MachineHost;
class TMPU4_20;

namespace mpu4demo {

// Builds, loads, resets and attaches the demo driver to host (replacing its driver), with fresh
// battery-backed RAM. Returns the driver the host now owns, or null with the reason when the
// image cannot be loaded.
TMPU4_20* attachToHost(MachineHost& host, std::string& error);

} // namespace mpu4demo
