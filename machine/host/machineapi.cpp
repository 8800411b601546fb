#include "machine/host/machineapi.h"

namespace machineapi {

#define ZENDRY_DEFINE_OP(ret, name, params, args)                                                            \
    ret name params                                                                                          \
    {                                                                                                        \
        return defaultMachine().name args;                                                                   \
    }
ZENDRY_MACHINE_OPS(ZENDRY_DEFINE_OP)
#undef ZENDRY_DEFINE_OP

bool isExtendedLamp(int lamp)
{
    return defaultMachine().isAwdsLamp(lamp);
}

} // namespace machineapi
