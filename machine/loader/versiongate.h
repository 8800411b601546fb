#pragma once
// Refuses a game, or a layout package, made for a newer release of the program before a load
// changes anything of the running game.
#include <string>
#include <string_view>

struct GameFileInfo;

// True when the game may load; false with the refusal text. Checks the game file's "MinVORN"
// and, for a package layout (".tzk" in any case), the manifest's "minVorn" and "version". A
// manifest that does not read refuses nothing: the layout reader reports it.
bool checkLayoutVersion(const GameFileInfo& game, std::string& error);
// The same against a given running version.
bool checkLayoutVersion(const GameFileInfo& game, std::string& error, std::string_view running);
