// The PLUTO5 battery clock on its bit-banged bus: setting fields, stopping and starting, the mask
// flag, reads that run on while the master acknowledges, the 12-hour mode and the weekday.
#include "drivers/plutortc.h"

#include <gtest/gtest.h>

namespace {

// A master driving the clock's lines through the data-direction bits.
struct Master {
    PlutoI2cRtc& rtc;
    void lines(bool scl, bool sda) { rtc.clock(static_cast<uint8_t>((scl ? 0 : 0x10) | (sda ? 0 : 0x20))); }
    bool sdaSeen() const { return !rtc.sda_low; }
    void start()
    {
        lines(true, true);
        lines(true, false);
        lines(false, false);
    }
    void stop()
    {
        lines(false, false);
        lines(true, false);
        lines(true, true);
    }
    bool write(uint8_t v)
    {
        for (int i = 7; i >= 0; --i) {
            const bool bit = (v >> i) & 1;
            lines(false, bit);
            lines(true, bit);
            lines(false, bit);
        }
        lines(false, true);
        lines(true, true);
        const bool ack = !sdaSeen();
        lines(false, true);
        return ack;
    }
    uint8_t read(bool ack)
    {
        uint8_t v = 0;
        for (int i = 0; i < 8; ++i) {
            lines(false, true);
            lines(true, true);
            v = static_cast<uint8_t>(v << 1 | (sdaSeen() ? 1 : 0));
        }
        lines(false, !ack);
        lines(true, !ack);
        lines(false, !ack);
        return v;
    }
    void set(uint8_t reg, std::initializer_list<uint8_t> bytes)
    {
        start();
        write(0xA2);
        write(reg);
        for (uint8_t b : bytes)
            write(b);
        stop();
    }
    std::vector<uint8_t> get(uint8_t reg, int n)
    {
        start();
        write(0xA2);
        write(reg);
        start();
        write(0xA3);
        std::vector<uint8_t> out;
        for (int i = 0; i < n; ++i)
            out.push_back(read(i + 1 < n));
        stop();
        return out;
    }
};

// Sunday 2023-01-01 10:20:30.
constexpr int64_t kSunday = 19358LL * 86400 + 10 * 3600 + 20 * 60 + 30;

} // namespace

TEST(PlutoRtc, SetsFieldsOverTheBus)
{
    struct Case {
        uint8_t reg, value, want;
    };
    const Case cases[] = {
        {2, 0x59, 0x59}, {2, 0x7A, 0x20},                  // (10 + 70) mod 60
        {3, 0x05, 0x05}, {4, 0x23, 0x23}, {4, 0x92, 0x92}, // 12-hour, 12 AM: midnight shows as 12
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.value));
        int64_t now = kSunday;
        PlutoI2cRtc rtc;
        rtc.timeSource = [&] { return now; };
        Master m{rtc};
        if (c.value == 0x92)
            m.set(3, {0x00});
        m.set(c.reg, {c.value});
        EXPECT_EQ(m.get(c.reg, 1)[0], c.want);
        if (c.value == 0x92) {
            EXPECT_EQ(m.get(3, 1)[0], 0x00);
            EXPECT_EQ(rtc.clockTime() % 86400 / 3600, 0) << "00:xx";
        }
    }
}

TEST(PlutoRtc, StopsRunsMasksAndNaks)
{
    int64_t now = kSunday;
    PlutoI2cRtc rtc;
    rtc.timeSource = [&] { return now; };
    Master m{rtc};
    // A read runs on through the registers while acknowledged and ends at the NAK.
    const std::vector<uint8_t> r = m.get(2, 5);
    EXPECT_EQ(r, (std::vector<uint8_t>{0x30, 0x20, 0x10, 0xC1, 0x01}));
    EXPECT_EQ(rtc.phase, 0) << "stopped after the NAK";
    // Stopped, the time stands; started again it runs on from there.
    m.set(0, {0x80});
    now += 100;
    EXPECT_EQ(m.get(2, 1)[0], 0x30);
    m.set(0, {0x00});
    now += 5;
    EXPECT_EQ(m.get(2, 1)[0], 0x35) << "the stopped interval is lost";
    // The mask flag hides the year and weekday bits.
    m.set(0, {0x08});
    EXPECT_EQ(m.get(5, 2), (std::vector<uint8_t>{0x01, 0x01}));
    m.set(0, {0x00});
    // Weekday 3 written on a Sunday with the current month shows from then on.
    m.set(6, {0x61});
    now += 86400;
    EXPECT_EQ(m.get(6, 1)[0], 0x81) << "the next day, weekday 4";
}
