// The Cabinet's side of the quiz bot: whether the clock steps it, and the bot's machine bound
// to the default machine (a Cabinet of an in-process set still plays the default machine).
#include "base/diagswitch.h"
#include "debugger/core/registers.h"
#include "layout/readlayout.h"
#include "machine/host/machineapi.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/quizbot.h"

#include <cstring>
#include <mutex>

namespace {

QuizBotMachine defaultMachineForQuizBot()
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
    // The button lamps come from the game's layout file, read once when the bot starts.
    auto layout = std::make_shared<tamb::Layout>();
    const bool read = tamb::readLayout(machineapi::layoutPath(), *layout);
    m.buttonLamp = [layout, read](int sw) {
        if (!read)
            return -1;
        for (const tamb::LayoutButton& b : layout->buttons)
            if (b.switchNumber == sw && b.lamp >= 0)
                return static_cast<int>(b.lamp);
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
        bot.machine = defaultMachineForQuizBot();
    bot.step();
}
