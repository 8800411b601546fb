#include "drivers/bfm8bit.h"

#include <cstdio>

#include "base/diagswitch.h"
#include "devices/acia6850.h"

namespace {

vorn::DiagSwitch datapakLog("TAMB_DATAPAK_LOG", vorn::EnvMeaning::Set);

} // namespace

void bfm8bit::datapakReply(Z20Acia6850& acia, int32_t protocol, uint8_t byte)
{
    if (datapakLog.on())
        std::fprintf(stderr, "[datapak] reply %02X\n", byte);
    if (protocol == 1)
        acia.receive(byte);
}
