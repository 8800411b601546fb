#pragma once
// The platform branches of this build, one per emulated driver.
#include "machine/loader/driverfactory.h"

// The MPU4 board (TMPU4_20); none until its driver is in the build.
inline constexpr DriverBranch kMpu4Branch = nullptr;
