#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class SnapshotArchive;

// The TMS34010 graphics processor of the video boards: a 32-bit processor addressed in bits,
// owned by value by its video board, which is its only caller.

// The screen timing model the display callback is handed.
struct Tms340Screen {
    int32_t w = 0;
    int32_t h = 0;
    struct {
        int32_t min_x = 0;
        int32_t max_x = 0;
        int32_t min_y = 0;
        int32_t max_y = 0;
    } visarea;
    int64_t beam = 0;
    int32_t pixelTicks = 1;
};

// The frame the display callback draws into: 0xAARRGGBB pixels, row after row.
struct bitmap_rgb32 {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> px;
};

// The emulator framework state the core relies on.
struct tms340x0_compat_base {
    struct {
        // Set while an access is made only to observe it; nothing sets it today.
        bool sideEffectsOff = false;
    } m_machine;
    Tms340Screen m_screenState;
};

// The family core: all processor state and behaviour except the I/O registers and memory.
class tms340x0_device : public tms340x0_compat_base {
public:
    struct display_params {
        uint16_t vcount = 0;
        uint16_t veblnk = 0;
        uint16_t vsblnk = 0;
        uint16_t heblnk = 0;
        uint16_t hsblnk = 0;
        uint16_t row_address = 0;
        uint16_t column_address = 0;
        uint8_t line_offset = 0;
        uint8_t enabled = 0;
    };

    using OpHandler = void (*)(tms340x0_device&, uint16_t);
    using FieldReader = uint32_t (*)(tms340x0_device&, uint32_t);
    using FieldWriter = void (*)(tms340x0_device&, uint32_t, uint32_t);
    using PixelReader = uint32_t (*)(tms340x0_device&, uint32_t);
    using PixelWriter = void (*)(tms340x0_device&, uint32_t, uint32_t);
    using RasterOp = uint32_t (*)(tms340x0_device&, uint32_t s, uint32_t d);
    using PixelOp = uint32_t (*)(uint32_t d, uint32_t m, uint32_t s);

    // I/O register numbers (TI's names).
    enum IoReg : int {
        REG_DPYCTL = 8,
        REG_CONTROL = 11,
        REG_HSTCTLL = 15,
        REG_HSTCTLH = 16,
        REG_INTENB = 17,
        REG_INTPEND = 18,
        REG_CONVSP = 19,
        REG_CONVDP = 20,
        REG_PSIZE = 21,
        REG_PMASK = 22,
    };
    // Status register bits.
    static constexpr uint32_t ST_N = 0x80000000u;
    static constexpr uint32_t ST_C = 0x40000000u;
    static constexpr uint32_t ST_Z = 0x20000000u;
    static constexpr uint32_t ST_V = 0x10000000u;
    static constexpr uint32_t ST_P = 0x02000000u;
    static constexpr uint32_t ST_IE = 0x00200000u;
    static constexpr int SP_INDEX = 15;

    // Virtual operations in slot order; the board holds the processor by value.
    virtual void writeIoRegister(int index, uint16_t data, uint16_t mask) = 0;
    virtual uint16_t readIoRegister(int index) = 0;
    virtual void start();
    virtual void reset();
    virtual void selectPixelOps();
    virtual void execute();
    virtual void setInputLine(int line, int state);
    virtual uint16_t read16(uint32_t address) = 0;
    virtual uint32_t read32(uint32_t address) = 0;
    virtual void write16(uint32_t address, uint16_t value) = 0;
    virtual void write32(uint32_t address, uint32_t value) = 0;
    virtual uint16_t fetchWord() = 0;
    virtual void dispatch(uint16_t opcode) = 0;
    virtual uint16_t fetchImmediateWord() = 0;
    virtual uint32_t fetchLong() = 0;
    virtual uint16_t peekWord() = 0;
    virtual uint32_t peekLong() = 0;

    // Runs one slice; returns the cycles really used (more than asked when the last
    // instruction overdraws, the whole slice while halted).
    int32_t runCycles(int32_t cycles);
    void checkInterrupt();
    void setPixelFunction();

    // Register of opcode field r (bits 0-3) in the file of bit 4 of fileBit.
    static constexpr int regIndex(unsigned r, unsigned fileBit)
    {
        return (fileBit & 0x10) && r != 15 ? 30 - int(r) : int(r);
    }
    uint32_t& regA(int n) { return m_regs[n]; }
    uint32_t& regB(int n) { return m_regs[n == 15 ? 15 : 30 - n]; }
    uint32_t& sp() { return m_regs[SP_INDEX]; }
    void push(uint32_t value);
    uint32_t pop();
    // Interrupt and trap entry: push PC and ST, ST = 0x10, check, PC = vector, 16 cycles.
    void takeTrap(uint32_t vectorAddress, bool clearLowBits);

    uint16_t memoryWordRead(uint32_t address) { return read16(address); }
    void memoryWordWrite(uint32_t address, uint32_t value) { write16(address, uint16_t(value)); }
    uint32_t readPixelShiftReg(uint32_t address);
    void writePixelShiftReg(uint32_t address, uint32_t data);
    uint16_t shiftRegWordRead(uint32_t address);
    void shiftRegWordWrite(uint32_t address, uint16_t data);
    uint16_t shiftRegFirstWord(uint32_t) { return m_shiftreg[0]; }
    // Raises or lowers the processor's interrupt output to the host.
    void outputInterrupt(int state);

