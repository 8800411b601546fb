#pragma once
// The platform branches of this build, one per emulated driver.
#include "machine/loader/driverfactory.h"

// The MPU4 board (TMPU4_20).
bool loadMpu4(LoadContext& load);
inline constexpr DriverBranch kMpu4Branch = &loadMpu4;

// The TESTRIG machine of the window tests (testrig.h); refuses unless a test enabled it.
bool loadTestRigBranch(LoadContext& load);
inline constexpr DriverBranch kTestRigBranch = &loadTestRigBranch;
