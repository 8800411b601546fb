// The Cabinet's side of the quiz bot: whether the clock steps it, and one step on the default
// machine.
#include "machine/base/diagswitch.h"
#include "ui/cabinet/cabinet.h"

bool Cabinet::quizBotWanted()
{
    static const bool wanted = vorn::environmentSet("TAMB_ZID_FEATURES") && vorn::environmentSet("QUIZ_BOT");
    return wanted;
}

void Cabinet::quizBotStep() {}
