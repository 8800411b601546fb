#include "machine/loader/testrig.h"

#include "devices/lamps.h"
#include "machine/base/tsystem.h"
#include "machine/loader/branches.h"
#include "machine/loader/loadgame.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace {

std::atomic<bool> rigEnabled{false};

// Kept for the whole process: the default machine, and the rig with it, outlive every static
// made after it.
std::mutex& rigsMutex()
{
    static auto* m = new std::mutex;
    return *m;
}
std::map<MachineHost*, TestRig*>& rigs()
{
    static auto* r = new std::map<MachineHost*, TestRig*>;
    return *r;
}

class TestRigDriver final : public TSystem {
public:
    TestRigDriver(MachineHost& host, const std::string& stem, const std::string& base)
        : TSystem(stem, base, &host.romList)
    {
        rig.host = &host;
        rig.model = &model;
        model.levels = 1;
        for (int n = 0; n < Z20Lamps::kLamps; ++n)
            model.lamp[static_cast<std::size_t>(n)].num = n;
        std::lock_guard<std::mutex> lock(rigsMutex());
        rigs()[&host] = &rig;
    }
    ~TestRigDriver() override
    {
        std::lock_guard<std::mutex> lock(rigsMutex());
        auto it = rigs().find(rig.host);
        if (it != rigs().end() && it->second == &rig)
            rigs().erase(it);
    }
    uint32_t getPC() override { return 0; }
    uint8_t peekByte(uint32_t) override { return 0; }
    void pokeByte(uint32_t, uint8_t) override {}
    int disassemble(uint32_t, char* text, int size) override
    {
        if (size > 0)
            text[0] = '\0';
        return 1;
    }
    void clearNvram() override {}

    // One step: note the switch matrix changes the host made since the last step.
    void step()
    {
        // A step is 100 cycles of a machine that does nothing but watch its switches.
        Total_cycles += 100;
        rig.cyclesRun += 100;
        const uint8_t* m = rig.host->matrix();
        for (int b = 0; b < 16; ++b) {
            const uint8_t now = m[b], was = rig.seenMatrix[static_cast<std::size_t>(b)];
            for (int bit = 0; bit < 8; ++bit)
                if (((now ^ was) >> bit) & 1)
                    rig.log.push_back("switch " + std::to_string(b * 8 + bit) +
                                      ((now >> bit) & 1 ? " on" : " off"));
            rig.seenMatrix[static_cast<std::size_t>(b)] = now;
        }
    }

    TestRig rig;
    Z20Lamps model;
};

bool loadTestRig(LoadContext& load)
{
    if (!rigEnabled.load()) {
        load.host.lastLoadError_ = "the TESTRIG machine is for tests only";
        return false;
    }
    MachineHost& host = load.host;
    auto driver = std::make_unique<TestRigDriver>(host, load.fileStem, load.basePath);
    TestRigDriver* d = driver.get();
    TestRig& rig = d->rig;
    host.cyclesPerSecond = TestRig::kClockRate;
    host.lampModel = &d->model;
    host.lampModelCount = TestRig::kLoggedLamps;
    host.ledDigits = rig.ledDigits.data();
    host.ledOn = rig.ledOn.data();
    host.ledValue = rig.ledValue.data();
    host.alphaChars = rig.alpha.data();
    load.previousDriver = host.attachDriver(
        std::move(driver), &rig.lamps, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
        [&rig](int reel) { return reel >= 0 && reel < 10 ? rig.reels[static_cast<std::size_t>(reel)] : 0; },
        [d] { d->step(); }, [&rig] { ++rig.resets; });
    host.reelStepsHook = [&rig](int reel) {
        return reel >= 0 && reel < 10 ? rig.reelSteps[static_cast<std::size_t>(reel)] : 0;
    };
    host.videoFrameHook = [&rig](int& w, int& h) -> const uint32_t* {
        if (rig.video.empty() || rig.videoWidth <= 0 || rig.videoHeight <= 0)
            return nullptr;
        w = rig.videoWidth, h = rig.videoHeight;
        return rig.video.data();
    };
    host.aux1Hook = [&rig] { return rig.aux1; };
    host.coinInsertHook = [&rig](int code) {
        rig.log.push_back("coin " + std::to_string(code));
        return true;
    };
    host.noteValidatorHook = [&rig](int note) { rig.log.push_back("note " + std::to_string(note)); };
    host.ticketHook = [&rig](int n) { rig.tickets += n; };
    return true;
}

} // namespace

void TestRig::setLamp(int lamp, bool on, int level)
{
    if (lamp >= 0 && lamp < kLoggedLamps && model) {
        Z20Lamps::Lamp& l = model->lamp[static_cast<std::size_t>(lamp)];
        l.state = on ? 1 : 0;
        l.level = on ? level : 0;
        model->notifyLamp(lamp);
    } else if (lamp >= 0 && lamp < 640) {
        lamps.on[static_cast<std::size_t>(lamp)] = on ? 1 : 0;
    }
}

void TestRig::setAlphaText(const std::string& text)
{
    for (std::size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
}

void enableTestRig(bool on)
{
    rigEnabled.store(on);
}

TestRig* testRig(MachineHost& host)
{
    std::lock_guard<std::mutex> lock(rigsMutex());
    auto it = rigs().find(&host);
    return it == rigs().end() ? nullptr : it->second;
}

bool loadTestRigBranch(LoadContext& load)
{
    return loadTestRig(load);
}
