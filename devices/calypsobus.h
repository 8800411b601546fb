#pragma once
// The Calypso 16 video card of the PLUTO5 and PLUTO6 boards. Its bus side: 16-bit accesses split
// into byte accesses in the order a byte-order register sets, and an IDE/UART window that no
// device populates. Its card side, once `build` gave it memory: 16 MB of video memory, four 64 KB
// register banks, a display-list engine, change tracking so a frame is drawn again only when
// something it shows moved, the vertical-sync timing with its interrupt, and two renderers that
// must agree: a fast one for the screen and a plain reference one that defines the picture. A
// board may instead put its own memory behind the bus through `CalypsoCardMemory`. Owned by its
// board through a pointer (the display-list engine points into it).
#include "devices/cremson.h"

#include <cstdint>
#include <vector>

// The card's own byte accesses (video RAM below the top 256 KB of each block, register banks
// in it).
class CalypsoCardMemory {
public:
    virtual ~CalypsoCardMemory() = default;
    virtual uint8_t read8(uint32_t address) = 0;
    virtual void write8(uint32_t address, uint8_t value) = 0;
};

struct CalypsoCard {
    // The picture the card shows: 0x00RRGGBB pixels, row-major.
    struct Frame {
        std::vector<uint32_t> pixels;
        int width = 0;
        int height = 0;
        bool ok = false;
    };

    static constexpr uint32_t kByteOrderRegister = 0xF80004;
    static constexpr uint32_t kIdeFirst = 0xFA0000;
    static constexpr uint32_t kIdeLast = 0xFBFFFF;
    static constexpr uint32_t kOrderedLimit = 0xF00000; // byte order applies below this
    static constexpr uint32_t kRegisterSpan = 0x40000;  // the top 256 KB of a block

    using TraceHook = void (*)(void* context, const char* name, uint32_t address, uint32_t value);
    using Write16Hook = void (*)(void* context, uint32_t address, uint32_t value, int width);

    CalypsoCardMemory* memory = nullptr;
    uint8_t byteOrder = 0;       // 1: high byte first
    uint32_t memSize = 0x400000; // a power of two
    uint32_t ideAccesses = 0;
    uint32_t vramByteWrites = 0;
    uint32_t vramWordWrites = 0;
    TraceHook trace = nullptr;
    Write16Hook write16Hook = nullptr;
    void* hookContext = nullptr;

    CalypsoCard() = default;
    CalypsoCard(const CalypsoCard&) = delete;
    CalypsoCard& operator=(const CalypsoCard&) = delete;

    // Gives the card its own memory: a window of `window` bytes (its top 256 KB the register
    // banks) over `memorySize` bytes of video memory, both powers of two; all zero.
    void build(uint32_t window, uint32_t memorySize);
    bool built() const { return !gmem.empty(); }

    // The card-side byte accesses below the byte order and the IDE/UART window.
    uint8_t read8(uint32_t address) const;
    void write8(uint32_t address, uint8_t value);
    // The card holds its interrupt line: a status bit that is not masked.
    bool interruptPending() const { return (host[0x20] & ~host[0x24] & 0x1F) != 0; }
    // Time passing on the board; a vertical sync sets its status bit.
    void tickVsync(double seconds)
    {
        if (!(disp[3] & 0x80))
            return;
        vsyncLeft -= seconds;
        if (vsyncLeft <= 0)
            vsync();
    }
    void renderReference(Frame& out) const;
    void renderFast(Frame& out) const;
    // The current picture, drawn again only when something it shows moved; the serial changes
    // with every new drawing.
    const Frame& renderFrame(uint64_t& serial);
    // The odd/even flag a buffer-select-2 layer reads now (0 when no layer alternates).
    int oddEvenFlag() const;

    uint8_t busRead8(uint32_t address);
    void busWrite8(uint32_t address, uint8_t value);
    uint16_t read16(uint32_t address);
    void write16(uint32_t address, uint16_t value);

    static bool inIdeWindow(uint32_t address)
    {
        address &= 0xFFFFFF;
        return address >= kIdeFirst && address <= kIdeLast;
    }
    bool inRegisterBank(uint32_t address) const;

    // The card's own state, present once built.
    uint32_t gmemSize = 0;
    std::vector<uint8_t> gmem;
    std::vector<uint8_t> host, disp, third, draw; // banks at window - 256 KB, each 64 KB
    uint64_t changes = 1;                         // every byte written but host 0x20
    uint32_t vsyncs = 0;
    uint32_t frameCount = 0;
    double vsyncLeft = 0;
    CremsonDisplayList displayList;
    // The last drawing: what it showed and when.
    Frame frame;
    uint64_t frameSerial = 0;
    uint64_t frameChanges = 0;
    int frameOdd = -1;

private:
    void vsync();
    void note(const char* name, uint32_t address, uint32_t value) const
    {
        if (trace) {
            trace(hookContext, name, address, value);
        }
    }
};
