#include "video/pic16c.h"

#include "machine/base/testsupport/tools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An image of SIZE bytes from gpasm's Intel HEX (byte addresses), unprogrammed bytes 0xFF.
std::vector<uint8_t> picReadHex(const std::string& path, size_t size)
{
    std::vector<uint8_t> image(size, 0xFF);
    std::ifstream in(path);
    std::string line;
    uint32_t upper = 0;
    while (std::getline(in, line)) {
        if (line.size() < 11 || line[0] != ':')
            continue;
        auto hex = [&](size_t at) {
            return static_cast<uint32_t>(std::stoul(line.substr(at, 2), nullptr, 16));
        };
        const uint32_t n = hex(1);
        const uint32_t addr = (hex(3) << 8) | hex(5);
        const uint32_t type = hex(7);
        if (type == 4)
            upper = ((hex(9) << 8) | hex(11)) << 16;
        if (type != 0)
            continue;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t at = upper + addr + i;
            if (at < size)
                image[at] = static_cast<uint8_t>(hex(9 + 2 * i));
        }
    }
    return image;
}

// What gpsim shows after one step: W, the program counter and the register file (-1 where it
// has no register).
struct PicOracleState {
    int w = -1;
    int pc = -1;
    std::vector<int> regs = std::vector<int>(256, -1);
};

std::vector<PicOracleState> picRunGpsim(const std::string& processor, const std::string& hexPath, int steps)
{
    const std::string dir = ZENDRY_BINARY_DIR "/video";
    const std::string script = dir + "/" + processor + "_oracle.stc";
    {
        std::ofstream s(script);
        for (int i = 0; i < steps; ++i)
            s << "step\ndump\n";
        s << "quit\n";
    }
    const std::string cmd =
        "gpsim -i -S disable -p " + processor + " '" + hexPath + "' -c '" + script + "' </dev/null 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    std::vector<PicOracleState> out;
    if (!pipe)
        return out;
    const std::regex row("^([0-9a-f]{4}):((?:\\s+(?:[0-9a-f]{2}|--)){16})");
    const std::regex summary("PC\\s+=\\s+([0-9a-f]+).*\\bW\\s+=\\s+([0-9a-f]+)");
    PicOracleState cur;
    char buf[1024];
    while (std::fgets(buf, sizeof buf, pipe)) {
        const std::string line(buf);
        std::smatch m;
        if (std::regex_search(line, m, row)) {
            const int base = std::stoi(m[1].str(), nullptr, 16);
            std::istringstream cells(m[2].str());
            std::string c;
            for (int i = 0; i < 16 && cells >> c; ++i)
                if (base + i < 256)
                    cur.regs[static_cast<size_t>(base + i)] = c == "--" ? -1 : std::stoi(c, nullptr, 16);
        } else if (std::regex_search(line, m, summary)) {
            cur.pc = std::stoi(m[1].str(), nullptr, 16);
            cur.w = std::stoi(m[2].str(), nullptr, 16);
            out.push_back(cur);
            cur = PicOracleState{};
        }
    }
    pclose(pipe);
    return out;
}

// Writes 14- or 12-bit words from address AT on.
template <typename Pic> void picWords(Pic& p, uint16_t at, std::initializer_list<uint16_t> words)
{
    for (uint16_t w : words) {
        p.rom[2u * at] = static_cast<uint8_t>(w);
        p.rom[2u * at + 1] = static_cast<uint8_t>(w >> 8);
        ++at;
    }
}

struct PicPortLog {
    std::vector<std::pair<int, int>> writes;
    uint8_t pins[5] = {0xA5, 0x5A, 0xFF, 0x00, 0x06};
    static uint8_t in(void* c, int port) { return static_cast<PicPortLog*>(c)->pins[port]; }
    static void out(void* c, int which, uint8_t v)
    {
        static_cast<PicPortLog*>(c)->writes.emplace_back(which, v);
    }
};

} // namespace

