#pragma once
// The PLUTO5 FPGA: every switch, lamp, reel, meter, hopper and the VFD of a PLUTO5 machine sits
// behind it on chip select 2. Boards and games place its functions at different register offsets
// and read their switches in different ways, so the model is driven by an `FpgaDescriptor` that
// names the register of each function and the input scheme: three are built in ("MAB", "LEPS",
// "PROJECT"), a fourth kind comes from a `.pfd` file beside the game, and any of them may be moved
// to the register blocks the program itself declares in its FPGA tables. Held by value by the
// board, which wires the devices behind it.
#include "base/statemarks.h"

#include <array>
#include <cstdint>
#include <string>

struct lamps;
struct reels;
struct alpha;
struct led;
struct meters;
struct hopper;

// Register offsets are 8-bit offsets into the FPGA's 256 registers; 0xFF marks a function that is
// not there where a test for it is named. Field names are the `.pfd` keys.
struct FpgaDescriptor {
    std::string name = "PFD";
    uint8_t id = 0;
    uint8_t id_off = 0;
    uint8_t xcra_off = 0, xmpx_off = 0, xdra_off = 0;
    uint8_t reel01_off = 0, reel23_off = 0, reel45_off = 0;
    uint8_t optos_off = 0;
    uint8_t inputs1_off = 0, inputs2_off = 0;
    uint8_t dil_off = 0;
    uint8_t meters_off = 0, hopper_off = 0;
    uint8_t sfx1_off = 0, sfx2_off = 0;
    uint8_t aux_off = 0;
    uint8_t lamp_off = 0;
    uint8_t reset_off = 0, clk_off = 0, data_off = 0;
    bool rtc = false;
    bool vfd1_pol_given = false;
    uint8_t vfd1_pol = 0;     // bit 0 reset active high, bit 1 data inverted, bit 2 rising clock
    uint8_t input_scheme = 0; // 0 plain, 1 mux-address, 2 scan, 3 plain fixed by placement
    uint8_t mux_addr_off = 0;
    uint8_t reel_opto_invert = 0;
    struct BitList {
        uint8_t count = 0;
        std::array<uint8_t, 8> offsets{};
        std::array<uint8_t, 8> bits{};
    };
    BitList mech_lines; // up to 8
    uint8_t mech_first_switch = 0;
    BitList hopper_return_bits; // up to 2
    BitList hopper_motor_bits;  // up to 2
    bool led_segment_perm_given = false;
    std::array<uint8_t, 8> led_segment_perm{};
    uint8_t meter_mask = 0; // 0 means 0x3C
    uint8_t scan_strobe_off = 0, scan_first = 0, scan_columns = 0;
    uint8_t gate_first_switch = 0, gate_count = 0;
    std::array<uint32_t, 8> gate_masks{};
    uint32_t duart_base = 0;
    bool drive_feedback = false;
    uint8_t drive_feedback_reg = 0, drive_feedback_bit = 0;
    std::array<uint8_t, 9> key_switches{};

    // The scan scheme reads the inputs (scheme 2, or a plain one whose inputs sit high).
    bool scanScheme() const
    {
        return input_scheme == 2 || (input_scheme == 0 && optos_off >= 32 && optos_off < 255);
    }

    // The record a `.pfd` file starts from: every key at its default.
    static FpgaDescriptor pfdDefaults();
    static FpgaDescriptor mab();
    static FpgaDescriptor leps();
    static FpgaDescriptor project();
    // The built-in descriptor of that name; false when none has it.
    static bool builtIn(const std::string& name, FpgaDescriptor& out);
};

// A program's FPGA table: the REG, AUX and IO block bases and where it lies in the image.
struct FpgaTable {
    uint8_t reg = 0, aux = 0, io = 0;
    uint32_t position = 0;
};
// Counts the FPGA tables of an image (the first one's result in `first`); -1 when two disagree.
int findFpgaTables(const uint8_t* image, uint32_t length, FpgaTable& first);

class fpga {
public:
    std::array<uint8_t, 256> reg{};
    // Chosen by the game's load and its program's tables, the same again for the same game.
    ZSTATE_NOT_SAVED FpgaDescriptor var = FpgaDescriptor::mab();
    bool defaultVariant = false; // the constructor's MAB is still in force
    std::array<uint8_t, 16> inputs{};
    uint8_t dil1 = 0, dil2 = 0;
    uint8_t coin_state = 0x1F; // five coin lines, active low
    int32_t coin_timer = 0;
    int32_t mux_sel = 0;
    std::array<int32_t, 8> reel_phase{};
    std::array<int32_t, 8> reel_align{};
    bool output_enable = false;
    bool sfx_clock_enabled = false;
    int32_t shift_busy = 0;
    bool id_logged = false;
    uint8_t id_value = 0;
    int32_t vfd_pol = 3;
    ZSTATE_RANGE(0, 2) int32_t mux_group = 0;
    int32_t scan_slot = 0;

