#pragma once
// A machine, a game folder and a driver of the tests' own for the loader tests: the fake driver
// logs its life so that the order of building and freeing drivers can be checked.
#include "base/machineglobals.h"
#include "base/testsupport/tempdir.h"
#include "base/tsystem.h"
#include "devices/cctalkset.h"
#include "layout/container.h"
#include "layout/layout.h"
#include "machine/host/machinehost.h"
#include "machine/host/sampleengine.h"
#include "machine/loader/driverfactory.h"
#include "machine/loader/layouttags.h"
#include "machine/loader/loadgame.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace loadertest {

inline std::vector<std::string>& events()
{
    static std::vector<std::string> e;
    return e;
}

class FakeDriver final : public TSystem {
public:
    FakeDriver(const std::string& stem, const std::string& base, std::vector<std::string>* roms,
               std::string name)
        : TSystem(stem, base, roms), name_(std::move(name))
    {
        events().push_back("build " + name_);
    }
    ~FakeDriver() override { events().push_back("free " + name_); }
    void load_intelhex() override
    {
        events().push_back("roms " + name_);
        romsSeen = ROMList ? *ROMList : std::vector<std::string>{};
    }
    void hard_reset() override
    {
        events().push_back("reset " + name_);
        ++resets;
    }
    uint32_t getPC() override { return 0; }
    uint8_t peekByte(uint32_t a) override { return nvram[a % nvram.size()]; }
    void pokeByte(uint32_t a, uint8_t v) override { nvram[a % nvram.size()] = v; }
    int disassemble(uint32_t, char* text, int size) override
    {
        if (size > 0)
            text[0] = 0;
        return 1;
    }
    void clearNvram() override { nvram.fill(0); }

    std::string name_;
    std::array<uint8_t, 2048> nvram{};
    std::vector<std::string> romsSeen;
    int resets = 0;
    int steps = 0;
    int pods = 0;
    int reelType = -1;
    std::array<ReelEntry, 10> reels{};
    // The machine's cabinet effects as the branch found them, the way real boards take them.
    Z20CabinetEffects* effectsAtBuild = nullptr;
};

// What the fake branch is told to do by the test.
struct BranchPlan {
    bool tail = true;
    bool clearFresh = true;
    bool statusLine = true; // the branch offers a status line
    bool ccTalk = false;    // the branch builds the standard ccTalk set
};
inline BranchPlan& plan()
{
    static BranchPlan p;
    return p;
}

inline bool fakeBranch(LoadContext& load)
{
    auto d =
        std::make_unique<FakeDriver>(load.fileStem, load.basePath, &load.host.romList, load.game.gameName);
    FakeDriver* drv = d.get();
    drv->effectsAtBuild = load.host.cabinetEffects();
    load.host.cyclesPerSecond = load.entry.clock;
    if (load.layout) {
        drv->reelType = tamb::tagValue(*load.layout, 6, 0);
        reelsFromLayout(*load.layout, drv->reels.data(), 10);
    }
    load.ramFileTail = plan().tail;
    load.clearNvramOnFreshStart = plan().clearFresh;
    BoardWiring w;
    w.run.step = [drv] {
        ++drv->steps;
        drv->Total_cycles += 4;
    };
    w.run.reset = [drv] { ++drv->pods; };
    w.reels.position = [drv](int reel) {
        return reel >= 0 && reel < 10 ? drv->reels[static_cast<size_t>(reel)].steps : 0;
    };
    w.persistence.nvram = drv->nvram.data();
    w.persistence.nvramLength = 2048;
    load.previousDriver = load.host.attachBoard(std::move(d), std::move(w));
    if (plan().ccTalk)
        load.host.setCcTalkSet(buildMpu5CcTalk());
    if (plan().statusLine)
        load.host.board.status.line = [drv] { return "fake " + drv->name_; };
    load.host.board.run.romsLoaded = [drv] { events().push_back("loaded " + drv->name_); };
    return true;
}

// A branch that gives up before it builds anything.
inline bool failingBranch(LoadContext&)
{
    return false;
}

inline const DriverEntry kFakeTable[] = {
    {"PLUTO6", nullptr, -1, -1, "TFAIL", 40000000, false, &failingBranch},
    {"MPU4", nullptr, -1, 0, "TFAKE", 1720000, false, &fakeBranch},
    {"SCORPION2", nullptr, -1, -1, "TFAKEOWN", 2000000, true, &fakeBranch},
    {"MPU3", nullptr, -1, -1, "TMPU3", 1000000, false, nullptr},
};

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A 16-bit mono PCM file of count samples.
inline void writeWav(const std::string& path, int count, int rate = 16000)
{
    std::string b;
    auto u32 = [&b](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&b](std::uint16_t v) {
        b.push_back(static_cast<char>(v & 0xFF));
        b.push_back(static_cast<char>(v >> 8));
    };
    b += "RIFF";
    u32(static_cast<std::uint32_t>(36 + 2 * count));
    b += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate * 2));
    u16(2);
    u16(16);
    b += "data";
    u32(static_cast<std::uint32_t>(2 * count));
    for (int i = 0; i < count; ++i)
        u16(static_cast<std::uint16_t>(i % 2 ? 3000 : -3000));
    writeBytes(path, b);
}

