#pragma once
// The IMPACT machine with its video board: the IMPACT main board plus a TMS34010 graphics
// processor with 512 KiB of video RAM, 512 KiB of program RAM, a 2 MiB graphics ROM and a Bt477
// RAMDAC, a second 1 MiB program ROM and a 4 MiB question ROM for the 68000, and a touch screen on
// the second DUART. The video board answers the 68000 before the IMPACT board's own decode and
// runs the GSP at one cycle for every two of the 68000's. Owned by the machine host; the game
// loader builds it and wires it through configureImpactVideo.
#include "drivers/timpact.h"
#include "video/tms34010.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The Bt477 RAMDAC: 256 palette and 16 overlay colours of 6- or 8-bit components.
struct Bt477 {
    uint8_t address = 0;
    ZSTATE_RANGE(0, 2) uint8_t addressRgb = 0; // the component next accessed
    uint8_t readMask = 0;
    uint8_t command = 0; // bit 1 set: 8-bit components
    std::array<uint8_t, 816> colorRam{};
    std::array<uint32_t, 272> pen{};

    void write(int reg, uint8_t value);
    uint8_t read(int reg);

private:
    void advance();
    void componentWritten(bool overlay);
};

class TIMPACTV final : public TIMPACT, public ImpactBusExt {
public:
    static constexpr uint32_t kVramWords = 0x40000;
    static constexpr uint32_t kDspRamWords = 0x40000;
    static constexpr uint32_t kGfxWords = 0x100000;
    static constexpr uint32_t kProg2Size = 0x100000;
    static constexpr uint32_t kQromSize = 0x400000;
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;
    // The GSP asks the 68000 for level 2, vector 26.
    static constexpr uint32_t kGspLevel = 2;
    static constexpr uint32_t kGspVector = 26;

    TIMPACTV(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    ~TIMPACTV() override;

    void hard_reset() override;

    int read8(uint32_t address) override;
    int read16(uint32_t address) override;
    bool write8(uint32_t address, uint8_t value) override;
    bool write16(uint32_t address, uint16_t value) override;
    void advance(int32_t cycles) override;

    // The program list's files 3 and 4 into prog2, VIDROM files 1 and 2 the graphics ROM (placed
    // by the variant), 3 onward the question ROM in pairs. False when a named file did not open.
    bool loadRoms(const std::vector<std::string>& program, const std::vector<std::string>& video,
                  const std::string& variant);
    // A press on the touch screen, x and y 0-255: "*", then a row and a column digit.
    void touch(int x, int y);
    // The one-line diagnostic state of the main board's processor and the GSP.
    std::string statusLine() const;
    // The GSP's visible area; 400 x 300 of the last frame when it is not usable.
    const uint32_t* videoFrame(int& width, int& height);

    tms34010_device dsp;
    Bt477 ramdac;
    std::array<uint16_t, kVramWords> vram{};
    std::array<uint16_t, kDspRamWords> dspRam{};
    ZSTATE_CONSTANT std::vector<uint16_t> gfx;
    ZSTATE_CONSTANT std::vector<uint8_t> prog2;
    ZSTATE_CONSTANT std::vector<uint8_t> qrom;
    // The picture last handed to the video hook, copied again from the GSP's bitmap at each call.
    ZSTATE_NOT_SAVED std::vector<uint32_t> frame;
    int32_t tmsIrq = 0;
    int32_t dspBudget = 0;
    uint32_t touches = 0;

private:
    uint16_t gspRead(uint32_t bitAddress);
    void gspWrite(uint32_t bitAddress, uint16_t value);
    void scanLine(bitmap_rgb32& bitmap, int line, const tms340x0_device::display_params& p);
    void wireGsp();
};

// The IMPACT machine's wiring with the video board's step, picture and touch screen.
BoardWiring configureImpactVideo(TIMPACTV& driver, const ImpactOptions& options);
