#pragma once
// The SYS5VIDEO machine: the SYS5 board with the video expansion: 33 pages of 128 KiB of video
// ROM, one of them paged in at 0x20000, a TMS34061 with a 16-colour RAMDAC palette, two more
// 6850s (one to the touch screen) and a 508 x 254 picture. configureSys5Video builds it the way
// the loader does.
#include "drivers/tsys5.h"
#include "video/tms34061.h"

class TSYS5V final : public TSYS5 {
public:
    static constexpr uint32_t kVideoRomSize = 0x420000;
    static constexpr uint32_t kPageSize = 0x20000;
    static constexpr int kWidth = 508;
    static constexpr int kHeight = 254;
    static constexpr uint64_t kFrameClocks = 0x2A400; // video clocks of a frame, 256 lines of 676
    static constexpr uint64_t kLineClocks = 676;
    static constexpr uint64_t kRenderClock = 171704; // line 254 of a frame
    static constexpr int32_t kAcia12DivBase = 800;
    static constexpr uint64_t kTouchFirst = 128000; // cycles from a press to its first byte
    static constexpr uint64_t kTouchByte = 140800;  // cycles between its bytes

    TSYS5V(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    ~TSYS5V() override;

    void load_intelhex() override;
    void hard_reset() override;
    void write8(uint32_t address, uint8_t value) override;
    void write16(uint32_t address, uint16_t value) override;
    void write32(uint32_t address, uint32_t value) override;
    uint8_t read8(uint32_t address) override;
    uint16_t read16(uint32_t address) override;
    uint32_t read32(uint32_t address) override;

    // The video ROM files: one straight, several as byte lanes; returns the loader's lines.
    std::vector<std::string> loadVideoRoms(const std::vector<std::string>& files);
    void placeVideoRomImages(const std::vector<std::vector<uint8_t>>& images);
    void selectPage(int page);
    // A press (down) or release of the touch screen at x and y, each 0-1 across it.
    void touchPress(bool down, double x, double y);
    // The SYS5 step, then the video board.
    int32_t step();
    const uint32_t* picture(int& width, int& height) const;
    // Paints `frame` from the video memory and palette as they are now.
    void paintFrame();

    ZSTATE_CONSTANT std::vector<uint8_t> vrom;
    ZSTATE_RANGE(0, 31) uint8_t romPage = 0;
    Tms34061 tms;
    Z20Acia6850 acia1;
    Z20Acia6850 acia2;
    std::array<std::array<uint8_t, 3>, 16> palVal{};
    int32_t palAddr = 0;
    ZSTATE_RANGE(0, 2) int32_t palIdx = 0;
    std::array<uint32_t, 16> pal{};
    uint64_t pixPrev = 0;
    std::array<uint8_t, 3> touchData{};
    ZSTATE_RANGE(0, 3) int32_t touchCount = 3;
    uint64_t touchDue = 0;
    bool touchDown = false;
    // Painted again from the video memory after a load.
    ZSTATE_NOT_SAVED std::vector<uint32_t> frame;
    uint32_t frames = 0, tmsReads = 0, tmsWrites = 0, ramdacWrites = 0, ramdacByteEven = 0, pageWrites = 0,
             touches = 0, acia12Writes = 0;

private:
    ZSTATE_VISITOR(TSYS5V);
    bool videoAddress(uint32_t a) const { return a >= 0x800000 && a < 0xD00000; }
    int tmsAccess(uint32_t address, bool word, bool write, uint16_t value);
    bool aciaAccess(uint32_t address, bool write, uint8_t value, uint8_t& read);
    void paletteWrite(uint32_t address, uint8_t value);
    void video();
};

// Builds the machine around the driver in the loader's order, up to but not including
// load_intelhex, the NVRAM and hard_reset. The YM2413 is always fitted.
BoardWiring configureSys5Video(TSYS5V& driver, const Sys5Options& options);
