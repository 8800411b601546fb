/*
 * Sets up the base of a driver and passes status bytes and sample requests on to whichever
 * receiver is registered. Without one, the request is dropped.
 */
#include "base/tsystem.h"

#include "base/machineglobals.h"
#include "base/sampleplayer.h"
#include "base/statushooks.h"

TSystem::TSystem(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList)
    : basePath_(basePath), fileStem_(fileStem), ROMList(romList)
{
}

TSystem::~TSystem() = default;

void TSystem::notifyHost(TSystem* driver, int status)
{
    // A null driver falls back to the process's hooks too.
    StatusHooks& hooks = driver && driver->statusHooks ? *driver->statusHooks : processStatusHooks();
    if (hooks.statusByte)
        hooks.statusByte(status & 0xFF);
}

void TSystem::playSampleRequest(int sample, int channel)
{
    if (SamplePlayer* player = processSamplePlayer())
        player->request(sample, channel);
}

uint8_t binaryDigitsToByte(std::string_view text)
{
    unsigned sum = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Positions from 8 on add nothing; "101" gives 1 + 4 = 5.
        if (text[i] == '1' && i < 8)
            sum += 1u << i;
    }
    return static_cast<uint8_t>(sum);
}