    // Wired by the board and the loader; none is owned or saved.
    ZSTATE_WIRED lamps* lamp = nullptr;
    ZSTATE_WIRED reels* reel = nullptr;
    ZSTATE_WIRED alpha* display = nullptr;
    ZSTATE_WIRED led* seg7 = nullptr;
    ZSTATE_WIRED meters* meter = nullptr;
    ZSTATE_WIRED hopper* hoppr = nullptr;
    ZSTATE_WIRED hopper* hoppr2 = nullptr;
    ZSTATE_WIRED const uint8_t* host_sw = nullptr;  // switch matrix, switches 0-127
    ZSTATE_WIRED const uint8_t* dipBank1 = nullptr; // the machine's DIL switch banks
    ZSTATE_WIRED const uint8_t* dipBank2 = nullptr;
    ZSTATE_WIRED const uint8_t* keySetting12 = nullptr; // key settings that close scanned switches
    ZSTATE_WIRED const uint8_t* keySetting13 = nullptr;

    fpga();
    // PLUTO5_VARIANT, when set, replaces the name; a name no descriptor has keeps the one in force.
    void selectVariant(const std::string& name);
    // A descriptor read from a file (or built by the caller) becomes the active one.
    void useDescriptor(const FpgaDescriptor& d);
    // Registers cleared, reels parked, coin lines idle; the descriptor stays.
    void reset();
    uint8_t read(uint8_t offset);
    void write(uint8_t offset, uint8_t value);
    // A coin of kind 0-4 (others count as 0) pulls its line low for 60 reads.
    void coin(int kind);
    // Moves the active descriptor to the program's blocks; false when nothing moved.
    bool placeAtTables(const FpgaTable& table);

private:
    uint8_t readRegister(uint8_t offset);
    uint8_t plainRead(int rel);
    uint8_t scanRead(int rel);
    uint8_t dilNibble(int rel) const;
    bool switchClosed(int s) const;
    uint8_t matrixByte(int index) const;
    bool keySwitchActive(int v) const;
    void stepReel(int r, int nibble);
    void clockVfd();
};

// The board's diagnostic switches (PLUTO5_IOLOG, PLUTO5_FPGALOG, PLUTO5_BACTALOG, PLUTO5_DUARTLOG,
// PLUTO5_PCLOG, PLUTO5_REELLOG, PLUTO5_SWLOG, PLUTO5_RDLOG, PLUTO5_DILLOG, PLUTO5_HOPLOG; on when
// set at all), read once and kept, and their lines on the standard error stream. The line
// counters are the process's.
namespace pluto5log {
bool io();
bool fpga();
bool bacta();
bool duart();
bool pc();
bool reel();
bool sw();
bool rd();
bool dil();
bool hop();
// "[RD]": the first read of each offset outside the inputs, and of each input of the plain scheme.
void otherRead(uint8_t offset, uint8_t value);
void relRead(uint8_t offset, int rel, uint8_t value);
// "[DIL]": the first 12 DIL nibbles the scan scheme reads.
void dilRead(uint8_t offset, int index, uint8_t nibble, uint8_t dip1, uint8_t dip2);
// "[HOP]": the hopper motors when their registers differ from the last printed.
void hopperMotors(uint8_t first, uint8_t second, int h1, int h2);
void hopperDrive(uint8_t value, int h1, int h2);
// "[CAL]": a video-card access (PLUTO5_CALLOG); the byte-order register and the first display
// registers always, 400 lines of the rest.
void cardAccess(uint32_t pc, const char* text, uint32_t address, uint32_t value);
// "[PL5SND-D]": a DMA start that plays (PLUTO5_SNDLOG).
void sampleStart(int channel, uint32_t source, uint32_t count, int index, int flags, int rate, int pins,
                 uint32_t totalCycles);
// "[SW] muxaddr" when a port's result for this select value differs from the last one printed.
void muxRead(uint8_t sel, int port, int bank, uint8_t value);
// "[REELn]" lines of reels 0-2: a coil write every 200 calls, a step every 48 moves.
void reelWrite(int reel, int nibble, int phase, int position);
void reelStep(int reel, int position);
// "FPGA wr" for a register write: only the offsets PLUTO5_IOLOGOFF lists (hexadecimal, comma
// separated), else every offset but the busy ones, 1,500 lines in all.
void fpgaWrite(uint8_t offset, uint8_t value);
// "[IOW]" the first time an offset is written.
void firstWrite(uint8_t offset, uint8_t value);
// "[BACTA-A]" or "[BACTA-B]": a message of the serial module and its acknowledgement.
void bactaMessage(char channel, const uint8_t* bytes, int length, uint8_t ack);
// "[PC]" every 2,097,152 steps.
void pcStep(uint32_t pc, uint32_t totalCycles);
// Reads the switches and the offset list again and restarts the counters.
void refresh();
} // namespace pluto5log
