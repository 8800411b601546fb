#pragma once
// The window's side of the trackball: the capture, the layout's trackball and button switches,
// and the readers that move collected motion into the process-wide record the board polls
// (base/trackball.h). Touch motion has its own reader, the Cabinet's touchTrackballPoll
// (readTouchTrackball by its other name), which the Cabinet installs for its touch trackball.
#include "base/trackball.h"

#include <QPoint>

#include <vector>

inline QPoint toQPoint(TrackballPoint p)
{
    return {p.x, p.y};
}
inline TrackballPoint toTrackballPoint(QPoint p)
{
    return {p.x(), p.y()};
}

// The capture callback while the mouse is captured: moves the collected motion into the totals
// the board reads and returns the number of reports taken.
int readMouseTrackball();
// Layout header tag 115 as the two button switches: 255 each unless it holds exactly two ints.
void trackballButtonsOf(const std::vector<unsigned char>& bytes, int out[2]);
