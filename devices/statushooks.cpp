/*
 * Holds the process-wide status hooks, created on the first call and shared by every caller.
 */
#include "devices/statushooks.h"

StatusHooks& processStatusHooks()
{
    static StatusHooks hooks;
    return hooks;
}
