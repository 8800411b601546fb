/*
 * Returns the same static object by reference, so callers share handlers.
 */
#include "base/statushooks.h"

StatusHooks& processStatusHooks()
{
    static StatusHooks hooks;
    return hooks;
}
