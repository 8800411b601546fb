/*
 * Resets what a platform branch fills in a machine object, so that the next branch starts from
 * empty defaults. One function empties the callbacks and the coin and note devices, the other
 * drops the pointers into a driver's display state together with the host's copies. The branches'
 * callbacks capture raw driver pointers, so one left behind would reach into a driver that no
 * longer exists. A hook newly added to the host for branches to fill needs its line here too.
 */
#include "machine/loader/hosthooks.h"

#include "devices/cctalkset.h"
#include "machine/host/machinehost.h"

void clearBranchHooks(MachineHost& h)
{
    h.batchHook = nullptr;
    h.sliceStartHook = nullptr;
    h.stopRemainderHook = nullptr;
    h.clockHook = nullptr;
    h.aux1Hook = nullptr;
    h.aux2Hook = nullptr;
    h.deferredHook = nullptr;
    h.minHoldHook = nullptr;
    h.keySwitchHook = nullptr;
    h.soundFill2Hook = nullptr;
    h.coinSwitchTable = nullptr;
    // A mask's neutral value is all ones: 255 lets the low eight bits through, where 0 would block
    // them.
    h.coinBitMask = 255;
    h.reelStepsHook = nullptr;
    h.reelDrawPositionHook = nullptr;
    h.configureReelHook = nullptr;
    h.lampRouteHook = nullptr;
    h.videoFrameHook = nullptr;
    h.videoQueryHook = nullptr;
    h.dualVideoHook = nullptr;
    h.dotMatrixHook = nullptr;
    h.astraMatrixHook = nullptr;
    h.colourLedHook = nullptr;
    h.maygayMatrixHook = nullptr;
    h.aceMatrixHook = nullptr;
    h.outputHook = nullptr;
    h.buttonHook = nullptr;
    h.buttonEnabledHook = nullptr;
    h.coinCodeHook = nullptr;
    h.noteValidatorHook = nullptr;
    h.noteCodeHook = nullptr;
    h.ledRowsHook = nullptr;
    h.keypadHook = nullptr;
    h.keypadColumnHook = nullptr;
    h.coinHook = nullptr;
    h.coinInsertHook = nullptr;
    h.linkHook = nullptr;
    h.linkByteHook = nullptr;
    h.linkReceiveHook = nullptr;
    h.statusLineHook = nullptr;
    h.debugStatusHook = nullptr;
    h.reelsHook = nullptr;
    h.romsLoadedHook = nullptr;
    h.soundMixHook = nullptr;
    h.alphaDeviceChar = nullptr;
    h.alphaDeviceBrightness = nullptr;
    h.doorHook = nullptr;
    h.bootAssistHook = nullptr;
    h.bootAssistBusyHook = nullptr;
    h.boot = BootAssistState{};
    // The coin mech goes back to idle and unconfigured, still pointed at this machine's switch
    // matrix; the next branch configures it (or hands it to its board). The ccTalk set is the
    // old game's.
    Z20CoinMech fresh;
    // The matrix pointer and its size are carried into the fresh mech first, because the
    // assignment below overwrites the whole object.
    fresh.matrix = h.hostMech.matrix;
    fresh.matrixSize = h.hostMech.matrixSize;
    h.hostMech = fresh;
    h.mechActive = false;
    h.mechTimedByBoard = false;
    h.setCcTalkSet(nullptr);
    h.noteValidator = nullptr;
}

void clearDriverOutputs(MachineHost& h)
{
    h.lampModel = nullptr;
    // The count is cleared along with its pointer, so no loop over it runs on a null array.
    h.lampModelCount = 0;
    h.lampBrightness.fill(0);
    h.lampShown = MachineHost::LampShown{};
    h.ledDigits = nullptr;
    h.ledOn = nullptr;
    h.ledValue = nullptr;
    h.alphaChars = nullptr;
    h.altAlphaChars.fill(nullptr);
    h.secondAlphaChars = nullptr;
    h.keyLatch = nullptr;
    // Each buffer is emptied in place; frames_ keeps its number of entries.
    for (auto& f : h.frames_)
        f.clear();
    for (auto& s : h.screens)
        s = MachineHost::VideoScreen{};
    h.analogInput = false;
    h.displays = DisplaySources{};
}
