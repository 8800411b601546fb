#pragma once
// The MPU4 video board's diagnostics switches: its controller's register traffic (TAMB_SCNLOG),
// the first timer's writes (TAMB_PTMLOG), writes over a watched address (TAMB_VWATCH), the row
// table after each frame (TAMB_VDUMP) and the main board's data port lines (TAMB_DATAPORT_LOG).
// Each reads its variable once; the lines go to the standard error stream, each kind up to its
// own number of lines per process.
//
// Two more follow the video program itself and belong to one board, read when it is built: the
// program counters from a trigger on (TAMB_VTRACE, TAMB_VTRIG) into "video_pc_trace.log" of the
// diagnostics folder, and which A4 values the program has at one place (TAMB_VHIST).
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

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

class ProgramTrace {
public:
    static constexpr int kTraceLines = 800;
    static constexpr uint32_t kHistPc = 0x000166;
    static constexpr int kHistEvery = 8;
    static constexpr long kHistReport = 262144;
    static constexpr int kHistShown = 16;

    // Null when neither switch is set.
    static std::unique_ptr<ProgramTrace> fromEnvironment();
    ProgramTrace(bool trace, uint32_t trigger, bool histogram, std::string tracePath, std::FILE* histOut);
    ~ProgramTrace();
    ProgramTrace(const ProgramTrace&) = delete;
    ProgramTrace& operator=(const ProgramTrace&) = delete;

    // Before each video step: the program counter the step starts at and the A4 register.
    void step(uint32_t pc, uint32_t a4);

private:
    bool trace_;
    uint32_t trigger_;
    bool histogram_;
    std::string tracePath_;
    std::FILE* histOut_;
    std::FILE* file_ = nullptr;
    bool opened_ = false;
    bool started_ = false;
    int linesLeft_ = kTraceLines;
    long occurrences_ = 0;
    std::map<uint32_t, long> hits_;
};

} // namespace mpu4vidtrace
