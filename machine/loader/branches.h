#pragma once
// The platform branches of this build, one per emulated driver.
#include "machine/loader/driverfactory.h"

// The MPU4 board (TMPU4_20).
bool loadMpu4(LoadContext& load);
inline constexpr DriverBranch kMpu4Branch = &loadMpu4;

// The ELECTRO machine (TELECTRO20): no ROM, its node list is its program.
bool loadElectro(LoadContext& load);
inline constexpr DriverBranch kElectroBranch = &loadElectro;

struct GameFileInfo;
// Why a game cannot be built before anything of the running game changes (the ELECTRO node list
// missing, unreadable or empty); empty when the branch can go ahead.
std::string branchRefusal(const DriverEntry& entry, const GameFileInfo& game);
std::string electroNodeListProblem(const GameFileInfo& game);
