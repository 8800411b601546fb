#pragma once
// The ELECTRO machine driver: an electromechanical machine without a processor, whose node list
// is its program. Owns its circuit model, lamps, meters and reels by value and runs the circuit:
// switch inputs every 20 ms, motors, cams, wipers and reels every millisecond, and a settle after
// every change. Owned by the machine host; the game loader builds and wires it.
#include "base/boardwiring.h"
#include "base/statemarks.h"
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/tsystem.h"
#include "devices/firstgen.h"
#include "devices/lamps.h"
#include "devices/meters.h"
#include "devices/reels.h"
#include "em/model/emmodel.h"

class Z20SoundManager;
struct Z20CabinetEffects;

class TELECTRO20 final : public TSystem {
public:
    static constexpr int kClock = 1000000;
    static constexpr int kStepCycles = 20;     // one run step: 20 us at 1 MHz
    static constexpr int kSwitchPeriod = 1000; // steps between switch samples: 20 ms
    static constexpr int kPartsPeriod = 50;    // steps between part moves: 1 ms
    static constexpr int kSwitches = 32;
    static constexpr int kMeters = 16;
    static constexpr int kReels = Z20Reels::kReels;
    static constexpr int kLamps = Z20Lamps::kLamps;
    // A circuit that keeps changing over (a relay that cuts its own coil) is settled this many
    // rounds per call; the rest of its swinging goes on at the next millisecond.
    static constexpr int kMaxRounds = 16;
    static constexpr int kMaxPasses = 64;

    TELECTRO20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    ~TELECTRO20() override;

    void load_intelhex() override;
    void hard_reset() override;
    uint32_t getPC() override { return 0; }
    uint8_t peekByte(uint32_t) override { return 0; }
    void pokeByte(uint32_t, uint8_t) override {}
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override {}

    void step();
    // Moves running motors one step of their period and what they drive; true when a node state
    // or a wiper's studs changed.
    bool moveParts();
    void settle();

    // The "[electro] node list ..." line: path, load result and the sizes of the model's lists.
    std::string description() const;
    const std::string& nodeListPath() const { return nodeListPath_; }
    // The 32 switch inputs (bit i = byte i / 8, bit i % 8); null reads them all open.
    void setSwitchInputs(const uint8_t* bytes) { switchInputs_ = bytes; }

    // Saved through the model visit, which checks the node structure first.
    ZSTATE_STEP("savestate_steps::electroModel") z20em::Model model;
    Z20Reels reels;
    std::array<uint8_t, kReels> reelHold{}; // reel solenoid energised: the reel is clutched to its motor
    Z20Meters meterBank;
    Z20Lamps lamps;
    meters meter;
    int32_t swCount = 0;   // steps since the last switch sample
    int32_t tickCount = 0; // steps since the last part move
    uint32_t swCur = 0;
    uint32_t swLast = 0;
    uint16_t meterWord = 0;
    ZSTATE_WIRED Z20SoundManager* sm = nullptr; // the machine's, for node sounds; null plays nothing
    ZSTATE_WIRED Z20CabinetEffects* fx = nullptr;
    bool listLoaded = false;
    uint32_t settles = 0, solves = 0, motorTicks = 0, swSamples = 0, swChanges = 0, lampWrites = 0,
             reelMoves = 0;
    uint64_t cycles64 = 0;

private:
    ZSTATE_VISITOR(TELECTRO20);
    void sampleSwitches();
    // Acts on a node whose state changed; true when the change alters the circuit (a relay
    // changing over, a stepper or counter moving), which needs another settle round.
    bool act(z20em::Node* node, bool on);
    bool solenoidActs(z20em::Node* solenoid);
    void playSounds(z20em::Node* node, bool on);
    void placeReel(z20em::Reel* reel);
    void reportTableLimits();

    ZSTATE_NOT_SAVED std::string nodeListPath_;
    ZSTATE_WIRED const uint8_t* switchInputs_ = nullptr;
};

struct ElectroOptions {
    const uint8_t* switchMatrix = nullptr; // the machine's 32 switch bytes; null: all open
    Z20SoundManager* soundManager = nullptr;
    Z20CabinetEffects* effects = nullptr;
};

// Points the driver at the machine's switches and sounds and gives the rows the host runs and
// draws it by: the step, the lamps and the reels.
BoardWiring configureElectro(TELECTRO20& driver, const ElectroOptions& options);
// The one-line diagnostic state of the machine: its circuit, switches, lamps, reels and meters.
std::string electroStatusLine(const TELECTRO20& driver);
