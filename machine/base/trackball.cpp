#include "machine/base/trackball.h"

TrackballState& trackballState()
{
    static TrackballState state;
    return state;
}
