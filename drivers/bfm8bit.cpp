/*
 * Holds the two non-template helpers, one placing layout reels and one passing datapak replies to
 * the ACIA.
 */
#include "drivers/bfm8bit.h"

#include <algorithm>
#include <cstdio>

#include "base/diagswitch.h"
#include "devices/acia6850.h"

namespace {

vorn::DiagSwitch datapakLog("TAMB_DATAPAK_LOG", vorn::EnvMeaning::Set);

} // namespace

void bfm8bit::fitLayoutReels(Z20Reels& reels, const Z20ReelFit& fit, const std::vector<Z20LayoutReel>& layout,
                             const std::vector<int32_t>& positions)
{
    if (layout.empty())
        return;
    // Reels without a saved position keep -1 and surplus positions are ignored: three positions
    // for four reels leave the last at -1.
    std::vector<int32_t> at(layout.size(), -1);
    std::copy_n(positions.begin(), std::min(positions.size(), at.size()), at.begin());
    reels.applyLayoutReels(fit, layout.data(), static_cast<int>(layout.size()), at.data());
}

void bfm8bit::datapakReply(Z20Acia6850& acia, int32_t protocol, uint8_t byte)
{
    if (datapakLog.on())
        std::fprintf(stderr, "[datapak] reply %02X\n", byte);
    if (protocol == 1)
        acia.receive(byte);
}
