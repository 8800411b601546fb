#pragma once
// Diagnostic probes of the spACE board. Each is switched on by its own environment variable,
// read once per process; a probe that is off costs one flag test.
#include <cstdint>

class SPACE;

void spaceDiagBefore(SPACE& board);
void spaceDiagAfter(SPACE& board);
void spaceDiagReelWrite(SPACE& board, uint8_t value);
void spaceDiagReelMessage(SPACE& board);
