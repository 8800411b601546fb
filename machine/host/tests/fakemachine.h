#pragma once
// A scripted driver and a machine block around it for the host tests: the step adds a chosen
// number of cycles, the driver counts resets and NVRAM clears, and the sample player is a fake
// that counts what the host asks of it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/sampleplayer.h"
#include "base/tsystem.h"
#include "machine/host/machinecontext.h"
#include "sound/core/cabineteffects.h"

class FakeDriver final : public TSystem {
public:
    FakeDriver() : TSystem("games/fake/game.", "games/fake/", nullptr) {}
    uint32_t getPC() override { return 0x1234; }
    uint8_t peekByte(uint32_t a) override { return static_cast<uint8_t>(a ^ 0x5A); }
    void pokeByte(uint32_t, uint8_t) override {}
    int disassemble(uint32_t, char* text, int size) override
    {
        if (size > 0)
            text[0] = '\0';
        return 1;
    }
    void clearNvram() override { ++nvramClears; }
    void hard_reset() override
    {
        ++resets;
        state = 7;
    }
    int nvramClears = 0;
    int resets = 0;
};

class FakeSamplePlayer final : public SamplePlayer {
public:
    void reset() override { ++resets; }
    void request(int sample, int channel) override { lastRequest = sample * 10 + channel; }
    void silence() override { ++silences; }
    uint32_t triggers() const override { return 42; }
    SampleVoiceState voice(int index) const override
    {
        SampleVoiceState v;
        if (index == 0) {
            v.active = true;
            v.position = 30;
            v.length = 120;
            v.dataAddress = 0x12ABCDEF;
        }
        return v;
    }
    int resets = 0, silences = 0, lastRequest = -1;
};

// Installs the fake sample player maker before any machine is built.
void installFakeSamplePlayer();

struct ScriptedMachine {
    MachineContext ctx;
    FakeDriver* drv = nullptr;
    uint8_t nvram[16] = {};
    long steps = 0;
    uint32_t cyclesPerStep = 10;

    explicit ScriptedMachine(bool attach = true)
    {
        if (attach)
            attachFake();
    }
    void attachFake()
    {
        auto d = std::make_unique<FakeDriver>();
        drv = d.get();
        BoardWiring wiring;
        wiring.run.step = [this] {
            ++steps;
            drv->Total_cycles += cyclesPerStep;
        };
        wiring.persistence.nvram = nvram;
        wiring.persistence.nvramLength = sizeof nvram;
        host().attachBoard(std::move(d), std::move(wiring));
    }
    MachineHost& host() { return ctx.host(); }
    bool closed(int sw) { return (host().matrix()[sw / 8] >> (sw % 8)) & 1; }
    FakeSamplePlayer* sample() { return static_cast<FakeSamplePlayer*>(host().globals.sample); }
};

// Sets up the machine's cabinet effects with every group on and every effect sample a short
// clip already in memory (so no file is read), and logs each report of the effect manager as
// "<kind> <number>" into log.
Z20CabinetEffects* enableEffects(MachineHost& h, std::vector<std::string>& log);
