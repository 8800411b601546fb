/*
 * The first call reads the environment; later calls share that variable.
 */
#include "ui/cabinet/displaylook.h"

#include "base/diagswitch.h"

bool& zidLookEnabled()
{
    static bool plain = vorn::environmentSet("TAMB_ZID_LOOK");
    return plain;
}
