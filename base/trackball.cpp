/*
 * Holds the process's single trackball record, built on the first call.
 */
#include "base/trackball.h"

TrackballState& trackballState()
{
    static TrackballState state;
    return state;
}
