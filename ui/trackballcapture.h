#pragma once
// The window's side of the trackball: whether the mouse is captured, the layout's trackball and
// button switches, and the motion the pointer-warp method collected. The record the board polls
// is TrackballInput (machine/base/trackball.h); the capture callback put there reads this one.
// Touch motion has its own reader, the Cabinet's touchTrackballPoll (readTouchTrackball by its
// other name), which the Cabinet installs for its touch trackball.
#include "machine/base/atomicfield.h"

#include <QPoint>

#include <vector>

struct TrackballState {
    bool captured = false;
    // Read by the board's poll on the machine's worker.
    vorn::AtomicField<bool> rawInput = false;
    int trackballLayout = 0;
    int buttons[2] = {255, 255};
    int resolution = 1;
    bool logging = false;
    // Added on the interface's thread, taken by the board's poll on the machine's worker.
    vorn::AtomicField<int> mouseX = 0, mouseY = 0, mouseReports = 0;
    QPoint captureCentre;
    // The pointer could be put back on the centre when the capture began; where it cannot
    // (Wayland lets no client move it) each move is measured from the one before.
    bool pointerWarps = true;
};

TrackballState& trackballState();
// The capture callback while the mouse is captured: moves the collected motion into the totals
// the board reads and returns the number of reports taken.
int readMouseTrackball();
// Layout header tag 115 as the two button switches: 255 each unless it holds exactly two ints.
void trackballButtonsOf(const std::vector<unsigned char>& bytes, int out[2]);
