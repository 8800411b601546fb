#pragma once
// The busy line of the BFM dot-matrix display board: the board's control register raises or
// drops it, and the main board reads it as one switch of the machine's switch matrix. Held by
// value by the display board; the machine host points it at the machine's matrix.
#include "base/statemarks.h"
#include <cstdint>

struct Z20BfmDm01BusyLine {
    static constexpr uint8_t kNoSwitch = 255;
    static constexpr uint16_t kControlRegister = 0x2000;
    static constexpr int kMatrixBytes = 32;

    uint8_t busySwitch = kNoSwitch; // configured by the driver; 255: by board kind
    int32_t boardKind = 0;
    uint8_t control = 0;                    // last value written to the control register
    ZSTATE_WIRED uint8_t* matrix = nullptr; // the machine's switch matrix (32 bytes), owned by the host

    // The switch the line drives, or -1 when this board has none.
    int switchNumber() const;
    // A write into the board's window; only the control register concerns the line. True when
    // the line changed.
    bool write(uint16_t address, uint8_t value);
    bool writeControl(uint8_t value);
};
