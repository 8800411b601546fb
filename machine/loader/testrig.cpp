/*
 * Builds a machine with no processor, whose outputs are plain fields that a test sets and whose
 * inputs end up in a log. The loader reads the rig's settings from the game file and wires the
 * host's hooks to those fields by pointer or lambda, so a changed field is seen at the next read.
 * Each step advances the cycle count, logs switches that moved since the previous step and empties
 * the send queue. installTestRig has to run before the factory can find the rig, and testRigOf
 * then gets it back from a host.
 */
#include "machine/loader/testrig.h"

#include "base/files.h"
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
        // With "TestClock 8000000\nTestStep 50" the first line ends at 17 and the next starts at
        // 18. The last line needs no newline, as the end of the text closes it.
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string line = bytes.substr(start, end - start);
        // The blank after the key stops "TestStep" from matching a line such as "TestStepX 5". The
        // first match wins, and a match without digits gives 0, not the fallback.
        if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() &&
            (line[key.size()] == ' ' || line[key.size()] == '\t'))
            return std::strtoll(line.c_str() + key.size(), nullptr, 10);
        start = end + 1;
    }
    return fallback;
}

} // namespace

TTestRig::TTestRig(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList)
    : TSystem(fileStem, basePath, romList)
{
    lampModel.levels = 1;
    for (int n = 0; n < Z20Lamps::kLamps; ++n)
        lampModel.lamp[static_cast<std::size_t>(n)].num = n;
    alpha.fill(' ');
}

// Lamps 0 to 127 go to the lamp model, 128 to 639 to the polled array, which keeps no level, and
// other numbers are ignored. Switching a logged lamp off also forces its level to 0.
void TTestRig::setLamp(int lamp, bool on, int level)
{
    if (lamp >= 0 && lamp < kLoggedLamps) {
        Z20Lamps::Lamp& l = lampModel.lamp[static_cast<std::size_t>(lamp)];
        l.state = on ? 1 : 0;
        l.level = on ? level : 0;
        // Comes after the state and level are stored, so the notification finds the new values.
        lampModel.notifyLamp(lamp);
    } else if (lamp >= 0 && lamp < 640) {
        lamps.on[static_cast<std::size_t>(lamp)] = on ? 1 : 0;
    }
}

void TTestRig::setAlphaText(const std::string& text)
{
    // Rewrites all 16 cells: "HELLO" is followed by 11 spaces, and longer text is cut.
    for (std::size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
}

void TTestRig::step(MachineHost& host)
{
    // The initial -1 marks that no step has run, so the time is stored just once.
    if (firstStepNs.load(std::memory_order_relaxed) < 0)
        firstStepNs.store(std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count());
    steps.fetch_add(1, std::memory_order_relaxed);
    // With the default settings, 40,000 steps of 100 cycles make one emulated second.
    Total_cycles += stepCycles;
    // The switches the host moved since the last step, as the machine would read them.
    if (const uint8_t* m = host.matrix()) {
        for (int b = 0; b < 16; ++b) {
            // The XOR leaves the changed bits. If byte 2 goes from 0x00 to 0x08, bit 3 differs and
            // "switch 19 on" is logged.
            const uint8_t now = m[b], was = seenMatrix[static_cast<std::size_t>(b)];
            for (int bit = 0; bit < 8; ++bit)
                if (((now ^ was) >> bit) & 1)
                    log.push_back("switch " + std::to_string(b * 8 + bit) +
                                  ((now >> bit) & 1 ? " on" : " off"));
            seenMatrix[static_cast<std::size_t>(b)] = now;
        }
    }
    while (!toSend.empty()) {
        // The byte is copied and removed before the hook runs, so a hook may queue more; those go
        // out in this same loop. Without a hook the queue is still emptied.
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
    host.displays.alphaDevice = [d](AlphaDeviceState& out) {
        out = d->display8;
        return d->hasDisplay8;
    };
    host.displays.epochAlphaDevice = [d](AlphaDeviceState& out) {
        out = d->display6;
        return d->hasDisplay6;
    };
    load.clearNvramOnFreshStart = true;
    BoardWiring w;
    w.displays.classicLamps = &d->lamps;
    // Points into an array inside the driver, which stays put when the unique_ptr is moved below.
    w.persistence.nvram = d->nvram.data();
    w.persistence.nvramLength = static_cast<int32_t>(d->nvram.size());
    w.reels.position = [d](int reel) {
        return reel >= 0 && reel < 10 ? d->reels[static_cast<std::size_t>(reel)] : 0;
    };
    w.run.step = [d, &host] { d->step(host); };
    w.link.netId = [d] { return d->netId; };
    w.link.receive = [d](int channel, int data, int param) { d->received.push_back({channel, data, param}); };
    w.displays.lamps = &d->lampModel;
    w.displays.lampCount = TTestRig::kLoggedLamps;
    w.displays.ledDigits = d->ledDigits.data();
    w.displays.ledOn = d->ledOn.data();
    w.displays.ledValue = d->ledValue.data();
    w.displays.alphaChars = d->alpha.data();
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    // The hooks from here on are set on the host's board directly, since w has already been handed
    // over.
    host.board.reels.steps = [d](int reel) {
        return reel >= 0 && reel < 10 ? d->reelSteps[static_cast<std::size_t>(reel)] : 0;
    };
    host.board.displays.videoFrame = [d](int& w, int& h) -> const uint32_t* {
        // Gives no frame unless the buffer holds at least width times height pixels: 320 by 240
        // needs 76,800. The sizes are widened before multiplying so the product does not overflow
        // an int.
        if (d->video.empty() || d->videoWidth <= 0 || d->videoHeight <= 0 ||
            d->video.size() <
                static_cast<std::size_t>(d->videoWidth) * static_cast<std::size_t>(d->videoHeight))
            return nullptr;
        w = d->videoWidth, h = d->videoHeight;
        return d->video.data();
    };
    host.board.outputs.aux1 = [d] { return d->aux1; };
    host.board.inputs.coinInsert = [d](int code) {
        d->log.push_back("coin " + std::to_string(code));
        return true;
    };
    host.board.inputs.noteValidator = [d](int note) { d->log.push_back("note " + std::to_string(note)); };
    host.ticketHook = [d](int n) { d->tickets += n; };
    return true;
}

void installTestRig()
{
    // Static, so the rows outlive this call.
    static const DriverEntry kRows[] = {
        {"TESTRIG", nullptr, -1, -1, "TTestRig", 4000000, false, &loadTestRig}};
    setTestDriverRows(kRows);
}

TTestRig* testRigOf(MachineHost& host)
{
    return dynamic_cast<TTestRig*>(host.driver());
}