    static void noOperation(tms340x0_device& cpu, uint16_t op);
    static void illegalOpcode(tms340x0_device& cpu, uint16_t op);
    // Entries of the memory, field and graphics instructions until those are built.
    static void graphicsPending(tms340x0_device& cpu, uint16_t op);
    static const std::array<OpHandler, 4096>& decodeTable();

    static const std::array<uint8_t, 32> fieldSizeTable;
    static const std::array<FieldWriter, 32> fieldWriteTable;
    static const std::array<FieldReader, 64> fieldReadTable;
    static const std::array<PixelReader, 6> pixelReadTable;
    static const std::array<std::array<PixelWriter, 6>, 4> pixelWriteTable;
    static const std::array<RasterOp, 32> rasterOpTable;
    static const std::array<PixelOp, 32> pixelOpTable;
    static const std::array<uint8_t, 32> pixelOpTimingTable;
    static int pixelSizeIndex(uint16_t psize);

    // Processor state, under the names its saved state uses.
    uint32_t m_pc = 0;
    uint32_t m_ppc = 0;
    uint32_t m_st = 0;
    PixelWriter m_pixel_write = nullptr;
    PixelReader m_pixel_read = nullptr;
    RasterOp m_raster_op = nullptr;
    PixelOp m_pixel_op = nullptr;
    int32_t m_pixel_op_timing = 0;
    uint32_t m_convsp = 0;
    uint32_t m_convdp = 0;
    uint32_t m_convmp = 0;
    int32_t m_gfxcycles = 0;
    uint8_t m_pixelshift = 0;
    bool m_reset_deferred = false;
    bool m_halt_on_reset = false;
    uint8_t m_hblank_stable = 0;
    bool m_external_host_access = false;
    bool m_executing = false;
    uint32_t m_pixclock = 0;
    int32_t m_pixperclock = 0;
    int64_t m_scanLeft = 0;
    int32_t m_scanParam = 0;
    bool m_scanArmed = false;
    bitmap_rgb32 m_bitmap;
    int64_t m_totalCycles = 0;
    int64_t vorn_tick_hz = 10000000;
    int32_t m_icount = 0;
    std::array<uint32_t, 31> m_regs{};
    std::array<uint16_t, 64> m_IOregs{};
    std::array<uint16_t, 4096> m_shiftreg{};

    std::function<void(Tms340Screen&, bitmap_rgb32&, int, const display_params*)> m_displayCallback;
    std::function<void(int)> m_outputIntCallback;
    std::function<void(uint32_t, uint16_t*)> m_toShiftRegCallback;
    std::function<void(uint32_t, uint16_t*)> m_fromShiftRegCallback;

protected:
    tms340x0_device() = default;
    tms340x0_device(const tms340x0_device&) = default;
    tms340x0_device& operator=(const tms340x0_device&) = default;
    ~tms340x0_device() = default;

    bool m_outputIntMissingLogged = false;
};

// The TMS34010: the I/O registers and the memory operations over the board's callbacks.
class tms34010_device final : public tms340x0_device {
public:
    tms34010_device();

    void writeIoRegister(int index, uint16_t data, uint16_t mask) override;
    uint16_t readIoRegister(int index) override;
    uint16_t read16(uint32_t address) override { return m_programRead(*this, address & ~0xFu); }
    uint32_t read32(uint32_t address) override
    {
        const uint32_t a = address & ~0xFu;
        const uint32_t low = m_programRead(*this, a);
        return low | uint32_t(m_programRead(*this, a + 16)) << 16;
    }
    void write16(uint32_t address, uint16_t value) override { m_programWrite(*this, address & ~0xFu, value); }
    void write32(uint32_t address, uint32_t value) override
    {
        const uint32_t a = address & ~0xFu;
        m_programWrite(*this, a, uint16_t(value));
        m_programWrite(*this, a + 16, uint16_t(value >> 16));
    }
    uint16_t fetchWord() override
    {
        const uint32_t at = m_pc;
        m_pc += 16;
        return read16(at);
    }
    void dispatch(uint16_t opcode) override;
    uint16_t fetchImmediateWord() override { return fetchWord(); }
    uint32_t fetchLong() override
    {
        const uint32_t at = m_pc;
        m_pc += 32;
        return read32(at);
    }
    uint16_t peekWord() override { return read16(m_pc); }
    uint32_t peekLong() override { return read32(m_pc); }

    std::function<uint16_t(uint32_t)> m_readCallback;
    std::function<void(uint32_t, uint16_t)> m_writeCallback;
    // Routers every memory word goes through: the I/O register window stays on the chip.
    uint16_t (*m_programRead)(tms34010_device&, uint32_t) = nullptr;
    void (*m_programWrite)(tms34010_device&, uint32_t, uint16_t) = nullptr;

private:
    static uint16_t routeRead(tms34010_device& cpu, uint32_t address);
    static void routeWrite(tms34010_device& cpu, uint32_t address, uint16_t data);

    bool m_readMissingLogged = false;
    bool m_writeMissingLogged = false;
};

// The saved state under the members' own names. The callbacks and the single-pixel selection are
// wiring: after a load the owner calls selectPixelOps.
void snapshotVisit(SnapshotArchive& ar, tms34010_device& cpu);
