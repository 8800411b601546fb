// The Cabinet's side of the quiz bot: whether the clock steps it, and the bot's machine bound
// to the default machine (a Cabinet of an in-process set still plays the default machine).
#include "base/diagswitch.h"
#include "debugger/core/registers.h"
#include "machine/host/machineapi.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/quizbot.h"

#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// buttons: the loaded layout's buttons, none without a layout.
QuizBotMachine defaultMachineForQuizBot(const std::vector<tamb::LayoutButton>& buttons)
{
    QuizBotMachine m;
    m.totalCycles = [] { return machineapi::totalCycles(); };
    m.clockRate = [] { return machineapi::clockRate(); };
    m.peekByte = [](std::uint32_t a) { return machineapi::peekByte(a); };
    // Through the debugger's processor 0 when it is attached to the machine, else through the
    // driver's own poke under the machine's lock.
    m.writeByte = [](std::uint32_t a, int v) {
        if (debugger::registerTable(0)) {
            debugger::writeMemory(0, a, v);
            return;
        }
        std::lock_guard<TicketMutex> hold(machineapi::defaultMachineLock());
        if (TSystem* driver = defaultMachine().driver())
            driver->pokeByte(a, static_cast<std::uint8_t>(v));
    };
    m.lampOn = [](int lamp) { return machineapi::lampOn(lamp); };
    m.pressSwitch = [](int sw) { machineapi::pressSwitch(sw); };
    m.releaseSwitch = [](int sw) { machineapi::releaseSwitch(sw); };
    m.coinAction = [](int index) { return machineapi::buttonAction(index, 0, 0, {}); };
    // The button lamps come from the layout document the load read, as it was when the bot
    // starts: the first button of a switch with a lamp gives the lamp.
    std::vector<std::pair<int, int>> lamps;
    for (const tamb::LayoutButton& b : buttons)
        if (b.lamp >= 0)
            lamps.emplace_back(b.switchNumber, static_cast<int>(b.lamp));
    m.buttonLamp = [lamps = std::move(lamps)](int sw) {
        for (const auto& [number, lamp] : lamps)
            if (number == sw)
                return lamp;
        return -1;
    };
    m.findFrameRegister = [] {
        const debugger::RegisterInfo* table = debugger::registerTable(0);
        const int count = debugger::registerCount(0);
        for (int i = 0; table && i < count; ++i) {
            const std::size_t n = std::strlen(table[i].name);
            if (n >= 2 && std::strcmp(table[i].name + n - 2, "A6") == 0)
                return i;
        }
        return -1;
    };
    m.readRegister = [](int index) { return debugger::getRegister(0, index); };
    m.variable = [](const char* name) { return vorn::environmentText(name); };
    return m;
}

} // namespace

bool Cabinet::quizBotWanted()
{
    static const bool wanted = vorn::environmentSet("TAMB_ZID_FEATURES") && vorn::environmentSet("QUIZ_BOT");
    return wanted;
}

void Cabinet::quizBotStep()
{
    QuizBot& bot = quizBot();
    if (!bot.configured)
        bot.machine =
            defaultMachineForQuizBot(hasLayout ? layout.buttons : std::vector<tamb::LayoutButton>{});
    bot.step();
}
