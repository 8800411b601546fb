#include "machine/base/trackball.h"

TrackballInput& trackballInput()
{
    static TrackballInput input;
    return input;
}
