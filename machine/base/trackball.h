#pragma once
// The trackball that some video cabinets carry, as the user interface publishes it: a cursor the
// interface moves while the trackball is captured, the arrow keys, the resolution and the speed
// threshold. One process-wide record; the interface writes it, a board polls it on the machine's
// thread (a torn read costs at most one poll's movement).
#include <cstdint>

struct TrackballInput {
    int32_t x = 0;
    int32_t y = 0;
    uint8_t up = 0, down = 0, left = 0, right = 0;
    int32_t step = 1;      // resolution: cursor units per phase step
    int32_t threshold = 8; // distance beyond which a poll moves two steps
    int32_t polls = 0;
    // -1 while no trackball is captured.
    int32_t (*poll)() = nullptr;
};

TrackballInput& trackballInput();
