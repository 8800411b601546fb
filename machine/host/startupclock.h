#pragma once
// The process's start-up clock and the switch of its "[timing]" lines, shared by the program's
// entry and the Cabinet.
#include <QElapsedTimer>

// Started by its first call, which the program makes right after its start banner, so every
// "[timing]" line is measured from that moment. Thread-safe on first use.
QElapsedTimer& startupTimer();
// Whether TAMB_TIMING is set (any value); read once, thread-safe on first use.
bool timingLogEnabled();
