// The machine object's colour lamp, dot VFD column and ticket printer reads.
#include "machine/host/machinehost.h"

#include <cstdio>

// These reads go through optional hooks; without one the lamp and ticket reads return false, while
// the VFD column is built from alphaPixel instead.
bool MachineHost::reelLampColour(int lamp, uint32_t& value) const
{
    value = 0;
    if (lamp < 0 || !displays.rgbLampRoute || !displays.rgbLampOutput)
        return false;
    // Starting at -1 rejects a route that reports success without filling in both numbers.
    int board = -1, channel = -1;
    if (!displays.rgbLampRoute(lamp, board, channel) || board < 0 || board > 7 || channel < 0 || channel > 2)
        return false;
    // The output goes to a local first, so value stays 0 if the hook fails after writing.
    uint32_t v = 0;
    if (!displays.rgbLampOutput(board, channel, v))
        return false;
    value = v;
    return true;
}

int MachineHost::vfdColumnByte(int group, int column) const
{
    if (group < 0 || group > 1 || column < 0 || column > 191)
        return 0;
    if (displays.vfdColumn)
        return displays.vfdColumn(group, column) & 0xFF;
    int v = 0;
    // Top row lands in bit 0: group 1 with k = 3 reads row 11 into bit 3.
    for (int k = 0; k < 8; ++k)
        v |= alphaPixel(column, 8 * group + k) << k;
    return v;
}

bool MachineHost::pollTicketPrinter(uint32_t& tickets, double& travel, int32_t& number)
{
    // With no hook, the three outputs keep the caller's values.
    return ticketPollHook && ticketPollHook(tickets, travel, number);
}
