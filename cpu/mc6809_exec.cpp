/*
 * Compiles the instruction set for the core itself, with virtual bus calls.
 */
#include "cpu/mc6809_exec.h"

int32_t mc6809::execute()
{
    return executeOn(*this);
}
