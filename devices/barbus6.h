#pragma once
// The Barbus units of the MPU6 board beyond the MPU5 kinds: the lamp multiplexer `Z20Mux6`
// with its downloadable flash image, the one-reel controller `Z20Reel6`, the colour-lamp unit
// `Z20Eye6`, the lamp drivers `Z20LedUnit` and `Z20RgbUnit`, `Z20Awds` and the diagnostic
// `Z20ProbeNode`. The board owns the units and the Mux6 flash records.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/barbus.h"
#include "devices/barbus5.h"

struct Z20Lamps;
struct Z20Led;
struct Z20AstraAlpha;

// The flash memory of one Mux6 id and the firmware image found in it.
struct Z20Mux6Flash {
    static constexpr int kSize = 65536;
    std::vector<uint8_t> mem = std::vector<uint8_t>(kSize, 0xFF);
    std::vector<uint8_t> written = std::vector<uint8_t>(kSize, 0);
    bool dirty = false;
    std::vector<uint8_t> image;
    uint8_t version = 0;
    bool imageChanged = false;

    // Looks for an "MCFP" image among the written blocks; clears the written map.
    void scan();
};

using Z20Mux6Flashes = std::array<Z20Mux6Flash, 8>;

// The ".mux6" file of a machine's flash images.
struct Mux6FileResult {
    int records = 0;   // complete records taken
    std::string error; // why reading stopped early; empty when the whole file was read
};
// Reads records from file bytes into the flash records. A wrong header takes nothing; a bad id
// or length, or a short record, stops the read with the earlier records kept.
Mux6FileResult parseMux6File(const uint8_t* data, std::size_t size, Z20Mux6Flashes& flash);
// The file's bytes, or nothing to write (no image has a version, or none changed).
bool buildMux6File(const Z20Mux6Flashes& flash, std::vector<uint8_t>& out);
// Loads a machine's file; a missing file leaves every image empty.
Mux6FileResult loadMux6File(const std::string& path, Z20Mux6Flashes& flash);
// Saves through the atomic writer when there is something to save; clears the images' changed
// flags once written. False only when writing failed.
bool saveMux6File(const std::string& path, Z20Mux6Flashes& flash);

class Z20Mux6 : public Z20BarbusDevice {
public:
    Z20Mux6(int id, Z20Lamps* lamp, Z20Led* led, Z20AstraAlpha* display, const int32_t* noStatus,
            Z20Mux6Flash* flash);

    void message(uint8_t type, const uint8_t* data, int n, int unitId) override;
    void reset() override;
    void powerUp() override;
    void flashWrite(const uint8_t* data, int n) override;

    ZSTATE_WIRED Z20Lamps* lamp;
    ZSTATE_WIRED Z20Led* led;
    ZSTATE_WIRED Z20AstraAlpha* display;
    int32_t statusHold = 0;
    uint8_t statusFlag = 0;
    ZSTATE_WIRED const int32_t* noStatus;
    // The board's flash record of this id, saved with the board.
    ZSTATE_WIRED Z20Mux6Flash* flash;

private:
    void groups(const uint8_t* data, int n);
    void displayControl(const uint8_t* data, int n);
};

class Z20Reel6 : public Z20Reel5 {
public:
    Z20Reel6(int id, Z20Lamps* lamp, const int32_t* tag72, const int32_t* jumpers);

    void message(uint8_t type, const uint8_t* data, int n, int unitId) override;
    void reset() override;
    void powerUp() override { reset(); }

    std::array<uint8_t, 12> rgb{};

private:
    void rgbLamps(const uint8_t* data, int n);
};

class Z20LedUnit : public Z20BarbusDevice {
public:
    Z20LedUnit(int id, Z20Lamps* lamp);
    void message(uint8_t type, const uint8_t* data, int n, int unitId) override;
    void reset() override;

    ZSTATE_WIRED Z20Lamps* lamp;
    std::array<uint8_t, 32> lev{}; // levels of lamps 448-479
};

