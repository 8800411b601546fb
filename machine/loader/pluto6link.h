#pragma once
// Linked play of the PLUTO6 games: what the loader wires between the board and the machine link.
#include "machine/loader/pluto6games.h"

#include <vector>

class MachineHost;
class TPluto6;
struct BoardWiring;
struct GameFileInfo;

// The ID-link input pairs (group 40) of a terminal number 2-15; none outside.
std::vector<Pluto6ForcedInput> pluto6IdLinks(int terminal);

// Forced inputs with the terminal's ID links, the DIL seat, the Betcom settings and the link of
// the game's row at the game file's position (none at position 0): its transmit hooks on the
// board, and the link's identity, receive and status rows in the wiring.
void wirePluto6Link(MachineHost& host, TPluto6& driver, const Pluto6GameInfo& row, const GameFileInfo& game,
                    std::vector<Pluto6ForcedInput>& forced, BoardWiring& w);
