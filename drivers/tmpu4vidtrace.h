#pragma once
// The MPU4 video board's diagnostics switches: its controller's register traffic (TAMB_SCNLOG),
// the first timer's writes (TAMB_PTMLOG), writes over a watched address (TAMB_VWATCH), the row
// table after each frame (TAMB_VDUMP) and the main board's data port lines (TAMB_DATAPORT_LOG).
// Each reads its variable once; the lines go to the standard error stream, each kind up to its
// own number of lines per process.
#include <cstdint>

struct Z20Mpu4VidDisplay;
struct Z20Scn2674;

namespace mpu4vidtrace {

bool scnOn();
bool ptmOn();
bool watchOn();
bool dumpOn();
bool dataPortOn();

// A read of the controller's interrupt register, a command written to it.
void scnRead(uint32_t address, uint8_t value, const Z20Scn2674& scn, uint32_t pc);
void scnCommand(uint32_t address, uint8_t value, const Z20Scn2674& scn, uint32_t pc);
void ptmWrite(int reg, uint8_t value, uint32_t pc);
// A write of width bits (8, 16 or 32) at address, when it overlaps the watched four bytes.
void watchWrite(int width, uint32_t address, uint32_t value, uint32_t pc);
void frameDump(const Z20Mpu4VidDisplay& display, const Z20Scn2674& scn, const uint8_t* workRam);
void dataPortLine(uint32_t cycles, bool transmit, int level);

} // namespace mpu4vidtrace