class Z20RgbUnit : public Z20BarbusDevice {
public:
    Z20RgbUnit(int id, Z20Lamps* lamp, Z20Led* led, const int32_t* noStatus);
    void message(uint8_t type, const uint8_t* data, int n, int unitId) override;
    void reset() override;
    // The unit keeps quiet after a bus time-out: it never announces itself again.
    void powerUp() override {}

    ZSTATE_WIRED Z20Lamps* lamp;
    ZSTATE_WIRED Z20Led* led;
    int32_t statusHold = 0;
    uint8_t lampSeen = 0;
    ZSTATE_WIRED const int32_t* noStatus;
};

class Z20Eye6 : public Z20BarbusDevice {
public:
    Z20Eye6(int id, Z20Led* led);
    void message(uint8_t type, const uint8_t* data, int n, int unitId) override;
    void reset() override;

    ZSTATE_WIRED Z20Led* led;
    std::array<uint8_t, 80> dat{};
    std::array<uint32_t, 16> col{};
    std::array<uint8_t, 4> seg{};
    uint8_t spare = 0; // cleared by reset, read by nothing

private:
    void colours(const uint8_t* data, int n);
};

class Z20Awds : public Z20BarbusDevice {
public:
    explicit Z20Awds(int id);
    void message(uint8_t type, const uint8_t* data, int n, int unitId) override;
    void reset() override;

    std::array<uint8_t, 160> data{};
    uint8_t c1 = 0;
    uint32_t updates = 1;
};

class Z20ProbeNode : public Z20BarbusDevice {
public:
    Z20ProbeNode(int unitType, int id, std::array<uint8_t, 3> identity);
    void message(uint8_t type, const uint8_t* data, int n, int unitId) override;

    std::array<uint8_t, 3> identity;
};

// The MPU6 board's Barbus side: complete frames from its UART, units made on first use by unit
// number (type x 8 + id), replies back through the sink. Owns the units; the board owns the
// sinks and the flash records.
class Z20Mpu6Barbus {
public:
    static constexpr int kUnitNumbers = 128;
    static constexpr double kLogClock = 8e7; // cycles per second of the log's time stamps

    Z20Mpu6Barbus();
    ~Z20Mpu6Barbus();

    // One complete frame (a buffer of kBarbusFrameBytes holding length bytes) at board time
    // cycles.
    void handleFrame(uint8_t* frame, int length, uint64_t cycles);
    // The unit of a number, made on first use; null for numbers that make none.
    Z20BarbusDevice* unit(int number);
    // A unit for a number as unit() makes it (a Mux5 with the given lamp base and LED option),
    // with the bus's switch matrix, but neither listed nor given its number; null for numbers that
    // make none.
    std::unique_ptr<Z20BarbusDevice> make(int number, int lampBase, bool leds);
    // Every unit of one type (15: all), in creation order, without replies.
    void broadcast(int typeSelector, uint8_t* frame);

    Z20Lamps* lamp = nullptr;
    Z20Led* led = nullptr;
    std::array<Z20AstraAlpha, 4> display{}; // ids 0-2 one each, ids 3-7 share the fourth
    int32_t tag51 = 0;
    int32_t tag72 = 0;
    int32_t firstLamp = 0;
    std::array<int32_t, 9> jumpers{};
    const uint8_t* matrix = nullptr; // the board's switch table
    int32_t matrixSize = 0;
    Z20Mux6Flashes* flash = nullptr;
    Z20BarbusReplySink* replySink = nullptr;
    // A unit type that gets probe nodes, with their identity bytes (MPU6_NODEPROBE by default).
    int32_t probeType = -1;
    std::array<uint8_t, 3> probeIdentity{};

    std::vector<std::unique_ptr<Z20BarbusDevice>> units; // in creation order
    std::array<Z20BarbusDevice*, kUnitNumbers> byNumber{};
    uint32_t frames = 0;
    uint32_t replies = 0;
    uint32_t noNode = 0;
};
