#pragma once
// The trackball that some video cabinets carry, as the user interface publishes it: a cursor the
// interface moves while the trackball is captured, the arrow keys, the resolution and the speed
// threshold. One process-wide record; the interface writes it on its thread and a board polls it
// on the machine's worker, so every field is atomic on its own.
#include "machine/base/atomicfield.h"

#include <cstdint>

struct TrackballInput {
    vorn::AtomicField<int32_t> x = 0;
    vorn::AtomicField<int32_t> y = 0;
    vorn::AtomicField<uint8_t> up = 0, down = 0, left = 0, right = 0;
    vorn::AtomicField<int32_t> step = 1;      // resolution: cursor units per phase step
    vorn::AtomicField<int32_t> threshold = 8; // distance beyond which a poll moves two steps
    vorn::AtomicField<int32_t> polls = 0;
    vorn::AtomicField<bool> logging = false; // the board's trace lines
    // The motion reader the board calls at each poll: the number of reports it took, -1 while no
    // trackball is captured.
    vorn::AtomicField<int32_t (*)()> poll = nullptr;
};

TrackballInput& trackballInput();
