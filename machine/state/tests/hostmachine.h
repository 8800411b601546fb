#pragma once
// A SYS85 machine on a machine object, as the loader would build it, running the drivers' own
// test program from files in a folder (the game file, the program, the RAM file): for the tests
// and benchmarks of whole-machine snapshots.
#include "drivers/tsys85.h"
#include "machine/host/machinecontext.h"
#include "machine/host/machinehost.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace statetest {

inline std::vector<uint8_t> sys85Program()
{
#ifdef STATE_TEST_PROGRAMS
    std::ifstream in(std::string(STATE_TEST_PROGRAMS) + "/sys85prog.bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    return {};
#endif
}

struct Sys85Machine {
    MachineContext ctx;
    TSYS85_20* d = nullptr;
    BoardWiring w;

    explicit Sys85Machine(const std::string& folder)
    {
        MachineHost& host = h();
        const std::string program = folder + "/sys85prog.bin";
        const std::string game = folder + "/sys85.gam";
        if (!std::filesystem::exists(game)) {
            const std::vector<uint8_t> bytes = sys85Program();
            std::ofstream(program, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            std::ofstream(game) << "System SYS85\nGame State test\nROM sys85prog.bin\n";
        }
        auto drv = std::make_unique<TSYS85_20>("game.", ".", nullptr);
        Sys85Options o;
        o.switchMatrix = host.matrix();
        o.dip1 = 0x0F;
        o.dip2 = 0x30;
        o.print = false;
        o.reels.assign(6, Z20LayoutReel{true, 1, 96, 12});
        w = configureSys85(*drv, o);
        drv->loadRomImages({sys85Program()});
        drv->hard_reset();
        d = drv.get();
        BoardWiring wiring;
        wiring.run.step = [this] { w.run.step(); };
        wiring.outputs.bytes = w.outputs.bytes;
        wiring.outputs.triacPort = w.outputs.triacPort;
        wiring.persistence.nvram = w.persistence.nvram;
        wiring.persistence.nvramLength = w.persistence.nvramLength;
        host.attachBoard(std::move(drv), std::move(wiring));
        host.board.displays.lamps = w.displays.lamps;
        host.board.displays.lampCount = w.displays.lampCount;
        host.cyclesPerSecond = w.run.clockRate;
        host.snapshotsEnabled = true;
        host.systemName_ = "SYS85";
        host.gameName_ = "State test";
        host.gameFilePath_ = game;
        host.ramPath = folder + "/sys85.ram";
        host.romList = {program};
    }
    MachineHost& h() { return ctx.host(); }
    TSYS85_20& driver() { return *d; }
    // Ten machine milliseconds with the inputs of that tick: switches pressed and released on
    // a fixed pattern, so that two machines given the same ticks see the same inputs.
    void tick(int tick)
    {
        const int sw = 16 + (tick / 37) % 8;
        if (tick % 37 == 3)
            h().pressSwitch(sw);
        if (tick % 37 == 9)
            h().releaseSwitch(sw);
        h().runSlice(h().cyclesPerSecond / 100);
    }
};

} // namespace statetest
