#include "machine/loader/testrig.h"

#include "machine/base/files.h"
#include "machine/host/machinehost.h"
#include "machine/loader/driverfactory.h"
#include "machine/loader/loadgame.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The value of the game file's line "key value", or fallback.
long long gameValue(const std::string& bytes, const std::string& key, long long fallback)
{
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string line = bytes.substr(start, end - start);
        if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() &&
            (line[key.size()] == ' ' || line[key.size()] == '\t'))
            return std::strtoll(line.c_str() + key.size(), nullptr, 10);
        start = end + 1;
    }
    return fallback;
}

} // namespace

void TTestRig::step(MachineHost& host)
{
    if (firstStepNs.load(std::memory_order_relaxed) < 0)
        firstStepNs.store(std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count());
    steps.fetch_add(1, std::memory_order_relaxed);
    Total_cycles += stepCycles;
    while (!toSend.empty()) {
        const Byte b = toSend.front();
        toSend.pop_front();
        if (host.linkSendHook)
            host.linkSendHook(b.kind, b.data, b.param, b.target);
    }
}

bool loadTestRig(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver = std::make_unique<TTestRig>(load.fileStem, load.basePath, &host.romList);
    TTestRig* d = driver.get();
    std::string bytes;
    vorn::readWholeFile(host.gameFilePath(), bytes, 1 << 20);
    d->clock = static_cast<int32_t>(gameValue(bytes, "TestClock", 4000000));
    d->stepCycles = static_cast<uint32_t>(gameValue(bytes, "TestStep", 100));
    d->netId = static_cast<int32_t>(gameValue(bytes, "TestNetId", 0));
    host.cyclesPerSecond = d->clock;
    host.linkHook = [d] { return d->netId; };
    host.linkReceiveHook = [d](int channel, int data, int param) {
        d->received.push_back({channel, data, param});
    };
    host.displays.alphaDevice = [d](AlphaDeviceState& out) {
        out = d->display8;
        return d->hasDisplay8;
    };
    host.displays.epochAlphaDevice = [d](AlphaDeviceState& out) {
        out = d->display6;
        return d->hasDisplay6;
    };
    load.clearNvramOnFreshStart = true;
    load.previousDriver = host.attachDriver(
        std::move(driver), nullptr, nullptr, nullptr, nullptr, nullptr, d->nvram.data(),
        static_cast<int32_t>(d->nvram.size()), nullptr, [d, &host] { d->step(host); }, [] {});
    return true;
}

void installTestRig()
{
    static const DriverEntry kRows[] = {
        {"TESTRIG", nullptr, -1, -1, "TTestRig", 4000000, false, &loadTestRig}};
    setTestDriverRows(kRows);
}

TTestRig* testRigOf(MachineHost& host)
{
    return dynamic_cast<TTestRig*>(host.driver());
}
