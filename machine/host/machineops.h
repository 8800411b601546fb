#pragma once
// The list of machine operations, one row each: result, name, parameters, arguments. The
// three faces (machineapi, MachineContext, MachineCalls) are generated from it so that they
// can never drift apart from the machine object's own operations.

#define ZENDRY_MACHINE_OPS(X)                                                                                \
    X(void, runSlice, (int32_t cycles), (cycles))                                                            \
    X(void, pressSwitch, (int sw), (sw))                                                                     \
    X(void, releaseSwitch, (int sw), (sw))                                                                   \
    X(void, pulseSwitch, (int sw), (sw))                                                                     \
    X(int, alphaChar, (int position), (position))                                                            \
    X(bool, alphaIsDotVfd, (), ())                                                                           \
    X(int, alphaDisplayCount, (), ())                                                                        \
    X(int, alphaBrightness, (), ())                                                                          \
    X(bool, alphaIsClassicOnly, (), ())                                                                      \
    X(int, plutoKind, (), ())                                                                                \
    X(int, alphaCharOf, (int display, int position), (display, position))                                    \
    X(int, alphaBrightnessOf, (int display), (display))                                                      \
    X(int, alphaPixel, (int column, int row), (column, row))                                                 \
    X(bool, alphaDeviceState, (AlphaDeviceState & out), (out))                                               \
    X(bool, epochAlphaDeviceState, (AlphaDeviceState & out), (out))                                          \
    X(int, textDisplayChar, (int position), (position))                                                      \
    X(bool, hasDotVfdDisplay, (), ())                                                                        \
    X(int, reelLampLevel, (int lamp), (lamp))                                                                \
    X(bool, reelLampOf, (int lamp, int& value), (lamp, value))                                               \
    X(bool, isAwdsLamp, (int lamp), (lamp))                                                                  \
    X(bool, hasMpu6Board, (), ())                                                                            \
    X(bool, reelSmoothPosition, (int reel, double& fraction, int32_t& count), (reel, fraction, count))       \
    X(const uint32_t*, videoBuffer, (int& width, int& height, uint32_t& state), (width, height, state))      \
    X(bool, dotRow, (int row, int32_t& value, uint8_t* dots96, bool& valueFlag, bool& dotsFlag),             \
      (row, value, dots96, valueFlag, dotsFlag))                                                             \
    X(bool, hasDotRows, (), ())                                                                              \
    X(bool, plasmaFrame, (uint8_t * buffer, bool& takenFromQueue), (buffer, takenFromQueue))                 \
    X(bool, epochFrame, (uint8_t * buffer), (buffer))                                                        \
    X(const uint32_t*, lcdFrame, (int& width, int& height, uint32_t& sequence), (width, height, sequence))   \
    X(const uint8_t*, graphicLcdFrame, (int& width, int& height, int& frameNumber),                          \
      (width, height, frameNumber))                                                                          \
    X(int, aceVideoFrame, (const uint32_t*& pixels, int& width, int& height), (pixels, width, height))       \
    X(const uint8_t*, plasmaBoardFrame, (int32_t & count), (count))                                          \
    X(bool, rawDisplayBlock, (uint8_t * out), (out))                                                         \
    X(bool, displayRegisters, (uint8_t * out), (out))                                                        \
    X(bool, mpu6DisplayState, (Mpu6DisplayState & out), (out))                                               \
    X(std::string, emDescription, (), ())                                                                    \
    X(void*, emModel, (), ())                                                                                \
    X(int, dataByte, (int index), (index))                                                                   \
    X(int, keyPlug, (int kind), (kind))                                                                      \
    X(void, setKeyPlug, (int kind, int value), (kind, value))                                                \
    X(int, configByte, (int index), (index))                                                                 \
    X(void, setConfigByte, (int index, int value), (index, value))                                           \
    X(int32_t, configWord, (), ())                                                                           \
    X(void, setConfigWord, (int32_t value), (value))                                                         \
    X(int32_t, configValue, (int select), (select))                                                          \
    X(void, setConfigValue, (int select, int32_t value), (select, value))                                    \
    X(void, setBlackboxOption, (int optionId, int value), (optionId, value))                                 \
    X(void, setSruPitch, (int value), (value))                                                               \
    X(void, setPlasmaFlag, (int value), (value))                                                             \
    X(bool, lampOn, (int lamp), (lamp))                                                                      \
    X(int, lampBright, (int lamp), (lamp))                                                                   \
    X(int, lampLevel, (int lamp), (lamp))                                                                    \
    X(bool, isModelLamp, (int lamp), (lamp))                                                                 \
    X(bool, takeLampChanges, (LampChangeList & out), (out))                                                  \
    X(bool, lampHasChangeLog, (int lamp), (lamp))                                                            \
    X(void, sampleLampBrightness, (), ())                                                                    \
    X(bool, lampRoute, (int lamp, int& a, int& b), (lamp, a, b))                                             \
    X(int, reelLamp, (int column, int row), (column, row))                                                   \
    X(bool, platformFeature, (int bit), (bit))                                                               \
    X(int, ledLevel, (int led), (led))                                                                       \
    X(int, ledColour, (int led), (led))                                                                      \
    X(bool, ledIsOn, (int led), (led))                                                                       \
    X(int, ledDigit, (int digit), (digit))                                                                   \
    X(void, ledDigitRows, (int digit, uint8_t* rows8), (digit, rows8))                                       \
    X(void, ledSegments, (int digit, uint8_t* out8), (digit, out8))                                          \
    X(void, normaliseLampLevels, (), ())                                                                     \
    X(bool, hasPluto5Vfd, (), ())                                                                            \
    X(bool, hasPluto6Board, (), ())                                                                          \
    X(int, vfdColumnByte, (int group, int column), (group, column))                                          \
    X(int, dotVfdByte, (int index), (index))                                                                 \
    X(bool, reelLampColour, (int lamp, uint32_t& value), (lamp, value))                                      \
    X(bool, pollTicketPrinter, (uint32_t & tickets, double& travel, int32_t& number),                        \
      (tickets, travel, number))                                                                             \
    X(bool, stateBytes, (std::vector<uint8_t> & out), (out))                                                 \
    X(int, writeSnapshotFile, (const std::string& path, int kind, std::string& text), (path, kind, text))    \
    X(int, restoreSnapshot, (const std::string& path, bool resumeChecks, std::string& message),              \
      (path, resumeChecks, message))                                                                         \
    X(bool, resumeFromSnapshot, (), ())                                                                      \
    X(bool, autosaveSnapshot, (), ())                                                                        \
    X(bool, saveSnapshot, (), ())                                                                            \
    X(bool, saveResumeState, (const std::string& setId, std::string& status), (setId, status))               \
    X(void, powerDown, (), ())                                                                               \
    X(void, waitSnapshotWriter, (), ())                                                                      \
    X(bool, renameGameFiles, (const std::string& newPath), (newPath))                                        \
    X(bool, canSnapshot, (), ())                                                                             \
    X(int, reelPosition, (int reel), (reel))                                                                 \
    X(bool, hasReelPositionHook, (), ())                                                                     \
    X(int, reelDrawPosition, (int reel), (reel))                                                             \
    X(int, reelSteps, (int reel), (reel))                                                                    \
    X(const uint32_t*, videoFrame, (int& width, int& height), (width, height))                               \
    X(const uint32_t*, m1VideoFrame, (int32_t & renders), (renders))                                         \
    X(bool, videoQuery, (int index, void* a, void* b, void* c), (index, a, b, c))                            \
    X(void, pollDualVideo, (), ())                                                                           \
    X(const uint32_t*, dualVideoFrame, (int screen, int& width, int& height, uint32_t& sequence),            \
      (screen, width, height, sequence))                                                                     \
    X(bool, hasDualVideo, (), ())                                                                            \
    X(bool, aceMatrixFrame, (uint8_t * buffer), (buffer))                                                    \
    X(bool, dotMatrixFrame, (uint8_t * buffer), (buffer))                                                    \
    X(bool, astraMatrixFrame, (uint8_t * buffer), (buffer))                                                  \
    X(bool, colourLedFrame, (uint8_t * buffer), (buffer))                                                    \
    X(bool, maygayMatrixFrame, (uint8_t * buffer), (buffer))                                                 \
    X(bool, hasDotMatrixHook, (), ())                                                                        \
    X(bool, hasDotFrameHook, (), ())                                                                         \
    X(void, updateCounters,                                                                                  \
      (uint32_t & lamp, uint32_t & reel, uint32_t & led, uint32_t & alpha, uint32_t & sound),                \
      (lamp, reel, led, alpha, sound))                                                                       \
    X(uint32_t, totalCycles, (), ())                                                                         \
    X(int, peekByte, (uint32_t address), (address))                                                          \
    X(int, triacPortValue, (), ())                                                                           \
    X(uint32_t, readTriacSeen, (), ())                                                                       \
    X(uint32_t, readAux1Seen, (), ())                                                                        \
    X(uint32_t, readAux2Seen, (), ())                                                                        \
    X(int, aux1Port, (), ())                                                                                 \
    X(int, aux2Port, (), ())                                                                                 \
    X(void, clearSeen, (), ())                                                                               \
    X(int, outputByte, (), ())                                                                               \
    X(int, auxNumber, (int index), (index))                                                                  \
    X(void, setSwitch, (int sw, bool on), (sw, on))                                                          \
    X(int, switchByte, (int index), (index))                                                                 \
    X(int, switchByte20, (), ())                                                                             \
    X(void, rotateKey, (int direction), (direction))                                                         \
    X(void, setMiddleClickSwitch, (bool on), (on))                                                           \
    X(bool, isCoinSwitch, (int sw), (sw))                                                                    \
    X(void, setCabinetSwitch, (int number, bool on), (number, on))                                           \
    X(double, setAnalogInput, (int index, double x, double y), (index, x, y))                                \
    X(bool, acceptsAnalogInput, (), ())                                                                      \
    X(bool, buttonAction, (int code, int a, int b, std::function<bool()> busy),                              \
      (code, a, b, std::move(busy)))                                                                         \
    X(bool, isKeypadKeyActive, (int key), (key))                                                             \
    X(bool, keypadPress, (int key), (key))                                                                   \
    X(void, insertCoin, (int coin), (coin))                                                                  \
    X(bool, hasCoinHook, (), ())                                                                             \
    X(bool, coinEntry, (int code), (code))                                                                   \
    X(bool, noteAccepted, (int note), (note))                                                                \
    X(void, playButtonSound, (bool pressed), (pressed))                                                      \
    X(void, setEffectsOptions, (int a, int b), (a, b))                                                       \
    X(bool, hasNoteValidator, (), ())                                                                        \
    X(bool, hasCcTalk, (), ())                                                                               \
    X(int, ccTalkDesMask, (), ())                                                                            \
    X(void, setCcTalkDesMask, (int mask), (mask))                                                            \
    X(int, ccTalkPairedMask, (), ())                                                                         \
    X(void, setCcTalkPairedMask, (int mask), (mask))                                                         \
    X(bool, ccTalkAutoPair, (), ())                                                                          \
    X(void, setCcTalkAutoPair, (bool on), (on))                                                              \
    X(int, ccTalkPairingPhase, (), ())                                                                       \
    X(void, setCabinetKey, (int type, bool on), (type, on))                                                  \
    X(bool, hasCabinetKey, (int type), (type))                                                               \
    X(bool, isLatchingKey, (int type), (type))                                                               \
    X(void, setKeySwitch, (int type, int sw), (type, sw))                                                    \
    X(void, reset, (int mode), (mode))                                                                       \
    X(void, runCommand, (int command), (command))                                                            \
    X(void, clearNvramAndReset, (), ())                                                                      \
    X(void, powerCycle, (), ())                                                                              \
    X(bool, loadGame, (const std::string& path), (path))                                                     \
    X(void, flushGameSettings, (), ())                                                                       \
    X(bool, writeGameSettings, (std::string & reason), (reason))                                             \
    X(std::string, gameSetting, (const std::string& key), (key))                                             \
    X(bool, setGameSetting, (const std::string& key, const std::string& value), (key, value))                \
    X(bool, setGameSettingLines, (const std::string& key, const std::vector<std::string>& values),           \
      (key, values))                                                                                         \
    X(void, writeGameMeters, (), ())                                                                         \
    X(void, applyDips, (), ())                                                                               \
    X(bool, readsDipBank, (int bank), (bank))                                                                \
    X(int, dipSwitchBank, (int bank), (bank))                                                                \
    X(void, setDipBank, (int bank, int value), (bank, value))                                                \
    X(void, saveDipSwitches, (), ())                                                                         \
    X(int, volumeType, (), ())                                                                               \
    X(void, setVolumeType, (int value), (value))                                                             \
    X(int, gameAttribute, (int index), (index))                                                              \
    X(void, setStake, (int index), (index))                                                                  \
    X(void, setJackpot, (int index), (index))                                                                \
    X(void, setPercentage, (int value), (value))                                                             \
    X(int, stakeIndex, (), ())                                                                               \
    X(int, jackpotIndex, (), ())                                                                             \
    X(int, percentage, (), ())                                                                               \
    X(void, closeGame, (), ())                                                                               \
    X(bool, isGameClosed, (), ())                                                                            \
    X(bool, isGameLoaded, (), ())                                                                            \
    X(std::string, gameName, (), ())                                                                         \
    X(std::string, gameFilePath, (), ())                                                                     \
    X(std::string, layoutPath, (), ())                                                                       \
    X(std::string, systemName, (), ())                                                                       \
    X(int, platformIndex, (), ())                                                                            \
    X(std::vector<std::string>, missingFiles, (), ())                                                        \
    X(std::vector<std::string>, loadWarnings, (), ())                                                        \
    X(std::string, lastLoadError, (), ())                                                                    \
    X(void, setGameExtraLines, (std::vector<std::string> lines), (std::move(lines)))                         \
    X(bool, isHiddenFromManager, (), ())                                                                     \
    X(void, setHiddenFromManager, (bool on), (on))                                                           \
    X(std::vector<ScreenPlacement>, screenPlacements, (), ())                                                \
    X(bool, hasScreenPlacements, (), ())                                                                     \
    X(bool, writeRamFile, (), ())                                                                            \
    X(bool, writeRamFileInBackground, (), ())                                                                \
    X(bool, atQuietMoment, (), ())                                                                           \
    X(void, openAudio, (), ())                                                                               \
    X(void, closeAudio, (), ())                                                                              \
    X(void, serviceAudio, (), ())                                                                            \
    X(void, pumpIdleAudio, (), ())                                                                           \
    X(void, setAutoplay, (bool active, int noEffects), (active, noEffects))                                  \
    X(bool, exportEffect, (int index, int value, const std::string& path), (index, value, path))             \
    X(int, sampleRate, (), ())                                                                               \
    X(Z20SoundManager*, soundManager, (), ())                                                                \
    X(int, volume, (), ())                                                                                   \
    X(void, setVolume, (int percent), (percent))                                                             \
    X(void, setMuted, (bool on), (on))                                                                       \
    X(void, setOutputGain, (float factor), (factor))                                                         \
    X(int, effectSampleCount, (), ())                                                                        \
    X(bool, effectSampleInfo, (int index, std::string& name, int& length, int& rate),                        \
      (index, name, length, rate))                                                                           \
    X(void, previewEffect, (int index, int volume, int loop, int rate), (index, volume, loop, rate))         \
    X(void, setPreviewVolume, (int volume), (volume))                                                        \
    X(int, previewRate, (), ())                                                                              \
    X(void, stopPreview, (), ())                                                                             \
    X(bool, isPreviewPlaying, (), ())                                                                        \
    X(uint32_t, setPreviewLoop, (int value), (value))                                                        \
    X(void, pumpSound, (), ())                                                                               \
    X(uint32_t, samplePlayerTriggers, (), ())                                                                \
    X(bool, sampleVoiceActive, (int voice), (voice))                                                         \
    X(bool, sampleVoiceLooping, (int voice), (voice))                                                        \
    X(int, sampleVoiceProgress, (int voice), (voice))                                                        \
    X(uint32_t, sampleVoiceInfo, (int voice), (voice))                                                       \
    X(bool, isNoSave, (), ())                                                                                \
    X(void, setNoSave, (bool on), (on))                                                                      \
    X(void, setBooting, (bool on), (on))                                                                     \
    X(bool, bootAssistBusy, (), ())                                                                          \
    X(void, setPersistent, (bool on), (on))                                                                  \
    X(void, setSetHold, (bool on), (on))                                                                     \
    X(void, releaseSetHold, (), ())                                                                          \
    X(void, setLinkedSlave, (bool on), (on))                                                                 \
    X(void, enableResume, (bool on), (on))                                                                   \
    X(void, enableSnapshots, (bool on), (on))                                                                \
    X(void, setSavingAllowed, (bool on), (on))                                                               \
    X(bool, isSavingAllowed, (), ())                                                                         \
    X(void, allowSetResume, (bool on), (on))                                                                 \
    X(void, setLinkedStart, (bool linked, const std::string& linkSetName), (linked, linkSetName))            \
    X(void, skipSetResumeOnce, (), ())                                                                       \
    X(std::string, linkedSetName, (), ())                                                                    \
    X(void, setClockOverride, (int64_t seconds), (seconds))                                                  \
    X(int32_t, clockRate, (), ())                                                                            \
    X(MeterRecord, meters, (), ())                                                                           \
    X(void, resetDrift, (), ())                                                                              \
    X(void, clearDrift, (), ())                                                                              \
    X(void, setMeterTotal, (bool in, int32_t value), (in, value))                                            \
    X(void, setPercentSetting, (int32_t value), (value))                                                     \
    X(void, setVtp, (int32_t value), (value))                                                                \
    X(void, setMeterValues,                                                                                  \
      (bool in, const int32_t* bankA16, const int32_t* bankB16, const int32_t* bankC32),                     \
      (in, bankA16, bankB16, bankC32))                                                                       \
    X(int32_t, secCounter, (int index), (index))                                                             \
    X(std::string, secString, (int index), (index))                                                          \
    X(bool, secEntrySeen, (int index), (index))                                                              \
    X(void, secShownPair, (int& stringNumber, int& counterNumber), (stringNumber, counterNumber))            \
    X(void, setMetersHook, (std::function<void()> f), (std::move(f)))                                        \
    X(void, setStatusHook, (std::function<void(int)> f), (std::move(f)))                                     \
    X(void, setSecEntryHook, (std::function<void(int)> f), (std::move(f)))                                   \
    X(void, setTicketHook, (std::function<void(int)> f), (std::move(f)))                                     \
    X(void, setSaveSettingsHook, (std::function<void()> f), (std::move(f)))                                  \
    X(void, setAudioSink, (AudioSink f), (std::move(f)))                                                     \
    X(void, configureReel, (int reel, int a, int b, bool flag, int value), (reel, a, b, flag, value))        \
    X(int, linkHookValue, (), ())                                                                            \
    X(void, sendLinkByte, (int value, bool flag, int channel), (value, flag, channel))                       \
    X(void, linkReceive, (int channel, uint8_t data, uint16_t param), (channel, data, param))                \
    X(void, setLinkSendHook, (LinkSendHook hook), (std::move(hook)))                                         \
    X(std::string, newSetName, (), ())                                                                       \
    X(std::string, linkStatusText, (), ())                                                                   \
    X(std::string, statusLine, (), ())
