// Feeds an arbitrary byte stream to the MPU5 Barbus host, with bus steps in between, and then
// runs each complete request also through every MPU6 unit kind: frames of any length, escapes,
// bad CRCs and messages of any class must leave the host and its units in their ranges.
#include "devices/barbus.h"
#include "devices/barbus5.h"
#include "devices/barbus6.h"
#include "devices/lamps.h"
#include "devices/led.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Count : Z20BarbusReplySink {
    int replies = 0;
    void barbusReply(const uint8_t* frame, int length) override
    {
        // A repetition of a frame that had no payload of its own is rebuilt with none: 4 bytes.
        if (length < 4 || length > Z20BarbusDevice::kPayload + 4 || frame[0] != 0x7F) {
            std::abort();
        }
        ++replies;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static auto lamps = std::make_unique<Z20Lamps>();
    static auto led = std::make_unique<Z20Led>();
    std::array<uint8_t, 32> matrix{};
    Count sink;
    Z20Mpu5Barbus bus;
    bus.lamp = lamps.get();
    bus.led = led.get();
    bus.swMatrix = matrix.data();
    bus.swMatrixSize = 32;
    bus.replySink = &sink;
    bus.tag51 = size & 1;
    for (size_t i = 0; i < size; ++i) {
        bus.receiveByte(data[i]);
        if ((i & 31) == 31) {
            bus.advance(20000 * (data[i] & 7));
        }
        if (bus.bus.len < 0 || bus.bus.remaining < 0) {
            std::abort();
        }
    }
    for (const auto& u : bus.bus.units) {
        if (auto* r = dynamic_cast<Z20Reel5*>(u.get())) {
            for (const auto& reel : r->rec) {
                if (reel.pc != Z20Reel5::kNoProgram && (reel.pc < 0 || reel.pc >= Z20Reel5::kProg)) {
                    std::abort();
                }
            }
        }
    }

    // The same bytes as one frame through each MPU6 unit.
    int32_t tag72 = 0;
    Z20Mux6Flashes flashes;
    std::vector<std::unique_ptr<Z20BarbusDevice>> units;
    units.push_back(std::make_unique<Z20Mux6>(data && size ? data[0] & 7 : 0, lamps.get(), led.get(), nullptr,
                                              &tag72, &flashes[0]));
    units.push_back(std::make_unique<Z20Reel6>(size & 7, lamps.get(), &tag72, nullptr));
    units.push_back(std::make_unique<Z20LedUnit>(0, lamps.get()));
    units.push_back(std::make_unique<Z20RgbUnit>(size % 3, lamps.get(), led.get(), &tag72));
    units.push_back(std::make_unique<Z20Eye6>(0, led.get()));
    units.push_back(std::make_unique<Z20Awds>(0));
    std::array<uint8_t, kBarbusFrameBytes> frame{};
    for (auto& u : units) {
        u->matrix = matrix.data();
        u->matrixSize = 32;
        for (int pass = 0; pass < 2; ++pass) {
            frame.fill(0);
            frame[0] = 0x7F;
            for (size_t i = 0; i < size && i + 1 < frame.size(); ++i) {
                frame[i + 1] = data[i];
            }
            frame[1] = static_cast<uint8_t>((frame[1] & 0x0F) ^ pass);
            const int length = u->dispatch(frame.data());
            if (length < 0 || length > Z20BarbusDevice::kPayload + 4) {
                std::abort();
            }
            u->powerUp();
        }
    }
    // And through the MPU6 board's bus, which makes its units from the address bytes.
    Z20Mpu6Barbus mpu6;
    mpu6.lamp = lamps.get();
    mpu6.led = led.get();
    mpu6.matrix = matrix.data();
    mpu6.matrixSize = 32;
    mpu6.flash = &flashes;
    for (size_t i = 0; i + 2 < size; i += 3) {
        frame.fill(0);
        frame[0] = 0x7F;
        frame[1] = data[i];
        frame[2] = data[i + 1];
        frame[3] = data[i + 2];
        mpu6.handleFrame(frame.data(), 6, i);
    }
    return 0;
}