// Loads a game with the loader's console lines held back, handing them over when asked.
inline bool quietLoad(MachineHost& h, const std::string& path, std::string* console = nullptr)
{
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, path);
    const std::string text = testing::internal::GetCapturedStderr();
    if (console)
        *console = text;
    return ok;
}

inline void setScalar(tamb::RecTags& t, int tag, std::int32_t v, bool base)
{
    tamb::TagList& list = base ? t.base : t.typeTags;
    if (tamb::scalarTagWidth(t.type, tag, base) == 1)
        tamb::setTagByte(list, tag, static_cast<std::uint8_t>(v));
    else
        tamb::setTagInt(list, tag, v);
}

// A layout container: header tags (int lists among them), one reel, one checked check box per
// default switch.
inline void writeLayout(const std::string& dir, const std::string& name,
                        const std::vector<std::pair<int, int>>& tags, const std::vector<int>& checked,
                        int reelSteps = 200,
                        const std::vector<std::pair<int, std::vector<std::int32_t>>>& lists = {})
{
    tamb::Layout l;
    l.makeBlank(800, 600, 0x101010);
    for (const auto& [tag, value] : tags)
        l.setHeaderInt(tag, value);
    for (const auto& [tag, values] : lists)
        l.setHeaderInts(tag, values);
    tamb::RecTags reel = tamb::RecTags::make(3, 10, 10, 80, 200, 0);
    setScalar(reel, 5, reelSteps, false);
    setScalar(reel, 4, 20, false);
    setScalar(reel, 1, 1, false);
    if (auto rec = tamb::encodeRecord(reel))
        l.records.push_back(*rec);
    int n = 1;
    for (int sw : checked) {
        tamb::RecTags box = tamb::RecTags::make(20, 100 + 20 * n, 10, 16, 16, n);
        setScalar(box, 24, sw, true);
        setScalar(box, 1, 1, false);
        if (auto rec = tamb::encodeRecord(box))
            l.records.push_back(*rec);
        ++n;
    }
    l.rebuild();
    const std::string tpl = dir + "/template.kpw";
    tamb::writeContainerTemplate(tpl, false);
    tamb::exportContainer(l.encode(), tpl, dir + "/" + name);
}

// Switch 0 lights a lamp with a looping sound while held; a motor turns a cam whose contact
// lights a second lamp; switch 1 counts a credit counter up.
inline const char* const kKeyBarCircuit = R"(Rail "Supply" "T" 24
End Rail
Rail "Ground" "G" 0
End Rail
Switch "S0" 0
  Contact "K" "c" "no" "nc"
  End Contact
End Switch
Switch "S1" 0
  Contact "K" "c" "no" "nc"
  End Contact
End Switch
Lamp "L0" "a" "b" 24 100
  SoundOn 0
End Lamp
Lamp "L1" "a" "b" 24 100
End Lamp
Motor "M" "p" "n" 24 50 60 0
  Cam "C" "0-180"
    Contact "K" "c" "no" "nc"
    End Contact
  End Cam
End Motor
CreditCounter "CC" 9 1
  Solenoid "Add" "a" "b" 24 50 0
  End Solenoid
End CreditCounter
Connections 0
  Node "Supply.T" Rail
  Node "S0.K.c" Switch.Contact
  Node "S1.K.c" Switch.Contact
  Node "M.p" Motor
  Node "M.C.K.c" Motor.Cam.Contact
End Connections
Connections 0
  Node "Ground.G" Rail
  Node "L0.b" Lamp
  Node "L1.b" Lamp
  Node "M.n" Motor
  Node "CC.Add.b" CreditCounter.Solenoid
End Connections
Connections 0
  Node "S0.K.no" Switch.Contact
  Node "L0.a" Lamp
End Connections
Connections 0
  Node "M.C.K.no" Motor.Cam.Contact
  Node "L1.a" Lamp
End Connections
Connections 0
  Node "S1.K.no" Switch.Contact
  Node "CC.Add.a" CreditCounter.Solenoid
End Connections
)";

// A machine with shared state of its own, as the process's default machine or as one machine
// of an in-process set.
struct Machine {
    MachineGlobalsStore store;
    MachineGlobals table;
    std::unique_ptr<MachineHost> host;
    // ownSample: the machine gets a sampled-sound engine of its own.
    explicit Machine(bool inSet = false, bool ownSample = false) : store(withEngineMaker(ownSample))
    {
        MachineGlobals::bindContext(table, store);
        table.isContext = inSet ? 1 : 0;
        host = std::make_unique<MachineHost>(table, !inSet);
    }
    static bool withEngineMaker(bool ownSample)
    {
        if (ownSample)
            installSampleEngine();
        return ownSample;
    }
    FakeDriver* driver() const { return dynamic_cast<FakeDriver*>(host->driver()); }
    bool load(const std::string& path) { return loadGameWith(*host, path, kFakeTable); }
};

} // namespace loadertest
