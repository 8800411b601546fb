#pragma once
// A game that ships with the program (the demo machine) is played from the user's own copy of it:
// what play writes beside a game (RAM file, meters, reel positions, snapshot, picture) stays with
// the user, and the folder the game shipped in is only ever read.
#include <string>

namespace gamecopy {

struct Result {
    std::string gamePath; // the copy's game file; empty when there is no usable copy
    int copied = 0;       // files this call copied
    std::string problem;  // why there is no copy, or which file could not be brought up to date
};

// Brings the copy of the game at shippedGame in targetFolder up to date: the game file, every
// file it names inside its own folder (ROMs, layout, sound and video ROMs, disk images) and the
// folder's "assets" folder, each copied when the copy lacks it or the shipped file is newer. A
// name that leaves the game's folder, and whatever play left in the shipped folder, are passed
// over. Each file is written whole or not at all.
Result refreshUserCopy(const std::string& shippedGame, const std::string& targetFolder);

} // namespace gamecopy
