#pragma once
// The MAYGAYM2 board's traces, switched by TAMB_M2* variables read once: each call costs one
// cached check while its switch is off.
#include <cstdint>

class TMAYGAYM2;

void maygayM2SerialTrace(const TMAYGAYM2& d, const char* what, uint8_t byte);
void maygayM2SoundTrace(const TMAYGAYM2& d, bool write, uint8_t byte);
void maygayM2LinkTrace(const TMAYGAYM2& d, uint8_t byte, uint32_t overrunsBefore);
void maygayM2VgaIoTrace(const TMAYGAYM2& d, uint32_t port, uint8_t value);
void maygayM2VramTrace(const TMAYGAYM2& d, uint32_t offset, uint8_t value);
void maygayM2PicResetTrace(const TMAYGAYM2& d, uint16_t from);
void maygayM2MeterTrace(const TMAYGAYM2& d, uint8_t value);
// TAMB_M2DUMP: the video memory, palette and register sets into "<value><seconds>.bin".
void maygayM2Dump(const TMAYGAYM2& d);

// TAMB_M2VTRACE's "start,end,count" (hexadecimal, hexadecimal, decimal); false for any other
// text.
struct M2VramWindow {
    uint32_t start = 0, end = 0, count = 0;
};
bool parseM2VramWindow(const char* text, M2VramWindow& out);
