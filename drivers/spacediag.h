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
// Probes after the instruction (before the board's interrupts) and at a frame interrupt.
bool spaceAfterProbesOn();
void spaceDiagAfter(SPACE& board);
void spaceDiagFrame(SPACE& board);
// Probes of the board's reads; read once per process.
bool spaceReadProbesOn();
void spaceDiagRead(SPACE& board, uint16_t address, uint8_t value);
// After a PIA write (with whether port B's output changed).
void spaceDiagPia(SPACE& board, int reg, uint8_t value, bool portBChanged);
// A display RAM write the display probe stores and reports itself; false when it is not one.
bool spaceDiagVfdPeek(SPACE& board, uint16_t address, uint8_t value);
// The reel controller's second status command.
void spaceDiagReelStatus();
// True when a probe of the board's writes is on; read once per process.
bool spaceWriteProbesOn();
void spaceDiagWrite(SPACE& board, uint16_t address, uint8_t value);
// The dump files go into the user data folder's diagnostics folder; their variables name a file,
// not a path. Empty when the name is not a plain file name.
std::string spaceDiagFilePath(const std::string& name);
