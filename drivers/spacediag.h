#pragma once
// Diagnostic probes of the spACE board. Each is switched on by its own environment variable,
// read once per process; a probe that is off costs one flag test.
#include <cstdint>
#include <string>

class SPACE;

void spaceDiagBefore(SPACE& board);
// True when a probe of the step is on; read once per process.
bool spaceStepProbesOn();
void spaceDiagReelWrite(SPACE& board, uint8_t value);
void spaceDiagReelMessage(SPACE& board);
void spaceDiagNmi(SPACE& board);
// True when a probe of the board's writes is on; read once per process.
bool spaceWriteProbesOn();
void spaceDiagWrite(SPACE& board, uint16_t address, uint8_t value);
// The dump files go into the user data folder's diagnostics folder; their variables name a file,
// not a path. Empty when the name is not a plain file name.
std::string spaceDiagFilePath(const std::string& name);
