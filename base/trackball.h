#pragma once
// The trackball that some video cabinets carry: one process-wide record. The window's capture,
// its mouse and key hooks and the touch trackball write it on the interface's thread; the board
// polls it on the machine's worker, so every field the board reads, and every motion counter it
// takes, is atomic on its own.
#include "base/atomicfield.h"

#include <cstdint>

// A point in the main cabinet's own coordinates; kept free of the toolkit's point type.
struct TrackballPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const TrackballPoint&, const TrackballPoint&) = default;
};

struct TrackballState {
    // Accumulated position: the motion readers add to it, held arrows move it through the board,
    // and the board rebases against it.
    vorn::AtomicField<int32_t> totalX = 0;
    vorn::AtomicField<int32_t> totalY = 0;
    // Arrow keys held.
    vorn::AtomicField<uint8_t> up = 0, down = 0, left = 0, right = 0;
    // "TrackballResolution", at least 1: the step a held arrow moves the position per poll.
    vorn::AtomicField<int32_t> resolution = 1;
    // Distance beyond which a poll moves two phase steps: resolution x 500.
    vorn::AtomicField<int32_t> resolution500 = 500;
    vorn::AtomicField<bool> logging = false; // TAMB_TRACKBALL_LOG is set
    // The motion reader the board calls at each poll: the number of reports it took; none while
    // no capture applies.
    vorn::AtomicField<int32_t (*)()> captureCallback = nullptr;
    // How many times the board has polled.
    vorn::AtomicField<int32_t> polls = 0;

    bool captured = false; // the mouse is captured now
    vorn::AtomicField<bool> rawInput = false;
    int trackballLayout = 0; // layout header tag 116; non-zero: the layout has a trackball
    int buttons[2] = {255, 255};
    // Motion the pointer-warp method collected since the last read.
    vorn::AtomicField<int32_t> mouseX = 0, mouseY = 0, mouseReports = 0;
    TrackballPoint captureCentre;
    // Motion the touch trackball collected since the last read.
    vorn::AtomicField<int32_t> touchX = 0, touchY = 0, touchMoves = 0;
    // The pointer could be put back on the centre when the capture began; where it cannot
    // (Wayland lets no client move it) each move is measured from the one before.
    bool pointerWarps = true;
};

TrackballState& trackballState();
