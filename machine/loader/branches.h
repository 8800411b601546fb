#pragma once
// The platform branches of this build, one per emulated driver.
#include "machine/loader/driverfactory.h"

// The MPU4 board (TMPU4_20).
bool loadMpu4(LoadContext& load);
inline constexpr DriverBranch kMpu4Branch = &loadMpu4;