// gpsim runs the same programs as the oracle. What it cannot stand for is left out here, in one
// place: SLEEP (gpsim sleeps; our model goes on), the watchdog (not modelled), TMR0 on its
// external clock (not modelled) and the slave port (no host in gpsim); none of them is in the
// programs. Two display habits of gpsim are masked: its PCL cell shows the prefetch address one
// ahead, so the program counter is compared against its PC instead, and it starts a 16C55 at
// word 0, so our model first executes the GOTO of its reset vector at 0x1FF.
TEST(Pic16cOracle, Pic16c64AgreesWithGpsimAfterEveryStep)
{
    ZENDRY_REQUIRE_TOOLS("gpsim", "gpasm");
    const std::string hex = ZENDRY_PIC_PROGRAMS "/pic64prog.hex";
    std::vector<uint8_t> image = picReadHex(hex, Pic16c64::kImageBytes);
    Pic16c64 pic;
    ASSERT_TRUE(pic.loadProgram(image.data(), image.size()));
    pic.reset();
    const int steps = 2500;
    const std::vector<PicOracleState> oracle = picRunGpsim("p16c64", hex, steps);
    ASSERT_EQ(oracle.size(), static_cast<size_t>(steps));
    for (int i = 0; i < steps; ++i) {
        const uint16_t at = pic.PC;
        pic.step();
        const PicOracleState& o = oracle[static_cast<size_t>(i)];
        SCOPED_TRACE("step " + std::to_string(i) + " at " + std::to_string(at));
        ASSERT_EQ(pic.W, o.w);
        ASSERT_EQ(pic.PC & 0xFF, o.pc & 0xFF);
        ASSERT_EQ(pic.STATUS, o.regs[3]);
        ASSERT_EQ(pic.FSR, o.regs[4]);
        ASSERT_EQ(pic.TMR0, o.regs[1]);
        ASSERT_EQ(pic.INTCON, o.regs[0x0B]);
        for (size_t a = 0; a < 256; ++a)
            if ((a >= 0x20 && a <= 0x7F) || (a >= 0xA0 && a <= 0xBF))
                ASSERT_EQ(pic.ram[a], o.regs[a]) << "register " << a;
    }
    EXPECT_EQ(pic.ram[0x43], 0xA3) << "the computed jump in page 3";
    EXPECT_EQ(pic.ram[0x44], 0) << "the TMR0 loop ran to its end";
    EXPECT_NE(pic.ram[0x47], 0) << "TMR0 wrapped in it";
}

TEST(Pic16cOracle, Pic16c55AgreesWithGpsimAfterEveryStep)
{
    ZENDRY_REQUIRE_TOOLS("gpsim", "gpasm");
    const std::string hex = ZENDRY_PIC_PROGRAMS "/pic55prog.hex";
    std::vector<uint8_t> image = picReadHex(hex, Pic16c55::kImageBytes);
    Pic16c55 pic;
    ASSERT_TRUE(pic.loadProgram(image.data(), image.size()));
    pic.reset();
    EXPECT_EQ(pic.step(), 2);
    const int steps = 800;
    const std::vector<PicOracleState> oracle = picRunGpsim("p16c55", hex, steps);
    ASSERT_EQ(oracle.size(), static_cast<size_t>(steps));
    for (int i = 0; i < steps; ++i) {
        const uint16_t at = pic.PC;
        pic.step();
        const PicOracleState& o = oracle[static_cast<size_t>(i)];
        SCOPED_TRACE("step " + std::to_string(i) + " at " + std::to_string(at));
        ASSERT_EQ(pic.W, o.w);
        ASSERT_EQ(pic.PC & 0xFF, o.pc & 0xFF);
        ASSERT_EQ(pic.STATUS, o.regs[3]);
        ASSERT_EQ(pic.FSR, o.regs[4]);
        ASSERT_EQ(pic.TMR0, o.regs[1]);
        for (size_t a = 8; a < 32; ++a)
            ASSERT_EQ(pic.ram[a], o.regs[a]) << "register " << a;
    }
    EXPECT_EQ(pic.ram[0x10], 0x5C) << "the GOTO into the upper page";
}
